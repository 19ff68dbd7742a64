// The renderer of laid-out pages: PDF output checked through poppler's pdftotext/pdfinfo,
// painting checked on the pixels of a QImage.

#include "SampleDocument.h"
#include "util/QtPrinters.h"

#include "reportengine/Document.h"
#include "reportengine/DocumentData.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "util/Dateigrenze.h"

using namespace Qt::StringLiterals;
using namespace reportengine;
using reportengine::testing::DocumentBuilder;
using reportengine::testing::pdfInfo;
using reportengine::testing::pdfText;
using reportengine::testing::sampleReport;

namespace {

// Gives each test a temporary directory of its own, which goes away with the fixture. path() only
// joins names: it creates neither the file nor folders in between.
class DocumentPdf : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(DocumentPdf, WritesEveryPageWithItsTextTitleAndPaper)
{
    const Document document = sampleReport(2, u"Var. Kosten für B-101"_s);
    QString error;
    ASSERT_TRUE(document.writePdf(path(u"out.pdf"_s), 1, AllPages, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    EXPECT_EQ(pdfInfo(path(u"out.pdf"_s), u"Pages"_s), u"2"_s);
    EXPECT_EQ(pdfInfo(path(u"out.pdf"_s), u"Title"_s), u"Var. Kosten für B-101"_s);
    EXPECT_EQ(pdfInfo(path(u"out.pdf"_s), u"Creator"_s), u"Kestrova"_s);
    EXPECT_TRUE(pdfInfo(path(u"out.pdf"_s), u"Page size"_s).contains(u"(A4)"_s));

    // The page-count marker becomes the number of pages; rows keep their page.
    const QString first = pdfText(path(u"out.pdf"_s), 1, 1);
    EXPECT_TRUE(first.contains(u"Seite 1 von 2"_s)) << first.toStdString();
    EXPECT_TRUE(first.contains(u"1029,50 €"_s)) << first.toStdString();
    EXPECT_FALSE(first.contains(u"2000,50 €"_s)) << first.toStdString();
    const QString second = pdfText(path(u"out.pdf"_s), 2, 2);
    EXPECT_TRUE(second.contains(u"Seite 2 von 2"_s)) << second.toStdString();
    EXPECT_TRUE(second.contains(u"2000,50 €"_s)) << second.toStdString();
    // A correct footer alone would not show that no raw marker character is left elsewhere in the
    // page's text.
    EXPECT_FALSE(first.contains(QChar(PageCountMarker)));
}

// Page numbers here are 1-based and inclusive. A first page of 0 is raised to 1 and a last page of
// 99 falls back to 3, so both cases give one page. The footers still say "von 3", because the
// total is that of the document, not of the range.
TEST_F(DocumentPdf, PageRangesAreClampedToTheDocument)
{
    struct Case {
        int first, last;
        QString pages;       // pdfinfo's page count
        QStringList footers; // in order
    };
    const Case cases[] = {
        {2, 2, u"1"_s, {u"Seite 2 von 3"_s}},
        {2, AllPages, u"2"_s, {u"Seite 2 von 3"_s, u"Seite 3 von 3"_s}},
        {0, 1, u"1"_s, {u"Seite 1 von 3"_s}},
        {3, 99, u"1"_s, {u"Seite 3 von 3"_s}},
    };
    const Document document = sampleReport(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pages " << c.first << ".." << c.last);
        QString error;
        // Each case writes to the same name, so a run also has to replace the PDF of the case
        // before it.
        ASSERT_TRUE(document.writePdf(path(u"range.pdf"_s), c.first, c.last, &error))
            << error.toStdString();
        EXPECT_EQ(pdfInfo(path(u"range.pdf"_s), u"Pages"_s), c.pages);
        const QString text = pdfText(path(u"range.pdf"_s));
        qsizetype at = 0;
        for (const QString& footer : c.footers) {
            // The position is not moved past a match, which is enough while the footers within a
            // case differ. After a miss it is -1, which indexOf takes as the last character, so
            // the footers after it are reported too.
            at = text.indexOf(footer, at);
            EXPECT_GE(at, 0) << footer.toStdString() << " missing or out of order";
        }
    }
}

// Two copies of two pages must come out as 1, 2, 1, 2 and not as 1, 1, 2, 2.
TEST_F(DocumentPdf, CopiesRepeatTheRangeInOrder)
{
    const Document document = sampleReport(2);
    QPdfWriter writer(path(u"copies.pdf"_s));
    ASSERT_TRUE(document.paint(writer, 1, AllPages, 2));
    // The writer is still alive when the file is read, so paint() must have finished the PDF by
    // the time it returns.
    const QString text = pdfText(path(u"copies.pdf"_s));
    qsizetype at = 0;
    for (const QString& footer :
         {u"Seite 1 von 2"_s, u"Seite 2 von 2"_s, u"Seite 1 von 2"_s, u"Seite 2 von 2"_s}) {
        at = text.indexOf(footer, at);
        ASSERT_GE(at, 0) << footer.toStdString();
        // Moves on so that a match is not counted twice. The ASSERT above has to come first: a -1
        // would become 0 here and restart the search at the top.
        ++at;
    }
    EXPECT_EQ(pdfInfo(path(u"copies.pdf"_s), u"Pages"_s), u"4"_s);
}

TEST_F(DocumentPdf, LandscapePaperComesOutLandscape)
{
    // Lengths are in hundredths of a millimetre, so 29700 is 297 mm. In PDF points of 1/72 inch
    // that is 297 / 25.4 * 72 = 841.9, and 210 mm gives 595.3, hence the 842 x 595 expected below.
    DocumentBuilder builder(u"Quer"_s, 29700, 21000);
    builder.newPage().text(u"quer"_s, 2000, 2000, 5000, 500);
    ASSERT_TRUE(builder.build().writePdf(path(u"quer.pdf"_s), 1, AllPages, nullptr));
    const QString size = pdfInfo(path(u"quer.pdf"_s), u"Page size"_s);
    // 297 mm wide, 210 mm high
    EXPECT_TRUE(size.startsWith(u"842 x 595"_s)) << size.toStdString();
}

TEST_F(DocumentPdf, UnwritableFileGivesAGermanReasonAndKeepsTheOldFile)
{
    // Neither folder exists in the temporary directory, so the target cannot be opened; the failed
    // run must not leave a file there either.
    const QString blocked = path(u"kein/Ordner/out.pdf"_s);
    QString error;
    EXPECT_FALSE(sampleReport(1).writePdf(blocked, 1, AllPages, &error));
    EXPECT_EQ(error, u"Die Datei „%1“ kann nicht geschrieben werden."_s.arg(blocked));
    EXPECT_FALSE(QFile::exists(blocked));
}

// A disk that fills while the PDF is written: the run fails and the old file stays, never a
// cut-off PDF in its place.
TEST_F(DocumentPdf, ADiskThatFillsFailsTheRunAndKeepsTheOldFile)
{
    const QString ziel = path(u"voll.pdf"_s);
    {
        // The block closes the file, and so flushes "alt" to disk, before writePdf() works on the
        // same path.
        QFile alt(ziel);
        ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
        alt.write("alt");
    }
    QString error;
    // Starts as true so that only a false returned by writePdf() can satisfy the check below.
    bool geschrieben = true;
    {
        // Lives just for the writePdf() call; the checks and the reading back of the old file
        // happen after it is gone.
        const Dateigrenze voll(256);
        geschrieben = sampleReport(1).writePdf(ziel, 1, AllPages, &error);
    }
    EXPECT_FALSE(geschrieben);
    EXPECT_EQ(error, u"Die Datei „%1“ kann nicht geschrieben werden."_s.arg(ziel));
    QFile alt(ziel);
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_EQ(alt.readAll(), QByteArray("alt"));
}

// --- painting ------------------------------------------------------------------------

QImage render(const Document& document, int page, QSize size, QRect target = {})
{
    QImage image(size, QImage::Format_ARGB32);
    // Blue is a colour none of these pages draws, so a blue pixel later means that nothing was
    // painted there, not even paper.
    image.fill(Qt::blue);
    QPainter painter(&image);
    // A null target stands for the whole image. The page index is 0-based here, unlike the page
    // numbers of writePdf().
    document.paintPage(page, painter, target.isNull() ? QRectF(QPointF(), size) : target);
    return image;
}

bool isDark(QRgb pixel)
{
    // Light grey (211) stays well above the limit and black text or frames fall below it. The blue
    // backdrop has a grey value of 255 * 5 / 32 = 39 and counts as dark too, so this is only
    // meaningful where paper has been painted.
    return qGray(pixel) < 100;
}

// 1 pixel = 1 mm on a 100 x 150 mm page.
DocumentBuilder smallPage()
{
    DocumentBuilder builder(u"Klein"_s, 10000, 15000);
    builder.newPage();
    return builder;
}

TEST(DocumentPaint, RectFillsLightGreyOnWhitePaperWithItsFrame)
{
    // The box covers x 20..60 and y 30..50 mm. Pixel row 50 is the first one below its lower edge,
    // so the bottom check needs a frame that reaches over the edge instead of lying wholly inside.
    const Document document = smallPage().rect(2000, 3000, 4000, 2000, 200, true).build();
    const QImage image = render(document, 0, QSize(100, 150));
    EXPECT_EQ(image.pixel(40, 40), QColor(0xd3, 0xd3, 0xd3).rgb()); // inside the fill
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));            // paper
    EXPECT_EQ(image.pixel(90, 140), qRgb(255, 255, 255));
    EXPECT_TRUE(isDark(image.pixel(20, 40))); // left frame, 2 mm wide
    EXPECT_TRUE(isDark(image.pixel(40, 50))); // bottom frame
}

TEST(DocumentPaint, PageIsScaledIntoTheTargetRect)
{
    // The grey half starts at 50 mm, which lands at x = 20 + 50 * 0.5 = 45 and runs to 70. The
    // target ends at y = 10 + 75 = 85, so the probe at row 90 is outside.
    const Document document = smallPage().rect(5000, 0, 5000, 15000, 0, true).build();
    // Half size, placed at (20, 10) of a larger image: the right half of the page is grey.
    const QImage image = render(document, 0, QSize(120, 100), QRect(20, 10, 50, 75));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255)); // outside the target: untouched
    EXPECT_EQ(image.pixel(30, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, 50), QColor(0xd3, 0xd3, 0xd3).rgb());
    EXPECT_EQ(image.pixel(60, 90), qRgb(0, 0, 255)); // below the target
}

TEST(DocumentPaint, OutOfRangePagesDrawNothing)
{
    // The fill covers the whole page, so painting the wrong page would turn the centre grey. With
    // one page, index 1 is already the first one past the end.
    const Document document = smallPage().rect(0, 0, 10000, 15000, 0, true).build();
    for (int page : {-1, 1, 5}) {
        const QImage image = render(document, page, QSize(100, 150));
        EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 255)) << "page " << page;
    }
    // A default-constructed document has no page, so even index 0 is out of range.
    EXPECT_EQ(render(Document(), 0, QSize(10, 10)).pixel(5, 5), qRgb(0, 0, 255));
}

// Columns of the image that hold dark pixels within rows top..bottom.
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom)
{
    // Starting values that cross: without ink left stays greater than right, which the caller
    // tests before using them. The row at bottom itself is not scanned.
    int left = image.width(), right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isDark(image.pixel(x, y)))
                left = std::min(left, x), right = std::max(right, x);
        }
    }
    return {left, right};
}

TEST(DocumentPaint, TextIsPlacedByItsAlignWithinTheBox)
{
    struct Case {
        Align align;
        int minLeft, maxLeft, minRight, maxRight; // in pixels of 0.5 mm, box 10..90 mm
    };
    // At 2 pixels per mm the box spans columns 20..180 with its middle at 100. Only the aligned
    // edge is held tightly; the other one depends on the width of the font.
    const Case cases[] = {
        {Align::Left, 20, 24, 21, 179},
        {Align::Right, 21, 179, 174, 180},
        {Align::Center, 40, 100, 100, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        DocumentBuilder builder = smallPage();
        const quint16 big = builder.font(14);
        const Document document =
            builder.text(u"WWW"_s, 1000, 2000, 8000, 600, big, c.align).build();
        const QImage image = render(document, 0, QSize(200, 300));
        // The box covers rows 40..52; the band is a little wider so that glyphs slightly outside
        // it are still seen.
        const auto [left, right] = inkColumns(image, 35, 60);
        ASSERT_LE(left, right) << "no text drawn";
        EXPECT_GE(left, c.minLeft);
        EXPECT_LE(left, c.maxLeft);
        EXPECT_GE(right, c.minRight);
        EXPECT_LE(right, c.maxRight);
        if (c.align == Align::Center) {
            EXPECT_NEAR((left + right) / 2.0, 100, 3);
        }
    }
}

TEST(DocumentPaint, TextSitsOnItsBaselineBelowTheBoxTop)
{
    DocumentBuilder builder = smallPage();
    const quint16 big = builder.font(20);
    // An H has no descender, so its lowest ink marks the baseline. The box spans rows 50..58.
    const Document document = builder.text(u"H"_s, 1000, 5000, 3000, 800, big).build();
    const QImage image = render(document, 0, QSize(100, 150));
    // No ink above the box top (50 mm); the H's top lies just below it, its foot above 58 mm.
    int top = -1, bottom = -1;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (isDark(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
    }
    // If nothing was drawn, top is still -1 and fails here.
    EXPECT_GE(top, 50);
    EXPECT_LE(top, 53);
    EXPECT_LE(bottom, 58);
}

TEST(DocumentPaint, PicturesKeepTheirAspectRatio)
{
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
        <rect width="20" height="10" fill="black"/></svg>)";
    QImage raster(20, 10, QImage::Format_RGB32);
    raster.fill(Qt::black);
    // Both sources measure 20 x 10, so the vector and the raster path must meet the same
    // expectations.
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "svg" : "raster");
        DocumentBuilder builder = smallPage();
        // A 40 x 40 mm box: the 2:1 picture fills 40 x 20 mm, centred vertically.
        if (vector)
            builder.svg(svg, 1000, 1000, 4000, 4000);
        else
            builder.image(raster, 1000, 1000, 4000, 4000);
        const QImage image = render(builder.build(), 0, QSize(100, 150));
        EXPECT_TRUE(isDark(image.pixel(30, 30)));
        EXPECT_TRUE(isDark(image.pixel(12, 22)));
        // The picture occupies rows 20..40 of a box that spans 10..50. Rows 15 and 45 are inside
        // the box but must show paper, which a stretched picture would cover.
        EXPECT_EQ(image.pixel(30, 15), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(30, 45), qRgb(255, 255, 255));
    }
}

} // namespace
