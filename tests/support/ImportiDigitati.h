#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class ScriptedDialogs;

// The texts a bookkeeper puts into an amount field, and what every amount
// editor of the forms must show and store for each: a "." typed on the
// keyboard is the decimal comma, the dots of a text pasted in or shown by
// the form itself are thousands separators where they group three digits,
// and a text with any other dot is refused. Once the field is left, it
// shows the value stored, in the form's own format.
struct CasoImporto {
    enum class Modo {
        Digitato,  // key by key
        Incollato, // through the clipboard (Ctrl+V)
        Mostrato,  // the text as the form shows an amount
    };
    const char* nome;
    QString testo;
    Modo modo;
    QString mostrato;             // the field's text once it is in
    std::optional<double> valore; // stored; none: refused with the field's message
};

const std::vector<CasoImporto>& CasiImporto();

// Puts the case's text into the edit, which has the focus, as the case says.
void Immetti(QLineEdit* edit, const CasoImporto& caso);

// A register's amount field under one case, as a user goes through it: the
// edit started, the case put into the field and the field left, the save.
// A case read is saved (`inEditazione` false after it) and the field showed
// the value saved; one refused is told by the field's `didascalia` and
// cancelled. `salvato`: the column's text before, and after the case.
struct PassiRegistro {
    QAbstractButton* modifica;
    QAbstractButton* memorizza;
    QAbstractButton* annulla;
    std::function<bool()> inEditazione;
};
void ProvaCasoRegistro(QLineEdit* edit, const CasoImporto& caso, const QString& didascalia, ScriptedDialogs& dialogs,
    const PassiRegistro& passi, QString& salvato);
