#pragma once

#include "Ack.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

namespace crash {

/// Every record the writers acknowledged, over all rounds of a run.
class Ledger {
public:
    void add(const Ack& ack);
    qint64 size() const { return count_; }

    const std::vector<Ack>& records() const { return records_; }
    /// The highest generation acknowledged per month row ("ident|year|month").
    const QHash<QString, qint64>& monthGenerations() const { return months_; }

private:
    std::vector<Ack> records_; // all but the month rows
    QHash<QString, qint64> months_;
    qint64 count_ = 0;
};

/// "R0003M0001|2024|2": one machine's row of one month.
QString monthKey(const QString& ident, int year, int month);

/// What one look at the database file after a kill found. Each list holds one line per finding.
struct FileReport {
    bool exists = false;
    QStringList
        integrityErrors; ///< what PRAGMA integrity_check said besides "ok", or why it could not run
    QStringList lost;    ///< acknowledged records missing or not as posted
    QStringList halfReplaces;    ///< month rows whose two generation values differ
    QStringList duplicateMonths; ///< machines and months with more than one row
    /// Cost lines (by their token) with more hours than their machine: their rule's raise of
    /// the machine's hours is not in the file.
    QStringList hoursBehind;
};

/// Reads the file on a read-only connection of its own and holds it against the ledger.
FileReport checkFile(const QString& databaseFile, const Ledger& ledger);

/// Opens the program's data module on the aliases of the current engine configuration, the
/// fleet-cost table too, and reads each table's rows. What went wrong, one line each.
QStringList openDataModule();

} // namespace crash
