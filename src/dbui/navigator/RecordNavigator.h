#pragma once

#include "dbui/Dialogs.h"
#include "dbui/navigator/NavButton.h"
#include "engine/Filter.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QAction;
class QDialog;
class QLabel;
class QWidget;

namespace engine {
class DataSource;
class Field;
class Table;
} // namespace engine

namespace dbui {

class DBControl;
class NavDialog;
class NavigatorBar;

// The record navigator: runs the functions nbFirst ... nbUserBtn on one data source (the
// machine table), whatever control has the focus, with the events around each function.
//
// It is attached to a root window: its short-cuts are window short-cuts there, so they work
// while a data control has the focus (only Ctrl+X stays the cut of an editable text
// control). The focused data control gives the field for group moves, field copies,
// search, memo view and lookup; in a grid it is the current column's field, and a control
// of an open navigator dialog comes before those of the root. The read/change switch sets
// every data control of the root read-only or editable; Return in a data control other
// than a memo or a grid moves the focus on, as Tab does.
//
// execute(b) runs one function:
//
//     beforeHandle(b, modifiers)     may throw engine::SilentAbort: nothing happens
//     the function                   a DatabaseError goes to showMessage (kind Error);
//                                    not handled there: the error box of dialogs()
//     afterHandle(b, modifiers)      only when the function ran to its end
//
// Every function has a QAction named like it ("nbFirst"), with its short-cut and hint; a
// NavigatorBar shows these actions as buttons. A function switched off with
// setFunctionEnabled(b, false) does nothing, from code, button or short-cut.
//
// Group moves take the group field from the focused data control when it edits this
// table, else the first field of the current index. nbNGroup goes to the nearest following
// record whose group value differs from the current one, nbPGroup to the nearest preceding
// one (so on A A B B C, standing on the first C, nbPGroup goes to the second B).
class RecordNavigator : public QObject {
    Q_OBJECT
public:
    // parent null: the root owns the navigator.
    explicit RecordNavigator(QWidget* root, engine::DataSource* source = nullptr,
                             QObject* parent = nullptr);
    ~RecordNavigator() override;

    engine::DataSource* dataSource() const;
    // Another source starts without bookmarks, last search and filter conditions.
    void setDataSource(engine::DataSource* source);
    // The table of the data source; null when there is none.
    engine::Table* table() const;
    QWidget* root() const { return root_; }
    // Moves the short-cuts and the Enter handling to another window.
    void setRoot(QWidget* root);

    QAction* action(NavButton button) const { return actions_.value(button); }

    void execute(NavButton button, Qt::KeyboardModifiers modifiers = {});

    // --- events and hooks ---------------------------------------------------------------
    std::function<void(NavButton, Qt::KeyboardModifiers)> beforeHandle;
    std::function<void(NavButton, Qt::KeyboardModifiers)> afterHandle;
    // Sees every message before the user does; may change the text, and sets handled when
    // it showed the message itself.
    std::function<void(QString& text, MessageKind kind, bool& handled)> showMessage;
    // After every change or switch of the filter.
    std::function<void(engine::Table*)> filterChanged;
    // The table's name for dialog captions; the default is the table name.
    std::function<void(const QString& tableName, QString& description)> getTblDescription;
    // Before a navigator dialog opens, with the buttons its bar will show.
    std::function<void(DialogKind kind, QSet<NavButton>& barButtons)> specialForm;
    // Runs a navigator dialog and returns its result; empty: QDialog::exec(). Tests drive
    // the dialogs through it.
    std::function<int(QDialog& dialog, DialogKind kind)> runDialog;

    // --- texts -----------------------------------------------------------------------
    // Asked (Yes/No) before nbDelete deletes.
    QString deleteQuestion;
    // Asked (Yes/No) before nbDupField overwrites a value that is not empty.
    QString dupFieldQuestion;
    // The caption of the table in dialogs (getTblDescription, else the table name).
    QString tableDescription() const;

    // --- status and messages -----------------------------------------------------------
    // "3 / 17": record number and count; "Neu / 17" while a new record is pending.
    void setStatusLabel(QLabel* label);
    QString statusText() const;
    // Shows messages other than errors; without it they come as a box.
    void setMessageLabel(QLabel* label);
    // Passes a message through showMessage and then to the user.
    void message(const QString& text, MessageKind kind);

    // --- enabling ----------------------------------------------------------------------
    void setFunctionEnabled(NavButton button, bool enabled);
    bool isFunctionEnabled(NavButton button) const;
    // Switches only the short-cut of a function: the button, the menu and execute() still
    // run it.
    void setKeyEnabled(NavButton button, bool enabled);
    bool isKeyEnabled(NavButton button) const { return !keysOff_.contains(button); }
    // Switches the bars, their buttons and every short-cut of the navigator, except those of
    // functions kept with keepWithoutBar(); execute() from code still runs the enabled
    // functions.
    void setBarEnabled(bool enabled);
    // A function whose short-cut (and menu item) keep working while the bars are off, such
    // as the read/change switch.
    void keepWithoutBar(NavButton button);
    bool isBarEnabled() const { return barEnabled_; }

    // --- search ------------------------------------------------------------------------
    struct SearchRequest {
        QString fieldName;
        QString text;
        bool wholeField = false; ///< else from the beginning of the field
        bool caseInsensitive = true;
    };
    // Goes to the first record that matches; says "Kein Datensatz gefunden" otherwise.
    bool search(const SearchRequest& request);
    // The next match of the last search after the current record.
    bool searchNext();
    bool canSearchNext() const;
    SearchRequest lastSearch() const { return lastSearch_; }
    // Goes to the first record whose first index field starts with text (any case).
    bool incrementalSearch(const QString& text);
    bool incrementalSearchAvailable() const;
    bool isIncrementalSearchShown() const;

    // --- bookmarks ---------------------------------------------------------------------
    struct Bookmark {
        qint64 id = -1;
        QString description;
    };
    QList<Bookmark> bookmarks() const { return bookmarks_; }
    bool bookmarksAvailable() const { return !bookmarks_.isEmpty(); }
    // Sets a bookmark on the current record (once per record).
    void setBookmark();
    bool gotoBookmark(int index);
    void removeBookmark(int index);

    // --- filter ------------------------------------------------------------------------
    // Sets the conditions and switches the filter on. Each joins the next by its link code,
    // "and" unless it says "or"; an empty list removes the filter.
    void setFilterConditions(const QList<engine::FilterCondition>& conditions);
    QList<engine::FilterCondition> filterConditions() const { return conditions_; }
    void setFilterActive(bool active);
    bool isFilterActive() const;
    bool isFilterDefined() const;

    // --- read/change switch ------------------------------------------------------------
    bool globalEdit() const { return globalEdit_; }
    // Managed: the window starts in read mode and nbGlobalEdit switches; unmanaged: the
    // controls are left alone and the window is always in change mode.
    void setGlobalEditManaged(bool managed);
    bool isGlobalEditManaged() const { return globalEditManaged_; }
    void setGlobalEdit(bool on);
    // Sets every data control of the root (again) read-only in read mode, else editable.
    void applyGlobalEdit();

    // --- the focused control ----------------------------------------------------------
    // The data control that has (or last had) the focus: in the innermost open navigator
    // dialog, else in the root.
    DBControl* focusedControl() const;
    // The focused control's field when it belongs to this table, else null.
    engine::Field* focusedField() const;
    // The field of group moves.
    engine::Field* groupField() const;

    // Called by NavigatorBar.
    void attachBar(NavigatorBar* bar);

signals:
    void filterStateChanged(engine::Table* table);
    void globalEditChanged(bool on);
    // Something the menus show may have changed (enabled functions, filter, bookmarks).
    void availabilityChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void run(NavButton button);
    // Runs work as a part of a function: true when it ran to its end.
    bool runGuarded(const std::function<void()>& work);
    void updateStatus();
    void updateActions();
    bool available(NavButton button) const;
    void raiseFilterChanged();
    engine::Table& activeTable() const;
    void settle();

    void moveGroup(bool forward);
    void deleteRecord();
    void toggleIncrementalSearch();
    NavigatorBar* searchBar() const;
    void dupField();
    void dupRecord();

    void openSearchDialog();
    void openBookmarkDialog();
    void openFilterDialog();
    void openIndexDialog();
    void openTableView();
    void openMemoView();
    void openLookup();

    QString dialogTitle(const QString& function) const;
    QWidget* dialogParent() const;
    QSet<NavButton> dialogButtons(DialogKind kind) const;
    void addDialogBar(NavDialog& dialog, DialogKind kind);
    int execDialog(NavDialog& dialog, DialogKind kind);
    bool isDialogOpen(DialogKind kind) const;

    QPointer<engine::DataSource> source_;
    QPointer<QWidget> root_;
    QHash<NavButton, QAction*> actions_;
    QSet<NavButton> disabled_;
    QHash<NavButton, QKeySequence> keysOff_; // with the short-cut each had
    QSet<NavButton> keptWithoutBar_;
    bool barEnabled_ = true;
    QList<QPointer<NavigatorBar>> bars_;
    QPointer<NavigatorBar> mainBar_;
    QList<QPointer<NavigatorBar>> dialogBars_; // bars of the open dialogs, innermost last
    QSet<DialogKind> openDialogs_;
    QList<QPointer<QDialog>> openDialogWidgets_;
    int buildingDialog_ = 0;
    QPointer<QWidget> focusBeforeSearch_;

    QPointer<QLabel> statusLabel_;
    QPointer<QLabel> messageLabel_;
    QList<QMetaObject::Connection> sourceConnections_;

    SearchRequest lastSearch_;
    bool hasLastSearch_ = false;
    QList<Bookmark> bookmarks_;
    QList<engine::FilterCondition> conditions_;

    bool globalEditManaged_ = false;
    bool globalEdit_ = true;
};

} // namespace dbui
