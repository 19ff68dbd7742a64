#pragma once

#include "dbui/controls/DBControl.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>

namespace dbui {

/// An editable combo box on a text field whose list offers the values of `listField` in
/// the rows of `listSource`'s table (a lookup table such as the groups). The user picks a
/// value or types a new one; the text shown is what gets written, new or not. Matching
/// is exact, letter case included. The list follows the lookup table's changes.
///
///     group->setListSource(module.TDataSrcGruppe);
///     group->setListField(u"Gruppe"_s);
///     group->setDataSource(module.TDataSrcMain);
///     group->setDataField(u"Gruppe"_s);
///
/// Read-only: the text cannot be changed and the list does not open.
class DBLookupComboBox : public QComboBox, public DBControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    void setListSource(engine::DataSource* source);
    engine::DataSource* listSource() const { return listSource_; }
    void setListField(const QString& name);
    QString listField() const { return listField_; }

    /// The text shown, which a post writes into the field.
    QString text() const { return currentText(); }
    /// The values the list offers, in the lookup table's order.
    QStringList listValues() const;

    void showPopup() override;

signals:
    /// The user typed or picked a value (never when a value or the list is loaded).
    void edited();

protected:
    void loadValue(const engine::Field* field) override;
    void storeValue(engine::Field& field) override;
    void applyReadOnly(bool readOnly) override;
    void emitEdited() override { emit edited(); }

    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshList();
    void showText(const QString& text);

    QPointer<engine::DataSource> listSource_;
    QString listField_;
    QList<QMetaObject::Connection> listConnections_;
    bool locked_ = false;
    bool refreshing_ = false;
};

} // namespace dbui
