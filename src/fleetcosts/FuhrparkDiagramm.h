#pragma once

#include <QChartView>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QBarSeries;
class QGraphicsSimpleTextItem;
class QTimer;

namespace engine {
class Table;
}

/// The bar chart of the fleet-cost window: one bar per row of a table, labelled with the
/// row's label field (KfzNr), as high as its value field (GesamtKosten at first), each bar
/// in its own colour, the first red. Over each bar a mark gives its label and its share of
/// the total of the value column, as far as the marks fit beside each other.
///
/// The chart reads the table only in reload(), row by row without moving the cursor. A
/// table of many rows draws the `maxBars` highest values (in row order, with a note saying
/// so); the marks' shares are always of the whole column.
///
/// Dragging a rectangle with the left button zooms into it, dragging with the right button
/// pans sideways, a double click emits doubleClicked() (the window undoes the zoom).
class TFuhrparkDiagramm : public QChartView {
    Q_OBJECT
public:
    /// More bars than this are drawn as the highest ones: each bar is a set of its own
    /// (its own colour), and Qt Charts lays out a few hundred sets quickly, thousands not.
    static constexpr int maxBars = 200;

    explicit TFuhrparkDiagramm(QWidget* parent = nullptr);
    ~TFuhrparkDiagramm() override;

    void setTable(engine::Table* table);
    engine::Table* table() const { return table_; }
    void setLabelField(const QString& name) { labelField_ = name; }
    QString labelField() const { return labelField_; }
    /// The column the bars show; takes effect at the next reload(). Throws
    /// engine::DatabaseError when the open table has no such number field.
    void setValueField(const QString& name);
    QString valueField() const { return valueField_; }
    void setTitle(const QString& title);
    QString title() const;

    /// Reads the rows of the table again (none while it is closed) and draws them.
    void reload();
    /// Undoes any zoom and panning.
    void resetZoom();
    bool isZoomed() const;

    /// What the last reload() read: every row, also those not drawn.
    int rowCount() const { return int(rows_.size()); }
    QString label(int row) const { return rows_.value(row).label; }
    double value(int row) const { return rows_.value(row).value; }
    /// "M000001 12,5 %": the row's label and its share of the column total.
    QString markText(int row) const;
    /// The rows drawn as bars, in row order.
    const QList<int>& drawnRows() const { return drawn_; }
    /// The marks on screen now, left to right (a mark without room is not shown).
    QStringList shownMarks() const;
    /// The note under a chart that does not draw every row; empty when it does.
    QString note() const;
    QBarSeries* Series1() const { return series_; }

    /// Lays the chart out for paper: `punkte` is its size on the page in points (one pixel
    /// of the picture is one point), `schrift` the report's body size in points for the
    /// axes, the marks and the machines, which stand under their bars; the title is bold
    /// and a little larger. Call before reload().
    void setDruckform(QSize punkte, int schrift);

    /// Saves the chart as drawn now, at its size and with its marks, as an SVG picture
    /// `datei` (whatever its ending says) titled `titel`; an old file of that name goes first,
    /// so that it never stands in for a chart that could not be saved. False when the
    /// picture cannot be written.
    bool speichern(const QString& datei, const QString& titel);

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QString label;
        double value = 0;
    };
    void rebuild();
    void placeMarksLater();
    void placeMarks();
    /// Labels the value axis for its range now (after a reload and every zoom).
    void beschriften();

    engine::Table* table_ = nullptr;
    QString labelField_;
    QString valueField_;
    QList<Row> rows_;
    QList<int> drawn_;
    double total_ = 0;
    QBarSeries* series_ = nullptr;
    QList<QGraphicsSimpleTextItem*> marks_; // a pool: only the marks that fit are shown
    QList<QGraphicsSimpleTextItem*> names_; // on paper: the machines under their bars
    int druckSchrift_ = 0;                  // the print form's text size, 0 on screen
    bool beschriftet_ = false;              // the value axis is being labelled
    QGraphicsSimpleTextItem* noteItem_ = nullptr;
    QTimer* marksTimer_ = nullptr;
    bool schmal_ = true; // the bars are drawn without a border
    bool panning_ = false;
    QPoint panFrom_;
};

/// The fleet report's chart without the window, in its print form: the value column `wert`
/// (GesamtKosten unless the window shows another) of the rows of the work table `arbeit`
/// (open), labelled by KfzNr, titled "`titel` je Maschine", saved as
/// TFuhrparkDiagramm::speichern does.
/// Needs the widget platform (offscreen will do).
bool fuhrparkDiagrammSpeichern(engine::Table& arbeit, const QString& wert, const QString& titel,
                               const QString& datei);
