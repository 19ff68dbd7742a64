#pragma once

#include "engine/Types.h"
#include "exchange/Quelle.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace exchange {

/// Turns one value of an import source into the form the field stores (text and dates as
/// QString, dates ISO; money and numbers double; whole numbers and logicals qlonglong; empty
/// an invalid QVariant). Unlike a user's edit, nothing is cut or guessed: a text longer than
/// the field, a date that does not exist or a number with letters gives false and the German
/// reason for the trial run's list.
///
///     wertUebernehmen({"BelegDatum", Date}, csvFeld, u"29.02.2004"_s, w, grund)  -> "2004-02-29"
///     wertUebernehmen({"BelegDatum", Date}, csvFeld, u"31.02.2004"_s, w, grund)  -> false,
///         "Das Datum „31.02.2004“ im Feld „BelegDatum“ gibt es nicht."
bool wertUebernehmen(const engine::FieldDef& ziel, const QuellFeld& quelle, const QVariant& wert,
                     QVariant& gespeichert, QString& grund);

/// A number as a German spreadsheet writes it: "1.234,56", "-12,5", "1.250" (thousands),
/// "12.5" (a lone decimal point), a trailing "€". False for anything else.
bool deutscheZahl(const QString& text, double& wert);

/// "29.02.2004", "1.3.2004", "01.03.04" (years 00-49 are 20xx), ISO "2004-02-29", each with an
/// optional time of day that is dropped. `formOk` tells whether the text looked like a date
/// at all, so that "31.02.2004" (a date that does not exist) reads apart from "abc".
QDate deutschesDatum(const QString& text, bool& formOk);

/// "Wahr"/"Falsch", "ja"/"nein", "x", "1"/"0", "true"/"false" (any case); false when none.
bool wahrheitswert(const QString& text, bool& wert);

} // namespace exchange
