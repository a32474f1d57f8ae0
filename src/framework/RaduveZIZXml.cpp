// The XML output of the report model, for the print library Zide.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SiblingAbi.h"
#include "framework/FileStampa.h"
#include "framework/RaduveZIZ.h"
#include "platform/format/Cp1252.h"
#include "platform/format/Formats.h"
#include "platform/format/TestoXML.h"
#include "platform/sys/SiblingLibrary.h"

namespace {

QString BitXML(bool valore) { return valore ? QStringLiteral("1") : QStringLiteral("0"); }

// A datum's value as its type writes it.
QString ValoreXML(const TStDEZDato& dato)
{
    // Only the text branch is escaped, as numbers and dates hold no characters that XML reserves.
    // Dates are written dd/mm/yyyy here, unlike the compact form sent to the in-process engine.
    switch (dato.TipoDato().Tipo) {
    case ftSmallint:
    case ftInteger: return QString::number(dato.Intero());
    case ftFloat:
    case ftBCD: return FloatToStr(dato.Numero());
    case ftDate: return FormatDateTime(QStringLiteral("dd/mm/yyyy"), dato.Data());
    case ftTime: return FormatDateTime(QStringLiteral("hh:nn:ss"), dato.Ora());
    case ftDateTime: return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dato.DataOra());
    default: return CodificaTestoXML(dato.Stringa());
    }
}

// Appends one line per element to the caller's list, indented by level. It keeps no stack of open
// elements, so each Apri needs a Chiudi with the same level and name.
class XmlRighe {
public:
    explicit XmlRighe(QStringList& righe) : righe_(righe) { }
    void Foglia(int livello, const QString& nome, const QString& valore)
    {
        // The value is written as it stands, so callers must escape free text first.
        righe_ << TStDEZStampa::Rientro(livello) + '<' + nome + '>' + valore + "</" + nome + '>';
    }
    void Apri(int livello, const QString& nome) { righe_ << TStDEZStampa::Rientro(livello) + '<' + nome + '>'; }
    void Chiudi(int livello, const QString& nome) { righe_ << TStDEZStampa::Rientro(livello) + "</" + nome + '>'; }
    // Takes raw text and escapes it itself; text that is already escaped would be escaped twice.
    // Empty text leaves the element out altogether.
    void SeNonVuoto(int livello, const QString& nome, const QString& testo)
    {
        if (!testo.isEmpty())
            Foglia(livello, nome, CodificaTestoXML(testo));
    }
    void Definizioni(int livello, const QString& lista, const QString& elemento, const TStDEZListaTipiDati& tipi)
    {
        // An empty list writes nothing, not even its enclosing element.
        if (tipi.Conteggio() == 0)
            return;
        Apri(livello, lista);
        for (int i = 0; i < tipi.Conteggio(); ++i)
            Definizione(livello + 1, elemento, tipi.Elemento(i), nullptr);
        Chiudi(livello, lista);
    }
    // Used both for plain definitions, where valore is null, and for constants, where the value
    // follows the type in the same element.
    void Definizione(int livello, const QString& elemento, const TStDEZTipoDato& tipo, const TStDEZDato* valore)
    {
        Apri(livello, elemento);
        Foglia(livello + 1, QStringLiteral("Nome"), tipo.Nome);
        Foglia(livello + 1, QStringLiteral("Tipo"), TStDEZStampa::NomeTipoDato(tipo.Tipo));
        Foglia(livello + 1, QStringLiteral("Dimensione"), QString::number(tipo.Dimensione));
        if (valore)
            Foglia(livello + 1, QStringLiteral("Valore"), ValoreXML(*valore));
        Chiudi(livello, elemento);
    }
    void Dati(int livello, const TStDEZDati& dati)
    {
        for (int i = 0; i < dati.Conteggio(); ++i) {
            const TStDEZDato& dato = dati.Dato(i);
            // The field's own name becomes the element name, so it has to be a valid XML name. An
            // empty datum still writes its element, without content, so every field of the record
            // appears.
            Foglia(livello, dato.TipoDato().Nome, dato.Vuoto() ? QString() : ValoreXML(dato));
        }
    }

private:
    // Held by reference: the list must outlive this writer.
    QStringList& righe_;
};

QString NomeAzione(uint8_t azione)
{
    switch (azione) {
    case 2: return QStringLiteral("Stampa");
    case 3: return QStringLiteral("Anteprima");
    case 4: return QStringLiteral("EditaReport");
    case 5: return QStringLiteral("StampaMultiOpz");
    case 6: return QStringLiteral("InvioMail");
    case 7: return QStringLiteral("Export");
    // Codes without a case, 0 and 1 among them, ask for the Zide window.
    default: return QStringLiteral("MostraFinestraZide");
    }
}

QString NomeTipoFile(uint8_t tipo)
{
    switch (tipo) {
    case 2: return QStringLiteral("XLS");
    case 3: return QStringLiteral("CSV");
    case 4: return QStringLiteral("RTF");
    // PDF is the answer for any code other than 2, 3 and 4.
    default: return QStringLiteral("PDF");
    }
}

} // namespace

QString TStDEZStampa::NomeTipoDato(int tipo)
{
    // The mask drops the top bit of the low byte and everything above it, so 0x83 is named like
    // 0x03. Related types then share a name: small integers count as ftInteger and BCD as ftFloat.
    switch (tipo & 0x7F) {
    case ftSmallint:
    case ftInteger: return QStringLiteral("ftInteger");
    case ftFloat:
    case ftBCD: return QStringLiteral("ftFloat");
    case ftDate: return QStringLiteral("ftDate");
    case ftTime: return QStringLiteral("ftTime");
    case ftDateTime: return QStringLiteral("ftDateTime");
    case ftBlob:
    case ftMemo: return QStringLiteral("ftBlob");
    default: return QStringLiteral("ftString");
    }
}

// Builds the document in a fixed order: parameters, action, constants, definitions, then data. It
// walks Testate with the list's own cursor, so the cursor stands at the end afterwards and a
// caller's position is lost.
bool TStDEZStampa::ScriviXML(QStringList& righe)
{
    // Earlier content of the list is discarded, so one list can be reused.
    righe.clear();
    XmlRighe xml(righe);
    const TStDEZParametri& p = Parametri;
    xml.Apri(0, QStringLiteral("RaduveZIZ"));
    xml.Apri(1, QStringLiteral("Parametri"));
    xml.Foglia(2, QStringLiteral("Report"), CodificaTestoXML(p.Report));
    // Any mode other than 2 is written as a list.
    xml.Foglia(2, QStringLiteral("Modalita"), p.Modalita == 2 ? QStringLiteral("Etichetta") : QStringLiteral("Lista"));
    xml.SeNonVuoto(2, QStringLiteral("DirectoryTemp"), p.DirectoryTemp);
    xml.Foglia(2, QStringLiteral("MostraPrintDialog"), BitXML(p.MostraPrintDialog));
    xml.Foglia(2, QStringLiteral("MostraProgressBar"), BitXML(p.MostraProgressBar));
    xml.SeNonVuoto(2, QStringLiteral("TitoloStampa"), p.TitoloStampa);
    // One filled mail field or one attachment opens the group. The default mail program flag alone
    // does not, and is then not written.
    if (!p.MailIndirizzo.isEmpty() || !p.MailOggetto.isEmpty() || !p.MailCorpo.isEmpty() || !p.Allegati.isEmpty()) {
        xml.Apri(2, QStringLiteral("Mail"));
        xml.SeNonVuoto(3, QStringLiteral("Indirizzo"), p.MailIndirizzo);
        xml.SeNonVuoto(3, QStringLiteral("Oggetto"), p.MailOggetto);
        xml.SeNonVuoto(3, QStringLiteral("Corpo"), p.MailCorpo);
        xml.Foglia(3, QStringLiteral("UsaApplicativoMailDefault"), BitXML(p.UsaApplicativoMailDefault));
        if (!p.Allegati.isEmpty()) {
            xml.Apri(3, QStringLiteral("Allegati"));
            for (const QString& file : p.Allegati)
                xml.Foglia(4, QStringLiteral("File"), CodificaTestoXML(file));
            xml.Chiudi(3, QStringLiteral("Allegati"));
        }
        xml.Chiudi(2, QStringLiteral("Mail"));
    }
    // Without a file name the whole group is left out, and with it the type and both flags.
    if (!p.FileNome.isEmpty()) {
        xml.Apri(2, QStringLiteral("File"));
        xml.Foglia(3, QStringLiteral("Tipo"), NomeTipoFile(p.FileTipo));
        xml.Foglia(3, QStringLiteral("Nome"), CodificaTestoXML(p.FileNome));
        xml.Foglia(3, QStringLiteral("GeneraImplicitamente"), BitXML(p.GeneraImplicitamente));
        xml.Foglia(3, QStringLiteral("MostraSubito"), BitXML(p.MostraSubito));
        xml.Chiudi(2, QStringLiteral("File"));
    }
    xml.Chiudi(1, QStringLiteral("Parametri"));
    xml.Foglia(1, QStringLiteral("Azione"), NomeAzione(Azione));

    if (Costanti.Conteggio() > 0) {
        xml.Apri(1, QStringLiteral("Costanti"));
        for (int i = 0; i < Costanti.Conteggio(); ++i)
            xml.Definizione(2, QStringLiteral("Costante"), Costanti.Elemento(i).TipoDato(), &Costanti.Elemento(i));
        xml.Chiudi(1, QStringLiteral("Costanti"));
    }

    // This element is written even when both lists are empty.
    xml.Apri(1, QStringLiteral("DefinizioneDati"));
    xml.Definizioni(2, QStringLiteral("Variabili"), QStringLiteral("Variabile"), Variabili);
    xml.Definizioni(2, QStringLiteral("Campi"), QStringLiteral("Campo"), Campi);
    xml.Chiudi(1, QStringLiteral("DefinizioneDati"));

    xml.Apri(1, QStringLiteral("Dati"));
    for (Testate.Primo(); !Testate.Fine(); Testate.Successivo()) {
        // A reference to the current header, through which its rows are reached; it is used only
        // before the cursor moves on.
        TStDEZTestata& testata = Testate.Corrente();
        xml.Apri(2, QStringLiteral("Testata"));
        xml.Apri(3, QStringLiteral("Variabili"));
        xml.Dati(4, testata);
        xml.Chiudi(3, QStringLiteral("Variabili"));
        TStDEZRighe& righe = testata.Righe();
        // A header without rows has no Righe element, whereas its Variabili element is always
        // written.
        if (righe.Conteggio() > 0) {
            xml.Apri(3, QStringLiteral("Righe"));
            for (int r = 0; r < righe.Conteggio(); ++r) {
                xml.Apri(4, QStringLiteral("Riga"));
                xml.Dati(5, righe.Elemento(r));
                xml.Chiudi(4, QStringLiteral("Riga"));
            }
            xml.Chiudi(3, QStringLiteral("Righe"));
        }
        xml.Chiudi(2, QStringLiteral("Testata"));
    }
    xml.Chiudi(1, QStringLiteral("Dati"));
    xml.Chiudi(0, QStringLiteral("RaduveZIZ"));
    return true;
}

bool TStDEZStampa::SalvaXML(const QString& percorso)
{
    QStringList righe;
    // On failure the target file is not touched.
    if (!ScriviXML(righe))
        return false;
    ScriviFileTesto(percorso, righe);
    return true;
}

// Hands the file to the Zide library, which is loaded and searched for its entry point on each
// call. A missing library and a missing function both throw ErroreStampa, with messages that tell
// them apart.
void TStDEZStampa::ChiamaZide(const QString& percorso)
{
    // Kept in scope until the call returns, since the function pointer comes from this library.
    SiblingLibrary zide(QStringLiteral("Zide"));
    if (!zide.Loaded())
        throw ErroreStampa(SiblingLibrary::FileNameFor(QStringLiteral("Zide")) + QStringLiteral(" non trovata"));
    auto mostra = zide.Resolve<SiblingShowZide11XMLFormD>("ShowZide11XMLFormD");
    if (!mostra)
        throw ErroreStampa(QStringLiteral("Funzione \"ShowZide11XMLFormD\" non trovata in ") + SiblingLibrary::FileNameFor(QStringLiteral("Zide")));
    // The encoded path is a temporary that lives only until this statement ends, so the pointer is
    // valid just for the duration of the call.
    mostra(QFile::encodeName(percorso).constData());
}

QString TStDEZStampa::NomeFileXML(const QDateTime& adesso) const
{
    QString cartella = Parametri.DirectoryTemp;
    // An unset or nonexistent temporary folder falls back to the report's own: for /rep/conto.lst
    // the file goes to /rep.
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir())
        cartella = QFileInfo(Parametri.Report).path();
    return NomeFileStampa(cartella, QString(), adesso, QStringLiteral(".xml"));
}

// Writes the XML file, shows it through Zide and deletes it. Zide gets only the path, so the file
// must be complete before the call and must stay until it returns.
void TStDEZStampa::EseguiZide()
{
    // The name is computed once and kept, because it depends on the time: asking again could give
    // a different file to open or delete.
    const QString percorso = NomeFileXML(QDateTime::currentDateTime());
    SalvaXML(percorso);
    ChiamaZide(percorso);
    QFile::remove(percorso);
}
