#pragma once

#include "data/DataFixture.h"
#include "engine/Table.h"
#include "exchange/export/Export.h"
#include "util/Dateigrenze.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The data module's fixture (a fresh installation), a folder for the exported files and
// helpers to fill the machine table and to read files back.
class ExportTest : public DataTest {
protected:
    engine::Table& maschinen() { return *module().TTblMain; }

    // A machine with these fields (field name -> value as setValue() takes it).
    void maschine(const QList<std::pair<QString, QVariant>>& werte)
    {
        engine::Table& t = maschinen();
        t.append();
        for (const auto& [feld, wert] : werte)
            t.fieldByName(feld)->setValue(wert);
        t.post();
    }

    QString pfad(const QString& name) const { return ordner_.filePath(name); }

    static QByteArray lesen(const QString& datei)
    {
        QFile f(datei);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One part of a zip file (an Excel workbook), through unzip.
    static QByteArray teil(const QString& datei, const QString& name)
    {
        QProcess p;
        p.start(u"unzip"_s, {u"-p"_s, datei, name});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "unzip -p " << name.toStdString() << ": "
                          << p.readAllStandardError().toStdString();
            return {};
        }
        return p.readAllStandardOutput();
    }

    // The files of the folder, so that a failed export is seen to leave no temporary file.
    static QStringList dateien(const QString& ordner)
    {
        return QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QTemporaryDir ordner_;
};
