#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class THilfeFormular;
}

/// "Erste Schritte": the help text of HILFE.DB, read-only, shown beside the main window.
class THilfeFormular : public QDialog {
    Q_OBJECT
public:
    explicit THilfeFormular(QWidget* parent = nullptr);
    ~THilfeFormular() override;

    /// Shows the window without blocking, or brings it forward when it is open.
    void zeigen();

private:
    std::unique_ptr<Ui::THilfeFormular> ui;
};

extern THilfeFormular* HilfeFormular;
