// The names the settings give: the user's where there is one, the built-in ones otherwise.

#include "domain/Namen.h"
#include "data/DataFixture.h"

#include "engine/Table.h"

// Checks the way of a caption from the settings to the field titles. The first test stores names
// in the settings record, has namenLesen turn it into a Namen and compares that with the built-in
// captions. The second fills a Namen by hand, so it depends on no settings, and passes it to
// feldtitelSetzen, which labels the fields of the module's tables. Both use the data module that
// DataTest supplies.
class NamenTest : public DataTest {};

TEST_F(NamenTest, TheUsersNamesWinAndEmptyOnesKeepTheBuiltInCaptions)
{
    engine::Table& allgemein = *module().TTblEinstellungenAllgem;
    allgemein.first();
    allgemein.edit();
    allgemein.fieldByName(u"NameReparaturkosten"_s)->setAsString(u"Reparatur Fremdfirma"_s);
    allgemein.fieldByName(u"NameReifenkosten"_s)->setAsString(QString());
    allgemein.fieldByName(u"NameFreitermin1"_s)->setAsString(u"Kranprüfung"_s);
    // Blanks alone count as no name, just as the empty string for the third appointment does.
    allgemein.fieldByName(u"NameFreitermin2"_s)->setAsString(u"   "_s);
    allgemein.fieldByName(u"NameFreitermin3"_s)->setAsString(QString());
    allgemein.fieldByName(u"NameFreifeld10"_s)->setAsString(u"Fahrgestellnummer"_s);
    allgemein.fieldByName(u"NameVarKostenBemerkung2"_s)->setAsString(u"Baustelle"_s);
    allgemein.fieldByName(u"NameHistorieBemerkung3"_s)->setAsString(u"Werkstatt"_s);
    allgemein.post();

    const domain::Namen namen = domain::namenLesen(allgemein);
    // kostenart() counts from 0 like data::Kostenarten(), while the other lookups count from 1
    // like the digit in the settings field: NameFreitermin1 is freierTermin(1).
    EXPECT_EQ(namen.kostenart(0), u"Reparatur Fremdfirma"_s);
    EXPECT_EQ(namen.kostenart(1), data::Kostenarten()[1].monatsTitel);
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(namen.kostenart(1).isEmpty());
    EXPECT_EQ(namen.freierTermin(1), u"Kranprüfung"_s);
    EXPECT_EQ(namen.freierTerminOderStandard(1), u"Kranprüfung"_s);
    EXPECT_EQ(namen.freierTerminOderStandard(2), u"Freier Termin2"_s);
    EXPECT_EQ(namen.freierTermin(3), QString());
    EXPECT_EQ(namen.freierTerminOderStandard(3), u"Freier Termin3"_s);
    EXPECT_EQ(namen.freiesFeld(10), u"Fahrgestellnummer"_s);
    EXPECT_EQ(namen.freiesFeld(11), QString());
    EXPECT_EQ(namen.kostenBemerkung(2), u"Baustelle"_s);
    EXPECT_EQ(namen.historienBemerkung(3), u"Werkstatt"_s);
    EXPECT_EQ(namen.historienBemerkung(2), u"Bemerkung2"_s); // as a new installation names it
    EXPECT_EQ(namen.kostenBemerkung(4), QString());

    // The record still holds "Reparatur Fremdfirma", so the built-in title below shows that a
    // closed table is not read.
    allgemein.close();
    const domain::Namen zu = domain::namenLesen(allgemein);
    EXPECT_EQ(zu.kostenart(0), data::Kostenarten()[0].monatsTitel)
        << "a closed table names nothing";
}

// The grids, the exports and the reports show the fields under the user's names; a kind
// the user left unnamed keeps its built-in title, on the fleet work table also while closed.
TEST_F(NamenTest, TheFieldsTakeTheUsersNamesAsTitles)
{
    domain::Namen namen;
    // The lists themselves count from 0: index 1 ends up on Bemerkung2, index 2 on Reserve3.
    namen.kostenarten[0] = u"Reparatur Fremdfirma"_s;
    namen.kostenBemerkungen[1] = u"Baustelle"_s;
    namen.historienBemerkungen[2] = u"Werkstatt"_s;
    TDataModule1& daten = module();
    const QString reifenVorher =
        daten.TTblVarKosten->fieldByName(data::Kostenarten()[1].kostenzeilenFeld)->displayLabel();
    // The titles are set while this table is closed and checked after open(), so they have to
    // survive the opening.
    ASSERT_FALSE(daten.TTblFuhrparkKosten->isActive());
    domain::feldtitelSetzen(daten, namen);

    const data::Kostenart& reparatur = data::Kostenarten()[0];
    EXPECT_EQ(daten.TTblVarKosten->fieldByName(reparatur.kostenzeilenFeld)->displayLabel(),
              u"Reparatur Fremdfirma"_s);
    EXPECT_EQ(daten.TTblMonatKosten->fieldByName(reparatur.monatsFeld)->displayLabel(),
              u"Reparatur Fremdfirma"_s);
    EXPECT_EQ(daten.TTblVarKosten->fieldByName(data::Kostenarten()[1].kostenzeilenFeld)
                  ->displayLabel(),
              reifenVorher);
    EXPECT_EQ(daten.TTblVarKosten->fieldByName(u"Bemerkung2"_s)->displayLabel(), u"Baustelle"_s);
    EXPECT_EQ(daten.TTblHistorie->fieldByName(u"Reserve3"_s)->displayLabel(), u"Werkstatt"_s);
    daten.TTblFuhrparkKosten->open();
    EXPECT_EQ(daten.TTblFuhrparkKosten->fieldByName(reparatur.fuhrparkFeld)->displayLabel(),
              u"Reparatur Fremdfirma"_s);
}
