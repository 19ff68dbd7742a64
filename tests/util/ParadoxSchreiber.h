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

/// Writes a Paradox table with pxlib, row by row (a million rows never sit in memory), memo
/// values into the .MB beside it. Values as QuellTabelle delivers them: QString, double,
/// qlonglong, QDate, bool; an invalid QVariant is empty. Text is stored in the code page.
/// Throws std::runtime_error when pxlib refuses.
class ParadoxSchreiber {
public:
    ParadoxSchreiber(const QString& dbPfad, const QList<ParadoxFeld>& felder, int codepage = 1252);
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
