#include "exchange/export/Zieldatei.h"

#include "engine/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace exchange::ausgabe {

qint64 zeilenLesen(engine::Table& tabelle, const QString& datei,
                   const std::function<bool(const QVariant* zeile)>& zeile)
{
    try {
        return tabelle.walkStoredRows(zeile);
    } catch (const Dateifehler&) {
        throw; // names the file already
    } catch (const engine::DatabaseError& e) {
        schreibfehler(datei, e.message());
    }
}

namespace {

QString nativ(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

// Less than this left on the disk after a failed write: it was the room that ran out.
constexpr qint64 fastVoll = qint64(1) << 20;

} // namespace

void schreibfehler(const QString& datei, const QString& grund)
{
    throw Dateifehler(
        u"Die Datei „%1“ konnte nicht geschrieben werden: %2"_s.arg(nativ(datei), grund));
}

QString schreibgrund(const QString& datei, const QString& sonst)
{
    const QFileInfo info(datei);
    const QFileInfo ordner(info.absolutePath());
    if (!ordner.exists())
        return u"Den Ordner „%1“ gibt es nicht."_s.arg(nativ(ordner.absoluteFilePath()));
    if (!ordner.isDir())
        return u"„%1“ ist kein Ordner."_s.arg(nativ(ordner.absoluteFilePath()));
    if (info.isDir())
        return u"Unter diesem Namen gibt es einen Ordner."_s;
    if (!ordner.isWritable())
        return u"Im Ordner „%1“ dürfen keine Dateien angelegt werden."_s.arg(
            nativ(ordner.absoluteFilePath()));
    if (info.exists() && !info.isWritable())
        return u"Die Datei ist schreibgeschützt."_s;
    const QStorageInfo platte(ordner.absoluteFilePath());
    if (platte.isValid() && platte.bytesAvailable() >= 0 && platte.bytesAvailable() < fastVoll)
        return u"Auf dem Datenträger ist kein Platz mehr."_s;
    return sonst;
}

bool speichern(const QString& datei, const std::function<bool(QIODevice& aus)>& schreiben)
{
    QSaveFile aus(datei);
    if (!aus.open(QIODevice::WriteOnly))
        schreibfehler(datei, schreibgrund(datei, aus.errorString()));
    // a throw from `schreiben` leaves through the QSaveFile's destructor, which drops the
    // temporary file
    if (!schreiben(aus)) {
        aus.cancelWriting();
        return false;
    }
    // what is still in the device's buffer is written out here; commit() does not tell
    // whether that failed (a disk that is full), and would rename a cut-off file over the old
    if (!aus.flush() || !aus.commit())
        schreibfehler(datei, schreibgrund(datei, aus.errorString()));
    return true;
}

Zwischendatei::Zwischendatei(const QString& ziel) : ziel_(ziel)
{
    // a link is followed, as an editor saving the file would
    const QFileInfo info(ziel);
    if (info.isSymLink())
        ziel_ = info.symLinkTarget();
    const QFileInfo zielInfo(ziel_);
    if (zielInfo.isDir())
        schreibfehler(ziel, u"Unter diesem Namen gibt es einen Ordner."_s);
    if (zielInfo.exists() && !zielInfo.isWritable())
        schreibfehler(ziel, u"Die Datei ist schreibgeschützt."_s);
    datei_.setFileTemplate(zielInfo.absoluteFilePath() + u".XXXXXX"_s);
    if (!datei_.open())
        schreibfehler(ziel, schreibgrund(ziel_, datei_.errorString()));
    datei_.close(); // the writer opens it by name
}

void Zwischendatei::uebernehmen()
{
    const QByteArray pfad = QFile::encodeName(datei_.fileName());
    const QByteArray ziel = QFile::encodeName(QFileInfo(ziel_).absoluteFilePath());
    auto fehler = [this](int nummer) {
        schreibfehler(ziel_, schreibgrund(ziel_, QString::fromLocal8Bit(std::strerror(nummer))));
    };
    // the data reach the disk before the name does, so a crash leaves the old file or the new
    // one, never a name on half a file
    const int fd = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int nummer = errno;
        if (fd >= 0)
            ::close(fd);
        fehler(nummer);
    }
    ::close(fd);
    // QTemporaryFile makes its file for the owner alone; the export is the user's file like any
    // other: an existing target's permissions, else those the umask gives a new file
    mode_t modus = 0;
    struct stat alt {};
    if (::stat(ziel.constData(), &alt) == 0) {
        modus = alt.st_mode & 07777;
    } else {
        const mode_t maske = ::umask(0);
        ::umask(maske);
        modus = 0666 & ~maske;
    }
    if (::chmod(pfad.constData(), modus) != 0)
        fehler(errno);
    if (std::rename(pfad.constData(), ziel.constData()) != 0)
        fehler(errno);
    datei_.setAutoRemove(false);
}

} // namespace exchange::ausgabe
