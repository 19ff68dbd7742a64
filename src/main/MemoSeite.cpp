/*
 * Binds the memo editor to the main record's Memo field, tells the main window whether it holds
 * text, and posts that record on Save.
 */
#include "main/MemoSeite.h"

#include "engine/Errors.h"

#include "data/DataMod.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBMemo.h"
#include "main/HauptFormular.h"
#include "ui_MemoSeite.h"

using namespace Qt::StringLiterals;

TMemoSeite::TMemoSeite(THauptFormular& fenster, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMemoSeite>()), fenster_(fenster)
{
    ui->setupUi(this);
    // Connected before the data source is set, so that loading the first text already updates the
    // main window's indicator.
    connect(ui->EditDBMemo, &QPlainTextEdit::textChanged, this,
            dbui::guard([this] { EditDBMemoChange(); }));
    connect(ui->BtnMemoSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { BtnMemoSpeichernClick(); }));
    if (DataModule1) {
        ui->EditDBMemo->setDataSource(DataModule1->TDataSrcMain);
        ui->EditDBMemo->setDataField(u"Memo"_s);
    }
}

TMemoSeite::~TMemoSeite() = default;

dbui::DBMemo* TMemoSeite::EditDBMemo() const
{
    return ui->EditDBMemo;
}
QPushButton* TMemoSeite::BtnMemoSpeichern() const
{
    return ui->BtnMemoSpeichern;
}

void TMemoSeite::EditDBMemoChange()
{
    // Any character counts, so a memo of a single blank still lights the indicator.
    fenster_.memoAnzeigeSetzen(!ui->EditDBMemo->document()->isEmpty());
}

void TMemoSeite::BtnMemoSpeichernClick()
{
    engine::Table* main = DataModule1->TTblMain;
    if (!main->isEditing())
        return;
    try {
        // This posts the whole machine record, so its other unsaved fields are stored along with
        // the memo.
        main->post();
    } catch (const engine::SilentAbort&) {
        // the record stays in editing; the rules have shown their message
    }
    // an engine error reaches the user through the action's guard; the memo stays pending
}
