#pragma once

#include "dbui/controls/DBControl.h"

#include <QLineEdit>

namespace dbui {

/// A one-line edit of a field. Shows the value formatted (display format, dates
/// dd.MM.yyyy) and, while it has the focus for editing, in the plain text form that
/// Field::setAsString reads back. Text fields limit the input to the field's size.
/// Escape drops the user's pending input.
///
/// maxInputLength narrows what may be typed below the field's size: a caption of at most 15
/// characters in a field of 30 is cut where the user sees it, while typing or pasting, never
/// silently when it is stored.
class DBEdit : public QLineEdit, public DBControl {
    Q_OBJECT
    Q_PROPERTY(int maxInputLength READ maxInputLength WRITE setMaxInputLength)
public:
    explicit DBEdit(QWidget* parent = nullptr);

    /// At most `length` characters, fewer when the field is narrower; 0: the field's size.
    void setMaxInputLength(int length);
    int maxInputLength() const { return maxInput_; }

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

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int maxInput_ = 0;
};

} // namespace dbui
