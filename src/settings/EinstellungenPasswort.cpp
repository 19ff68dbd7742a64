// The settings window's password buttons: unlocking the rights and setting a new password.

#include "settings/EinstellungenFormular.h"

#include "data/Passwort.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBRadioGroup.h"
#include "settings/PasswordDlg.h"

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Single OK button, so this only informs; nothing the user answers here changes the course of the
// handler.
void hinweis(const QString& text)
{
    dbui::dialogs().message(MessageKind::Information, text, {Button::Ok});
}

void falschesPasswort()
{
    dbui::dialogs().message(MessageKind::Error, u"Falsches Paßwort"_s, {Button::Ok});
}

} // namespace

void TEinstellungenFormular::TBtnPasswordClick()
{
    dbui::DBRadioGroup* rechte = TDBRadioGrpRechte();
    // The button toggles: with the rights unlocked, a click locks them again and asks for no
    // password.
    if (rechte->isEnabled()) {
        rechte->setEnabled(false);
        return;
    }
    if (!PasswordDlg)
        return;
    // Empty only after a cancel, which leaves the rights locked without an error message; a wrong
    // entry is reported instead.
    const std::optional<QString> eingabe = PasswordDlg->abfragen();
    if (!eingabe)
        return;
    if (PasswortPruefen(*eingabe))
        rechte->setEnabled(true);
    else
        falschesPasswort();
}

void TEinstellungenFormular::TBtnNeuesPasswortClick()
{
    // the new password is posted with the record: what was typed elsewhere must fit first
    if (!PasswordDlg || !EingabenUebernehmen())
        return;
    hinweis(u"Bitte geben Sie zunächst das bisherige Paßwort ein."_s);
    const std::optional<QString> bisher = PasswordDlg->abfragen();
    if (!bisher) {
        hinweis(u"Vorgang abgebrochen."_s);
        return;
    }
    // The old password must pass before the new one is asked for, and PasswortSpeichern() is
    // reached only when both dialogs ended with OK.
    if (!PasswortPruefen(*bisher)) {
        falschesPasswort();
        return;
    }
    hinweis(u"Bitte geben Sie jetzt das neue Paßwort ein."_s);
    const std::optional<QString> neu = PasswordDlg->abfragen();
    // Cancelling here keeps the old password, but the values EingabenUebernehmen() took over stay
    // pending in the settings records.
    if (!neu) {
        hinweis(u"Vorgang abgebrochen."_s);
        return;
    }
    PasswortSpeichern(*neu);
    hinweis(u"Neues Paßwort gespeichert."_s);
}
