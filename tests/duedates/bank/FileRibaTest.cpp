/*
 * Builds RiBa files from fixed sample data and checks the 120-character records position by
 * position, with ValidaFileCBI judging the structure of the whole file. The sample functions
 * return fresh values that a test alters before use, and Righe takes them through the writer:
 * construct, add the instalments, close, read the lines. Records come in a fixed order: index 0 is
 * the header, 1 to 7 are records 14, 20, 30, 40, 50, 51 and 70 of the first instalment, 8 to 14
 * those of the second, and the trailer is last. Refusals arrive as exceptions from AggiungiRata.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ValidatoreCBI.h"
#include "duedates/bank/FileRiba.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Positions as the layout gives them: 1-based, both ends included.
QString Campo(const QString& riga, int da, int a)
{
    // Campo(r, 48, 48) becomes mid(47, 1). On a line that is too short mid returns fewer
    // characters instead of failing, so the comparison shows the missing text.
    return riga.mid(da - 1, a - da + 1);
}

// The values are chosen to meet the rules of the layout: the 5-character SIA code fills its field,
// and both a VAT number and a fiscal code are given so that the choice between them can be seen.
// PosCinRecord14 and SeparatoreDecimali stay at their defaults, which the golden file therefore
// depends on.
TParametriRiba Parametri()
{
    TParametriRiba p;
    p.CodiceSIACliente = "A1B2C";
    p.NomeSupporto = "SUPPORTO01";
    p.RagSocCedente = "Acme Forniture S.p.A.";
    p.IndirizzoCedente = "Via Roma 1";
    p.CapCedente = "35100";
    p.CittaCedente = "Padova";
    p.ProvinciaCedente = "PD";
    p.PICedente = "01234567890";
    p.CFCedente = "RSSMRA80A01G224X";
    p.ProvinciaIntendenza = "PADOVA";
    // The blank inside is deliberate: record 51 carries this as "120AB00000", the blank turned
    // into a zero and the rest filled with zeros on the right.
    p.NumAutorizzIntendenza = "12 AB";
    // A fixed day, not the current one: it is written as 131226 in the header, the trailer and
    // each record 14, so the golden file would stop matching with a moving date.
    p.Oggi = QDate(2026, 12, 13);
    return p;
}

TBanca NsBanca()
{
    TBanca b;
    b.CODICE = 3;
    b.DESCRIZIONE = "Banca Uno";
    b.CODICEBANCAABI = "5428"; // stored without its leading zero
    b.CODICESPORTELLOCAB = "11101";
    b.CODICECIN = "X";
    b.NSNUMCONTOCORRENTE = "000012345678";
    return b;
}

// An instalment that needs correcting on the way: a 4-digit ABI, a 6-character CAB and a note
// broken over two lines. Its account has exactly 12 characters, which lets the CIN test see when
// one is cut.
TRataRiba Prima()
{
    TRataRiba r;
    r.IMPORTORATA = 1234.5;
    r.DATASCADENZA = QDate(2027, 1, 31);
    r.DATADOCUMENTO = QDate(2026, 12, 1);
    r.NUMERODOCUMENTO = "F/12";
    r.NUMERORATA = 1;
    r.CODICEPERSONA = "C01";
    r.CODICEBANCAABI = "3069";
    r.CODICESPORTELLOCAB = "123456";
    r.NCONTOCORRENTE = "CC0000000001";
    r.DESCRIZIONEBANCA = "Intesa Sanpaolo - Filiale di Padova";
    r.NOTE = "riga uno\r\nriga due";
    r.RAGSOC = "Rossi S.r.l.";
    r.INDIRIZZO = "Via Verdi 3";
    r.CAP = "35100";
    r.CITTA = "Padova";
    r.PROVINCIA = "PD";
    r.ID_FISC = "01234567897";
    return r;
}

// The second instalment has an ABI already 5 digits long, an account shorter than its field and no
// note, so the golden file also covers values that are padded or absent.
TRataRiba Seconda()
{
    TRataRiba r;
    r.IMPORTORATA = 100;
    r.DATASCADENZA = QDate(2027, 2, 28);
    r.DATADOCUMENTO = QDate(2026, 12, 2);
    r.NUMERODOCUMENTO = "F/13";
    r.NUMERORATA = 2;
    r.CODICEPERSONA = "C02";
    r.CODICEBANCAABI = "02008";
    r.CODICESPORTELLOCAB = "12100";
    r.NCONTOCORRENTE = "000099";
    r.DESCRIZIONEBANCA = "Unicredit";
    r.RAGSOC = "Bianchi & Figli";
    r.INDIRIZZO = "Corso Italia 100";
    r.CAP = "10100";
    r.CITTA = "Torino";
    r.PROVINCIA = "TO";
    r.ID_FISC = "BNCGNN70B02L219Y";
    return r;
}

// A refused instalment throws out of here and fails the calling test; tests that expect a refusal
// use TFileRiba directly.
QStringList Righe(const TParametriRiba& p, const TBanca& banca, const QList<TRataRiba>& rate)
{
    TFileRiba file(p, banca);
    for (const TRataRiba& rata : rate)
        file.AggiungiRata(rata);
    // The trailer holds the counts and the total, so it can be written only after the last
    // instalment.
    file.Chiudi();
    return file.Righe();
}

TEST(FileRibaTest, TwoInstalmentsGiveTheGoldenFile)
{
    const QStringList righe = Righe(Parametri(), NsBanca(), { Prima(), Seconda() });
    const QByteArray contenuto = ContenutoFileRiba(righe);
    QFile oro(SourceFolder() + "/tests/duedates/golden/RibaDueRate.txt");
    // Opened without QIODevice::Text, so the CR LF line ends are compared byte for byte on every
    // platform.
    ASSERT_TRUE(oro.open(QIODevice::ReadOnly));
    EXPECT_EQ(contenuto, oro.readAll());
    EXPECT_EQ(ValidaFileCBI(contenuto), QStringList());

    // One header, 2 x 7 records and one trailer. It is an ASSERT because the indexes up to 15
    // below would be out of range on a shorter list.
    ASSERT_EQ(righe.size(), 16);
    const QString& ib = righe[0];
    // Blank, "IB", SIA code, ABI padded from 5428 to 05428, then the creation date as ddMMyy: 1 +
    // 2 + 5 + 5 + 6 = 19 characters.
    EXPECT_EQ(Campo(ib, 1, 19), " IBA1B2C05428131226");
    EXPECT_EQ(Campo(ib, 20, 45), "SUPPORTO01          131226");
    const QString& r14 = righe[1];
    // Record type, progressive number 0000001, creation date, six blanks, due date 310127 and the
    // fixed 30000.
    EXPECT_EQ(Campo(r14, 1, 33), " 140000001131226      31012730000");
    EXPECT_EQ(Campo(r14, 34, 47), "0000001234,50-");
    EXPECT_EQ(Campo(r14, 48, 48), "X");
    EXPECT_EQ(Campo(r14, 49, 58), "0542811101");
    EXPECT_EQ(Campo(r14, 71, 80), "0306912345"); // a 4-digit ABI padded, a 6-character CAB cut
    EXPECT_EQ(Campo(r14, 93, 98), "A1B2C4");
    EXPECT_EQ(Campo(r14, 99, 114), "000012345678    ");
    const QString& r50 = righe[5];
    // The line break in the note becomes one blank; a CR or LF left inside would split the record
    // in two.
    EXPECT_EQ(Campo(r50, 11, 90).trimmed(), "FATTURA F/12 DEL 01/12/2026 riga uno riga due");
    EXPECT_EQ(Campo(r50, 101, 116), "01234567890     ");
    const QString& r51 = righe[6];
    EXPECT_EQ(Campo(r51, 11, 20), "0000000001");
    // Positions 56-65 hold the authorisation number and 66-71 its date, all zeros here because no
    // date was given.
    EXPECT_EQ(Campo(r51, 56, 71), "120AB00000000000");
    const QString& ef = righe[15];
    EXPECT_EQ(Campo(ef, 46, 52), "0000002");
    // 1234,50 + 100,00 = 1334,50, in a field of 15 where record 14 has 13.
    EXPECT_EQ(Campo(ef, 53, 67), "000000001334,50");
    // The record count includes the header and the trailer.
    EXPECT_EQ(Campo(ef, 83, 89), "0000016");
}

// Inserting the CIN at 48 costs one character, and the mode says where it is recovered. Mode 1
// moves everything after it one place right, taking a blank from the filler; mode 2 shortens the
// debtor's account to 11, so the SIA code stays at 92; mode 3 leaves the CIN out, with the same
// positions as an empty CIN.
TEST(FileRibaTest, OurBanksCinPlacementFollowsItsMode)
{
    const struct {
        int modo;
        QString cin;
        int abi;     // where our ABI starts
        int debitore; // the debtor's account: start and width
        int larghezzaDebitore;
        int sia;
    } casi[] = {
        { 1, "X", 49, 81, 12, 93 },
        { 2, "X", 49, 81, 11, 92 },
        { 3, "X", 48, 80, 12, 92 },
        { 1, "", 48, 80, 12, 92 },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(QString("mode %1, CIN '%2'").arg(caso.modo).arg(caso.cin).toStdString());
        TParametriRiba p = Parametri();
        p.PosCinRecord14 = caso.modo;
        TBanca banca = NsBanca();
        banca.CODICECIN = caso.cin;
        const QStringList righe = Righe(p, banca, { Prima() });
        EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
        const QString& r14 = righe[1];
        // Without the CIN, position 48 is already the first digit of the ABI 05428, hence the "0".
        EXPECT_EQ(Campo(r14, 48, 48), caso.abi == 49 ? "X" : "0");
        EXPECT_EQ(Campo(r14, caso.abi, caso.abi + 4), "05428");
        EXPECT_EQ(Campo(r14, caso.debitore, caso.debitore + caso.larghezzaDebitore - 1),
            QString("CC0000000001").left(caso.larghezzaDebitore));
        EXPECT_EQ(Campo(r14, caso.sia, caso.sia + 5), "A1B2C4");
        EXPECT_EQ(Campo(r14, caso.sia + 6, caso.sia + 21), "000012345678    ");
        // The blanks before the closing "E" absorb the shift: with the SIA code at 93 there are
        // 120 - 93 - 22 = 5, at 92 there are 6, and the "E" stays at 120.
        EXPECT_EQ(Campo(r14, caso.sia + 22, 120), QString(120 - caso.sia - 22, ' ') + "E");
    }
}

// Modes 0 and 1 write a comma, 2 writes cents without a separator, 3 writes the separator it is
// given. Mode 3 takes the separator to be one character: the whole part is padded to 13 - 3 = 10
// digits, so an empty separator gives 10 + 2 = 12 characters.
TEST(FileRibaTest, AmountModes)
{
    const struct {
        int modo;
        QString separatore;
        int larghezza;
        QString atteso;
    } casi[] = {
        { 0, "", 13, "0000001234,50" },
        { 1, "", 13, "0000001234,50" },
        { 2, "", 13, "0000000123450" },
        { 3, ".", 13, "0000001234.50" },
        { 3, "", 13, "000000123450" }, // too narrow: refused by the record check
        { 0, "", 15, "000000001234,50" },
        { 2, "", 15, "000000000123450" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.atteso.toStdString());
        EXPECT_EQ(FormattaImportoRiba(1234.5, caso.larghezza, caso.modo, caso.separatore), caso.atteso);
    }
    // In cents the file still passes, the total too.
    TParametriRiba p = Parametri();
    p.SeparatoreDecimali = 2;
    const QStringList righe = Righe(p, NsBanca(), { Prima(), Seconda() });
    // The validator strips everything but digits before adding up, so it gets the same cents
    // whether or not a comma is written.
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
    EXPECT_EQ(Campo(righe[1], 34, 46), "0000000123450");
    EXPECT_EQ(Campo(righe[15], 53, 67), "000000000133450");
}

TEST(FileRibaTest, ARecordThatWouldNotBe120CharactersRefusesTheFileNamingTheInstalment)
{
    // Returns the text of the refusal, or an empty string if the instalment was accepted, which
    // then fails the checks below. Chiudi is not called: the refusal has to come while the
    // instalment is being added, when its details are still at hand.
    const auto prova = [](TParametriRiba p, TBanca banca, TRataRiba rata) {
        TFileRiba file(p, banca);
        try {
            file.AggiungiRata(rata);
        } catch (const std::runtime_error& errore) {
            return QString::fromUtf8(errore.what());
        }
        return QString();
    };
    TRataRiba enorme = Prima();
    // 11 digits, the comma and 2 decimals make 14 characters for a field of 13.
    enorme.IMPORTORATA = 12345678901.0; // 11 digits before the comma
    TRataRiba negativa = Prima();
    negativa.IMPORTORATA = -10;
    TParametriRiba senzaSeparatore = Parametri();
    // Mode 3 without a separator text gives the 12-character amount seen in AmountModes, one short
    // of the field.
    senzaSeparatore.SeparatoreDecimali = 3;
    TBanca cinLungo = NsBanca();
    // Two characters where the layout has room for one, so record 14 would grow.
    cinLungo.CODICECIN = "XY";
    for (const QString& messaggio : { prova(Parametri(), NsBanca(), enorme), prova(Parametri(), NsBanca(), negativa),
             prova(senzaSeparatore, NsBanca(), Prima()), prova(Parametri(), cinLungo, Prima()) }) {
        SCOPED_TRACE(messaggio.toStdString());
        EXPECT_TRUE(messaggio.contains("documento F/12 del 01/12/2026, rata 1, cliente C01"));
        EXPECT_TRUE(messaggio.contains("record RiBa 14"));
    }
}

TEST(FileRibaTest, AccentsAndSignsBecomePlainAsciiWithoutLengtheningARecord)
{
    TParametriRiba p = Parametri();
    // The sign falls at the end of the second field of 24: written as "EUR"
    // it must still be cut to the field.
    p.RagSocCedente = QString("Società Però ") + QString(33, 'x') + "€€";
    TRataRiba rata = Prima();
    rata.RAGSOC = "Caffè Ünïcode “Bar” – Straße € 100";
    rata.INDIRIZZO = "Via Niccolò\tTommaseo";
    rata.NOTE = QString(70, 'n') + "€…€";
    const QStringList righe = Righe(p, NsBanca(), { rata });
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
    EXPECT_EQ(Campo(righe[2], 11, 34), "Societa Pero xxxxxxxxxxx");
    EXPECT_EQ(Campo(righe[2], 35, 58), "xxxxxxxxxxxxxxxxxxxxxxEU");
    EXPECT_EQ(Campo(righe[3], 11, 70).trimmed(), "Caffe Unicode \"Bar\" - Strasse EUR 100");
    EXPECT_EQ(Campo(righe[4], 11, 40).trimmed(), "Via Niccolo Tommaseo");
    // The fixed text takes 28 of the 80 characters, which leaves 52 for the note; the signs after
    // the 70th "n" fall outside the field.
    EXPECT_EQ(Campo(righe[5], 11, 90), "FATTURA F/12 DEL 01/12/2026 " + QString(52, 'n'));
}

// The database keeps apostrophes as "´"; names carry letters of other
// languages. The bank gets their plain forms, never a "?", and a form longer
// than its character is cut at the field's end like any other text.
TEST(FileRibaTest, ApostrophesAndForeignLettersReachTheBankInTheirPlainForms)
{
    TParametriRiba p = Parametri();
    p.RagSocCedente = QString("Ferramenta Dell\u00B4Acqua");
    p.IndirizzoCedente = QString("Via dell\u00B4Emilia 4");
    p.CittaCedente = QString("Sant\u2019Ilario");
    TRataRiba rata = Prima();
    rata.RAGSOC = QString("M\u00FCller Gro\u00DFhandel \u00C6r\u00F8 \u0141\u00F3d\u017A \u0110ur\u0111evi\u0107 \u0152uvre");
    rata.INDIRIZZO = QString("Hauptstra\u00DFe 5");
    rata.CITTA = QString("Sull\u00B4Argine");
    rata.DESCRIZIONEBANCA = QString("Banca dell\u2019Adda \u201CFiliale\u201D");
    TRataRiba lunga = Seconda();
    // 59 characters plus a sharp s, which becomes "ss": 61 for a field of 60, so one "s" is kept.
    lunga.RAGSOC = QString(59, 'x') + QString("\u00DF");
    // 28 characters plus two ligatures of two letters each make 32, cut to 30.
    lunga.INDIRIZZO = QString(28, 'y') + QString("\u00C6\u00C6");
    const QStringList righe = Righe(p, NsBanca(), { rata, lunga });
    const QByteArray file = ContenutoFileRiba(righe);
    EXPECT_EQ(ValidaFileCBI(file), QStringList());
    // Needed besides the validator, which accepts "?" as printable ASCII and would not notice a
    // letter that was lost.
    EXPECT_FALSE(file.contains('?'));
    EXPECT_EQ(Campo(righe[2], 11, 58).trimmed(), "Ferramenta Dell'Acqua");
    EXPECT_EQ(Campo(righe[2], 59, 82).trimmed(), "Via dell'Emilia 4");
    EXPECT_EQ(Campo(righe[2], 83, 106).trimmed(), "35100 Sant'Ilario PD");
    EXPECT_EQ(Campo(righe[3], 11, 70).trimmed(), "Muller Grosshandel AEro Lodz Durdevic OEuvre");
    EXPECT_EQ(Campo(righe[4], 11, 40).trimmed(), "Hauptstrasse 5");
    EXPECT_EQ(Campo(righe[4], 46, 70).trimmed(), "Sull'Argine PD");
    EXPECT_EQ(Campo(righe[4], 71, 120).trimmed(), "Banca dell'Adda \"Filiale\"");
    // The same creditor name has 48 characters in record 20 but 20 in record 51, so its last
    // letter goes.
    EXPECT_EQ(Campo(righe[6], 21, 40), "Ferramenta Dell'Acqu");
    EXPECT_EQ(Campo(righe[10], 11, 70), QString(59, 'x') + "s");
    EXPECT_EQ(Campo(righe[11], 11, 40), QString(28, 'y') + "AE");
}

TEST(FileRibaTest, ADebtorOfAnotherScriptReachesTheBankInLatinLetters)
{
    TRataRiba rata = Prima();
    rata.RAGSOC = QString("\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432"); // Иван Петров
    rata.INDIRIZZO = QString("\u03BF\u03B4\u03CC\u03C2 \u0395\u03C1\u03BC\u03BF\u03CD 5"); // οδός Ερμού 5
    // Theta becomes two letters, so 5 characters turn into the 6 of "Athena".
    rata.CITTA = QString("\u0391\u03B8\u03AE\u03BD\u03B1"); // Αθήνα
    const QStringList righe = Righe(Parametri(), NsBanca(), { rata });
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
    EXPECT_EQ(Campo(righe[3], 11, 70).trimmed(), "Ivan Petrov");
    EXPECT_EQ(Campo(righe[4], 11, 40).trimmed(), "odos Ermou 5");
    EXPECT_EQ(Campo(righe[4], 46, 70).trimmed(), "Athena PD");
}

// A field the bank needs, empty in the file, refuses the file naming the
// instalment, its customer and the field.
TEST(FileRibaTest, AnEmptyDebtorFieldRefusesTheFileNamingCustomerAndField)
{
    const struct {
        const char* nome;
        // A pointer to member lets one loop body put the text into a different field for each
        // case.
        QString TRataRiba::*campo;
        QString testo;
        QString rifiuto; // empty: accepted
    } casi[] = {
        {"no name", &TRataRiba::RAGSOC, "", "ragione sociale"},
        {"blank name", &TRataRiba::RAGSOC, "  \r\n ", "ragione sociale"},
        {"name of pictographs", &TRataRiba::RAGSOC, QString("\U0001F600\U0001F600"), "ragione sociale"},
        {"city of pictographs", &TRataRiba::CITTA, QString("\U0001F3D9"), "città"},
        {"address of pictographs", &TRataRiba::INDIRIZZO, QString("\U0001F3E0"), "indirizzo"},
        {"no address", &TRataRiba::INDIRIZZO, "", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        TRataRiba rata = Prima();
        rata.*caso.campo = caso.testo;
        TFileRiba file(Parametri(), NsBanca());
        QString messaggio;
        try {
            file.AggiungiRata(rata);
        } catch (const std::runtime_error& errore) {
            messaggio = QString::fromUtf8(errore.what());
        }
        if (caso.rifiuto.isEmpty()) {
            EXPECT_EQ(messaggio, "");
            continue;
        }
        EXPECT_EQ(messaggio, "Attenzione: la scadenza del documento F/12 del 01/12/2026, rata 1, cliente C01, ha il campo \""
                + caso.rifiuto + "\" vuoto nel file RiBa: esportazione annullata");
        // A refused instalment is not counted.
        EXPECT_EQ(file.Rate(), 0);
    }
}

TEST(FileRibaTest, FieldsAreCutAndPaddedAsTheLayoutSays)
{
    TParametriRiba p = Parametri();
    QString sessanta;
    // Repeating the alphabet, rather than one letter, makes a cut or a shift by one position
    // visible.
    for (int i = 0; i < 60; ++i)
        sessanta += QChar('A' + i % 26);
    p.RagSocCedente = sessanta;
    p.ProvinciaSeparata = true;
    p.DataConcessIntendenza = QDate(2001, 5, 10);
    p.NumAutorizzIntendenza = {};
    p.PICedente = {};
    TRataRiba rata = Prima();
    rata.CITTA = QString(30, 'c');
    const QStringList righe = Righe(p, NsBanca(), { rata });
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
    EXPECT_EQ(Campo(righe[2], 11, 58), sessanta.left(48));
    EXPECT_EQ(Campo(righe[2], 83, 106), "35100 Padova PD         ");
    // The city is cut to 23 characters so that the province keeps the last two places, 69 and 70.
    EXPECT_EQ(Campo(righe[4], 46, 70), QString(23, 'c') + "PD");
    EXPECT_EQ(Campo(righe[5], 101, 116), "RSSMRA80A01G224X"); // no VAT number: the fiscal code
    EXPECT_EQ(Campo(righe[6], 21, 40), sessanta.left(20));
    // Ten zeros for the missing number, then 10 May 2001 as 100501.
    EXPECT_EQ(Campo(righe[6], 56, 71), "0000000000100501");

    p.DataConcessIntendenza = {};
    EXPECT_EQ(Campo(Righe(p, NsBanca(), { rata })[6], 66, 71), "000000");
}

// With no instalments the validator expects zero counts of instalments and total, and a record
// count of 2.
TEST(FileRibaTest, AnEmptyFileHasItsHeaderAndTrailer)
{
    const QStringList righe = Righe(Parametri(), NsBanca(), {});
    EXPECT_EQ(righe.size(), 2);
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(righe)), QStringList());
}

// Each file breaks one rule of a sound one, to prove that an empty error list elsewhere means
// something. The list indexes and the offsets in replace are 0-based, so replace(3, 7) changes
// positions 4-10.
TEST(FileRibaTest, TheValidatorFindsBrokenFiles)
{
    const QStringList buone = Righe(Parametri(), NsBanca(), { Prima(), Seconda() });
    QStringList scambiate = buone;
    scambiate.swapItemsAt(2, 3);
    QStringList corta = buone;
    // Record 40 of the first instalment, left with 119 characters.
    corta[4].chop(1);
    QStringList numerata = buone;
    // The second instalment's record 20 claims progressive number 3 while the records around it
    // say 2.
    numerata[9].replace(3, 7, "0000003");
    QStringList totale = buone;
    // One cent more than the sum of the two instalments.
    totale[15].replace(52, 15, "000000001334,51");
    for (const QByteArray& file : { ContenutoFileRiba(scambiate), ContenutoFileRiba(corta), ContenutoFileRiba(numerata),
             ContenutoFileRiba(totale), ContenutoFileRiba(buone).replace("\r\n", "\n"),
             ContenutoFileRiba(buone).replace("Rossi", "R\xe9ssi") })
        EXPECT_FALSE(ValidaFileCBI(file).isEmpty()) << file.left(400).toStdString();
}

} // namespace
