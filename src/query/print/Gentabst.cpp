/*
 * Cuts a stream of text lines into pages and stores them in two desktop tables. The constructor
 * prepares the tables and opens page 1, then each added line passes through a check that closes a
 * full page and starts the next with the headings. Two counters, the current page and the lines
 * written on it, drive every decision. The caller finishes the last page once after its final
 * line, and the destructor gives the tables up.
 */
#include "query/print/Gentabst.h"

#include <QDir>
#include <QFileInfo>

#include "platform/data/DesktopTable.h"
#include "platform/sys/IniFile.h"
#include "session/TabelleLavoro.h"

void AggiungiColonnaRiga(QString& riga, const QString& testo)
{
    // The extra 1 is the closing bar. A line of 130 characters plus a text of 10 would reach 141,
    // so 6 characters are kept and the line ends at 137; once it is full, n is negative and
    // nothing is added.
    const qsizetype n = riga.size() + testo.size() + 1 > LunghezzaRigaTesto ? LunghezzaRigaTesto - riga.size() - 1 : testo.size();
    if (n > 0)
        riga += testo.left(n) + u'|';
}

TGenTabStForm::TGenTabStForm(const QString& dirLavoro, const QString& fileIni, const QString& sezione,
    bool numeraPagine, const QStringList& righeTestata)
    : righeTestata_(righeTestata)
    , numeraPagine_(numeraPagine)
    , caption_(QStringLiteral("Query Clienti - Ditta: ") + sezione)
{
    bool numero = false;
    // An empty or non-numeric setting leaves numero false and gives 50 lines.
    const int righe = IniFile(fileIni).ReadString(sezione, QStringLiteral("RigheStampaQuery")).trimmed().toInt(&numero);
    righePerPagina_ = numero ? righe : 50;

    const QDir lavoro(dirLavoro);
    percorsoTestata_ = lavoro.filePath(QStringLiteral("STAMPE/TEXT/TESTATT/TESTATT.DB"));
    percorsoRighe_ = lavoro.filePath(QStringLiteral("STAMPE/TEXT/RIGHET/RIGHET.DB"));
    // A new table is made only if the call neither reports a free existing one nor leaves one open
    // in testata_.
    if (PreparaTabellaLavoro(percorsoTestata_, testata_) != TabellaEsisteLibera && !testata_) {
        CreaTestatT(percorsoTestata_);
        testata_ = std::make_unique<DesktopTable>(percorsoTestata_, true, true);
    }
    if (PreparaTabellaLavoro(percorsoRighe_, righe_) != TabellaEsisteLibera && !righe_) {
        CreaRigheT(percorsoRighe_);
        righe_ = std::make_unique<DesktopTable>(percorsoRighe_, true, true);
    }

    AggiungiPagina();
    for (const QString& riga : righeTestata_)
        AggiungiRiga(riga);
}

TGenTabStForm::~TGenTabStForm()
{
    EliminaTabellaLavoro(percorsoTestata_, QStringLiteral("TESTATT.DB"), testata_);
    EliminaTabellaLavoro(percorsoRighe_, QStringLiteral("RIGHET.DB"), righe_);
}

void TGenTabStForm::CreaTestatT(const QString& percorso)
{
    // The folder is made without moving the process's current folder, which
    // other files of the module are resolved against.
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    DesktopTable::Create(percorso, {{QStringLiteral("NumeroPagina"), DesktopField::Integer, 6, 0}});
}

void TGenTabStForm::CreaRigheT(const QString& percorso)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    DesktopTable::Create(percorso,
        {{QStringLiteral("NumeroPagina"), DesktopField::Integer, 6, 0}, {QStringLiteral("NumeroRiga"), DesktopField::Number, 12, 0},
            {QStringLiteral("TipoRiga"), DesktopField::Integer, 6, 0},
            {QStringLiteral("Descrizione"), DesktopField::Text, LunghezzaDescrizione, 0}});
}

void TGenTabStForm::AggiungiPagina()
{
    ++paginaCorrente_;
    testata_->Append({{QStringLiteral("NumeroPagina"), paginaCorrente_}});
}

void TGenTabStForm::ScriviRiga(const QString& testo)
{
    ++righeScritte_;
    righe_->Append({{QStringLiteral("NumeroPagina"), paginaCorrente_}, {QStringLiteral("NumeroRiga"), righeScritte_},
        {QStringLiteral("Descrizione"), testo.left(LunghezzaDescrizione)}});
}

void TGenTabStForm::ScriviPiede()
{
    ScriviRiga(righeTestata_.value(4));
    ScriviRiga(QStringLiteral("Pagina N° ") + QString::number(paginaCorrente_));
}

void TGenTabStForm::AggiungiRiga(const QString& testo)
{
    const int riserva = numeraPagine_ ? 2 : 0;
    if (righeScritte_ >= righePerPagina_ - riserva) {
        if (riserva == 2 && righeScritte_ == righePerPagina_ - 2)
            ScriviPiede();
        AggiungiPagina();
        righeScritte_ = 0;
        // ScriviRiga is used directly, since going through AggiungiRiga would repeat the page
        // check for the headings.
        for (const QString& riga : righeTestata_)
            ScriviRiga(riga);
    }
    ScriviRiga(testo);
}

void TGenTabStForm::TerminaUltimaPagina()
{
    const int riserva = numeraPagine_ ? 2 : 0;
    const int libere = righePerPagina_ - righeScritte_ - riserva;
    // The column header with everything but its bars blanked, so the column frames run down to the
    // foot of the page.
    QString vuota = righeTestata_.value(3);
    for (QChar& carattere : vuota)
        if (carattere != u'|')
            carattere = u' ';
    // With 50 numbered lines and 20 written, 28 blanks bring the count to 48, leaving the two
    // footer lines.
    for (int i = 0; i < libere; ++i)
        ScriviRiga(vuota);
    if (righePerPagina_ - righeScritte_ > 1 && riserva == 2)
        ScriviPiede();
}
