// Shared main of the test executables that need no widgets (the engine and the data
// layer): a QCoreApplication with QStandardPaths in test mode, so no test touches the
// user's own settings.

#include <QCoreApplication>
#include <QStandardPaths>

#include "util/TestServer.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));

    if (const int code = testutil::TestServer::prepareRun())
        return code;
    return RUN_ALL_TESTS();
}
