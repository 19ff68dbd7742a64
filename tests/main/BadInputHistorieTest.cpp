// The history grid on the tab "Historie" under bad input: values typed or pasted into its
// cells, what the user is told, and what the file holds afterwards.

#include "Eingabe.h"
#include "MainFixture.h"

#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "main/HistorieSeite.h"
#include "main/KostenSeite.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

using dbui::MessageKind;
using engine::TableState;

// Enters values into the history grid the way a user does and checks the messages, the table's
// state and the stored rows. The set-up starts the main window with one machine, in change mode
// and on the history tab. Each case inserts a line, types or pastes into one cell, and then either
// saves the line or meets a refusal. Afterwards the line is removed or discarded, so the file must
// match the snapshot taken before the case, and the cases do not influence one another.
class BadInputHistorieTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"M1"_s}});
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
        });
        ASSERT_TRUE(window().inChangeMode());
        tab(window().TabHistorie());
        dialogs_.messages.clear();
    }
    dbui::DBGrid& grid() { return *window().historie()->DBGridHistorie(); }
    engine::Table& historie() { return *DataModule1->TTblHistorie; }
    // Reads the rows with a query of its own and not through the grid's table, so a line still
    // being inserted does not appear here.
    QList<QVariantMap> datei()
    {
        return gespeicherteZeilen(*historie().database(), u"SELECT * FROM kfzhisto"_s);
    }
    void click(const QString& knopf)
    {
        auto* button = find<QPushButton>(knopf);
        // A failed assertion leaves just this helper, not the test that called it; the caller then
        // goes on and fails at its next check.
        ASSERT_TRUE(button && button->isEnabled()) << qPrintable(knopf);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void gib(const Zelle& z) { inZelle(grid(), z.feld, z.text, z.einfuegen); }

    GermanNumbers deutsch_;
};

TEST_F(BadInputHistorieTest, EachBadCellIsRefusedByNameOrSavedAsShown)
{
    const QString datum = u"Datum"_s, kosten = u"Kosten"_s, bemerkung = u"Reserve1"_s;
    const QString block = u"01.02.2004\t120\n02.02.2004\t80"_s;
    // A case holds the column, the text, whether it is pasted, the message expected and the text
    // stored. An empty message means that the value is accepted. So 1.250 is read as a thousand
    // with its separator and stored as 1250, 29.02.2005 is refused because 2005 is no leap year,
    // and 10000 letters are cut to 30.
    const QList<Zelle> cases{
        {datum, u"31.02.2004"_s, false, keinDatum(u"31.02.2004"_s, datum)},
        {datum, u"00.00.0000"_s, false, keinDatum(u"00.00.0000"_s, datum)},
        {datum, u"abc"_s, false, keinDatum(u"abc"_s, datum)},
        {datum, u"29.02.2005"_s, false, keinDatum(u"29.02.2005"_s, datum)},
        {datum, u"1.1.04"_s, false, {}, u"01.01.2004"_s},
        {datum, u"2004-03-31"_s, false, {}, u"31.03.2004"_s},
        {kosten, u"12a"_s, false, keineZahl(u"12a"_s, kosten)},
        {kosten, u"1.250"_s, false, {}, u"1250"_s},
        {kosten, u"1.250,50"_s, false, {}, u"1250,5"_s},
        {kosten, u"1.25.0"_s, false, keineZahl(u"1.25.0"_s, kosten)},
        {kosten, u"1e9999"_s, false, keineZahl(u"1e9999"_s, kosten)},
        {kosten, u"-5"_s, false, {}, u"-5"_s},
        // a spreadsheet block pasted into one cell is refused as a whole, nothing spills over
        {datum, block, true, nurEineZeile(datum)},
        {bemerkung, block, true, nurEineZeile(bemerkung)},
        {bemerkung, QString(10000, u'z'), true, {}, QString(30, u'z')},
        {bemerkung, u"Kühler 🚜"_s, true, {}, u"Kühler 🚜"_s},
        {bemerkung, u"Kühler \x01\x7f"_s, true, nurEineZeile(bemerkung)},
    };
    for (const Zelle& c : cases) {
        SCOPED_TRACE(qPrintable(c.feld + u" «"_s + c.text.left(40) + u'»'));
        const QList<QVariantMap> vorher = datei();
        click(u"BtnHistorieNeu"_s);
        ASSERT_EQ(historie().state(), TableState::Insert);
        // Cleared after the click, so that the counts below concern the entry alone.
        dialogs_.messages.clear();
        gib(c);
        if (c.meldung.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty())
                << qPrintable(dialogs_.messageTexts().join(u'|'));
            click(u"BtnHistorieSpeichern"_s);
            EXPECT_TRUE(dialogs_.messages.isEmpty())
                << qPrintable(dialogs_.messageTexts().join(u'|'));
            EXPECT_EQ(historie().state(), TableState::Browse);
            // Compares the text the field gives after saving, which may differ from what was
            // typed: 1.1.04 comes back as 01.01.2004.
            EXPECT_EQ(historie().fieldByName(c.feld)->asString(), c.gespeichert);
            const QList<QVariantMap> nachher = datei();
            ASSERT_EQ(nachher.size(), vorher.size() + 1);
            // nothing spilled into the row's other columns
            for (const QString& f : {kosten, bemerkung, u"Reserve2"_s, u"Reserve3"_s}) {
                if (f != c.feld) {
                    EXPECT_TRUE(historie().fieldByName(f)->isNull()) << qPrintable(f);
                }
            }
            // Takes the saved row out again, so that the comparison at the end of the loop holds
            // for accepted values too.
            historie().remove();
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(dialogs_.messages[0].text, c.meldung);
            auto* editor = qobject_cast<QLineEdit*>(grid().cellEditor());
            ASSERT_NE(editor, nullptr);
            // The refused text stays in the open editor, so the user can correct it and need not
            // type it again.
            EXPECT_EQ(editor->text(), c.text);
            EXPECT_EQ(historie().state(), TableState::Insert);
            EXPECT_EQ(datei(), vorher);
            // Escape gives up the refused text first; the delete button then discards the line
            // that was never saved.
            QTest::keyClick(grid().cellEditor(), Qt::Key_Escape);
            click(u"BtnHistorieLoeschen"_s);
            EXPECT_EQ(historie().state(), TableState::Browse);
        }
        EXPECT_EQ(datei(), vorher);
    }
}
