#pragma once

#include "exchange/Quelle.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Database;
}

namespace exchange {

/// A row the import refuses, with its place in the source and the German reason.
struct Ablehnung {
    QString tabelle;    ///< the program's table ("KfzVar.DB")
    QString datei;      ///< the source file
    qint64 zeile = 0;   ///< record or line number in the file
    QString schluessel; ///< the row's key as text ("B-101 / 15.03.2004"), may be empty
    QString grund;
};

/// What one source table brings: rows new to the park, rows the park already has (same key,
/// or for cost lines and history an identical row) and refused rows.
struct TabellenBericht {
    QString tabelle;
    QString datei;
    qint64 gelesen = 0;
    qint64 neu = 0;
    qint64 vorhanden = 0;
    qint64 abgelehnt = 0;
};

/// A count of rows in German, with the noun in its number: "1 Zeile", "1.250 Zeilen".
QString zeilenText(qint64 n);

/// The result of a trial run or an import.
struct ImportBericht {
    QList<TabellenBericht> tabellen;
    /// The refused rows; past `maxAblehnungen` only counted in weitereAblehnungen.
    QList<Ablehnung> ablehnungen;
    qint64 weitereAblehnungen = 0;
    /// Notes for the user: unknown fields and tables, tables not taken over.
    QStringList hinweise;
    /// The import's batch number (0 after a trial run).
    qint64 stapel = 0;

    qint64 neu() const;
    qint64 vorhanden() const;
    qint64 abgelehnt() const;
    qint64 gelesen() const;
    /// The whole report as UTF-8 text to save: the tables, the notes, then one refused row per
    /// line (table, file, line, key, reason, separated by tabs).
    QString alsText() const;

    static constexpr qsizetype maxAblehnungen = 100000;
};

/// Called now and then with the rows done and, when known, the rows in all (else 0), also a
/// few times a second while a source waits for its reader (QuellTabelle::setWarten); a false
/// return stops the run (an import then keeps nothing).
using Fortschritt = std::function<bool(qint64 erledigt, qint64 gesamt)>;

/// Brings the tables of an old data folder or of CSV files into the park.
///
/// The rows pass the rules a user's edit passes where they make sense for old data: a
/// machine needs its ident number; keys are unique; dates must exist, numbers must be
/// numbers, texts must fit their fields (nothing is cut); a cost line needs its date, exactly
/// one cost kind and its machine (in the park or in the import), and gets Jahr and Monat from
/// its date; month rows and history rows need their machine. New group and location names of
/// the machines extend the lookup lists. The hour meter of a machine is raised to its highest
/// new cost line, as posting those lines would; for a machine already in the park its row
/// before is logged, so that the undo puts the old reading back.
///
///     exchange::Import imp(db);
///     imp.hinzufuegen(exchange::paradoxTabelleOeffnen(u"/alt/KfzStamm.db"_s));
///     imp.hinzufuegen(exchange::csvTabelleOeffnen(u"/alt/kosten.csv"_s));
///     ImportBericht probe = imp.probelauf();   // nothing written
///     ImportBericht ist = imp.importieren();   // one transaction; ist.stapel for the undo
///
/// The import is one transaction: any error or a stop through the progress callback leaves
/// the park as it was. Each imported row is logged with its batch, so importRueckgaengig()
/// can take exactly these rows out again.
class Import {
public:
    explicit Import(engine::Database& db);
    ~Import();
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;

    /// Adds a source table; tables are taken in the order their rows depend on each other
    /// (lookup lists and settings, machines, then their cost lines, month rows and history).
    /// A source that names no table of the program is only reported.
    void hinzufuegen(std::unique_ptr<QuellTabelle> quelle);
    /// What the batch is called in the log and the undo question (the folder, the files).
    void setBezeichnung(const QString& bezeichnung) { bezeichnung_ = bezeichnung; }

    /// Reads every source and reports what an import would do; writes nothing.
    ImportBericht probelauf(const Fortschritt& fortschritt = {});
    /// Imports in one transaction. Throws engine::DatabaseError (nothing kept) when a source
    /// cannot be read, the database refuses, or the progress callback stops it.
    ImportBericht importieren(const Fortschritt& fortschritt = {});

private:
    struct Lauf;
    ImportBericht lauf(bool schreiben, const Fortschritt& fortschritt);

    engine::Database& db_;
    std::vector<std::unique_ptr<QuellTabelle>> quellen_;
    QString bezeichnung_;
    qint64 zeilenImProbelauf_ = 0;
};

/// Whether the park has no machine at all, whatever filter a window has set (the sample park
/// is offered only then).
bool parkIstLeer(engine::Database& db);

/// A logged import that can still be taken back.
struct ImportStapel {
    qint64 nummer = 0;
    QDateTime zeitpunkt;
    QString bezeichnung;
    qint64 zeilen = 0;
};

/// The newest import of the park's log, if any.
std::optional<ImportStapel> letzterImport(engine::Database& db);

/// Why the batch cannot be taken back any more ("… 3 importierte Zeilen wurden inzwischen
/// geändert oder gelöscht."), or empty when it can.
QString rueckgaengigHindernis(engine::Database& db, qint64 stapel);

/// Deletes exactly the rows the batch brought in and puts back the settings it replaced, in
/// one transaction; returns how many rows went. Throws engine::DatabaseError with the
/// reason of rueckgaengigHindernis when rows of the batch were changed since.
qint64 importRueckgaengig(engine::Database& db, qint64 stapel);

} // namespace exchange
