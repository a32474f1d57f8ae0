#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class TTabXForm;

// Lets the user browse or choose a photo of an item (an article, or "CLI"/"FOR"
// followed by a customer or supplier code) in the photo viewer program
// "DavScanViewer.exe" beside the host program. The call is recorded in
// WYXVIEWERCALL; the viewer writes the chosen photo's id back into that row.
class TSelDavPhoto : public QObject {
public:
    explicit TSelDavPhoto(QObject* owner = nullptr);
    ~TSelDavPhoto() override;

    // Must be called before SelezionaFoto.
    void ImpostaTabX(std::shared_ptr<TTabXForm> hub) { hub_ = std::move(hub); }

    QString CodiceItem;
    QString EstensioneCodice;
    bool SoloVisualizzazione = false;
    // The chosen photo's full file name after a successful choice, else empty.
    QString FileFoto;

    // True when a photo was chosen (browse-only: when the viewer ended
    // normally). Throws EAvviso when the call cannot be recorded or the
    // viewer cannot be started; a missing viewer, a non-zero exit or no
    // usable photo give false.
    bool SelezionaFoto();

private:
    int RegistraChiamata();
    int FotoScelta(int idChiamata);
    bool LeggiFileFoto(int idFoto);
    void Prepara();

    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<Transaction> transazione_;
    std::unique_ptr<Query> inserimento_;
    std::unique_ptr<Query> chiamata_;
    std::unique_ptr<Query> foto_;
};
