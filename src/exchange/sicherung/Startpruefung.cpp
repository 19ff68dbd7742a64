#include "exchange/sicherung/Startpruefung.h"

#include "engine/Errors.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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

Startbefund datendateiPruefen(const QString& datei, const Startpruefoptionen& optionen)
{
    const QFileInfo info(datei);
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
    {
        // read-only: a damaged file must not be touched
        detail::SqliteVerbindung lesen;
        if (const QString f =
                lesen.oeffnen(QFile::encodeName(info.absoluteFilePath()), SQLITE_OPEN_READONLY);
            !f.isEmpty())
            return befund(Dateibefund::KeineDatenbank,
                          u"Die Datendatei „%1“ lässt sich nicht öffnen (%2)."_s.arg(name, f));
        sqlite3_busy_timeout(lesen.handle(), optionen.sperrWarteMs);
        int code = SQLITE_OK;
        QString fehler;
        const QStringList ergebnis =
            detail::ersteSpalte(lesen.handle(), "PRAGMA quick_check(3)", code, fehler);
        switch (code & 0xff) {
        case SQLITE_OK:
            break;
        case SQLITE_NOTADB:
            return befund(Dateibefund::KeineDatenbank,
                          u"Die Datei „%1“ ist keine Datenbank dieses Programms."_s.arg(name));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return befund(Dateibefund::Gesperrt, gesperrt);
        default:
            return befund(Dateibefund::Beschaedigt,
                          u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(name, fehler));
        }
        if (ergebnis != QStringList{u"ok"_s})
            return befund(
                Dateibefund::Beschaedigt,
                u"Die Datendatei „%1“ ist beschädigt (%2)."_s.arg(name, ergebnis.join(u"; "_s)));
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

QString letzteGuteSicherung(const QString& ordner, const Parkkennung& park)
{
    if (park.format != Sicherungsformat::Datei)
        return {};
    for (const Sicherung& s : detail::eigeneSicherungen(ordner, park))
        if (detail::pruefFehler(s.datei).isEmpty())
            return s.datei;
    return {};
}

QString beschaedigteDateiErsetzen(const QString& datei, const QString& sicherung)
{
    const QString beiseite = datei + u".beschaedigt-"_s +
                             QDateTime::currentDateTime().toString(u"yyyy-MM-dd_HH-mm-ss"_s);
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
    dateiErsetzen(datei, sicherung);
    return beiseite;
}

} // namespace exchange
