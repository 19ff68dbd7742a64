/*
 * Asks for the password and hands it back once. abfragen() runs the dialog, in a modal loop or
 * through the beimOeffnen hook, then takes the text and empties the edit whatever the answer was;
 * showEvent() prepares the edit and the position at opening.
 */
#include "settings/PasswordDlg.h"

#include "ui_PasswordDlg.h"

#include <QScreen>
#include <QShowEvent>

TPasswordDlg* PasswordDlg = nullptr;
std::function<void(TPasswordDlg&)> TPasswordDlg::beimOeffnen;

TPasswordDlg::TPasswordDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPasswordDlg>())
{
    ui->setupUi(this);
    setModal(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TPasswordDlg::~TPasswordDlg() = default;

QLineEdit* TPasswordDlg::Password() const
{
    return ui->Password;
}
QPushButton* TPasswordDlg::OKBtn() const
{
    return ui->OKBtn;
}
QPushButton* TPasswordDlg::CancelBtn() const
{
    return ui->CancelBtn;
}

std::optional<QString> TPasswordDlg::abfragen()
{
    int ergebnis = Rejected;
    if (beimOeffnen) {
        // Unlike exec(), show() does not reset the result, so an earlier OK would still stand.
        setResult(Rejected);
        show();
        beimOeffnen(*this);
        if (isVisible())
            reject();
        ergebnis = result();
    } else {
        ergebnis = exec();
    }
    // Copied before clear(), and cleared on cancel too.
    const QString eingabe = ui->Password->text();
    ui->Password->clear();
    if (ergebnis != Accepted)
        return std::nullopt;
    return eingabe;
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window;
    // clearing then would lose half-typed text.
    if (event->spontaneous())
        return;
    ui->Password->clear();
    ui->Password->setFocus();
    // centred on the screen, not on the window that asks
    if (const QScreen* bildschirm = screen()) {
        QRect rahmen = frameGeometry();
        rahmen.moveCenter(bildschirm->availableGeometry().center());
        move(rahmen.topLeft());
    }
}
