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

#include <QMetaObject>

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
    // With "Termine bei jedem Programmstart" on, shows the due appointments modally before
    // the main window appears.
    static void TermineBeimStartZeigen();
    // Hands the print driver the windows' values and the windows' print buttons the driver.
    static void DruckerEinrichten();
    // Closes and deletes whatever the program block created so far, windows
    // before the data module, and resets the globals.
    void tearDown() noexcept;

    QMetaObject::Connection sitzungsende_;
};
