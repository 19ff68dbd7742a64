/*
 * Lays out a tool bar whose buttons come either from a navigator's actions or from a set the bar
 * makes itself. The constructors settle which of the two applies, then init() creates the search
 * box and rebuild() places buttons, separators and box. action() is the switch between both
 * sources, so layout and hints work the same for either kind. Typing and Escape in the box leave
 * the bar as signals; the bar does not search.
 */
#include "dbui/navigator/NavigatorBar.h"

#include "dbui/navigator/NavIcons.h"
#include "dbui/navigator/RecordNavigator.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace dbui {

NavigatorBar::NavigatorBar(RecordNavigator* navigator, QWidget* parent)
    : NavigatorBar(navigator, defaultBarButtons(), parent)
{
}

NavigatorBar::NavigatorBar(RecordNavigator* navigator, const QSet<NavButton>& buttons,
                           QWidget* parent)
    : QToolBar(parent), navigator_(navigator)
{
    // The bar is complete before the navigator gets to see it in attachBar().
    init(buttons);
    if (navigator)
        navigator->attachBar(this);
}

NavigatorBar::NavigatorBar(const QSet<NavButton>& buttons, QWidget* parent) : QToolBar(parent)
{
    // Makes an action for each function, not only the shown ones, so hints can be set and buttons
    // added later. This has to precede init(), which already asks for the actions.
    for (const NavButton b : allNavButtons()) {
        auto* a = new QAction(navIcon(b), defaultHint(b), this);
        a->setObjectName(navButtonName(b));
        a->setToolTip(defaultHint(b));
        connect(a, &QAction::triggered, this, [this, b] { emit triggered(b); });
        ownActions_.insert(b, a);
    }
    init(buttons);
}

NavigatorBar::~NavigatorBar() = default;

void NavigatorBar::init(const QSet<NavButton>& buttons)
{
    setWindowTitle(u"Navigator"_s);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    searchBox_ = new QLineEdit;
    searchBox_->setObjectName(u"IncSearchEdit"_s);
    searchBox_->setFixedWidth(SearchBoxWidth);
    searchBox_->setToolTip(u"Inkrementelle Suche: Anfang des Suchbegriffs eingeben"_s);
    searchBox_->setAccessibleName(u"Inkrementelle Suche"_s);
    searchBox_->installEventFilter(this);
    connect(searchBox_, &QLineEdit::textEdited, this, &NavigatorBar::incrementalTextEdited);
    searchBoxAction_ = new QWidgetAction(this);
    searchBoxAction_->setObjectName(u"IncSearchAction"_s);
    // The action takes ownership of the box, which is why the box was created without a parent.
    searchBoxAction_->setDefaultWidget(searchBox_);
    searchBoxAction_->setVisible(false);

    buttons_ = buttons;
    rebuild();
}

QAction* NavigatorBar::action(NavButton button) const
{
    if (navigator_)
        return navigator_->action(button);
    // Null when the bar once had a navigator that is gone, as such a bar has no actions of its
    // own.
    return ownActions_.value(button);
}

void NavigatorBar::setHint(NavButton button, const QString& hint)
{
    if (QAction* a = action(button)) {
        a->setText(hint);
        a->setToolTip(hint);
    }
}

QString NavigatorBar::hint(NavButton button) const
{
    const QAction* a = action(button);
    return a ? a->toolTip() : QString();
}

void NavigatorBar::setButtons(const QSet<NavButton>& buttons)
{
    buttons_ = buttons;
    rebuild();
}

void NavigatorBar::rebuild()
{
    const bool boxShown = searchBoxAction_->isVisible();
    // Removing only detaches an action; function actions live on for the next layout, while the
    // separators were made here and are deleted below.
    for (QAction* a : actions())
        removeAction(a);
    qDeleteAll(separators_);
    separators_.clear();

    bool groupOpen = false;
    NavGroup group = NavGroup::Search;
    for (const NavButton b : barOrder()) {
        const bool box = b == NavButton::nbSearchInc;
        if (!buttons_.contains(b) && !box)
            continue;
        // A separator needs a shown button before it and one of another group after it. With no
        // search button shown, the bar therefore starts without a separator.
        if (groupOpen && navGroup(b) != group && buttons_.contains(b))
            separators_ << addSeparator();
        if (buttons_.contains(b)) {
            group = navGroup(b);
            groupOpen = true;
            QAction* a = action(b);
            addAction(a);
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(a))) {
                // Each layout creates new tool buttons, so size and name are set again here.
                button->setFixedSize(ButtonWidth, ButtonHeight);
                button->setObjectName(u"Btn"_s + navButtonName(b));
            }
        }
        if (box) // the box stands after its switch, also when the switch has no button
            addAction(searchBoxAction_);
    }
    searchBoxAction_->setVisible(boxShown);
}

bool NavigatorBar::isIncrementalSearchShown() const
{
    return searchBoxAction_->isVisible();
}

void NavigatorBar::setIncrementalSearchShown(bool shown)
{
    // Without this, a repeated call would clear what the user has typed.
    if (shown == isIncrementalSearchShown())
        return;
    searchBoxAction_->setVisible(shown);
    if (layout())
        layout()->activate(); // shows the box now, so it can take the focus
    if (shown) {
        searchBox_->clear();
        searchBox_->setFocus(Qt::ShortcutFocusReason);
    }
}

bool NavigatorBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchBox_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit incrementalSearchCancelled();
        // Swallows the key; passed on, it could close the dialog that holds the bar.
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

} // namespace dbui
