#pragma once

#include "engine/Types.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace testutil {

/// A column of a Paradox table written for a test.
struct ParadoxFeld {
    QString name; ///< as the old program spells it ("TÜVTermin")
    engine::FieldType typ = engine::FieldType::Text;
    int groesse = 0; ///< text width; for a memo the leader kept in the record
    char pxTyp = 0;  ///< a pxlib type (pxfShort, pxfTime, pxfBytes…) instead of typ's
};

/// How the records reach the file.
enum class Schreibweise {
    /// pxlib's PX_put_record, memo values into the .MB beside the table. It rewrites the
    /// header and walks the block list for every record: fine for a few thousand rows.
    ProZeile,
    /// pxlib creates the file and encodes the values; the data blocks are written here in one
    /// stream and the header's counts set at the end. A million rows take seconds. No memo
    /// fields.
    Bloecke,
};

/// Writes a Paradox table with pxlib, row by row (a million rows never sit in memory). Values
/// as QuellTabelle delivers them: QString, double, qlonglong, QDate, bool; an invalid QVariant
/// is empty. Text is stored in the code page. Throws std::runtime_error when pxlib refuses.
///
///     testutil::ParadoxSchreiber s(pfad, felder, 1252, testutil::Schreibweise::Bloecke);
///     for (...)
///         s.zeile(werte);
///     s.schliessen();
class ParadoxSchreiber {
public:
    ParadoxSchreiber(const QString& dbPfad, const QList<ParadoxFeld>& felder, int codepage = 1252,
                     Schreibweise weise = Schreibweise::ProZeile);
    ~ParadoxSchreiber();
    ParadoxSchreiber(const ParadoxSchreiber&) = delete;
    ParadoxSchreiber& operator=(const ParadoxSchreiber&) = delete;

    void zeile(const QVariantList& werte);
    /// Finishes both files; the destructor does it too.
    void schliessen();

private:
    struct Zustand;
    std::unique_ptr<Zustand> z_;
};

/// The whole table at once, for small fixtures.
void paradoxSchreiben(const QString& dbPfad, const QList<ParadoxFeld>& felder,
                      const QList<QVariantList>& zeilen, int codepage = 1252);

} // namespace testutil
