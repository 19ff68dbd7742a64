/*
 * Converts single source values into the form a database field stores, or refuses them with a
 * German reason. wertUebernehmen() is the entry point: it deals with empty values first, then
 * branches on the target field's type. Values that already have a fitting type are taken directly;
 * others go through alsText() and one of the German text parsers. The parsers keep no state and
 * report failure by their result or `formOk`, so the wording of a refusal, with the quoted value
 * and field name, stays in one place.
 */
#include "exchange/import/Werte.h"

#include "engine/Values.h"
#include "exchange/csv/Csv.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace exchange {

namespace {

QString zitiert(const QString& text)
{
    // a 10,000-character cell would swamp the list; the start says enough
    const QString kurz = text.size() > 60 ? text.left(57) + u"…"_s : text;
    return u"„"_s + kurz + u"“"_s;
}

bool ganzeZahl(double d)
{
    // The bound lies just below 2^53 (about 9.007e15), up to which a double holds each whole
    // number exactly, so the casts to 64-bit integers made after this test neither overflow nor
    // change the value. NaN and infinity fail the first test.
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15;
}

QString alsText(const QVariant& wert)
{
    switch (wert.typeId()) {
    case QMetaType::QDate:
        return wert.toDate().toString(u"dd.MM.yyyy"_s);
    case QMetaType::Bool:
        return wert.toBool() ? u"Wahr"_s : u"Falsch"_s;
    case QMetaType::Double: {
        const double d = wert.toDouble();
        return ganzeZahl(d) ? QString::number(qint64(d)) : engine::formatNumber(d);
    }
    default:
        return wert.toString();
    }
}

} // namespace

bool deutscheZahl(const QString& eingabe, double& wert)
{
    QString text = eingabe.trimmed();
    if (text.endsWith(u'€'))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        return false;
    // The integer part may be missing or grouped, but grouping must be in threes: "1.234,56" gives
    // "1234.56" and ",5" gives "0.5", while "12.34,5" fits none of the patterns and is refused.
    static const QRegularExpression mitKomma(u"^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)?,(\\d+)$"_s);
    // This must be tried before `punkt`, which would also match "1.250" and read it as one and a
    // quarter. "1.25" and "1234.567" do not have groups of three after one to three digits, so
    // they fall through to the decimal point.
    static const QRegularExpression tausender(u"^([+-]?)(\\d{1,3}(?:\\.\\d{3})+)$"_s);
    static const QRegularExpression punkt(u"^([+-]?)(\\d*)\\.(\\d+)$"_s);
    static const QRegularExpression ganz(u"^([+-]?)(\\d+)$"_s);
    QString normal;
    if (auto m = mitKomma.match(text); m.hasMatch())
        normal = m.captured(1) + (m.captured(2).isEmpty() ? u"0"_s : m.captured(2)).remove(u'.') +
                 u'.' + m.captured(3);
    else if (auto t = tausender.match(text); t.hasMatch())
        // "1.250" from a German sheet means one thousand two hundred and fifty
        normal = t.captured(1) + t.captured(2).remove(u'.');
    else if (auto p = punkt.match(text); p.hasMatch())
        normal = p.captured(1) + (p.captured(2).isEmpty() ? u"0"_s : p.captured(2)) + u'.' +
                 p.captured(3);
    else if (ganz.match(text).hasMatch())
        normal = text;
    else
        return false;
    bool ok = false;
    wert = normal.toDouble(&ok);
    return ok && std::isfinite(wert);
}

QDate deutschesDatum(const QString& eingabe, bool& formOk)
{
    // The time is matched only for its shape, not its range, since it is dropped anyway.
    static const QRegularExpression deutsch(
        u"^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})(?:\\s+\\d{1,2}:\\d{2}(?::\\d{2})?)?$"_s);
    static const QRegularExpression iso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"_s);
    const QString text = eingabe.trimmed();
    int tag = 0, monat = 0, jahr = 0;
    if (auto d = deutsch.match(text); d.hasMatch()) {
        tag = d.captured(1).toInt();
        monat = d.captured(2).toInt();
        jahr = d.captured(3).toInt();
        // Decided by the number of digits, not by the value: "04" becomes 2004 and "50" becomes
        // 1950, but "0050" stays 50 and is turned away by the year check below.
        if (d.captured(3).size() == 2)
            jahr += jahr < 50 ? 2000 : 1900;
    } else if (auto i = iso.match(text); i.hasMatch()) {
        jahr = i.captured(1).toInt();
        monat = i.captured(2).toInt();
        tag = i.captured(3).toInt();
    } else {
        formOk = false;
        return {};
    }
    // From here on an invalid QDate means a date that does not exist, such as 31.02.2004, and no
    // longer a text of the wrong shape; the caller picks its message by this difference.
    formOk = true;
    // a year before 1000 is a typing error in a machine park, and ISO dates need four digits
    if (jahr < 1000)
        return {};
    return QDate(jahr, monat, tag);
}

// Leaves `wert` untouched when the text is none of the known words; an empty text is one of those
// cases.
bool wahrheitswert(const QString& eingabe, bool& wert)
{
    const QString text = eingabe.trimmed().toLower();
    static const QStringList ja{u"wahr"_s, u"ja"_s, u"j"_s, u"x"_s, u"1"_s, u"true"_s};
    static const QStringList nein{u"falsch"_s, u"nein"_s, u"n"_s, u"0"_s, u"false"_s};
    if (ja.contains(text))
        wert = true;
    else if (nein.contains(text))
        wert = false;
    else
        return false;
    return true;
}

bool wertUebernehmen(const engine::FieldDef& ziel, const QuellFeld& quelle, const QVariant& wert,
                     QVariant& gespeichert, QString& grund)
{
    // Cleared first, so an early return with true means "store nothing" and a refusal never leaves
    // the previous value behind. `grund` is written only on a refusal.
    gespeichert = QVariant();
    if (!wert.isValid() || wert.isNull())
        return true;
    const bool text = wert.typeId() == QMetaType::QString;
    if (text && wert.toString().isEmpty())
        return true;
    // typed sources hand their own types; text is read the German way
    // the quoted name only for a refusal: this runs for every value of every row
    auto feld = [&ziel] { return u"„"_s + ziel.name + u"“"_s; };
    switch (ziel.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        QString s = alsText(wert);
        // Only untyped text is cleaned up; a typed source's text is kept as it is, spaces
        // included. The guard is removed before trimming and before the length check, so neither
        // it nor the padding around a text counts against the field's size. Memos keep their outer
        // white space.
        if (!quelle.typisiert) {
            // our own export writes "'=…" so that no spreadsheet runs it; read it back as "=…"
            s = csvFormelschutzAufheben(s);
            if (ziel.type == FieldType::Text)
                s = s.trimmed();
        }
        if (ziel.type == FieldType::Text && ziel.size > 0 && s.size() > ziel.size) {
            grund = u"Der Text %1 ist für das Feld %2 zu lang (%3 Zeichen, höchstens %4)."_s.arg(
                zitiert(s), feld(), QString::number(s.size()), QString::number(ziel.size));
            return false;
        }
        // A text of blanks alone is empty after trimming and is stored as no value, just like an
        // empty cell.
        if (!s.isEmpty())
            gespeichert = s;
        return true;
    }
    case FieldType::Date: {
        QDate d;
        if (wert.typeId() == QMetaType::QDate) {
            d = wert.toDate();
        } else {
            bool form = false;
            d = deutschesDatum(alsText(wert), form);
            if (!form) {
                grund = u"%1 im Feld %2 ist kein Datum."_s.arg(zitiert(alsText(wert)), feld());
                return false;
            }
        }
        // The year is checked again because a typed QDate has not been through deutschesDatum().
        if (!d.isValid() || d.year() < 1000) {
            grund = u"Das Datum %1 im Feld %2 gibt es nicht."_s.arg(zitiert(alsText(wert)), feld());
            return false;
        }
        gespeichert = d.toString(Qt::ISODate);
        return true;
    }
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Integer: {
        double d = 0;
        bool ok = false;
        switch (wert.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            // Numeric types skip the text parser, so no rounding or German grouping can alter them
            // on a detour through text. NaN and infinity are still refused.
            d = wert.toDouble(&ok);
            ok = ok && std::isfinite(d);
            break;
        default:
            ok = deutscheZahl(alsText(wert), d);
        }
        if (!ok) {
            grund = u"%1 im Feld %2 ist keine Zahl."_s.arg(zitiert(alsText(wert)), feld());
            return false;
        }
        if (ziel.type == FieldType::Integer) {
            // The check runs on the double, so "12,00" is accepted as 12 and "12,5" is refused
            // instead of rounded. Whole numbers from 9.0e15 upwards are refused as well.
            if (!ganzeZahl(d)) {
                grund =
                    u"%1 im Feld %2 ist keine ganze Zahl."_s.arg(zitiert(alsText(wert)), feld());
                return false;
            }
            gespeichert = qlonglong(d);
        } else {
            gespeichert = d;
        }
        return true;
    }
    case FieldType::Logical: {
        bool b = false;
        // Anything but a real Bool is compared as text: a numeric 1 becomes "1" and is accepted, a
        // numeric 2 is refused.
        if (wert.typeId() == QMetaType::Bool)
            b = wert.toBool();
        else if (!wahrheitswert(alsText(wert), b)) {
            grund = u"%1 im Feld %2 ist weder „Wahr“ noch „Falsch“."_s.arg(zitiert(alsText(wert)),
                                                                           feld());
            return false;
        }
        gespeichert = qlonglong(b ? 1 : 0);
        return true;
    }
    }
    return true;
}

} // namespace exchange
