/*
 * Finds a fuzz target by an exact, case-sensitive comparison with a fixed table. A new target can
 * be found by name only once it has a row there; the name must not be null.
 */
#include "Targets.h"

#include <cstring>

namespace kestrova::fuzz {

Target targetByName(const char* name)
{
    static const struct {
        const char* name;
        Target target;
    } ziele[] = {
        {"filter", fuzzFilter},
        {"values", fuzzValues},
        {"project", fuzzProject},
        {"csv", fuzzCsv},
        {"memo", fuzzMemo},
        {"stream", fuzzStream},
        {"import_values", fuzzImportValues},
        {"pxkopf", fuzzParadoxKopf},
    };
    for (const auto& z : ziele)
        if (std::strcmp(z.name, name) == 0)
            return z.target;
    return nullptr;
}

} // namespace kestrova::fuzz
