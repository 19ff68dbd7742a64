#include "main/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    qtDialogeAufDeutsch();
    try {
        return Program().run();
    } catch (const ProgramStartAbgebrochen&) {
        return 1; // the data file's fault has been shown
    }
}
