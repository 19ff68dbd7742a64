/*
 * Builds the two dialogs that show live data, a grid over the whole table and an editor for one
 * memo field. Both bind their control to the data source passed in, so they work on its current
 * record and hold no copy of the data.
 */
#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/navigator/NavDialogs.h"
#include "engine/Field.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dbui {

TableViewDialog::TableViewDialog(const QString& title, engine::DataSource* source, QWidget* parent)
    : NavDialog(u"NavTableViewDialog"_s, title, parent)
{
    auto* grid = new DBGrid;
    grid->setObjectName(u"TableViewGrid"_s);
    grid->setDataSource(source);
    content()->addWidget(grid);
    addButton(u"Schließen"_s, QDialogButtonBox::RejectRole, u"CloseButton"_s);
    setSizeGripEnabled(true);
    resize(760, 440);
    grid->setFocus();
}

// Only the name of the field is used and it is looked up through the source, so the field has to
// belong to the table behind that source.
MemoDialog::MemoDialog(const QString& title, engine::DataSource* source, engine::Field* field,
                       bool editable, QWidget* parent)
    : NavDialog(u"NavMemoDialog"_s, title, parent)
{
    auto* memo = new DBMemo;
    // RecordNavigator::openMemoView() finds the editor by this name to store or discard the input.
    memo->setObjectName(u"MemoEdit"_s);
    memo->setDataSource(source);
    memo->setDataField(field->fieldName());
    memo->setReadOnly(!editable);
    content()->addWidget(memo);
    if (editable) {
        QPushButton* ok = addButton(u"OK"_s, QDialogButtonBox::AcceptRole, u"OkButton"_s);
        ok->setAutoDefault(false); // Enter is a line break in the memo
        addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole, u"CancelButton"_s)
            ->setAutoDefault(false);
    } else {
        addButton(u"Schließen"_s, QDialogButtonBox::RejectRole, u"CloseButton"_s)
            ->setAutoDefault(false);
    }
    setSizeGripEnabled(true);
    resize(560, 380);
    memo->setFocus();
}

} // namespace dbui
