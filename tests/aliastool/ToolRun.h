#pragma once

// TalvenBauAlias run as the installation or an administrator runs it: a separate process that
// inherits this process's environment (the engine configuration of the test among it).

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace aliastooltest {

struct ToolRun {
    int exitCode = -1; // -1: crashed or did not finish
    QString out;
    QString err;
};

inline ToolRun runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(TALVENBAUALIAS_PATH), arguments);
    tool.waitForFinished(120000);
    const bool normal =
        tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit;
    return {normal ? tool.exitCode() : -1, QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// A file's bytes as a checksum; empty when the file is not there.
inline QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace aliastooltest
