// Reports printed to real PDF files and read back with poppler's pdftotext: what a user
// finds on paper.

#include "EngineFixture.h"

#include "util/QtPrinters.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace reportengine::testing {
namespace {

// Has the engine write real PDF files through the fixture's list and card loops and reads them
// back as text, so the checks see what is on the page rather than the engine's own data. pagesOf()
// cuts that text at the form feeds into one entry per page; entries count from 0 while the printed
// page numbers start at 1. The tests assert the number of pages before they index a fixed one,
// since a shorter list would be read past its end.
QStringList pagesOf(const QString& text)
{
    QStringList pages = text.split(u'\f');
    // pdftotext ends the last page with a form feed too, so the split leaves an empty piece behind
    // it; without this step a report of three pages would count as four.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST_F(EngineTest, PdfShowsFormattedValuesHeadersAndPageNumbers)
{
    std::vector<Fields> rows = costRows(100);
    // The changed rows come first so that their values land on page 1, where they are looked for.
    // Each is given in another notation than the one expected on paper: -12.5 must appear as
    // -12,50.
    rows[0][u"Reparatur"_s] = u"1234,56"_s;
    rows[1][u"BelegDatum"_s] = u"2004-03-16"_s;
    rows[2][u"Benzin"_s] = u"-12.5"_s;
    const ListRun run = runList(rows);
    ASSERT_EQ(run.printEnd, Ok);
    const int pageCount = pdfPages(pdfPath());
    ASSERT_EQ(pageCount, 3);
    const QStringList pages = pagesOf(pdfText(pdfPath()));
    ASSERT_EQ(pages.size(), 3);

    EXPECT_TRUE(pages[0].contains(u"1.234,56"_s));
    EXPECT_TRUE(pages[0].contains(u"15.03.2004"_s));
    EXPECT_TRUE(pages[0].contains(u"16.03.2004"_s));
    EXPECT_TRUE(pages[0].contains(u"-12,50"_s));
    EXPECT_TRUE(pages[0].contains(u"12.001"_s)); // hours with a thousands separator
    EXPECT_TRUE(pages[0].contains(u"Maschine B-101, Liebherr A 904"_s));
    for (int page = 0; page < pageCount; ++page) {
        const QString& text = pages[page];
        EXPECT_TRUE(text.contains(
            QRegularExpression(u"Datum\\s+Beleg\\s+Bemerkung\\s+Reparatur\\s+Benzin\\s+Stunden"_s)))
            << "column titles on page " << page + 1;
        EXPECT_TRUE(text.contains(u"Seite %1 von 3"_s.arg(page + 1))) << text.toStdString();
        EXPECT_EQ(text.contains(u"(Fortsetzung)"_s), page > 0);
        // One for a page that continues another and one for a page that is itself continued: 1, 2
        // and 1 on the three pages.
        EXPECT_EQ(text.count(u"Übertrag"_s), (page > 0) + (page < pageCount - 1));
    }
    // 1234,56 + 99 × 0,10 = 1244,46 under Reparatur; Benzin -12,50
    EXPECT_TRUE(pages[2].contains(QRegularExpression(u"Summe\\s+1.244,46\\s+-12,50"_s)))
        << pages[2].toStdString();
    EXPECT_TRUE(
        pages[2].contains(u"Gedruckt am "_s + QDate::currentDate().toString(u"dd.MM.yyyy"_s)));
}

TEST_F(EngineTest, PdfHoldsAMemoLongerThanAPageInFull)
{
    QStringList memo;
    for (int i = 1; i <= 150; ++i)
        memo << u"Memozeile %1 mit Text"_s.arg(i, 3, 10, QLatin1Char('0'));
    std::vector<Fields> rows = costRows(3);
    rows[1][u"Bemerkung"_s] = memo.join(u'\n');
    ASSERT_EQ(runList(rows).printEnd, Ok);
    const QString text = pdfText(pdfPath());
    const QStringList pages = pagesOf(text);
    ASSERT_GE(pages.size(), 3);
    // Each search begins behind the previous hit, so a line printed too early is not found; the
    // count of 1 then rules out lines repeated at a page break.
    qsizetype at = 0;
    for (const QString& line : memo) {
        const qsizetype found = text.indexOf(line, at);
        ASSERT_GE(found, 0) << line.toStdString() << " missing or out of order";
        EXPECT_EQ(text.count(line), 1) << line.toStdString();
        at = found + line.size();
    }
    EXPECT_GT(text.indexOf(u"Beleg 3"_s), at);
    // Below row 1 the memo row does not fit: it begins on page 2 and goes on from there.
    EXPECT_FALSE(pages[0].contains(u"Memozeile"_s));
    for (qsizetype page = 1; page < pages.size(); ++page)
        EXPECT_TRUE(pages[page].contains(u"Memozeile"_s)) << "page " << page + 1;
}

TEST_F(EngineTest, PdfOfChosenPagesAndCopies)
{
    frontend.batch.options.firstPage = 2;
    frontend.batch.options.lastPage = 2;
    frontend.batch.options.copies = 2;
    ASSERT_EQ(runList(costRows(100)).printEnd, Ok);
    ASSERT_EQ(pdfPages(pdfPath()), 2);
    // The footer must name the pages laid out, not the two pages in the file, which are page 2
    // printed twice.
    const int laidOut = engine->lastDocument().pageCount();
    const QStringList pages = pagesOf(pdfText(pdfPath()));
    ASSERT_EQ(pages.size(), 2);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(u"Seite 2 von %1"_s.arg(laidOut)));
        EXPECT_TRUE(page.contains(u"(Fortsetzung)"_s));
    }
}

TEST_F(EngineTest, PdfOfACard)
{
    // The short date and the plain number come out in the formats of the card project: 1.2.2003 as
    // 01.02.2003 and 98500 as 98.500,00 €.
    ASSERT_EQ(runCard({{u"IdentNummer"_s, u"B-101"_s},
                       {u"KaufDatum"_s, u"1.2.2003"_s},
                       {u"KaufPreis"_s, u"98500"_s},
                       {u"Memo"_s, u"Erste Zeile\nZweite Zeile"_s}}),
              Ok);
    const QString text = pdfText(pdfPath());
    EXPECT_TRUE(text.contains(u"Stammdaten B-101"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"Kaufdatum:\\s+01.02.2003"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"Kaufpreis:\\s+98.500,00 €"_s)));
    EXPECT_LT(text.indexOf(u"Erste Zeile"_s), text.indexOf(u"Zweite Zeile"_s));
}

} // namespace
} // namespace reportengine::testing
