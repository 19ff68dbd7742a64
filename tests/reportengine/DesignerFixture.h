// What the designer tests share: the built-in projects and a window on "VarKost.lst" with
// a few of the driver's values.

#pragma once

#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/designer/ProjectEditor.h"

#include "dbui/testing/ScriptedDialogs.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace designertest {

using namespace Qt::StringLiterals;
using namespace reportengine;
using namespace reportengine::designer;

// Loads projects from the folder given by DEFAULT_PROJECTS and prepares the request from which the
// tests open a designer window. SetUp takes the source and the default from the built-in
// "VarKost.lst" but puts the save file into a temporary directory where no such file exists yet. A
// test changes the request before it constructs a DesignerWindow from it. The scripted dialogs
// record the messages shown and supply the answers queued beforehand.
const QString BuiltIn = QStringLiteral(DEFAULT_PROJECTS);
const QStringList BuiltInNames{u"Fuhrpark.lst"_s, u"Historie.lst"_s, u"Mon_Aus.crd"_s,
                               u"Mon_Ueb.lst"_s,  u"StammLis.lst"_s, u"Stammdat.crd"_s,
                               u"Termine.lst"_s,  u"VarKost.lst"_s};

inline Project builtIn(const QString& name)
{
    QFile file(BuiltIn + u'/' + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    std::optional<Project> project = parseProject(file.readAll());
    EXPECT_TRUE(project.has_value()) << qPrintable(name);
    // The checks above record a failure without ending the test, so an unreadable project comes
    // back as an empty one instead of dereferencing an empty optional.
    return project.value_or(Project{});
}

// The report's title in the page header of "VarKost.lst".
const ItemRef Title{BandId::PageHeader, 2};

class DesignerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        request.title = u"Title"_s;
        request.projectName = u"VarKost.lst"_s;
        request.saveFile = dir.filePath(u"VarKost.lst"_s);
        request.sourceFile = BuiltIn + u"/VarKost.lst"_s;
        request.defaultFile = request.sourceFile;
        request.variables = {{u"IdentNummer"_s, u"B-101"_s},
                             {u"Bezeichnung1"_s, u"Mobilbagger"_s},
                             {u"DatabaseName"_s, u"KfzVar.db"_s}};
        request.fields = {{u"BelegDatum"_s, u"15.03.2004"_s},
                          {u"ReparaturKosten"_s, u"1234.5"_s},
                          {u"Titel.ReparaturKosten"_s, u"Reparatur"_s}};
    }
    QByteArray savedBytes() const
    {
        // A missing file and an empty one give the same empty result.
        QFile file(request.saveFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    dbui::ScopedScriptedDialogs boxes;
    DesignerRequest request;
};

} // namespace designertest
