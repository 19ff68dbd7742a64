/*
 * Tests that the temporary installation classes set the configuration variable, restore it and
 * leave no directory behind. Each test first takes an EnvironmentSnapshot, then creates the
 * objects in an inner scope and checks the environment after that scope has ended. The snapshot is
 * destroyed last, so the process gets its own value back even when an assertion fails.
 */
#include "util/TempDataDir.h"
#include "util/TempEngineConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr const char* kVar = testutil::TempEngineConfig::environmentVariable;

// Keeps an unset variable (nullopt) apart from one set to an empty value, which qgetenv alone
// would not show.
std::optional<QByteArray> currentValue()
{
    if (!qEnvironmentVariableIsSet(kVar))
        return std::nullopt;
    return qgetenv(kVar);
}

// Sets (or unsets) the variable for one test and puts back what was there.
class EnvironmentSnapshot {
public:
    EnvironmentSnapshot() : m_saved(currentValue()) {}
    ~EnvironmentSnapshot()
    {
        if (m_saved)
            qputenv(kVar, *m_saved);
        else
            qunsetenv(kVar);
    }

private:
    std::optional<QByteArray> m_saved;
};

// One case of the parameterised test: the state of the variable before the object is made, with
// nullopt for unset. The label becomes part of the test name, so it has to be unique and made of
// letters and digits.
struct PreviousValue {
    const char* label;
    std::optional<QByteArray> value;
};

class TempEngineConfigRestore : public ::testing::TestWithParam<PreviousValue> {};

TEST_P(TempEngineConfigRestore, PointsAtItsFileAndRestoresThePreviousValue)
{
    EnvironmentSnapshot snapshot;
    const auto& previous = GetParam().value;
    if (previous)
        qputenv(kVar, *previous);
    else
        qunsetenv(kVar);

    // Declared outside the scope, because the path is still needed once the object is gone.
    QString dir;
    {
        testutil::TempEngineConfig config;
        dir = config.dir();
        EXPECT_TRUE(QFileInfo(dir).isDir());
        EXPECT_EQ(config.configPath(), QDir(dir).filePath(QStringLiteral("engine.ini")));
        EXPECT_EQ(qEnvironmentVariable(kVar), config.configPath());
        EXPECT_FALSE(QFileInfo::exists(config.configPath())) << "the engine writes the file";
    }

    // Comparing optionals checks both whether the variable is set and what it holds.
    EXPECT_EQ(currentValue(), previous);
    EXPECT_FALSE(QFileInfo::exists(dir)) << "temporary directory left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, TempEngineConfigRestore,
                         ::testing::Values(PreviousValue{"Unset", std::nullopt},
                                           PreviousValue{"SetToAPath",
                                                         QByteArray("/somewhere/else/engine.ini")},
                                           PreviousValue{"SetButEmpty", QByteArray("")}),
                         [](const auto& info) { return std::string(info.param.label); });

// The inner object saves the outer one's path as its previous value, so the chain only unwinds
// correctly when the inner one is destroyed first.
TEST(TempEngineConfig, NestedObjectsRestoreInReverseOrder)
{
    EnvironmentSnapshot snapshot;
    qunsetenv(kVar);

    auto outer = std::make_unique<testutil::TempEngineConfig>();
    {
        testutil::TempEngineConfig inner;
        EXPECT_NE(inner.dir(), outer->dir());
        EXPECT_EQ(qEnvironmentVariable(kVar), inner.configPath());
    }
    EXPECT_EQ(qEnvironmentVariable(kVar), outer->configPath());
    // Destroyed by hand, so that the next line sees the restored state while the snapshot is still
    // alive.
    outer.reset();
    EXPECT_FALSE(qEnvironmentVariableIsSet(kVar));
}

TEST(TempDataDir, CreatesAnEmptyDatenbkInsideTheConfigDirectory)
{
    EnvironmentSnapshot snapshot;
    QString root;
    {
        testutil::TempDataDir install;
        root = install.dir();
        EXPECT_EQ(install.dataDir(), root + QStringLiteral("/Datenbk"));
        const QDir data(install.dataDir());
        // A fatal assertion, since asking whether a missing folder is empty would prove nothing.
        ASSERT_TRUE(data.exists());
        // Hidden entries count as content too; only "." and ".." are left out.
        EXPECT_TRUE(data.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_EQ(qEnvironmentVariable(kVar), install.configPath());
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

} // namespace
