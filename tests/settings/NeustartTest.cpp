// What the settings change after the next start, through two program runs on one installation:
// names and intervals in every window, the user's rights, the password.

#include "SettingsFixture.h"

#include "appointments/TerminFormular.h"
#include "dbui/Guard.h"
#include "main/StammdatenSeite.h"

#include <QLabel>
#include <QMenu>
#include <QRadioButton>

using dbui::Button;
using dbui::MessageKind;

namespace {

// Right-click on an appointment edit and "Nächsten Termin", as the user does.
void fortschreiben(dbui::DBEdit* edit)
{
    emit edit->customContextMenuRequested(QPoint(2, 2));
    HauptFormular->stammdaten()->TPopupMenuTermin()->close();
    dbui::guarded([] { HauptFormular->stammdaten()->NchstenTermin1()->trigger(); });
}

} // namespace

TEST_F(SettingsTest, NamesIntervalsAndThePasswordTakeEffectAfterARestart)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"M1"_s}});
        setSetting(dm.TTblMain, u"TÜVTermin"_s, QDate(2004, 3, 15));
        setSetting(dm.TTblMain, u"FreierTermin2"_s, QDate(2004, 1, 10));
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    oeffnen();
    tippe(u"TDBEditNameFreitermin2"_s, u"Abgasuntersuchung"_s);
    // the name has room for 15 characters: the user sees it cut where it is typed
    EXPECT_EQ(edit(u"TDBEditNameFreitermin2"_s)->text(), u"Abgasuntersuchu"_s);
    tippe(u"TDBEditTuevTerminIntervall"_s, u"12"_s);
    klick(u"TBitBtnSpeichern"_s);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
    // a new password, set with the old (still empty) one
    antworten = {u""_s, u"Kranfahrer"_s};
    klick(u"TBtnNeuesPasswort"_s);
    EXPECT_EQ(dialogs_.messageTexts().last(), u"Neues Paßwort gespeichert."_s);
    klick(u"BitBtn1"_s);
    // this run keeps the captions of its start
    EXPECT_EQ(window().stammdaten()->LabelFreierTermin(2)->text(), u"Freier Termin2"_s);

    neustart();
    const QString name = u"Abgasuntersuchu"_s;
    EXPECT_EQ(window().stammdaten()->LabelFreierTermin(2)->text(), name);

    QString imTerminfenster;
    whenShown([] { return TerminFormular; },
              [&] {
                  imTerminfenster =
                      TerminFormular->findChild<QRadioButton*>(u"RadioTermineFrei2"_s)->text();
                  TerminFormular->accept();
              });
    trigger(u"Terminverwaltung"_s);
    EXPECT_EQ(imTerminfenster, name);

    dialogs_.messages.clear();
    fortschreiben(find<dbui::DBEdit>(u"EditTuevTermin"_s));
    fortschreiben(find<dbui::DBEdit>(u"EditFreierTermin2"_s));
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{u"TÜV-Termin erfolgreich fortgeschrieben."_s,
                                                    name + u" erfolgreich fortgeschrieben."_s}));
    machines().refresh();
    EXPECT_EQ(machines().fieldByName(u"TÜVTermin"_s)->asDate(), QDate(2005, 3, 15));
    EXPECT_EQ(machines().fieldByName(u"FreierTermin2"_s)->asDate(), QDate(2005, 1, 10));

    // the old (empty) password no longer unlocks the rights; the new one does, in any case
    oeffnen();
    dialogs_.messages.clear();
    antworten = {u""_s, u"KRANFAHRER"_s};
    klick(u"TBtnPassword"_s);
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{u"Falsches Paßwort"_s});
    EXPECT_FALSE(fenster().TDBRadioGrpRechte()->isEnabled());
    klick(u"TBtnPassword"_s);
    EXPECT_TRUE(fenster().TDBRadioGrpRechte()->isEnabled());
}

TEST_F(SettingsTest, AReadOnlyUserCannotSwitchToChangeMode)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"M1"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    ASSERT_TRUE(window().inChangeMode());
    // the rights are changed by whoever knows the password, and saved
    oeffnen();
    dbui::DBRadioGroup* rechte = fenster().TDBRadioGrpRechte();
    QTest::mouseClick(rechte->button(0), Qt::LeftButton);
    EXPECT_EQ(rechte->itemIndex(), 1); // locked: the click changes nothing
    antworten = {u""_s};
    klick(u"TBtnPassword"_s);
    ASSERT_TRUE(rechte->isEnabled());
    QTest::mouseClick(rechte->button(0), Qt::LeftButton);
    EXPECT_EQ(rechte->itemIndex(), 0);
    klick(u"TBitBtnSpeichern"_s);
    EXPECT_EQ(privat(u"Rights"_s), u"L"_s);
    // takes effect at the next start only
    EXPECT_FALSE(NurLeserechte);
    klick(u"BitBtn1"_s);

    neustart();
    EXPECT_TRUE(NurLeserechte);
    EXPECT_FALSE(fenster().DBCheckBoxSchreibschutz()->isEnabled());
    EXPECT_TRUE(fenster().DBCheckBoxSchreibschutz()->isChecked());
    EXPECT_FALSE(window().inChangeMode());
    EXPECT_EQ(window().TPaGlobalEdit()->text(), u"Lesen"_s);
    window().stammdaten()->EditIdentNr()->setFocus();
    key(Qt::Key_F9);
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{u"Sie haben nur Leserechte!"_s});
    EXPECT_FALSE(window().inChangeMode());
    QTest::keyClicks(window().stammdaten()->EditIdentNr(), u"X"_s);
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
}
