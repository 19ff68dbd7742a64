#pragma once

#include "util/TempDataDir.h"

#include <QString>

namespace testutil {

// A temporary installation ready for the program: the data directory of TempDataDir,
// both aliases (Kestrova, KestrovaPriv) registered on it, and the working directory moved
// into the installation, as the program is started there.
//
//   testutil::Installation install;   // cwd = install.dir(), aliases on install.dataDir()
//   ...                               // create the data module or the program
//                                     // destroy them before install goes out of scope
//
// On destruction the idle database connections are closed and the working directory is
// restored.
class Installation : public TempDataDir {
public:
    Installation();
    ~Installation();

private:
    QString m_previousDir;
};

} // namespace testutil
