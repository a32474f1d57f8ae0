/*
 * Writes the list projects of the query print as text, in the form the print run reads back.
 * TestoProgetto gathers the lines in memory and the small helpers append the sections in file
 * order; nothing reaches the disk until Scrivi, the last step of both writers. The advanced writer
 * derives its columns from the printed set, and the standard one has a single fixed text column.
 * Field expressions, alignment and widths each come from one function, so the detail and totals
 * lines agree with each other.
 */
#include "query/print/ProgettoStampa.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <stdexcept>

#include "platform/format/Cp1252.h"

namespace {

// The text quote of the projects' expressions (character 168).
const QString Virgolette = QString(QChar(0xA8));
// Ends in "Text=", so the quoted expression has to follow it directly.
const QString SpaziColonna = QStringLiteral(",Space=(1000,500,1000,500),bRTF=FALSE,Text=");

// The project's lines, written at the end as one file (its folder made when missing).
class TestoProgetto {
public:
    TestoProgetto& operator<<(const QString& riga)
    {
        testo_ += riga;
        testo_ += QStringLiteral("\r\n");
        return *this;
    }
    void Scrivi(const QString& file) const
    {
        // A folder that cannot be made shows up as a failed open below and so throws as well.
        const QFileInfo info(file);
        if (!info.dir().exists())
            QDir().mkpath(info.absolutePath());
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves
        // an existing project as it was. In code page 1252 the text quote becomes the single byte
        // 168 that the header announces.
        QSaveFile uscita(file);
        if (!uscita.open(QIODevice::WriteOnly) || uscita.write(ToCp1252(testo_)) < 0 || !uscita.commit())
            throw std::runtime_error("Impossibile scrivere il file " + file.toStdString());
    }

private:
    QString testo_;
};

// The stamps are constants, so the same input gives the same text.
void TimbroLST(TestoProgetto& p, bool conUtente)
{
    p << QStringLiteral(" Created=01.01.2000/00:00") << QStringLiteral(" CreatedBy=DivirAve")
      << QStringLiteral(" CreatedByDLL=DivirAve");
    if (conUtente)
        p << QStringLiteral(" CreatedUser=DivirAve") << QStringLiteral(" CreatedMachine=DivirAve");
    p << QStringLiteral(" LastModified=01.01.2000/00:00") << QStringLiteral(" LastModifiedBy=DivirAve")
      << QStringLiteral(" LastModifiedByDLL=DivirAve");
    if (conUtente)
        p << QStringLiteral(" LastModifiedUser=DivirAve") << QStringLiteral(" LastModifiedMachine=DivirAve");
}

// Sizes are in thousandths of a millimetre. They are written three times, plain and with the
// prefixes P1. and P2., while the print run takes the sheet from the plain pair.
void PaginaLST(TestoProgetto& p, int larghezza, int altezza, int orientamento)
{
    p << QStringLiteral("[Layout]") << QStringLiteral(" P1.Template=") << QStringLiteral(" P2.Template=");
    for (const QString& prefisso : {QString(), QStringLiteral("P1."), QStringLiteral("P2.")})
        p << ' ' + prefisso + QStringLiteral("xOffset=0") << ' ' + prefisso + QStringLiteral("yOffset=0")
          << ' ' + prefisso + QStringLiteral("xSize=") + QString::number(larghezza)
          << ' ' + prefisso + QStringLiteral("ySize=") + QString::number(altezza);
    p << QStringLiteral(" xGrid=1000") << QStringLiteral(" yGrid=1000") << QStringLiteral(" GridShow=FALSE")
      << QStringLiteral(" GridSnap=FALSE") << QStringLiteral(" PhysicalPage=TRUE") << QStringLiteral(" P1.PhysicalPage=TRUE")
      << QStringLiteral(" P2.PhysicalPage=TRUE");
    for (const QString& prefisso : {QString(), QStringLiteral("P1."), QStringLiteral("P2.")})
        p << ' ' + prefisso + QStringLiteral("Orientation=") + QString::number(orientamento);
    p << QStringLiteral(" EnhancedExpressions=TRUE") << QStringLiteral(" EnhancedOldExpressions=FALSE")
      << QStringLiteral(" Decimals=2") << QStringLiteral(" DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}")
      << QStringLiteral("[UserSection]");
}

void LivelliLST(TestoProgetto& p)
{
    const struct {
        const char* nome;
        const char* condizione;
        const char* colore;
    } livelli[] = {{"Base", "", "(0,0,0)"}, {"First Page", "Page() = 1", "(0,128,64)"},
        {"Following Pages", "Page() <> 1", "(0,0,255)"}};
    // Layers are numbered from 0 in list order, so Base must stay first: the objects written below
    // carry LayerID=0.
    int numero = 0;
    for (const auto& livello : livelli)
        p << QStringLiteral("[Layer]") << QStringLiteral(" Name=") + livello.nome
          << QStringLiteral(" Condition=") + livello.condizione << QStringLiteral(" WorkspaceColor=") + livello.colore
          << QStringLiteral(" Visible=TRUE") << QStringLiteral(" LayerID=") + QString::number(numero++);
}

void VariabiliUtenteLST(TestoProgetto& p)
{
    p << QStringLiteral("[UserVariables]");
    // Gives " User1=@User01" and so on; the second loop carries on with " User51=@Utente01" up to
    // User100.
    for (int i = 1; i <= 50; ++i)
        p << QStringLiteral(" User%1=@User%2").arg(i).arg(i, 2, 10, QChar('0'));
    for (int i = 1; i <= 50; ++i)
        p << QStringLiteral(" User%1=@Utente%2").arg(i + 50).arg(i, 2, 10, QChar('0'));
}

// The lines keep the order given. For column lines this matters, since the print run pairs the
// detail and totals columns by position.
void SottoSezioneLST(TestoProgetto& p, const QString& nome, const QStringList& righe)
{
    p << ' ' + nome << QStringLiteral("  {");
    for (const QString& riga : righe)
        p << QStringLiteral("  ") + riga;
    p << QStringLiteral("  }");
}

// Numbered from 0; a count of 0 gives no lines.
QStringList CorniciLST(int quante)
{
    QStringList righe;
    for (int i = 0; i < quante; ++i)
        righe << QStringLiteral("Frame%1=,Show=TRUE,Width=0,SpaceOut=0").arg(i);
    return righe;
}

// For Importo and two decimals the result is Fstr$(Importo,"---,---,---,--&.##",1). The print run
// finds the name before the first comma and the mask between the double quotes.
QString FstrLST(const QString& base, const QString& maschera)
{
    return QStringLiteral("Fstr$(") + base + QStringLiteral(",\"") + maschera + QStringLiteral("\",1)");
}

bool CampoNumericoLST(FieldType tipo)
{
    return tipo == FieldType::Smallint || tipo == FieldType::Integer || tipo == FieldType::Largeint
        || tipo == FieldType::Float || tipo == FieldType::BCD;
}

// Black regular Arial at 8 points in a table gives
// {(0,0,0),8,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}. The size is rounded to whole points and kept at
// 1 or more, also for a font set in pixels, whose point size Qt reports as -1. The family is
// appended after the substitutions, so a percent sign in it is left alone.
QString FontLST(const QFont& font, const QColor& colore, const QString& altezza, const QString& peso, const QString& coda)
{
    return QStringLiteral(" Font={(%1,%2,%3),%4,%5,%6,%7,%8,%9,")
               .arg(colore.red())
               .arg(colore.green())
               .arg(colore.blue())
               .arg(std::max(1, qRound(font.pointSizeF())))
               .arg(altezza, peso, font.italic() ? QStringLiteral("255") : QStringLiteral("0"),
                   font.underline() ? QStringLiteral("1") : QStringLiteral("0"),
                   font.strikeOut() ? QStringLiteral("1") : QStringLiteral("0"))
        + coda + font.family() + u'}';
}

} // namespace

// Used for more than alignment: the print run also sums just the totalled fields this accepts, so
// a type added here changes the totals too.
bool AllineatoADestraLST(FieldType tipo)
{
    return CampoNumericoLST(tipo);
}

// In thousandths of a millimetre, 2 mm a character: size 10 gives 20000 and size 3 gives 6000.
// Sizes up to 2, zero included, take 20000.
int LarghezzaColonnaLST(const CampoStampa& campo)
{
    return campo.Dimensione > 2 ? campo.Dimensione * 2000 : 20000;
}

QString LineaFontTabella(const QFont& font, const QColor& colore)
{
    return FontLST(font, colore, QStringLiteral("-16,0,0,0"), font.bold() ? QStringLiteral("700") : QStringLiteral("400"),
        QStringLiteral("0,0,0,0,0,"));
}

// Totals are written at weight 700 whatever the font's own weight. The text starts with a blank,
// which the print run trims from the attribute's name when it meets it inside a column line.
QString TestoFontTotali(const QFont& font, const QColor& colore)
{
    return FontLST(font, colore, QStringLiteral("-11,0,0,0"), QStringLiteral("700"), QStringLiteral("0,3,2,1,34,"));
}

QString FormattazioneCampoReportLSTAvanzato(const CampoStampa& campo, const QString& sezione)
{
    // "Totale." before the name makes the print run read the field's sum instead of the row's
    // value.
    const QString base = sezione == QStringLiteral("TOTALI") ? QStringLiteral("Totale.") + campo.Nome : campo.Nome;
    // Non-numeric fields leave before the switch, so TipoRaggruppamento has no effect on them.
    if (!CampoNumericoLST(campo.Tipo))
        return base;
    switch (campo.TipoRaggruppamento) {
    case 0:
        if (campo.Tipo == FieldType::Float)
            return FstrLST(base, QStringLiteral("---,---,---,--&.######"));
        // One to six decimals are taken over, anything else becomes 2: Decimali 3 gives ".###",
        // while 0 or 7 gives ".##".
        if (campo.Tipo == FieldType::BCD) {
            const int decimali = campo.Decimali >= 1 && campo.Decimali <= 6 && campo.Decimali != 2 ? campo.Decimali : 2;
            return FstrLST(base, QStringLiteral("---,---,---,--&.") + QString(decimali, u'#'));
        }
        // Integer types need no mask and print as the plain name.
        return base;
    // Applies to the numeric types alike, so an integer gets two decimals here as well.
    case 1: return FstrLST(base, QStringLiteral("---,---,---,--&.##"));
    case 2: return FstrLST(base, QStringLiteral("---,---,---,---"));
    // The column still keeps its place and width, with an empty expression.
    default: return {};
    }
}

// Returns whether the list ends in a totals line, which takes a visible totalled field and no
// record view.
bool CreaFileLSTAvanzato(const QString& file, const InsiemeStampa& insieme)
{
    const bool orizzontale = insieme.Orizzontale;
    TestoProgetto p;
    p << QStringLiteral("[List description]") << QStringLiteral("[Description]") << QStringLiteral(" Text=Report")
      << QStringLiteral(" FileVersion=3") << QStringLiteral(" Units=SCM-Units") << QStringLiteral(" TextQuote.Start=168")
      << QStringLiteral(" TextQuote.End=168");
    TimbroLST(p, false);
    // Width and height change places for a landscape sheet, and the orientation goes from 1 to 2.
    PaginaLST(p, orizzontale ? 296300 : 210000, orizzontale ? 210000 : 296300, orizzontale ? 2 : 1);
    p << QStringLiteral("[SumVariables]");
    for (int i = 1; i <= 50; ++i)
        p << QStringLiteral(" Sum%1=@Sum%2;F;").arg(i).arg(i, 2, 10, QChar('0'));
    LivelliLST(p);

    p << QStringLiteral("[Object]") << QStringLiteral(" ObjectID=6") << QStringLiteral(" ObjectName=Elenco")
      << QStringLiteral(" Identifier=")
      << (orizzontale ? QStringLiteral(" Rect=(11600,27400,269400,193600)") : QStringLiteral(" Rect=(11600,27400,193600,269400)"))
      << QStringLiteral(" FgColor=(0,0,0)") << QStringLiteral(" BkColor=(255,255,128)") << QStringLiteral(" Locked=FALSE")
      << QStringLiteral(" UserLocked=FALSE") << QStringLiteral(" Condition=") << QStringLiteral(" LinkID=4")
      << QStringLiteral(" LinkToID=0") << QStringLiteral(" LinkMode=32") << QStringLiteral(" LinkTest=-1948")
      << QStringLiteral(" LayerID=0") << QStringLiteral(" GroupID=0") << LineaFontTabella(insieme.Font, insieme.ColoreFont)
      << QStringLiteral(" bFooterOnBottom=FALSE") << QStringLiteral(" bFillBottom=FALSE") << QStringLiteral(" bTransparent=TRUE");
    SottoSezioneLST(p, QStringLiteral("[ColumnsX]"),
        {QStringLiteral("bStripes=FALSE"), QStringLiteral("StripesRaster=2"), QStringLiteral("StripesRasterColor=(255,255,0)"),
            QStringLiteral("bWrapAllowed=FALSE")});

    // The width of the list's rectangle: 269400 - 11600 = 257800 in landscape, 193600 - 11600 =
    // 182000 upright.
    const int limite = orizzontale ? 257800 : 182000;
    const int colonneGriglia = int(insieme.OrdineGriglia.size());
    bool conTotali = false;
    for (const CampoStampa& campo : insieme.Campi)
        conTotali = conTotali || (campo.Visibile && campo.Totalizzato);
    if (insieme.VistaRecord)
        conTotali = false;

    // The columns of one line, in field order, while they fit the width.
    auto colonne = [&](const std::function<QString(const CampoStampa&)>& riga) {
        QStringList righe;
        int somma = 0;
        for (const CampoStampa& campo : insieme.Campi) {
            if (!campo.Visibile)
                continue;
            somma += LarghezzaColonnaLST(campo);
            // Reaching the limit exactly already stops the line. Upright, with columns of 20000,
            // nine make 180000 and fit, and the tenth makes 200000 and ends it. Narrower fields
            // further on are not tried.
            if (somma >= limite)
                break;
            righe << QStringLiteral(",Width=") + QString::number(LarghezzaColonnaLST(campo))
                    + (AllineatoADestraLST(campo.Tipo) ? QStringLiteral(",Align=2") : QString()) + riga(campo);
        }
        return righe;
    };
    QStringList dettagli = colonne([&](const CampoStampa& campo) {
        // Memo and blob columns get Fit=1 just when MemoEstesi is set.
        const bool memo = insieme.MemoEstesi && (campo.Tipo == FieldType::Memo || campo.Tipo == FieldType::Blob);
        return (memo ? QStringLiteral(",Separator=TRUE,Fit=1,SepWidth=0,Expression=TRUE")
                     : QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE"))
            + SpaziColonna + Virgolette + FormattazioneCampoReportLSTAvanzato(campo, QStringLiteral("DETTAGLI")) + Virgolette;
    });
    // These lines do not start with a comma, which is how the print run tells them from the
    // columns above.
    dettagli << CorniciLST(colonneGriglia) << QStringLiteral("LFont=default") << QStringLiteral("LCondition=TipoRiga='DETTAGLI'")
             << QStringLiteral("IgnoreEmpty=1");
    SottoSezioneLST(p, QStringLiteral("[Columns]"), dettagli);

    // A record view gets no [Columns1] at all; other prints get it even without totals, with blank
    // texts.
    if (!insieme.VistaRecord) {
        const QString fontTotali = TestoFontTotali(insieme.Font, insieme.ColoreFont);
        QStringList totali = colonne([&](const CampoStampa& campo) {
            // A column without a total gets the literal " " rather than being left out: totals and
            // detail columns are matched by position, and a gap would move the later sums under
            // the wrong fields.
            const QString testo = conTotali && campo.Totalizzato
                ? FormattazioneCampoReportLSTAvanzato(campo, QStringLiteral("TOTALI"))
                : QStringLiteral("\" \"");
            return QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE,") + fontTotali + SpaziColonna + Virgolette
                + testo + Virgolette;
        });
        totali << CorniciLST(colonneGriglia) << QStringLiteral("LFont=default") << QStringLiteral("LCondition=TipoRiga='TOTALI'")
               << QStringLiteral("IgnoreEmpty=1");
        SottoSezioneLST(p, QStringLiteral("[Columns1]"), totali);
    }

    QStringList titoli;
    int somma = 0;
    // Titles follow the grid's order, so the width can cut off other fields than in the detail
    // line. Being listed in OrdineGriglia is what counts here, and Visibile is not asked. An index
    // outside Campi makes at() throw before anything is written.
    for (const int numero : insieme.OrdineGriglia) {
        const CampoStampa& campo = insieme.Campi.at(size_t(numero));
        somma += LarghezzaColonnaLST(campo);
        if (somma >= limite)
            break;
        // The name goes in double quotes inside the text quotes, so that it is read as a literal
        // title and not as the field's value.
        titoli << QStringLiteral(",Width=") + QString::number(LarghezzaColonnaLST(campo))
                + QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE") + SpaziColonna + Virgolette + u'"' + campo.Nome
                + u'"' + Virgolette;
    }
    titoli << CorniciLST(colonneGriglia);
    titoli << QStringLiteral("LFont=default") << QStringLiteral("LCondition=") << QStringLiteral("IgnoreEmpty=1");
    SottoSezioneLST(p, QStringLiteral("[HeaderColumns]"), titoli);
    SottoSezioneLST(p, QStringLiteral("[GroupColumnsX]"), {QStringLiteral("DataLineMustFollow=TRUE")});

    // Adds a text object with a single expression. The name Testo and the [Lines] section are what
    // the print run looks for.
    auto testo = [&](const QString& rettangolo, const QString& riga) {
        p << QStringLiteral("[Object]") << QStringLiteral(" ObjectID=1") << QStringLiteral(" ObjectName=Testo")
          << QStringLiteral(" Identifier=") << rettangolo << QStringLiteral(" FgColor=(0,0,0)")
          << QStringLiteral(" BkColor=(255,255,255)") << QStringLiteral(" Locked=FALSE") << QStringLiteral(" UserLocked=FALSE")
          << QStringLiteral(" Condition=") << QStringLiteral(" LinkID=3") << QStringLiteral(" LinkToID=0")
          << QStringLiteral(" LinkMode=32") << QStringLiteral(" LinkTest=-15880") << QStringLiteral(" LayerID=0")
          << QStringLiteral(" GroupID=0") << QStringLiteral(" bWYSIWYGDialog=TRUE") << QStringLiteral(" bPageWrap=FALSE");
        SottoSezioneLST(p, QStringLiteral("[Lines]"), {QStringLiteral(",OptimSpaces=TRUE,Text=") + Virgolette + riga + Virgolette});
    };
    // The rectangle lies below the list in both orientations: 196700 against a list bottom of
    // 193600, and 276700 against 269400. The Page() in the text is what turns page numbers on.
    if (insieme.NumeraPagine)
        testo(orizzontale ? QStringLiteral(" Rect=(242500,196700,269400,204100)") : QStringLiteral(" Rect=(161600,276700,188500,284100)"),
            QStringLiteral("\"Pagina n° \"+str$(Page(),2,0)"));
    // Titolo and Note are written as names, not as their texts: the print run supplies the values,
    // so the file holds neither. The notes end at 25400, above the list's top at 27400.
    testo(QStringLiteral(" Rect=(12200,7900,194400,13400)"), QStringLiteral("Titolo"));
    testo(QStringLiteral(" Rect=(12200,17000,194400,25400)"), QStringLiteral("Note"));
    VariabiliUtenteLST(p);
    p.Scrivi(file);
    return conTotali;
}

// One column showing Descrizione, with no title, notes or totals objects, because the stored text
// pages already contain what is to be printed.
void CreaFileLSTStandard(const QString& file, const QFont& font, const QColor& colore)
{
    TestoProgetto p;
    p << QStringLiteral("[List description]") << QStringLiteral("[Description]") << QStringLiteral(" Text=Stampa Query")
      << QStringLiteral(" FileVersion=3") << QStringLiteral(" Units=SCM-Units") << QStringLiteral(" TextQuote.Start=168")
      << QStringLiteral(" TextQuote.End=168");
    TimbroLST(p, true);
    PaginaLST(p, 210000, 296900, 1);
    p << QStringLiteral("[SumVariables]");
    for (int i = 1; i <= 25; ++i)
        p << QStringLiteral(" Sum%1=@Sum%2;F;").arg(i).arg(i, 2, 10, QChar('0'));
    // Both %1 take the same number, giving " Sum26=@Summe26;F;", where the first 25 are padded to
    // two digits as in "@Sum01".
    for (int i = 26; i <= 50; ++i)
        p << QStringLiteral(" Sum%1=@Summe%1;F;").arg(i);
    LivelliLST(p);
    p << QStringLiteral("[Object]") << QStringLiteral(" ObjectID=6") << QStringLiteral(" ObjectName=Elenco")
      << QStringLiteral(" Identifier=") << QStringLiteral(" Rect=(12000,6000,196700,276700)")
      << QStringLiteral(" FgColor=(255,255,255)") << QStringLiteral(" BkColor=(255,255,255)") << QStringLiteral(" Locked=FALSE")
      << QStringLiteral(" Condition=") << QStringLiteral(" LinkID=14") << QStringLiteral(" LinkToID=0")
      << QStringLiteral(" LinkMode=32") << QStringLiteral(" LinkTest=-26860") << QStringLiteral(" LayerID=0")
      << QStringLiteral(" GroupID=0") << LineaFontTabella(font, colore) << QStringLiteral(" bFooterOnBottom=FALSE")
      << QStringLiteral(" bFillBottom=FALSE") << QStringLiteral(" bTransparent=TRUE");
    SottoSezioneLST(p, QStringLiteral("[ColumnsX]"),
        {QStringLiteral("bStripes=FALSE"), QStringLiteral("StripesRaster=1"), QStringLiteral("StripesRasterColor=(192,192,192)"),
            QStringLiteral("bWrapAllowed=FALSE")});
    SottoSezioneLST(p, QStringLiteral("[Columns]"),
        QStringList{QStringLiteral(",Width=269000,Separator=TRUE,SepWidth=0,Expression=TRUE") + SpaziColonna + Virgolette
            + QStringLiteral("Descrizione") + Virgolette}
            + CorniciLST(4) + QStringList{QStringLiteral("LFont=default"), QStringLiteral("LCondition="), QStringLiteral("IgnoreEmpty=1")});
    SottoSezioneLST(p, QStringLiteral("[GroupColumnsX]"), {QStringLiteral("DataLineMustFollow=TRUE")});
    VariabiliUtenteLST(p);
    p.Scrivi(file);
}

// For the folder "Report", the name "Vendite" and the extension ".lst" the result is
// Report/Vendite.lst under binDir. The file need not exist.
QString PercorsoReport(const QString& binDir, const QString& cartella, const QString& nome, const QString& estensione)
{
    // A name with a separator, or one that is just "." or "..", could lead out of the folder. It
    // gives an empty path, which the caller has to check for.
    if (nome.contains(u'/') || nome.contains(u'\\') || nome == QStringLiteral("..") || nome == QStringLiteral("."))
        return {};
    return QDir(binDir).filePath(cartella + u'/' + nome + estensione);
}
