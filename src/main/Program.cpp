#include "main/Program.h"

#include "main/HauptFormular.h"

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "data/Globals.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "settings/Copyright.h"
#include "settings/HilfeFormular.h"

#include <QApplication>

#include <stdexcept>

Program::Program()
{
    if (HauptFormular)
        throw std::logic_error("Program: another Program is still alive");

    try {
        // The data module is created first: the windows open their tables through it.
        new TDataModule1();

        HauptFormular = new THauptFormular();
        TerminFormular = new TTerminFormular(HauptFormular);
        // the settings window's place in the order: the rights are read here, and the due
        // appointments are shown before the main window when the user asked for that
        NurLeserechteSetzen();
        TermineBeimStartZeigen();
        Copyright = new TCopyright(HauptFormular);
        HilfeFormular = new THilfeFormular(HauptFormular);
        FuhrparkKostenFormular = new TFuhrparkKostenFormular(
            HauptFormular->StartJahrText, HauptFormular->StartDatum.month(), HauptFormular);
    } catch (...) {
        tearDown();
        throw;
    }
}

Program::~Program()
{
    tearDown();
}

void Program::tearDown() noexcept
{
    // Windows first, in reverse order of creation ...
    delete FuhrparkKostenFormular;
    FuhrparkKostenFormular = nullptr;
    delete HilfeFormular;
    HilfeFormular = nullptr;
    delete Copyright;
    Copyright = nullptr;
    delete TerminFormular;
    TerminFormular = nullptr;
    if (HauptFormular) {
        HauptFormular->close();
        delete HauptFormular;
        HauptFormular = nullptr;
    }
    // ... then the data module, which closes the tables.
    delete DataModule1;
}

void Program::TermineBeimStartZeigen()
{
    engine::Table* allgemein = DataModule1->TTblEinstellungenAllgem;
    if (allgemein->isActive() && !allgemein->isEmpty() &&
        allgemein->fieldByName(QStringLiteral("Boolfeld1"))->asBoolean())
        TerminFormular->exec();
}

void Program::show()
{
    HauptFormular->show();
}

int Program::run()
{
    show();
    return QApplication::exec();
}
