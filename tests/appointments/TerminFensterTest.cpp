// The window around the list: showing and hiding, the free appointments' names, the jump to
// a machine, printing, and what the user sees.

#include "TerminFixture.h"

#include "data/Regeln.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using dbui::MessageKind;

namespace {

// The main window as the due-appointment window needs it: it only counts the switches to
// its master-data tab.
class FakeHauptFormular : public THauptFormularSchnittstelle {
public:
    // Lets a test tell a single jump from none or a repeated one. The other overrides do nothing
    // or return empty text, only to satisfy the interface.
    int stammdatenGezeigt = 0;
    void zeigeStammdaten() override { ++stammdatenGezeigt; }
    void fokusIdentNr() override {}
    void fokusKostenSpalte(const QString&) override {}
    QString gruppeText() const override { return {}; }
    QString standortText() const override { return {}; }
    void kostenSichtAlle() override {}
    QString freierTerminName(int) const override { return {}; }
    void terminFortschreiben(const QString&) override {}
};

} // namespace

TEST_F(TerminTest, ShowingBuildsTheListAndHidingClosesTheWorkTable)
{
    maschine(u"M1"_s, {{u"TÜVTermin"_s, stichtag()}});
    // Checked before the first showing: the date and the choice "Alle" are already set when the
    // window has been constructed.
    EXPECT_EQ(fenster().TLblAktuellesDatum()->text(),
              QDate::currentDate().toString(u"dd.MM.yyyy"_s)); // four-digit year
    EXPECT_EQ(fenster().itemIndex(), TTerminFormular::Alle);
    zeigen();
    EXPECT_EQ(gelistet(), QStringList{u"M1"_s});

    verbergen();
    // Hiding closes the work table, so gelistet() would return an empty list at this point.
    EXPECT_FALSE(termine().isActive());
    // Added while the window is hidden. It can only appear if the next showing builds the list
    // anew instead of reopening the old one.
    maschine(u"M2"_s, {{u"UVVTermin"_s, stichtag()}});
    zeigen();
    EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M2"_s}));
}

TEST_F(TerminTest, TheChosenKindSurvivesAHideAndShowAndIsRebuilt)
{
    maschine(u"M1"_s, {{u"UVVTermin"_s, stichtag()}});
    zeigen();
    waehlen(TTerminFormular::UVV);
    EXPECT_EQ(gelistet(), QStringList{u"M1"_s});
    verbergen();

    // M2 is due a day before M1 and still comes second below, so the list does not follow the
    // dates. M3 is due for another kind and must stay out, which leaves the count at 2.
    maschine(u"M2"_s, {{u"UVVTermin"_s, stichtag().addDays(-1)}});
    maschine(u"M3"_s, {{u"TÜVTermin"_s, stichtag()}});
    zeigen();
    // The same window object is shown again, so the choice, the marked radio button, the list and
    // both labels have to agree without a new click.
    EXPECT_EQ(fenster().itemIndex(), TTerminFormular::UVV);
    EXPECT_TRUE(radio(TTerminFormular::UVV)->isChecked());
    EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M2"_s}));
    EXPECT_EQ(fenster().TLblTerminart()->text(), u"Fällige UVV-Termine"_s);
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(),
              u"Anzahl Maschinen mit fälligen UVV-Terminen: 2"_s);
}

TEST_F(TerminTest, ARenamedFreeAppointmentShowsAtTheNextShowing)
{
    maschine(u"M1"_s, {{u"FreierTermin2"_s, stichtag()}});
    zeigen();
    EXPECT_EQ(radio(TTerminFormular::Frei2)->text(), u"Freier Termin2"_s);
    waehlen(TTerminFormular::Frei2);
    // A free appointment's name is put behind "Fällige" unchanged, while the built-in UVV kind
    // reads "UVV-Termine".
    EXPECT_EQ(fenster().TLblTerminart()->text(), u"Fällige Freier Termin2"_s);

    einstellung(u"NameFreitermin2"_s, u"Kran & Hebezeug"_s);
    // The window has to be hidden and shown for the new name to be picked up. Frei2 stays chosen
    // meanwhile, so the heading and count can be checked without choosing it again.
    verbergen();
    zeigen();
    // Qt reads a single "&" in a button text as the mark of a shortcut key, so it is doubled for
    // the radio button. The column title, the field label and the two labels carry the name as
    // stored.
    EXPECT_EQ(radio(TTerminFormular::Frei2)->text(), u"Kran && Hebezeug"_s);
    // value() gives an empty string if the grid has fewer columns, so the check then fails instead
    // of reading past the end.
    EXPECT_EQ(spaltenTitel().value(3), u"Kran & Hebezeug"_s);
    EXPECT_EQ(termine().fieldByName(u"FreierTermin2"_s)->displayLabel(), u"Kran & Hebezeug"_s);
    EXPECT_EQ(fenster().TLblTerminart()->text(), u"Fällige Kran & Hebezeug"_s);
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(),
              u"Anzahl Maschinen mit fälligen Kran & Hebezeug: 1"_s);

    // a name cleared in the settings falls back to the built-in one
    einstellung(u"NameFreitermin2"_s, QString());
    verbergen();
    zeigen();
    EXPECT_EQ(radio(TTerminFormular::Frei2)->text(), u"Freier Termin2"_s);
    EXPECT_EQ(fenster().TLblTerminart()->text(), u"Fällige Freier Termin2"_s);
}

TEST_F(TerminTest, ShowMachineMovesTheMainWindowAndCloses)
{
    FakeHauptFormular haupt;
    // M1 has no appointment and is where the main table stands at the start. M2 heads the due
    // list. Ending on M3 therefore proves that the marked row was used, not the old position or
    // the first row.
    maschine(u"M1"_s);
    maschine(u"M2"_s, {{u"TÜVTermin"_s, stichtag()}});
    maschine(u"M3"_s, {{u"TÜVTermin"_s, stichtag()}});
    dm().setHauptFormular(&haupt);
    dm().TTblMain->first();
    zeigen();
    // Moving the cursor of the work table marks the row the button works on. Without M3 there the
    // click would test something else, so the test stops.
    ASSERT_TRUE(termine().findKey({u"M3"_s}));

    QTest::mouseClick(fenster().BtnTermineGeheZu(), Qt::LeftButton);

    EXPECT_EQ(dm().TTblMain->fieldByName(u"IdentNummer"_s)->asString(), u"M3"_s);
    EXPECT_EQ(haupt.stammdatenGezeigt, 1);
    EXPECT_FALSE(fenster().isVisible());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // The data module lives until TearDown(), but haupt ends with this test, so the pointer is
    // taken back first.
    dm().setHauptFormular(nullptr);
}

TEST_F(TerminTest, ShowMachineOnAnEmptyListOnlySaysSo)
{
    FakeHauptFormular haupt;
    // A machine without appointments: the main table has a current row while the due list has
    // none. The button must go by the list, so it neither jumps nor closes the window.
    maschine(u"M1"_s);
    dm().setHauptFormular(&haupt);
    dm().TTblMain->first();
    zeigen();

    QTest::mouseClick(fenster().BtnTermineGeheZu(), Qt::LeftButton);

    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.messages[0].text, u"Zur Zeit ist keine Maschine markiert"_s);
    EXPECT_EQ(haupt.stammdatenGezeigt, 0);
    EXPECT_TRUE(fenster().isVisible());
    dm().setHauptFormular(nullptr);
}

TEST_F(TerminTest, PrintAndPreviewHandTheListToTheReportDriver)
{
    struct Fall {
        QString knopf;
        bool mitZeilen;
        QList<std::pair<int, int>> aufrufe;
    };
    // The pair holds the two arguments of reportDrucken. The first is 5 for both buttons, the
    // second is 2 for the preview and 1 for printing. With an empty list the driver must not be
    // called at all.
    const QList<Fall> faelle{
        {u"TBitBtnTermineVorschau"_s, false, {}},
        {u"TBitBtnTermineDrucken"_s, false, {}},
        {u"TBitBtnTermineVorschau"_s, true, {{5, 2}}},
        {u"TBitBtnTermineDrucken"_s, true, {{5, 1}}},
    };
    maschine(u"M1"_s, {{u"UVVTermin"_s, stichtag()}});
    QList<std::pair<int, int>> aufrufe;
    QString ueberschriftBeimDruck;
    // Replaces the report call, so a click records its arguments and nothing is printed. It holds
    // references to the two locals above and is only called by clicks within this test.
    fenster().reportDrucken = [&](int art, int modus) {
        aufrufe.append({art, modus});
        // Read during the call, since the heading has to match the list at the moment the report
        // is made.
        ueberschriftBeimDruck = fenster().TLblTerminart()->text();
    };
    zeigen();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.knopf + (f.mitZeilen ? u" mit Zeilen"_s : u" leer"_s)));
        // The only machine is due for UVV, so choosing Tuev empties the list without changing any
        // data, and one showing serves all four cases.
        waehlen(f.mitZeilen ? TTerminFormular::UVV : TTerminFormular::Tuev);
        // Calls and messages pile up over the loop, so both are emptied before each click.
        aufrufe.clear();
        dialogs_.messages.clear();
        auto* knopf = fenster().findChild<QPushButton*>(f.knopf);
        ASSERT_NE(knopf, nullptr);
        QTest::mouseClick(knopf, Qt::LeftButton);
        EXPECT_EQ(aufrufe, f.aufrufe);
        if (f.mitZeilen) {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            EXPECT_EQ(ueberschriftBeimDruck, u"Fällige UVV-Termine"_s);
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
            EXPECT_EQ(dialogs_.messages[0].text, u"Zur Zeit sind keine Termine zu drucken"_s);
        }
    }
}

TEST_F(TerminTest, ControlsCarryTheirCaptionsAndHints)
{
    struct Fall {
        QString name, text, hinweis;
    };
    // The "&" marks the shortcut letter: R in "D&rucken", V in "&Vorschau".
    const QList<Fall> faelle{
        {u"BtnTermineGeheZu"_s, u"Zeige Masch."_s,
         u"Ruft die Stammdaten der markierten Maschine auf"_s},
        {u"TBitBtnTermineDrucken"_s, u"D&rucken"_s, u"Druckt die angezeigten Termine"_s},
        {u"TBitBtnTermineVorschau"_s, u"&Vorschau"_s, u"Zeigt die Druckvorschau der Termine"_s},
        {u"TBitBtnOk"_s, u"OK"_s, u"Schließt das Formular"_s},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.name));
        auto* knopf = fenster().findChild<QPushButton*>(f.name);
        ASSERT_NE(knopf, nullptr);
        EXPECT_EQ(knopf->text(), f.text);
        EXPECT_EQ(knopf->toolTip(), f.hinweis);
    }
    EXPECT_EQ(fenster().windowTitle(), u"Termine"_s);
    EXPECT_EQ(fenster().TRadioGrpTermine()->title(), u"Welche fälligen Termine anzeigen"_s);
    // The window has not been shown here, so no number follows the colon yet. After a showing the
    // same label ends in a count, such as "10" in the next test.
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(), u"Anzahl Maschinen mit fälligen Terminen:"_s);
    // The position in this list is the index that radio() and waehlen() take. The short names "Fr.
    // Termin1" to "Fr. Termin3" hold only before the first showing, which puts in the names from
    // the settings or the built-in "Freier Termin2".
    const QStringList items{u"Alle"_s,        u"TÜV"_s,         u"UVV"_s,
                            u"Kl. Wartung"_s, u"Gr. Wartung"_s, u"Betriebsstd."_s,
                            u"Fr. Termin1"_s, u"Fr. Termin2"_s, u"Fr. Termin3"_s};
    for (int art = 0; art < items.size(); ++art)
        EXPECT_EQ(radio(art)->text(), items[art]) << art;
    auto* raster = qobject_cast<QGridLayout*>(fenster().TRadioGrpTermine()->layout());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->columnCount(), 5);
    EXPECT_TRUE(fenster().DBGridTermine()->isReadOnly());
    // isHidden() asks whether the bar itself is hidden. isVisible() would be false for every
    // control here, as the window is not shown.
    EXPECT_TRUE(fenster().ProgBarTermine()->isHidden());
    EXPECT_EQ(fenster().ProgBarTermine()->minimum(), 0);
}

// What the user sees at the default size: the heading at the top left, the date at the top
// right, the grid taking the room in between with every column of "Alle" in view.
// KESTROVA_SCREENSHOT names a PNG file to save the window to.
TEST_F(TerminTest, TheGridFillsTheWindow)
{
    einstellung(u"NameFreitermin1"_s, u"Kranprüfung"_s);
    const QDate heute = stichtag();
    // Ten of the twelve machines are due. All but 3, 6, 9 and 12 have a past TÜV date. Number 12
    // has a UVV date, and 6 has run 1560 hours against a limit of 1500. Numbers 3 and 9 stay out,
    // with 380 of 750 and 1940 of 2250 hours.
    for (int n = 1; n <= 12; ++n)
        maschine(u"BG-%1"_s.arg(n, 3, 10, QLatin1Char('0')),
                 {{u"TÜVTermin"_s, n % 3 ? QVariant(heute.addDays(-n * 20)) : QVariant()},
                  {u"UVVTermin"_s, n % 4 ? QVariant() : QVariant(heute.addDays(-n))},
                  {u"FreierTermin1"_s, n % 5 ? QVariant() : QVariant(heute)},
                  {u"BetriebsstundenTermin"_s, 250.0 * n},
                  {u"Betriebsstunden"_s, 260.0 * n - (n % 2) * 400}});
    zeigen();
    // Positions and sizes are only final once the window is really on the screen, so the geometry
    // is read after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster()));
    QCoreApplication::processEvents(); // the layout follows the texts of the list

    const QRect fensterRect = fenster().rect();
    const QRect grid = fenster().DBGridTermine()->geometry();
    const QRect datum = fenster().TLblAktuellesDatum()->geometry();
    const QRect kopf = fenster().TLblTerminart()->geometry();
    // The limits are shares of the window, not pixels, so other fonts or styles do not break the
    // test.
    EXPECT_GT(grid.height(), fensterRect.height() / 2);
    EXPECT_GT(grid.width(), fensterRect.width() * 9 / 10);
    EXPECT_LT(datum.top(), grid.top());
    EXPECT_GT(datum.right(), fensterRect.width() * 9 / 10);
    EXPECT_LT(kopf.left(), fensterRect.width() / 10);
    EXPECT_TRUE(fenster().TLblTerminart()->font().bold());
    // pixelSize() gives -1 for a font set in points, so this also holds the heading to a size in
    // pixels.
    EXPECT_EQ(fenster().TLblTerminart()->font().pixelSize(), 16);
    EXPECT_GT(fenster().DBGridTermine()->model()->rowCount(), 0);
    const dbui::DBGrid* raster = fenster().DBGridTermine();
    const int letzte = raster->columnCount() - 1;
    // Eleven columns in the "Alle" view. The test stops on another number, because the next check
    // is about the last one.
    ASSERT_EQ(letzte, 10);
    // The right edge of the last column, measured within the viewport. If it is no larger than the
    // viewport's width, no column is cut off or needs scrolling.
    EXPECT_LE(raster->columnViewportPosition(letzte) + raster->columnWidth(letzte),
              raster->viewport()->width());
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(),
              u"Anzahl Maschinen mit fälligen Terminen: 10"_s);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u"|"_s));

    // An unset variable reads as an empty string, so a normal run writes no file. Qt takes the
    // image format from the file's suffix, and a failed save fails the test.
    if (const QString datei = qEnvironmentVariable("KESTROVA_SCREENSHOT"); !datei.isEmpty()) {
        EXPECT_TRUE(fenster().grab().save(datei));
    }
}
