#pragma once

#include "dbui/controls/DBControl.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace dbui {

/// A group of radio buttons on a field: item i stores values()[i] (the item's text when
/// no values are set). A field value that matches no item leaves every button unchecked.
///
///     rights->setItems({u"Leserechte"_s, u"Schreib/Leserechte"_s});
///     rights->setValues({u"L"_s, u"S"_s});   // "S" in the field checks the second item
class DBRadioGroup : public QGroupBox, public DBControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    void setValues(const QStringList& values);
    QStringList values() const { return values_; }
    /// What item i stores.
    QString itemValue(int index) const;

    /// The checked item, -1 when none.
    int itemIndex() const;
    /// Checks an item as the user would: the table goes into edit state and the item's
    /// value is written on the next post. -1 unchecks all.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

signals:
    /// The user chose another item (never when a value is loaded).
    void edited();

protected:
    void loadValue(const engine::Field* field) override;
    void storeValue(engine::Field& field) override;
    void applyReadOnly(bool readOnly) override;
    void emitEdited() override { emit edited(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showIndex(int index);
    void chosen(int index);

    QStringList items_;
    QStringList values_;
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
    int loadedIndex_ = -1;
    bool locked_ = false;
};

} // namespace dbui
