// The engine as the print driver uses it: projects, the job's calls and their results,
// options, progress, cancel, preview and designer.

#include "EngineFixture.h"

#include "reportengine/DocumentData.h"
#include "reportengine/Project.h"

#include "util/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace reportengine::testing {
namespace {

// Takes the engine through print jobs in the driver's order, mostly with runList() and runCard(),
// and call by call where single results matter. A start opens the job, the options choose printer
// and pages, print() begins a page, printFields() adds rows until PageFull, printFieldsEnd()
// closes the table and printEnd() ends the job. The frontend's answers are set before a run; its
// recorded calls and errors are read afterwards, together with the engine's last document. The
// engine carries its job from call to call, so a new start needs the previous job ended.
TEST_F(EngineTest, AListRunWritesThePdfAndReportsPrinterAndPort)
{
    const ListRun run = runList(costRows(5));
    EXPECT_EQ(run.start, Ok);
    EXPECT_EQ(run.options, Ok);
    EXPECT_EQ(run.rowsPrinted, 5);
    EXPECT_EQ(run.end, Ok);
    EXPECT_EQ(run.printEnd, Ok);
    EXPECT_EQ(run.printer, PdfPrinterName);
    // For the PDF printer the port is the path of the file; for any other printer chosen here it
    // is the printer's name, as ChosenPagesAndPrinterAreReported shows.
    EXPECT_EQ(run.port, pdfPath());
    EXPECT_GT(run.itemsPerTable, 0);
    EXPECT_TRUE(QFileInfo(pdfPath()).size() > 0);
    EXPECT_EQ(engine->lastDocument().pageCount(), 1);
    EXPECT_EQ(engine->lastDocument().title(), u"Variable Kosten"_s);
    EXPECT_TRUE(frontend.batch.errors.isEmpty());
}

TEST_F(EngineTest, ARowThatDoesNotFitIsReportedAndFitsAfterANewPage)
{
    const ListRun run = runList(costRows(120));
    EXPECT_EQ(run.rowsPrinted, 120);
    EXPECT_GE(run.pageFulls, 2);
    EXPECT_FALSE(run.pageFullOnFreshPage);
    // Each PageFull leads to exactly one more print(), so two refusals mean three pages; a page
    // begun without need would break the sum.
    EXPECT_EQ(engine->lastDocument().pageCount(), run.pageFulls + 1);
    // The estimate the driver shows matches what fits on the first page.
    int first = 0;
    const DocumentData& d = *engine->lastDocument().data();
    // The index is looked up in the texts only once the kind is known to be text. The comparison
    // adds 1 for each match, which counts the rows on the first page.
    for (const Primitive& p : d.pages[0])
        first += p.kind == Primitive::Kind::Text &&
                 d.texts[std::size_t(p.index)].startsWith(u"Beleg "_s);
    EXPECT_EQ(run.itemsPerTable, first);
}

TEST_F(EngineTest, ThePageProtocolStepByStep)
{
    Engine& e = *engine;
    // The page number stays 0 through start and options, because only print() begins a page.
    EXPECT_EQ(e.currentPage(), 0);
    ASSERT_EQ(e.printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, Destination::Printer,
                                  nullptr, u"Drucke..."_s),
              Ok);
    EXPECT_EQ(e.currentPage(), 0);
    ASSERT_EQ(e.printOptionsDialog(nullptr, u"Drucke"_s), Ok);
    EXPECT_EQ(e.printGetOption(OptionFirstPage), 1);
    EXPECT_EQ(e.printGetOption(OptionLastPage), AllPages);
    EXPECT_EQ(e.print(), Ok);
    EXPECT_EQ(e.currentPage(), 1);
    // The field is defined once and keeps its value, so each printFields() below prints the same
    // row again and every row has the same height. That makes the count comparable with
    // itemsPerTable().
    e.defineField(u"Bemerkung"_s, u"eine Zeile"_s);
    int rows = 0;
    while (e.printFields() == Ok)
        ++rows;
    EXPECT_EQ(rows, e.itemsPerTable());
    EXPECT_EQ(e.printFields(), PageFull); // still full: nothing changed
    EXPECT_EQ(e.currentPage(), 1);
    // A refused row is not queued: the caller begins the next page and has to call printFields()
    // again for it.
    EXPECT_EQ(e.print(), Ok);
    EXPECT_EQ(e.currentPage(), 2);
    EXPECT_EQ(e.printFields(), Ok); // the same row, now on page 2
    EXPECT_EQ(e.printFieldsEnd(), Ok);
    // After printFieldsEnd() rows are refused with NoJob, although the job itself runs on until
    // printEnd().
    EXPECT_EQ(e.printFields(), NoJob); // the table is over
    EXPECT_EQ(e.printEnd(0), Ok);
    EXPECT_EQ(e.print(), NoJob); // and so is the job
    EXPECT_EQ(e.lastDocument().pageCount(), 2);
}

TEST_F(EngineTest, TheTableEndThatDoesNotFitBeginsItsOwnPageOnTheNextCall)
{
    // The heights are chosen to collide: ten rows of 1000 take 10000, and with the end of 20000
    // that makes 30000, more than the page offers. The end alone fits on an empty page.
    Project project = *parseProject(R"({"format": "kestrova-report", "version": 1,
        "type": "list", "bands": {"dataRow": {"height": 1000},
        "reportEnd": {"height": 20000}}})");
    writeProject(u"Ende.lst"_s, saveProject(project));
    Engine& e = *engine;
    ASSERT_EQ(e.printWithBoxStart(ProjectType::List, u"Ende.lst"_s, Destination::Printer, nullptr,
                                  u"Drucke..."_s),
              Ok);
    ASSERT_EQ(e.printOptionsDialog(nullptr, u"Drucke"_s), Ok);
    e.print();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(e.printFields(), Ok);
    // The first call only reports that there is no room and leaves the page number at 1. The
    // second begins page 2 by itself, so unlike with a row no print() belongs between them.
    EXPECT_EQ(e.printFieldsEnd(), PageFull);
    EXPECT_EQ(e.currentPage(), 1);
    EXPECT_EQ(e.printFieldsEnd(), Ok);
    EXPECT_EQ(e.currentPage(), 2);
    e.printEnd(0);
}

TEST_F(EngineTest, AnEndTooTallForAnyPageIsPageFullTwice)
{
    Project project;
    // Footer and page header need 28000 together, more than a fresh page has, so the retry that
    // helped in the test before cannot help here.
    project.tableFooter = {true, 26000, {}, {}};
    project.pageHeader = {true, 2000, {}, {}};
    writeProject(u"Ende.lst"_s, saveProject(project));
    const ListRun run = runList(costRows(3), Destination::Printer, u"Ende.lst"_s);
    EXPECT_EQ(run.rowsPrinted, 3);
    // This is the result of the second printFieldsEnd(), since the list loop retries once. The job
    // still ends with Ok, so an end that never fits does not lose the rows already printed.
    EXPECT_EQ(run.end, PageFull);
    EXPECT_EQ(run.printEnd, Ok);
}

TEST_F(EngineTest, AnEmptyTableStillPrintsItsPage)
{
    const ListRun run = runList({});
    EXPECT_EQ(run.end, Ok);
    // The page comes from print() and not from a row, so a table without rows still yields a
    // document and a file.
    EXPECT_EQ(engine->lastDocument().pageCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(pdfPath()));
}

TEST_F(EngineTest, ProgressBoxOpensWithItsTitleHearsChangesOnlyAndCloses)
{
    runList(costRows(30));
    ASSERT_FALSE(frontend.calls.isEmpty());
    EXPECT_EQ(frontend.calls.first(), u"openProgress Drucke..."_s);
    EXPECT_EQ(frontend.calls.count(u"closeProgress"_s), 1);
    EXPECT_EQ(frontend.calls.last(), u"closeProgress"_s);
    // 30 rows, percent 0, 3, 6, …: each change once, never the same twice in a row
    QStringList progress = frontend.calls.filter(u"setProgress"_s);
    // At 30 rows the percentage moves by 3 or 4 with each row, so each row brings one message;
    // with more than 100 rows several would share a percentage.
    EXPECT_EQ(progress.size(), 30);
    EXPECT_EQ(progress.first(), u"setProgress Drucke auf PDF-Datei 0"_s);
    // removeDuplicates() returns how many entries it took out, so 0 means that no text came twice
    // anywhere in the run. It changes the list and therefore comes after the other checks.
    EXPECT_EQ(progress.removeDuplicates(), 0);
}

TEST_F(EngineTest, CancelInTheProgressBoxAbortsEveryCallAndPrintsNothing)
{
    frontend.cancelAtCall = 2; // the first question is answered "no", the second "yes"
    const ListRun run = runList(costRows(200));
    // The abort sticks to the job: the row loop, the end of the table and printEnd() all return
    // it, so the driver may go through its remaining calls and still learn of the cancel. The box
    // is closed on this path too.
    EXPECT_EQ(run.lastResult, UserAbort);
    EXPECT_LT(run.rowsPrinted, 200);
    EXPECT_EQ(run.end, UserAbort);
    EXPECT_EQ(run.printEnd, UserAbort);
    EXPECT_FALSE(QFileInfo::exists(pdfPath()));
    EXPECT_EQ(frontend.calls.last(), u"closeProgress"_s);
}

TEST_F(EngineTest, CancelledPreviewShowsWhatWasProduced)
{
    frontend.cancelAtCall = 2;
    const ListRun run = runList(costRows(200), Destination::Preview);
    EXPECT_EQ(run.lastResult, UserAbort);
    // The destination decides what a cancel means: the same cancel at the same question leaves no
    // file when printing, but in a preview the pages made so far are still shown.
    EXPECT_TRUE(frontend.calls.contains(u"showPreview"_s));
    EXPECT_GE(frontend.batch.previewed.pageCount(), 1);
}

TEST_F(EngineTest, PreviewIsShownWithTheProhibitedActionsAndDroppedAfterwards)
{
    const ListRun run = runList(costRows(70), Destination::Preview);
    EXPECT_EQ(run.printEnd, Ok);
    EXPECT_FALSE(QFileInfo::exists(pdfPath()));
    EXPECT_TRUE(frontend.calls.contains(u"askOptions preview Variable Kosten"_s));
    EXPECT_TRUE(frontend.calls.contains(u"showPreview"_s));
    EXPECT_EQ(frontend.prohibited, (QList<int>{115, 116}));
    // runList() has deleted the preview's files by now, yet both documents can still be read:
    // lastDocument() does not depend on the kept preview.
    EXPECT_EQ(frontend.batch.previewed.pageCount(), engine->lastDocument().pageCount());
    // previewDeleteFiles() dropped it
    EXPECT_EQ(engine->previewDisplay(u"VarKost.lst"_s, QString(), nullptr), NoJob);
}

TEST_F(EngineTest, PreviewOfChosenPagesKeepsTheirPageNumbers)
{
    frontend.batch.options.firstPage = 2;
    frontend.batch.options.lastPage = 2;
    runList(costRows(120), Destination::Preview);
    const Document previewed = frontend.batch.previewed;
    // The preview holds only the chosen page, so pages[0] below is page 2 of the report.
    ASSERT_EQ(previewed.pageCount(), 1);
    // The layout runs one page past the last chosen one before the driver stops, so with page 2
    // chosen there are at least three pages to count.
    const int total = engine->lastDocument().pageCount();
    ASSERT_GE(total, 3); // the pages laid out, so "von n" counts the report's pages
    bool found = false;
    const DocumentData& d = *previewed.data();
    for (const Primitive& p : d.pages[0])
        found |= p.kind == Primitive::Kind::Text &&
                 d.texts[std::size_t(p.index)] == u"Seite 2 von %1"_s.arg(total);
    EXPECT_TRUE(found);
}

TEST_F(EngineTest, CancelledOptionsEndTheJobWithoutOutput)
{
    frontend.batch.cancelOptions = true;
    const ListRun run = runList(costRows(5));
    EXPECT_EQ(run.options, UserAbort);
    EXPECT_FALSE(QFileInfo::exists(pdfPath()));
    // A cancel is the user's own decision and is not shown as an error.
    EXPECT_TRUE(frontend.batch.errors.isEmpty());
    // the next job starts normally
    frontend.batch.cancelOptions = false;
    // The same engine is used again, which works only if the cancelled options really ended the
    // first job; otherwise the start would return NoJob.
    EXPECT_EQ(runList(costRows(5)).printEnd, Ok);
}

TEST_F(EngineTest, ChosenPagesAndPrinterAreReported)
{
    frontend.batch.options.printer = u"Laser im Büro"_s;
    frontend.batch.options.firstPage = 2;
    frontend.batch.options.lastPage = 3;
    const ListRun run = runList(costRows(300));
    EXPECT_EQ(run.printer, u"Laser im Büro"_s);
    EXPECT_EQ(run.port, u"Laser im Büro"_s);
    EXPECT_EQ(engine->printGetOption(OptionFirstPage), 2);
    EXPECT_EQ(engine->printGetOption(OptionLastPage), 3);
    // The driver stops once the page after the last chosen one has begun.
    EXPECT_EQ(engine->lastDocument().pageCount(), 4);
    // Ending after page 3 saves the layout of the remaining rows: page 4 is begun, which tells the
    // driver that page 3 is complete, and the rest of the 300 rows is never printed.
    EXPECT_LT(run.rowsPrinted, 300);
    // No printer here: the engine says so and reports the failure.
    EXPECT_EQ(run.printEnd, OutputFailed);
    EXPECT_EQ(frontend.batch.errors, QStringList{u"Kein Drucker verfügbar."_s});
    EXPECT_TRUE(frontend.calls.contains(u"printToPrinter Laser im Büro"_s));
}

TEST_F(EngineTest, APdfThatCannotBeWrittenIsShownWithFileAndReason)
{
    // The directory "fehlt" is not created, so opening the file must fail. The job runs normally
    // up to printEnd(), which is where the output is written and the failure reported.
    const QString file = work.filePath(u"fehlt/bericht.pdf"_s);
    frontend.batch.options.fileName = file;
    const ListRun run = runList(costRows(5));
    EXPECT_EQ(run.printEnd, OutputFailed);
    ASSERT_EQ(frontend.batch.errors.size(), 1);
    const QString error = frontend.batch.errors.first();
    // The message shows the path in the platform's notation, so the expected path is converted
    // before the comparison.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
    EXPECT_TRUE(error.contains(u"Verzeichnis"_s)) << error.toStdString();
}

TEST_F(EngineTest, APdfWithoutAFileNameIsRefused)
{
    // The printer is still the PDF one, but there is nowhere to write to. The engine reports this
    // once and does not make up a name.
    frontend.batch.options.fileName.clear();
    EXPECT_EQ(runList(costRows(5)).printEnd, OutputFailed);
    ASSERT_EQ(frontend.batch.errors.size(), 1);
    EXPECT_TRUE(frontend.batch.errors.first().contains(u"Dateiname"_s));
}

TEST_F(EngineTest, FaultyOrMissingProjectsAreBadProjectsAndBeginNothing)
{
    // The JSON breaks off inside a key, so the file exists and is found but cannot be parsed.
    writeProject(u"Kaputt.lst"_s, "{\"format\": \"kestrova-report\", \"vers");
    struct Case {
        QString file;
        ProjectType type;
    };
    const Case cases[] = {
        {u"Fehlt.lst"_s, ProjectType::List},
        {u""_s, ProjectType::List},
        {u"Kaputt.lst"_s, ProjectType::List},
        {u"VarKost.lst"_s, ProjectType::Card},  // a list asked for as a card
        {u"Stammdat.crd"_s, ProjectType::List}, // and the other way round
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a call recorded for one project cannot be taken for one
        // of the next.
        frontend.calls.clear();
        EXPECT_EQ(engine->printWithBoxStart(c.type, c.file, Destination::Printer, nullptr,
                                            u"Drucke..."_s),
                  BadProject)
            << c.file.toStdString();
        EXPECT_TRUE(frontend.calls.isEmpty()) << "no progress box";
        EXPECT_EQ(engine->printOptionsDialog(nullptr, u"x"_s), NoJob);
        EXPECT_EQ(engine->print(), NoJob);
        // Unlike the other calls, which answer NoJob here, printEnd() returns Ok without a job, so
        // a driver may call it whatever the start returned.
        EXPECT_EQ(engine->printEnd(0), Ok); // harmless after a failed start
        EXPECT_TRUE(frontend.calls.isEmpty());
        // No project stays loaded after a failed start. For VarKost.lst asked for as a card this
        // matters most: the file can be read and does use Reparatur, but its type was wrong.
        EXPECT_FALSE(engine->isFieldUsed(u"Reparatur"_s));
    }
}

TEST_F(EngineTest, TheWorkingDirectorysProjectWinsOverTheDefault)
{
    EXPECT_EQ(engine->resolveProject(u"VarKost.lst"_s),
              QStringLiteral(REPORTENGINE_TEST_DATA) + u"/projects/VarKost.lst"_s);
    Project own = *parseProject(R"({"format": "kestrova-report", "version": 1,
        "type": "list", "title": "Eigene Kosten"})");
    writeProject(u"VarKost.lst"_s, saveProject(own));
    // The same name gave the default a moment ago, so the directory is looked at on each call and
    // a project saved there counts for the next job.
    EXPECT_EQ(engine->resolveProject(u"VarKost.lst"_s), work.filePath(u"VarKost.lst"_s));
    runList(costRows(2));
    EXPECT_EQ(engine->lastDocument().title(), u"Eigene Kosten"_s);
    // a broken file there is not passed over for the default
    writeProject(u"VarKost.lst"_s, "kaputt");
    EXPECT_EQ(runList(costRows(2)).start, BadProject);
}

TEST_F(EngineTest, FieldsUsedAreTheNamesTheLoadedProjectShows)
{
    EXPECT_FALSE(engine->isFieldUsed(u"Reparatur"_s));
    ASSERT_EQ(engine->printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, Destination::Printer,
                                        nullptr, u"Drucke..."_s),
              Ok);
    // Seiten is filled in by the engine and not by the driver, yet it is reported as used like any
    // data field.
    for (const QString& used :
         {u"Reparatur"_s, u"BelegDatum"_s, u"IdentNummer"_s, u"Hersteller/Typ"_s, u"Seiten"_s})
        EXPECT_TRUE(engine->isFieldUsed(used)) << used.toStdString();
    // Names are compared with their case, so reparatur is unused although Reparatur is shown.
    for (const QString& unused : {u"KfzNr"_s, u"reparatur"_s, u"Liter"_s})
        EXPECT_FALSE(engine->isFieldUsed(unused)) << unused.toStdString();
    engine->printEnd(0);
}

TEST_F(EngineTest, OneJobAtATime)
{
    ASSERT_EQ(engine->printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, Destination::Printer,
                                        nullptr, u"Drucke..."_s),
              Ok);
    // The second start is refused with NoJob, not BadProject: the project is fine, but the engine
    // is busy until printEnd().
    EXPECT_EQ(engine->printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, Destination::Printer,
                                        nullptr, u"Drucke..."_s),
              NoJob);
    engine->printEnd(0);
    EXPECT_EQ(engine->printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, Destination::Printer,
                                        nullptr, u"Drucke..."_s),
              Ok);
    engine->printEnd(0);
}

TEST_F(EngineTest, TheDesignerGetsTheWorkingDirectorysPathAndTheDefinitions)
{
    engine->defineVariableStart();
    engine->defineVariable(u"IdentNummer"_s, u"B-101"_s);
    // Defining a variable again replaces its value, so the designer's list below has one entry
    // with B-102 and not two.
    engine->defineVariable(u"IdentNummer"_s, u"B-102"_s);
    engine->defineFieldStart();
    engine->defineField(u"NameFreierTermin1"_s, u"Brandschutz"_s);
    // One integer carries both the project type and the FixedProject flag; the engine has to take
    // them apart, and the frontend receives them as designerType and designerFixed.
    const int result = engine->defineLayout(
        nullptr, u"Title"_s, int(ProjectType::Card) | FixedProject, u"Stammdat.crd"_s);
    EXPECT_LT(result, 0); // no designer without a display
    // The designer is given the path in the working directory, where a saved project will win over
    // the default of the same name.
    EXPECT_EQ(frontend.designerFile, QDir(work.path()).absoluteFilePath(u"Stammdat.crd"_s));
    EXPECT_EQ(frontend.designerType, ProjectType::Card);
    EXPECT_TRUE(frontend.designerFixed);
    EXPECT_EQ(frontend.designerVariables,
              (QList<QPair<QString, QString>>{{u"IdentNummer"_s, u"B-102"_s}}));
    EXPECT_EQ(frontend.designerFields,
              (QList<QPair<QString, QString>>{{u"NameFreierTermin1"_s, u"Brandschutz"_s}}));
    // 7 is not accepted as a type, so the call answers NoJob instead of the designer's negative
    // result.
    EXPECT_EQ(engine->defineLayout(nullptr, u"Title"_s, 7, u"Stammdat.crd"_s), NoJob);
}

TEST_F(EngineTest, ACardRunLaysOutOnePage)
{
    EXPECT_EQ(runCard({{u"IdentNummer"_s, u"B-101"_s}, {u"KaufPreis"_s, u"98500"_s}}), Ok);
    EXPECT_EQ(engine->lastDocument().pageCount(), 1);
    // A card has no table, so the estimate of rows per page is 0.
    EXPECT_EQ(engine->itemsPerTable(), 0);
    EXPECT_TRUE(QFileInfo::exists(pdfPath()));
}

} // namespace
} // namespace reportengine::testing
