#include "platform/report/ModelReport.h"

#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/format/Formats.h"
#include "platform/report/TableReport.h"

namespace report {

namespace {

struct ModelField {
    QString name;
    QString type;
};

bool ModelNumeric(const QString& type) { return type == QStringLiteral("ftFloat") || type == QStringLiteral("ftInteger"); }

// The module writes numbers with the decimal comma and no grouping.
double ModelNumber(const QString& text)
{
    QString plain = text;
    plain.replace(u',', u'.');
    return plain.toDouble();
}

class ModelReader {
public:
    ModelReader(QIODevice& device, PageSpool& spool) : xml_(&device), spool_(spool) { }

    ModelReportFile Read()
    {
        if (!xml_.readNextStartElement() || xml_.name() != QStringLiteral("RaduveZIZ"))
            throw std::runtime_error("not a report model file");
        while (xml_.readNextStartElement()) {
            const QString name = xml_.name().toString();
            if (name == QStringLiteral("Parametri"))
                ReadParameters();
            else if (name == QStringLiteral("Azione"))
                file_.action = xml_.readElementText();
            else if (name == QStringLiteral("Costanti"))
                ReadConstants();
            else if (name == QStringLiteral("DefinizioneDati"))
                ReadDefinitions();
            else if (name == QStringLiteral("Dati"))
                ReadData();
            else
                xml_.skipCurrentElement();
        }
        if (xml_.hasError())
            throw std::runtime_error("report model file: " + xml_.errorString().toStdString());
        if (!writer_)
            StartWriter();
        writer_->Finish();
        return file_;
    }

private:
    void ReadParameters()
    {
        while (xml_.readNextStartElement()) {
            const QString name = xml_.name().toString();
            if (name == QStringLiteral("TitoloStampa"))
                file_.title = xml_.readElementText();
            else if (name == QStringLiteral("Report"))
                file_.report = xml_.readElementText();
            else if (name == QStringLiteral("File")) {
                while (xml_.readNextStartElement()) {
                    const QString part = xml_.name().toString();
                    const QString value = xml_.readElementText();
                    if (part == QStringLiteral("Tipo"))
                        file_.fileType = value;
                    else if (part == QStringLiteral("Nome"))
                        file_.fileName = value;
                    else if (part == QStringLiteral("MostraSubito"))
                        file_.showAtOnce = value == QStringLiteral("1");
                }
            } else
                xml_.skipCurrentElement();
        }
    }
    void ReadConstants()
    {
        while (xml_.readNextStartElement()) {
            QString name, value;
            while (xml_.readNextStartElement()) {
                const QString part = xml_.name().toString();
                const QString text = xml_.readElementText();
                if (part == QStringLiteral("Nome"))
                    name = text;
                else if (part == QStringLiteral("Valore"))
                    value = text;
            }
            constants_ << name + QStringLiteral(": ") + value;
        }
    }
    void ReadDefinitions()
    {
        while (xml_.readNextStartElement()) {
            const bool rows = xml_.name() == QStringLiteral("Campi");
            while (xml_.readNextStartElement()) {
                ModelField field;
                while (xml_.readNextStartElement()) {
                    const QString part = xml_.name().toString();
                    const QString text = xml_.readElementText();
                    if (part == QStringLiteral("Nome"))
                        field.name = text;
                    else if (part == QStringLiteral("Tipo"))
                        field.type = text;
                }
                if (rows)
                    fields_.push_back(field);
            }
        }
    }
    void StartWriter()
    {
        TableLayout layout;
        layout.headings << (file_.title.isEmpty() ? QStringLiteral("Stampa") : file_.title) << constants_;
        layout.headingArea = QRect(730, 770, 19500, 600 * int(layout.headings.size()));
        layout.tableOrigin = QPoint(730, layout.headingArea.bottom() + 400);
        layout.tableBottom = 28000;
        layout.pageNumbers = true;
        layout.pageNumberArea = QRect(12530, 28250, 7650, 600);
        const int width = fields_.empty() ? 0 : 19500 / int(fields_.size());
        for (const ModelField& field : fields_)
            layout.columns.push_back({field.name, field.name, width, ModelNumeric(field.type) ? 2 : 0, 1, true});
        writer_ = std::make_unique<TableWriter>(layout, spool_);
        totals_.assign(fields_.size(), 0);
    }
    void ReadData()
    {
        StartWriter();
        while (xml_.readNextStartElement()) { // Testata
            std::vector<double> partial(fields_.size(), 0);
            bool anyRow = false;
            while (xml_.readNextStartElement()) {
                if (xml_.name() == QStringLiteral("Variabili")) {
                    QStringList lines;
                    while (xml_.readNextStartElement()) {
                        const QString name = xml_.name().toString();
                        lines << name + QStringLiteral(": ") + xml_.readElementText();
                    }
                    if (!lines.isEmpty())
                        writer_->Block(lines);
                } else if (xml_.name() == QStringLiteral("Righe")) {
                    while (xml_.readNextStartElement()) { // Riga
                        QStringList values;
                        while (xml_.readNextStartElement()) {
                            const QString text = xml_.readElementText();
                            const size_t i = size_t(values.size());
                            if (i < fields_.size() && fields_[i].type == QStringLiteral("ftFloat")) {
                                partial[i] += ModelNumber(text);
                                totals_[i] += ModelNumber(text);
                            }
                            values << text;
                        }
                        writer_->Row(values);
                        anyRow = true;
                        ++file_.rows;
                    }
                } else
                    xml_.skipCurrentElement();
            }
            if (anyRow)
                SumLine(partial, QStringLiteral("Totale parziale"));
        }
        SumLine(totals_, QStringLiteral("Totale"));
    }
    void SumLine(const std::vector<double>& sums, const QString& caption)
    {
        QStringList values;
        bool any = false;
        for (size_t i = 0; i < fields_.size(); ++i) {
            const bool number = fields_[i].type == QStringLiteral("ftFloat");
            any = any || number;
            values << (number ? FormatFloat(QStringLiteral("###,###,##0.00"), sums[i]) : QString());
        }
        if (!any)
            return;
        if (values.first().isEmpty())
            values.first() = caption;
        writer_->Row(values, true);
    }

    QXmlStreamReader xml_;
    PageSpool& spool_;
    ModelReportFile file_;
    QStringList constants_;
    std::vector<ModelField> fields_;
    std::vector<double> totals_;
    std::unique_ptr<TableWriter> writer_;
};

} // namespace

ModelReportFile RenderModelXml(QIODevice& xml, PageSpool& spool)
{
    return ModelReader(xml, spool).Read();
}

} // namespace report
