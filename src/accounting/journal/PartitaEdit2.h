#pragma once

#include "framework/FrameAnagrafica.h"

class QLineEdit;
class QPushButton;

// The page on which a journal entry is inserted or edited. This build has
// its command bar and the entry's internal code; the header, the line grids
// and the save come with the entry editor.
class TPartitaEdit2Frame : public TFrameAnagrafica {
public:
    explicit TPartitaEdit2Frame(QWidget* parent = nullptr);

    void AbilitaControlli(bool on) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;

    QPushButton *ButtonMemorizza, *ButtonAnnulla;
    QLineEdit* EditCodiceInterno;
};
