#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace crash {

/// One record the crash writer saw posted: after each post returns it writes the record as one
/// line to its standard output, and from then on the record must survive a kill.
///
///     MASCHINE  R0003M0001
///     KOSTEN    R0003M0001  r0003n000007  2024-02-17  0  812.50  131
///     MONAT     R0003M0001  2024  2  5
///     HISTORIE  R0003M0001  r0003n000008  2023-11-02  95.00
///
/// (fields separated by one tab). A cost line's hours are "-" when it has none. A month row
/// carries its generation: every replace of a machine's month writes the next number into
/// GesamtKosten and Reparaturkosten alike, so a row with two different numbers is half of
/// one replace and half of another.
struct Ack {
    enum class Kind { Machine, CostLine, MonthRow, History };

    Kind kind = Kind::Machine;
    QString ident;         ///< the machine; for a history row its KfzNr (ten characters)
    QString token;         ///< cost line and history row: the text in Bemerkung / Info naming them
    QDate date;            ///< cost line and history row
    int costKind = 0;      ///< cost line: index into data::Kostenarten()
    double amount = 0;     ///< cost line: the amount in its kind's column; history row: Kosten
    double hours = -1;     ///< cost line: Betriebsstunden, -1 when left empty
    int year = 0;          ///< month row
    int month = 0;         ///< month row, 1..12
    qint64 generation = 0; ///< month row

    /// The line without its newline.
    QString line() const;
    /// A line as line() writes it; nothing for anything else (a torn or foreign line).
    static std::optional<Ack> parse(QStringView line);
};

/// The writer's first line, once the data module has opened every table.
inline constexpr char readyLine[] = "BEREIT";

/// The text that names the n-th record of a writer round: "r0003n000007".
QString recordToken(int round, int n);
/// The machine number of the n-th machine of a writer round: "R0003M0001", ten characters,
/// so that its history rows carry all of it.
QString machineIdent(int round, int n);

} // namespace crash
