#pragma once

// The bodies of the fuzz targets. Each takes the bytes libFuzzer (or the corpus replay of the
// tests) hands it and returns 0 when the parser either read them or refused them the way it
// promises (engine::DatabaseError, an error value). Anything else is a finding: another
// exception type returns 1, a broken promise about a parsed result returns 2, each with a line
// on stderr; crashes and sanitizer reports speak for themselves.

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

int fuzzFilter(const std::uint8_t* data, std::size_t size);
int fuzzValues(const std::uint8_t* data, std::size_t size);
int fuzzProject(const std::uint8_t* data, std::size_t size);
int fuzzCsv(const std::uint8_t* data, std::size_t size);
int fuzzMemo(const std::uint8_t* data, std::size_t size);
int fuzzStream(const std::uint8_t* data, std::size_t size);
int fuzzImportValues(const std::uint8_t* data, std::size_t size);
int fuzzParadoxKopf(const std::uint8_t* data, std::size_t size);

/// A target by the name of its corpus folder ("filter", "import_values"), or nullptr.
using Target = int (*)(const std::uint8_t*, std::size_t);
Target targetByName(const char* name);

} // namespace kestrova::fuzz
