#pragma once

#include "util/TempEngineConfig.h"

#include <QString>
#include <QStringList>

namespace testutil {

// A temporary installation: the engine configuration of TempEngineConfig plus
// the data directory <tmp>/Datenbk, created empty.
//
//   testutil::TempDataDir install;
//   install.dir()      // <tmp>
//   install.dataDir()  // <tmp>/Datenbk, exists
//
// Throws std::runtime_error when the folder cannot be created.
class TempDataDir : public TempEngineConfig {
public:
    TempDataDir();

    // <dir>/Datenbk, without a trailing slash.
    QString dataDir() const;

    // Registers these aliases on dataDir() in the engine session, read afresh from this
    // configuration after closing the idle connections, and saves the configuration file.
    void registerAliases(const QStringList& aliases) const;
};

} // namespace testutil
