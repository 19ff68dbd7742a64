#pragma once

// One field's value in a row that Table::walkStoredRows() hands over: a stored field's own
// cell, a lookup field's result for the row's key.

#include "engine/Field.h"
#include "engine/Table.h"

#include <QVariant>

namespace exchange::ausgabe {

class Feldleser {
public:
    explicit Feldleser(const engine::Field& feld) : feld_(&feld)
    {
        if (feld.isStored()) {
            zelle_ = feld.storeIndex();
        } else if (feld.isLookup()) {
            const engine::Field* schluessel = feld.table().findField(feld.decl().keyField);
            schluesselZelle_ = schluessel && schluessel->isStored() ? schluessel->storeIndex() : -1;
        }
    }

    const engine::Field& feld() const { return *feld_; }

    /// The stored form (invalid when empty); valid until the next call.
    const QVariant& wert(const QVariant* zeile)
    {
        if (zelle_ >= 0)
            return zeile[zelle_];
        if (schluesselZelle_ < 0)
            return leer_;
        const QVariant& schluessel = zeile[schluesselZelle_];
        if (!schluessel.isValid())
            return leer_;
        // neighbouring rows mostly share their key (the rows of one machine)
        if (!gelesen_ || schluessel != letzterSchluessel_) {
            const engine::FieldDecl& d = feld_->decl();
            ergebnis_ =
                d.lookupTable->lookupValue(d.lookupKeyField, schluessel, d.lookupResultField);
            letzterSchluessel_ = schluessel;
            gelesen_ = true;
        }
        return ergebnis_;
    }

private:
    const engine::Field* feld_;
    int zelle_ = -1;
    int schluesselZelle_ = -1;
    bool gelesen_ = false;
    QVariant letzterSchluessel_, ergebnis_;
    const QVariant leer_;
};

} // namespace exchange::ausgabe
