#include "domain/Termine.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "engine/Values.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace domain {

namespace {

const QString maschinenTabelle = u"KfzStamm.db"_s;

QString spaltenTitel(const data::Terminart& art, const Namen& namen)
{
    return art.frei > 0 ? namen.freierTerminOderStandard(art.frei) : art.spaltenTitel;
}

bool textArtig(const engine::FieldDef& def)
{
    return def.type == engine::FieldType::Text || def.type == engine::FieldType::Date ||
           def.type == engine::FieldType::Memo;
}

bool zahlArtig(const engine::FieldDef& def)
{
    return def.type == engine::FieldType::Number || def.type == engine::FieldType::Money ||
           def.type == engine::FieldType::Integer;
}

// A date appointment is due when it is set and not after the reference date; an empty date
// never is, today's is. A date is stored as its ISO text ("2026-12-15"), which sorts like the
// date itself, so the text decides and only a due date is read as a date.
bool datumFaellig(const engine::FieldDef& def, const QVariant& gespeichert,
                  const QString& stichtagIso, QDate& termin)
{
    if (!gespeichert.isValid() || gespeichert.isNull())
        return false;
    const QString text = gespeichert.toString();
    if (text.size() != stichtagIso.size() || text > stichtagIso)
        return false;
    termin = engine::dateFromStored(def, gespeichert);
    return termin.isValid();
}

// The operating-hours limit is due when it is set and the machine's hours have reached it;
// empty hours count as 0.
bool stundenFaellig(const engine::FieldDef& grenzeDef, const QVariant& grenze,
                    const engine::FieldDef& stundenDef, const QVariant& stunden, double& wert)
{
    if (!grenze.isValid() || grenze.isNull())
        return false;
    wert = engine::doubleFromStored(grenzeDef, grenze);
    return engine::doubleFromStored(stundenDef, stunden) >= wert;
}

// Finishes a kept statement however the reading ends, so that a file keeps no read open.
class Beenden {
public:
    explicit Beenden(QSqlQuery& q) : q_(q) {}
    ~Beenden() { q_.finish(); }
    Beenden(const Beenden&) = delete;
    Beenden& operator=(const Beenden&) = delete;

private:
    QSqlQuery& q_;
};

} // namespace

FaelligeTermine faelligeListe(int auswahl, const QDate& stichtag, const Namen& namen)
{
    FaelligeTermine liste;
    liste.auswahl = auswahl;
    liste.stichtag = stichtag;
    const auto& arten = data::Terminarten();
    if (auswahl == alleTerminarten) {
        liste.ueberschrift = u"Alle fälligen Termine"_s;
        liste.anzahlVorsatz = u"Anzahl Maschinen mit fälligen Terminen: "_s;
        for (const data::Terminart& art : arten)
            liste.spalten.append({&art, spaltenTitel(art, namen)});
        return liste;
    }
    if (auswahl < 1 || auswahl > data::anzahlTerminarten)
        return liste;
    const data::Terminart& art = arten[std::size_t(auswahl - 1)];
    // the free appointments go by the user's names in the heading and in the count alike
    const QString frei = art.frei > 0 ? namen.freierTerminOderStandard(art.frei) : QString();
    liste.ueberschrift = u"Fällige "_s + (art.frei > 0 ? frei : art.faelligName);
    liste.anzahlVorsatz =
        u"Anzahl Maschinen mit fälligen "_s + (art.frei > 0 ? frei : art.anzahlName) + u": "_s;
    liste.spalten.append({&art, spaltenTitel(art, namen)});
    return liste;
}

FaelligeTermine faelligeTermine(engine::Database& db, int auswahl, const QDate& stichtag,
                                const Namen& namen)
{
    FaelligeTermine liste = faelligeListe(auswahl, stichtag, namen);
    if (liste.spalten.isEmpty())
        return liste;

    // a copy: the fields stay while the statement is prepared, whatever the store does then
    const engine::TableSchema schema = db.schema(maschinenTabelle);
    auto feld = [&schema](const QString& name) -> const engine::FieldDef& {
        const int i = schema.fieldIndex(name);
        if (i < 0)
            throw engine::DatabaseError(
                u"%1: Das Feld '%2' wurde nicht gefunden"_s.arg(maschinenTabelle, name));
        return schema.fields[i];
    };
    using engine::Database;
    const QList<const engine::FieldDef*> kopf{&feld(u"IdentNummer"_s), &feld(u"Gruppe"_s),
                                              &feld(u"Bezeichnung1"_s), &feld(u"Standort"_s)};
    const engine::FieldDef& stunden = feld(u"Betriebsstunden"_s);
    QStringList spalten;
    for (const engine::FieldDef* def : kopf)
        spalten << Database::quoted(def->name);
    spalten << Database::quoted(stunden.name);

    // The store narrows the machines down to those that may be due; the tests below decide,
    // on the values as the engine reads them. A column of an unexpected type (a file from
    // elsewhere) is not compared in SQL, only tested here.
    const QString stichtagIso = stichtag.toString(Qt::ISODate);
    QList<const engine::FieldDef*> terminDefs;
    QStringList bedingungen;
    QVariantList werte;
    for (const FaelligeSpalte& spalte : std::as_const(liste.spalten)) {
        const engine::FieldDef& def = feld(spalte.art->feld);
        terminDefs << &def;
        const QString name = Database::quoted(def.name);
        spalten << name;
        if (spalte.art->stunden && zahlArtig(def) && zahlArtig(stunden)) {
            bedingungen << u"(%1 IS NOT NULL AND COALESCE(%2, 0) >= %1)"_s.arg(
                name, Database::quoted(stunden.name));
        } else if (!spalte.art->stunden && textArtig(def)) {
            bedingungen << u"%1 <= ?"_s.arg(name);
            werte << stichtagIso;
        } else {
            bedingungen << u"%1 IS NOT NULL"_s.arg(name);
        }
    }
    QStringList ordnung;
    for (const QString& name : schema.indexes.value(0).fields)
        ordnung << Database::quoted(name);
    ordnung << u"rowid"_s;
    QSqlQuery& q = db.prepared(u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4"_s.arg(
        spalten.join(u", "_s), Database::quoted(schema.sqlName), bedingungen.join(u" OR "_s),
        ordnung.join(u", "_s)));
    for (qsizetype i = 0; i < werte.size(); ++i)
        q.bindValue(int(i), werte[i]);
    const Beenden beenden(q);
    db.exec(q);

    const int ersteTerminSpalte = int(kopf.size()) + 1;
    while (q.next()) {
        FaelligeMaschine maschine;
        for (qsizetype i = 0; i < liste.spalten.size(); ++i) {
            const data::Terminart* art = liste.spalten[i].art;
            const engine::FieldDef& def = *terminDefs[i];
            const QVariant wert = q.value(ersteTerminSpalte + int(i));
            FaelligerTermin termin{art, {}, 0};
            const bool faellig =
                art->stunden
                    ? stundenFaellig(def, wert, stunden, q.value(int(kopf.size())), termin.grenze)
                    : datumFaellig(def, wert, stichtagIso, termin.datum);
            if (faellig)
                maschine.termine.append(termin);
        }
        if (maschine.termine.isEmpty())
            continue;
        maschine.identNummer = engine::textFromStored(*kopf[0], q.value(0));
        maschine.gruppe = engine::textFromStored(*kopf[1], q.value(1));
        maschine.bezeichnung = engine::textFromStored(*kopf[2], q.value(2));
        maschine.standort = engine::textFromStored(*kopf[3], q.value(3));
        liste.maschinen.append(std::move(maschine));
    }
    return liste;
}

Fortschreibung terminFortschreiben(engine::Table& maschine, engine::Table& einstellungen,
                                   const data::Terminart& art, const Namen& namen)
{
    // the texts name a free appointment as the user typed its name
    const QString freierName = art.frei > 0 ? namen.freierTermin(art.frei) : QString();
    engine::Field* feld = maschine.fieldByName(art.feld);
    const engine::Field* intervall = einstellungen.fieldByName(art.intervallFeld);
    Fortschreibung ergebnis;
    if (feld->asString().isEmpty() || intervall->asString().isEmpty()) {
        ergebnis.text = data::FortschreibenFehler(art, freierName);
        return ergebnis;
    }
    if (art.stunden) {
        // both rounded to whole hours, halves to even
        ergebnis.grenze = std::nearbyint(feld->asFloat()) + std::nearbyint(intervall->asFloat());
        if (!maschine.isEditing())
            maschine.edit();
        feld->setAsFloat(ergebnis.grenze);
    } else {
        // an impossible date fails here, before the edit
        ergebnis.datum = naechsterTermin(feld->asDate(), int(intervall->asInteger()));
        if (!maschine.isEditing())
            maschine.edit();
        feld->setAsDate(ergebnis.datum);
    }
    maschine.post();
    ergebnis.fortgeschrieben = true;
    ergebnis.text = data::FortschreibenErfolg(art, freierName);
    return ergebnis;
}

QString datumsFehlerText()
{
    return u"Ungültiges Argument zum Codieren des Datums"_s;
}

QDate naechsterTermin(const QDate& alt, int monate)
{
    int jahr = alt.year();
    int monat = alt.month();
    const int tag = alt.day();
    // C++ division truncates and the remainder keeps the sign of the interval
    jahr += monate / 12;
    monat += monate % 12;
    if (monat > 12) {
        jahr += 1;
        monat -= 12;
    }
    if (monat < 1 || monat > 12 || !QDate::isValid(jahr, monat, tag))
        throw engine::DatabaseError(datumsFehlerText());
    return QDate(jahr, monat, tag);
}

void termineLeeren(engine::Table& termine)
{
    termine.close();
    termine.emptyTable();
    termine.open();
}

void termineSchreiben(engine::Table& termine, const FaelligeTermine& liste,
                      const std::function<void(int, int)>& fortschritt)
{
    const auto index = [](const data::Terminart* art) {
        return std::size_t(art - data::Terminarten().data());
    };
    std::array<bool, data::anzahlTerminarten> gezeigt{};
    for (const FaelligeSpalte& spalte : liste.spalten) {
        gezeigt[index(spalte.art)] = true;
        if (spalte.art->frei > 0)
            if (engine::Field* feld = termine.findField(spalte.art->feld))
                feld->setDisplayLabel(spalte.titel);
    }
    std::array<engine::Field*, data::anzahlTerminarten> ziele{};
    for (std::size_t i = 0; i < ziele.size(); ++i) {
        ziele[i] = termine.fieldByName(data::Terminarten()[i].feld);
        ziele[i]->setVisible(gezeigt[i]);
    }
    engine::Field* ident = termine.fieldByName(u"IdentNummer"_s);
    engine::Field* gruppe = termine.fieldByName(u"Gruppe"_s);
    engine::Field* bezeichnung = termine.fieldByName(u"Bezeichnung1"_s);

    const int anzahl = int(liste.maschinen.size());
    const int schritt = std::max(1, anzahl / 100);
    const engine::ControlsDisabled ruhig(termine);
    // A failure ends the writing but not the transaction: the rows posted before it stay.
    std::exception_ptr fehler;
    termine.database()->transaction([&] {
        try {
            int geschrieben = 0;
            for (const FaelligeMaschine& maschine : liste.maschinen) {
                termine.append();
                ident->setAsString(maschine.identNummer);
                gruppe->setAsString(maschine.gruppe);
                bezeichnung->setAsString(maschine.bezeichnung);
                for (const FaelligerTermin& termin : maschine.termine) {
                    engine::Field* ziel = ziele[index(termin.art)];
                    if (termin.art->stunden)
                        ziel->setAsFloat(termin.grenze);
                    else
                        ziel->setAsDate(termin.datum);
                }
                termine.post();
                if (fortschritt && ++geschrieben % schritt == 0)
                    fortschritt(geschrieben, anzahl);
            }
        } catch (...) {
            fehler = std::current_exception();
            termine.cancel();
        }
    });
    if (fehler)
        std::rethrow_exception(fehler);
}

} // namespace domain
