#pragma once

#include "dbui/navigator/NavButton.h"
#include "dbui/navigator/RecordNavigator.h"
#include "engine/Filter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace engine {
class DataSource;
class Field;
} // namespace engine

namespace dbui {

class NavigatorBar;

// The dialogs of the record navigator. Each control has an objectName, so tests and tools
// find it; the navigator builds them, runs them and acts on their result.

// A field the user picks by its caption.
struct FieldChoice {
    QString caption;
    QString name;
};

// Bar on top (when there is one), the contents, the buttons at the bottom.
class NavDialog : public QDialog {
    Q_OBJECT
public:
    NavDialog(const QString& name, const QString& title, QWidget* parent);

    void setBar(NavigatorBar* bar);
    NavigatorBar* bar() const { return bar_; }
    QVBoxLayout* content() const { return content_; }
    QDialogButtonBox* buttonBox() const { return buttons_; }
    QPushButton* addButton(const QString& text, QDialogButtonBox::ButtonRole role,
                           const QString& name);

private:
    QVBoxLayout* layout_;
    QVBoxLayout* content_;
    QDialogButtonBox* buttons_;
    NavigatorBar* bar_ = nullptr;
};

class SearchDialog : public NavDialog {
    Q_OBJECT
public:
    SearchDialog(const QString& title, const QList<FieldChoice>& fields,
                 const RecordNavigator::SearchRequest& initial, QWidget* parent);
    RecordNavigator::SearchRequest request() const;

private:
    QComboBox* field_;
    QLineEdit* value_;
    QRadioButton* whole_;
    QRadioButton* start_;
    QCheckBox* ignoreCase_;
};

class BookmarkDialog : public NavDialog {
    Q_OBJECT
public:
    BookmarkDialog(const QString& title, const QStringList& descriptions,
                   std::function<void(int)> remove, QWidget* parent);
    // The bookmark to go to, -1 when none was chosen.
    int chosen() const { return chosen_; }

private:
    void updateButtons();
    QListWidget* list_;
    QPushButton* goto_;
    QPushButton* delete_;
    std::function<void(int)> remove_;
    int chosen_ = -1;
};

// Conditions "field comparison value", one per row, all of which must hold.
class FilterDialog : public NavDialog {
    Q_OBJECT
public:
    // apply: sets the filter; false keeps the dialog open (it has told the user why).
    FilterDialog(const QString& title, const QList<FieldChoice>& fields,
                 const QList<engine::FilterCondition>& conditions,
                 std::function<bool(const QList<engine::FilterCondition>&)> apply, QWidget* parent);
    QList<engine::FilterCondition> conditions() const;
    void addRow(const engine::FilterCondition& condition = {});
    int rowCount() const { return int(rows_.size()); }

    void accept() override;

    // The comparisons offered, as shown and as the engine codes them.
    static QList<std::pair<QString, int>> comparisons();

private:
    struct Row {
        QWidget* join;
        QComboBox* field;
        QComboBox* op;
        QLineEdit* value;
        QPushButton* remove;
    };
    void removeRow(QPushButton* button);
    void relayout();

    QList<FieldChoice> fields_;
    QGridLayout* grid_;
    QList<Row> rows_;
    int created_ = 0;
    std::function<bool(const QList<engine::FilterCondition>&)> apply_;
};

class IndexDialog : public NavDialog {
    Q_OBJECT
public:
    IndexDialog(const QString& title, const QStringList& indexes, int current, QWidget* parent);
    int chosen() const;

private:
    QListWidget* list_;
};

// The table in a grid over the navigator's data source.
class TableViewDialog : public NavDialog {
    Q_OBJECT
public:
    TableViewDialog(const QString& title, engine::DataSource* source, QWidget* parent);
};

// One memo field, editable or read-only.
class MemoDialog : public NavDialog {
    Q_OBJECT
public:
    MemoDialog(const QString& title, engine::DataSource* source, engine::Field* field,
               bool editable, QWidget* parent);
};

// A list of values with a bar of its own that moves in the list.
class LookupDialog : public NavDialog {
    Q_OBJECT
public:
    LookupDialog(const QString& title, const QStringList& values, const QString& current,
                 const QSet<NavButton>& barButtons, QWidget* parent);
    QString chosen() const;

private:
    void move(NavButton button);
    void jumpTo(const QString& prefix);
    QListWidget* list_;
};

} // namespace dbui
