#pragma once

#include <QListView>
#include <QStringListModel>

// A read-only memo of many lines (a file shown before it is written): only
// the lines in view are laid out and painted, so tens of thousands of lines
// show at once where a text document would lay out every one of them. The
// selected lines copy with Ctrl+C.
class MemoRighe : public QListView {
public:
    explicit MemoRighe(QWidget* parent = nullptr);

    void SetRighe(const QStringList& righe);
    QStringList Righe() const { return righe_.stringList(); }
    // The lines as one text, as a memo gives it.
    QString toPlainText() const { return Righe().join(u'\n'); }
    void clear() { righe_.setStringList({}); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringListModel righe_;
};
