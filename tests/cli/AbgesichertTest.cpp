// Every way a command can end becomes an exit code and at most one German line on the error
// output; nothing escapes as an abort.

#include "cli/Abbruch.h"
#include "engine/Errors.h"

#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

TEST(CliAbgesichert, EveryExceptionBecomesAnExitCodeAndOneGermanLine)
{
    struct Fall {
        const char* name;
        // The throwing lambdas spell out "-> int". A body that only throws would be deduced as
        // void, which does not fit a function returning int.
        std::function<int()> befehl;
        int code;
        std::string zeile; // empty: nothing on the error output
    };
    // The code of an Abbruch is its own, 5 or 4 here, and other exceptions end as 1. With the flag
    // true the message counts as said, so the code stays and the line is dropped.
    const Fall faelle[] = {
        {"done", [] { return 0; }, 0, ""},
        {"abort", [] () -> int { throw cli::Abbruch(cli::NichtGefunden, u"Die Maschine „X“ gibt es nicht."_s); },
         5, "kestrova: Die Maschine „X“ gibt es nicht.\n"},
        {"abort already said", [] () -> int { throw cli::Abbruch(cli::Gesperrt, u"gesagt"_s, true); },
         4, ""},
        {"engine", [] () -> int { throw engine::DatabaseError(u"Indexfehler"_s); }, 1,
         "kestrova: Indexfehler\n"},
        {"silent", [] () -> int { throw engine::SilentAbort(); }, 1,
         "kestrova: Der Befehl wurde abgebrochen.\n"},
        {"memory", [] () -> int { throw std::bad_alloc(); }, 1,
         "kestrova: Der Arbeitsspeicher reicht für diesen Befehl nicht aus.\n"},
        {"stray", [] () -> int { throw std::runtime_error("vector::_M_range_check"); }, 1,
         "kestrova: Unerwarteter Fehler: vector::_M_range_check\n"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The capture covers the call alone and ends before the checks, so their own failure
        // output is neither swallowed nor compared.
        testing::internal::CaptureStderr();
        const int code = cli::abgesichert(f.befehl);
        const std::string fehler = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, f.code);
        EXPECT_EQ(fehler, f.zeile);
    }
}
