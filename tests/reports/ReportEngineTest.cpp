// The driver with the real report engine (its batch frontend, no windows): what a project
// in the working directory prints from the driver's variables and fields, across pages.

#include "ReportFixture.h"

#include "data/Monatsbeispiel.h"
#include "domain/Monat.h"
#include "reportengine/Engine.h"

#include <QFile>
#include <QRegularExpression>

using namespace reportengine;

namespace {

// A cost list: the machine in the page header, the voucher number and the repair amount
// under the user's name for it, and the total in the footer.
const char* const kostenProjekt = R"({
  "format": "kestrova-report", "version": 1, "type": "list", "title": "Kosten",
  "bands": {
    "pageHeader": { "height": 800, "items": [
      { "kind": "text", "x": 0, "y": 0, "width": 15000, "height": 600, "text": "Kosten {IdentNummer}" } ] },
    "dataRow": { "height": 500, "items": [] },
    "tableFooter": { "height": 600, "items": [
      { "kind": "text", "x": 0, "y": 100, "width": 3000, "height": 400, "text": "Summe" } ] }
  },
  "table": { "columns": [
    { "title": "Beleg", "content": "{BelegNummer}", "width": 3000 },
    { "title": "{Titel.ReparaturKosten}", "content": "{ReparaturKosten}", "width": 4000,
      "align": "right", "format": { "kind": "money" }, "sum": true } ] }
})";

} // namespace

class ReportEngineTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        druckwerk_.setDefaultProjectDirectory(u":/berichte"_s);
        setReportEngine(&druckwerk_);
        fenster_.options.printer = PdfPrinterName;
        fenster_.options.fileName = install_.dir() + u"/kosten.pdf"_s;
    }

    BatchFrontend fenster_;
    Engine druckwerk_{fenster_};
};

TEST_F(ReportEngineTest, EineLangeListeStehtVollstaendigUndOhneDoppelteZeilenImPdf)
{
    QFile projekt(u"VarKost.lst"_s); // the working directory's project wins
    ASSERT_TRUE(projekt.open(QIODevice::WriteOnly));
    projekt.write(kostenProjekt);
    projekt.close();
    einstellung(u"NameReparaturkosten"_s, u"Reparatur extern"_s);
    maschinen({u"A"_s, u"B"_s});
    QList<Werte> belege;
    for (int i = 1; i <= 120; ++i)
        belege.append({{u"IdentNummer"_s, u"A"_s},
                       {u"BelegNummer"_s, u"K%1"_s.arg(i, 3, 10, QChar(u'0'))},
                       {u"BelegDatum"_s, QDate(2004, 1, 1).addDays(i)},
                       {u"ReparaturKosten"_s, 1.0}});
    belege.append({{u"IdentNummer"_s, u"B"_s}, {u"BelegNummer"_s, u"X1"_s}});
    zeilen(u"Kestrova"_s, u"KfzVar.db"_s, belege);
    gehe(u"A"_s);

    ReportDrucken(2, 1);
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
    EXPECT_TRUE(fenster_.errors.isEmpty()) << qPrintable(fenster_.errors.join(u'\n'));
    const int seiten = druckwerk_.lastDocument().pageCount();
    EXPECT_GT(seiten, 1);

    const QString text = pdfText(fenster_.options.fileName);
    EXPECT_TRUE(text.contains(u"Kosten A"_s)) << qPrintable(text.left(500));
    EXPECT_TRUE(text.contains(u"Reparatur extern"_s));
    EXPECT_TRUE(text.contains(u"120,00"_s));
    EXPECT_FALSE(text.contains(u"X1"_s));
    // every voucher once: a row that did not fit is on the next page, not on both
    QStringList belegNummern;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(u"\\bK\\d{3}\\b"_s).globalMatch(text))
        belegNummern << m.captured();
    EXPECT_EQ(belegNummern.size(), 120);
    belegNummern.removeDuplicates();
    EXPECT_EQ(belegNummern.size(), 120);

    // the preview shows the same pages
    ReportDrucken(2, 2);
    EXPECT_EQ(fenster_.previewed.pageCount(), seiten);
    erwarteAufgeraeumt();
}

TEST_F(ReportEngineTest, JedeArtLaeuftMitIhremEingebautenProjekt)
{
    maschinen({u"A"_s});
    for (int art : {0, 1, 2, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(art);
        fenster_.previewed = Document();
        ReportDrucken(art, 2);
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
        EXPECT_TRUE(fenster_.errors.isEmpty());
        EXPECT_GE(fenster_.previewed.pageCount(), 1);
        erwarteAufgeraeumt();
    }
}

// A fresh installation with one machine and a little of everything: each kind's built-in
// project prints its data in the German forms, with the machine in the header and the page
// count in the footer. KESTROVA_REPORT_PDF_DIR keeps the PDFs for a look.
TEST_F(ReportEngineTest, JedeArtDrucktIhreDatenMitDemEingebautenProjektAlsPdf)
{
    zeilen(u"Kestrova"_s, u"KfzStamm.db"_s,
           {{{u"IdentNummer"_s, u"B-101"_s},
             {u"Bezeichnung1"_s, u"Mobilbagger"_s},
             {u"Hersteller/Typ"_s, u"Kestra MB 14"_s},
             {u"Anschaffungspreis"_s, 123456.78},
             {u"TÜVTermin"_s, QDate(2004, 3, 15)},
             {u"Freifeld1"_s, u"Kostenstelle 4711"_s},
             {u"Memo"_s, u"Hydraulikschlauch links ersetzt."_s}}});
    dm().TTblMain->refresh();
    gehe(u"B-101"_s);
    zeilen(u"Kestrova"_s, u"KfzVar.db"_s,
           {{{u"IdentNummer"_s, u"B-101"_s},
             {u"BelegDatum"_s, QDate(2004, 3, 15)},
             {u"BelegNummer"_s, u"R-17"_s},
             {u"ReparaturKosten"_s, 1234.5},
             {u"Betriebsstunden"_s, 12500.0},
             {u"NachschlagDummyFeld"_s, u"TUV"_s}}});
    zeilen(u"Kestrova"_s, u"KfzMonat.db"_s,
           {{{u"IdentNummer"_s, u"B-101"_s},
             {u"AuswJahr"_s, u"2004"_s},
             {u"AuswMonatNum"_s, 3.0},
             {u"AuswMonatText"_s, u"März"_s},
             {u"Reparaturkosten"_s, 1234.5},
             {u"GesamtKosten"_s, 1234.5}}});
    zeilen(u"Kestrova"_s, u"KfzHisto.db"_s,
           {{{u"KfzNr"_s, u"B-101"_s},
             {u"Datum"_s, QDate(2004, 2, 1)},
             {u"Kosten"_s, 99.5},
             {u"Info"_s, u"Ketten gespannt"_s}}});
    zeilen(u"KestrovaPriv"_s, u"Termine.DB"_s,
           {{{u"IdentNummer"_s, u"B-101"_s},
             {u"Bezeichnung1"_s, u"Mobilbagger"_s},
             {u"TÜVTermin"_s, QDate(2004, 3, 15)}}});
    zeilen(u"KestrovaPriv"_s, u"KfzFuKst.db"_s,
           {{{u"KfzNr"_s, u"B-101"_s},
             {u"Info"_s, u"Mobilbagger"_s},
             {u"ReparaturKosten"_s, 1234.5},
             {u"GesamtKosten"_s, 1234.5}}});
    fenster.monatsauswertung = domain::monatswerteBerechnen(u"B-101"_s, 2004, 3);

    const struct {
        int art;
        QStringList erwartet;
    } faelle[] = {
        {0, {u"Monatsübersicht"_s, u"Maschine B-101"_s, u"März"_s, u"1.234,50"_s}},
        {1, {u"Monatsauswertung"_s, u"März 2004"_s, u"1.234,50"_s}},
        {2,
         {u"Variable Kosten"_s, u"Mobilbagger"_s, u"15.03.2004"_s, u"R-17"_s, u"1.234,50"_s,
          u"12.500"_s, u"TUV"_s}},
        {4,
         {u"Stammdaten"_s, u"Kestra MB 14"_s, u"123.456,78 €"_s, u"15.03.2004"_s,
          u"Kostenstelle 4711"_s, u"Hydraulikschlauch links ersetzt."_s}},
        {5, {u"Fällige Termine"_s, u"Fällige TÜV-Termine"_s, u"B-101"_s, u"15.03.2004"_s}},
        {6, {u"Historie"_s, u"01.02.2004"_s, u"99,50"_s, u"Ketten gespannt"_s}},
        {7, {u"Maschinenliste"_s, u"B-101"_s, u"Mobilbagger"_s, u"15.03.2004"_s}},
        {8, {u"Fuhrparkkosten"_s, u"Auswertungszeitraum: Jahr 2004"_s, u"1.234,50"_s}},
    };
    const QString ablage = qEnvironmentVariable("KESTROVA_REPORT_PDF_DIR");
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        fenster_.options.fileName = install_.dir() + u"/art%1.pdf"_s.arg(fall.art);
        ReportDrucken(fall.art, 1);
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
        ASSERT_TRUE(fenster_.errors.isEmpty()) << qPrintable(fenster_.errors.join(u'\n'));
        const QString text = pdfText(fenster_.options.fileName);
        for (const QString& teil : fall.erwartet)
            EXPECT_TRUE(text.contains(teil)) << qPrintable(teil) << "\n" << qPrintable(text);
        if (fall.art != 1 && fall.art != 4) { // the cards have no page footer
            EXPECT_TRUE(text.contains(u"Seite 1 von 1"_s)) << qPrintable(text);
        }
        if (!ablage.isEmpty())
            QFile::copy(fenster_.options.fileName, ablage + u"/art%1.pdf"_s.arg(fall.art));
        erwarteAufgeraeumt();
    }
}

// The month evaluation card of the month worked out by hand (data/Monatsbeispiel.h), printed
// by the built-in project: each kind's sum beside its title, the two totals, the litres and
// the highest reading, in the German forms of the card's formats.
TEST_F(ReportEngineTest, DieMonatsauswertungDrucktDieSummenDesMonats)
{
    einstellung(u"NameReparaturkosten"_s, u"Reparatur extern"_s);
    maschinen({u"B-101"_s});
    monatsbeispiel::kostenzeilenSchreiben();
    fenster.monatsauswertung = domain::monatswerteBerechnen(u"B-101"_s, 2004, 3);
    fenster_.options.fileName = install_.dir() + u"/monat.pdf"_s;

    ReportDrucken(1, 1);
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
    ASSERT_TRUE(fenster_.errors.isEmpty()) << qPrintable(fenster_.errors.join(u'\n'));
    const QString text = pdfText(fenster_.options.fileName);

    // each line of the card as "title  figure"
    QMap<QString, QString> zeilen;
    for (const QString& zeile : text.split(u'\n')) {
        const QStringList teile = zeile.trimmed().split(QRegularExpression(u"\\s{2,}"_s));
        if (teile.size() == 2)
            zeilen.insert(teile[0], teile[1]);
    }
    const QList<std::pair<QString, QString>> erwartet{
        {u"Reparatur extern"_s, u"120,45"_s},
        {u"Reifen"_s, u"1.310,05"_s},
        {u"Wartung"_s, u"0,00"_s},
        {u"Benzin"_s, u"45,67"_s},
        {u"Summe variable Kosten"_s, u"1.476,17"_s},
        {u"Gesamtkosten"_s, u"1.476,17"_s},
        {u"Verbrauch"_s, u"30,25 L"_s},
        {u"Betriebsstunden (höchster Zählerstand)"_s, u"1.250"_s},
    };
    for (const auto& [titel, figur] : erwartet)
        EXPECT_EQ(zeilen.value(titel), figur) << qPrintable(titel) << "\n" << qPrintable(text);
    EXPECT_TRUE(text.contains(u"März 2004"_s)) << qPrintable(text);
    // neither April's line, nor March 2003's, nor the other machine's
    for (const QString& fremd : {u"999,99"_s, u"50,00"_s, u"500,00"_s, u"1.120,44"_s})
        EXPECT_FALSE(text.contains(fremd)) << qPrintable(fremd) << "\n" << qPrintable(text);
    erwarteAufgeraeumt();
}

// A park with the values that broke the columns before: long voucher numbers, every cost
// kind, long remarks and names. Every built-in project prints each value whole on one line
// (nothing broken inside a word or a number), the column titles of a table in one size, a
// card's labels beside their values, and a machine's 60 cost lines one line each.
TEST_F(ReportEngineTest, JedeArtDrucktJedenWertGanzUndDieTitelInEinerGroesse)
{
    // a remark longer than its column: it wraps, between words only
    const QString bemerkung = u"Hydraulikschlauch links getauscht, Zylinder dicht"_s;
    zeilen(u"Kestrova"_s, u"KfzStamm.db"_s,
           {{{u"IdentNummer"_s, u"BAG-001"_s},
             {u"Gruppe"_s, u"Bagger"_s},
             {u"Standort"_s, u"Baustelle Kläranlage Süd"_s},
             {u"Bezeichnung1"_s, u"Mobilbagger Schnellwechsler"_s},
             {u"Hersteller/Typ"_s, u"Kestra MB 14 Kompakt"_s},
             {u"Baujahr"_s, u"2020"_s},
             {u"TÜVTermin"_s, QDate(2027, 8, 8)},
             {u"UVVTermin"_s, QDate(2027, 9, 9)},
             {u"Anschaffungspreis"_s, 167025.22}}});
    dm().TTblMain->refresh();
    gehe(u"BAG-001"_s);
    QList<Werte> belege;
    const char* const arten[] = {"ReparaturKosten",     "ReifenKosten",   "Wartungskosten",
                                 "Untersuchungskosten", "Benzinkosten",   "SonstigeKosten1",
                                 "SonstigeKosten2",     "SonstigeKosten3"};
    for (int i = 1; i <= 60; ++i)
        belege.append({{u"IdentNummer"_s, u"BAG-001"_s},
                       {u"BelegDatum"_s, QDate(2024, 1, 1).addDays(i * 5)},
                       {u"BelegNummer"_s, u"R23-%1"_s.arg(i, 6, 10, QChar(u'0'))},
                       {QString::fromLatin1(arten[i % 8]), 12345.67},
                       {u"BenzinLiter"_s, i % 8 == 4 ? 1234.5 : 0.0},
                       {u"Betriebsstunden"_s, 12000.0 + i * 10},
                       {u"Bemerkung"_s, i % 3 ? u"Wartung nach Plan"_s : u"Satz Reifen"_s}});
    zeilen(u"Kestrova"_s, u"KfzVar.db"_s, belege);
    zeilen(u"Kestrova"_s, u"KfzMonat.db"_s,
           {{{u"IdentNummer"_s, u"BAG-001"_s},
             {u"AuswJahr"_s, u"2024"_s},
             {u"AuswMonatNum"_s, 3.0},
             {u"AuswMonatText"_s, u"September"_s},
             {u"Untersuchungskosten"_s, 123456.78},
             {u"GesamtKosten"_s, 123456.78}}});
    zeilen(u"Kestrova"_s, u"KfzHisto.db"_s,
           {{{u"KfzNr"_s, u"BAG-001"_s},
             {u"Datum"_s, QDate(2024, 2, 1)},
             {u"Kosten"_s, 99999.5},
             {u"Info"_s, bemerkung}}});
    zeilen(u"KestrovaPriv"_s, u"Termine.DB"_s,
           {{{u"IdentNummer"_s, u"BAG-001"_s},
             {u"Gruppe"_s, u"Bagger"_s},
             {u"Bezeichnung1"_s, u"Mobilbagger Schnellwechsler"_s},
             {u"TÜVTermin"_s, QDate(2027, 8, 8)}}});
    zeilen(u"KestrovaPriv"_s, u"KfzFuKst.db"_s,
           {{{u"KfzNr"_s, u"BAG-001"_s},
             {u"Info"_s, u"Mobilbagger Schnellwechsler"_s},
             {u"Gruppe"_s, u"Bagger"_s},
             {u"UntersuchungKosten"_s, 123456.78},
             {u"GesamtKosten"_s, 1234567.89},
             {u"VerbrauchLiter"_s, 12345.5}}});
    fenster.monatsauswertung = domain::monatswerteBerechnen(u"BAG-001"_s, 2024, 3);

    const struct {
        int art;
        QStringList werte;                        // each whole on one line
        QStringList titel;                        // column titles: one height
        QList<std::pair<QString, QString>> karte; // a card's label and its value: one line
    } faelle[] = {
        {0,
         {u"123.456,78"_s, u"September"_s, u"Mobilbagger Schnellwechsler"_s},
         {u"Jahr"_s, u"Monat"_s, u"Reparatur"_s, u"Untersuch."_s, u"Gesamt"_s},
         {}},
        // March 2024: the lines of days 60 to 90, seven of 12.345,67
        {1, {u"März 2024"_s}, {}, {{u"Gesamtkosten"_s, u"86.419,69"_s}}},
        {2,
         {u"R23-000001"_s, u"R23-000060"_s, u"12.345,67"_s, u"Wartung nach Plan"_s, u"12.600"_s},
         {u"Datum"_s, u"Beleg-Nr."_s, u"Untersuchungskosten"_s, u"Reparaturkosten"_s, u"Liter"_s},
         {}},
        {4,
         {u"Kestra MB 14 Kompakt"_s, u"167.025,22 €"_s},
         {},
         {{u"Standort"_s, u"Baustelle Kläranlage Süd"_s},
          {u"Bezeichnung1"_s, u"Mobilbagger Schnellwechsler"_s}}},
        {5,
         {u"Mobilbagger Schnellwechsler"_s, u"08.08.2027"_s},
         {u"Ident.-Nummer"_s, u"Gruppe"_s, u"TÜV-Termin"_s},
         {}},
        {6, {u"99.999,50"_s}, {u"Datum"_s, u"Kosten"_s, u"Info"_s}, {}},
        {7,
         {u"Baustelle Kläranlage Süd"_s, u"Mobilbagger Schnellwechsler"_s, u"08.08.2027"_s},
         {u"Ident.-Nummer"_s, u"Standort"_s, u"Baujahr"_s, u"TÜV-Termin"_s},
         {}},
        {8,
         {u"1.234.567,89"_s, u"123.456,78"_s, u"12.345,50"_s},
         {u"Ident.-Nr."_s, u"Bezeichnung"_s, u"UntersuchungKosten"_s, u"Gesamt"_s},
         {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        fenster_.options.fileName = install_.dir() + u"/ganz%1.pdf"_s.arg(fall.art);
        ReportDrucken(fall.art, 1);
        ASSERT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
        ASSERT_TRUE(fenster_.errors.isEmpty()) << qPrintable(fenster_.errors.join(u'\n'));
        const QList<testutil::PdfWord> woerter = testutil::pdfWords(fenster_.options.fileName);
        const QString text = pdfText(fenster_.options.fileName);
        for (const QString& wert : fall.werte)
            EXPECT_TRUE(testutil::wholeOnOneLine(woerter, wert)) << qPrintable(wert) << "\n"
                                                                 << qPrintable(text);
        // the long remark of the history wraps, every word of it whole
        if (fall.art == 6) {
            for (const QString& wort : bemerkung.split(u' ')) {
                EXPECT_TRUE(testutil::wholeOnOneLine(woerter, wort)) << qPrintable(wort);
            }
        }
        // the titles of page 1: the first time each word shows
        double hoehe = -1;
        for (const QString& titel : fall.titel) {
            const auto it = std::find_if(woerter.begin(), woerter.end(), [&](const auto& w) {
                return w.page == 1 && w.text == titel;
            });
            if (it == woerter.end()) {
                ADD_FAILURE() << qPrintable(titel) << "\n" << qPrintable(text);
                continue;
            }
            if (hoehe < 0)
                hoehe = it->yMax - it->yMin;
            EXPECT_NEAR(it->yMax - it->yMin, hoehe, 0.05) << qPrintable(titel);
        }
        for (const auto& [beschriftung, wert] : fall.karte) {
            const auto it = std::find_if(woerter.begin(), woerter.end(),
                                         [&](const auto& w) { return w.text == beschriftung; });
            ASSERT_NE(it, woerter.end()) << qPrintable(beschriftung);
            const QString erstes = wert.split(u' ').first();
            const bool daneben = std::any_of(woerter.begin(), woerter.end(), [&](const auto& w) {
                return w.text == erstes && w.xMin > it->xMax && std::abs(w.yMin - it->yMin) < 1.0;
            });
            EXPECT_TRUE(daneben) << qPrintable(beschriftung) << " / " << qPrintable(wert);
            EXPECT_TRUE(testutil::wholeOnOneLine(woerter, wert)) << qPrintable(wert);
        }
        if (fall.art == 2) {
            // every cost line one line high: the rows of a page are evenly spaced, and the
            // pages hold as many as one-line rows allow
            QMap<int, QList<double>> zeilenJeSeite;
            for (const auto& w : woerter)
                if (w.text.startsWith(u"R23-"_s))
                    zeilenJeSeite[w.page].append(w.yMin);
            int zeilen = 0;
            for (const QList<double>& ys : zeilenJeSeite) {
                zeilen += int(ys.size());
                for (qsizetype i = 2; i < ys.size(); ++i)
                    EXPECT_NEAR(ys[i] - ys[i - 1], ys[1] - ys[0], 0.5);
            }
            EXPECT_EQ(zeilen, 60);
            ASSERT_GE(zeilenJeSeite.size(), 1);
            const int erste = int(zeilenJeSeite.first().size());
            const int weitere = zeilenJeSeite.size() > 1 ? int(zeilenJeSeite[2].size()) : erste;
            const int seiten = 1 + (60 - erste + weitere - 1) / weitere;
            EXPECT_EQ(druckwerk_.lastDocument().pageCount(), seiten);
            EXPECT_GE(erste, 20); // one line per row: before, two lines took 20 rows to 10
        }
        erwarteAufgeraeumt();
    }
}
