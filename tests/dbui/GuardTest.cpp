/*
 * Runs actions through dbui::guarded and slots through dbui::guard and checks what becomes of
 * exceptions thrown inside them. A SilentAbort ends the action without a box, other exceptions
 * produce one error box, and guarded reports by its return value whether the action came to its
 * end. Scripted dialogs take the place of real boxes for the length of each test, so the recorded
 * messages are the evidence. The parameterised cases cover guarded; the last test covers the
 * wrapper on live Qt signals.
 */
#include "dbui/Guard.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Errors.h"

#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace {

using dbui::Button;
using dbui::MessageKind;

// The guard catches engine errors as std::exception; a non-public base would
// let them through.
static_assert(std::is_convertible_v<engine::DatabaseError*, std::exception*>);
static_assert(std::is_convertible_v<engine::SilentAbort*, std::exception*>);

// Has no base class, so a handler for std::exception cannot catch it; it stands for thrown values
// that carry no text.
struct ThrowingType {};

struct GuardCase {
    const char* label;
    std::function<void()> throwSomething; // empty: the action ends normally
    bool expectedCompleted;
    std::optional<QString> expectedErrorText; // nullopt: no box at all
};

class Guarded : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guarded, ShowsWhatTheUserMustSeeAndNothingElse)
{
    const GuardCase& c = GetParam();
    dbui::ScopedScriptedDialogs boxes;
    // The two variables tell a run that stopped at the throw from one that was repeated or
    // resumed: the counter must be 1 in every case, and the flag is set just when nothing was
    // thrown.
    int stepsBeforeThrow = 0;
    bool reachedEnd = false;

    const bool completed = dbui::guarded([&] {
        ++stepsBeforeThrow;
        if (c.throwSomething)
            c.throwSomething();
        reachedEnd = true;
    });

    EXPECT_EQ(completed, c.expectedCompleted);
    EXPECT_EQ(stepsBeforeThrow, 1) << "the action must run exactly once";
    EXPECT_EQ(reachedEnd, c.expectedCompleted);
    if (!c.expectedErrorText) {
        EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messageTexts().join(u'|').toStdString();
        return;
    }
    // Fatal on purpose, since first() on an empty list is not allowed.
    ASSERT_EQ(boxes.messages.size(), 1);
    const auto& box = boxes.messages.first();
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_EQ(box.text, *c.expectedErrorText);
    EXPECT_EQ(box.buttons, QList<Button>{Button::Ok});
    EXPECT_EQ(box.caption, QStringLiteral("TALVEN Maschinenpark"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Guarded,
    ::testing::Values(
        GuardCase{"NothingThrown", {}, true, std::nullopt},
        GuardCase{"SilentAbortIsSilent", [] { throw engine::SilentAbort(); }, false, std::nullopt},
        GuardCase{"DatabaseErrorShowsItsText",
                  [] { throw engine::DatabaseError(QStringLiteral("Indexfehler")); }, false,
                  QStringLiteral("Indexfehler")},
        GuardCase{"DatabaseErrorKeepsUmlauts",
                  [] {
                      throw engine::DatabaseError(
                          QStringLiteral("Tabelle »KfzVar.DB« lässt sich nicht öffnen"));
                  },
                  false, QStringLiteral("Tabelle »KfzVar.DB« lässt sich nicht öffnen")},
        GuardCase{
            "StdExceptionWhatIsReadAsUtf8",
            [] { throw std::invalid_argument("Ungültiges Argument zum Codieren des Datums"); },
            false, QStringLiteral("Ungültiges Argument zum Codieren des Datums")},
        GuardCase{"NonStdExceptionIsUnknown", [] { throw ThrowingType{}; }, false,
                  QStringLiteral("Unbekannter Fehler")}),
    [](const auto& info) { return std::string(info.param.label); });

// Each wrapped handler is called twice, to show that an exception in one call neither reaches the
// emitting code nor cuts the connection.
TEST(Guard, WrappedSlotsKeepExceptionsOutOfTheEventLoopAndGetTheirArguments)
{
    dbui::ScopedScriptedDialogs boxes;

    QPushButton button;
    int clicks = 0;
    // The handler takes none of clicked(bool)'s arguments.
    QObject::connect(&button, &QPushButton::clicked, &button, dbui::guard([&] {
        ++clicks;
        throw engine::DatabaseError(QStringLiteral("Indexfehler"));
    }));

    QSpinBox spin;
    QList<int> values;
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, dbui::guard([&](int value) {
        values.append(value);
        // The value is stored before the throw, so 3 is recorded even though its call aborts, and
        // 4 still arrives afterwards.
        if (value == 3)
            throw engine::SilentAbort();
    }));

    button.click();
    button.click();
    spin.setValue(3);
    spin.setValue(4);

    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(values, (QList<int>{3, 4}));
    // Two clicks give two boxes; the aborted spin box call adds none.
    EXPECT_EQ(boxes.messageTexts(),
              QStringList({QStringLiteral("Indexfehler"), QStringLiteral("Indexfehler")}));
}

} // namespace
