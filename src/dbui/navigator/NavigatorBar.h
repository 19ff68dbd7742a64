#pragma once

#include "dbui/navigator/NavButton.h"

#include <QHash>
#include <QPointer>
#include <QToolBar>

class QLineEdit;
class QWidgetAction;

namespace dbui {

class RecordNavigator;

// The button bar of the record navigator: groups search | move | record | extended, buttons
// of 29 x 25 pixels, and the incremental-search box (hidden until switched on).
//
// Over a navigator, the bar shows the navigator's own actions, so a hint set here is the
// hint of that function everywhere (menus, other bars), and the buttons follow the
// navigator's enabled states:
//
//     auto* bar = new dbui::NavigatorBar(navigator, this);
//     bar->setObjectName(u"TDBENavMain"_s);
//     bar->setHint(dbui::NavButton::nbFirst, u"Erste Maschine"_s);
//
// Without a navigator the bar has actions of its own and reports each click through
// triggered(); a dialog uses that to move in a list of its own.
class NavigatorBar : public QToolBar {
    Q_OBJECT
public:
    explicit NavigatorBar(RecordNavigator* navigator, QWidget* parent = nullptr);
    NavigatorBar(RecordNavigator* navigator, const QSet<NavButton>& buttons,
                 QWidget* parent = nullptr);
    // A bar of its own actions, no navigator.
    NavigatorBar(const QSet<NavButton>& buttons, QWidget* parent = nullptr);
    ~NavigatorBar() override;

    RecordNavigator* navigator() const { return navigator_; }

    // The action of a function; it exists for every function, shown as a button or not.
    QAction* action(NavButton button) const;

    void setHint(NavButton button, const QString& hint);
    QString hint(NavButton button) const;

    // Which functions show a button.
    void setButtons(const QSet<NavButton>& buttons);
    QSet<NavButton> buttons() const { return buttons_; }
    bool hasButton(NavButton button) const { return buttons_.contains(button); }

    // The incremental-search box (objectName "IncSearchEdit", 50 pixels wide).
    QLineEdit* incrementalSearchBox() const { return searchBox_; }
    bool isIncrementalSearchShown() const;
    void setIncrementalSearchShown(bool shown);

    static constexpr int ButtonWidth = 29;
    static constexpr int ButtonHeight = 25;
    static constexpr int SearchBoxWidth = 50;

signals:
    // Bars without a navigator only: a button of this bar was clicked.
    void triggered(dbui::NavButton button);
    // The user typed into the incremental-search box.
    void incrementalTextEdited(const QString& text);
    // Escape in the incremental-search box.
    void incrementalSearchCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init(const QSet<NavButton>& buttons);
    void rebuild();

    QPointer<RecordNavigator> navigator_;
    QHash<NavButton, QAction*> ownActions_; // bars without a navigator
    QSet<NavButton> buttons_;
    QLineEdit* searchBox_ = nullptr;
    QWidgetAction* searchBoxAction_ = nullptr;
    QList<QAction*> separators_;
};

} // namespace dbui
