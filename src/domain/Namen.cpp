/*
 * Reads the user's own names for cost kinds, appointments, free fields and remarks from the
 * settings table, and puts some of them on the data tables as column titles. An empty string means
 * that no name was given; it is kept as such on reading. The getters for cost kinds and
 * appointments can replace it with a standard text, while the title setter skips it.
 */
#include "domain/Namen.h"

#include "data/DataMod.h"
#include "engine/Field.h"
#include "engine/Table.h"

using namespace Qt::StringLiterals;

namespace domain {

QString Namen::kostenart(std::size_t art) const
{
    // Cost kinds count from 0, unlike the other getters here, which count from 1.
    if (art >= kostenarten.size())
        return {};
    return kostenarten[art].isEmpty() ? data::Kostenarten()[art].monatsTitel : kostenarten[art];
}

QString Namen::freierTermin(int n) const
{
    // Number 1 is element 0. The range is tested before the cast to an unsigned index, so 0 or a
    // negative number gives an empty text.
    return n >= 1 && n <= int(freieTermine.size()) ? freieTermine[std::size_t(n - 1)] : QString();
}

QString Namen::freierTerminOderStandard(int n) const
{
    const QString name = freierTermin(n);
    // A name of blanks only counts as unset: number 2 then gives "Freier Termin2". Any other name
    // is returned with its blanks as typed.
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
    // Without an open table or a row the names stay empty, which callers see just as if none had
    // been given.
    if (!allgemein.isActive() || allgemein.isEmpty())
        return namen;
    // A column the table lacks reads as an empty name instead of failing.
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
    // One loop fills both remark arrays, bounded by the first, so the second must not be shorter.
    for (std::size_t i = 0; i < namen.kostenBemerkungen.size(); ++i) {
        namen.kostenBemerkungen[i] = wert(u"NameVarKostenBemerkung%1"_s.arg(i + 1));
        namen.historienBemerkungen[i] = wert(u"NameHistorieBemerkung%1"_s.arg(i + 1));
    }
    return namen;
}

void feldtitelSetzen(TDataModule1& daten, const Namen& namen)
{
    // A field the table does not have is passed over, so the remaining titles are still set.
    auto titel = [](engine::Table* tabelle, const QString& feld, const QString& text) {
        if (engine::Field* f = tabelle->findField(feld))
            f->setDisplayLabel(text);
    };
    for (std::size_t art = 0; art < data::anzahlKostenarten; ++art) {
        const data::Kostenart& kind = data::Kostenarten()[art];
        const QString& name = namen.kostenarten[art];
        // The raw name is tested, not kostenart() with its fallback, so a kind without a name
        // keeps the title each table already has.
        if (name.isEmpty())
            continue;
        titel(daten.TTblVarKosten, kind.kostenzeilenFeld, name);
        titel(daten.TTblMonatKosten, kind.monatsFeld, name);
        // the work table is closed until the fleet is computed: its declared titles change
        engine::Table* fuhrpark = daten.TTblFuhrparkKosten;
        if (fuhrpark->isActive()) {
            titel(fuhrpark, kind.fuhrparkFeld, name);
        } else {
            // The declarations are edited in a copy, which takes effect only when it is set back
            // below.
            QList<engine::FieldDecl> decls = fuhrpark->fieldDecls();
            for (engine::FieldDecl& decl : decls)
                if (decl.name == kind.fuhrparkFeld)
                    decl.caption = name;
            fuhrpark->setFieldDecls(decls);
        }
    }
    // The first remark column has no digit: number 1 goes to Bemerkung, number 2 to Bemerkung2.
    // The history table's columns are numbered from Reserve1.
    const QStringList bemerkungen{u"Bemerkung"_s, u"Bemerkung2"_s, u"Bemerkung3"_s};
    for (int i = 1; i <= 3; ++i) {
        if (const QString name = namen.historienBemerkung(i); !name.isEmpty())
            titel(daten.TTblHistorie, u"Reserve%1"_s.arg(i), name);
        if (const QString name = namen.kostenBemerkung(i); !name.isEmpty())
            titel(daten.TTblVarKosten, bemerkungen[std::size_t(i - 1)], name);
    }
}

} // namespace domain
