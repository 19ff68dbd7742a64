// The CSV export read back by the import's own reader and value conversion.

#include "ExportFixture.h"

#include "engine/Values.h"
#include "exchange/csv/Csv.h"
#include "exchange/import/Werte.h"

namespace {

// Every field of the table under its own name, so that the import's header mapping finds it.
QList<exchange::Exportspalte> alleFelder(const engine::Table& t)
{
    QList<exchange::Exportspalte> spalten;
    for (int i = 0; i < t.fieldCount(); ++i)
        spalten.append({t.field(i), t.field(i)->fieldName()});
    return spalten;
}

} // namespace

// Three machines for the tests below: one full of awkward values, one with nothing but its key,
// one with numbers at the edges. They are posted as B-101, Ü-2, C-3, but the export lists them as
// B-101, C-3, Ü-2, so a row's place in the file differs from its place here.
class CsvExportTest : public ExportTest {
protected:
    void SetUp() override
    {
        // The texts cover the separator, quotes, blanks at the ends and both kinds of line break.
        // 0.1 + 0.2 is not 0.3 as a double and needs 17 significant digits to come back equal, so
        // a writer that rounds would fail the comparison.
        maschine({{u"IdentNummer"_s, u"B-101"_s},
                  {u"Gruppe"_s, u"Bagger; groß"_s},
                  {u"Bezeichnung1"_s, u"Sagt \"Hallo\", dann Tschüß"_s},
                  {u"Bezeichnung2"_s, u"  Leerzeichen an den Enden "_s},
                  {u"Anschaffung"_s, QDate(2004, 2, 29)},
                  {u"Anschaffungspreis"_s, 0.1 + 0.2},
                  {u"Finanzierung"_s, -0.005},
                  {u"Betriebsstunden"_s, 1234567.891},
                  {u"Memo"_s, u"Zeile 1\nZeile 2; \"zitiert\"\r\nÄrger mit Öl"_s}});
        maschine({{u"IdentNummer"_s, u"Ü-2"_s}}); // nearly every field empty
        // General number formatting tends to print 1e-7 with an exponent, and 1250.0 must come out
        // without a decimal part; the written forms are checked further down as 0,0000001 and
        // 1250.
        maschine({{u"IdentNummer"_s, u"C-3"_s},
                  {u"Standort"_s, u"Halle\tWest"_s},
                  {u"TÜVTermin"_s, QDate(1899, 12, 31)},
                  {u"Anschaffungspreis"_s, 123456789012.34},
                  {u"Finanzierung"_s, 1e-7},
                  {u"Betriebsstunden"_s, 1250.0}});
    }
};

TEST_F(CsvExportTest, TheImportReadsBackEveryValueEqual)
{
    engine::Table& t = maschinen();
    const QString datei = pfad(u"Maschinen.csv"_s);
    const exchange::Exportergebnis e =
        exchange::exportieren(t, alleFelder(t), datei, exchange::Exportformat::Csv);
    EXPECT_EQ(e.zeilen, 3);
    EXPECT_FALSE(e.abgebrochen);

    const QByteArray bytes = lesen(datei);
    ASSERT_TRUE(bytes.startsWith(exchange::csvBom));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // every line break outside quotes is CR LF; the memo's lone LF stays inside its quotes
    EXPECT_EQ(bytes.count("\r\n"), 1 + 3 + 1); // header, rows, the memo's own CR LF
    EXPECT_FALSE(bytes.contains("1.234.567")) << "no thousands separator";
    // texts go in as they are; the import trims text fields and reads any line break as LF
    // (its own rules, applied below), so the file itself is looked at for those
    EXPECT_TRUE(bytes.contains("\"  Leerzeichen an den Enden \""));
    EXPECT_TRUE(
        bytes.contains("\"Zeile 1\nZeile 2; \"\"zitiert\"\"\r\n\xC3\x84rger mit \xC3\x96l\""));

    auto quelle = exchange::csvTabelleOeffnen(datei, u"KfzStamm.db"_s);
    ASSERT_EQ(quelle->felder().size(), t.fieldCount());
    // The file is read to its end first, so that the row count can be asserted before
    // gelesen[zeile] is indexed in the comparison.
    QList<QVariantList> gelesen;
    QVariantList werte;
    while (quelle->naechsteZeile(werte))
        gelesen << werte;
    ASSERT_EQ(gelesen.size(), 3);

    qsizetype zeile = 0;
    // Record n of the table is compared with row n of the file, which relies on the export walking
    // the table in the same order as first() and next() do.
    for (t.first(); !t.eof(); t.next(), ++zeile) {
        for (int i = 0; i < quelle->felder().size(); ++i) {
            const exchange::QuellFeld& q = quelle->felder()[i];
            const engine::Field* feld = t.findField(q.name);
            ASSERT_NE(feld, nullptr) << q.name.toStdString();
            SCOPED_TRACE(u"%1, Zeile %2"_s.arg(feld->fieldName()).arg(zeile + 1).toStdString());
            QVariant gespeichert;
            QString grund;
            ASSERT_TRUE(
                exchange::wertUebernehmen(feld->def(), q, gelesen[zeile][i], gespeichert, grund))
                << grund.toStdString();
            // The stored value is brought to the import's rules before comparing. isValid() keeps
            // empty fields out of this, because toString() on an invalid variant would turn no
            // value into an empty text.
            QVariant erwartet = feld->value();
            if (feld->dataType() == engine::FieldType::Text && erwartet.isValid())
                erwartet = erwartet.toString().trimmed();
            // The memo of B-101 holds one lone LF and one CR LF; after this both are LF, as the
            // reader delivers them.
            if (feld->dataType() == engine::FieldType::Memo && erwartet.isValid())
                erwartet = erwartet.toString().replace(u"\r\n"_s, u"\n"_s);
            EXPECT_TRUE(engine::storedEqual(feld->def(), gespeichert, erwartet))
                << "gelesen " << gespeichert.toString().toStdString() << ", gespeichert "
                << feld->value().toString().toStdString();
        }
    }
}

// Compares the whole file as text, so a change in title, row order, date form or number form shows
// at once. C-3 has no Anschaffung and leaves that cell empty between two semicolons; Ü-2 is its
// key followed by four semicolons for four empty cells.
TEST_F(CsvExportTest, NumbersDatesAndTitlesAreWrittenAsTheGermanDialectHasThem)
{
    engine::Table& t = maschinen();
    t.fieldByName(u"Anschaffungspreis"_s)->setDisplayLabel(u"Preis (€)"_s);
    QList<exchange::Exportspalte> spalten;
    for (const QString& name : {u"IdentNummer"_s, u"Anschaffung"_s, u"Anschaffungspreis"_s,
                                u"Finanzierung"_s, u"Betriebsstunden"_s})
        spalten.append({t.fieldByName(name), t.fieldByName(name)->displayLabel()});
    const QString datei = pfad(u"Auswahl.csv"_s);
    exchange::exportieren(t, spalten, datei, exchange::Exportformat::Csv);
    // Skips the three bytes of the UTF-8 BOM. Splitting at CR LF then leaves an empty last
    // element, because the last row ends with a line break too.
    const QString text = QString::fromUtf8(lesen(datei).mid(3));
    // a decimal comma is quoted, as the dialect quotes every ","
    EXPECT_EQ(
        text.split(u"\r\n"_s),
        (QStringList{u"IdentNummer;Anschaffung;Preis (€);Finanzierung;Betriebsstunden"_s,
                     u"B-101;29.02.2004;\"0,30000000000000004\";\"-0,005\";\"1234567,891\""_s,
                     u"C-3;;\"123456789012,34\";\"0,0000001\";1250"_s, u"Ü-2;;;;"_s, QString()}));
}

// One field is renamed and one hidden before the call. The expected titles are rebuilt from the
// table's fields in their order, so the list comparison covers order and count, and the two named
// checks make sure that both changes really took effect.
TEST_F(CsvExportTest, VisibleColumnsAreTheGridsColumnsUnderTheirTitles)
{
    engine::Table& t = maschinen();
    t.fieldByName(u"Bezeichnung1"_s)->setDisplayLabel(u"Typ"_s);
    t.fieldByName(u"Gruppe"_s)->setVisible(false);
    const QList<exchange::Exportspalte> spalten = exchange::sichtbareSpalten(t);
    QStringList titel, erwartet;
    for (const exchange::Exportspalte& s : spalten)
        titel << s.titel;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i)->isVisible())
            erwartet << t.field(i)->displayLabel();
    EXPECT_EQ(titel, erwartet);
    EXPECT_TRUE(titel.contains(u"Typ"_s));
    EXPECT_FALSE(titel.contains(u"Gruppe"_s));
}

TEST_F(CsvExportTest, AFilteredDetailTableGivesItsVisibleRowsInItsOrder)
{
    // cost lines of two machines, booked out of date order
    engine::Table& kosten = *module().TTblVarKosten;
    auto buchen = [&](const QString& ident, const QDate& datum, double betrag,
                      const QString& code) {
        // The machine has to be current before append(), because the new cost line goes to the
        // machine the master table stands on.
        maschinen().findKey({ident});
        kosten.append();
        kosten.fieldByName(u"BelegDatum"_s)->setAsDate(datum);
        kosten.fieldByName(u"ReparaturKosten"_s)->setAsFloat(betrag);
        kosten.fieldByName(u"Betriebsstunden"_s)->setAsFloat(100);
        kosten.fieldByName(u"NachschlagDummyFeld"_s)->setAsString(code);
        kosten.post();
    };
    buchen(u"B-101"_s, QDate(2005, 3, 1), 30, u"TUV"_s);
    buchen(u"C-3"_s, QDate(2005, 1, 1), 99, {});
    buchen(u"B-101"_s, QDate(2005, 1, 15), 10.5, {});
    buchen(u"B-101"_s, QDate(2005, 2, 1), 0.25, u"UVV"_s);
    buchen(u"B-101"_s, QDate(2004, 12, 31), 20, {});

    maschinen().findKey({u"B-101"_s});
    kosten.setFilter(u"ReparaturKosten >= 10"_s);
    kosten.setFiltered(true);
    kosten.first();
    // Taken on the first visible line; the export runs through the table, so a cursor left at the
    // end would give another bookmark.
    const qint64 vorher = kosten.bookmark();

    const QString datei = pfad(u"Kosten B-101.csv"_s);
    const exchange::Exportergebnis e =
        exchange::exportieren(kosten,
                              {{kosten.fieldByName(u"BelegDatum"_s), u"Datum"_s},
                               {kosten.fieldByName(u"ReparaturKosten"_s), u"Reparatur"_s},
                               {kosten.fieldByName(u"TerminKz"_s), u"Termin"_s}},
                              datei, exchange::Exportformat::Csv);
    EXPECT_EQ(e.zeilen, 3);
    EXPECT_EQ(kosten.bookmark(), vorher) << "the cursor stays where it was";
    // the machine's lines only, in date order, the small one filtered out; the looked-up code
    // as the grid shows it
    EXPECT_EQ(QString::fromUtf8(lesen(datei).mid(3)),
              u"Datum;Reparatur;Termin\r\n31.12.2004;20;\r\n15.01.2005;\"10,5\";\r\n"
              "01.03.2005;30;TUV\r\n"_s);
}

// A text a spreadsheet would evaluate goes into the file behind an apostrophe; numbers stay
// numbers (a negative amount too), and the import reads every text back as it was typed.
class CsvFormelTest : public ExportTest {};

TEST_F(CsvFormelTest, TextsThatLookLikeFormulasAreNotRunAndReadBackEqual)
{
    struct Fall {
        QString text;
        QString zelle; // the cell as it stands in the file
    };
    // The first character decides, so "Bagger = groß" stays bare. An apostrophe already there gets
    // a second one when a formula sign follows it, so that the reader, which takes one off, still
    // returns "'=schon geschützt"; "'Bagger" needs none. In a quoted cell the guard stands inside
    // the quotes.
    const QList<Fall> faelle{
        {u"=HYPERLINK(\"http://e.x\",\"X\")"_s, u"\"'=HYPERLINK(\"\"http://e.x\"\",\"\"X\"\")\""_s},
        {u"=cmd|' /C calc'!A0"_s, u"'=cmd|' /C calc'!A0"_s},
        {u"@SUM(1+1)"_s, u"'@SUM(1+1)"_s},
        {u"+49 170 1234"_s, u"'+49 170 1234"_s},
        {u"-2+3"_s, u"'-2+3"_s},
        {u"'=schon geschützt"_s, u"''=schon geschützt"_s},
        {u"'Bagger"_s, u"'Bagger"_s},
        {u"Bagger = groß"_s, u"Bagger = groß"_s},
    };
    // Two digits keep key order and list order alike: M00 to M07 for the eight cases, so line i +
    // 1 of the split file belongs to case i. The Tab before the memo text is a further trigger for
    // the guard, and -2.5 is a number that must go without it.
    for (qsizetype i = 0; i < faelle.size(); ++i)
        maschine({{u"IdentNummer"_s, u"M%1"_s.arg(i, 2, 10, QChar(u'0'))},
                  {u"Bezeichnung1"_s, faelle[i].text},
                  {u"Memo"_s, u"\t"_s + faelle[i].text},
                  {u"Anschaffungspreis"_s, -2.5}});

    engine::Table& t = maschinen();
    // a title that begins like a formula; the import's header match ignores the "-"
    t.fieldByName(u"Bezeichnung2"_s)->setDisplayLabel(u"-Bezeichnung2"_s);
    QList<exchange::Exportspalte> spalten;
    for (const QString& name : {u"IdentNummer"_s, u"Bezeichnung1"_s, u"Memo"_s,
                                u"Anschaffungspreis"_s, u"Bezeichnung2"_s})
        spalten.append({t.fieldByName(name), t.fieldByName(name)->displayLabel()});
    const QString datei = pfad(u"Formeln.csv"_s);
    exchange::exportieren(t, spalten, datei, exchange::Exportformat::Csv);

    const QStringList zeilen = QString::fromUtf8(lesen(datei).mid(3)).split(u"\r\n"_s);
    // Header, eight rows and the empty piece after the last line break make 10.
    ASSERT_EQ(zeilen.size(), faelle.size() + 2);
    EXPECT_TRUE(zeilen[0].endsWith(u";'-Bezeichnung2"_s)) << zeilen[0].toStdString();
    for (qsizetype i = 0; i < faelle.size(); ++i) {
        SCOPED_TRACE(faelle[i].text.toStdString());
        const QString& z = zeilen[i + 1];
        EXPECT_TRUE(z.startsWith(u"M%1;"_s.arg(i, 2, 10, QChar(u'0')) + faelle[i].zelle + u';'))
            << z.toStdString();
        EXPECT_TRUE(z.contains(u";\"'\t"_s)) << "the memo's Tab behind an apostrophe";
        EXPECT_TRUE(z.contains(u";\"-2,5\";"_s)) << "a negative amount stays a number";
    }

    auto quelle = exchange::csvTabelleOeffnen(datei, u"KfzStamm.db"_s);
    QStringList namen;
    for (const exchange::QuellFeld& q : quelle->felder())
        namen << q.name;
    EXPECT_EQ(namen, (QStringList{u"IdentNummer"_s, u"Bezeichnung1"_s, u"Memo"_s,
                                  u"Anschaffungspreis"_s, u"Bezeichnung2"_s}))
        << "the guarded title still names its field";
    QVariantList werte;
    for (qsizetype i = 0; quelle->naechsteZeile(werte); ++i) {
        ASSERT_LT(i, faelle.size());
        // Column 1 is Bezeichnung1, column 2 the memo; both must lose an apostrophe the export
        // added and keep one that was typed. The memo also keeps its leading Tab.
        for (int f : {1, 2}) {
            QVariant gespeichert;
            QString grund;
            const engine::Field* feld = t.fieldByName(quelle->felder()[f].name);
            ASSERT_TRUE(exchange::wertUebernehmen(feld->def(), quelle->felder()[f], werte[f],
                                                  gespeichert, grund))
                << grund.toStdString();
            EXPECT_EQ(gespeichert.toString(), f == 1 ? faelle[i].text : u"\t"_s + faelle[i].text);
        }
        QVariant betrag;
        QString grund;
        ASSERT_TRUE(exchange::wertUebernehmen(t.fieldByName(u"Anschaffungspreis"_s)->def(),
                                              quelle->felder()[3], werte[3], betrag, grund));
        EXPECT_EQ(betrag.toDouble(), -2.5);
    }
}
