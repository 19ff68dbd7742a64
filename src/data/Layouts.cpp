#include "data/Layouts.h"

#include "engine/Database.h"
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
    int size = 0;
    QString caption = {};
    QString format = {};
    int width = 0;
    bool visible = true;
};

const QString costFormat = u"########0.00"_s;
const QString moneyFormat = u"###,###,##0.00"_s;

struct Layout {
    QString table;
    QList<Column> fields;
    QList<IndexDef> indexes;
    bool declared; // the data module declares the fields (else they come from the file)
};

QList<Column> numbered(const QString& prefix, int count, FieldType type, int size,
                     const QString& captionPrefix = {})
{
    QList<Column> out;
    for (int i = 1; i <= count; ++i)
        out.append({prefix + QString::number(i), type, size,
                    captionPrefix.isEmpty() ? QString() : captionPrefix + QString::number(i)});
    return out;
}

const QList<Layout>& layouts()
{
    static const QList<Layout> all = [] {
        QList<Layout> l;

        QList<Column> stamm{{u"IdentNummer"_s, T, 30}, {u"Gruppe"_s, T, 30}, {u"Standort"_s, T, 30}};
        stamm += numbered(u"Bezeichnung"_s, 3, T, 30);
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
        l.append({u"KfzStamm.db"_s, stamm, {{{u"IdentNummer"_s}, true}}, true});

        l.append({u"TerminKz.db"_s,
                  {{u"TerminKennzeichen"_s, T, 3}, {u"TerminErklaerung"_s, T, 20}},
                  {{{u"TerminKennzeichen"_s}, true}},
                  true});

        l.append({u"Termine.DB"_s,
                  {{u"IdentNummer"_s, T, 30},
                   {u"Gruppe"_s, T, 30},
                   {u"Bezeichnung1"_s, T, 30},
                   {u"TÜVTermin"_s, D, 0, u"TÜV"_s},
                   {u"UVVTermin"_s, D, 0, u"UVV"_s},
                   {u"WartungKleinTermin"_s, D, 0, u"Kl. Wartung"_s},
                   {u"WartungGrossTermin"_s, D, 0, u"Gr. Wartung"_s},
                   {u"BetriebsstundenTermin"_s, N, 0, u"Betriebsstunden"_s},
                   {u"FreierTermin1"_s, D, 0, u"Freier Termin1"_s},
                   {u"FreierTermin2"_s, D, 0, u"Freier Termin2"_s},
                   {u"FreierTermin3"_s, D, 0, u"Freier Termin3"_s}},
                  {{{u"IdentNummer"_s}, false}},
                  true});

        l.append({u"KfzVar.DB"_s,
                  {{u"IdentNummer"_s, T, 30, {}, {}, 0, false},
                   {u"BelegDatum"_s, D},
                   {u"BelegNummer"_s, T, 10},
                   {u"Betriebsstunden"_s, N},
                   // TerminKz, the looked-up code, is inserted here by declaredFields()
                   {u"ReparaturKosten"_s, N, 0, u"Reparaturkosten"_s, costFormat},
                   {u"ReifenKosten"_s, N, 0, u"Reifenkosten"_s, costFormat},
                   {u"Wartungskosten"_s, N, 0, {}, costFormat},
                   {u"Untersuchungskosten"_s, N, 0, {}, costFormat},
                   {u"Benzinkosten"_s, N, 0, u"Treibstoffkosten"_s, costFormat},
                   {u"SonstigeKosten1"_s, N, 0, u"Sonstige Kosten1"_s, costFormat},
                   {u"SonstigeKosten2"_s, N, 0, u"Sonstige Kosten2"_s, costFormat},
                   {u"SonstigeKosten3"_s, N, 0, u"Sonstige Kosten3"_s, costFormat},
                   {u"BenzinLiter"_s, N, 0, u"Verbrauch/Liter"_s, u"####0.00"_s},
                   {u"Bemerkung"_s, T, 30, u"Bemerkung1"_s},
                   {u"Bemerkung2"_s, T, 30},
                   {u"Bemerkung3"_s, T, 30},
                   {u"Monat"_s, T, 10, {}, {}, 0, false},
                   {u"Jahr"_s, T, 4, {}, {}, 0, false},
                   {u"NachschlagDummyFeld"_s, T, 3, {}, {}, 0, false}},
                  {{{u"IdentNummer"_s, u"BelegDatum"_s}, false}},
                  true});

        l.append(
            {u"KfzMonat.DB"_s,
             {{u"IdentNummer"_s, T, 30, {}, {}, 0, false},
              {u"AuswJahr"_s, T, 4, u"Jahr"_s},
              {u"AuswMonatNum"_s, N, 0, u"Monat"_s, {}, 0, false},
              {u"AuswMonatText"_s, T, 10, u"Monat"_s, {}, 9},
              {u"GesamtKosten"_s, M, 0, u"Gesamt"_s, moneyFormat, 10},
              {u"Reparaturkosten"_s, M, 0, u"Reparatur"_s, moneyFormat, 15},
              {u"Reifenkosten"_s, M, 0, u"Reifen"_s, moneyFormat, 15},
              {u"Wartungskosten"_s, M, 0, u"Wartung"_s, moneyFormat, 15},
              {u"Untersuchungskosten"_s, M, 0, u"Untersuch."_s, moneyFormat, 15},
              {u"Benzinkosten"_s, M, 0, u"Benzin"_s, moneyFormat, 15},
              {u"Sonstigekosten1"_s, M, 0, u"Sonstige1"_s, moneyFormat, 15},
              {u"Sonstigekosten2"_s, M, 0, u"Sonstige2"_s, moneyFormat, 15},
              {u"Sonstigekosten3"_s, M, 0, u"Sonstige3"_s, moneyFormat, 15},
              {u"VerbrauchLiter"_s, N, 0, u"Verbr./L."_s, {}, 5},
              {u"Betriebsstunden"_s, N, 0, u"Betr.Std."_s, {}, 5, false}},
             {{{u"IdentNummer"_s, u"AuswJahr"_s, u"AuswMonatNum"_s, u"AuswMonatText"_s}, true}},
             true});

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
        system += QList<Column>{{u"TÜVTIntervall"_s, I},
                              {u"UVVTIntervall"_s, I},
                              {u"WartungKleinTIntervall"_s, I},
                              {u"WartungGrossTIntervall"_s, I},
                              {u"FreierT1Intervall"_s, I},
                              {u"FreierT2Intervall"_s, I},
                              {u"FreierT3Intervall"_s, I},
                              {u"BetriebsstundenTIntervall"_s, I},
                              {u"Boolfeld1"_s, L}};
        system += numbered(u"NameFreifeld"_s, 10, T, 30);
        for (const QString& kind :
             {u"Reparaturkosten"_s, u"Reifenkosten"_s, u"Wartungskosten"_s,
              u"Untersuchungskosten"_s, u"Benzinkosten"_s, u"Sonstigekosten1"_s,
              u"Sonstigekosten2"_s, u"Sonstigekosten3"_s})
            system += Column{u"Name"_s + kind, T, 30};
        system += numbered(u"NameHistorieBemerkung"_s, 3, T, 30);
        system += numbered(u"NameVarKostenBemerkung"_s, 3, T, 30);
        // wide enough for the salted PBKDF2 form of the rights password
        system += Column{u"MitHeader"_s, T, 160};
        l.append({u"Kfzsyste.DB"_s, system, {}, false});

        l.append({u"KfzGruppe.db"_s, {{u"Gruppe"_s, T, 30}}, {{{u"Gruppe"_s}, true}}, true});
        l.append({u"HILFE.DB"_s, {{u"Hilfe"_s, Memo}}, {}, false});
        l.append({u"KfzStort.db"_s, {{u"Standort"_s, T, 30}}, {{{u"Standort"_s}, true}}, false});

        l.append({u"KfzFuKst.db"_s,
                  {{u"KfzNr"_s, T, 10, u"Ident.-Nr."_s, {}, 30},
                   {u"Info"_s, T, 30, u"Bezeichnung1"_s},
                   {u"Gruppe"_s, T, 30},
                   {u"Kostenstelle"_s, T, 30},
                   // amounts as money, like the month rows they sum
                   {u"GesamtKosten"_s, M, 0, {}, moneyFormat},
                   {u"ReparaturKosten"_s, M, 0, {}, moneyFormat},
                   {u"ReifenKosten"_s, M, 0, {}, moneyFormat},
                   {u"WartungKosten"_s, M, 0, {}, moneyFormat},
                   {u"UntersuchungKosten"_s, M, 0, {}, moneyFormat},
                   {u"VerbrauchKosten"_s, M, 0, u"TreibstoffKosten"_s, moneyFormat},
                   {u"SonstigeKosten"_s, M, 0, {}, moneyFormat},
                   {u"Sonstige2Kosten"_s, M, 0, {}, moneyFormat},
                   {u"Sonstige3Kosten"_s, M, 0, {}, moneyFormat},
                   {u"VerbrauchLiter"_s, N, 0, u"Verbrauch/L."_s},
                   {u"DVerbrauchLiter"_s, N, 0, {}, {}, 0, false},
                   {u"DVerbrauchLiter100Km"_s, N, 0, {}, {}, 0, false},
                   {u"Ertrag"_s, M, 0, {}, {}, 0, false}},
                  {},
                  true});
        return l;
    }();
    return all;
}

const Layout* findLayout(const QString& tableName)
{
    const QString sql = engine::sqlTableName(tableName);
    for (const Layout& layout : layouts())
        if (engine::sqlTableName(layout.table) == sql)
            return &layout;
    return nullptr;
}

} // namespace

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

QList<FieldDecl> declaredFields(const QString& tableName, engine::Table* lookupCodes)
{
    QList<FieldDecl> decls;
    const Layout* layout = findLayout(tableName);
    if (!layout || !layout->declared)
        return decls;
    for (const Column& s : layout->fields) {
        if (s.name == u"ReparaturKosten"_s && engine::sqlTableName(tableName) == u"kfzvar"_s) {
            FieldDecl code{u"TerminKz"_s, T, 3};
            code.keyField = u"NachschlagDummyFeld"_s;
            code.lookupTable = lookupCodes;
            code.lookupKeyField = u"TerminKennzeichen"_s;
            code.lookupResultField = u"TerminKennzeichen"_s;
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
    for (const TableDef& def : tableDefs())
        db.createTable(def);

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

    const QList<QPair<QString, QString>> codes{
        {u"TUV"_s, u"TÜV-Prüfung"_s},          {u"UVV"_s, u"UVV-Prüfung"_s},
        {u"KLW"_s, u"Kleine Wartung"_s},       {u"GRW"_s, u"Große Wartung"_s},
        {u"BST"_s, u"Betriebsstd.-Service"_s}, {u"FT1"_s, u"Freier Termin 1"_s},
        {u"FT2"_s, u"Freier Termin 2"_s},      {u"FT3"_s, u"Freier Termin 3"_s}};
    for (const auto& [code, text] : codes)
        insert(u"TerminKz.db"_s, {u"TerminKennzeichen"_s, u"TerminErklaerung"_s}, {code, text});

    QStringList columns;
    QVariantList values;
    auto set = [&](const QString& column, const QVariant& value) {
        columns << column;
        values << value;
    };
    for (int i = 1; i <= 3; ++i)
        set(u"NameFreitermin%1"_s.arg(i), u"Freier Termin%1"_s.arg(i));
    set(u"TÜVTIntervall"_s, 24);
    set(u"UVVTIntervall"_s, 12);
    set(u"WartungKleinTIntervall"_s, 6);
    set(u"WartungGrossTIntervall"_s, 12);
    for (int i = 1; i <= 3; ++i)
        set(u"FreierT%1Intervall"_s.arg(i), 12);
    set(u"BetriebsstundenTIntervall"_s, 250);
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
    insert(u"HILFE.DB"_s, {u"Hilfe"_s}, {defaultHelpText()});
}

} // namespace data
