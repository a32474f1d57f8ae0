#include "documents/einvoice/FTElettroniche.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <QStringList>
#include <cstring>
#include <memory>

// The official FatturaPA schema 1.2.2 and the signature schema it imports
// travel inside the module (resources under ":/fatturapa/"). libxml2 reads
// them under a URL prefix of their own, served by input callbacks from the
// resources: the check needs no file of the installation and no network.

namespace {

const char kUrlSchemaFTE[] = "divirave-fatturapa:/";
constexpr int kLunghezzaUrlSchemaFTE = sizeof(kUrlSchemaFTE) - 1;

struct LetturaSchemaFTE {
    QByteArray dati;
    qsizetype posizione = 0;
};

int UrlSchemaFTE(const char* url)
{
    return url && qstrncmp(url, kUrlSchemaFTE, kLunghezzaUrlSchemaFTE) == 0;
}

void* ApriSchemaFTE(const char* url)
{
    QFile risorsa(QStringLiteral(":/fatturapa/") + QString::fromUtf8(url + kLunghezzaUrlSchemaFTE));
    if (!risorsa.open(QIODevice::ReadOnly))
        return nullptr;
    return new LetturaSchemaFTE{risorsa.readAll()};
}

int LeggiSchemaFTE(void* contesto, char* buffer, int lunghezza)
{
    auto* lettura = static_cast<LetturaSchemaFTE*>(contesto);
    const qsizetype quanti = qMin<qsizetype>(lunghezza, lettura->dati.size() - lettura->posizione);
    memcpy(buffer, lettura->dati.constData() + lettura->posizione, quanti);
    lettura->posizione += quanti;
    return static_cast<int>(quanti);
}

int ChiudiSchemaFTE(void* contesto)
{
    delete static_cast<LetturaSchemaFTE*>(contesto);
    return 0;
}

// Messages while reading the schema itself: a schema that cannot be read
// shows as such in every check.
void IgnoraErroreSchemaFTE(void*, xmlErrorPtr) { }

// Parsed once per process.
xmlSchemaPtr SchemaFTE()
{
    static const std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema = [] {
        xmlInitParser();
        xmlRegisterInputCallbacks(UrlSchemaFTE, ApriSchemaFTE, LeggiSchemaFTE, ChiudiSchemaFTE);
        std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> lettore(
            xmlSchemaNewParserCtxt("divirave-fatturapa:/Schema_del_file_xml_FatturaPA_v1.2.2.local.xsd"),
            &xmlSchemaFreeParserCtxt);
        if (!lettore)
            return std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>(nullptr, &xmlSchemaFree);
        xmlSchemaSetParserStructuredErrors(lettore.get(), &IgnoraErroreSchemaFTE, nullptr);
        return std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>(xmlSchemaParse(lettore.get()), &xmlSchemaFree);
    }();
    return schema.get();
}

// The element of a fault as the path below the document's root
// ("FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/Divisa").
QString ElementoErroreFTE(const xmlNode* nodo)
{
    QStringList percorso;
    for (; nodo && nodo->type == XML_ELEMENT_NODE; nodo = nodo->parent)
        percorso.prepend(QString::fromUtf8(reinterpret_cast<const char*>(nodo->name)));
    if (percorso.size() > 1)
        percorso.removeFirst();
    return percorso.join(u'/');
}

void RaccogliErroreFTE(void* destinazione, xmlErrorPtr errore)
{
    const QString messaggio = QString::fromUtf8(errore->message).trimmed();
    const QString elemento = ElementoErroreFTE(static_cast<const xmlNode*>(errore->node));
    static_cast<QStringList*>(destinazione)
        ->append(elemento.isEmpty() ? messaggio : QStringLiteral("elemento %1: %2").arg(elemento, messaggio));
}

} // namespace

QString ErroriSchemaFTE(const QByteArray& xml)
{
    xmlSchemaPtr schema = SchemaFTE();
    if (!schema)
        return QStringLiteral("schema FatturaPA non leggibile");
    QStringList errori;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(xmlReadMemory(xml.constData(),
        static_cast<int>(xml.size()), "fattura.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!documento)
        return QStringLiteral("XML non leggibile");
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validatore(
        xmlSchemaNewValidCtxt(schema), &xmlSchemaFreeValidCtxt);
    if (!validatore)
        return QStringLiteral("schema FatturaPA non leggibile");
    xmlSchemaSetValidStructuredErrors(validatore.get(), &RaccogliErroreFTE, &errori);
    const int esito = xmlSchemaValidateDoc(validatore.get(), documento.get());
    if (esito == 0)
        return {};
    return errori.isEmpty() ? QStringLiteral("non valido (%1)").arg(esito) : errori.join(QStringLiteral("\r\n"));
}
