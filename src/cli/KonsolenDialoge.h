#pragma once

#include "dbui/Dialogs.h"

#include <QString>

namespace cli {

/// The program's message boxes without a display: every message goes to the error output as
/// "kestrova: <text>", and every question is answered as a closed box would be (Cancel, else
/// No, else its first button), so nothing ever waits for a user. Error messages are counted,
/// so that a command can tell that one of the windows it drives has failed.
class KonsolenDialoge : public dbui::Dialogs {
public:
    dbui::Button message(dbui::MessageKind kind, const QString& text, QList<dbui::Button> buttons,
                         const QString& caption = {}) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    bool openWithViewer(const QString& path) override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;

    /// Messages shown so far, of any kind, and the errors among them.
    int meldungen() const { return meldungen_; }
    int fehler() const { return fehler_; }
    /// The text of the last message and of the last error message.
    const QString& letzteMeldung() const { return letzteMeldung_; }
    const QString& letzterFehler() const { return letzterFehler_; }

private:
    int meldungen_ = 0;
    int fehler_ = 0;
    QString letzteMeldung_;
    QString letzterFehler_;
    QString zwischenablage_;
};

/// Writes "kestrova: <text>" and a line break to the error output.
void fehlerausgabe(const QString& text);
/// Writes the text and a line break to the standard output.
void ausgabe(const QString& text);

} // namespace cli
