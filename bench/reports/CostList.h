#pragma once

#include "reportengine/Project.h"

#include <QString>

#include <vector>

namespace bench {

/// One cost line as the table engine hands it to the print driver: plain text.
struct CostRow {
    QString date;    ///< "15.03.2004"
    QString voucher; ///< "R-10017"
    QString text;
    QString repair; ///< "1234,5"
    QString fuel;
    QString hours; ///< "12500"
};

/// `count` cost lines with varied texts and amounts, the same every time.
std::vector<CostRow> costRows(int count);

/// The cost list: page header, six columns (date, voucher, text, repair and fuel with
/// sums, hours), carry-over, totals, "Seite n von m" at the foot of each page.
reportengine::Project costListProject();

/// The engine's side: the driver's list loop over the rows through Engine and
/// BatchFrontend, the project read from `projectDirectory`, the PDF written to `pdfFile`
/// (or, with `previewOnly`, the pages only laid out). Returns the rows printed.
qint64 printWithEngine(const std::vector<CostRow>& rows, const QString& projectDirectory,
                       const QString& pdfFile, bool previewOnly, int* pages = nullptr);

/// The plain side: the same rows, page breaks, carry-overs, totals and "Seite n von m"
/// drawn with QPainter onto a QPdfWriter. Returns the rows drawn.
qint64 printWithQPainter(const std::vector<CostRow>& rows, const QString& pdfFile,
                         int* pages = nullptr);

} // namespace bench
