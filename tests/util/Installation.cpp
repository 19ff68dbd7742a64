#include "util/Installation.h"

#include "engine/Session.h"

#include <QDir>

namespace testutil {

Installation::Installation() : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(dir());
    engine::Session& session = engine::Session::defaultSession();
    session.closeDatabases();
    session.reload();
    for (const QString& alias : {QStringLiteral("Kestrova"), QStringLiteral("KestrovaPriv")})
        session.addStandardAlias(alias, dataDir());
    session.saveConfigFile();
}

Installation::~Installation()
{
    engine::Session::defaultSession().closeDatabases();
    QDir::setCurrent(m_previousDir);
}

} // namespace testutil
