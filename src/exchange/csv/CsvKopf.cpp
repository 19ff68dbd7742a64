/*
 * Decides which table a CSV header belongs to and which column fills which field. kopfZuordnen()
 * cleans the titles, lets zuordnen() score the given table or each importable one, and builds the
 * result from the best candidate. Header titles, field names and captions are compared by the key
 * from spaltenSchluessel(), so a change there shifts both sides together. Unknown columns lead to
 * a notice, while a missing key column or two columns for one field throw a DatabaseError.
 */
#include "exchange/csv/CsvKopf.h"

#include "data/Layouts.h"
#include "exchange/csv/Csv.h"
#include "engine/Errors.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace exchange::csv {

namespace {

// The tables a CSV file may hold when the caller does not say; the order breaks ties.
const QStringList& importTabellen()
{
    // Each name must have a definition in data::tableDefs(), because kopfZuordnen() dereferences
    // the lookup result for these tables directly.
    static const QStringList namen{u"KfzStamm.db"_s, u"KfzVar.DB"_s, u"KfzMonat.DB"_s,
                                   u"KfzHisto.DB"_s};
    return namen;
}

// Compares the SQL names, so case and a ".db" ending do not matter: "KFZVAR" finds "KfzVar.DB".
// Null when nothing matches.
const engine::TableDef* tabelleSuchen(const QString& name)
{
    const QString sql = engine::sqlTableName(name);
    for (const engine::TableDef& def : data::tableDefs())
        if (engine::sqlTableName(def.name) == sql)
            return &def;
    return nullptr;
}

// Header key → index in def.fields: the field names first, then the captions users see as
// column titles. A caption two visible fields share says nothing and is left out.
QHash<QString, int> namensliste(const engine::TableDef& def)
{
    QHash<QString, int> namen;
    for (int i = 0; i < def.fields.size(); ++i)
        namen.insert(spaltenSchluessel(def.fields[i].name), i);
    // Captions are collected apart from the field names, so that ambiguity is judged among
    // captions alone and a field name wins over an equal caption.
    QHash<QString, int> titel;
    QSet<QString> mehrdeutig;
    for (const engine::FieldDecl& decl : data::declaredFields(def.name)) {
        const QString key = spaltenSchluessel(decl.caption);
        if (!decl.visible || key.isEmpty() || namen.contains(key) || mehrdeutig.contains(key))
            continue;
        int feld = -1;
        for (int i = 0; i < def.fields.size() && feld < 0; ++i)
            if (def.fields[i].name == decl.name)
                feld = i;
        // A declared field without a stored column has nothing to be imported into.
        if (feld < 0)
            continue;
        // The key is removed and also remembered: if fields 3 and 7 share a caption, field 7 takes
        // out the entry of field 3, and a third field with it is skipped by the test above.
        if (titel.contains(key) && titel.value(key) != feld) {
            titel.remove(key);
            mehrdeutig.insert(key);
        } else {
            titel.insert(key, feld);
        }
    }
    namen.insert(titel);
    return namen;
}

// How well one table fits the header. The definition is borrowed, not owned.
struct Kandidat {
    const engine::TableDef* def = nullptr;
    std::vector<int> spalten; // per header column: index in def->fields, or -1
    int treffer = 0;
    QString schluesselFeld;
    // Starts as true, so a table without an index demands no key column.
    bool hatSchluessel = true;
};

Kandidat zuordnen(const engine::TableDef& def, const QStringList& spalten)
{
    Kandidat k;
    k.def = &def;
    const QHash<QString, int> namen = namensliste(def);
    int schluessel = -1;
    if (!def.indexes.isEmpty() && !def.indexes.first().fields.isEmpty()) {
        // Just the first field of the primary key is required in the header.
        k.schluesselFeld = def.indexes.first().fields.first();
        schluessel = namen.value(spaltenSchluessel(k.schluesselFeld), -1);
        k.hatSchluessel = false;
    }
    for (const QString& text : spalten) {
        const int feld = namen.value(spaltenSchluessel(text), -1);
        // Unknown columns are recorded too, which keeps this list parallel to the header. Two
        // columns for the same field both count as hits here; kopfZuordnen() refuses them later.
        k.spalten.push_back(feld);
        if (feld >= 0)
            ++k.treffer;
        if (feld >= 0 && feld == schluessel)
            k.hatSchluessel = true;
    }
    return k;
}

} // namespace

// Makes spellings comparable: "TÜV-Termin" and "Tuev Termin" both give "tuevtermin". A text of
// nothing but separators and blanks gives an empty key.
QString spaltenSchluessel(const QString& text)
{
    static constexpr std::pair<char16_t, QStringView> umschrift[] = {
        {u'ä', u"ae"}, {u'ö', u"oe"}, {u'ü', u"ue"}, {u'ß', u"ss"},
        {u'.', u""},   {u'_', u""},   {u'/', u""},   {u'-', u""}};
    QString key;
    key.reserve(text.size() + 2);
    // Lower-cased before the lookup, so the table above can do with small letters.
    for (const QChar c : text.toLower()) {
        const auto* ersatz = std::find_if(std::begin(umschrift), std::end(umschrift),
                                          [c](const auto& u) { return u.first == c; });
        if (ersatz != std::end(umschrift))
            key += ersatz->second;
        else if (!c.isSpace())
            key += c;
    }
    return key;
}

// Turns the header row into the table, its fields and the column mapping. name and zeile serve the
// error messages alone. The mapping ends at the last titled column, so it can be shorter than the
// raw row.
Kopf kopfZuordnen(const QStringList& kopfzeile, const QString& tabelle, const QString& name,
                  qint64 zeile)
{
    // Empty titles at the end come from a trailing separator; they are no columns.
    QStringList spalten = kopfzeile;
    // Stops at the first title that is not empty: "A;B;;" leaves two columns, while a gap in the
    // middle keeps its place and is reported below.
    while (!spalten.isEmpty() && spalten.last().isEmpty())
        spalten.removeLast();
    for (QString& titel : spalten)
        titel = csvFormelschutzAufheben(titel); // a title our export guarded against formulas

    Kandidat gewaehlt;
    if (!tabelle.isEmpty()) {
        const engine::TableDef* def = tabelleSuchen(tabelle);
        if (!def)
            throw engine::DatabaseError(
                u"Die Tabelle „%1“ kann nicht aus einer CSV-Datei gelesen werden."_s.arg(tabelle));
        gewaehlt = zuordnen(*def, spalten);
        if (gewaehlt.treffer == 0)
            throw engine::DatabaseError(
                u"Die Kopfzeile der Datei „%1“ (Zeile %2) nennt keine Spalte der Tabelle %3."_s
                    .arg(name)
                    .arg(zeile)
                    .arg(def->name));
    } else {
        for (const QString& t : importTabellen()) {
            Kandidat k = zuordnen(*tabelleSuchen(t), spalten);
            // The first table is taken whatever its score, so a definition is set after the loop.
            // Later ones need more hits, or equally many plus the key column the current choice
            // lacks. With two hits each, a second table that has its key replaces a first one
            // without it; otherwise the earlier table stays.
            if (!gewaehlt.def || k.treffer > gewaehlt.treffer ||
                (k.treffer == gewaehlt.treffer && k.hatSchluessel && !gewaehlt.hatSchluessel))
                gewaehlt = std::move(k);
        }
        if (gewaehlt.treffer == 0)
            throw engine::DatabaseError(
                u"Die Kopfzeile der Datei „%1“ (Zeile %2) nennt keine Spalte, die das Programm "
                u"kennt. Erwartet werden Feldnamen wie „IdentNummer“, „BelegDatum“ oder "
                u"„Reparaturkosten“."_s.arg(name)
                    .arg(zeile));
    }
    // Checked after the hit count, so a header with no known column gets the more fitting message.
    // It holds for a given table as well as for a detected one.
    if (!gewaehlt.hatSchluessel)
        throw engine::DatabaseError(
            u"In der Kopfzeile der Datei „%1“ (Zeile %2) fehlt die Spalte „%3“; ohne sie lassen "
            u"sich die Zeilen keiner Maschine zuordnen."_s.arg(name)
                .arg(zeile)
                .arg(gewaehlt.schluesselFeld));

    Kopf kopf;
    kopf.tabelle = gewaehlt.def->name;
    if (tabelle.isEmpty())
        kopf.hinweise << u"Die Spalten passen zur Tabelle %1."_s.arg(kopf.tabelle);
    // Field index to the first column that claimed it, needed to name both columns when a second
    // one appears.
    QHash<int, qsizetype> spalteDesFeldes;
    for (qsizetype i = 0; i < spalten.size(); ++i) {
        const int feld = gewaehlt.spalten[size_t(i)];
        if (feld < 0) {
            // The placeholder keeps one entry per column, so later columns still line up with
            // their cells.
            kopf.spalteZuFeld.push_back(-1);
            kopf.hinweise
                << (spalten[i].isEmpty()
                        ? u"Spalte %1 hat keine Überschrift und wird nicht übernommen."_s.arg(i + 1)
                        : u"Unbekannte Spalte „%1“ wird nicht übernommen."_s.arg(spalten[i]));
            continue;
        }
        const engine::FieldDef& def = gewaehlt.def->fields[feld];
        if (spalteDesFeldes.contains(feld)) {
            const qsizetype erste = spalteDesFeldes.value(feld);
            // Refused, since nothing tells which of the two cells should win. Positions are
            // counted from 1 for the user, hence the + 1.
            throw engine::DatabaseError(
                u"Die Spalten %1 („%2“) und %3 („%4“) der Datei „%5“ (Zeile %6) meinen beide das "
                u"Feld „%7“."_s.arg(QString::number(erste + 1), spalten[erste],
                                    QString::number(i + 1), spalten[i], name,
                                    QString::number(zeile), def.name));
        }
        spalteDesFeldes.insert(feld, i);
        // Must come before the append, as the size is then the index the new field will get. With
        // an unknown column in the middle, three columns map to 0, -1, 1.
        kopf.spalteZuFeld.push_back(int(kopf.felder.size()));
        // The last value marks the field as untyped: its cells arrive as text and are still to be
        // parsed.
        kopf.felder.append(QuellFeld{def.name, def.type, def.size, false});
    }
    return kopf;
}

} // namespace exchange::csv
