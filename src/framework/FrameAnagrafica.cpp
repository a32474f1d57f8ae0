/*
 * Gives the pages of a register form their shared life cycle, saving and searching. A row change
 * is only noted at first; it reaches RecordCorrente through Prepara, at once or when a waiting
 * frame is shown. The button bar turns collected assignments into one committed update, and the
 * search frame turns filled criteria into SQL lines plus values that are bound later, so appending
 * must come before binding.
 */
#include "framework/FrameAnagrafica.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/data/QueryDataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

TFrameAnagrafica::TFrameAnagrafica(QWidget* parent)
    : QFrame(parent)
{
}

void TFrameAnagrafica::Prepara()
{
    // Both flags change before the virtual call, so a nested Prepara does not initialise twice and
    // a row change announced during RecordCorrente is kept for the next call.
    if (!inizializzato_) {
        inizializzato_ = true;
        Inizializza();
    }
    if (rigaDaMostrare_) {
        rigaDaMostrare_ = false;
        RecordCorrente();
    }
}

void TFrameAnagrafica::AvvisaRiga()
{
    rigaDaMostrare_ = true;
    // isVisibleTo asks whether the frame would show once its window does, so the page in front is
    // prepared even before the form is on screen.
    if (!attende_ || isVisibleTo(window()))
        Prepara();
}

void TFrameAnagrafica::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (attende_)
        Prepara();
}

TFrameBarraEditazione::TFrameBarraEditazione(QWidget* parent)
    : TFrameAnagrafica(parent)
{
}

// Must run before Memorizza, which uses hub_ without a check.
void TFrameBarraEditazione::Collega(std::shared_ptr<TTabXForm> hub, const QString& tabella, const QString& colonnaChiave)
{
    hub_ = std::move(hub);
    tabella_ = tabella;
    colonnaChiave_ = colonnaChiave;
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
}

bool TFrameBarraEditazione::Memorizza(const QVariant& chiave, const PezzoSet& pezzo)
{
    // The audit columns go into a copy, so the caller's pieces stay unchanged.
    PezzoSet record = pezzo;
    record.Valore("DATAULTIMOAGGIORNAMENTO", QDate::currentDate());
    record.Valore("OP2", hub_->GetNumUser());
    try {
        AggiornaRecord(QueryAux1, tabella_, colonnaChiave_, chiave, record);
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const DbError& error) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno: impossibile memorizzare le modifiche\n" + error.Message());
        return false;
    }
}

TFrameRicercheAnagrafica::TFrameRicercheAnagrafica(QWidget* parent)
    : TFrameAnagrafica(parent)
{
}

void TFrameRicercheAnagrafica::AggiungiCriterio(QLineEdit* edit, const QString& colonna, bool esatto)
{
    criteri_.push_back({edit, colonna, esatto});
    edit->installEventFilter(this);
}

QString TFrameRicercheAnagrafica::AggiungiSQLCriteriDiRicerca(QStringList& sql)
{
    // Starting afresh keeps values of criteria since emptied from being bound to parameters the
    // new lines no longer contain.
    valori_.clear();
    QString descrizione;
    for (const Criterio& criterio : criteri_) {
        const QString testo = criterio.Esatto ? criterio.Edit->text() : criterio.Edit->text().toUpper();
        if (testo.isEmpty())
            continue;
        // Cast: a value longer than the column must not fail the statement.
        if (criterio.Esatto) {
            sql << QString("AND(%1=CAST(:%1 AS VARCHAR(1024)))").arg(criterio.Colonna);
            descrizione += criterio.Colonna + "=" + testo + ";";
            valori_[criterio.Colonna] = ApiceInAccento(testo);
        } else {
            sql << QString("AND(UPPER(%1) LIKE CAST(:%1 AS VARCHAR(1024)))").arg(criterio.Colonna);
            descrizione += QString("UPPER(%1) LIKE %").arg(criterio.Colonna) + testo + "%;";
            // Typing "ros" for column NOME binds "%ROS%" to :NOME, compared with UPPER(NOME).
            valori_[criterio.Colonna] = "%" + ApiceInAccento(testo) + "%";
        }
    }
    return descrizione;
}

void TFrameRicercheAnagrafica::LegaCriteriDiRicerca(QueryDataSet& query) const
{
    for (const auto& [colonna, valore] : valori_)
        query.ParamByName(colonna).SetString(valore);
}

void TFrameRicercheAnagrafica::AnnullaCriteriDiRicerca()
{
    // Clears the controls but not valori_, so lines already appended to the query can still be
    // bound.
    for (const Criterio& criterio : criteri_)
        criterio.Edit->clear();
}

bool TFrameRicercheAnagrafica::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && AttivaSelezione) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunHandler(AttivaSelezione);
            // Consumes Enter so that it goes no further; without a handler the key takes its
            // normal course.
            return true;
        }
    }
    return TFrameAnagrafica::eventFilter(watched, event);
}
