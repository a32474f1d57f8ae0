/*
 * Shows a spool's pages in a dialog, one at a time, each painted afresh into a bitmap when it is
 * needed. The buttons either change the current page through ShowPage or hand the whole spool to
 * the PDF writer or the printer, so output is drawn from the recorded operations and not from the
 * bitmap on screen. The spool is held by reference and must outlive the dialog.
 */
#include "platform/report/ReportPreview.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/report/ReportPage.h"
#include "platform/ui/Dialogs.h"

namespace report {

ReportPreview::ReportPreview(const PageSpool& spool, const QString& title, QWidget* parent)
    : QDialog(parent), spool_(spool), title_(title)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Anteprima di stampa - ") + title);
    resize(760, 980);

    auto* scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter);
    image_ = new QLabel;
    image_->setObjectName(QStringLiteral("PaginaAnteprima"));
    scroll->setWidget(image_);

    previous_ = new QPushButton(QStringLiteral("< Precedente"), this);
    previous_->setObjectName(QStringLiteral("ButtonPrecedente"));
    next_ = new QPushButton(QStringLiteral("Successiva >"), this);
    next_->setObjectName(QStringLiteral("ButtonSuccessiva"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("LabelPagina"));
    auto* pdf = new QPushButton(QStringLiteral("Salva PDF..."), this);
    pdf->setObjectName(QStringLiteral("ButtonSalvaPdf"));
    auto* print = new QPushButton(QStringLiteral("Stampa..."), this);
    print->setObjectName(QStringLiteral("ButtonStampa"));
    auto* close = new QPushButton(QStringLiteral("Chiudi"), this);
    close->setObjectName(QStringLiteral("ButtonChiudi"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(pageLabel_);
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(pdf);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scroll);

    // No range check is needed here: ShowPage clamps the index and disables the button that would
    // lead out of range.
    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::AskAndSavePdf);
    connect(print, &QPushButton::clicked, this, &ReportPreview::PrintPages);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because ShowPage writes to the labels and buttons created above.
    ShowPage(0);
}

void ReportPreview::ShowPage(int index)
{
    // With no pages the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (spool_.Count() == 0)
        return;
    page_ = std::clamp(index, 0, spool_.Count() - 1);
    const QSize size = spool_.PageSize();
    const int width = 700;
    // The height follows the page's proportions, cut to a whole pixel: 700 * 29690 / 21000 gives
    // 989.
    QImage image(width, int(double(width) * size.height() / size.width()), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and a page paints no white background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ScaleToPage(painter, image, size);
    spool_.PaintPage(page_, painter);
    painter.end();
    image_->setPixmap(QPixmap::fromImage(image));
    // A scroll area does not resize its widget by default, so the label must be given the image's
    // size here.
    image_->resize(image.size());
    pageLabel_->setText(QStringLiteral("Pagina %1 di %2").arg(page_ + 1).arg(spool_.Count()));
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < spool_.Count());
}

bool ReportPreview::SavePdf(const QString& path)
{
    return WritePdf(spool_, path, title_);
}

void ReportPreview::AskAndSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salva PDF"), title_ + ".pdf",
        QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty())
        SavePdf(path);
}

void ReportPreview::PrintPages()
{
    QPrinter printer;
    // Turned before the dialog opens so that it starts with the report's orientation. The free
    // PrintPages turns the printer again, which overrides a different choice made there.
    OrientPrinter(printer, spool_.PageSize());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The qualifier is needed: inside the class the name PrintPages finds the member, which takes
    // no arguments.
    if (!report::PrintPages(spool_, printer))
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Impossibile stampare su ") + printer.printerName());
}

} // namespace report
