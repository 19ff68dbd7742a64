/*
 * Shows a job's progress and records the user's wish to stop. The job calls setProgress() and
 * polls cancelled(), which runs pending events; a click, Escape or close handled there sets
 * cancelled_. Nothing resets that flag, so a cancelled box stays cancelled.
 */
#include "reportengine/widgets/ProgressBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {
constexpr qint64 EventInterval = 50; // ms
}

ProgressBox::ProgressBox(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"ProgressBox"_s);
    setWindowTitle(title);
    // Without a parent there is no window to block, so the whole application is blocked.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    text_ = new QLabel;
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(280);
    meter_ = new QProgressBar;
    meter_->setRange(0, 100);
    meter_->setValue(0);
    meter_->setAccessibleName(u"Fortschritt"_s);
    cancel_ = new QPushButton(u"Abbrechen"_s);
    connect(cancel_, &QPushButton::clicked, this, &ProgressBox::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(meter_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
}

void ProgressBox::setProgress(const QString& text, int percent)
{
    if (text != text_->text())
        text_->setText(text);
    // QProgressBar ignores values outside its range: an unclamped 130 would leave the old value
    // standing.
    meter_->setValue(std::clamp(percent, 0, 100));
}

bool ProgressBox::cancelled()
{
    // The timer is invalid until the first call, which therefore handles events at once.
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= EventInterval) {
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    return cancelled_;
}

QString ProgressBox::text() const
{
    return text_->text();
}

int ProgressBox::percent() const
{
    return meter_->value();
}

void ProgressBox::reject()
{
    // "Abbrechen" and Escape: the job stops at its next question and closes the box then.
    cancelled_ = true;
    cancel_->setEnabled(false);
}

void ProgressBox::closeEvent(QCloseEvent* event)
{
    cancelled_ = true;
    // The base handler calls reject(), which doesn't hide the box, so the close is ignored.
    QDialog::closeEvent(event);
}

} // namespace reportengine
