#pragma once

#include <QString>
#include <optional>
#include <vector>

class QLineEdit;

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
