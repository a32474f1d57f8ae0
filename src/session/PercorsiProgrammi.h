#pragma once

#include <QString>

#include "platform/db/Database.h"

// Where a program and the content it opens lie, from PERCORSIPROGRAMMI.
struct TPerProgr_InfoApertura {
    QString PercorsoProgramma;
    QString PercorsoContenuto;
};

// Tells, for a user, which program opens which kind of content and where the
// content lies. A missing or wrong configuration raises std::runtime_error
// with the text the forms show.
class TPercorsiProgrammi {
public:
    // Program kinds.
    enum { Excel = 1, Word = 2, Notepad = 3, NotepadPlus = 4 };

    // user −1: the rows meant for every user.
    TPercorsiProgrammi(Database* database, int utente);

    // "EXCEL", "WORD", "NOTEPAD", "NOTEPADPLUS"; empty for any other kind.
    static QString NomeProgramma(int programma);

    // The user's own row, else the row for every user; checked as the
    // openers need it (the program exists, the content's folder exists).
    void LeggiInfoApertura(int programma, const QString& nomeContenuto, int utente, TPerProgr_InfoApertura& info);
    void PercorsoContenuto(int programma, const QString& nomeContenuto, QString& percorso);
    // Starts the program on the content and does not wait for it.
    void ApriProgramma(int programma, const QString& nomeContenuto);
    bool ProgrammaImpostato(int programma, const QString& nomeContenuto);

    Database* GetDatabase() const { return database_; }
    int Utente() const { return utente_; }

private:
    Database* database_;
    int utente_;
};
