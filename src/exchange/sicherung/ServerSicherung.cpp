#include "exchange/sicherung/ServerSicherung.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/Protokolltabellen.h"
#include "exchange/sicherung/Sitzungswache.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <libpq-fe.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// What a client program said and how it ended.
struct Lauf {
    enum class Ende {
        Gut,
        Fehler,
        Sperre,   ///< gave up waiting for a lock another session holds
        Zeitende, ///< ran longer than allowed and was stopped
    };
    Ende ende = Ende::Gut;
    QString fehler; ///< empty when it ended well
    QByteArray ausgabe;
};

const QString abgebrochenText = u"Der Vorgang wurde abgebrochen."_s;

QString sekunden(std::chrono::milliseconds dauer)
{
    return QLocale(QLocale::German).toString(double(dauer.count()) / 1000.0, 'g', 4);
}

QString sperrText(std::chrono::milliseconds wartezeit)
{
    return u"Eine andere Sitzung hält Tabellen der Datenbank gesperrt (etwa eine nicht "
           u"abgeschlossene Transaktion an einem anderen Arbeitsplatz); nach %1 Sekunden Warten "
           u"wurde aufgegeben. Bitte versuchen Sie es erneut, wenn die anderen Arbeitsplätze "
           u"ihre Arbeit abgeschlossen haben."_s.arg(sekunden(wartezeit));
}

// Ends a client program that is still running, and waits (a little) until it has gone.
void beenden(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(5000);
}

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
// (PGPASSWORD, ~/.pgpass), and no client ever asks for one. A lock another session holds is
// waited for `steuerung.sperrWartezeit` at most; the wait for the program asks
// `steuerung.abbrechen` ten times a second and ends it when told (SicherungAbgebrochen).
Lauf ausfuehren(const QString& name, const QStringList& argumente,
                const Sicherungssteuerung& steuerung, const engine::ServerAddress* server = nullptr)
{
    const QString programm = clientProgramm(name);
    if (programm.isEmpty())
        return {Lauf::Ende::Fehler,
                u"Das Programm „%1“ wurde weder im Suchpfad noch unter /usr/lib/postgresql "
                u"gefunden. Bitte installieren Sie die PostgreSQL-Clientprogramme."_s.arg(name),
                {}};
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    // a name of this run's own, by which the watch finds its session on the server
    const QString anwendungsname =
        u"Kestrova %1 %2"_s.arg(name).arg(QRandomGenerator::global()->generate64(), 0, 16);
    std::optional<detail::Sitzungswache> wache;
    if (server) {
        wache.emplace(*server, anwendungsname);
        if (!server->host.isEmpty())
            umgebung.insert(u"PGHOST"_s, server->host);
        umgebung.insert(u"PGPORT"_s, QString::number(server->port));
        if (!server->user.isEmpty())
            umgebung.insert(u"PGUSER"_s, server->user);
        umgebung.insert(u"PGDATABASE"_s, server->database);
        umgebung.insert(u"PGAPPNAME"_s, anwendungsname);
        umgebung.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
        // the server gives up waiting for a lock instead of the program waiting without end
        const QString optionen = umgebung.value(u"PGOPTIONS"_s);
        umgebung.insert(u"PGOPTIONS"_s,
                        (optionen.isEmpty() ? QString() : optionen + u' ') +
                            u"-c lock_timeout=%1ms"_s.arg(steuerung.sperrWartezeit.count()));
    }
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programm, QStringList{u"--no-password"_s} + argumente);
    if (!p.waitForStarted(30000)) {
        beenden(p);
        return {Lauf::Ende::Fehler,
                u"„%1“ lässt sich nicht starten (%2)."_s.arg(programm, p.errorString()),
                {}};
    }
    // the session first, then the client: a killed client's session would go on waiting
    const auto sitzungUndProgrammBeenden = [&] {
        if (wache)
            wache->sitzungBeenden();
        beenden(p);
    };
    QElapsedTimer uhr;
    uhr.start();
    bool gesperrt = false;
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(100)) {
        if (steuerung.abbrechen && steuerung.abbrechen()) {
            sitzungUndProgrammBeenden();
            throw SicherungAbgebrochen(abgebrochenText);
        }
        // the statement that waited too long is cancelled; the client then ends by itself
        if (wache && !gesperrt)
            gesperrt = wache->sperreZuLange(steuerung.sperrWartezeit);
        if (steuerung.hoechstdauer.count() > 0 && uhr.elapsed() > steuerung.hoechstdauer.count()) {
            sitzungUndProgrammBeenden();
            return {Lauf::Ende::Zeitende,
                    u"„%1“ war nach %2 Sekunden nicht fertig und wurde beendet; der "
                    u"Datenbankserver oder das Netz antwortet nicht."_s.arg(
                        name, sekunden(steuerung.hoechstdauer)),
                    {}};
        }
    }
    Lauf lauf{Lauf::Ende::Gut, {}, p.readAllStandardOutput()};
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString meldung = QString::fromLocal8Bit(p.readAllStandardError());
        // the watch's cancel, the lock_timeout above, or the one pg_dump sets for its table
        // locks (English and German server messages)
        if (server && (gesperrt || meldung.contains(u"lock timeout"_s, Qt::CaseInsensitive) ||
                       meldung.contains(u"statement timeout"_s, Qt::CaseInsensitive) ||
                       meldung.contains(u"Zeitüberschreitung"_s, Qt::CaseInsensitive)))
            return {Lauf::Ende::Sperre, sperrText(steuerung.sperrWartezeit), {}};
        // its first lines name the cause; what follows repeats it for each object
        QStringList zeilen = meldung.split(u'\n', Qt::SkipEmptyParts).mid(0, 4);
        for (QString& z : zeilen)
            z = z.trimmed();
        lauf.ende = Lauf::Ende::Fehler;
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
    // An open transaction of the program (changes not yet committed); a query whose rows are
    // still being read (PQTRANS_ACTIVE) is none: pg_dump reads in a session of its own anyway.
    auto* conn = *static_cast<PGconn* const*>(handle.constData());
    return conn && (PQtransactionStatus(conn) == PQTRANS_INTRANS ||
                    PQtransactionStatus(conn) == PQTRANS_INERROR);
}

QString dumpSchreiben(const engine::ServerAddress& server, const QString& datei,
                      const Sicherungssteuerung& steuerung)
{
    if (steuerung.fortschritt)
        steuerung.fortschritt(0, 1);
    // pg_dump reads one snapshot of the whole database; a lock another session holds (a
    // restore someone else runs, a transaction left open) makes it give up instead of waiting
    // without end
    const Lauf lauf = ausfuehren(
        u"pg_dump"_s,
        {u"--format=custom"_s, u"--lock-wait-timeout=%1ms"_s.arg(steuerung.sperrWartezeit.count()),
         u"--file="_s + QDir::toNativeSeparators(datei)},
        steuerung, &server);
    switch (lauf.ende) {
    case Lauf::Ende::Gut:
        if (steuerung.fortschritt)
            steuerung.fortschritt(1, 1);
        return {};
    case Lauf::Ende::Fehler:
        return u"Die Daten konnten nicht gesichert werden (%1)."_s.arg(lauf.fehler);
    case Lauf::Ende::Sperre:
    case Lauf::Ende::Zeitende:
        break;
    }
    return lauf.fehler;
}

QString dumpPruefFehler(const QString& datei, QStringList* tabellen,
                        const Sicherungssteuerung& steuerung)
{
    if (!QFileInfo(datei).isFile())
        return u"Die Datei gibt es nicht."_s;
    const QString name = QDir::toNativeSeparators(datei);
    // the table of contents: which tables and which rows the dump holds
    const Lauf liste = ausfuehren(u"pg_restore"_s, {u"--list"_s, name}, steuerung);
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
    const Lauf lesen =
        ausfuehren(u"pg_restore"_s, {u"--file="_s + QProcess::nullDevice(), name}, steuerung);
    if (!lesen.fehler.isEmpty())
        return u"Die Datei ist beschädigt (%1)."_s.arg(lesen.fehler);
    if (tabellen)
        *tabellen = QStringList(angelegt.begin(), angelegt.end());
    return {};
}

} // namespace detail

void datenbankErsetzen(const engine::ServerAddress& server, const QString& sicherung,
                       const Sicherungssteuerung& steuerung)
{
    const QString text = u"Die Wiederherstellung ist fehlgeschlagen: %1 Die bisherigen Daten "
                         u"sind unverändert."_s;
    QStringList tabellen;
    Lauf lauf;
    try {
        if (const QString f = detail::dumpPruefFehler(sicherung, &tabellen, steuerung);
            !f.isEmpty())
            throw engine::DatabaseError(
                text.arg(u"Die Sicherung „%1“ ist nicht verwendbar: %2"_s.arg(
                    QDir::toNativeSeparators(sicherung), f)));
        // one transaction: a fault halfway (a damaged block, a full disk, a lock, a cancel)
        // leaves everything as it was
        lauf = ausfuehren(u"pg_restore"_s,
                          {u"--clean"_s, u"--if-exists"_s, u"--single-transaction"_s,
                           u"--no-owner"_s, u"--dbname="_s + verbindungsname(server),
                           QDir::toNativeSeparators(sicherung)},
                          steuerung, &server);
    } catch (const SicherungAbgebrochen&) {
        throw SicherungAbgebrochen(
            u"Das Zurückspielen wurde abgebrochen. Die bisherigen Daten sind unverändert."_s);
    }
    switch (lauf.ende) {
    case Lauf::Ende::Gut:
        break;
    case Lauf::Ende::Fehler:
        throw engine::DatabaseError(
            text.arg(u"Die Sicherung ließ sich nicht einspielen (%1)."_s.arg(lauf.fehler)));
    case Lauf::Ende::Sperre:
    case Lauf::Ende::Zeitende:
        throw engine::DatabaseError(text.arg(lauf.fehler));
    }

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
