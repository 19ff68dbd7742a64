/*
 * Opens real QMessageBox windows through dbui::QtDialogs and checks what they show and which
 * answer comes back. Because the call to message() does not return while its box is open, a timer
 * started beforehand finds the box, copies its contents and then operates it as a user would. The
 * table of cases feeds kind, buttons and caption into that helper and compares the copy and the
 * answer. Further tests cover switching the global dialogs object back to Qt, the clipboard, and
 * carriage returns in a message text. A running QApplication is required.
 */
#include "dbui/Dialogs.h"
#include "dbui/testing/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using dbui::Button;
using dbui::MessageKind;

// What the user saw of a box, read while it was open.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts; // sorted: the layout order is the platform's
    QString defaultButton;
};

// Calls QtDialogs::message() and, once its box is up, records it and lets `act`
// close it. Returns nullopt when no box appeared.
std::optional<SeenBox> showAndAct(MessageKind kind, const QString& text,
                                  const QList<Button>& buttons, const QString& caption,
                                  const std::function<void(QMessageBox&)>& act, Button& answer)
{
    std::optional<SeenBox> seen;
    // message() blocks until the box is closed, so nothing after that call could close it. The
    // timer fires inside the event loop that the open box runs, which is where the lambda gets its
    // chance.
    QTimer poll;
    poll.setInterval(5);
    int attempts = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // Gives up on the 401st tick without a message box, roughly two seconds at 5 ms each.
            // If another modal widget is in the way it is closed, so that the blocked call can
            // return and the test fails with an empty result instead of hanging.
            if (++attempts > 400) {
                poll.stop();
                if (modal)
                    modal->close();
            }
            return;
        }
        // Stopped before anything else, because act may process events while the box closes and a
        // further tick must not record or operate it again.
        poll.stop();
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            s.buttonTexts.append(b->text());
        s.buttonTexts.sort();
        // A box may have no default button, in which case the pointer is null and the recorded
        // text stays empty.
        if (box->defaultButton())
            s.defaultButton = box->defaultButton()->text();
        // Stored before act runs: act normally closes the box, so its contents have to be copied
        // out by then.
        seen = s;
        act(*box);
    });
    // Must precede message(), which would otherwise wait for a click that nobody makes.
    poll.start();
    dbui::QtDialogs qt;
    answer = qt.message(kind, text, buttons, caption);
    return seen;
}

// Returns an action that clicks the button whose visible text matches exactly. The text is
// captured by value because the action runs later, when the argument may be gone.
std::function<void(QMessageBox&)> clickButton(const QString& text)
{
    return [text](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == text) {
                b->click();
                // Leaves at once, since the click ends the box and the remaining buttons should
                // not be touched any more.
                return;
            }
        }
        // Marks the test as failed without ending it; closing the box afterwards is what lets the
        // blocked message() call return.
        ADD_FAILURE() << "no button " << text.toStdString();
        box.close();
    };
}

// Closes the box by keyboard, so the answer depends on which button the box treats as its escape
// button, not on a button chosen by the test.
std::function<void(QMessageBox&)> pressEscape()
{
    return [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
}

// One row is the input to message(), the user's reaction and the complete expected picture. An
// empty caption or button list is itself an input, which tests the defaults.
struct BoxCase {
    const char* label;
    MessageKind kind;
    QList<Button> buttons;
    QString caption;
    std::function<void(QMessageBox&)> act;
    QMessageBox::Icon expectedIcon;
    QString expectedTitle;
    QStringList expectedButtonTexts; // sorted
    QString expectedDefault;
    Button expectedAnswer;
};

class QtMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QtMessageBox, ShowsGermanButtonsAndAnswersTheChosenOne)
{
    const BoxCase& c = GetParam();
    const QString text = QStringLiteral("Möchten Sie den markierten Datensatz wirklich löschen");

    // Starts as Ok merely to have a value; showAndAct overwrites it with the result of message().
    Button answer = Button::Ok;
    const auto seen = showAndAct(c.kind, text, c.buttons, c.caption, c.act, answer);

    // Must be fatal, as the lines below dereference the optional.
    ASSERT_TRUE(seen.has_value()) << "no message box appeared";
    EXPECT_EQ(seen->title, c.expectedTitle);
    EXPECT_EQ(seen->text, text);
    EXPECT_EQ(seen->icon, c.expectedIcon);
    EXPECT_EQ(seen->buttonTexts, c.expectedButtonTexts);
    EXPECT_EQ(seen->defaultButton, c.expectedDefault);
    EXPECT_EQ(answer, c.expectedAnswer);
}

// The German labels are written out here instead of being taken from the dialogs code, so a
// changed label makes the cases fail.
const QString kOk = QStringLiteral("OK");
const QString kJa = QStringLiteral("Ja");
const QString kNein = QStringLiteral("Nein");
const QString kAbbrechen = QStringLiteral("Abbrechen");
const QString kTalven = QStringLiteral("TALVEN Maschinenpark");

// Without buttons the box gets OK, and without a caption the program's title. Escape answers Ok
// when that is the sole button, No for Yes and No, and Cancel as soon as Cancel is offered. The
// default is the first button passed in, not the first on screen: {No, Yes} makes Nein the default
// although the sorted labels are still Ja, Nein. That last case clicks Ja, so the answer is also
// shown to follow the click and not the default.
INSTANTIATE_TEST_SUITE_P(Cases, QtMessageBox,
                         ::testing::Values(BoxCase{"ErrorOk",
                                                   MessageKind::Error,
                                                   {Button::Ok},
                                                   {},
                                                   clickButton(kOk),
                                                   QMessageBox::Critical,
                                                   kTalven,
                                                   {kOk},
                                                   kOk,
                                                   Button::Ok},
                                           BoxCase{"InformationWithoutButtonsHasOk",
                                                   MessageKind::Information,
                                                   {},
                                                   {},
                                                   clickButton(kOk),
                                                   QMessageBox::Information,
                                                   kTalven,
                                                   {kOk},
                                                   kOk,
                                                   Button::Ok},
                                           BoxCase{"WarningOwnCaptionEscapeIsOk",
                                                   MessageKind::Warning,
                                                   {Button::Ok},
                                                   QStringLiteral("Achtung"),
                                                   pressEscape(),
                                                   QMessageBox::Warning,
                                                   QStringLiteral("Achtung"),
                                                   {kOk},
                                                   kOk,
                                                   Button::Ok},
                                           BoxCase{"ConfirmationYes",
                                                   MessageKind::Confirmation,
                                                   {Button::Yes, Button::No},
                                                   {},
                                                   clickButton(kJa),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kJa, kNein},
                                                   kJa,
                                                   Button::Yes},
                                           BoxCase{"ConfirmationNo",
                                                   MessageKind::Confirmation,
                                                   {Button::Yes, Button::No},
                                                   {},
                                                   clickButton(kNein),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kJa, kNein},
                                                   kJa,
                                                   Button::No},
                                           BoxCase{"ConfirmationEscapeIsNo",
                                                   MessageKind::Confirmation,
                                                   {Button::Yes, Button::No},
                                                   {},
                                                   pressEscape(),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kJa, kNein},
                                                   kJa,
                                                   Button::No},
                                           BoxCase{"ConfirmationCancel",
                                                   MessageKind::Confirmation,
                                                   {Button::Yes, Button::No, Button::Cancel},
                                                   {},
                                                   clickButton(kAbbrechen),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kAbbrechen, kJa, kNein},
                                                   kJa,
                                                   Button::Cancel},
                                           BoxCase{"ConfirmationEscapeIsCancel",
                                                   MessageKind::Confirmation,
                                                   {Button::Yes, Button::No, Button::Cancel},
                                                   {},
                                                   pressEscape(),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kAbbrechen, kJa, kNein},
                                                   kJa,
                                                   Button::Cancel},
                                           BoxCase{"DefaultFollowsFirstButton",
                                                   MessageKind::Confirmation,
                                                   {Button::No, Button::Yes},
                                                   {},
                                                   clickButton(kJa),
                                                   QMessageBox::Question,
                                                   kTalven,
                                                   {kJa, kNein},
                                                   kNein,
                                                   Button::Yes}),
                         [](const auto& info) { return std::string(info.param.label); });

// Passing null does not leave the program without dialogs but brings back the Qt implementation.
// It is also needed for cleanup here: scripted is a local object, and the global pointer must not
// outlive it. The cast checks the type of the restored object, not which instance it is.
TEST(Dialogs, SetDialogsNullptrRestoresTheQtImplementation)
{
    dbui::ScriptedDialogs scripted;
    dbui::setDialogs(&scripted);
    EXPECT_EQ(&dbui::dialogs(), &scripted);
    dbui::setDialogs(nullptr);
    EXPECT_NE(dynamic_cast<dbui::QtDialogs*>(&dbui::dialogs()), nullptr);
}

// Umlauts, a tab and a line feed must come back unchanged; unlike the text of a message box,
// clipboard text is expected to pass through without conversion.
TEST(Dialogs, QtClipboardRoundTripsUnicode)
{
    dbui::QtDialogs qt;
    const QString text = QStringLiteral("TÜV-Termin\t31.12.2024\nÄußeres");
    qt.setClipboardText(text);
    EXPECT_EQ(qt.clipboardText(), text);
}

} // namespace

// Each carriage return becomes one line feed. The pair between Zeile 2 and Zeile 4 therefore gives
// two line feeds and keeps the empty line instead of merging into a single break.
TEST(Dialogs, CarriageReturnsInATextBreakItsLines)
{
    Button answer = Button::Ok;
    const auto seen =
        showAndAct(MessageKind::Warning, QStringLiteral("Zeile 1\rZeile 2\r\rZeile 4"),
                   {Button::Ok}, {}, clickButton(kOk), answer);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->text, QStringLiteral("Zeile 1\nZeile 2\n\nZeile 4"));
}
