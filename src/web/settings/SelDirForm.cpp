/*
 * Lets the user pick one folder from a tree spanning the whole file system, with the mounted
 * volumes listed as a shortcut into it. The constructor builds the widgets, then positions both
 * lists on the start folder. From then on the tree's current item holds the selection: choosing a
 * volume just moves it, and Ok copies its path into Percorso, which the caller reads once the
 * dialog is accepted.
 */
#include "web/settings/SelDirForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

#include "platform/sys/ProgramFolder.h"

TSelDirForm::TSelDirForm(QWidget* owner, const QString& startFolder)
    : QDialog(owner)
{
    setObjectName("SelDirForm");
    setWindowTitle("Selezione percorso");
    setFixedSize(360, 380);

    LabelUnita = new QLabel("Unità disco:", this);
    LabelUnita->setGeometry(12, 12, 100, 20);
    DirveComboBoxSelDir = new QComboBox(this);
    DirveComboBoxSelDir->setObjectName("DirveComboBoxSelDir");
    DirveComboBoxSelDir->setGeometry(12, 34, 336, 24);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        DirveComboBoxSelDir->addItem(volume.rootPath());

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath("/");
    DirectoryListBoxSelDir = new QTreeView(this);
    DirectoryListBoxSelDir->setObjectName("DirectoryListBoxSelDir");
    DirectoryListBoxSelDir->setGeometry(12, 66, 336, 268);
    DirectoryListBoxSelDir->setModel(model_);
    DirectoryListBoxSelDir->setHeaderHidden(true);
    for (int column = 1; column < model_->columnCount(); ++column)
        DirectoryListBoxSelDir->hideColumn(column);

    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonOk->setGeometry(192, 344, 75, 25);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(273, 344, 75, 25);

    // A start folder that does not exist opens on its nearest existing parent.
    Percorso = startFolder.isEmpty() ? ProgramFolder() : startFolder;
    // Percorso keeps the requested text and only this copy climbs, so Cancel leaves the path of a
    // missing folder untouched. For /data/a/b where just /data exists, it goes to /data/a and
    // stops at /data.
    QString shown = QDir::cleanPath(Percorso);
    while (!QFileInfo(shown).isDir() && shown != QDir::rootPath())
        shown = QFileInfo(shown).path();
    const QStorageInfo volume(shown);
    DirveComboBoxSelDir->setCurrentText(volume.rootPath());
    const QModelIndex start = model_->index(shown);
    DirectoryListBoxSelDir->setCurrentIndex(start);
    DirectoryListBoxSelDir->scrollTo(start);

    // textActivated reports only choices made by the user, so setting the list from code does not
    // move the tree.
    connect(DirveComboBoxSelDir, &QComboBox::textActivated, this, [this](const QString& root) {
        DirectoryListBoxSelDir->setCurrentIndex(model_->index(root));
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        Percorso = CartellaMostrata();
        accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TSelDirForm::CartellaMostrata() const
{
    // With no current item the index is invalid and filePath gives an empty string.
    return model_->filePath(DirectoryListBoxSelDir->currentIndex());
}

void TSelDirForm::CaricaIcona()
{
    const QString icon = ProgramFolder() + "Grafica/VELMODOC.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
}
