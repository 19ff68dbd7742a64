/*
 * Moves the process into a temporary installation; the destructor closes the connections while the
 * TempDataDir base still exists.
 */
#include "util/Installation.h"

#include "engine/Session.h"

#include <QDir>

namespace testutil {

Installation::Installation() : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(dir());
    registerAliases({QStringLiteral("Kestrova"), QStringLiteral("KestrovaPriv")});
}

Installation::~Installation()
{
    engine::Session::defaultSession().closeDatabases();
    QDir::setCurrent(m_previousDir);
}

} // namespace testutil
