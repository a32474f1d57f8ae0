#pragma once

#include <QDialog>
#include <QString>

#include "query/engine/DefinizioneQuery.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

// "Elaborazione Blocco/Sblocco query": locks the query definition against
// changes, simply or with a six-character key, by the lock row at the end of
// the field list ("QUERY BLOCCATA", kind 7, the scrambled key as condition).
class TBloccaQForm : public QDialog {
public:
    // The masks of the key's scramble; the tool's parameters "MascheraChiave1"
    // and "MascheraChiave2" may give others (the same everywhere the stored
    // queries are read).
    static constexpr int MascheraChiave1 = 0xA5;
    static constexpr int MascheraChiave2 = 0x5A;

    TBloccaQForm(QWidget* owner, bool& bloccata, const QString& sezione, DefinizioneQuery& definizione,
        int maschera1 = MascheraChiave1, int maschera2 = MascheraChiave2);

    void ButtonAccettaChiaveClick();
    void ButtonOKClick();

    // Six numbers 0-255 separated by blanks, each from two neighbouring
    // characters of the key (the first from the last and the first).
    static QString CriptaChiave(const QString& chiave, int maschera1 = MascheraChiave1, int maschera2 = MascheraChiave2);
    bool ValidaChiave(const QString& chiave) const;
    // The state of the lock: "", "Semplice" or "ConChiave".
    QString StatoCorrente() const { return stato_; }

    QCheckBox* CheckBoxBloccata;
    QCheckBox* CheckBoxChiave;
    QWidget* PanelChiave;
    QLineEdit* EditChiave;
    QPushButton* ButtonAccettaChiave;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

private:
    void MettiBloccoSemplice();
    void TogliBloccoSemplice();
    bool MettiBloccoConChiave();
    bool TogliBloccoConChiave();
    bool TraformaBloccoSemplice();
    bool TraformaBloccoConChiave();
    // Six characters, not all equal.
    static bool ChiaveAccettabile(const QString& chiave);
    void AccodaBlocco(const QString& condizione);
    void TogliRigheBlocco(bool soloConChiave);

    bool& bloccata_;
    DefinizioneQuery& definizione_;
    int maschera1_, maschera2_;
    QString stato_;
    QString chiaveMemorizzata_;
    bool chiaveValida_ = false;
};
