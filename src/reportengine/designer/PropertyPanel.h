#pragma once

#include "reportengine/designer/ProjectEditor.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace reportengine::designer {

/// The properties of what is selected: one item, one column, a band, or (nothing selected)
/// the page and the report as a whole, or several items' text style. Every edit goes to the editor
/// as an undoable step; typing into one field becomes one step. Lengths are shown in millimetres.
class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Page, Item, Column, Band, Several };

    PropertyPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    void showPage();
    void showItem(const ItemRef& ref);
    void showColumn(int index);
    void showBand(BandId band);
    /// Several items: the font size, bold, italic and alignment of their texts, each
    /// change applied to all of them as one step.
    void showSeveral(const QList<ItemRef>& refs);
    /// Shows the current project's values again for what is shown.
    void refresh();

    Mode mode() const { return mode_; }

    // The controls, by what they edit (tests and the window's focus moves use them).
    QLineEdit* textEdit() const { return text_; }
    QLineEdit* contentEdit() const { return content_; }
    QDoubleSpinBox* xBox() const { return x_; }
    QDoubleSpinBox* yBox() const { return y_; }
    QDoubleSpinBox* widthBox() const { return width_; }
    QDoubleSpinBox* heightBox() const { return height_; }
    QFontComboBox* fontBox() const { return family_; }
    QDoubleSpinBox* fontSizeBox() const { return size_; }
    QCheckBox* boldBox() const { return bold_; }
    QCheckBox* italicBox() const { return italic_; }
    QComboBox* alignBox() const { return align_; }
    QCheckBox* wrapBox() const { return wrap_; }
    QCheckBox* frameBox() const { return frame_; }
    QDoubleSpinBox* lineWidthBox() const { return lineWidth_; }
    QCheckBox* fillBox() const { return fill_; }
    QComboBox* formatBox() const { return format_; }
    QSpinBox* decimalsBox() const { return decimals_; }
    QCheckBox* groupingBox() const { return grouping_; }
    QLineEdit* suffixEdit() const { return suffix_; }
    QCheckBox* sumBox() const { return sum_; }
    QComboBox* orientationBox() const { return orientation_; }
    QDoubleSpinBox* marginBox(int side) const { return margins_[side]; }
    QCheckBox* gridLinesBox() const { return gridLines_; }

private:
    QDoubleSpinBox* lengthBox(const QString& name, double maximum);
    void addRow(const QString& caption, QWidget* field);
    void setRows(const QList<QWidget*>& visible);
    void load();
    void commit(QObject* source);
    void commitItem(const QString& key);
    void commitColumn(const QString& key);
    void commitSeveral(const QString& key, QObject* source);
    void commitPage(const QString& key, QObject* source);
    ValueFormat formatFromControls() const;
    void showFormat(const ValueFormat& format);
    FontSpec fontFromControls(const FontSpec& old) const;
    void showFont(const FontSpec& font, const FontSpec& base);

    ProjectEditor& editor_;
    Mode mode_ = Mode::Page;
    ItemRef ref_;
    QList<ItemRef> refs_; // Several
    int column_ = -1;
    BandId band_ = BandId::Card;
    bool loading_ = false;
    QObject* lastSource_ = nullptr;

    QFormLayout* form_ = nullptr;
    QLabel* what_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLineEdit* content_ = nullptr;
    QDoubleSpinBox *x_ = nullptr, *y_ = nullptr, *width_ = nullptr, *height_ = nullptr;
    QFontComboBox* family_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QCheckBox *bold_ = nullptr, *italic_ = nullptr;
    QComboBox* align_ = nullptr;
    QCheckBox *wrap_ = nullptr, *frame_ = nullptr, *fill_ = nullptr;
    QDoubleSpinBox* lineWidth_ = nullptr;
    QComboBox* format_ = nullptr;
    QSpinBox* decimals_ = nullptr;
    QCheckBox* grouping_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QCheckBox* sum_ = nullptr;
    QCheckBox* fixedWidth_ = nullptr;
    QDoubleSpinBox* titleHeight_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QDoubleSpinBox* margins_[4] = {};
    QCheckBox* gridLines_ = nullptr;
};

} // namespace reportengine::designer
