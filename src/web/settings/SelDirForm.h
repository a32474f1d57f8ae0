#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

// Modal dialog choosing one folder: a drive list above a folder tree.
class TSelDirForm : public QDialog {
public:
    // An empty start folder opens on the program folder.
    TSelDirForm(QWidget* owner, const QString& startFolder);

    QString Percorso; // the chosen folder, the start folder until "Ok"

    QLabel* LabelUnita;
    QComboBox* DirveComboBoxSelDir;
    QTreeView* DirectoryListBoxSelDir;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    // The folder the tree shows.
    QString CartellaMostrata() const;
    void CaricaIcona();

private:
    QFileSystemModel* model_;
};
