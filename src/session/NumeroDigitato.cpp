/*
 * Makes line edits take decimal numbers with a comma: an event filter turns a typed dot into ",",
 * and a handler rewrites the text in the form's own format when editing ends.
 */
#include "session/NumeroDigitato.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class FiltroVirgola final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        auto* edit = qobject_cast<QLineEdit*>(oggetto);
        if (edit && evento->type() == QEvent::KeyPress && !edit->isReadOnly()
            && static_cast<QKeyEvent*>(evento)->text() == QLatin1String(".")) {
            // insert() works at the cursor and replaces a selection, as typing does; returning
            // true then stops the dot from being entered as well.
            edit->insert(QStringLiteral(","));
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

} // namespace

void VirgolaDecimale(QLineEdit* edit)
{
    // The edit owns the filter, which is destroyed with it.
    edit->installEventFilter(new FiltroVirgola(edit));
}

void CampoNumerico(QLineEdit* edit, std::function<QString(double)> mostra, ColonnaNumerica colonna)
{
    VirgolaDecimale(edit);
    TestoDiOgniLunghezza(edit);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, mostra = std::move(mostra), colonna] {
        double valore = 0;
        if (!edit->isReadOnly() && LeggiNumeroDigitato(edit->text(), valore, colonna))
            edit->setText(mostra(valore));
    });
}
