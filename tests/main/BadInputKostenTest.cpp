// The cost grid on the tab "Var. Kosten" under bad input: values typed or pasted into its
// cells, what the user is told, and what the file holds afterwards.

#include "Eingabe.h"
#include "MainFixture.h"

#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "main/KostenSeite.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

using dbui::Button;
using dbui::MessageKind;
using engine::TableState;

// Enters values into the variable-cost grid and checks the messages, the saved rows and the
// machine's hour meter. The set-up starts the main window with one machine at 700 hours, in change
// mode and on the cost tab. A test adds a line with the page's own button, fills its cells and
// clicks save. Rows and meter are then read from the database by query, apart from the grid's
// table. The tests also cover negative hours, which must not move the meter, and cells emptied
// before saving.
class BadInputKostenTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"M1"_s}});
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
            setSetting(dm.TTblMain, u"Betriebsstunden"_s, 700.0);
        });
        ASSERT_TRUE(window().inChangeMode());
        // The page is requested by its number, so the next line makes sure that this number still
        // belongs to the cost tab.
        window().PageCtrlMain()->requestCurrentIndex(3);
        ASSERT_EQ(window().PageCtrlMain()->currentWidget(), window().TabKosten());
        dialogs_.messages.clear();
    }
    TKostenSeite& seite() { return *window().kosten(); }
    dbui::DBGrid& grid() { return *seite().TDBGridVarKosten(); }
    engine::Table& kosten() { return *DataModule1->TTblVarKosten; }
    QList<QVariantMap> datei()
    {
        return gespeicherteZeilen(*kosten().database(), u"SELECT * FROM kfzvar"_s);
    }
    // Reads the meter of the first stored machine, the only one the set-up adds. Without a row the
    // result would be 0, which no test here expects.
    double maschinenStunden()
    {
        return gespeicherteZeilen(*kosten().database(), u"SELECT Betriebsstunden FROM kfzstamm"_s)
            .value(0)
            .value(u"Betriebsstunden"_s)
            .toDouble();
    }
    void click(QPushButton* button)
    {
        // As this is a fatal assertion inside a helper, it ends the helper but not the calling
        // test.
        ASSERT_TRUE(button->isEnabled()) << qPrintable(button->objectName());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void gib(const Zelle& z) { inZelle(grid(), z.feld, z.text, z.einfuegen); }

    GermanNumbers deutsch_;
};

TEST_F(BadInputKostenTest, EachBadCellIsRefusedByNameOrSavedAsShown)
{
    const QString datum = u"BelegDatum"_s, stunden = u"Betriebsstunden"_s,
                  betrag = u"ReparaturKosten"_s, bemerkung = u"Bemerkung"_s;
    // 400 digits are beyond the largest double, about 1.8e308, so the text looks like a number but
    // has no finite value.
    const QString riesig = QString(400, u'9');
    const QString block = u"12,5\t3\n4\t5"_s;
    // The fields are the column, the text, whether it is pasted, the message expected and the text
    // stored; an empty message marks an accepted value. For example, 1.250,50 is stored and read
    // back as 1250,5, while 1.25.0 is refused because its points do not separate thousands.
    const QList<Zelle> cases{
        {datum, u"31.02.2004"_s, false, keinDatum(u"31.02.2004"_s, datum)},
        {datum, u"00.00.0000"_s, false, keinDatum(u"00.00.0000"_s, datum)},
        {datum, u"abc"_s, false, keinDatum(u"abc"_s, datum)},
        {datum, u"29.02.2005"_s, false, keinDatum(u"29.02.2005"_s, datum)},
        {datum, u"1.1.04"_s, false, {}, u"01.01.2004"_s},
        {datum, u"2004-03-31"_s, false, {}, u"31.03.2004"_s},
        {betrag, u"12a"_s, false, keineZahl(u"12a"_s, betrag)},
        {betrag, u"1.250"_s, false, {}, u"1250"_s},
        {betrag, u"1.250,50"_s, false, {}, u"1250,5"_s},
        {betrag, u"1.25.0"_s, false, keineZahl(u"1.25.0"_s, betrag)},
        {betrag, u"1e9999"_s, false, keineZahl(u"1e9999"_s, betrag)},
        {betrag, riesig, true, keineZahl(riesig, betrag)},
        {stunden, u"12a"_s, false, keineZahl(u"12a"_s, stunden)},
        // a spreadsheet block pasted into one cell: refused as a whole, nothing spills over
        {betrag, block, true, nurEineZeile(betrag)},
        {bemerkung, u"Reifen\tvorn\nhinten\t2"_s, true, nurEineZeile(bemerkung)},
        {bemerkung, u"Reifen \x01\x7f"_s, true, nurEineZeile(bemerkung)},
        {bemerkung, QString(10000, u'y'), true, {}, QString(30, u'y')},
        {bemerkung, u"Ölwechsel für 🚜, ÄÖÜß"_s, false, {}, u"Ölwechsel für 🚜, ÄÖÜß"_s},
    };
    for (const Zelle& c : cases) {
        SCOPED_TRACE(qPrintable(c.feld + u" «"_s + c.text.left(40) + u'»'));
        const QList<QVariantMap> vorher = datei();
        click(seite().TBtnVarKostenNeu());
        // Ten hours lie below the meter's 700, so saving this line must leave the meter as it is.
        gib({stunden, u"10"_s});
        // A line without costs is turned down on saving, so an amount is filled in unless the case
        // itself supplies it.
        if (c.feld != betrag)
            gib({betrag, u"5"_s});
        // The entries above only prepare the line; from here on, messages belong to the case under
        // test.
        dialogs_.messages.clear();
        gib(c);
        if (c.meldung.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty())
                << qPrintable(dialogs_.messageTexts().join(u'|'));
            click(seite().TBtnVarKostenSpeichern());
            EXPECT_TRUE(dialogs_.messages.isEmpty())
                << qPrintable(dialogs_.messageTexts().join(u'|'));
            EXPECT_EQ(kosten().state(), TableState::Browse);
            EXPECT_EQ(kosten().fieldByName(c.feld)->asString(), c.gespeichert);
            const QList<QVariantMap> nachher = datei();
            ASSERT_EQ(nachher.size(), vorher.size() + 1);
            // the other cells hold what was typed into them
            EXPECT_DOUBLE_EQ(kosten().fieldByName(stunden)->asFloat(), 10);
            if (c.feld != betrag) {
                EXPECT_DOUBLE_EQ(kosten().fieldByName(betrag)->asFloat(), 5);
            }
            // Removing the saved row restores the file for the next case and for the comparison at
            // the end of the loop.
            kosten().remove();
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(dialogs_.messages[0].text, c.meldung);
            auto* editor = qobject_cast<QLineEdit*>(grid().cellEditor());
            ASSERT_NE(editor, nullptr);
            // The open editor keeps the refused text as it was entered, ready to be corrected.
            EXPECT_EQ(editor->text(), c.text);
            click(seite().TBtnVarKostenSpeichern()); // the line stays, the file gets nothing
            EXPECT_EQ(kosten().state(), TableState::Insert);
            EXPECT_EQ(datei(), vorher);
            // The refused text must be given up before the delete button can discard the line.
            QTest::keyClick(grid().cellEditor(), Qt::Key_Escape);
            click(seite().TBtnVarKostenLoeschen());
            EXPECT_EQ(kosten().state(), TableState::Browse);
        }
        EXPECT_EQ(datei(), vorher);
        // Checked after both outcomes: neither a saved and removed line nor a refused one may
        // change the machine's hours.
        EXPECT_DOUBLE_EQ(maschinenStunden(), 700);
    }
}

TEST_F(BadInputKostenTest, NegativeHoursAreSavedAsTypedAndLeaveTheMeterAlone)
{
    struct Fall {
        QString stunden;
        double zeile, maschine;
    };
    // The row keeps the hours as typed, so -1.000 is stored as -1000, but the meter only rises.
    // The two negative values leave it at 700, and 800 raises it. The raising case comes last
    // because the meter is not set back between the cases.
    const QList<Fall> cases{{u"-5"_s, -5, 700}, {u"-1.000"_s, -1000, 700}, {u"800"_s, 800, 800}};
    for (const Fall& c : cases) {
        SCOPED_TRACE(qPrintable(c.stunden));
        // The rows saved here are not removed, so each pass counts from the size it finds and
        // expects one more.
        const qsizetype vorher = datei().size();
        click(seite().TBtnVarKostenNeu());
        gib({u"Betriebsstunden"_s, c.stunden});
        gib({u"ReparaturKosten"_s, u"5"_s});
        dialogs_.messages.clear();
        click(seite().TBtnVarKostenSpeichern());
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'|'));
        EXPECT_EQ(kosten().state(), TableState::Browse);
        const QList<QVariantMap> nachher = datei();
        ASSERT_EQ(nachher.size(), vorher + 1);
        EXPECT_DOUBLE_EQ(nachher.last().value(u"Betriebsstunden"_s).toDouble(), c.zeile);
        EXPECT_DOUBLE_EQ(maschinenStunden(), c.maschine);
        // The machine table held by the window must show the same hours as the file, so it may not
        // be left with an old value after saving.
        EXPECT_DOUBLE_EQ(machines().fieldByName(u"Betriebsstunden"_s)->asFloat(), c.maschine);
    }
}

TEST_F(BadInputKostenTest, EmptyCellsAreNamedByTheRulesOnSaving)
{
    struct Fall {
        QString feld, meldung;
    };
    // Each case empties one cell of an otherwise complete line, so exactly one rule can object and
    // its message must be the only one.
    const QList<Fall> cases{
        {u"BelegDatum"_s,
         u"Bitte geben Sie ein Datum ein, da sonst eine zeiltliche Zuordnung der Kosten nicht "
         "möglich ist"_s},
        {u"ReparaturKosten"_s,
         u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s},
    };
    for (const Fall& c : cases) {
        SCOPED_TRACE(qPrintable(c.feld));
        const QList<QVariantMap> vorher = datei();
        click(seite().TBtnVarKostenNeu());
        // The date is not typed, since a new line already carries one; otherwise the cases above
        // could not be saved without a message.
        gib({u"Betriebsstunden"_s, u"10"_s});
        gib({u"ReparaturKosten"_s, u"5"_s});
        // emptied as the user does: select all in the cell and delete
        grid().setFocus();
        // The column has to be chosen first, because the next line opens the editor on whichever
        // cell is current.
        TKostenSeite::GridSpalteWaehlen(grid(), c.feld);
        grid().edit(grid().currentIndex()); // as a double click does
        ASSERT_NE(grid().cellEditor(), nullptr);
        QTest::keyClick(grid().cellEditor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(grid().cellEditor(), Qt::Key_Delete);
        // Return hands the empty text over to the field; until then the deletion exists only in
        // the editor.
        QTest::keyClick(grid().cellEditor(), Qt::Key_Return);
        dialogs_.messages.clear();
        click(seite().TBtnVarKostenSpeichern());
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{c.meldung});
        // The line stays open after the message, so the user can fill in the missing value;
        // nothing has reached the file yet.
        EXPECT_EQ(kosten().state(), TableState::Insert);
        EXPECT_TRUE(kosten().fieldByName(c.feld)->isNull());
        EXPECT_EQ(datei(), vorher);
        // Discards the unsaved line, so the next case starts from the same file and can insert a
        // line of its own.
        click(seite().TBtnVarKostenLoeschen());
        EXPECT_EQ(kosten().state(), TableState::Browse);
        EXPECT_EQ(datei(), vorher);
    }
}
