#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TCopyright;
}

/// The about window: product name and version, closed with OK.
class TCopyright : public QDialog {
    Q_OBJECT
public:
    explicit TCopyright(QWidget* parent = nullptr);
    ~TCopyright() override;

private:
    std::unique_ptr<Ui::TCopyright> ui;
};

extern TCopyright* Copyright;
