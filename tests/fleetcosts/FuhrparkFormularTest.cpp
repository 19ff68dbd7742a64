// The fleet-cost window: its start values, captions, showing, chart and picture.

#include "FuhrparkFixture.h"

#include "engine/Database.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QXmlStreamReader>

// Exercises the fleet-cost window through its widgets, its chart and the picture it saves for the
// report. Most tests first store machines and month rows, then compute directly or by showing the
// window, and read the results from labels, the work table or the chart. The fixture creates the
// window at the first call that needs it and keeps it, so settings that are read at creation must
// be stored before that call. A computation started by showing runs in the event loop, which is
// why events are processed before anything is checked.
TEST_F(FuhrparkTest, CreationPreselectsTheStartDateAndTheViewOfAllData)
{
    struct Fall {
        QString startJahr;
        int startMonat;
        QString jahr, monat;
    };
    // a start year outside the list takes its nearer end, so that "Jahr" always has a year
    const QString naechstesJahr = QString::number(QDate::currentDate().year() + 1);
    // Both out-of-range years are covered: 2199 falls back to next year, the upper end of the
    // list, and 1985 to 1990, the lower end. The upper end is worked out from today's date, so the
    // test does not age.
    const QList<Fall> faelle{{u"2004"_s, 3, u"2004"_s, u"März"_s},
                             {u"2025"_s, 12, u"2025"_s, u"Dezember"_s},
                             {u"2199"_s, 5, naechstesJahr, u"Mai"_s},
                             {u"1985"_s, 1, u"1990"_s, u"Januar"_s}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(qPrintable(fall.startJahr));
        // The window is built directly here, because the fixture's accessor keeps its first window
        // and would ignore the start values of the later cases.
        TFuhrparkKostenFormular w(fall.startJahr, fall.startMonat);
        EXPECT_EQ(w.findChild<QComboBox*>(u"ComboBoxJahr"_s)->currentText(), fall.jahr);
        EXPECT_EQ(w.findChild<QComboBox*>(u"CmbBoxMonat"_s)->currentText(), fall.monat);
        EXPECT_EQ(w.itemIndex(), 0);
        // While the view of all data is chosen, the year has no effect, so its box is disabled
        // although it already holds a year.
        EXPECT_FALSE(w.findChild<QComboBox*>(u"ComboBoxJahr"_s)->isEnabled());
        EXPECT_TRUE(w.FilterFeld.isEmpty());
        EXPECT_EQ(w.windowTitle(), u"Maschinenpark-Kosten"_s);
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(FuhrparkTest, CostKindCaptionsAreTheUsersNamesElseTheBuiltInOnes)
{
    engine::Table* einstellungen = module_->TTblEinstellungenAllgem;
    einstellungen->first();
    einstellungen->edit();
    einstellungen->fieldByName(u"NameReparaturkosten"_s)->setAsString(u"Instandsetzung"_s);
    einstellungen->fieldByName(u"NameBenzinkosten"_s)->setAsString(u"Diesel"_s);
    // An emptied name stands for a user who gave none, so the built-in caption is expected further
    // down.
    einstellungen->fieldByName(u"NameReifenkosten"_s)->clear();
    einstellungen->post();
    // This first reading of a label also creates the window, so the names above had to be posted
    // before it.
    EXPECT_EQ(text(u"LblReparaturkostenName"_s), u"Instandsetzung"_s);
    EXPECT_EQ(text(u"LblVerbrauchkostenName"_s), u"Diesel"_s);
    EXPECT_EQ(text(u"LblReifenkostenName"_s), u"Reifen"_s);
    // read once: a later renaming shows after the next start
    einstellungen->edit();
    einstellungen->fieldByName(u"NameReparaturkosten"_s)->setAsString(u"Reparatur neu"_s);
    einstellungen->post();
    fenster().BerechneFuhrparkKosten();
    EXPECT_EQ(text(u"LblReparaturkostenName"_s), u"Instandsetzung"_s);
}

TEST_F(FuhrparkTest, EveryShowingComputesAndNamesTheFilterInForce)
{
    maschine(u"B1"_s, u"Bagger"_s);
    maschine(u"B2"_s, u"Bagger"_s);
    // The filter fields are plain members that the computation reads, so they are set before the
    // window is shown.
    fenster().FilterFeld = u"Gruppe"_s;
    fenster().FilterWert = u"Bagger"_s;
    fenster().show();
    QCoreApplication::processEvents(); // the computation runs once the window shows
    EXPECT_EQ(spalte(u"KfzNr"_s), (QStringList{u"B1"_s, u"B2"_s}));
    EXPECT_EQ(text(u"LblFilter"_s), u"Gruppe = Bagger"_s);
    // the fleet report names the period and the filter
    EXPECT_EQ(fenster().Zeitraumtext(), u"Auswertungszeitraum: Alle Daten (Gruppe = Bagger)"_s);
    // The window has to be hidden first, otherwise the second call to show would not be a new
    // showing and nothing would be computed again.
    fenster().hide();

    maschine(u"W1"_s, u"Walze"_s);
    fenster().FilterFeld.clear();
    fenster().FilterWert.clear();
    fenster().show();
    QCoreApplication::processEvents(); // the computation runs once the window shows
    // The machine added while the window was hidden appears and the filter is gone, so this
    // showing computed afresh and did not keep the earlier rows.
    EXPECT_EQ(spalte(u"KfzNr"_s), (QStringList{u"B1"_s, u"B2"_s, u"W1"_s}));
    EXPECT_EQ(text(u"LblFilter"_s), QString());
    EXPECT_EQ(fenster().Zeitraumtext(), u"Auswertungszeitraum: Alle Daten"_s);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(FuhrparkTest, ThePeriodCaptionNamesMonthAndYear)
{
    struct Fall {
        QString monat, jahr, text;
    };
    // A month without a year names no period, which the caption shows as question marks; the other
    // three combinations each have their own wording.
    const QList<Fall> faelle{{{}, {}, u"Auswertungszeitraum: Alle Daten"_s},
                             {u"März"_s, u"2004"_s, u"Auswertungszeitraum: Monat März 2004"_s},
                             {{}, u"2004"_s, u"Auswertungszeitraum: Jahr 2004"_s},
                             {u"März"_s, {}, u"Auswertungszeitraum: ???"_s}};
    for (const Fall& fall : faelle) {
        fenster().ZeigeAuswertungszeitraum(fall.monat, fall.jahr);
        EXPECT_EQ(text(u"LblAuswertungszeitraum"_s), fall.text);
    }
}

TEST_F(FuhrparkTest, EnteringACostColumnMakesTheChartShowIt)
{
    maschine(u"M1"_s);
    maschine(u"M2"_s);
    // The cost kinds carry different amounts, so a chart that took the wrong column would show.
    // Fuel, for instance, is 5 here and 15 for the second machine, while the totals are 30 and 10.
    monat(u"M1"_s, 2004, 1, {30, 1, 2, 3, 4, 5, 6, 7, 8, 120.5});
    monat(u"M2"_s, 2004, 1, {10, 1, 2, 3, 4, 15, 6, 7, 8, 40});
    fenster().BerechneFuhrparkKosten();
    dbui::DBGrid* grid = fenster().DBGridFuhrpark();
    TFuhrparkDiagramm* chart = fenster().DBChartFuhrpark();
    EXPECT_EQ(chart->valueField(), u"GesamtKosten"_s);
    EXPECT_EQ(chart->title(), u"Gesamt"_s);

    struct Fall {
        int spalte;
        QString feld, titel;
    };
    // the first four columns (number, designation, group, location) keep the chart
    const QList<Fall> faelle{{2, u"GesamtKosten"_s, u"Gesamt"_s},
                             {9, u"VerbrauchKosten"_s, u"TreibstoffKosten"_s},
                             {3, u"VerbrauchKosten"_s, u"TreibstoffKosten"_s},
                             {13, u"VerbrauchLiter"_s, u"Verbrauch/L."_s},
                             {0, u"VerbrauchLiter"_s, u"Verbrauch/L."_s}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.spalte);
        grid->setSelectedColumn(fall.spalte);
        EXPECT_EQ(chart->valueField(), fall.feld);
        EXPECT_EQ(chart->title(), fall.titel);
        // The bars are compared with the work table's own column, so the values must have followed
        // the field and not just the title.
        EXPECT_EQ((QList<double>{chart->value(0), chart->value(1)}), werte(fall.feld));
    }
    // the choice stays over a new computation
    fenster().BerechneFuhrparkKosten();
    EXPECT_EQ(chart->valueField(), u"VerbrauchLiter"_s);
    EXPECT_EQ(chart->value(0), 120.5);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(FuhrparkTest, EachBarIsMarkedWithItsLabelAndShare)
{
    berechneFuer({{u"M1"_s, 30}, {u"M2"_s, 7.5}, {u"M3"_s, 2.5}});
    TFuhrparkDiagramm* chart = fenster().DBChartFuhrpark();
    const QString komma = QLocale().decimalPoint();
    // The shares are taken of the total of 40: 30 is 75 %, 7.5 is 18.75 % and 2.5 is 6.25 %. Whole
    // percentages are written without decimals.
    EXPECT_EQ(chart->markText(0), u"M1 75 %"_s);
    EXPECT_EQ(chart->markText(1), u"M2 18"_s + komma + u"75 %"_s);
    EXPECT_EQ(chart->markText(2), u"M3 6"_s + komma + u"25 %"_s);
    ASSERT_EQ(chart->Series1()->count(), 3);
    EXPECT_EQ(chart->Series1()->barSets()[0]->color(), QColor(Qt::red));
    // Neighbouring bars must differ in colour, since each machine has a bar set of its own.
    EXPECT_NE(chart->Series1()->barSets()[1]->color(), chart->Series1()->barSets()[0]->color());
    EXPECT_EQ(chart->Series1()->barSets()[2]->label(), u"M3"_s);
    EXPECT_TRUE(chart->note().isEmpty());
}

TEST_F(FuhrparkTest, NeighboursNarrowerThanTheirMarksStillShowThem)
{
    for (int i = 1; i <= 8; ++i) {
        const QString ident = u"BAG-00%1"_s.arg(i);
        maschine(ident);
        // The totals run from 41 to 48, so the bars are nearly the same height and their marks
        // compete for the same strip of the chart.
        monat(ident, 2004, 3, {40.0 + i});
    }
    fenster().resize(1000, 744);
    fenster().show();
    QCoreApplication::processEvents(); // computed once shown
    QCoreApplication::processEvents(); // the marks follow the layout
    const QStringList marks = fenster().DBChartFuhrpark()->shownMarks();
    // All eight marks must be there; the size is asserted first because the first and the last are
    // then read by index.
    ASSERT_EQ(marks.size(), 8) << qPrintable(marks.join(u", "_s));
    EXPECT_TRUE(marks[0].startsWith(u"BAG-001 "_s));
    EXPECT_TRUE(marks[7].startsWith(u"BAG-008 "_s));
    // The picture of the window is written just when this environment variable names a file; a
    // normal run leaves nothing behind.
    if (const QByteArray datei = qgetenv("KESTROVA_SCREENSHOT"); !datei.isEmpty())
        fenster().grab().save(QString::fromLocal8Bit(datei));
}

TEST_F(FuhrparkTest, AVeryLargeParkDrawsItsHighestBarsButCountsEveryMachine)
{
    // Five machines more than the chart draws, so that exactly five have to be left out.
    const int anzahl = TFuhrparkDiagramm::maxBars + 5;
    module_->TTblMain->database()->transaction([&] {
        for (int i = 1; i <= anzahl; ++i) {
            // The number is padded to three digits, so that M002 sorts before M010 and the row
            // order matches the counting order.
            const QString ident = u"M%1"_s.arg(i, 3, 10, QLatin1Char('0'));
            maschine(ident);
            // The first machine gets the highest value and the others their own number. Simply
            // dropping the first rows, or keeping the first ones, would therefore give a wrong
            // selection.
            monat(ident, 2004, 1, {double(i == 1 ? 5000 : i)});
        }
    });
    fenster().BerechneFuhrparkKosten();
    TFuhrparkDiagramm* chart = fenster().DBChartFuhrpark();
    EXPECT_EQ(chart->rowCount(), anzahl);
    ASSERT_EQ(chart->drawnRows().size(), TFuhrparkDiagramm::maxBars);
    EXPECT_EQ(chart->Series1()->count(), TFuhrparkDiagramm::maxBars);
    // the five lowest values (rows 1 to 5) are left out; the others keep their row order
    QList<int> erwartet{0};
    // Row r holds machine r + 1, so rows 1 to 5 carry the values 2 to 6 and are missing here. Row
    // 0 and the rows from 6 on make up exactly the number of bars drawn.
    for (int row = 6; row < anzahl; ++row)
        erwartet << row;
    EXPECT_EQ(chart->drawnRows(), erwartet);
    EXPECT_FALSE(chart->note().isEmpty());
    // The expected sum includes the five machines without a bar, since leaving out bars must not
    // change the totals.
    qint64 summe = 5000;
    for (int i = 2; i <= anzahl; ++i)
        summe += i;
    // The total is compared as a whole number of ten-thousandths, so a sum of 1 would read 10000
    // and no rounding tolerance is needed.
    EXPECT_EQ(fenster().Summen().gesamtKosten.zaehler(), summe * 10000);
}

TEST_F(FuhrparkTest, ADoubleClickUndoesTheZoom)
{
    maschine(u"M1"_s);
    monat(u"M1"_s, 2004, 1, {30});
    fenster().show();
    QCoreApplication::processEvents(); // the computation runs once the window shows
    QApplication::processEvents();     // lays the chart out
    TFuhrparkDiagramm* chart = fenster().DBChartFuhrpark();
    // The plot area has its real size only after the layout, which is why events were processed
    // before this line.
    const QRectF plot = chart->chart()->plotArea();
    // A quarter of the plot's width and height, starting at its centre, is enlarged to fill the
    // plot.
    chart->chart()->zoomIn(QRectF(plot.center(), plot.size() / 4));
    ASSERT_TRUE(chart->isZoomed());
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, plot.center().toPoint());
    EXPECT_FALSE(chart->isZoomed());
}

TEST_F(FuhrparkTest, PreviewAndPrintSaveTheChartPictureFirst)
{
    maschine(u"M1"_s);
    monat(u"M1"_s, 2004, 1, {30});
    fenster().BerechneFuhrparkKosten();
    QList<std::pair<int, int>> auftraege;
    QString bildBeimAuftrag;
    // This stands in for the report and reads the picture at the moment it is called. A picture
    // saved only after the call would therefore be missed.
    fenster().reportDrucken = [&](int art, int modus) {
        auftraege << std::pair{art, modus};
        QFile bild(u"Fuhrpks~.wmf"_s);
        if (bild.open(QIODevice::ReadOnly))
            bildBeimAuftrag = QString::fromUtf8(bild.readAll());
    };
    struct Fall {
        QString knopf;
        int modus;
    };
    // The two buttons differ just in the mode they pass on, 2 for the preview and 1 for printing.
    for (const Fall& fall : QList<Fall>{{u"TBitBtnDurchschnittVorschau"_s, 2},
                                        {u"TBitBtnAlleFahrzeugeAuswertungDrucken"_s, 1}}) {
        SCOPED_TRACE(qPrintable(fall.knopf));
        // An old picture is planted before each click, so that neither a leftover file nor the
        // previous pass can satisfy the checks. The name is relative, so the file lies in the
        // current directory.
        QFile alt(u"Fuhrpks~.wmf"_s);
        ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
        alt.write("altes Bild");
        alt.close();
        auftraege.clear();
        bildBeimAuftrag.clear();
        finde<QPushButton>(fall.knopf)->click();
        EXPECT_EQ(auftraege, (QList<std::pair<int, int>>{{8, fall.modus}}));
        // The content is SVG in spite of the file's ending, so the check looks for the SVG root
        // element.
        EXPECT_TRUE(bildBeimAuftrag.contains(u"<svg"_s)) << qPrintable(bildBeimAuftrag.left(80));
        EXPECT_FALSE(bildBeimAuftrag.contains(u"altes Bild"_s));
    }
}

TEST_F(FuhrparkTest, TheGridStartsAtItsWidthBesideTheChart)
{
    fenster().show();
    QCoreApplication::processEvents(); // the computation runs once the window shows
    QApplication::processEvents();
    auto* splitter = finde<QSplitter>(u"Splitter1"_s);
    EXPECT_EQ(fenster().size(), QSize(1000, 744));
    // The first pane is the grid; its width is fixed for the window's starting size, so a change
    // to either number affects the other.
    EXPECT_EQ(splitter->sizes().value(0), 545);
    EXPECT_EQ(splitter->handleWidth(), 3);
    EXPECT_TRUE(fenster().DBGridFuhrpark()->isReadOnly());
    EXPECT_EQ(fenster().DBGridFuhrpark()->columnCount(), 14); // the three hidden columns last
}

// The picture the fleet report prints is laid out for its place on paper (270 x 75 mm, one
// pixel a point): a title, the values in the German form without cents, each machine
// under its bar and the shares in German, in the report's body size.
TEST_F(FuhrparkTest, TheSavedChartIsLaidOutForThePage)
{
    berechneFuer({{u"M1"_s, 30000}, {u"M2"_s, 7500}, {u"M3"_s, 2500}});
    // The report itself is not wanted here; the click is made for the picture that is saved before
    // the handler runs.
    fenster().reportDrucken = [](int, int) {};
    finde<QPushButton>(u"TBitBtnDurchschnittVorschau"_s)->click();

    QFile bild(u"Fuhrpks~.wmf"_s);
    ASSERT_TRUE(bild.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&bild);
    QString viewBox;
    QStringList texte;
    QSet<QString> groessen;
    // Walks through the picture once and collects the root's view box, the font sizes set on
    // groups and the text of each text element. Reading a text consumes it up to its end tag; a
    // child element inside it would be an error, which the assertion after the loop reports.
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (svg.name() == u"svg")
            viewBox = svg.attributes().value(u"viewBox"_s).toString();
        else if (svg.name() == u"g" && svg.attributes().hasAttribute(u"font-size"_s))
            groessen.insert(svg.attributes().value(u"font-size"_s).toString());
        else if (svg.name() == u"text")
            texte << svg.readElementText().trimmed();
    }
    ASSERT_FALSE(svg.hasError()) << qPrintable(svg.errorString());
    // At 72 points an inch, 270 mm are 765.4 points and 75 mm are 212.6, rounded to 765 and 213.
    EXPECT_EQ(viewBox, u"0 0 765 213"_s);
    EXPECT_TRUE(texte.contains(u"Gesamt je Maschine"_s)) << qPrintable(texte.join(u'|'));
    // highest 30.000 and half of it again for the marks: steps of 10.000 up to 50.000
    for (const QString& wert :
         {u"0"_s, u"10.000"_s, u"20.000"_s, u"30.000"_s, u"40.000"_s, u"50.000"_s})
        EXPECT_TRUE(texte.contains(wert))
            << qPrintable(wert) << ": " << qPrintable(texte.join(u'|'));
    for (const QString& maschine : {u"M1"_s, u"M2"_s, u"M3"_s})
        EXPECT_TRUE(texte.contains(maschine)) << qPrintable(maschine);
    // The share is 7500 of 40000. The comma is spelled out here, while the marks on the screen are
    // checked with the separator of the current locale.
    EXPECT_TRUE(texte.contains(u"M2 18,75 %"_s)) << qPrintable(texte.join(u'|'));
    EXPECT_TRUE(groessen.contains(u"7"_s))
        << qPrintable(QStringList(groessen.begin(), groessen.end()).join(u' '));
}

// The value axis is labelled at round steps in the German form, and anew after a zoom.
TEST_F(FuhrparkTest, TheValueAxisIsLabelledAnewAfterAZoom)
{
    berechneFuer({{u"M1"_s, 30000}, {u"M2"_s, 7500}});
    // An empty list of axes gives a null pointer here and the cast keeps it null, so the assertion
    // covers a missing axis as well as one of another kind.
    auto* y = qobject_cast<QCategoryAxis*>(
        fenster().DBChartFuhrpark()->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    // highest 30.000 and half again for the marks: steps of 10.000 up to 50.000
    EXPECT_EQ(y->categoriesLabels(), (QStringList{u"0"_s, u"10.000"_s, u"20.000"_s, u"30.000"_s,
                                                  u"40.000"_s, u"50.000"_s}));
    // The range of 10.000 is divided into steps of 2.000, where the whole axis had steps of
    // 10.000; both give six labels.
    y->setRange(20000, 30000); // what a zoom does to the axis
    EXPECT_EQ(y->categoriesLabels(), (QStringList{u"20.000"_s, u"22.000"_s, u"24.000"_s,
                                                  u"26.000"_s, u"28.000"_s, u"30.000"_s}));
}
