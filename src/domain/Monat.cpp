/*
 * Computes one machine's month figures from its cost lines, and the column sums of its stored
 * month rows. Both come in two forms: one works on a table the caller already has open, the other
 * opens a table of its own on the machine's rows and hands it to the first. The month figures are
 * plain values once returned; their text methods only format them.
 */
#include "domain/Monat.h"

#include "data/MonateUndJahre.h"
#include "data/Monatssummen.h"
#include "engine/Field.h"
#include "engine/Filter.h"
#include "engine/Table.h"

#include <QDate>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace domain {

namespace {

const QString gemeinsam = u"Kestrova"_s;

// A table of its own on the machine's rows of `tabelle`, keyed like the data module's
// detail tables, so its rows come in the order the tabs list them.
void maschinenZeilen(engine::Table& t, const QString& tabelle, const QString& identNummer,
                     QList<engine::FilterCondition> weitere = {})
{
    t.setDatabaseName(gemeinsam);
    t.setTableName(tabelle);
    t.setIndexFieldNames(u"IdentNummer"_s);
    // The connective joins a condition to the one after it, so it is And only when further
    // conditions follow. The last one in `weitere` has to carry None itself.
    QList<engine::FilterCondition> bedingungen{
        {u"IdentNummer"_s, engine::FilterCondition::Equal, identNummer,
         weitere.isEmpty() ? engine::FilterCondition::None : engine::FilterCondition::And}};
    bedingungen += weitere;
    t.setConditionFilter(bedingungen);
    t.open();
}

} // namespace

QString Monatswerte::monatText() const
{
    return Monatsname(Monat);
}

QString Monatswerte::jahrText() const
{
    // Year 0 stands for no year, so it gives an empty text rather than "0".
    return Jahr == 0 ? QString() : QString::number(Jahr);
}

QString Monatswerte::kostenText(std::size_t art) const
{
    return art < Kosten.size() ? FestkommaText(Kosten[art]) : QString();
}

QString Monatswerte::varKostenSummeText() const
{
    return FestkommaText(Gesamt);
}

QString Monatswerte::gesamtKostenSummeText() const
{
    return FestkommaText(Gesamt);
}

QString Monatswerte::verbrauchLiterText() const
{
    return FestkommaText(Liter, 2);
}

QString Monatswerte::betriebsstundenText() const
{
    return FestkommaText(Betriebsstunden, 0);
}

Monatswerte monatswerteBerechnen(engine::Table& kostenzeilen, const QString& identNummer, int jahr,
                                 int monat)
{
    Monatswerte werte;
    werte.IdentNummer = identNummer;
    werte.Jahr = quint16(jahr);
    werte.Monat = quint16(monat);

    // The fields are looked up once, before the walk, and then read at whichever row the cursor
    // stands on.
    std::array<engine::Field*, data::anzahlKostenarten> felder{};
    for (std::size_t i = 0; i < felder.size(); ++i)
        felder[i] = kostenzeilen.fieldByName(data::Kostenarten()[i].kostenzeilenFeld);
    engine::Field* datum = kostenzeilen.fieldByName(u"BelegDatum"_s);
    engine::Field* stunden = kostenzeilen.fieldByName(u"Betriebsstunden"_s);
    engine::Field* liter = kostenzeilen.fieldByName(u"BenzinLiter"_s);
    {
        // a grid on the lines is not repainted while the walk moves its cursor
        const engine::ControlsDisabled ruhig(kostenzeilen);
        for (kostenzeilen.first(); !kostenzeilen.eof(); kostenzeilen.next()) {
            // Taken before the month test, so a line of another month, or one without a date,
            // still raises the reading. Starting from 0, a table without lines gives 0.
            werte.Betriebsstunden = std::max(werte.Betriebsstunden, stunden->asFloat());
            const QDate beleg = datum->asDate();
            // Compared with the stored members, not the parameters. With Jahr 2004 and Monat 3, a
            // line of 31 March 2004 counts and one of 1 April 2004 is skipped.
            if (!beleg.isValid() || beleg.year() != werte.Jahr || beleg.month() != werte.Monat)
                continue;
            // Slot i of the fields and slot i of the sums belong to the same cost kind, since both
            // follow data::Kostenarten().
            for (std::size_t i = 0; i < felder.size(); ++i)
                werte.Kosten[i].addiere(felder[i]->asFloat());
            werte.Liter += liter->asFloat();
        }
    }
    // Adds the finished counts instead of the lines' doubles, so the total agrees exactly with the
    // eight sums: 30000 and 12500 make 42500, which is 4.25.
    for (const Festkomma& summe : werte.Kosten)
        werte.Gesamt += summe;
    // Set last: an exception during the walk leaves the function before any figures are returned.
    werte.Gueltig = werte.Monat >= 1 && werte.Monat <= 12;
    return werte;
}

Monatswerte monatswerteBerechnen(const QString& identNummer, int jahr, int monat)
{
    // A local table, so the walk moves no cursor that a window shows.
    engine::Table kostenzeilen(u"Monatsauswertung"_s);
    maschinenZeilen(kostenzeilen, u"KfzVar.DB"_s, identNummer);
    return monatswerteBerechnen(kostenzeilen, identNummer, jahr, monat);
}

TMonatssummen monatsuebersichtSummen(engine::Table& monate)
{
    return MonatszeilenSummieren(monate);
}

TMonatssummen monatsuebersichtSummen(const QString& identNummer, std::optional<int> jahr)
{
    engine::Table monate(u"Monatsuebersicht"_s);
    QList<engine::FilterCondition> jahrBedingung;
    // The year is compared as text, 2004 as "2004". Without a year the list stays empty and the
    // machine's rows of every year are summed.
    if (jahr)
        jahrBedingung.append({u"AuswJahr"_s, engine::FilterCondition::Equal, QString::number(*jahr),
                              engine::FilterCondition::None});
    maschinenZeilen(monate, u"KfzMonat.DB"_s, identNummer, jahrBedingung);
    return monatsuebersichtSummen(monate);
}

} // namespace domain
