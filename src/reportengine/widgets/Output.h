#pragma once

#include "reportengine/Document.h"
#include "reportengine/Frontend.h"

#include <QString>

#include <functional>

class QWidget;

namespace reportengine {

/// Asks where a PDF file goes; `proposal` is the name offered. Empty when cancelled.
/// Windows keep one of these as a member so tests can answer without a file dialog.
using PdfFileQuestion = std::function<QString(QWidget* parent, const QString& proposal)>;

/// The save dialog for a PDF file ("PDF-Dateien (*.pdf)"), adding ".pdf" to a bare name.
QString askPdfFileName(QWidget* parent, const QString& proposal);

/// The file name offered for a report's PDF: its title, made safe for a file name, in the
/// user's documents folder. "Var. Kosten 3/2004" -> ".../Documents/Var. Kosten 3_2004.pdf";
/// an empty title gives "Bericht.pdf".
QString proposedPdfFileName(const QString& title);

/// The system's printers, as the options dialog offers them.
struct PrinterList {
    QStringList names;   ///< without PdfPrinterName
    QString defaultName; ///< empty when the system has no default printer
    static PrinterList system();
};

/// Paper output through QPrinter on `options.printer`: pages, copies and the paper size of
/// the document. False with a German reason (an unknown printer, a printer that refuses).
bool printOnPrinter(const Document& document, const PrintOptions& options, QString* error);

/// Paper or, for PdfPrinterName, the PDF file `options.fileName`.
bool printOrWritePdf(const Document& document, const PrintOptions& options, QString* error);

} // namespace reportengine
