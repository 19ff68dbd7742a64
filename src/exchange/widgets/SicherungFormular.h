#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <thread>

namespace engine {
class Database;
}
namespace Ui {
class TSicherungFormular;
}

/// "Datensicherung": where backups go and how many automatic ones are kept, the backups
/// there (newest first), a backup now, and the way back to one of them. The restore itself
/// needs the program's tables closed and reopened; the window that opens this dialog hands
/// that in as `zurueckspielen` (true when the backup was put in place).
class TSicherungFormular : public QDialog {
    Q_OBJECT
public:
    using Zurueckspielen = std::function<bool(const QString& datei)>;

    TSicherungFormular(engine::Database& db, const QString& datenVerzeichnis,
                       Zurueckspielen zurueckspielen, QWidget* parent = nullptr);
    ~TSicherungFormular() override;

    /// Makes a verified backup now; returns its file (empty when it failed: the message was
    /// shown and no file is left). The full check of the new backup then runs on a thread of
    /// its own; when it passes, the list shows the backup as "geprüft".
    QString BtnSichernClick();
    /// Waits for the full check of the last backup made here, if one runs.
    void vollpruefungAbwarten();
    /// Restores the backup selected in the list (or `datei`); true when it was put in place.
    bool BtnZurueckspielenClick(const QString& datei = {});
    /// Opened to restore: the newest backup selected, the list in focus.
    void zumZurueckspielen();
    /// Selects a backup in the list by its file.
    void auswaehlen(const QString& datei);
    /// Rereads the folder.
    void listeLesen();

private:
    void einstellungenSpeichern();

    std::unique_ptr<Ui::TSicherungFormular> ui;
    engine::Database* db_;
    // the backups of other parks and of the other store in the same folder are neither
    // listed nor offered
    exchange::Parkkennung park_;
    QString datenVerzeichnis_;
    Zurueckspielen zurueckspielen_;
    std::thread vollpruefung_;
};
