// Article codes: the EAN-13 check digit, random codes handed out once across
// the company database, the predecessor-code chain of an article, and two
// small helpers for the host: the handheld terminal's coefficient and file
// names made from any text.

#include "documents/warehouse/DataModuleMagF.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>

#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString codiciAlfabeto = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Another session recorded the same code first: committed (unique key) or
// still pending (lock conflict under nowait). Either way draw again.
bool codiciGiaPreso(const DbError& errore)
{
    return errore.IsDuplicateKey() || errore.IsLockConflict();
}

} // namespace

QString TDataModuleMagF::CalcolaDigitEAN(const QString& codice, QString& digit)
{
    int somma = 0;
    for (int i = 0; i < 12; ++i) {
        const int cifra = StrToInt(codice.mid(i, 1));
        somma += (i % 2 == 1) ? 3 * cifra : cifra;
    }
    digit = QString::number((10 - somma % 10) % 10);
    return digit;
}

QString TDataModuleMagF::ApplicaDigitEAN(const QString& codice, QString& risultato)
{
    QString digit;
    risultato = codice + CalcolaDigitEAN(codice, digit);
    return risultato;
}

QString TDataModuleMagF::CreaCodiceRandom(int lunghezza, QString& codice)
{
    // The system's generator, seeded once from the operating system: a seed
    // from the clock on every call repeats codes drawn within one tick.
    codice.clear();
    while (codice.size() < lunghezza)
        codice += codiciAlfabeto.at(QRandomGenerator::system()->bounded(int(codiciAlfabeto.size())));
    return codice;
}

QString TDataModuleMagF::GeneraCodiceRandom(int lunghezza, QString& codice)
{
    // RANDOMCODE.CODICE is unique: the look-up spares most collisions, the
    // constraint settles two sessions drawing the same code at once.
    for (;;) {
        do {
            CreaCodiceRandom(lunghezza, codice);
            QueryAux2.Close();
            QueryAux2.SetSQL("SELECT ID FROM RANDOMCODE WHERE CODICE=" + ParametroCodice("CODICE"));
            QueryAux2.ParamByName("CODICE").SetString(codice);
            QueryAux2.Open();
        } while (!QueryAux2.Eof());
        QueryAux2.Close();
        try {
            const QString id = hub_->ValoreGeneratore("IDRANDOMCODE");
            QueryAux2.SetSQL("INSERT INTO RANDOMCODE(ID,CODICE)VALUES(:ID,:CODICE)");
            QueryAux2.ParamByName("ID").SetString(id);
            QueryAux2.ParamByName("CODICE").SetString(codice);
            QueryAux2.ExecQuery();
            Transazione2.CommitRetaining();
            return codice;
        } catch (const DbError& errore) {
            Transazione2.RollbackRetaining();
            if (codiciGiaPreso(errore))
                continue;
        } catch (const std::exception&) {
            Transazione2.RollbackRetaining();
        }
        // A code that is not recorded could be handed out again: none is given.
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'inserimento del RANDOMCODE");
        codice.clear();
        return codice;
    }
}

QString TDataModuleMagF::GeneraCodice3RandomDaCodice1(const QString& codice1, QString& codice3)
{
    if (ModelloPersonalizzazioni != "ZODO2012") {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: personalizzazione GeneraCodice3Random non trovata");
        return codice3;
    }
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT CODICE3 FROM ANAMAG WHERE CODICE=" + ParametroCodice("CODICE") + " AND COALESCE(CODICE3,'')<>''");
    QueryAux1.ParamByName("CODICE").SetString(codice1);
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        codice3 = QueryAux1.FieldByName("CODICE3").AsString();
        QueryAux1.Close();
        return codice3;
    }
    QueryAux1.Close();
    return GeneraCodiceRandom(5, codice3);
}

void TDataModuleMagF::ComponiCatenaRuri(const QString& codice, TCatenaRuri& catena)
{
    catena.clear();
    TCatenaRuri lavoro;
    Query precedente(&hub_->IBDatabase1, &hub_->IBTransaction1);
    precedente.SetSQL(QStringList{"SELECT", "   CODICEPRECEDENTE", "FROM", "   ANAMAG", "WHERE", "   (CODICE=" + ParametroCodice("CODICE") + ")"});
    Query cicli(&hub_->IBDatabase1, &hub_->IBTransaction1);
    cicli.SetSQL(QStringList{"SELECT", "   ID,", "   SEQUENZA", "FROM", "   DISTLAV", "WHERE",
        "   (CODICEARTICOLO=" + ParametroCodice("CODICEARTICOLO") + ")", "ORDER BY", "   SEQUENZA"});
    Query componenti(&hub_->IBDatabase1, &hub_->IBTransaction1);
    componenti.SetSQL(QStringList{"SELECT", "   CODICECOMPONENTE,", "   SEQUENZA", "FROM", "   DISTART", "WHERE",
        "   (IDDISTLAV=:IDDISTLAV)", "ORDER BY", "   SEQUENZA"});

    const auto apri = [&](const QString& corrente) {
        precedente.Close();
        precedente.ParamByName("CODICE").SetString(corrente);
        precedente.Open();
        return !precedente.Eof() && !precedente.FieldByName("CODICEPRECEDENTE").IsNull();
    };
    QString corrente = codice;
    // Predecessor codes can loop back (A names B, B names A): each code is
    // walked once and the loop is reported.
    QSet<QString> visitati;
    while (apri(corrente)) {
        if (visitati.contains(corrente)) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: la catena dei codici precedenti dell'articolo " + codice + " torna sul codice " + corrente + ".");
            break;
        }
        visitati.insert(corrente);
        const QString successivo = precedente.FieldByName("CODICEPRECEDENTE").AsString();
        TArticoloCatenaRuri passo;
        passo.Codice = corrente;
        cicli.Close();
        cicli.ParamByName("CODICEARTICOLO").SetString(corrente);
        for (cicli.Open(); !cicli.Eof(); cicli.Next()) {
            TDistLavCatenaRuri ciclo;
            ciclo.Id = cicli.FieldByName("ID").AsInteger();
            componenti.Close();
            componenti.ParamByName("IDDISTLAV").SetInteger(ciclo.Id);
            for (componenti.Open(); !componenti.Eof(); componenti.Next())
                ciclo.Componenti << componenti.FieldByName("CODICECOMPONENTE").AsString();
            passo.CicliLavorazione << ciclo;
        }
        lavoro << passo;
        if (passo.CicliLavorazione.size() > 1)
            break;
        corrente = successivo;
    }
    for (auto it = lavoro.crbegin(); it != lavoro.crend(); ++it)
        catena << *it;
}

int TDataModuleMagF::CoefficienteTerminalino()
{
    const QScreen* schermo = QGuiApplication::primaryScreen();
    return CoefficienteTerminalinoPer(hub_->CaricaParametro("CoefficienteTerminalino"), schermo ? schermo->size() : QSize());
}

int TDataModuleMagF::CoefficienteTerminalinoPer(const QString& parametro, const QSize& schermo)
{
    if (!parametro.isEmpty())
        return StrToIntDef(parametro, 0);
    return schermo.width() <= 240 || schermo.height() <= 320 ? 0 : 250;
}

void TDataModuleMagF::EscapeNomeFile(const QString& nome, QString& risultato)
{
    risultato = nome;
    for (const QChar carattere : QStringLiteral("\\/:*?\"<>|"))
        risultato.replace(carattere, "--");
    // The result is joined to a folder: a NUL would cut the path short, and
    // "." or ".." would name the folder itself or its parent.
    risultato.replace(QChar(0), "--");
    if (risultato == "." || risultato == "..")
        risultato.replace('.', '-');
}
