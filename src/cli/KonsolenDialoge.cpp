/*
 * Answers the program's dialogs without a screen: a message is counted, printed to the error
 * output and answered at once. The counters and last texts let a command see afterwards, as
 * report() does, that a message came up while it worked.
 */
#include "cli/KonsolenDialoge.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace cli {

void fehlerausgabe(const QString& text)
{
    std::fputs((u"kestrova: "_s + text + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void ausgabe(const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

dbui::Button KonsolenDialoge::message(dbui::MessageKind kind, const QString& text,
                                      QList<dbui::Button> buttons, const QString&)
{
    ++meldungen_;
    letzteMeldung_ = text;
    if (kind == dbui::MessageKind::Error) {
        ++fehler_;
        letzterFehler_ = text;
    }
    // Only a confirmation also prints the answer given, since there something was decided for the
    // user.
    const dbui::Button antwort = dbui::closeAnswer(dbui::effectiveButtons(buttons));
    if (kind == dbui::MessageKind::Confirmation)
        fehlerausgabe(text +
                      u" – ohne Bildschirm beantwortet mit „%1“"_s.arg(dbui::buttonText(antwort)));
    else
        fehlerausgabe(text);
    return antwort;
}

QString KonsolenDialoge::openFileName(QWidget*, const QString&)
{
    return {}; // as if cancelled: a command never asks for a file
}

bool KonsolenDialoge::openWithViewer(const QString&)
{
    return false;
}

QString KonsolenDialoge::clipboardText()
{
    return zwischenablage_;
}

void KonsolenDialoge::setClipboardText(const QString& text)
{
    // Kept in a member, so clipboardText() returns what was last set here.
    zwischenablage_ = text;
}

} // namespace cli
