#pragma once

#include "reportengine/ReportEngine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace testutil {

// A report engine for the driver's tests: records every call that does something, in order,
// and answers from a script. Queries (options, counts, current page, "field used?") are
// answered without being recorded.
//
//   testutil::ScriptedEngine engine;
//   engine.printFieldsResults = {reportengine::Ok, reportengine::PageFull};
//   setReportEngine(&engine);
//   ReportDrucken(2, 2);
//   EXPECT_EQ(engine.rowsPrinted(), (QStringList{"A", "B", "B"}));
//
// Recorded calls, as text:
//   "defineVariableStart", "defineVariable <name>=<content>", "defineFieldStart",
//   "defineField <name>=<content>", "printWithBoxStart <type> <project> <destination>
//   <title>", "previewSetTempPath <path>", "viewerProhibitAction <n>",
//   "printOptionsDialog <text>", "setBoxText <text> <percent>", "print",
//   "printFields <row>", "printFieldsEnd", "printEnd <flags>", "previewDisplay <project>
//   <path>", "previewDeleteFiles <project> <path>", "defineLayout <title> <type> <project>"
// where <row> is the content of the field rowKey at that moment.
class ScriptedEngine : public reportengine::ReportEngine {
public:
    // --- the script ---
    int startResult = reportengine::Ok;
    int optionsResult = reportengine::Ok;
    int firstPage = 1;
    int lastPage = reportengine::AllPages;
    int perTable = 10;
    int perPage = 10;
    QString printerName = QStringLiteral("Testdrucker");
    /// The names isFieldUsed() affirms; every name when allUsed.
    bool allUsed = true;
    QStringList usedNames;
    /// Results of the next calls, in order; Ok once a queue is empty.
    QList<int> printResults;
    QList<int> printFieldsResults;
    QList<int> fieldsEndResults;
    /// The field whose content printFields() records.
    QString rowKey = QStringLiteral("IdentNummer");
    /// Runs before each recorded call with its text (a test may throw from it).
    std::function<void(const QString& call)> onCall;

    // --- what happened ---
    QStringList calls;
    /// The current contents, as the last definitions left them.
    QHash<QString, QString> variables;
    QHash<QString, QString> fields;
    /// The parent of the last call that takes one.
    QObject* lastParent = nullptr;
    /// Whether the hourglass was up at each start of a job.
    QList<bool> hourglassAtStart;
    /// Whether it was up while a window waited for the user: the options dialog, the preview,
    /// the designer.
    QList<bool> hourglassWhileWaiting;
    static bool hourglass();

    /// The calls whose text starts with `prefix`, without the prefix.
    QStringList callsStartingWith(const QString& prefix) const;
    /// The rows printFields() was called for (the rowKey contents).
    QStringList rowsPrinted() const { return callsStartingWith(QStringLiteral("printFields ")); }
    /// The names of the variables (or fields) defined after the first defineVariableStart
    /// (defineFieldStart), in order, up to the next start of that list or the first call
    /// that defines nothing: the set-up's list.
    QStringList firstVariableList() const;
    QStringList firstFieldList() const;
    /// The calls without the definitions: the run's flow.
    QStringList flow() const;

    void defineVariableStart() override;
    void defineVariable(const QString& name, const QString& content) override;
    void defineFieldStart() override;
    void defineField(const QString& name, const QString& content) override;
    bool isFieldUsed(const QString& name) const override;
    int printWithBoxStart(reportengine::ProjectType type, const QString& projectFile,
                          reportengine::Destination destination, QObject* parent,
                          const QString& boxTitle) override;
    int printOptionsDialog(QObject* parent, const QString& text) override;
    int printGetOption(int option) const override;
    int itemsPerTable() const override { return perTable; }
    int itemsPerPage() const override { return perPage; }
    void printerInfo(QString& name, QString& port) const override;
    void setBoxText(const QString& text, int percent) override;
    int currentPage() const override { return page_; }
    int print() override;
    int printFields() override;
    int printFieldsEnd() override;
    int printEnd(int flags) override;
    void previewSetTempPath(const QString& path) override;
    void viewerProhibitAction(int action) override;
    int previewDisplay(const QString& projectFile, const QString& path, QObject* parent) override;
    int previewDeleteFiles(const QString& projectFile, const QString& path) override;
    int defineLayout(QObject* parent, const QString& title, int typeAndFlags,
                     const QString& projectFile) override;

private:
    void record(const QString& call);
    QStringList firstList(const QString& start, const QString& prefix) const;
    static int next(QList<int>& queue);

    int page_ = 0;
};

} // namespace testutil
