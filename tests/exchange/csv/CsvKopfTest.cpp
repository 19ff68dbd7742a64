// The header row: which field a title means, which table a file holds, what is refused.

#include "CsvHelfer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace csvtest;

namespace {

// Checks what the reader makes of the header line alone: which field a title stands for, which
// table the columns point to, and which headers it refuses. The table is either given by the test
// or, when left empty, chosen from the titles. Columns that are not taken over leave a hint and
// the file is still read, while a missing key column or two columns for one field are errors. The
// cases without a short name of their own get a PrintTo, so that a failure shows the header or
// title it was about.
struct TitelFall {
    const char* tabelle;
    const char* titel;
    QString feld;
};

void PrintTo(const TitelFall& fall, std::ostream* os)
{
    *os << fall.tabelle << " / " << fall.titel;
}

class CsvTitel : public testing::TestWithParam<TitelFall> {};

TEST_P(CsvTitel, NamesTheFieldWhateverTheSpellingOrCaption)
{
    const QString tabelle = QString::fromUtf8(GetParam().tabelle);
    // The history table has another key column than the rest, and a file without the key column of
    // its table is refused before the title under test matters.
    const QByteArray schluessel = tabelle == u"KfzHisto.DB"_s ? "KfzNr" : "IdentNummer";
    const Gelesen g = allesLesen(schluessel + ';' + GetParam().titel + "\nBM-1;Wert\n", tabelle);
    // The field keeps the table's own spelling, whatever the title looked like.
    EXPECT_EQ(g.felder, (QStringList{QString::fromLatin1(schluessel), GetParam().feld}));
    EXPECT_EQ(g.zeilen, (QList<QStringList>{{u"BM-1"_s, u"Wert"_s}}));
}

// Case, spaces, dots, hyphens and underscores make no difference, ue stands for ü and ß for ss:
// "Wartung Groß-Termin" finds WartungGrossTermin. Other titles are captions that differ from the
// field name, as Treibstoffkosten for Benzinkosten. What a caption means depends on the table,
// which is why each case names one.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvTitel,
    testing::Values(TitelFall{"KfzStamm.db", "tüvtermin", u"TÜVTermin"_s},
                    TitelFall{"KfzStamm.db", "TUEVTermin", u"TÜVTermin"_s},
                    TitelFall{"KfzStamm.db", "TÜV Termin", u"TÜVTermin"_s},
                    TitelFall{"KfzStamm.db", "tuev_termin", u"TÜVTermin"_s},
                    TitelFall{"KfzStamm.db", "HERSTELLER/TYP", u"Hersteller/Typ"_s},
                    TitelFall{"KfzStamm.db", "Hersteller Typ", u"Hersteller/Typ"_s},
                    TitelFall{"KfzStamm.db", "Wartung Groß-Termin", u"WartungGrossTermin"_s},
                    TitelFall{"KfzVar.DB", "Treibstoffkosten", u"Benzinkosten"_s},
                    TitelFall{"KfzVar.DB", "Verbrauch/Liter", u"BenzinLiter"_s},
                    TitelFall{"KfzVar.DB", "Bemerkung1", u"Bemerkung"_s},
                    TitelFall{"KfzVar.DB", "Beleg.Datum", u"BelegDatum"_s},
                    TitelFall{"KfzVar.DB", "Sonstige Kosten2", u"SonstigeKosten2"_s},
                    // two captions "Monat": the visible column's field
                    TitelFall{"KfzMonat.DB", "Monat", u"AuswMonatText"_s},
                    TitelFall{"KfzMonat.DB", "Reparatur", u"Reparaturkosten"_s},
                    TitelFall{"KfzHisto.DB", "Bemerkung2", u"Reserve2"_s}));

TEST(CsvFelder, CarryTheTablesTypeAndSizeAndArriveUntyped)
{
    // No table is given and there is no data row; the header is enough to settle table, types and
    // sizes.
    const auto tabelle = ausBytes("IdentNummer;TÜVTermin;Anschaffungspreis;Memo\n"_ba);
    const QList<exchange::QuellFeld>& felder = tabelle->felder();
    ASSERT_EQ(felder.size(), 4);
    EXPECT_EQ(felder[0].typ, engine::FieldType::Text);
    EXPECT_EQ(felder[0].groesse, 30);
    EXPECT_EQ(felder[1].typ, engine::FieldType::Date);
    EXPECT_EQ(felder[2].typ, engine::FieldType::Money);
    EXPECT_EQ(felder[3].typ, engine::FieldType::Memo);
    // The type describes the field in the table, not the value read from the file, so no column
    // may claim to be typed already.
    for (const exchange::QuellFeld& feld : felder)
        EXPECT_FALSE(feld.typisiert) << feld.name.toStdString();
}

struct TabellenFall {
    const char* kopf;
    QString tabelle;
};

void PrintTo(const TabellenFall& fall, std::ostream* os)
{
    *os << fall.kopf;
}

class CsvTabellenwahl : public testing::TestWithParam<TabellenFall> {};

TEST_P(CsvTabellenwahl, TakesTheTableThatNamesMostColumns)
{
    // Only a header line, so nothing but the titles can decide.
    const auto tabelle = ausBytes(QByteArray(GetParam().kopf) + '\n');
    EXPECT_EQ(tabelle->tabellenName(), GetParam().tabelle);
    // A table chosen by the reader has to be announced in a hint, since the caller did not name
    // one.
    EXPECT_TRUE(tabelle->hinweise().contains(
        u"Die Spalten passen zur Tabelle %1."_s.arg(GetParam().tabelle)));
}

// IdentNummer occurs in several tables and settles nothing; in the first case it is BelegDatum and
// Reparaturkosten that point to KfzVar.DB.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvTabellenwahl,
    testing::Values(TabellenFall{"IdentNummer;BelegDatum;Reparaturkosten", u"KfzVar.DB"_s},
                    TabellenFall{"IdentNummer;Gruppe;Standort;TÜVTermin", u"KfzStamm.db"_s},
                    // a tie: the machines come first
                    TabellenFall{"IdentNummer;Betriebsstunden", u"KfzStamm.db"_s},
                    TabellenFall{"IdentNummer;Jahr;Monat;Gesamt;Reparatur", u"KfzMonat.DB"_s},
                    TabellenFall{"KfzNr;Datum;Kosten;Info", u"KfzHisto.DB"_s}));

TEST(CsvKopf, DropsUnknownAndUnnamedColumnsWithAHintAndKeepsTheOthersInPlace)
{
    // Of seven titles the first, third and sixth are kept, so the row gives BM-1, Bagger and Hof
    // while rot, x and 3t are left out. A value must not slide into the place of a dropped column.
    const auto tabelle =
        ausBytes("IdentNummer;Farbe;Gruppe;;Gewicht;Standort;\nBM-1;rot;Bagger;x;3t;Hof\n"_ba,
                 u"KfzStamm.db"_s);
    const Gelesen g = allesLesen(*tabelle);
    EXPECT_EQ(g.felder, (QStringList{u"IdentNummer"_s, u"Gruppe"_s, u"Standort"_s}));
    EXPECT_EQ(g.zeilen, (QList<QStringList>{{u"BM-1"_s, u"Bagger"_s, u"Hof"_s}}));
    // The whole list is compared: the empty title at the end of the line brings no hint, unlike
    // the one in column 4, and with the table given there is no hint about choosing it.
    EXPECT_EQ(tabelle->hinweise(),
              (QStringList{u"Unbekannte Spalte „Farbe“ wird nicht übernommen."_s,
                           u"Spalte 4 hat keine Überschrift und wird nicht übernommen."_s,
                           u"Unbekannte Spalte „Gewicht“ wird nicht übernommen."_s}));
}

struct KopfFehler : Benannt {
    QByteArray kopf;
    // Empty when the reader is to choose the table itself.
    QString tabelle;
    QString erwartet;
};

class CsvKopfFehler : public testing::TestWithParam<KopfFehler> {};

TEST_P(CsvKopfFehler, RefusesTheFileInGerman)
{
    // The row has three values even where the header has fewer columns. The complaint about the
    // header has to come first, or the message would be about too many values.
    const QString text = fehlerText(GetParam().kopf + "\nBM-1;1;2\n", {}, GetParam().tabelle);
    EXPECT_TRUE(text.contains(GetParam().erwartet)) << text.toStdString();
    // Where the table is left open the message must also name the file and the header's line; with
    // a given table only the expected part is checked.
    if (GetParam().tabelle.isEmpty()) {
        EXPECT_TRUE(text.contains(u"„test.csv“ (Zeile 1)"_s)) << text.toStdString();
    }
}

// The first case names one field twice, by its field name and by its caption, and the message
// gives both column numbers and titles as written. "GRUPPE" clashes with "Gruppe" because case is
// ignored. The key that is missed follows the table: KfzNr for the history, IdentNummer otherwise.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvKopfFehler,
    testing::Values(
        KopfFehler{{"TitelUndFeldname"},
                   "IdentNummer;Benzinkosten;Treibstoffkosten",
                   {},
                   u"Die Spalten 2 („Benzinkosten“) und 3 („Treibstoffkosten“)"_s +
                       u" der Datei „test.csv“ (Zeile 1) meinen beide das Feld „Benzinkosten“."_s},
        KopfFehler{{"ZweimalGleich"}, "IdentNummer;Gruppe;GRUPPE", {}, u"das Feld „Gruppe“"_s},
        KopfFehler{{"NichtsBekannt"}, "Farbe;Gewicht;Preis", {}, u"keine Spalte, die"_s},
        KopfFehler{
            "OhneIdentNummer", "Gruppe;Standort;Baujahr", {}, u"fehlt die Spalte „IdentNummer“"_s},
        KopfFehler{{"HistorieOhneKfzNr"},
                   "Datum;Kosten;Info",
                   u"KfzHisto.DB"_s,
                   u"fehlt die Spalte „KfzNr“"_s},
        KopfFehler{{"NichtsDerTabelle"},
                   "IdentNummer;Gruppe",
                   u"KfzHisto.DB"_s,
                   u"keine Spalte der Tabelle KfzHisto.DB"_s},
        KopfFehler{{"UnbekannteTabelle"},
                   "IdentNummer",
                   u"Farben.db"_s,
                   u"„Farben.db“ kann nicht aus einer CSV-Datei gelesen werden"_s}),
    nachName);

} // namespace
