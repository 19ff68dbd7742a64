#pragma once

#include "dbui/controls/DBControl.h"

#include <QPlainTextEdit>

namespace dbui {

/// A multi-line edit of a memo (or text) field. Enter and Tab are typed into the text.
class DBMemo : public QPlainTextEdit, public DBControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    using DBControl::isReadOnly;
    using DBControl::setReadOnly;

signals:
    /// The user changed the text (never when a value is loaded).
    void edited();

protected:
    void loadValue(const engine::Field* field) override;
    void storeValue(engine::Field& field) override;
    void applyReadOnly(bool readOnly) override;
    void emitEdited() override { emit edited(); }

    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace dbui
