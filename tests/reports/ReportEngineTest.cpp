// The driver with the real report engine (its batch frontend, no windows): what a project
// in the working directory prints from the driver's variables and fields, across pages.

#include "ReportFixture.h"

#include "reportengine/Engine.h"

#include <QFile>
#include <QProcess>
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

QString pdfText(const QString& datei)
{
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, datei, u"-"_s});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return u"<pdftotext failed>"_s;
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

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
