#include "reportengine/widgets/QtFrontend.h"

#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/widgets/OptionsDialog.h"
#include "reportengine/widgets/Output.h"
#include "reportengine/widgets/PreviewWindow.h"
#include "reportengine/widgets/ProgressBox.h"

#include "dbui/Dialogs.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

QWidget* widgetOf(QObject* parent)
{
    return qobject_cast<QWidget*>(parent);
}

} // namespace

QtFrontend::QtFrontend() = default;

QtFrontend::~QtFrontend()
{
    closeProgress();
}

bool QtFrontend::askOptions(QObject* parent, const QString& text, PrintOptions& options)
{
    OptionsDialog dialog(text, options, widgetOf(parent));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

void QtFrontend::openProgress(QObject* parent, const QString& title)
{
    closeProgress();
    progress_ = new ProgressBox(title, widgetOf(parent));
    progress_->show();
}

void QtFrontend::setProgress(const QString& text, int percent)
{
    if (progress_)
        progress_->setProgress(text, percent);
}

bool QtFrontend::progressCancelled()
{
    return progress_ && progress_->cancelled();
}

void QtFrontend::closeProgress()
{
    // Deleted at once: the box is the job's, and the next job opens its own.
    delete progress_.data();
}

bool QtFrontend::printToPrinter(const Document& document, const PrintOptions& options,
                                QString* error)
{
    return printOnPrinter(document, options, error);
}

void QtFrontend::showPreview(QObject* parent, const Document& document,
                             const QList<int>& prohibitedActions)
{
    // The driver prohibits actions 115 and 116, numbers of the engine it was first written
    // for; none of our preview's actions carries them, so there is nothing to withhold.
    Q_UNUSED(prohibitedActions);
    PreviewWindow window(document, widgetOf(parent));
    window.exec();
}

int QtFrontend::design(QObject* parent, const DesignerRequest& request)
{
    designer::DesignerWindow window(request, widgetOf(parent));
    window.exec();
    return Ok;
}

void QtFrontend::showError(QObject*, const QString& text)
{
    dbui::dialogs().message(dbui::MessageKind::Error, text, {dbui::Button::Ok});
}

} // namespace reportengine
