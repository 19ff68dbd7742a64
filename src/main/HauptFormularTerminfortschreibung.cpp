// Rolling a machine's appointment forward by its interval.

#include "main/HauptFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Leserechte.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBEdit.h"
#include "main/StammdatenSeite.h"
#include "main/TerminDatumRechnung.h"

#include <QLabel>
#include <cmath>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

void THauptFormular::NaechstenTerminBerechnen(QDate& datum, const QString& art)
{
    const data::Terminart* gefunden = nullptr;
    for (const data::Terminart& t : data::Terminarten())
        if (!t.art.isEmpty() && t.art == art)
            gefunden = &t;
    if (!gefunden)
        return;
    const int monate = int(
        DataModule1->TTblEinstellungenAllgem->fieldByName(gefunden->intervallFeld)->asInteger());
    datum = naechsterTermin(datum, monate);
}

void THauptFormular::NchstenTermin1Click()
{
    if (NurLeserechte) {
        dbui::dialogs().message(MessageKind::Information, NurLeserechteText(), {Button::Ok});
        return;
    }
    const QList<dbui::DBEdit*> edits = stammdaten_->terminEdits();
    const int index = edits.indexOf(qobject_cast<dbui::DBEdit*>(stammdaten_->popupZiel()));
    if (index < 0)
        return;
    const data::Terminart& t = data::Terminarten()[std::size_t(index)];
    const QString freierName =
        t.frei > 0 ? stammdaten_->LabelFreierTermin(t.frei)->text() : QString();

    engine::Table* main = DataModule1->TTblMain;
    engine::Field* feld = main->fieldByName(t.feld);
    engine::Field* intervall = DataModule1->TTblEinstellungenAllgem->fieldByName(t.intervallFeld);
    if (feld->asString().isEmpty() || intervall->asString().isEmpty()) {
        dbui::dialogs().message(MessageKind::Warning, data::FortschreibenFehler(t, freierName),
                                {Button::Ok});
        return;
    }
    if (!t.art.isEmpty()) {
        QDate datum = feld->asDate();
        NaechstenTerminBerechnen(datum, t.art); // an impossible date fails before the edit
        if (!main->isEditing())
            main->edit();
        feld->setAsDate(datum);
    } else {
        // both rounded to whole hours, halves to even
        const double summe = std::nearbyint(feld->asFloat()) + std::nearbyint(intervall->asFloat());
        if (!main->isEditing())
            main->edit();
        feld->setAsFloat(summe);
    }
    main->post();
    dbui::dialogs().message(MessageKind::Information, data::FortschreibenErfolg(t, freierName),
                            {Button::Ok});
}

void THauptFormular::terminFortschreiben(QWidget* edit)
{
    stammdaten_->setPopupZiel(edit);
    NchstenTermin1Click();
}

void THauptFormular::terminFortschreiben(const QString& code)
{
    // the kinds are in the order of the appointment edits
    const auto& arten = data::Terminarten();
    for (std::size_t i = 0; i < arten.size(); ++i)
        if (arten[i].code == code)
            terminFortschreiben(stammdaten_->terminEdits().at(qsizetype(i)));
}
