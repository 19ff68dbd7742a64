/*
 * Steers the user's ways of switching tabs into requestCurrentIndex(), which asks canChange before
 * it calls setCurrentIndex(). The private tab bar catches clicks and arrow keys before QTabBar
 * acts on them, and the widget itself catches Ctrl+Tab.
 */
#include "main/GuardedTabWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace {

class GuardedTabBar : public QTabBar {
public:
    explicit GuardedTabBar(GuardedTabWidget* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex()) {
            owner_->requestCurrentIndex(index);
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        int index = -1;
        if (event->key() == Qt::Key_Left)
            index = currentIndex() - 1;
        else if (event->key() == Qt::Key_Right)
            index = currentIndex() + 1;
        if (index >= 0 && index < count()) {
            owner_->requestCurrentIndex(index);
            event->accept();
            return;
        }
        // Right on the last tab gives index == count() and ends here; Left on the first gives -1,
        // like other keys, and goes to QTabBar.
        if (index != -1) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // QTabBar's own handling could switch tabs without asking canChange; ignored, the event goes
    // on to the parent.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    GuardedTabWidget* owner_;
};

} // namespace

GuardedTabWidget::GuardedTabWidget(QWidget* parent) : QTabWidget(parent)
{
    // QTabWidget wants its tab bar replaced before the first tab is added.
    setTabBar(new GuardedTabBar(this));
}

void GuardedTabWidget::requestCurrentIndex(int index)
{
    if (index == currentIndex() || index < 0 || index >= count())
        return;
    if (canChange && !canChange(currentIndex(), index))
        return;
    setCurrentIndex(index);
}

void GuardedTabWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const int step =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        // Adding count() keeps the dividend from going negative: with six tabs, back from tab 0 is
        // (0 - 1 + 6) % 6 = 5.
        requestCurrentIndex((currentIndex() + step + count()) % count());
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
