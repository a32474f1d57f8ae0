/*
 * Lays out picture notices and, in the password variant, checks the user's password before a
 * notice may go on. The base constructor creates the label, the picture and the button row, which
 * derived constructors then fill. The picture is kept at full size and scaled only once the window
 * is visible. For the password, RichiediPassword stores the hub and PasswordAccettata later asks
 * it for the verdict.
 */
#include "session/PictureNotice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

TPictureNotice::TPictureNotice(QWidget* owner, int width, int height, bool systemMenu)
    : QDialog(owner)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (systemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setFixedSize(width, height);

    LabelAvviso = new QLabel(this);
    LabelAvviso->setObjectName("LabelAvviso");
    QFont font("Tahoma");
    font.setPixelSize(13);
    font.setBold(true);
    LabelAvviso->setFont(font);
    LabelAvviso->setAlignment(Qt::AlignCenter);
    LabelAvviso->setWordWrap(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(1, 1);
    // Ignored keeps the pixmap's own size out of the layout: the picture adapts to the label,
    // which takes the space left by the text and the buttons.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    PanelBottoni = new QWidget(this);
    PanelBottoni->setObjectName("PanelBottoni");
    // Given its parent, the layout installs itself on the panel; AggiungiBottone and
    // TPasswordNotice look it up there.
    new QHBoxLayout(PanelBottoni);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelAvviso);
    layout->addWidget(Image1, 1);
    layout->addWidget(PanelBottoni);
}

QPushButton* TPictureNotice::AggiungiBottone(QWidget* panel, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    // A page without a layout gets its row with its first button; later buttons find that row and
    // line up after it.
    auto* row = qobject_cast<QHBoxLayout*>(panel->layout());
    if (!row)
        row = new QHBoxLayout(panel);
    row->addWidget(button, 0, Qt::AlignCenter);
    return button;
}

void TPictureNotice::MostraImmagine(const QPixmap& picture)
{
    // Kept unscaled, so that each scaling starts from the original. Before the window is shown
    // Image1 does not have its final size yet, so the scaling is left to showEvent.
    picture_ = picture;
    if (isVisible())
        Image1->setPixmap(picture_.isNull() ? QPixmap() : picture_.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TPictureNotice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    MostraImmagine(picture_);
}

QPixmap NoticePicture(QStyle::StandardPixmap role)
{
    // An icon may give a smaller pixmap than asked for, but not a larger one; MostraImmagine fits
    // it to the label.
    return QApplication::style()->standardIcon(role).pixmap(256, 256);
}

TPasswordNotice::TPasswordNotice(QWidget* owner, int width, int height)
    : TPictureNotice(owner, width, height)
{
    EditPassword = new QLineEdit(PanelBottoni);
    EditPassword->setObjectName("EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->hide();
    ButtonPassword = new QPushButton("Password", PanelBottoni);
    ButtonPassword->setObjectName("ButtonPassword");
    ButtonPassword->setFlat(true);
    ButtonPassword->hide();
    // The base constructor has just put a QHBoxLayout there, so the static cast holds. Buttons
    // that a derived class appends later come after these two.
    auto* row = static_cast<QHBoxLayout*>(PanelBottoni->layout());
    row->addWidget(EditPassword, 0, Qt::AlignCenter);
    row->addWidget(ButtonPassword, 0, Qt::AlignCenter);
}

void TPasswordNotice::RichiediPassword(std::shared_ptr<TTabXForm> hub)
{
    hub_ = std::move(hub);
}

bool TPasswordNotice::PasswordAccettata()
{
    // Without a hub no password was asked for, so the notice may go on.
    if (!hub_)
        return true;
    // Copied before the edit is cleared, as the choice of the warning below still needs to know
    // whether anything was typed.
    const QString typed = EditPassword->text();
    bool accepted = false;
    try {
        accepted = hub_->VerificaPasswordUser(hub_->GetNomeUser(), typed);
    } catch (const DbError& error) {
        // Raised from a button handler it would cross the event loop: the
        // user sees the database's message and the notice stays open.
        EditPassword->clear();
        Dialogs().ShowMessage(MessageKind::Error, error.Message());
        return false;
    }
    if (accepted)
        return true;
    // Nothing of what was typed stays on screen after a failed try.
    EditPassword->clear();
    Dialogs().ShowMessage(MessageKind::Warning, typed.isEmpty() ? QStringLiteral("E' necessario inserire la password")
                                                                : QStringLiteral("Password errata"));
    return false;
}
