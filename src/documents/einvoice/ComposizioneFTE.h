#pragma once

// What the header of an electronic invoice hands to the building of its
// rows, summaries and payments: the invoice's own values that the format
// carries as rows, and the settings that shape them.

#include <QDate>
#include <QString>

struct ComposizioneFTE {
    QString id;             // FATTURE.ID
    QString codiceSessione; // print session whose rows replace the invoice's, or empty
    QString documento;      // "Documento FT 12 del 15/03/2024": how messages name the invoice
    int tipoDocumento = 1;

    // settings
    bool disabilitaRifDDT = false;
    bool abilitaRifOrdine = false;
    bool abilitaRifOrdineCIG = false;
    bool abilitaRifFattura = false;
    bool disabilitaRigheDescrittive = false;
    bool tipoCodiceDaCliente = false;
    bool escludiCodiceArticolo = false;
    bool riferimentoRidotto = false; // the VAT code's short description as legal reference
    int opzioneLetteraIntento = 0;

    // the invoice
    QString codiceCliente;
    QString cliente; // the customer's name
    QString note; // tags removed
    QString testoIntegrativo;
    QString info13;
    double speseBancarie = 0;
    double speseTrasporto = 0;
    double speseImballo = 0;
    double percSconto = 0;
    double articolo15A = 0;
    double articolo15B = 0;
    QString codiceIvaArt15;
    double arrotondamento = 0;
    double enasarco = 0;
    double percEnasarco = 0;
    QString protocolloLetteraIntento;
    QDate dataLetteraIntento;
    QString idFatturaRif;
    QString numeroFatturaCollegata;
    QDate dataFatturaCollegata;
};
