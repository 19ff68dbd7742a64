// The main window's record navigator: its events, the read/change mode, the menu
// "Bearbeiten" and the machine filters.

#include "main/HauptFormular.h"

#include "data/DataMod.h"
#include "data/Leserechte.h"
#include "data/Regeln.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBControl.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/navigator/NavigatorBar.h"
#include "dbui/navigator/RecordNavigator.h"
#include "engine/Errors.h"
#include "main/GuardedTabWidget.h"
#include "main/StammdatenSeite.h"
#include "ui_HauptFormular.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;
using dbui::NavButton;

// Sets up the record navigator and connects its events to the form, which also keeps the
// read/change display, the edit menu and the machine filters. For a button, the before handler may
// stop the action by throwing, and the after handler does the follow-up work and redraws the mode.
// Opening the edit menu stores the focused widget in menuFocus_; copy, cut and paste act on it and
// then clear it. The filter commands take their values from the current machine and hand the
// conditions to FilterSetzen, which switches a filter without matches off again.
void THauptFormular::createNavigator()
{
    navigator_ = new dbui::RecordNavigator(this);
    navigator_->setObjectName(u"TDBExtenderMain"_s);
    navBar_ = new dbui::NavigatorBar(navigator_, ui->NavBarHost);
    navBar_->setObjectName(u"TDBENavMain"_s);
    ui->LayoutNavBar->addWidget(navBar_);
    const QList<std::pair<NavButton, QString>> hints{
        {NavButton::nbSearch, u"Feldwert suchen"_s},
        {NavButton::nbSearchInc, u"Inkr. Suche ein/aus"_s},
        {NavButton::nbSearchNext, u"Nächsten Feldwert suchen"_s},
        {NavButton::nbSetBookmark, u"Lesezeichen setzen"_s},
        {NavButton::nbGotoBookmark, u"Lesezeichenverwaltung"_s},
        {NavButton::nbActiveFilter, u"Filter ein/aus"_s},
        {NavButton::nbTableView, u"Tabellenansicht"_s},
        {NavButton::nbFirst, u"Erste Maschine"_s},
        {NavButton::nbPrior, u"Vorherige Maschine"_s},
        {NavButton::nbNext, u"Nächste Maschine"_s},
        {NavButton::nbLast, u"Letzte Maschine"_s},
        {NavButton::nbInsert, u"Neue Maschine"_s},
        {NavButton::nbDelete, u"Maschine löschen"_s},
        {NavButton::nbPost, u"Neue Maschine/Änderungen speichern"_s},
        {NavButton::nbCancel, u"Neue Maschine/Änderungen wiederrufen"_s},
        {NavButton::nbDupRecord, u"Maschine kopieren"_s},
        {NavButton::nbGlobalEdit, u"Daten ändern ein/aus"_s},
        {NavButton::nbDupField, u"Feldwert kopieren"_s}};
    for (const auto& [button, hint] : hints)
        navBar_->setHint(button, hint);
    // Only the starting text: with a data module present, the before handler replaces it ahead of
    // each deletion.
    navigator_->deleteQuestion = u"Möchten Sie diese Maschine wirklich löschen."_s;
    navigator_->dupFieldQuestion = u"Möchten sie den aktuellen Feldwert wirklich überschreiben."_s;
    // the month tabs switch the bar off; the read/change switch (F9) stays reachable there so
    // that "Speichern" and "Löschen" can be enabled
    navigator_->keepWithoutBar(NavButton::nbGlobalEdit);
    navigator_->setStatusLabel(ui->TPanelStatus);
    navigator_->setMessageLabel(ui->TPanelMessage);

    // These handlers hold a plain pointer to the form, so the navigator must not call them once
    // the form is gone.
    navigator_->beforeHandle = [this](NavButton b, Qt::KeyboardModifiers s) {
        TDBExtenderMainBeforeHandleNBBtn(b, s);
    };
    navigator_->afterHandle = [this](NavButton b, Qt::KeyboardModifiers s) {
        TDBExtenderMainAfterHandleNBBtn(b, s);
    };
    // Text and handled are passed by reference, so the form can reword a message and also report
    // that it has shown it.
    navigator_->showMessage = [this](QString& text, MessageKind kind, bool& handled) {
        TDBExtenderMainShowMessage(text, kind, handled);
    };
    navigator_->filterChanged = [this](engine::Table*) { TDBExtenderMainFilterChanged(); };
    // Tables other than this one keep the description they came with.
    navigator_->getTblDescription = [](const QString& table, QString& description) {
        if (table == u"KfzStamm.db"_s)
            description = u"Stammdaten"_s;
    };
    // Replaces the button set for two kinds of dialog and leaves it untouched for others. Neither
    // set contains a button for inserting, deleting or saving.
    navigator_->specialForm = [](dbui::DialogKind kind, QSet<NavButton>& bar) {
        if (kind == dbui::DialogKind::TableView)
            bar = {NavButton::nbSearch,      NavButton::nbSearchInc,    NavButton::nbSearchNext,
                   NavButton::nbSetBookmark, NavButton::nbGotoBookmark, NavButton::nbActiveFilter,
                   NavButton::nbFirst,       NavButton::nbPrior,        NavButton::nbNext,
                   NavButton::nbLast,        NavButton::nbMemoView};
        else if (kind == dbui::DialogKind::Lookup)
            bar = {NavButton::nbFirst, NavButton::nbPrior, NavButton::nbNext, NavButton::nbLast};
    };
    // Comes last, so that the handlers are in place before the navigator gets its data.
    if (DataModule1)
        navigator_->setDataSource(DataModule1->TDataSrcMain);
}

// Brings the mode into its starting state when the form is shown.
void THauptFormular::FormShow()
{
    navigator_->setGlobalEditManaged(true);
    // The tests run from left to right: the settings table must be open and have a record before
    // the field is read. Read-only rights are excluded because the before handler would answer
    // this button with a message and an exception.
    if (DataModule1 && DataModule1->TTblEinstellungenPriv->isActive() &&
        !DataModule1->TTblEinstellungenPriv->isEmpty() &&
        DataModule1->TTblEinstellungenPriv->fieldByName(u"Schreibschutz"_s)->asBoolean() &&
        !NurLeserechte)
        navigator_->execute(NavButton::nbGlobalEdit);
    // Called directly, because without the toggle above no after handler brings the display up to
    // date.
    ModusAnzeigen();
}

// Also answers before createNavigator has run; the mode then counts as reading.
bool THauptFormular::inChangeMode() const
{
    return navigator_ && navigator_->globalEdit();
}

// The one place where the mode becomes visible: it sets the panel's text and colour and enables
// the mode-bound buttons together, so they cannot disagree.
void THauptFormular::ModusAnzeigen()
{
    const bool change = inChangeMode();
    ui->TPaGlobalEdit->setText(change ? u"Ändern"_s : u"Lesen"_s);
    ui->TPaGlobalEdit->setAlignment(Qt::AlignCenter);
    ui->TPaGlobalEdit->setStyleSheet(change ? u"background-color: red; color: white;"_s
                                            : u"background-color: green; color: white;"_s);
    for (QAbstractButton* button : modeBoundButtons_)
        button->setEnabled(change);
}

// Runs ahead of the button's action, while it can still be influenced.
void THauptFormular::TDBExtenderMainBeforeHandleNBBtn(NavButton button, Qt::KeyboardModifiers)
{
    // the question names what goes with the machine
    if (button == NavButton::nbDelete && DataModule1)
        navigator_->deleteQuestion =
            data::MaschineLoeschenFrage(data::MaschinenDetailsZaehlen(*DataModule1));
    if (button == NavButton::nbGlobalEdit && NurLeserechte) {
        dbui::dialogs().message(MessageKind::Information, NurLeserechteText(), {Button::Ok});
        // The handler has no return value, so the exception is its way to keep the mode from being
        // switched; the user has already read the reason.
        throw engine::SilentAbort();
    }
}

void THauptFormular::TDBExtenderMainAfterHandleNBBtn(NavButton button, Qt::KeyboardModifiers)
{
    engine::Table* main = DataModule1 ? DataModule1->TTblMain : nullptr;
    // The state is tested because the button alone does not prove that a copy exists. Without an
    // inserted record, the lines below would clear the number of an existing machine.
    if (button == NavButton::nbDupRecord && main && main->state() == engine::TableState::Insert) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Bitte geben Sie anschließend die neue Identifikationsnummer ein!"_s, {Button::Ok});
        stammdaten_->EditIdentNr()->setFocus();
        // the copy must not keep the old number
        main->fieldByName(u"IdentNummer"_s)->clear();
        // The edit is emptied as well as the field, so that the old number does not stay visible
        // or get written back from the control.
        stammdaten_->EditIdentNr()->clear();
    }
    if (button == NavButton::nbInsert)
        stammdaten_->EditIdentNr()->setFocus();
    // Done after each button, not only the mode switch, so the display follows whatever the action
    // did to the mode.
    ModusAnzeigen();
}

// Takes over error messages only; for other kinds handled stays as it was and the navigator goes
// on by itself.
void THauptFormular::TDBExtenderMainShowMessage(QString& text, MessageKind kind, bool& handled)
{
    if (kind != MessageKind::Error)
        return;
    // Depends on the exact wording: if the text differs in a single character, the user gets the
    // raw message and not the hint about the duplicate number.
    if (text == u"Indexfehler"_s)
        text = u"Bitte ändern Sie die Identifikationsnummer dieser Maschine - eine Maschine mit "
               "dieser Nummer ist schon vorhanden"_s;
    dbui::dialogs().message(MessageKind::Error, text, {Button::Ok});
    handled = true;
}

// The filter commands therefore set FilterName before they apply their conditions; otherwise the
// panel could show the previous name.
void THauptFormular::TDBExtenderMainFilterChanged()
{
    ui->TPanelFilter->setText(navigator_->isFilterActive() ? FilterName : QString());
}

// --- the menu "Bearbeiten" ---------------------------------------------------------------

QWidget* THauptFormular::focusedDataControl() const
{
    // The widget remembered when the menu opened comes first, since an open menu can take the
    // focus. Without one, as with a keyboard shortcut, the current focus counts. Widgets outside
    // this form are turned away by the next test.
    QWidget* w = menuFocus_ ? menuFocus_ : QApplication::focusWidget();
    if (!w || !isAncestorOf(w))
        return nullptr;
    // Other widgets give null, so the edit commands do nothing on them.
    if (qobject_cast<dbui::DBEdit*>(w) || qobject_cast<dbui::DBMemo*>(w))
        return w;
    return nullptr;
}

namespace {
// Returns an empty text for widgets that are neither kind of edit.
QString selectedText(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->selectedText();
    // Qt separates the paragraphs of a selection with U+2029. Two selected lines "A" and "B" thus
    // become "A", a line feed and "B", which other programs can read as lines.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    return {};
}
// Unknown widgets, and null, count as read-only, so cutting and pasting leave them alone.
bool isReadOnly(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->isReadOnly();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->isReadOnly();
    return true;
}
} // namespace

void THauptFormular::Bearbeiten1Click()
{
    // Must precede focusedDataControl, which reads this member.
    menuFocus_ = QApplication::focusWidget();
    QWidget* control = focusedDataControl();
    // The null test comes first, as selectedText is only worth asking for a real data control.
    const bool selection = control && !selectedText(control).isEmpty();
    const bool change = inChangeMode();
    ui->Kopieren1->setEnabled(selection);
    ui->Ausschneiden1->setEnabled(selection && change);
    // Pasting needs no selection, but it does need a data field, change mode and text in the
    // clipboard.
    ui->Einfgen1->setEnabled(control && change && !dbui::dialogs().clipboardText().isEmpty());
    ui->Lesezeichenverwaltung1->setEnabled(navigator_->bookmarksAvailable());
    ui->Weitersuchen1->setEnabled(navigator_->canSearchNext());
    ui->Filtereinaus1->setEnabled(navigator_->isFilterDefined());
    const QWidget* page = ui->PageCtrlMain->currentWidget();
    // The two month pages have no incremental search, even if the navigator could offer it.
    ui->InkrSucheneinaus1->setEnabled(page != TabMonatsAuswertung() &&
                                      page != TabMonatsuebersicht() &&
                                      navigator_->incrementalSearchAvailable());
    ui->Suchen1->setEnabled(true);
    ui->Lesezeichensetzen1->setEnabled(true);
    ui->Filter1->setEnabled(true);
}

// Works in read mode too, as it changes nothing; an empty selection leaves the clipboard as it
// was.
void THauptFormular::Kopieren1Click()
{
    if (QWidget* control = focusedDataControl()) {
        const QString text = selectedText(control);
        if (!text.isEmpty())
            dbui::dialogs().setClipboardText(text);
    }
    // Forgotten after use, so that a later shortcut goes by the focus of that moment.
    menuFocus_ = nullptr;
}

void THauptFormular::Ausschneiden1Click()
{
    QWidget* control = focusedDataControl();
    // Cleared straight after reading, so that none of the early returns below can leave an old
    // widget behind.
    menuFocus_ = nullptr;
    if (!control || isReadOnly(control))
        return;
    const QString text = selectedText(control);
    // This also protects the deletion below: without a selection, del would remove the character
    // to the right of the cursor.
    if (text.isEmpty())
        return;
    // The text is in the clipboard before it is removed from the field.
    dbui::dialogs().setClipboardText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->del();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->textCursor().removeSelectedText();
}

void THauptFormular::Einfgen1Click()
{
    QWidget* control = focusedDataControl();
    menuFocus_ = nullptr;
    if (!control || isReadOnly(control))
        return;
    const QString text = dbui::dialogs().clipboardText();
    // Both ways of inserting replace a selection, if there is one, and otherwise insert at the
    // cursor.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->insert(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->insertPlainText(text);
}

// --- machine filters ---------------------------------------------------------------------

void THauptFormular::GruppeClick()
{
    // The previous filter is switched off before the new one is built, so the two do not overlap.
    navigator_->setFilterActive(false);
    // Read into a string before filtering, because the filter may change which record is current.
    const QString gruppe = DataModule1->TTblMain->fieldByName(u"Gruppe"_s)->asString();
    FilterBedingungen = {
        {u"Gruppe"_s, engine::FilterCondition::Equal, gruppe, engine::FilterCondition::None}};
    FilterName = u"Gruppe"_s;
    FilterSetzen(1);
}

// Same course as the group filter, with the location of the current machine.
void THauptFormular::Standort1Click()
{
    navigator_->setFilterActive(false);
    const QString standort = DataModule1->TTblMain->fieldByName(u"Standort"_s)->asString();
    FilterBedingungen = {
        {u"Standort"_s, engine::FilterCondition::Equal, standort, engine::FilterCondition::None}};
    FilterName = u"Standort"_s;
    FilterSetzen(1);
}

void THauptFormular::GruppeStandort1Click()
{
    navigator_->setFilterActive(false);
    const QString standort = DataModule1->TTblMain->fieldByName(u"Standort"_s)->asString();
    const QString gruppe = DataModule1->TTblMain->fieldByName(u"Gruppe"_s)->asString();
    // Each condition carries the link to the one after it, and the last has none. A machine must
    // therefore match both: with "Nord" and "Bagger", one in "Nord" of another group drops out.
    FilterBedingungen = {
        {u"Standort"_s, engine::FilterCondition::Equal, standort, engine::FilterCondition::And},
        {u"Gruppe"_s, engine::FilterCondition::Equal, gruppe, engine::FilterCondition::None}};
    FilterName = u"Gruppe+Standort"_s;
    FilterSetzen(2);
}

// Takes the first anzahl entries of FilterBedingungen, so the number must fit the list the caller
// has just filled: 1 for a single field, 2 for group and location.
void THauptFormular::FilterSetzen(int anzahl)
{
    navigator_->setFilterConditions(FilterBedingungen.mid(0, anzahl));
    // Counted with the new conditions in place, so this is the number of matching machines.
    if (DataModule1->TTblMain->recordCount() >= 1) {
        FilterMeldungZeigen();
        return;
    }
    // With no match the filter is removed before the message, so the user is not left with an
    // empty display.
    navigator_->setFilterActive(false);
    dbui::dialogs().message(MessageKind::Information,
                            FilterName + u"- zur Zeit keine Fahrzeuge nach der Filterung"_s,
                            {Button::Ok});
}

// Called only when at least one machine matches, so the number shown is 1 or more.
void THauptFormular::FilterMeldungZeigen()
{
    dbui::dialogs().message(
        MessageKind::Information,
        u"Achtung - ein Filter wurde eingeschaltet - Sie können ihn über die Symbolleiste wieder "
        "ausschalten"_s +
            u"\r\r"_s + u"Anzahl Maschinen in dieser Gruppe: "_s +
            QString::number(DataModule1->TTblMain->recordCount()),
        {Button::Ok});
}
