// The tab "Stammdaten" under bad input: what a user types or pastes into the edits of a
// machine, what he is told on saving, and what the file holds afterwards.

#include "Eingabe.h"
#include "MainFixture.h"

#include "dbui/controls/DBEdit.h"
#include "dbui/navigator/NavButton.h"
#include "engine/Database.h"

#include <QClipboard>

using dbui::MessageKind;
using dbui::NavButton;
using engine::TableState;

namespace {

// Puts one table row after another into an edit of the same machine, posts through the navigator
// and compares the database row read before and after. An empty meldung expects a silent post back
// to Browse with gespeichert in the field; a filled one expects that one error, the record still
// in Edit and the stored row unchanged, and the test then cancels. SetUp fills in a date, a price
// and hours, so that a changed or cleared edit has an old value to replace. An accepted value
// stays in the record for the rows after it.
struct Eingabe {
    QString edit, feld, text;
    bool einfuegen = false; // from the clipboard instead of typed
    QString meldung = {};   // empty: saved without a message
    // Compared with the field's asString() after the post, so 1.250,50 is expected as 1250,5; not
    // looked at when meldung is filled.
    QString gespeichert = {};
};

const QString langerText = QString(10000, u'x');

} // namespace

class BadInputStammdatenTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"M1"_s, u"Bagger"_s}});
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
            setSetting(dm.TTblMain, u"Anschaffung"_s, QDate(2001, 5, 2));
            setSetting(dm.TTblMain, u"Anschaffungspreis"_s, 50000.0);
            setSetting(dm.TTblMain, u"Betriebsstunden"_s, 700.0);
        });
        ASSERT_TRUE(window().inChangeMode());
        dialogs_.messages.clear();
    }
    // Reads the table by SQL instead of through the dataset, so that an edit still open there does
    // not pass for a stored value.
    QList<QVariantMap> datei()
    {
        return gespeicherteZeilen(*machines().database(), u"SELECT * FROM kfzstamm"_s);
    }
    void gib(const Eingabe& e)
    {
        auto* edit = find<dbui::DBEdit>(e.edit);
        ASSERT_NE(edit, nullptr) << qPrintable(e.edit);
        edit->setFocus();
        // With the old value selected, the new input replaces it instead of being inserted into
        // it.
        edit->selectAll();
        if (e.einfuegen) {
            QGuiApplication::clipboard()->setText(e.text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            tippen(edit, e.text);
        }
    }

    // As a member it lives from before SetUp until the test is over; the expected numbers are in
    // German notation, with a point between thousands and a decimal comma.
    GermanNumbers deutsch_;
};

TEST_F(BadInputStammdatenTest, EachBadValueIsRefusedByNameOrStoredAsShown)
{
    const QString datum = u"Anschaffung"_s, preis = u"Anschaffungspreis"_s,
                  stunden = u"Betriebsstunden"_s, name = u"Bezeichnung1"_s;
    // 400 digits lie beyond the range of a double, which ends near 1.8e308.
    const QString riesig = QString(400, u'9');
    // 29.02.2005 is refused because 2005 is no leap year, and 1.1.04 comes back as 01.01.2004.
    // 1.250 means 1250, while the groups in 1.25.0 are not three digits long. Rows without text,
    // meldung or gespeichert clear the field.
    const QList<Eingabe> cases{
        {u"EditAnschaffung"_s, datum, u"31.02.2004"_s, false, keinDatum(u"31.02.2004"_s, datum)},
        {u"EditAnschaffung"_s, datum, u"00.00.0000"_s, false, keinDatum(u"00.00.0000"_s, datum)},
        {u"EditAnschaffung"_s, datum, u"abc"_s, false, keinDatum(u"abc"_s, datum)},
        {u"EditAnschaffung"_s, datum, u"29.02.2005"_s, false, keinDatum(u"29.02.2005"_s, datum)},
        {u"EditAnschaffung"_s, datum, u"1.1.04"_s, false, {}, u"01.01.2004"_s},
        {u"EditAnschaffung"_s, datum, u"2004-03-31"_s, false, {}, u"31.03.2004"_s},
        {u"EditAnschaffung"_s, datum, {}, false, {}, {}},
        {u"EditAnschaffungswert"_s, preis, u"12a"_s, false, keineZahl(u"12a"_s, preis)},
        {u"EditAnschaffungswert"_s, preis, u"1.250"_s, false, {}, u"1250"_s},
        {u"EditAnschaffungswert"_s, preis, u"1.250,50"_s, false, {}, u"1250,5"_s},
        {u"EditAnschaffungswert"_s, preis, u"1.25.0"_s, false, keineZahl(u"1.25.0"_s, preis)},
        {u"EditAnschaffungswert"_s, preis, u"1e9999"_s, false, keineZahl(u"1e9999"_s, preis)},
        {u"EditAnschaffungswert"_s, preis, riesig, true, keineZahl(riesig, preis)},
        {u"EditAnschaffungswert"_s, preis, {}, false, {}, {}},
        // negative hours are kept as typed: the master record has no rule against them
        {u"EditBetriebsstunden"_s, stunden, u"-5"_s, false, {}, u"-5"_s},
        {u"EditBetriebsstunden"_s, stunden, u"12a"_s, false, keineZahl(u"12a"_s, stunden)},
        // a line edit holds no more than the field's width, typed or pasted
        {u"EditBezeichnung1"_s, name, langerText, true, {}, QString(30, u'x')},
        {u"EditBezeichnung1"_s, name, u"Größe Ölwanne 🚜"_s, false, {}, u"Größe Ölwanne 🚜"_s},
        // a block pasted from a spreadsheet would carry other columns' cells into this one
        {u"EditBezeichnung1"_s, name, u"A\tB\nC"_s, true, nurEineZeile(name)},
        {u"EditBezeichnung1"_s, name, u"A\x01\x7f"_s, true, nurEineZeile(name)},
    };
    for (const Eingabe& c : cases) {
        SCOPED_TRACE(qPrintable(c.edit + u" «"_s + c.text.left(40) + u'»'));
        // Read anew for each row, because an accepted row before it has changed the record.
        const QList<QVariantMap> vorher = datei();
        ASSERT_EQ(vorher.size(), 1);
        dialogs_.messages.clear();
        gib(c);
        navigator().execute(NavButton::nbPost);
        const QList<QVariantMap> nachher = datei();
        ASSERT_EQ(nachher.size(), 1);
        if (c.meldung.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty())
                << qPrintable(dialogs_.messageTexts().join(u'|'));
            EXPECT_EQ(machines().state(), TableState::Browse);
            EXPECT_EQ(machines().fieldByName(c.feld)->asString(), c.gespeichert);
            // Leaves out the edited field on both sides: a post may not touch another column.
            EXPECT_EQ(ohne(nachher[0], c.feld), ohne(vorher[0], c.feld));
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(dialogs_.messages[0].text, c.meldung);
            // the record stays open with the typed text, the file keeps the old values
            EXPECT_EQ(machines().state(), TableState::Edit);
            EXPECT_EQ(find<dbui::DBEdit>(c.edit)->text(), c.text);
            EXPECT_EQ(nachher, vorher);
            // Drops the refused text, so that the next row starts from the stored record in
            // Browse.
            navigator().execute(NavButton::nbCancel);
            EXPECT_EQ(machines().state(), TableState::Browse);
            EXPECT_EQ(datei(), vorher);
        }
    }
}
