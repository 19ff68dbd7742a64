/*
 * Checks at start whether the SQLite data file can be used, and helps to replace a damaged one by
 * a backup. datendateiPruefen() goes from cheap looks to costlier ones and returns the first
 * finding; a default Startbefund means there is none. vollpruefungNoetig() tells from marker files
 * whether a page check is due, and Vollpruefung runs one that abbrechen() can stop while it works,
 * with a mutex around the state they share. For a repair, letzteGuteSicherung() picks a backup
 * that passes its check and beschaedigteDateiErsetzen() puts the given backup in place without
 * checking it itself.
 */
#include "exchange/sicherung/Startpruefung.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

Startbefund befund(Dateibefund art, const QString& text)
{
    return {art, text};
}

} // namespace

// The order matters: rights and space need no look into the file, the header shows a cut-off copy
// before SQLite opens it, and the connection that may write comes last, after the reading one has
// found nothing.
Startbefund datendateiPruefen(const QString& datei, const Startpruefoptionen& optionen)
{
    const QFileInfo info(datei);
    // A file that does not exist is no finding and gives the same answer as a sound one.
    if (!info.exists())
        return {};
    const QString name = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString verzeichnis = info.absolutePath();

    // the owner's write bit too: an administrator's session may write where the file says no
    const QFileInfo ordner(verzeichnis);
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner) ||
        !ordner.isWritable() || !(ordner.permissions() & QFileDevice::WriteOwner))
        return befund(Dateibefund::Schreibgeschuetzt,
                      u"Die Datendatei „%1“ oder ihr Verzeichnis ist schreibgeschützt; so kann "
                      "das Programm keine Änderung speichern. Bitte geben Sie beide zum "
                      "Schreiben frei und starten Sie das Programm erneut."_s.arg(name));

    // The caller may supply its own measure. A negative value means the free space is unknown, as
    // QStorageInfo reports for a volume it cannot read, and skips this test.
    const qint64 frei = optionen.freierPlatz ? optionen.freierPlatz(verzeichnis)
                                             : QStorageInfo(verzeichnis).bytesAvailable();
    if (frei >= 0 && frei < optionen.mindestensFrei)
        return befund(Dateibefund::DatentraegerVoll,
                      u"Auf dem Datenträger der Datendatei „%1“ ist nur noch %2 frei; damit "
                      "lassen sich Änderungen nicht sicher speichern. Bitte schaffen Sie Platz "
                      "und starten Sie das Programm erneut."_s.arg(
                          name, QLocale(QLocale::German).formattedDataSize(frei)));

    const QString gesperrt =
        u"Die Datendatei „%1“ wird gerade von einem anderen Programm benutzt und ist gesperrt. "
        "Bitte beenden Sie das andere Programm und starten Sie dieses erneut."_s.arg(name);
    if (info.size() == 0)
        return {}; // a new installation's empty file: the program makes its tables
    const QString keineDatenbank =
        u"Die Datei „%1“ ist keine Datenbank dieses Programms."_s.arg(name);
    {
        // The header alone (the first 100 bytes) says whether this is a SQLite file and how
        // long it must be: a copy cut off in the middle is shorter.
        QFile kopfDatei(info.absoluteFilePath());
        if (!kopfDatei.open(QIODevice::ReadOnly))
            return befund(Dateibefund::KeineDatenbank,
                          u"Die Datendatei „%1“ lässt sich nicht öffnen (%2)."_s.arg(
                              name, kopfDatei.errorString()));
        const QByteArray kopf = kopfDatei.read(100);
        // The length 16 is given because the signature includes its closing zero byte, which a
        // plain C string would lose.
        if (kopf.size() < 100 || !kopf.startsWith(QByteArray("SQLite format 3\0", 16)))
            return befund(Dateibefund::KeineDatenbank, keineDatenbank);
        // Reads an unsigned number with the highest byte first, as the SQLite header stores it:
        // the bytes 0x10 0x00 give 4096. Without the cast to quint8, bytes from 0x80 up could
        // count as negative.
        const auto zahl = [&kopf](int stelle, int laenge) {
            quint64 wert = 0;
            for (int i = 0; i < laenge; ++i)
                wert = (wert << 8) | quint8(kopf[stelle + i]);
            return wert;
        };
        // Two bytes cannot hold 65536, so the format writes 1 for that page size.
        const quint64 seitengroesse = zahl(16, 2) == 1 ? 65536 : zahl(16, 2);
        // the page count in the header counts only when the file's last writer set it (the
        // change counter equals "version valid for")
        const quint64 seiten = zahl(24, 4) == zahl(92, 4) ? zahl(28, 4) : 0;
        // Ten pages of 4096 bytes need 40960, so a file of 30000 is reported; a longer file
        // passes. With an unknown page count (0) the test cannot strike, and a page size below
        // 512, which the format does not allow, is left for SQLite to judge.
        if (seitengroesse >= 512 && quint64(info.size()) < seiten * seitengroesse)
            return befund(
                Dateibefund::Beschaedigt,
                u"Die Datendatei „%1“ ist beschädigt (sie ist kürzer, als ihr Inhalt verlangt: "
                "%2 statt %3 Bytes)."_s.arg(name, QString::number(info.size()),
                                             QString::number(seiten * seitengroesse)));
    }
    {
        // read-only: a damaged file must not be touched
        detail::SqliteVerbindung lesen;
        if (const QString f =
                lesen.oeffnen(QFile::encodeName(info.absoluteFilePath()), SQLITE_OPEN_READONLY);
            !f.isEmpty())
            return befund(Dateibefund::KeineDatenbank,
                          u"Die Datendatei „%1“ lässt sich nicht öffnen (%2)."_s.arg(name, f));
        // SQLite retries for up to this many milliseconds when another program holds a lock, and
        // only then reports busy.
        sqlite3_busy_timeout(lesen.handle(), optionen.sperrWarteMs);
        // The low byte is the primary result code; extended codes add detail above it, so 261
        // still counts as SQLITE_BUSY (5). Whatever is neither a foreign file nor a lock is
        // reported as damage.
        auto fehlerBefund = [&](int code, const QString& fehler) {
            switch (code & 0xff) {
            case SQLITE_NOTADB:
                return befund(Dateibefund::KeineDatenbank, keineDatenbank);
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return befund(Dateibefund::Gesperrt, gesperrt);
            default:
                return befund(Dateibefund::Beschaedigt,
                              u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(name, fehler));
            }
        };
        int code = SQLITE_OK;
        QString fehler;
        // SQLite reads the file only with the first query, so an unreadable header or a lock shows
        // here and not when opening.
        const QStringList tabellen = detail::ersteSpalte(
            lesen.handle(), "SELECT lower(name) FROM sqlite_master WHERE type = 'table'", code,
            fehler);
        if (code != SQLITE_OK)
            return fehlerBefund(code, fehler);
        // A database without tables passes, as an empty file does; one with tables but without
        // kfzstamm belongs to another program.
        if (!tabellen.isEmpty() && !tabellen.contains(u"kfzstamm"_s))
            return befund(Dateibefund::KeineDatenbank, keineDatenbank);
        if (optionen.vollstaendig) {
            const QStringList ergebnis =
                detail::ersteSpalte(lesen.handle(), "PRAGMA quick_check(3)", code, fehler);
            if (code != SQLITE_OK)
                return fehlerBefund(code, fehler);
            // A sound file gives exactly one row, "ok"; otherwise the rows are the problems found,
            // at most three, and go into the message.
            if (ergebnis != QStringList{u"ok"_s})
                return befund(Dateibefund::Beschaedigt,
                              u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(
                                  name, ergebnis.join(u"; "_s)));
        }
    }

    // A sound file: can this program get the write lock within a few seconds?
    detail::SqliteVerbindung schreiben;
    if (const QString f =
            schreiben.oeffnen(QFile::encodeName(info.absoluteFilePath()), SQLITE_OPEN_READWRITE);
        !f.isEmpty())
        return befund(
            Dateibefund::Schreibgeschuetzt,
            u"Die Datendatei „%1“ lässt sich nicht zum Schreiben öffnen (%2)."_s.arg(name, f));
    sqlite3_busy_timeout(schreiben.handle(), optionen.sperrWarteMs);
    // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN would wait until the first
    // write and prove nothing. The rollback gives the lock back, and nothing in the file has
    // changed.
    const int rc = sqlite3_exec(schreiben.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        schreiben.ausfuehren("ROLLBACK");
        return {};
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return befund(Dateibefund::Gesperrt, gesperrt);
    if ((rc & 0xff) == SQLITE_READONLY)
        return befund(Dateibefund::Schreibgeschuetzt,
                      u"Die Datendatei „%1“ ist schreibgeschützt (%2)."_s.arg(
                          name, schreiben.letzterFehler()));
    return befund(Dateibefund::Beschaedigt,
                  u"Die Datendatei „%1“ lässt sich nicht benutzen (%2)."_s.arg(
                      name, schreiben.letzterFehler()));
}

QString laufMarke(const QString& datei)
{
    return datei + u".laeuft"_s;
}

// Either marker is enough, and only its existence counts, not what it holds.
bool vollpruefungNoetig(const QString& datei)
{
    return QFileInfo::exists(laufMarke(datei)) ||
           QFileInfo::exists(engine::Database::vollpruefungsMarke(datei));
}

// `sperre` guards `verbindung` and `abgebrochen`, which ausfuehren() and abbrechen() both use;
// `datei` is set in the constructor and only read afterwards. The connection is borrowed: its
// owner is the local object in ausfuehren().
struct Vollpruefung::Zustand {
    QString datei;
    QMutex sperre;
    sqlite3* verbindung = nullptr; // while the check runs
    bool abgebrochen = false;
};

Vollpruefung::Vollpruefung(QString datei) : z_(std::make_unique<Zustand>())
{
    z_->datei = std::move(datei);
}

// Defined here because unique_ptr needs the complete Zustand to delete it.
Vollpruefung::~Vollpruefung() = default;

// An empty result means either that the pages are sound or that the check did not come to a
// verdict: file not opened, stopped, or locked. It must not be taken as proof of a sound file.
Startbefund Vollpruefung::ausfuehren()
{
    const QString name = QDir::toNativeSeparators(QFileInfo(z_->datei).absoluteFilePath());
    detail::SqliteVerbindung lesen;
    if (!lesen.oeffnen(QFile::encodeName(z_->datei), SQLITE_OPEN_READONLY).isEmpty())
        return {}; // gone or renamed meanwhile: the start's check will see it next time
    {
        const QMutexLocker halten(&z_->sperre);
        // Catches a stop that came before there was a connection to interrupt.
        if (z_->abgebrochen)
            return {};
        z_->verbindung = lesen.handle();
    }
    int code = SQLITE_OK;
    QString fehler;
    const QStringList ergebnis =
        detail::ersteSpalte(lesen.handle(), "PRAGMA quick_check(3)", code, fehler);
    {
        const QMutexLocker halten(&z_->sperre);
        // Cleared under the lock while the connection is still open, so that abbrechen() never
        // interrupts one that `lesen` has already closed.
        z_->verbindung = nullptr;
        // An interrupted check ends with an error code, which would be reported as damage further
        // down.
        if (z_->abgebrochen)
            return {};
    }
    // a check that could not run for a lock or a busy file says nothing about the pages
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return {};
    if (code != SQLITE_OK)
        return befund(Dateibefund::Beschaedigt,
                      u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(name, fehler));
    if (ergebnis != QStringList{u"ok"_s})
        return befund(Dateibefund::Beschaedigt, u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(
                                                    name, ergebnis.join(u"; "_s)));
    return {};
}

// The flag is never reset, so a stopped object stays stopped and a later ausfuehren() returns
// without checking. Holding the lock keeps the connection from being closed during the interrupt.
void Vollpruefung::abbrechen()
{
    const QMutexLocker halten(&z_->sperre);
    z_->abgebrochen = true;
    if (z_->verbindung)
        sqlite3_interrupt(z_->verbindung);
}

QString letzteGuteSicherung(const QString& ordner, const Parkkennung& park)
{
    // Only copies of data files can be judged here, since pruefFehler() reads SQLite; a server
    // park gets an empty answer.
    if (park.format != Sicherungsformat::Datei)
        return {};
    // Newest first, so the first backup that passes is the latest usable one. Each candidate gets
    // the full integrity check, which can take long when several large ones are damaged.
    for (const Sicherung& s : detail::eigeneSicherungen(ordner, park))
        if (detail::pruefFehler(s.datei).isEmpty())
            return s.datei;
    return {};
}

QString beschaedigteDateiErsetzen(const QString& datei, const QString& sicherung)
{
    const QString beiseite = datei + u".beschaedigt-"_s +
                             QDateTime::currentDateTime().toString(u"yyyy-MM-dd_HH-mm-ss"_s);
    // QFile::rename() does not overwrite, so a second attempt within the same second fails here
    // and leaves the file set aside earlier untouched.
    if (!QFile::rename(datei, beiseite))
        throw engine::DatabaseError(
            u"Die beschädigte Datendatei „%1“ kann nicht beiseitegelegt werden."_s.arg(
                QDir::toNativeSeparators(datei)));
    // its log and index belong to it: a restored file must never meet them
    for (const QString& zusatz : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
        if (QFileInfo::exists(datei + zusatz) &&
            !QFile::rename(datei + zusatz, beiseite + zusatz)) {
            QFile::rename(beiseite, datei);
            throw engine::DatabaseError(
                u"Die beschädigte Datendatei „%1“ kann nicht beiseitegelegt werden."_s.arg(
                    QDir::toNativeSeparators(datei + zusatz)));
        }
    // The marker is removed only after this call has returned; should it throw, the full check
    // stays due.
    dateiErsetzen(datei, sicherung);
    // the damage went aside with the file: the restored backup passed its check
    QFile::remove(engine::Database::vollpruefungsMarke(datei));
    return beiseite;
}

} // namespace exchange
