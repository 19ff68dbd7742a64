#pragma once

#include <QDate>
#include <QString>

/// The next due date of a date appointment: the old date moved on by `months`, with the
/// program's own month arithmetic: whole years first, then the remaining months, one wrap
/// into the next year; the day of the month stays. Throws engine::DatabaseError with the
/// date error when that day does not exist in the new month (31 January + 1 month) or the
/// month leaves 1..12 (a negative interval).
///
///     15.11.2004 + 3  -> 15.02.2005
///     29.02.2004 + 48 -> 29.02.2008
///     29.02.2004 + 12 -> error
QDate naechsterTermin(const QDate& alt, int months);

/// The date error of an impossible date.
QString datumsFehlerText();
