#pragma once

#include <QString>

class QObject;

namespace reportengine {

/// Results of the engine's calls. 0 is success; every failure is negative.
enum Result : int {
    Ok = 0,
    /// The page is full: the row (or the table's end) was not printed; the caller starts a
    /// new page with print() and offers the same row again.
    PageFull = -998,
    /// The project cannot be read (missing, truncated, not ours, unknown version, absurd sizes).
    BadProject = -23,
    /// The user pressed "Abbrechen" in the progress box.
    UserAbort = -99,
    /// A call that needs a running print job came without one, or came twice.
    NoJob = -1,
    /// Output could not be written (PDF file, printer).
    OutputFailed = -2,
};

enum class ProjectType : int { List = 2, Card = 3 };

/// Where a print job goes: the printer (or a PDF file chosen in the options dialog) or the
/// preview.
enum class Destination : int { Printer = 256, Preview = 512 };

/// Flag added to the project type of defineLayout(): the user edits that project only.
constexpr int FixedProject = 32768;

/// Options readable with printGetOption().
enum Option : int { OptionFirstPage = 1, OptionLastPage = 6 };
/// printGetOption(OptionLastPage) when every page is to be printed.
constexpr int AllPages = 32767;

/// What the print driver asks of a report engine. Variables and fields are plain text,
/// addressed by name; a project shows them through its formats.
///
/// A list run:
///   defineVariableStart(); defineVariable("IdentNummer", "B-101"); ...
///   defineFieldStart();    defineField("BelegDatum", "15.03.2004"); ...
///   printWithBoxStart(List, "VarKost.lst", Printer, parent, "Drucke...") == Ok
///   printOptionsDialog(parent, "Drucke\nCa. 3 Seite(n)") == Ok
///   print();                        // page 1 with its header
///   printFields() == Ok             // one table row per call, from the current fields
///   printFields() == PageFull  ->  print(); printFields();   // same row on the next page
///   printFieldsEnd();               // totals and report end
///   printEnd(0);                    // output written (printer, PDF or kept for the preview)
///   previewDisplay(...); previewDeleteFiles(...);            // preview runs only
/// A card run calls print() once instead of the row loop.
class ReportEngine {
public:
    virtual ~ReportEngine() = default;

    virtual void defineVariableStart() = 0;
    virtual void defineVariable(const QString& name, const QString& content) = 0;
    virtual void defineFieldStart() = 0;
    virtual void defineField(const QString& name, const QString& content) = 0;
    /// True when the running (or last started) project shows a field of that name.
    virtual bool isFieldUsed(const QString& name) const = 0;

    /// Loads the project and begins a job with a progress box titled boxTitle. Ok, or
    /// BadProject (nothing is begun), or another negative result.
    virtual int printWithBoxStart(ProjectType type, const QString& projectFile,
                                  Destination destination, QObject* parent,
                                  const QString& boxTitle) = 0;
    /// Printer, pages and copies; Ok to go on, UserAbort when cancelled.
    virtual int printOptionsDialog(QObject* parent, const QString& text) = 0;
    /// OptionFirstPage or OptionLastPage (AllPages when every page is chosen).
    virtual int printGetOption(int option) const = 0;
    /// How many data rows of the minimum height fit on one page; may be 0.
    virtual int itemsPerTable() const = 0;
    virtual int itemsPerPage() const = 0;
    /// The chosen printer ("PDF-Datei" for a file) and its port (device or file name).
    virtual void printerInfo(QString& name, QString& port) const = 0;
    virtual void setBoxText(const QString& text, int percent) = 0;
    virtual int currentPage() const = 0;

    /// Before the first page of a list: the current fields are one row of the table to come,
    /// and the columns are fitted to the rows shown so. Ok, NoJob or UserAbort; an engine
    /// that lays out fixed columns ignores it.
    virtual int sampleFields() { return Ok; }

    /// Begins a page (the first call the first page) and places its fixed items; a card
    /// project is laid out completely. Ok, or UserAbort after "Abbrechen".
    virtual int print() = 0;
    /// One table row from the current fields: Ok, PageFull or UserAbort.
    virtual int printFields() = 0;
    /// The table's footer, its totals and the report end: Ok or PageFull; after PageFull
    /// the next call begins a new page for them.
    virtual int printFieldsEnd() = 0;
    /// Finishes the job: paper or PDF is written for a printer run, a preview run keeps its
    /// pages for previewDisplay(). Also ends a job whose start failed.
    virtual int printEnd(int flags) = 0;

    virtual void previewSetTempPath(const QString& path) = 0;
    virtual void viewerProhibitAction(int action) = 0;
    /// Shows the pages of the last preview run of that project, modal over parent.
    virtual int previewDisplay(const QString& projectFile, const QString& path,
                               QObject* parent) = 0;
    virtual int previewDeleteFiles(const QString& projectFile, const QString& path) = 0;

    /// Opens the designer on the project (type plus FixedProject), modal over parent.
    virtual int defineLayout(QObject* parent, const QString& title, int typeAndFlags,
                             const QString& projectFile) = 0;
};

} // namespace reportengine
