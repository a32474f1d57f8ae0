#pragma once

#include <QDate>
#include <QLineEdit>

// Completion of a date typed as digits: "05" becomes "05/", "05/3" + "/"
// becomes "05/03/", "05/03/24" becomes "05/03/2024"; a "/" typed after the
// one the completion wrote counts once, and a pasted text is completed
// whole the same way. `key` is the Qt key just released; `text` the edit's
// text after it took effect. The result is the text to show or one of the
// error tokens "errore1" (wrong day), "errore2" (wrong month), "errore3"
// (wrong year, or a day the month of that year does not have).
QString CompletaData(const QString& text, int key);

// The number formed by the digits of a short text, in order; 0 without any.
int CifreInNumero(const QString& text);

// Runs the completion on `edit` after `key` when the caret stands at the end
// of the text: an error selects the wrong part to the end so that the next
// key replaces it, any other result becomes the text with the caret at its
// end.
void CompletaTestoData(QLineEdit& edit, int key);

// One-line edit that completes a date while it is typed.
class TEditData : public QLineEdit {
public:
    explicit TEditData(QWidget* parent = nullptr);

    // The text as a date under the module's formats; invalid when it is not one.
    QDate Data() const;
    // Shows the date as dd/MM/yyyy, an invalid one as an empty text.
    void SetData(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
