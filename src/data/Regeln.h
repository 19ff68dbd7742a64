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
void regelnBinden(TDataModule1& dm);

void TTblMainBeforePost(TDataModule1& dm, engine::Table& table);
void TTblVarKostenBeforeInsert(TDataModule1& dm, engine::Table& table);
void TTblVarKostenBeforePost(TDataModule1& dm, engine::Table& table);
void TTblVarKostenAfterPost(TDataModule1& dm, engine::Table& table);

} // namespace data
