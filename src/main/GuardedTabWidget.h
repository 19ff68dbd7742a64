#pragma once

#include <QTabWidget>
#include <functional>

/// A tab widget that asks before the user leaves a tab: by mouse, keyboard or wheel on the
/// tab bar, or Ctrl+Tab. Code that sets the current tab is not asked.
class GuardedTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit GuardedTabWidget(QWidget* parent = nullptr);

    /// Answers whether the user may leave tab `from` for tab `to`.
    std::function<bool(int from, int to)> canChange;

    /// The user's way of switching: asks canChange first.
    void requestCurrentIndex(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
