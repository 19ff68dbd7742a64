#include "main/HauptFormular.h"

#include "ui_HauptFormular.h"

#include <QScreen>

THauptFormular* HauptFormular = nullptr;

THauptFormular::THauptFormular(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::THauptFormular>())
{
    ui->setupUi(this);

    // Centred on the screen it opens on.
    if (const QScreen* screen = this->screen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

THauptFormular::~THauptFormular() = default;
