#include "session/NumeroDigitato.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/format/Formats.h"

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
            edit->insert(QStringLiteral(","));
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

} // namespace

bool LeggiNumeroDigitato(const QString& testo, double& valore)
{
    valore = 0;
    const QString numero = QString(testo).remove(u'.').trimmed();
    return !numero.isEmpty() && TryStrToFloat(numero, valore);
}

void VirgolaDecimale(QLineEdit* edit)
{
    edit->installEventFilter(new FiltroVirgola(edit));
}
