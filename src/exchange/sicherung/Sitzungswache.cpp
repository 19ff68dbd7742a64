/*
 * Keeps a second libpq connection to the server and uses it to find another session by its
 * application name, to measure its wait for a lock and to cancel or end it. Both public methods
 * look the session up anew through sitzung(), so no process id is kept between calls. Without a
 * connection sitzung() answers 0, and neither of them sends anything.
 */
#include "exchange/sicherung/Sitzungswache.h"

#include "engine/Database.h"

#include <libpq-fe.h>

namespace exchange::detail {

Sitzungswache::Sitzungswache(const engine::ServerAddress& server, const QString& anwendungsname)
    : name_(anwendungsname.toUtf8())
{
    const QByteArray host = server.host.toUtf8(), port = QByteArray::number(server.port),
                     datenbank = server.database.toUtf8(), benutzer = server.user.toUtf8();
    // short waits of its own: a watch that hangs would be no watch
    const char* const schluessel[] = {"host",
                                      "port",
                                      "dbname",
                                      "user",
                                      "application_name",
                                      "connect_timeout",
                                      "options",
                                      "tcp_user_timeout",
                                      nullptr};
    // A null value lets libpq use its own default for host or user. The pointers lead into the
    // byte arrays above, which must live until the connect call returns.
    const char* const werte[] = {host.isEmpty() ? nullptr : host.constData(),
                                 port.constData(),
                                 datenbank.constData(),
                                 benutzer.isEmpty() ? nullptr : benutzer.constData(),
                                 "Kestrova Wache",
                                 "5",
                                 "-c statement_timeout=5000",
                                 "5000",
                                 nullptr};
    conn_ = PQconnectdbParams(schluessel, werte, 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // libpq hands out an object for a failed connection too, and it must be freed.
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

Sitzungswache::~Sitzungswache()
{
    if (conn_)
        PQfinish(conn_);
}

// With two sessions of the same name LIMIT 1 leaves open which one is found, so the name has to be
// unique to the client. A failed query looks like no session: 0 and not waiting.
int Sitzungswache::sitzung(bool* wartetAufSperre)
{
    *wartetAufSperre = false;
    if (!conn_)
        return 0;
    const char* const parameter[] = {name_.constData()};
    PGresult* r = PQexecParams(conn_,
                               "SELECT pid, coalesce(wait_event_type = 'Lock', false) "
                               "FROM pg_stat_activity WHERE application_name = $1 LIMIT 1",
                               1, nullptr, parameter, nullptr, nullptr, 0);
    int pid = 0;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        pid = QByteArray(PQgetvalue(r, 0, 0)).toInt();
        *wartetAufSperre = qstrcmp(PQgetvalue(r, 0, 1), "t") == 0;
    }
    PQclear(r);
    return pid;
}

bool Sitzungswache::sperreZuLange(std::chrono::milliseconds grenze)
{
    if (abgebrochen_)
        return true;
    bool wartet = false;
    const int pid = sitzung(&wartet);
    // Any look that sees no wait starts the measurement over: with a limit of 10 seconds, two
    // waits of 6 seconds with a seen pause between them do not add up.
    if (!wartet) {
        wartet_.invalidate();
        return false;
    }
    // The time runs from the first look that saw the wait, not from its true beginning, so the
    // interval between calls adds to the limit.
    if (!wartet_.isValid())
        wartet_.start();
    if (wartet_.elapsed() <= grenze.count())
        return false;
    const QByteArray sql = "SELECT pg_cancel_backend(" + QByteArray::number(pid) + ")";
    PQclear(PQexec(conn_, sql.constData()));
    // Remembered for good: the cancel is sent once, and later calls answer true without asking the
    // server.
    abgebrochen_ = true;
    return true;
}

void Sitzungswache::sitzungBeenden()
{
    bool wartet = false;
    if (const int pid = sitzung(&wartet)) {
        // waits (a little) until the session is gone, where the server can (PostgreSQL 14)
        const QByteArray nummer = QByteArray::number(pid);
        PGresult* r =
            PQexec(conn_, ("SELECT pg_terminate_backend(" + nummer + ", 3000)").constData());
        // A server that does not know the second argument answers with an error; the plain form
        // then ends the session without waiting for it.
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            PQclear(PQexec(conn_, ("SELECT pg_terminate_backend(" + nummer + ")").constData()));
        PQclear(r);
    }
}

} // namespace exchange::detail
