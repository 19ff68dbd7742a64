#pragma once

#include "engine/Field.h"
#include "engine/Types.h"

#include <QList>
#include <QStringList>

namespace engine {
class Database;
class Table;
} // namespace engine

namespace data {

/// The program's names of the tables its rules write across (the layouts below use them):
/// "KfzStamm.db", the machines, and "KfzVar.DB", their cost lines.
const QString& MaschinenTabelle();
const QString& KostenzeilenTabelle();

/// The twelve tables of a data directory with their fields and indexes, as a new database
/// is created with them. Key orders: KfzVar.DB by machine, voucher date, then booking
/// order, so the last line of a machine is its latest (last booked of a day); KfzHisto.DB
/// by machine and date; KfzMonat.DB one row per machine and month.
const QList<engine::TableDef>& tableDefs();

/// The field declarations of a table component of the data module, with captions, display
/// formats, widths and hidden flags; empty for the tables whose fields come from the file.
/// `lookupCodes` is the code list that the cost lines' TerminKz looks up.
QList<engine::FieldDecl> declaredFields(const QString& tableName,
                                        engine::Table* lookupCodes = nullptr);

/// Declarations of some fields of a stored table, typed as the file has them and without
/// captions: for a spare table that reads only these columns (open() refuses any other type).
/// A field the file lacks throws engine::DatabaseError "<component>: Das Feld '<name>' wurde
/// nicht gefunden".
QList<engine::FieldDecl> storedFieldDecls(engine::Database& db, const QString& tableName,
                                          const QStringList& names, const QString& component);

/// Creates every table of a new database and its first rows: the appointment codes, one
/// general and one private settings row, and the help text.
void createNewDatabase(engine::Database& db);

/// The German help text of a new database.
QString defaultHelpText();

} // namespace data
