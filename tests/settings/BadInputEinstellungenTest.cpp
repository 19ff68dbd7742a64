// The settings window under bad input: intervals and names typed or pasted by a user, what
// he is told on saving, and what the settings file holds afterwards.

#include "SettingsFixture.h"

#include "main/Eingabe.h"

#include <QClipboard>

using dbui::MessageKind;

namespace {
const QString gespeichertMeldung =
    u"Einstellungen gespeichert. Bitte beenden Sie das Programm und starten es erneut, damit "
    "die neuen Einstellungen wirksam werden"_s;
} // namespace

// Adds two helpers to the settings fixture: one reads the stored settings with SQL, the other
// fills an edit through the clipboard. The test needs both, because a refused value stays visible
// in its edit while the table must still hold the old one.
class BadInputEinstellungenTest : public SettingsTest {
protected:
    QList<QVariantMap> datei()
    {
        return gespeicherteZeilen(*DataModule1->TTblEinstellungenAllgem->database(),
                                  u"SELECT * FROM kfzsyste"_s);
    }
    void einfuegen(const QString& name, const QString& text)
    {
        // The tab is shown first, so that the edit can take the focus. Selecting all makes the
        // paste replace the old text instead of adding to it, and moving the focus to the save
        // button afterwards makes the edit lose it, as it would for a user.
        dbui::DBEdit* e = edit(name);
        fenster().PageCtrlEinstellungen()->setCurrentWidget(reiterVon(e));
        e->setFocus();
        e->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        steuer<QPushButton>(u"TBitBtnSpeichern"_s)->setFocus();
    }
};

TEST_F(BadInputEinstellungenTest, BadIntervalsAndNamesAreRefusedOrStoredAsShown)
{
    struct Fall {
        QString edit, feld, eingabe;
        bool einfuegen = false;
        QString meldung = {}; // empty: stored
        QString gespeichert = {};
    };
    const QString tuev = u"TDBEditTuevTerminIntervall"_s;
    const QString stunden = u"TDBEditBetriebsstundenIntervall"_s;
    const QString name = u"DBEditNameFreifeld1"_s;
    auto keineGanzeZahl = [](const QString& t, const QString& f) {
        return u"'%1' ist keine gültige ganze Zahl für das Feld '%2'"_s.arg(t, f);
    };
    const QString stundenBereich =
        u"Bitte geben Sie für „Betriebsstunden Intervall/Std.“ eine ganze Zahl von 0 bis 99999 ein."_s;
    const QString riesig = QString(400, u'9');
    // "1.250" is stored as 1250 because the dot groups thousands here, while "1.25.0" groups
    // wrongly and "1.250,50" has a fraction. Of the 10000 pasted letters 15 remain. The tractor
    // sign takes two QChars, so that name counts 11 and fits uncut.
    const QList<Fall> faelle{
        {tuev, u"TÜVTIntervall"_s, u"12a"_s, false, keineGanzeZahl(u"12a"_s, u"TÜVTIntervall"_s)},
        {tuev, u"TÜVTIntervall"_s, u"1.25.0"_s, false,
         keineGanzeZahl(u"1.25.0"_s, u"TÜVTIntervall"_s)},
        {tuev, u"TÜVTIntervall"_s, u"1e9999"_s, false,
         keineGanzeZahl(u"1e9999"_s, u"TÜVTIntervall"_s)},
        {stunden, u"BetriebsstundenTIntervall"_s, u"1.250"_s, false, {}, u"1250"_s},
        {stunden, u"BetriebsstundenTIntervall"_s, u"1.250,50"_s, false,
         keineGanzeZahl(u"1.250,50"_s, u"BetriebsstundenTIntervall"_s)},
        {stunden, u"BetriebsstundenTIntervall"_s, u"-5"_s, false, stundenBereich},
        {stunden, u"BetriebsstundenTIntervall"_s, riesig, true,
         keineGanzeZahl(riesig, u"BetriebsstundenTIntervall"_s)},
        {stunden, u"BetriebsstundenTIntervall"_s, {}, false, {}, {}},
        // names: the edit holds as many characters as the main window shows
        {name, u"NameFreifeld1"_s, QString(10000, u'n'), true, {}, QString(15, u'n')},
        {name, u"NameFreifeld1"_s, u"Öl 🚜 Größe"_s, true, {}, u"Öl 🚜 Größe"_s},
        {name, u"NameFreifeld1"_s, u"Öl\tWasser\n\x01\x7f"_s, true,
         u"Der Text für das Feld 'NameFreifeld1' enthält Tabulatoren, Zeilenumbrüche oder "
         "Steuerzeichen. Bitte geben Sie nur einen Wert in einer Zeile ein."_s},
    };
    GermanNumbers deutsch;
    start();
    oeffnen();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.edit + u" «"_s + f.eingabe.left(40) + u'»'));
        // Taken anew for each case, since a stored case changes the row that the next one starts
        // from.
        const QList<QVariantMap> vorher = datei();
        ASSERT_EQ(vorher.size(), 1);
        dialogs_.messages.clear();
        if (f.einfuegen)
            einfuegen(f.edit, f.eingabe);
        else
            tippe(f.edit, f.eingabe);
        fenster().PageCtrlEinstellungen()->setCurrentIndex(0);
        klick(u"TBitBtnSpeichern"_s);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        const QList<QVariantMap> nachher = datei();
        if (f.meldung.isEmpty()) {
            EXPECT_EQ(dialogs_.messages[0].text, gespeichertMeldung);
            EXPECT_EQ(allgemein(f.feld), f.gespeichert);
            // A stored case may change its own column only; a refused one, further down, must
            // leave the whole row as it was.
            EXPECT_EQ(ohne(nachher[0], f.feld), ohne(vorher[0], f.feld));
            continue;
        }
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.messages[0].text, f.meldung);
        EXPECT_EQ(nachher, vorher);
        EXPECT_TRUE(DataModule1->TTblEinstellungenAllgem->isEditing());
        EXPECT_EQ(fenster().focusWidget(), edit(f.edit));
        EXPECT_EQ(edit(f.edit)->text(), f.eingabe);
        // The refused text is still pending in the open record. Without putting the stored value
        // back, the next case would be refused because of this one, even when it fills another
        // edit.
        tippe(f.edit, vorher[0].value(f.feld).toString());
    }
}
