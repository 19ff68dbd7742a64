#include "util/TempDataDir.h"

#include <QDir>

#include <stdexcept>

namespace testutil {

TempDataDir::TempDataDir()
{
    if (!QDir(dir()).mkdir(QStringLiteral("Datenbk")))
        throw std::runtime_error("TempDataDir: cannot create " + dataDir().toStdString());
}

QString TempDataDir::dataDir() const
{
    return dir() + QStringLiteral("/Datenbk");
}

} // namespace testutil
