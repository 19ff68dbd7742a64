/*
 * Shows the help text from the data module in a read-only memo, in a window that does not block
 * its parent.
 */
#include "settings/HilfeFormular.h"

#include "data/DataMod.h"
#include "ui_HilfeFormular.h"

using namespace Qt::StringLiterals;

THilfeFormular* HilfeFormular = nullptr;

THilfeFormular::THilfeFormular(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::THilfeFormular>())
{
    ui->setupUi(this);
    setModal(false);
    // Without a data module the memo stays unbound.
    if (DataModule1) {
        ui->TDBMemo1->setDataSource(DataModule1->TDataSrcHilfe);
        ui->TDBMemo1->setDataField(u"Hilfe"_s);
    }
    ui->TDBMemo1->setReadOnly(true);
    connect(ui->TBitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

THilfeFormular::~THilfeFormular() = default;

void THilfeFormular::zeigen()
{
    // show() alone would leave an already open window behind others.
    show();
    raise();
    activateWindow();
}
