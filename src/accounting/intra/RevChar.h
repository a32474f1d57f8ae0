#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

class QPushButton;
class QWidget;
class TDataModuleContabF;
class TTabXForm;

// The FORNITO column named by the setting, as the catalogue spells it and
// quoted, fit to stand in a statement; empty when the setting names no
// column of FORNITO.
QString ColonnaFornitori(TTabXForm& hub, const QString& nome);
// The warning for a setting that names no column of FORNITO.
QString AvvisoColonnaFornitori(const QString& nome);
// The description the compensating registrations of a purchase invoice
// carry (its number and date as dd/mm/yyyy), before the stored text's
// apostrophe substitution.
QString DescrizioneRevChar(const QString& numeroDocumento, const QString& dataDocumento);

// Completes a purchase registration under the reverse-charge causal: the
// transitory customer that stands for the supplier, and the compensating
// sale and giro registrations. Each write is committed when it is made; a
// generation run again after a failure writes only what is missing, and one
// run for a registration already completed writes nothing.
class TRevCharForm : public QDialog {
public:
    TRevCharForm(QWidget* owner, const QString& codiceInterno, std::shared_ptr<TDataModuleContabF> modulo);
    ~TRevCharForm() override;

    void ButtonGenCliClick();
    void ButtonGenMovClick();
    void ButtonChiudiClick();

    QWidget* PanelRevChar;
    QPushButton* ButtonGenCli;
    QPushButton* ButtonGenMov;
    QPushButton* ButtonChiudi;

    // The settings, read at opening.
    QString CausaleAcqRevChar, CausaleVenCompRevChar, CausaleGiroRevChar, CampoRifCliRevChar, ContoRicaviRevChar;
    // The reference customer: the supplier's transitory customer.
    QString ClienteRiferimento;

private:
    void LeggiRegistrazione(const QString& codiceInterno);
    // The compensating entries' description.
    QString Descrizione() const;
    // The internal code and protocol of an entry already written for this
    // purchase; 0 when none.
    struct Esistente {
        qint64 Codice = 0;
        int32_t Protocollo = 0;
    };
    Esistente Cerca(const QString& causale, bool vendita);

    std::shared_ptr<TDataModuleContabF> modulo_;
    TTabXForm& hub_;
    QString colonnaRif_; // the checked column, empty when the setting names none
    QDate dataRegistrazione_;
    QString dataDocumento_, numeroDocumento_, lineaDocumento_, fornitore_;
    int32_t idDocumento_ = 0;
    double totale_ = 0, imponibile_ = 0;
};
