// The designer as the settings window opens it: ReportDesigner(kind) through the real engine
// with its Qt frontend, a change made in the window and saved, then the same kind printed
// to PDF by the engine's batch frontend; "Zurück zum Standard" brings the built-in back.

#include "ReportFixture.h"

#include "reportengine/Engine.h"
#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/designer/PageScene.h"
#include "reportengine/designer/PropertyPanel.h"
#include "reportengine/widgets/ProgressBox.h"
#include "reportengine/widgets/QtFrontend.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace reportengine;
using reportengine::designer::BandId;
using reportengine::designer::DesignerWindow;
using reportengine::designer::ItemRef;

namespace {

// The top of the first word `wort` on the first page, in points, as pdftotext -bbox reads
// it; -1 when it is not there.
double oberkante(const QString& datei, const QString& wort)
{
    const QString html = testutil::runTool(
        u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, datei, u"-"_s});
    const QRegularExpression re(u"<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>%1</word>"_s.arg(
        QRegularExpression::escape(wort)));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Runs `schritt` on the designer as soon as ReportDesigner shows it.
void imDesigner(std::function<void(DesignerWindow&)> schritt)
{
    QTimer::singleShot(0, [schritt] {
        auto* fenster = qobject_cast<DesignerWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(fenster, nullptr) << "kein Designer offen";
        schritt(*fenster);
    });
}

} // namespace

class ReportDesignerTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        designerWerk_.setDefaultProjectDirectory(u":/berichte"_s);
        druckWerk_.setDefaultProjectDirectory(u":/berichte"_s);
        druckFenster_.options.printer = PdfPrinterName;
        druckFenster_.options.fileName = install_.dir() + u"/kosten.pdf"_s;
        zeilen(u"Kestrova"_s, u"KfzStamm.db"_s,
               {{{u"IdentNummer"_s, u"B-101"_s}, {u"Bezeichnung1"_s, u"Mobilbagger"_s}}});
        dm().TTblMain->refresh();
        gehe(u"B-101"_s);
        zeilen(u"Kestrova"_s, u"KfzVar.db"_s,
               {{{u"IdentNummer"_s, u"B-101"_s},
                 {u"BelegDatum"_s, QDate(2004, 3, 15)},
                 {u"BelegNummer"_s, u"R-17"_s},
                 {u"ReparaturKosten"_s, 1234.5}}});
    }

    // Opens the designer on `art` the way the settings window does.
    void designer(int art, std::function<void(DesignerWindow&)> schritt)
    {
        setReportEngine(&designerWerk_);
        bool gezeigt = false;
        imDesigner([&](DesignerWindow& fenster) {
            gezeigt = true;
            schritt(fenster);
        });
        ReportDesigner(art);
        EXPECT_TRUE(gezeigt);
    }
    // Kind 2 as a PDF through the engine's batch frontend.
    QString kostenPdf()
    {
        setReportEngine(&druckWerk_);
        ReportDrucken(2, 1);
        EXPECT_TRUE(druckFenster_.errors.isEmpty());
        return druckFenster_.options.fileName;
    }

    QtFrontend designerFenster_;
    Engine designerWerk_{designerFenster_};
    BatchFrontend druckFenster_;
    Engine druckWerk_{druckFenster_};
};

TEST_F(ReportDesignerTest, EineNeueSpalteUndDerVerschobeneTitelStehenNachDemSpeichernImPdf)
{
    const double titelVorher = oberkante(kostenPdf(), u"Variable"_s);
    ASSERT_GT(titelVorher, 0);
    ASSERT_FALSE(pdfText(druckFenster_.options.fileName).contains(u"Vermerk"_s));

    designer(2, [](DesignerWindow& fenster) {
        EXPECT_EQ(fenster.windowTitle(), u"Report-Designer – VarKost.lst"_s);
        // what the driver defined is offered, with the current values
        const QList<QTreeWidgetItem*> beleg =
            fenster.nameList()->findItems(u"BelegNummer"_s, Qt::MatchRecursive);
        ASSERT_EQ(beleg.size(), 1);
        EXPECT_EQ(beleg.first()->text(1), u"R-17"_s);

        // Room for a new column: the remarks column gets narrower.
        designer::PropertyPanel* panel = fenster.panel();
        const int bemerkung = int(fenster.editor().project().columns.size()) - 1;
        fenster.scene().select({}, bemerkung);
        panel->widthBox()->setValue(12.0);
        fenster.nameList()->setCurrentItem(beleg.first());
        fenster.action(u"Spalte einfügen"_s)->trigger();
        ASSERT_EQ(fenster.scene().selectedColumn(), bemerkung + 1);
        EXPECT_EQ(panel->contentEdit()->text(), u"{BelegNummer}"_s);
        panel->textEdit()->selectAll();
        QTest::keyClicks(panel->textEdit(), u"Vermerk"_s);
        panel->widthBox()->setValue(15.0);

        // The title goes down by 3 mm, key by key.
        const ItemRef titel{BandId::PageHeader, 2};
        ASSERT_EQ(fenster.editor().project().pageHeader.items[2].text, u"Variable Kosten"_s);
        fenster.scene().select({titel});
        for (int i = 0; i < 3; ++i)
            fenster.action(u"Nach unten (1 mm)"_s)->trigger();

        fenster.action(u"Speichern"_s)->trigger();
        fenster.reject();
        EXPECT_FALSE(fenster.isVisible()) << "saved: no question";
    });
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
    ASSERT_TRUE(QFile::exists(u"VarKost.lst"_s));

    const QString pdf = kostenPdf();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Vermerk"_s)) << qPrintable(text.left(800));
    EXPECT_TRUE(text.contains(u"R-17"_s));
    EXPECT_NEAR(oberkante(pdf, u"Variable"_s) - titelVorher, 3 * 72 / 25.4, 0.5);

    // "Zurück zum Standard": the user's file goes, the built-in layout prints again.
    dialogs_.queueAnswer(dbui::Button::Yes);
    designer(2, [](DesignerWindow& fenster) {
        EXPECT_EQ(fenster.editor().project().columns.back().title, u"Vermerk"_s);
        fenster.action(u"Zurück zum Standard"_s)->trigger();
        EXPECT_NE(fenster.editor().project().columns.back().title, u"Vermerk"_s);
        fenster.reject();
    });
    EXPECT_FALSE(QFile::exists(u"VarKost.lst"_s));
    const QString zurueck = kostenPdf();
    EXPECT_FALSE(pdfText(zurueck).contains(u"Vermerk"_s));
    EXPECT_NEAR(oberkante(zurueck, u"Variable"_s), titelVorher, 0.1);
    erwarteAufgeraeumt();
}

// A look at what a user sees with the driver's real variables and fields:
// build/designer-art-<kind>.png.
TEST_F(ReportDesignerTest, Bildschirmfotos)
{
    for (int art : {2, 4}) {
        designer(art, [art](DesignerWindow& fenster) {
            fenster.resize(1400, 900);
            QApplication::processEvents();
            fenster.scene().select({{art == 2 ? BandId::PageHeader : BandId::Card, 2}});
            const QImage bild = fenster.grab().toImage();
            EXPECT_FALSE(bild.isNull());
            bild.save(QStringLiteral(SCREENSHOT_DIR) + u"/designer-art-%1.png"_s.arg(art));
            fenster.setPreviewShown(true);
            QApplication::processEvents();
            fenster.grab().toImage().save(QStringLiteral(SCREENSHOT_DIR) +
                                          u"/designer-art-%1-vorschau.png"_s.arg(art));
            fenster.reject();
        });
    }
}
