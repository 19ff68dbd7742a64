// Shared main of the widget test executables: a QApplication with QStandardPaths in
// test mode, so no test touches the user's own settings, and the Qt dialogs as the
// default behind the dialog seam.

#include "dbui/Dialogs.h"

#include <QApplication>
#include <QStandardPaths>
#include <QtGlobal>

#include "util/TestServer.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // CTest sets the offscreen platform; this default keeps a test binary that is
    // started by hand from needing a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);

    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    dbui::useQtDialogs();

    if (const int code = testutil::TestServer::prepareRun())
        return code;
    return RUN_ALL_TESTS();
}
