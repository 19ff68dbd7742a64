// Rolling a machine's appointment forward by its interval: the domain layer's command on the
// current machine, its outcome told to the user.

#include "main/HauptFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Leserechte.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBEdit.h"
#include "domain/Termine.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "main/StammdatenSeite.h"

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

void THauptFormular::NaechstenTerminBerechnen(QDate& datum, const QString& art)
{
    for (const data::Terminart& t : data::Terminarten())
        if (!t.art.isEmpty() && t.art == art) {
            const int monate = int(
                DataModule1->TTblEinstellungenAllgem->fieldByName(t.intervallFeld)->asInteger());
            datum = domain::naechsterTermin(datum, monate);
            return;
        }
}

namespace {

// A read-only user may not roll forward, and is told so.
bool nurLesend()
{
    if (!NurLeserechte)
        return false;
    dbui::dialogs().message(MessageKind::Information, NurLeserechteText(), {Button::Ok});
    return true;
}

} // namespace

void THauptFormular::NchstenTermin1Click()
{
    if (nurLesend())
        return;
    // the edit the popup menu was opened on names the kind: the edits are in its order
    const QList<dbui::DBEdit*> edits = stammdaten_->terminEdits();
    const qsizetype index = edits.indexOf(qobject_cast<dbui::DBEdit*>(stammdaten_->popupZiel()));
    if (index < 0)
        return;
    terminartFortschreiben(data::Terminarten()[std::size_t(index)]);
}

void THauptFormular::terminFortschreiben(const QString& code)
{
    if (const data::Terminart* art = data::TerminartZumCode(code))
        terminartFortschreiben(*art);
}

void THauptFormular::terminartFortschreiben(const data::Terminart& art)
{
    if (nurLesend())
        return;
    // The machine table posts the new value; an impossible date or a post another program
    // got in the way of throws, and the action's guard shows it.
    const domain::Fortschreibung ergebnis =
        domain::terminFortschreiben(*DataModule1->TTblMain, *DataModule1->TTblEinstellungenAllgem,
                                    art, domain::namenLesen(*DataModule1->TTblEinstellungenAllgem));
    dbui::dialogs().message(ergebnis.fortgeschrieben ? MessageKind::Information
                                                     : MessageKind::Warning,
                            ergebnis.text, {Button::Ok});
}
