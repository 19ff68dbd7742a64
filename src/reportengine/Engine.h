#pragma once

#include "reportengine/Frontend.h"
#include "reportengine/ReportEngine.h"

#include <memory>

namespace reportengine {

struct EngineState;

/// Our report engine: loads a project, lays out pages while the driver hands it rows, and
/// sends the finished document to the printer, a PDF file or the preview through its
/// frontend. One job at a time.
///
/// Project files are bare names ("VarKost.lst") resolved against the working directory;
/// when no such file is there, the same name in the default directory (the program's
/// compiled-in projects, e.g. ":/berichte") is read.
class Engine final : public ReportEngine {
public:
    explicit Engine(Frontend& frontend);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setDefaultProjectDirectory(const QString& directory);
    /// The file read for a project name: the working directory's, else the default's;
    /// empty when neither exists.
    QString resolveProject(const QString& projectFile) const;
    /// The built-in default of a project name; empty when there is none.
    QString defaultProject(const QString& projectFile) const;

    /// The pages of the last finished job (printer, PDF or preview run).
    Document lastDocument() const;

    void defineVariableStart() override;
    void defineVariable(const QString& name, const QString& content) override;
    void defineFieldStart() override;
    void defineField(const QString& name, const QString& content) override;
    bool isFieldUsed(const QString& name) const override;
    int printWithBoxStart(ProjectType type, const QString& projectFile, Destination destination,
                          QObject* parent, const QString& boxTitle) override;
    int printOptionsDialog(QObject* parent, const QString& text) override;
    int printGetOption(int option) const override;
    int itemsPerTable() const override;
    int itemsPerPage() const override;
    void printerInfo(QString& name, QString& port) const override;
    void setBoxText(const QString& text, int percent) override;
    int currentPage() const override;
    int sampleFields() override;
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
    /// Whether "Abbrechen" was pressed; asks the frontend at most every few milliseconds
    /// unless `now`.
    bool cancelled(bool now);

    Frontend& frontend_;
    std::unique_ptr<EngineState> state_;
};

/// Why a file cannot be written, as far as the file system tells ("Im Verzeichnis „…“
/// dürfen keine Dateien angelegt werden."); empty when it does not.
QString writeFailureReason(const QString& fileName);

/// A frontend without a display: the options are preset (a PDF file, pages, no dialog),
/// the progress is dropped, a preview keeps its document for the caller, paper printing
/// and the designer are refused. For benchmarks, tests and the command line.
class BatchFrontend final : public Frontend {
public:
    PrintOptions options;       ///< what askOptions() answers
    bool cancelOptions = false; ///< askOptions() answers "cancelled"
    Document previewed;         ///< the document of the last showPreview()
    QStringList errors;         ///< every showError() text

    bool askOptions(QObject* parent, const QString& text, PrintOptions& chosen) override;
    void openProgress(QObject*, const QString&) override {}
    void setProgress(const QString&, int) override {}
    bool progressCancelled() override { return false; }
    void closeProgress() override {}
    bool printToPrinter(const Document& document, const PrintOptions& chosen,
                        QString* error) override;
    void showPreview(QObject* parent, const Document& document,
                     const QList<int>& prohibitedActions) override;
    int design(QObject* parent, const DesignerRequest& request) override;
    void showError(QObject* parent, const QString& text) override;
};

} // namespace reportengine
