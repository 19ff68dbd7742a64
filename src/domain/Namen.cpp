#include "domain/Namen.h"

#include "engine/Field.h"
#include "engine/Table.h"

using namespace Qt::StringLiterals;

namespace domain {

QString Namen::kostenart(std::size_t art) const
{
    if (art >= kostenarten.size())
        return {};
    return kostenarten[art].isEmpty() ? data::Kostenarten()[art].monatsTitel : kostenarten[art];
}

QString Namen::freierTermin(int n) const
{
    return n >= 1 && n <= int(freieTermine.size()) ? freieTermine[std::size_t(n - 1)] : QString();
}

QString Namen::freierTerminOderStandard(int n) const
{
    const QString name = freierTermin(n);
    return name.trimmed().isEmpty() ? u"Freier Termin%1"_s.arg(n) : name;
}

QString Namen::freiesFeld(int n) const
{
    return n >= 1 && n <= int(freieFelder.size()) ? freieFelder[std::size_t(n - 1)] : QString();
}

QString Namen::kostenBemerkung(int n) const
{
    return n >= 1 && n <= int(kostenBemerkungen.size()) ? kostenBemerkungen[std::size_t(n - 1)]
                                                        : QString();
}

QString Namen::historienBemerkung(int n) const
{
    return n >= 1 && n <= int(historienBemerkungen.size())
               ? historienBemerkungen[std::size_t(n - 1)]
               : QString();
}

Namen namenLesen(engine::Table& allgemein)
{
    Namen namen;
    if (!allgemein.isActive() || allgemein.isEmpty())
        return namen;
    auto wert = [&allgemein](const QString& feld) {
        const engine::Field* f = allgemein.findField(feld);
        return f ? f->asString() : QString();
    };
    for (std::size_t art = 0; art < namen.kostenarten.size(); ++art)
        namen.kostenarten[art] = wert(data::Kostenarten()[art].namensEinstellung);
    for (std::size_t i = 0; i < namen.freieTermine.size(); ++i)
        namen.freieTermine[i] = wert(u"NameFreitermin%1"_s.arg(i + 1));
    for (std::size_t i = 0; i < namen.freieFelder.size(); ++i)
        namen.freieFelder[i] = wert(u"NameFreifeld%1"_s.arg(i + 1));
    for (std::size_t i = 0; i < namen.kostenBemerkungen.size(); ++i) {
        namen.kostenBemerkungen[i] = wert(u"NameVarKostenBemerkung%1"_s.arg(i + 1));
        namen.historienBemerkungen[i] = wert(u"NameHistorieBemerkung%1"_s.arg(i + 1));
    }
    return namen;
}

} // namespace domain
