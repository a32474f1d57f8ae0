/*
 * Validates an invoice in memory against the FatturaPA schema and returns the messages as text.
 * The schema is loaded on first use and shared by later calls, while the document and the
 * validation context belong to one call.
 */
#include "SchemaFatturaPA.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <QStringList>
#include <memory>
#include "buildfolders/BuildFolders.h"

namespace {

// libxml2 ends its messages with a newline, which trimmed removes before the line number is added.
void RaccogliErrore(void* destinazione, xmlErrorPtr errore)
{
    static_cast<QStringList*>(destinazione)->append(QString::fromUtf8(errore->message).trimmed()
        + QStringLiteral(" (riga %1)").arg(errore->line));
}

// Parsed once for the whole test program.
xmlSchemaPtr SchemaFatturaPAAnalizzato()
{
    // A failed load is kept as well: the pointer stays null and each later call reports an
    // unreadable schema.
    static const std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema = [] {
        std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> lettore(
            xmlSchemaNewParserCtxt(QFile::encodeName(SourceFolder() + "/src/documents/einvoice/fatturapa/Schema_del_file_xml_FatturaPA_v1.2.2.local.xsd").constData()),
            &xmlSchemaFreeParserCtxt);
        return std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>(xmlSchemaParse(lettore.get()), &xmlSchemaFree);
    }();
    return schema.get();
}

} // namespace

QString ErroriSchemaFatturaPA(const QByteArray& xml)
{
    xmlSchemaPtr schema = SchemaFatturaPAAnalizzato();
    if (!schema)
        return QStringLiteral("schema FatturaPA non leggibile");
    QStringList errori;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
        xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "fattura.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!documento)
        return QStringLiteral("XML non leggibile");
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validatore(
        xmlSchemaNewValidCtxt(schema), &xmlSchemaFreeValidCtxt);
    // The callback writes into errori, which must outlive the validation.
    xmlSchemaSetValidStructuredErrors(validatore.get(), &RaccogliErrore, &errori);
    const int esito = xmlSchemaValidateDoc(validatore.get(), documento.get());
    if (esito == 0)
        return {};
    // A non-zero result can come without messages, for instance on an internal error; the code is
    // then reported so that the answer is not empty, which would mean valid.
    return errori.isEmpty() ? QStringLiteral("non valido (%1)").arg(esito) : errori.join('\n');
}
