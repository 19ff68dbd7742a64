#include "exchange/sicherung/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace exchange::detail {

SqliteVerbindung::~SqliteVerbindung()
{
    schliessen();
}

QString SqliteVerbindung::oeffnen(const QByteArray& name, int flags)
{
    schliessen();
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc == SQLITE_OK)
        return {};
    const QString grund = db_ ? letzterFehler() : QString::fromUtf8(sqlite3_errstr(rc));
    schliessen();
    return grund;
}

bool SqliteVerbindung::schliessen()
{
    if (!db_)
        return true;
    if (sqlite3_close(db_) != SQLITE_OK)
        return false;
    db_ = nullptr;
    return true;
}

QString SqliteVerbindung::ausfuehren(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? QString()
                                                                          : letzterFehler();
}

QString SqliteVerbindung::letzterFehler() const
{
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

namespace {

QString lesefehler(int code, const QString& fehler)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return u"Die Datei ist keine Datenbank."_s;
    case SQLITE_CORRUPT:
        return u"Die Datei ist beschädigt (%1)."_s.arg(fehler);
    default:
        return u"Die Datei kann nicht gelesen werden (%1)."_s.arg(fehler);
    }
}

// A file's size and last change, to notice a source that changes while it is copied.
struct Dateistand {
    qint64 groesse = -1;
    qint64 geaendert = 0;
    bool operator==(const Dateistand&) const = default;
};

QList<Dateistand> staende(const QString& datei)
{
    QList<Dateistand> liste;
    for (const QString& zusatz : {QString(), u"-wal"_s, u"-journal"_s}) {
        const QFileInfo info(datei + zusatz);
        liste << (info.exists() ? Dateistand{info.size(), info.lastModified().toMSecsSinceEpoch()}
                                : Dateistand{});
    }
    return liste;
}

// Copies a file into `ziel`, created or emptied. Empty when it worked, else why not.
QString dateiKopieren(const QString& quelle, const QString& ziel)
{
    QFile von(quelle);
    if (!von.open(QIODevice::ReadOnly))
        return u"Die Datei „%1“ kann nicht gelesen werden (%2)."_s.arg(
            QDir::toNativeSeparators(quelle), von.errorString());
    QFile nach(ziel);
    if (!nach.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return u"Die Kopie „%1“ kann nicht angelegt werden (%2)."_s.arg(
            QDir::toNativeSeparators(ziel), nach.errorString());
    while (!von.atEnd()) {
        const QByteArray block = von.read(4 << 20);
        if (block.isEmpty() || nach.write(block) != block.size())
            return u"Die Datei „%1“ kann nicht kopiert werden (%2)."_s.arg(
                QDir::toNativeSeparators(quelle),
                block.isEmpty() ? von.errorString() : nach.errorString());
    }
    if (!nach.flush())
        return u"Die Kopie „%1“ kann nicht geschrieben werden (%2)."_s.arg(
            QDir::toNativeSeparators(ziel), nach.errorString());
    return {};
}

// Opens a private copy with its logs beside it as SQLite does, which applies a -wal or rolls
// a half-written change back, then folds everything into the file and drops the logs.
QString logsAnwenden(const QString& datei)
{
    SqliteVerbindung verbindung;
    if (const QString f = verbindung.oeffnen(QFile::encodeName(datei), SQLITE_OPEN_READWRITE);
        !f.isEmpty())
        return u"Die Datei lässt sich nicht öffnen (%1)."_s.arg(f);
    int code = SQLITE_OK;
    QString fehler;
    for (const char* sql :
         {"SELECT count(*) FROM sqlite_schema", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
        ersteSpalte(verbindung.handle(), sql, code, fehler);
        if (code != SQLITE_OK)
            return lesefehler(code, fehler);
    }
    const QStringList modus =
        ersteSpalte(verbindung.handle(), "PRAGMA journal_mode=DELETE", code, fehler);
    if (code != SQLITE_OK)
        return lesefehler(code, fehler);
    if (modus != QStringList{u"delete"_s} || !verbindung.schliessen())
        return u"Das Protokoll der Datei lässt sich nicht einarbeiten (%1)."_s.arg(
            verbindung.letzterFehler());
    return {};
}

// The check proper, of a file without logs beside it.
QString pruefFehlerOhneLogs(const QString& datei, Sicherungsbefund* befund, Pruefumfang umfang)
{
    // immutable: no locks and no -wal or -shm beside the file, whatever its header says
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(datei).absoluteFilePath()).toEncoded() +
                           "?mode=ro&immutable=1";
    SqliteVerbindung verbindung;
    if (const QString f = verbindung.oeffnen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        !f.isEmpty())
        return u"Die Datei lässt sich nicht öffnen (%1)."_s.arg(f);
    // The check reads every page and looks each row up in its indexes: mapping the file and
    // a larger cache take about a quarter off its time on a large park.
    verbindung.ausfuehren("PRAGMA mmap_size=1073741824; PRAGMA cache_size=-65536");

    int code = SQLITE_OK;
    QString fehler;
    const QStringList integritaet =
        ersteSpalte(verbindung.handle(),
                    umfang == Pruefumfang::Vollstaendig ? "PRAGMA integrity_check(3)"
                                                        : "PRAGMA quick_check(3)",
                    code, fehler);
    if (code != SQLITE_OK)
        return lesefehler(code, fehler);
    if (integritaet != QStringList{u"ok"_s})
        return u"Die Datei ist beschädigt (%1)."_s.arg(integritaet.join(u"; "_s));

    const QStringList tabellen =
        ersteSpalte(verbindung.handle(),
                    "SELECT lower(name) FROM sqlite_schema WHERE type = 'table'", code, fehler);
    if (code != SQLITE_OK)
        return lesefehler(code, fehler);
    const QSet<QString> vorhanden(tabellen.begin(), tabellen.end());
    QStringList fehlend;
    for (const QString& t : pflichtTabellen())
        if (!vorhanden.contains(t))
            fehlend << t;
    if (!fehlend.isEmpty())
        return u"Der Datei fehlen die Tabellen des Programms (%1)."_s.arg(fehlend.join(u", "_s));

    if (befund) {
        const QStringList zahlen = ersteSpalte(
            verbindung.handle(),
            "SELECT count(*) FROM kfzstamm UNION ALL SELECT count(*) FROM kfzvar", code, fehler);
        if (code != SQLITE_OK || zahlen.size() != 2)
            return lesefehler(code, fehler);
        befund->maschinen = zahlen[0].toLongLong();
        befund->kostenzeilen = zahlen[1].toLongLong();
    }
    return {};
}

} // namespace

const QStringList& pflichtTabellen()
{
    static const QStringList tabellen{u"kfzstamm"_s, u"kfzvar"_s};
    return tabellen;
}

QStringList ersteSpalte(sqlite3* db, const char* sql, int& code, QString& fehler)
{
    QStringList zeilen;
    sqlite3_stmt* stmt = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (code == SQLITE_OK) {
        while ((code = sqlite3_step(stmt)) == SQLITE_ROW)
            zeilen << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (code == SQLITE_DONE)
            code = SQLITE_OK;
    }
    if (code != SQLITE_OK)
        fehler = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return zeilen;
}

QStringList beiliegendeLogs(const QString& datei)
{
    QStringList logs;
    for (const QString& zusatz : {u"-wal"_s, u"-journal"_s}) {
        // only a plain file: a pipe of that name would never end
        const QFileInfo log(datei + zusatz);
        if (log.isFile() && !log.isSymLink() && log.size() > 0)
            logs << datei + zusatz;
    }
    return logs;
}

QString lesbareKopie(const QString& quelle, const QString& ziel)
{
    if (!QFileInfo(quelle).isFile())
        return u"Die Datei gibt es nicht."_s;
    const auto logsWeg = [&ziel] {
        for (const QString& zusatz : {u"-wal"_s, u"-journal"_s, u"-shm"_s})
            QFile::remove(ziel + zusatz);
    };
    // A program that writes to the file meanwhile may checkpoint between the copy of the file
    // and the copy of its log; such a pair is no state that ever existed.
    for (int versuch = 0; versuch < 3; ++versuch) {
        logsWeg();
        const QList<Dateistand> vorher = staende(quelle);
        const QStringList logs = beiliegendeLogs(quelle);
        QString f = dateiKopieren(quelle, ziel);
        for (const QString& log : logs)
            if (f.isEmpty())
                f = dateiKopieren(log, ziel + log.mid(quelle.size()));
        if (!f.isEmpty()) {
            logsWeg();
            return f;
        }
        if (staende(quelle) != vorher)
            continue;
        if (!logs.isEmpty())
            f = logsAnwenden(ziel);
        logsWeg();
        return f;
    }
    logsWeg();
    return u"Die Datei „%1“ wird gerade von einem anderen Programm geändert. Bitte beenden Sie "
           u"es und versuchen Sie es erneut."_s.arg(QDir::toNativeSeparators(quelle));
}

QString pruefFehler(const QString& datei, Sicherungsbefund* befund, Pruefumfang umfang)
{
    const QFileInfo info(datei);
    if (!info.isFile())
        return u"Die Datei gibt es nicht."_s;
    if (beiliegendeLogs(info.absoluteFilePath()).isEmpty())
        return pruefFehlerOhneLogs(info.absoluteFilePath(), befund, umfang);
    // Read as SQLite reads it, the log applied, in a folder of our own: the source, its logs
    // and its folder stay exactly as they are.
    resteEntfernen(QDir::tempPath());
    QTemporaryDir privat(QDir::tempPath() + u"/kestrova-pruefung-XXXXXX"_s);
    if (!privat.isValid())
        return u"Für die Prüfung kann kein temporärer Ordner angelegt werden (%1)."_s.arg(
            privat.errorString());
    const QString kopie = privat.filePath(u"pruefling.sqlite"_s);
    if (const QString f = lesbareKopie(info.absoluteFilePath(), kopie); !f.isEmpty())
        return f;
    return pruefFehlerOhneLogs(kopie, befund, umfang);
}

bool syncPfad(const QString& pfad)
{
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void dateienEntfernen(const QString& datei)
{
    for (const QString& zusatz : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(datei + zusatz);
}

} // namespace exchange::detail
