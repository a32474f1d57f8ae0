#pragma once

// The text pages of the query print: the answer as lines of fixed-width
// text, columns framed by "|", cut into pages that each start with the same
// five heading lines and, when pages are numbered, end with a footer. The
// pages go to two desktop tables under the work folder, TESTATT (one row per
// page) and RIGHET (one row per line), which the standard project prints.

#include <QString>
#include <QStringList>
#include <memory>

class DesktopTable;

// Longest line of a text page, the closing "|" included; RIGHET keeps its
// first 136 characters.
constexpr int LunghezzaRigaTesto = 137;
constexpr int LunghezzaDescrizione = 136;

// Appends a column's text (already padded to its width) to a line that
// starts with "|", cutting it so that the line stays within 137 characters.
void AggiungiColonnaRiga(QString& riga, const QString& testo);

// The page-table builder. Never shown; it only cuts and stores the pages.
class TGenTabStForm final {
public:
    // Prepares both tables (a table held by another print moves to a numbered
    // name) and writes page 1 with its heading lines. `righeTestata`: the
    // heading text, the notes, an empty line, the column header line and the
    // dash line. Lines per page come from "RigheStampaQuery" of the INI file.
    TGenTabStForm(const QString& dirLavoro, const QString& fileIni, const QString& sezione, bool numeraPagine,
        const QStringList& righeTestata);
    ~TGenTabStForm();
    TGenTabStForm(const TGenTabStForm&) = delete;
    TGenTabStForm& operator=(const TGenTabStForm&) = delete;

    QString Caption() const { return caption_; }
    int RighePerPagina() const { return righePerPagina_; }
    void AggiungiRiga(const QString& testo);
    void TerminaUltimaPagina();

    // The tables' paths ("…/TESTATT.DB") and the tables, held open until
    // the builder is freed, as the print reads them back.
    QString PercorsoTestatT() const { return percorsoTestata_; }
    QString PercorsoRigheT() const { return percorsoRighe_; }
    DesktopTable& TestatT() { return *testata_; }
    DesktopTable& RigheT() { return *righe_; }

private:
    void AggiungiPagina();
    void ScriviRiga(const QString& testo);
    void ScriviPiede();
    static void CreaTestatT(const QString& percorso);
    static void CreaRigheT(const QString& percorso);

    QStringList righeTestata_;
    bool numeraPagine_;
    int righePerPagina_ = 50;
    int paginaCorrente_ = 0;
    int righeScritte_ = 0;
    QString caption_;
    QString percorsoTestata_, percorsoRighe_;
    std::unique_ptr<DesktopTable> testata_, righe_;
};
