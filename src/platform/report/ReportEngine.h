#pragma once

// The report engine the in-process report driver talks to: variables and
// fields declared by name with a text and a type, a print loop of Print
// (header objects, page break) and PrintFields (one table row), and the
// result codes the driver acts on: a page full asks for the same data
// again after a Print, a cancel ends the loop.

#include <QString>
#include <memory>

namespace report {

namespace Motore {
constexpr int ProgettoEtichetta = 1;
constexpr int ProgettoLista = 2;
constexpr int StampaStampante = 256;
constexpr int StampaAnteprima = 512;
constexpr int StampaExport = 2048;
constexpr int FileAncheNuovo = 0x8000;
constexpr int TipoNumero = 0x08000000;
constexpr int TipoData = 0x04000007; // text "yyyymmdd"
constexpr int TipoTesto = 0x10000000;
constexpr int Annullato = -99;
constexpr int PaginaPiena = -998;
constexpr int Rifiutato = -1;
constexpr int OpzioneCopie = 0;
constexpr int OpzionePaginaIniziale = 1;
constexpr int OpzioneNascosta = -32768;
constexpr int OpzioneStringaExport = 2;
constexpr int EstensioneExport = 1;
} // namespace Motore

class ReportEngine {
public:
    virtual ~ReportEngine() = default;

    virtual int DefineVariable(const QString& name, const QString& contents, int type) = 0;
    virtual int DefineField(const QString& name, const QString& contents, int type) = 0;
    virtual int PrintStart(int projectKind, const QString& project, int option) = 0;
    virtual int PreviewSetTempPath(const QString& folder) = 0;
    virtual int PrintSetOption(int option, int value) = 0;
    virtual int PrintOptionsDialog(quintptr window, const QString& title) = 0;
    virtual int PrintSetOptionString(int option, const QString& value) = 0;
    virtual int SetExportParameter(int extension, const QString& format, const QString& key, const QString& value) = 0;
    virtual int Print() = 0;
    virtual int PrintFields() = 0;
    virtual int PrintFieldsEnd() = 0;
    virtual int PrintEnd(int pages) = 0;
    virtual int PreviewDisplay(const QString& project, const QString& folder, quintptr window) = 0;
    virtual int PreviewDeleteFiles(const QString& project, const QString& folder) = 0;
    virtual int SelectFileDialog(quintptr window, const QString& title, int projectKind, QString& file) = 0;
    virtual int DefineLayout(quintptr window, const QString& title, int projectKind, const QString& project) = 0;

    // Beyond the engine protocol: how many decimals a numeric variable or
    // field shows when the engine lays the report out itself (0: a number or
    // code that is never summed); an engine with designed projects ignores it.
    virtual void DefineDecimals(const QString& /*name*/, int /*decimals*/) { }
};

// The engine of this system: lays the report out in the generic list layout
// (the text constants at the top of every page, each header's variables
// above its rows, partial and grand totals of the amounts from the declared
// sums, page numbers) and prints it to PDF, to a printer or to the preview
// window. It breaks its pages itself and never answers a page full.
std::unique_ptr<ReportEngine> CreatePdfReportEngine();

} // namespace report
