#pragma once

#include "reportengine/Format.h"
#include "reportengine/Project.h"

#include <QDate>

#include <memory>
#include <vector>

namespace reportengine {

struct DocumentData;

/// The parts of a list page from the top down, and a card's page: what Layout::addPart()
/// lays out one at a time.
enum class LayoutPart {
    PageHeaderFirst,
    PageHeader,
    TableHeader,
    ColumnTitles,
    DataRow,
    CarryOver,
    TableFooter,
    ReportEnd,
    PageFooter,
    Card
};

/// One run's layout pass: turns a project and the values handed to it, row by row, into
/// the pages' drawing primitives. Needs a QGuiApplication (fonts).
///
/// A list page, top to bottom: the page header (pageHeaderFirst on page 1 when present),
/// the table header band and the column titles, on a continued page the carry-over band
/// with the running totals, the data rows, then at the foot the carry-over band again
/// when the table goes on, and the page footer at the bottom edge. After the last row the
/// table footer (with the totals) and the report end follow.
///
///   Layout layout(project, fields, variables, QDate::currentDate());
///   layout.beginPage();                 // page 1
///   if (!layout.addRow()) {             // the row does not fit: page full
///       layout.beginPage();             // page 2, carry-over at the foot of page 1
///       layout.addRow();                // fits now (a row taller than a page is split)
///   }
///   layout.addTableEnd();               // false: it needs a new page
///   Document document(layout.finish());
///
/// A card project lays out its items on one page at each beginPage().
class Layout {
public:
    Layout(const Project& project, const ValueTable& fields, const ValueTable& variables,
           QDate printDate);
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    /// The page being laid out, 1-based; 0 before the first beginPage().
    int pageNumber() const;
    /// How many rows of the minimum height fit on the first page and on the pages after
    /// it (0 when not even one does, and for cards).
    int rowsOnFirstPage() const;
    int rowsPerPage() const;

    /// Takes the current fields as one row of the list to come, before the first page: the
    /// columns not set to a fixed width are fitted to the rows sampled so (their widest
    /// value, their total, their title in at most two lines), sharing the table's width as
    /// designed. Without samples they are fitted to the current fields. The fit is made once,
    /// by the first page, part or count of rows; samples after it change nothing.
    void sampleRow();
    /// 1, or the factor by which the table's titles, cells and totals are set smaller
    /// because the columns' least widths are more than the table's width.
    double tableScale() const;
    /// Each column's width as printed (fitted, or as set by hand), in the project's order.
    std::vector<Hmm> columnWidths() const;

    /// Closes the current page (with carry-over and page footer) and begins the next one.
    void beginPage();
    /// Places one row from the current fields. False when it does not fit on this page
    /// (nothing placed); on a page without rows yet it always fits: a row taller than the
    /// page is split over as many pages as it needs.
    bool addRow();
    /// Places the table footer with the totals and the report end. False when they do not
    /// fit on this page (nothing placed) and the page already holds rows, or when they
    /// cannot fit even on a page of their own.
    bool addTableEnd();
    /// Whether the table's end has been placed.
    bool tableEnded() const;

    /// Lays out one part alone, exactly as the pages show it with the current values, as a
    /// page of its own (appended to the pages) with the part's top edge at y = 0 and x as on
    /// the paper; returns its height. The column titles and the data row (one row of the
    /// current fields) come with their grid lines, the carry-over and the table footer with
    /// the totals of that one row; an absent band is an empty page of height 0. For the
    /// designer, which shows each part as it prints; not to be mixed with beginPage().
    Hmm addPart(LayoutPart part);

    /// Closes the last page and hands over the pages. The layout is finished after it.
    std::shared_ptr<DocumentData> finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace reportengine
