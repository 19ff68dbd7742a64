#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

/// The box a backup or a restore shows while it works: what it does, a bar (the pages of a
/// data file; busy while pg_dump or pg_restore runs) and "Abbrechen". It appears after half a
/// second, so a quick backup shows nothing. steuerung() hands it to the backup code, which asks
/// it about ten times a second whether to stop; the window stays responsive meanwhile.
///
///     Fortschrittsanzeige anzeige(this, u"Die Daten werden gesichert …"_s);
///     exchange::sichern(db, ordner, exchange::Sicherungsart::Manuell, anzeige.steuerung());
class Fortschrittsanzeige {
public:
    Fortschrittsanzeige(QWidget* parent, const QString& text);
    ~Fortschrittsanzeige();
    Fortschrittsanzeige(const Fortschrittsanzeige&) = delete;
    Fortschrittsanzeige& operator=(const Fortschrittsanzeige&) = delete;

    /// The progress and cancel callbacks of this box, with the default waits.
    exchange::Sicherungssteuerung steuerung() const;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};
