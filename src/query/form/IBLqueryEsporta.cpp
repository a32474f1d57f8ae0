// The export of the query tool's answer: the dialog, the text file, the
// table of the company database, the spreadsheet library and the office
// suite, and the opening of the result.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <cmath>

#include "SiblingAbi.h"
#include "platform/data/Catalogue.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Database.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "query/export/ConversioneFoglio.h"
#include "query/export/EsportaQuery.h"
#include "query/export/QIBEsp.h"
#include "query/form/IBLquery.h"
#include "session/File.h"
#include "session/FileCSVWrite.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"
#include "ui_QIBEsp.h"

namespace {

// Gathers the choices both exports share. SeparatoreInValori is not set here: EsportaNuovo sets it
// afterwards from the export type, and EsportaVecchio overrides QualificaCampi.
OpzioniTesto OpzioniDialogo(const TQIBEspForm& dialogo, const QString& separatore)
{
    OpzioniTesto opzioni;
    opzioni.Separatore = separatore;
    opzioni.LunghezzaFissa = dialogo.ui->ButtonLunghezzaFissa->isChecked();
    opzioni.MemoEstesi = dialogo.EsportaMemo == QLatin1String("Si");
    opzioni.RTFInChiaro = dialogo.ui->CheckRTFInChiaro->isChecked();
    opzioni.TagACapo = dialogo.TagACapo;
    opzioni.SaltaIntestazioni = dialogo.ui->CheckSaltaIntestazioni->isChecked();
    opzioni.QualificaCampi = dialogo.ui->CheckQualificaCampi->isChecked();
    return opzioni;
}

// Columns the converter writes as numbers: "0;3;4;".
QString ColonneNumeriche(const std::vector<ColonnaRisposta>& colonne)
{
    // The numbers are positions in the list of columns, counted from 0, and each one, the last
    // included, is followed by a semicolon. With no numeric column the result is an empty string.
    QString elenco;
    for (size_t i = 0; i < colonne.size(); ++i) {
        switch (colonne[i].Tipo) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint:
        case FieldType::Float:
        case FieldType::BCD: elenco += QString::number(i) + u';'; break;
        default: break;
        }
    }
    return elenco;
}

// The cell of the office suite's CSV: numbers and dates plain, every other
// value quoted, so that the suite reads it as text and never as a formula.
QString CellaCSV(const ColonnaRisposta& colonna, const QVariant& valore)
{
    // A null gives a cell with nothing in it, while an empty text further down gives a pair of
    // quotes, so the two stay distinct in the file.
    if (valore.isNull())
        return {};
    switch (colonna.Tipo) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint: return valore.toString();
    case FieldType::Float:
    // An ExactDecimal is written from its own digits; passing it through a double could change the
    // last ones.
    case FieldType::BCD: return IsExactDecimal(valore) ? DecimalToStr(valore.value<ExactDecimal>()) : FloatToStr(valore.toDouble());
    // Dates and times use fixed patterns, so the text does not change with the regional settings
    // of the machine.
    case FieldType::Date: return valore.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::Time: return valore.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::DateTime: return valore.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: break;
    }
    // Bytes are not written out, only a marker in their place. In other texts each inner quote is
    // doubled before the outer ones are added: a"b becomes "a""b".
    const QString testo = valore.typeId() == QMetaType::QByteArray ? QStringLiteral("(BLOB)") : valore.toString();
    return u'"' + QString(testo).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A table name typed by the user: a plain identifier the database accepts.
bool NomeTabellaValido(const QString& nome)
{
    // The pattern takes capitals only, so the caller must turn the name to upper case first. One
    // letter plus up to 30 further characters gives the limit of 31 quoted in the warning.
    static const QRegularExpression identificatore(QStringLiteral("^[A-Z][A-Z0-9_$]{0,30}$"));
    return identificatore.match(nome).hasMatch();
}

} // namespace

// Falls back to EsportaVecchio only when a std::exception leaves EsportaNuovo. Failures that
// EsportaNuovo or its helpers report themselves end in a normal return and do not bring the second
// dialog up.
void TIBLQueryForm::ButtonEsportaClick()
{
    try {
        EsportaNuovo();
    } catch (const std::exception& errore) {
        // The earlier export is offered again, but not without saying why.
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Operazione fallita:\r") + QString::fromUtf8(errore.what()));
        EsportaVecchio();
    }
}

// Asks for the export in TQIBEspForm and branches on the type chosen: text (possibly converted to
// a sheet), database table, spreadsheet library or office suite. Opening the result comes last, so
// a branch that must not open anything returns early.
void TIBLQueryForm::EsportaNuovo()
{
    // Without a default name the table's name is used: "ordini" gives "ORDINI.CSV".
    QString percorso = NomeExportDefault.isEmpty() ? nomeTabella_.toUpper() + QStringLiteral(".CSV") : NomeExportDefault;
    QString separatore = QStringLiteral(";");
    TQIBEspForm dialogo(this, percorso, separatore, dirLavoro_, binDir_, sezione_, FileIni, hub_.get());
    dialogo.setFont(font());
    Dialogs().ExecModal(dialogo);
    const int risultato = dialogo.Risultato;
    // Any result other than these three, such as a dialog closed without a choice, ends the export
    // before anything is written.
    if (risultato != TQIBEspForm::EsportaSemplice && risultato != TQIBEspForm::ApriFoglioCalcolo
        && risultato != TQIBEspForm::ApriFoglioCalcoloConUnione)
        return;
    const QString tipo = dialogo.TipoExport;
    const QString cartella = dialogo.ui->EditPercorso->text();
    const QString nomeFile = dialogo.ui->EditNomeFile->text();
    const QString modello = dialogo.ui->EditExcelPreimpostato->text();

    if (tipo == QLatin1String("Testo") || tipo == QLatin1String("ExcelL") || tipo == QLatin1String("ExcelLTesto")) {
        // The two ExcelL types also pass through a text file, which is given the .csv extension
        // and then converted.
        if (tipo != QLatin1String("Testo"))
            percorso = CambiaEstensione(percorso, QStringLiteral(".csv"));
        // Declared outside the block because the conversion needs it after the rows and the
        // progress window are gone.
        QString colonneNumeriche;
        {
            // The flag stays true while processEvents lets other handlers run, and
            // QScopedValueRollback restores its previous value at the end of the block even when
            // the writing throws.
            const QScopedValueRollback occupato(esportazioneInCorso_, true);
            RigheRisposta righe(*motore_);
            colonneNumeriche = ColonneNumeriche(righe.Colonne());
            // The count is taken before writing because the progress callback needs the total to
            // work out a percentage.
            const int totale = righe.Conta();
            TAvanzamentoForm avanzamento(this);
            avanzamento.show();
            QApplication::processEvents();
            OpzioniTesto opzioni = OpzioniDialogo(dialogo, separatore);
            // This option depends on the type and not on a widget: it is on for the files that go
            // to the converter and off for plain text.
            opzioni.SeparatoreInValori = tipo != QLatin1String("Testo");
            ScriviTestoRisposta(righe, opzioni, percorso,
                [this](int campo) { return motore_->TipoRaggruppamento(campo); },
                [&](int scritte) {
                    // With 200 rows, 50 written give 25 per cent. An answer without rows skips the
                    // step, which would otherwise divide by zero.
                    if (totale > 0)
                        avanzamento.BarraProgresso->setValue(int(std::lround(scritte * 100.0 / totale)));
                    // Lets the window repaint but holds back clicks and keys, so the user cannot
                    // start another command between two rows.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                });
        }
        // The closing message appears only for a plain export; when the file is to be opened, its
        // opening tells the user enough.
        if (tipo == QLatin1String("Testo") && risultato == TQIBEspForm::EsportaSemplice)
            Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("EXPORT SU FILE TERMINATO !!!"));
        if (tipo != QLatin1String("Testo")) {
            QString foglio;
            // The third argument tells ExcelL (true) from ExcelLTesto (false). If the conversion
            // does not succeed the export stops here and nothing is opened.
            if (!ConvertiTestoInFoglio(percorso, tipo == QLatin1String("ExcelL"), colonneNumeriche, risultato, foglio))
                return;
            // From here on the path is that of the sheet, so the opening below takes the converted
            // file and not the intermediate text.
            percorso = foglio;
        }
    } else if (tipo == QLatin1String("IB")) {
        CreaCopiaTabellaExportFDB(nomeFile);
    } else if (tipo == QLatin1String("Excel") || tipo == QLatin1String("ExcelX")) {
        // The template is handed over only for the choice that joins the data to it; otherwise the
        // library gets none, whatever the edit box contains.
        EsportaLibreriaFoglio(tipo == QLatin1String("ExcelX"), cartella, nomeFile,
            risultato == TQIBEspForm::ApriFoglioCalcoloConUnione ? modello : QString(), risultato);
    } else if (tipo == QLatin1String("LibreOfficeXLS") || tipo == QLatin1String("LibreOfficeXLSX")) {
        const bool xlsx = tipo == QLatin1String("LibreOfficeXLSX");
        // A slash is added only where it is needed: "dati" and "dati/" both give "dati/" plus the
        // file name, and an empty folder leaves the bare name.
        const QString uscita = (cartella.isEmpty() || cartella.endsWith(u'/') ? cartella : cartella + u'/') + nomeFile;
        // Errors are caught here rather than left to ButtonEsportaClick, so a failed conversion
        // shows its message without offering the earlier export.
        try {
            // A false return means that the user declined to go on, so the export ends without a
            // message. The range row is asked for only with XLSX and a template.
            if (!EsportaXLSLibreOffice(xlsx, uscita, dialogo.ui->EditEseguibileExcel->text(),
                    xlsx && risultato == TQIBEspForm::ApriFoglioCalcoloConUnione))
                return;
        } catch (const std::exception& errore) {
            Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
            return;
        }
        if (risultato == TQIBEspForm::EsportaSemplice)
            Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Operazione completata"));
    }

    // The office suite's XLSX with a template opens the template itself; the other cases open
    // percorso.
    if (risultato == TQIBEspForm::ApriFoglioCalcolo || risultato == TQIBEspForm::ApriFoglioCalcoloConUnione)
        ApriFoglioCalcolo(tipo == QLatin1String("LibreOfficeXLSX") && risultato == TQIBEspForm::ApriFoglioCalcoloConUnione
                ? modello
                : percorso);
}

// The reduced export used after a failure. It shows the dialog again and writes text only: any
// other type, or a request to open with a template, returns without doing anything.
void TIBLQueryForm::EsportaVecchio()
{
    QString percorso = NomeExportDefault.isEmpty() ? nomeTabella_.toUpper() + QStringLiteral(".CSV") : NomeExportDefault;
    QString separatore = QStringLiteral(";");
    TQIBEspForm dialogo(this, percorso, separatore, dirLavoro_, binDir_, sezione_, FileIni, hub_.get());
    dialogo.setFont(font());
    Dialogs().ExecModal(dialogo);
    const int risultato = dialogo.Risultato;
    if ((risultato != TQIBEspForm::EsportaSemplice && risultato != TQIBEspForm::ApriFoglioCalcolo)
        || dialogo.TipoExport != QLatin1String("Testo"))
        return;
    // Takes the fields whose Vis is 1, in the order aspetto_ holds them; the position a column was
    // dragged to, Pos, is not consulted.
    std::vector<int> visibili;
    for (const RigaAspetto& colonna : aspetto_) {
        if (colonna.Vis == 1)
            visibili.push_back(colonna.NCampo);
    }
    OpzioniTesto opzioni = OpzioniDialogo(dialogo, separatore);
    // Field qualification is forced off here, whatever the dialog's check box says.
    opzioni.QualificaCampi = false;
    RigheRisposta righe(motore_->Risposta(), visibili);
    ScriviTestoRisposta(righe, opzioni, percorso, [this](int campo) { return motore_->TipoRaggruppamento(campo); });
    // The rows were read from the answer on display itself, not from a separate reading, so its
    // current row is set back to the first.
    motore_->Risposta().First();
    if (risultato == TQIBEspForm::EsportaSemplice)
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("EXPORT SU FILE TERMINATO !!!"));
}

// Checks the name, clears a table already there if that is allowed, and leaves the copying to
// CreaCopiaTabellaExport. Returns true only once the rows are committed; each false is preceded by
// a message, except when the user declines the overwriting.
bool TIBLQueryForm::CreaCopiaTabellaExportFDB(const QString& nomeDigitato)
{
    // The check accepts capitals only. They also matter because a quoted name is case-sensitive in
    // Firebird: "tmpdati" is created as TMPDATI and can still be queried without quotes.
    const QString nome = nomeDigitato.toUpper();
    if (!NomeTabellaValido(nome)) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Nome tabella \"%1\" non valido: usare una lettera seguita da lettere, cifre, \"_\" o \"$\" "
                           "(al massimo 31 caratteri)")
                .arg(nomeDigitato));
        return false;
    }
    // The table's statements run in a transaction of their own: the tool's
    // transaction keeps the snapshot of its start, which sees neither the
    // tables made since nor the catalogue as it stands.
    Transaction catalogo(dati_);
    // Read committed sees what other transactions have committed up to now, and rec_version reads
    // the last committed version of a row even while a newer one is pending.
    catalogo.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    const bool esiste = EsisteTabella(nome, *dati_, catalogo);
    // The look at the catalogue ends here, so that it is not still open when DROP TABLE starts in
    // a transaction of its own.
    catalogo.Commit();
    if (esiste) {
        // Only names starting with TMP may be replaced. The test is made on the upper-case name,
        // so "tmpdati" passes it and "dati" is refused without a question.
        if (!nome.startsWith(QLatin1String("TMP"))) {
            Dialogs().ShowMessage(MessageKind::Warning,
                QStringLiteral("La tabella esiste già: impossibile procedere.\r\rAssegnare un altro nome (si consigliano "
                               "nomi che iniziano con \"TMP\""));
            return false;
        }
        if (!Dialogs().Confirm(QStringLiteral("La tabella esiste già.\rEssendo che il nome inizia con \"TMP\", può essere "
                                              "sovrascritta: procedo con sovrascrittura?")))
            return false;
        // The drop has its own transaction, committed before the copy begins, because the name
        // must be free when CREATE TABLE runs. After this commit a failure of the copy does not
        // bring the old table back.
        try {
            Transaction elimina(dati_);
            elimina.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
            Statement drop(dati_, &elimina);
            // A table name cannot be a parameter in SQL, so it is written into the text, already
            // checked against the pattern and quoted.
            drop.SetSQL(QStringLiteral("DROP TABLE ") + QuotedIdentifier(nome));
            drop.ExecQuery();
            elimina.Commit();
        } catch (const std::exception& errore) {
            Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Fallita eliminazione tabella:\r") + QString::fromUtf8(errore.what()));
            return false;
        }
    }
    try {
        // The exception that CreaCopiaTabellaExport throws becomes a message here and goes no
        // further.
        CreaCopiaTabellaExport(QStringLiteral("IB"), nome, QString());
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Operazione fallita:\r") + QString::fromUtf8(errore.what()));
        return false;
    }
    Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Export su tabella in formato interbase terminato"));
    return true;
}

// Creates the table from the fields of the current answer, then fills it by running the last
// statement again inside an INSERT, so the rows are copied by the server without passing through
// this program. The name must be free, and errors leave as exceptions.
void TIBLQueryForm::CreaCopiaTabellaExport(const QString& /*tipo*/, const QString& nome, const QString& /*cartella*/)
{
    Transaction transazione(dati_);
    transazione.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    DataSet& risposta = motore_->Risposta();
    QStringList colonne;
    // Every field of the answer becomes a column, including those hidden in the grid, since the
    // INSERT below names no columns and relies on their number and order.
    for (int i = 0; i < risposta.FieldCount(); ++i)
        colonne << QuotedIdentifier(risposta.Fields(i).FieldName) + u' '
                + TIBFQuerForm::TipoColonnaRisposta(risposta.Fields(i));
    Statement crea(dati_, &transazione);
    crea.SetSQL({QStringLiteral("CREATE TABLE ") + QuotedIdentifier(nome) + QStringLiteral(" ("), colonne.join(QStringLiteral(",\n")),
        QStringLiteral(")")});
    crea.ExecQuery();
    // Firebird lets rows into a new table only after its creation is committed. The retaining form
    // keeps the transaction usable for the INSERT; a later Rollback undoes the rows, not the
    // table.
    transazione.CommitRetaining();

    const TestoSQL& sql = motore_->UltimoSQL();
    Statement inserisci(dati_, &transazione);
    QStringList righe{QStringLiteral("INSERT INTO ") + QuotedIdentifier(nome) + u' '};
    righe << sql.Righe;
    inserisci.SetSQL(righe);
    // The values are bound by name to the same parameters the original statement used, so the text
    // needs no rewriting.
    for (const auto& [parametro, valore] : sql.Valori)
        inserisci.ParamByName(parametro).SetValue(valore);
    try {
        inserisci.ExecQuery();
        transazione.Commit();
    } catch (const std::exception& errore) {
        transazione.Rollback();
        // Kept in the tool's work folder for support, never in whatever
        // folder happens to be current.
        SalvaSqlErrato(PercorsoInCartella(dirLavoro_, QStringLiteral("queryib.sql")), inserisci);
        // Thrown again so that the caller can show it; the transaction is already rolled back and
        // the statement saved by now.
        throw std::runtime_error((QStringLiteral("E' avvenuto un errore durante l'esportazione\r") + QString::fromUtf8(errore.what()))
                                     .toStdString());
    }
}

// Hands the statement and the database's name to the Zentor library, which reads the rows and
// writes the file itself. Each cause of failure shows its own message, followed by a common one at
// the end.
bool TIBLQueryForm::EsportaLibreriaFoglio(bool xlsx, const QString& cartella, const QString& nomeFile,
    const QString& modello, int risultato)
{
    const QString funzione = xlsx ? QStringLiteral("ExportXlsXAnsi") : QStringLiteral("ExportXlsAnsi");
    const QString formato = xlsx ? QStringLiteral("xlsx") : QStringLiteral("xls");
    // Failure is assumed from the start: only a non-negative code from the library clears it, so
    // every path that never reaches the call counts as failed.
    bool fallito = true;
    {
        SiblingLibrary zentor(QStringLiteral("Zentor"));
        const auto esporta = zentor.Loaded() ? zentor.Resolve<SiblingExportXls>(funzione.toLatin1().constData()) : nullptr;
        if (!zentor.Loaded()) {
            Dialogs().ShowMessage(MessageKind::Error, SiblingLibrary::MissingFileText(SiblingLibrary::FileNameFor(QStringLiteral("Zentor"))));
        } else if (!esporta) {
            Dialogs().ShowMessage(MessageKind::Error,
                SiblingLibrary::MissingFunctionText(funzione) + QStringLiteral(" nel file ") + SiblingLibrary::FileNameFor(QStringLiteral("Zentor")));
        } else {
            try {
                // The library is given the statement with its values written
                // in; it runs it read-only.
                const QByteArray sql = motore_->UltimoSQL().TestoConValori().replace(u'\n', QStringLiteral("\r\n")).toUtf8();
                QString database = dati_->DatabaseName();
                bool percorsoNoto = true;
                // The xls function is given a path that exists as seen from this machine. When the
                // configured name is not such a file, the server is asked for the path it has
                // open; xlsx passes the configured name as it is.
                if (!xlsx && !TFile::Exists(database)) {
                    // The question is asked in the answer's own transaction if the answer is a
                    // QueryDataSet, otherwise in the default one.
                    auto* risposta = dynamic_cast<QueryDataSet*>(&motore_->Risposta());
                    Query nome(dati_, risposta ? risposta->GetTransaction() : dati_->DefaultTransaction());
                    nome.SetParamCheck(false);
                    nome.SetSQL({QStringLiteral("SELECT MON$DATABASE_NAME AS FILENAME"), QStringLiteral("FROM MON$DATABASE")});
                    nome.Open();
                    const QString file = nome.FieldByName(QStringLiteral("FILENAME")).AsString().trimmed();
                    // The server's path may belong to another machine, so it too must exist here.
                    // If it does not, the library is not called and fallito stays true.
                    percorsoNoto = !nome.FieldByName(QStringLiteral("FILENAME")).IsNull() && TFile::Exists(file);
                    if (percorsoNoto)
                        database = file;
                    else
                        Dialogs().ShowMessage(MessageKind::Warning,
                            QStringLiteral("Impossibile stabilire correttamente il percorso del database.\rPercorso di "
                                           "riferimento:\r%1\r\rNOTA: verificare la configurazione di dati.ini")
                                .arg(database));
                }
                if (percorsoNoto) {
                    // These arrays must be named variables: the library receives bare pointers
                    // into them, which would dangle if the arrays were temporaries destroyed
                    // before the call.
                    const QByteArray file = database.toUtf8(), dir = cartella.toUtf8(), nomeByte = nomeFile.toUtf8(),
                                     modelloByte = modello.toUtf8();
                    // An empty value is passed as a null pointer, not as an empty string; that is
                    // how the library gets no template.
                    auto testo = [](const QByteArray& valore) { return valore.isEmpty() ? nullptr : valore.constData(); };
                    fallito = esporta(testo(sql), testo(file), testo(dir), testo(nomeByte), testo(modelloByte)) < 0;
                }
            } catch (const std::exception& errore) {
                const QString dettaglio = QString::fromUtf8(errore.what());
                Dialogs().ShowMessage(MessageKind::Error,
                    QStringLiteral("Errore nell'accesso alla DLL esterna per la creazione del file ") + formato
                        + (dettaglio.isEmpty() ? QString() : QStringLiteral("\r\r") + dettaglio));
                fallito = true;
            }
        }
        QString errore;
        // An error while unloading counts as a failed export even if the call itself returned a
        // good code.
        if (zentor.Loaded() && !zentor.Unload(errore)) {
            Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore interno nella DLL esterna per la creazione del file ") + formato);
            fallito = true;
        }
    }
    if (fallito)
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!"));
    else if (risultato == TQIBEspForm::EsportaSemplice)
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!"));
    return !fallito;
}

// Writes the answer to a temporary CSV, has the office suite convert it and deletes it. Returns
// false only when the user declines to go past the format's limit; errors leave as exceptions,
// which EsportaNuovo catches.
bool TIBLQueryForm::EsportaXLSLibreOffice(bool xlsx, const QString& fileOutput, const QString& programma,
    bool rigaIntervallo)
{
    TSofficeConvertTo convertitore;
    convertitore.DirectoryBin = QFileInfo(programma).path() + u'/';
    convertitore.FormatoOutput = xlsx ? 1 : 0;
    convertitore.FileOutput = fileOutput;
    // The temporary file sits beside the output, and its name is the current time down to the
    // millisecond, 17 digits, so that it does not meet an existing file.
    convertitore.FileInput = QFileInfo(fileOutput).path() + u'/'
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".csv");

    RigheRisposta righe(*motore_);
    const int totale = righe.Conta();
    // The heading takes one of the format's rows.
    const int righeFormato = xlsx ? 1048576 : 65536;
    const int massimo = righeFormato - 1;
    // -1 means no limit. With 70000 records in XLS and the user's consent it becomes 65535, and
    // the last 4465 records are left out.
    int limite = -1;
    if (totale > massimo) {
        const QString testo = QStringLiteral("Ci sono %1 record da esportare. Il formato %2 può gestire fino a %3 righe: "
                                             "continuare lo stesso?")
                                  .arg(FormatFloat(QStringLiteral("###,###,##0"), totale),
                                      xlsx ? QStringLiteral("XLSX") : QStringLiteral("XLS"),
                                      FormatFloat(QStringLiteral("###,##0"), righeFormato));
        if (!Dialogs().Confirm(testo))
            return false;
        limite = massimo;
    }
    TAvanzamentoForm avanzamento(this);
    // The upper end is at least 1 because Qt shows a bar with the range 0 to 0 as a busy
    // indicator.
    avanzamento.BarraProgresso->setRange(0, limite >= 0 ? limite : std::max(totale, 1));
    avanzamento.show();
    QApplication::processEvents();

    TFileCSVWrite csv;
    csv.FileName = convertitore.FileInput;
    csv.Utf8 = true;
    csv.Open(true);
    const std::vector<ColonnaRisposta>& colonne = righe.Colonne();
    if (rigaIntervallo) {
        // Without a limit, 10 records give a range ending at row 12: row 1 holds the range itself,
        // row 2 the heading and rows 3 to 12 the records.
        csv.SetValue(0, QStringLiteral("A2:") + LetteraColonna(int(colonne.size()))
                + QString::number(limite >= 0 ? limite - 1 : totale + 2));
        csv.WriteRow();
        csv.ClearRow();
    }
    for (size_t i = 0; i < colonne.size(); ++i)
        csv.SetValue(int(i), colonne[i].Nome);
    csv.WriteRow();
    int scritte = 0;
    // Stops at the end of the answer or at the limit, whichever comes first.
    for (; !righe.Eof() && (limite < 0 || scritte < limite); righe.Next()) {
        csv.ClearRow();
        for (size_t i = 0; i < colonne.size(); ++i)
            csv.SetValue(int(i), CellaCSV(colonne[i], righe.Valore(int(i))));
        csv.WriteRow();
        avanzamento.BarraProgresso->setValue(++scritte);
    }
    // The file must be closed before the conversion, so that everything written is on disk when
    // the other program reads it.
    csv.CloseFile();
    convertitore.Converti();
    TFile::TryDelete(convertitore.FileInput);
    return true;
}

// Starts the configured program on the file without waiting for it. The program goes on by itself,
// so only a failure to start is reported, not what happens to the file afterwards.
void TIBLQueryForm::ApriFoglioCalcolo(const QString& file)
{
    const QString programma = CaricaParametro(QStringLiteral("Programma riferimento Excel"));
    if (programma.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Errore: specificare parametro \"Programma riferimento Excel\" nel dizivev.ini"));
        return;
    }
    // The program and the file go as separate arguments: no shell reads them.
    if (!QProcess::startDetached(programma, {file}))
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Impossibile avviare \"%1\"").arg(programma));
}
