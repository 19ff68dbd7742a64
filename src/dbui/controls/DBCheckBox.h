#pragma once

#include "dbui/controls/DBControl.h"

#include <QCheckBox>

namespace dbui {

/// A check box on a logical field (a text field stores "Wahr"/"Falsch"). An empty field
/// shows unticked.
class DBCheckBox : public QCheckBox, public DBControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);

signals:
    /// The user ticked or unticked the box (never when a value is loaded).
    void edited();

protected:
    void loadValue(const engine::Field* field) override;
    void storeValue(engine::Field& field) override;
    void applyReadOnly(bool readOnly) override;
    void emitEdited() override { emit edited(); }

    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool locked_ = false;
};

} // namespace dbui
