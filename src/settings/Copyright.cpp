/*
 * Shows the build's KESTROVA_VERSION in a modal about dialog that OK closes.
 */
#include "settings/Copyright.h"

#include "ui_Copyright.h"

using namespace Qt::StringLiterals;

TCopyright* Copyright = nullptr;

TCopyright::TCopyright(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TCopyright>())
{
    ui->setupUi(this);
    setModal(true);
    ui->LblVersion->setText(u"Version %1"_s.arg(QStringLiteral(KESTROVA_VERSION)));
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::TCopyright is complete, as the unique_ptr's deletion needs.
TCopyright::~TCopyright() = default;
