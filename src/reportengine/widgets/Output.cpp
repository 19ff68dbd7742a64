#include "reportengine/widgets/Output.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace reportengine {

QString askPdfFileName(QWidget* parent, const QString& proposal)
{
    QFileDialog dialog(parent, u"Als PDF speichern"_s, proposal, u"PDF-Dateien (*.pdf)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(proposal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString proposedPdfFileName(const QString& title)
{
    // Characters that no file system of ours takes in a name, and control characters.
    static const QRegularExpression unsafe(u"[\\\\/:*?\"<>|\\x00-\\x1f]"_s);
    QString name = QString(title).replace(unsafe, u"_"_s).simplified();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = u"Bericht"_s;
    // Many desktops have no documents folder; a proposal there only fails on "OK".
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + u".pdf"_s);
}

PrinterList PrinterList::system()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

bool printOnPrinter(const Document& document, const PrintOptions& options, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // QPrinter quietly falls back to another printer or to PDF for an unknown name.
    if (QPrinterInfo::printerInfo(options.printer).isNull())
        return fail(u"Der Drucker „%1“ ist nicht verfügbar."_s.arg(options.printer));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(options.printer);
    printer.setDocName(document.title());
    printer.setFullPage(true);
    // The document repeats the pages itself, so a printer without collation support gets
    // the copies in order too.
    printer.setCopyCount(1);
    if (!document.paint(printer, options.firstPage, options.lastPage, options.copies))
        return fail(u"Der Bericht konnte nicht auf „%1“ gedruckt werden."_s.arg(options.printer));
    return true;
}

bool printOrWritePdf(const Document& document, const PrintOptions& options, QString* error)
{
    if (options.printer == PdfPrinterName)
        return document.writePdf(options.fileName, options.firstPage, options.lastPage, error);
    return printOnPrinter(document, options, error);
}

} // namespace reportengine
