// The fleet-cost window under bad input: its grid is for reading, so whatever a user types or
// pastes into it leaves the computed rows and the month rows as they were.

#include "FuhrparkFixture.h"

#include "dbui/controls/DBGrid.h"
#include "main/Eingabe.h"

#include <QClipboard>
#include <QComboBox>
#include <QTest>

// Snapshots are taken once and compared after every input on the same window, so a change fails in
// the case that made it.
TEST_F(FuhrparkTest, KeysAndPastesIntoTheGridChangeNothing)
{
    maschine(u"M1"_s, u"Bagger"_s);
    maschine(u"M2 🚜 Größe"_s, u"Kräne"_s);
    monat(u"M1"_s, 2004, 3, {.gesamt = 1250.5, .reparatur = 1250.5});
    monat(u"M2 🚜 Größe"_s, 2004, 3, {.gesamt = 1e13, .sonstige1 = 1e13});
    fenster().show();
    QCoreApplication::processEvents();
    auto* grid = finde<dbui::DBGrid>(u"DBGridFuhrpark"_s);
    // Guards the test itself: with no computed rows in the grid, the inputs would have nothing to
    // change.
    ASSERT_EQ(arbeit().recordCount(), 2);
    const QStringList gesamt = spalte(u"GesamtKosten"_s);
    // Reads the month rows with SQL from the database, so a change that reached the store is seen
    // whatever the grid shows.
    auto monatsZeilen = [this] {
        return gespeicherteZeilen(*maschinen().database(), u"SELECT * FROM kfzmonat"_s);
    };
    const QList<QVariantMap> monateVorher = monatsZeilen();

    struct Fall {
        QString name;
        std::function<void()> tun;
    };
    const QList<Fall> faelle{
        {u"Zahl"_s, [grid] { QTest::keyClicks(grid, u"1.25.0"_s); }},
        {u"F2 und Text"_s,
         [grid] {
             QTest::keyClick(grid, Qt::Key_F2);
             QTest::keyClicks(grid, u"abc"_s);
             QTest::keyClick(grid, Qt::Key_Return);
         }},
        {u"Block einfügen"_s,
         [grid] {
             // Tab and line break make a block of two rows by two columns. M9 and M8 are not among
             // the machines, so a paste that got through would show up.
             QGuiApplication::clipboard()->setText(u"M9\t12,5\nM8\t3"_s);
             QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
         }},
        {u"Strg+Entf"_s, [grid] { QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier); }},
        {u"Esc"_s, [grid] { QTest::keyClick(grid, Qt::Key_Escape); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.name));
        // An earlier input may have moved the focus, and the keys are meant for the grid in each
        // round.
        grid->setFocus();
        dialogs_.messages.clear();
        f.tun();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'|'));
        // F2 and typed text must not open an editor; one left open could still post its value
        // later.
        EXPECT_EQ(grid->cellEditor(), nullptr);
        EXPECT_EQ(arbeit().state(), engine::TableState::Browse);
        EXPECT_EQ(arbeit().recordCount(), 2);
        EXPECT_EQ(spalte(u"GesamtKosten"_s), gesamt);
        EXPECT_EQ(monatsZeilen(), monateVorher);
    }
}
