/*
 * Keeps one table of the navigator's functions with their group, action name, hint and default
 * short-cut, and answers the single-button queries from it. The sequence of that table is also the
 * bar order, while info() finds an entry through a hash from enumerator to position.
 * allNavButtons() counts through the enum instead and does not touch the table. The functions
 * returning sets only choose buttons; a set has no order, so the sequence has to come from
 * barOrder().
 */
#include "dbui/navigator/NavButton.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace dbui {

namespace {

// One entry per enumerator. A new NavButton needs an entry here as well, since info() has no way
// to report a missing one.
struct ButtonInfo {
    NavButton button;
    NavGroup group;
    QString name;
    QString hint;
    // Empty for a function without a short-cut, written as {} in the table.
    QKeySequence shortcut;
};

// Bar order within the table: the groups left to right.
const QList<ButtonInfo>& infos()
{
    using B = NavButton;
    using G = NavGroup;
    // Built on the first call and kept until the program ends, so the references that info()
    // returns into it stay valid. Entries of one group must stay next to each other, because
    // barOrder() copies this sequence unchanged.
    static const QList<ButtonInfo> list{
        {B::nbSearch, G::Search, u"nbSearch"_s, u"Feldwert suchen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {B::nbSearchInc, G::Search, u"nbSearchInc"_s, u"Inkrementelle Suche ein/aus"_s,
         QKeySequence(Qt::CTRL | Qt::Key_I)},
        {B::nbSearchNext, G::Search, u"nbSearchNext"_s, u"Nächsten Feldwert suchen"_s,
         QKeySequence(Qt::Key_F3)},
        {B::nbSetBookmark, G::Search, u"nbSetBookmark"_s, u"Lesezeichen setzen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_K)},
        {B::nbGotoBookmark, G::Search, u"nbGotoBookmark"_s, u"Lesezeichenverwaltung"_s,
         QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {B::nbTblFilter, G::Search, u"nbTblFilter"_s, u"Filter festlegen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_F)},
        {B::nbActiveFilter, G::Search, u"nbActiveFilter"_s, u"Filter ein/aus"_s, {}},
        {B::nbIndexSelect, G::Search, u"nbIndexSelect"_s, u"Sortierung wählen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_X)},
        {B::nbTableView, G::Search, u"nbTableView"_s, u"Tabellenansicht"_s,
         QKeySequence(Qt::Key_F7)},
        {B::nbSingleRecView, G::Search, u"nbSingleRecView"_s, u"Einzelsatzansicht"_s, {}},
        {B::nbMemoView, G::Search, u"nbMemoView"_s, u"Memoansicht"_s, QKeySequence(Qt::Key_F2)},
        {B::nbFirst, G::Move, u"nbFirst"_s, u"Erster Datensatz"_s,
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {B::nbPGroup, G::Move, u"nbPGroup"_s, u"Vorherige Gruppe"_s,
         QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
        {B::nbPrior, G::Move, u"nbPrior"_s, u"Vorheriger Datensatz"_s,
         QKeySequence(Qt::Key_PageUp)},
        {B::nbNext, G::Move, u"nbNext"_s, u"Nächster Datensatz"_s, QKeySequence(Qt::Key_PageDown)},
        {B::nbNGroup, G::Move, u"nbNGroup"_s, u"Nächste Gruppe"_s,
         QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
        {B::nbLast, G::Move, u"nbLast"_s, u"Letzter Datensatz"_s,
         QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {B::nbInsert, G::Record, u"nbInsert"_s, u"Datensatz einfügen"_s,
         QKeySequence(Qt::Key_Insert)},
        {B::nbDelete, G::Record, u"nbDelete"_s, u"Datensatz löschen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {B::nbEdit, G::Record, u"nbEdit"_s, u"Datensatz bearbeiten"_s, {}},
        {B::nbPost, G::Record, u"nbPost"_s, u"Datensatz speichern"_s, {}},
        {B::nbCancel, G::Record, u"nbCancel"_s, u"Änderungen verwerfen"_s,
         QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {B::nbRefresh, G::Record, u"nbRefresh"_s, u"Daten aktualisieren"_s, {}},
        {B::nbDupField, G::Extended, u"nbDupField"_s, u"Feldwert kopieren"_s,
         QKeySequence(Qt::CTRL | Qt::Key_D)},
        {B::nbDupRecord, G::Extended, u"nbDupRecord"_s, u"Datensatz kopieren"_s,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {B::nbLookUp, G::Extended, u"nbLookUp"_s, u"Auswahlliste"_s,
         QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {B::nbGlobalEdit, G::Extended, u"nbGlobalEdit"_s, u"Daten ändern ein/aus"_s,
         QKeySequence(Qt::Key_F9)},
        {B::nbUserBtn, G::Extended, u"nbUserBtn"_s, u"Benutzerfunktion"_s, {}},
    };
    return list;
}

const ButtonInfo& info(NavButton button)
{
    // The enum value cannot serve as the index because the two orders differ: nbFirst has the
    // value 0 but stands at position 11, after the eleven search entries.
    static const QHash<NavButton, qsizetype> index = [] {
        QHash<NavButton, qsizetype> h;
        for (qsizetype i = 0; i < infos().size(); ++i)
            h.insert(infos()[i].button, i);
        return h;
    }();
    // value() yields 0 for an unknown key, which is the nbSearch entry; the complete table keeps
    // that from happening.
    return infos()[index.value(button)];
}

} // namespace

QList<NavButton> allNavButtons()
{
    QList<NavButton> out;
    // Relies on nbFirst and nbUserBtn being the first and last enumerators and on values without
    // gaps. A new function therefore has to be declared between them to be included.
    for (int i = int(NavButton::nbFirst); i <= int(NavButton::nbUserBtn); ++i)
        out << NavButton(i);
    return out;
}

QList<NavButton> barOrder()
{
    QList<NavButton> out;
    for (const ButtonInfo& i : infos())
        out << i.button;
    return out;
}

NavGroup navGroup(NavButton button)
{
    return info(button).group;
}

QString navButtonName(NavButton button)
{
    return info(button).name;
}

QString defaultHint(NavButton button)
{
    return info(button).hint;
}

QKeySequence defaultShortcut(NavButton button)
{
    return info(button).shortcut;
}

QSet<NavButton> moveButtons()
{
    // Also the starting set of defaultDialogButtons(), so a change here reaches the dialogs' bars
    // too.
    return {NavButton::nbFirst, NavButton::nbPrior, NavButton::nbNext, NavButton::nbLast};
}

QSet<NavButton> defaultBarButtons()
{
    using B = NavButton;
    // Functions left out, such as nbEdit, nbRefresh or nbTblFilter, still have their entries in
    // infos() and so keep their hint and short-cut. The sequence written here has no effect.
    return {B::nbSearch,       B::nbSearchInc, B::nbSearchNext, B::nbSetBookmark, B::nbGotoBookmark,
            B::nbActiveFilter, B::nbTableView, B::nbFirst,      B::nbPrior,       B::nbNext,
            B::nbLast,         B::nbInsert,    B::nbDelete,     B::nbPost,        B::nbCancel,
            B::nbDupRecord,    B::nbGlobalEdit};
}

QSet<NavButton> defaultDialogButtons(DialogKind kind)
{
    // Grows in steps: a lookup dialog gets the four move buttons and nbSearchInc, 5 in all; the
    // search dialog adds nbSearchNext for 6; every other kind adds nbSearch as well for 7.
    QSet<NavButton> out = moveButtons();
    out << NavButton::nbSearchInc;
    if (kind == DialogKind::Lookup)
        return out; // the lookup list has no field search of its own
    out << NavButton::nbSearchNext;
    if (kind != DialogKind::Search)
        out << NavButton::nbSearch;
    return out;
}

} // namespace dbui
