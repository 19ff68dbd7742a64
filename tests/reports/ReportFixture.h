#pragma once

#include "data/DataMod.h"
#include "data/Layouts.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "domain/Namen.h"
#include "engine/Table.h"
#include "reports/Report1.h"
#include "reports/ScriptedEngine.h"
#include "util/Installation.h"
#include "util/PdfTools.h"
#include "util/QtPrinters.h"

#include <QGuiApplication>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// A fresh installation with the data module, the scripted dialogs, a scripted engine behind
// the driver and stand-ins for the windows: `fenster` holds the values the main window shows
// (its names are read from the settings table at each run, as a main window that applied
// them anew).
class ReportTest : public ::testing::Test {
protected:
    using Werte = QList<std::pair<QString, QVariant>>;

    void SetUp() override
    {
        module_ = std::make_unique<TDataModule1>();
        setReportEngine(&engine);
        DruckQuellen quellen;
        quellen.hauptFenster = &hauptFenster;
        quellen.terminFenster = &terminFenster;
        quellen.fuhrparkFenster = &fuhrparkFenster;
        quellen.einstellungenFenster = &einstellungenFenster;
        quellen.hauptfensterWerte = [this] {
            HauptfensterWerte werte = fenster;
            werte.namen = domain::namenLesen(*dm().TTblEinstellungenAllgem);
            return werte;
        };
        quellen.terminart = [] { return u"Fällige TÜV-Termine"_s; };
        quellen.fuhrparkZeitraum = [] { return u"Auswertungszeitraum: Jahr 2004"_s; };
        setDruckQuellen(quellen);
    }
    void TearDown() override
    {
        setReportEngine(nullptr);
        setDruckQuellen({});
        module_.reset();
    }

    TDataModule1& dm() { return *module_; }
    engine::Table& var() { return *module_->TTblVar; }

    // Rows written straight into a table, past the record rules, as earlier work left them.
    static void zeilen(const QString& alias, const QString& tabelle, const QList<Werte>& rows)
    {
        engine::Table t(u"Testdaten"_s);
        t.setDatabaseName(alias);
        t.setTableName(tabelle);
        t.open();
        for (const Werte& row : rows) {
            t.append();
            for (const auto& [feld, wert] : row)
                t.fieldByName(feld)->setValue(wert);
            t.post();
        }
    }
    // Machines by number, each with a first designation; the main table stands on the first.
    void maschinen(const QStringList& idents)
    {
        QList<Werte> rows;
        for (const QString& ident : idents)
            rows.append({{u"IdentNummer"_s, ident}, {u"Bezeichnung1"_s, ident + u" Bagger"_s}});
        zeilen(u"Kestrova"_s, u"KfzStamm.db"_s, rows);
        dm().TTblMain->refresh();
        dm().TTblMain->first();
    }
    void gehe(const QString& ident)
    {
        ASSERT_TRUE(dm().TTblMain->locate(u"IdentNummer"_s, ident, {})) << qPrintable(ident);
    }
    void einstellung(const QString& feld, const QVariant& wert)
    {
        engine::Table* t = dm().TTblEinstellungenAllgem;
        t->first();
        t->edit();
        t->fieldByName(feld)->setValue(wert);
        t->post();
    }
    // The fields of a table as a new data directory lays it out, in order.
    static QStringList feldnamen(const QString& tabelle);
    // `namen` with "Titel." before each.
    static QStringList titel(const QStringList& namen)
    {
        QStringList out;
        for (const QString& name : namen)
            out << u"Titel."_s + name;
        return out;
    }
    // The report table is left closed and without link, index or filter text, the cursor
    // normal.
    void erwarteAufgeraeumt()
    {
        EXPECT_FALSE(var().isActive());
        EXPECT_EQ(var().masterSource(), nullptr);
        EXPECT_TRUE(var().masterFields().isEmpty());
        EXPECT_TRUE(var().indexFieldNames().isEmpty());
        EXPECT_TRUE(var().filter().isEmpty());
        EXPECT_FALSE(var().filtered());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    testutil::Installation install_;
    dbui::ScopedScriptedDialogs dialogs_;
    testutil::ScriptedEngine engine;
    QObject hauptFenster, terminFenster, fuhrparkFenster, einstellungenFenster;
    HauptfensterWerte fenster;
    std::unique_ptr<TDataModule1> module_;
};

inline QStringList ReportTest::feldnamen(const QString& tabelle)
{
    QStringList out;
    for (const engine::TableDef& def : data::tableDefs())
        if (def.name.compare(tabelle, Qt::CaseInsensitive) == 0)
            for (const engine::FieldDef& feld : def.fields)
                out << feld.name;
    return out;
}

// The text of a PDF as `pdftotext -layout` reads it.
using testutil::pdfText;
