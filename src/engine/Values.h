#pragma once

#include "engine/Types.h"

#include <QDate>
#include <QVariant>

namespace engine {

// Conversions between a field's stored value and the forms a program reads and writes.
// Stored forms: text, memo and date as QString (dates ISO "2004-03-31"), money and number as
// double, whole numbers and logicals as qlonglong, empty as an invalid QVariant.
// Text forms follow the user's locale for numbers (decimal separator, no grouping) and the
// German "31.03.2004" for dates; logicals read "Wahr"/"Falsch".

/// Parses text for a field; throws DatabaseError naming the field when it does not fit.
/// Empty text gives empty. Text longer than a text field is cut to its size.
QVariant storedValueFromText(const FieldDef& def, const QString& text);
QVariant storedValueFromDouble(const FieldDef& def, double value);
QVariant storedValueFromDate(const FieldDef& def, const QDate& value);
QVariant storedValueFromBool(const FieldDef& def, bool value);

QString textFromStored(const FieldDef& def, const QVariant& stored);
double doubleFromStored(const FieldDef& def, const QVariant& stored);
qint64 integerFromStored(const FieldDef& def, const QVariant& stored);
QDate dateFromStored(const FieldDef& def, const QVariant& stored);
bool boolFromStored(const FieldDef& def, const QVariant& stored);

/// A number typed by a user: the locale's decimal separator, or a point. No grouping.
bool parseNumber(const QString& text, double& value);
/// "31.03.2004", "31.3.04" (years 00-49 are 20xx) or ISO "2004-03-31"; invalid otherwise.
QDate parseDate(const QString& text);
/// A number as text in the user's locale, shortest exact form, no grouping: 12,5 / 1000000.
QString formatNumber(double value);

} // namespace engine

namespace engine {
/// A value of any of QString, double, integer, QDate, bool as the field stores it.
QVariant storedValueFromVariant(const FieldDef& def, const QVariant& value);
/// Equality of two stored values of one field (empty equals only empty).
bool storedEqual(const FieldDef& def, const QVariant& a, const QVariant& b);
} // namespace engine
