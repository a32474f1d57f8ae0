#pragma once

#include <QString>

class TTabXForm;

// The folder of a customer's documents: under the company's base folder
// for the situation "FileCli" (and the current user's sub-path, when the
// user has one), named after the customer's code and company name, opened
// in the desktop's file manager.

// The base folder of the current user; false after a warning naming what
// is missing (configuration or folder).
bool FileCliente_CheckPercorsoBase(TTabXForm& hub, QString& cartella);

class TFileCliente_Directory {
public:
    TFileCliente_Directory(const QString& base, const QString& codice, const QString& ragSoc);

    // The code filled with "_" up to 10 characters (a longer one is not
    // cut); characters that would name another folder or a pattern
    // (separators, wildcards, control characters) become "_".
    QString NomeCodice() const;
    // Letters and digits of the company name, every other run of
    // characters one blank, trimmed.
    QString NomeRagSoc() const;
    QString NomeDirectory() const;
    QString PercorsoDirectory() const;
    // The customer's folder: one of the base folder whose name starts with
    // NomeCodice (made under an older company name), or a new one. False
    // after an error box when it cannot be made or would lie outside the
    // base folder.
    bool TrovaOCreaDirectory(QString& cartella) const;

private:
    QString base_, codice_, ragSoc_;
};

// Opens the folder in the desktop's file manager (xdg-open) and waits for
// it; an error box when there is none or it fails.
void ApriEsplora(const QString& cartella);
