#pragma once

#include "exchange/Quelle.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace exchange {

/// The Paradox tables in an old data folder: every *.db file (any letter case), sorted.
QStringList paradoxTabellenImOrdner(const QString& ordner);

/// Opens one old table through the helper process kestrova-pxread, found by
/// paradoxHelferSuchen(paradoxHelferOrte()); tabellenName() is the file's name as found
/// ("KfzStamm.db"). `warten` is asked while the helper opens the table (see Warten); later
/// waits ask what setWarten() gives. Throws engine::DatabaseError naming the table.
std::unique_ptr<QuellTabelle> paradoxTabelleOeffnen(const QString& dbDatei,
                                                    const Warten& warten = {});

/// The same through the given helper program (tests stand in helpers that fail on purpose).
std::unique_ptr<QuellTabelle> paradoxTabelleMitHelfer(const QString& dbDatei,
                                                      const QString& helfer,
                                                      const Warten& warten = {});

/// The folders the helper is looked for in, in order: the running program's own folder (where
/// `make install` puts the helper too) and the bin folder of the installation prefix.
QStringList paradoxHelferOrte();

/// The helper kestrova-pxread in the first of `ordner` that has it as an executable file.
/// Throws engine::DatabaseError naming every folder looked in when none has it.
QString paradoxHelferSuchen(const QStringList& ordner);

} // namespace exchange
