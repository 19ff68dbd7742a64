/*
 * Puts the program's messages, file choosers, viewer calls and clipboard on screen through Qt. A
 * message takes three steps: createMessageBox() builds the box and tags each button with its
 * Button value, exec() runs it modally, and answerFor() turns the button chosen back into that
 * value. The one shared instance takes effect for the program when useQtDialogs() hands it to
 * setDefaultDialogs().
 */
#include "dbui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace dbui {

namespace {

// Marks each button of a box with the Button it stands for.
constexpr const char* kButtonProperty = "dbuiButton";

QMessageBox::StandardButton standardButton(Button button)
{
    switch (button) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtDialogs& qtDialogs()
{
    // Built on the first call and kept until the program ends, so the pointer that useQtDialogs()
    // passes on does not dangle while the program runs.
    static QtDialogs instance;
    return instance;
}

void useQtDialogs()
{
    setDefaultDialogs(&qtDialogs());
}

std::unique_ptr<QMessageBox> QtDialogs::createMessageBox(MessageKind kind, const QString& text,
                                                         QList<Button> buttons,
                                                         const QString& caption, QWidget* parent)
{
    // Replaced before anything reads it, so the close answer, the default button and the buttons
    // shown come from one list.
    buttons = effectiveButtons(buttons);

    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(iconFor(kind));
    box->setWindowTitle(effectiveCaption(caption));
    // Plain text keeps a "<" in a message literal; by default Qt would guess and might read it as
    // markup. Below, the pair "\r\n" is replaced before the single '\r': "a\r\nb" becomes two
    // lines, while the other order would put an empty line between them.
    box->setTextFormat(Qt::PlainText);
    // The program separates lines with carriage returns, as its texts always did; a Qt label
    // breaks lines at '\n' only.
    box->setText(QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n'));

    const Button onClose = closeAnswer(buttons);
    for (const Button button : buttons) {
        // The standard button brings its role, by which Qt orders the buttons as the platform
        // expects; only its text is replaced.
        QPushButton* pushButton = box->addButton(standardButton(button));
        // Set explicitly: the translated standard texts depend on the installed
        // Qt translations and the locale.
        pushButton->setText(buttonText(button));
        // answerFor() reads this number back, so the answer depends neither on the button's text
        // nor on its position.
        pushButton->setProperty(kButtonProperty, static_cast<int>(button));
        if (button == buttons.first())
            box->setDefaultButton(pushButton);
        if (button == onClose)
            box->setEscapeButton(pushButton);
    }
    return box;
}

Button QtDialogs::answerFor(const QMessageBox& box)
{
    // Null as long as no button was chosen. The escape button then counts as the answer, and
    // Cancel when the box has none.
    const QAbstractButton* chosen = box.clickedButton();
    if (!chosen)
        chosen = box.escapeButton();
    if (!chosen)
        return Button::Cancel;
    return static_cast<Button>(chosen->property(kButtonProperty).toInt());
}

Button QtDialogs::message(MessageKind kind, const QString& text, QList<Button> buttons,
                          const QString& caption)
{
    // The active window becomes the parent, so the box stays in front of it. The unique_ptr still
    // owns the box and deletes it on return.
    const auto box =
        createMessageBox(kind, text, std::move(buttons), caption, QApplication::activeWindow());
    box->exec();
    return answerFor(*box);
}

QString QtDialogs::openFileName(QWidget* parent, const QString& filter)
{
    // The result is empty when the user cancels.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& filter, const QString& suggested,
                                QString* selectedFilter)
{
    // asks before replacing a file that is there
    return QFileDialog::getSaveFileName(parent, u"Speichern unter"_s, suggested, filter,
                                        selectedFilter);
}

bool QtDialogs::openWithViewer(const QString& path)
{
    // fromLocalFile() escapes characters such as '#' that have a meaning in a URL. True means that
    // the system took the request, not that the viewer could show the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtDialogs::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtDialogs::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace dbui
