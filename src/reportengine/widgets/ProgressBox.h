#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace reportengine {

/// The small box shown while a job runs: a title ("Drucke..."), a text ("Drucke auf
/// PDF-Datei"), a meter 0..100 and "Abbrechen". Modal over its parent's window, but it
/// does not block: the job keeps running and asks cancelled() between rows.
class ProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit ProgressBox(const QString& title, QWidget* parent = nullptr);

    /// Any percent is taken; the meter shows it clamped to 0..100.
    void setProgress(const QString& text, int percent);
    /// Lets the box handle its pending events (at most every ~50 ms, so a fast loop is not
    /// slowed down) and tells whether "Abbrechen" was pressed or the box closed.
    bool cancelled();

    QString text() const;
    int percent() const;
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* meter() const { return meter_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text_ = nullptr;
    QProgressBar* meter_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QElapsedTimer sinceEvents_;
    bool cancelled_ = false;
};

} // namespace reportengine
