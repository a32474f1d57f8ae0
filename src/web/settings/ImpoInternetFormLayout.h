#pragma once

// The controls of the internet settings form, page by page and group by group.

enum class TipoControllo { Edit, Password, Check, Radio, Combo, ComboEdit, Nota };

// What the caption of a row does when clicked.
enum class Didascalia { Etichetta, Fuoco, Suono, Cartella };

struct ControlloForm {
    int pagina;
    const char* gruppo; // object name of the group box, empty: on the page
    TipoControllo tipo;
    const char* nome;
    const char* didascalia;
    Didascalia azione = Didascalia::Fuoco;
    const char* voci = ""; // "|"-separated items of radio groups and fixed lists
    int colonne = 1;
};

struct GruppoForm {
    const char* nome;
    const char* titolo;
};

extern const GruppoForm GruppiImpoInternet[];
extern const int NumeroGruppiImpoInternet;
extern const ControlloForm ControlliImpoInternet[];
extern const int NumeroControlliImpoInternet;
