#pragma once

/* How the module and the sibling libraries call each other: C linkage, the
 * user number first where the function works for a user, texts as
 * zero-terminated UTF-8, and every buffer the caller owns followed by its
 * size in bytes (terminating zero included). A function that answers into a
 * buffer writes at most size bytes there, zero included, and returns the
 * length in bytes of its whole answer, like snprintf: the caller keeps no
 * more than the buffer held. The module loads a sibling as lib<Name>.so from
 * the host program's folder.
 */

#include <stdint.h>

#ifdef __cplusplus
#define SIBLING_EXTERN_C extern "C"
#else
#define SIBLING_EXTERN_C
#endif

/* What a stand-in puts before each function it exports. */
#define SIBLING_EXPORT SIBLING_EXTERN_C __attribute__((visibility("default")))

/* Vidazi: converts a CSV file into a spreadsheet, writing the columns of the
 * list ("0;2;5;" counts from 0) as numbers. 1 when the file was written. */
typedef int32_t (*SiblingCSVToXLSNum)(const char* csvPath, const char* spreadsheetPath, const char* separator,
    const char* numericColumns);
/* Vidazi: the same with every column written as text. */
typedef int32_t (*SiblingCSVToXLS)(const char* csvPath, const char* spreadsheetPath, const char* separator);

/* Zentor: runs the SELECT (lines joined by CR LF, values written in) on the
 * database file and writes its rows as a workbook named fileName in folder;
 * templateFile (null: none) is the workbook to start from. Below 0 on
 * failure. ExportXlsAnsi writes the older format, ExportXlsXAnsi .xlsx. */
typedef int32_t (*SiblingExportXls)(const char* sql, const char* databaseFile, const char* folder, const char* fileName,
    const char* templateFile);

/* External functions of table CHIAMATEESTERNE, by the shape of their call.
 * The buffer arrives holding the input (or the word naming what is asked);
 * the result is the answer's length (0: no answer). */
typedef int32_t (*SiblingEsternaBuffer)(int32_t user, char* buffer, int32_t size);
typedef int32_t (*SiblingEsternaCodice)(int32_t user, const char* code, char* buffer, int32_t size);
/* side: "C" customer, "F" supplier. */
typedef int32_t (*SiblingEsternaContoSoggetto)(int32_t user, char* buffer, int32_t size, const char* subjectCode,
    const char* side);
typedef int32_t (*SiblingEsternaLato)(int32_t user, char* buffer, int32_t size, const char* side);

/* ZaruzIR, the instalments of a payment. keyA and keyB are handed over as
 * the caller has them; index counts the instalments from 1. */
typedef int32_t (*SiblingRiceviNumeroRateE)(int32_t user, const char* keyA, const char* keyB);
typedef int32_t (*SiblingRiceviScadenzaE)(int32_t user, const char* keyA, const char* keyB, int32_t index,
    char* buffer, int32_t size);
typedef int32_t (*SiblingRiceviImportoTotScadenzeE)(int32_t user, const char* keyA, const char* keyB, char* buffer,
    int32_t size);
/* ZaruzIR, the registration number the journal of the older accounting
 * archives will assign on a date (dd/mm/yyyy; null: today). The answer's
 * length, 0 when there is none, -1 when the archives could not be read. */
typedef int32_t (*SiblingCercaUtltimaOperE)(int32_t user, const char* date, char* buffer, int32_t size);

/* Dazeda, the lookup dialogs. The request is the lookup request exactly as
 * the module writes it: 8-bit text in Windows-1252, the code page of the
 * request, not UTF-8. window is the owner window (a Qt WId), 0 for none.
 * ShowDEZRicercheFormY shows the searchable list of the request's table and
 * answers, as usual, the return columns of the chosen row joined by ";"
 * (empty: nothing chosen), returning the answer's length. ShowDADUdevY only
 * lets the user browse and returns 0. Both return -1 when the dialog could
 * not be shown (an unknown table or column, no company database, ...), with
 * the reason in the buffer. */
typedef int32_t (*SiblingShowDEZRicercheFormY)(int32_t user, intptr_t window, const char* request, char* answer,
    int32_t size);
typedef int32_t (*SiblingShowDADUdevY)(int32_t user, intptr_t window, const char* request, char* error,
    int32_t size);

/* Zide, the print library. ShowZide11XMLFormD prints, previews or exports
 * the report model saved in the XML file at path, as the file asks, and has
 * finished with the file when it returns. ShowZide11UniFormD takes a grid
 * print request (one line of elements under the root DADUdev, values
 * XML-escaped) naming the report project file and the SQL of its rows; the
 * rows are read from the company database of the user. mode is 0. Results
 * are 1 when the report was shown, 0 otherwise; callers ignore them. */
typedef int32_t (*SiblingShowZide11XMLFormD)(const char* path);
typedef int32_t (*SiblingShowZide11UniFormD)(int32_t user, int32_t mode, const char* request);

/* Zide, the print of a data set handed over by the session hub's
 * table-editing helpers: ShowZide11FormD for a query, ShowZide11MemFormD for
 * any other data set, both with this shape. The library reads the rows
 * through the caller's functions (it shares no classes with the caller and
 * opens no database) and the hub's session values "TitoloStampa" and
 * "NomeReport" through the hub cell: the title, and the report project to
 * lay the rows out with (all the fields side by side when it names no
 * project file). Texts are answered like every buffer of this header. */
typedef struct SiblingDataSet {
    void* context;
    int32_t fieldCount;
    int32_t (*fieldName)(void* context, int32_t field, char* buffer, int32_t size);
    /* Moves to the first, the next row: 1 when there is one, 0 at the end. */
    int32_t (*first)(void* context);
    int32_t (*next)(void* context);
    /* The current row's value of the field as the module shows it. */
    int32_t (*fieldText)(void* context, int32_t field, char* buffer, int32_t size);
} SiblingDataSet;
typedef struct SiblingHub {
    void* context;
    int32_t (*getV)(void* context, const char* name, char* buffer, int32_t size);
} SiblingHub;
typedef int32_t (*SiblingShowZide11FormD)(int32_t user, const SiblingDataSet* dataSet, const SiblingHub* const* hub);

/* ZezarElab, the stock commitment: commits the stock of the articles of the
 * customer order idOrdC (ORDC.ID); mode 1. The module does not use the
 * result (the stand-in answers how many serials it committed, -1 on failure). */
typedef int32_t (*SiblingAnteImpegnoArticoliOrdC)(int32_t user, int32_t idOrdC, int32_t mode);

/* Nemra, the document viewer. VisualizzaFattura shows the sales invoice
 * FATTURE.ID id, VisualizzaFatturaCarico the purchase invoice FATTURECAR.ID
 * id; line is the document's line (at most 8 characters). The module does
 * not use the result. */
typedef int32_t (*SiblingVisualizzaFattura)(int32_t user, int32_t id, const char* line);

/* Salvek, the contacts library. ShowContattiClienteFormE shows the contact
 * history of the customer customerCode (mode 0: that customer's contacts).
 * Pridol, the legacy print library. ShowPartitarioCliFormE shows the ledger
 * of the account (11 characters) read from the desktop tables of the older
 * accounting under the user's work folder. Both return 1 when shown, and -1
 * with the reason in the caller's buffer when it could not be shown. */
typedef int32_t (*SiblingShowContattiClienteFormE)(int32_t user, int32_t mode, const char* customerCode, char* error,
    int32_t size);
typedef int32_t (*SiblingShowPartitarioCliFormE)(int32_t user, const char* account, char* error, int32_t size);
/* Salvek: AnteprimaListaSel previews the contact list listId (CONTATT_LISTE.ID)
 * with its contacts. The module does not use the result (the stand-in
 * answers how many contacts it listed, -1 on failure). */
typedef int32_t (*SiblingAnteprimaListaSel)(int32_t user, int32_t listId);
