/*
 * Saves the environment variable, points it at a path in the temporary directory and puts it back
 * in the destructor.
 */
#include "util/TempEngineConfig.h"

#include <QFile>
#include <QtGlobal>

#include <stdexcept>

namespace testutil {

TempEngineConfig::TempEngineConfig()
{
    // Checked before the variable is touched: the destructor does not run after a throwing
    // constructor, so nothing would restore it.
    if (!m_dir.isValid())
        throw std::runtime_error("TempEngineConfig: cannot create a temporary directory: " +
                                 m_dir.errorString().toStdString());

    if (qEnvironmentVariableIsSet(environmentVariable))
        m_previous = qgetenv(environmentVariable);
    qputenv(environmentVariable, QFile::encodeName(configPath()));
}

TempEngineConfig::~TempEngineConfig()
{
    // This runs before m_dir is destroyed, so the variable stops naming the directory before that
    // is removed.
    if (m_previous)
        qputenv(environmentVariable, *m_previous);
    else
        qunsetenv(environmentVariable);
}

QString TempEngineConfig::dir() const
{
    return m_dir.path();
}

QString TempEngineConfig::configPath() const
{
    return m_dir.filePath(QStringLiteral("engine.ini"));
}

} // namespace testutil
