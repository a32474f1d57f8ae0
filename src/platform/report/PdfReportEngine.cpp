#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TableReport.h"
#include "platform/ui/Dialogs.h"

namespace report {

namespace {

const QString kCostanti = QStringLiteral("Costanti.");
const QString kParziali = QStringLiteral("Somme.Parziali.");
const QString kTotali = QStringLiteral("Somme.Totali.");

struct EngineValue {
    QString name;
    QString text;
    int type = 0;
};

void EngineSet(std::vector<EngineValue>& list, const QString& name, const QString& text, int type)
{
    for (EngineValue& value : list)
        if (value.name == name) {
            value.text = text;
            value.type = type;
            return;
        }
    list.push_back({name, text, type});
}

// A date declared as "yyyymmdd" is shown the way the module writes dates.
QString EngineShown(const EngineValue& value)
{
    if (value.type == Motore::TipoData && value.text.size() == 8)
        return value.text.mid(6, 2) + u'/' + value.text.mid(4, 2) + u'/' + value.text.left(4);
    return value.text;
}

class PdfReportEngine final : public ReportEngine {
public:
    int DefineVariable(const QString& name, const QString& contents, int type) override
    {
        EngineSet(variables_, name, contents, type);
        return 0;
    }
    int DefineField(const QString& name, const QString& contents, int type) override
    {
        EngineSet(fields_, name, contents, type);
        return 0;
    }
    int PrintStart(int projectKind, const QString& project, int option) override
    {
        if (!QFileInfo(project).isFile())
            return Motore::Rifiutato;
        if (option == Motore::StampaStampante && QPrinterInfo::defaultPrinter().isNull())
            return Motore::Rifiutato;
        label_ = projectKind == Motore::ProgettoEtichetta;
        project_ = project;
        option_ = option;
        title_ = QFileInfo(project).completeBaseName();
        return 0;
    }
    int PreviewSetTempPath(const QString& folder) override
    {
        tempFolder_ = folder;
        return 0;
    }
    int PrintSetOption(int, int) override { return 0; }
    int PrintOptionsDialog(quintptr, const QString& title) override
    {
        title_ = title;
        return 0;
    }
    int PrintSetOptionString(int, const QString&) override { return 0; }
    int SetExportParameter(int, const QString&, const QString& key, const QString& value) override
    {
        if (key == QStringLiteral("Export.Path"))
            exportFolder_ = value;
        else if (key == QStringLiteral("Export.File"))
            exportFile_ = value;
        else if (key == QStringLiteral("Export.ShowResult"))
            showResult_ = value == QStringLiteral("1");
        return 0;
    }

    int Print() override
    {
        Start();
        if (pendingBreak_) {
            writer_->BreakPage();
            pendingBreak_ = false;
            if (!blockFailed_)
                return 0; // the row that did not fit comes again
        }
        if (rowsInGroup_ > 0 && !TotalLine(kParziali, QStringLiteral("Totale parziale")))
            return PageFull(true);
        rowsInGroup_ = 0;
        QStringList lines;
        for (const EngineValue& value : variables_)
            if (!value.name.startsWith(kCostanti))
                lines << value.name + QStringLiteral(": ") + EngineShown(value);
        if (label_)
            lines << QString();
        if (!lines.isEmpty() && !writer_->TryBlock(lines))
            return PageFull(true);
        blockFailed_ = false;
        return 0;
    }
    int PrintFields() override
    {
        Start();
        if (pendingBreak_) {
            writer_->BreakPage();
            pendingBreak_ = false;
        }
        QStringList values;
        for (const EngineValue& value : columns_)
            values << EngineShown(FieldValue(value.name));
        if (!writer_->TryRow(values))
            return PageFull(false);
        ++rowsInGroup_;
        // The driver's progress window can be cancelled only while events flow.
        if (++rowsPrinted_ % 200 == 0)
            QCoreApplication::processEvents();
        return 0;
    }
    int PrintFieldsEnd() override
    {
        Start();
        if (pendingBreak_) {
            writer_->BreakPage();
            pendingBreak_ = false;
        }
        if (rowsInGroup_ > 0 && !TotalLine(kParziali, QStringLiteral("Totale parziale")))
            return PageFull(false);
        rowsInGroup_ = 0;
        if (!TotalLine(kTotali, QStringLiteral("Totale")))
            return PageFull(false);
        return 0;
    }
    int PrintEnd(int) override
    {
        if (!writer_)
            return 0;
        writer_->Finish();
        writer_.reset();
        if (option_ == Motore::StampaExport && !exportFile_.isEmpty()) {
            const QString path = QDir(exportFolder_).filePath(exportFile_);
            if (!WritePdf(*spool_, path, title_))
                return Motore::Rifiutato;
            if (showResult_)
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        } else if (option_ == Motore::StampaStampante) {
            QPrinter printer;
            QPainter painter;
            if (painter.begin(&printer)) {
                for (int i = 0; i < spool_->Count(); ++i) {
                    if (i > 0)
                        printer.newPage();
                    painter.save();
                    ScaleToPage(painter, printer, spool_->PageSize());
                    spool_->PaintPage(i, painter);
                    painter.restore();
                }
            }
        }
        if (option_ != Motore::StampaAnteprima)
            spool_.reset();
        return 0;
    }
    int PreviewDisplay(const QString&, const QString&, quintptr) override
    {
        if (!spool_)
            return Motore::Rifiutato;
        ReportPreview preview(*spool_, title_);
        Dialogs().ExecModal(preview);
        return 0;
    }
    int PreviewDeleteFiles(const QString&, const QString&) override
    {
        spool_.reset();
        return 0;
    }
    int SelectFileDialog(quintptr, const QString& title, int, QString& file) override
    {
        const QString chosen = QFileDialog::getSaveFileName(nullptr, title, file);
        if (chosen.isEmpty())
            return Motore::Annullato;
        file = chosen;
        return 0;
    }
    int DefineLayout(quintptr, const QString& title, int, const QString& project) override
    {
        // What a project of this engine can print: every name declared.
        QDialog designer;
        designer.setObjectName(QStringLiteral("ReportDesigner"));
        designer.setWindowTitle(title + QStringLiteral(" - ") + project);
        auto* layout = new QVBoxLayout(&designer);
        layout->addWidget(new QLabel(QStringLiteral("Variabili e campi disponibili nel report:"), &designer));
        auto* names = new QListWidget(&designer);
        for (const auto* list : {&variables_, &fields_})
            for (const EngineValue& value : *list)
                names->addItem(value.name);
        layout->addWidget(names);
        return Dialogs().ExecModal(designer) == QDialog::Accepted ? 0 : Motore::Annullato;
    }

private:
    void Start()
    {
        if (writer_)
            return;
        TableLayout layout;
        layout.headingArea = QRect(730, 770, 19500, 1040);
        for (const EngineValue& value : variables_)
            if (value.name.startsWith(kCostanti))
                layout.headings << value.name.mid(kCostanti.size()) + QStringLiteral(": ") + EngineShown(value);
        if (layout.headings.isEmpty())
            layout.headings << title_;
        layout.headingArea.setHeight(600 * int(layout.headings.size()));
        layout.tableOrigin = QPoint(730, layout.headingArea.bottom() + 400);
        layout.tableBottom = 28000;
        layout.pageNumbers = true;
        layout.pageNumberArea = QRect(12530, 28250, 7650, 600);
        columns_.clear();
        for (const EngineValue& value : fields_)
            if (!value.name.startsWith(QStringLiteral("Somme.")))
                columns_.push_back(value);
        const int width = columns_.empty() ? 0 : 19500 / int(columns_.size());
        for (const EngineValue& value : columns_)
            layout.columns.push_back({value.name, value.name, width, value.type == Motore::TipoNumero ? 2 : 0, 1, true});
        spool_ = std::make_unique<PageSpool>(layout.page, tempFolder_);
        writer_ = std::make_unique<TableWriter>(layout, *spool_);
    }
    EngineValue FieldValue(const QString& name) const
    {
        for (const EngineValue& value : fields_)
            if (value.name == name)
                return value;
        return {};
    }
    // A line with the sums of the given kind under their columns; true when
    // it was printed or there is nothing to print.
    bool TotalLine(const QString& prefix, const QString& caption)
    {
        QStringList values;
        bool any = false;
        for (const EngineValue& column : columns_) {
            const EngineValue sum = FieldValue(prefix + column.name);
            any = any || !sum.name.isEmpty();
            values << sum.text;
        }
        if (!any)
            return true;
        if (!values.isEmpty() && values.first().isEmpty())
            values.first() = caption;
        return writer_->TryRow(values, true);
    }
    int PageFull(bool block)
    {
        pendingBreak_ = true;
        blockFailed_ = block;
        return Motore::PaginaPiena;
    }

    std::vector<EngineValue> variables_, fields_, columns_;
    QString project_, title_, tempFolder_, exportFolder_, exportFile_;
    int option_ = 0;
    bool label_ = false;
    bool showResult_ = false;
    bool pendingBreak_ = false;
    bool blockFailed_ = false;
    int rowsInGroup_ = 0;
    qint64 rowsPrinted_ = 0;
    std::unique_ptr<PageSpool> spool_;
    std::unique_ptr<TableWriter> writer_;
};

} // namespace

std::unique_ptr<ReportEngine> CreatePdfReportEngine()
{
    return std::make_unique<PdfReportEngine>();
}

} // namespace report
