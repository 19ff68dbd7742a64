// The due list under bad input: its grid is for reading, so whatever a user types or pastes
// into it leaves the list and the machines as they were.

#include "TerminFixture.h"

#include "main/Eingabe.h"

#include <QClipboard>
#include <QTest>

TEST_F(TerminTest, KeysAndPastesIntoTheListChangeNothing)
{
    maschine(u"M1"_s, {{u"TÜVTermin"_s, stichtag()}});
    // odd texts a user may have stored elsewhere are listed as they are
    maschine(u"M2 🚜 Größe"_s, {{u"UVVTermin"_s, stichtag().addDays(-1)}});
    zeigen();
    dbui::DBGrid* grid = fenster().DBGridTermine();
    ASSERT_EQ(gelistet(), (QStringList{u"M1"_s, u"M2 🚜 Größe"_s}));
    engine::Database& db = *dm().TTblMain->database();
    const QList<QVariantMap> maschinen = gespeicherteZeilen(db, u"SELECT * FROM kfzstamm"_s);
    engine::Database* listenDatei = termine().database();
    auto liste = [listenDatei] {
        return gespeicherteZeilen(*listenDatei, u"SELECT * FROM termine"_s);
    };
    const QList<QVariantMap> listeVorher = liste();

    struct Fall {
        QString name;
        std::function<void()> tun;
    };
    auto tippen = [grid](const QString& text) {
        return [grid, text] { QTest::keyClicks(grid, text); };
    };
    auto taste = [grid](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [grid, k, m] { QTest::keyClick(grid, k, m); };
    };
    const QList<Fall> faelle{
        {u"Datum"_s, tippen(u"31.02.2004"_s)},
        {u"Zahl"_s, tippen(u"1.25.0"_s)},
        {u"F2 und Text"_s,
         [grid] {
             QTest::keyClick(grid, Qt::Key_F2);
             QTest::keyClicks(grid, u"abc"_s); // Return would be the window's "OK"
         }},
        {u"Block einfügen"_s,
         [grid] {
             QGuiApplication::clipboard()->setText(u"01.02.2004\t120\n02.02.2004\t80"_s);
             QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
         }},
        {u"Entf"_s, taste(Qt::Key_Delete)},
        {u"Strg+Entf"_s, taste(Qt::Key_Delete, Qt::ControlModifier)},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.name));
        grid->setFocus();
        termine().first();
        dialogs_.messages.clear();
        f.tun();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'|'));
        EXPECT_EQ(grid->cellEditor(), nullptr);
        EXPECT_EQ(termine().state(), engine::TableState::Browse);
        EXPECT_EQ(dm().TTblMain->state(), engine::TableState::Browse);
        EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M2 🚜 Größe"_s}));
        EXPECT_EQ(gespeicherteZeilen(db, u"SELECT * FROM kfzstamm"_s), maschinen);
        EXPECT_EQ(liste(), listeVorher);
    }

    // Esc is the window's own: it closes, and the machines stay as they were
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(fenster().isVisible());
    EXPECT_EQ(gespeicherteZeilen(db, u"SELECT * FROM kfzstamm"_s), maschinen);
}
