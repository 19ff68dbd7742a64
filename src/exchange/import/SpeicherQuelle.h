#pragma once

#include "exchange/Quelle.h"

namespace exchange {

/// A source table held in memory: the sample park and tests hand their rows to the import
/// through it, so they take the same path as a file.
class SpeicherQuelle : public QuellTabelle {
public:
    SpeicherQuelle(QString tabelle, QList<QuellFeld> felder, QString datei = {})
        : tabelle_(std::move(tabelle)), datei_(datei.isEmpty() ? tabelle_ : std::move(datei)),
          felder_(std::move(felder))
    {
    }

    void zeile(QVariantList werte) { zeilen_.append(std::move(werte)); }
    void hinweis(const QString& text) { hinweise_ << text; }

    QString tabellenName() const override { return tabelle_; }
    QString datei() const override { return datei_; }
    const QList<QuellFeld>& felder() const override { return felder_; }
    QStringList hinweise() const override { return hinweise_; }
    bool naechsteZeile(QVariantList& werte) override
    {
        if (pos_ >= zeilen_.size())
            return false;
        werte = zeilen_[pos_++];
        return true;
    }
    qint64 zeilenNummer() const override { return pos_; }
    void zurueck() override { pos_ = 0; }

private:
    QString tabelle_;
    QString datei_;
    QList<QuellFeld> felder_;
    QList<QVariantList> zeilen_;
    QStringList hinweise_;
    qsizetype pos_ = 0;
};

} // namespace exchange
