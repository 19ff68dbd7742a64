// The preview window: navigation, zoom, printing and saving from it, driven through its
// buttons and keys on the offscreen platform.

#include "SampleDocument.h"
#include "util/QtPrinters.h"

#include "reportengine/widgets/OptionsDialog.h"
#include "reportengine/widgets/PreviewWindow.h"

#include "dbui/testing/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace reportengine;
using reportengine::testing::pdfText;
using reportengine::testing::sampleReport;

namespace {

// The captions double as lookup keys for window.button(). Their order matters, because
// enabledNavigation() returns its subset in this order and the tests compare whole lists.
const QStringList NavigationButtons{u"Erste Seite"_s, u"Vorherige Seite"_s, u"Nächste Seite"_s,
                                    u"Letzte Seite"_s};

// gtest builds a fresh fixture for each TEST_F, so every test starts on page 1 in the opening zoom
// mode with no recorded messages.
class Preview : public ::testing::Test {
protected:
    // gtest constructs the fixture without arguments, so the default applies: the texts "von 3"
    // and the page numbers in the tests below depend on these three pages.
    explicit Preview(int pages = 3) : window(sampleReport(pages))
    {
        // The size is fixed because the zoom and wheel tests depend on proportions: a whole A4
        // portrait page is limited by the height here, and at page width it is taller than the
        // viewport.
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // Keys that act as shortcuts only reach an active window, so the constructor waits for
        // activation. It uses EXPECT because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // An unknown caption is recorded as a failure and then counts as disabled, so the test goes on
    // instead of dereferencing null.
    bool enabled(const QString& caption) const
    {
        QAbstractButton* button = window.button(caption);
        EXPECT_NE(button, nullptr) << caption.toStdString();
        return button && button->isEnabled();
    }

    // The navigation buttons that are enabled, in toolbar order.
    QStringList enabledNavigation() const
    {
        QStringList result;
        for (const QString& caption : NavigationButtons) {
            if (enabled(caption))
                result << caption;
        }
        return result;
    }

    // Sends a wheel event to the middle of the viewport. The delta is in eighths of a degree, so
    // 120 is one notch of a common mouse, and a negative value turns towards the user, that is,
    // down the document. The pixel delta stays empty, which leaves only the angle to go by.
    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* viewport = window.scrollArea()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so callers can check page, zoom and
        // scroll bar right away.
        QCoreApplication::sendEvent(viewport, &event);
    }

    // Declared before the window, so it is constructed first and destroyed last and covers the
    // window's whole life.
    dbui::ScopedScriptedDialogs boxes;
    PreviewWindow window;
};

TEST_F(Preview, ButtonsAreCaptionedAndNamedForScreenReaders)
{
    for (const QString& caption :
         {u"Erste Seite"_s, u"Vorherige Seite"_s, u"Nächste Seite"_s, u"Letzte Seite"_s,
          u"Vergrößern"_s, u"Verkleinern"_s, u"Seitenbreite"_s, u"Ganze Seite"_s, u"Drucken…"_s,
          u"Als PDF speichern…"_s, u"Schließen"_s}) {
        QAbstractButton* button = window.button(caption);
        // Stops the test here, since the next lines dereference the button.
        ASSERT_NE(button, nullptr) << caption.toStdString();
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->accessibleName(), caption);
        EXPECT_TRUE(button->isVisible());
    }
}

TEST_F(Preview, ButtonsTurnPagesAndEnableWhereTheyMakeSense)
{
    // One row of the walk through the report: the button to click, then the page and the enabled
    // navigation buttons expected afterwards.
    struct Step {
        QString click; // empty: the state on opening
        int page;
        QStringList enabled;
    };
    const QStringList all = NavigationButtons;
    // The rows build on each other, so their order matters: the page goes 1, 2, 3, 2, 1. On the
    // first page the two backward buttons are off, on the last page the two forward ones, and in
    // the middle all four are on.
    const Step steps[] = {
        {{}, 1, {u"Nächste Seite"_s, u"Letzte Seite"_s}},
        {u"Nächste Seite"_s, 2, all},
        {u"Letzte Seite"_s, 3, {u"Erste Seite"_s, u"Vorherige Seite"_s}},
        {u"Vorherige Seite"_s, 2, all},
        {u"Erste Seite"_s, 1, {u"Nächste Seite"_s, u"Letzte Seite"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click.toStdString());
        if (!step.click.isEmpty())
            QTest::mouseClick(window.button(step.click), Qt::LeftButton);
        EXPECT_EQ(window.pageNumber(), step.page);
        EXPECT_EQ(window.pageLabel()->text(), u"Seite %1 von 3"_s.arg(step.page));
        EXPECT_EQ(enabledNavigation(), step.enabled);
    }
}

TEST_F(Preview, KeysTurnPages)
{
    // Each key acts on the page that the row before it left. The second PageDown comes on page 3
    // and the last PageUp on page 1, so both show that the keys stop at the ends and do not wrap
    // round.
    const std::pair<int, int> steps[] = {
        {Qt::Key_PageDown, 2}, {Qt::Key_End, 3},  {Qt::Key_PageDown, 3},
        {Qt::Key_PageUp, 2},   {Qt::Key_Home, 1}, {Qt::Key_PageUp, 1},
    };
    for (const auto& [key, page] : steps) {
        QTest::keyClick(window.scrollArea(), Qt::Key(key));
        EXPECT_EQ(window.pageNumber(), page) << "after key " << key;
    }
}

TEST_F(Preview, ZoomModesChangeTheDisplayedSize)
{
    // maximumViewportSize() is the room without scroll bars, so this one value serves for both
    // zoom modes although a scroll bar may appear in between.
    const QSize viewport = window.scrollArea()->maximumViewportSize();
    ASSERT_EQ(window.zoomMode(), PreviewWindow::ZoomMode::WholePage);
    const QSize whole = window.displayedPageSize();
    EXPECT_LE(whole.height(), viewport.height());
    // The lower bound catches a page that fits but is shown far too small. Together with the check
    // above, the page must take between three quarters and all of the height.
    EXPECT_GT(whole.height(), viewport.height() * 3 / 4) << "fills the height";
    EXPECT_EQ(window.pageView()->height(), viewport.height()) << "page plus its margins";

    QTest::mouseClick(window.button(u"Seitenbreite"_s), Qt::LeftButton);
    EXPECT_EQ(window.zoomMode(), PreviewWindow::ZoomMode::PageWidth);
    const QSize wide = window.displayedPageSize();
    EXPECT_GT(wide.width(), whole.width());
    EXPECT_LT(window.pageView()->width(), viewport.width()) << "no horizontal scrolling";
    // Leaves up to a tenth of the width for the vertical scroll bar, which the tall page needs and
    // which maximumViewportSize() does not subtract.
    EXPECT_GT(window.pageView()->width(), viewport.width() * 9 / 10);
    EXPECT_GT(wide.height(), viewport.height()) << "A4 portrait is taller than the window";
    EXPECT_TRUE(window.button(u"Seitenbreite"_s)->isChecked());
    EXPECT_FALSE(window.button(u"Ganze Seite"_s)->isChecked());

    QTest::mouseClick(window.button(u"Vergrößern"_s), Qt::LeftButton);
    EXPECT_EQ(window.zoomMode(), PreviewWindow::ZoomMode::Factor);
    // One zoom step is a factor of 1.25, taken from the size that page width had reached. The
    // tolerance of one pixel allows for rounding to whole pixels.
    EXPECT_NEAR(window.displayedPageSize().width(), wide.width() * 1.25, 1.0);
    EXPECT_FALSE(window.button(u"Seitenbreite"_s)->isChecked());

    // Two steps out from 1.25 times the wide size pass through 1.0 and end at 0.8, which is the
    // division by 1.25 checked below. The step in that follows leads back to 1.0.
    QTest::keyClick(window.scrollArea(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(window.scrollArea(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(window.displayedPageSize().width(), wide.width() / 1.25, 1.0);
    QTest::keyClick(window.scrollArea(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(window.displayedPageSize().width(), wide.width(), 1.0);

    QTest::mouseClick(window.button(u"Ganze Seite"_s), Qt::LeftButton);
    // Exact equality is right here: fitting works from the window size, so the zoom steps before
    // it must leave no trace.
    EXPECT_EQ(window.displayedPageSize(), whole);
}

TEST_F(Preview, ZoomStopsAtItsLimits)
{
    // The bound of 40 ends the loop if the button never turns itself off. It is ample: the whole
    // range from 4.0 down to 0.1 is a factor of 40, which takes 17 steps of 1.25.
    for (int i = 0; i < 40 && window.button(u"Verkleinern"_s)->isEnabled(); ++i)
        window.button(u"Verkleinern"_s)->click();
    EXPECT_FALSE(window.button(u"Verkleinern"_s)->isEnabled());
    // Steps of 1.25 do not land on 0.1 by themselves, so the exact value shows that the last step
    // is cut to the limit. The same goes for 4.0 below.
    EXPECT_DOUBLE_EQ(window.zoom(), 0.1);
    for (int i = 0; i < 40 && window.button(u"Vergrößern"_s)->isEnabled(); ++i)
        window.button(u"Vergrößern"_s)->click();
    EXPECT_FALSE(window.button(u"Vergrößern"_s)->isEnabled());
    EXPECT_DOUBLE_EQ(window.zoom(), 4.0);
    // Reaching the upper limit must turn the other button on again, which was off at the lower
    // one.
    EXPECT_TRUE(window.button(u"Verkleinern"_s)->isEnabled());
}

TEST_F(Preview, FittedZoomFollowsTheWindowSize)
{
    const QSize before = window.displayedPageSize();
    // Only the height grows. The fitted page is limited by the height, so it has to become larger.
    window.resize(800, 900);
    // Lets resize and layout events that are still pending arrive before the size is read.
    QCoreApplication::processEvents();
    EXPECT_GT(window.displayedPageSize().height(), before.height());

    window.zoomIn(); // a chosen factor stays when the window changes
    const QSize chosen = window.displayedPageSize();
    // Smaller than before in both directions, so a page that was still being fitted would shrink
    // and fail the comparison.
    window.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.displayedPageSize(), chosen);
}

TEST_F(Preview, WheelScrollsZoomsWithCtrlAndTurnsThePageAtItsEnd)
{
    // The whole page is in view: the wheel turns pages, a notch at a time.
    wheel(-120);
    EXPECT_EQ(window.pageNumber(), 2);
    // Two halves make a notch: the first -60 is only remembered, the second brings the sum to -120
    // and turns the page. High-resolution wheels send such small deltas.
    wheel(-60);
    EXPECT_EQ(window.pageNumber(), 2) << "half a notch";
    wheel(-60);
    EXPECT_EQ(window.pageNumber(), 3);
    wheel(120);
    EXPECT_EQ(window.pageNumber(), 2);

    const QSize before = window.displayedPageSize();
    // The same delta without Ctrl would turn back to page 1, so the unchanged page number below
    // shows that the notch was used for zooming alone.
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(window.displayedPageSize().width(), before.width());
    EXPECT_EQ(window.pageNumber(), 2);

    // A page taller than the window scrolls first.
    window.fitPageWidth();
    QScrollBar* bar = window.scrollArea()->verticalScrollBar();
    // Without a scroll range the wheel would turn the page at once, and the checks below would not
    // test scrolling.
    ASSERT_GT(bar->maximum(), 0);
    wheel(-120);
    EXPECT_EQ(window.pageNumber(), 2);
    EXPECT_GT(bar->value(), 0);
}

TEST_F(Preview, ShowsTheCurrentPageRendered)
{
    // The grey header bar of the sample report lies at 30..36 mm from the top, from 20 mm
    // to 195 mm across; at its middle no text covers it.
    const QImage shot = window.pageView()->grab().toImage();
    const QSize page = window.displayedPageSize();
    // The page lies centred in its view, so half of the spare width is the left margin. The same
    // value serves as the top margin below.
    const int margin = (window.pageView()->width() - page.width()) / 2;
    // Converts millimetres on A4, 210 by 297, to pixels: 100 mm across and 33 mm down, the middle
    // of the bar. Multiplying before dividing keeps the integer arithmetic exact enough; on a page
    // 420 pixels wide the point lies 200 pixels from its left edge.
    const QPoint bar(margin + page.width() * 100 / 210, margin + page.height() * 33 / 297);
    EXPECT_EQ(QColor(shot.pixel(bar)), QColor(0xd3, 0xd3, 0xd3));
    // The counter-check, 250 mm down, where the sample page is blank: a view filled with grey
    // would pass the first check but not this one.
    const QPoint paper(margin + page.width() / 2, margin + page.height() * 250 / 297);
    EXPECT_EQ(QColor(shot.pixel(paper)), QColor(Qt::white));
}

TEST_F(Preview, SaveAsPdfWritesEveryPageToTheAnsweredFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"vorschau.pdf"_s);
    QString proposed;
    // Takes the place of the file dialog: it receives the proposed path and returns the chosen
    // one, so no modal dialog blocks the test.
    window.askFileName = [&](QWidget* parent, const QString& proposal) {
        EXPECT_EQ(parent, &window);
        proposed = proposal;
        return file;
    };
    QTest::mouseClick(window.button(u"Als PDF speichern…"_s), Qt::LeftButton);
    // The proposal is made from the report's title with .pdf added. Only the end is compared,
    // because the folder depends on the machine.
    EXPECT_TRUE(proposed.endsWith(u"/Var. Kosten.pdf"_s)) << proposed.toStdString();
    EXPECT_TRUE(boxes.messages.isEmpty());
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u"Seite 1 von 3"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Seite 3 von 3"_s));
}

TEST_F(Preview, SaveAsPdfReportsAFileItCannotWriteAndDoesNothingOnCancel)
{
    QTemporaryDir dir;
    // The folder "fehlt" is never created, so opening the file for writing fails on any platform.
    const QString blocked = dir.filePath(u"fehlt/vorschau.pdf"_s);
    // One answer for each call, in order. An empty name stands for a cancelled dialog, and
    // takeFirst() must not be called on an empty list, so the test may save only twice.
    QStringList answers{u""_s, blocked};
    window.askFileName = [&](QWidget*, const QString&) { return answers.takeFirst(); };

    window.saveAsPdf(); // cancelled
    EXPECT_TRUE(boxes.messages.isEmpty());

    window.saveAsPdf();
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_EQ(boxes.messages[0].text, u"Die Datei „%1“ kann nicht geschrieben werden."_s.arg(
                                          QDir::toNativeSeparators(blocked)));
}

TEST_F(Preview, PrintWritesTheChosenPagesToAPdfFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"druck.pdf"_s);
    // Replaces the options dialog. The options arrive filled in by the window, the hook changes
    // them in place, and returning true means go on and print.
    window.askOptions = [&](QWidget* parent, PrintOptions& options) {
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(options.title, u"Var. Kosten"_s);
        EXPECT_FALSE(options.forPreview);
        options.printer = PdfPrinterName;
        options.fileName = file;
        // First and last page are both included, so 2 to 2 prints a single page. Its text still
        // reads "von 3", as the total is that of the report and not of the printout.
        options.firstPage = 2;
        options.lastPage = 2;
        return true;
    };
    QTest::mouseClick(window.button(u"Drucken…"_s), Qt::LeftButton);
    EXPECT_TRUE(boxes.messages.isEmpty());
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u"Seite 2 von 3"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Seite 1 von 3"_s));
}

TEST_F(Preview, PrintOffersTheOptionsDialogWithThePageCount)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"dialog.pdf"_s);
    // The real options dialog, answered as a user would.
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->textLabel()->text(), u"Drucke\n3 Seite(n)"_s);
        EXPECT_FALSE(dialog->outputGroup()->isHidden());
        dialog->printerBox()->setCurrentText(PdfPrinterName);
        dialog->fileNameEdit()->setText(file);
        dialog->accept();
    });
    window.print();
    EXPECT_TRUE(boxes.messages.isEmpty());
    // The page range was left as the dialog offered it, so the last page has to be in the file.
    EXPECT_TRUE(pdfText(file).contains(u"Seite 3 von 3"_s));
}

TEST_F(Preview, PrintFailureIsReportedAndCancelPrintsNothing)
{
    int outputs = 0;
    // Replaces the actual output, so the test needs no printer. Returning false with a text in
    // error reports a failure.
    window.output = [&](const Document&, const PrintOptions&, QString* error) {
        ++outputs;
        *error = u"Der Drucker „Laser“ ist nicht verfügbar."_s;
        return false;
    };
    window.askOptions = [](QWidget*, PrintOptions&) { return false; };
    window.print();
    // A false from askOptions means cancelled: the window must neither start the output nor show a
    // message.
    EXPECT_EQ(outputs, 0);
    EXPECT_TRUE(boxes.messages.isEmpty());

    window.askOptions = [](QWidget*, PrintOptions&) { return true; };
    window.print();
    EXPECT_EQ(outputs, 1);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
    // The text set by the output function reaches the user unchanged.
    EXPECT_EQ(boxes.messages[0].text, u"Der Drucker „Laser“ ist nicht verfügbar."_s);
}

TEST(PreviewLabel, KeepsRoomForTheLongestPageNumber)
{
    PreviewWindow window(sampleReport(120));
    window.show();
    // The last page has the longest text, with three digits on both sides. A label sized for
    // "Seite 1 von 120" would be too narrow here.
    window.lastPage();
    EXPECT_EQ(window.pageLabel()->text(), u"Seite 120 von 120"_s);
    EXPECT_GE(window.pageLabel()->width(), window.pageLabel()->sizeHint().width())
        << "the toolbar cuts the label off";
}

TEST(PreviewTitle, NamesTheReport)
{
    EXPECT_EQ(PreviewWindow(sampleReport(1, u"Stammdaten"_s)).windowTitle(),
              u"Vorschau – Stammdaten"_s);
    // Without a title the dash goes too, so that no separator is left hanging at the end.
    EXPECT_EQ(PreviewWindow(sampleReport(1, QString())).windowTitle(), u"Vorschau"_s);
}

TEST(PreviewEmpty, ShowsNoPageAndOffersNothingToDo)
{
    dbui::ScopedScriptedDialogs boxes;
    // The braces matter: with parentheses, window(Document()) would declare a function instead of
    // a window.
    PreviewWindow window{Document()};
    window.resize(600, 400);
    window.show();
    EXPECT_EQ(window.pageLabel()->text(), u"Seite 0 von 0"_s);
    EXPECT_EQ(window.pageNumber(), 0);
    EXPECT_TRUE(window.displayedPageSize().isEmpty());
    for (const QString& caption :
         NavigationButtons + QStringList{u"Vergrößern"_s, u"Verkleinern"_s, u"Seitenbreite"_s,
                                         u"Ganze Seite"_s, u"Drucken…"_s, u"Als PDF speichern…"_s})
        EXPECT_FALSE(window.button(caption)->isEnabled()) << caption.toStdString();
    EXPECT_TRUE(window.button(u"Schließen"_s)->isEnabled());
    // Calls that the buttons would make do nothing.
    window.nextPage();
    window.lastPage();
    window.zoomIn();
    window.saveAsPdf();
    window.print();
    EXPECT_EQ(window.pageLabel()->text(), u"Seite 0 von 0"_s);
    // Grabbing paints the window, so this also shows that painting copes with having no page.
    EXPECT_FALSE(window.grab().isNull());
    EXPECT_TRUE(boxes.messages.isEmpty());
}

// A picture of what the user sees, for a look by eye: build/tests/reportengine/preview.png.
TEST(PreviewScreenshot, TwoPageReport)
{
    PreviewWindow window(sampleReport(2, u"Var. Kosten B-101"_s));
    window.resize(820, 1000);
    window.show();
    window.nextPage();
    // Written next to the test program, so the place does not depend on the current directory.
    // Each run replaces the picture of the one before.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(u"preview.png"_s);
    ASSERT_TRUE(window.grab().save(file));
    EXPECT_EQ(window.pageLabel()->text(), u"Seite 2 von 2"_s);
}

} // namespace
