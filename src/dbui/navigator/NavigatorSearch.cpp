// Search, incremental search, bookmarks and the filter of the record navigator.

#include "dbui/navigator/NavigatorBar.h"
#include "dbui/navigator/RecordNavigator.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace dbui {

namespace {
const QString NothingFound = u"Kein Datensatz gefunden"_s;
}

// --- search --------------------------------------------------------------------------------

bool RecordNavigator::search(const SearchRequest& request)
{
    engine::Table& t = activeTable();
    settle();
    t.fieldByName(request.fieldName); // an unknown field is an error, not "nothing found"
    // Stored before the lookup, so searchNext() can repeat a request that found nothing.
    lastSearch_ = request;
    hasLastSearch_ = true;
    const bool found =
        t.locate(request.fieldName, request.text, {request.caseInsensitive, !request.wholeField});
    if (!found)
        message(NothingFound, MessageKind::Information);
    updateActions();
    return found;
}

bool RecordNavigator::canSearchNext() const
{
    const engine::Table* t = table();
    // Looks the field up without raising an error: a remembered field that the present table lacks
    // just makes the function unavailable.
    return hasLastSearch_ && t && t->isActive() && t->findField(lastSearch_.fieldName);
}

bool RecordNavigator::searchNext()
{
    if (!canSearchNext())
        return false;
    engine::Table& t = activeTable();
    settle();
    // Differs from the lookup in search() by the record number, read after settle() so that it
    // belongs to the record current by then.
    const bool found = t.locate(lastSearch_.fieldName, lastSearch_.text,
                                {lastSearch_.caseInsensitive, !lastSearch_.wholeField}, t.recNo());
    if (!found)
        message(NothingFound, MessageKind::Information);
    return found;
}

// --- incremental search --------------------------------------------------------------------

NavigatorBar* RecordNavigator::searchBar() const
{
    // The newest dialog comes first. Entries can be null, since a dialog without a bar is listed
    // too, and a bar that drives no navigator does not count.
    for (qsizetype i = dialogBars_.size() - 1; i >= 0; --i)
        if (dialogBars_[i] && dialogBars_[i]->navigator() == this &&
            dialogBars_[i]->hasButton(NavButton::nbSearchInc))
            return dialogBars_[i];
    return mainBar_;
}

bool RecordNavigator::incrementalSearchAvailable() const
{
    const engine::Table* t = table();
    // An index is required because incrementalSearch() looks in the first index field.
    return searchBar() && t && t->isActive() && !t->indexFields().isEmpty();
}

bool RecordNavigator::isIncrementalSearchShown() const
{
    const NavigatorBar* bar = searchBar();
    return bar && bar->isIncrementalSearchShown();
}

void RecordNavigator::toggleIncrementalSearch()
{
    NavigatorBar* bar = searchBar();
    if (!bar)
        return;
    // Hiding comes before the availability check, so the box can still be closed when the table is
    // no longer active or has no index.
    if (bar->isIncrementalSearchShown()) {
        bar->setIncrementalSearchShown(false);
        if (focusBeforeSearch_)
            focusBeforeSearch_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!incrementalSearchAvailable())
        return;
    // Has to be noted before the box is shown, because showing it moves the focus into the box.
    focusBeforeSearch_ = bar->window()->focusWidget();
    bar->setIncrementalSearchShown(true);
}

bool RecordNavigator::incrementalSearch(const QString& text)
{
    engine::Table& t = activeTable();
    // An emptied box leaves the current record where it is, and unlike search() there is no
    // message while the user is still typing.
    if (text.isEmpty() || t.indexFields().isEmpty())
        return false;
    return t.locate(t.indexFields().constFirst(), text, {true, true});
}

// --- bookmarks -----------------------------------------------------------------------------

void RecordNavigator::setBookmark()
{
    engine::Table& t = activeTable();
    settle();
    const qint64 id = t.bookmark();
    if (id < 0)
        return;
    QString description;
    if (!t.indexFields().isEmpty())
        description = t.fieldByName(t.indexFields().constFirst())->asString();
    // With no index, or an empty value in its first field, the record number serves as the text,
    // for example "Datensatz 7".
    if (description.isEmpty())
        description = u"Datensatz %1"_s.arg(t.recNo());
    // One entry per record: marking it again refreshes the description and keeps its place in the
    // list.
    for (Bookmark& b : bookmarks_) {
        if (b.id == id) {
            b.description = description;
            return;
        }
    }
    bookmarks_.append({id, description});
    updateActions();
}

bool RecordNavigator::gotoBookmark(int index)
{
    // Also covers the -1 that the bookmark dialog gives when none was chosen.
    if (index < 0 || index >= bookmarks_.size())
        return false;
    engine::Table& t = activeTable();
    settle();
    if (t.gotoBookmark(bookmarks_[index].id))
        return true;
    message(u"Der Datensatz des Lesezeichens \"%1\" wurde nicht gefunden"_s.arg(
                bookmarks_[index].description),
            MessageKind::Information);
    return false;
}

void RecordNavigator::removeBookmark(int index)
{
    if (index < 0 || index >= bookmarks_.size())
        return;
    // Later entries move up by one, so after removing index 1 the former index 2 is 1; whoever
    // shows the list has to follow.
    bookmarks_.removeAt(index);
    updateActions();
}

// --- filter --------------------------------------------------------------------------------

void RecordNavigator::setFilterConditions(const QList<engine::FilterCondition>& conditions)
{
    engine::Table& t = activeTable();
    settle();
    if (conditions.isEmpty()) {
        t.setFiltered(false);
        t.setFilter(QString());
    } else {
        t.setConditionFilter(conditions);
    }
    // Reached only when the table has accepted the filter; if it throws, the previous conditions
    // stay and nobody is notified.
    conditions_ = conditions;
    raiseFilterChanged();
}

void RecordNavigator::setFilterActive(bool active)
{
    engine::Table& t = activeTable();
    // Switching on without a defined filter does nothing, and neither case raises a change.
    if (active == isFilterActive() || (active && !isFilterDefined()))
        return;
    settle();
    t.setFiltered(active);
    raiseFilterChanged();
}

bool RecordNavigator::isFilterDefined() const
{
    const engine::Table* t = table();
    // A filter text of blanks alone counts as no filter.
    return t && !t->filter().trimmed().isEmpty();
}

bool RecordNavigator::isFilterActive() const
{
    const engine::Table* t = table();
    // isFilterDefined() is false without a table, so t is not null when it is used here.
    return isFilterDefined() && t->filtered();
}

void RecordNavigator::raiseFilterChanged()
{
    updateStatus();
    updateActions();
    // Status and actions are up to date before the callback and then the signal run, so listeners
    // see the new state.
    if (filterChanged)
        filterChanged(table());
    emit filterStateChanged(table());
}

} // namespace dbui
