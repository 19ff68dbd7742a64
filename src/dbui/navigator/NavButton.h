#pragma once

#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>

namespace dbui {

// The functions of the record navigator. Each has a QAction named like the enumerator
// ("nbFirst", ...), so menus and tests find it by name.
enum class NavButton {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbSearch,
    nbSearchInc,
    nbSearchNext,
    nbSetBookmark,
    nbGotoBookmark,
    nbTblFilter,
    nbActiveFilter,
    nbIndexSelect,
    nbTableView,
    nbSingleRecView,
    nbMemoView,
    nbPGroup,
    nbNGroup,
    nbDupField,
    nbDupRecord,
    nbLookUp,
    nbGlobalEdit,
    nbUserBtn
};

// The navigator's own dialogs, as the specialForm hook sees them.
enum class DialogKind { Search, Bookmarks, Filter, IndexSelect, TableView, MemoView, Lookup };

// Groups of the bar, left to right, separated by a line.
enum class NavGroup { Search, Move, Record, Extended };

inline size_t qHash(NavButton button, size_t seed = 0) noexcept
{
    return ::qHash(int(button), seed);
}

// Every function, in enum order.
QList<NavButton> allNavButtons();
// Every function in the order of the bar: search, move, record, extended.
QList<NavButton> barOrder();
NavGroup navGroup(NavButton button);
// "nbFirst", ...: the objectName of the function's action.
QString navButtonName(NavButton button);
// The generic German hint ("Erster Datensatz", ...).
QString defaultHint(NavButton button);
// The short-cut of the function; empty for those without one.
QKeySequence defaultShortcut(NavButton button);

// The buttons the main window's bar shows.
QSet<NavButton> defaultBarButtons();
// What the bar of a navigator dialog shows unless the specialForm hook says otherwise.
QSet<NavButton> defaultDialogButtons(DialogKind kind);
// The move functions first, prior, next, last.
QSet<NavButton> moveButtons();

} // namespace dbui
