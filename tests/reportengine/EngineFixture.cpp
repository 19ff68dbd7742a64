/*
 * Drives an Engine through whole print jobs and records what it asks of its front end. The
 * recording front end notes calls and arguments, and passes those that need an answer or an effect
 * on to its batch member. SetUp() moves the process into a temporary directory and points the
 * output at a known PDF path. runList() and runCard() then play the calling program: start the
 * job, ask for options, print, end the job and, for a preview, display it and delete its files.
 * Tests compare the returned results, the recorded calls and the PDF.
 */
#include "EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace reportengine::testing {

bool RecordingFrontend::askOptions(QObject* parent, const QString& text, PrintOptions& options)
{
    // Noted before delegating, so the entry shows the options as the engine passed them, before
    // the batch front end could change them.
    calls << u"askOptions %1 %2"_s.arg(options.forPreview ? u"preview"_s : u"print"_s,
                                       options.title);
    return batch.askOptions(parent, text, options);
}

void RecordingFrontend::openProgress(QObject*, const QString& title)
{
    calls << u"openProgress "_s + title;
}

void RecordingFrontend::setProgress(const QString& text, int percent)
{
    calls << u"setProgress %1 %2"_s.arg(text).arg(percent);
}

bool RecordingFrontend::progressCancelled()
{
    ++cancelCalls;
    // A cancelAtCall of 0 never cancels. With 3, the first two queries return false and the third
    // and all later ones true, so a cancelled job stays cancelled.
    return cancelAtCall > 0 && cancelCalls >= cancelAtCall;
}

void RecordingFrontend::closeProgress()
{
    calls << u"closeProgress"_s;
}

bool RecordingFrontend::printToPrinter(const Document& document, const PrintOptions& options,
                                       QString* error)
{
    calls << u"printToPrinter "_s + options.printer;
    return batch.printToPrinter(document, options, error);
}

void RecordingFrontend::showPreview(QObject* parent, const Document& document,
                                    const QList<int>& prohibitedActions)
{
    calls << u"showPreview"_s;
    prohibited = prohibitedActions;
    batch.showPreview(parent, document, prohibitedActions);
}

int RecordingFrontend::design(QObject* parent, const DesignerRequest& request)
{
    // The request is kept in members instead of the call log; a second call overwrites the first.
    designerFile = request.saveFile;
    designerType = request.type;
    designerFixed = request.fixed;
    designerVariables = request.variables;
    designerFields = request.fields;
    return batch.design(parent, request);
}

void RecordingFrontend::showError(QObject* parent, const QString& text)
{
    calls << u"showError "_s + text;
    batch.showError(parent, text);
}

void EngineTest::SetUp()
{
    ASSERT_TRUE(work.isValid());
    // The working directory belongs to the whole process, so it is remembered here for TearDown()
    // to restore.
    previousDirectory = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    engine = std::make_unique<Engine>(frontend);
    engine->setDefaultProjectDirectory(QStringLiteral(REPORTENGINE_TEST_DATA) + u"/projects"_s);
    frontend.batch.options.fileName = pdfPath();
    variables = {{u"IdentNummer"_s, u"B-101"_s}, {u"Hersteller/Typ"_s, u"Liebherr A 904"_s}};
}

void EngineTest::TearDown()
{
    QDir::setCurrent(previousDirectory);
}

void EngineTest::writeProject(const QString& name, const QByteArray& bytes)
{
    QFile file(work.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ListRun EngineTest::runList(const std::vector<Fields>& rows, Destination destination,
                            const QString& project)
{
    ListRun run;
    Engine& e = *engine;
    e.defineVariableStart();
    for (const auto& [name, value] : variables)
        e.defineVariable(name, value);
    e.defineFieldStart();
    // The first row only declares the field names and sample values before the job starts; the
    // print loop sets the values again for each row.
    if (!rows.empty())
        for (const auto& [name, value] : rows.front())
            e.defineField(name, value);

    const bool preview = destination == Destination::Preview;
    run.start = e.printWithBoxStart(ProjectType::List, project, destination, nullptr,
                                    preview ? u"Drucke in Vorschau..."_s : u"Drucke..."_s);
    if (run.start != Ok) {
        // The job is ended even after a failed start or refused options; the result then keeps its
        // initial values for the steps not reached.
        e.printEnd(0);
        return run;
    }
    if (preview) {
        e.previewSetTempPath(QString());
        e.viewerProhibitAction(115);
        e.viewerProhibitAction(116);
    }
    run.itemsPerTable = e.itemsPerTable();
    run.options = e.printOptionsDialog(nullptr, u"Drucke\nCa. 1 Seite(n)"_s);
    if (run.options != Ok) {
        e.printEnd(0);
        return run;
    }
    e.printerInfo(run.printer, run.port);
    const int last = e.printGetOption(OptionLastPage);
    const int n = int(rows.size());
    int i = 0;
    int r = Ok;
    // Each outer pass begins a page with print(), and the inner loop fills it until PageFull. Any
    // result other than Ok or PageFull ends both loops. Without rows neither runs, and the job
    // goes straight to printFieldsEnd().
    while (last >= e.currentPage() && i < n && (r == Ok || r == PageFull)) {
        r = e.print();
        bool fresh = true;
        while (last >= e.currentPage() && i < n && r == Ok) {
            e.setBoxText(u"Drucke auf "_s + run.printer, n ? i * 100 / n : 0);
            for (const auto& [name, value] : rows[std::size_t(i)])
                if (e.isFieldUsed(name))
                    e.defineField(name, value);
            r = e.printFields();
            if (r == PageFull) {
                ++run.pageFulls;
                // Still fresh means that no row was tried on this page before, so the row did not
                // fit even at its start.
                run.pageFullOnFreshPage |= fresh;
            } else if (r == Ok) {
                // Advances only on Ok: a row that met PageFull is sent again on the next page. If
                // row 5 does not fit, i stays put and row 5 opens the following page.
                ++i;
            }
            fresh = false;
        }
    }
    run.lastResult = r;
    run.rowsPrinted = i;
    run.end = e.printFieldsEnd();
    // The closing part may need another page too, so PageFull is answered with one more call,
    // whose result is kept whatever it is.
    if (run.end == PageFull)
        run.end = e.printFieldsEnd();
    run.printEnd = e.printEnd(0);
    if (preview) {
        e.previewDisplay(project, QString(), nullptr);
        e.previewDeleteFiles(project, QString());
    }
    return run;
}

// Prints a single card without rows. The variables are defined after the start and the options,
// just before print(). The first failure skips the remaining steps but not printEnd(), whose own
// result is not reported.
int EngineTest::runCard(const Fields& cardVariables, Destination destination,
                        const QString& project)
{
    Engine& e = *engine;
    const bool preview = destination == Destination::Preview;
    int result = e.printWithBoxStart(ProjectType::Card, project, destination, nullptr,
                                     preview ? u"Drucke in Vorschau..."_s : u"Drucke..."_s);
    if (result == Ok)
        result = e.printOptionsDialog(nullptr, u"Drucke\nCa. 1 Seite(n)"_s);
    if (result == Ok) {
        e.defineVariableStart();
        for (const auto& [name, value] : cardVariables)
            e.defineVariable(name, value);
        result = e.print();
    }
    e.printEnd(0);
    if (preview && result == Ok) {
        e.previewDisplay(project, QString(), nullptr);
        e.previewDeleteFiles(project, QString());
    }
    return result;
}

std::vector<Fields> costRows(int count)
{
    std::vector<Fields> rows;
    // Counting from 1 makes rows distinguishable: row 3 has "R-3" and 12003 hours. Benzin stays
    // empty in each row, and a count of 0 gives an empty list.
    for (int i = 1; i <= count; ++i)
        rows.push_back({{u"BelegDatum"_s, u"15.03.2004"_s},
                        {u"BelegNr"_s, u"R-%1"_s.arg(i)},
                        {u"Bemerkung"_s, u"Beleg %1"_s.arg(i)},
                        {u"Reparatur"_s, u"0,10"_s},
                        {u"Benzin"_s, QString()},
                        {u"Betriebsstunden"_s, u"%1"_s.arg(12000 + i)}});
    return rows;
}

int pdfPages(const QString& file)
{
    bool ok = false;
    const int pages = testutil::pdfInfo(file, u"Pages"_s).toInt(&ok);
    // toInt() yields 0 on failure, so -1 keeps an unreadable page count apart from a number.
    return ok ? pages : -1;
}

} // namespace reportengine::testing
