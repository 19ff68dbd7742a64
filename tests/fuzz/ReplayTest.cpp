// Replays the fuzz corpus (seeds) and the regressions (inputs that once crashed or broke a
// promise) through the fuzz targets' bodies, so a fixed finding stays fixed in every build.

#include "Targets.h"
#include "targets/Guard.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Runs stored input files and a few tiny buffers through the fuzz targets as ordinary tests. The
// list of target names drives the parameterised suite: a name selects the target function and also
// the folders with its files. The file helpers list a folder and hand each file's bytes to the
// target, where a result of 0 means that the input was read or properly refused. Further tests
// check that the folders and the targets match, and which results the guard around a target gives.
const QString fuzzOrdner = QString::fromUtf8(KESTROVA_FUZZ_ORDNER);

// Each name is used both to look up the target and as a folder name, so a new target needs its
// entry here to be replayed.
const char* const alleZiele[] = {"filter", "memo",   "values",        "project",
                                 "csv",    "stream", "import_values", "pxkopf"};

QStringList dateienIn(const QString& ordner)
{
    QStringList dateien;
    const QDir dir(ordner);
    // Sorting by name keeps the order the same on every system; a folder that does not exist gives
    // an empty list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        dateien << dir.filePath(name);
    return dateien;
}

int abspielen(kestrova::fuzz::Target ziel, const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << datei.toStdString();
        // Any value other than 0 fails the caller's check as well, so an unreadable file cannot
        // pass for a handled one.
        return -1;
    }
    const QByteArray bytes = f.readAll();
    return ziel(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                std::size_t(bytes.size()));
}

class FuzzReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, EverySeedAndRegressionReadsOrIsRefused)
{
    const auto ziel = kestrova::fuzz::targetByName(GetParam());
    ASSERT_NE(ziel, nullptr);
    const QString name = QString::fromUtf8(GetParam());
    const QStringList saat = dateienIn(fuzzOrdner + u"/corpus/"_s + name);
    // Without a minimum, a missing or misspelt folder would leave the loop empty and the test
    // would pass. The regressions folder may be absent.
    EXPECT_GE(saat.size(), 3) << "fuzz/corpus/" << GetParam() << " needs its seeds";
    const QStringList alle = saat + dateienIn(fuzzOrdner + u"/regressions/"_s + name);
    for (const QString& datei : alle)
        EXPECT_EQ(abspielen(ziel, datei), 0) << datei.toStdString();
}

TEST_P(FuzzReplay, EmptyAndTinyInputsAreHandled)
{
    const auto ziel = kestrova::fuzz::targetByName(GetParam());
    ASSERT_NE(ziel, nullptr);
    const std::uint8_t bytes[] = {0xff, 0x00, 0x7f};
    // The bound includes the full size, so lengths 0, 1, 2 and 3 are tried.
    for (std::size_t n = 0; n <= sizeof bytes; ++n)
        EXPECT_EQ(ziel(bytes, n), 0) << n << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(alleZiele),
                         [](const auto& info) { return std::string(info.param); });

TEST(FuzzReplayFolders, EveryCorpusFolderHasItsTarget)
{
    for (const QString& art : {u"corpus"_s, u"regressions"_s}) {
        const QDir dir(fuzzOrdner + u'/' + art);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_NE(kestrova::fuzz::targetByName(name.toUtf8().constData()), nullptr)
                << "fuzz/" << art.toStdString() << "/" << name.toStdString()
                << " belongs to no target";
    }
    // An unknown name must give null, or the check on the folders above could never fail.
    EXPECT_EQ(kestrova::fuzz::targetByName("nothing"), nullptr);
}

// The replay fails for what the fuzzer counts as a finding, not only for crashes.
TEST(FuzzGuard, RefusalsPassOtherExceptionsAndBrokenPromisesFail)
{
    using kestrova::fuzz::guarded;
    EXPECT_EQ(guarded("t", [] {}), 0);
    EXPECT_EQ(guarded("t", [] { throw engine::DatabaseError(u"Ungültiger Filter"_s); }), 0);
    EXPECT_EQ(guarded("t", [] { throw std::out_of_range("index"); }), 1);
    // Something thrown that is no standard exception must be caught too and counted like one, with
    // 1; a broken promise has its own result, 2.
    EXPECT_EQ(guarded("t", [] { throw 42; }), 1);
    EXPECT_EQ(guarded("t", [] { kestrova::fuzz::broken(u"changed on save"_s); }), 2);
}

} // namespace
