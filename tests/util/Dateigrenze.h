#pragma once

#include <csignal>
#include <sys/resource.h>

// Files may grow to `bytes` only while it lives, as on a disk that is full; a write past that
// fails (with EFBIG) instead of ending the process.
class Dateigrenze {
public:
    explicit Dateigrenze(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &alt_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit neu = alt_;
        neu.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &neu);
    }
    ~Dateigrenze()
    {
        setrlimit(RLIMIT_FSIZE, &alt_);
        std::signal(SIGXFSZ, signal_);
    }
    Dateigrenze(const Dateigrenze&) = delete;
    Dateigrenze& operator=(const Dateigrenze&) = delete;

private:
    rlimit alt_{};
    void (*signal_)(int) = SIG_DFL;
};
