/*
 * Builds whole invoices with TFTE_Documento, writes them as XML and checks the schema's verdict
 * and chosen values. FatturaCompleta and NotaDiCreditoEstero supply the documents, and tests
 * change a few fields of them. The bytes go to ErroriSchema, which runs the external xmllint
 * program, or to Valori and Valore, which read element texts back. What cannot be written must
 * raise EAvviso: XML() does so for missing or malformed data, SalvaXML also for what the schema
 * rejects, and then no file may remain.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <QProcess>
#include <QTemporaryDir>

#include "documents/einvoice/FTElettroniche.h"
#include "documents/einvoice/ZoreZaruFixture.h"
#include "session/Utilita.h"
#include "buildfolders/BuildFolders.h"

// Every file the model writes is checked with the official FatturaPA schema
// 1.2.2 (the copy that resolves its signature schema locally), offline.

namespace {

// Returns an empty text when the file is valid, otherwise what xmllint printed as errors. Tests
// compare the result with "", so the reason for a refusal appears in the failure message.
QString ErroriSchema(const QByteArray& xml)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath("fattura.xml");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(xml);
    // Closing flushes the data; xmllint opens the file by name and could otherwise read it
    // incomplete.
    out.close();
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", "--nonet", "--schema",
                                 SourceFolder() + "/src/documents/einvoice/fatturapa/Schema_del_file_xml_FatturaPA_v1.2.2.local.xsd",
                                 file});
    // Also false when xmllint could not be started. The text returned is not empty, so a machine
    // without the tool fails the checks instead of passing them unnoticed.
    if (!xmllint.waitForFinished(30000))
        return "xmllint non eseguito";
    return xmllint.exitCode() == 0 ? QString() : QString::fromUtf8(xmllint.readAllStandardError());
}

// The texts of every element of that name, references resolved.
QStringList Valori(const QByteArray& xml, const QString& elemento)
{
    QStringList valori;
    QXmlStreamReader lettore(xml);
    // The loop ends at the end of the document or at the first XML error. readElementText moves on
    // to the closing tag and joins the texts of the children, so a container such as
    // DettaglioPagamento gives one entry and can be counted through the size of the list.
    while (lettore.readNext() != QXmlStreamReader::Invalid && !lettore.atEnd())
        if (lettore.isStartElement() && lettore.name() == elemento)
            valori << lettore.readElementText(QXmlStreamReader::IncludeChildElements);
    return valori;
}

// Elements are counted from 0 in document order. An index past the last one gives an empty text,
// not a crash, so a missing element shows up as a failed comparison.
QString Valore(const QByteArray& xml, const QString& elemento, int indice = 0)
{
    return Valori(xml, elemento).value(indice);
}

// A company invoice with everything the builder fills: delivery notes,
// orders, discounts, withholding, stamp, two VAT summaries, instalments.
TFTE_Documento* FatturaCompleta(QObject* owner)
{
    // Callers never delete the document; they pass an owner that lives until the end of the test.
    auto* d = new TFTE_Documento(owner);
    d->Trasmittente = {"IT", "01234567890", "0521123456", "fatture@ditta.it"};
    d->Cedente.IdCodice = "01234567890";
    d->Cedente.CodiceFiscale = "01234567890";
    // The acute accent, dash, curly quotes and euro sign are there to be rewritten: the file must
    // say "Ditta d'Esempio S.r.l. - "Sede" EUR", with the quotes as references.
    d->Cedente.Denominazione = "Ditta d´Esempio S.r.l. – “Sede” €";
    d->Cedente.RegimeFiscale = RegimeFiscaleDaCodice("RF01");
    d->Cedente.Indirizzo = "Via Roma";
    d->Cedente.NumeroCivico = "12/A";
    d->Cedente.CAP = "43100";
    d->Cedente.Comune = "Parma";
    d->Cedente.Provincia = "PR";
    d->Cedente.Nazione = "IT";
    d->Cessionario.IdCodice = "09876543210";
    d->Cessionario.Denominazione = "Cliente & Figli <S.p.A.>";
    d->Cessionario.Indirizzo = "Piazza Città\r\nScala B";
    d->Cessionario.CAP = "20100";
    d->Cessionario.Comune = "Milano";
    d->Cessionario.Provincia = "MI";
    d->Cessionario.Nazione = "IT";
    d->Cessionario.CodiceDestinatario = "ABC1234";
    d->ProgressivoInvio = 42;
    d->TipoDocumento = 1;
    d->Divisa = "EUR";
    d->Data = QDate(2024, 3, 15);
    d->Numero = "0042/A";
    d->TipoRitenuta = 1;
    d->ImportoRitenuta = 20;
    d->AliquotaRitenuta = 20;
    d->CausalePagamento = CausalePagamentoDaCodice("A");
    d->BolloVirtuale = true;
    d->ImportoBollo = 2;
    // Longer than one Causale element, which holds 200 characters. The first takes 200 of the 250
    // x, the second the other 50, this text and then DicituraLetteraIntento.
    d->Causale = QString(250, u'x') + " Vendita merci… ‘urgente’";
    d->DicituraLetteraIntento = "Lettera d'intento n. 12 del 01/02/2024";
    d->ImportoTotaleDocumento = 1232.5;
    d->Arrotondamento = 0.01;

    TFTE_Riga articolo;
    articolo.CodiceValore = "ART-1";
    // Over 1000 characters on purpose, so that the cut of Descrizione is exercised.
    articolo.Descrizione = QString("Tubo ½\" inox — 3 m ") + QString(1200, u'a');
    articolo.Quantita = 2.5;
    articolo.UnitaMisura = "m²";
    articolo.PrezzoUnitario = 400.123456;
    articolo.Sconto1 = 10;
    articolo.Sconto2 = 5;
    // The discounts apply one after the other: 2.5 × 400.123456 = 1000.30864, less 10% is
    // 900.277776, less 5% is 855.2638872, rounded to 855.26.
    articolo.PrezzoTotale = 855.26;
    articolo.AliquotaIVA = 22;
    articolo.NumeroDDT = "D15";
    articolo.DataDDT = QDate(2024, 3, 1);
    articolo.NumeroOrdine = "ORD 7";
    articolo.DataOrdine = QDate(2024, 2, 20);
    articolo.CodiceCIG = "ORD 7";
    // A copy, so it keeps the delivery note and the order of articolo, and both rows must end up
    // under a single DatiDDT. The negative quantity is written as 1.00 with the price turned to
    // -50.00.
    TFTE_Riga reso = articolo;
    reso.Quantita = -1;
    reso.PrezzoUnitario = 50;
    reso.PrezzoTotale = -50;
    reso.Sconto1 = reso.Sconto2 = 0;
    TFTE_Riga esente;
    esente.Descrizione = "Servizio esente";
    esente.Quantita = 1;
    esente.PrezzoUnitario = 427.24;
    esente.PrezzoTotale = 427.24;
    esente.Natura = NaturaDaCodice("N3.5");
    esente.ProtocolloLetteraIntento = "24021512345678-000001";
    esente.DataLetteraIntento = QDate(2024, 2, 1);
    TFTE_Riga descrittiva;
    descrittiva.Descrizione = "Nota: consegna al piano";
    descrittiva.RigaDescrittiva = true;
    descrittiva.AliquotaIVA = 22;
    d->ImpostaRighe({articolo, reso, esente, descrittiva});

    // The first taxable amount is 855.26 - 50 = 805.26, and 22% of it is 177.16. The exempt row
    // has its own summary with the same Natura and the amount 427.24.
    d->ImpostaRiepiloghiIVA({{22, 0, 0, 805.26, 177.16, EsigibilitaIVADaCodice("I"), ""},
        {0, NaturaDaCodice("N3.5"), 0, 427.24, 0, EsigibilitaIVADaCodice("I"),
            "Non imponibile art. 8 c.1 lett. c) DPR 633/72 – lettera d’intento"}});
    TFTE_RiepilogoPagamenti rata;
    rata.CondizioniPagamento = CondizioniPagamentoDaCodice("TP01");
    rata.ModalitaPagamento = ModalitaPagamentoDaCodice("MP05");
    rata.ImportoPagamento = 616.25;
    rata.DataScadenzaPagamento = QDate(2024, 4, 30);
    // The spaces are deliberate: the writer must remove them.
    rata.IBAN = "IT60 X054 2811 1010 0000 0123 456";
    rata.IstitutoFinanziario = "Banca Esempio";
    rata.DescrizionePagamento = "30 RB 30/60 giorni";
    TFTE_RiepilogoPagamenti rata2 = rata;
    rata2.DataScadenzaPagamento = QDate(2024, 5, 31);
    // No ModalitaPagamento is set, so this payment must be left out of the file and only the two
    // instalments of 616.25 are written.
    TFTE_RiepilogoPagamenti senzaModalita;
    senzaModalita.ImportoPagamento = 1;
    d->ImpostaPagamenti({rata, rata2, senzaModalita});
    return d;
}

// A private person abroad, outside the EU, with a credit note and a fund
// contribution: the other branches of the writer.
TFTE_Documento* NotaDiCreditoEstero(QObject* owner)
{
    auto* d = new TFTE_Documento(owner);
    d->Trasmittente = {"IT", "RSSMRA80A01H501U", "", ""};
    d->Cedente.IdCodice = "01234567890";
    d->Cedente.Nome = "Mario";
    d->Cedente.Cognome = "Rossi";
    d->Cedente.RegimeFiscale = RegimeFiscaleDaCodice("RF19");
    d->Cedente.Indirizzo = "Via Po 1";
    d->Cedente.CAP = "10100";
    d->Cedente.Comune = "Torino";
    d->Cedente.Nazione = "IT";
    // The country written in IdPaese is the OO at the head of this code, not the CH of Nazione.
    // CodiceDestinatario is left unset, which must come out as XXXXXXX.
    d->Cessionario.IdCodice = "OO 99999999999";
    d->Cessionario.Nome = "John";
    d->Cessionario.Cognome = "O’Brien";
    d->Cessionario.Indirizzo = "1050 Rue X";
    d->Cessionario.CAP = "00000";
    d->Cessionario.Comune = "Zürich";
    d->Cessionario.Nazione = "CH";
    d->ProgressivoInvio = 123456;
    d->TipoDocumento = TipoDocumentoDaCodice("TD04");
    d->Data = QDate(2024, 12, 31);
    d->Numero = "NC 1";
    d->TipoCassa = 4;
    d->AlCassa = 4;
    // The contribution is 4% of the 100 in ImponibileCassa. Its VAT rate is 0, so NaturaCassa
    // gives the reason, as Natura does for the row and the summary.
    d->ImportoContributoCassa = 4;
    d->ImponibileCassa = 100;
    d->AliquotaIVACassa = 0;
    d->NaturaCassa = NaturaDaCodice("N2.2");
    d->ScontoMaggiorazione = -5;
    d->NumeroFatturaEstera = "INV-2024-9";
    d->DataFatturaEstera = QDate(2024, 11, 2);
    TFTE_Riga riga;
    riga.Descrizione = "Storno consulenza";
    riga.Quantita = 1;
    riga.PrezzoUnitario = 100;
    riga.PrezzoTotale = 100;
    riga.Natura = NaturaDaCodice("N2.2");
    riga.NumeroFatturaCollegata = "FT 9";
    riga.DataFatturaCollegata = QDate(2024, 6, 1);
    d->AggiungiRiga(riga);
    d->AggiungiRiepilogoIVA({0, NaturaDaCodice("N2.2"), 0, 100, 0, 0, "Operazione non soggetta"});
    return d;
}

TEST(FatturaPATest, WrittenFilesValidateAgainstTheOfficialSchema)
{
    QObject owner;
    // Between them the two documents cover company and private person, home and foreign buyer,
    // invoice and credit note.
    for (TFTE_Documento* documento : {FatturaCompleta(&owner), NotaDiCreditoEstero(&owner)}) {
        const QByteArray xml = documento->XML();
        EXPECT_EQ(ErroriSchema(xml), "") << xml.toStdString();
    }
    // The check itself refuses what the schema refuses.
    EXPECT_NE(ErroriSchema(FatturaCompleta(&owner)->XML().replace("TD01", "TD99")), "");
}

// Every code of every table the writer puts in a file.
TEST(FatturaPATest, EveryCodeOfTheTablesValidates)
{
    QObject owner;
    // The bound is the 24 entries of the Natura table. Shorter tables wrap around with the
    // remainder: 1 + (i - 1) % 22 runs from 1 to 22 and then gives 1 and 2 again.
    for (int i = 1; i <= 24; ++i) {
        TFTE_Documento* d = FatturaCompleta(&owner);
        const QString tipo = TipoDocumentoACodice(i <= 21 ? i : 1);
        // These three kinds are replaced by 1 because XML() refuses kinds outside the ordinary
        // format, as the last test shows with TD08. The test goes by code text, since positions
        // and code numbers differ.
        d->TipoDocumento = tipo == "TD07" || tipo == "TD08" || tipo == "TD09" ? 1 : (i <= 21 ? i : 1);
        // Righe[2] is the exempt row and DatiRiepilogo[1] its summary. Both get the same Natura so
        // that the document stays consistent.
        d->Righe[2].Natura = i;
        d->DatiRiepilogo[1].Natura = i;
        // Runs through 0 to 3, so a summary with no EsigibilitaIVA is validated too.
        d->DatiRiepilogo[1].EsigibilitaIVA = i % 4;
        d->DatiPagamento[0].ModalitaPagamento = d->DatiPagamento[1].ModalitaPagamento = 1 + (i - 1) % 22;
        d->DatiPagamento[1].CondizioniPagamento = 1 + i % 3;
        d->TipoRitenuta = 1 + i % 2;
        d->CausalePagamento = i;
        d->TipoCassa = 1 + (i - 1) % 22;
        d->AlCassa = 4;
        d->NaturaCassa = i;
        d->Cedente.RegimeFiscale = 1 + (i - 1) % 18;
        const QByteArray xml = d->XML();
        EXPECT_EQ(ErroriSchema(xml), "") << i;
    }
    QTemporaryDir cartella;
    // The file of this helper must satisfy the schema as well.
    SalvaFatturaMinima(cartella.filePath("minima.xml"), 1);
    EXPECT_EQ(ErroriSchema(LeggiFile(cartella.filePath("minima.xml"))), "");
}

TEST(FatturaPATest, WhatTheFormatCannotDoWithoutIsRefused)
{
    QObject owner;
    // Returns the message of the refusal, or an empty text when XML() succeeds, so a document
    // accepted by mistake fails the comparison.
    const auto messaggio = [](const TFTE_Documento& d) {
        try {
            d.XML();
        } catch (const EAvviso& e) {
            return e.Message();
        }
        return QString();
    };
    // A fresh document for each case: with a second fault in it, the message could be about the
    // wrong one.
    TFTE_Documento* senzaData = FatturaCompleta(&owner);
    senzaData->Data = {};
    EXPECT_EQ(messaggio(*senzaData), "Fattura elettronica senza data del documento");
    TFTE_Documento* senzaRighe = FatturaCompleta(&owner);
    senzaRighe->SvuotaRighe();
    EXPECT_EQ(messaggio(*senzaRighe), "Fattura elettronica senza righe");
    TFTE_Documento* senzaRiepiloghi = FatturaCompleta(&owner);
    senzaRiepiloghi->SvuotaRiepiloghiIVA();
    EXPECT_EQ(messaggio(*senzaRiepiloghi), "Fattura elettronica senza riepiloghi IVA");
    // Saving must fail in the same way and leave nothing on disk.
    EXPECT_THROW(senzaRighe->SalvaXML(QDir::temp().filePath("mai.xml")), EAvviso);
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath("mai.xml")));
}

TEST(FatturaPATest, OnlyAFileTheSchemaAcceptsIsWritten)
{
    QObject owner;
    QTemporaryDir cartella;
    const QString file = cartella.filePath("fattura.xml");
    TFTE_Documento* d = FatturaCompleta(&owner);
    d->SalvaXML(file);
    EXPECT_EQ(ErroriSchema(LeggiFile(file)), "");

    // Without this the file of the successful save would still be there and the last check of the
    // test would fail.
    QFile::remove(file);
    // A currency that only the schema objects to, so the refusal comes from validating the
    // finished XML.
    d->Divisa = "1";
    try {
        d->SalvaXML(file);
        // Reached only if SalvaXML did not throw; without it the test would pass with no check
        // made.
        ADD_FAILURE() << "scritto";
    } catch (const EAvviso& e) {
        // A heading, then each fault with the path of its element.
        const QStringList righe = e.Message().split("\r\n");
        // Needs the heading and at least one fault. An ASSERT, because with fewer lines the loop
        // below would check nothing.
        ASSERT_GE(righe.size(), 2) << e.Message().toStdString();
        EXPECT_EQ(righe[0],
            "Fattura elettronica n. 0042/A del 15/03/2024, cliente Cliente & Figli <S.p.A.>, non conforme allo schema "
            "FatturaPA:");
        // One bad value may be reported in several lines, so each of them must start with the path
        // of Divisa, given without the root element.
        for (const QString& riga : righe.mid(1))
            EXPECT_TRUE(riga.startsWith(
                "elemento FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/Divisa: Element 'Divisa': "))
                << riga.toStdString();
    }
    EXPECT_FALSE(QFile::exists(file));
}

// A buyer written in another script is written in Latin letters, and the
// file stays one the schema accepts.
TEST(FatturaPATest, ABuyerInCyrillicOrGreekIsWrittenInLatinLetters)
{
    QObject owner;
    TFTE_Documento* d = FatturaCompleta(&owner);
    d->Cessionario.Denominazione = QString("\u041E\u041E\u041E \u0420\u043E\u043C\u0430\u0448\u043A\u0430"); // ООО Ромашка
    d->Cessionario.Indirizzo = QString("\u03BF\u03B4\u03CC\u03C2 \u0395\u03C1\u03BC\u03BF\u03CD"); // οδός Ερμού
    d->Cessionario.Comune = QString("\u0391\u03B8\u03AE\u03BD\u03B1"); // Αθήνα
    const QByteArray xml = d->XML();
    EXPECT_EQ(ErroriSchema(xml), "");
    // Index 1 is the buyer, because the seller's elements come first in the file. Accents of the
    // transliteration are dropped too, so ш ends as a plain s.
    EXPECT_EQ(Valore(xml, "Denominazione", 1), "OOO Romaska");
    EXPECT_EQ(Valore(xml, "Indirizzo", 1), "odos Ermou");
    EXPECT_EQ(Valore(xml, "Comune", 1), "Athena");
}

TEST(FatturaPATest, TextsAreCodedCutAndKeptInLatin1)
{
    QObject owner;
    const QByteArray xml = FatturaCompleta(&owner)->XML();
    // These three look at the raw bytes, because Valore resolves the references and would hide how
    // the characters were coded.
    EXPECT_TRUE(xml.contains("<Denominazione>Ditta d'Esempio S.r.l. - &#34;Sede&#34; EUR</Denominazione>"));
    EXPECT_TRUE(xml.contains("<Denominazione>Cliente &#38; Figli &#60;S.p.A.&#62;</Denominazione>"));
    EXPECT_TRUE(xml.contains("<Indirizzo>Piazza Citt&#224; Scala B</Indirizzo>"));
    EXPECT_EQ(Valore(xml, "Descrizione").size(), 1000);
    EXPECT_EQ(Valore(xml, "Causale", 0), QString(200, u'x'));
    EXPECT_TRUE(Valore(xml, "Causale", 1).contains("Vendita merci... 'urgente' Lettera d'intento"));
    EXPECT_EQ(Valore(xml, "UnitaMisura"), "m2");
    EXPECT_EQ(Valore(xml, "ProgressivoInvio"), "00042");
    // Unit prices keep up to six decimals and show at least two, as the 1.00 and -50.00 of the
    // returned row do.
    EXPECT_EQ(Valore(xml, "PrezzoUnitario"), "400.123456");
    // A returned quantity: positive quantity, negative price.
    EXPECT_EQ(Valore(xml, "Quantita", 1), "1.00");
    EXPECT_EQ(Valore(xml, "PrezzoUnitario", 1), "-50.00");
    EXPECT_EQ(Valore(xml, "IBAN"), "IT60X0542811101000000123456");
    EXPECT_EQ(Valori(xml, "DettaglioPagamento").size(), 2);
    EXPECT_EQ(Valori(xml, "DatiDDT").size(), 1);
    // The protocol number of the letter of intent set on the exempt row must reach this element.
    EXPECT_EQ(Valore(xml, "RiferimentoTesto"), "24021512345678-000001");
}

// What the schema would refuse in the recipient code or an IBAN is not
// mended by the writer: replaced or left out, the invoice would reach
// another channel or a buyer without the account to pay.
TEST(FatturaPATest, ARecipientCodeOrIbanTheSchemaRefusesStopsTheFile)
{
    QObject owner;
    const auto messaggio = [](const TFTE_Documento& d) {
        try {
            d.XML();
        } catch (const EAvviso& e) {
            return e.Message();
        }
        return QString();
    };
    TFTE_Documento* codice = FatturaCompleta(&owner);
    // Lower case, a hyphen and only four characters. The message quotes the buyer's name as it was
    // entered, not in its coded form.
    codice->Cessionario.CodiceDestinatario = "ab-1";
    EXPECT_EQ(messaggio(*codice), "Fattura elettronica: il codice destinatario \"ab-1\" del cliente "
                                  + codice->Cessionario.Denominazione
                                  + " non è valido (servono 6 o 7 lettere maiuscole o cifre)");
    TFTE_Documento* iban = FatturaCompleta(&owner);
    // Only the second instalment is spoilt, so the message must name its due date, 31/05/2024, for
    // the user to find it.
    iban->DatiPagamento[1].IBAN = "IT60X05428";
    EXPECT_EQ(messaggio(*iban), "Fattura elettronica: l'IBAN \"IT60X05428\" del pagamento in scadenza il 31/05/2024 "
                                "non è valido");
    TFTE_Documento* senzaIban = FatturaCompleta(&owner);
    // An empty IBAN is allowed, unlike a malformed one: the element is left out, the first
    // instalment keeps its own and the file remains valid.
    senzaIban->DatiPagamento[1].IBAN.clear();
    EXPECT_EQ(Valori(senzaIban->XML(), "IBAN").size(), 1);
    EXPECT_EQ(ErroriSchema(senzaIban->XML()), "");
}

TEST(FatturaPATest, ForeignBuyerAndKindsOutsideTheOrdinaryFormat)
{
    QObject owner;
    TFTE_Documento* nota = NotaDiCreditoEstero(&owner);
    const QByteArray xml = nota->XML();
    EXPECT_EQ(Valore(xml, "CodiceDestinatario"), "XXXXXXX");
    EXPECT_TRUE(xml.contains("<IdPaese>OO</IdPaese>"));
    EXPECT_EQ(Valore(xml, "ProgressivoInvio"), "123456");
    EXPECT_EQ(Valore(xml, "TipoDocumento"), "TD04");

    nota->TipoDocumento = TipoDocumentoDaCodice("TD08");
    EXPECT_THROW(nota->XML(), EAvviso);
    // Back to an accepted kind, so that the next refusal can come only from the Natura.
    nota->TipoDocumento = TipoDocumentoDaCodice("TD04");
    // N2 on its own is accepted while this flag is off, as the test of the code tables shows; with
    // the flag on, XML() must refuse it.
    nota->BloccoNatureObsolete = true;
    nota->Righe[0].Natura = NaturaDaCodice("N2");
    EXPECT_THROW(nota->XML(), EAvviso);
}

}  // namespace
