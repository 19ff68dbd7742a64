#pragma once

#include "reportengine/Document.h"
#include "reportengine/ReportEngine.h"

#include <QString>
#include <QStringList>

class QObject;

namespace reportengine {

/// The printer entry of the options dialog that writes a PDF file instead.
inline const QString PdfPrinterName = QStringLiteral("PDF-Datei");

/// What the user chose in the options dialog.
struct PrintOptions {
    QString printer = PdfPrinterName; ///< a system printer's name or PdfPrinterName
    QString fileName;                 ///< the PDF file for PdfPrinterName
    int firstPage = 1;
    int lastPage = AllPages; ///< AllPages: to the end
    int copies = 1;
    /// Set by the engine for a preview run: the dialog offers pages only, no printer.
    bool forPreview = false;
    /// Set by the engine: the report's title, for a proposed PDF file name.
    QString title;
};

/// What the designer gets from the engine: the project to start from and where to save it.
struct DesignerRequest {
    QString title;
    ProjectType type = ProjectType::List;
    QString projectName; ///< the bare name the driver asked for ("VarKost.lst")
    /// The file the designer saves, in the working directory, where it then wins over the
    /// built-in default.
    QString saveFile;
    /// The file to start from: saveFile when it exists, else the built-in default.
    QString sourceFile;
    /// The built-in default ("Zurück zum Standard"); empty when there is none.
    QString defaultFile;
    bool fixed = true; ///< the user edits that project only
    QList<QPair<QString, QString>> variables, fields;
};

/// Everything the engine shows or asks: dialogs, the progress box, the preview, the
/// designer and paper output. The widgets layer implements it with Qt windows; the batch
/// frontend of the core runs without a display (benchmarks, the command line).
class Frontend {
public:
    virtual ~Frontend() = default;

    /// The options dialog ("Druckoptionen"). `options` holds the proposal and receives the
    /// choice; false when the user cancelled. `text` is the caller's hint
    /// ("Drucke\nCa. 3 Seite(n)").
    virtual bool askOptions(QObject* parent, const QString& text, PrintOptions& options) = 0;

    /// The progress box with its "Abbrechen" button, shown while a job runs.
    virtual void openProgress(QObject* parent, const QString& title) = 0;
    virtual void setProgress(const QString& text, int percent) = 0;
    /// True once the user pressed "Abbrechen". Lets the box handle its events.
    virtual bool progressCancelled() = 0;
    virtual void closeProgress() = 0;

    /// Paper output on a system printer; false with a German reason.
    virtual bool printToPrinter(const Document& document, const PrintOptions& options,
                                QString* error) = 0;

    /// Shows the preview window modally over `parent`. `prohibitedActions` are the engine
    /// action numbers the caller asked not to offer.
    virtual void showPreview(QObject* parent, const Document& document,
                             const QList<int>& prohibitedActions) = 0;

    /// The designer on one project, modal over `parent`: where it starts from and saves, and
    /// the variables and fields the driver defined, with their current contents.
    virtual int design(QObject* parent, const DesignerRequest& request) = 0;

    /// A failure the caller of the engine cannot see in a result code (a PDF file that
    /// could not be written), shown as an error message.
    virtual void showError(QObject* parent, const QString& text) = 0;
};

} // namespace reportengine
