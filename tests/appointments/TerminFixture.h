#pragma once

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "data/Leserechte.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Session.h"
#include "util/Installation.h"
#include "util/QtPrinters.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// A fresh installation, the data module and the due-appointment window (created, not shown),
// the scripted dialogs installed. Machines are added through the data module; dates are
// given relative to the window's reference date.
class TerminTest : public ::testing::Test {
protected:
    using Werte = QList<std::pair<QString, QVariant>>;

    void SetUp() override
    {
        NurLeserechte = false;
        module_ = std::make_unique<TDataModule1>();
        fenster_ = std::make_unique<TTerminFormular>();
    }
    void TearDown() override
    {
        fenster_.reset();
        module_.reset();
        NurLeserechte = false;
    }

    TTerminFormular& fenster() { return *fenster_; }
    TDataModule1& dm() { return *module_; }
    engine::Table& termine() { return *module_->TTblTermine; }
    QDate stichtag() const { return fenster_->Stichtag(); }

    // A machine with the given fields set; its group is "Bagger" unless the fields name one.
    void maschine(const QString& ident, const Werte& werte = {})
    {
        engine::Table* t = module_->TTblMain;
        t->append();
        t->fieldByName(u"IdentNummer"_s)->setAsString(ident);
        t->fieldByName(u"Gruppe"_s)->setAsString(u"Bagger"_s);
        t->fieldByName(u"Bezeichnung1"_s)->setAsString(ident + u" Bezeichnung"_s);
        for (const auto& [feld, wert] : werte)
            t->fieldByName(feld)->setValue(wert);
        t->post();
    }
    void einstellung(const QString& feld, const QVariant& wert)
    {
        engine::Table* t = module_->TTblEinstellungenAllgem;
        t->first();
        t->edit();
        t->fieldByName(feld)->setValue(wert);
        t->post();
    }

    // Shows the window and lets it build its list, as the event loop does after showing.
    void zeigen()
    {
        fenster_->show();
        QCoreApplication::processEvents();
    }
    void verbergen() { fenster_->hide(); }
    // Chooses a kind as a click on its radio item does.
    void waehlen(int art)
    {
        auto* item = qobject_cast<QRadioButton*>(radio(art));
        ASSERT_NE(item, nullptr);
        item->click();
    }
    QAbstractButton* radio(int art)
    {
        // the items in their order of index
        static const QStringList namen{
            u"RadioTermineAlle"_s,         u"RadioTermineTuev"_s,
            u"RadioTermineUVV"_s,          u"RadioTermineWartungKlein"_s,
            u"RadioTermineWartungGross"_s, u"RadioTermineBetriebsstunden"_s,
            u"RadioTermineFrei1"_s,        u"RadioTermineFrei2"_s,
            u"RadioTermineFrei3"_s};
        return fenster_->findChild<QAbstractButton*>(namen.value(art));
    }

    // The machines of the list, in its order.
    QStringList gelistet()
    {
        QStringList idents;
        engine::Table& t = termine();
        if (!t.isActive())
            return idents;
        for (t.first(); !t.eof(); t.next())
            idents << t.fieldByName(u"IdentNummer"_s)->asString();
        return idents;
    }
    // The appointment columns of a machine's row that hold a value.
    QStringList gefuellt(const QString& ident)
    {
        static const QStringList spalten{u"TÜVTermin"_s,
                                         u"UVVTermin"_s,
                                         u"WartungKleinTermin"_s,
                                         u"WartungGrossTermin"_s,
                                         u"BetriebsstundenTermin"_s,
                                         u"FreierTermin1"_s,
                                         u"FreierTermin2"_s,
                                         u"FreierTermin3"_s};
        QStringList voll;
        if (!termine().findKey({ident}))
            return {u"(keine Zeile)"_s};
        for (const QString& s : spalten)
            if (!termine().fieldByName(s)->asString().isEmpty())
                voll << s;
        return voll;
    }
    // The titles of the grid's columns, in their order.
    QStringList spaltenTitel()
    {
        QStringList titel;
        dbui::DBGrid* grid = fenster_->DBGridTermine();
        for (int c = 0; c < grid->columnCount(); ++c)
            titel << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titel;
    }

    testutil::Installation install_;
    dbui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
    std::unique_ptr<TTerminFormular> fenster_;
};
