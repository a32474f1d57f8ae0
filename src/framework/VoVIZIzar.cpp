/*
 * Prints a grid by writing a report project as text and passing its path, with the grid's SQL, to
 * the Zide library. `StampaGriglia` has the grid save its look, then opens a modal dialog over one
 * TRIVAvodStampa. Before a preview or an editing, the dialog copies its widgets into the fields of
 * that object. `EseguiStampa` then writes the file, calls the library and deletes the file. The
 * text comes from `ScriviLST`, which joins those fields, the columns stored in STOASP1 and one of
 * two fixed sets of page measures.
 */
#include "framework/VoVIZIzar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "SiblingAbi.h"
#include "framework/FileStampa.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"

namespace {

// What tells the portrait project from the landscape one.
struct OrientamentoLST {
    // The measures are in thousandths of a millimetre, except `larghezzaMm`.
    int x, y;             // page and paper size
    int o;
    const char* tabella;  // DefaultSize.Objecttype6
    int oggetti;
    int linkTabella;
    int larghezzaTabella, altezzaTabella;
    int linkIntestazione, larghezzaIntestazione;
    int linkNumeroPagina, sinistraNumeroPagina, altoNumeroPagina;
    int allineamentoTitoli;
    // Room for the columns in whole millimetres, to be kept within `larghezzaTabella`: 195 fills
    // the portrait table of 195000 exactly, 282 leaves 600 free of the landscape 282600.
    int larghezzaMm;
};

// The values follow the order of the members, so a new member needs its value at the same place in
// both sets. The text in brackets repeats the table's width and height, which come again as
// numbers: change them together.
const OrientamentoLST kVerticale{210000, 296900, 1, "(0,0,195000,257600)", 2, -27934, 195000, 257600, -13081, 194900,
    -29119, 125300, 282500, 1, 195};
const OrientamentoLST kOrizzontale{296900, 210000, 2, "(0,0,282600,173200)", 3, -17025, 282600, 173200, -21085, 282500,
    -19101, 213300, 197500, 0, 282};

// The lines of a project: section heads, keys, and blocks in braces whose
// content is indented by two blanks.
class TestoLSTScrittore {
public:
    // Lines are appended to the caller's list, held by reference, so the list must outlive the
    // writer.
    explicit TestoLSTScrittore(QStringList& righe) : righe_(righe) { }
    // The single place where lines are added, and so where they are indented: at level 2 a line
    // starts with four blanks.
    void Riga(const QString& testo) { righe_ << QString(livello_ * 2, u' ') + testo; }
    void Sezione(const QString& nome) { Riga('[' + nome + ']'); }
    // Head and brace are written at the outer level and only then does the level rise. At level 1,
    // `Apri("Line")` puts two blanks before [Line] and {, and four before what follows.
    void Apri(const QString& nome)
    {
        Sezione(nome);
        Riga(QStringLiteral("{"));
        ++livello_;
    }
    void Chiudi()
    {
        // The level drops first, so that the closing brace stands under the opening one. Nothing
        // checks the pairing: one `Chiudi` too many or too few shifts the rest of the project.
        --livello_;
        Riga(QStringLiteral("}"));
    }
    void Vuota(const QString& nome)
    {
        Apri(nome);
        Chiudi();
    }
    void Chiave(const QString& chiave, const QString& valore) { Riga(chiave + u'=' + valore); }
    void Chiave(const QString& chiave, int valore) { Chiave(chiave, QString::number(valore)); }
    void Chiavi(std::initializer_list<const char*> righe)
    {
        for (const char* riga : righe)
            Riga(QString::fromLatin1(riga));
    }

    void Lati()
    {
        // The first pair is spelled out because the type of the list is deduced from it; the bare
        // braces after it are then read as the same type.
        for (const auto& [lato, spazio] : {std::pair{"Left", 1000}, {"Top", 500}, {"Right", 1000}, {"Bottom", 500}}) {
            Apri(QString::fromLatin1(lato));
            Chiave(QStringLiteral("Spacing"), spazio);
            // Line occurs twice at this level, first as a key with a value and then as a block of
            // the same name; `ZebraPattern` in the table does the same.
            Riga(QStringLiteral("Line=True"));
            Apri(QStringLiteral("Line"));
            Chiavi({"Color=RGB(0,0,0)", "LineType=0"});
            Chiudi();
            Riga(QStringLiteral("LineWidth=0"));
            Chiudi();
        }
    }
    void OpzioniRiga()
    {
        Apri(QStringLiteral("Options"));
        for (int i = 0; i < 4; ++i) {
            Apri(QStringLiteral("Frame%1").arg(i));
            Riga(QStringLiteral("SpaceOut=0"));
            Chiudi();
        }
        Chiavi({"LFont=default", "LCondition=", "IgnoreEmpty=TRUE", "Description=Line Definition  1",
            "DisplayInDesigner=TRUE"});
        Chiudi();
    }
    // The part that the two text objects share. It goes after the object's position and before its
    // @Lines block.
    void LineeOggettoTesto()
    {
        Chiavi({"Direction=0", "bFill=False", "BkColor=RGB(0,0,0)", "Frame/Layout=0", "Frame/Left/Line=False",
            "Frame/Top/Line=False", "Frame/Right/Line=False", "Frame/Bottom/Line=False", "bPageWrap=False",
            "bBottomAligned=False"});
    }
    // `testo` is written as an expression, so fixed text must arrive already in quotes. An `aCapo`
    // of 1 lets a long line wrap and 0 does not.
    void RigaTesto(int allineamento, int aCapo, int spaziatura, const QString& testo)
    {
        Apri(QStringLiteral("Line"));
        Apri(QStringLiteral("Font"));
        Chiavi({"Default=True", "FaceName=\"Arial\"", "GdiCharSet=0", "Size=12", "Width=0", "Bold=False",
            "Italic=False", "Underline=False", "Strikeout=False", "Color=RGB(0,0,0)", "PitchAndFamily=0",
            "OutPrecision=4"});
        Chiudi();
        Chiave(QStringLiteral("Align"), allineamento);
        Chiavi({"Adjusted=False", "Uneraseable=False"});
        Chiave(QStringLiteral("LineWrap"), aCapo);
        Chiavi({"PageWrapAllowed=True", "SpaceOptimization=True"});
        Chiave(QStringLiteral("Spacing.Paragraph"), spaziatura);
        Chiavi({"Spacing.Line=0", "OutputFormatter="});
        Chiave(QStringLiteral("Text"), testo);
        Chiavi({"Tab=0", "TabAlign=0"});
        Chiudi();
    }
    // Opens no brace: the keys of an object stay at the level of its head, and the object ends
    // where the next section begins. It therefore has no `Chiudi` to match.
    void InizioOggetto(int id, const char* nome, int link, int linkTest)
    {
        Sezione(QStringLiteral("Object"));
        Chiave(QStringLiteral("ObjectID"), id);
        Chiave(QStringLiteral("ObjectName"), QString::fromLatin1(nome));
        Riga(QStringLiteral("Locked=FALSE"));
        Chiave(QStringLiteral("LinkID"), link);
        Chiavi({"LinkToID=0", "LinkMode=32"});
        Chiave(QStringLiteral("LinkTest"), linkTest);
        Chiavi({"LayerID=0", "GroupID=0", "Identifier="});
    }

private:
    QStringList& righe_;
    int livello_ = 0;
};

// Makes a literal of an expression: Codice becomes "Codice" with its quotes, while the bare word
// would be read as the name of a field.
QString TestoVirgolettato(const QString& testo) { return u'"' + testo + u'"'; }

} // namespace

// ---------------------------------------------------------------- TRIVAvodStampa

TRIVAvodStampa::TRIVAvodStampa(GrigliaStampabile& griglia, const QDateTime& creazione)
    : griglia_(griglia),
      titolo_(griglia.NomeTabella()),
      sql_(griglia.TestoSQL()),
      cartella_(griglia.BinDir()),
      progetto_(griglia.CodiceProgetto()),
      situazione_(std::abs(griglia.GetSituazione())),
      utente_(griglia.Utente())
{
    // `nomeFile_` is still empty here, so `PercorsoFileLST` gives just the folder: with a
    // `cartella_` of C:/app it returns C:/app/report/, whose path is C:/app/report.
    // `NomeFileStampa` gets that folder, and of its result only the file name is kept, since the
    // folder is put in front again at each call.
    nomeFile_ = QFileInfo(NomeFileStampa(QFileInfo(PercorsoFileLST()).path(), QStringLiteral("VoVIZIzar_"), creazione,
                              QStringLiteral(".LST")))
                    .fileName();
}

TRIVAvodStampa::~TRIVAvodStampa()
{
    // Covers a file still there when the object goes; removing one that does not exist merely
    // returns false, which is ignored.
    CancellaFileLST();
}

QString TRIVAvodStampa::PercorsoFileLST() const
{
    // Without a folder from the grid the file goes straight into the program's folder, not into a
    // report subfolder. The name is appended as it is, so `ProgramFolder` has to end with a
    // separator.
    if (cartella_.isEmpty())
        return ProgramFolder() + nomeFile_;
    QString cartella = cartella_;
    if (!cartella.endsWith(u'/'))
        cartella += u'/';
    return cartella + QStringLiteral("report/") + nomeFile_;
}

int TRIVAvodStampa::Millimetri(int pixel)
{
    // 3.7795 pixels to the millimetre correspond to 96 to the inch: 100 pixels are 26.46 mm and
    // become 26. Columns are rounded one by one, so their sum can differ a little from the rounded
    // width of the whole grid.
    return int(std::nearbyint(pixel / 3.7795));
}

// Takes columns from the left until one does not fit. With widths 100, 60 and 50 on a page of 195,
// the first two make 160 and the third would make 210: without `forzaUltima` two columns are
// printed, with it the third is added and cut to 195 - 160 = 35. If just the first two were
// visible, forcing would widen the second from 60 to 95.
std::vector<ColonnaStampa> TRIVAvodStampa::ColonneStampate(const std::vector<ColonnaStampa>& visibili,
    int larghezzaPagina, bool forzaUltima)
{
    std::vector<ColonnaStampa> stampate;
    int somma = 0;
    for (const ColonnaStampa& colonna : visibili) {
        // A column that fills the page exactly still fits, as the test is for more than the width.
        if (somma + colonna.Larghezza > larghezzaPagina) {
            if (forzaUltima)
                stampate.push_back(colonna);
            // Stops at the first column that is too wide even if a narrower one follows, so the
            // printed columns are an unbroken run from the left.
            break;
        }
        somma += colonna.Larghezza;
        stampate.push_back(colonna);
    }
    if (forzaUltima && !stampate.empty()) {
        // `somma` cannot serve here: it includes the last column when they all fitted, but not
        // when the last was added by force. The others are therefore added up again.
        int prima = 0;
        for (size_t i = 0; i + 1 < stampate.size(); ++i)
            prima += stampate[i].Larghezza;
        stampate.back().Larghezza = larghezzaPagina - prima;
    }
    return stampate;
}

std::vector<ColonnaStampa> TRIVAvodStampa::LeggiColonne()
{
    Database* database = griglia_.DatabaseGriglia();
    Transaction transazione(database);
    transazione.StartTransaction();
    Query query(database, &transazione);
    // The values are joined into the text below, so the statement has no parameters to look for.
    query.SetParamCheck(false);
    // The layout comes from the database, not from the grid on screen. The constructor dropped the
    // sign of the situation, so a grid with -7 reads the rows of 7. The order by POSIZIONE also
    // decides what is lost on a narrow page, since `ColonneStampate` drops columns from the right.
    query.SetSQL(QStringList{"SELECT", "  NOMECAMPO,", "  NOMECOLONNA,", "  LARGHEZZA", "FROM", "  STOASP1", "WHERE",
        QStringLiteral("  CODICEPROGETTO=%1").arg(progetto_), "  AND",
        QStringLiteral("  CODICESITUAZIONE=%1").arg(situazione_), "  AND",
        QStringLiteral("  CODICEUTENTE=%1").arg(utente_), "  AND", "  VISIBILE=1", "ORDER BY", "  POSIZIONE"});
    std::vector<ColonnaStampa> colonne;
    // Widths are stored in pixels and leave here in millimetres, the unit `ColonneStampate` works
    // in. With no visible column the vector is empty and the project gets a table of zero columns.
    for (query.Open(); !query.Eof(); query.Next())
        colonne.push_back({query.FieldByName("NOMECAMPO").AsString(), query.FieldByName("NOMECOLONNA").AsString(),
            Millimetri(query.FieldByName("LARGHEZZA").AsInteger())});
    query.Close();
    transazione.Commit();
    return colonne;
}

QStringList TRIVAvodStampa::TestoLST()
{
    QStringList righe;
    // Any word but VERTICALE gives the landscape project. The columns are read again at each call,
    // so the text follows the layout stored at that moment.
    ScriviLST(righe, Orientamento == QStringLiteral("VERTICALE"));
    return righe;
}

void TRIVAvodStampa::ScriviFileLST()
{
    // The same name serves for all the prints of one object, so the file of an earlier one goes
    // first. The folder must exist before the writing; `mkpath` also succeeds when it is already
    // there.
    CancellaFileLST();
    QDir().mkpath(QFileInfo(PercorsoFileLST()).path());
    ScriviFileTesto(PercorsoFileLST(), TestoLST());
}

void TRIVAvodStampa::CancellaFileLST()
{
    QFile::remove(PercorsoFileLST());
}

void TRIVAvodStampa::ScriviLST(QStringList& righe, bool verticale)
{
    const OrientamentoLST& o = verticale ? kVerticale : kOrizzontale;
    // The page's width in millimetres sets how many columns survive, so turning the page can
    // change which ones are printed.
    const std::vector<ColonnaStampa> colonne = ColonneStampate(LeggiColonne(), o.larghezzaMm, ForzaUltimaColonna);
    // The option is the reverse of the key: cutting texts means no wrapping, hence 0. This value
    // serves the heading lines; the columns work out their own below.
    const int aCapo = TroncaTesti ? 0 : 1;

    TestoLSTScrittore lst(righe);
    lst.Sezione(QStringLiteral("List description"));
    lst.Sezione(QStringLiteral("Description"));
    lst.Chiavi({"Text=? (default)", "FileVersion=6", "Units=SCM-Units", "Metric=0", "TextQuote.Start=1",
        "TextQuote.End=1", "RepresentationCode.CondStart=171", "RepresentationCode.CondSep=166",
        "RepresentationCode.CondEnd=187", "RepresentationCode.Tab=247", "RepresentationCode.Ret=182",
        "RepresentationCode.PhantomSpace=2", "RepresentationCode.LockNextChar=3", "RepresentationCode.ExprSep=164",
        "LCID=16"});

    lst.Sezione(QStringLiteral("Layout"));
    lst.Chiavi({"P1.Template=", "P2.Template=", "xOffset=0", "yOffset=0"});
    lst.Chiave(QStringLiteral("xSize"), o.x);
    lst.Chiave(QStringLiteral("ySize"), o.y);
    // P1 and P2 repeat the measures of the whole layout, and the paper below takes them too, so
    // that page and paper turn together.
    for (const char* p : {"P1", "P2"}) {
        const QString pagina = QString::fromLatin1(p);
        lst.Chiave(pagina + QStringLiteral(".xOffset"), 0);
        lst.Chiave(pagina + QStringLiteral(".yOffset"), 0);
        lst.Chiave(pagina + QStringLiteral(".xSize"), o.x);
        lst.Chiave(pagina + QStringLiteral(".ySize"), o.y);
    }
    for (const char* p : {"P1", "P2"}) {
        const QString pagina = QString::fromLatin1(p);
        lst.Chiave(pagina + QStringLiteral(".nPaperFormat"), 9);
        lst.Chiave(pagina + QStringLiteral(".xPaperSize"), o.x);
        lst.Chiave(pagina + QStringLiteral(".yPaperSize"), o.y);
        lst.Chiave(pagina + QStringLiteral(".ForcePaperFormat"), QStringLiteral("TRUE"));
    }
    lst.Chiavi({"xGrid=1000", "yGrid=1000", "GridShow=FALSE", "GridSnap=FALSE", "PhysicalPage=TRUE",
        "P1.PhysicalPage=TRUE", "P2.PhysicalPage=TRUE"});
    // The width and height written above are already swapped for landscape; this number, 1 or 2,
    // has to agree with them and is written for the layout and for both pages.
    lst.Chiave(QStringLiteral("Orientation"), o.o);
    lst.Chiave(QStringLiteral("P1.Orientation"), o.o);
    lst.Chiave(QStringLiteral("P2.Orientation"), o.o);
    lst.Chiavi({"EnhancedExpressions=TRUE", "EnhancedOldExpressions=FALSE", "Decimals=2",
        "DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,4,0,5,0,Arial}", "HelpLines.Horizontal=", "HelpLines.Vertical=",
        "PDF.MaxOutlineDepth=2", "DefaultSize.Objecttype1=(0,0,76500,6000)"});
    // The 6 in the key is the ObjectID that the table is given below.
    lst.Chiave(QStringLiteral("DefaultSize.Objecttype6"), QString::fromLatin1(o.tabella));
    lst.Chiave(QStringLiteral("ObjectCount"), o.oggetti);

    lst.Sezione(QStringLiteral("UserSection"));
    lst.Sezione(QStringLiteral("SumVariables"));
    lst.Sezione(QStringLiteral("Layer"));
    lst.Chiavi({"Name=Base", "Condition=", "WorkspaceColor=(0,0,0)", "Visible=TRUE", "LayerID=0"});

    // The table.
    lst.InizioOggetto(6, "Table", 3, o.linkTabella);
    lst.Chiavi({"Condition=True", "UserLocked=False", "WrapBefore=False", "Position/Left=7300", "Position/Top=21200"});
    lst.Chiave(QStringLiteral("Position/Width"), o.larghezzaTabella);
    lst.Chiave(QStringLiteral("Position/Height"), o.altezzaTabella);
    lst.Chiavi({"Direction=0", "bFooterOnBottom=False", "bFillBottom=False",
        "DefaultFont={(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", "FgColor=RGB(0,0,0)", "bFill=False",
        "BkColor=RGB(255,255,255)"});
    // These three nested blocks stay open until the three `Chiudi` after the group footers;
    // whatever is written in between belongs to the table.
    lst.Apri(QStringLiteral("@Tables"));
    lst.Apri(QStringLiteral("Tables"));
    lst.Apri(QStringLiteral("Table"));
    lst.Chiavi({"TableID=", "RelationID="});
    lst.Apri(QStringLiteral("GroupHeaderLines"));
    lst.Riga(QStringLiteral("bConcatDataLines=True"));
    lst.Chiudi();
    lst.Apri(QStringLiteral("GroupFooterLines"));
    lst.Riga(QStringLiteral("bAlsoOnEmptyGroup=False"));
    lst.Chiudi();
    lst.Apri(QStringLiteral("DataLines"));
    lst.Chiavi({"bKeepTogether=True", "bSuppress=False", "bForceSumCalculation=False"});
    lst.Chiudi();
    lst.Riga(QStringLiteral("ZebraPattern=False"));
    lst.Apri(QStringLiteral("ZebraPattern"));
    lst.Chiavi({"Color=RGB(0,0,0)", "Pattern=6"});
    lst.Chiudi();
    lst.Apri(QStringLiteral("FooterLines"));
    lst.Riga(QStringLiteral("bKeepTogether=False"));
    lst.Chiudi();
    lst.Riga(QStringLiteral("PageBreakCondition=False"));
    lst.Apri(QStringLiteral("DefaultFrame"));
    lst.Riga(QStringLiteral("Layout=1"));
    lst.Lati();
    lst.Chiudi();
    // Body and heading are written by the same code from the same columns, so their widths cannot
    // drift apart. They differ in the block's name, the alignment and the text.
    for (const bool corpo : {true, false}) {
        lst.Apri(corpo ? QStringLiteral("Body") : QStringLiteral("Header"));
        lst.Vuota(QStringLiteral("Options"));
        lst.Apri(QStringLiteral("Lines"));
        lst.Apri(QStringLiteral("Line"));
        lst.Riga(QStringLiteral("LineID=0"));
        lst.Apri(QStringLiteral("Columns"));
        // Has to equal the number of Column blocks that the loop writes next.
        lst.Chiave(QStringLiteral("Columns"), int(colonne.size()));
        for (size_t k = 0; k < colonne.size(); ++k) {
            const bool ultima = k + 1 == colonne.size();
            lst.Apri(QStringLiteral("Column"));
            // From millimetres to the thousandths used in the project: a column of 35 is written
            // as 35000.
            lst.Chiave(QStringLiteral("Width"), colonne[k].Larghezza * 1000);
            lst.Chiavi({"Height=10000", "bIsotropic=True", "PlainTextFormat=True"});
            // Data stay at 0 in both orientations, while the titles follow the orientation: 1 in
            // portrait, 0 in landscape.
            lst.Chiave(QStringLiteral("Align"), corpo ? 0 : o.allineamentoTitoli);
            lst.Chiavi({"AlignDecPosition=-10000", "VAlign=0", "Adjusted=False"});
            // The condition covers the whole `||`. A forced last column has whatever width was
            // left, so its text is cut, not wrapped, even when the others wrap: with three
            // columns, forcing on and cutting off, the values are 1, 1 and 0. The titles follow
            // the same rule.
            lst.Chiave(QStringLiteral("LineWrap"), TroncaTesti || (ultima && ForzaUltimaColonna) ? 0 : 1);
            lst.Chiavi({"bFill=False", "BkColor=RGB(224,224,224)", "Raster=1", "FgColor=RGB(0,0,0)",
                "SpaceOptimization=True", "Link.URL=", "WithText=False"});
            lst.Apri(QStringLiteral("Frame"));
            lst.Chiavi({"Default=True", "Layout=1"});
            lst.Lati();
            lst.Chiudi();
            lst.Apri(QStringLiteral("Font"));
            lst.Chiavi({"Default=False", "FaceName=\"Arial\"", "GdiCharSet=0"});
            lst.Chiave(QStringLiteral("Size"), DimensioneFont);
            lst.Chiavi({"Width=0", "Bold=False", "Italic=False", "Underline=False", "Strikeout=False",
                "Color=RGB(0,0,0)", "PitchAndFamily=34", "OutPrecision=3"});
            lst.Chiudi();
            lst.Chiavi({"OutputFormatter=", "Direction=0"});
            // The body needs the bare field name, to be replaced by the data of each row; the
            // heading needs the title as a literal, hence the quotes.
            lst.Chiave(QStringLiteral("Text"),
                corpo ? colonne[k].NomeCampo : TestoVirgolettato(colonne[k].NomeColonna));
            lst.Chiudi();
        }
        lst.Chiudi(); // Columns
        // Belongs to the line, not to its columns, so it comes after the Columns block is closed
        // and before Line is.
        lst.OpzioniRiga();
        lst.Chiudi(); // Line
        lst.Chiudi(); // Lines
        lst.Chiudi(); // Body / Header
    }
    lst.Vuota(QStringLiteral("Footer"));
    lst.Vuota(QStringLiteral("GroupHeader"));
    lst.Vuota(QStringLiteral("GroupFooter"));
    lst.Chiudi(); // Table
    lst.Chiudi(); // Tables
    lst.Chiudi(); // @Tables

    // The two heading lines.
    lst.InizioOggetto(1, "Text", 5, o.linkIntestazione);
    lst.Chiavi({"Condition=True", "UserLocked=False", "WrapBefore=False", "Position/Left=7400", "Position/Top=7700"});
    lst.Chiave(QStringLiteral("Position/Width"), o.larghezzaIntestazione);
    lst.Riga(QStringLiteral("Position/Height=10400"));
    lst.LineeOggettoTesto();
    lst.Apri(QStringLiteral("@Lines"));
    lst.Apri(QStringLiteral("Lines"));
    // Both lines are written even when their texts are empty, as a pair of quotes. The first has a
    // paragraph spacing of 1 and the second of 0, which is the one difference in their form.
    lst.RigaTesto(AllineamentoIntestazione, aCapo, 1, TestoVirgolettato(Intestazione1));
    lst.RigaTesto(AllineamentoIntestazione, aCapo, 0, TestoVirgolettato(Intestazione2));
    lst.Chiudi();
    lst.Chiudi();

    // The page number.
    lst.InizioOggetto(1, "Text", 16, o.linkNumeroPagina);
    // The object is written in either case and switched off by its condition, so the number of
    // objects does not depend on the option.
    lst.Chiave(QStringLiteral("Condition"), NumeraPagine ? QStringLiteral("True") : QStringLiteral("False"));
    lst.Chiavi({"UserLocked=False", "WrapBefore=False"});
    lst.Chiave(QStringLiteral("Position/Left"), o.sinistraNumeroPagina);
    lst.Chiave(QStringLiteral("Position/Top"), o.altoNumeroPagina);
    lst.Chiavi({"Position/Width=76500", "Position/Height=6000"});
    lst.LineeOggettoTesto();
    lst.Apri(QStringLiteral("@Lines"));
    lst.Apri(QStringLiteral("Lines"));
    // An expression, not a literal: the quoted pieces are joined to the two functions, so that
    // page 2 of 5 reads Pag. 2 di 5.
    lst.RigaTesto(2, 1, 0, QStringLiteral("\"Pag. \"+Page$()+\" di \"+TotalPages$()"));
    lst.Chiudi();
    lst.Chiudi();

    lst.Sezione(QStringLiteral("UserVariables"));
    lst.Sezione(QStringLiteral("Parameters"));
    lst.Apri(QStringLiteral("@Parameters"));
    lst.Vuota(QStringLiteral("Parameters"));
    lst.Chiudi();
}

QString TRIVAvodStampa::Richiesta(int modo) const
{
    // SQL, path and title are escaped because a sign such as the < of A<5 would otherwise be read
    // as the start of a tag. The SQL and title are those the grid had when this object was built.
    // A `modo` of 0 asks for the preview, any other value for the editing, and one of the two tags
    // is written in each case.
    return QStringLiteral("<DADUdev>") + QStringLiteral("<SQLStampa>") + EscapeXML(sql_) + QStringLiteral("</SQLStampa>")
        + QStringLiteral("<NomeReport>") + EscapeXML(PercorsoFileLST()) + QStringLiteral("</NomeReport>")
        + QStringLiteral("<TitoloStampa>Stampa ") + EscapeXML(titolo_) + QStringLiteral("</TitoloStampa>")
        + (modo == 0 ? QStringLiteral("<AnteprimaDiretta>1</AnteprimaDiretta>")
                     : QStringLiteral("<EditaReportDiretto>1</EditaReportDiretto>"))
        + QStringLiteral("</DADUdev>");
}

void TRIVAvodStampa::EseguiStampa(int modo)
{
    // The project exists only while the library has it.
    struct Cancellazione {
        TRIVAvodStampa& stampa;
        // Built before the file is written, so the file is removed on each way out: after the
        // call, at the early return, and when writing throws halfway. The library must be done
        // with the file when `mostra` returns.
        ~Cancellazione() { stampa.CancellaFileLST(); }
    } cancellazione{*this};
    ScriviFileLST();
    // A named array, because `mostra` gets a bare pointer into it and the bytes must last through
    // the call.
    const QByteArray richiesta = Richiesta(modo).toUtf8();
    // Has to live as long as `mostra` is in use, since the function belongs to the library. Being
    // declared after `cancellazione`, it is destroyed first, and the file goes after it.
    SiblingLibrary zide(QStringLiteral("Zide"));
    auto mostra = zide.Loaded() ? zide.Resolve<SiblingShowZide11UniFormD>("ShowZide11UniFormD") : nullptr;
    if (!mostra)
        return;
    // Covers just the call, so that the message can name the library. Errors from reading the
    // columns or writing the file pass on to the caller, where the dialog shows them through
    // `MostraErrori`.
    try {
        mostra(utente_, 0, richiesta.constData());
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            QStringLiteral("Errore nell'accesso alla DLL Zide:\r") + QString::fromUtf8(errore.what()));
    }
}

void StampaGriglia(GrigliaStampabile& griglia)
{
    // The print hands over the grid's SQL and not its rows, so a view without a query behind it
    // has nothing to send.
    if (!griglia.SorgenteQuery()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Funzionalità non disponibile per questo tipo di vista"));
        return;
    }
    // Must come before the dialog: `LeggiColonne` takes order, widths and visibility from the
    // database, and would otherwise print the look saved last time.
    griglia.SalvaAspettoGriglia();
    // Declared before the form, which keeps a reference to it, and so destroyed after it. The one
    // object serves for as many previews as the user asks for while the dialog is open.
    TRIVAvodStampa stampa(griglia);
    TVoVIZIzarForm form(griglia, stampa);
    form.setFont(griglia.Font());
    Dialogs().ExecModal(form);
}

// ---------------------------------------------------------------- TVoVIZIzarForm

namespace {

// Gives each button its index in `voci` as id, which `LeggiOpzioni` later gets from `checkedId`.
// Changing the order of the choices therefore means changing that method too. Buttons and group
// belong to `padre`, which deletes them.
QButtonGroup* GruppoRadio(QWidget* padre, QBoxLayout* layout, const QString& nome, const QStringList& voci, int scelta)
{
    auto* gruppo = new QButtonGroup(padre);
    gruppo->setObjectName(nome);
    for (int i = 0; i < voci.size(); ++i) {
        auto* voce = new QRadioButton(voci[i], padre);
        voce->setObjectName(nome + QString::number(i));
        voce->setChecked(i == scelta);
        gruppo->addButton(voce, i);
        layout->addWidget(voce);
    }
    return gruppo;
}

// Returns the box for the caller to place and, through `layout`, the inner layout to fill. That
// layout is vertical; the caller turns it with `setDirection` where the choices should stand side
// by side.
QGroupBox* Riquadro(const QString& titolo, QWidget* padre, QBoxLayout*& layout)
{
    auto* riquadro = new QGroupBox(titolo, padre);
    layout = new QVBoxLayout(riquadro);
    return riquadro;
}

} // namespace

TVoVIZIzarForm::TVoVIZIzarForm(GrigliaStampabile& griglia, TRIVAvodStampa& stampa, QWidget* parent)
    : QDialog(parent), stampa_(stampa)
{
    setObjectName(QStringLiteral("VoVIZIzarForm"));
    setWindowTitle(QStringLiteral("Stampa ") + griglia.NomeTabella());

    QBoxLayout* intestazione = nullptr;
    QGroupBox* gruppoIntestazione = Riquadro(QStringLiteral("Intestazione"), this, intestazione);
    auto* righe = new QGridLayout;
    EditIntestazione1 = new QLineEdit(gruppoIntestazione);
    EditIntestazione1->setObjectName(QStringLiteral("EditIntestazione1"));
    EditIntestazione2 = new QLineEdit(gruppoIntestazione);
    EditIntestazione2->setObjectName(QStringLiteral("EditIntestazione2"));
    righe->addWidget(new QLabel(QStringLiteral("Riga 1:"), gruppoIntestazione), 0, 0);
    righe->addWidget(EditIntestazione1, 0, 1);
    righe->addWidget(new QLabel(QStringLiteral("Riga 2:"), gruppoIntestazione), 1, 0);
    righe->addWidget(EditIntestazione2, 1, 1);
    intestazione->addLayout(righe);
    QBoxLayout* allineamento = nullptr;
    intestazione->addWidget(Riquadro(QStringLiteral("Allineamento"), gruppoIntestazione, allineamento));
    allineamento->setDirection(QBoxLayout::LeftToRight);
    RadioGroupAllineamento = GruppoRadio(gruppoIntestazione, allineamento, QStringLiteral("RadioGroupAllineamento"),
        {QStringLiteral("A sinistra"), QStringLiteral("Centrale")}, 0);

    QBoxLayout* opzioni = nullptr;
    QGroupBox* gruppoOpzioni = Riquadro(QStringLiteral("Opzioni stampa"), this, opzioni);
    QBoxLayout* orientamento = nullptr;
    opzioni->addWidget(Riquadro(QStringLiteral("Orientamento pagina"), gruppoOpzioni, orientamento));
    orientamento->setDirection(QBoxLayout::LeftToRight);
    RadioGroupOrientamento = GruppoRadio(gruppoOpzioni, orientamento, QStringLiteral("RadioGroupOrientamento"),
        {QStringLiteral("Verticale"), QStringLiteral("Orizzontale")}, 0);
    CheckBoxNumerazionePagine = new QCheckBox(QStringLiteral("Esponi numerazione pagine"), gruppoOpzioni);
    CheckBoxNumerazionePagine->setObjectName(QStringLiteral("CheckBoxNumerazionePagine"));
    CheckBoxTroncaTesti = new QCheckBox(QStringLiteral("Tronca testi che eccedono i bordi in griglia"), gruppoOpzioni);
    CheckBoxTroncaTesti->setObjectName(QStringLiteral("CheckBoxTroncaTesti"));
    CheckBoxForzaUltimaColonna = new QCheckBox(QStringLiteral("Forza esposizione ultima colonna"), gruppoOpzioni);
    CheckBoxForzaUltimaColonna->setObjectName(QStringLiteral("CheckBoxForzaUltimaColonna"));
    // Starts checked, so unless the user clears it the table takes the full width, and the last
    // column is widened or cut to fit.
    CheckBoxForzaUltimaColonna->setChecked(true);
    opzioni->addWidget(CheckBoxNumerazionePagine);
    opzioni->addWidget(CheckBoxTroncaTesti);
    opzioni->addWidget(CheckBoxForzaUltimaColonna);
    auto* nota = new QLabel(
        QStringLiteral("(verrà utilizzato tutto lo spazio disponibile in stampa, troncando l'ultima colonna)"),
        gruppoOpzioni);
    nota->setWordWrap(true);
    opzioni->addWidget(nota);
    QBoxLayout* font = nullptr;
    opzioni->addWidget(Riquadro(QStringLiteral("Dimensione font dati"), gruppoOpzioni, font));
    RadioGroupFont = GruppoRadio(gruppoOpzioni, font, QStringLiteral("RadioGroupFont"),
        {QStringLiteral("Mini (Arial 6)"), QStringLiteral("Piccola (Arial 8)"), QStringLiteral("Media (Arial 10)"),
            QStringLiteral("Grande (Arial 12)")},
        2);

    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    auto* anteprima = new QPushButton(QStringLiteral("Anteprima"), this);
    anteprima->setObjectName(QStringLiteral("ButtonAnteprima"));
    // Enter starts the preview, even from one of the heading fields.
    anteprima->setDefault(true);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(chiudi);
    pulsanti->addWidget(anteprima);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gruppoIntestazione);
    layout->addWidget(gruppoOpzioni);
    layout->addLayout(pulsanti);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    QAction* editazione = menu->addAction(QStringLiteral("Apri editazione report (assistenza tecnica)"));
    editazione->setObjectName(QStringLiteral("MenuEditazioneReport"));
    // Without this policy Qt does not send `customContextMenuRequested`, and the menu, the one way
    // to the editing of the report, would not open.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& punto) {
        // The signal gives the point relative to the dialog, while `popup` wants it relative to
        // the screen.
        menu->popup(mapToGlobal(punto));
    });
    connect(editazione, &QAction::triggered, this, &TVoVIZIzarForm::EditazioneReportClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(anteprima, &QPushButton::clicked, this, &TVoVIZIzarForm::ButtonAnteprimaClick);
}

// Carries the widgets' state into the fields that `ScriviLST` reads. It has to run before each
// print, as nothing updates those fields while the user changes the dialog.
void TVoVIZIzarForm::LeggiOpzioni()
{
    // In the order of the font choices: id 0 is 6 points, 1 is 8, 2 is 10 and 3 is 12.
    static const int kDimensioni[] = {6, 8, 10, 12};
    stampa_.Intestazione1 = EditIntestazione1->text();
    stampa_.Intestazione2 = EditIntestazione2->text();
    stampa_.AllineamentoIntestazione = RadioGroupAllineamento->checkedId() == 1 ? 1 : 0;
    // `TestoLST` compares this word letter by letter, so the two places must spell it alike.
    stampa_.Orientamento = RadioGroupOrientamento->checkedId() == 1 ? QStringLiteral("ORIZZONTALE")
                                                                     : QStringLiteral("VERTICALE");
    stampa_.NumeraPagine = CheckBoxNumerazionePagine->isChecked();
    stampa_.TroncaTesti = CheckBoxTroncaTesti->isChecked();
    stampa_.ForzaUltimaColonna = CheckBoxForzaUltimaColonna->isChecked();
    const int scelta = RadioGroupFont->checkedId();
    // With no button checked `checkedId` is -1, which would fall outside the array; index 2, size
    // 10, is used then, the same choice the dialog opens with.
    stampa_.DimensioneFont = kDimensioni[scelta >= 0 && scelta < 4 ? scelta : 2];
}

namespace {

// Errors of the layout statement or of the project file end in an error box
// over the dialog, which stays open.
template <typename Azione>
void MostraErrori(Azione azione)
{
    // An exception must not pass through Qt's signal delivery, which is where both click handlers
    // run, so it is caught here and shown.
    try {
        azione();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
    }
}

} // namespace

void TVoVIZIzarForm::ButtonAnteprimaClick()
{
    LeggiOpzioni();
    MostraErrori([this] { stampa_.Anteprima(); });
}

void TVoVIZIzarForm::EditazioneReportClick()
{
    // The editing starts from a project built with the current choices, exactly as the preview
    // does.
    LeggiOpzioni();
    MostraErrori([this] { stampa_.EditaReport(); });
}
