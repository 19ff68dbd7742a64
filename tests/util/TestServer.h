#pragma once

#include "engine/Database.h"

#include <QString>
#include <gtest/gtest.h>

namespace testutil {

// The PostgreSQL run of a test program. CTest starts a program a second time with
// KESTROVA_TEST_BACKEND=postgresql; the server comes from scripts/with-pg-cluster
// (KESTROVA_TEST_PGHOST, KESTROVA_TEST_PGPORT, KESTROVA_TEST_PGUSER). In that run the
// fixtures put every alias but the private one on a database of its own for this process,
// emptied for each fixture, so each test starts on an empty server database as it would on a
// new data folder.
//
//   if (testutil::onTestServer()) ...     // this run puts the shared data on the server
//   engine::ServerAddress a = testutil::testServer();   // the process's database
class TestServer {
public:
    // Whether this run is the server run.
    static bool wanted();
    // Whether this run is the server run and the variables name a server.
    static bool configured();
    // The process's database, created on first use (throws std::runtime_error when the
    // server cannot be reached).
    static engine::ServerAddress address();
    // Drops every table, type and function of the process's database.
    static void reset();
    // Runs one statement on the process's database through a connection of its own (a
    // second user, or the administrator), failing the test on an error.
    static void exec(const QString& sql);
    // Called by the test mains: in the server run without a server, says so and returns
    // the exit code CTest counts as skipped; else 0, and drops the process's database at
    // the end.
    static int prepareRun();
    static constexpr int skipExitCode = 77;
};

// A trigger `name` that refuses every `event` ("INSERT", "UPDATE" or "DELETE") on `table`
// with `message`, written in the store's own dialect.
void refuseWrites(engine::Database& db, const QString& name, const QString& event,
                  const QString& table, const QString& message);

// Whether the fixtures of this run put the shared aliases on the server.
inline bool onTestServer()
{
    return TestServer::wanted();
}

} // namespace testutil

// Skips a test of something only a data file has (its journal, its file name, SQLite's own
// triggers) in the server run; the file run covers it.
#define SKIP_ON_SERVER(what)                                                                       \
    if (::testutil::onTestServer())                                                                \
    GTEST_SKIP() << "only a data file has " what
