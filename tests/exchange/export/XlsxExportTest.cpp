// The Excel export, read back from the parts of the workbook it writes.

#include "ExportFixture.h"

#include <QXmlStreamReader>

#include <cmath>

namespace {

// An attribute the sheet leaves out becomes an empty string, so an empty typ means a plain number.
// A lookup of a cell that isn't there gives a Zelle with three empty strings, which looks the same
// until wert is read.
struct Zelle {
    QString typ, stil, wert; // t=, s=, and <v> or the inline text
};

// The cells of a sheet by their reference ("B2"), and the sheet's pane and autofilter.
struct Blatt {
    // Holds only the cells the XML has an element for, so contains() tells an empty field from a
    // cell with empty text.
    QMap<QString, Zelle> zellen;
    QXmlStreamAttributes pane;
    QString autofilter;
    QMap<int, double> breiten; // by column, from 1
};

// Reads the sheet in one pass. A c element comes before its content, so ref carries the cell's
// reference over to the v or t element that follows and fills in wert.
Blatt blattLesen(const QByteArray& xml)
{
    Blatt b;
    QXmlStreamReader r(xml);
    QString ref;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == u"c") {
            ref = a.value(u"r"_s).toString();
            b.zellen[ref] = {a.value(u"t"_s).toString(), a.value(u"s"_s).toString(), {}};
        } else if (r.name() == u"v" || r.name() == u"t") {
            b.zellen[ref].wert = r.readElementText();
        } else if (r.name() == u"pane") {
            b.pane = a;
        } else if (r.name() == u"autoFilter") {
            b.autofilter = a.value(u"ref"_s).toString();
        } else if (r.name() == u"col") {
            // One col element can stand for a run of columns: min=2 and max=4 put the same width
            // under 2, 3 and 4.
            for (int c = a.value(u"min"_s).toInt(); c <= a.value(u"max"_s).toInt(); ++c)
                b.breiten[c] = a.value(u"width"_s).toDouble();
        }
    }
    // The loop also ends at malformed XML, because atEnd() is true after an error. Without this
    // check a broken sheet would pass for a short one.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return b;
}

// The number format of each cell style (index of cellXfs) as its format code.
QStringList stilFormate(const QByteArray& xml)
{
    // Built-in formats are used by number and have no numFmt element in the styles part, so the
    // two expected here are seeded. A number found in neither place shows up as "?".
    QMap<int, QString> codes{{0, u"General"_s}, {14, u"m/d/yyyy"_s}};
    QStringList formate;
    QXmlStreamReader r(xml);
    // The styles part has xf elements outside cellXfs too. Counting those would shift the list
    // against the s= index of the cells.
    bool inXfs = false;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::EndElement && r.name() == u"cellXfs")
            inXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == u"numFmt")
            codes[a.value(u"numFmtId"_s).toInt()] = a.value(u"formatCode"_s).toString();
        else if (r.name() == u"cellXfs")
            inXfs = true;
        else if (inXfs && r.name() == u"xf")
            formate << codes.value(a.value(u"numFmtId"_s).toInt(), u"?"_s);
    }
    return formate;
}

// Turns a column index from 0 into its letters: 0 gives A, 25 gives Z, 26 gives AA. The letters
// have no zero digit, hence the n - 1 in both steps: 27 gives A and leaves 26 / 26 = 1, which
// gives the second A.
QString spalte(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

} // namespace

class XlsxExportTest : public ExportTest {
protected:
    // The machines come out in key order below the title, so B-101 is sheet row 2, C-3 row 3 and
    // D-4 row 4. The tests rely on these rows.
    void SetUp() override
    {
        maschine({{u"IdentNummer"_s, u"B-101"_s},
                  {u"Bezeichnung1"_s, u"Bagger „Groß“ & <Klein>"_s},
                  {u"Anschaffung"_s, QDate(2004, 2, 29)},
                  {u"Anschaffungspreis"_s, 1234567.891},
                  {u"Finanzierung"_s, -0.005},
                  {u"Betriebsstunden"_s, 0.1 + 0.2},
                  {u"Memo"_s, u"Zeile 1\nZeile 2"_s}});
        // This machine has the extremes: a date before Excel's first day, an amount with 14 digits
        // and a number that needs an exponent.
        maschine({{u"IdentNummer"_s, u"C-3"_s},
                  {u"TÜVTermin"_s, QDate(1899, 12, 31)},
                  {u"Anschaffungspreis"_s, 123456789012.34},
                  {u"Betriebsstunden"_s, 1e-7}});
        // With nothing but its key set, this row shows what empty fields turn into.
        maschine({{u"IdentNummer"_s, u"D-4"_s}});
    }
};

TEST_F(XlsxExportTest, CellsAreNumbersDatesAndTextsUnderAFrozenFilteredTitleRow)
{
    engine::Table& t = maschinen();
    // Set before the columns are collected, because the titles compared below are taken from that
    // list.
    t.fieldByName(u"Anschaffungspreis"_s)->setDisplayLabel(u"Kaufpreis (€)"_s);
    const QList<exchange::Exportspalte> spalten = exchange::sichtbareSpalten(t);
    const QString datei = pfad(u"Maschinen.xlsx"_s);
    const exchange::Exportergebnis e =
        exchange::exportieren(t, spalten, datei, exchange::Exportformat::Xlsx);
    EXPECT_EQ(e.zeilen, 3);
    EXPECT_EQ(e.gekuerzt, 0);

    const Blatt b = blattLesen(teil(datei, u"xl/worksheets/sheet1.xml"_s));
    const QStringList formate = stilFormate(teil(datei, u"xl/styles.xml"_s));
    // Finds the column by the field's position in spalten, since the sheet keeps that order. A
    // field that isn't in the list fails the test and gives an empty reference, which then finds
    // no cell.
    auto ref = [&](const QString& feld, int zeile) {
        for (int i = 0; i < spalten.size(); ++i)
            if (spalten[i].feld->fieldName() == feld)
                return spalte(i) + QString::number(zeile);
        ADD_FAILURE() << "keine Spalte " << feld.toStdString();
        return QString();
    };
    // A cell without a style has an empty s=, which toInt() makes 0, the first entry of cellXfs.
    auto format = [&](const Zelle& z) { return formate.value(z.stil.toInt(), u"?"_s); };

    // the title row: text, the titles the grid shows, a renamed one included
    for (int i = 0; i < spalten.size(); ++i) {
        const Zelle z = b.zellen.value(spalte(i) + u"1"_s);
        EXPECT_EQ(z.typ, u"inlineStr"_s) << spalte(i).toStdString();
        EXPECT_EQ(z.wert, spalten[i].titel);
    }
    EXPECT_EQ(b.zellen.value(ref(u"Anschaffungspreis"_s, 1)).wert, u"Kaufpreis (€)"_s);

    struct Zahl {
        const char* name;
        QString feld;
        int zeile;
        double wert;
        QString format;
        bool genau; // the value's shortest decimal form has at most 16 digits
    };
    // A date is expected as its day count from 30 December 1899, whose Julian day is 2415019: 29
    // February 2004 is 2453065, so the cell must hold 38046.
    const QList<Zahl> zahlen{
        {"money", u"Anschaffungspreis"_s, 2, 1234567.891, u"#,##0.00"_s, true},
        {"large money", u"Anschaffungspreis"_s, 3, 123456789012.34, u"#,##0.00"_s, true},
        {"negative money", u"Finanzierung"_s, 2, -0.005, u"#,##0.00"_s, true},
        {"number with 17 digits", u"Betriebsstunden"_s, 2, 0.1 + 0.2, u"General"_s, false},
        {"small number", u"Betriebsstunden"_s, 3, 1e-7, u"General"_s, true},
        {"date", u"Anschaffung"_s, 2, double(QDate(2004, 2, 29).toJulianDay() - 2415019),
         u"dd.mm.yyyy"_s, true},
    };
    for (const Zahl& z : zahlen) {
        SCOPED_TRACE(z.name);
        const Zelle c = b.zellen.value(ref(z.feld, z.zeile));
        EXPECT_EQ(c.typ, QString()) << "a number cell has no type";
        bool ok = false;
        const double gelesen = c.wert.toDouble(&ok);
        // A missing cell has empty text and fails here, instead of going on as the number 0.
        ASSERT_TRUE(ok) << c.wert.toStdString();
        // 0.1 + 0.2 is 0.30000000000000004 and comes back from 16 digits as 0.3. The gap of about
        // 6e-17 lies well inside the tolerance of 3e-16.
        if (z.genau)
            EXPECT_EQ(gelesen, z.wert) << c.wert.toStdString();
        else // libxlsxwriter prints 16 significant digits
            EXPECT_NEAR(gelesen, z.wert, std::fabs(z.wert) * 1e-15) << c.wert.toStdString();
        EXPECT_EQ(format(c), z.format);
    }
    // texts, escaped for XML by the library and read back whole
    EXPECT_EQ(b.zellen.value(ref(u"Bezeichnung1"_s, 2)).wert, u"Bagger „Groß“ & <Klein>"_s);
    EXPECT_EQ(b.zellen.value(ref(u"Memo"_s, 2)).wert, u"Zeile 1\nZeile 2"_s);
    // a date Excel cannot count goes in as the text a user reads
    const Zelle alt = b.zellen.value(ref(u"TÜVTermin"_s, 3));
    EXPECT_EQ(alt.typ, u"inlineStr"_s);
    EXPECT_EQ(alt.wert, u"31.12.1899"_s);
    // empty fields are no cells at all
    EXPECT_FALSE(b.zellen.contains(ref(u"Anschaffungspreis"_s, 4)));

    EXPECT_EQ(b.pane.value(u"state"_s), u"frozen"_s);
    EXPECT_EQ(b.pane.value(u"ySplit"_s), u"1"_s);
    EXPECT_EQ(b.pane.value(u"topLeftCell"_s), u"A2"_s);
    // The filter spans the title row and the three machines, hence row 4. With ten columns the
    // range would be A1:J4.
    EXPECT_EQ(b.autofilter, u"A1:%1%2"_s.arg(spalte(int(spalten.size()) - 1)).arg(4));
    // widths: the field's display width or the title, whichever is wider
    for (int i = 0; i < spalten.size(); ++i) {
        // The sheet counts its columns from 1 and spalten from 0, hence i + 1 below. Up to two
        // characters of extra room are accepted.
        const double soll =
            std::max<qsizetype>(spalten[i].feld->displayWidth(), spalten[i].titel.size());
        EXPECT_GE(b.breiten.value(i + 1), soll) << spalten[i].titel.toStdString();
        EXPECT_LE(b.breiten.value(i + 1), soll + 2) << spalten[i].titel.toStdString();
    }
}

TEST_F(XlsxExportTest, NumberFormatsFollowTheFieldsDisplayDecimals)
{
    engine::Table& t = maschinen();
    struct Fall {
        const char* name;
        QString anzeige, format;
    };
    // The leading # signs have no effect on the result. The zeros after the point set the
    // decimals, and a comma turns grouping on.
    const QList<Fall> faelle{{"two decimals", u"########0.00"_s, u"0.00"_s},
                             {"grouped", u"###,###,##0.000"_s, u"#,##0.000"_s},
                             {"whole", u"#####0"_s, u"0"_s},
                             {"none: Excel's general format", {}, u"General"_s}};
    engine::Field* stunden = t.fieldByName(u"Betriebsstunden"_s);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The format stays on the field from case to case, so each pass overwrites the one before,
        // and the last clears it again.
        stunden->setDisplayFormat(f.anzeige);
        const QString datei = pfad(u"Stunden.xlsx"_s);
        // With two columns given, the hours are column B: B2 belongs to B-101 and B3 to C-3.
        exchange::exportieren(t, {{t.fieldByName(u"IdentNummer"_s), u"Nr"_s}, {stunden, u"h"_s}},
                              datei, exchange::Exportformat::Xlsx);
        const Blatt b = blattLesen(teil(datei, u"xl/worksheets/sheet1.xml"_s));
        const QStringList formate = stilFormate(teil(datei, u"xl/styles.xml"_s));
        EXPECT_EQ(formate.value(b.zellen.value(u"B2"_s).stil.toInt()), f.format);
        // the format changes how Excel shows the number, not the number
        EXPECT_EQ(b.zellen.value(u"B3"_s).wert.toDouble(), 1e-7);
    }
}

// A cell holds 32,767 UTF-16 units. The vehicle character takes units 32,767 and 32,768, so a cut
// at the limit would leave half of a surrogate pair. The export has to stop one unit earlier, at
// 32,766.
TEST_F(XlsxExportTest, ATextLongerThanACellTakesIsCutAndCounted)
{
    engine::Table& t = maschinen();
    // D-4 is the third machine in key order, so its memo is read back from B4.
    t.findKey({u"D-4"_s});
    t.edit();
    // 40,000 characters with a two-unit character where the cut falls
    QString memo = QString(32766, u'x') + QString::fromUcs4(U"\U0001F69C") + QString(7232, u'y');
    t.fieldByName(u"Memo"_s)->setAsString(memo);
    t.post();
    const QString datei = pfad(u"Lang.xlsx"_s);
    const exchange::Exportergebnis e = exchange::exportieren(
        t, {{t.fieldByName(u"IdentNummer"_s), u"Nr"_s}, {t.fieldByName(u"Memo"_s), u"Memo"_s}},
        datei, exchange::Exportformat::Xlsx);
    EXPECT_EQ(e.gekuerzt, 1);
    const Blatt b = blattLesen(teil(datei, u"xl/worksheets/sheet1.xml"_s));
    EXPECT_EQ(b.zellen.value(u"B4"_s).wert, QString(32766, u'x')) << "cut before the pair";
    // A memo below the limit in the same export stays whole and isn't counted.
    EXPECT_EQ(b.zellen.value(u"B2"_s).wert, u"Zeile 1\nZeile 2"_s);
}

TEST_F(XlsxExportTest, TextsThatLookLikeFormulasStayTextAsTheyWereTyped)
{
    // A fourth machine in row 5, with texts starting with = and @, two characters a spreadsheet
    // can take for the start of a formula.
    maschine({{u"IdentNummer"_s, u"E-5"_s},
              {u"Bezeichnung1"_s, u"=HYPERLINK(\"http://e.x\",\"X\")"_s},
              {u"Memo"_s, u"@SUM(1+1)"_s}});
    engine::Table& t = maschinen();
    const QString datei = pfad(u"Formeln.xlsx"_s);
    // The title begins with = as well, since titles take their own way into the sheet and must
    // stay text too.
    exchange::exportieren(t,
                          {{t.fieldByName(u"IdentNummer"_s), u"Nr"_s},
                           {t.fieldByName(u"Bezeichnung1"_s), u"=Titel"_s},
                           {t.fieldByName(u"Memo"_s), u"Memo"_s}},
                          datei, exchange::Exportformat::Xlsx);
    // The raw XML is kept for the search for formula elements, which blattLesen doesn't record.
    const QByteArray xml = teil(datei, u"xl/worksheets/sheet1.xml"_s);
    EXPECT_FALSE(xml.contains("<f>")) << "no cell is a formula";
    const Blatt b = blattLesen(xml);
    // the rows in key order: B-101, C-3, D-4, E-5
    for (const auto& [ref, text] :
         {std::pair{u"B1"_s, u"=Titel"_s}, std::pair{u"B5"_s, u"=HYPERLINK(\"http://e.x\",\"X\")"_s},
          std::pair{u"C5"_s, u"@SUM(1+1)"_s}}) {
        EXPECT_EQ(b.zellen.value(ref).typ, u"inlineStr"_s) << ref.toStdString();
        EXPECT_EQ(b.zellen.value(ref).wert, text) << ref.toStdString();
    }
}
