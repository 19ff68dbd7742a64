#pragma once

#include "reportengine/Frontend.h"

#include <QPointer>

namespace reportengine {

class ProgressBox;

/// The engine's frontend with Qt windows: the options dialog, the progress box, the
/// preview, paper through QPrinter; every message through the dialog seam (dbui::dialogs()).
/// The QObject* parents the engine passes are the driver's windows; anything that is not
/// a QWidget gives windows without a parent.
class QtFrontend final : public Frontend {
public:
    QtFrontend();
    ~QtFrontend() override;
    QtFrontend(const QtFrontend&) = delete;
    QtFrontend& operator=(const QtFrontend&) = delete;

    bool askOptions(QObject* parent, const QString& text, PrintOptions& options) override;
    void openProgress(QObject* parent, const QString& title) override;
    void setProgress(const QString& text, int percent) override;
    bool progressCancelled() override;
    void closeProgress() override;
    bool printToPrinter(const Document& document, const PrintOptions& options,
                        QString* error) override;
    void showPreview(QObject* parent, const Document& document,
                     const QList<int>& prohibitedActions) override;
    /// The designer window, modal over `parent`; Ok when it was shown.
    int design(QObject* parent, const DesignerRequest& request) override;
    void showError(QObject* parent, const QString& text) override;

    /// The open progress box, or nullptr.
    ProgressBox* progressBox() const { return progress_; }

private:
    QPointer<ProgressBox> progress_;
};

} // namespace reportengine
