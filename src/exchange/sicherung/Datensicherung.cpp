#include "exchange/sicherung/Datensicherung.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/sicherung/ServerSicherung.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

using detail::SqliteVerbindung;

// Small enough steps for a progress bar that moves, large enough to cost nothing.
constexpr int seitenJeSchritt = 1024;

[[noreturn]] void scheitern(const QString& grund)
{
    throw engine::DatabaseError(u"Die Datensicherung ist fehlgeschlagen: %1"_s.arg(grund));
}

sqlite3* sqliteHandle(engine::Database& db)
{
    const QVariant handle = db.nativeHandle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            return h;
    scheitern(u"Die Datenbank ist keine geöffnete SQLite-Datei."_s);
}

QString artZusatz(Sicherungsart art)
{
    switch (art) {
    case Sicherungsart::Automatisch:
        return u"_auto"_s;
    case Sicherungsart::VorWiederherstellung:
        return u"_vor-Wiederherstellung"_s;
    case Sicherungsart::Manuell:
        break;
    }
    return {};
}

const QString abgebrochenText =
    u"Die Datensicherung wurde abgebrochen; es wurde keine Sicherung angelegt."_s;

// Copies the live database into the empty file `ziel`. Empty when it worked, else why not.
QString kopieren(sqlite3* quelle, const QString& zielDatei, const Sicherungssteuerung& steuerung)
{
    SqliteVerbindung ziel;
    if (QString f = ziel.oeffnen(QFile::encodeName(zielDatei), SQLITE_OPEN_READWRITE); !f.isEmpty())
        return f;
    // Nobody sees the file before it is renamed, and it is synced once at the end: no journal
    // and no syncing while the pages are written.
    if (QString f = ziel.ausfuehren(
            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        !f.isEmpty())
        return f;

    // One read snapshot for all steps: other programs' commits neither restart the copy nor
    // end up half in it.
    if (sqlite3_exec(quelle, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        const QString f = QString::fromUtf8(sqlite3_errmsg(quelle));
        if (!sqlite3_get_autocommit(quelle))
            sqlite3_exec(quelle, "ROLLBACK", nullptr, nullptr, nullptr);
        return f;
    }
    const auto lesenBeenden =
        qScopeGuard([quelle] { sqlite3_exec(quelle, "COMMIT", nullptr, nullptr, nullptr); });

    sqlite3_backup* backup = sqlite3_backup_init(ziel.handle(), "main", quelle, "main");
    if (!backup)
        return ziel.letzterFehler();
    int rc = SQLITE_OK;
    {
        // a progress callback that throws (a cancelled dialog) still ends the backup
        const auto backupBeenden = qScopeGuard([&] {
            const int ende = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = ende == SQLITE_OK ? SQLITE_DONE : ende;
        });
        do {
            rc = sqlite3_backup_step(backup, seitenJeSchritt);
            if (steuerung.fortschritt && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
                const int gesamt = sqlite3_backup_pagecount(backup);
                steuerung.fortschritt(gesamt - sqlite3_backup_remaining(backup), gesamt);
            }
            if (rc == SQLITE_OK && steuerung.abbrechen && steuerung.abbrechen())
                throw SicherungAbgebrochen(abgebrochenText);
        } while (rc == SQLITE_OK);
    }
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));

    // The copy of a WAL database says WAL in its header; a backup is a plain file that can be
    // opened anywhere without a -wal and -shm appearing beside it.
    if (QString f = ziel.ausfuehren("PRAGMA journal_mode=DELETE"); !f.isEmpty())
        return f;
    if (!ziel.schliessen())
        return ziel.letzterFehler();
    return {};
}

QString endung(Sicherungsformat format)
{
    return format == Sicherungsformat::Server ? u".dump"_s : u".sqlite"_s;
}

// Renames the finished copy to the first free name of this second. The number after the
// second counts every backup of that second in the folder, of any kind and any park, so that
// the newest of them is known.
QString insZiel(const QDir& ordner, const QString& kopie, Sicherungsart art,
                const Parkkennung& park)
{
    const QString stempel =
        u"Kestrova_"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd_HH-mm-ss"_s);
    const QStringList dieseSekunde = ordner.entryList({stempel + u'*'}, QDir::Files);
    for (int folge = 1; folge < 1000; ++folge) {
        const QString basis = stempel + (folge > 1 ? u"-%1"_s.arg(folge) : QString());
        if (std::any_of(dieseSekunde.begin(), dieseSekunde.end(), [&basis](const QString& n) {
                return n.startsWith(basis + u'_') || n.startsWith(basis + u'.');
            }))
            continue;
        const QString ziel = ordner.filePath(basis + artZusatz(art) + u'_' + park.namensteil() +
                                             endung(park.format));
        if (QFileInfo::exists(ziel))
            continue;
        // never overwrites: a backup of another program in this second keeps its name
        if (QFile::rename(kopie, ziel))
            return ziel;
        if (!QFileInfo::exists(ziel))
            scheitern(u"Die Sicherung kann nicht als „%1“ abgelegt werden."_s.arg(
                QDir::toNativeSeparators(ziel)));
    }
    scheitern(u"Im Ordner „%1“ gibt es keinen freien Namen mehr für diese Sekunde."_s.arg(
        QDir::toNativeSeparators(ordner.path())));
}

} // namespace

Sicherungsformat sicherungsformat(const engine::Database& db)
{
    return db.onServer() ? Sicherungsformat::Server : Sicherungsformat::Datei;
}

Sicherungsformat sicherungsformat(const QString& datei)
{
    return datei.endsWith(endung(Sicherungsformat::Server), Qt::CaseInsensitive)
               ? Sicherungsformat::Server
               : Sicherungsformat::Datei;
}

QString sichern(engine::Database& db, const QString& ordner, Sicherungsart art,
                const Sicherungsfortschritt& fortschritt)
{
    Sicherungssteuerung steuerung;
    steuerung.fortschritt = fortschritt;
    return sichern(db, ordner, art, steuerung);
}

QString sichern(engine::Database& db, const QString& ordner, Sicherungsart art,
                const Sicherungssteuerung& steuerung)
{
    const Sicherungsformat format = sicherungsformat(db);
    sqlite3* quelle = format == Sicherungsformat::Datei ? sqliteHandle(db) : nullptr;
    if (quelle ? !sqlite3_get_autocommit(quelle) : detail::serverInTransaktion(db))
        scheitern(u"Es wird gerade eine Änderung gespeichert. Bitte sichern Sie danach."_s);
    const QString ordnerName = QDir::toNativeSeparators(ordner);
    if (!QDir().mkpath(ordner))
        scheitern(u"Der Ordner „%1“ kann nicht angelegt werden."_s.arg(ordnerName));
    const QDir dir(ordner);
    resteEntfernen(ordner);

    // the park's number goes into the copy's header and into its name
    Parkkennung park = parkkennung(db);
    if (quelle)
        park.nummer = detail::parknummerVergeben(quelle);

    QString kopie;
    {
        QTemporaryFile datei(dir.filePath(u".Kestrova_XXXXXX.tmp"_s));
        datei.setAutoRemove(false);
        if (!datei.open())
            scheitern(u"In den Ordner „%1“ kann nicht geschrieben werden (%2)."_s.arg(
                ordnerName, datei.errorString()));
        kopie = datei.fileName();
        // closed before SQLite opens it: closing another descriptor would drop its locks
    }
    const auto wegraeumen = qScopeGuard([&kopie] {
        if (!kopie.isEmpty())
            detail::dateienEntfernen(kopie);
    });

    try {
        if (quelle) {
            QFile::setPermissions(kopie, QFile::permissions(db.filePath()));
            if (const QString f = kopieren(quelle, kopie, steuerung); !f.isEmpty())
                scheitern(u"Die Daten konnten nicht kopiert werden (%1)."_s.arg(f));
            // The copy is the source's pages at one moment: its indexes are the source's, so
            // every page and the program's tables are read, not each row against its indexes.
            // A restore and the start's offer check a backup in full before they use it.
            if (const QString f = detail::pruefFehler(kopie, nullptr, detail::Pruefumfang::Seiten);
                !f.isEmpty())
                scheitern(u"Die Prüfung der Kopie hat einen Fehler ergeben: %1"_s.arg(f));
        } else {
            // the dump stays readable by its owner only, as the temporary file was made
            if (const QString f = detail::dumpSchreiben(db.server(), kopie, steuerung);
                !f.isEmpty())
                scheitern(f);
            if (const QString f = detail::dumpPruefFehler(kopie, nullptr, steuerung); !f.isEmpty())
                scheitern(u"Die Prüfung der Sicherung hat einen Fehler ergeben: %1"_s.arg(f));
        }
    } catch (const SicherungAbgebrochen&) {
        throw SicherungAbgebrochen(abgebrochenText);
    }
    if (!detail::syncPfad(kopie))
        scheitern(u"Die Kopie kann nicht auf den Datenträger geschrieben werden."_s);

    const QString ziel = insZiel(dir, kopie, art, park);
    kopie.clear();
    if (!detail::syncPfad(dir.path())) {
        QFile::remove(ziel);
        scheitern(u"Der Ordner „%1“ kann nicht auf den Datenträger geschrieben werden."_s.arg(
            ordnerName));
    }
    return ziel;
}

Sicherungsbefund pruefen(const QString& datei, const Sicherungssteuerung& steuerung)
{
    Sicherungsbefund befund;
    QString f;
    try {
        f = sicherungsformat(datei) == Sicherungsformat::Server
                ? detail::dumpPruefFehler(datei, nullptr, steuerung)
                : detail::pruefFehler(datei, &befund);
    } catch (const SicherungAbgebrochen&) {
        throw SicherungAbgebrochen(u"Die Prüfung der Sicherung „%1“ wurde abgebrochen."_s.arg(
            QDir::toNativeSeparators(datei)));
    }
    if (!f.isEmpty())
        throw engine::DatabaseError(u"Die Sicherung „%1“ ist nicht verwendbar: %2"_s.arg(
            QDir::toNativeSeparators(datei), f));
    return befund;
}

Sicherungsbefund vollPruefenUndMerken(const QString& datei)
{
    const Sicherungsbefund befund = pruefen(datei);
    detail::alsGeprueftMerken(datei);
    return befund;
}

Sicherungsbefund pruefen(const engine::Database& db, const QString& datei,
                         const Sicherungssteuerung& steuerung)
{
    const QString name = QDir::toNativeSeparators(datei);
    if (sicherungsformat(datei) != sicherungsformat(db))
        throw engine::DatabaseError(
            db.onServer()
                ? u"Die Sicherung „%1“ ist die Kopie einer Datendatei. Auf den Datenbankserver "
                  u"„%2“ lassen sich nur dessen eigene Sicherungen (.dump) zurückspielen."_s.arg(
                      name, db.server().display())
                : u"Die Sicherung „%1“ stammt von einem Datenbankserver. In die Datendatei "
                  u"lassen sich nur Kopien von Datendateien (.sqlite) zurückspielen."_s.arg(name));
    return pruefen(datei, steuerung);
}

} // namespace exchange
