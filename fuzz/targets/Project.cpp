/*
 * Parses the input as a report project, saves the result, parses that again and demands an equal
 * project. A refused input ends the run as a success, provided the parser gave a reason.
 */
#include "Targets.h"
#include "targets/Guard.h"

#include "reportengine/Project.h"

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

int fuzzProject(const std::uint8_t* data, std::size_t size)
{
    return guarded("project", [&] {
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        QString grund;
        const auto project = reportengine::parseProject(bytes, &grund);
        if (!project) {
            if (grund.isEmpty())
                broken(u"a project refused without a reason"_s);
            return;
        }
        // The result is dropped; the call is here so that walking the names of an arbitrary
        // project is exercised too.
        reportengine::referencedNames(*project);
        // what the designer saves must load again as the same project, unknown keys included
        const QByteArray gespeichert = reportengine::saveProject(*project);
        QString grundWieder;
        const auto wieder = reportengine::parseProject(gespeichert, &grundWieder);
        if (!wieder)
            broken(u"a saved project does not load again: %1"_s.arg(grundWieder));
        // The parsed projects are compared, not the bytes, so the saved layout may differ from the
        // input's.
        if (!(*wieder == *project))
            broken(u"a project changed on save and load: %1"_s.arg(QString::fromUtf8(gespeichert)));
    });
}

} // namespace kestrova::fuzz
