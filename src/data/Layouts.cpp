/*
 * Holds the stored and displayed shape of the program's tables in one list and derives everything
 * else from it. layouts() builds the list once, taking the per-kind columns from Kostenarten() and
 * Terminarten(). tableDefs() reduces it to names, types, sizes and indexes, from which
 * createNewDatabase() creates the tables before it inserts the starting rows. declaredFields()
 * adds captions, formats, widths and visibility, and for the cost lines a looked-up code that is
 * not stored. storedFieldDecls() goes the other way and reads the fields from the schema of the
 * open database. A change to a layout therefore affects both new databases and what is displayed.
 */
#include "data/Layouts.h"

#include "data/Kinds.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Table.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using engine::FieldDecl;
using engine::FieldDef;
using engine::FieldType;
using engine::IndexDef;
using engine::TableDef;

namespace data {

namespace {

constexpr auto T = FieldType::Text;
constexpr auto D = FieldType::Date;
constexpr auto M = FieldType::Money;
constexpr auto N = FieldType::Number;
constexpr auto I = FieldType::Integer;
constexpr auto L = FieldType::Logical;
constexpr auto Memo = FieldType::Memo;

// One row of a layout: the stored field and how the data module shows it.
struct Column {
    QString name;
    FieldType type;
    // The length of a text column; the other types leave it at 0.
    int size = 0;
    // This member and the ones below reach declaredFields() alone; tableDefs() drops them, so
    // changing them does not alter a stored table.
    QString caption = {};
    QString format = {};
    int width = 0;
    bool visible = true;
};

// For the cost columns of a cost line, which are plain numbers; the money columns use moneyFormat.
const QString costFormat = u"########0.00"_s;
const QString moneyFormat = u"###,###,##0.00"_s;

struct Layout {
    QString table;
    QList<Column> fields;
    QList<IndexDef> indexes;
    bool declared; // the data module declares the fields (else they come from the file)
};

// Counting starts at 1: prefix "FreierTermin" with count 3 gives FreierTermin1, FreierTermin2 and
// FreierTermin3.
QList<Column> numbered(const QString& prefix, int count, FieldType type, int size,
                       const QString& captionPrefix = {})
{
    QList<Column> out;
    for (int i = 1; i <= count; ++i)
        out.append({prefix + QString::number(i), type, size,
                    captionPrefix.isEmpty() ? QString() : captionPrefix + QString::number(i)});
    return out;
}

// The eight cost kinds' columns of one table, in their order.
QList<Column> kostenSpalten(QString Kostenart::*feld, QString Kostenart::*titel, FieldType type,
                            const QString& format, int width = 0)
{
    // The member pointers choose which name and which caption of a kind are used, so one loop
    // serves the cost lines, the month rows and the fleet table although their field names differ.
    // An empty title is passed on as an empty caption.
    QList<Column> out;
    for (const Kostenart& art : Kostenarten())
        out.append({art.*feld, type, 0, titel ? art.*titel : QString(), format, width});
    return out;
}

// Works on its own copy of the list and puts the new columns behind the first one named exactly
// `nach`. If no column has that name, the list comes back without the new ones, so renaming an
// anchor column means changing the call too.
QList<Column> eingefuegt(QList<Column> spalten, const QString& nach, const QList<Column>& neue)
{
    for (qsizetype i = 0; i < spalten.size(); ++i)
        if (spalten[i].name == nach) {
            // Adding k keeps the new columns in their order: with the anchor at 3 they go to 4, 5,
            // 6 and so on. The loop over the list ends afterwards, so a second match would not
            // insert them again.
            for (qsizetype k = 0; k < neue.size(); ++k)
                spalten.insert(i + 1 + k, neue[k]);
            break;
        }
    return spalten;
}

} // namespace

// The name is built at the first call and stays until the program ends, so a reference to it can
// be kept.
const QString& MaschinenTabelle()
{
    static const QString name = u"KfzStamm.db"_s;
    return name;
}

const QString& KostenzeilenTabelle()
{
    static const QString name = u"KfzVar.DB"_s;
    return name;
}

namespace {

// Built at the first call and unchanged afterwards, which keeps the pointers from findLayout()
// valid. The order of the entries is the order in which createNewDatabase() creates the tables,
// and the order of the columns is that of the table definition.
const QList<Layout>& layouts()
{
    static const QList<Layout> all = [] {
        QList<Layout> l;

        QList<Column> stamm{
            {u"IdentNummer"_s, T, 30}, {u"Gruppe"_s, T, 30}, {u"Standort"_s, T, 30}};
        stamm += numbered(u"Bezeichnung"_s, 3, T, 30);
        // The appointment fields are written out here, while Termine.DB takes them from
        // Terminart::feld. The names have to agree, so a change in one place needs the same change
        // in the other.
        stamm += QList<Column>{{u"Hersteller/Typ"_s, T, 30},
                               {u"Baujahr"_s, T, 4},
                               {u"Motorleistung"_s, T, 10},
                               {u"FahrgestellNr"_s, T, 30},
                               {u"MotorNr"_s, T, 30},
                               {u"Anschaffung"_s, D},
                               {u"Anschaffungspreis"_s, M, 0, {}, moneyFormat},
                               {u"Finanzierung"_s, M, 0, {}, moneyFormat},
                               {u"UVVTermin"_s, D},
                               {u"WartungJahrTermin"_s, D},
                               {u"WartungKleinTermin"_s, D},
                               {u"WartungGrossTermin"_s, D},
                               {u"BetriebsstundenTermin"_s, N},
                               {u"TÜVTermin"_s, D}};
        stamm += numbered(u"FreierTermin"_s, 3, D, 0);
        stamm += Column{u"Betriebsstunden"_s, N};
        stamm += numbered(u"Freifeld"_s, 10, T, 30);
        stamm += Column{u"Memo"_s, Memo};
        l.append({MaschinenTabelle(), stamm, {{{u"IdentNummer"_s}, true}}, true});

        l.append({u"TerminKz.db"_s,
                  {{u"TerminKennzeichen"_s, T, 3}, {u"TerminErklaerung"_s, T, 20}},
                  {{{u"TerminKennzeichen"_s}, true}},
                  true});

        QList<Column> termine{
            {u"IdentNummer"_s, T, 30}, {u"Gruppe"_s, T, 30}, {u"Bezeichnung1"_s, T, 30}};
        // One column per kind in the order of Terminarten(). The operating-hours limit is a number
        // of hours and not a day, hence the different type.
        for (const Terminart& art : Terminarten())
            termine += Column{art.feld, art.stunden ? N : D, 0, art.spaltenTitel};
        l.append({u"Termine.DB"_s, termine, {{{u"IdentNummer"_s}, false}}, true});

        // Betriebsstunden stands at position 3, so the eight cost columns take 4 to 11 and
        // BenzinLiter follows at 12. Monat and Jahr are hidden because they repeat the voucher
        // date; JahrUndMonatSetzen() fills them in a raw row.
        l.append({KostenzeilenTabelle(),
                  eingefuegt({{u"IdentNummer"_s, T, 30, {}, {}, 0, false},
                              {u"BelegDatum"_s, D},
                              {u"BelegNummer"_s, T, 10},
                              {u"Betriebsstunden"_s, N},
                              // TerminKz, the looked-up code, is inserted here by declaredFields()
                              {u"BenzinLiter"_s, N, 0, u"Verbrauch/Liter"_s, u"####0.00"_s},
                              {u"Bemerkung"_s, T, 30, u"Bemerkung1"_s},
                              {u"Bemerkung2"_s, T, 30},
                              {u"Bemerkung3"_s, T, 30},
                              {u"Monat"_s, T, 10, {}, {}, 0, false},
                              {u"Jahr"_s, T, 4, {}, {}, 0, false},
                              {u"NachschlagDummyFeld"_s, T, 3, {}, {}, 0, false}},
                             u"Betriebsstunden"_s,
                             kostenSpalten(&Kostenart::kostenzeilenFeld,
                                           &Kostenart::kostenzeilenTitel, N, costFormat)),
                  {{{u"IdentNummer"_s, u"BelegDatum"_s}, false}},
                  true});

        // The cost columns follow GesamtKosten, so the total is shown ahead of its parts.
        // AuswMonatNum and AuswMonatText share the caption "Monat", but the number is hidden, so
        // the heading appears once.
        l.append(
            {u"KfzMonat.DB"_s,
             eingefuegt({{u"IdentNummer"_s, T, 30, {}, {}, 0, false},
                         {u"AuswJahr"_s, T, 4, u"Jahr"_s},
                         {u"AuswMonatNum"_s, N, 0, u"Monat"_s, {}, 0, false},
                         {u"AuswMonatText"_s, T, 10, u"Monat"_s, {}, 9},
                         {u"GesamtKosten"_s, M, 0, u"Gesamt"_s, moneyFormat, 10},
                         {u"VerbrauchLiter"_s, N, 0, u"Verbr./L."_s, {}, 5},
                         {u"Betriebsstunden"_s, N, 0, u"Betr.Std."_s, {}, 5, false}},
                        u"GesamtKosten"_s,
                        kostenSpalten(&Kostenart::monatsFeld, &Kostenart::monatsTitel, M,
                                      moneyFormat, 15)),
             {{{u"IdentNummer"_s, u"AuswJahr"_s, u"AuswMonatNum"_s, u"AuswMonatText"_s}, true}},
             true});

        // Reserve1 to Reserve3 keep their stored names and are shown under the remark captions;
        // code that looks up a field needs the stored name.
        l.append({u"KfzHisto.DB"_s,
                  {{u"KfzNr"_s, T, 10, {}, {}, 0, false},
                   {u"Datum"_s, D},
                   {u"Kosten"_s, N},
                   {u"Reserve1"_s, T, 30, u"Bemerkung1"_s},
                   {u"Reserve2"_s, T, 30, u"Bemerkung2"_s},
                   {u"Reserve3"_s, T, 30, u"Bemerkung3"_s},
                   {u"Info"_s, T, 255}},
                  {{{u"KfzNr"_s, u"Datum"_s}, false}},
                  true});

        l.append({u"Kfzsyspr.DB"_s, {{u"Rights"_s, T, 1}, {u"Schreibschutz"_s, L}}, {}, false});

        QList<Column> system = numbered(u"NameFreitermin"_s, 3, T, 30);
        // the intervals as the file has them: the dates first, the operating hours last
        for (const Terminart& art : Terminarten())
            if (!art.stunden)
                system += Column{art.intervallFeld, I};
        for (const Terminart& art : Terminarten())
            if (art.stunden)
                system += Column{art.intervallFeld, I};
        system += Column{u"Boolfeld1"_s, L};
        system += numbered(u"NameFreifeld"_s, 10, T, 30);
        // Adds a 30-character text column per cost kind for the user's own name.
        // createNewDatabase() leaves these without a value.
        for (const Kostenart& art : Kostenarten())
            system += Column{art.namensEinstellung, T, 30};
        system += numbered(u"NameHistorieBemerkung"_s, 3, T, 30);
        system += numbered(u"NameVarKostenBemerkung"_s, 3, T, 30);
        // wide enough for the salted PBKDF2 form of the rights password
        system += Column{u"MitHeader"_s, T, 160};
        l.append({u"Kfzsyste.DB"_s, system, {}, false});

        l.append({u"KfzGruppe.db"_s, {{u"Gruppe"_s, T, 30}}, {{{u"Gruppe"_s}, true}}, true});
        l.append({u"HILFE.DB"_s, {{u"Hilfe"_s, Memo}}, {}, false});
        l.append({u"KfzStort.db"_s, {{u"Standort"_s, T, 30}}, {{{u"Standort"_s}, true}}, false});

        // The anchor GesamtKosten is at position 4, so the cost columns take 5 to 12 and
        // VerbrauchLiter moves to 13. The stored Info column is shown as "Bezeichnung1".
        l.append({u"KfzFuKst.db"_s,
                  eingefuegt({{u"KfzNr"_s, T, 10, u"Ident.-Nr."_s, {}, 30},
                              {u"Info"_s, T, 30, u"Bezeichnung1"_s},
                              {u"Gruppe"_s, T, 30},
                              {u"Kostenstelle"_s, T, 30},
                              // amounts as money, like the month rows they sum
                              {u"GesamtKosten"_s, M, 0, {}, moneyFormat},
                              {u"VerbrauchLiter"_s, N, 0, u"Verbrauch/L."_s},
                              {u"DVerbrauchLiter"_s, N, 0, {}, {}, 0, false},
                              {u"DVerbrauchLiter100Km"_s, N, 0, {}, {}, 0, false},
                              {u"Ertrag"_s, M, 0, {}, {}, 0, false}},
                             u"GesamtKosten"_s,
                             kostenSpalten(&Kostenart::fuhrparkFeld, &Kostenart::fuhrparkTitel, M,
                                           moneyFormat)),
                  {},
                  true});
        return l;
    }();
    return all;
}

// Both names are compared in their SQL form, in which "KfzVar.DB" is "kfzvar", so the caller need
// not match the spelling used in the list. An unknown table gives nullptr.
const Layout* findLayout(const QString& tableName)
{
    const QString sql = engine::sqlTableName(tableName);
    for (const Layout& layout : layouts())
        if (engine::sqlTableName(layout.table) == sql)
            return &layout;
    return nullptr;
}

} // namespace

// Includes the tables whose layout is not declared, since a new database needs them as well.
// TerminKz of the cost lines does not appear, because it is looked up and has no stored column.
const QList<TableDef>& tableDefs()
{
    static const QList<TableDef> defs = [] {
        QList<TableDef> out;
        for (const Layout& layout : layouts()) {
            TableDef def{layout.table, {}, layout.indexes};
            for (const Column& s : layout.fields)
                def.fields.append(FieldDef{s.name, s.type, s.size});
            out.append(def);
        }
        return out;
    }();
    return defs;
}

// Returns the fields in the order of `names`, with type and size as the database has them and
// without captions or formats. The first name that the schema lacks throws; `component` serves to
// name the caller in that message.
QList<FieldDecl> storedFieldDecls(engine::Database& db, const QString& tableName,
                                  const QStringList& names, const QString& component)
{
    const engine::TableSchema& schema = db.schema(tableName);
    QList<FieldDecl> decls;
    for (const QString& name : names) {
        const int index = schema.fieldIndex(name);
        if (index < 0)
            throw engine::DatabaseError(
                u"%1: Das Feld '%2' wurde nicht gefunden"_s.arg(component, name));
        const engine::FieldDef& def = schema.fields[index];
        // Takes the name as the schema spells it, not as the caller passed it.
        decls.append(FieldDecl{def.name, def.type, def.size});
    }
    return decls;
}

QList<FieldDecl> declaredFields(const QString& tableName, engine::Table* lookupCodes)
{
    QList<FieldDecl> decls;
    const Layout* layout = findLayout(tableName);
    // An empty list covers two cases, a table without a layout and one that is not declared; the
    // caller cannot tell them apart.
    if (!layout || !layout->declared)
        return decls;
    for (const Column& s : layout->fields) {
        // The table has to be tested too, because the fleet table's first cost column is also
        // called "ReparaturKosten". The code thus lands between Betriebsstunden and the first cost
        // column.
        if (s.name == Kostenarten()[0].kostenzeilenFeld &&
            engine::sqlTableName(tableName) == u"kfzvar"_s) {
            // The value in NachschlagDummyFeld is searched among the codes, and the code found is
            // itself the result: "TUV" shows "TUV" if the code table has it. The declaration
            // refers to the caller's table, which must stay open as long as the lookup is used.
            FieldDecl code{u"TerminKz"_s, T, 3};
            code.keyField = u"NachschlagDummyFeld"_s;
            code.lookupTable = lookupCodes;
            code.lookupKeyField = u"TerminKennzeichen"_s;
            code.lookupResultField = u"TerminKennzeichen"_s;
            // Without a code table the lookup field is left out, while the stored fields are
            // declared as usual.
            if (lookupCodes)
                decls.append(code);
        }
        FieldDecl d{s.name, s.type, s.size};
        d.caption = s.caption;
        d.displayFormat = s.format;
        d.displayWidth = s.width;
        d.visible = s.visible;
        decls.append(d);
    }
    return decls;
}

void createNewDatabase(engine::Database& db)
{
    // The tables have to exist before the inserts below fill three kinds of them: codes, settings
    // and help text.
    for (const TableDef& def : tableDefs())
        db.createTable(def);

    // Columns and values must have the same length and order, since the marks are counted from the
    // columns and the binding runs over the values. Names are quoted because some contain umlauts;
    // values are bound, so quotation marks in a text need no escaping.
    auto insert = [&db](const QString& table, const QStringList& columns,
                        const QVariantList& values) {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << engine::Database::quoted(c);
            marks << u"?"_s;
        }
        QSqlQuery& q = db.prepared(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            engine::Database::quoted(engine::sqlTableName(table)), quoted.join(u", "_s),
            marks.join(u", "_s)));
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        db.exec(q);
    };

    // Fills the table the cost lines' TerminKz is looked up in, so a kind added to Terminarten()
    // gets its code row in new databases.
    for (const Terminart& art : Terminarten())
        insert(u"TerminKz.db"_s, {u"TerminKennzeichen"_s, u"TerminErklaerung"_s},
               {art.code, art.codeText});

    // The settings row is collected in two parallel lists and written by one INSERT. Columns not
    // set here, among them the cost kinds' names, are left out of the statement.
    QStringList columns;
    QVariantList values;
    // Appends to both lists together, which keeps value i beside column i as insert() requires.
    auto set = [&](const QString& column, const QVariant& value) {
        columns << column;
        values << value;
    };
    for (int i = 1; i <= 3; ++i)
        set(u"NameFreitermin%1"_s.arg(i), u"Freier Termin%1"_s.arg(i));
    // Follows the order of Terminarten(), although the table has the operating hours last; the
    // INSERT names its columns, so the difference does not matter.
    for (const Terminart& art : Terminarten())
        set(art.intervallFeld, art.standardIntervall);
    set(u"Boolfeld1"_s, 0);
    for (int i = 1; i <= 10; ++i)
        set(u"NameFreifeld%1"_s.arg(i), u"Freifeld%1"_s.arg(i));
    for (int i = 1; i <= 3; ++i) {
        set(u"NameHistorieBemerkung%1"_s.arg(i), u"Bemerkung%1"_s.arg(i));
        set(u"NameVarKostenBemerkung%1"_s.arg(i), u"Bemerkung%1"_s.arg(i));
    }
    // no password yet: the first one is set in the settings window
    insert(u"Kfzsyste.DB"_s, columns, values);

    insert(u"Kfzsyspr.DB"_s, {u"Rights"_s, u"Schreibschutz"_s}, {u"S"_s, 0});
    // Creates the one help row; the memo text comes from defaultHelpText().
    insert(u"HILFE.DB"_s, {u"Hilfe"_s}, {defaultHelpText()});
}

} // namespace data
