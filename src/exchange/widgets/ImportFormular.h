#pragma once

#include "exchange/import/Import.h"

#include <QDialog>
#include <memory>

namespace engine {
class Database;
}
namespace Ui {
class TImportFormular;
}
class QAbstractTableModel;

/// "Daten importieren": the user picks the folder of the old tables or CSV files, sees the
/// trial run (per table what would come in, what the park already has, every refused row
/// with its reason, which they can save), and then imports in one transaction with a
/// progress bar. A changed choice asks for a new trial run before the import.
class TImportFormular : public QDialog {
    Q_OBJECT
public:
    explicit TImportFormular(engine::Database& db, QWidget* parent = nullptr);
    ~TImportFormular() override;

    /// Chooses a folder of old tables (or CSV files) as the source.
    void setOrdner(const QString& ordner);
    /// Chooses single CSV files as the source.
    void setCsvDateien(const QStringList& dateien);

    /// Runs the trial run; false when a source could not be read (the message was shown).
    bool BtnProbelaufClick();
    /// Imports after the trial run; false when nothing was imported (stopped, or refused by
    /// the database: the message was shown and the park is as before).
    bool BtnImportierenClick();
    /// Writes the trial run's report as UTF-8 text; throws engine::DatabaseError on failure.
    void listeSpeichern(const QString& datei) const;

    const exchange::ImportBericht& bericht() const { return bericht_; }
    /// True after a trial run in which at least one source could not be read: nothing is
    /// then imported.
    bool quellenUnlesbar() const { return quellenFehler_; }

signals:
    /// After an import, so that the windows show the new rows.
    void importiert();

private:
    void BtnOrdnerClick();
    void BtnCsvHinzufuegenClick();
    void BtnListeSpeichernClick();
    void quelleGeaendert();
    void berichtZeigen();
    /// The sources of the current choice; a folder brings its Paradox tables and CSV files.
    /// `warten` keeps the window answering while a table opens; false stops the opening.
    void quellenHinzufuegen(exchange::Import& imp, QStringList& fehler,
                            const exchange::Warten& warten);

    std::unique_ptr<Ui::TImportFormular> ui;
    engine::Database& db_;
    std::unique_ptr<exchange::Import> import_;
    exchange::ImportBericht bericht_;
    QAbstractTableModel* abgelehnt_;
    bool quellenFehler_ = false;
};
