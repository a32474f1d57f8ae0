#pragma once

#include <QXmlStreamReader>
#include <QVariantMap>
#include <cmath>

#include "documents/DocumentiFixture.h"
#include "documents/SchemaFatturaPA.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "documents/einvoice/FTElettroniche.h"

// A company with its own e-invoice data, VAT codes, a sales line "V1" with
// its document types, an Italian customer "C1" and the articles describing
// the charges. Invoices and rows are added by each test.
class ComposizioneFTETest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        for (const auto& [nome, valore] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"FTE_NazioneCedente", "IT"}, {"FTE_CFCedente", "01234567890"}, {"FTE_TelefonoCedente", "0521123456"},
                 {"FTE_EmailCedente", "fatture@ditta.it"}, {"FTE_PICedente", "01234567890"},
                 {"FTE_RagSocCedente", "Ditta Esempio S.r.l."}, {"FTE_RegimeFiscaleCedente", "RF01"},
                 {"FTE_IndirizzoCedente", "Via Roma"}, {"FTE_CivicoCedente", "12"}, {"FTE_CapCedente", "43121"},
                 {"FTE_CittaCedente", "Parma"}, {"FTE_ProvinciaCedente", "PR"},
                 {"FTE_CodArtSpeseBancarie", "SPBANCA"}, {"FTE_CodArtSpeseTrasporto", "SPTRASP"},
                 {"FTE_CodIVABollo", "15"}, {"FTE_DicituraArt15Add", "Spese anticipate art. 15"},
                 {"FTE_DicituraArt15Det", "Acconto art. 15"}})
            Impostazione(nome, valore);
        Inserisci("CODIVA", {{"CODICE", 22}, {"ALIQUOTA", 22}, {"DESCRIZIONERIDOTTA", "Iva 22"}, {"ESIGIBILITAIVA", "I"}});
        Inserisci("CODIVA", {{"CODICE", 10}, {"ALIQUOTA", 10}, {"DESCRIZIONERIDOTTA", "Iva 10"}, {"ESIGIBILITAIVA", "I"}});
        Inserisci("CODIVA", {{"CODICE", 41}, {"ALIQUOTA", 0}, {"CLASSSP2017", "N3.5"}, {"DESCRIZIONERIDOTTA", "NI art.8 c.1 c"},
                                {"DESCRIZIONEESTESA", "Non imponibile art. 8 c.1 lett. c) DPR 633/72"}});
        Inserisci("CODIVA", {{"CODICE", 15}, {"ALIQUOTA", 0}, {"CLASSSP2017", "N1"}, {"DESCRIZIONERIDOTTA", "Escl. art.15"},
                                {"DESCRIZIONEESTESA", "Escluso art. 15 DPR 633/72"}});
        Inserisci("LINEE", {{"NOME", "V1"}});
        for (const auto& [tipo, codice] : std::initializer_list<std::pair<const char*, QVariant>>{{"FT", QVariant()},
                 {"NC", "N"}, {"TD16", "TD16"}, {"TD17", "TD17"}, {"TD20", "TD20"}, {"TD22", "TD22"}, {"TD04", "TD04"},
                 {"X", "X"}})
            Inserisci("TIPIDOC", {{"TIPODOCUMENTO", tipo}, {"LINEA", "V1"}, {"FATTURANOTACREDITO", codice}});
        Cliente("C1", {});
        Inserisci("ANAMAG", {{"ID", 1}, {"CODICE", "SPBANCA"}, {"DESCRIZIONE1", "Spese di incasso"}});
        Inserisci("ANAMAG", {{"ID", 2}, {"CODICE", "SPTRASP"}, {"DESCRIZIONE1", "Spese di trasporto"}});
    }

    // One row of the table, committed, from column names and values.
    void Inserisci(const QString& tabella, const QVariantMap& valori)
    {
        QStringList segnaposto;
        for (int i = 0; i < valori.size(); ++i)
            segnaposto << QString(":P%1").arg(i);
        Scrivi("INSERT INTO " + tabella + " (" + valori.keys().join(", ") + ") VALUES (" + segnaposto.join(", ") + ")",
            valori.values());
    }

    // A shared setting, replacing the one stored. The hub reads settings in
    // its main transaction: ended here, so that the next read sees the change.
    void Imposta(const QString& nome, const QString& valore)
    {
        Scrivi("DELETE FROM TABX WHERE NOME=:N", {nome});
        Impostazione(nome, valore);
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }

    // An Italian company unless the columns given say otherwise.
    void Cliente(const QString& codice, const QVariantMap& colonne)
    {
        QVariantMap valori{{"CODICE", codice}, {"RAGSOC", "Cliente " + codice + " S.p.A."}, {"PI", "09876543210"},
            {"CF", "09876543210"}, {"INDIRIZZO", "Piazza Duomo"}, {"NUMEROCIVICO", "1"}, {"CAP", "20121"},
            {"CITTA", "Milano"}, {"PROVINCIA", "MI"}, {"CODICEPAESE", "IT"}, {"NAZIONE", "ITALIA"},
            {"SDI_PERFATTURAELETTRONICA", "ABC1234"}};
        for (auto c = colonne.begin(); c != colonne.end(); ++c)
            valori[c.key()] = c.value();
        Inserisci("CLIENTI", valori);
    }

    // An invoice of line V1 dated 15/03/2024, number = id, to C1.
    void Fattura(int id, const QVariantMap& colonne = {})
    {
        QVariantMap valori{{"ID", id}, {"LINEA", "V1"}, {"TIPODOCUMENTO", "FT"}, {"DATADOCUMENTO", QDate(2024, 3, 15)},
            {"NDOCUMENTO", QString::number(id)}, {"CODICECLIENTE", "C1"}, {"PROGRESSIVOFTELETTRONICA", id}};
        for (auto c = colonne.begin(); c != colonne.end(); ++c)
            valori[c.key()] = c.value();
        Inserisci("FATTURE", valori);
    }

    // An article row: quantity 1 at the amount, unless the columns say otherwise.
    void Riga(int fattura, int nRiga, const QString& descrizione, double importo, const QVariant& codIva,
        const QVariantMap& colonne = {})
    {
        QVariantMap valori{{"CODICEFATTURA", fattura}, {"NRIGA", nRiga}, {"DESCRIZIONE", descrizione},
            {"CODICEARTICOLO", QString("ART%1").arg(nRiga)}, {"UDM", "PZ"}, {"QUANTITA", 1}, {"PREZZOUNITARIO", importo},
            {"IMPORTO", importo}, {"CODIVA", codIva}};
        for (auto c = colonne.begin(); c != colonne.end(); ++c)
            valori[c.key()] = c.value();
        Inserisci("RIGHE", valori);
    }

    std::unique_ptr<TFTE_Documento> Componi(int id) { return TDocumentiFTE(Doc()).ComponiFatturaElettronica(QString::number(id), {}); }

    // The file of the invoice is valid against the official schema, every
    // summary's tax is its rate of the taxable amount, and the rows of each
    // rate and nature add up, to the cent, to the taxable amounts of the
    // summaries of that rate and nature - all read back from the file.
    static ::testing::AssertionResult FileCoerente(const TFTE_Documento& documento)
    {
        const QByteArray xml = documento.XML();
        const QString errori = ErroriSchemaFatturaPA(xml);
        if (!errori.isEmpty())
            return ::testing::AssertionFailure() << errori.toStdString() << "\n" << xml.toStdString();
        QMap<QString, qint64> righe, riepiloghi;
        QXmlStreamReader lettore(xml);
        QString blocco;
        QMap<QString, QString> campi;
        while (!lettore.atEnd()) {
            lettore.readNext();
            const QString nome = lettore.name().toString();
            if (lettore.isStartElement()) {
                if (nome == "DettaglioLinee" || nome == "DatiRiepilogo") {
                    blocco = nome;
                    campi.clear();
                } else if (!blocco.isEmpty() && (nome == "AliquotaIVA" || nome == "Natura" || nome == "PrezzoTotale"
                               || nome == "ImponibileImporto" || nome == "Imposta")) {
                    campi[nome] = lettore.readElementText();
                }
            } else if (lettore.isEndElement() && nome == blocco) {
                const QString chiave = campi["AliquotaIVA"] + " " + campi["Natura"];
                auto centesimi = [](const QString& testo) { return std::llround(testo.toDouble() * 100); };
                if (blocco == "DettaglioLinee") {
                    righe[chiave] += centesimi(campi["PrezzoTotale"]);
                } else {
                    riepiloghi[chiave] += centesimi(campi["ImponibileImporto"]);
                    const qint64 attesa = std::llround(campi["ImponibileImporto"].toDouble() * campi["AliquotaIVA"].toDouble());
                    if (centesimi(campi["Imposta"]) != attesa)
                        return ::testing::AssertionFailure() << "imposta " << campi["Imposta"].toStdString() << " del riepilogo "
                                                             << chiave.toStdString();
                }
                blocco.clear();
            }
        }
        for (auto r = riepiloghi.begin(); r != riepiloghi.end(); ++r)
            if (righe.value(r.key()) != r.value())
                return ::testing::AssertionFailure() << "riepilogo " << r.key().toStdString() << ": " << r.value()
                                                     << " centesimi, righe " << righe.value(r.key());
        for (auto r = righe.begin(); r != righe.end(); ++r)
            if (r.value() != 0 && !riepiloghi.contains(r.key()))
                return ::testing::AssertionFailure() << "righe senza riepilogo: " << r.key().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The descriptions of the rows, in order.
    static QStringList Descrizioni(const TFTE_Documento& documento)
    {
        QStringList testi;
        for (const TFTE_Riga& riga : documento.Righe)
            testi << riga.Descrizione;
        return testi;
    }
};
