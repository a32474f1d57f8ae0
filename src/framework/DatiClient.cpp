/*
 * An in-memory table with a cursor and an optional filter on one integer field. Records stay in
 * record_ in insertion order, while vista_ lists the indexes of the visible ones and posizione_ is
 * a place in vista_, not in record_. Fields are defined before records are inserted; Crea empties
 * the data but keeps the definitions.
 */
#include "framework/DatiClient.h"

void DatiClient::AggiungiDefinizione(const QString& nome, TFieldType tipo, int dimensione)
{
    campi_.push_back({nome, tipo, dimensione});
}

void DatiClient::Crea()
{
    record_.clear();
    vista_.clear();
    posizione_ = 0;
    creato_ = true;
}

int DatiClient::IndiceCampo(const QString& nome) const
{
    for (size_t i = 0; i < campi_.size(); ++i)
        if (campi_[i].Nome == nome)
            return int(i);
    return -1;
}

void DatiClient::Inserisci()
{
    Registra();
    // The record gets one null cell for each field defined so far; a field added later would have
    // no cell in it.
    record_.emplace_back(QVariantList(ContaCampi()));
    // The new record joins the view even when a filter is on and its value would not match.
    vista_.push_back(ContaRecord() - 1);
    posizione_ = int(vista_.size()) - 1;
    inInserimento_ = true;
    if (DopoInserimento)
        DopoInserimento(*this);
}

void DatiClient::Imposta(const QString& nome, const QVariant& valore)
{
    const int campo = IndiceCampo(nome);
    if (campo < 0 || Fine())
        throw ErroreStampa(QStringLiteral("Campo non trovato: ") + nome);
    // Two steps: with vista_ = {0, 2, 5} and posizione_ = 1, the cell written belongs to record 2.
    record_[size_t(vista_[size_t(posizione_)])][campo] = valore;
}

void DatiClient::Primo()
{
    Registra();
    posizione_ = 0;
}

void DatiClient::Successivo()
{
    Registra();
    if (!Fine())
        ++posizione_;
}

QVariant DatiClient::Valore(int campo) const
{
    // An unknown name arrives here as -1 and reads as a null value, whereas Imposta throws for it.
    if (Fine() || campo < 0 || campo >= ContaCampi())
        return {};
    return record_[size_t(vista_[size_t(posizione_)])][campo];
}

QVariant DatiClient::Valore(const QString& nome) const
{
    return Valore(IndiceCampo(nome));
}

double DatiClient::ValoreNumerico(const QString& nome) const
{
    bool ok = false;
    const double valore = Valore(nome).toDouble(&ok);
    return ok ? valore : 0;
}

void DatiClient::ImpostaIntervallo(const QString& campo, int valore)
{
    const QVariant atteso(valore);
    CostruisciVista(IndiceCampo(campo), &atteso);
}

void DatiClient::TogliIntervallo()
{
    CostruisciVista(-1, nullptr);
}

void DatiClient::CostruisciVista(int campo, const QVariant* valore)
{
    Registra();
    vista_.clear();
    // No value means every record; a value with an unknown field (-1) gives an empty view. Records
    // are tested only now, so a later Imposta on the field does not move them in or out.
    for (int i = 0; i < ContaRecord(); ++i)
        if (!valore || (campo >= 0 && record_[size_t(i)][campo].toInt() == valore->toInt()))
            vista_.push_back(i);
    posizione_ = 0;
}
