#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TDataModuleDocF;
class TDataModuleCliForF;
class TTabXForm;

// Checks, before a portal order is confirmed, that every barcode of its cart
// is still free (not committed, not shipped, not in an order of the target
// line), proposes a free serial of the same article for each one that is
// not, and repairs the cart on request. The check runs in the constructor.
class TVerRegoQaxForm final : public QDialog {
public:
    TVerRegoQaxForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF, const QString& idSessione,
        const QString& linea);
    ~TVerRegoQaxForm() override;

    bool Regolare = true;
    bool Sistemabile = true;

    struct Anomalia {
        QString BarcodePrenotato;
        QString BarcodeSostituto;
        qint64 IDInserimento = 0;
    };
    const std::vector<Anomalia>& TabBarcode() const { return tabBarcode_; }

    QPlainTextEdit* MemoEsito = nullptr;
    QPushButton* ButtonCorreggi = nullptr;
    QPushButton* ButtonChiudi = nullptr;

    void TrovaSerialeLibero(const QString& barcode, QString& libero);
    bool VerificaPresenzaInRigheORDC(const QString& barcode, const QString& linea, QString& idOrdC, QString& nRiga);
    bool SistemaAnomaliaBarcode(const QString& barcodePrenotato, qint64 idInserimento, const QString& barcodeSostituto);
    void ButtonCorreggiClick();
    void ButtonChiudiClick();

private:
    void Verifica();

    std::shared_ptr<TTabXForm> hub_;
    QString idSessione_;
    QString linea_;
    std::vector<Anomalia> tabBarcode_;
};
