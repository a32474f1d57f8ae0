#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "framework/FrameAnagrafica.h"
#include "platform/db/Query.h"

class QComboBox;
class QWidget;
class ListaCodificata;
class TTabXForm;

// How a page writes a control's value into its piece of the save.
enum class Scrittura {
    Libero, // text, apostrophes as the acute accent
    Testo,  // text as typed
    Data,
    Numero, // decimal comma, dots as thousands separators; a typed "." is the comma; DECIMAL(15,2)
    Importo, // an amount: "1.234,50" in the view, "1234,50" to edit; saved as Numero
    Punto,  // text, decimal commas written as points
    Lista,  // the code of the selected entry (a fixed list: its text)
    Flag,   // "1" or "0"
    Spunta, // "1" or NULL
};

struct CampoPagina {
    QByteArray Colonna;
    QByteArray Controllo;
    Scrittura Modo;
    QWidget* Widget = nullptr; // the control, found once by the page
};

// A page of a master-data register laid out in a Designer file, whose
// controls each show and save one column: the view frame shows the current
// row read-only, the edit frame fills the controls from it (or empties them
// for a new record) and writes them, in the page's order, as its piece of
// the save. The concrete page gives the columns, its coded lists and its
// checks.
class TFrameCampi : public TFrameAnagrafica {
public:
    bool Editazione() const { return editazione_; }

protected:
    TFrameCampi(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione);

    // After setupUi: the page's columns in the order they are saved. The
    // caption buttons ("Button" + the control's name without its prefix)
    // move the focus to their control and, being flat captions, take no Tab
    // stop; the view turns read-only.
    void ImpostaCampi(std::vector<CampoPagina> campi);
    void CollegaLista(QComboBox* combo, ListaCodificata* lista);

    // The current row's values in the controls.
    void MostraRiga();
    // A new record: texts empty, lists on their first entry; check boxes
    // cleared unless they keep their state.
    void Svuota(bool mantieniSpunte);
    // Every column of the page, in order.
    void ScriviPezzo(PezzoSet& pezzo) const;

    QWidget* Controllo(const char* nome) const;
    QString Testo(const char* nome) const;
    static QString TestoDi(QWidget* controllo);

    std::shared_ptr<TTabXForm> hub_;
    Query QueryAux1;

private:
    ListaCodificata* ListaDi(const QComboBox* combo) const;

    bool editazione_;
    std::vector<CampoPagina> campi_;
    std::vector<std::pair<const QComboBox*, ListaCodificata*>> liste_;
};

// The text of a number, date or check typed into a page: blank or valid.
bool InteroOVuoto(const QString& testo);
bool DecimaleOVuoto(const QString& testo);
bool DataOVuota(const QString& testo);
