#pragma once

#include <QString>
#include <QStringList>

// The tables of the import's log (see import/Protokoll.h). The first import makes them, so a
// backup taken before it has none; the restore of a server dump then takes them out, as the
// swap of a data file does.
namespace exchange::protokoll {

inline const QString stapelTabelle = QStringLiteral("importstapel");
inline const QString zeilenTabelle = QStringLiteral("importzeilen");
inline const QString ersetztTabelle = QStringLiteral("importersetzt");

inline QStringList protokollTabellen()
{
    return {stapelTabelle, zeilenTabelle, ersetztTabelle};
}

} // namespace exchange::protokoll
