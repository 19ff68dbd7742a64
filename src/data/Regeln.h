#pragma once

#include <QString>

namespace engine {
class Table;
}
class TDataModule1;

/// What the record rules need of the main window. The data layer knows no window; the main
/// window registers itself with the data module (TDataModule1::setHauptFormular).
class THauptFormularSchnittstelle {
public:
    virtual ~THauptFormularSchnittstelle() = default;

    virtual void zeigeStammdaten() = 0;
    virtual void fokusIdentNr() = 0;
    /// Focuses the cost grid and selects the column of `field`.
    virtual void fokusKostenSpalte(const QString& field) = 0;
    virtual QString gruppeText() const = 0;
    virtual QString standortText() const = 0;
    /// Sets the cost view to "Alle", running its handler.
    virtual void kostenSichtAlle() = 0;
    /// The user's name of free appointment n (1..3).
    virtual QString freierTerminName(int n) const = 0;
    /// "Nächsten Termin" for the appointment of a cost line's code ("TUV" .. "BST").
    virtual void terminFortschreiben(const QString& code) = 0;
};

namespace data {

/// Binds the record rules to the data module's machine and cost tables.
void RegelnBinden(TDataModule1& dm);

void TTblMainBeforePost(TDataModule1& dm, engine::Table& table);
/// A machine goes with its cost lines, month rows and history, in the delete's transaction,
/// so that a new machine with the same number never inherits them. History rows are found by
/// the first ten characters of the number; while another machine shares those, they stay.
/// Pending new or changed rows of the machine's details are dropped with it.
void TTblMainBeforeDelete(TDataModule1& dm, engine::Table& table);

/// What goes with the current machine when it is deleted.
struct MaschinenDetails {
    qint64 kostenzeilen = 0;
    qint64 monatsauswertungen = 0;
    qint64 historieneintraege = 0;
};
MaschinenDetails MaschinenDetailsZaehlen(TDataModule1& dm);
/// "Möchten Sie diese Maschine wirklich löschen." naming what goes with it:
/// "Möchten Sie diese Maschine mit 12 Kostenzeilen, 3 Monatsauswertungen und 2
/// Historieneinträgen wirklich löschen."
QString MaschineLoeschenFrage(const MaschinenDetails& details);
void TTblVarKostenBeforeInsert(TDataModule1& dm, engine::Table& table);
void TTblVarKostenBeforePost(TDataModule1& dm, engine::Table& table);
/// Inside the line's post transaction: raises the machine's hour meter to the line's reading.
void TTblVarKostenBeimSpeichern(TDataModule1& dm, engine::Table& table);
void TTblVarKostenAfterPost(TDataModule1& dm, engine::Table& table);

} // namespace data
