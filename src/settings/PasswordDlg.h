#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace Ui {
class TPasswordDlg;
}

/// "Paßwort-Dialog": asks for the rights password. The edit `Password` shows only "*" and
/// takes at most 10 characters; what is typed cannot be copied out of it. Each time the
/// dialog opens, the edit is empty and has the focus.
///
///     if (const std::optional<QString> eingabe = PasswordDlg->abfragen())
///         ... PasswortPruefen(*eingabe) ...        // OK
///     // std::nullopt: closed with "Abbrechen"
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    /// Shows the dialog modally: the entered text after OK, nothing after Cancel. The edit is
    /// emptied again before this returns, so the password does not stay in the hidden dialog.
    std::optional<QString> abfragen();

    QLineEdit* Password() const;
    QPushButton* OKBtn() const;
    QPushButton* CancelBtn() const;

    /// For tests: when set, abfragen() shows the dialog without a modal loop of its own and
    /// calls this instead, which answers it as a user would (types into Password(), clicks
    /// OKBtn() or CancelBtn()); a dialog still open afterwards counts as cancelled.
    static std::function<void(TPasswordDlg&)> beimOeffnen;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TPasswordDlg> ui;
};

extern TPasswordDlg* PasswordDlg;
