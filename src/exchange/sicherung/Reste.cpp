#include "exchange/sicherung/Datensicherung.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

QByteArray lesen(const char* datei)
{
    QFile f(QString::fromLatin1(datei));
    return f.open(QIODevice::ReadOnly) ? f.read(64 * 1024) : QByteArray();
}

// When this process started, in ms since the epoch: the kernel's boot time (/proc/stat) plus
// the start of the process after boot (field 22 of /proc/self/stat, in clock ticks). None
// when the kernel does not tell; then nothing counts as left over.
std::optional<qint64> prozessStart()
{
    static const std::optional<qint64> start = []() -> std::optional<qint64> {
        const QByteArray stat = lesen("/proc/self/stat");
        // the program's name in parentheses may hold spaces and parentheses itself
        const qsizetype klammer = stat.lastIndexOf(')');
        if (klammer < 0)
            return std::nullopt;
        const QList<QByteArray> felder = stat.mid(klammer + 2).split(' ');
        // felder[0] is field 3 (the state), so field 22 is felder[19]
        bool ok = false;
        const qint64 ticks = felder.size() > 19 ? felder[19].toLongLong(&ok) : 0;
        const long jeSekunde = ::sysconf(_SC_CLK_TCK);
        if (!ok || jeSekunde <= 0)
            return std::nullopt;
        for (const QByteArray& zeile : lesen("/proc/stat").split('\n'))
            if (zeile.startsWith("btime ")) {
                const qint64 boot = zeile.mid(6).trimmed().toLongLong(&ok);
                if (ok)
                    return boot * 1000 + ticks * 1000 / jeSekunde;
            }
        return std::nullopt;
    }();
    return start;
}

} // namespace

void resteEntfernen(const QString& ordner)
{
    const std::optional<qint64> start = prozessStart();
    if (!start || ordner.isEmpty())
        return;
    // the boot time is whole seconds: a file of the first moments of this process stays
    const qint64 grenze = *start - 2000;
    // the names QTemporaryFile and QTemporaryDir make of our templates
    static const QRegularExpression tempDatei(
        u"^\\.(?:Kestrova_|kestrova-wiederherstellung-)[A-Za-z0-9]{6}\\.tmp(?:-journal|-wal|-shm)?$"_s);
    static const QRegularExpression tempOrdner(u"^kestrova-pruefung-[A-Za-z0-9]{6}$"_s);
    const QFileInfoList eintraege = QDir(ordner).entryInfoList(
        {u".Kestrova_*.tmp*"_s, u".kestrova-wiederherstellung-*.tmp*"_s, u"kestrova-pruefung-*"_s},
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : eintraege) {
        if (info.lastModified().toMSecsSinceEpoch() >= grenze)
            continue;
        if (info.isFile() && tempDatei.match(info.fileName()).hasMatch())
            QFile::remove(info.absoluteFilePath());
        else if (info.isDir() && info.ownerId() == ::getuid() &&
                 tempOrdner.match(info.fileName()).hasMatch())
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

} // namespace exchange
