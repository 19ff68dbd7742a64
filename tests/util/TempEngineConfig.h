#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testutil {

// Points the engine configuration at a file in a fresh temporary directory for
// the lifetime of the object.
//
//   {
//       testutil::TempEngineConfig config;   // KESTROVA_ENGINE_CONFIG = <tmp>/engine.ini
//       ...                                  // the engine reads and writes only there
//   }                                        // variable restored (or unset), <tmp> removed
//
// The file itself is not created; the engine writes it when it saves its
// configuration. Throws std::runtime_error when no temporary directory can be
// made, which fails the test that uses it.
class TempEngineConfig {
public:
    static constexpr const char* environmentVariable = "KESTROVA_ENGINE_CONFIG";

    TempEngineConfig();
    ~TempEngineConfig();

    TempEngineConfig(const TempEngineConfig&) = delete;
    TempEngineConfig& operator=(const TempEngineConfig&) = delete;

    // The temporary directory, without a trailing slash.
    QString dir() const;
    // <dir>/engine.ini, the value of KESTROVA_ENGINE_CONFIG while this object lives.
    QString configPath() const;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_previous; // empty when the variable was not set
};

} // namespace testutil
