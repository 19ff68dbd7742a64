// The designer's file: where it starts from, saving, "Zurück zum Standard" and the
// question when it closes with unsaved changes.

#include "reportengine/designer/DesignerWindow.h"

#include "reportengine/Engine.h"

#include "dbui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

// An empty name, a file that cannot be opened and content that parseProject() turns down all give
// an empty result, so the callers treat them alike.
std::optional<Project> readProject(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit lets an oversized file be told from one that just fits,
    // without loading a huge file whole.
    return parseProject(file.read(limits::MaxFileBytes + 1));
}

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

// Empty bytes can mean a missing, an unreadable or an empty file; `exists` singles out the missing
// one, which save() needs for its comparison.
QByteArray DesignerWindow::readSaveFile(bool* exists) const
{
    QFile file(request_.saveFile);
    *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Falls back in three steps: the source file, the default file, then a blank project. A project of
// the wrong type counts as unreadable at each step.
void DesignerWindow::loadStart()
{
    std::optional<Project> project = readProject(request_.sourceFile);
    if (!project || project->type != request_.type) {
        // No source name is a normal start and goes to the default without a message; the warning
        // is for a named file that failed.
        if (!request_.sourceFile.isEmpty())
            dbui::dialogs().message(
                dbui::MessageKind::Warning,
                u"Der Report „%1“ kann nicht gelesen werden. Der Designer beginnt mit dem "
                u"Standard."_s.arg(shown(request_.sourceFile)),
                {dbui::Button::Ok});
        project = readProject(request_.defaultFile);
    }
    if (!project || project->type != request_.type) {
        project = Project{};
        project->type = request_.type;
        project->title = QFileInfo(request_.projectName).completeBaseName();
        if (project->type == ProjectType::List)
            project->dataRow.present = true;
    }
    editor_->reset(*project);
    // The snapshot is taken of the save file, even when the project came from another file,
    // because save() compares against what it is about to overwrite.
    diskBytes_ = readSaveFile(&diskExisted_);
}

bool DesignerWindow::save()
{
    // Someone (another designer, an editor) wrote the file since we read it: ask first.
    bool exists = false;
    const QByteArray now = readSaveFile(&exists);
    // Existence is compared besides the bytes, since a file that vanished and one that was empty
    // both read as no bytes. The question appears only on a difference, and any answer but Yes
    // leaves the file alone.
    if ((exists != diskExisted_ || now != diskBytes_) &&
        dbui::dialogs().message(
            dbui::MessageKind::Confirmation,
            u"Die Datei „%1“ wurde inzwischen außerhalb des Designers "
            u"geändert. Soll sie trotzdem überschrieben werden?"_s.arg(shown(request_.saveFile)),
            {dbui::Button::Yes, dbui::Button::No}) != dbui::Button::Yes)
        return false;

    const QByteArray bytes = saveProject(editor_->project());
    QSaveFile file(request_.saveFile);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // any of these steps, a short write included, keeps the previous file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        QString text =
            u"Der Report kann nicht in „%1“ gespeichert werden."_s.arg(shown(request_.saveFile));
        const QString reason = writeFailureReason(request_.saveFile);
        if (!reason.isEmpty())
            text += u'\n' + reason;
        dbui::dialogs().message(dbui::MessageKind::Error, text, {dbui::Button::Ok});
        return false;
    }
    // Without the fresh snapshot the next save() would take our own write for a foreign change.
    diskBytes_ = readSaveFile(&diskExisted_);
    editor_->undoStack()->setClean();
    return true;
}

void DesignerWindow::resetToDefault()
{
    // Read before the question and the deletion, so that an unreadable default does not cost the
    // user their file.
    std::optional<Project> standard = readProject(request_.defaultFile);
    if (!standard)
        return;
    if (dbui::dialogs().message(dbui::MessageKind::Confirmation,
                                u"Soll der Report auf den Standard zurückgesetzt werden? Ihre "
                                u"Änderungen an diesem Report gehen dabei verloren."_s,
                                {dbui::Button::Yes, dbui::Button::No}) != dbui::Button::Yes)
        return;
    QFile file(request_.saveFile);
    if (file.exists() && !file.remove()) {
        dbui::dialogs().message(
            dbui::MessageKind::Error,
            u"Die Datei „%1“ kann nicht gelöscht werden."_s.arg(shown(request_.saveFile)),
            {dbui::Button::Ok});
        return;
    }
    editor_->reset(*standard);
    // After the removal this records "no file", so the next save() does not ask about the missing
    // one.
    diskBytes_ = readSaveFile(&diskExisted_);
}

// True means the window may close. After Yes the result of save() decides, so a failed or declined
// save keeps the window open with its changes.
bool DesignerWindow::maybeSave()
{
    if (editor_->undoStack()->isClean())
        return true;
    switch (dbui::dialogs().message(dbui::MessageKind::Confirmation,
                                    u"Änderungen am Report speichern?"_s,
                                    {dbui::Button::Yes, dbui::Button::No, dbui::Button::Cancel})) {
    case dbui::Button::Yes:
        return save();
    case dbui::Button::No:
        return true;
    case dbui::Button::Ok:
    case dbui::Button::Cancel:
        break;
    }
    return false;
}

// QDialog routes Esc and the close event through reject(); not calling the base version leaves the
// dialog visible, which also makes it ignore the close event.
void DesignerWindow::reject()
{
    if (maybeSave())
        QDialog::reject();
}

} // namespace reportengine::designer
