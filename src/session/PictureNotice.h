#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStyle>
#include <memory>

class QLabel;
class QPushButton;
class QLineEdit;
class QWidget;
class TTabXForm;

// Modal results of the notices that ask Yes or No, the values callers
// compare with (OK is QDialog::Accepted).
enum NoticeResult { NoticeYes = 6, NoticeNo = 7 };

// Shared layout of the picture notices: a fixed-size window centred on the
// desktop with the notice text across the top (LabelAvviso), a picture in
// the middle (Image1) and a bottom panel for the buttons (PanelBottoni).
class TPictureNotice : public QDialog {
public:
    QLabel* LabelAvviso;
    QLabel* Image1;
    QWidget* PanelBottoni;

protected:
    // No title-bar buttons unless `systemMenu`.
    TPictureNotice(QWidget* owner, int width, int height, bool systemMenu = false);

    // A button appended to the row of `panel` (PanelBottoni or a page of it).
    static QPushButton* AggiungiBottone(QWidget* panel, const QString& name, const QString& caption);
    // Shown proportionally, centred in Image1; a null picture leaves it empty.
    void MostraImmagine(const QPixmap& picture);
    void showEvent(QShowEvent* event) override;

private:
    QPixmap picture_;
};

// The pictures the notices are built with, by role.
QPixmap NoticePicture(QStyle::StandardPixmap role);

// The part of the picture notices that may ask for the current user's own
// password before letting the user go on: a hidden password edit, a hidden
// "Password" button with no action, and the check.
class TPasswordNotice : public TPictureNotice {
public:
    QLineEdit* EditPassword;
    QPushButton* ButtonPassword;

    // The check runs from now on against the user of `hub`. The edit stays
    // hidden: the caller shows it where the user is to type.
    void RichiediPassword(std::shared_ptr<TTabXForm> hub);
    bool PasswordRichiesta() const { return hub_ != nullptr; }

protected:
    TPasswordNotice(QWidget* owner, int width, int height);

    // True when no password is asked for, the user has none, or the typed
    // one is the user's; otherwise warns, clears the edit and returns false.
    bool PasswordAccettata();

private:
    std::shared_ptr<TTabXForm> hub_;
};
