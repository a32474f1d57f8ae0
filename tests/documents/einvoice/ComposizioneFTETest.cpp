/*
 * Checks how database rows become an electronic invoice, both in the composed TFTE_Documento and
 * in the XML it writes. A test inserts customers, invoices and rows through the fixture, composes
 * by id and compares fields; where the file matters it also runs FileCoerente, which recomputes
 * the summaries from the XML. Settings stay in force until the test changes them, so the order of
 * the Imposta calls is part of several cases. An invoice's id is also its number, and the loops
 * therefore raise one counter to get a new document on each pass. Compositions that must stop are
 * compared by their full warning text.
 */
#include <functional>

#include "ComposizioneFTEFixture.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "session/Utilita.h"

namespace {

// The descriptions of the file's rows marked as subject to withholding.
QStringList RigheConRitenuta(const QByteArray& xml)
{
    // The file has to be read here because the marking is checked as it is written, not as the
    // document object holds it.
    QXmlStreamReader lettore(xml);
    QStringList righe;
    QString descrizione;
    while (!lettore.atEnd()) {
        lettore.readNext();
        if (!lettore.isStartElement())
            continue;
        // The last description read is kept until a Ritenuta element with "SI" follows, so this
        // relies on the description coming first within a row. A row without the mark is simply
        // overwritten by the next description.
        if (lettore.name() == QLatin1String("Descrizione"))
            descrizione = lettore.readElementText();
        else if (lettore.name() == QLatin1String("Ritenuta") && lettore.readElementText() == "SI")
            righe << descrizione;
    }
    return righe;
}

// "IdPaese IdCodice" of the buyer, as the file gives them.
QString IdFiscaleCessionario(const QByteArray& xml)
{
    // The sender and the seller come earlier in the file and have IdPaese and IdCodice of their
    // own, so nothing is collected before the buyer's block opens.
    QXmlStreamReader lettore(xml);
    bool cessionario = false;
    QStringList id;
    // Reading ends at the second value, which keeps identifiers later in the file out of the
    // result.
    while (!lettore.atEnd() && id.size() < 2) {
        lettore.readNext();
        if (!lettore.isStartElement())
            continue;
        if (lettore.name() == QLatin1String("CessionarioCommittente"))
            cessionario = true;
        else if (cessionario && (lettore.name() == QLatin1String("IdPaese") || lettore.name() == QLatin1String("IdCodice")))
            id << lettore.readElementText();
    }
    return id.join(u' ');
}

// The message of a composition that stops, empty when it does not.
QString AvvisoComposizione(const std::function<void()>& componi)
{
    // Just EAvviso is turned into text; another exception leaves the helper and fails the test
    // instead of passing for a refusal.
    try {
        componi();
    } catch (const EAvviso& avviso) {
        return avviso.Message();
    }
    return {};
}

TEST_F(ComposizioneFTETest, TestataEPartiDellaFatturaItaliana)
{
    // The tag sits in the middle of the note on purpose: it has to be cut out while the text on
    // both sides survives. The spaces before and after it both remain, hence the two spaces in
    // "Consegna  urgente".
    Fattura(1, {{"NOTE", "Consegna <XML.CAUSALE: Vendita merci> urgente"}});
    Riga(1, 1, "Tubo inox", 100, 22);
    const auto d = Componi(1);
    EXPECT_TRUE(FileCoerente(*d));
    EXPECT_EQ(d->Trasmittente.IdCodice, "01234567890");
    EXPECT_EQ(d->Trasmittente.Email, "fatture@ditta.it");
    // The fixture stores the id as progressive number and as document number too, so 1 is expected
    // here and "1" in Numero.
    EXPECT_EQ(d->ProgressivoInvio, 1);
    EXPECT_EQ(d->Divisa, "EUR");
    EXPECT_EQ(d->Data, QDate(2024, 3, 15));
    EXPECT_EQ(d->Numero, "1");
    // This is the position of the kind in the program's own numbering, not the digits of its code:
    // TD17, for instance, is 12 in TipoDocumentoDaTipoDellaLinea.
    EXPECT_EQ(d->TipoDocumento, 1);
    EXPECT_TRUE(d->BloccoNatureObsolete);
    EXPECT_EQ(d->Causale, "Vendita merci");
    EXPECT_EQ(d->Cedente.Denominazione, "Ditta Esempio S.r.l.");
    EXPECT_EQ(d->Cedente.RegimeFiscale, RegimeFiscaleDaCodice("RF01"));
    EXPECT_EQ(d->Cedente.CAP, "43121");
    EXPECT_EQ(d->Cessionario.IdCodice, "09876543210");
    EXPECT_EQ(d->Cessionario.Nazione, "IT");
    EXPECT_EQ(d->Cessionario.CAP, "20121");
    EXPECT_EQ(d->Cessionario.CodiceDestinatario, "ABC1234");
    // The note without its tag becomes a description row.
    EXPECT_EQ(Descrizioni(*d), (QStringList{"Tubo inox", "Consegna  urgente"}));
    EXPECT_DOUBLE_EQ(d->ImportoTotaleDocumento, 122);
}

TEST_F(ComposizioneFTETest, EtichetteDellaNota)
{
    // The tag is found in lower case as well. The invoices have no article rows, so the rows
    // compared are what is left of the note, including the space that ends "Avviso ".
    const struct {
        const char* nota;
        const char* causale;
        QStringList righe;
    } casi[] = {
        {"Consegna <XML.CAUSALE: Vendita merci> urgente", "Vendita merci", {"Consegna  urgente"}},
        {"<xml.causale: Reso>Grazie", "Reso", {"Grazie"}},
        // Without its ">" the causal runs to the end of the note and leaves it.
        {"Avviso <XML.CAUSALE: Vendita", "Vendita", {"Avviso "}},
        {"Senza etichette", "", {"Senza etichette"}},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nota);
        Fattura(++id, {{"NOTE", caso.nota}});
        const auto d = Componi(id);
        EXPECT_EQ(d->Causale, caso.causale);
        EXPECT_EQ(Descrizioni(*d), caso.righe);
    }
}

TEST_F(ComposizioneFTETest, DivisaDallaTabellaDelleValute)
{
    Inserisci("DIVISE", {{"CODICE", 1}, {"DESCRIZIONE", "Euro"}, {"CODICEISO", "EUR"}});
    Inserisci("DIVISE", {{"CODICE", 2}, {"DESCRIZIONE", "Dollaro USA"}, {"CODICEISO", "usd"}});
    Inserisci("DIVISE", {{"CODICE", 3}, {"DESCRIZIONE", "Franco svizzero"}});
    Inserisci("DIVISE", {{"CODICE", 4}, {"DESCRIZIONE", "Scudo"}, {"CODICEISO", "1"}});
    Inserisci("DIVISE", {{"CODICE", 5}, {"DESCRIZIONE", "Yen"}, {"CODICEISO", "JP"}});
    // An invoice without a currency counts as euro, and the code stored as "usd" goes out in
    // capitals.
    const struct {
        QVariant divisa;
        const char* iso;
    } casi[] = {{QVariant(), "EUR"}, {1, "EUR"}, {2, "USD"}};
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.divisa.toString().toStdString());
        Fattura(++id, {{"DIVISA", caso.divisa}});
        Riga(id, 1, "Tubo", 10, 22);
        const auto d = Componi(id);
        EXPECT_EQ(d->Divisa, caso.iso);
        EXPECT_TRUE(FileCoerente(*d));
    }
    // A foreign currency is never sent as euro: the composition stops and
    // says which document and which currency to set right.
    const struct {
        int divisa;
        const char* messaggio;
    } rifiuti[] = {
        {3, "la valuta 3 \"Franco svizzero\" non ha un codice ISO di tre lettere (codice ISO: \"\"), necessario alla fattura elettronica"},
        {4, "la valuta 4 \"Scudo\" non ha un codice ISO di tre lettere (codice ISO: \"1\"), necessario alla fattura elettronica"},
        {5, "la valuta 5 \"Yen\" non ha un codice ISO di tre lettere (codice ISO: \"JP\"), necessario alla fattura elettronica"},
        {9, "la valuta 9 non esiste nella tabella delle valute"},
    };
    // The counter runs on from the first loop, so currency 3 is tried on document 4 and currency 9
    // on document 7. Currencies 3, 4 and 5 exist but have no code of three letters; 9 is absent
    // from the table and gets a message of its own.
    for (const auto& rifiuto : rifiuti) {
        SCOPED_TRACE(rifiuto.divisa);
        Fattura(++id, {{"DIVISA", rifiuto.divisa}});
        Riga(id, 1, "Tubo", 10, 22);
        // The whole text is compared, because the user needs both the document and the currency to
        // correct the data.
        EXPECT_EQ(AvvisoComposizione([&] { Componi(id); }),
            QString("Documento FT %1 del 15/03/2024: ").arg(id) + rifiuto.messaggio);
    }
}

TEST_F(ComposizioneFTETest, DocumentiSemplificatiEAutofatture)
{
    // The fixture's line V1 has no simplified credit note, so the kind is added before an invoice
    // uses it.
    Inserisci("TIPIDOC", {{"TIPODOCUMENTO", "TD08"}, {"LINEA", "V1"}, {"FATTURANOTACREDITO", "TD08"}});
    // Invoice 1 is never composed here; it is there to be the target of IDFATTURARIF, which
    // supplies the linked number and date.
    Fattura(1);
    Fattura(2, {{"TIPODOCUMENTO", "TD08"}, {"IDFATTURARIF", 1},
                   {"NOTE", "Storno <ELEMENTI_RETTIFICATI: prezzo unitario> parziale"}});
    // The same link and the same kind of tag as invoice 2, but on an ordinary invoice, where
    // neither may have an effect.
    Fattura(3, {{"TIPODOCUMENTO", "FT"}, {"IDFATTURARIF", 1}, {"NOTE", "<ELEMENTI_RETTIFICATI: nulla>"}});
    Fattura(4, {{"TIPODOCUMENTO", "TD22"}, {"TIPOREGIMPOSTAADEBITOTD22", "NellAnno"}});
    Fattura(5, {{"TIPODOCUMENTO", "TD22"}, {"TIPOREGIMPOSTAADEBITOTD22", "AnniPreced"}});
    const auto semplificata = Componi(2);
    EXPECT_EQ(semplificata->TipoDocumento, 8);
    EXPECT_EQ(semplificata->NumeroFatturaCollegata, "1");
    EXPECT_EQ(semplificata->DataFatturaCollegata, QDate(2024, 3, 15));
    EXPECT_EQ(semplificata->ElementiRettificati, "prezzo unitario");
    EXPECT_EQ(Descrizioni(*semplificata), QStringList{"Storno  parziale"});
    const auto ordinaria = Componi(3); // the tag stays in the note of other kinds
    EXPECT_TRUE(ordinaria->NumeroFatturaCollegata.isEmpty());
    EXPECT_EQ(Descrizioni(*ordinaria), QStringList{"<ELEMENTI_RETTIFICATI: nulla>"});
    // The two stored words come out as numbers: "NellAnno" gives 1 and "AnniPreced" gives 2.
    EXPECT_EQ(Componi(4)->TipoRegImpostaTD22, 1);
    EXPECT_EQ(Componi(5)->TipoRegImpostaTD22, 2);
}

TEST_F(ComposizioneFTETest, CodiciArticoloEBloccoNature)
{
    // INFO13 of the customer holds the code type that the rows show once FTE_PersTipoCodArt is on.
    Cliente("K", {{"INFO13", "EAN"}});
    Fattura(1, {{"CODICECLIENTE", "K"}});
    Riga(1, 1, "Tubo", 10, 22);
    // Without the setting the type stays empty even though the customer has one.
    EXPECT_EQ(Componi(1)->Righe[0].CodiceTipo, "");
    Imposta("FTE_PersTipoCodArt", "1");
    Imposta("FTE_DisabBloccoNatureObsolete", "1");
    // The stored invoice is unchanged; it is composed again so that the difference comes from the
    // settings alone.
    auto d = Componi(1);
    EXPECT_EQ(d->Righe[0].CodiceTipo, "EAN");
    EXPECT_EQ(d->Righe[0].CodiceValore, "ART1");
    EXPECT_FALSE(d->BloccoNatureObsolete);
    EXPECT_TRUE(FileCoerente(*d));
    // FTE_PersTipoCodArt is still on at this point, so the empty fields below show that leaving
    // the codes out wins over the customer's type.
    Imposta("FTE_EscludiCodArt", "1");
    Imposta("FTE_QualificaRigheDescr", "1");
    d = Componi(1);
    EXPECT_TRUE(d->Righe[0].CodiceValore.isEmpty());
    EXPECT_TRUE(d->Righe[0].CodiceTipo.isEmpty());
    EXPECT_TRUE(d->QualificaRigheDescrittive);
}

TEST_F(ComposizioneFTETest, TipoDocumentoDaTipoDellaLinea)
{
    // The kind follows the code stored in TIPIDOC for the line, not the name of the type: "NC" is
    // stored with "N" and becomes 4. A type without a code, with a code such as "X" or "TD04", or
    // absent from the table falls back to 1.
    const struct {
        const char* tipo;
        int atteso;
    } casi[] = {{"FT", 1}, {"NC", 4}, {"TD20", 10}, {"TD17", 12}, {"TD04", 1}, {"X", 1}, {"ASSENTE", 1}};
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.tipo);
        Fattura(++id, {{"TIPODOCUMENTO", caso.tipo}});
        EXPECT_EQ(Componi(id)->TipoDocumento, caso.atteso);
    }
}

TEST_F(ComposizioneFTETest, NazioneCapEIdentificativoDelCliente)
{
    // With this setting the American customer, who has no VAT number, goes out as "OO
    // 99999999999". The customer without a country does too, although the fixture gives it an
    // Italian number.
    Imposta("FTE_PIAutomaticaCliExtraUE", "1");
    // Columns not listed keep the fixture's Italian values, and this decides some cases. The first
    // two customers have the same "IT" number, but the first still has NAZIONE "ITALIA" and
    // becomes Italian, while the second says "SPAGNA" and stays Spanish.
    const struct {
        const char* nome;
        QVariantMap cliente;
        const char* nazione;
        // Five digits pass as they are, also for a foreign address. Another value becomes "00000"
        // and moves in front of the street so that it is not lost: "1050" and "Rue X" give "1050
        // Rue X". A null one gives "00000" and leaves the street alone.
        const char* cap;
        const char* indirizzo;
        // The document keeps the number with its prefix; the split into country and code shows
        // only in the file. "BE0123456789" here is therefore "BE 0123456789" there.
        const char* idCodice;
        const char* idFile; // IdPaese and IdCodice of the buyer in the file
    } casi[] = {
        {"ES con partita estera italiana", {{"CODICEPAESE", "ES"}, {"PI", QVariant()}, {"PIESTERA", "IT01234567890"}},
            "IT", "20121", "Piazza Duomo", "IT01234567890", "IT 01234567890"},
        {"ES con nazione Spagna", {{"CODICEPAESE", "ES"}, {"PI", QVariant()}, {"PIESTERA", "IT01234567890"},
            {"NAZIONE", "SPAGNA"}, {"CAP", "28001"}}, "ES", "28001", "Piazza Duomo", "IT01234567890",
            "ES IT01234567890"},
        {"ES con partita spagnola", {{"CODICEPAESE", "ES"}, {"PI", QVariant()}, {"PIESTERA", "ESB12345678"}},
            "ES", "20121", "Piazza Duomo", "ESB12345678", "ES B12345678"},
        {"CAP belga di quattro cifre", {{"CODICEPAESE", "BE"}, {"PI", QVariant()}, {"PIESTERA", "BE0123456789"},
            {"CAP", "1050"}, {"INDIRIZZO", "Rue X"}}, "BE", "00000", "1050 Rue X", "BE0123456789", "BE 0123456789"},
        {"CAP francese di cinque cifre", {{"CODICEPAESE", "FR"}, {"PI", QVariant()}, {"PIESTERA", "FR12345678901"},
            {"CAP", "75001"}, {"INDIRIZZO", "Rue Y"}}, "FR", "75001", "Rue Y", "FR12345678901", "FR 12345678901"},
        {"partita austriaca", {{"CODICEPAESE", "AT"}, {"PI", QVariant()}, {"PIESTERA", "ATU12345678"},
            {"CAP", "1010"}}, "AT", "00000", "1010 Piazza Duomo", "ATU12345678", "AT U12345678"},
        {"Stati Uniti", {{"CODICEPAESE", "US"}, {"PI", QVariant()}, {"CAP", "NY 10001"}, {"INDIRIZZO", "5th Avenue"}},
            "US", "00000", "NY 10001 5th Avenue", "OO 99999999999", "OO 99999999999"},
        {"Grecia come EL", {{"CODICEPAESE", "EL"}, {"PI", "123456789"}, {"CAP", "10431"}}, "EL", "10431", "Piazza Duomo",
            "123456789", "EL 123456789"},
        {"senza paese", {{"CODICEPAESE", QVariant()}, {"CAP", QVariant()}}, "", "00000", "Piazza Duomo",
            "OO 99999999999", "OO 99999999999"},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A customer of its own for each pass, since the cases differ in the customer's columns.
        const QString codice = QString("E%1").arg(++id);
        Cliente(codice, caso.cliente);
        Fattura(id, {{"CODICECLIENTE", codice}});
        Riga(id, 1, "Macchina", 1000, 22);
        const auto d = Componi(id);
        EXPECT_EQ(d->Cessionario.Nazione, caso.nazione);
        EXPECT_EQ(d->Cessionario.CAP, caso.cap);
        EXPECT_EQ(d->Cessionario.Indirizzo, caso.indirizzo);
        EXPECT_EQ(d->Cessionario.IdCodice, caso.idCodice);
        // "ES IT01234567890" is the telling case: the prefix is not the buyer's country, so it
        // stays part of the code.
        EXPECT_EQ(IdFiscaleCessionario(d->XML()), caso.idFile);
        EXPECT_TRUE(FileCoerente(*d));
    }
}

// A VAT number recorded with its country in front loses the country code
// only: letters that belong to the number stay with it.
TEST_F(ComposizioneFTETest, PrefissoDelPaeseNellaPartitaIVAEstera)
{
    // The prefix is dropped when it equals the country, in capitals or not: "de123456789" gives
    // "123456789", and "ATU12345678" keeps its U. The Swiss "CHE" numbers and "US-12-3456789"
    // begin with the country code too, yet they stay whole.
    const struct {
        const char* paese;
        const char* piEstera;
        const char* idFile;
    } casi[] = {
        {"CH", "CHE123456789", "CH CHE123456789"},
        {"CH", "CHE-123.456.789", "CH CHE-123.456.789"},
        {"DE", "DE123456789", "DE 123456789"},
        {"DE", "de123456789", "DE 123456789"},
        {"AT", "ATU12345678", "AT U12345678"},
        {"ES", "ESX1234567L", "ES X1234567L"},
        {"FR", "FRAB123456789", "FR AB123456789"},
        {"GB", "GB123456789", "GB 123456789"},
        {"NO", "NO123456789MVA", "NO 123456789MVA"},
        {"SM", "SM12345", "SM 12345"},
        {"US", "US-12-3456789", "US US-12-3456789"},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.piEstera);
        const QString codice = QString("P%1").arg(++id);
        // PI is null so that the number in the file can come from PIESTERA.
        // FTE_PIAutomaticaCliExtraUE is not set in this test, and the buyers outside the European
        // Union go out with their own number.
        Cliente(codice, {{"CODICEPAESE", caso.paese}, {"PI", QVariant()}, {"PIESTERA", caso.piEstera}, {"CAP", "00000"},
                            {"SDI_PERFATTURAELETTRONICA", "XXXXXXX"}});
        Fattura(id, {{"CODICECLIENTE", codice}});
        Riga(id, 1, "Macchina", 1000, 22);
        const auto d = Componi(id);
        EXPECT_EQ(IdFiscaleCessionario(d->XML()), caso.idFile);
        EXPECT_TRUE(FileCoerente(*d));
    }
}

TEST_F(ComposizioneFTETest, CedenteDelleAutofatture)
{
    // The setting reaches the seller of a self-invoice as well: the British supplier has a VAT
    // number, yet "OO 99999999999" is expected for it.
    Imposta("FTE_PIAutomaticaCliExtraUE", "1");
    // "SW1A 1AA" is not five digits and becomes "00000". Unlike a buyer's, it is not put in front
    // of the street, which stays "Downing Street".
    Inserisci("FORNITO", {{"CODICE", "F1"}, {"RAGSOC", "Supplier Ltd"}, {"PIESTERA", "GB123456789"},
                             {"CODICEPAESE", "GB"}, {"CAP", "SW1A 1AA"}, {"INDIRIZZO", "Downing Street"}, {"CITTA", "London"},
                             {"REGIMEFISCALE", "RF18"}});
    // A self-invoice for a foreign purchase names the supplier's invoice in a text row.
    Fattura(1, {{"TIPODOCUMENTO", "TD17"}, {"CEDENTE_PREST_DIVERSO", "F1"}});
    Riga(1, 1, "Servizi di consulenza", 500, 22);
    // The number 123 and the date 05/03/2024 are taken out of this free text, so its wording is
    // part of the test. It has no price, amount or VAT code.
    Riga(1, 2, "Rif. ft.nr. 123 del 05/03/2024", 0, QVariant(), {{"PREZZOUNITARIO", 0}, {"IMPORTO", 0}});
    // The supplier is set here as on invoice 1, so it is the tag that puts the company back as
    // seller. The tag is the whole note, and the invoice has no rows, so no description is left.
    Fattura(2, {{"TIPODOCUMENTO", "TD17"}, {"CEDENTE_PREST_DIVERSO", "F1"}, {"NOTE", "<TD16EMITTENTE_COME_CEDENTE>"}});
    Fattura(3, {{"TIPODOCUMENTO", "TD22"}});
    // Without a supplier this kind does not fall back on the company, as TD22 does: the name stays
    // empty, while postal code and identifier still get their fixed values.
    Fattura(4, {{"TIPODOCUMENTO", "TD16"}});

    const auto estero = Componi(1);
    EXPECT_EQ(estero->Cedente.Denominazione, "Supplier Ltd");
    EXPECT_EQ(estero->Cedente.Nazione, "GB");
    EXPECT_EQ(estero->Cedente.CAP, "00000");
    EXPECT_EQ(estero->Cedente.Indirizzo, "Downing Street");
    EXPECT_EQ(estero->Cedente.IdCodice, "OO 99999999999");
    EXPECT_EQ(estero->Cedente.RegimeFiscale, RegimeFiscaleDaCodice("RF18"));
    EXPECT_EQ(estero->NumeroFatturaEstera, "123");
    EXPECT_EQ(estero->DataFatturaEstera, QDate(2024, 3, 5));
    EXPECT_TRUE(FileCoerente(*estero));

    const auto conTag = Componi(2);
    EXPECT_EQ(conTag->Cedente.Denominazione, "Ditta Esempio S.r.l.");
    EXPECT_EQ(Descrizioni(*conTag), QStringList()); // the tag is gone from the note
    EXPECT_EQ(Componi(3)->Cedente.Denominazione, "Ditta Esempio S.r.l.");
    const auto senzaFornitore = Componi(4);
    EXPECT_EQ(senzaFornitore->Cedente.Denominazione, "");
    EXPECT_EQ(senzaFornitore->Cedente.CAP, "00000");
    EXPECT_EQ(senzaFornitore->Cedente.IdCodice, "OO 99999999999");
}

TEST_F(ComposizioneFTETest, RiepiloghiPerAliquotaENaturaConScontoESpese)
{
    Inserisci("LINEE", {{"NOME", "V2"}});
    Inserisci("TIPIDOC", {{"TIPODOCUMENTO", "FT"}, {"LINEA", "V2"}});
    // The 5% discount takes 50 from 1000 and 25 from 500, leaving 950 and 475, taxed 209 at 22%
    // and 47.50 at 10%. A charge of 2 joins the first summary by default: 952 and 209.44. With
    // criterion "1" it joins the higher rate, here the second: 477 and 104.94.
    const struct {
        const char* nome;
        const char* criterio;
        double aliquotaPrima, aliquotaSeconda; // of 1000.00 and of 500.00
        double spese;
        QStringList descrizioni;
        double imponibile1, imposta1, imponibile2, imposta2;
    } casi[] = {
        {"sconto", "", 22, 10, 0,
            {"Tubo", "Raccordo", "Valvola", "SCONTO INCONDIZIONATO 5,00 PERCENTO", "SCONTO INCONDIZIONATO 5,00 PERCENTO"},
            950, 209, 475, 47.5},
        {"spese al primo riepilogo", "", 22, 10, 2,
            {"Tubo", "Raccordo", "Valvola", "SCONTO INCONDIZIONATO 5,00 PERCENTO", "SCONTO INCONDIZIONATO 5,00 PERCENTO",
                "Spese di incasso"},
            952, 209.44, 475, 47.5},
        {"spese all'aliquota piu alta", "1", 10, 22, 2,
            {"Tubo", "Raccordo", "Valvola", "SCONTO INCONDIZIONATO 5,00 PERCENTO", "SCONTO INCONDIZIONATO 5,00 PERCENTO",
                "Spese di incasso"},
            950, 95, 477, 104.94},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Written on every pass, also when empty, so that a value from an earlier case cannot
        // remain.
        Imposta("CriterioCodIVASpese", caso.criterio);
        // The fixture's VAT codes 22 and 10 are numbered like their rates, so a rate can be turned
        // into its code directly.
        const int codice1 = caso.aliquotaPrima == 22 ? 22 : 10;
        const int codice2 = caso.aliquotaSeconda == 22 ? 22 : 10;
        Fattura(++id, {{"PERCSCONTO", 5}, {"SPESEBANCARIE", caso.spese}});
        // The first two rows share a code and must merge into one summary of 1000, in the order in
        // which the codes first appear.
        Riga(id, 1, "Tubo", 600, codice1);
        Riga(id, 2, "Raccordo", 400, codice1);
        Riga(id, 3, "Valvola", 500, codice2);
        const auto d = Componi(id);
        EXPECT_EQ(Descrizioni(*d), caso.descrizioni);
        ASSERT_EQ(d->DatiRiepilogo.size(), 2);
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].AliquotaIVA, caso.aliquotaPrima);
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, caso.imponibile1);
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].Imposta, caso.imposta1);
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[1].ImponibileImporto, caso.imponibile2);
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[1].Imposta, caso.imposta2);
        // The discount is one row per rate, placed after the three article rows, so indexes 3 and
        // 4 hold it. The charge, where there is one, comes last.
        EXPECT_DOUBLE_EQ(d->Righe[3].PrezzoTotale, -50);
        EXPECT_DOUBLE_EQ(d->Righe[4].PrezzoTotale, -25);
        // The total is built from the rounded summaries, so a cent lost between the rows and the
        // summaries would show here.
        EXPECT_DOUBLE_EQ(d->ImportoTotaleDocumento,
            caso.imponibile1 + caso.imposta1 + caso.imponibile2 + caso.imposta2);
        EXPECT_TRUE(FileCoerente(*d));
    }
}

TEST_F(ComposizioneFTETest, ScontoConDicituraPropria)
{
    // The setting replaces the standard wording, and its placeholder is filled with two decimals
    // and a comma: 2.5 becomes "2,50".
    Imposta("FTE_ScontiInFattura", "Sconto cassa <PERCSCONTO>%");
    Fattura(1, {{"PERCSCONTO", 2.5}});
    Riga(1, 1, "Tubo", 123.45, 22);
    const auto d = Componi(1);
    EXPECT_EQ(d->Righe[1].Descrizione, "Sconto cassa 2,50%");
    // 2.5% of 123.45 is 3.08625, rounded to 3.09. The taxable amount starts from the rounded
    // discount: 123.45 less 3.09 is 120.36.
    EXPECT_DOUBLE_EQ(d->Righe[1].PrezzoTotale, -3.09);
    EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 120.36);
    EXPECT_TRUE(FileCoerente(*d));
}

TEST_F(ComposizioneFTETest, Articolo15EnasarcoBolloERitenuta)
{
    Cliente("AG", {{"TIPOPERSONA_RITACC", "RT01"}});
    // The total expected below is 500 plus 110 of tax, plus 20 of article 15 and the rounding of
    // 0.01: 630.01. The stamp duty of 2 is reported but not added.
    Fattura(1, {{"CODICECLIENTE", "AG"}, {"ARTICOLO15A", 30}, {"ARTICOLO15B", 10}, {"PERCENASARCO", 8.5},
                   {"ENASARCO", 42.5}, {"BOLLO", "Bollo"}, {"RITACC", 100}, {"PERCRITACC", 20}, {"CAUSALEPAG_RITACC", "A"},
                   {"ARROTONDAMENTO", 0.01}});
    Riga(1, 1, "Provvigioni marzo", 500, 22);
    // By default the contribution is named in a row and stays in the total; with "1" its 42.50 is
    // taken off.
    for (const char* sottraiEnasarco : {"", "1"}) {
        SCOPED_TRACE(sottraiEnasarco);
        Imposta("FTE_SottraiEnasarco", sottraiEnasarco);
        const auto d = Componi(1);
        EXPECT_EQ(Descrizioni(*d), (QStringList{"Provvigioni marzo", "Spese anticipate art. 15", "Acconto art. 15",
                                       "TC07 - ENASARCO (8,50 %) pari ad un importo di euro 42,50"}));
        // The contribution's row is information only. Its amount stands in the text, and a zero
        // total keeps it out of the summaries.
        EXPECT_TRUE(d->Righe[3].RigaInformativa);
        EXPECT_DOUBLE_EQ(d->Righe[3].PrezzoTotale, 0);
        // The article-15 amounts match no summary: one of their own, 30 less 10.
        ASSERT_EQ(d->DatiRiepilogo.size(), 2);
        // Nature and legal reference are those of the fixture's VAT code 15, whose rate is zero,
        // so this summary adds no tax.
        EXPECT_EQ(d->DatiRiepilogo[1].Natura, NaturaDaCodice("N1"));
        EXPECT_EQ(d->DatiRiepilogo[1].RiferimentoNormativo, "Escluso art. 15 DPR 633/72");
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[1].ImponibileImporto, 20);
        EXPECT_TRUE(d->BolloVirtuale);
        EXPECT_DOUBLE_EQ(d->ImportoBollo, 2);
        EXPECT_EQ(d->TipoRitenuta, 1);
        EXPECT_DOUBLE_EQ(d->ImportoRitenuta, 100);
        EXPECT_EQ(d->CausalePagamento, CausalePagamentoDaCodice("A"));
        EXPECT_DOUBLE_EQ(d->ImportoTotaleDocumento, QString(sottraiEnasarco) == "1" ? 630.01 - 42.5 : 630.01);
        EXPECT_TRUE(FileCoerente(*d));
    }
    // FTE_SottraiEnasarco is still "1" from the last pass, so both deductions apply: 630.01 less
    // 42.50 less 100 is 487.51.
    Imposta("FTE_SottraiRitenuta", "1");
    EXPECT_DOUBLE_EQ(Componi(1)->ImportoTotaleDocumento, 630.01 - 42.5 - 100);
}

TEST_F(ComposizioneFTETest, RigheDiNotaETestoIntegrativo)
{
    // An empty line in the middle is given to both texts because they are treated differently: the
    // line's own text keeps it as an empty row, the invoice's note drops it.
    Scrivi("UPDATE LINEE SET TESTOINTEGRATIVOFE=:T WHERE NOME='V1'", {"Contributo CONAI assolto\r\n\r\nGrazie"});
    Fattura(1, {{"NOTE", "Prima riga\r\n\r\nTerza riga"}});
    Riga(1, 1, "Tubo", 10, 22);
    // A null price together with a null amount makes this a description row; a null amount alone
    // is not what the test covers.
    Riga(1, 2, "Come da accordi", 0, QVariant(), {{"PREZZOUNITARIO", QVariant()}, {"IMPORTO", QVariant()}});
    const auto d = Componi(1);
    EXPECT_EQ(Descrizioni(*d),
        (QStringList{"Tubo", "Come da accordi", "Prima riga", "Terza riga", "Contributo CONAI assolto", "", "Grazie"}));
    // Starts after the article row. The other rows have no VAT code of their own but need a rate
    // in the file, and they carry the article's 22.
    for (int i = 1; i < d->Righe.size(); ++i) {
        EXPECT_TRUE(d->Righe[i].RigaDescrittiva);
        EXPECT_DOUBLE_EQ(d->Righe[i].AliquotaIVA, 22);
        EXPECT_TRUE(d->Righe[i].CodiceValore.isEmpty());
    }
    EXPECT_TRUE(FileCoerente(*d));

    // The setting removes the description rows stored with the invoice, so "Come da accordi" goes,
    // while the lines of the note stay.
    Imposta("FTE_DisabilitaExpRigheDescr", "1");
    EXPECT_EQ(Descrizioni(*Componi(1)).mid(0, 2), (QStringList{"Tubo", "Prima riga"}));
}

TEST_F(ComposizioneFTETest, FatturaSenzaImportiHaUnRiepilogoAl22)
{
    Fattura(1, {{"NOTE", "Omaggio"}});
    // The row has a VAT code of 10% but no amount, so there is no taxable amount from which a
    // summary could be built.
    Riga(1, 1, "Campione gratuito", 0, 10, {{"PREZZOUNITARIO", 0}, {"IMPORTO", 0}});
    const auto d = Componi(1);
    ASSERT_EQ(d->DatiRiepilogo.size(), 1);
    EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].AliquotaIVA, 22);
    EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 0);
    // The row's own rate is changed from 10 to 22 along with the summary, which keeps the two in
    // agreement in the file.
    EXPECT_DOUBLE_EQ(d->Righe[0].AliquotaIVA, 22);
    EXPECT_TRUE(FileCoerente(*d));
}

TEST_F(ComposizioneFTETest, RigaSenzaDescrizioneConImportoResta)
{
    Fattura(1);
    Riga(1, 1, "Tubo", 10, 22);
    // The null in the columns replaces the empty description passed before it. The row must not be
    // skipped as blank, since its 5 belongs to the taxable amount: 10 + 5 = 15.
    Riga(1, 2, "", 5, 22, {{"DESCRIZIONE", QVariant()}});
    const auto d = Componi(1);
    ASSERT_EQ(d->Righe.size(), 2);
    EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 15);
    EXPECT_TRUE(FileCoerente(*d));
}

TEST_F(ComposizioneFTETest, RigaConImportoSenzaPrezzoDiventaRigaArticolo)
{
    Fattura(1);
    Riga(1, 1, "Tubo", 10, 22);
    // The amount of 25 is what was agreed, while quantity 3 and discount 10 would not lead back to
    // it from any stored price. The row therefore goes out as one piece at 25, without unit or
    // discount.
    Riga(1, 2, "Rimborso forfettario", 0, 22,
        {{"PREZZOUNITARIO", QVariant()}, {"IMPORTO", 25}, {"QUANTITA", 3}, {"UDM", "KG"}, {"SCONTO", 10}});
    // This row has neither price nor amount and serves as the contrast: it is a true description
    // row.
    Riga(1, 3, "Come da accordi", 0, QVariant(), {{"PREZZOUNITARIO", QVariant()}, {"IMPORTO", QVariant()}});
    // Switching the description rows off must cost the invoice just the third row. If the second
    // were taken for a description, its 25 would leave the file with it.
    for (const char* senzaDescrittive : {"", "1"}) {
        SCOPED_TRACE(senzaDescrittive);
        Imposta("FTE_DisabilitaExpRigheDescr", senzaDescrittive);
        const auto d = Componi(1);
        // Stops the test here if rows are missing, because the next line reads index 1.
        ASSERT_GE(d->Righe.size(), 2);
        const TFTE_Riga& rimborso = d->Righe[1];
        EXPECT_EQ(rimborso.Descrizione, "Rimborso forfettario");
        EXPECT_FALSE(rimborso.RigaDescrittiva);
        EXPECT_EQ(rimborso.CodiceValore, "ART2");
        EXPECT_DOUBLE_EQ(rimborso.Quantita, 1);
        EXPECT_DOUBLE_EQ(rimborso.PrezzoUnitario, 25);
        EXPECT_DOUBLE_EQ(rimborso.PrezzoTotale, 25);
        EXPECT_DOUBLE_EQ(rimborso.Sconto1, 0);
        EXPECT_EQ(rimborso.UnitaMisura, "");
        EXPECT_DOUBLE_EQ(rimborso.AliquotaIVA, 22);
        // 10 for the pipe and 25 for the reimbursement.
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 35);
        EXPECT_EQ(d->Righe.size(), QString(senzaDescrittive) == "1" ? 2 : 3);
        EXPECT_TRUE(FileCoerente(*d));
    }
}

TEST_F(ComposizioneFTETest, RigheSoggetteARitenuta)
{
    Cliente("PR", {{"TIPOPERSONA_RITACC", "RT01"}});
    // The invoice gathers one row of each kind, so that the marked and the unmarked ones can be
    // told apart in a single file.
    Fattura(1, {{"CODICECLIENTE", "PR"}, {"RITACC", 20.4}, {"PERCRITACC", 20}, {"CAUSALEPAG_RITACC", "A"},
                   {"PERCSCONTO", 2}, {"SPESEBANCARIE", 2}, {"ARTICOLO15A", 16}, {"NOTE", "Parcella marzo"}});
    Riga(1, 1, "Consulenza", 100, 22);
    const auto d = Componi(1);
    EXPECT_TRUE(FileCoerente(*d));
    // The rows of the service, its discount and its charges; not the
    // article-15 amount nor the note.
    EXPECT_EQ(RigheConRitenuta(d->XML()),
        (QStringList{"Consulenza", "SCONTO INCONDIZIONATO 2,00 PERCENTO", "Spese di incasso"}));
    // Rows 0 to 2 are the three marked ones. What follows is in the file but must not carry the
    // mark.
    EXPECT_EQ(Descrizioni(*d).mid(3), (QStringList{"Spese anticipate art. 15", "Parcella marzo"}));

    // An invoice without withholding to the fixture's ordinary customer: no row may be marked.
    Fattura(2, {{"NOTE", "Parcella marzo"}});
    Riga(2, 1, "Consulenza", 100, 22);
    EXPECT_EQ(RigheConRitenuta(Componi(2)->XML()), QStringList());
}

TEST_F(ComposizioneFTETest, LetteraDIntentoSulleRigheESullaTestata)
{
    // The customer's own number and date of the letter fill VSNR and VSDATA in the text below; the
    // protocol of the tax office comes from the invoice instead.
    Cliente("LI", {{"NUMPROTLETTESIVA", "12"}, {"DATALETTESIVA", QDate(2024, 1, 20)}});
    // The template goes into the MEMO column, so it is inserted directly and not through Imposta.
    // The doubled apostrophe is SQL's way of writing one inside a literal.
    Scrivi("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'TestoEsenzione', "
           "'Vs. lettera d''intento n. VSNR del VSDATA, prot. NRPROTAGEN del DATAPROTAGEN')");
    Fattura(1, {{"CODICECLIENTE", "LI"}, {"PROTOCOLLOESAGENZIAENTRATE", "24012012345678-000001"},
                   {"DATAPROTESAGENZIAENTRATE", QDate(2024, 1, 22)}, {"SPESETRASPORTO", 15}});
    Riga(1, 1, "Macchina esportatore abituale", 1000, 41);
    // The option combines two independent switches: "1" drops the wording of the header, "2" the
    // references on the rows, "3" both, and an empty value keeps both.
    const struct {
        const char* opzione;
        bool riferimentoRighe;
        bool dicitura;
    } casi[] = {{"", true, true}, {"1", true, false}, {"2", false, true}, {"3", false, false}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.opzione);
        Imposta("FTE_OpzLetteraIntento", caso.opzione);
        const auto d = Componi(1);
        for (const TFTE_Riga& riga : d->Righe) { // the article and the transport charge
            EXPECT_EQ(riga.ProtocolloLetteraIntento.isEmpty(), !caso.riferimentoRighe);
            EXPECT_EQ(riga.DataLetteraIntento.isValid(), caso.riferimentoRighe);
        }
        EXPECT_EQ(d->DicituraLetteraIntento,
            caso.dicitura ? "Vs. lettera d'intento n. 12 del 20/01/2024, prot. 24012012345678-000001 del 22/01/2024" : "");
        EXPECT_EQ(d->DatiRiepilogo[0].RiferimentoNormativo, "Non imponibile art. 8 c.1 lett. c) DPR 633/72");
        // The transport charge of 15 joins the exempt summary of the goods, 1000 + 15, and shares
        // its legal reference.
        EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 1015);
        EXPECT_TRUE(FileCoerente(*d));
    }
    // With "0" the reference is the short description of the VAT code instead of the extended one
    // checked above.
    Imposta("FTE_TipoDecodificaIVA", "0");
    EXPECT_EQ(Componi(1)->DatiRiepilogo[0].RiferimentoNormativo, "NI art.8 c.1 c");
}

// Delivery notes and the customer's orders behind the rows: an order row of
// its own, or the order found through the delivery note's matching row.
class RiferimentiFTETest : public ComposizioneFTETest {
protected:
    void SetUp() override
    {
        ComposizioneFTETest::SetUp();
        Inserisci("DDT", {{"ID", 70}, {"DATADOCUMENTO", QDate(2024, 3, 1)}, {"NDOCUMENTO", "D15"}});
        Inserisci("ORDC", {{"ID", 80}, {"DATAORDINECLI", QDate(2024, 2, 20)}, {"NUMEROORDINECLI", "PO-7"}});
        Inserisci("ORDC", {{"ID", 81}, {"DATAORDINECLI", QDate(2024, 2, 22)}, {"NUMEROORDINECLI", "PO-9"}});
        // RIFIDDOC leads from the movement to the order: 90 to order 80, "PO-7", and 91 to order
        // 81, "PO-9". Rows refer to the movement, not to the order itself.
        Inserisci("MOVORD", {{"ID", 90}, {"RIFIDDOC", 80}});
        Inserisci("MOVORD", {{"ID", 91}, {"RIFIDDOC", 81}});
        Inserisci("RIGHEORDC", {{"CODICEDOCUMENTO", 81}, {"NRIGA", 1}, {"CODICEARTICOLO", "ART2"}, {"DESCRIZIONE", "Raccordo"},
                                   {"PREZZOUNITARIO", 40}});
        // This row has the article, description and price of the invoice's second row, and it
        // alone knows movement 91. Changing one side without the other can break the match that
        // leads to "PO-9".
        Inserisci("RIGHEDDT", {{"CODICEDOCUMENTO", 70}, {"NRIGA", 1}, {"CODICEARTICOLO", "ART2"}, {"DESCRIZIONE", "Raccordo"},
                                  {"PREZZOUNITARIO", 40}, {"RIFMOVORD", 91}});
        Fattura(1);
        // The three rows cover the three situations: the first has a movement of its own, the
        // second just the delivery note, and the third neither.
        Riga(1, 1, "Tubo", 100, 22, {{"RIFDDT", 70}, {"RIFMOVORD", 90}});
        Riga(1, 2, "Raccordo", 40, 22, {{"RIFDDT", 70}});
        Riga(1, 3, "Valvola", 60, 22);
    }
};

TEST_F(RiferimentiFTETest, DDTEOrdiniDelleRighe)
{
    // References to orders are off unless enabled. The second setting also copies the order's
    // number into the CIG field, which is why "PO-7" appears twice below.
    Imposta("FTE_AbilitaExpRifOrd", "1");
    Imposta("FTE_AbilitaExpRifOrdCIG", "1");
    const auto d = Componi(1);
    ASSERT_EQ(d->DatiDDT.size(), 1);
    EXPECT_EQ(d->DatiDDT[0].IdDocumento, "D15");
    // Two rows of the same delivery note give one entry that lists both row numbers; row 3 has no
    // delivery note and is missing from it.
    EXPECT_EQ(d->DatiDDT[0].RiferimentoNumeroLinea, (QList<int>{1, 2}));
    ASSERT_EQ(d->DatiOrdineAcquisto.size(), 2);
    EXPECT_EQ(d->DatiOrdineAcquisto[0].IdDocumento, "PO-7");
    EXPECT_EQ(d->DatiOrdineAcquisto[0].CodiceCIG, "PO-7");
    EXPECT_EQ(d->DatiOrdineAcquisto[1].IdDocumento, "PO-9");
    EXPECT_EQ(d->DatiOrdineAcquisto[1].Data, QDate(2024, 2, 22));
    // Row 2 reaches its order through the delivery note, and the entry still names the invoice's
    // row.
    EXPECT_EQ(d->DatiOrdineAcquisto[1].RiferimentoNumeroLinea, QList<int>{2});
    EXPECT_TRUE(FileCoerente(*d));

    // The two switches work in opposite directions: delivery notes are given unless disabled,
    // orders are left out unless enabled. The CIG setting is still on, but brings no order back by
    // itself.
    Imposta("FTE_DisabilitaExpRifDDT", "1");
    Imposta("FTE_AbilitaExpRifOrd", "0");
    const auto senza = Componi(1);
    EXPECT_TRUE(senza->DatiDDT.isEmpty());
    EXPECT_TRUE(senza->DatiOrdineAcquisto.isEmpty());
}

TEST_F(RiferimentiFTETest, NotaDiCreditoCollegataAllaFattura)
{
    Imposta("FTE_AbilitaExpRifOrd", "1");
    Imposta("FTE_AbilitaExpRifFatt", "1");
    // The bank details sit on the customer because a credit note pays the customer, not the
    // company.
    Cliente("CN", {{"CODICEIBAN", "IT60X0542811101000000123456"}, {"DESCRIZIONEBANCA", "Banca del Cliente"}});
    Fattura(2, {{"TIPODOCUMENTO", "NC"}, {"IDFATTURARIF", 1}, {"CODICECLIENTE", "CN"}});
    // The row names a delivery note and such references are not disabled here, yet a credit note
    // must not list it. The code "ART2" matches the linked invoice's second row, through which the
    // order is found.
    Riga(2, 1, "Raccordo", 40, 22, {{"RIFDDT", 70}, {"CODICEARTICOLO", "ART2"}});
    Inserisci("PAGAMENT", {{"CODICE", 3}, {"DESCRIZIONE", "Bonifico vista fattura"}, {"CONDIZIONIPAGAMENTO", "TP02"},
                              {"MODALITAPAGAMENTO", "MP05"}});
    // The instalment is tied to the credit note by date, number, line and customer; there is no id
    // between the two tables. 48.80 is 40 plus 22%.
    Inserisci("SCADCLI", {{"CODICEINTERNO", 1}, {"DATADOCUMENTO", QDate(2024, 3, 15)}, {"NUMERODOCUMENTO", "2"},
                             {"LINEADOCUMENTO", "V1"}, {"CODICEPERSONA", "CN"}, {"CODICEPAGAMENTO", 3},
                             {"DATASCADENZA", QDate(2024, 3, 15)}, {"IMPORTORATA", 48.8}});
    const auto d = Componi(2);
    EXPECT_EQ(d->TipoDocumento, 4);
    EXPECT_TRUE(d->DatiDDT.isEmpty());
    ASSERT_EQ(d->DatiFattureCollegate.size(), 1);
    EXPECT_EQ(d->DatiFattureCollegate[0].IdDocumento, "1");
    EXPECT_EQ(d->DatiFattureCollegate[0].Data, QDate(2024, 3, 15));
    // The order comes from the linked invoice's row and its delivery note.
    ASSERT_EQ(d->DatiOrdineAcquisto.size(), 1);
    EXPECT_EQ(d->DatiOrdineAcquisto[0].IdDocumento, "PO-9");
    ASSERT_EQ(d->DatiPagamento.size(), 1);
    EXPECT_EQ(d->DatiPagamento[0].IBAN, "IT60X0542811101000000123456");
    EXPECT_EQ(d->DatiPagamento[0].IstitutoFinanziario, "Banca del Cliente");
    EXPECT_DOUBLE_EQ(d->ImportoTotaleDocumento, 48.8);
    EXPECT_TRUE(FileCoerente(*d));
    // Kind 4 of the document must be written as TD04, the code of a credit note.
    EXPECT_NE(d->XML().indexOf("<TipoDocumento>TD04</TipoDocumento>"), -1);
}

TEST_F(ComposizioneFTETest, PagamentiDalleScadenzeDelCliente)
{
    Inserisci("BANCHE", {{"CODICE", 5}, {"DESCRIZIONE", "Banca Nostra"}, {"IBAN", "IT02L1234512345123456789012"}});
    Inserisci("PAGAMENT", {{"CODICE", 1}, {"DESCRIZIONE", "Bonifico 30/60"}, {"CONDIZIONIPAGAMENTO", "TP01"},
                              {"MODALITAPAGAMENTO", "MP05"}});
    Inserisci("PAGAMENT", {{"CODICE", 2}, {"DESCRIZIONE", "Rimessa diretta"}, {"CONDIZIONIPAGAMENTO", "TP02"},
                              {"MODALITAPAGAMENTO", "MP01"}});
    Cliente("ALTRO", {});
    Fattura(1);
    Riga(1, 1, "Impianto", 1000, 22);
    // Date, number and bank are the same for all instalments, so what decides whether one is taken
    // is its line, customer or payment code.
    auto rata = [this](int codice, const QString& linea, const QString& cliente, const QDate& scadenza, double importo,
                    int pagamento, const QVariant& modalita) {
        Inserisci("SCADCLI", {{"CODICEINTERNO", codice}, {"DATADOCUMENTO", QDate(2024, 3, 15)}, {"NUMERODOCUMENTO", "1"},
                                 {"LINEADOCUMENTO", linea}, {"CODICEPERSONA", cliente}, {"CODICEPAGAMENTO", pagamento},
                                 {"DATASCADENZA", scadenza}, {"IMPORTORATA", importo}, {"CODICENSBANCA", 5},
                                 {"MODALITAPAGAMENTO", modalita}});
    };
    // The instalment due in May is stored before the one due in April, so the order checked below
    // has to come from the due dates.
    rata(1, "V1", "C1", QDate(2024, 5, 31), 610, 1, QVariant());
    rata(2, "NO LINEA", "C1", QDate(2024, 4, 30), 610, 1, QVariant());
    rata(3, "V1", "ALTRO", QDate(2024, 4, 15), 999, 1, QVariant()); // another customer's invoice 1
    rata(4, "V1", "C1", QDate(2024, 6, 30), 0.01, 99, QVariant());   // a payment code that does not exist
    const auto d = Componi(1);
    // Two of the four instalments remain: the other customer's and the one with the unknown
    // payment code are left out.
    ASSERT_EQ(d->DatiPagamento.size(), 2);
    // The earliest is the one stored under "NO LINEA", which counts for an invoice of line V1 as
    // well.
    EXPECT_EQ(d->DatiPagamento[0].DataScadenzaPagamento, QDate(2024, 4, 30));
    EXPECT_EQ(d->DatiPagamento[0].CondizioniPagamento, 1);
    EXPECT_EQ(d->DatiPagamento[0].ModalitaPagamento, 5);
    EXPECT_DOUBLE_EQ(d->DatiPagamento[0].ImportoPagamento, 610);
    EXPECT_EQ(d->DatiPagamento[0].IBAN, "IT02L1234512345123456789012");
    EXPECT_EQ(d->DatiPagamento[0].IstitutoFinanziario, "Banca Nostra");
    // The description is made of the payment code and its text: 1 and "Bonifico 30/60".
    EXPECT_EQ(d->DatiPagamento[0].DescrizionePagamento, "1 Bonifico 30/60");
    EXPECT_TRUE(FileCoerente(*d));

    // An instalment's own method wins over its terms'; only transfers carry the bank.
    Scrivi("UPDATE SCADCLI SET MODALITAPAGAMENTO='MP01' WHERE CODICEINTERNO=2");
    const auto contanti = Componi(1);
    // Instalment 2 is due first and so stands at index 0. Its MP01 replaces the MP05 of the terms,
    // and without a transfer the IBAN is gone although the bank is still set.
    EXPECT_EQ(contanti->DatiPagamento[0].ModalitaPagamento, 1);
    EXPECT_TRUE(contanti->DatiPagamento[0].IBAN.isEmpty());
}

// The recipient code goes out as stored: without one the buyer is reached
// by its mail or reserved area, a code the schema would refuse stops the
// composition instead of becoming "0000000".
TEST_F(ComposizioneFTETest, CodiceDestinatarioComeRegistrato)
{
    // A missing code gives "0000000" to an Italian buyer and "XXXXXXX" to a French one. The
    // refused codes have small letters, a hyphen, five characters or a leading space, so a stored
    // code is neither trimmed nor put in capitals.
    const struct {
        QVariant codice;
        const char* paese;
        const char* nelFile; // empty: refused
    } casi[] = {
        {"ABC1234", "IT", "ABC1234"}, {"UFXYZ1", "IT", "UFXYZ1"}, {QVariant(), "IT", "0000000"},
        {QVariant(), "FR", "XXXXXXX"}, {"ab-1", "IT", ""}, {"abc1234", "IT", ""}, {"ABC-123", "IT", ""},
        {"ABC12", "IT", ""}, {" ABC123", "IT", ""},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.codice.toString().toStdString());
        const QString cliente = QString("S%1").arg(++id);
        Cliente(cliente, {{"SDI_PERFATTURAELETTRONICA", caso.codice}, {"CODICEPAESE", caso.paese}});
        Fattura(id, {{"CODICECLIENTE", cliente}});
        Riga(id, 1, "Tubo", 10, 22);
        if (QString(caso.nelFile).isEmpty()) {
            // The number is filled in first; the code and the customer then go in together, so
            // text from the code cannot be taken for a place to fill. The customer's code appears
            // twice, the second time inside the name given by the fixture.
            EXPECT_EQ(AvvisoComposizione([&] { Componi(id); }),
                QString("Documento FT %1 del 15/03/2024: il codice destinatario (SDI_PERFATTURAELETTRONICA) \"%2\" del "
                        "cliente %3 \"Cliente %3 S.p.A.\" non è valido: servono 6 o 7 lettere maiuscole o cifre")
                    .arg(id)
                    .arg(caso.codice.toString(), cliente));
            continue;
        }
        const auto d = Componi(id);
        const QByteArray xml = d->XML();
        // The element is searched in the XML itself, because the value for a missing code has to
        // be right in the file.
        EXPECT_TRUE(xml.contains("<CodiceDestinatario>" + QByteArray(caso.nelFile) + "</CodiceDestinatario>"));
        EXPECT_TRUE(FileCoerente(*d));
    }
}

// An IBAN the schema would refuse is not left out of the payment: the
// composition names the document and where the IBAN comes from.
TEST_F(ComposizioneFTETest, IBANNonValidoFermaLaComposizione)
{
    // MP05 is a transfer, the method that carries an IBAN; with another one the faulty IBANs might
    // never be looked at.
    Inserisci("PAGAMENT", {{"CODICE", 1}, {"DESCRIZIONE", "Bonifico"}, {"CONDIZIONIPAGAMENTO", "TP02"},
                              {"MODALITAPAGAMENTO", "MP05"}});
    // This customer's IBAN ends in "!" and is used in the last case alone, after the banks have
    // been tried.
    Cliente("CN", {{"CODICEIBAN", "IT60X054281110100000012345!"}, {"DESCRIZIONEBANCA", "Banca del Cliente"}});
    // A null expectation means refusal. The three refused IBANs are too short, have one check
    // digit, or contain hyphens, which are not stripped.
    const struct {
        const char* iban;
        const char* nelFile;
    } banche[] = {
        {"IT02L1234512345123456789012", "IT02L1234512345123456789012"},
        {"IT02L12345", nullptr},
        {"IT2L1234512345123456789012", nullptr},
        {"IT02-L123-4512-3451-2345-67", nullptr},
    };
    int id = 0;
    for (const auto& banca : banche) {
        SCOPED_TRACE(banca.iban);
        // The bank gets the same number as the invoice, and the instalment below points to it, so
        // each pass uses its own IBAN.
        Inserisci("BANCHE", {{"CODICE", ++id}, {"DESCRIZIONE", "Banca Nostra"}, {"IBAN", banca.iban}});
        Fattura(id);
        Riga(id, 1, "Impianto", 100, 22);
        Inserisci("SCADCLI", {{"CODICEINTERNO", id}, {"DATADOCUMENTO", QDate(2024, 3, 15)},
                                 {"NUMERODOCUMENTO", QString::number(id)}, {"LINEADOCUMENTO", "V1"},
                                 {"CODICEPERSONA", "C1"}, {"CODICEPAGAMENTO", 1}, {"DATASCADENZA", QDate(2024, 4, 30)},
                                 {"IMPORTORATA", 122}, {"CODICENSBANCA", id}});
        if (!banca.nelFile) {
            // The first value fills two places, the document and the bank, because both are
            // numbered by the same counter.
            EXPECT_EQ(AvvisoComposizione([&] { Componi(id); }),
                QString("Documento FT %1 del 15/03/2024: l'IBAN \"%2\" della banca %1 \"Banca Nostra\" (IBAN) non è valido")
                    .arg(id)
                    .arg(banca.iban));
            continue;
        }
        const auto d = Componi(id);
        EXPECT_TRUE(d->XML().contains("<IBAN>" + QByteArray(banca.nelFile) + "</IBAN>"));
        EXPECT_TRUE(FileCoerente(*d));
    }
    // A credit note carries the customer's own IBAN.
    Fattura(++id, {{"TIPODOCUMENTO", "NC"}, {"CODICECLIENTE", "CN"}});
    Riga(id, 1, "Reso", 10, 22);
    // No bank of the company is given for this instalment, so the IBAN refused can be just the
    // customer's, and the message names CODICEIBAN as its source.
    Inserisci("SCADCLI", {{"CODICEINTERNO", id}, {"DATADOCUMENTO", QDate(2024, 3, 15)},
                             {"NUMERODOCUMENTO", QString::number(id)}, {"LINEADOCUMENTO", "V1"}, {"CODICEPERSONA", "CN"},
                             {"CODICEPAGAMENTO", 1}, {"DATASCADENZA", QDate(2024, 3, 15)}, {"IMPORTORATA", 12.2}});
    EXPECT_EQ(AvvisoComposizione([&] { Componi(id); }),
        QString("Documento NC %1 del 15/03/2024: l'IBAN \"IT60X054281110100000012345!\" del cliente CN "
                "\"Cliente CN S.p.A.\" (CODICEIBAN) non è valido")
            .arg(id));
}

TEST_F(ComposizioneFTETest, RigheDiUnaSessioneDiStampa)
{
    Fattura(1);
    // This row must not appear in the result: with a print session the rows come from ST_FT_R and
    // replace those of the invoice.
    Riga(1, 1, "Riga della fattura", 100, 22);
    auto riga = [this](int pagina, int nRiga, const QString& descrizione, double prezzo) {
        // Two pieces less 10% make 1.8 times the price, so the stored amount agrees with quantity,
        // price and discount.
        Inserisci("ST_FT_R", {{"CODICESESSIONE", 44}, {"NPAGINA", pagina}, {"NRIGA", nRiga}, {"CODICEFATTURA", 1},
                                 {"CODICEARTICOLO", "S" + QString::number(nRiga)}, {"DESCRIZIONE", descrizione},
                                 {"QUANTITA", 2}, {"PREZZOUNITARIO", prezzo}, {"SCONTO", 10}, {"IMPORTO", prezzo * 1.8},
                                 {"CODIVA", 10}});
    };
    // Page 2 is stored first, so the expected order proves that rows are sorted by page before row
    // number.
    riga(2, 1, "Seconda pagina", 50);
    riga(1, 2, "Prima pagina", 20);
    riga(1, 3, "Titolo", 0);
    // The second argument is the session; the fixture's Componi passes an empty one and so cannot
    // be used here.
    const auto d = TDocumentiFTE(Doc()).ComponiFatturaElettronica("1", "44");
    EXPECT_EQ(Descrizioni(*d), (QStringList{"Prima pagina", "Titolo", "Seconda pagina"}));
    EXPECT_EQ(d->Righe[1].CodiceValore, "S3"); // a session's description row keeps its code
    EXPECT_DOUBLE_EQ(d->Righe[1].Sconto1, 10);
    // 20 and 50 times 1.8 give 36 and 90, together 126. The 100 of the invoice's own row is not in
    // it.
    EXPECT_DOUBLE_EQ(d->DatiRiepilogo[0].ImponibileImporto, 126);
    EXPECT_TRUE(FileCoerente(*d));
}

TEST_F(ComposizioneFTETest, FatturaInesistenteEIdentificativoNonValido)
{
    // An id that finds nothing is no error: the composition returns a document with default values
    // and no rows, so a caller cannot rely on an exception to notice it.
    const auto d = Componi(404);
    EXPECT_EQ(d->TipoDocumento, 1);
    EXPECT_TRUE(d->Righe.isEmpty());
    EXPECT_EQ(d->Cessionario.CAP, "00000");
    // The text is taken as a whole for the id. It is not a number, so the database's error comes
    // through instead of an empty document like the one above.
    EXPECT_THROW(TDocumentiFTE(Doc()).ComponiFatturaElettronica("1 OR 1=1", {}), DbError);
}

} // namespace
