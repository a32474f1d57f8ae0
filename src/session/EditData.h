#pragma once

#include <QDate>
#include <QLineEdit>

// Completion of a date typed as digits: "05" becomes "05/", "05/3" + "/"
// becomes "05/03/"; the year is kept as typed while more of it may follow,
// and "05/03/24" becomes "05/03/2024" only once the date is closed (`chiusa`:
// a "/" after the year, the field left, Enter, a paste). A "/" typed after
// the one the completion wrote counts once. `key` is the Qt key just
// released; `text` the edit's text after it took effect. The result is the
// text to show or one of the error tokens "errore1" (wrong day), "errore2"
// (wrong month), "errore3" (wrong year: three digits on closing, or a day
// the month of that year does not have). Four digits are the year as
// typed, "0049" the year 49.
QString CompletaData(const QString& text, int key, bool chiusa = false);

// The number formed by the digits of a short text, in order; 0 without any.
int CifreInNumero(const QString& text);

// Runs the completion on `edit` after `key` when the caret stands at the end
// of the text: an error selects the wrong part to the end so that the next
// key replaces it (true), any other result becomes the text with the caret
// at its end.
bool CompletaTestoData(QLineEdit& edit, int key, bool chiusa = false);

// Closes the date of `edit` wherever the caret is: a year of one or two
// digits gets its century. A text with a wrong part stays as it is.
void ChiudiTestoData(QLineEdit& edit);

// One-line edit that completes a date while it is typed.
class TEditData : public QLineEdit {
public:
    explicit TEditData(QWidget* parent = nullptr);

    // The text as the module's date reader reads it; invalid when it is not a date.
    QDate Data() const;
    // Shows the date as dd/MM/yyyy, an invalid one as an empty text.
    void SetData(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The completion after `key`; true when it selected a wrong part.
    bool Completa(int key, bool chiusa);

    // The wrong part the completion selected last, and whether the user has
    // typed on past it.
    int erroreDa_ = -1;
    int erroreLungo_ = 0;
    bool proseguito_ = false;
};
