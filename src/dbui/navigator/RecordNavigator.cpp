/*
 * Runs record functions on the table of one data source and keeps the actions, status text and
 * read/change state in step with it. A triggered action calls execute(), which wraps the hooks
 * around run(); run() picks the table operation, dialog or helper for the button. Errors surface
 * as DatabaseError and are turned into messages there, while SilentAbort ends a function without
 * one. After each run, and on each signal of the source, updateStatus() and updateActions()
 * recompute what the user sees from the table and the switches. An event filter on the application
 * adds the Enter handling for the root's data controls.
 */
#include "dbui/navigator/RecordNavigator.h"

#include "dbui/Guard.h"
#include "dbui/controls/DBControl.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/navigator/NavIcons.h"
#include "dbui/navigator/NavigatorBar.h"
#include "engine/DataSource.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace dbui {

RecordNavigator::RecordNavigator(QWidget* root, engine::DataSource* source, QObject* parent)
    : QObject(parent ? parent : root), deleteQuestion(u"Datensatz löschen?"_s),
      dupFieldQuestion(u"Der aktuelle Feldwert wird überschrieben. Fortfahren?"_s)
{
    // The actions must exist first: setDataSource() ends in updateActions(), which dereferences
    // three of them without a test, and setRoot() hands them to the window.
    createActions();
    setDataSource(source);
    setRoot(root);
    qApp->installEventFilter(this);
}

RecordNavigator::~RecordNavigator()
{
    // qApp is null when the navigator outlives the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

void RecordNavigator::createActions()
{
    for (const NavButton b : allNavButtons()) {
        auto* a = new QAction(navIcon(b), defaultHint(b), this);
        a->setObjectName(navButtonName(b));
        a->setToolTip(defaultHint(b));
        a->setShortcut(defaultShortcut(b));
        a->setShortcutContext(Qt::WindowShortcut);
        // Qt flips the mark of a checkable action on each trigger. updateActions() at the end of
        // execute() sets it from the real state again, for instance after beforeHandle aborted the
        // function.
        a->setCheckable(b == NavButton::nbActiveFilter || b == NavButton::nbGlobalEdit ||
                        b == NavButton::nbSearchInc);
        connect(a, &QAction::triggered, this,
                [this, b] { execute(b, QGuiApplication::keyboardModifiers()); });
        actions_.insert(b, a);
    }
}

engine::DataSource* RecordNavigator::dataSource() const
{
    return source_;
}

engine::Table* RecordNavigator::table() const
{
    // source_ is a QPointer, so a source deleted elsewhere counts as no source.
    return source_ ? source_->table() : nullptr;
}

void RecordNavigator::setDataSource(engine::DataSource* source)
{
    // Without this the previous source would go on triggering refreshes for a table no longer
    // shown.
    for (const auto& c : sourceConnections_)
        disconnect(c);
    sourceConnections_.clear();
    source_ = source;
    bookmarks_.clear();
    hasLastSearch_ = false;
    conditions_.clear();
    if (source) {
        const auto refresh = [this] {
            updateStatus();
            updateActions();
        };
        sourceConnections_ << connect(source, &engine::DataSource::recordMoved, this, refresh)
                           << connect(source, &engine::DataSource::stateChanged, this, refresh)
                           << connect(source, &engine::DataSource::dataSetChanged, this, refresh);
    }
    // Also needed for a null source: it empties the status label and disables the functions that
    // need a table.
    updateStatus();
    updateActions();
}

void RecordNavigator::setRoot(QWidget* root)
{
    // The old window has to lose the actions, or their short-cuts would still fire there.
    if (root_)
        for (QAction* a : std::as_const(actions_))
            root_->removeAction(a);
    root_ = root;
    if (root_)
        for (QAction* a : std::as_const(actions_))
            if (!a->shortcut().isEmpty())
                root_->addAction(a);
    applyGlobalEdit();
}

QString RecordNavigator::tableDescription() const
{
    const engine::Table* t = table();
    QString description = t ? t->tableName() : QString();
    // The hook receives the table name already filled in, so a hook that leaves the text alone
    // keeps the default.
    if (getTblDescription && t)
        getTblDescription(t->tableName(), description);
    return description;
}

// --- running a function ------------------------------------------------------------------

void RecordNavigator::execute(NavButton button, Qt::KeyboardModifiers modifiers)
{
    // Tests only the switch of setFunctionEnabled(), not available(). A call from code on a closed
    // table therefore goes on to activeTable(), whose error becomes a message.
    if (!isFunctionEnabled(button))
        return;
    guarded([&] {
        if (beforeHandle) {
            try {
                beforeHandle(button, modifiers);
            } catch (const engine::SilentAbort&) {
                // Leaves only the lambda, so the status and the actions are still refreshed below.
                return;
            }
        }
        // Cleared before the function runs: the previous message goes, and one set by this
        // function stays.
        if (messageLabel_)
            messageLabel_->clear();
        try {
            run(button);
        } catch (const engine::SilentAbort&) {
            return;
        } catch (const engine::DatabaseError& error) {
            message(error.message(), MessageKind::Error);
            return;
        }
        // Stands outside the inner try, so an exception from this hook is left to guarded() and is
        // not reported as an error of the function.
        if (afterHandle)
            afterHandle(button, modifiers);
    });
    updateStatus();
    updateActions();
}

// Unlike execute() it calls no hooks, tests no switch and keeps the message label. A SilentAbort
// gives false without a message, a DatabaseError gives false with one.
bool RecordNavigator::runGuarded(const std::function<void()>& work)
{
    bool done = false;
    guarded([&] {
        try {
            work();
            done = true;
        } catch (const engine::SilentAbort&) {
        } catch (const engine::DatabaseError& error) {
            message(error.message(), MessageKind::Error);
        }
    });
    updateStatus();
    updateActions();
    return done;
}

void RecordNavigator::run(NavButton button)
{
    using B = NavButton;
    // Handled before activeTable(), because the read/change switch has to work without an open
    // table too.
    if (button == B::nbGlobalEdit) {
        if (globalEditManaged_)
            setGlobalEdit(!globalEdit_);
        return;
    }
    if (button == B::nbUserBtn || button == B::nbSingleRecView)
        return; // the window's events do the work
    engine::Table& t = activeTable();
    switch (button) {
    case B::nbFirst:
        t.first();
        break;
    case B::nbPrior:
        t.prior();
        break;
    case B::nbNext:
        t.next();
        break;
    case B::nbLast:
        t.last();
        break;
    case B::nbPGroup:
        moveGroup(false);
        break;
    case B::nbNGroup:
        moveGroup(true);
        break;
    case B::nbInsert:
        t.insert();
        break;
    case B::nbDelete:
        deleteRecord();
        break;
    case B::nbEdit:
        t.edit();
        break;
    case B::nbPost:
        t.post();
        break;
    case B::nbCancel:
        t.cancel();
        break;
    case B::nbRefresh:
        t.refresh();
        break;
    case B::nbSearch:
        openSearchDialog();
        break;
    case B::nbSearchInc:
        toggleIncrementalSearch();
        break;
    case B::nbSearchNext:
        searchNext();
        break;
    case B::nbSetBookmark:
        setBookmark();
        break;
    case B::nbGotoBookmark:
        openBookmarkDialog();
        break;
    case B::nbTblFilter:
        openFilterDialog();
        break;
    case B::nbActiveFilter:
        // The action is disabled without a filter, so this message is for calls from code.
        if (isFilterDefined())
            setFilterActive(!isFilterActive());
        else
            message(u"Es ist kein Filter festgelegt."_s, MessageKind::Information);
        break;
    case B::nbIndexSelect:
        openIndexDialog();
        break;
    case B::nbTableView:
        openTableView();
        break;
    case B::nbMemoView:
        openMemoView();
        break;
    case B::nbDupField:
        dupField();
        break;
    case B::nbDupRecord:
        dupRecord();
        break;
    case B::nbLookUp:
        openLookup();
        break;
    // These three have returned above; the labels only complete the switch, which has no default.
    case B::nbSingleRecView:
    case B::nbGlobalEdit:
    case B::nbUserBtn:
        break;
    }
}

// Returns an open table or throws, so callers need no test of their own.
engine::Table& RecordNavigator::activeTable() const
{
    engine::Table* t = table();
    if (!t || !t->isActive())
        throw engine::DatabaseError(u"Die Tabelle ist nicht geöffnet"_s);
    return *t;
}

// Finishes a pending change the way a move would: posts what was typed, else cancels.
void RecordNavigator::settle()
{
    engine::Table& t = activeTable();
    if (!t.isEditing())
        return;
    t.updateRecord();
    if (t.isModified())
        t.post();
    else
        t.cancel();
}

// --- messages and status -------------------------------------------------------------------

void RecordNavigator::message(const QString& text, MessageKind kind)
{
    // A copy, because the hook may change the text.
    QString shown = text;
    bool handled = false;
    if (showMessage)
        showMessage(shown, kind, handled);
    if (handled)
        return;
    // Errors go to the box even when there is a message label, so they cannot be overlooked there.
    if (kind != MessageKind::Error && messageLabel_)
        messageLabel_->setText(shown);
    else
        dialogs().message(kind, shown, {Button::Ok});
}

void RecordNavigator::setStatusLabel(QLabel* label)
{
    statusLabel_ = label;
    updateStatus();
}

void RecordNavigator::setMessageLabel(QLabel* label)
{
    messageLabel_ = label;
}

QString RecordNavigator::statusText() const
{
    engine::Table* t = table();
    if (!t || !t->isActive())
        return {};
    const int count = t->recordCount();
    if (t->state() == engine::TableState::Insert)
        return u"Neu / %1"_s.arg(count);
    return u"%1 / %2"_s.arg(t->recNo()).arg(count);
}

void RecordNavigator::updateStatus()
{
    if (statusLabel_)
        statusLabel_->setText(statusText());
}

// --- enabling ------------------------------------------------------------------------------

void RecordNavigator::setFunctionEnabled(NavButton button, bool enabled)
{
    if (enabled)
        disabled_.remove(button);
    else
        disabled_.insert(button);
    updateActions();
}

bool RecordNavigator::isFunctionEnabled(NavButton button) const
{
    return !disabled_.contains(button);
}

void RecordNavigator::setKeyEnabled(NavButton button, bool enabled)
{
    QAction* action = actions_.value(button);
    if (!action)
        return;
    if (enabled) {
        // Only a short-cut that was put away is restored; switching on a key that is already on
        // changes nothing.
        if (keysOff_.contains(button))
            action->setShortcut(keysOff_.take(button));
    } else if (!keysOff_.contains(button)) {
        // Stored once only. A second switching off would otherwise replace the saved short-cut
        // with the empty one set below.
        keysOff_.insert(button, action->shortcut());
        action->setShortcut(QKeySequence());
    }
}

void RecordNavigator::keepWithoutBar(NavButton button)
{
    keptWithoutBar_.insert(button);
    updateActions();
}

void RecordNavigator::setBarEnabled(bool enabled)
{
    barEnabled_ = enabled;
    for (const auto& bar : std::as_const(bars_))
        if (bar)
            bar->setEnabled(enabled);
    updateActions();
}

bool RecordNavigator::available(NavButton button) const
{
    using B = NavButton;
    // Answered before the table test, since these two functions do not depend on an open table.
    if (button == B::nbGlobalEdit)
        return globalEditManaged_;
    if (button == B::nbUserBtn)
        return true;
    engine::Table* t = table();
    if (!t || !t->isActive())
        return false;
    switch (button) {
    case B::nbPost:
    case B::nbCancel:
        return t->isEditing();
    case B::nbSearchNext:
        return canSearchNext();
    case B::nbGotoBookmark:
        return bookmarksAvailable();
    case B::nbActiveFilter:
        return isFilterDefined();
    case B::nbSearchInc:
        return incrementalSearchAvailable();
    default:
        return true;
    }
}

void RecordNavigator::updateActions()
{
    // All three conditions must hold. With the bars off, a kept nbPost is still disabled unless
    // the table is being edited.
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
        it.value()->setEnabled((barEnabled_ || keptWithoutBar_.contains(it.key())) &&
                               isFunctionEnabled(it.key()) && available(it.key()));
    // setChecked() does not emit triggered, so setting the marks does not run the functions again.
    actions_.value(NavButton::nbActiveFilter)->setChecked(isFilterActive());
    actions_.value(NavButton::nbGlobalEdit)->setChecked(globalEditManaged_ && globalEdit_);
    actions_.value(NavButton::nbSearchInc)->setChecked(isIncrementalSearchShown());
    emit availabilityChanged();
}

void RecordNavigator::attachBar(NavigatorBar* bar)
{
    bars_.removeAll(nullptr);
    bars_ << bar;
    // A bar attached while a dialog is being built never becomes the main bar. Otherwise the first
    // one does, and a later one can follow once that bar is deleted.
    if (buildingDialog_ == 0 && !mainBar_)
        mainBar_ = bar;
    bar->setEnabled(barEnabled_);
    // Each edit of the text searches through runGuarded(), so errors are shown but beforeHandle
    // and afterHandle do not run for every letter.
    connect(bar, &NavigatorBar::incrementalTextEdited, this,
            [this](const QString& text) { runGuarded([&] { incrementalSearch(text); }); });
    connect(bar, &NavigatorBar::incrementalSearchCancelled, this, [this, bar] {
        // nbSearchInc is a toggle; without this test a cancel on a hidden search field would open
        // it.
        if (bar->isIncrementalSearchShown())
            execute(NavButton::nbSearchInc);
    });
    updateActions();
}

// --- read/change switch --------------------------------------------------------------------

void RecordNavigator::setGlobalEditManaged(bool managed)
{
    globalEditManaged_ = managed;
    globalEdit_ = !managed;
    applyGlobalEdit();
    updateActions();
    // Sent even when the value stays the same, unlike in setGlobalEdit().
    emit globalEditChanged(globalEdit_);
}

void RecordNavigator::setGlobalEdit(bool on)
{
    if (!globalEditManaged_ || on == globalEdit_)
        return;
    globalEdit_ = on;
    applyGlobalEdit();
    updateActions();
    emit globalEditChanged(on);
}

void RecordNavigator::applyGlobalEdit()
{
    if (!globalEditManaged_ || !root_)
        return;
    // Reaches only the controls present now; controls added later need another call.
    for (DBControl* control : dataControls(root_))
        control->setReadOnly(!globalEdit_);
}

// --- the focused control ---------------------------------------------------------------------

DBControl* RecordNavigator::focusedControl() const
{
    // An open navigator dialog comes first: its grid or memo is what the user works in.
    QList<QWidget*> scopes;
    // Backwards, because the innermost dialog is last in the list; entries of deleted dialogs are
    // null.
    for (qsizetype i = openDialogWidgets_.size() - 1; i >= 0; --i)
        if (openDialogWidgets_[i])
            scopes << openDialogWidgets_[i];
    if (root_)
        scopes << root_;
    for (QWidget* scope : std::as_const(scopes)) {
        // The window remembers its focus widget while another window is active, so the field is
        // still found then.
        const QWidget* focus = scope->window()->focusWidget();
        if (!focus)
            continue;
        for (DBControl* control : dataControls(scope)) {
            const QWidget* w = control->widget();
            // The focus may sit in a child of the control, such as an editor inside a grid.
            if (w && (w == focus || w->isAncestorOf(focus)))
                return control;
        }
    }
    return nullptr;
}

engine::Field* RecordNavigator::focusedField() const
{
    const DBControl* control = focusedControl();
    engine::Field* f = control ? control->field() : nullptr;
    if (const auto* grid = dynamic_cast<const DBGrid*>(control)) // a grid: its current column
        f = grid->columnField(grid->selectedColumn());
    // A field of another table gives null, which keeps group moves from reading this table with a
    // foreign field.
    return f && &f->table() == table() ? f : nullptr;
}

engine::Field* RecordNavigator::groupField() const
{
    if (engine::Field* f = focusedField())
        return f;
    const engine::Table* t = table();
    if (!t || !t->isActive() || t->indexFields().isEmpty())
        return nullptr;
    return t->findField(t->indexFields().constFirst());
}

// Enter goes on to the next control, as in a form on paper; memo editors and grids keep it.
bool RecordNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, so the cheapest tests come first.
    if (event->type() != QEvent::KeyPress || !root_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, which is masked out; Shift+Enter or
    // Ctrl+Enter pass through unchanged.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf() is false across windows, so Enter in a separate dialog keeps its normal
    // effect.
    if (!widget || !root_->isAncestorOf(widget))
        return false;
    for (DBControl* control : dataControls(root_)) {
        QWidget* w = control->widget();
        if (!w || (w != widget && !w->isAncestorOf(widget)))
            continue;
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
            qobject_cast<QAbstractItemView*>(w))
            return false;
        // The Tab passes this filter again and gets through, as it is neither Return nor Enter.
        // Returning true then swallows the Enter, so it does not also reach the control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &tab);
        return true;
    }
    return false;
}

// --- moves and records -----------------------------------------------------------------------

void RecordNavigator::moveGroup(bool forward)
{
    // Has to come first, so that the position and group value below are those of the settled
    // record.
    settle();
    engine::Table& t = activeTable();
    engine::Field* f = groupField();
    if (!f || t.isEmpty())
        return;
    // recNo() counts from 1, textAt() rows from 0, hence the minus one here and the plus one in
    // setRecNo().
    const int current = t.recNo() - 1;
    const QString value = t.textAt(current, *f);
    const int count = t.recordCount();
    // On A A B B C, forward from record 1 starts at row 1 (A), stops at row 2 (B) and goes to
    // record 3. Backward from record 5 stops at row 3 and goes to record 4, the last of the B
    // group. Without a different value the loop runs out and the record stays.
    for (int row = forward ? current + 1 : current - 1; row >= 0 && row < count;
         row += forward ? 1 : -1) {
        if (t.textAt(row, *f) != value) {
            t.setRecNo(row + 1);
            return;
        }
    }
}

void RecordNavigator::deleteRecord()
{
    engine::Table& t = activeTable();
    // An empty table has nothing to delete, but a pending new record may still be discarded, even
    // as the only one.
    if (t.state() != engine::TableState::Insert && t.isEmpty())
        return;
    // An answer other than Yes returns normally, so execute() still calls afterHandle.
    if (dialogs().message(MessageKind::Confirmation, deleteQuestion, {Button::Yes, Button::No}) !=
        Button::Yes)
        return;
    t.remove();
}

} // namespace dbui
