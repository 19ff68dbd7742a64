#include "exchange/sicherung/ServerSicherung.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/Protokolltabellen.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// What a client program said and whether it did its work.
struct Lauf {
    QString fehler; ///< empty when it ended well
    QByteArray ausgabe;
};

// pg_dump and pg_restore: on the PATH, else where Debian and Ubuntu keep the client programs
// of each version, newest first (a newer client reads and writes for older servers).
QString clientProgramm(const QString& name)
{
    const QString imPfad = QStandardPaths::findExecutable(name);
    if (!imPfad.isEmpty())
        return imPfad;
    const QDir basis(u"/usr/lib/postgresql"_s);
    QStringList versionen = basis.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versionen.begin(), versionen.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : versionen) {
        const QFileInfo programm(basis.filePath(v + u"/bin/"_s + name));
        if (programm.isExecutable())
            return programm.absoluteFilePath();
    }
    return {};
}

// Runs a client program. The server's address goes in libpq's variables, as the program's
// own connection has it; the password stays where libpq finds it for the program as well
// (PGPASSWORD, ~/.pgpass), and no client ever asks for one.
Lauf ausfuehren(const QString& name, const QStringList& argumente,
                const engine::ServerAddress* server = nullptr)
{
    const QString programm = clientProgramm(name);
    if (programm.isEmpty())
        return {u"Das Programm „%1“ wurde weder im Suchpfad noch unter /usr/lib/postgresql "
                u"gefunden. Bitte installieren Sie die PostgreSQL-Clientprogramme."_s.arg(name),
                {}};
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    if (server) {
        if (!server->host.isEmpty())
            umgebung.insert(u"PGHOST"_s, server->host);
        umgebung.insert(u"PGPORT"_s, QString::number(server->port));
        if (!server->user.isEmpty())
            umgebung.insert(u"PGUSER"_s, server->user);
        umgebung.insert(u"PGDATABASE"_s, server->database);
        umgebung.insert(u"PGAPPNAME"_s, u"Kestrova"_s);
        umgebung.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    }
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programm, QStringList{u"--no-password"_s} + argumente);
    if (!p.waitForStarted(-1))
        return {u"„%1“ lässt sich nicht starten (%2)."_s.arg(programm, p.errorString()), {}};
    p.waitForFinished(-1);
    Lauf lauf{{}, p.readAllStandardOutput()};
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // its first lines name the cause; what follows repeats it for each object
        QStringList zeilen = QString::fromLocal8Bit(p.readAllStandardError())
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .mid(0, 4);
        for (QString& z : zeilen)
            z = z.trimmed();
        lauf.fehler = zeilen.isEmpty()
                          ? u"„%1“ endete mit dem Fehlercode %2."_s.arg(name).arg(p.exitCode())
                          : zeilen.join(u' ');
    }
    return lauf;
}

// The database as a connection string of its own, so that no name is taken for one.
QString verbindungsname(const engine::ServerAddress& server)
{
    QString name = server.database;
    name.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u"dbname='%1'"_s.arg(name);
}

} // namespace

namespace detail {

bool serverInTransaktion(const engine::Database& db)
{
    const QVariant handle = db.nativeHandle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return false;
    auto* conn = *static_cast<PGconn* const*>(handle.constData());
    return conn && PQtransactionStatus(conn) != PQTRANS_IDLE &&
           PQtransactionStatus(conn) != PQTRANS_UNKNOWN;
}

QString dumpSchreiben(const engine::ServerAddress& server, const QString& datei,
                      const Sicherungsfortschritt& fortschritt)
{
    if (fortschritt)
        fortschritt(0, 1);
    // pg_dump reads one snapshot of the whole database; a restore someone else runs makes it
    // give up instead of waiting without end
    const Lauf lauf = ausfuehren(u"pg_dump"_s,
                                 {u"--format=custom"_s, u"--lock-wait-timeout=30s"_s,
                                  u"--file="_s + QDir::toNativeSeparators(datei)},
                                 &server);
    if (lauf.fehler.isEmpty() && fortschritt)
        fortschritt(1, 1);
    return lauf.fehler;
}

QString dumpPruefFehler(const QString& datei, QStringList* tabellen)
{
    if (!QFileInfo(datei).isFile())
        return u"Die Datei gibt es nicht."_s;
    const QString name = QDir::toNativeSeparators(datei);
    // the table of contents: which tables and which rows the dump holds
    const Lauf liste = ausfuehren(u"pg_restore"_s, {u"--list"_s, name});
    if (!liste.fehler.isEmpty()) {
        // every dump of pg_dump's own format begins so
        QFile f(datei);
        const bool dump = f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
        return dump ? u"Die Datei ist beschädigt (%1)."_s.arg(liste.fehler)
                    : u"Die Datei ist keine Sicherung eines Datenbankservers (%1)."_s.arg(
                          liste.fehler);
    }
    // "215; 1259 16390 TABLE public kfzstamm kestrova", "3349; 0 16390 TABLE DATA public …"
    static const QRegularExpression eintrag(u"^\\d+; \\d+ \\d+ TABLE (DATA )?(\\S+) (\\S+)"_s,
                                            QRegularExpression::MultilineOption);
    QSet<QString> angelegt, daten;
    for (auto it = eintrag.globalMatch(QString::fromUtf8(liste.ausgabe)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.hasCaptured(1) ? daten : angelegt).insert(m.captured(3).toLower());
    }
    QStringList fehlend;
    for (const QString& t : pflichtTabellen())
        if (!angelegt.contains(t) || !daten.contains(t))
            fehlend << t;
    if (!fehlend.isEmpty())
        return u"Der Sicherung fehlen die Tabellen des Programms (%1)."_s.arg(
            fehlend.join(u", "_s));
    // the rows: the listing reads only the head of the file, a cut-off or damaged block shows
    // only when it is read
    const Lauf lesen = ausfuehren(u"pg_restore"_s, {u"--file="_s + QProcess::nullDevice(), name});
    if (!lesen.fehler.isEmpty())
        return u"Die Datei ist beschädigt (%1)."_s.arg(lesen.fehler);
    if (tabellen)
        *tabellen = QStringList(angelegt.begin(), angelegt.end());
    return {};
}

} // namespace detail

void datenbankErsetzen(const engine::ServerAddress& server, const QString& sicherung)
{
    const QString text = u"Die Wiederherstellung ist fehlgeschlagen: %1 Die bisherigen Daten "
                         u"sind unverändert."_s;
    QStringList tabellen;
    if (const QString f = detail::dumpPruefFehler(sicherung, &tabellen); !f.isEmpty())
        throw engine::DatabaseError(text.arg(u"Die Sicherung „%1“ ist nicht verwendbar: %2"_s.arg(
            QDir::toNativeSeparators(sicherung), f)));
    // one transaction: a fault halfway (a damaged block, a full disk, a lock) leaves
    // everything as it was
    const Lauf lauf =
        ausfuehren(u"pg_restore"_s,
                   {u"--clean"_s, u"--if-exists"_s, u"--single-transaction"_s, u"--no-owner"_s,
                    u"--dbname="_s + verbindungsname(server), QDir::toNativeSeparators(sicherung)},
                   &server);
    if (!lauf.fehler.isEmpty())
        throw engine::DatabaseError(
            text.arg(u"Die Sicherung ließ sich nicht einspielen (%1)."_s.arg(lauf.fehler)));

    try {
        engine::Database db(server);
        db.transaction([&] {
            // the import's log of a later import would name rows the backup does not have
            for (const QString& t : protokoll::protokollTabellen())
                if (!tabellen.contains(t) && db.hasTable(t))
                    db.exec(u"DROP TABLE %1"_s.arg(engine::Database::quoted(t)));
            // a statement on a table announces its change to the other programs, whether it
            // touches a row or not
            for (const QString& t : std::as_const(tabellen))
                if (db.hasTable(t))
                    db.exec(u"DELETE FROM %1 WHERE 1 = 0"_s.arg(engine::Database::quoted(t)));
        });
    } catch (const engine::DatabaseError& e) {
        throw engine::DatabaseError(
            u"Die Sicherung ist eingespielt, aber der Abschluss ist fehlgeschlagen: %1 Bitte "
            u"starten Sie das Programm auf allen Arbeitsplätzen neu und machen Sie keinen "
            u"Import aus der Zeit nach der Sicherung rückgängig."_s.arg(e.message()));
    }
}

} // namespace exchange
