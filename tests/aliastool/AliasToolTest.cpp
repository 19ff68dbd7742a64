// TalvenBauAlias run as the installation runs it: a separate process, silent, exit code 0.
// And its options for a server alias, as far as they need no server: the help, the refused
// password, wrong calls, an unreachable server and a missing park file. The moves themselves
// are in AliasToolServerTest.cpp.

#include "ToolRun.h"

#include "engine/Session.h"
#include "util/TempDataDir.h"
#include "util/TempEngineConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using aliastooltest::fileDigest;
using aliastooltest::runTool;
using aliastooltest::ToolRun;

// Each case runs the tool in its own process and reads the aliases back through the engine session
// of this process, so the check covers what was written to the configuration and not just the exit
// code.
TEST(AliasTool, RegistersBothAliasesOnTheDataFolderOfTheParameter)
{
    struct Case {
        QStringList arguments;
        QString directory;
    };
    // The expected folder is the first argument with "/Datenbk" appended as plain text: a trailing
    // slash gives "/opt/talven//Datenbk", no argument gives "/Datenbk", a relative path stays
    // relative. A second argument is ignored.
    const QList<Case> cases{
        {{u"/opt/talven"_s}, u"/opt/talven/Datenbk"_s},
        {{}, u"/Datenbk"_s},
        {{u"/opt/talven/"_s}, u"/opt/talven//Datenbk"_s},
        {{u"/opt/mit Leer zeichen"_s, u"ignoriert"_s}, u"/opt/mit Leer zeichen/Datenbk"_s},
        {{u"relativ"_s}, u"relativ/Datenbk"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(u' ')));
        // A new configuration for each case, so an alias left by the case before cannot satisfy
        // this one.
        testutil::TempEngineConfig config;
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << qPrintable(run.out + run.err);
        engine::Session& session = engine::Session::defaultSession();
        // The default session is shared by the whole test process and knows nothing of the file
        // another process has just written, so it must be reloaded before the aliases are read.
        session.reload();
        EXPECT_EQ(session.aliasDirectory(u"Kestrova"_s), c.directory);
        EXPECT_EQ(session.aliasDirectory(u"KestrovaPriv"_s), c.directory);
        // the folder is neither created nor checked
        EXPECT_FALSE(QDir(c.directory).exists() && c.directory.startsWith(u"/opt"_s));
    }
}

TEST(AliasTool, ReplacesOldAliasesAndKeepsOthers)
{
    testutil::TempEngineConfig config;
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    // The spelling differs from "Kestrova" on purpose: the tool has to replace this entry although
    // the case of its letters is different.
    session.addStandardAlias(u"KESTROVA"_s, u"/alt"_s);
    session.addStandardAlias(u"Andere"_s, u"/andere"_s);
    // The tool sees only the file, so the two aliases must be saved before it runs.
    session.saveConfigFile();
    EXPECT_EQ(runTool({u"/neu"_s}).exitCode, 0);
    session.reload();
    EXPECT_EQ(session.aliasDirectory(u"Kestrova"_s), u"/neu/Datenbk"_s);
    EXPECT_EQ(session.aliasDirectory(u"Andere"_s), u"/andere"_s);
    // Kestrova, KestrovaPriv and Andere. An entry KESTROVA kept beside the new one would make it
    // four.
    EXPECT_EQ(session.aliasNames().size(), 3);
}

TEST(AliasTool, StaysSilentWithExitCodeZeroWhenTheConfigurationCannotBeWritten)
{
    testutil::TempEngineConfig config;
    // a folder where the file should be: nothing can be written there
    QDir().mkpath(config.configPath());
    // The plain call hides even a failed write. A call with server options on the same kind of
    // obstacle ends with exit code 1 and a message, as the last test here shows.
    const ToolRun run = runTool({u"/opt/talven"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << qPrintable(run.out + run.err);
}

namespace {

// An installation whose configuration the plain call has written, to see that a failing
// server call leaves it as it was.
struct Registered {
    testutil::TempDataDir install;
    QByteArray before;

    Registered()
    {
        EXPECT_EQ(runTool({install.dir()}).exitCode, 0);
        before = fileDigest(install.configPath());
        // fileDigest() gives an empty result for a file it cannot open. Without this check a
        // missing configuration would compare equal to itself later, and unchanged() would prove
        // nothing.
        EXPECT_FALSE(before.isEmpty());
    }
    bool unchanged() const { return fileDigest(install.configPath()) == before; }
    // Only the path. The plain call creates no park file, so a test that needs one writes it
    // itself.
    QString parkFile() const { return install.dataDir() + u"/kestrova.sqlite"_s; }
};

// A server address no server answers at: a socket folder without a socket.
QStringList unreachable(const QTemporaryDir& socketDir)
{
    // Only the path is copied into the arguments. The caller must keep the QTemporaryDir alive
    // until the tool has finished, because its destructor removes the folder.
    return {u"--server"_s, socketDir.path(), u"--database"_s, u"kestrova"_s};
}

} // namespace

// The third call lacks --database and would otherwise be refused with exit code 2, so it shows
// that --help wins over the other options wherever it stands.
TEST(AliasToolOptions, HelpIsGermanAndWritesNothing)
{
    for (const QStringList& arguments :
         {QStringList{u"--help"_s}, QStringList{u"-h"_s},
          QStringList{u"/opt/talven"_s, u"--server"_s, u"db.example.org"_s, u"--help"_s}}) {
        SCOPED_TRACE(qPrintable(arguments.join(u' ')));
        testutil::TempEngineConfig config;
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << qPrintable(run.err);
        for (const QString& part :
             {u"Aufruf:"_s, u"--server HOST"_s, u"--umziehen"_s, u"~/.pgpass"_s, u"PGPASSWORD"_s,
              u"KestrovaPriv"_s, u"importstapel"_s, u"Rückgabewert"_s})
            EXPECT_TRUE(run.out.contains(part)) << qPrintable(part);
        // No plain call has run on this configuration, so the mere absence of the file shows that
        // nothing was written.
        EXPECT_FALSE(QFile::exists(config.configPath()));
    }
}

TEST(AliasToolOptions, PasswordOnTheCommandLineIsRefused)
{
    QTemporaryDir socketDir;
    // The value as a separate argument, joined with "=", and the German spelling of the option.
    for (const QStringList& password :
         {QStringList{u"--password"_s, u"geheim"_s}, QStringList{u"--password=geheim"_s},
          QStringList{u"--passwort"_s, u"geheim"_s}}) {
        SCOPED_TRACE(qPrintable(password.join(u' ')));
        Registered registered;
        // The rest of the call is complete, and its server would fail with exit code 1. Exit code
        // 2 therefore means that the password was refused before any connection counted.
        const ToolRun run =
            runTool(QStringList{registered.install.dir()} + unreachable(socketDir) + password);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(u"~/.pgpass"_s)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(u"PGPASSWORD"_s)) << qPrintable(run.err);
        // the password is not repeated anywhere
        EXPECT_FALSE((run.out + run.err).contains(u"geheim"_s));
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        EXPECT_TRUE(registered.unchanged());
    }
}

TEST(AliasToolOptions, WrongCallsAreRefusedWithExitCodeTwo)
{
    struct Case {
        QStringList arguments; // after INSTALLDIR, which "-" leaves out
        QString message;
    };
    // Ports 0 and 70000 lie outside the TCP range that ends at 65535, and "abc" is no number. An
    // empty value as in "--database=" counts as missing. The surplus argument 'zweites', which a
    // plain call would ignore, is an error once server options are given.
    const QList<Case> cases{
        {{u"--database"_s, u"kestrova"_s}, u"--server fehlt"_s},
        {{u"--umziehen"_s}, u"--server fehlt"_s},
        {{u"--server"_s, u"db"_s}, u"--database"_s},
        {{u"--server"_s, u"db"_s, u"--database="_s}, u"--database"_s},
        {{u"-"_s, u"--server"_s, u"db"_s, u"--database"_s, u"k"_s}, u"INSTALLDIR"_s},
        {{u"zweites"_s, u"--server"_s, u"db"_s, u"--database"_s, u"k"_s}, u"'zweites'"_s},
        {{u"--server"_s, u"db"_s, u"--database"_s, u"k"_s, u"--port"_s, u"abc"_s}, u"'abc'"_s},
        {{u"--server"_s, u"db"_s, u"--database"_s, u"k"_s, u"--port=0"_s}, u"'0'"_s},
        {{u"--server"_s, u"db"_s, u"--database"_s, u"k"_s, u"--port"_s, u"70000"_s}, u"'70000'"_s},
        {{u"--database"_s, u"k"_s, u"--server"_s}, u"--server fehlt ihr Wert"_s},
        {{u"--servr"_s, u"db"_s, u"--database"_s, u"k"_s}, u"Unbekannte Option '--servr'"_s},
        {{u"--server"_s, u"db"_s, u"--database"_s, u"k"_s, u"--umziehen=ja"_s}, u"keinen Wert"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(u' ')));
        Registered registered;
        QStringList arguments = c.arguments;
        // The "-" is a marker of this table and never reaches the tool. The other cases get a real
        // installation folder in front, so that the option under test is the only mistake.
        if (arguments.first() == u"-"_s)
            arguments.removeFirst();
        else
            arguments.prepend(registered.install.dir());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(u"--help"_s)) << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        EXPECT_TRUE(registered.unchanged());
    }
}

TEST(AliasToolOptions, UnreachableServerLeavesConfigurationAndParkFileAsTheyWere)
{
    QTemporaryDir socketDir;
    // Two calls through the empty socket folder, one of them a move, and one over TCP to port 1 of
    // this machine, written in the "--option=value" form.
    const QList<QStringList> cases{
        unreachable(socketDir),
        unreachable(socketDir) << u"--umziehen"_s,
        {u"--server=127.0.0.1"_s, u"--port=1"_s, u"--database=kestrova"_s, u"--user=niemand"_s},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(qPrintable(arguments.join(u' ')));
        Registered registered;
        {
            // The inner block closes the file, so its bytes are on disk before the checksum is
            // taken and the tool starts.
            QFile park(registered.parkFile());
            ASSERT_TRUE(park.open(QIODevice::WriteOnly));
            park.write("der Bestand, wie er ist");
        }
        const QByteArray parkBefore = fileDigest(registered.parkFile());
        const ToolRun run = runTool(QStringList{registered.install.dir()} + arguments);
        // Exit code 1 stands for a well-formed call that failed, against 2 for a wrong call.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(u"nicht erreichbar"_s)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(u"Die Konfiguration wurde nicht geändert."_s))
            << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        EXPECT_TRUE(registered.unchanged());
        EXPECT_EQ(fileDigest(registered.parkFile()), parkBefore);
    }
}

TEST(AliasToolOptions, MoveWithoutParkFileIsRefusedAndCreatesNone)
{
    QTemporaryDir socketDir;
    Registered registered;
    const ToolRun run =
        runTool(QStringList{registered.install.dir(), u"--umziehen"_s} + unreachable(socketDir));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(registered.parkFile())) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(u"gibt es nicht"_s)) << qPrintable(run.err);
    EXPECT_TRUE(registered.unchanged());
    // SQLite by default creates a missing file on opening it, so a look into the whole data folder
    // also catches an empty database left behind.
    EXPECT_TRUE(QDir(registered.install.dataDir()).isEmpty());
}

TEST(AliasToolOptions, UnwritableConfigurationIsReportedBeforeTheServerIsAsked)
{
    QTemporaryDir socketDir;
    // Registered cannot be used here, because its constructor expects the plain call to write the
    // configuration.
    testutil::TempDataDir install;
    // a folder where the file should be: nothing can be written there
    QDir().mkpath(install.configPath());
    const ToolRun run = runTool(QStringList{install.dir()} + unreachable(socketDir));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(install.configPath())) << qPrintable(run.err);
    // Both obstacles are present in this run. That only the configuration is named shows which one
    // is checked first.
    EXPECT_FALSE(run.err.contains(u"nicht erreichbar"_s)) << qPrintable(run.err);
}
