#include "exchange/sicherung/SqliteDatei.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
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

QString pruefFehler(const QString& datei)
{
    const QFileInfo info(datei);
    if (!info.isFile())
        return u"Die Datei gibt es nicht."_s;
    // immutable: no locks and no -wal or -shm beside the file, whatever its header says
    const QByteArray uri =
        QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?mode=ro&immutable=1";
    SqliteVerbindung verbindung;
    if (const QString f = verbindung.oeffnen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        !f.isEmpty())
        return u"Die Datei lässt sich nicht öffnen (%1)."_s.arg(f);
    // The check reads every page and looks each row up in its indexes: mapping the file and
    // a larger cache take about a quarter off its time on a large park.
    verbindung.ausfuehren("PRAGMA mmap_size=1073741824; PRAGMA cache_size=-65536");

    int code = SQLITE_OK;
    QString fehler;
    const QStringList befund =
        ersteSpalte(verbindung.handle(), "PRAGMA integrity_check(3)", code, fehler);
    if (code != SQLITE_OK)
        return lesefehler(code, fehler);
    if (befund != QStringList{u"ok"_s})
        return u"Die Datei ist beschädigt (%1)."_s.arg(befund.join(u"; "_s));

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
    return {};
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
