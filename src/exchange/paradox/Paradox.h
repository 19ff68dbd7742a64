#pragma once

#include "exchange/Quelle.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace exchange {

/// The Paradox tables in an old data folder: every *.db file (any letter case), sorted.
QStringList paradoxTabellenImOrdner(const QString& ordner);

/// Opens one old table through the helper process; tabellenName() is the file's name as found
/// ("KfzStamm.db"). The helper is kestrova-pxread next to the running program, else the file
/// named by $KESTROVA_PXREAD, else the one of the build tree. Throws engine::DatabaseError.
std::unique_ptr<QuellTabelle> paradoxTabelleOeffnen(const QString& dbDatei);

} // namespace exchange
