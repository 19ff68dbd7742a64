/*
 * Wraps a QProgressDialog and hands it to the backup code as two callbacks, one that moves the bar
 * and one that asks whether to stop.
 */
#include "exchange/widgets/Fortschrittsanzeige.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <limits>

using namespace Qt::StringLiterals;

Fortschrittsanzeige::Fortschrittsanzeige(QWidget* parent, const QString& text)
    : dialog_(std::make_unique<QProgressDialog>(text, u"Abbrechen"_s, 0, 0, parent))
{
    dialog_->setObjectName(u"SicherungFortschritt"_s);
    dialog_->setWindowTitle(u"Datensicherung"_s);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(500);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

// Defined here because the header only declares QProgressDialog, and unique_ptr needs the full
// type to delete it.
Fortschrittsanzeige::~Fortschrittsanzeige() = default;

// The callbacks hold the bare dialog pointer, so this object must outlive them.
exchange::Sicherungssteuerung Fortschrittsanzeige::steuerung() const
{
    QProgressDialog* dialog = dialog_.get();
    exchange::Sicherungssteuerung steuerung;
    steuerung.fortschritt = [dialog](qint64 erledigt, qint64 gesamt) {
        // a client program reports only its start and end: busy until then
        if (gesamt <= 1 && erledigt == 0) {
            dialog->setRange(0, 0);
            return;
        }
        constexpr qint64 hoechstens = std::numeric_limits<int>::max();
        // QProgressDialog counts in int. A total of 5,000,000,000 gives 2 + 1 = 3, so the bar runs
        // to 1,666,666,666.
        const qint64 teiler = gesamt > hoechstens ? gesamt / hoechstens + 1 : 1;
        dialog->setRange(0, int(gesamt / teiler));
        dialog->setValue(int(erledigt / teiler));
    };
    steuerung.abbrechen = [dialog] {
        // Without this a click on "Abbrechen" would not arrive while the bar is merely busy.
        QCoreApplication::processEvents();
        return dialog->wasCanceled();
    };
    return steuerung;
}
