/*
 * Records a request in WYXVIEWERCALL, runs the photo viewer with the id of that row and, after a
 * zero exit code, reads the chosen photo id back from the same row and resolves it to a full path
 * in FileFoto. SelezionaFoto drives the sequence. The steps share one transaction and three
 * statements, which Prepara creates inside RegistraChiamata, so that call has to come before
 * FotoScelta and LeggiFileFoto. Each step starts and ends its own short transaction, and none
 * stays open while the viewer runs.
 */
#include "documents/warehouse/SelDavPhoto.h"

#include <QFileInfo>

#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/RunAndWait.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// Item texts left empty are stored as SQL NULL, not as empty strings.
QVariant TestoONullFoto(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(testo);
}

} // namespace

TSelDavPhoto::TSelDavPhoto(QObject* owner) : QObject(owner)
{
}

TSelDavPhoto::~TSelDavPhoto()
{
    // An exception leaving a destructor would end the program, so a failing rollback stops here.
    try {
        if (transazione_ && transazione_->Active())
            transazione_->Rollback();
    } catch (const DbError&) {
        // The connection drops the transaction anyway.
    }
}

void TSelDavPhoto::Prepara()
{
    // Later calls reuse the same objects. The first one dereferences hub_, which must be set by
    // then.
    if (transazione_)
        return;
    Database* database = &hub_->IBDatabase1;
    transazione_ = std::make_unique<Transaction>(database);
    // A snapshot transaction sees only what was committed before it started, so reading the
    // viewer's answer takes a new one. With nowait a lock conflict is an immediate error instead
    // of a wait.
    transazione_->SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    inserimento_ = std::make_unique<Query>(database, transazione_.get());
    inserimento_->SetSQL("INSERT INTO WYXVIEWERCALL(ID, DATAORA, OPERATORE, CODICEITEM, ESTENSIONECODICE, IDFOTOSCELTA) "
                         "VALUES(GEN_ID(ID_WYXVIEWERCALL_COUNTER,1), CURRENT_TIMESTAMP, :OPERATORE, :CODICEITEM, "
                         ":ESTENSIONECODICE, :IDFOTOSCELTA) RETURNING ID");
    chiamata_ = std::make_unique<Query>(database, transazione_.get());
    chiamata_->SetSQL("SELECT IDFOTOSCELTA FROM WYXVIEWERCALL WHERE ID=:ID");
    foto_ = std::make_unique<Query>(database, transazione_.get());
    foto_->SetSQL("SELECT NOMEFILE, PERCORSOFOTO FROM WYXITEMPHOTO WHERE ID=:ID");
}

int TSelDavPhoto::RegistraChiamata()
{
    try {
        Prepara();
        transazione_->StartTransaction();
        inserimento_->ParamByName("OPERATORE").SetValue(hub_->GetNumUser());
        inserimento_->ParamByName("CODICEITEM").SetValue(TestoONullFoto(CodiceItem));
        inserimento_->ParamByName("ESTENSIONECODICE").SetValue(TestoONullFoto(EstensioneCodice));
        // A browse-only call is marked with -1; otherwise the column stays NULL until a photo is
        // chosen.
        inserimento_->ParamByName("IDFOTOSCELTA").SetValue(SoloVisualizzazione ? QVariant(-1) : QVariant());
        inserimento_->ExecQuery();
        const int id = inserimento_->FieldByName("ID").AsInteger();
        inserimento_->Close();
        // The viewer is a separate process and can find the row only once it is committed.
        transazione_->Commit();
        return id;
    } catch (const DbError& errore) {
        // Prepara may have failed before the transaction existed, hence the pointer test.
        if (transazione_ && transazione_->Active())
            transazione_->Rollback();
        throw EAvviso("Fallito inserimento record WYXVIEWERCALL\r" + errore.Message());
    }
}

// Gives 0 both for a missing row and for a choice still NULL.
int TSelDavPhoto::FotoScelta(int idChiamata)
{
    transazione_->StartTransaction();
    chiamata_->ParamByName("ID").SetValue(idChiamata);
    chiamata_->Open();
    const int id = chiamata_->Eof() || chiamata_->Fields(0).IsNull() ? 0 : chiamata_->Fields(0).AsInteger();
    chiamata_->Close();
    transazione_->Rollback();
    return id;
}

bool TSelDavPhoto::LeggiFileFoto(int idFoto)
{
    transazione_->StartTransaction();
    foto_->ParamByName("ID").SetValue(idFoto);
    foto_->Open();
    QString nome, cartella;
    if (!foto_->Eof()) {
        nome = foto_->FieldByName("NOMEFILE").AsString();
        cartella = foto_->FieldByName("PERCORSOFOTO").AsString();
    }
    foto_->Close();
    transazione_->Rollback();
    if (nome.isEmpty() || cartella.isEmpty())
        return false;
    // The folders are written by the viewer in its own platform's form.
    const QChar separatore = cartella.contains('\\') ? QChar('\\') : QChar('/');
    if (!cartella.endsWith('\\') && !cartella.endsWith('/'))
        cartella += separatore;
    // Folder "C:\Foto" and name "A12" give "C:\Foto\A12.jpg"; a name with an extension keeps its
    // own.
    FileFoto = cartella + nome;
    if (QFileInfo(nome).suffix().isEmpty())
        FileFoto += ".jpg";
    return true;
}

bool TSelDavPhoto::SelezionaFoto()
{
    const int idChiamata = RegistraChiamata();
    FileFoto.clear();
    const QString visore = ProgramFolder() + "DavScanViewer.exe";
    if (!QFileInfo::exists(visore))
        return false;
    RunOptions opzioni;
    opzioni.TimeLimitMs = -1;
    const RunResult esito = RunAndWait(visore,
        {QString("Utente=%1").arg(hub_->GetNumUser()), "Ditta=" + hub_->GetDitta(),
            QString("DavViewerCall=%1").arg(idChiamata)},
        opzioni);
    if (!esito.Started)
        throw EAvviso(QString("Errore indefinito durante l'esecuzione di %1").arg(visore));
    if (esito.ExitCode != 0)
        return false;
    // The row holds -1 here and not a photo id, so nothing is read back.
    if (SoloVisualizzazione)
        return true;
    try {
        return LeggiFileFoto(FotoScelta(idChiamata));
    } catch (const DbError&) {
        // A failed read leaves the transaction active, and the next call has to start it again.
        if (transazione_->Active())
            transazione_->Rollback();
        throw;
    }
}
