#pragma once

// Inside the print driver: the run in progress and the variable and field sets. Not for
// callers of the driver (see Report1.h).

#include "reportengine/ReportEngine.h"
#include "reports/Report1.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QString>

namespace engine {
class Field;
class Table;
} // namespace engine

namespace report1 {

/// What a run holds between its set-up and its clean-up.
struct Lauf {
    bool aktiv = false;
    int art = -1;
    QString projekt;
    reportengine::ProjectType typ = reportengine::ProjectType::List;
    QObject* eltern = nullptr;
    /// The configured report table; nullptr for the month-evaluation card.
    engine::Table* tabelle = nullptr;
};

/// The run in progress (aktiv false outside one).
Lauf& lauf();

/// The hourglass of a run covers the driver's own work, never a window that waits for the
/// user: while the options dialog, the preview or the designer is open it is down, and it is
/// back when they close.
class OhneSanduhr {
public:
    OhneSanduhr() : sanduhr_(QGuiApplication::overrideCursor() != nullptr)
    {
        if (sanduhr_)
            QGuiApplication::restoreOverrideCursor();
    }
    ~OhneSanduhr()
    {
        if (sanduhr_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    OhneSanduhr(const OhneSanduhr&) = delete;
    OhneSanduhr& operator=(const OhneSanduhr&) = delete;

private:
    bool sanduhr_;
};

/// What the main window shows now (DruckQuellen::hauptfensterWerte), or without one the
/// names of the settings table and nothing else.
HauptfensterWerte hauptfensterWerte();

/// A field's plain text as the engine gets it, cut to maxInhaltLaenge.
QString inhalt(const engine::Field& feld);

// The sets, each passed to the engine in its order. "Start" sets begin a new list.

/// defineVariableStart() and the variables of the kind (Report1.h), titles included.
void variablenDefinieren(reportengine::ReportEngine& druckwerk, int art);
/// defineFieldStart() and the fields of the kind, titles included; nothing for the cards.
void felderDefinieren(reportengine::ReportEngine& druckwerk, int art);
/// The report table's fields the project uses, anew from the current row.
void felderAuffrischen(reportengine::ReportEngine& druckwerk, const engine::Table& tabelle);
/// The card of the machine: its fields the project uses, as variables anew.
void variablenAuffrischen(reportengine::ReportEngine& druckwerk, const engine::Table& tabelle);

} // namespace report1
