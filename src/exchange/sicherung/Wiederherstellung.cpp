#include "exchange/sicherung/Datensicherung.h"

#include "engine/Errors.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cstdio>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

[[noreturn]] void scheitern(const QString& grund)
{
    throw engine::DatabaseError(
        u"Die Wiederherstellung ist fehlgeschlagen: %1 Die bisherigen Daten sind unverändert."_s
            .arg(grund));
}

// Copies the backup beside the data file as SQLite reads it (its -wal applied) and syncs it;
// the copy is what gets checked and swapped in, so a backup that changes meanwhile cannot slip
// past the check, and the check and the restore see the same rows.
void kopieAnlegen(QTemporaryFile& kopie, const QString& sicherung, const QString& datenDatei)
{
    if (!QFileInfo(sicherung).isFile())
        scheitern(u"Die Sicherung „%1“ kann nicht gelesen werden: Die Datei gibt es nicht."_s.arg(
            QDir::toNativeSeparators(sicherung)));
    if (!kopie.open())
        scheitern(u"Im Datenverzeichnis kann keine Datei angelegt werden (%1)."_s.arg(
            kopie.errorString()));
    kopie.close();
    if (const QString f =
            detail::lesbareKopie(QFileInfo(sicherung).absoluteFilePath(), kopie.fileName());
        !f.isEmpty())
        scheitern(u"Die Sicherung „%1“ kann nicht gelesen werden: %2"_s.arg(
            QDir::toNativeSeparators(sicherung), f));
    if (QFileInfo::exists(datenDatei))
        kopie.setPermissions(QFile::permissions(datenDatei));
    if (const QString f = detail::pruefFehler(kopie.fileName()); !f.isEmpty())
        scheitern(u"Die Sicherung „%1“ ist nicht verwendbar: %2"_s.arg(
            QDir::toNativeSeparators(sicherung), f));
}

// Folds what the old file's write-ahead log still holds into it, through a connection of our
// own. Its close removes the log only when it is the last connection on the file; a log left
// behind means someone still has the file open, and a restored file must never meet it.
// Returns the old file's park number (0: none, or no file).
quint32 altDateiAbschliessen(const QString& datenDatei)
{
    quint32 nummer = 0;
    const QString name = QDir::toNativeSeparators(datenDatei);
    const QString stillOffen =
        u"Die Datendatei „%1“ ist noch geöffnet. Bitte schließen Sie alle Tabellen und jedes "
        u"andere Programm, das mit diesen Daten arbeitet."_s.arg(name);
    if (QFileInfo::exists(datenDatei)) {
        detail::SqliteVerbindung alt;
        if (const QString f = alt.oeffnen(QFile::encodeName(datenDatei), SQLITE_OPEN_READWRITE);
            !f.isEmpty())
            scheitern(u"Die Datendatei „%1“ lässt sich nicht öffnen (%2)."_s.arg(name, f));
        // reading rolls a hot journal back; the checkpoint empties the log
        if (const QString f = alt.ausfuehren(
                "SELECT count(*) FROM sqlite_schema; PRAGMA wal_checkpoint(TRUNCATE)");
            !f.isEmpty())
            scheitern(u"%1 (%2)"_s.arg(stillOffen, f));
        nummer = detail::parknummerLesen(alt.handle());
        if (!alt.schliessen())
            scheitern(stillOffen);
    }
    for (const QString& zusatz : {u"-wal"_s, u"-journal"_s})
        if (QFileInfo::exists(datenDatei + zusatz))
            scheitern(stillOffen);
    // without a log the index file is stale, and a new one is made on the next open
    QFile::remove(datenDatei + u"-shm"_s);
    return nummer;
}

} // namespace

void dateiErsetzen(const QString& datenDatei, const QString& sicherung)
{
    const QFileInfo daten(datenDatei);
    resteEntfernen(daten.absolutePath());
    QTemporaryFile kopie(daten.absolutePath() + u"/.kestrova-wiederherstellung-XXXXXX.tmp"_s);
    // what SQLite may leave beside the copy when a step on it fails
    const auto logsWeg = qScopeGuard([&kopie] {
        for (const QString& zusatz : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(kopie.fileName() + zusatz);
    });
    kopieAnlegen(kopie, sicherung, datenDatei);
    const quint32 nummer = altDateiAbschliessen(datenDatei);
    // the park stays the same park whichever backup it takes back: its backups stay its own
    if (nummer != 0) {
        if (const QString f = detail::parknummerSetzen(kopie.fileName(), nummer); !f.isEmpty())
            scheitern(u"Die Kopie der Sicherung lässt sich nicht anpassen (%1)."_s.arg(f));
    }
    if (!detail::syncPfad(kopie.fileName()))
        scheitern(u"Die Kopie kann nicht auf den Datenträger geschrieben werden."_s);

    if (std::rename(QFile::encodeName(kopie.fileName()).constData(),
                    QFile::encodeName(daten.absoluteFilePath()).constData()) != 0)
        scheitern(u"Die Datendatei „%1“ kann nicht ersetzt werden."_s.arg(
            QDir::toNativeSeparators(datenDatei)));
    kopie.setAutoRemove(false);
    if (!detail::syncPfad(daten.absolutePath()))
        throw engine::DatabaseError(
            u"Die Sicherung ist eingespielt, aber das Datenverzeichnis „%1“ ließ sich nicht auf "
            u"den Datenträger schreiben. Bitte prüfen Sie den Datenträger."_s.arg(
                QDir::toNativeSeparators(daten.absolutePath())));
}

} // namespace exchange
