#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

// "Elaborazioni avanzate": the query tool's advanced commands. Each button
// checks that its command fits the query's state and ends the dialog with
// its command word (Comando); a refusal shows why and ends it with none.
class TElabAvanForm : public QDialog {
public:
    TElabAvanForm(QWidget* owner, int numeroQuerySuccessiva, bool successiva, bool affiancata, bool bloccata,
        const QString& sezione);

    QString Comando() const { return comando_; }

    QPushButton* ButtonCampiVisibili;
    QPushButton* ButtonBloccaQuery;
    QPushButton* ButtonAggiungiAffiancata;
    QPushButton* ButtonTogliAffiancata;
    QPushButton* ButtonPassaPrecedente;
    QPushButton* ButtonPassaSuccessiva;
    QPushButton* ButtonEliminaSuccessiva;
    QPushButton* ButtonChiudi;

private:
    // The first failed check's message, or the command when all pass.
    void Scegli(const QString& comando, std::initializer_list<std::pair<bool, const char*>> controlli);

    QString comando_;
};
