/*
 * Shows a list of lines in a fixed-width font, backed by a string list model held in the view.
 * Copying is handled here so that the whole selection reaches the clipboard as one text.
 */
#include "platform/ui/MemoRighe.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <algorithm>

MemoRighe::MemoRighe(QWidget* parent)
    : QListView(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lets the view measure one item and use its size for the rest.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(&righe_);
}

void MemoRighe::SetRighe(const QStringList& righe)
{
    righe_.setStringList(righe);
}

void MemoRighe::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QModelIndexList scelte = selectionModel()->selectedRows();
        // Selected rows come in the order of selection: picking row 5 and then row 2 must still
        // copy 2 before 5.
        std::sort(scelte.begin(), scelte.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList testo;
        for (const QModelIndex& riga : scelte)
            testo << riga.data().toString();
        QApplication::clipboard()->setText(testo.join(u'\n'));
        // The base class must not see the key, as its own copy takes the current item alone.
        return;
    }
    QListView::keyPressEvent(event);
}
