#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TIntScadForm;
class TSessioneScadenze;
class TStDEZStampa;

// The prints of the due-date form's current profile: its instalments copied
// into a throw-away editing session, read back into a report model (a list
// with page totals, or the totals per due date) and handed to the report
// viewer; the copy is deleted again whatever happens.
class TIntScadStampa {
public:
    explicit TIntScadStampa(TIntScadForm& form);

    // The profile page's "&Stampa".
    void FrameIntScadEdit1_1ButtonStampaClick();
    // Copies the current profile's instalments into the session under a
    // new code.
    void Istantanea(TSessioneScadenze& copia);
    // The bank data of the session's instalments against the customers':
    // true when there is nothing to report (the findings are shown).
    bool IntScad_VerificaDatiStampa(const QString& sessione);
    // The model of the profile's report kind over the session's rows.
    std::unique_ptr<TStDEZStampa> IntScad_StampaScadenze(const QString& sessione);
    std::unique_ptr<TStDEZStampa> IntScad_StampaTotali(const QString& sessione);
    std::unique_ptr<TStDEZStampa> IntScad_StampaElenco(const QString& sessione);

private:
    void Parametri(TStDEZStampa& stampa, const QString& report) const;
    // The constants of both reports; the list's (with its grand total) too
    // when a total is given.
    void Costanti(TStDEZStampa& stampa, const double* totale) const;
    int ValoreIntero(const QString& nome, int predefinito) const;

    TIntScadForm& form_;
};

// A name as the list prints it on two lines of `colonne` characters: a line
// ends after the last tab, blank, hyphen or point that keeps it within the
// columns, the blanks and tabs that follow are skipped, a word without such
// a character is never split, text between quotes is never broken, and the
// name's own line breaks end a line. Trailing blanks are not kept.
QStringList DividiRagioneSociale(const QString& nome, int colonne);
