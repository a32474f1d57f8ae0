#pragma once

// What the electronic-invoice operations share: the in-memory model of one
// invoice in the structure of the Italian FatturaPA standard, the code tables
// between the standard's codes and the model's numbers, the European Union
// country test, the invoice file name, and the text coding of every XML
// document the module writes.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include "dataservices/RecordScadenze.h"
#include "platform/format/TestoXML.h"

// The invoice schema accepts only Basic Latin and Latin-1 characters in its
// texts, and the XML coding carries only part of Latin-1: other scripts are
// written in Latin letters ("Иван Петров" -> "Ivan Petrov", "Αθήνα" ->
// "Athena") and every other character becomes its plain form ("€" -> "EUR",
// curly quotes -> straight ones, dashes -> "-", "…" -> "...", "ł" -> "l", a
// no-break space or a tab -> a blank, as TestoAsciiFTE below), so that
// coding them never yields a character the schema refuses nor a "?" the
// text did not have.
QString TestoLatin1FTE(const QString& testo);
// The same text in Basic Latin, for the fields and files that take nothing
// else (bank files, codes): accented letters lose their accent, the other
// letters and signs take their usual plain forms ("´" and typographic quotes
// -> "'", "ß" -> "ss", "æ" -> "ae", "ø" -> "o", "ł" -> "l"), other scripts
// are written in Latin letters, and what has no plain form at all (a
// pictograph) is left out. The result may be longer than the text: cut it
// to its field afterwards.
QString TestoAsciiFTE(const QString& testo);

bool PaeseUE(const QString& codice);

// Whether the official schema accepts the value as it stands: a recipient
// code of six or seven capitals and digits; an IBAN (blanks between its
// groups aside) of country, check digits and 11 to 30 letters and digits.
// Neither is mended: a code changed by the writer would send the invoice
// elsewhere, an IBAN left out would leave the buyer without the account.
bool CodiceDestinatarioValidoFTE(const QString& codice);
bool IBANValidoFTE(const QString& iban);

// Code tables: a code outside the list reads as 0; a number outside the list
// (or 0) gives an empty code.
int RegimeFiscaleDaCodice(const QString& codice);
QString RegimeFiscaleACodice(int numero);
int NaturaDaCodice(const QString& codice);
QString NaturaACodice(int numero);
int EsigibilitaIVADaCodice(const QString& codice);
QString EsigibilitaIVAACodice(int numero);
int CondizioniPagamentoDaCodice(const QString& codice);
QString CondizioniPagamentoACodice(int numero);
int ModalitaPagamentoDaCodice(const QString& codice);
QString ModalitaPagamentoACodice(int numero);
int TipoRitenutaDaCodice(const QString& codice);
QString TipoRitenutaACodice(int numero);
int CausalePagamentoDaCodice(const QString& codice);
QString CausalePagamentoACodice(int numero);
QString TipoCassaACodice(int numero);
int TipoDocumentoDaCodice(const QString& codice);
QString TipoDocumentoACodice(int numero);

// "IT" + tax identifier + "_" + the progressive with at least five digits +
// "DEZ.xml".
QString NomeFileFTE(const QString& idFiscale, int progressivo);

// The faults of a file against the official FatturaPA schema 1.2.2 (carried
// inside the module), one line each naming its element; empty when valid.
QString ErroriSchemaFTE(const QByteArray& xml);

struct TFTE_Riga {
    int NumeroLinea = 0;  // 0: numbered by its position when added
    QString CodiceTipo;
    QString CodiceValore;
    QString Descrizione;
    double Quantita = 0;
    QString UnitaMisura;
    double PrezzoUnitario = 0;
    double Sconto1 = 0;
    double Sconto2 = 0;
    double Sconto3 = 0;
    double PrezzoTotale = 0;
    double AliquotaIVA = 0;
    int Natura = 0;
    QString NumeroDDT;
    QDate DataDDT;
    int CodiceIVA = -1;
    QString TestoFatturaCollegata;
    bool RigaDescrittiva = false;
    bool RigaInformativa = false;
    QString NumeroOrdine;
    QDate DataOrdine;
    QString NumeroFatturaCollegata;
    QDate DataFatturaCollegata;
    QString ProtocolloLetteraIntento;
    QDate DataLetteraIntento;
    QString CodiceCIG;
    // Part of the base of the document's withholding tax: written only when
    // the document carries its withholding data.
    bool Ritenuta = false;
};

struct TFTE_RifDocColl {
    QString IdDocumento;
    QDate Data;
    QList<int> RiferimentoNumeroLinea;
    QString CodiceCIG;
};

struct TFTE_RiepilogoIVA {
    double AliquotaIVA = 0;
    int Natura = 0;
    double SpeseAccessorie = 0;
    double ImponibileImporto = 0;
    double Imposta = 0;
    int EsigibilitaIVA = 0;
    QString RiferimentoNormativo;
};

struct TFTE_RiepilogoPagamenti {
    int CondizioniPagamento = 0;
    QString Beneficiario;
    int ModalitaPagamento = 0;
    double ImportoPagamento = 0;
    QDate DataScadenzaPagamento;
    QString IBAN;
    QString ABI;
    QString CAB;
    QString BIC;
    QString IstitutoFinanziario;
    QString DescrizionePagamento;
};

struct TFTE_Trasmittente {
    QString IdPaese;
    QString IdCodice;
    QString Telefono;
    QString Email;
};

struct TFTE_Cedente {
    QString IdCodice;
    QString CodiceFiscale;
    QString Denominazione;
    QString Nome;
    QString Cognome;
    int RegimeFiscale = 0;
    QString Indirizzo;
    QString CAP;
    QString Comune;
    QString Provincia;
    QString Nazione;
    QString NumeroCivico;
};

struct TFTE_Rappresentante {
    QString IdPaese;
    QString IdCodice;
    QString CodiceFiscale;
    QString Denominazione;
    QString Nome;
    QString Cognome;
};

struct TFTE_Cessionario {
    QString IdCodice;
    QString CodiceFiscale;
    QString Denominazione;
    QString Nome;
    QString Cognome;
    QString Indirizzo;
    QString CAP;
    QString Comune;
    QString Provincia;
    QString Nazione;
    QString CodiceDestinatario;
    QString PECDestinatario;
    QString NumeroCivico;
};

// One electronic invoice. The rows group their order, linked-invoice and
// delivery-note references into the three linked-document lists as they are
// added.
class TFTE_Documento : public QObject {
public:
    explicit TFTE_Documento(QObject* owner = nullptr);
    ~TFTE_Documento() override;

    void Svuota();
    void SvuotaRighe();
    void AggiungiRiga(const TFTE_Riga& riga);
    void ImpostaRighe(const QList<TFTE_Riga>& righe);
    int NumeroRighe() const { return Righe.size(); }
    const TFTE_Riga& Riga(int indice) const { return Righe.at(indice); }

    void SvuotaRiepiloghiIVA();
    void AggiungiRiepilogoIVA(const TFTE_RiepilogoIVA& riepilogo);
    void ImpostaRiepiloghiIVA(const QList<TFTE_RiepilogoIVA>& riepiloghi);
    void SvuotaPagamenti();
    void AggiungiPagamento(const TFTE_RiepilogoPagamenti& pagamento);
    void ImpostaPagamenti(const QList<TFTE_RiepilogoPagamenti>& pagamenti);

    // The invoice as a FatturaPA file (private-party format, version 1.2.2),
    // UTF-8. Raises EAvviso for a document kind the ordinary format does not
    // carry (the simplified kinds TD07 to TD09), for a document without date,
    // rows or VAT summaries, and for an obsolete VAT nature when the builder
    // asked to refuse them.
    QByteArray XML() const;
    // Writes XML() to the path once it is valid against the FatturaPA schema:
    // an invalid file is not written and raises EAvviso naming the document,
    // its customer and the elements at fault.
    // Raises std::runtime_error when the file cannot be written.
    void SalvaXML(const QString& percorso) const;

    QList<TFTE_Riga> Righe;
    QList<TFTE_RifDocColl> DatiOrdineAcquisto;
    QList<TFTE_RifDocColl> DatiFattureCollegate;
    QList<TFTE_RifDocColl> DatiDDT;
    QList<TFTE_RiepilogoIVA> DatiRiepilogo;
    QList<TFTE_RiepilogoPagamenti> DatiPagamento;
    TFTE_Trasmittente Trasmittente;
    TFTE_Cedente Cedente;
    TFTE_Rappresentante Rappresentante;
    TFTE_Cessionario Cessionario;

    qint32 ProgressivoInvio = 0;
    int TipoDocumento = 0;
    QString Divisa;
    QDate Data;
    QString Numero;
    bool BolloVirtuale = false;
    double ImportoBollo = 0;
    double ImportoTotaleDocumento = 0;
    int TipoRitenuta = 0;
    double ImportoRitenuta = 0;
    double AliquotaRitenuta = 0;
    int CausalePagamento = 0;
    double Arrotondamento = 0;
    double ImportoEnasarco = 0;
    double AliquotaEnasarco = 0;
    bool QualificaRigheDescrittive = false;
    QString DicituraLetteraIntento;
    int TipoCassa = 0;
    double AlCassa = 0;
    double ImportoContributoCassa = 0;
    double AliquotaIVACassa = 0;
    int NaturaCassa = 0;
    qint16 CodiceIVACassa = -1;
    double ImponibileCassa = 0;
    bool RitenutaCassa = false;
    QString RiferimentoAmministrazioneCassa;
    ArrayOfScadenze Scadenze;
    QString Causale;
    bool BloccoNatureObsolete = false;
    double ScontoMaggiorazione = 0;
    QString NumeroFatturaEstera;
    QDate DataFatturaEstera;
    int TipoRegImpostaTD22 = 0;
    QString NumeroFatturaCollegata;
    QDate DataFatturaCollegata;
    QString ElementiRettificati;
    double DiscrepanzaPagamento = 0;
};
