#pragma once

// The engine under test the way the print driver uses it: a working directory of its own,
// the test projects as defaults, a frontend that records what the engine shows, and the
// driver's list loop.

#include "reportengine/Engine.h"
#include "util/PdfTools.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace reportengine::testing {

using Fields = std::map<QString, QString>;

/// A frontend that records every call; options, preview and refusals as BatchFrontend.
class RecordingFrontend : public Frontend {
public:
    BatchFrontend batch;
    QStringList calls;     ///< "openProgress Drucke...", "closeProgress", …
    QList<int> prohibited; ///< of the last showPreview()
    QString designerFile;  ///< of the last design(): the file it saves
    ProjectType designerType = ProjectType::List;
    bool designerFixed = false;
    QList<QPair<QString, QString>> designerVariables, designerFields;
    /// progressCancelled() answers true from this call on (counting from 1); 0: never.
    int cancelAtCall = 0;
    int cancelCalls = 0;

    bool askOptions(QObject* parent, const QString& text, PrintOptions& options) override;
    void openProgress(QObject* parent, const QString& title) override;
    void setProgress(const QString& text, int percent) override;
    bool progressCancelled() override;
    void closeProgress() override;
    bool printToPrinter(const Document& document, const PrintOptions& options,
                        QString* error) override;
    void showPreview(QObject* parent, const Document& document,
                     const QList<int>& prohibitedActions) override;
    int design(QObject* parent, const DesignerRequest& request) override;
    void showError(QObject* parent, const QString& text) override;
};

/// What one run of the driver's list loop saw.
struct ListRun {
    int start = Ok;
    int options = Ok;
    int lastResult = Ok; ///< the result that ended the row loops
    int end = Ok;        ///< printFieldsEnd(), after its one retry
    int printEnd = Ok;
    int rowsPrinted = 0;
    int pageFulls = 0;
    bool pageFullOnFreshPage = false; ///< printFields() said "full" right after print()
    bool repeatFailed = false;        ///< a row repeated on a new page did not fit there
    int itemsPerTable = 0;
    QString printer, port;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The driver's list loop over `rows` (printWithBoxStart … printEnd), with the
    /// variables defined first; a preview is displayed and its files deleted.
    ListRun runList(const std::vector<Fields>& rows, Destination destination = Destination::Printer,
                    const QString& project = QStringLiteral("VarKost.lst"));
    /// The driver's card run: variables, start, options, one print(), end, preview.
    int runCard(const Fields& variables, Destination destination = Destination::Printer,
                const QString& project = QStringLiteral("Stammdat.crd"));

    /// Writes a project file into the working directory.
    void writeProject(const QString& name, const QByteArray& bytes);
    QString pdfPath() const { return work.filePath(QStringLiteral("bericht.pdf")); }

    QTemporaryDir work;
    QString previousDirectory;
    RecordingFrontend frontend;
    std::unique_ptr<Engine> engine;
    Fields variables;
};

/// Rows of the cost list: `count` lines of 0,10 in Reparatur, dated 15.03.2004.
std::vector<Fields> costRows(int count);

/// The text of a PDF as `pdftotext -layout` gives it, pages separated by "\f".
using testutil::pdfText;
/// The page count that `pdfinfo` reads; -1 when it reads none.
int pdfPages(const QString& file);

} // namespace reportengine::testing
