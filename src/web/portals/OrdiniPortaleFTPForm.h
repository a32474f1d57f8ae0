#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

class QPlainTextEdit;
class QPushButton;
class TDataModuleCliForF;
class TDataModuleDocF;
class TOrdiniPortaleForm;
class TTabXForm;
class TZurWebForm;

// One order file of the FTP portal, read and checked whole before anything
// is written: line 1 a header, every further line one article row of
// quoted fields separated by commas.
struct OrdineFileFTP {
    struct Riga {
        int NumeroRiga = 0; // in the file, from 1
        QString Codice;     // field 8; its first two characters are the brand
        double Quantita = 0; // field 15
        QString Email, Nome, Indirizzo, Citta, Cap, Telefono, Nazione;
    };
    qint64 Numero = 0;   // field 1 of line 2, without "#"
    QString Riferimento; // field 2 of line 2
    QList<Riga> Righe;
};

// Field `numero` (from 1) of an order-file line; empty when the line has fewer.
QString CampoRigaCsv(const QString& riga, int numero);

// What the settings ask a stock synchronisation to check first; the FTP and
// FFW order forms share it.
struct ControlliSincroFFW {
    bool forza = false;             // ForzaSincroConOrdNonScar
    bool senzaControlloDDT = false; // DisabilitaControlloDDTFFW
    QString lineaOrdini;            // the portal's receiving line
    QString lineaDDT;               // LineaDDTControlloFFW
};
// 1 while orders of the receiving line are still to commit, 2 while delivery
// notes of the check line are, 3 while `ordiniInAttesa` finds orders waiting
// on the portal, 0 otherwise: the first finding decides and is logged.
int ControlloPrimaDelSincroFFW(Query& query, const ControlliSincroFFW& controlli, const std::function<int()>& ordiniInAttesa,
    const std::function<void(const QString&)>& log);
// The stock-synchronisation program's side that the FTP and FFW order forms
// share: the log and outcome files in its folder (FFWPERCORSOFILEEXPORT),
// the serials stuck in the cart, and the program itself.

// Appends a dated line to "logFFW.txt" in `cartella`; nothing when the folder
// is not set. A file that cannot be opened throws std::runtime_error when
// `obbligatorio`, else the line is dropped.
void ScriviLogFFW(const QString& cartella, const QString& testo, bool obbligatorio);
// "Seriale P_STOINSCAR incagliato …": one line for every cart serial of the
// warehouse held for an order that no ERP order row carries.
QStringList SerialiIncagliatiFFW(Query& query, const QString& magazzino);
// The outcome file "ultimoEsito.txt" of the export folder `cartella`; empty,
// after a notice of kind `tipo` asking for the setting, when it is not set.
QString FileEsitoSincroFFW(const QString& cartella, MessageKind tipo);
// The lines of the outcome file at `percorso`, each passed to `memo`:
// nullopt when it cannot be read, else whether one reports a failure.
std::optional<bool> LeggiEsitoSincroFFW(const QString& percorso, const std::function<void(const QString&)>& memo);
// 1 when a synchronisation may start: the outcome file `fileEsito` of the last
// one is missing (then `notaMancante`, when given, goes to `memo`) or is at
// least ten minutes old; 0 otherwise, after the refusal has gone to `memo`
// and `avvisa` has told the user.
int ControlloTempoSincroFFW(const QString& fileEsito, const QString& notaMancante,
    const std::function<void(const QString&)>& memo, const std::function<void()>& avvisa);
// The exit code of the synchronisation program, run with the space-separated
// `parametri` while the user interface stays alive, for at most `limiteMs`;
// throws std::runtime_error when it cannot start.
int AvviaSincroFFW(const QString& eseguibile, const QString& parametri, int limiteMs);

// The whole synchronisation of the FTP mode: a notice of kind `tipo` when no
// program `eseguibile` is set; else, once the operator confirms, `bottone`
// disabled, the program runs with "-TOTALEFTP" (" /f" when `forza`) for at
// most `limiteMs`, between "Sincro avviato" and "Sincro terminato" in `memo`.
void SincroTotaleFTP(const QString& eseguibile, bool forza, MessageKind tipo, int limiteMs, QPushButton* bottone,
    QPlainTextEdit* memo);
// The operator's receive of the listed orders: a notice when there are none;
// else `bottone` disabled, `riceviTutti` receives every one (false when one
// failed), and only when all arrived is the day of the last receive set.
void RiceviOrdiniPortale(bool nessuno, TDataModuleDocF& docF, QPushButton* bottone, QPlainTextEdit* memo,
    const std::function<bool()>& riceviTutti);
// Creates LOGSCARFFW, the table of the unattended receive's summaries, on
// `ddl`; rolled back when another session has made it meanwhile.
void CreaLogScarFFW(Database& database, Transaction& ddl);
// One summary row of an unattended receive, on `query`'s transaction: the
// list of failed orders is cut to its column, and stays NULL when nullopt.
void InserisciLogScarFFW(Query& query, int ricevuti, int falliti, int impegni, int erroriImpegno,
    const std::optional<QString>& lista);
// The stock of each of `ordini` committed through the elaboration library:
// how many were committed and how many failed (all of them when the library
// is missing).
struct ImpegniFFW {
    int impegni = 0;
    int errori = 0;
};
ImpegniFFW ImpegnaOrdiniFFW(const QList<int>& ordini, int utente);

// The order file at `percorso`; throws std::runtime_error with a message
// naming the line and the fault when the file is not a whole, well-formed
// order (truncated lines, wrong field counts, numbers that are not numbers).
OrdineFileFTP LeggiOrdineFileFTP(const QString& percorso);

// Receives the orders an e-commerce site leaves as one file each in a folder
// of an FTP server: free serials of the warehouse for every article row, a
// new customer, the portal order, its confirmation into an ERP order through
// the portal order form, the stock committed, and the file moved to the
// done folder. Also starts the stock-synchronisation program.
class TOrdiniPortaleFTPForm : public QDialog {
public:
    TOrdiniPortaleFTPForm(TOrdiniPortaleForm& owner, std::shared_ptr<TTabXForm> hub);
    ~TOrdiniPortaleFTPForm() override;

    bool EscludiSegnalazIncagli = false;
    QString MagazzinoFFW;
    QStringList ElencoOrdiniFTP;

    QPlainTextEdit* MemoLog = nullptr;
    QPlainTextEdit* MemoFtp = nullptr;
    QPushButton* ButtonRicevi = nullptr;
    QPushButton* ButtonChiudi = nullptr;
    QPushButton* ButtonSyncTotale = nullptr;
    QPushButton* ButtonAggGiornaliero = nullptr;

    // The ERP order of a remote file (of its last pass with two passes); 0
    // when the file failed and stays in the orders folder. `ordini` gets
    // the id of every order the file has (one per pass).
    int ScaricaOrdine(const QString& nomeFileOrdine, QList<int>* ordini = nullptr);
    // One pass over a downloaded, checked order file (0 all rows, 1 the
    // special brands only, 2 all but those): the id of its ERP order, 0 when
    // the pass has no rows, -1 when it failed (nothing of it is left in the
    // database).
    int ScaricaOrdineEsegui(const OrdineFileFTP& ordine, int passata);
    int AnteprimaOrdini();
    void RiceviOrdiniAutomatico();
    int ControllloOrdini();
    void CaricaEsitoUltimoSincroFFW();
    int ControllloTempoUltimoSincro();
    int AvviaEseguibile(const QString& eseguibile, const QString& parametri);
    void AppendLog(const QString& testoLog);

    void FormShow();
    void FormClose();
    void ButtonRiceviClick();
    void ButtonSyncTotaleClick();
    void ButtonAggGiornalieroClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Messaggio(const QString& testo);
    int EseguiPassata(const OrdineFileFTP& ordine, int passata);
    // The id of the order an earlier run made of this pass, 0 when none.
    int OrdineGiaRicevuto(qint64 numero, const QString& magazzino, const QString& linea);
    // Marks, commits and commits the stock of a pass's order.
    void CompletaOrdine(int id, qint64 numero);
    void MarcaGruppo(qint64 numero);
    QString MagazzinoDiLinea(const QString& linea);

    TOrdiniPortaleForm& portale_;
    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleDocF> docF_;
    std::unique_ptr<TDataModuleCliForF> cliForF_;
    std::unique_ptr<TZurWebForm> zurWeb_;
    Query QueryAux1;
    Query QueryAux2;

    QString codAgente_, hostFtp_, cartellaOrdini_, cartellaLocale_, cartellaFatti_, lineaRiceviWeb_;
    QString marcheSpeciali_, percorsoEseguibile_;
};
