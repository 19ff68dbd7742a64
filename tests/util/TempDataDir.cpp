#include "util/TempDataDir.h"

#include "engine/Session.h"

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

void TempDataDir::registerAliases(const QStringList& aliases) const
{
    engine::Session& session = engine::Session::defaultSession();
    session.closeDatabases();
    session.reload();
    for (const QString& alias : aliases)
        session.addStandardAlias(alias, dataDir());
    session.saveConfigFile();
}

} // namespace testutil
