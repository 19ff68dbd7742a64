#pragma once

#include "engine/Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace exchange {

/// Asked again and again (a few times a second) while a table waits for the program that
/// reads its file, so that the window stays responsive; false stops the reading, which then
/// throws engine::DatabaseError.
using Warten = std::function<bool()>;

/// A column of a table to be imported, as its source file names and types it.
///
/// `typisiert` tells how its values arrive: a typed source (the old Paradox tables) hands
/// QString for text and memo, double for money and number, qlonglong for whole numbers,
/// QDate for dates and bool for logicals; an untyped source (CSV) hands every cell as the
/// QString the file holds, and the import parses it with German conventions. An empty value
/// is an invalid QVariant in both cases (never 0 or a date in year 1).
struct QuellFeld {
    QString name;                              ///< as the file names it ("TÜVTermin")
    engine::FieldType typ = engine::FieldType::Text;
    int groesse = 0;                           ///< text width of the source, 0 when unknown
    bool typisiert = true;
};

/// One table of an import source, read row by row so that a million cost lines never sit in
/// memory at once. The trial run and the import read a table twice: zurueck() starts again.
///
///     auto t = exchange::paradoxTabelleOeffnen(u"/alt/KfzVar.DB"_s);
///     QVariantList werte;
///     while (t->naechsteZeile(werte))
///         ... werte[i] belongs to t->felder()[i] ...
///
/// A damaged or unreadable file throws engine::DatabaseError with a German text naming the
/// file (and the row where known); the table is then unusable.
class QuellTabelle {
public:
    virtual ~QuellTabelle() = default;

    /// The table the rows belong to, as the program names it ("KfzStamm.db", "KfzVar.DB"),
    /// or empty when the source does not say and the caller has to choose.
    virtual QString tabellenName() const = 0;
    /// The file the rows come from, for messages.
    virtual QString datei() const = 0;
    virtual const QList<QuellFeld>& felder() const = 0;
    /// What the reader noticed that the user should see in the trial run: columns it did not
    /// know ("Unbekannte Spalte „Farbe“ wird nicht übernommen."), the code page it assumed.
    virtual QStringList hinweise() const = 0;

    /// Reads the next row, one value per field; false after the last row.
    virtual bool naechsteZeile(QVariantList& werte) = 0;
    /// The record number (Paradox) or the line of the file (CSV) where the row last read
    /// starts, counted from 1; for the trial run's list.
    virtual qint64 zeilenNummer() const = 0;
    /// Starts reading again at the first row.
    virtual void zurueck() = 0;
    /// What to ask while waiting for the file's reader from now on (empty: nothing; the wait
    /// is bounded either way). Sources that never wait ignore it.
    virtual void setWarten(Warten warten) { Q_UNUSED(warten); }
};

} // namespace exchange
