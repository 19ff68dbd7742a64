/*
 * Moves a date by whole months and throws a DatabaseError when the result is not a calendar date.
 */
#include "main/TerminDatumRechnung.h"

#include "engine/Errors.h"

using namespace Qt::StringLiterals;

QString datumsFehlerText()
{
    return u"Ungültiges Argument zum Codieren des Datums"_s;
}

QDate naechsterTermin(const QDate& alt, int months)
{
    int year = alt.year();
    int month = alt.month();
    const int day = alt.day();
    // C++ division truncates and the remainder keeps the sign of the interval
    year += months / 12;
    month += months % 12;
    // November 2023 plus 14 months arrives here as month 13 of 2024 and becomes January 2025.
    if (month > 12) {
        year += 1;
        month -= 12;
    }
    // The day is not shortened to fit: 31 January plus 1 month throws.
    if (month < 1 || month > 12 || !QDate::isValid(year, month, day))
        throw engine::DatabaseError(datumsFehlerText());
    return QDate(year, month, day);
}
