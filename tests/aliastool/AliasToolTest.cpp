// TalvenBauAlias run as the installation runs it: a separate process, silent, exit code 0.

#include "engine/Session.h"
#include "util/TempEngineConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

ToolRun runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(TALVENBAUALIAS_PATH), arguments);
    tool.waitForFinished(30000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAll()};
}

} // namespace

TEST(AliasTool, RegistersBothAliasesOnTheDataFolderOfTheParameter)
{
    struct Case {
        QStringList arguments;
        QString directory;
    };
    const QList<Case> cases{
        {{u"/opt/talven"_s}, u"/opt/talven/Datenbk"_s},
        {{}, u"/Datenbk"_s},
        {{u"/opt/talven/"_s}, u"/opt/talven//Datenbk"_s},
        {{u"/opt/mit Leer zeichen"_s, u"ignoriert"_s}, u"/opt/mit Leer zeichen/Datenbk"_s},
        {{u"relativ"_s}, u"relativ/Datenbk"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(u' ')));
        testutil::TempEngineConfig config;
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.isEmpty()) << run.output.constData();
        engine::Session& session = engine::Session::defaultSession();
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
    session.addStandardAlias(u"KESTROVA"_s, u"/alt"_s);
    session.addStandardAlias(u"Andere"_s, u"/andere"_s);
    session.saveConfigFile();
    EXPECT_EQ(runTool({u"/neu"_s}).exitCode, 0);
    session.reload();
    EXPECT_EQ(session.aliasDirectory(u"Kestrova"_s), u"/neu/Datenbk"_s);
    EXPECT_EQ(session.aliasDirectory(u"Andere"_s), u"/andere"_s);
    EXPECT_EQ(session.aliasNames().size(), 3);
}

TEST(AliasTool, StaysSilentWithExitCodeZeroWhenTheConfigurationCannotBeWritten)
{
    testutil::TempEngineConfig config;
    // a folder where the file should be: nothing can be written there
    QDir().mkpath(config.configPath());
    const ToolRun run = runTool({u"/opt/talven"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.constData();
}
