/*
 * Builds the data folder inside the temporary directory that the base class has already made, and
 * puts aliases on it or on the test server.
 */
#include "util/TempDataDir.h"

#include "engine/Session.h"
#include "util/TestServer.h"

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
    // Connections are closed and the configuration read again first, so the aliases below are
    // added to this installation's settings.
    session.closeDatabases();
    session.reload();
    // the server run keeps the user's private alias in the folder, as an office would
    const bool server = TestServer::wanted();
    // The reset empties the one database that all server aliases share, so it runs once, ahead of
    // the loop; each further registerAliases call empties it again.
    if (server)
        TestServer::reset();
    for (const QString& alias : aliases) {
        if (server && alias.compare(QStringLiteral("KestrovaPriv"), Qt::CaseInsensitive) != 0)
            session.addServerAlias(alias, TestServer::address(), dataDir());
        else
            session.addStandardAlias(alias, dataDir());
    }
    session.saveConfigFile();
}

} // namespace testutil
