/*
 * Reworks a form's widgets from a text script in three passes, each of which reads the file again:
 * create controls, adjust existing ones, set properties. A statement line is split into a name and
 * its settings, and the name is resolved against the owner's descendants at that moment, so later
 * passes reach what earlier ones created. The first two passes share one positioning routine,
 * which may re-parent a control before it sets the bounds.
 */
#include "framework/FormaXFScript.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "platform/format/Cp1252.h"
#include "platform/format/Formats.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"

namespace {

struct FormaXFRiga {
    QString nome;
    QString specifica;
};

// name(settings): the name runs to the first "(", the settings
// from there to the line's last character, which is taken for the ")".
FormaXFRiga FormaXFDividi(const QString& riga)
{
    const int aperta = riga.indexOf(u'(');
    if (aperta < 0)
        return {};
    // For "Edit1(L10;T5)" aperta is 5 and the size 13, so mid(6, 6) yields "L10;T5".
    return {riga.left(aperta), riga.mid(aperta + 1, riga.size() - aperta - 2)};
}

// "+n" and "-n" move from the current value, anything else replaces it.
int FormaXFValore(const QString& valore, int attuale)
{
    // From a current value of 100, "+8" gives 108, "-20" gives 80 and "120" gives 120. A leading
    // minus is read as a subtraction, not as a negative absolute value.
    if (valore.startsWith(u'+'))
        return attuale + StrToInt(valore.mid(1));
    if (valore.startsWith(u'-'))
        return attuale - StrToInt(valore.mid(1));
    return StrToInt(valore);
}

// ASCII letters, digits and underscore, with no digit first: "_1A" passes, "1A" and an empty name
// do not.
bool FormaXFNomeValido(const QString& nome)
{
    if (nome.isEmpty())
        return false;
    for (int i = 0; i < nome.size(); ++i) {
        const char16_t c = nome[i].unicode();
        const bool lettera = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool cifra = c >= u'0' && c <= u'9';
        if (!lettera && !(cifra && i > 0))
            return false;
    }
    return true;
}

// The control's own visibility, whatever its parents' (a control of a form
// not shown yet counts as visible unless it was hidden).
bool FormaXFVisibile(const QWidget& controllo)
{
    // Qt also marks a child hidden before its first show. The explicit attribute is set once show
    // or hide was called, so it tells a deliberate hide from a control not shown yet.
    return !controllo.isHidden() || !controllo.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// A control of the class the script names; null for a class it cannot create.
QWidget* FormaXFNuovoControllo(const QString& classe)
{
    // The comparison is exact, so callers pass the class in upper case. The widget has no parent
    // yet and belongs to the caller.
    if (classe == QLatin1String("TSPEEDBUTTON")) {
        auto* bottone = new QToolButton;
        bottone->setAutoRaise(true);
        return bottone;
    }
    if (classe == QLatin1String("TDBEDIT"))
        return new TDBEdit;
    if (classe == QLatin1String("TLABEL"))
        return new QLabel;
    if (classe == QLatin1String("TEDIT"))
        return new QLineEdit;
    if (classe == QLatin1String("TDBCHECKBOX"))
        return new TDBCheckBox;
    return nullptr;
}

// Guards the unchecked casts of ImpostaProprieta: TEXT must stay with line edits, VALUECHECKED
// with TDBCheckBox, DATASOURCE with classes that are a TDataLink. Before extending a list, check
// the matching branch there. An empty list makes the component ignored.
QStringList FormaXFProprietaAccettate(const QObject& componente)
{
    if (dynamic_cast<const TDBCheckBox*>(&componente))
        return {"CAPTION", "DATASOURCE", "DATAFIELD", "COLOR", "VISIBLE", "TABSTOP", "READONLY", "VALUECHECKED", "VALUEUNCHECKED"};
    // Tested before QLineEdit, which a TDBEdit also is for the READONLY branch; in the other order
    // it would accept TEXT and lose DATASOURCE and DATAFIELD.
    if (dynamic_cast<const TDBEdit*>(&componente))
        return {"DATASOURCE", "DATAFIELD", "COLOR", "VISIBLE", "TABSTOP", "READONLY"};
    if (qobject_cast<const QLineEdit*>(&componente))
        return {"TEXT", "VISIBLE", "COLOR", "TABSTOP", "READONLY"};
    if (qobject_cast<const QToolButton*>(&componente) || qobject_cast<const QLabel*>(&componente))
        return {"CAPTION", "VISIBLE"};
    return {};
}

void FormaXFColore(QWidget& controllo, const QString& valore)
{
    const bool sfondo = valore.compare(QLatin1String("CLBACKGROUND"), Qt::CaseInsensitive) == 0;
    const QColor colore = QGuiApplication::palette().color(sfondo ? QPalette::Window : QPalette::Base);
    QPalette tavolozza = controllo.palette();
    // Both roles are set because Qt's input fields paint with Base, while other widgets fill with
    // Window once autoFillBackground is on.
    tavolozza.setColor(QPalette::Base, colore);
    tavolozza.setColor(QPalette::Window, colore);
    controllo.setPalette(tavolozza);
    controllo.setAutoFillBackground(true);
}

} // namespace

TFormaXFScript::TFormaXFScript(QWidget* owner, const QString& fileScript)
    : owner_(owner)
    , fileScript_(fileScript)
{
}

void TFormaXFScript::ApplicaScript()
{
    // LeggiSezione throws when it cannot open the file, so a form without a script has to leave
    // here.
    if (!QFileInfo(fileScript_).isFile())
        return;
    // Creation comes first so that the other sections can address the new controls by name.
    // Properties come last, so a VISIBLE there overrides an earlier V0 or V1.
    CreaOggettiNuovi();
    ModificaOggettiStandard();
    ImpostaProprieta();
}

void TFormaXFScript::ApplicaScriptMostrandoErrori()
{
    try {
        ApplicaScript();
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\r")
                                                      + QString::fromUtf8(error.what()));
    }
}

void TFormaXFScript::CreaOggettiNuovi()
{
    for (const QString& riga : LeggiSezione(QStringLiteral("OggettiNew"))) {
        const FormaXFRiga parti = FormaXFDividi(riga);
        if (parti.nome.isEmpty())
            continue;
        const QString specifica = parti.specifica.toUpper();
        const int separatore = specifica.indexOf(u';');
        const QString classe = specifica.left(separatore);
        QString chiavi = separatore < 0 ? QString() : specifica.mid(separatore + 1);
        // Keys count only if the text after the class holds a semicolon: "TLABEL;L10;T5" leaves
        // "L10;T5", while "TLABEL;L10" leaves nothing and the label is created hidden.
        if (!chiavi.contains(u';'))
            chiavi.clear();
        // The unique_ptr owns the control while the name checks below can still throw; once it has
        // a parent, Qt's parent ownership takes over.
        std::unique_ptr<QWidget> nuovo(FormaXFNuovoControllo(classe));
        if (!nuovo)
            continue;
        if (!FormaXFNomeValido(parti.nome))
            throw std::runtime_error(QStringLiteral("'%1' is not a valid component name").arg(parti.nome).toStdString());
        if (!Componenti(parti.nome.toUpper()).isEmpty())
            throw std::runtime_error(QStringLiteral("A component named %1 already exists").arg(parti.nome).toStdString());
        nuovo->setObjectName(parti.nome);
        nuovo->setParent(owner_);
        QWidget* controllo = nuovo.release();
        if (chiavi.isEmpty()) {
            // Without a parent a control is never shown.
            controllo->hide();
            continue;
        }
        ImpostaPosizione(*controllo, chiavi, true);
        controllo->show();
    }
}

void TFormaXFScript::ModificaOggettiStandard()
{
    for (const QString& riga : LeggiSezione(QStringLiteral("OggettiStandard"))) {
        const FormaXFRiga parti = FormaXFDividi(riga);
        const QString nome = parti.nome.toUpper();
        const QString specifica = parti.specifica.toUpper();
        if (nome.isEmpty() || specifica.isEmpty())
            continue;
        // Flags are found as substrings, so their place among the keys does not matter. With both
        // V0 and V1 the target is hidden, then shown, and ends up visible.
        const bool nascondi = specifica.contains(QLatin1String("V0"));
        const bool mostra = specifica.contains(QLatin1String("V1"));
        const bool sposta = specifica.contains(QLatin1String("D0"));
        if (nome == QLatin1String("FORM")) {
            if (nascondi)
                owner_->hide();
            if (mostra)
                owner_->show();
            if (nascondi || !sposta)
                continue;
            // P is ignored for the form itself. S takes effect only together with D0 and on a
            // top-level window, not on a frame embedded in one.
            ImpostaPosizione(*owner_, specifica, false);
            if (owner_->isWindow()) {
                const QString stato = ValoreChiave(u'S', specifica);
                if (stato == QLatin1String("1"))
                    owner_->setWindowState(Qt::WindowNoState);
                else if (stato == QLatin1String("2"))
                    owner_->setWindowState(Qt::WindowMinimized);
                else if (stato == QLatin1String("3"))
                    owner_->setWindowState(Qt::WindowMaximized);
            }
            continue;
        }
        for (QObject* componente : Componenti(nome)) {
            auto* controllo = qobject_cast<QWidget*>(componente);
            if (!controllo)
                continue;
            if (nascondi)
                controllo->hide();
            if (mostra)
                controllo->show();
            // Tested after V0 and V1 took effect: "V0;D0" leaves the control in place, "V1;D0"
            // shows and moves it. ImpostaPosizione shows what it re-parents, so a hidden control
            // must not get there.
            if (sposta && FormaXFVisibile(*controllo))
                ImpostaPosizione(*controllo, specifica, true);
        }
    }
}

void TFormaXFScript::ImpostaProprieta()
{
    for (const QString& riga : LeggiSezione(QStringLiteral("ProprietaOggettiStandard"))) {
        const FormaXFRiga parti = FormaXFDividi(riga);
        if (parti.nome.isEmpty())
            continue;
        // Only the first semicolon separates, and the value keeps its case: "CAPTION;Totale;
        // netto" sets "Totale; netto". Without a semicolon the value is empty.
        const int separatore = parti.specifica.indexOf(u';');
        const QString proprieta = parti.specifica.left(separatore).toUpper();
        const QString valore = separatore < 0 ? QString() : parti.specifica.mid(separatore + 1);
        for (QObject* componente : Componenti(parti.nome.toUpper())) {
            if (!FormaXFProprietaAccettate(*componente).contains(proprieta))
                continue;
            // Every class that accepts a property is a control.
            auto& controllo = static_cast<QWidget&>(*componente);
            // Each is null for a control of another class; the branches skip the check because
            // FormaXFProprietaAccettate has already tied the property to a fitting class.
            auto* edit = qobject_cast<QLineEdit*>(&controllo);
            auto* casella = dynamic_cast<TDBCheckBox*>(&controllo);
            auto* collegamento = dynamic_cast<TDataLink*>(&controllo);
            if (proprieta == QLatin1String("CAPTION")) {
                if (auto* etichetta = qobject_cast<QLabel*>(&controllo))
                    etichetta->setText(valore);
                else
                    static_cast<QAbstractButton&>(controllo).setText(valore);
            } else if (proprieta == QLatin1String("TEXT")) {
                edit->setText(valore);
            } else if (proprieta == QLatin1String("VISIBLE")) {
                // Only the exact text TRUE switches a flag on; other text, "True" included,
                // switches it off.
                controllo.setVisible(valore == QLatin1String("TRUE"));
            } else if (proprieta == QLatin1String("TABSTOP")) {
                controllo.setFocusPolicy(valore == QLatin1String("TRUE") ? Qt::StrongFocus : Qt::ClickFocus);
            } else if (proprieta == QLatin1String("READONLY")) {
                if (casella)
                    casella->SetReadOnly(valore == QLatin1String("TRUE"));
                else
                    edit->setReadOnly(valore == QLatin1String("TRUE"));
            } else if (proprieta == QLatin1String("COLOR")) {
                FormaXFColore(controllo, valore);
            } else if (proprieta == QLatin1String("DATASOURCE")) {
                // A name that is not a data source of the owner unbinds the control.
                const QList<QObject*> sorgenti = Componenti(valore.toUpper());
                collegamento->SetDataSource(sorgenti.isEmpty() ? nullptr : qobject_cast<QDataWidgetMapper*>(sorgenti.first()));
            } else if (proprieta == QLatin1String("DATAFIELD")) {
                collegamento->SetDataField(valore);
            } else if (proprieta == QLatin1String("VALUECHECKED")) {
                casella->ValueChecked = valore;
            } else if (proprieta == QLatin1String("VALUEUNCHECKED")) {
                casella->ValueUnchecked = valore;
            }
        }
    }
}

QStringList TFormaXFScript::LeggiSezione(const QString& sezione) const
{
    QFile file(fileScript_);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileScript_, file.errorString()).toStdString());
    const QByteArray contenuto = file.readAll();
    // readAll returns what it got even when reading fails, so the error state is what reveals a
    // truncated script.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Read error on \"%1\". %2").arg(fileScript_, file.errorString()).toStdString());
    // Scripts come from Windows installations in its code page; a UTF-8 one
    // says so with its byte-order mark.
    static const QByteArray bom("\xEF\xBB\xBF");
    QString testo = contenuto.startsWith(bom) ? QString::fromUtf8(contenuto.mid(bom.size())) : FromCp1252(contenuto);
    // Without this a "\r" would stay at the end of each statement, where FormaXFDividi would take
    // it for the ")".
    testo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    testo.replace(u'\r', u'\n');

    const QString intestazione = u'[' + sezione + u']';
    QStringList righe;
    bool dentro = false;
    for (const QString& riga : testo.split(u'\n')) {
        if (riga.startsWith(u'[')) {
            dentro = riga.compare(intestazione, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (dentro && !riga.isEmpty() && !riga.startsWith(QLatin1String("//")))
            righe << riga;
    }
    return righe;
}

// Takes the text from the first occurrence of the letter to the next semicolon or the end: in
// "P1;L10;T5" L is at 3 and the semicolon at 6, so mid(4, 2) gives "10". A missing key and a key
// without a value both give an empty string. Callers pass upper-cased keys.
QString TFormaXFScript::ValoreChiave(QChar chiave, const QString& specifica)
{
    const int posizione = specifica.indexOf(chiave);
    if (posizione < 0)
        return {};
    const int fine = specifica.indexOf(u';', posizione + 1);
    return specifica.mid(posizione + 1, fine < 0 ? -1 : fine - posizione - 1);
}

QWidget* TFormaXFScript::TrovaPannello(const QString& valoreP) const
{
    // Compared as text, as installations' scripts expect: "", "0" and "-1" all mean the owner.
    if (valoreP.compare(QLatin1String("0")) <= 0)
        return owner_;
    // P3 looks for "PANEL3". With no match the owner stays the parent; with several the last one
    // wins.
    QWidget* pannello = owner_;
    for (QObject* componente : Componenti(QStringLiteral("PANEL") + valoreP.toUpper()))
        if (auto* controllo = qobject_cast<QWidget*>(componente))
            pannello = controllo;
    return pannello;
}

// Searches all levels below the owner but not the owner itself, hence the separate FORM name. The
// list is a snapshot, so callers can re-parent while looping over it.
QList<QObject*> TFormaXFScript::Componenti(const QString& nome) const
{
    QList<QObject*> trovati;
    for (QObject* componente : owner_->findChildren<QObject*>())
        if (componente->objectName().toUpper() == nome)
            trovati << componente;
    return trovati;
}

void TFormaXFScript::ImpostaPosizione(QWidget& controllo, const QString& chiavi, bool conGenitore) const
{
    if (conGenitore) {
        // No P key means the owner, so moving a control that sits in a panel without repeating its
        // P takes it out of that panel.
        QWidget* genitore = TrovaPannello(ValoreChiave(u'P', chiavi));
        if (genitore != controllo.parentWidget()) {
            // Catches PANEL1 given P1, or a panel sent into one of its own descendants, which
            // would close a loop in the widget tree.
            if (genitore == &controllo || controllo.isAncestorOf(genitore))
                throw std::runtime_error("A control cannot have itself as its parent");
            controllo.setParent(genitore);
            // Qt hides a widget when its parent changes.
            controllo.show();
        }
    }
    // Read after the re-parenting, so relative values start from the control's place in its new
    // parent. Bounds without a key stay: left 10, width 80 and "L+5;W100" give left 15, width 100.
    QRect limiti = controllo.geometry();
    QString valore;
    if (!(valore = ValoreChiave(u'L', chiavi)).isEmpty())
        limiti.moveLeft(FormaXFValore(valore, limiti.left()));
    if (!(valore = ValoreChiave(u'T', chiavi)).isEmpty())
        limiti.moveTop(FormaXFValore(valore, limiti.top()));
    if (!(valore = ValoreChiave(u'W', chiavi)).isEmpty())
        limiti.setWidth(FormaXFValore(valore, limiti.width()));
    if (!(valore = ValoreChiave(u'H', chiavi)).isEmpty())
        limiti.setHeight(FormaXFValore(valore, limiti.height()));
    // Set in one go, so a value that fails to convert leaves the geometry untouched.
    controllo.setGeometry(limiti);
}
