#pragma once

// The header row of a CSV file mapped onto the fields of one of our tables.

#include "exchange/Quelle.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace exchange::csv {

/// The key a header name is compared by: lower case, "ä" as "ae" (ö, ü, ß alike), without
/// spaces, dots, underscores, hyphens and slashes. "TÜV Termin" and "tuev_termin" both
/// give "tuevtermin".
QString spaltenSchluessel(const QString& text);

struct Kopf {
    QString tabelle;               ///< as tableDefs() names it
    QList<QuellFeld> felder;       ///< the mapped fields, in the file's order
    std::vector<int> spalteZuFeld; ///< per column of the file: index in `felder`, or -1
    QStringList hinweise;          ///< unknown and unnamed columns, the table chosen
};

/// Maps the header cells onto `tabelle`, or with an empty `tabelle` onto the table of the
/// import that names most of them (on a tie KfzStamm.db, KfzVar.DB, KfzMonat.DB,
/// KfzHisto.DB in this order). Names match by spaltenSchluessel(), then the visible column
/// titles of the table. Throws DatabaseError when no column is known, the key column is
/// missing or two columns mean the same field. `name` and `zeile` are for messages.
Kopf kopfZuordnen(const QStringList& spalten, const QString& tabelle, const QString& name,
                  qint64 zeile);

} // namespace exchange::csv
