#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class THauptFormular;

namespace Ui {
class TMemoSeite;
}
namespace dbui {
class DBMemo;
}

/// The tab "Memo": the free text of the current machine, kept in its master record.
class TMemoSeite : public QWidget {
    Q_OBJECT
public:
    TMemoSeite(THauptFormular& fenster, QWidget* parent = nullptr);
    ~TMemoSeite() override;

    dbui::DBMemo* EditDBMemo() const;
    QPushButton* BtnMemoSpeichern() const;

    /// Lights the main window's memo indicator while the memo has text; runs on every change
    /// of the text, also when it is loaded for another machine.
    void EditDBMemoChange();
    /// Posts the machine record when it is being edited; a refused post keeps it in editing
    /// (the record rules have told the user why).
    void BtnMemoSpeichernClick();

private:
    std::unique_ptr<Ui::TMemoSeite> ui;
    THauptFormular& fenster_;
};
