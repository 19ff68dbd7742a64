// The limits kestrova-pxread puts on itself, tried in a child process of the test: a process
// that computes past its CPU time ends with the helper's own exit code (which the program
// turns into a German message), and one that asks for too much memory gets none.

#include "exchange/paradox/HelferGrenzen.h"
#include "exchange/paradox/Strom.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace pxgrenzen = exchange::pxgrenzen;

namespace {

// Runs `koerper` in a child and returns the status waitpid() reports; the child ends with
// _exit(0) after the body unless the body ends it first.
int imKind(const std::function<void()>& koerper)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        koerper();
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

double rechenSekunden()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr int gesetzScheitert = 90;

TEST(HelferGrenzenTest, AufgebrauchteRechenzeitEndetMitDemCodeDesHelfers)
{
    const int status = imKind([] {
        if (!pxgrenzen::setzen(1, 3, 0))
            _exit(gesetzScheitert);
        // computes in circles, as pxlib does on a chain that loops
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), exchange::pxstrom::exitRechenzeit);
}

TEST(HelferGrenzenTest, NachDemOeffnenGiltDasGroessereBudget)
{
    const int status = imKind([] {
        if (!pxgrenzen::setzen(1, 4, 0) || !pxgrenzen::rechenzeitSetzen(3))
            _exit(gesetzScheitert);
        // longer than the limit for opening, shorter than the raised one
        const double anfang = rechenSekunden();
        volatile unsigned long n = 0;
        while (rechenSekunden() - anfang < 1.5)
            n = n + 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HelferGrenzenTest, MehrSpeicherAlsErlaubtWirdVerweigert)
{
    if (!pxgrenzen::mitSpeichergrenze())
        GTEST_SKIP() << "a sanitizer build sets no memory limit";
    const auto versuchen = [](qint64 grenze) {
        return imKind([grenze] {
            if (!pxgrenzen::setzen(10, 12, grenze))
                _exit(gesetzScheitert);
            try {
                // asked for, not touched: the limit refuses the mapping itself
                char* volatile viel = new char[std::size_t(512) << 20];
                delete[] viel;
            } catch (const std::bad_alloc&) {
                _exit(exchange::pxstrom::exitSpeicher);
            }
        });
    };
    const int begrenzt = versuchen(qint64(128) << 20);
    ASSERT_TRUE(WIFEXITED(begrenzt)) << "status " << begrenzt;
    EXPECT_EQ(WEXITSTATUS(begrenzt), exchange::pxstrom::exitSpeicher);
    // the helper's own limit leaves room for it
    const int genug = versuchen(pxgrenzen::speicherBytes);
    ASSERT_TRUE(WIFEXITED(genug)) << "status " << genug;
    EXPECT_EQ(WEXITSTATUS(genug), 0);
}

TEST(HelferGrenzenTest, RechenzeitWaechstMitDerDateiUndHatEineObergrenze)
{
    const qint64 mb = qint64(1) << 20;
    EXPECT_GT(pxgrenzen::rechenzeitFuer(0), pxgrenzen::oeffnenSekunden);
    EXPECT_GT(pxgrenzen::rechenzeitFuer(400 * mb), pxgrenzen::rechenzeitFuer(4 * mb));
    EXPECT_EQ(pxgrenzen::rechenzeitFuer(-5), pxgrenzen::rechenzeitFuer(0));
    EXPECT_EQ(pxgrenzen::rechenzeitFuer(qint64(1) << 50), pxgrenzen::hoechstensSekunden);
    EXPECT_GT(pxgrenzen::hartSekunden, pxgrenzen::hoechstensSekunden);
}

} // namespace
