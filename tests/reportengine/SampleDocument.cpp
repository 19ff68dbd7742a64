/*
 * Collects a report document by hand: each drawing call appends a Primitive to the last page,
 * while its text or picture goes into a list for the whole document that the primitive refers to
 * by index. Fonts are stored the same way, and their index is what text() takes. Pages fill in
 * call order, so newPage() decides where the following primitives land. sampleReport() runs the
 * builder through a complete list report, and build() hands out a copy of what has been collected
 * so far.
 */
#include "SampleDocument.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace reportengine::testing {

DocumentBuilder::DocumentBuilder(const QString& title, Hmm width, Hmm height)
{
    data_.title = title;
    data_.pageWidth = width;
    data_.pageHeight = height;
    // Makes the regular 10 point font index 0, the default font of text(); fonts added later start
    // at 1.
    font(10);
}

quint16 DocumentBuilder::font(double points, bool bold)
{
    QFont f(u"DejaVu Sans"_s);
    // An inch is 72 points or 2540 units of 0.01 mm, so 10 points give 352.8, rounded to 353, and
    // 16 points give 564.
    f.setPixelSize(qRound(points * 2540 / 72));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    data_.fonts.push_back(f);
    return quint16(data_.fonts.size() - 1);
}

DocumentBuilder& DocumentBuilder::newPage()
{
    data_.pages.emplace_back();
    return *this;
}

DocumentBuilder& DocumentBuilder::add(const Primitive& primitive)
{
    // Drawing before any newPage() opens the first page by itself, since back() needs a non-empty
    // list.
    if (data_.pages.empty())
        newPage();
    data_.pages.back().push_back(primitive);
    return *this;
}

DocumentBuilder& DocumentBuilder::text(const QString& text, Hmm x, Hmm y, Hmm w, Hmm h,
                                       quint16 font, Align align, quint8 flags)
{
    data_.texts.push_back(text);
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.align = align;
    p.flags = flags;
    p.font = font;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.index = int(data_.texts.size() - 1);
    return add(p);
}

DocumentBuilder& DocumentBuilder::line(Hmm x, Hmm y, Hmm w, Hmm h, Hmm pen)
{
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.pen = pen;
    return add(p);
}

DocumentBuilder& DocumentBuilder::rect(Hmm x, Hmm y, Hmm w, Hmm h, Hmm pen, bool fill)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.flags = fill ? Primitive::Fill : 0;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.pen = pen;
    return add(p);
}

DocumentBuilder& DocumentBuilder::svg(const QByteArray& source, Hmm x, Hmm y, Hmm w, Hmm h)
{
    // svg() and image() share this list and the Image kind; they differ in which half of the
    // Picture is filled.
    data_.pictures.push_back(Picture{source, {}});
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.index = int(data_.pictures.size() - 1);
    return add(p);
}

DocumentBuilder& DocumentBuilder::image(const QImage& image, Hmm x, Hmm y, Hmm w, Hmm h)
{
    data_.pictures.push_back(Picture{{}, image});
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.index = int(data_.pictures.size() - 1);
    return add(p);
}

Document sampleReport(int pages, const QString& title)
{
    DocumentBuilder b(title);
    const quint16 heading = b.font(16, true);
    for (int page = 1; page <= pages; ++page) {
        b.newPage();
        b.text(title, 2000, 1500, 17500, 700, heading);
        b.rect(2000, 3000, 17500, 600, 20, true);
        b.text(u"Belegdatum"_s, 2100, 3100, 3000, 450, 0);
        b.text(u"Betrag"_s, 14000, 3100, 5400, 450, 0, Align::Right);
        for (int row = 0; row < 30; ++row) {
            // The last row, 29, starts at 21100, well above the footer at 27800.
            const Hmm y = 3700 + row * 600;
            b.text(u"%1.03.2004"_s.arg(row + 1, 2, 10, QChar(u'0')), 2100, y, 3000, 450);
            b.text(u"%1,50 €"_s.arg(page * 1000 + row), 14000, y, 5400, 450, 0, Align::Right);
            b.line(2000, y + 550, 17500, 0, 10);
        }
        b.text(u"Seite %1 von %2"_s.arg(page).arg(PageCountMarker), 2000, 27800, 17500, 450, 0,
               Align::Center, Primitive::PageCount);
    }
    return b.build();
}

} // namespace reportengine::testing
