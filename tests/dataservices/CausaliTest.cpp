/*
 * Checks how an accounting causal is read from its table and turned into entry lines, and how
 * those lines are balanced. The fixture fills a small chart, a VAT code, customers and a supplier;
 * most tests then build a TCausale in memory, pass it with a total and a taxable amount to the
 * module, and compare the resulting lines as text made by CausaliRighe. GeneraPNotaMovCausale
 * replaces the list it is given, while AggiungiMovimentiCausale appends to it. CalcolaQuadratura
 * takes such a list and gives the difference between the sides, and OttieniMovimentiPNota reads
 * stored lines back into the same form.
 */
#include <gtest/gtest.h>

#include "dataservices/ContabSessione.h"

namespace {

// A small chart, the 22 % VAT code with 40 % non-deductible, two customers
// and a supplier.
class CausaliTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // The gaps are deliberate: C2 has no account and C3 no usual counter-account, and the line
        // tests use them for those cases. Account 99999999999 and VAT code 4, used further down,
        // are left out of the chart and of CODIVA so that they are not found.
        for (const char* row : {
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Crediti v/clienti')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('07001000005', 3, 'Ricavi vendite')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02005000001', 3, 'IVA a debito')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('05001000002', 3, 'Fornitori')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('06001000001', 3, 'Acquisti')",
                 "INSERT INTO CODIVA (CODICE, ALIQUOTA, PERCINDETRAIBILITA, DESCRIZIONERIDOTTA)"
                 " VALUES (22, 22, 40, 'IVA 22%')",
                 "INSERT INTO CLIENTI (CODICE, CONTO, CONTROPARTITAABITUALE) VALUES ('C1', '04001000001', '07001000005')",
                 "INSERT INTO CLIENTI (CODICE, CONTO, CONTROPARTITAABITUALE) VALUES ('C2', NULL, '07001000005')",
                 "INSERT INTO CLIENTI (CODICE, CONTO, CONTROPARTITAABITUALE) VALUES ('C3', '04001000001', NULL)",
                 "INSERT INTO FORNITO (CODICE, CONTO, CONTROPARTITAABITUALE) VALUES ('F1', '05001000002', '06001000001')",
             })
            CompanyExec(row);
    }

    // A causal with one VAT slot (kind 5) on the VAT account.
    static TCausale Vendita()
    {
        TCausale causale;
        causale.Codice = "10";
        // CliFor says whose code is passed: 0 a customer, 1 a supplier, 2 neither. DaCliFor is the
        // side of that party's own line; the counter-account line takes the opposite one.
        causale.CliFor = 0;
        causale.DaCliFor = "D";
        causale.IvaAutomazioni = "22";
        causale.Conti[0] = {"02005000001", "A", 5};
        return causale;
    }
};

// One line as "account side amount", VAT lines as "iva:code account side
// taxable/tax".
QStringList CausaliRighe(const TMovimenti& movimenti)
{
    QStringList righe;
    for (const TPNotaMov& riga : movimenti) {
        // The VAT code alone decides the form of the text. A VAT line's ImportoTotale is not
        // shown, so a test that cares about it must check it separately. Four decimals keep half
        // cents and thousandths visible.
        if (riga.CodiceIva.isEmpty())
            righe << QString("%1 %2 %3").arg(riga.Conto, riga.DareAvere).arg(riga.ImportoTotale, 0, 'f', 4);
        else
            righe << QString("iva:%1 %2 %3 %4/%5")
                         .arg(riga.CodiceIva, riga.Conto, riga.DareAvere)
                         .arg(riga.Imponibile, 0, 'f', 4)
                         .arg(riga.Imposta, 0, 'f', 4);
    }
    return righe;
}

TEST_F(CausaliTest, DecodificaCausaleReadsEveryColumnAndResetsOnMisses)
{
    // Columns numbered 1 to 7 end up in Conti[0] to Conti[6]. Slots 1 and 7 are filled and those
    // between are left null, so a shift by one would show. NUMEROFATTURA and MOVIMENTACPARTITA
    // both hold 2: the first is a flag and becomes false, the second is a mode and stays 2.
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, DESCRIZIONESINTETICA, TIPOMOVIMENTO, TIPOREGISTROIVA,"
                " NREGISTROIVA, NUMEROPROTOCOLLO, DIVISA, CODICEPAGAMENTO, DATADOCUMENTO, NUMERODOCUMENTO,"
                " NUMEROFATTURA, CLIENTE, FORNITORE, DESCRIZIONEAGGIUNTIVA, CONTROLLOIMPORTI, IMPONIBILE,"
                " CLIFORMOVPRINCIPALE, AUTOCOMPDESCRSINT, AUTOCOMPNUMDOC, AUTOCOMPDATADOC, AUTOCOMPSEPNUMDATA,"
                " IVAAUTOMAZIONI, DACLIFOR, PULSANTESCADENZARIO, MOVIMENTACPARTITA, CONTO1, DA1, TIPOIMPORTO1,"
                " CONTO7, DA7, TIPOIMPORTO7) VALUES (10, 'Fattura di vendita', 'FV', 3, 'VE', 1, 1, 0, 1, 1, 1,"
                " 2, 0, 1, 1, 1, 1, 1, 1, 0, 1, '/', '22', 'A', 'S', 2, '07001000005', 'A', 3, '02005000001',"
                " 'A', 5)");
    TCausale causale;
    ASSERT_TRUE(module->DecodificaCausale("10", causale));
    EXPECT_EQ(causale.Codice, "10");
    EXPECT_EQ(causale.Descrizione, "Fattura di vendita");
    EXPECT_EQ(causale.DescrizioneSintetica, "FV");
    EXPECT_EQ(causale.TipoMovimento, 3);
    EXPECT_EQ(causale.TipoRegistroIva, "VE");
    EXPECT_EQ(causale.NRegistroIva, 1);
    EXPECT_TRUE(causale.NumeroProtocollo);
    EXPECT_FALSE(causale.Divisa);
    EXPECT_TRUE(causale.CodicePagamento && causale.DataDocumento && causale.NumeroDocumento);
    EXPECT_FALSE(causale.NumeroFattura); // 2 is not 1
    EXPECT_EQ(causale.CliFor, 1);         // a supplier causal: CLIENTE is not 1
    EXPECT_TRUE(causale.DescrizioneAggiuntiva && causale.ControlloImporti && causale.Imponibile);
    EXPECT_TRUE(causale.CliForMovPrincipale && causale.AutoCompDescrSint && causale.AutoCompDataDoc);
    EXPECT_FALSE(causale.AutoCompNumDoc);
    EXPECT_EQ(causale.AutoCompSepNumData, "/");
    EXPECT_EQ(causale.IvaAutomazioni, "22");
    EXPECT_EQ(causale.DaCliFor, "A");
    EXPECT_EQ(causale.PulsanteScadenzario, "S");
    EXPECT_EQ(causale.MovimentaCPartita, 2);
    EXPECT_EQ(causale.Conti[0].Conto, "07001000005");
    EXPECT_EQ(causale.Conti[0].Da, "A");
    EXPECT_EQ(causale.Conti[0].TipoImporto, 3);
    EXPECT_TRUE(causale.Conti[3].Conto.isEmpty());
    EXPECT_EQ(causale.Conti[6].TipoImporto, 5);

    // The causal still holds row 10 from above, so the checks show that a miss clears it instead
    // of leaving old values behind. The last code begins with a valid number but must count as a
    // miss, not as row 10.
    for (const char* codice : {"11", "", "10 OR 1=1"}) {
        SCOPED_TRACE(codice);
        EXPECT_FALSE(module->DecodificaCausale(codice, causale));
        EXPECT_TRUE(causale.Codice.isEmpty());
        EXPECT_EQ(causale.CliFor, 2);
        EXPECT_TRUE(causale.Conti[0].Conto.isEmpty());
    }
}

TEST_F(CausaliTest, EachAmountKindGivesItsLine)
{
    // 22 % on 100.005 is 22.0011, rounded to 22.00; 40 % of it is not
    // deductible: 8.8, and 13.2 is.
    const struct {
        // With total 122.01 and taxable 100.005, kind 3 gives the taxable amount, 6 the total and
        // 11 their difference, 22.005, which is not the computed tax of 22.00. Kind 10 adds the
        // non-deductible part to the taxable amount, 100.005 + 8.8 = 108.805; 7 and 8 each take
        // half of that, 54.4025; 9 is the deductible 13.2. Without a VAT code the kinds that
        // depend on the rate fall to zero, but their line stays.
        int kind;
        const char* withVat;    // IvaAutomazioni "22"
        const char* withoutVat; // IvaAutomazioni empty
    } cases[] = {
        {0, "", ""},
        {1, "07001000005 D 0.0000", "07001000005 D 0.0000"},
        {2, "iva:22 07001000005 D 0.0000/0.0000", "07001000005 D 0.0000"},
        {3, "07001000005 D 100.0050", "07001000005 D 100.0050"},
        {4, "iva:22 07001000005 D 0.0000/0.0000", "07001000005 D 0.0000"},
        {5, "iva:22 07001000005 D 100.0050/22.0000", "07001000005 D 0.0000"},
        {6, "07001000005 D 122.0100", "07001000005 D 122.0100"},
        {7, "07001000005 D 54.4025", "07001000005 D 0.0000"},
        {8, "07001000005 D 54.4025", "07001000005 D 0.0000"},
        {9, "07001000005 D 13.2000", "07001000005 D 0.0000"},
        {10, "07001000005 D 108.8050", "07001000005 D 0.0000"},
        {11, "07001000005 D 22.0050", "07001000005 D 22.0050"},
        {12, "", ""},
    };
    for (const auto& c : cases) {
        for (const bool vat : {true, false}) {
            SCOPED_TRACE(QString("kind %1 %2").arg(c.kind).arg(vat ? "with VAT" : "without VAT").toStdString());
            TCausale causale;
            causale.Codice = "20";
            causale.IvaAutomazioni = vat ? "22" : "";
            // "7 1 5" must come out as 07001000005: the parts are padded to two, three and six
            // digits. The slots before this one are empty and must give no line.
            causale.Conti[2] = {"7 1 5", "D", int16_t(c.kind)}; // typed loosely: normalised
            // The list starts with a blank line, so a call that appended instead of replacing
            // would show up, also for kinds 0 and 12, which leave the list empty.
            TMovimenti movimenti {TPNotaMov {}};
            module->GeneraPNotaMovCausale(causale, "C1", 122.01, 100.005, movimenti);
            const QString expected = vat ? c.withVat : c.withoutVat;
            EXPECT_EQ(CausaliRighe(movimenti).join(';'), expected);
            if (movimenti.isEmpty())
                continue;
            // An account line has the account's description, a VAT line never.
            const TPNotaMov& riga = movimenti[0];
            // The kind decides here, not the VAT code: kinds 2, 4 and 5 leave the account's
            // description empty even when the causal has no VAT code and the line reads like a
            // plain account line.
            const bool vatKind = c.kind == 2 || c.kind == 4 || c.kind == 5;
            EXPECT_EQ(riga.DescrizioneConto, vatKind ? "" : "Ricavi vendite");
            if (!riga.CodiceIva.isEmpty()) {
                EXPECT_EQ(riga.DescrizioneIva, "IVA 22%");
                EXPECT_EQ(riga.Aliquota, 22);
            }
        }
    }
}

TEST_F(CausaliTest, TheCustomerAndCounterAccountLinesFollowTheCausalsMode)
{
    const QString iva = "iva:22 02005000001 A 100.0000/22.0000";
    const QString ivaFornitore = "iva:22 02005000001 D 100.0000/22.0000";
    const struct {
        const char* mode;
        uint8_t cliFor;
        const char* code;
        // When set, the party's line opens the list, ahead of the lines from the slots; otherwise
        // it follows them, unless counter-account mode 2 brings it forward.
        bool principal;
        // Mode 1 adds the usual counter-account with the taxable amount after the principal line
        // (D 122, A 100, and VAT makes up the 22). Mode 2 puts it first with the full total of
        // 122, before the party's line. Mode 0 adds none.
        int16_t counterAccount;
        // A party that is not found, not named or not wanted leaves only the slot lines. One that
        // is found but has no account still gets its line, with an empty account, after the VAT
        // line and without a counter-account line.
        QStringList lines;
    } cases[] = {
        {"principal line", 0, "C1", true, 1,
            {"04001000001 D 122.0000", "07001000005 A 100.0000", iva}},
        {"counter-account mode", 0, "C1", false, 2,
            {"07001000005 A 122.0000", "04001000001 D 122.0000", iva}},
        {"neither", 0, "C1", false, 0, {iva, "04001000001 D 122.0000"}},
        {"customer not found", 0, "XX", true, 1, {iva}},
        {"no customer or supplier", 2, "C1", true, 1, {iva}},
        {"no customer code", 0, "", true, 1, {iva}},
        {"customer without account", 0, "C2", true, 1, {iva, " D 122.0000"}},
        {"no usual counter-account", 0, "C3", false, 1, {iva, "04001000001 D 122.0000"}},
        {"supplier", 1, "F1", true, 1,
            {"05001000002 A 122.0000", "06001000001 D 100.0000", ivaFornitore}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TCausale causale = Vendita();
        causale.CliFor = c.cliFor;
        causale.CliForMovPrincipale = c.principal;
        causale.MovimentaCPartita = c.counterAccount;
        // A purchase mirrors the sale: the supplier in credit, VAT in debit. The counter-account's
        // side is not set here, since it follows from DaCliFor.
        if (c.cliFor == 1) {
            causale.DaCliFor = "A";
            causale.Conti[0].Da = "D";
        }
        TMovimenti movimenti;
        module->GeneraPNotaMovCausale(causale, c.code, 122, 100, movimenti);
        EXPECT_EQ(CausaliRighe(movimenti), c.lines);
    }

    // Without a code the causal counts as not loaded: the filled slot and the valid customer are
    // ignored, and the line already in the list is removed.
    TCausale vuota = Vendita();
    vuota.Codice.clear();
    TMovimenti movimenti {TPNotaMov {}};
    module->GeneraPNotaMovCausale(vuota, "C1", 122, 100, movimenti);
    EXPECT_TRUE(movimenti.isEmpty());

    TCausale principale = Vendita();
    principale.CliForMovPrincipale = true;
    module->GeneraPNotaMovCausale(principale, "C1", 122, 100, movimenti);
    EXPECT_EQ(movimenti[0].DescrizioneConto, "Crediti v/clienti");
}

TEST_F(CausaliTest, TheDifferenceOfTotalAndTaxableIsTheDecimalOne)
{
    const struct {
        // The comparison is exact, so the result must be the double nearest to the decimal
        // difference. Plain subtraction would give 0.19999999999999998 for 0.3 - 0.1. Rounding to
        // cents would be wrong too, as it would turn 22.001 into 22.00. A taxable amount above the
        // total gives a negative result.
        double total, taxable, expected;
    } cases[] = {
        {122.1, 100.08, 22.02}, // 22.019999999999996 in binary
        {0.3, 0.1, 0.2},
        {122.001, 100, 22.001}, // a typed thousandth stays
        {100, 122.1, -22.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " - " << c.taxable);
        TCausale causale;
        causale.Codice = "20";
        causale.Conti[0] = {"07001000005", "A", 11};
        TMovimenti movimenti;
        module->GeneraPNotaMovCausale(causale, "", c.total, c.taxable, movimenti);
        ASSERT_EQ(movimenti.size(), 1);
        EXPECT_EQ(movimenti[0].ImportoTotale, c.expected);
    }
}

TEST_F(CausaliTest, ASaleOnOddCentsSquaresOnceRounded)
{
    TCausale causale = Vendita();
    causale.CliForMovPrincipale = true;
    causale.MovimentaCPartita = 1;
    TMovimenti movimenti;
    // The lines are customer D 122.005, counter-account A 100.005 and VAT A 100.005/22.00, the tax
    // being rounded from 22.0011. The accounts leave 122.005 - 100.005 = 22, which the VAT balance
    // of -22 cancels. The VAT total is taxable plus tax in credit: -(100.005 + 22) = -122.005.
    module->GeneraPNotaMovCausale(causale, "C1", 122.005, 100.005, movimenti);
    TQuadratura quadratura;
    module->CalcolaQuadratura(movimenti, quadratura);
    EXPECT_NEAR(quadratura.SaldoConti, 22.0, 1e-9);
    EXPECT_DOUBLE_EQ(quadratura.SaldoIva, -22.0);
    EXPECT_EQ(quadratura.Differenza, 0.0);
    EXPECT_EQ(quadratura.Segno, "");
    EXPECT_NEAR(quadratura.TotaleRigheIva, -122.005, 1e-9);
}

TEST_F(CausaliTest, CalcolaQuadraturaNamesTheSideTheDifferenceIsMissingOn)
{
    // Debit amounts count as positive and all others as negative, so the difference is positive
    // when credit falls short.
    auto conto = [](const char* lato, double importo) {
        TPNotaMov riga;
        riga.Conto = "04001000001";
        riga.DareAvere = lato;
        riga.ImportoTotale = importo;
        return riga;
    };
    auto rigaIva = [](const char* conto, const char* lato, double imponibile, double imposta) {
        TPNotaMov riga;
        riga.Conto = conto;
        riga.CodiceIva = "22";
        riga.DareAvere = lato;
        riga.Imponibile = imponibile;
        riga.Imposta = imposta;
        return riga;
    };
    const struct {
        const char* name;
        // A VAT line enters the balance with its tax only, and only if it has an account: 122 -
        // 100 - 22 = 0 with one, 22 without. The taxable part stays out because an account line
        // already carries it.
        TMovimenti lines;
        double difference;
        const char* side;
    } cases[] = {
        {"no lines", {}, 0, ""},
        {"binary dust", {conto("D", 0.1), conto("D", 0.2), conto("A", 0.3)}, 0, ""},
        {"a cent missing in credit", {conto("D", 10.01), conto("A", 10)}, 0.01, "A"},
        {"a cent missing in debit", {conto("D", 10), conto("A", 10.01)}, -0.01, "D"},
        {"VAT line with account", {conto("D", 122), conto("A", 100), rigaIva("02005000001", "A", 100, 22)}, 0, ""},
        {"VAT line without account", {conto("D", 122), conto("A", 100), rigaIva("", "A", 100, 22)}, 22, "A"},
        {"any other side counts as credit", {conto("D", 5), conto("X", 5)}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQuadratura quadratura;
        // An old side is put in beforehand, so a balanced entry has to blank it and cannot merely
        // leave it alone.
        quadratura.Segno = "vecchio";
        module->CalcolaQuadratura(c.lines, quadratura);
        // Around zero this comparison allows practically nothing, so the remainder of 0.1 + 0.2 -
        // 0.3, about 5.6e-17, must have been rounded away.
        EXPECT_DOUBLE_EQ(quadratura.Differenza, c.difference);
        EXPECT_EQ(quadratura.Segno, c.side);
    }
    // TotaleRigheIva counts taxable plus tax of a VAT line even when it has no account, 100 + 22 =
    // 122, while both balances leave that line out.
    TQuadratura soloIva;
    module->CalcolaQuadratura({rigaIva("", "D", 100, 22)}, soloIva);
    EXPECT_EQ(soloIva.TotaleRigheIva, 122);
    EXPECT_EQ(soloIva.SaldoIva, 0);
    EXPECT_EQ(soloIva.SaldoConti, 0);
}

TEST_F(CausaliTest, AggiungiMovimentiCausaleAppendsThePlainAccountLines)
{
    TCausale causale;
    causale.Codice = "30";
    // The third amount, 7.5, goes to this first slot of kind 1; the next slot of the same kind
    // gets 0. Unlike in GeneraPNotaMovCausale, the loosely typed account is not normalised.
    causale.Conti[0] = {"1 2 3", "D", 1}; // kept as stored
    causale.Conti[1] = {"07001000005", "A", 1};
    causale.Conti[2] = {"07001000005", "A", 5}; // a VAT kind: no line
    // An empty account does not drop the slot: the line is still written, with the taxable amount
    // and no account.
    causale.Conti[3] = {"", "A", 3};
    causale.Conti[4] = {"06001000001", "D", 6};
    causale.Conti[5] = {"06001000001", "D", 0}; // kind 0: no line
    TMovimenti movimenti;
    // A line that is already there must survive in first place, since the causal's lines are added
    // after it.
    module->AggiungiMovimento(movimenti);
    movimenti[0].Conto = "prima";
    module->AggiungiMovimentiCausale(movimenti, causale, 122, 100, 7.5);
    EXPECT_EQ(CausaliRighe(movimenti), QStringList({"prima  0.0000", "1 2 3 D 7.5000", "07001000005 A 0.0000",
                                           " A 100.0000", "06001000001 D 122.0000"}));
    EXPECT_EQ(movimenti[0].Conto, "prima");
    // The descriptions are not looked up on this path, so a caller that shows them has to fill
    // them in.
    EXPECT_TRUE(movimenti[1].DescrizioneConto.isEmpty());

    causale.MovimentaCPartita = 1; // the third amount goes nowhere
    TMovimenti altri;
    module->AggiungiMovimentiCausale(altri, causale, 122, 100, 7.5);
    EXPECT_EQ(altri[0].ImportoTotale, 0);
}

TEST_F(CausaliTest, OttieniSegnoContoCParCausaleTakesTheFirstVatSlot)
{
    TCausale causale;
    // Both values are filled beforehand, so that a causal without a VAT slot is seen to blank
    // them.
    QString segno = "x", conto = "y";
    module->OttieniSegnoContoCParCausale(causale, segno, conto);
    EXPECT_EQ(segno, "");
    EXPECT_EQ(conto, "");
    causale.Conti[1] = {"07001000005", "A", 3};
    // The order of the slots decides, not the kind: kind 4 in the fourth slot wins over kind 5 in
    // the sixth, and the kind 3 slot before them is passed over.
    causale.Conti[3] = {"02005000001", "A", 4};
    causale.Conti[5] = {"02005000002", "D", 5};
    module->OttieniSegnoContoCParCausale(causale, segno, conto);
    EXPECT_EQ(segno, "A");
    EXPECT_EQ(conto, "02005000001");
}

TEST_F(CausaliTest, OttieniMovimentiPNotaReadsTheStoredLinesInOrder)
{
    for (const char* row : {
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)"
             " VALUES (5, 3, '99999999999', 'A', 10)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE,"
             " DESCRIZIONESUPPLEMENTARE) VALUES (5, 1, '04001000001', 'D', 122, 'Fattura 1')",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA,"
             " IMPORTOTOTALE) VALUES (5, 2, '02005000001', 'A', 22, 100, 22, 999)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA)"
             " VALUES (5, 4, NULL, 'A', 4, 50, 2)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPORTOTOTALE)"
             " VALUES (5, 5, '07001000005', 'A', 0, 3)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)"
             " VALUES (6, 1, '07001000005', 'A', 1)",
         })
        CompanyExec(row);
    TMovimenti movimenti;
    module->OttieniMovimentiPNota("5", movimenti);
    ASSERT_EQ(movimenti.size(), 5);
    EXPECT_EQ(CausaliRighe(movimenti),
        QStringList({"04001000001 D 122.0000", "iva:22 02005000001 A 100.0000/22.0000", "99999999999 A 10.0000",
            "iva:4  A 50.0000/2.0000", "07001000005 A 3.0000"}));
    EXPECT_EQ(movimenti[0].DescrizioneConto, "Crediti v/clienti");
    EXPECT_EQ(movimenti[0].DescrizioneSupplementare, "Fattura 1");
    EXPECT_EQ(movimenti[1].DescrizioneIva, "IVA 22%");
    EXPECT_EQ(movimenti[1].Aliquota, 22);
    EXPECT_EQ(movimenti[1].ImportoTotale, 0); // a VAT line's total is not read
    EXPECT_EQ(movimenti[2].DescrizioneConto, "CONTO NON RICONOSCIUTO");
    EXPECT_EQ(movimenti[3].DescrizioneIva, "SCONOSCIUTA");
    EXPECT_EQ(movimenti[3].Aliquota, 0);
    EXPECT_EQ(movimenti[4].DescrizioneConto, "Ricavi vendite"); // VAT code 0: an account line

    // The list still holds the five lines of registration 5, so an empty result shows that a miss
    // clears it. The last code must not be taken for 5.
    for (const char* codice : {"7", "", "5 OR 1=1"}) {
        module->OttieniMovimentiPNota(codice, movimenti);
        EXPECT_TRUE(movimenti.isEmpty()) << codice;
    }
}

} // namespace
