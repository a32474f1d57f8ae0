#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Applies an installation's layout script to a form or frame at run time:
// adds controls, shows, hides, moves and re-parents the existing ones (found
// by objectName among the owner's descendants, without letter case) and sets
// some of their properties. The script is a text file of sections:
//
//     [OggettiNew]                 name(class;keys)     new controls
//     [OggettiStandard]            name(keys), FORM(keys)
//     [ProprietaOggettiStandard]   name(property;value)
//
// Keys: P parent (0 or less the owner, n its panel "PANEL"n), L T W H bounds
// (absolute, or +n / -n relative), V0 / V1 hide / show, D0 allows moving and
// re-parenting, S window state of a form (1 normal, 2 minimised, 3 maximised).
class TFormaXFScript {
public:
    // The owner also owns the controls the script creates.
    TFormaXFScript(QWidget* owner, const QString& fileScript);

    const QString& FileScript() const { return fileScript_; }

    // Applies the three sections in order; a missing file does nothing.
    // Errors (a bound that is not a number, a bad or used name for a new
    // control, an unreadable file) throw std::exception; what was applied
    // before the failing line stays.
    void ApplicaScript();
    // What a form does when it initialises: applies the script and shows a
    // failure in an error box; the form goes on without the rest.
    void ApplicaScriptMostrandoErrori();

private:
    void CreaOggettiNuovi();
    void ModificaOggettiStandard();
    void ImpostaProprieta();
    // The statement lines of every occurrence of the section.
    QStringList LeggiSezione(const QString& sezione) const;
    static QString ValoreChiave(QChar chiave, const QString& specifica);
    QWidget* TrovaPannello(const QString& valoreP) const;
    // The owner's descendants whose upper-cased name is `nome`.
    QList<QObject*> Componenti(const QString& nome) const;
    // Applies P (when `conGenitore`) and then L, T, W, H.
    void ImpostaPosizione(QWidget& controllo, const QString& chiavi, bool conGenitore) const;

    QWidget* owner_;
    QString fileScript_;
};
