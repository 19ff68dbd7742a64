// The data module: its layouts, a new database's first rows, the open order and the
// failure handling at start.

#include "DataFixture.h"

#include "data/Layouts.h"
#include "data/MonateUndJahre.h"
#include "engine/Errors.h"

using engine::FieldType;

// Table-driven check: every row of the case list names one column of one table, and the loop at
// the end compares all its declared properties with that row.
TEST_F(DataTest, DeclaredFieldsHaveTheirTypesCaptionsFormatsAndVisibility)
{
    // The data module has to exist before the case list is built, because the list copies the
    // table pointers out of it.
    TDataModule1& dm = module();
    // The size is the declared text length and is 0 in the cases for every type but text. The
    // width is the display width and is independent of it: AuswMonatText holds 10 characters but
    // is shown 9 wide.
    struct Case {
        engine::Table* table;
        QString field;
        FieldType type;
        int size;
        QString caption;
        QString format;
        int width;
        bool visible;
    };
    // In the cases below, the plain form goes with the Number cost columns of the cost lines, and
    // the grouped form with the Money columns.
    const QString cost = u"########0.00"_s, money = u"###,###,##0.00"_s;
    // A sample, not the full layout: TTblMain has 35 fields and nine are listed. The cases favour
    // columns where something differs, such as Benzinkosten with the caption Treibstoffkosten, or
    // the two month columns that share the caption Monat while only the text one is visible.
    const QList<Case> cases{
        {dm.TTblMain, u"IdentNummer"_s, FieldType::Text, 30, u"IdentNummer"_s, {}, 30, true},
        {dm.TTblMain, u"Hersteller/Typ"_s, FieldType::Text, 30, u"Hersteller/Typ"_s, {}, 30, true},
        {dm.TTblMain, u"Baujahr"_s, FieldType::Text, 4, u"Baujahr"_s, {}, 4, true},
        {dm.TTblMain, u"Motorleistung"_s, FieldType::Text, 10, u"Motorleistung"_s, {}, 10, true},
        {dm.TTblMain, u"TÜVTermin"_s, FieldType::Date, 0, u"TÜVTermin"_s, {}, 10, true},
        {dm.TTblMain, u"Anschaffungspreis"_s, FieldType::Money, 0, u"Anschaffungspreis"_s, money,
         10, true},
        {dm.TTblMain,
         u"BetriebsstundenTermin"_s,
         FieldType::Number,
         0,
         u"BetriebsstundenTermin"_s,
         {},
         10,
         true},
        {dm.TTblMain, u"Freifeld10"_s, FieldType::Text, 30, u"Freifeld10"_s, {}, 30, true},
        {dm.TTblMain, u"Memo"_s, FieldType::Memo, 0, u"Memo"_s, {}, 10, true},
        {dm.TTblVarKosten, u"IdentNummer"_s, FieldType::Text, 30, u"IdentNummer"_s, {}, 30, false},
        {dm.TTblVarKosten, u"BelegNummer"_s, FieldType::Text, 10, u"BelegNummer"_s, {}, 10, true},
        {dm.TTblVarKosten, u"TerminKz"_s, FieldType::Text, 3, u"TerminKz"_s, {}, 3, true},
        {dm.TTblVarKosten, u"ReparaturKosten"_s, FieldType::Number, 0, u"Reparaturkosten"_s, cost,
         10, true},
        {dm.TTblVarKosten, u"Wartungskosten"_s, FieldType::Number, 0, u"Wartungskosten"_s, cost, 10,
         true},
        {dm.TTblVarKosten, u"Benzinkosten"_s, FieldType::Number, 0, u"Treibstoffkosten"_s, cost, 10,
         true},
        {dm.TTblVarKosten, u"SonstigeKosten3"_s, FieldType::Number, 0, u"Sonstige Kosten3"_s, cost,
         10, true},
        {dm.TTblVarKosten, u"BenzinLiter"_s, FieldType::Number, 0, u"Verbrauch/Liter"_s,
         u"####0.00"_s, 10, true},
        {dm.TTblVarKosten, u"Bemerkung"_s, FieldType::Text, 30, u"Bemerkung1"_s, {}, 30, true},
        {dm.TTblVarKosten, u"Monat"_s, FieldType::Text, 10, u"Monat"_s, {}, 10, false},
        {dm.TTblVarKosten, u"Jahr"_s, FieldType::Text, 4, u"Jahr"_s, {}, 4, false},
        {dm.TTblVarKosten,
         u"NachschlagDummyFeld"_s,
         FieldType::Text,
         3,
         u"NachschlagDummyFeld"_s,
         {},
         3,
         false},
        {dm.TTblMonatKosten, u"AuswJahr"_s, FieldType::Text, 4, u"Jahr"_s, {}, 4, true},
        {dm.TTblMonatKosten, u"AuswMonatNum"_s, FieldType::Number, 0, u"Monat"_s, {}, 10, false},
        {dm.TTblMonatKosten, u"AuswMonatText"_s, FieldType::Text, 10, u"Monat"_s, {}, 9, true},
        {dm.TTblMonatKosten, u"GesamtKosten"_s, FieldType::Money, 0, u"Gesamt"_s, money, 10, true},
        {dm.TTblMonatKosten, u"Untersuchungskosten"_s, FieldType::Money, 0, u"Untersuch."_s, money,
         15, true},
        {dm.TTblMonatKosten,
         u"VerbrauchLiter"_s,
         FieldType::Number,
         0,
         u"Verbr./L."_s,
         {},
         5,
         true},
        {dm.TTblMonatKosten,
         u"Betriebsstunden"_s,
         FieldType::Number,
         0,
         u"Betr.Std."_s,
         {},
         5,
         false},
        {dm.TTblHistorie, u"KfzNr"_s, FieldType::Text, 10, u"KfzNr"_s, {}, 10, false},
        {dm.TTblHistorie, u"Reserve2"_s, FieldType::Text, 30, u"Bemerkung2"_s, {}, 30, true},
        {dm.TTblHistorie, u"Info"_s, FieldType::Text, 255, u"Info"_s, {}, 255, true},
        {dm.TTblTermine,
         u"WartungKleinTermin"_s,
         FieldType::Date,
         0,
         u"Kl. Wartung"_s,
         {},
         10,
         true},
        {dm.TTblTermine, u"FreierTermin3"_s, FieldType::Date, 0, u"Freier Termin3"_s, {}, 10, true},
        {dm.TTblBetriebsstunden,
         u"TerminErklaerung"_s,
         FieldType::Text,
         20,
         u"TerminErklaerung"_s,
         {},
         20,
         true},
        {dm.TTblGruppe, u"Gruppe"_s, FieldType::Text, 30, u"Gruppe"_s, {}, 30, true},
        {dm.TblStandort, u"Standort"_s, FieldType::Text, 30, u"Standort"_s, {}, 30, true},
        {dm.TTblEinstellungenPriv,
         u"Schreibschutz"_s,
         FieldType::Logical,
         0,
         u"Schreibschutz"_s,
         {},
         10,
         true},
        {dm.TTblEinstellungenAllgem,
         u"TÜVTIntervall"_s,
         FieldType::Integer,
         0,
         u"TÜVTIntervall"_s,
         {},
         10,
         true},
    };
    for (const Case& c : cases) {
        // Without the trace a failure would show only the line inside the loop, not which table
        // and field it came from.
        SCOPED_TRACE(qPrintable(c.table->objectName() + u'.' + c.field));
        const engine::Field* f = c.table->fieldByName(c.field);
        // The lookup by name ignores case, so finding the field does not prove its spelling. This
        // comparison is case-sensitive and does.
        EXPECT_EQ(f->fieldName(), c.field);
        EXPECT_EQ(f->dataType(), c.type);
        EXPECT_EQ(f->size(), c.size);
        EXPECT_EQ(f->displayLabel(), c.caption);
        EXPECT_EQ(f->displayFormat(), c.format);
        EXPECT_EQ(f->displayWidth(), c.width);
        EXPECT_EQ(f->isVisible(), c.visible);
    }

    // the cost grid's columns are the visible fields in table order
    QStringList visible;
    // Walks the fields by index because their order is what is being tested; a lookup by name
    // would not notice two swapped columns.
    for (int i = 0; i < dm.TTblVarKosten->fieldCount(); ++i)
        if (dm.TTblVarKosten->field(i)->isVisible())
            visible << dm.TTblVarKosten->field(i)->fieldName();
    // IdentNummer is hidden in this table, so the visible columns start with the voucher date.
    // Only the first five are pinned; a change further right passes here.
    EXPECT_EQ(visible.mid(0, 5),
              (QStringList{u"BelegDatum"_s, u"BelegNummer"_s, u"Betriebsstunden"_s, u"TerminKz"_s,
                           u"ReparaturKosten"_s}));
    EXPECT_EQ(dm.TTblMain->fieldCount(), 35);
    // Key values are matched to these fields by position, so the order matters: machine, year,
    // month number, month name.
    EXPECT_EQ(
        dm.TTblMonatKosten->indexFields(),
        (QStringList{u"IdentNummer"_s, u"AuswJahr"_s, u"AuswMonatNum"_s, u"AuswMonatText"_s}));
    // the password form of the settings is wide enough for a salted hash in text form
    EXPECT_GE(dm.TTblEinstellungenAllgem->fieldByName(u"MitHeader"_s)->size(), 120);
}

TEST_F(DataTest, ANewDataDirectoryGetsEveryTableAndTheInstallationRows)
{
    // The fixture's installation is fresh, so building the module here is what creates the tables
    // and their first rows. The rest of the test only reads what that left behind.
    TDataModule1& dm = module();
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
    QStringList codes;
    for (dm.TTblBetriebsstunden->first(); !dm.TTblBetriebsstunden->eof();
         dm.TTblBetriebsstunden->next()) {
        codes << dm.TTblBetriebsstunden->fieldByName(u"TerminKennzeichen"_s)->asString();
        EXPECT_FALSE(
            dm.TTblBetriebsstunden->fieldByName(u"TerminErklaerung"_s)->asString().isEmpty());
    }
    // Sorted so that the check does not depend on the order in which the rows are stored.
    // Comparing whole lists also catches a missing, extra or duplicate code.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"BST"_s, u"FT1"_s, u"FT2"_s, u"FT3"_s, u"GRW"_s, u"KLW"_s,
                                  u"TUV"_s, u"UVV"_s}));

    engine::Table* sys = dm.TTblEinstellungenAllgem;
    EXPECT_EQ(sys->recordCount(), 1);
    // The number is put into both the field name and the expected text: for 2, NameFreitermin2
    // must hold "Freier Termin2".
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(sys->fieldByName(u"NameFreitermin%1"_s.arg(i))->asString(),
                  u"Freier Termin%1"_s.arg(i));
    // Only a positive value is required, so the default intervals can be changed without touching
    // this test.
    for (const QString& interval :
         {u"TÜVTIntervall"_s, u"UVVTIntervall"_s, u"WartungKleinTIntervall"_s,
          u"WartungGrossTIntervall"_s, u"FreierT1Intervall"_s, u"BetriebsstundenTIntervall"_s})
        EXPECT_GT(sys->fieldByName(interval)->asInteger(), 0) << qPrintable(interval);
    EXPECT_EQ(sys->fieldByName(u"MitHeader"_s)->asString(), u""_s);
    EXPECT_FALSE(sys->fieldByName(u"Boolfeld1"_s)->asBoolean());

    EXPECT_EQ(dm.TTblEinstellungenPriv->recordCount(), 1);
    EXPECT_EQ(dm.TTblEinstellungenPriv->fieldByName(u"Rights"_s)->asString(), u"S"_s);
    EXPECT_FALSE(dm.TTblEinstellungenPriv->fieldByName(u"Schreibschutz"_s)->asBoolean());
    EXPECT_TRUE(
        dm.TTblHilfe->fieldByName(u"Hilfe"_s)->asString().contains(u"Identifikationsnummer"_s));
    EXPECT_EQ(dm.TTblMain->recordCount(), 0);

    // every table of both aliases is there, the work tables included
    dm.TTblFuhrparkKosten->open();
    // The caption has a capital K here, unlike the Treibstoffkosten caption of the cost lines; the
    // comparison is case-sensitive.
    EXPECT_EQ(dm.TTblFuhrparkKosten->fieldByName(u"VerbrauchKosten"_s)->displayLabel(),
              u"TreibstoffKosten"_s);
    // The field of the same name in TTblHistorie is only 10 wide.
    EXPECT_EQ(dm.TTblFuhrparkKosten->fieldByName(u"KfzNr"_s)->displayWidth(), 30);
}

TEST_F(DataTest, CreationOpensTheElevenTablesAndSetsTheNetworkDirectory)
{
    TDataModule1& dm = module();
    for (engine::Table* t : dm.startTables())
        EXPECT_TRUE(t->isActive()) << qPrintable(t->objectName());
    EXPECT_EQ(dm.startTables().size(), 11);
    // These three stay closed after creation, so code that needs one has to open it first, as the
    // test above does with TTblFuhrparkKosten.
    for (engine::Table* t : {dm.TTblFuhrparkKosten, dm.TTblVar, dm.TTblVar1})
        EXPECT_FALSE(t->isActive()) << qPrintable(t->objectName());
    EXPECT_EQ(engine::Session::defaultSession().netFileDir(), install_.dir());
    // The global pointer follows the life of the module: set while it exists, null again once it
    // is destroyed. The reset below leaves dm dangling, so nothing may use dm after it.
    EXPECT_EQ(DataModule1, &dm);
    module_.reset();
    EXPECT_EQ(DataModule1, nullptr);
}

TEST_F(DataTest, ATableThatCannotBeOpenedStopsTheOrderWithOneErrorBox)
{
    // the private alias is missing: the third table of the order fails
    engine::Session& s = engine::Session::defaultSession();
    // The alias has to be changed before the first call of module(), because that call builds the
    // data module and the tables are opened during its creation.
    s.reload();
    s.addStandardAlias(u"KestrovaPriv"_s, install_.dir() + u"/gibtsnicht"_s);
    s.saveConfigFile();
    TDataModule1& dm = module();
    // An assertion, not an expectation, since the next lines index the first message. Exactly one
    // box also shows that the opening stops at the first failure and does not report each later
    // table.
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"KestrovaPriv"_s))
        << qPrintable(dialogs_.messages[0].text);
    const QList<engine::Table*> order = dm.startTables();
    // Positions 0 and 1 were opened before the failure and stay open. Position 2 is the one that
    // failed, and everything from there on must be closed.
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i]->isActive(), i < 2) << qPrintable(order[i]->objectName());
}

TEST_F(DataTest, DetailsFollowTheMachineWithTheHistoryOnTenCharacters)
{
    TDataModule1& dm = module();
    // The first two numbers differ only in their last character, so their first ten characters are
    // the same: BAGGER-000.
    addMachine(u"BAGGER-0001-A"_s);
    addMachine(u"BAGGER-0001-B"_s);
    addMachine(u"LADER"_s);
    dm.TTblMain->findKey({u"BAGGER-0001-A"_s});
    dm.TTblHistorie->append();
    dm.TTblHistorie->fieldByName(u"Datum"_s)->setAsString(u"01.02.2004"_s);
    dm.TTblHistorie->post();
    // The test never sets KfzNr. It comes from the current machine and is cut to the field's ten
    // characters.
    EXPECT_EQ(dm.TTblHistorie->fieldByName(u"KfzNr"_s)->asString(), u"BAGGER-000"_s);
    dm.TTblMain->findKey({u"BAGGER-0001-B"_s});
    // The row was entered for machine A, yet B shows it too, because both numbers shorten to the
    // same ten-character key. Machines that agree in their first ten characters share their
    // history.
    EXPECT_EQ(dm.TTblHistorie->recordCount(), 1);
    dm.TTblMain->findKey({u"LADER"_s});
    EXPECT_EQ(dm.TTblHistorie->recordCount(), 0);

    // a cost line takes the full number; the code reads back through the code list
    dm.TTblVarKosten->append();
    // Writing the lookup field sets TerminKz on the same row, which is how the code gets into the
    // record.
    dm.TTblVarKosten->fieldByName(u"NachschlagDummyFeld"_s)->setAsString(u"TUV"_s);
    EXPECT_EQ(dm.TTblVarKosten->fieldByName(u"TerminKz"_s)->asString(), u"TUV"_s);
    // The code list holds its codes in upper case, so this spelling is not in it. TerminKz still
    // holds TUV from the step before.
    dm.TTblVarKosten->fieldByName(u"NachschlagDummyFeld"_s)->setAsString(u"tuv"_s);
    EXPECT_EQ(dm.TTblVarKosten->fieldByName(u"TerminKz"_s)->asString(), u""_s);
    // field names in any case reach the field
    dm.TTblVarKosten->fieldByName(u"Sonstigekosten1"_s)->setAsFloat(5);
    // The value was written under a different capitalisation, so reading 5 back shows that both
    // spellings reach one field.
    EXPECT_EQ(dm.TTblVarKosten->fieldByName(u"SonstigeKosten1"_s)->asFloat(), 5.0);
    EXPECT_EQ(dm.TTblVarKosten->fieldByName(u"WartungsKosten"_s)->fieldName(), u"Wartungskosten"_s);
    // what the record rules ask of every line
    dm.TTblVarKosten->fieldByName(u"BelegDatum"_s)->setAsString(u"01.02.2004"_s);
    // With hours given, no answer has to be queued for the question that a line without hours
    // raises.
    dm.TTblVarKosten->fieldByName(u"Betriebsstunden"_s)->setAsFloat(1);
    dm.TTblVarKosten->post();
    // The machine number was not set here either; it comes from LADER, the current machine, and in
    // full length, unlike in the history.
    EXPECT_EQ(dm.TTblVarKosten->fieldByName(u"IdentNummer"_s)->asString(), u"LADER"_s);
    // Moving to the first machine leaves LADER, so its cost line must drop out of the detail
    // table.
    dm.TTblMain->first();
    EXPECT_EQ(dm.TTblVarKosten->recordCount(), 0);
}

TEST_F(DataTest, LookupListsCutLongNames)
{
    TDataModule1& dm = module();
    dm.TTblGruppe->append();
    // One character more than the 30 the field can hold.
    dm.TTblGruppe->fieldByName(u"Gruppe"_s)->setAsString(QString(31, u'G'));
    dm.TTblGruppe->post();
    EXPECT_EQ(dm.TTblGruppe->fieldByName(u"Gruppe"_s)->asString(), QString(30, u'G'));
    // The search value is still 31 characters long and must find the shortened row, so a key is
    // cut in the same way as a stored value.
    EXPECT_TRUE(dm.TTblGruppe->findKey({QString(31, u'G')}));
}

TEST_F(DataTest, TheYearListReachesNextYearAndTheYearsOfTheData)
{
    const int naechstes = QDate::currentDate().year() + 1;
    // a fresh park: 1990 to next year, so this year can always be chosen
    {
        // No data module exists yet, as the fixture builds it only on demand. The list must work
        // without one and then give the default range.
        const QStringList jahre = Jahresliste();
        ASSERT_FALSE(jahre.isEmpty());
        EXPECT_EQ(jahre.constFirst(), u"1990"_s);
        EXPECT_EQ(jahre.constLast(), QString::number(naechstes));
        EXPECT_TRUE(jahre.contains(QString::number(naechstes - 1)));
    }
    addMachine(u"M1"_s);
    // This call matters for its side effect: the list is now read for the current module, so the
    // rows added below must not show up in it.
    EXPECT_EQ(Jahresliste().constFirst(), u"1990"_s); // read now, for this data module
    engine::Table& kosten = *module().TTblVarKosten;
    // With the three hooks removed, the line is stored without their record rules, and the year is
    // set by hand below. The hooks are cleared on this module's table only; the module built later
    // has its own.
    kosten.beforePost = nullptr;
    kosten.afterPost = nullptr;
    kosten.whileStoring = nullptr;
    kosten.append();
    kosten.fieldByName(u"BelegDatum"_s)->setAsString(u"01.06.1985"_s);
    kosten.fieldByName(u"Jahr"_s)->setAsString(u"1985"_s);
    kosten.post();
    // a stored month far ahead, and a row of junk that names no real year
    module().TTblMonatKosten->insertRecord({u"M1"_s, u"2150"_s, 1, u"Januar"_s});
    // The year 0 must be ignored. If it counted, the list below would start there and not at 1985.
    module().TTblMonatKosten->insertRecord({u"M1"_s, u"0"_s, 0, QString()});
    // read once per data module: a new one sees the rows
    EXPECT_EQ(Jahresliste().constFirst(), u"1990"_s);
    // The old module has to go first, since module() returns an existing one unchanged. The rows
    // are in the data directory and outlive it.
    module_.reset();
    module();
    const QStringList mitDaten = Jahresliste();
    // The lower end comes from the cost line and the upper end from the month row, so both tables
    // feed the list.
    EXPECT_EQ(mitDaten.constFirst(), u"1985"_s);
    EXPECT_EQ(mitDaten.constLast(), u"2150"_s);
    // Both ends count, which gives 166 entries. The years between are filled in, although no row
    // names them.
    EXPECT_EQ(mitDaten.size(), 2150 - 1985 + 1);
}
