// The query form's advanced commands: visible fields, the lock, side-by-side
// queries by UNION.
#include <QScopedValueRollback>

#include "platform/data/TableDataSet.h"
#include "platform/ui/Dialogs.h"
#include "query/editing/BloccaQ.h"
#include "query/editing/ElabAvan.h"
#include "query/editing/IBCamVis.h"
#include "query/form/IBLquery.h"
#include "query/form/ModelloDefinizione.h"
#include "ui_IBLquery.h"

namespace {

// Shown when one of the three chain commands is chosen while ModoStorico is off.
const QString SoloStorico = QStringLiteral("Operazione possibile solo in modalità Archivio Storico");

} // namespace

// The advanced dialogs query through the same transaction as the main table. Only when the table
// has none does the data connection's default one serve, and that one must then exist, since it is
// dereferenced.
Transaction& TIBLQueryForm::TransazioneDati()
{
    return tabella_->GetTransaction() ? *tabella_->GetTransaction() : *dati_->DefaultTransaction();
}

void TIBLQueryForm::ButtonElabAvanzateClick()
{
    // Text still being typed in a cell must reach the definition first, since the dialogs below
    // work on definizione_ and not on the grid.
    PostaModifica();
    TElabAvanForm avanzate(this, NumeroCatena, Successiva, Affiancata, Bloccata, sezione_);
    avanzate.setFont(font());
    Dialogs().ExecModal(avanzate);
    const QString comando = avanzate.Comando();
    if (comando == QLatin1String("CampiVisibili")) {
        // Raised while the dialog changes definizione_ directly; the rollback restores the earlier
        // value on every way out of the branch, exceptions included.
        const QScopedValueRollback interna(modificaInterna_, true);
        TIBCamVisForm campi(this, sezione_, QString(), nomeTabella_, definizione_, *dati_, TransazioneDati());
        campi.setFont(font());
        if (Dialogs().ExecModal(campi) == QDialog::Accepted)
            RiportaDefinizione();
    } else if (comando == QLatin1String("BloccaQuery")) {
        const QScopedValueRollback interna(modificaInterna_, true);
        bool ok = false;
        // Base 0 lets the prefix choose the base, so "0x1F" reads as 31 and "31" as 31 too. The
        // second mask is read only if the first is a number, and if either fails both constants
        // are used, so the pair never mixes a stored mask with a built-in one.
        const int maschera1 = CaricaParametro(QStringLiteral("MascheraChiave1")).toInt(&ok, 0);
        const int maschera2 = ok ? CaricaParametro(QStringLiteral("MascheraChiave2")).toInt(&ok, 0) : 0;
        TBloccaQForm blocco(this, Bloccata, sezione_, definizione_, ok ? maschera1 : TBloccaQForm::MascheraChiave1,
            ok ? maschera2 : TBloccaQForm::MascheraChiave2);
        blocco.setFont(font());
        Dialogs().ExecModal(blocco);
        // Reloaded whatever the dialog's result, unlike the visible fields above. It comes before
        // the cursor move so that the index of the last row is taken from the refreshed model.
        RiportaDefinizione();
        ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(int(definizione_.size()) - 1, ModelloDefinizione::ColonnaCondizione));
    } else if (comando == QLatin1String("QueryAffiancata")) {
        AggiungiUnioneQuery();
    } else if (comando == QLatin1String("TogliQueryAffiancata")) {
        if (Dialogs().Question(QStringLiteral("Elimino l'ultima query affiancata?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0)
            EliminaUltimaQueryAffiancata();
    } else if (comando == QLatin1String("PassaPrecedente") || comando == QLatin1String("PassaSuccessiva")
        || comando == QLatin1String("EliminaSuccessiva")) {
        if (!ModoStorico)
            Dialogs().ShowMessage(MessageKind::Information, SoloStorico);
        else
            ComandoCatena(comando);
    }
}

// Appends a copy of the first block as a new UNION block. With rows A (shown), B (hidden) and a
// lock row, A becomes CampoMostratoUnione, row 4 is the UNION header, rows 5 and 6 repeat A and B,
// and row 7 is a lock row whose condition is UNION.
void TIBLQueryForm::AggiungiUnioneQuery()
{
    if (std::none_of(definizione_.begin(), definizione_.end(), [](const RigaQuery& r) { return r.Mostra == TipoRiga::CampoMostrato; })) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Selezionare almeno un campo da visualizzare!"));
        return;
    }
    // Copied before the marking below, so the new block keeps the row kinds the first block had
    // until now. It also lets the loop read while accoda grows definizione_, which would
    // invalidate iterators into it.
    const DefinizioneQuery copia = definizione_;
    for (RigaQuery& riga : definizione_) {
        if (riga.Mostra == TipoRiga::RigaBlocco)
            break;
        if (riga.Mostra == TipoRiga::CampoMostrato)
            riga.Mostra = TipoRiga::CampoMostratoUnione;
    }
    auto accoda = [this](const QString& nome, int mostra, const QString& condizione) {
        definizione_.push_back({int(definizione_.size()) + 1, nome, mostra, condizione});
    };
    const QString unione = QStringLiteral("UNION");
    accoda(nomeTabella_, TipoRiga::TestataLeftJoin, unione);
    for (const RigaQuery& riga : copia) {
        if (riga.Mostra == TipoRiga::TestataLeftJoin)
            accoda(unione, TipoRiga::TestataLeftJoin, riga.Condizione);
        else
            accoda(riga.Nome, riga.Mostra, riga.Mostra == TipoRiga::RigaBlocco ? unione : riga.Condizione);
        // The copy ends with the first lock row, so blocks added earlier and chain markers after
        // it are not repeated.
        if (riga.Mostra == TipoRiga::RigaBlocco)
            break;
    }
    Affiancata = true;
    RiportaDefinizione();
}

// Needs a lock row before the last one: the backward walk stops there, and without it would go on
// to the top of the list. In the seven-row example of AggiungiUnioneQuery it drops row 7, then 6,
// 5 and 4, and stops at row 3.
void TIBLQueryForm::EliminaUltimaQueryAffiancata()
{
    auto ultimoBlocco = [this] {
        for (size_t i = definizione_.size(); i-- > 0;)
            if (definizione_[i].Mostra == TipoRiga::RigaBlocco)
                return i;
        return definizione_.size();
    };
    size_t blocco = ultimoBlocco();
    // The closing lock row goes first, otherwise the walk below would stop on it at once.
    if (blocco < definizione_.size())
        definizione_.erase(definizione_.begin() + qsizetype(blocco));
    // Back to the lock row before it; a chained query's marker stays.
    qsizetype i = qsizetype(definizione_.size()) - 1;
    for (; i >= 0 && definizione_[size_t(i)].Mostra != TipoRiga::RigaBlocco; --i)
        if (!(definizione_[size_t(i)].Mostra == TipoRiga::MarcaQueryCollegata && definizione_[size_t(i)].Nome == NomeMarcaSuccessiva))
            definizione_.erase(definizione_.begin() + i);
    // Numbers follow the position again, as a kept chain marker may have moved up.
    for (size_t k = 0; k < definizione_.size(); ++k)
        definizione_[k].Numero = int(k) + 1;
    const QString modo = i >= 0 ? definizione_[size_t(i)].Condizione : QString();
    // The lock row that is now last decides. Unless it holds one of these three texts, the flag
    // falls and the fields marked by AggiungiUnioneQuery become plain shown fields again.
    if (modo != QLatin1String("AFFIANCA CON BUCHI") && modo != QLatin1String("AFFIANCA SENZA BUCHI") && modo != QLatin1String("APPENDI")) {
        Affiancata = false;
        for (RigaQuery& riga : definizione_)
            if (riga.Mostra == TipoRiga::CampoMostratoUnione)
                riga.Mostra = TipoRiga::CampoMostrato;
    }
    RiportaDefinizione();
}
