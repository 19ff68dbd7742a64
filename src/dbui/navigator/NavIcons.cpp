/*
 * Draws the symbols of the navigator buttons in code, so that a button picture is a handful of
 * vector shapes in a 16 x 16 grid. navIcon() prepares one transparent pixmap per scale and hands a
 * painter to paint(), which picks the drawing for the function and calls the shape helpers. The
 * painter is the state they share: triangle() draws with the pen and brush it finds, while
 * magnifier(), sheet() and flag() set their own and leave them changed, so code that draws after
 * these has to choose its colours again.
 */
#include "dbui/navigator/NavIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

namespace dbui {

namespace {

// Edge length in logical units. The coordinates below are written for a grid of 16, so another
// value would crop the drawings or leave a margin and not scale them.
constexpr int Size = 16;

// x is the left edge in both directions, not the tip. With x = 6.0 and dir = -1 the points are
// (11, 3.5), (6, 8) and (11, 12.5), so the tip is at 6.
void triangle(QPainter& p, double x, double dir)
{
    // dir > 0 points right
    const double w = 5.0;
    QPolygonF poly;
    if (dir > 0)
        poly << QPointF(x, 3.5) << QPointF(x + w, 8.0) << QPointF(x, 12.5);
    else
        poly << QPointF(x + w, 3.5) << QPointF(x, 8.0) << QPointF(x + w, 12.5);
    p.drawPolygon(poly);
}

void magnifier(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.0, 2.0, 7.5, 7.5));
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
    // The ring has its centre at 5.75 and a radius of 3.75, so it crosses the diagonal near 8.4;
    // the handle starts just beyond that.
    p.drawLine(QPointF(8.6, 8.6), QPointF(12.5, 12.5));
}

void sheet(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.0));
    // The white fill lets a sheet cover what was drawn before it, which the two overlapping sheets
    // of the copy functions need.
    p.setBrush(QColor(Qt::white));
    p.drawRect(r);
    // Text lines depend on the height: a sheet from 1.5 to 14.5 gets lines at 4.5, 7, 9.5 and 12,
    // one from 4.5 to 9.5 only the line at 7.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void flag(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.4));
    p.drawLine(QPointF(4.0, 2.0), QPointF(4.0, 14.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd0, 0x30, 0x30));
    QPolygonF poly;
    poly << QPointF(4.5, 2.5) << QPointF(12.5, 5.0) << QPointF(4.5, 8.0);
    p.drawPolygon(poly);
}

void paint(QPainter& p, NavButton button)
{
    using B = NavButton;
    // The colour is fixed in the pixmap when it is painted; after a palette change, only a new
    // call of navIcon() picks up the new one.
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    const QColor blue(0x20, 0x50, 0xa0);
    const QColor green(0x20, 0x80, 0x30);
    const QColor red(0xc0, 0x20, 0x20);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled blue without an outline is the starting state; the arrow cases rely on it and set
    // nothing themselves.
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    // There is no default branch: a function without a case gets a fully transparent icon.
    switch (button) {
    case B::nbFirst:
        p.fillRect(QRectF(3.0, 3.5, 1.8, 9.0), blue);
        triangle(p, 6.0, -1);
        break;
    case B::nbPrior:
        triangle(p, 5.5, -1);
        break;
    case B::nbNext:
        triangle(p, 5.5, 1);
        break;
    case B::nbLast:
        triangle(p, 5.0, 1);
        // Mirror image of nbFirst about x = 8: the bar at 3 to 4.8 becomes 11.2 to 13, the
        // triangle at 6 to 11 becomes 5 to 10.
        p.fillRect(QRectF(11.2, 3.5, 1.8, 9.0), blue);
        break;
    case B::nbPGroup:
        triangle(p, 2.5, -1);
        triangle(p, 8.0, -1);
        break;
    case B::nbNGroup:
        triangle(p, 3.0, 1);
        triangle(p, 8.5, 1);
        break;
    case B::nbInsert:
        p.fillRect(QRectF(7.0, 2.5, 2.0, 11.0), green);
        p.fillRect(QRectF(2.5, 7.0, 11.0, 2.0), green);
        break;
    case B::nbDelete:
        p.fillRect(QRectF(2.5, 7.0, 11.0, 2.0), red);
        break;
    case B::nbEdit:
    case B::nbGlobalEdit: {
        p.setPen(QPen(ink, 1.0));
        p.setBrush(QColor(0xe8, 0xb0, 0x30));
        QPolygonF pencil;
        pencil << QPointF(3.0, 13.0) << QPointF(4.0, 10.0) << QPointF(11.0, 3.0)
               << QPointF(13.0, 5.0) << QPointF(6.0, 12.0);
        p.drawPolygon(pencil);
        break;
    }
    case B::nbPost:
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(3.0, 8.5), QPointF(6.5, 12.0), QPointF(13.0, 4.0)});
        break;
    case B::nbCancel:
        p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.0, 4.0), QPointF(12.0, 12.0));
        p.drawLine(QPointF(12.0, 4.0), QPointF(4.0, 12.0));
        break;
    case B::nbRefresh: {
        p.setPen(QPen(blue, 1.8));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // runs from 60 to 340 degrees, and the arrow head sits at its open end near 60.
        p.drawArc(QRectF(3.0, 3.0, 10.0, 10.0), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF{QPointF(9.0, 1.5), QPointF(13.5, 3.5), QPointF(9.5, 6.5)});
        break;
    }
    case B::nbSearch:
        magnifier(p, ink);
        break;
    case B::nbSearchNext:
        magnifier(p, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF{QPointF(11.0, 1.5), QPointF(15.0, 4.5), QPointF(11.0, 7.5)});
        break;
    case B::nbSearchInc: {
        magnifier(p, ink);
        QFont f = p.font();
        // A pixel size is in logical units here, so the letter keeps its proportion to the
        // magnifier at both scales.
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(blue);
        p.drawText(QRectF(9.0, 0.0, 7.0, 8.0), Qt::AlignCenter, QStringLiteral("a"));
        break;
    }
    case B::nbSetBookmark:
        flag(p, ink);
        break;
    case B::nbGotoBookmark:
        flag(p, ink);
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(8.0, 10.5), QPointF(14.0, 10.5));
        p.drawLine(QPointF(8.0, 13.0), QPointF(14.0, 13.0));
        break;
    case B::nbTblFilter:
    case B::nbActiveFilter: {
        p.setPen(QPen(ink, 1.0));
        p.setBrush(button == B::nbActiveFilter ? blue : QColor(Qt::white));
        QPolygonF funnel;
        funnel << QPointF(2.0, 3.0) << QPointF(14.0, 3.0) << QPointF(9.5, 8.5) << QPointF(9.5, 13.5)
               << QPointF(6.5, 12.0) << QPointF(6.5, 8.5);
        p.drawPolygon(funnel);
        break;
    }
    case B::nbIndexSelect: {
        p.setPen(QPen(ink, 1.4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(2.0, 4.0 + 4 * i), QPointF(8.0 + 2 * i, 4.0 + 4 * i));
        p.setPen(QPen(blue, 1.6));
        p.drawLine(QPointF(13.0, 2.5), QPointF(13.0, 13.0));
        p.setPen(Qt::NoPen);
        // The brush is still the blue set before the switch, since this case changes only the pen.
        p.drawPolygon(QPolygonF{QPointF(10.5, 11.0), QPointF(15.5, 11.0), QPointF(13.0, 14.5)});
        break;
    }
    case B::nbTableView: {
        p.setPen(QPen(ink, 1.0));
        p.setBrush(QColor(Qt::white));
        p.drawRect(QRectF(1.5, 2.5, 13.0, 11.0));
        p.fillRect(QRectF(2.0, 3.0, 12.0, 2.5), blue);
        for (double y = 8.0; y < 13.0; y += 2.5)
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        p.drawLine(QPointF(6.0, 2.5), QPointF(6.0, 13.5));
        break;
    }
    case B::nbSingleRecView:
    case B::nbMemoView:
        sheet(p, QRectF(3.5, 1.5, 9.0, 13.0), ink);
        break;
    case B::nbDupField:
        // The sheet drawn second lies in front, so the order decides which one looks like the copy
        // on top.
        sheet(p, QRectF(5.5, 4.5, 8.0, 5.0), ink);
        sheet(p, QRectF(2.5, 8.5, 8.0, 5.0), ink);
        break;
    case B::nbDupRecord:
        sheet(p, QRectF(5.5, 1.5, 8.0, 10.0), ink);
        sheet(p, QRectF(2.5, 4.5, 8.0, 10.0), ink);
        break;
    case B::nbLookUp:
        p.setPen(QPen(ink, 1.0));
        p.setBrush(QColor(Qt::white));
        p.drawRect(QRectF(1.5, 4.5, 13.0, 7.0));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF{QPointF(9.5, 7.0), QPointF(13.0, 7.0), QPointF(11.25, 9.5)});
        break;
    case B::nbUserBtn:
        p.setBrush(blue);
        p.drawEllipse(QRectF(4.0, 4.0, 8.0, 8.0));
        break;
    }
}

} // namespace

QIcon navIcon(NavButton button)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(Size * scale, Size * scale);
        // Must come before the painter is opened: it makes the 32 pixel pixmap count as 16 units
        // wide, so paint() needs no scaling of its own.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(p, button);
        // Ends the painting before the icon takes the pixmap, which must not be shared while a
        // painter is active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace dbui
