/*
 * Builds the navigator's dialogs for searching, bookmarks, filter conditions, sort order and
 * lookup values on one common frame. NavDialog stacks an optional bar, a content area and a button
 * box wired to accept and reject; the derived constructors fill these through content() and
 * addButton(). The widgets themselves hold the state, and request(), conditions() and chosen()
 * read the result back from them. The bookmark and filter dialogs also call functions supplied by
 * the caller while they are still open, to delete an entry or to try the conditions.
 */
#include "dbui/navigator/NavDialogs.h"

#include "dbui/navigator/NavigatorBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dbui {

// --- NavDialog -----------------------------------------------------------------------------

NavDialog::NavDialog(const QString& name, const QString& title, QWidget* parent)
    : QDialog(parent), layout_(new QVBoxLayout(this)), content_(new QVBoxLayout),
      buttons_(new QDialogButtonBox)
{
    setObjectName(name);
    setWindowTitle(title);
    buttons_->setObjectName(u"ButtonBox"_s);
    // The stretch of 1 gives all extra height to the content, so the button box keeps its natural
    // size at the bottom.
    layout_->addLayout(content_, 1);
    layout_->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void NavDialog::setBar(NavigatorBar* bar)
{
    bar_ = bar;
    // Position 0 puts the bar above the content, whenever it is set. The layout makes it a child
    // of the dialog.
    if (bar)
        layout_->insertWidget(0, bar);
}

QPushButton* NavDialog::addButton(const QString& text, QDialogButtonBox::ButtonRole role,
                                  const QString& name)
{
    // The role decides what a click does: AcceptRole and RejectRole reach the two connections made
    // in the constructor, while an ActionRole button does nothing until the caller connects it.
    QPushButton* button = buttons_->addButton(text, role);
    button->setObjectName(name);
    return button;
}

namespace {
QLabel* captionFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    // With a buddy, the letter after "&" in the caption moves the focus to that widget, so Alt+F
    // on "&Feld:" reaches the combo box.
    label->setBuddy(buddy);
    return label;
}

void fillFields(QComboBox* box, const QList<FieldChoice>& fields)
{
    // The caption is only what the user sees; the field name travels as item data and is what
    // fieldRow() and currentData() work with.
    for (const FieldChoice& f : fields)
        box->addItem(f.caption, f.name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

int fieldRow(const QComboBox* box, const QString& name)
{
    // Compares the stored names, not the captions, and ignores case. Callers turn the -1 for an
    // unknown name into row 0 with std::max.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// --- SearchDialog --------------------------------------------------------------------------

SearchDialog::SearchDialog(const QString& title, const QList<FieldChoice>& fields,
                           const RecordNavigator::SearchRequest& initial, QWidget* parent)
    : NavDialog(u"NavSearchDialog"_s, title, parent), field_(new QComboBox), value_(new QLineEdit),
      whole_(new QRadioButton(u"&Ganzes Feld"_s)),
      start_(new QRadioButton(u"&Anfang des Feldes"_s)),
      ignoreCase_(new QCheckBox(u"Groß-/Kleinschreibung &ignorieren"_s))
{
    field_->setObjectName(u"SearchFieldCombo"_s);
    value_->setObjectName(u"SearchValueEdit"_s);
    whole_->setObjectName(u"WholeFieldRadio"_s);
    start_->setObjectName(u"FieldStartRadio"_s);
    ignoreCase_->setObjectName(u"IgnoreCaseCheck"_s);
    fillFields(field_, fields);
    // An unknown or empty initial field gives -1 and so preselects the first field.
    field_->setCurrentIndex(std::max(0, fieldRow(field_, initial.fieldName)));
    value_->setText(initial.text);
    value_->setMinimumWidth(value_->fontMetrics().averageCharWidth() * 30);
    (initial.wholeField ? whole_ : start_)->setChecked(true);
    ignoreCase_->setChecked(initial.caseInsensitive);

    auto* form = new QFormLayout;
    form->addRow(captionFor(u"&Feld:"_s, field_), field_);
    form->addRow(captionFor(u"&Wert:"_s, value_), value_);
    content()->addLayout(form);
    auto* options = new QGroupBox(u"Vergleich"_s);
    options->setObjectName(u"SearchOptionsGroup"_s);
    auto* optionsLayout = new QVBoxLayout(options);
    // Inside the group box the two radio buttons become siblings, which makes them exclude each
    // other. That is why request() reads only whole_.
    optionsLayout->addWidget(whole_);
    optionsLayout->addWidget(start_);
    optionsLayout->addWidget(ignoreCase_);
    content()->addWidget(options);

    QPushButton* ok = addButton(u"&Suchen"_s, QDialogButtonBox::AcceptRole, u"OkButton"_s);
    ok->setDefault(true);
    addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole, u"CancelButton"_s);
    // The field is already preselected, so the user can type the value at once and press Enter for
    // the default button.
    value_->setFocus();
}

RecordNavigator::SearchRequest SearchDialog::request() const
{
    // Returns the field's name, not its caption; it is empty when the dialog was given no fields.
    return {field_->currentData().toString(), value_->text(), whole_->isChecked(),
            ignoreCase_->isChecked()};
}

// --- BookmarkDialog ------------------------------------------------------------------------

BookmarkDialog::BookmarkDialog(const QString& title, const QStringList& descriptions,
                               std::function<void(int)> remove, QWidget* parent)
    : NavDialog(u"NavBookmarkDialog"_s, title, parent), list_(new QListWidget),
      remove_(std::move(remove))
{
    list_->setObjectName(u"BookmarkList"_s);
    list_->addItems(descriptions);
    list_->setCurrentRow(descriptions.isEmpty() ? -1 : 0);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 40);
    content()->addWidget(captionFor(u"&Lesezeichen:"_s, list_));
    content()->addWidget(list_);

    goto_ = addButton(u"&Gehe zu"_s, QDialogButtonBox::AcceptRole, u"GotoButton"_s);
    goto_->setDefault(true);
    delete_ = addButton(u"&Löschen"_s, QDialogButtonBox::ActionRole, u"DeleteButton"_s);
    addButton(u"Schließen"_s, QDialogButtonBox::RejectRole, u"CloseButton"_s);
    // The base class closes the dialog on any AcceptRole click. Here the handler below must decide
    // instead, since it has to record chosen_ first and must stay open when no row is selected.
    disconnect(buttonBox(), &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(goto_, &QPushButton::clicked, this, [this] {
        chosen_ = list_->currentRow();
        if (chosen_ >= 0)
            accept();
    });
    // Going through the button gives a double click the same check as a button click, and nothing
    // happens while the button is disabled.
    connect(list_, &QListWidget::itemDoubleClicked, goto_, &QPushButton::click);
    connect(delete_, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        if (row < 0)
            return;
        // The caller's list and this one are matched by position only, so both must lose the same
        // row. Deleting row 1 of three calls remove_(1), and the former row 2 becomes row 1 on
        // both sides. The caller has to supply a remove function.
        remove_(row);
        // takeItem() hands the item over to the caller, so it has to be deleted here.
        delete list_->takeItem(row);
        updateButtons();
    });
    connect(list_, &QListWidget::currentRowChanged, this, &BookmarkDialog::updateButtons);
    // The current row was set before the signal was connected, so the first button state needs
    // this explicit call.
    updateButtons();
}

void BookmarkDialog::updateButtons()
{
    const bool any = list_->currentRow() >= 0;
    goto_->setEnabled(any);
    delete_->setEnabled(any);
}

// --- FilterDialog --------------------------------------------------------------------------

QList<std::pair<QString, int>> FilterDialog::comparisons()
{
    using C = engine::FilterCondition;
    // The order here is the order in the combo box. The codes are kept as item data, so the texts
    // can change without affecting conditions().
    return {{u"="_s, C::Equal},   {u"<>"_s, C::NotEqual},    {u"<"_s, C::Less},
            {u">"_s, C::Greater}, {u"<="_s, C::LessOrEqual}, {u">="_s, C::GreaterOrEqual}};
}

FilterDialog::FilterDialog(const QString& title, const QList<FieldChoice>& fields,
                           const QList<engine::FilterCondition>& conditions,
                           std::function<bool(const QList<engine::FilterCondition>&)> apply,
                           QWidget* parent)
    : NavDialog(u"NavFilterDialog"_s, title, parent), fields_(fields), grid_(new QGridLayout),
      apply_(std::move(apply))
{
    auto* intro = new QLabel(u"Es werden nur die Datensätze gezeigt, die alle Bedingungen "
                             u"erfüllen. Ohne Bedingung ist der Filter aufgehoben."_s);
    intro->setWordWrap(true);
    content()->addWidget(intro);
    // Column 3 holds the value, the part that gains from a wider dialog. Grid row 0 is the
    // heading, so condition i goes to grid row i + 1.
    grid_->setColumnStretch(3, 1);
    grid_->addWidget(new QLabel(u"Feld"_s), 0, 1);
    grid_->addWidget(new QLabel(u"Vergleich"_s), 0, 2);
    grid_->addWidget(new QLabel(u"Wert"_s), 0, 3);
    content()->addLayout(grid_);
    content()->addStretch(1);

    auto* add = new QPushButton(u"Bedingung &hinzufügen"_s);
    add->setObjectName(u"AddConditionButton"_s);
    auto* clear = new QPushButton(u"&Alle entfernen"_s);
    clear->setObjectName(u"ClearConditionsButton"_s);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(clear);
    rowButtons->addStretch(1);
    content()->addLayout(rowButtons);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // Each call takes exactly one entry out of rows_, which ends the loop. Working from the
        // end avoids moving the remaining rows forward each time.
        while (!rows_.isEmpty())
            removeRow(rows_.last().remove);
    });

    QPushButton* ok = addButton(u"OK"_s, QDialogButtonBox::AcceptRole, u"OkButton"_s);
    ok->setDefault(true);
    addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole, u"CancelButton"_s);

    for (const engine::FilterCondition& c : conditions)
        addRow(c);
    // Without conditions the user still gets one blank row to fill in.
    if (conditions.isEmpty())
        addRow();
}

void FilterDialog::addRow(const engine::FilterCondition& condition)
{
    // removeRow() does not lower the counter, so object names stay unique: after creating rows 1
    // and 2 and removing row 1, the next row gets 3.
    const QString n = QString::number(++created_);
    Row row;
    auto* join = new QLabel(u"und"_s);
    join->setObjectName(u"FilterJoin"_s + n);
    row.join = join;
    row.field = new QComboBox;
    row.field->setObjectName(u"FilterField"_s + n);
    fillFields(row.field, fields_);
    row.field->setCurrentIndex(std::max(0, fieldRow(row.field, condition.field)));
    row.op = new QComboBox;
    row.op->setObjectName(u"FilterOp"_s + n);
    for (const auto& [text, code] : comparisons())
        row.op->addItem(text, code);
    // findData() gives -1 for a code that comparisons() does not list, and the row then starts
    // with "=".
    row.op->setCurrentIndex(std::max(0, row.op->findData(condition.op)));
    row.value = new QLineEdit(condition.operand);
    row.value->setObjectName(u"FilterValue"_s + n);
    row.value->setMinimumWidth(row.value->fontMetrics().averageCharWidth() * 20);
    row.remove = new QPushButton(u"Entfernen"_s);
    row.remove->setObjectName(u"FilterRemove"_s + n);
    QPushButton* remove = row.remove;
    // The button serves as the row's identity. An index captured here would be wrong as soon as an
    // earlier row is removed.
    connect(remove, &QPushButton::clicked, this, [this, remove] { removeRow(remove); });
    rows_.append(row);
    // The row must already be in rows_, because relayout() is what places its widgets in the grid.
    relayout();
    row.value->setFocus();
}

void FilterDialog::removeRow(QPushButton* button)
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].remove != button)
            continue;
        // Taken out of rows_ before the widgets go, so that relayout() cannot put them back into
        // the grid.
        const Row row = rows_.takeAt(i);
        for (QWidget* w :
             {row.join, static_cast<QWidget*>(row.field), static_cast<QWidget*>(row.op),
              static_cast<QWidget*>(row.value), static_cast<QWidget*>(row.remove)}) {
            grid_->removeWidget(w);
            // Deletion waits for the event loop; until then the widget would remain visible at its
            // old place.
            w->hide();
            w->deleteLater(); // the click that asked for it is still running
        }
        break;
    }
    // Closes the gap, and when the first row was removed, hides the "und" of the row that takes
    // its place.
    relayout();
}

// Rows stay in order; the first one has no "und" in front.
void FilterDialog::relayout()
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const int r = int(i) + 1;
        // Every row is taken out and added again at its current position: after removing the
        // second of three, the last moves from grid row 3 to 2. For a row just created the removal
        // has no effect, as it is not in the grid yet.
        for (QWidget* w :
             {row.join, static_cast<QWidget*>(row.field), static_cast<QWidget*>(row.op),
              static_cast<QWidget*>(row.value), static_cast<QWidget*>(row.remove)})
            grid_->removeWidget(w);
        grid_->addWidget(row.join, r, 0);
        grid_->addWidget(row.field, r, 1);
        grid_->addWidget(row.op, r, 2);
        grid_->addWidget(row.value, r, 3);
        grid_->addWidget(row.remove, r, 4);
        // Set for each row on every pass, because a row can become the first one after a removal.
        row.join->setVisible(i > 0);
    }
}

QList<engine::FilterCondition> FilterDialog::conditions() const
{
    QList<engine::FilterCondition> out;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        // The link says how a condition joins the next one, so the last row carries None: three
        // rows give And, And, None. Every row is reported, including one with an empty value.
        out.append(
            {row.field->currentData().toString(), row.op->currentData().toInt(), row.value->text(),
             i + 1 < rows_.size() ? engine::FilterCondition::And : engine::FilterCondition::None});
    }
    return out;
}

void FilterDialog::accept()
{
    // The button box connects to QDialog::accept, which is virtual, so an OK click arrives here.
    // If the apply function returns false, the dialog stays open with all rows as entered; without
    // a function it simply closes.
    if (apply_ && !apply_(conditions()))
        return;
    QDialog::accept();
}

// --- IndexDialog ---------------------------------------------------------------------------

IndexDialog::IndexDialog(const QString& title, const QStringList& indexes, int current,
                         QWidget* parent)
    : NavDialog(u"NavIndexDialog"_s, title, parent), list_(new QListWidget)
{
    list_->setObjectName(u"IndexList"_s);
    list_->addItems(indexes);
    // A current of -1 leaves no row selected.
    list_->setCurrentRow(current);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 40);
    content()->addWidget(captionFor(u"&Sortieren nach:"_s, list_));
    content()->addWidget(list_);
    QPushButton* ok = addButton(u"OK"_s, QDialogButtonBox::AcceptRole, u"OkButton"_s);
    ok->setDefault(true);
    addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole, u"CancelButton"_s);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int IndexDialog::chosen() const
{
    // The position in the list passed to the constructor, as the entries are shown unsorted; -1
    // when none is selected.
    return list_->currentRow();
}

// --- LookupDialog --------------------------------------------------------------------------

LookupDialog::LookupDialog(const QString& title, const QStringList& values, const QString& current,
                           const QSet<NavButton>& barButtons, QWidget* parent)
    : NavDialog(u"NavLookupDialog"_s, title, parent), list_(new QListWidget)
{
    // An empty set means no bar at all, so bar() has to be tested before use in move().
    if (!barButtons.isEmpty()) {
        auto* bar = new NavigatorBar(barButtons, this);
        bar->setObjectName(u"LookupBar"_s);
        setBar(bar);
        // The bar only reports clicks and typed text; the list here is moved by move() and
        // jumpTo() and not by a record cursor.
        connect(bar, &NavigatorBar::triggered, this, &LookupDialog::move);
        connect(bar, &NavigatorBar::incrementalTextEdited, this, &LookupDialog::jumpTo);
        connect(bar, &NavigatorBar::incrementalSearchCancelled, this,
                [bar] { bar->setIncrementalSearchShown(false); });
    }
    list_->setObjectName(u"LookupList"_s);
    list_->addItems(values);
    const int row = int(values.indexOf(current));
    // The first exact match wins if a value occurs twice. A current value that is not in the list
    // falls back to row 0, an empty list to -1.
    list_->setCurrentRow(row >= 0 ? row : (values.isEmpty() ? -1 : 0));
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 30);
    content()->addWidget(list_);
    QPushButton* ok = addButton(u"Ü&bernehmen"_s, QDialogButtonBox::AcceptRole, u"OkButton"_s);
    ok->setDefault(true);
    addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole, u"CancelButton"_s);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    list_->setFocus();
}

void LookupDialog::move(NavButton button)
{
    const int count = list_->count();
    // For an empty list the limits below make no sense, as count - 1 would be -1. The incremental
    // search is not toggled then either.
    if (count == 0)
        return;
    const int row = list_->currentRow();
    switch (button) {
    case NavButton::nbFirst:
        list_->setCurrentRow(0);
        break;
    case NavButton::nbPrior:
        // Both steps stop at the ends instead of wrapping: with 5 rows, nbNext on row 4 gives
        // min(4, 5) = 4. With no selection row is -1, and either step lands on row 0.
        list_->setCurrentRow(std::max(0, row - 1));
        break;
    case NavButton::nbNext:
        list_->setCurrentRow(std::min(count - 1, row + 1));
        break;
    case NavButton::nbLast:
        list_->setCurrentRow(count - 1);
        break;
    case NavButton::nbSearchInc:
        if (bar())
            bar()->setIncrementalSearchShown(!bar()->isIncrementalSearchShown());
        break;
    // The caller chooses the bar's buttons, so others may arrive here; they have no effect on a
    // plain list.
    default:
        break;
    }
}

void LookupDialog::jumpTo(const QString& prefix)
{
    // Every text starts with the empty prefix, so clearing the input would otherwise jump to the
    // first row.
    if (prefix.isEmpty())
        return;
    // Each call searches from the top with the whole prefix, so the hit narrows while typing: in
    // "Rot", "Blau", "Braun" the prefix "b" selects row 1 and "br" row 2. Without a match the
    // selection stays.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            list_->setCurrentRow(i);
            return;
        }
    }
}

QString LookupDialog::chosen() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Returns the value's text rather than its position; without a current item the result is a
    // null string.
    return item ? item->text() : QString();
}

} // namespace dbui
