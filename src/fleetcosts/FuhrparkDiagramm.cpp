#include "fleetcosts/FuhrparkDiagramm.h"

#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QTimer>
#include <QValueAxis>

#include <array>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Neighbouring bars differ; the first bar is red, the series' colour. Dark and light
// colours take turns, so that neighbours differ on a greyscale printout too.
const QList<QColor>& farben()
{
    static const QList<QColor> liste{Qt::red,
                                     Qt::yellow,
                                     Qt::darkBlue,
                                     Qt::green,
                                     Qt::darkRed,
                                     Qt::cyan,
                                     Qt::black,
                                     QColor(255, 128, 0),
                                     Qt::darkMagenta,
                                     Qt::gray,
                                     Qt::blue,
                                     QColor(144, 238, 144),
                                     Qt::darkGreen,
                                     QColor(255, 160, 200),
                                     QColor(128, 64, 0),
                                     QColor(150, 200, 255)};
    return liste;
}

// About five steps over `spanne`: 1, 2, 2.5 or 5 times a power of ten.
double schrittFuer(double spanne)
{
    const double roh = spanne / 5;
    const double zehner = std::pow(10.0, std::floor(std::log10(roh)));
    for (const double f : {1.0, 2.0, 2.5, 5.0})
        if (roh <= f * zehner)
            return f * zehner;
    return 10 * zehner;
}

// The value axis's labels for lo..hi: the multiples of a round step in the German form,
// without cents when the step is whole. Called again after every zoom.
void achseBeschriften(QCategoryAxis& y, double lo, double hi)
{
    for (const QString& label : y.categoriesLabels())
        y.remove(label);
    if (!(hi > lo) || !std::isfinite(hi - lo))
        return;
    const double schritt = schrittFuer(hi - lo);
    const double erster = std::ceil(lo / schritt - 1e-9) * schritt;
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    const int stellen = schritt >= 1 ? 0 : 2;
    y.setStartValue(erster - schritt);
    for (int i = 0; i <= 20 && erster + i * schritt <= hi + schritt * 1e-9; ++i) {
        const double wert = erster + i * schritt;
        y.append(deutsch.toString(std::abs(wert) < schritt / 2 ? 0.0 : wert, 'f', stellen), wert);
    }
}

// The fleet report's picture on paper: 270 x 75 mm in points, and the report's body size.
constexpr QSize druckGroesse(765, 213);
constexpr int druckSchrift = 7;

constexpr double balkenBreite = 0.9; // share of the category the bars fill together
constexpr double pfeilLaenge = 8;    // gap between a bar and its mark
constexpr int schmalerBalken = 6;    // pixels: narrower bars get no white border

} // namespace

TFuhrparkDiagramm::TFuhrparkDiagramm(QWidget* parent)
    : QChartView(new QChart, parent), marksTimer_(new QTimer(this))
{
    QChart* c = chart();
    c->legend()->hide();
    c->setBackgroundBrush(Qt::white);
    c->setBackgroundRoundness(0);
    c->setPlotAreaBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundVisible(true);
    c->setAnimationOptions(QChart::NoAnimation); // the axes move only when the user zooms
    c->setLocalizeNumbers(true);
    QFont titel = c->titleFont();
    titel.setBold(true);
    c->setTitleFont(titel);

    // All bars stand side by side in one category, each a set of its own with its own
    // colour; the x axis runs over that one category and only serves zooming and panning.
    auto* x = new QValueAxis(c);
    x->setRange(-0.5, 0.5);
    x->setLabelsVisible(false);
    x->setGridLineVisible(false);
    x->setTickCount(2);
    c->addAxis(x, Qt::AlignBottom);
    // the values' labels in the German form, without cents when the steps are whole
    auto* y = new QCategoryAxis(c);
    y->setRange(0, 1);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setTruncateLabels(false);
    c->addAxis(y, Qt::AlignLeft);

    noteItem_ = new QGraphicsSimpleTextItem(c);
    noteItem_->setBrush(Qt::darkGray);
    noteItem_->hide();

    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    setBackgroundBrush(Qt::white);

    marksTimer_->setSingleShot(true);
    marksTimer_->setInterval(0);
    connect(marksTimer_, &QTimer::timeout, this, &TFuhrparkDiagramm::placeMarks);
    connect(c, &QChart::plotAreaChanged, this, &TFuhrparkDiagramm::placeMarksLater);
    connect(x, &QValueAxis::rangeChanged, this, &TFuhrparkDiagramm::placeMarksLater);
    connect(y, &QValueAxis::rangeChanged, this, &TFuhrparkDiagramm::placeMarksLater);
    connect(y, &QValueAxis::rangeChanged, this, &TFuhrparkDiagramm::beschriften);
    rebuild();
}

TFuhrparkDiagramm::~TFuhrparkDiagramm()
{
    // The chart and its axes are deleted by the base class, after this part of the object is
    // gone; a range they report on their way out must not reach beschriften() or the marks.
    for (QAbstractAxis* axis : chart()->axes())
        axis->disconnect(this);
    chart()->disconnect(this);
    marksTimer_->stop();
}

void TFuhrparkDiagramm::setTable(engine::Table* table)
{
    table_ = table;
}

void TFuhrparkDiagramm::setValueField(const QString& name)
{
    if (table_ && table_->isActive()) {
        const engine::Field* field = table_->fieldByName(name);
        const engine::FieldType type = field->dataType();
        if (type != engine::FieldType::Money && type != engine::FieldType::Number &&
            type != engine::FieldType::Integer)
            throw engine::DatabaseError(
                u"%1: Das Feld '%2' ist kein Zahlenfeld"_s.arg(table_->objectName(), name));
    }
    valueField_ = name;
}

void TFuhrparkDiagramm::setTitle(const QString& title)
{
    chart()->setTitle(title);
}

QString TFuhrparkDiagramm::title() const
{
    return chart()->title();
}

bool TFuhrparkDiagramm::isZoomed() const
{
    return chart()->isZoomed();
}

void TFuhrparkDiagramm::resetZoom()
{
    chart()->setAnimationOptions(QChart::GridAxisAnimations);
    chart()->zoomReset();
    placeMarksLater();
}

QString TFuhrparkDiagramm::markText(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    double anteil = total_ != 0 ? rows_[row].value / total_ * 100 : 0;
    anteil = std::round(anteil * 100) / 100;
    if (anteil == 0)
        anteil = 0; // no "-0"
    // on paper always the German form, also from the command line under another locale
    const QLocale locale =
        druckSchrift_ > 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale();
    return rows_[row].label + u' ' + locale.toString(anteil, 'f', QLocale::FloatingPointShortest) +
           u" %"_s;
}

QString TFuhrparkDiagramm::note() const
{
    if (drawn_.size() == rows_.size())
        return {};
    return u"Gezeigt: die %1 höchsten Werte von %2 Maschinen"_s.arg(drawn_.size())
        .arg(rows_.size());
}

void TFuhrparkDiagramm::reload()
{
    rows_.clear();
    drawn_.clear();
    total_ = 0;
    if (table_ && table_->isActive()) {
        const engine::Field* label = table_->findField(labelField_);
        const engine::Field* value = table_->findField(valueField_);
        const int count = table_->recordCount();
        rows_.reserve(count);
        for (int row = 0; row < count; ++row) {
            Row r;
            if (label)
                r.label = table_->textAt(row, *label);
            if (value)
                r.value = table_->storedValueAt(row, *value).toDouble(); // empty reads 0
            total_ += r.value;
            rows_.append(r);
        }
    }
    // The rows to draw: all of them, or the highest values kept in row order.
    drawn_.resize(rows_.size());
    std::iota(drawn_.begin(), drawn_.end(), 0);
    if (drawn_.size() > maxBars) {
        std::stable_sort(drawn_.begin(), drawn_.end(),
                         [this](int a, int b) { return rows_[a].value > rows_[b].value; });
        drawn_.resize(maxBars);
        std::sort(drawn_.begin(), drawn_.end());
    }
    rebuild();
}

void TFuhrparkDiagramm::rebuild()
{
    QChart* c = chart();
    // the zoom of the old bars means nothing for the new ones; new data just appears
    c->setAnimationOptions(QChart::NoAnimation);
    c->zoomReset();
    c->removeAllSeries();
    series_ = new QBarSeries;
    series_->setObjectName(u"Series1"_s);
    series_->setBarWidth(balkenBreite);

    QList<QBarSet*> sets;
    sets.reserve(drawn_.size());
    double lo = 0, hi = 0;
    for (int k = 0; k < drawn_.size(); ++k) {
        const Row& row = rows_[drawn_[k]];
        auto* set = new QBarSet(row.label);
        set->append(row.value);
        set->setColor(farben()[k % farben().size()]);
        set->setPen(Qt::NoPen);
        sets.append(set);
        lo = std::min(lo, row.value);
        hi = std::max(hi, row.value);
    }
    series_->append(sets); // all at once: one layout instead of one per set
    c->addSeries(series_);
    const QList<QAbstractAxis*> axes = c->axes();
    for (QAbstractAxis* axis : axes)
        series_->attachAxis(axis);

    if (hi <= lo)
        hi = lo + 1;
    hi += (hi - lo) * 0.5; // room for the marks over the highest bars, in their lanes
    const double schritt = schrittFuer(hi - lo);
    lo = std::floor(lo / schritt) * schritt;
    hi = std::ceil(hi / schritt) * schritt;
    auto* y = qobject_cast<QCategoryAxis*>(c->axes(Qt::Vertical).value(0));
    y->setRange(lo, hi);
    beschriften();
    auto* x = qobject_cast<QValueAxis*>(c->axes(Qt::Horizontal).value(0));
    x->setRange(-0.5, 0.5);
    if (druckSchrift_ > 0) { // room under the plot for the machines, upright
        const QFontMetricsF metrics(font());
        qreal breitestes = 0;
        for (const Row& row : std::as_const(rows_))
            breitestes = std::max(breitestes, metrics.horizontalAdvance(row.label));
        c->setMargins(QMargins(2, 2, 2, int(std::ceil(breitestes)) + 6));
    }

    schmal_ = true;
    noteItem_->setText(note());
    noteItem_->setVisible(!noteItem_->text().isEmpty());
    placeMarksLater();
}

void TFuhrparkDiagramm::beschriften()
{
    if (beschriftet_) // the labels' own changes may move the range again
        return;
    beschriftet_ = true;
    auto* y = qobject_cast<QCategoryAxis*>(chart()->axes(Qt::Vertical).value(0));
    if (y)
        achseBeschriften(*y, y->min(), y->max());
    beschriftet_ = false;
}

void TFuhrparkDiagramm::placeMarksLater()
{
    marksTimer_->start();
}

void TFuhrparkDiagramm::placeMarks()
{
    for (QGraphicsSimpleTextItem* text : std::as_const(marks_))
        text->parentItem()->hide();
    for (QGraphicsSimpleTextItem* name : std::as_const(names_))
        name->hide();
    QChart* c = chart();
    const QRectF plot = c->plotArea();
    if (noteItem_->isVisible())
        noteItem_->setPos(plot.left(), plot.bottom() + 4);
    if (!series_ || drawn_.isEmpty() || plot.isEmpty())
        return;

    const int n = int(drawn_.size());
    const double w = series_->barWidth();
    // bars wide enough get a white border, so that neighbours stand apart
    const double balken = c->mapToPosition(QPointF(w / n, 0), series_).x() -
                          c->mapToPosition(QPointF(0, 0), series_).x();
    if (const bool schmal = balken < schmalerBalken; schmal != schmal_) {
        schmal_ = schmal;
        const QList<QBarSet*> sets = series_->barSets();
        for (QBarSet* set : sets)
            set->setPen(schmal ? QPen(Qt::NoPen) : QPen(Qt::white, 1));
    }
    const QFontMetricsF metrics(font());
    // A mark stands over its bar or, when a neighbour's mark is in the way, up to five steps
    // higher; a mark that finds no free place is left out.
    constexpr int stufen = 6;
    QList<QRectF> belegt;
    int used = 0;
    int namen = 0;
    for (int k = 0; k < n; ++k) {
        const int row = drawn_[k];
        const double mitte = -w / 2 + (k + 0.5) * w / n;
        const QPointF oben =
            c->mapToPosition(QPointF(mitte, std::max(rows_[row].value, 0.0)), series_);
        if (oben.x() < plot.left() || oben.x() > plot.right())
            continue;
        if (druckSchrift_ > 0) { // on paper the machine under its bar, read from below
            if (namen == names_.size()) {
                auto* name = new QGraphicsSimpleTextItem(c);
                name->setRotation(-90);
                names_.append(name);
            }
            QGraphicsSimpleTextItem* name = names_[namen++];
            name->setFont(font());
            name->setText(rows_[row].label);
            const QRectF box = name->boundingRect();
            name->setPos(oben.x() - box.height() / 2, plot.bottom() + 3 + box.width());
            name->show();
        }
        const QString text = markText(row);
        const QSizeF size(metrics.horizontalAdvance(text) + 6, metrics.height() + 2);
        const double links = oben.x() - size.width() / 2;
        QRectF platz;
        for (int stufe = 0; stufe < stufen && platz.isNull(); ++stufe) {
            const double top =
                std::clamp(oben.y() - pfeilLaenge - size.height() - stufe * (size.height() + 2),
                           plot.top(), plot.bottom() - size.height());
            const QRectF versuch(QPointF(links, top), size);
            const bool frei = std::none_of(belegt.cbegin(), belegt.cend(), [&](const QRectF& r) {
                return r.adjusted(-2, -1, 2, 1).intersects(versuch);
            });
            if (frei)
                platz = versuch;
        }
        if (platz.isNull())
            continue; // marks do not cover each other: this one has no room
        belegt.append(platz);
        if (used == marks_.size()) {
            auto* frame = new QGraphicsRectItem(c);
            frame->setBrush(QColor(255, 255, 225));
            frame->setPen(QPen(Qt::darkGray, 1));
            frame->setZValue(10);
            marks_.append(new QGraphicsSimpleTextItem(frame));
        }
        QGraphicsSimpleTextItem* item = marks_[used++];
        auto* frame = static_cast<QGraphicsRectItem*>(item->parentItem());
        item->setFont(font());
        item->setText(text);
        item->setPos(3, 1);
        frame->setRect(QRectF(QPointF(0, 0), size));
        frame->setPos(platz.topLeft());
        frame->show();
    }
}

QStringList TFuhrparkDiagramm::shownMarks() const
{
    QList<std::pair<double, QString>> marks;
    for (const QGraphicsSimpleTextItem* item : marks_)
        if (item->parentItem()->isVisible())
            marks.append({item->parentItem()->pos().x(), item->text()});
    std::sort(marks.begin(), marks.end());
    QStringList texts;
    for (const auto& mark : std::as_const(marks))
        texts << mark.second;
    return texts;
}

void TFuhrparkDiagramm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panFrom_ = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TFuhrparkDiagramm::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_) {
        const QPoint at = event->position().toPoint();
        chart()->scroll(panFrom_.x() - at.x(), 0); // sideways only
        panFrom_ = at;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TFuhrparkDiagramm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && panning_) {
        panning_ = false;
        event->accept(); // no zoom-out on the right button: it pans
        return;
    }
    if (event->button() == Qt::LeftButton)
        chart()->setAnimationOptions(QChart::GridAxisAnimations); // the zoom glides in
    QChartView::mouseReleaseEvent(event);
    placeMarksLater();
}

void TFuhrparkDiagramm::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}

void TFuhrparkDiagramm::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    placeMarksLater();
}

void TFuhrparkDiagramm::setDruckform(QSize punkte, int schrift)
{
    resize(punkte);
    QFont text(u"DejaVu Sans"_s);
    text.setPixelSize(schrift);
    setFont(text); // the marks
    QFont titel = text;
    titel.setBold(true);
    titel.setPixelSize(schrift + 2);
    QChart* c = chart();
    c->setTitleFont(titel);
    c->setMargins(QMargins(2, 2, 2, 2));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setLocale(QLocale(QLocale::German, QLocale::Germany));
    for (QAbstractAxis* axis : c->axes())
        axis->setLabelsFont(text);
    druckSchrift_ = schrift; // the machines stand under their bars
    noteItem_->setFont(text);
}

bool TFuhrparkDiagramm::speichern(const QString& datei, const QString& titel)
{
    QFile::remove(datei);
    // the layout and the marks as they fit now, not when the event loop next runs
    if (QGraphicsLayout* layout = chart()->layout())
        layout->activate();
    marksTimer_->stop();
    placeMarks();
    QSvgGenerator bild;
    bild.setFileName(datei);
    bild.setSize(size());
    bild.setViewBox(rect());
    bild.setTitle(titel);
    QPainter maler;
    if (!maler.begin(&bild))
        return false;
    render(&maler);
    return maler.end();
}

bool fuhrparkDiagrammSpeichern(engine::Table& arbeit, const QString& wert, const QString& titel,
                               const QString& datei)
{
    TFuhrparkDiagramm diagramm;
    diagramm.setAttribute(Qt::WA_DontShowOnScreen);
    diagramm.setDruckform(druckGroesse, druckSchrift);
    diagramm.setTable(&arbeit);
    diagramm.setLabelField(u"KfzNr"_s);
    diagramm.setValueField(wert);
    diagramm.setTitle(u"%1 je Maschine"_s.arg(titel));
    // laid out at its size: the plot area and the marks follow the widget's geometry
    diagramm.show();
    diagramm.reload();
    const bool gespeichert = diagramm.speichern(datei, diagramm.title());
    diagramm.hide();
    return gespeichert;
}
