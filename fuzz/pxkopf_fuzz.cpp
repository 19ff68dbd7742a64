#include "Targets.h"

#include <cstdlib>

// A finding that is no crash (an unexpected exception, a broken promise) aborts, so that
// libFuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kestrova::fuzz::fuzzParadoxKopf(data, size) != 0)
        std::abort();
    return 0;
}
