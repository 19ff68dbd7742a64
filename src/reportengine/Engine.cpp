/*
 * Runs a print job step by step for a driver that supplies the values. The usual path is to define
 * variables and fields, open the job with printWithBoxStart(), ask for options, begin pages with
 * print(), add rows with printFields(), close the table with printFieldsEnd() and finish with
 * printEnd(), which stores a preview, writes a PDF or hands the document to the frontend's
 * printer. What has to last between these calls lives in EngineState, and jobOpen decides whether
 * the steps of a job are accepted. Outcomes go back as return codes, while dialogs, progress and
 * messages go through the Frontend; BatchFrontend is the one that works without a display.
 */
#include "reportengine/Engine.h"

#include "reportengine/DocumentData.h"
#include "reportengine/Format.h"
#include "reportengine/Layout.h"
#include "reportengine/Project.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcReportEngine, "kestrova.reportengine")

namespace reportengine {

namespace {

// How often a running job asks the frontend whether "Abbrechen" was pressed: often enough
// to feel immediate, seldom enough to cost nothing against the layout.
constexpr qint64 CancelPollMs = 50;

// The pages first..last (1-based, AllPages: to the end) `copies` times as a document of
// their own. The page count a page shows is written into its text, since the new document
// has a different number of pages than the report.
Document selectPages(const Document& document, int first, int last, int copies)
{
    const int count = document.pageCount();
    first = std::max(first, 1);
    last = std::min(last, count);
    copies = std::max(copies, 1);
    // The whole report in one copy needs no rebuilding, so the shared document is returned as it
    // is and its page count markers stay.
    if (first == 1 && last == count && copies == 1)
        return document;
    // Fonts, texts and pictures are copied whole, so the indexes in the primitives remain valid
    // and only the page list is rebuilt. Pages 2 to 3 in two copies give 2, 3, 2, 3; a first page
    // beyond the end gives an empty document.
    auto data = std::make_shared<DocumentData>(*document.data());
    data->pages.clear();
    const QString pageCount = QString::number(count);
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            std::vector<Primitive> primitives = document.data()->pages[std::size_t(page - 1)];
            for (Primitive& p : primitives) {
                if (p.kind != Primitive::Kind::Text || !(p.flags & Primitive::PageCount))
                    continue;
                // The finished text is added as a new entry, because other primitives may use the
                // old one. With the flag removed the renderer leaves it alone: page 2 taken from a
                // report of 5 still shows 5, although the new document has a single page.
                p.flags &= quint8(~Primitive::PageCount);
                QString text = data->texts[std::size_t(p.index)];
                text.replace(PageCountMarker, pageCount);
                p.index = int(data->texts.size());
                data->texts.push_back(text);
            }
            data->pages.push_back(std::move(primitives));
        }
    }
    return Document(std::move(data));
}

// The chosen pages and copies as the PDF file of the options; false with a German text
// that names the file and, where the file system tells it, the reason.
bool writePdfFile(const Document& document, const PrintOptions& options, QString* error)
{
    // error must not be null here; it is written without a check.
    if (options.fileName.isEmpty()) {
        *error = u"Für die PDF-Datei ist kein Dateiname angegeben."_s;
        return false;
    }
    const Document pages =
        selectPages(document, options.firstPage, options.lastPage, options.copies);
    // The range and copies are already applied in the selected document, so everything in it is
    // written from page 1.
    if (pages.writePdf(options.fileName, 1, AllPages, error))
        return true;
    if (error->isEmpty())
        *error = u"Die Datei „%1“ kann nicht geschrieben werden."_s.arg(
            QDir::toNativeSeparators(options.fileName));
    // The reason is looked up only after the write has failed and goes on a line of its own; when
    // none is found the message stays as it is.
    const QString reason = writeFailureReason(options.fileName);
    if (!reason.isEmpty())
        *error += u'\n' + reason;
    return false;
}

} // namespace

// Looks from the outside in, first at the directory and then at the file, and the first obstacle
// found is reported. An empty text means that none of these causes applies, not that the file can
// be written.
QString writeFailureReason(const QString& fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo directory(file.absolutePath());
    if (!directory.isDir())
        return u"Das Verzeichnis „%1“ gibt es nicht."_s.arg(
            QDir::toNativeSeparators(directory.absoluteFilePath()));
    if (!directory.isWritable())
        return u"Im Verzeichnis „%1“ dürfen keine Dateien angelegt werden."_s.arg(
            QDir::toNativeSeparators(directory.absoluteFilePath()));
    if (file.exists() && !file.isWritable())
        return u"Die Datei ist schreibgeschützt."_s;
    if (file.isDir())
        return u"Unter diesem Namen gibt es ein Verzeichnis."_s;
    return {};
}

// The value tables, the last choice, the previews and the last document outlive a job; the layout
// exists only from printWithBoxStart() to printEnd().
struct EngineState {
    QString defaultDirectory;
    ValueTable variables;
    ValueTable fields;

    // The project of the running (or last started) job.
    std::optional<Project> project;
    QSet<QString> usedNames;
    QString projectFile;

    // The job, from printWithBoxStart() to printEnd().
    bool jobOpen = false;
    bool progressOpen = false;
    // Set when the options dialog was refused; printEnd() then drops the job without laying it out
    // and still returns Ok.
    bool optionsRefused = false;
    Destination destination = Destination::Printer;
    QObject* parent = nullptr;
    PrintOptions options;
    PrintOptions lastChoice; // the printer and file of the last job are proposed again
    std::unique_ptr<Layout> layout;
    bool endPending = false; // the table's end did not fit: the next call begins a page
    bool aborted = false;
    QElapsedTimer sinceCancelPoll;
    QString boxText;
    int boxPercent = -1;
    QList<int> prohibitedActions;

    QHash<QString, Document> previews; // by project file, until previewDeleteFiles()
    Document last;
};

Engine::Engine(Frontend& frontend) : frontend_(frontend), state_(std::make_unique<EngineState>()) {}

Engine::~Engine() = default;

void Engine::setDefaultProjectDirectory(const QString& directory)
{
    state_->defaultDirectory = directory;
}

// A project in the working directory wins over the default of the same name. The result is empty
// when neither exists.
QString Engine::resolveProject(const QString& projectFile) const
{
    if (projectFile.isEmpty())
        return {};
    const QFileInfo local(QDir::current(), projectFile);
    if (local.isFile())
        return local.absoluteFilePath();
    return defaultProject(projectFile);
}

QString Engine::defaultProject(const QString& projectFile) const
{
    if (projectFile.isEmpty() || state_->defaultDirectory.isEmpty())
        return {};
    // Only the file name counts here: a project given as "a/b.x" is looked for as "b.x" directly
    // in the default directory.
    const QFileInfo builtIn(state_->defaultDirectory + u'/' + QFileInfo(projectFile).fileName());
    return builtIn.isFile() ? builtIn.filePath() : QString();
}

Document Engine::lastDocument() const
{
    return state_->last;
}

void Engine::defineVariableStart()
{
    state_->variables.clear();
}

void Engine::defineVariable(const QString& name, const QString& content)
{
    state_->variables.set(name, content);
}

void Engine::defineFieldStart()
{
    state_->fields.clear();
}

void Engine::defineField(const QString& name, const QString& content)
{
    state_->fields.set(name, content);
}

// The names come from the project loaded last and stay known after its job has ended, until the
// next printWithBoxStart().
bool Engine::isFieldUsed(const QString& name) const
{
    return state_->usedNames.contains(name);
}

int Engine::printWithBoxStart(ProjectType type, const QString& projectFile, Destination destination,
                              QObject* parent, const QString& boxTitle)
{
    EngineState& s = *state_;
    // A start during an open job is refused before anything is touched, so the running job goes on
    // undisturbed.
    if (s.jobOpen)
        return NoJob;
    // The old project is dropped before the new one is read: after a failed start isFieldUsed() is
    // false for every name.
    s.project.reset();
    s.usedNames.clear();
    s.layout.reset();
    s.projectFile = projectFile;

    const QString path = resolveProject(projectFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcReportEngine) << "report project not found:" << projectFile;
        return BadProject;
    }
    QString error;
    // One byte more than the limit is read, so a file that is too large arrives as too long
    // instead of being cut to an allowed size unnoticed.
    std::optional<Project> project = parseProject(file.read(limits::MaxFileBytes + 1), &error);
    if (!project || project->type != type) {
        qCWarning(lcReportEngine) << "faulty report project" << path << ":"
                                  << (project ? u"wrong type"_s : error);
        return BadProject;
    }
    if (project->title.isEmpty())
        project->title = QFileInfo(projectFile).completeBaseName();

    // The local project is moved from here on; the lines below have to use s.project.
    s.project = std::move(project);
    const QStringList names = referencedNames(*s.project);
    s.usedNames = QSet<QString>(names.begin(), names.end());
    s.jobOpen = true;
    s.optionsRefused = false;
    s.destination = destination;
    s.parent = parent;
    s.options = PrintOptions{};
    // Only the printer and the file name carry over from the last job; page range and copies start
    // from their defaults again.
    s.options.printer = s.lastChoice.printer;
    s.options.fileName = s.lastChoice.fileName;
    s.options.forPreview = destination == Destination::Preview;
    s.options.title = s.project->title;
    s.endPending = false;
    s.aborted = false;
    // An invalid timer makes the first cancelled() of the job ask the frontend at once.
    s.sinceCancelPoll.invalidate();
    s.boxText.clear();
    s.boxPercent = -1;
    s.prohibitedActions.clear();
    s.layout = std::make_unique<Layout>(*s.project, s.fields, s.variables, QDate::currentDate());
    // The progress box opens last, when no error return can follow, so a failed start leaves no
    // box behind.
    frontend_.openProgress(parent, boxTitle);
    s.progressOpen = true;
    return Ok;
}

int Engine::printOptionsDialog(QObject* parent, const QString& text)
{
    EngineState& s = *state_;
    if (!s.jobOpen)
        return NoJob;
    // The dialog works on a copy, so a refusal leaves the job's options unchanged.
    PrintOptions chosen = s.options;
    if (!frontend_.askOptions(parent, text, chosen)) {
        s.optionsRefused = true;
        return UserAbort;
    }
    // Pages 5 to 2 become 5 to the end, a first page of 0 becomes 1, and 500 copies become 99.
    chosen.firstPage = std::clamp(chosen.firstPage, 1, AllPages);
    if (chosen.lastPage < chosen.firstPage || chosen.lastPage > AllPages)
        chosen.lastPage = AllPages;
    chosen.copies = std::clamp(chosen.copies, 1, 99);
    s.options = chosen;
    s.lastChoice = chosen;
    return Ok;
}

int Engine::printGetOption(int option) const
{
    switch (option) {
    case OptionFirstPage:
        return state_->options.firstPage;
    case OptionLastPage:
        return state_->options.lastPage;
    default:
        return 0;
    }
}

int Engine::itemsPerTable() const
{
    return state_->layout ? state_->layout->rowsOnFirstPage() : 0;
}

int Engine::itemsPerPage() const
{
    return state_->layout ? state_->layout->rowsPerPage() : 0;
}

void Engine::printerInfo(QString& name, QString& port) const
{
    const PrintOptions& options = state_->options;
    name = options.printer;
    // For the PDF printer the target file takes the place of the port; for other printers the name
    // serves as both.
    port = options.printer == PdfPrinterName ? options.fileName : options.printer;
}

void Engine::setBoxText(const QString& text, int percent)
{
    EngineState& s = *state_;
    // The driver sets the box for every row; the box need only hear of changes.
    if (!s.progressOpen || (text == s.boxText && percent == s.boxPercent))
        return;
    s.boxText = text;
    s.boxPercent = percent;
    frontend_.setProgress(text, percent);
}

int Engine::currentPage() const
{
    return state_->layout ? state_->layout->pageNumber() : 0;
}

// Once true, the answer stays true for the rest of the job. With now set the frontend is asked
// regardless of the interval; otherwise rows that take 10 ms each lead to a question about every
// fifth row.
bool Engine::cancelled(bool now)
{
    EngineState& s = *state_;
    if (!s.aborted &&
        (now || !s.sinceCancelPoll.isValid() || s.sinceCancelPoll.elapsed() >= CancelPollMs)) {
        s.sinceCancelPoll.start();
        s.aborted = frontend_.progressCancelled();
    }
    return s.aborted;
}

int Engine::sampleFields()
{
    EngineState& s = *state_;
    if (!s.jobOpen || !s.layout)
        return NoJob;
    if (cancelled(false))
        return UserAbort;
    s.layout->sampleRow();
    return Ok;
}

int Engine::print()
{
    EngineState& s = *state_;
    if (!s.jobOpen || !s.layout)
        return NoJob;
    if (cancelled(true))
        return UserAbort;
    // The page begun here also serves a table end that did not fit; without the reset
    // printFieldsEnd() would begin a second one.
    s.endPending = false;
    s.layout->beginPage();
    return Ok;
}

int Engine::printFields()
{
    EngineState& s = *state_;
    // Once the table has ended no more rows are accepted, and the answer is NoJob although the job
    // is still open.
    if (!s.jobOpen || !s.layout || s.layout->tableEnded())
        return NoJob;
    if (cancelled(false))
        return UserAbort;
    return s.layout->addRow() ? Ok : PageFull;
}

// Works in two steps when the page is full: the first call returns PageFull and notes it, the next
// one begins a page itself and tries again. The driver therefore repeats the call until it no
// longer gets PageFull.
int Engine::printFieldsEnd()
{
    EngineState& s = *state_;
    if (!s.jobOpen || !s.layout)
        return NoJob;
    if (cancelled(false))
        return UserAbort;
    if (s.endPending) {
        s.endPending = false;
        s.layout->beginPage();
    }
    if (s.layout->addTableEnd())
        return Ok;
    s.endPending = true;
    return PageFull;
}

// Closes the progress box before any output or error message appears. A second call finds neither
// box nor job and returns Ok.
int Engine::printEnd(int /*flags*/)
{
    EngineState& s = *state_;
    if (s.progressOpen) {
        s.progressOpen = false;
        frontend_.closeProgress();
    }
    if (!s.jobOpen)
        return Ok;
    s.jobOpen = false;
    // Taking the layout out of the state frees it on every return path below.
    const std::unique_ptr<Layout> layout = std::move(s.layout);
    if (s.optionsRefused)
        return Ok;
    const Document document(layout->finish());
    // The complete document is kept before the destination is looked at, so lastDocument() has it
    // even after a cancelled or failed print.
    s.last = document;
    const PrintOptions& o = s.options;
    // A preview respects the page range but ignores the copies, and it replaces an earlier preview
    // of the same project file.
    if (s.destination == Destination::Preview) {
        // What was produced is shown, also after "Abbrechen".
        s.previews.insert(s.projectFile, selectPages(document, o.firstPage, o.lastPage, 1));
        return Ok;
    }
    // A cancelled print job puts nothing on paper.
    if (s.aborted)
        return UserAbort;
    // A report without pages counts as success and reaches neither printer nor file.
    if (document.isEmpty())
        return Ok;
    QString error;
    // The frontend gets the whole document together with the options, while writePdfFile() cuts
    // out the pages itself.
    const bool written = o.printer == PdfPrinterName
                             ? writePdfFile(document, o, &error)
                             : frontend_.printToPrinter(document, o, &error);
    if (written)
        return Ok;
    frontend_.showError(s.parent, error);
    return OutputFailed;
}

void Engine::previewSetTempPath(const QString& /*path*/)
{
    // Previews are kept in memory; there are no preview files to place.
}

// Prohibitions add up until the next printWithBoxStart() clears them, so they have to be given
// after the start and before previewDisplay().
void Engine::viewerProhibitAction(int action)
{
    state_->prohibitedActions.append(action);
}

int Engine::previewDisplay(const QString& projectFile, const QString& /*path*/, QObject* parent)
{
    // The key is the project file exactly as it was given to printWithBoxStart(), not the resolved
    // path; another spelling finds nothing.
    const auto it = state_->previews.constFind(projectFile);
    if (it == state_->previews.constEnd())
        return NoJob;
    frontend_.showPreview(parent, *it, state_->prohibitedActions);
    return Ok;
}

int Engine::previewDeleteFiles(const QString& projectFile, const QString& /*path*/)
{
    state_->previews.remove(projectFile);
    return Ok;
}

int Engine::defineLayout(QObject* parent, const QString& title, int typeAndFlags,
                         const QString& projectFile)
{
    // One argument carries both the project type and the FixedProject flag; the flag is taken out
    // before the type is compared.
    const bool fixed = typeAndFlags & FixedProject;
    const int type = typeAndFlags & ~FixedProject;
    if ((type != int(ProjectType::List) && type != int(ProjectType::Card)) || projectFile.isEmpty())
        return NoJob;
    // The designer saves into the working directory, where the file then wins over the
    // built-in default of that name; it starts from what a print would read.
    DesignerRequest request;
    request.title = title;
    request.type = ProjectType(type);
    request.projectName = projectFile;
    request.saveFile = QDir::current().absoluteFilePath(projectFile);
    // sourceFile is empty when no project of this name exists, while saveFile is set in either
    // case.
    request.sourceFile = resolveProject(projectFile);
    request.defaultFile = defaultProject(projectFile);
    request.fixed = fixed;
    // The designer gets the values defined last; no job has to be open for this.
    request.variables = state_->variables.entries();
    request.fields = state_->fields.entries();
    return frontend_.design(parent, request);
}

bool BatchFrontend::askOptions(QObject*, const QString&, PrintOptions& chosen)
{
    if (cancelOptions)
        return false;
    // The preset options replace everything except forPreview and title, which belong to the
    // running job and would otherwise be lost.
    const bool forPreview = chosen.forPreview;
    const QString title = chosen.title;
    chosen = options;
    chosen.forPreview = forPreview;
    chosen.title = title;
    return true;
}

// Always fails, so a batch run produces output only through the PDF printer, which printEnd()
// serves without calling this, or as a preview.
bool BatchFrontend::printToPrinter(const Document&, const PrintOptions&, QString* error)
{
    if (error)
        *error = u"Kein Drucker verfügbar."_s;
    return false;
}

void BatchFrontend::showPreview(QObject*, const Document& document, const QList<int>&)
{
    previewed = document;
}

int BatchFrontend::design(QObject*, const DesignerRequest&)
{
    // Without a display there is no designer.
    return NoJob;
}

void BatchFrontend::showError(QObject*, const QString& text)
{
    errors.append(text);
}

} // namespace reportengine
