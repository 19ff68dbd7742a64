// The password dialog and the settings window's two password buttons.

#include "SettingsFixture.h"

#include "data/Passwort.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>

using dbui::Button;
using dbui::MessageKind;

namespace {

const QString zunaechst = u"Bitte geben Sie zunächst das bisherige Paßwort ein."_s;
const QString jetzt = u"Bitte geben Sie jetzt das neue Paßwort ein."_s;
const QString abgebrochen = u"Vorgang abgebrochen."_s;
const QString neuGespeichert = u"Neues Paßwort gespeichert."_s;
const QString falsch = u"Falsches Paßwort"_s;

} // namespace

// Keys go straight into the visible dialog first. Then abfragen() is called with the fixture's
// hook in place, which answers each opening from antworten and records in geoeffnet what it found
// there.
TEST_F(SettingsTest, ThePasswordDialogMasksLimitsAndForgetsItsText)
{
    start();
    TPasswordDlg& dialog = *PasswordDlg;
    EXPECT_EQ(dialog.objectName(), u"PasswordDlg"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Paßwort-Dialog"_s);
    auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"Paßwort eingeben:"_s);
    EXPECT_EQ(label->buddy(), dialog.Password());
    QLineEdit* feld = dialog.Password();
    EXPECT_EQ(feld->objectName(), u"Password"_s);
    EXPECT_EQ(feld->toolTip(), u"Bitte Passwort eingeben"_s);
    EXPECT_EQ(feld->echoMode(), QLineEdit::Password);
    EXPECT_EQ(feld->maxLength(), 10);
    EXPECT_EQ(dialog.OKBtn()->objectName(), u"OKBtn"_s);
    EXPECT_EQ(dialog.OKBtn()->toolTip(), u"Eingabe bestätigen"_s);
    EXPECT_TRUE(dialog.OKBtn()->isDefault());
    EXPECT_EQ(dialog.CancelBtn()->objectName(), u"CancelBtn"_s);
    EXPECT_EQ(dialog.CancelBtn()->toolTip(), u"Vorgang abbrechen"_s);

    // what the user sees and what can be taken out of the edit
    dialog.show();
    // Eleven characters are typed; the field stops at ten, so the final 5 is lost.
    QTest::keyClicks(feld, u"Geheim12345"_s);
    EXPECT_EQ(feld->text(), u"Geheim1234"_s); // 10 characters
    EXPECT_EQ(feld->displayText(), u"**********"_s);
    // A known clipboard text makes a refused copy provable: it must still be there after Ctrl+C
    // and Ctrl+X.
    QGuiApplication::clipboard()->setText(u"vorher"_s);
    feld->selectAll();
    QTest::keyClick(feld, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"vorher"_s);
    QTest::keyClick(feld, Qt::Key_X, Qt::ControlModifier); // removes the text, copies nothing
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"vorher"_s);
    dialog.hide();

    // opened through abfragen(): empty and focused every time, whatever was left in it
    feld->setText(u"liegen geblieben"_s);
    // The hook takes one entry per opening, front to back: OK with a text, cancel, OK with a text.
    antworten = {u"erstes"_s, std::nullopt, u"drittes"_s};
    EXPECT_EQ(dialog.abfragen(), std::optional<QString>(u"erstes"_s));
    EXPECT_EQ(feld->text(), u""_s); // not kept in the hidden dialog
    feld->setText(u"liegen geblieben"_s);
    // Cancelling gives nullopt rather than an empty string, because an empty password is itself a
    // valid answer.
    EXPECT_EQ(dialog.abfragen(), std::nullopt);
    EXPECT_EQ(dialog.abfragen(), std::optional<QString>(u"drittes"_s));
    // Stops here on a wrong count, since the loop below would pass without checking anything if
    // the list were empty.
    ASSERT_EQ(geoeffnet.size(), 3);
    for (const Oeffnung& o : std::as_const(geoeffnet)) {
        EXPECT_EQ(o.textBeimOeffnen, u""_s);
        EXPECT_TRUE(o.fokusImFeld);
    }
    // abfragen() shows no message of its own; the texts above come from the buttons of the
    // settings window.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// With the hook removed, abfragen() blocks in its modal loop, so the reaction has to be registered
// through whenShown() before the call. SetUp() installs the hook anew for the next test.
TEST_F(SettingsTest, ThePasswordDialogRunsModallyWithoutTheTestHook)
{
    start();
    TPasswordDlg::beimOeffnen = nullptr;
    PasswordDlg->Password()->setText(u"alt"_s);
    // A start value that cannot be mistaken for the expected empty text if the callback never
    // runs.
    QString beimOeffnen = u"<nicht geöffnet>"_s;
    bool modal = false;
    whenShown([] { return PasswordDlg; },
              [&] {
                  beimOeffnen = PasswordDlg->Password()->text();
                  modal = QApplication::activeModalWidget() == PasswordDlg;
                  QTest::keyClicks(PasswordDlg->Password(), u"abc"_s);
                  QTest::keyClick(PasswordDlg->Password(), Qt::Key_Return); // the default button
              });
    EXPECT_EQ(PasswordDlg->abfragen(), std::optional<QString>(u"abc"_s));
    EXPECT_EQ(beimOeffnen, u""_s);
    EXPECT_TRUE(modal);
}

// "Ändern" and "Neues Paßwort" with every answer a user can give, against the clear-text
// passwords of older installations and passwords set here.
TEST_F(SettingsTest, ThePasswordButtonsWithTheirMessages)
{
    // One press of a button: the stored password, the answers in the order the dialog opens, and
    // the messages and state expected afterwards. neu is set only where a new password gets
    // stored.
    struct Fall {
        const char* name;
        QString knopf;
        QVariant gespeichert; // clear text in MitHeader
        QList<Antwort> antworten;
        QStringList meldungen;
        bool rechteFrei;
        std::optional<QString> neu; // the password now set, checked after a restart
    };
    const QString aendern = u"TBtnPassword"_s;
    const QString neues = u"TBtnNeuesPasswort"_s;
    // ASCII letters match in either case, so "KRAN" opens "kran", but umlauts are not folded and
    // "BÄR" fails against "bär". "Abcdefghijk" loses its eleventh character in the field, so
    // "abcdefghij" is the password that must pass later.
    const QList<Fall> faelle{
        {"no password yet, empty entry", aendern, QVariant(), {u""_s}, {}, true, {}},
        {"no password yet, any entry", aendern, QVariant(), {u"x"_s}, {falsch}, false, {}},
        {"small letters typed in capitals", aendern, u"kran"_s, {u"KRAN"_s}, {}, true, {}},
        {"umlaut typed as capital", aendern, u"bär"_s, {u"BÄR"_s}, {falsch}, false, {}},
        {"wrong password", aendern, u"kran"_s, {u"kranich"_s}, {falsch}, false, {}},
        {"cancelled: silent", aendern, u"kran"_s, {std::nullopt}, {}, false, {}},
        {"new password in mixed case",
         neues,
         u"kran"_s,
         {u"Kran"_s, u"MischMasch"_s},
         {zunaechst, jetzt, neuGespeichert},
         false,
         u"MISCHMASCH"_s},
        {"new password may be empty",
         neues,
         u"kran"_s,
         {u"kran"_s, u""_s},
         {zunaechst, jetzt, neuGespeichert},
         false,
         u""_s},
        {"new password of 11 typed characters",
         neues,
         QVariant(),
         {u""_s, u"Abcdefghijk"_s},
         {zunaechst, jetzt, neuGespeichert},
         false,
         u"abcdefghij"_s},
        {"old password cancelled",
         neues,
         u"kran"_s,
         {std::nullopt},
         {zunaechst, abgebrochen},
         false,
         {}},
        {"old password wrong", neues, u"kran"_s, {u"krab"_s}, {zunaechst, falsch}, false, {}},
        {"new password cancelled",
         neues,
         u"kran"_s,
         {u"kran"_s, std::nullopt},
         {zunaechst, jetzt, abgebrochen},
         false,
         {}},
    };
    // All cases share one fixture, so each starts the program itself and clears away its database,
    // messages and answers at the end.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        start([&f](TDataModule1& dm) {
            setSetting(dm.TTblEinstellungenAllgem, u"MitHeader"_s, f.gespeichert);
        });
        oeffnen();
        antworten = f.antworten;
        geoeffnet.clear();
        klick(f.knopf);
        // Catches too few openings; one too many is reported by the fixture's hook when the queue
        // is empty.
        EXPECT_TRUE(antworten.isEmpty()) << "the dialog opened less often than expected";
        EXPECT_EQ(dialogs_.messageTexts(), f.meldungen);
        for (const auto& m : std::as_const(dialogs_.messages)) {
            EXPECT_EQ(m.kind, m.text == falsch ? MessageKind::Error : MessageKind::Information)
                << qPrintable(m.text);
            EXPECT_EQ(m.buttons, QList<Button>{Button::Ok});
        }
        // Only a correct entry after "Ändern" frees the rights; setting a new password leaves them
        // locked.
        EXPECT_EQ(fenster().TDBRadioGrpRechte()->isEnabled(), f.rechteFrei);
        if (f.neu) {
            // The new password is already posted, without a press of "Speichern".
            EXPECT_FALSE(DataModule1->TTblEinstellungenAllgem->isEditing());
            EXPECT_TRUE(IstPasswortHash(allgemein(u"MitHeader"_s)));
            // The restart makes the check depend on what was saved, not on anything the first run
            // still held in memory.
            neustart();
            EXPECT_TRUE(PasswortPruefen(*f.neu));
            EXPECT_FALSE(PasswortPruefen(u"kran"_s));
        } else if (f.knopf == neues) {
            // nothing stored: the old password stands as it was
            EXPECT_EQ(allgemein(u"MitHeader"_s), f.gespeichert.toString());
        }
        // The order matters: the program lets go of its tables, then the idle connections close,
        // and only then is the file removed, so that the next case begins without the old
        // password.
        program_.reset();
        engine::Session::defaultSession().closeDatabases();
        QFile::remove(install_.dataDir() + u"/kestrova.sqlite"_s);
        dialogs_.messages.clear();
        antworten.clear();
    }
}

// "Ändern" works as a toggle: locked, it asks for the password; unlocked, it locks at once. The
// unlocked state must survive closing and reopening the settings window within one run.
TEST_F(SettingsTest, AndernLocksAgainWithoutAskingAndTheStateOutlivesTheWindow)
{
    start();
    oeffnen();
    // A fresh installation has no password yet, so the empty entry passes.
    antworten = {u""_s};
    klick(u"TBtnPassword"_s);
    ASSERT_TRUE(fenster().TDBRadioGrpRechte()->isEnabled());
    // a clear-text password that passed is stored hashed with the next save
    klick(u"BitBtn1"_s);
    oeffnen();
    EXPECT_TRUE(fenster().TDBRadioGrpRechte()->isEnabled());
    klick(u"TBitBtnSpeichern"_s);
    EXPECT_TRUE(IstPasswortHash(allgemein(u"MitHeader"_s)));

    // Emptied so that the last check sees only openings caused by the second press. The answer
    // queue is empty too, so an unexpected dialog would also fail in the hook.
    geoeffnet.clear();
    klick(u"TBtnPassword"_s);
    EXPECT_FALSE(fenster().TDBRadioGrpRechte()->isEnabled());
    EXPECT_TRUE(geoeffnet.isEmpty());
}
