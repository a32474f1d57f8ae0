#pragma once

#include <QString>

class TTabXForm;

// Settings of TABX that belong to one project (form), one situation in it
// and the hub's user: rows of type "TBX". Values come as texts: a number may
// use the decimal comma, a date is written dd/MM/yyyy, an empty value is
// stored as NULL. Every operation returns false, touching nothing, when the
// project, the situation or the name is empty.

bool VerificaEsistenzaInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name);

// True without writing when the row already exists. The writers end with a
// full commit of the hub's main transaction: whatever the session had
// pending on it becomes permanent and its open data sets close. A failure
// is shown in an error box and gives false.
bool AggiungiParametroInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name,
    const QString& number, const QString& text, const QString& date, const QString& memo, const QString& level1,
    const QString& level2);
// False, writing nothing and showing nothing, when the row does not exist.
bool ScriviParametroInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name,
    const QString& number, const QString& text, const QString& date, const QString& memo);

// Copies TESTO and MEMO of the row into the session value of the same name;
// false when the row or the session value is missing.
bool CaricaParametroDaTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name);
