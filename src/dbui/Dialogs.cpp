#include "dbui/Dialogs.h"

#include <QtGlobal>

namespace dbui {

namespace {

Dialogs* g_installed = nullptr;
Dialogs* g_default = nullptr;

// Where no window layer is linked (a command-line tool, a test of the data layer without
// widgets) and nothing was installed: the message goes to the error output and the first
// button answers, so that nothing waits for a click that cannot come.
class StderrDialogs : public Dialogs {
public:
    Button message(MessageKind, const QString& text, QList<Button> buttons, const QString&) override
    {
        qWarning("%s", qUtf8Printable(text));
        return effectiveButtons(buttons).first();
    }
    QString openFileName(QWidget*, const QString&) override { return {}; }
    bool openWithViewer(const QString&) override { return false; }
    QString clipboardText() override { return {}; }
    void setClipboardText(const QString&) override {}
};

} // namespace

Dialogs::~Dialogs() = default;

QString Dialogs::saveFileName(QWidget*, const QString&, const QString&, QString*)
{
    return {};
}

QString applicationCaption()
{
    return QStringLiteral("TALVEN Maschinenpark");
}

QString effectiveCaption(const QString& caption)
{
    return caption.isEmpty() ? applicationCaption() : caption;
}

QString buttonText(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Yes:
        return QStringLiteral("Ja");
    case Button::No:
        return QStringLiteral("Nein");
    case Button::Cancel:
        return QStringLiteral("Abbrechen");
    }
    return {};
}

QList<Button> effectiveButtons(const QList<Button>& buttons)
{
    return buttons.isEmpty() ? QList<Button>{Button::Ok} : buttons;
}

Button closeAnswer(const QList<Button>& buttons)
{
    const QList<Button> offered = effectiveButtons(buttons);
    if (offered.contains(Button::Cancel))
        return Button::Cancel;
    if (offered.contains(Button::No))
        return Button::No;
    return offered.first();
}

Dialogs& dialogs()
{
    if (g_installed)
        return *g_installed;
    if (g_default)
        return *g_default;
    static StderrDialogs withoutWindows;
    return withoutWindows;
}

void setDialogs(Dialogs* replacement)
{
    g_installed = replacement;
}

void setDefaultDialogs(Dialogs* fallback)
{
    g_default = fallback;
}

} // namespace dbui
