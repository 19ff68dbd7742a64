/*
 * Checks what surrounds a navigator function: the callbacks before and after it, the route its
 * messages take, and the switches that turn it off. A function passes beforeHandle, does its work
 * and then reaches afterHandle; an exception on the way skips the rest. Messages go first to the
 * showMessage hook, which may reword them or mark them handled. Unhandled errors end in a box,
 * other messages in the panel, or in a box if there is no panel. Tests start functions by
 * execute(), trigger() or a key press, since all of these must obey the same rules.
 */
#include "NavigatorFixture.h"

#include "engine/Errors.h"

#include <QAction>
#include <QTest>

using dbui::Button;
using dbui::MessageKind;
using dbui::NavButton;

namespace {

QString nameOf(NavButton b)
{
    return dbui::navButtonName(b);
}

TEST_F(NavigatorTest, EventsRunBeforeAndAfterTheFunction)
{
    addMachines({{u"A"_s, {}}, {u"B"_s, {}}});
    QStringList log;
    // The current record is read at the moment of the call, so the log itself proves the order:
    // still on A before the move, already on B after it.
    nav->beforeHandle = [&](NavButton b, Qt::KeyboardModifiers) {
        log << u"before "_s + nameOf(b) + u" at "_s + current();
    };
    nav->afterHandle = [&](NavButton b, Qt::KeyboardModifiers) {
        log << u"after "_s + nameOf(b) + u" at "_s + current();
    };
    nav->execute(NavButton::nbNext, Qt::ShiftModifier);
    EXPECT_EQ(log, (QStringList{u"before nbNext at A"_s, u"after nbNext at B"_s}));

    Qt::KeyboardModifiers seen;
    nav->afterHandle = [&](NavButton, Qt::KeyboardModifiers m) { seen = m; };
    // The modifiers must arrive as the complete combination; a single passed flag would fail the
    // comparison.
    nav->execute(NavButton::nbPrior, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(seen, Qt::ShiftModifier | Qt::ControlModifier);
}

// Refused in the before-event: the function does not run and nobody is asked anything.
class Refused : public NavigatorTest, public ::testing::WithParamInterface<NavButton> {};

TEST_P(Refused, SilentAbortInTheBeforeEventStopsTheFunction)
{
    addMachines({{u"A"_s, {}}, {u"B"_s, {}}});
    bool after = false;
    // SilentAbort ends the function without reaching the caller of trigger() and without a
    // message, unlike the engine's other errors tested below.
    nav->beforeHandle = [](NavButton, Qt::KeyboardModifiers) { throw engine::SilentAbort(); };
    nav->afterHandle = [&](NavButton, Qt::KeyboardModifiers) { after = true; };
    boxes.queueAnswer(Button::Yes); // a delete would find its answer
    trigger(GetParam());
    EXPECT_FALSE(after);
    EXPECT_TRUE(boxes.messages.isEmpty());
    // These three checks together cover the listed functions: a delete or duplicate would change
    // the list, a move the current record, an insert the table state.
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(current(), u"A"_s);
    EXPECT_EQ(table().state(), engine::TableState::Browse);
}

// The function names serve as test names, for example nbDelete.
INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values(NavButton::nbNext, NavButton::nbLast,
                                           NavButton::nbDelete, NavButton::nbInsert,
                                           NavButton::nbDupRecord),
                         [](const auto& info) { return nameOf(info.param).toStdString(); });

// A duplicate key on post: the engine says "Indexfehler", the hook may reword or show it.
struct ErrorCase {
    const char* label;
    bool hook;
    const char* rewordTo; // "" keeps the text
    // What the hook reports back: true means it dealt with the message itself, so no box may
    // follow.
    bool handled;
    QStringList expectedBoxes;
};

class ErrorMessages : public NavigatorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMessages, GoThroughTheHookThenToTheErrorBox)
{
    const ErrorCase& c = GetParam();
    addMachines({{u"A"_s, {}}});
    QList<std::pair<QString, MessageKind>> hooked;
    if (c.hook)
        nav->showMessage = [&](QString& text, MessageKind kind, bool& handled) {
            // The original text is recorded before the hook replaces it. As text and handled are
            // references, the assignments below are what the navigator goes on with.
            hooked.append({text, kind});
            if (const QString to = QString::fromUtf8(c.rewordTo); !to.isEmpty())
                text = to;
            handled = c.handled;
        };
    trigger(NavButton::nbInsert);
    // "A" is already taken, so the insert itself succeeds and only the post fails on the key.
    table().fieldByName(u"Nr"_s)->setAsString(u"A"_s);
    bool after = false;
    // Set after the insert was triggered, so that only the post could raise the flag.
    nav->afterHandle = [&](NavButton, Qt::KeyboardModifiers) { after = true; };
    trigger(NavButton::nbPost);

    if (c.hook) {
        ASSERT_EQ(hooked.size(), 1);
        EXPECT_EQ(hooked[0].first, u"Indexfehler"_s);
        EXPECT_EQ(hooked[0].second, MessageKind::Error);
    }
    EXPECT_EQ(boxes.messageTexts(), c.expectedBoxes);
    // In the handled case there are no boxes, and the loop checks nothing.
    for (const auto& box : std::as_const(boxes.messages))
        EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_TRUE(messages->text().isEmpty()) << "errors never go to the message panel";
    EXPECT_FALSE(after) << "the function did not run to its end";
    EXPECT_EQ(table().state(), engine::TableState::Insert) << "the new record stays pending";
}

// The three outcomes: no hook leaves the engine's text in the box, a handling hook suppresses the
// box, and a rewording hook that does not claim the message changes the box text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMessages,
    ::testing::Values(ErrorCase{"NoHook", false, "", false, {u"Indexfehler"_s}},
                      ErrorCase{"HandledByTheHook", true, "", true, {}},
                      ErrorCase{"Reworded",
                                true,
                                "Diese Nummer gibt es schon",
                                false,
                                {u"Diese Nummer gibt es schon"_s}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, OtherMessagesGoToThePanelOrTheHook)
{
    addMachines({{u"A"_s, u"Bagger"_s}});
    // The only machine is a "Bagger", so the search for "Kran" must fail. That counts as
    // information, not as an error.
    nav->search({u"Name"_s, u"Kran"_s, true, true});
    EXPECT_EQ(messages->text(), u"Kein Datensatz gefunden"_s);
    EXPECT_TRUE(boxes.messages.isEmpty());

    trigger(NavButton::nbNext); // every function starts with an empty panel
    EXPECT_TRUE(messages->text().isEmpty());

    QList<MessageKind> kinds;
    nav->showMessage = [&](QString&, MessageKind kind, bool& handled) {
        kinds << kind;
        handled = true;
    };
    nav->search({u"Name"_s, u"Kran"_s, true, true});
    EXPECT_EQ(kinds, QList<MessageKind>{MessageKind::Information});
    // The panel was emptied by nbNext just before, so text here could only come from a message the
    // hook had already handled.
    EXPECT_TRUE(messages->text().isEmpty());

    // without a panel the user still learns it
    nav->showMessage = nullptr;
    // With both the hook and the label gone, the box is the last way left, even for mere
    // information.
    nav->setMessageLabel(nullptr);
    nav->search({u"Name"_s, u"Kran"_s, true, true});
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(boxes.messages[0].text, u"Kein Datensatz gefunden"_s);
}

TEST_F(NavigatorTest, ADisabledFunctionDoesNothing)
{
    addMachines({{u"A"_s, {}}, {u"B"_s, {}}});
    showWindow();
    editNr->setFocus();
    int events = 0;
    nav->beforeHandle = [&](NavButton, Qt::KeyboardModifiers) { ++events; };
    nav->setFunctionEnabled(NavButton::nbNext, false);
    EXPECT_FALSE(nav->isFunctionEnabled(NavButton::nbNext));
    // The switch also reaches the action, so whatever is bound to it is disabled along with the
    // function.
    EXPECT_FALSE(nav->action(NavButton::nbNext)->isEnabled());

    press(Qt::Key_PageDown);
    // execute() is called directly as well, because it does not go through the disabled action.
    // Neither way may run the before-event.
    nav->execute(NavButton::nbNext);
    EXPECT_EQ(current(), u"A"_s);
    EXPECT_EQ(events, 0);

    press(Qt::Key_PageDown, Qt::ControlModifier); // the others still work
    EXPECT_EQ(current(), u"B"_s);
    EXPECT_EQ(events, 1);

    nav->setFunctionEnabled(NavButton::nbNext, true);
    press(Qt::Key_PageUp);
    EXPECT_EQ(current(), u"A"_s);
    press(Qt::Key_PageDown);
    EXPECT_EQ(current(), u"B"_s);
}

TEST_F(NavigatorTest, ADisabledBarIgnoresItsShortcuts)
{
    // Three records are needed: from B, a jump to the last record would land on C and be noticed.
    addMachines({{u"A"_s, {}}, {u"B"_s, {}}, {u"C"_s, {}}});
    showWindow();
    editNr->setFocus();
    // Switched off before the bar is, to show that enabling the bar later does not turn on a
    // function disabled separately.
    nav->setFunctionEnabled(NavButton::nbLast, false);
    nav->setBarEnabled(false);
    EXPECT_FALSE(bar->isEnabled());
    for (NavButton b : dbui::allNavButtons())
        EXPECT_FALSE(nav->action(b)->isEnabled()) << nameOf(b).toStdString();

    press(Qt::Key_PageDown);
    press(Qt::Key_Insert);
    press(Qt::Key_F7);
    EXPECT_EQ(current(), u"A"_s);
    EXPECT_EQ(table().state(), engine::TableState::Browse);

    nav->setBarEnabled(true);
    EXPECT_TRUE(bar->isEnabled());
    press(Qt::Key_PageDown);
    EXPECT_EQ(current(), u"B"_s);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(current(), u"B"_s) << "switched off on its own, it stays off";
}

} // namespace
