/*
 * Shows the properties of the page, an item, a column, a band or several items in a single form
 * whose controls these modes share. A show method stores mode and target and calls load(), which
 * fills the controls from the project and shows the rows that apply. When the user changes a
 * control, its signal calls commit(), which writes the controls back through the editor as an
 * undoable step. load() keeps loading_ set meanwhile, because many setters emit the same signals.
 * The commit methods rely on load() having checked the target and filled the controls they read,
 * hidden ones included.
 */
#include "reportengine/designer/PropertyPanel.h"

#include "reportengine/designer/PageItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

Hmm hmm(const QDoubleSpinBox* box)
{
    // Rounds, since a double can lie just below the number typed: 0.29 * 100 is
    // 28.999999999999996, which a plain cast would cut to 28.
    return Hmm(std::lround(box->value() * 100.0));
}

void setMm(QDoubleSpinBox* box, Hmm value)
{
    box->setValue(value / 100.0);
}

// The order left, top, right, bottom is the index into margins_, which load() and commitPage()
// follow too.
const QString MarginNames[] = {u"Rand links"_s, u"Rand oben"_s, u"Rand rechts"_s, u"Rand unten"_s};

} // namespace

PropertyPanel::PropertyPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor)
{
    setObjectName(u"Eigenschaften"_s);
    setAccessibleName(u"Eigenschaften"_s);
    form_ = new QFormLayout(this);
    what_ = new QLabel(this);
    what_->setWordWrap(true);
    // The heading becomes row 0, which setRows() leaves alone. The other rows appear in the order
    // in which their controls are created below.
    form_->addRow(what_);

    auto line = [this](const QString& caption) {
        auto* edit = new QLineEdit(this);
        // textEdited fires for typing but not for setText(), unlike the signals of the check and
        // number boxes, which need loading_.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { commit(edit); });
        addRow(caption, edit);
        return edit;
    };
    auto check = [this](const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(caption);
        box->setAccessibleName(caption);
        connect(box, &QCheckBox::toggled, this, [this, box] { commit(box); });
        // Spans the row without a label of its own, so the names addRow() would give are set
        // above.
        form_->addRow(box);
        return box;
    };
    auto combo = [this](const QString& caption, const QStringList& items) {
        auto* box = new QComboBox(this);
        box->addItems(items);
        connect(box, &QComboBox::activated, this, [this, box] { commit(box); });
        addRow(caption, box);
        return box;
    };

    title_ = line(u"Titel"_s);
    text_ = line(u"Text"_s);
    content_ = line(u"Inhalt"_s);
    x_ = lengthBox(u"X"_s, limits::MaxCoordinate / 100.0);
    y_ = lengthBox(u"Y"_s, limits::MaxCoordinate / 100.0);
    width_ = lengthBox(u"Breite"_s, limits::MaxCoordinate / 100.0);
    height_ = lengthBox(u"Höhe"_s, limits::MaxCoordinate / 100.0);
    orientation_ = combo(u"Ausrichtung der Seite"_s, {u"Hochformat"_s, u"Querformat"_s});
    for (int side = 0; side < 4; ++side)
        margins_[side] = lengthBox(MarginNames[side], limits::MaxPageSize / 100.0);
    titleHeight_ = lengthBox(u"Höhe der Spaltentitel"_s, limits::MaxPageSize / 100.0);

    family_ = new QFontComboBox(this);
    family_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    family_->setMinimumContentsLength(12);
    // Also fires when load() sets the font; commit() ignores that while loading_ is set.
    connect(family_, &QFontComboBox::currentFontChanged, this, [this] { commit(family_); });
    addRow(u"Schrift"_s, family_);
    size_ = new QDoubleSpinBox(this);
    size_->setRange(0, limits::MaxFontSize);
    size_->setDecimals(1);
    size_->setSpecialValueText(u"Standard"_s);
    connect(size_, &QDoubleSpinBox::valueChanged, this, [this] { commit(size_); });
    addRow(u"Schriftgröße"_s, size_);
    bold_ = check(u"Fett"_s);
    italic_ = check(u"Kursiv"_s);
    // The entries have to follow the order of Align, since load() and the commit methods cast
    // between index and enum. The format box below depends on ValueFormat::Kind in the same way.
    align_ = combo(u"Ausrichtung"_s, {u"Links"_s, u"Zentriert"_s, u"Rechts"_s});
    wrap_ = check(u"Zeilenumbruch"_s);
    frame_ = check(u"Rahmen"_s);
    lineWidth_ = lengthBox(u"Linienstärke"_s, 10.0);
    lineWidth_->setDecimals(2);
    lineWidth_->setSingleStep(0.05);
    fill_ = check(u"Grau gefüllt"_s);
    format_ = combo(u"Format"_s, {u"Text"_s, u"Datum"_s, u"Zahl"_s, u"Geld"_s, u"Stunden"_s});
    decimals_ = new QSpinBox(this);
    decimals_->setRange(0, limits::MaxDecimals);
    connect(decimals_, &QSpinBox::valueChanged, this, [this] { commit(decimals_); });
    addRow(u"Nachkommastellen"_s, decimals_);
    grouping_ = check(u"Tausenderpunkt"_s);
    suffix_ = line(u"Anhang"_s);
    sum_ = check(u"Summe bilden"_s);
    fixedWidth_ = check(u"Feste Breite"_s);
    fixedWidth_->setToolTip(
        u"Ohne Haken passt der Druck die Breite den Werten und dem Titel an."_s);
    gridLines_ = check(u"Tabellenlinien"_s);
    showPage();
}

QDoubleSpinBox* PropertyPanel::lengthBox(const QString& name, double maximum)
{
    auto* box = new QDoubleSpinBox(this);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    // Range and decimals are set before connecting, so this setup does not reach commit().
    box->setRange(0, maximum);
    box->setSuffix(u" mm"_s);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { commit(box); });
    addRow(name, box);
    return box;
}

// The caption is also the first part of the merge key in commit(), so two controls with the same
// caption could run their steps together.
void PropertyPanel::addRow(const QString& caption, QWidget* field)
{
    // Each control carries its caption, for screen readers and to be found by it.
    field->setObjectName(caption);
    field->setAccessibleName(caption);
    auto* label = new QLabel(caption + u':', this);
    label->setBuddy(field);
    form_->addRow(label, field);
}

void PropertyPanel::setRows(const QList<QWidget*>& visible)
{
    // Starts after the heading, which stays visible. setRowVisible() hides a row's label along
    // with its field.
    for (int row = 1; row < form_->rowCount(); ++row) {
        QWidget* field = form_->itemAt(row, QFormLayout::FieldRole)
                             ? form_->itemAt(row, QFormLayout::FieldRole)->widget()
                             : form_->itemAt(row, QFormLayout::SpanningRole)->widget();
        form_->setRowVisible(row, visible.contains(field));
    }
}

void PropertyPanel::showPage()
{
    mode_ = Mode::Page;
    load();
}

void PropertyPanel::showItem(const ItemRef& ref)
{
    mode_ = Mode::Item;
    ref_ = ref;
    load();
}

void PropertyPanel::showColumn(int index)
{
    mode_ = Mode::Column;
    column_ = index;
    load();
}

void PropertyPanel::showBand(BandId band)
{
    mode_ = Mode::Band;
    band_ = band;
    load();
}

void PropertyPanel::showSeveral(const QList<ItemRef>& refs)
{
    mode_ = Mode::Several;
    refs_ = refs;
    load();
}

void PropertyPanel::refresh()
{
    load();
}

void PropertyPanel::showFormat(const ValueFormat& format)
{
    format_->setCurrentIndex(int(format.kind));
    decimals_->setValue(format.decimals);
    grouping_->setChecked(format.grouping);
    suffix_->setText(format.suffix);
}

ValueFormat PropertyPanel::formatFromControls() const
{
    // extra has no control and is not filled here, so callers put the old one back.
    ValueFormat format;
    format.kind = ValueFormat::Kind(format_->currentIndex());
    // Decimals count for Number alone; the box is hidden for the other kinds.
    format.decimals = format.kind == ValueFormat::Kind::Number ? decimals_->value() : 0;
    format.grouping = grouping_->isChecked();
    format.suffix = suffix_->text();
    return format;
}

void PropertyPanel::showFont(const FontSpec& font, const FontSpec& base)
{
    // An empty family means the project's font, so that one is shown.
    family_->setCurrentFont(QFont(font.family.isEmpty() ? base.family : font.family));
    size_->setValue(font.pointSize);
    bold_->setChecked(font.bold);
    italic_->setChecked(font.italic);
}

FontSpec PropertyPanel::fontFromControls(const FontSpec& old) const
{
    // Starts from the old font so that what has no control survives. commit() must have set
    // lastSource_ before this runs.
    FontSpec font = old;
    const QString family = family_->currentFont().family();
    // The project's family stays "the project's" unless the user picks another one.
    // Only a pick in the box sets the family: a family this system lacks shows as another.
    if (lastSource_ == family_)
        font.family = family;
    font.pointSize = size_->value();
    font.bold = bold_->isChecked();
    font.italic = italic_->isChecked();
    return font;
}

void PropertyPanel::load()
{
    // Setters such as setValue() and setChecked() emit the signals connected to commit(); without
    // the flag, filling the first control would write half-loaded values back to the project.
    loading_ = true;
    const Project& p = editor_.project();
    QList<QWidget*> rows{what_};
    const auto& items = mode_ == Mode::Item ? itemsOf(p, ref_.band) : p.items;
    // The item may be gone, for example after an undo. The change to Page lasts: later refreshes
    // show the page until a show method picks a new target.
    if (mode_ == Mode::Item && (ref_.index < 0 || std::size_t(ref_.index) >= items.size()))
        mode_ = Mode::Page;
    if (mode_ == Mode::Column && (column_ < 0 || std::size_t(column_) >= p.columns.size()))
        mode_ = Mode::Page;

    switch (mode_) {
    case Mode::Page:
        what_->setText(u"Seite und Bericht „%1“"_s.arg(p.title));
        title_->setText(p.title);
        setMm(width_, p.page.width);
        setMm(height_, p.page.height);
        orientation_->setCurrentIndex(p.page.width > p.page.height ? 1 : 0);
        setMm(margins_[0], p.page.marginLeft);
        setMm(margins_[1], p.page.marginTop);
        setMm(margins_[2], p.page.marginRight);
        setMm(margins_[3], p.page.marginBottom);
        family_->setCurrentFont(QFont(p.font.family));
        size_->setValue(p.font.pointSize);
        // Filled for cards too, though the row is hidden, because commitPage() writes it back in
        // either case.
        gridLines_->setChecked(p.gridLines);
        rows << title_ << width_ << height_ << orientation_ << margins_[0] << margins_[1]
             << margins_[2] << margins_[3] << family_ << size_;
        if (p.type == ProjectType::List)
            rows << gridLines_;
        break;
    case Mode::Item: {
        const Item& item = items[std::size_t(ref_.index)];
        what_->setText(describeItem(item, ref_.band));
        // Filled for each kind, shown or not: commitItem() writes text and line width back
        // whatever the kind is.
        text_->setText(item.text);
        // Normalised, so a line that runs left shows a positive width; setItemRect() in
        // commitItem() gives the sign back.
        const QRect r = itemRect(item);
        setMm(x_, r.left());
        setMm(y_, r.top());
        setMm(width_, r.width());
        setMm(height_, r.height());
        rows << x_ << y_ << width_ << height_;
        setMm(lineWidth_, item.lineWidth);
        switch (item.kind) {
        case Item::Kind::Text:
        case Item::Kind::Value:
            showFont(item.font, p.font);
            align_->setCurrentIndex(int(item.align));
            wrap_->setChecked(item.wrap);
            frame_->setChecked(item.frame);
            showFormat(item.format);
            rows << text_ << family_ << size_ << bold_ << italic_ << align_ << wrap_ << frame_
                 << format_ << suffix_ << grouping_;
            if (item.frame)
                rows << lineWidth_;
            if (item.format.kind == ValueFormat::Kind::Number)
                rows << decimals_;
            break;
        case Item::Kind::Rect:
            fill_->setChecked(item.fill);
            rows << lineWidth_ << fill_;
            break;
        case Item::Kind::Line:
            rows << lineWidth_;
            break;
        case Item::Kind::Picture:
            rows << text_;
            break;
        }
        break;
    }
    case Mode::Column: {
        const Column& c = p.columns[std::size_t(column_)];
        what_->setText(describeColumn(c, column_));
        text_->setText(c.title);
        content_->setText(c.content);
        setMm(width_, c.width);
        fixedWidth_->setChecked(c.fixedWidth);
        align_->setCurrentIndex(int(c.align));
        showFormat(c.format);
        sum_->setChecked(c.sum);
        // Title height and title font belong to the project, so changing them at one column
        // changes them for all columns.
        setMm(titleHeight_, p.columnTitleHeight);
        showFont(p.columnTitleFont, p.font);
        rows << text_ << content_ << width_ << fixedWidth_ << align_ << format_ << suffix_
             << grouping_ << sum_ << titleHeight_ << family_ << size_ << bold_ << italic_;
        if (c.format.kind == ValueFormat::Kind::Number)
            rows << decimals_;
        break;
    }
    case Mode::Band:
        what_->setText(u"Band „%1“"_s.arg(bandTitle(band_)));
        setMm(height_, bandArea(p, band_).height());
        rows << height_;
        break;
    case Mode::Several: {
        what_->setText(u"%1 Elemente ausgewählt"_s.arg(refs_.size()));
        // The first text among them shows its style; a change goes to every text.
        for (const ItemRef& ref : std::as_const(refs_)) {
            const std::vector<Item>& band = itemsOf(p, ref.band);
            if (ref.index < 0 || std::size_t(ref.index) >= band.size())
                continue;
            const Item& item = band[std::size_t(ref.index)];
            if (item.kind != Item::Kind::Text && item.kind != Item::Kind::Value)
                continue;
            showFont(item.font, p.font);
            align_->setCurrentIndex(int(item.align));
            // The family row is left out, as commitSeveral() does not write it. A selection
            // without texts shows the heading alone.
            rows << size_ << bold_ << italic_ << align_;
            break;
        }
        break;
    }
    }
    setRows(rows);
    loading_ = false;
}

void PropertyPanel::commit(QObject* source)
{
    if (loading_)
        return;
    // Set before the commit methods run, since fontFromControls() reads it.
    lastSource_ = source;
    // Control, mode and target make the key, so typing in one box merges into one step, while the
    // same box at another item starts a new one.
    const QString key = source->objectName() + u'/' + QString::number(int(mode_)) + u'/' +
                        QString::number(int(ref_.band)) + u'/' + QString::number(ref_.index) +
                        u'/' + QString::number(column_);
    switch (mode_) {
    case Mode::Item:
        commitItem(key);
        break;
    case Mode::Column:
        commitColumn(key);
        break;
    case Mode::Page:
        commitPage(key, source);
        break;
    case Mode::Band:
        editor_.setBandHeight(band_, hmm(height_), key);
        break;
    case Mode::Several:
        commitSeveral(key, source);
        break;
    }
}

void PropertyPanel::commitSeveral(const QString& key, QObject* source)
{
    // Only the property the user changed: the texts keep whatever else differs among them.
    const double size = size_->value();
    const bool bold = bold_->isChecked(), italic = italic_->isChecked();
    const Align align = Align(align_->currentIndex());
    const QList<ItemRef> refs = refs_;
    // The key from commit() holds the single ref_, not this selection. Adding refs such as
    // /1:0/1:2 for items 0 and 2 of the page header keeps steps of different selections apart.
    QString selection;
    for (const ItemRef& ref : refs)
        selection += u'/' + QString::number(int(ref.band)) + u':' + QString::number(ref.index);
    editor_.change(
        u"Eigenschaft ändern"_s,
        [&](Project& project) {
            for (const ItemRef& ref : refs) {
                std::vector<Item>& band = itemsOf(project, ref.band);
                if (ref.index < 0 || std::size_t(ref.index) >= band.size())
                    continue;
                Item& item = band[std::size_t(ref.index)];
                // The same test as in load(), so rectangles, lines and pictures in the selection
                // stay untouched.
                if (item.kind != Item::Kind::Text && item.kind != Item::Kind::Value)
                    continue;
                if (source == size_)
                    item.font.pointSize = size;
                else if (source == bold_)
                    item.font.bold = bold;
                else if (source == italic_)
                    item.font.italic = italic;
                else if (source == align_)
                    item.align = align;
            }
        },
        key + selection);
}

void PropertyPanel::commitItem(const QString& key)
{
    // Starts from the stored item, so what has no control survives. The index is not tested here;
    // load() has done that.
    Item item = itemsOf(editor_.project(), ref_.band)[std::size_t(ref_.index)];
    item.text = text_->text();
    setItemRect(item, QRect(hmm(x_), hmm(y_), hmm(width_), hmm(height_)));
    item.lineWidth = hmm(lineWidth_);
    // For other kinds these controls may still show an earlier target's values, so they must not
    // be read.
    if (item.kind == Item::Kind::Text || item.kind == Item::Kind::Value) {
        item.font = fontFromControls(item.font);
        item.align = Align(align_->currentIndex());
        item.wrap = wrap_->isChecked();
        item.frame = frame_->isChecked();
        // formatFromControls() builds a new format, so extra has to be carried over by hand.
        const QJsonObject extra = item.format.extra;
        item.format = formatFromControls();
        item.format.extra = extra;
    }
    if (item.kind == Item::Kind::Rect)
        item.fill = fill_->isChecked();
    editor_.setItem(ref_, item, key);
}

void PropertyPanel::commitColumn(const QString& key)
{
    const Project& p = editor_.project();
    Column c = p.columns[std::size_t(column_)];
    c.title = text_->text();
    c.content = content_->text();
    // a width typed in is kept as it is; the box ticked off again lets the print fit it
    const Hmm typed = hmm(width_);
    // With the box unticked at width 2500, typing 30.0 gives 3000, which differs, so the width
    // becomes fixed. Unticking the box leaves the width equal, and the result is false.
    c.fixedWidth = fixedWidth_->isChecked() || typed != c.width;
    c.width = typed;
    c.align = Align(align_->currentIndex());
    const QJsonObject extra = c.format.extra;
    c.format = formatFromControls();
    c.format.extra = extra;
    c.sum = sum_->isChecked();
    const FontSpec titleFont = fontFromControls(p.columnTitleFont);
    const Hmm titleHeight = hmm(titleHeight_);
    const int index = column_;
    // Calls change() directly instead of setColumn(), since column, title font and title height
    // have to go into one step.
    editor_.change(
        u"Spalte ändern"_s,
        [&](Project& project) {
            project.columns[std::size_t(index)] = c;
            project.columnTitleFont = titleFont;
            project.columnTitleHeight = std::clamp(titleHeight, 0, project.page.printableHeight());
        },
        key);
}

void PropertyPanel::commitPage(const QString& key, QObject* source)
{
    const Project& p = editor_.project();
    PageSetup page = p.page;
    page.width = hmm(width_);
    page.height = hmm(height_);
    // Swaps if the choice differs from the sizes: 21000 x 29700 with landscape chosen compares
    // true with false and becomes 29700 x 21000, while choosing portrait again changes nothing.
    // For edits of other controls the combo box is not consulted, as typing a width may itself
    // turn the page.
    if (source == orientation_ && (orientation_->currentIndex() == 1) != (page.width > page.height))
        std::swap(page.width, page.height);
    page.marginLeft = hmm(margins_[0]);
    page.marginTop = hmm(margins_[1]);
    page.marginRight = hmm(margins_[2]);
    page.marginBottom = hmm(margins_[3]);
    // setPage() fits margins and items to the new size, which change() alone would not do; title,
    // font and grid lines are not written in that case.
    if (page != p.page) {
        editor_.setPage(page, key);
        return;
    }
    FontSpec font = p.font;
    // The family is taken over on a pick alone, for the reason given in fontFromControls().
    if (source == family_)
        font.family = family_->currentFont().family();
    // Items can leave their size at 0 for Standard, but this is the project's own font, so 0 is
    // raised to MinFontSize.
    font.pointSize = std::max(size_->value(), limits::MinFontSize);
    const QString title = title_->text();
    const bool grid = gridLines_->isChecked();
    editor_.change(
        u"Eigenschaft ändern"_s,
        [&](Project& project) {
            project.title = title;
            project.font = font;
            project.gridLines = grid;
        },
        key);
}

} // namespace reportengine::designer
