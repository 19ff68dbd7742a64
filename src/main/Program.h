#pragma once

// The program block: creates the data module and the windows in their order,
// shows the main window and tears everything down again.
//
//   QApplication app(argc, argv);
//   return Program().run();          // the Kestrova executable
//
//   Program program;                 // a GUI test: everything created, nothing shown
//   program.show();                  // main window visible, no event loop
//   ... drive HauptFormular ...
//                                    // ~Program closes the windows, then the data module
//
// The globals (HauptFormular, ...) point at the instances while a Program lives
// and are null again after it; only one Program may exist at a time.

#include "reports/Report1.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace reportengine {
class Engine;
class QtFrontend;
} // namespace reportengine

/// Thrown by Program's constructor when the data file failed its check at start and the user
/// did not (or could not) restore a backup; the message has been shown.
namespace exchange {
class Vollpruefung;
}

class ProgramStartAbgebrochen : public std::exception {
public:
    const char* what() const noexcept override { return "program start abandoned"; }
};

/// What the print driver reads from the program's windows: the globals HauptFormular,
/// TerminFormular, FuhrparkKostenFormular and EinstellungenFormular as they stand when a value
/// is asked for. The program block hands it to the driver.
DruckQuellen fensterDruckQuellen();

/// Loads German texts for Qt's own dialogs (file and print dialogs, standard buttons, the
/// context menus of text fields), so they speak the program's language whatever the desktop's
/// locale; false when Qt's translations are not installed (the dialogs then stay English).
bool qtDialogeAufDeutsch();

class Program {
public:
    Program();
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the main window without entering the event loop.
    void show();
    // Shows the main window and runs the event loop until the program ends;
    // returns the loop's exit code.
    int run();

private:
    // Checks the shared data file before anything opens it; on a fault shows its message and
    // offers the newest good backup. Throws ProgramStartAbgebrochen when the start must end.
    // Every page is read only after an unclean end or damage met during work; otherwise
    // show() has that done on a thread of its own while the user works.
    void DatendateiPruefen();
    // After a start that found the file sound: remembers it, drops the request for a full
    // check when this one was full, and leaves this run's marker beside the file.
    void datendateiInOrdnung(const QString& datei, bool vollGeprueft);
    // The full check of the data file on its own thread (unless the start made it), its
    // finding shown when it comes; then the full check of the park's newest backup.
    void vollpruefungStarten();
    // Creates the report engine, hands the print driver the engine and the windows' values,
    // and the due window's print buttons the driver. Runs before the settings window is
    // built, which may show the due list at start.
    void DruckerEinrichten();
    // Once every window exists: the driver's window values complete, the fleet window's
    // buttons on the driver.
    void DruckquellenVervollstaendigen();
    // Closes and deletes whatever the program block created so far, windows
    // before the data module, and resets the globals.
    void tearDown() noexcept;

    QMetaObject::Connection sitzungsende_;
    // The data file (empty on a server), whether the start read all its pages, and the marker
    // of this run beside it while it lives.
    QString datendatei_;
    bool vollGeprueft_ = false;
    bool laufMarkeGesetzt_ = false;
    std::unique_ptr<exchange::Vollpruefung> vollpruefung_;
    std::atomic<bool> pruefungBeenden_ = false; // the program ends: no backup check begins
    std::thread pruefFaden_;
    std::unique_ptr<QObject> pruefEmpfaenger_; // where the finding is posted
    // The report engine and its windows, alive while the main window lives.
    std::unique_ptr<reportengine::QtFrontend> druckFenster_;
    std::unique_ptr<reportengine::Engine> druckwerk_;
};
