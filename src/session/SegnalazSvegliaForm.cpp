/*
 * Builds a warning notice whose button panel holds two stacked pages, one with Ok and one with Yes
 * and No. Each button ends the dialog with its own result, so the caller reads the answer from
 * what exec() returns: Rejected for Ok, NoticeYes or NoticeNo for the question.
 */
#include "session/SegnalazSvegliaForm.h"

#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>

TSegnalazSvegliaForm::TSegnalazSvegliaForm(QWidget* owner)
    : TPictureNotice(owner, 400, 450)
{
    setObjectName("SegnalazSvegliaForm");
    MostraImmagine(NoticePicture(QStyle::SP_MessageBoxWarning));

    NotebookSegnalazSveglia = new QStackedWidget(PanelBottoni);
    NotebookSegnalazSveglia->setObjectName("NotebookSegnalazSveglia");
    PanelBottoni->layout()->addWidget(NotebookSegnalazSveglia);
    auto* pageOk = new QWidget(NotebookSegnalazSveglia);
    pageOk->setObjectName("Ok");
    auto* pageSiNo = new QWidget(NotebookSegnalazSveglia);
    pageSiNo->setObjectName("SiNo");
    // The order of these two calls gives the pages their indexes, 0 for Ok and 1 for Yes and No;
    // callers choose a page by them.
    NotebookSegnalazSveglia->addWidget(pageOk);
    NotebookSegnalazSveglia->addWidget(pageSiNo);

    ButtonOk = AggiungiBottone(pageOk, "ButtonOk", "Ok");
    ButtonOk->setDefault(true);
    ButtonSi = AggiungiBottone(pageSiNo, "ButtonSi", "&Si");
    ButtonNo = AggiungiBottone(pageSiNo, "ButtonNo", "&No");

    connect(ButtonOk, &QPushButton::clicked, this, &TSegnalazSvegliaForm::ButtonOkClick);
    connect(ButtonSi, &QPushButton::clicked, this, &TSegnalazSvegliaForm::ButtonSiClick);
    connect(ButtonNo, &QPushButton::clicked, this, &TSegnalazSvegliaForm::ButtonNoClick);
}

void TSegnalazSvegliaForm::ButtonOkClick()
{
    reject();
}

void TSegnalazSvegliaForm::ButtonSiClick()
{
    done(NoticeYes);
}

void TSegnalazSvegliaForm::ButtonNoClick()
{
    done(NoticeNo);
}
