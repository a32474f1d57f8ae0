/*
 * A Qt settings form that exposes 18 values as getter and setter pairs, next to public pointers to
 * its input controls. The four inline predicates store nothing: each works out its answer from the
 * getters at the moment of the call, so it follows whatever they return then. Loading, checking
 * and saving are separate calls, and the object behind the form is held through a shared pointer.
 */
#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TRadioGroup;
class TTabXForm;

// The company-wide parameters of the two programs that exchange documents
// with the POI system. This module never reads them: the 18 shared TABX rows
// are the contract with those programs.
class TZerodoDidForm : public QWidget {
public:
    TZerodoDidForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);

    bool ExpCorrMeseCorr() const;
    void SetExpCorrMeseCorr(bool on);
    int ExpCorrMesiPrec() const;
    void SetExpCorrMesiPrec(int months);
    QString ExpCorrLinea() const;
    void SetExpCorrLinea(const QString& line);
    bool ExpFattMeseCorr() const;
    void SetExpFattMeseCorr(bool on);
    int ExpFattMesiPrec() const;
    void SetExpFattMesiPrec(int months);
    QString ExpFattLinea() const;
    void SetExpFattLinea(const QString& line);
    QString ExpFattLinea2() const;
    void SetExpFattLinea2(const QString& line);
    bool ExpDDTMeseCorr() const;
    void SetExpDDTMeseCorr(bool on);
    int ExpDDTMesiPrec() const;
    void SetExpDDTMesiPrec(int months);
    QString ExpDDTLinea() const;
    void SetExpDDTLinea(const QString& line);
    QString FTPUrl() const;
    void SetFTPUrl(const QString& text);
    QString FTPUser() const;
    void SetFTPUser(const QString& text);
    QString FTPPassword() const;
    void SetFTPPassword(const QString& text);
    QString FTPDirClient() const;
    void SetFTPDirClient(const QString& text);
    int AttivitaDatiFlagFTEl() const;
    void SetAttivitaDatiFlagFTEl(int index);
    int ExpDatiFlagFTElMesiPrec() const;
    void SetExpDatiFlagFTElMesiPrec(int months);
    int TipoMailRiepImport() const;
    void SetTipoMailRiepImport(int index);
    QString MailRiepImport() const;
    void SetMailRiepImport(const QString& text);

    // Either condition is enough: with the flag off, 2 months gives true and 0 months gives false;
    // with the flag on, the month count no longer matters.
    bool ExpCorrAttivo() const { return ExpCorrMeseCorr() || ExpCorrMesiPrec() > 0; }
    bool ExpFattAttivo() const { return ExpFattMeseCorr() || ExpFattMesiPrec() > 0; }
    bool ExpDDTAttivo() const { return ExpDDTMeseCorr() || ExpDDTMesiPrec() > 0; }
    // Index 0 gives false, and so would a negative index; 1 and above give true.
    bool InvioMailRiepAttivo() const { return TipoMailRiepImport() >= 1; }

    void CaricaLinee(QComboBox* list, const QString& kind);
    void CaricaImpostazioni();
    // Failure comes only as an exception, so a caller inside a Qt event handler has to catch it
    // there: Qt does not support exceptions passing through its event loop.
    void VerificaImpostazioni() const; // throws std::runtime_error with the message
    void SalvaImpostazioni();
    void AggiornaDatiFlagFTEl();

    bool ApertoDaEntryPoint = false;

    // These raw pointers have no initialiser here, so the constructor must set them before
    // anything uses them.
    QCheckBox *CheckExpCorrMeseCorr, *CheckExpFattMeseCorr, *CheckExpDDTMeseCorr;
    QSpinBox *SpinExpCorrMesiPrec, *SpinExpFattMesiPrec, *SpinExpDDTMesiPrec, *SpinExpDatiFlagFTElMesiPrec;
    QLabel* LabelExpDatiFlagFTElMesiPrec;
    QComboBox *ComboExpCorrLinea, *ComboExpFattLinea, *ComboExpFattLinea2, *ComboExpDDTLinea;
    QLineEdit *EditFTPUrl, *EditFTPUser, *EditFTPPassword, *EditFTPDirClient, *EditMailRiepImport;
    TRadioGroup *RadioAttivitaDatiFlagFTEl, *RadioTipoMailRiepImport;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The class has no Q_OBJECT, so this is a plain member: connect it by function pointer or
    // lambda, not by the SLOT macro.
    void ButtonOkClick();
    void ScegliCartella();

    // Shared ownership keeps the object alive at least as long as the form holds this pointer.
    std::shared_ptr<TTabXForm> hub_;
};
