/*
 * Turns one acknowledged record into a tab-separated line and back, so the writer process and the
 * test that kills it can exchange records through a pipe. The German tags in front decide which
 * fields follow, and line() and parse() must agree on their number and order. The two naming
 * helpers below build the texts by which a record is later found in the database.
 */
#include "Ack.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace crash {

namespace {

const QString machineTag = u"MASCHINE"_s;
const QString costTag = u"KOSTEN"_s;
const QString monthTag = u"MONAT"_s;
const QString historyTag = u"HISTORIE"_s;

// Two decimals, so 812.5 becomes "812.50"; the Checker's half-cent tolerance rests on this.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

QString Ack::line() const
{
    QStringList parts;
    switch (kind) {
    case Kind::Machine:
        parts << machineTag << ident;
        break;
    case Kind::CostLine:
        parts << costTag << ident << token << date.toString(Qt::ISODate)
              << QString::number(costKind) << money(amount)
              << (hours < 0 ? u"-"_s : QString::number(hours, 'f', 0));
        break;
    case Kind::MonthRow:
        parts << monthTag << ident << QString::number(year) << QString::number(month)
              << QString::number(generation);
        break;
    case Kind::History:
        parts << historyTag << ident << token << date.toString(Qt::ISODate) << money(amount);
        break;
    }
    return parts.join(u'\t');
}

// Tag and field count must both fit. A line cut inside its last number still has the right count
// ("131" cut to "13"), so callers must drop text without a newline first.
std::optional<Ack> Ack::parse(QStringView line)
{
    const QList<QStringView> parts = line.split(u'\t');
    auto number = [&parts](int i, bool& ok) { return parts[i].toDouble(&ok); };
    Ack ack;
    bool ok = true;
    if (parts.size() == 2 && parts[0] == machineTag) {
        ack.kind = Kind::Machine;
        ack.ident = parts[1].toString();
    } else if (parts.size() == 7 && parts[0] == costTag) {
        ack.kind = Kind::CostLine;
        ack.ident = parts[1].toString();
        ack.token = parts[2].toString();
        ack.date = QDate::fromString(parts[3].toString(), Qt::ISODate);
        ack.costKind = parts[4].toInt(&ok);
        bool amountOk = false;
        ack.amount = number(5, amountOk);
        ok = ok && amountOk;
        // "-" leaves hours at its default of -1. A negative number in the text is refused, because
        // it would read as "no hours".
        if (parts[6] != u"-") {
            bool hoursOk = false;
            ack.hours = number(6, hoursOk);
            ok = ok && hoursOk && ack.hours >= 0;
        }
        ok = ok && ack.date.isValid();
    } else if (parts.size() == 5 && parts[0] == monthTag) {
        ack.kind = Kind::MonthRow;
        ack.ident = parts[1].toString();
        bool yearOk = false, monthOk = false;
        ack.year = parts[2].toInt(&yearOk);
        ack.month = parts[3].toInt(&monthOk);
        ack.generation = parts[4].toLongLong(&ok);
        ok = ok && yearOk && monthOk && ack.month >= 1 && ack.month <= 12;
    } else if (parts.size() == 5 && parts[0] == historyTag) {
        ack.kind = Kind::History;
        ack.ident = parts[1].toString();
        ack.token = parts[2].toString();
        ack.date = QDate::fromString(parts[3].toString(), Qt::ISODate);
        ack.amount = number(4, ok);
        ok = ok && ack.date.isValid();
    } else {
        return std::nullopt;
    }
    if (!ok || ack.ident.isEmpty())
        return std::nullopt;
    return ack;
}

QString recordToken(int round, int n)
{
    return u"r%1n%2"_s.arg(round, 4, 10, QLatin1Char('0')).arg(n, 6, 10, QLatin1Char('0'));
}

QString machineIdent(int round, int n)
{
    // The name keeps its ten characters only while round and n stay below 10000.
    return u"R%1M%2"_s.arg(round, 4, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace crash
