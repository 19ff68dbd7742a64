/*
 * Turns the driver's calls into lines of text and answers them with results the test has laid down
 * beforehand. Acting calls pass through record(), which runs the test's callback first and appends
 * the text afterwards; contents, page and parent change only after that. A callback that throws
 * therefore leaves the call out of the record and those values as they were. The reading methods,
 * such as firstList() and flow(), work on the recorded texts alone, so their prefixes must match
 * the wording used when recording.
 */
#include "reports/ScriptedEngine.h"

#include <QCursor>
#include <QGuiApplication>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace testutil {

bool ScriptedEngine::hourglass()
{
    // Null when no override is set; an override of another shape does not count as the hourglass.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

void ScriptedEngine::record(const QString& call)
{
    // Calls made from within the callback are appended before the one that triggered it.
    if (onCall)
        onCall(call);
    calls.append(call);
}

int ScriptedEngine::next(QList<int>& queue)
{
    // Results are used up: with {Ok, PageFull} the second call reports a full page and the third
    // is Ok again.
    return queue.isEmpty() ? Ok : queue.takeFirst();
}

QStringList ScriptedEngine::callsStartingWith(const QString& prefix) const
{
    // A blank at the end of the prefix matters: "printFields " leaves out printFieldsEnd.
    QStringList out;
    for (const QString& call : calls)
        if (call.startsWith(prefix))
            out.append(call.mid(prefix.size()));
    return out;
}

QStringList ScriptedEngine::firstList(const QString& start, const QString& prefix) const
{
    // A missing start and a list without entries both give an empty result. Definitions of the
    // other list are passed over without ending the search. A name ends at the first equals sign,
    // so contents may contain further ones.
    QStringList names;
    const qsizetype begin = calls.indexOf(start);
    if (begin < 0)
        return names;
    // up to the next start of that list or the first call that defines nothing
    for (qsizetype i = begin + 1;
         i < calls.size() && calls[i] != start && calls[i].startsWith(u"define"_s); ++i)
        if (calls[i].startsWith(prefix))
            names.append(calls[i].mid(prefix.size()).section(u'=', 0, 0));
    return names;
}

QStringList ScriptedEngine::firstVariableList() const
{
    return firstList(u"defineVariableStart"_s, u"defineVariable "_s);
}

QStringList ScriptedEngine::firstFieldList() const
{
    return firstList(u"defineFieldStart"_s, u"defineField "_s);
}

QStringList ScriptedEngine::flow() const
{
    // defineLayout shares the prefix of the definitions but opens the designer, so it is kept.
    QStringList out;
    for (const QString& call : calls)
        if (!call.startsWith(u"define"_s) || call.startsWith(u"defineLayout"_s))
            out.append(call);
    return out;
}

void ScriptedEngine::defineVariableStart()
{
    record(u"defineVariableStart"_s);
    variables.clear();
}

void ScriptedEngine::defineVariable(const QString& name, const QString& content)
{
    // Both texts go in with one arg() call, so a content such as "%1" is not taken for a
    // placeholder.
    record(u"defineVariable %1=%2"_s.arg(name, content));
    variables.insert(name, content);
}

void ScriptedEngine::defineFieldStart()
{
    record(u"defineFieldStart"_s);
    fields.clear();
}

void ScriptedEngine::defineField(const QString& name, const QString& content)
{
    record(u"defineField %1=%2"_s.arg(name, content));
    fields.insert(name, content);
}

bool ScriptedEngine::isFieldUsed(const QString& name) const
{
    return allUsed || usedNames.contains(name);
}

int ScriptedEngine::printWithBoxStart(ProjectType type, const QString& projectFile,
                                      Destination destination, QObject* parent,
                                      const QString& boxTitle)
{
    // Sampled ahead of record(), so the callback cannot influence what is noted.
    hourglassAtStart.append(hourglass());
    record(u"printWithBoxStart %1 %2 %3 %4"_s.arg(int(type))
               .arg(projectFile)
               .arg(int(destination))
               .arg(boxTitle));
    lastParent = parent;
    // Each job counts its pages from zero, and print() raises the count; currentPage() is
    // therefore 1 after the first print().
    page_ = 0;
    return startResult;
}

int ScriptedEngine::printOptionsDialog(QObject* parent, const QString& text)
{
    hourglassWhileWaiting.append(hourglass());
    record(u"printOptionsDialog "_s + text);
    lastParent = parent;
    return optionsResult;
}

int ScriptedEngine::printGetOption(int option) const
{
    // Options other than the first and last page answer 0.
    return option == OptionFirstPage ? firstPage : option == OptionLastPage ? lastPage : 0;
}

void ScriptedEngine::printerInfo(QString& name, QString& port) const
{
    name = printerName;
    port = u"/dev/null"_s;
}

void ScriptedEngine::setBoxText(const QString& text, int percent)
{
    record(u"setBoxText %1 %2"_s.arg(text).arg(percent));
}

int ScriptedEngine::print()
{
    record(u"print"_s);
    // The page advances even when the scripted result is an error.
    ++page_;
    return next(printResults);
}

int ScriptedEngine::printFields()
{
    // The row is identified by the field's content right now, so a row repeated after a full page
    // is recorded twice. If rowKey names no defined field, the text after the blank is empty.
    record(u"printFields "_s + fields.value(rowKey));
    return next(printFieldsResults);
}

int ScriptedEngine::printFieldsEnd()
{
    record(u"printFieldsEnd"_s);
    return next(fieldsEndResults);
}

int ScriptedEngine::printEnd(int flags)
{
    record(u"printEnd %1"_s.arg(flags));
    // The end of a job cannot be scripted to fail; the preview and designer calls below answer Ok
    // in the same way.
    return Ok;
}

void ScriptedEngine::previewSetTempPath(const QString& path)
{
    record(u"previewSetTempPath "_s + path);
}

void ScriptedEngine::viewerProhibitAction(int action)
{
    record(u"viewerProhibitAction %1"_s.arg(action));
}

int ScriptedEngine::previewDisplay(const QString& projectFile, const QString& path, QObject* parent)
{
    // Noted before the call is recorded, as for the options dialog, so the entries stand in the
    // order in which the windows opened.
    hourglassWhileWaiting.append(hourglass());
    record(u"previewDisplay %1 %2"_s.arg(projectFile, path));
    lastParent = parent;
    return Ok;
}

int ScriptedEngine::previewDeleteFiles(const QString& projectFile, const QString& path)
{
    record(u"previewDeleteFiles %1 %2"_s.arg(projectFile, path));
    return Ok;
}

int ScriptedEngine::defineLayout(QObject* parent, const QString& title, int typeAndFlags,
                                 const QString& projectFile)
{
    hourglassWhileWaiting.append(hourglass());
    record(u"defineLayout %1 %2 %3"_s.arg(title).arg(typeAndFlags).arg(projectFile));
    lastParent = parent;
    return Ok;
}

} // namespace testutil
