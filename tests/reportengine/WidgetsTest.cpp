// The report engine's dialogs: print options, the progress box, and the Qt frontend that
// hands them to the engine.

#include "SampleDocument.h"
#include "util/QtPrinters.h"

#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/widgets/OptionsDialog.h"
#include "reportengine/widgets/Output.h"
#include "reportengine/widgets/PreviewWindow.h"
#include "reportengine/widgets/ProgressBox.h"
#include "reportengine/widgets/QtFrontend.h"

#include "dbui/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace {

const PrinterList NoPrinters{{}, {}};
// The default is the second name, so a dialog that simply took its first entry would show "Laser"
// and fail the tests.
const PrinterList TwoPrinters{{u"Laser"_s, u"Tinte"_s}, u"Tinte"_s};

// Without a printer the proposal names none, and the dialog has to pick an entry from its printer
// list.
PrintOptions proposalFor(const QString& title, const QString& printer = {})
{
    PrintOptions options;
    options.title = title;
    options.printer = printer;
    return options;
}

// Keeps the order of the box, so a comparison also checks where the PDF entry stands.
QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Runs `action` on the modal dialog of type T as soon as the event loop shows it.
template <typename T> void whenModal(std::function<void(T&)> action)
{
    // Has to be called before the blocking call that opens the dialog: the timer then fires inside
    // that dialog's own event loop. The lambda holds a copy of `action` because whenModal() has
    // returned by then. The action must close the dialog, or the blocking call does not come back
    // to the test.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog of the expected type";
        action(*dialog);
    });
}

// --- options dialog ------------------------------------------------------------------

TEST(OptionsDialog, ShowsTheHintAndOffersPdfWithAProposedFileWithoutPrinters)
{
    OptionsDialog dialog(u"Drucke\nCa. 3 Seite(n)"_s, proposalFor(u"Var. Kosten"_s), nullptr,
                         NoPrinters);
    EXPECT_EQ(dialog.windowTitle(), u"Druckoptionen"_s);
    EXPECT_EQ(dialog.textLabel()->text(), u"Drucke\nCa. 3 Seite(n)"_s);
    EXPECT_EQ(itemsOf(dialog.printerBox()), QStringList{u"PDF-Datei"_s});
    EXPECT_EQ(dialog.printerBox()->currentText(), u"PDF-Datei"_s);
    // The folder depends on the machine the test runs on, so only the end of the path is compared.
    EXPECT_TRUE(dialog.fileNameEdit()->text().endsWith(u"/Var. Kosten.pdf"_s))
        << dialog.fileNameEdit()->text().toStdString();
    EXPECT_TRUE(dialog.browseButton()->isEnabled());
    EXPECT_TRUE(dialog.allPagesButton()->isChecked());
    EXPECT_FALSE(dialog.fromBox()->isEnabled());
    EXPECT_EQ(dialog.copiesBox()->minimum(), 1);
    EXPECT_EQ(dialog.copiesBox()->maximum(), 99);
}

// A home without a documents folder: the proposal lies in a folder that exists, so "OK"
// does not fail on a folder the user never chose.
TEST(OptionsDialog, ProposesAFolderThatExists)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previous = qgetenv("HOME");
    // HOME counts for the whole process, so it is changed around this one call and put back before
    // the checks. The temporary folder is empty, which gives the home without a documents folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString proposal = proposedPdfFileName(u"Var. Kosten"_s);
    qputenv("HOME", previous);
    EXPECT_TRUE(QFileInfo(proposal).dir().exists()) << proposal.toStdString();
    EXPECT_EQ(QFileInfo(proposal).fileName(), u"Var. Kosten.pdf"_s);
}

// Each row pairs a printer list and a proposal with the entry that must be selected. A proposed
// printer wins if it is in the list; "Alt" is not, so the default "Tinte" takes its place. With
// neither a proposal nor a default the choice falls to the PDF entry.
TEST(OptionsDialog, PrinterChoiceFollowsProposalThenSystemDefault)
{
    struct Case {
        const char* what;
        PrinterList printers;
        PrintOptions proposal;
        QString selected;
    };
    // Names the PDF entry together with a file; this choice has to survive although TwoPrinters
    // has a default printer.
    PrintOptions pdfWithFile = proposalFor({}, PdfPrinterName);
    pdfWithFile.fileName = u"/tmp/x.pdf"_s;
    const Case cases[] = {
        {"no proposal: default", TwoPrinters, proposalFor({}), u"Tinte"_s},
        {"untouched default options: default", TwoPrinters, PrintOptions{}, u"Tinte"_s},
        {"proposed printer", TwoPrinters, proposalFor({}, u"Laser"_s), u"Laser"_s},
        {"vanished printer: default", TwoPrinters, proposalFor({}, u"Alt"_s), u"Tinte"_s},
        {"chosen PDF file", TwoPrinters, pdfWithFile, u"PDF-Datei"_s},
        {"no default printer", PrinterList{{u"Laser"_s}, {}}, proposalFor({}), u"PDF-Datei"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsDialog dialog(u"Drucke"_s, c.proposal, nullptr, c.printers);
        // The PDF entry comes after the real printers, for TwoPrinters as Laser, Tinte, PDF-Datei.
        EXPECT_EQ(itemsOf(dialog.printerBox()), c.printers.names + QStringList{PdfPrinterName});
        EXPECT_EQ(dialog.printerBox()->currentText(), c.selected);
    }
}

TEST(OptionsDialog, FileNameAndBrowseOnlyForPdfCopiesOnlyForPaper)
{
    // The proposal names no printer, so the dialog starts on "Tinte", a paper printer, and the
    // first three checks describe that state.
    OptionsDialog dialog(u"Drucke"_s, proposalFor(u"Termine"_s), nullptr, TwoPrinters);
    EXPECT_FALSE(dialog.browseButton()->isEnabled());
    EXPECT_FALSE(dialog.fileNameEdit()->isEnabled());
    EXPECT_TRUE(dialog.copiesBox()->isEnabled());
    // Changing the selection alone must switch the controls over, without reopening the dialog.
    dialog.printerBox()->setCurrentText(PdfPrinterName);
    EXPECT_TRUE(dialog.browseButton()->isEnabled());
    EXPECT_TRUE(dialog.fileNameEdit()->isEnabled());
    EXPECT_FALSE(dialog.copiesBox()->isEnabled());
}

TEST(OptionsDialog, ResultsOfTheChoices)
{
    struct Case {
        const char* what;
        QString printer;
        bool range;
        int from, to, copies;
        QString fileName;
        PrintOptions expected;
    };
    // Builds the expected options without a title; the title is the same in every case and is
    // compared separately in the loop.
    auto expect = [](QString printer, QString file, int first, int last, int copies) {
        PrintOptions o;
        o.printer = printer, o.fileName = file, o.firstPage = first, o.lastPage = last;
        o.copies = copies;
        return o;
    };
    // The first row fills in values that must not count: pages 4 to 9 while "all pages" is chosen,
    // and a file name while printing on paper. The result is page 1 to AllPages and an empty file
    // name. The last row expects the blanks around the PDF name to be removed.
    const Case cases[] = {
        {"all pages on paper", u"Laser"_s, false, 4, 9, 3, u"/tmp/a.pdf"_s,
         expect(u"Laser"_s, {}, 1, AllPages, 3)},
        {"page range on paper", u"Tinte"_s, true, 2, 5, 1, {}, expect(u"Tinte"_s, {}, 2, 5, 1)},
        {"one page", u"Tinte"_s, true, 3, 3, 2, {}, expect(u"Tinte"_s, {}, 3, 3, 2)},
        {"PDF file, trimmed", PdfPrinterName, false, 1, 1, 1, u"  /tmp/b.pdf "_s,
         expect(PdfPrinterName, u"/tmp/b.pdf"_s, 1, AllPages, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Collects the messages of this round; a new one for each case keeps a message from one
        // row out of the count of the next.
        dbui::ScopedScriptedDialogs boxes;
        OptionsDialog dialog(u"Drucke"_s, proposalFor(u"X"_s), nullptr, TwoPrinters);
        dialog.printerBox()->setCurrentText(c.printer);
        (c.range ? dialog.pageRangeButton() : dialog.allPagesButton())->setChecked(true);
        dialog.fromBox()->setValue(c.from);
        dialog.toBox()->setValue(c.to);
        dialog.copiesBox()->setValue(c.copies);
        dialog.fileNameEdit()->setText(c.fileName);
        // Called directly, without exec(), so nothing blocks and the result can be read on the
        // next line.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes.messages.isEmpty());
        const PrintOptions chosen = dialog.options();
        EXPECT_EQ(chosen.printer, c.expected.printer);
        EXPECT_EQ(chosen.fileName, c.expected.fileName);
        EXPECT_EQ(chosen.firstPage, c.expected.firstPage);
        EXPECT_EQ(chosen.lastPage, c.expected.lastPage);
        EXPECT_EQ(chosen.copies, c.expected.copies);
        EXPECT_EQ(chosen.title, u"X"_s);
    }
}

TEST(OptionsDialog, OkRefusesMissingPdfNameAndReversedRange)
{
    struct Case {
        const char* what;
        QString fileName;
        int from, to;
        QString message;
    };
    // Each row has a single fault, so the message can be traced to it: the first two have the
    // valid range 1 to 2, the third has a usable file name but runs from 5 to 2.
    const Case cases[] = {
        {"empty file name", u""_s, 1, 2, u"Bitte geben Sie den Namen der PDF-Datei an."_s},
        {"blank file name", u"   "_s, 1, 2, u"Bitte geben Sie den Namen der PDF-Datei an."_s},
        {"from behind to", u"/tmp/c.pdf"_s, 5, 2,
         u"Die Seite „von“ darf nicht hinter der Seite „bis“ liegen."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbui::ScopedScriptedDialogs boxes;
        // Without printers the PDF entry is selected, which is what makes the file name matter
        // here.
        OptionsDialog dialog(u"Drucke"_s, proposalFor(u"X"_s), nullptr, NoPrinters);
        dialog.fileNameEdit()->setText(c.fileName);
        dialog.pageRangeButton()->setChecked(true);
        dialog.fromBox()->setValue(c.from);
        dialog.toBox()->setValue(c.to);
        // The dialog must be shown first: isVisible() would otherwise be false whatever accept()
        // does, and the check that it stays open would mean nothing.
        dialog.show();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_EQ(boxes.messages[0].text, c.message);
        EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Warning);
    }
}

TEST(OptionsDialog, PreviewAsksForPagesOnly)
{
    dbui::ScopedScriptedDialogs boxes;
    // Proposes the PDF entry on purpose: with the file name cleared below, an ordinary print
    // dialog would refuse to close.
    PrintOptions proposal = proposalFor(u"X"_s, PdfPrinterName);
    proposal.forPreview = true;
    OptionsDialog dialog(u"Drucke in Vorschau\nCa. 1 Seite(n)"_s, proposal, nullptr, TwoPrinters);
    EXPECT_TRUE(dialog.outputGroup()->isHidden());
    dialog.fileNameEdit()->clear(); // hidden: no reason to refuse
    dialog.pageRangeButton()->setChecked(true);
    dialog.toBox()->setValue(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_EQ(dialog.options().lastPage, 2);
    EXPECT_TRUE(dialog.options().forPreview);
}

TEST(OptionsDialog, BrowseTakesTheAnsweredFileAndKeepsTheOldOnCancel)
{
    OptionsDialog dialog(u"Drucke"_s, proposalFor(u"X"_s), nullptr, NoPrinters);
    dialog.fileNameEdit()->setText(u"/tmp/alt.pdf"_s);
    QStringList asked;
    // One answer for each click, the empty one standing for a cancelled file dialog. A third click
    // would call takeFirst() on an empty list.
    QStringList answers{u"/tmp/neu.pdf"_s, u""_s};
    // Replaces the question for a file, so no real file dialog opens and waits for a user.
    dialog.askFileName = [&](QWidget* parent, const QString& proposal) {
        EXPECT_EQ(parent, &dialog);
        asked << proposal;
        return answers.takeFirst();
    };
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.fileNameEdit()->text(), u"/tmp/neu.pdf"_s);
    dialog.browseButton()->click(); // cancelled
    EXPECT_EQ(dialog.fileNameEdit()->text(), u"/tmp/neu.pdf"_s);
    // Each question proposes what the edit field holds at that moment, so the second one starts
    // from the first answer and not from the original name.
    EXPECT_EQ(asked, (QStringList{u"/tmp/alt.pdf"_s, u"/tmp/neu.pdf"_s}));
}

TEST(OptionsDialog, EveryControlIsNamedForScreenReaders)
{
    OptionsDialog dialog(u"Drucke"_s, proposalFor(u"X"_s), nullptr, TwoPrinters);
    const std::pair<QWidget*, QString> expected[] = {
        {dialog.printerBox(), u"Drucker"_s},
        {dialog.fileNameEdit(), u"Dateiname"_s},
        {dialog.browseButton(), u"Durchsuchen…"_s},
        {dialog.allPagesButton(), u"Alle Seiten"_s},
        {dialog.pageRangeButton(), u"Seiten von"_s},
        {dialog.fromBox(), u"von"_s},
        {dialog.toBox(), u"bis"_s},
        {dialog.copiesBox(), u"Exemplare"_s},
    };
    // The object name in the failure text tells which control has the wrong name.
    for (const auto& [control, name] : expected)
        EXPECT_EQ(control->accessibleName(), name) << control->objectName().toStdString();
    // The captions are the buddies of their controls, so their mnemonics reach them.
    QStringList buddies;
    // Labels without a buddy, such as plain text, are passed over. The expected list is complete,
    // so a new caption with a buddy has to be added to it.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy())
            buddies << label->buddy()->accessibleName();
    }
    // Sorting makes the result independent of the order in which the labels were created. Capitals
    // sort before small letters, which puts "bis" last.
    buddies.sort();
    EXPECT_EQ(buddies, (QStringList{u"Dateiname"_s, u"Drucker"_s, u"Exemplare"_s, u"bis"_s}));
}

// --- progress box --------------------------------------------------------------------

TEST(ProgressBox, ShowsTitleTextAndClampedPercent)
{
    ProgressBox box(u"Drucke..."_s);
    EXPECT_EQ(box.windowTitle(), u"Drucke..."_s);
    EXPECT_EQ(box.cancelButton()->text(), u"Abbrechen"_s);
    // The order matters: QProgressBar ignores a value outside its range, so an unclamped -5 would
    // leave the 42 of the step before on the meter. INT_MIN and INT_MAX cover the ends of the
    // type, and the final 7 shows that the value can go down again after 100.
    const std::pair<int, int> cases[] = {{42, 42},   {-5, 0},      {0, 0},         {100, 100},
                                         {150, 100}, {INT_MIN, 0}, {INT_MAX, 100}, {7, 7}};
    for (const auto& [given, shown] : cases) {
        box.setProgress(u"Drucke auf PDF-Datei"_s, given);
        EXPECT_EQ(box.percent(), shown) << given;
        EXPECT_EQ(box.meter()->value(), shown) << given;
    }
    EXPECT_EQ(box.text(), u"Drucke auf PDF-Datei"_s);
}

TEST(ProgressBox, CancelledAfterAbbrechenEscapeOrClose)
{
    enum class How { Button, Escape, Close };
    for (How how : {How::Button, How::Escape, How::Close}) {
        SCOPED_TRACE(int(how));
        // A new box for each way of cancelling, so that no round starts with the cancelled state
        // of the one before.
        ProgressBox box(u"Drucke..."_s);
        box.show();
        EXPECT_FALSE(box.cancelled());
        switch (how) {
        case How::Button:
            QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
            break;
        case How::Escape:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        case How::Close:
            box.close();
            break;
        }
        EXPECT_TRUE(box.cancelled());
    }
}

TEST(ProgressBox, CancelledHandlesPendingEvents)
{
    ProgressBox box(u"Drucke in Vorschau..."_s);
    box.show();
    // A click that is still in the queue, as when the job keeps the event loop from running.
    QMetaObject::invokeMethod(box.cancelButton(), &QPushButton::click, Qt::QueuedConnection);
    // The test itself does not run the event loop, so the queued click arrives only if cancelled()
    // handles pending events before it answers. A direct click() would not show this.
    EXPECT_TRUE(box.cancelled());
}

// --- frontend ------------------------------------------------------------------------

TEST(QtFrontend, ProgressBoxBelongsToTheParentWindowAndReportsCancel)
{
    QWidget window;
    // The parent is passed as a QObject; one that is not a widget must still give a box, just
    // without a parent window.
    QObject notAWidget;
    QtFrontend frontend;
    frontend.openProgress(&notAWidget, u"Drucke..."_s);
    ASSERT_NE(frontend.progressBox(), nullptr);
    EXPECT_EQ(frontend.progressBox()->parentWidget(), nullptr);

    // Opened a second time without closeProgress() in between; progressBox() must now return the
    // box that belongs to `window`.
    frontend.openProgress(&window, u"Drucke in Vorschau..."_s);
    // A QPointer becomes null when its object is destroyed. No events are handled between
    // closeProgress() and the isNull() check, so the box must be gone by the time closeProgress()
    // returns; deleteLater() alone would not be enough.
    QPointer<ProgressBox> box = frontend.progressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowTitle(), u"Drucke in Vorschau..."_s);
    EXPECT_TRUE(box->isVisible());
    // 250 goes through the frontend unchecked by the test and must reach the box as 100.
    frontend.setProgress(u"Drucke auf Laser"_s, 250);
    EXPECT_EQ(box->text(), u"Drucke auf Laser"_s);
    EXPECT_EQ(box->percent(), 100);
    EXPECT_FALSE(frontend.progressCancelled());
    box->cancelButton()->click();
    EXPECT_TRUE(frontend.progressCancelled());
    frontend.closeProgress();
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(frontend.progressCancelled()) << "no box, no job to cancel";
    frontend.setProgress(u"ohne Box"_s, 5); // harmless without a box
}

TEST(QtFrontend, AskOptionsReturnsTheChoiceOrLeavesTheProposal)
{
    QtFrontend frontend;
    PrintOptions options = proposalFor(u"Stammdaten"_s);
    options.forPreview = true;
    // Queued before askOptions(), which blocks until the dialog is closed. The text label is
    // checked inside because the dialog exists only during that call.
    whenModal<OptionsDialog>([](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.textLabel()->text(), u"Drucke in Vorschau\nCa. 2 Seite(n)"_s);
        dialog.pageRangeButton()->setChecked(true);
        dialog.fromBox()->setValue(2);
        dialog.toBox()->setValue(4);
        dialog.accept();
    });
    // `options` is both proposal and result: after OK it carries the range 2 to 4 chosen in the
    // dialog.
    ASSERT_TRUE(frontend.askOptions(nullptr, u"Drucke in Vorschau\nCa. 2 Seite(n)"_s, options));
    EXPECT_EQ(options.firstPage, 2);
    EXPECT_EQ(options.lastPage, 4);

    // The second round changes the first page to 3 and then rejects; the caller's options must
    // still say 2.
    const PrintOptions before = options;
    whenModal<OptionsDialog>([](OptionsDialog& dialog) {
        dialog.fromBox()->setValue(3);
        dialog.reject();
    });
    EXPECT_FALSE(frontend.askOptions(nullptr, u"Drucke"_s, options));
    EXPECT_EQ(options.firstPage, before.firstPage);
}

TEST(QtFrontend, ShowPreviewIgnoresTheProhibitedActionNumbers)
{
    QtFrontend frontend;
    QString title;
    // The title is copied out while the window is open, because the check on it comes after
    // showPreview() has returned. The click on "Schließen" is what lets it return.
    whenModal<PreviewWindow>([&title](PreviewWindow& window) {
        title = window.windowTitle();
        // Every button is still offered.
        EXPECT_NE(window.button(u"Drucken…"_s), nullptr);
        EXPECT_NE(window.button(u"Als PDF speichern…"_s), nullptr);
        window.button(u"Schließen"_s)->click();
    });
    // The numbers in the last argument must not take any button away, which the action above
    // checks by looking up two of them.
    frontend.showPreview(nullptr, reportengine::testing::sampleReport(2, u"Termine"_s), {115, 116});
    EXPECT_EQ(title, u"Vorschau – Termine"_s);
}

TEST(QtFrontend, ErrorsGoThroughTheDialogSeam)
{
    // With this in place the error is recorded as a message, so showError() does not wait for
    // someone to close a box.
    dbui::ScopedScriptedDialogs boxes;
    QtFrontend frontend;
    frontend.showError(nullptr, u"Die Datei „x.pdf“ kann nicht geschrieben werden."_s);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_EQ(boxes.messages[0].text, u"Die Datei „x.pdf“ kann nicht geschrieben werden."_s);
}

TEST(QtFrontend, TheDesignerOpensModallyOnTheProjectFile)
{
    dbui::ScopedScriptedDialogs boxes;
    QTemporaryDir dir;
    // The designer works on a copy in a temporary folder, so nothing it might write reaches the
    // test data.
    const QString file = dir.filePath(u"VarKost.lst"_s);
    QFile::copy(QStringLiteral(REPORTENGINE_TEST_DATA) + u"/projects/VarKost.lst"_s, file);
    QtFrontend frontend;
    QString title;
    bool modal = false;
    whenModal<designer::DesignerWindow>([&](designer::DesignerWindow& window) {
        title = window.windowTitle();
        modal = window.isModal();
        // Closes the designer with the project unchanged; design() must still return Ok, and no
        // message may appear.
        window.reject();
    });
    DesignerRequest request;
    request.title = u"Title"_s;
    request.projectName = u"VarKost.lst"_s;
    // Source and target are the same file, so the project is opened and saved in one place.
    request.saveFile = file;
    request.sourceFile = file;
    request.variables = {{u"IdentNummer"_s, u"B-101"_s}};
    EXPECT_EQ(frontend.design(nullptr, request), Ok);
    // The window names the project; request.title, here "Title", does not appear.
    EXPECT_EQ(title, u"Report-Designer – VarKost.lst"_s);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(boxes.messages.isEmpty());
}

TEST(QtFrontend, PrintingOnAnUnknownPrinterFailsWithAReason)
{
    QtFrontend frontend;
    // The name is in no printer list, so nothing is printed: the call has to return false and put
    // the reason, with the printer's name, into `error`.
    PrintOptions options = proposalFor(u"X"_s, u"Gibt es nicht"_s);
    QString error;
    EXPECT_FALSE(frontend.printToPrinter(reportengine::testing::sampleReport(1), options, &error));
    EXPECT_EQ(error, u"Der Drucker „Gibt es nicht“ ist nicht verfügbar."_s);
}

} // namespace
