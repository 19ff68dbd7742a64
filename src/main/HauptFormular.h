#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class THauptFormular;
}

// The main window: the machine records with their tabs, the menus and the
// record navigator.
class THauptFormular : public QMainWindow {
    Q_OBJECT

public:
    explicit THauptFormular(QWidget* parent = nullptr);
    ~THauptFormular() override;

private:
    std::unique_ptr<Ui::THauptFormular> ui;
};

// The main window while a Program lives (created by the program block), else null.
extern THauptFormular* HauptFormular;
