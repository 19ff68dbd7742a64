#pragma once

#include "data/DataMod.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Table.h"
#include "fleetcosts/FuhrparkDiagramm.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "util/Installation.h"
#include "util/QtPrinters.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// The ten amounts of a month row, in the month table's order.
struct Betraege {
    double gesamt = 0, reparatur = 0, reifen = 0, wartung = 0, untersuchung = 0, benzin = 0,
           sonstige1 = 0, sonstige2 = 0, sonstige3 = 0, liter = 0;
};

// A fresh installation with the data module, the scripted dialogs, and the fleet-cost window
// created on demand (start date March 2004) after the machines and month rows are in place.
class FuhrparkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = std::make_unique<TDataModule1>();
        monatsZeilen_ = std::make_unique<engine::Table>(u"TTblMonatTest"_s);
        monatsZeilen_->setDatabaseName(u"Kestrova"_s);
        monatsZeilen_->setTableName(u"KfzMonat.DB"_s);
        monatsZeilen_->open();
    }
    void TearDown() override
    {
        fenster_.reset();
        monatsZeilen_.reset();
        module_.reset();
    }

    TFuhrparkKostenFormular& fenster(const QString& startJahr = u"2004"_s, int startMonat = 3)
    {
        if (!fenster_)
            fenster_ = std::make_unique<TFuhrparkKostenFormular>(startJahr, startMonat);
        return *fenster_;
    }

    void maschine(const QString& ident, const QString& gruppe = {}, const QString& standort = {})
    {
        module_->TTblMain->insertRecord({ident, gruppe, standort, ident + u" Bezeichnung"_s});
    }
    // A stored month row; month names as the monthly evaluation writes them.
    void monat(const QString& ident, int jahr, int monatNr, const Betraege& b)
    {
        static const QStringList namen{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                                       u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                                       u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
        monatsZeilen_->insertRecord({ident, QString::number(jahr), double(monatNr),
                                     namen[monatNr - 1], b.gesamt, b.reparatur, b.reifen, b.wartung,
                                     b.untersuchung, b.benzin, b.sonstige1, b.sonstige2,
                                     b.sonstige3, b.liter});
    }

    // Machines with one month each (January 2004) of the given total, and the window's
    // computation over them.
    void berechneFuer(const QList<std::pair<QString, double>>& gesamtJeMaschine)
    {
        for (const auto& [ident, gesamt] : gesamtJeMaschine)
            maschine(ident);
        for (const auto& [ident, gesamt] : gesamtJeMaschine)
            monat(ident, 2004, 1, {gesamt});
        fenster().BerechneFuhrparkKosten();
    }

    engine::Table& arbeit() { return *module_->TTblFuhrparkKosten; }
    engine::Table& maschinen() { return *module_->TTblMain; }
    engine::Table& monate() { return *module_->TTblMonatKosten; }

    // A column of the work table, row by row, as text.
    QStringList spalte(const QString& feld)
    {
        QStringList out;
        engine::Table& t = arbeit();
        const engine::Field* f = t.fieldByName(feld);
        for (int row = 0; row < t.recordCount(); ++row)
            out << t.textAt(row, *f);
        return out;
    }
    QList<double> werte(const QString& feld)
    {
        QList<double> out;
        engine::Table& t = arbeit();
        const engine::Field* f = t.fieldByName(feld);
        for (int row = 0; row < t.recordCount(); ++row)
            out << t.storedValueAt(row, *f).toDouble();
        return out;
    }
    template <typename T> T* finde(const QString& name)
    {
        T* child = fenster().findChild<T*>(name);
        EXPECT_NE(child, nullptr) << qPrintable(name);
        return child;
    }
    QString text(const QString& label) { return finde<QLabel>(label)->text(); }
    // "1234.50" with the decimal separator the totals are written with.
    static QString betragText(const QString& ganz, const QString& dezimal)
    {
        return ganz + QLocale::system().decimalPoint() + dezimal;
    }

    testutil::Installation install_;
    dbui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
    std::unique_ptr<engine::Table> monatsZeilen_;
    std::unique_ptr<TFuhrparkKostenFormular> fenster_;
};
