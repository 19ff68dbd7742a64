/*
 * Sets kernel limits on the calling process for CPU time, data memory and core files. setzen()
 * comes first and fixes the hard CPU limit; rechenzeitSetzen() can later move the soft limit
 * anywhere below it, for instance to the budget that rechenzeitFuer() derives from the file size.
 */
#include "exchange/paradox/HelferGrenzen.h"

#include "exchange/paradox/Strom.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_SANITIZER_SPEICHER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                  \
    __has_feature(thread_sanitizer)
#define KESTROVA_SANITIZER_SPEICHER 1
#endif
#endif

namespace exchange::pxgrenzen {

namespace {

void rechenzeitAufgebraucht(int)
{
    // _exit() may be called in a signal handler, unlike exit(), which would run cleanup code in
    // the middle of whatever was interrupted.
    _exit(pxstrom::exitRechenzeit);
}

// Never above a hard limit the process already has: it could not be raised.
bool grenze(int art, rlim_t weich, rlim_t hart)
{
    rlimit r{};
    if (::getrlimit(art, &r) != 0)
        return false;
    if (r.rlim_max != RLIM_INFINITY) {
        hart = qMin(hart, r.rlim_max);
        weich = qMin(weich, hart);
    }
    r = {weich, hart};
    return ::setrlimit(art, &r) == 0;
}

} // namespace

int rechenzeitFuer(qint64 dateiBytes)
{
    // a million cost lines (87 MB) take half a second; this allows some 40 times that
    constexpr qint64 bytesJeSekunde = qint64(8) << 20;
    // 87,000,000 bytes give 10 + 10 = 20 seconds; a negative size counts as 0.
    const qint64 sekunden = 10 + qMax<qint64>(0, dateiBytes) / bytesJeSekunde;
    return int(qMin<qint64>(sekunden, hoechstensSekunden));
}

bool mitSpeichergrenze()
{
#ifdef KESTROVA_SANITIZER_SPEICHER
    return false;
#else
    return true;
#endif
}

bool setzen(int sekunden, int hoechstens, qint64 speicher)
{
    struct sigaction sa {};
    sa.sa_handler = rechenzeitAufgebraucht;
    sigemptyset(&sa.sa_mask);
    // The handler must be in place before the limit, as SIGXCPU by default ends the process
    // without the exit code.
    bool gut = ::sigaction(SIGXCPU, &sa, nullptr) == 0;
    // `gut` stands last so that a failed step does not skip the later ones.
    gut = grenze(RLIMIT_CPU, rlim_t(sekunden), rlim_t(qMax(sekunden, hoechstens))) && gut;
    if (speicher > 0 && mitSpeichergrenze())
        gut = grenze(RLIMIT_DATA, rlim_t(speicher), rlim_t(speicher)) && gut;
    return grenze(RLIMIT_CORE, 0, 0) && gut;
}

bool rechenzeitSetzen(int sekunden)
{
    rlimit r{};
    if (::getrlimit(RLIMIT_CPU, &r) != 0)
        return false;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? rlim_t(sekunden)
                                             : qMin(rlim_t(sekunden), r.rlim_max);
    return ::setrlimit(RLIMIT_CPU, &r) == 0;
}

} // namespace exchange::pxgrenzen
