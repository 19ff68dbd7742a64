/*
 * Tests the dialogs double that other tests rely on, so that their conclusions about boxes can be
 * believed. Answers are queued in advance, each call takes the next one or falls back to a
 * default, and the call is recorded together with the answer it received. Messages, file names and
 * viewer results are queued separately, while the clipboard is a plain string with a log. The last
 * test covers the scoped variant, which installs itself as the global dialogs object and puts the
 * previous one back when it is destroyed.
 */
#include "dbui/testing/ScriptedDialogs.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace dbui {
// Readable names in failure messages.
void PrintTo(Button button, std::ostream* os)
{
    *os << buttonText(button).toStdString();
}
} // namespace dbui

namespace {

using dbui::Button;
using dbui::MessageKind;
using dbui::ScriptedDialogs;

// Separates what is passed to message() from what should be recorded, since the double fills in an
// empty button list and an empty caption before recording them.
struct MessageCase {
    const char* label;
    QList<Button> buttons;
    QString caption;
    // Without a value nothing is queued and the fallback to the first button is tested.
    std::optional<Button> queued;
    Button expectedAnswer;
    QList<Button> expectedButtons;
    QString expectedCaption;
};

class ScriptedMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ScriptedMessage, AnswersAndRecordsWhatTheUserWouldSee)
{
    const MessageCase& c = GetParam();
    ScriptedDialogs boxes;
    if (c.queued)
        boxes.queueAnswer(*c.queued);

    const Button answer =
        boxes.message(MessageKind::Warning, QStringLiteral("Text äöü"), c.buttons, c.caption);

    EXPECT_EQ(answer, c.expectedAnswer);
    ASSERT_EQ(boxes.messages.size(), 1);
    const auto& call = boxes.messages.first();
    EXPECT_EQ(call.kind, MessageKind::Warning);
    EXPECT_EQ(call.text, QStringLiteral("Text äöü"));
    EXPECT_EQ(call.buttons, c.expectedButtons);
    EXPECT_EQ(call.caption, c.expectedCaption);
    EXPECT_EQ(call.answer, c.expectedAnswer);
    // A queued answer must be used up by the call; a leftover would be given to the next box
    // instead.
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

const QString kDefaultCaption = QStringLiteral("TALVEN Maschinenpark");

// With nothing queued the first button wins, so {Yes, No} answers Yes and {No, Yes} answers No. A
// queued answer is not compared with the buttons on offer: Cancel comes back from a Yes and No
// box. A test that queues the wrong button thus gets that answer and no error from the double.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedMessage,
    ::testing::Values(
        MessageCase{"OkWithoutQueue",
                    {Button::Ok},
                    {},
                    std::nullopt,
                    Button::Ok,
                    {Button::Ok},
                    kDefaultCaption},
        MessageCase{
            "NoButtonsMeansOk", {}, {}, std::nullopt, Button::Ok, {Button::Ok}, kDefaultCaption},
        MessageCase{"YesNoWithoutQueueTakesFirst",
                    {Button::Yes, Button::No},
                    {},
                    std::nullopt,
                    Button::Yes,
                    {Button::Yes, Button::No},
                    kDefaultCaption},
        MessageCase{"NoFirstWithoutQueueTakesNo",
                    {Button::No, Button::Yes},
                    {},
                    std::nullopt,
                    Button::No,
                    {Button::No, Button::Yes},
                    kDefaultCaption},
        MessageCase{"QueuedNo",
                    {Button::Yes, Button::No},
                    {},
                    Button::No,
                    Button::No,
                    {Button::Yes, Button::No},
                    kDefaultCaption},
        MessageCase{"QueuedAnswerNotOfferedIsReturnedAsIs",
                    {Button::Yes, Button::No},
                    {},
                    Button::Cancel,
                    Button::Cancel,
                    {Button::Yes, Button::No},
                    kDefaultCaption},
        MessageCase{"OwnCaptionKept",
                    {Button::Ok},
                    QStringLiteral("Paßwort-Dialog"),
                    std::nullopt,
                    Button::Ok,
                    {Button::Ok},
                    QStringLiteral("Paßwort-Dialog")}),
    [](const auto& info) { return std::string(info.param.label); });

// No and Cancel are queued for three calls. The first takes No, the second takes Cancel although
// it offers just Ok, and the third finds the queue empty and falls back to Yes, its first button.
// Queue order counts, not the kind of box.
TEST(ScriptedDialogs, AnswersQueueInOrderThenFallsBackToTheFirstButton)
{
    ScriptedDialogs boxes;
    boxes.queueAnswer(Button::No);
    boxes.queueAnswer(Button::Cancel);
    EXPECT_EQ(boxes.pendingAnswers(), 2);

    const QList<Button> yesNoCancel{Button::Yes, Button::No, Button::Cancel};
    EXPECT_EQ(boxes.message(MessageKind::Confirmation, QStringLiteral("eins"), yesNoCancel),
              Button::No);
    EXPECT_EQ(boxes.pendingAnswers(), 1);
    EXPECT_EQ(boxes.message(MessageKind::Error, QStringLiteral("zwei"), {Button::Ok}),
              Button::Cancel);
    EXPECT_EQ(boxes.message(MessageKind::Confirmation, QStringLiteral("drei"), yesNoCancel),
              Button::Yes);

    EXPECT_EQ(boxes.messageTexts(), QStringList({QStringLiteral("eins"), QStringLiteral("zwei"),
                                                 QStringLiteral("drei")}));
    ASSERT_EQ(boxes.messages.size(), 3);
    EXPECT_EQ(boxes.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(boxes.messages[2].answer, Button::Yes);
}

// With the queue empty the answer is an empty string, the same result as a user cancelling the
// file dialog. So a test that forgets to queue a name exercises the cancel path.
TEST(ScriptedDialogs, FileDialogAnswersQueuedNamesThenCancels)
{
    ScriptedDialogs boxes;
    QWidget parent;
    boxes.queueFileName(QStringLiteral("/tmp/Bild 1.jpg"));

    const QString filter = QStringLiteral("Bilder (*.jpg *.bmp)");
    EXPECT_EQ(boxes.openFileName(&parent, filter), QStringLiteral("/tmp/Bild 1.jpg"));
    EXPECT_EQ(boxes.openFileName(nullptr, QString()), QString());
    EXPECT_EQ(boxes.pendingFileNames(), 0);

    ASSERT_EQ(boxes.fileDialogs.size(), 2);
    // The parent is compared by address; the double records the pointer it was given, including
    // null in the second call.
    EXPECT_EQ(boxes.fileDialogs[0].parent, &parent);
    EXPECT_EQ(boxes.fileDialogs[0].filter, filter);
    EXPECT_EQ(boxes.fileDialogs[0].answer, QStringLiteral("/tmp/Bild 1.jpg"));
    EXPECT_EQ(boxes.fileDialogs[1].parent, nullptr);
    EXPECT_TRUE(boxes.fileDialogs[1].answer.isEmpty());
    // File dialogs keep their own record and must not show up among the messages.
    EXPECT_TRUE(boxes.messages.isEmpty());
}

TEST(ScriptedDialogs, ViewerAnswersQueuedResultsThenTheDefault)
{
    ScriptedDialogs boxes;
    boxes.queueViewerResult(false);
    EXPECT_FALSE(boxes.openWithViewer(QStringLiteral("/a.pdf")));
    EXPECT_TRUE(boxes.openWithViewer(QStringLiteral("/b.pdf")));
    // The default applies once the queue is empty, and it is read at the time of the call: /b.pdf
    // got true from the initial setting, /c.pdf gets false after this change.
    boxes.defaultViewerResult = false;
    EXPECT_FALSE(boxes.openWithViewer(QStringLiteral("/c.pdf")));

    ASSERT_EQ(boxes.viewerCalls.size(), 3);
    EXPECT_EQ(boxes.viewerCalls[0].path, QStringLiteral("/a.pdf"));
    EXPECT_FALSE(boxes.viewerCalls[0].answer);
    EXPECT_EQ(boxes.viewerCalls[1].path, QStringLiteral("/b.pdf"));
    EXPECT_TRUE(boxes.viewerCalls[1].answer);
    EXPECT_EQ(boxes.viewerCalls[2].path, QStringLiteral("/c.pdf"));
}

// The text lives in a member of the double, so a test can preset it and does not depend on the
// desktop's clipboard.
TEST(ScriptedDialogs, ClipboardIsItsOwnAndRecordsReadsAndWrites)
{
    ScriptedDialogs boxes;
    boxes.clipboard = QStringLiteral("vorher");
    EXPECT_EQ(boxes.clipboardText(), QStringLiteral("vorher"));
    boxes.setClipboardText(QStringLiteral("Bagger\tKW 75"));
    boxes.setClipboardText(QStringLiteral("Radlader"));
    EXPECT_EQ(boxes.clipboardText(), QStringLiteral("Radlader"));

    // Reads are merely counted, while writes are kept in order. Presetting the member directly is
    // not a write, so "vorher" is missing from the list.
    EXPECT_EQ(boxes.clipboardReads, 2);
    EXPECT_EQ(boxes.clipboardWrites,
              QStringList({QStringLiteral("Bagger\tKW 75"), QStringLiteral("Radlader")}));
}

// Nests two scoped doubles to show that the most recent one receives the calls and that each hands
// back what it found on creation, not simply the Qt implementation.
TEST(ScopedScriptedDialogs, RoutesTheSeamToItselfAndRestoresThePreviousDialogs)
{
    dbui::Dialogs* const original = &dbui::dialogs();
    // Checks the starting point first: a double left installed by an earlier test would make the
    // final comparison meaningless.
    ASSERT_NE(dynamic_cast<dbui::QtDialogs*>(original), nullptr)
        << "a test left its dialogs installed";
    {
        dbui::ScopedScriptedDialogs outer;
        EXPECT_EQ(&dbui::dialogs(), &outer);
        {
            dbui::ScopedScriptedDialogs inner;
            inner.queueAnswer(Button::No);
            EXPECT_EQ(dbui::dialogs().message(MessageKind::Confirmation, QStringLiteral("innen"),
                                              {Button::Yes, Button::No}),
                      Button::No);
            EXPECT_EQ(inner.messageTexts(), QStringList{QStringLiteral("innen")});
        }
        // The inner scope has ended, so calls must reach the outer double again; the clipboard
        // write below proves it by use and not just by address.
        EXPECT_EQ(&dbui::dialogs(), &outer);
        dbui::dialogs().setClipboardText(QStringLiteral("außen"));
        EXPECT_EQ(outer.clipboardWrites, QStringList{QStringLiteral("außen")});
        EXPECT_TRUE(outer.messages.isEmpty()) << "the inner box went to the outer double";
    }
    // Compares the address, so the very object from the start must be back, not another one of the
    // same type.
    EXPECT_EQ(&dbui::dialogs(), original);
}

} // namespace
