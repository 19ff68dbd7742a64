#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>

struct pg_conn;

namespace engine {
struct ServerAddress;
}

namespace exchange::detail {

/// Watches the session a client program (pg_dump, pg_restore) has on the server, through a
/// connection of its own, and finds it by the application name the program was given.
///
/// pg_restore cannot be told to wait for locks only so long: every archive begins with
/// "SET lock_timeout = 0", which undoes PGOPTIONS. So the watch measures how long the session
/// has waited for a lock and cancels its statement when that is too long; with
/// --single-transaction the restore then ends with an error and changes nothing. When the
/// user stops the work, it ends the session on the server too, so that no transaction of a
/// killed client keeps waiting there (and keeps holding the locks it already took).
///
/// When the watch cannot connect, it watches nothing and the client program runs as before.
class Sitzungswache {
public:
    Sitzungswache(const engine::ServerAddress& server, const QString& anwendungsname);
    ~Sitzungswache();
    Sitzungswache(const Sitzungswache&) = delete;
    Sitzungswache& operator=(const Sitzungswache&) = delete;

    /// Asked between two looks at the client: true once its session has waited for a lock
    /// longer than `grenze` (its statement has then been cancelled).
    bool sperreZuLange(std::chrono::milliseconds grenze);
    /// Ends the client's session on the server (and waits up to 3 seconds until it is gone);
    /// its open transaction rolls back.
    void sitzungBeenden();

private:
    // the session's process id on the server, and whether it waits for a lock; 0 when none
    int sitzung(bool* wartetAufSperre);

    pg_conn* conn_ = nullptr;
    QByteArray name_;
    QElapsedTimer wartet_;
    bool abgebrochen_ = false;
};

} // namespace exchange::detail
