/*
 * Lets the user choose tables of the query, then mark which of their fields belong to its field
 * list, and rebuilds the query definition from the marks. The constructor derives the table list
 * from the definition's left-join headers; ButtonMostraCampiClick freezes that choice and builds
 * the field list, each field classed against the definition. Marks live in the two vectors, and
 * the grids are redrawn from them after a change. The definition stays as it was until
 * ButtonAggiornaClick replaces it with the result of RiempiTabIntTmp2; the other two closing
 * buttons reject.
 */
#include "query/editing/IBCamVis.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/data/TableDataSet.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"

namespace {

// The colours of the lists: a table header, a field the query uses, a field
// in the list (and a chosen table), as the other list grids of the tool.
const QColor ColoreTestata(Qt::red);
const QColor ColoreUsato(Qt::green);
const QColor ColoreScelto(176, 196, 222);

QTableWidget* Griglia(QWidget* parent, const char* nome, const QStringList& titoli)
{
    auto* griglia = new QTableWidget(0, int(titoli.size()), parent);
    griglia->setObjectName(nome);
    griglia->setHorizontalHeaderLabels(titoli);
    // Cells cannot be edited, which leaves the double click free to mark a row.
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    griglia->verticalHeader()->hide();
    griglia->verticalHeader()->setDefaultSectionSize(griglia->fontMetrics().height() + 4);
    griglia->horizontalHeader()->setStretchLastSection(false);
    return griglia;
}

void ScriviRiga(QTableWidget* griglia, int riga, const QStringList& valori, const QColor& sfondo)
{
    for (int colonna = 0; colonna < valori.size(); ++colonna) {
        auto* cella = new QTableWidgetItem(valori[colonna]);
        // An invalid colour, as from QColor(), means the grid's own colours. Black text comes with
        // a given background so that it stays readable under a dark theme.
        if (sfondo.isValid()) {
            cella->setBackground(sfondo);
            cella->setForeground(Qt::black);
        }
        griglia->setItem(riga, colonna, cella);
    }
}

// A linked table's field or header belongs to it by its letter.
bool DellaTabella(const QString& nome, const QString& lettera)
{
    // The main table has no letter and owns the unqualified names. With letter B, "B.COD" belongs
    // to the table and "BC.COD" does not, because the dot is part of the prefix.
    return lettera.isEmpty() ? !NomeQualificato(nome) : nome.startsWith(lettera + ".");
}

} // namespace

// Builds the widgets in code, with the field part hidden, and loads the table list. The
// definition, database and transaction are held by reference and must outlive the dialog.
TIBCamVisForm::TIBCamVisForm(QWidget* owner, const QString& ditta, const QString& cartellaTabelle,
    const QString& tabellaPrincipale, DefinizioneQuery& definizione, Database& database, Transaction& transazione)
    : QDialog(owner)
    , cartellaTabelle_(cartellaTabelle)
    , tabellaPrincipale_(tabellaPrincipale)
    , definizione_(definizione)
    , database_(database)
    , transazione_(transazione)
{
    setObjectName("IBCamVisForm");
    setWindowTitle(QStringLiteral("Elaborazione Campi Visibili - Ditta: ") + ditta);

    auto pulsante = [this](const char* nome, const QString& testo) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        return button;
    };
    LabelTabelle = new QLabel(QStringLiteral("TABELLE QUERY:"), this);
    DBGrid1 = Griglia(this, "DBGrid1", {QStringLiteral("NomeTabella"), QStringLiteral("L"), QStringLiteral("S")});
    ButtonMostraCampi = pulsante("ButtonMostraCampi", QStringLiteral("&Mostra campi"));
    ButtonChiudi = pulsante("ButtonChiudi", QStringLiteral("Ch&iudi"));
    LabelCampi = new QLabel(QStringLiteral("CAMPI TABELLE SELEZIONATE:"), this);
    DBGrid2 = Griglia(this, "DBGrid2", {QStringLiteral("NomeCampo"), QStringLiteral("S")});
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName("DBNavigator1");
    auto* navigatore = new QHBoxLayout(DBNavigator1);
    navigatore->setContentsMargins(0, 0, 0, 0);
    navigatore->setSpacing(0);
    const std::pair<const char*, QStyle::StandardPixmap> mosse[] = {{"First", QStyle::SP_MediaSkipBackward},
        {"Prior", QStyle::SP_MediaSeekBackward}, {"Next", QStyle::SP_MediaSeekForward}, {"Last", QStyle::SP_MediaSkipForward}};
    for (const auto& [nome, icona] : mosse) {
        auto* mossa = new QToolButton(DBNavigator1);
        mossa->setObjectName(nome);
        mossa->setIcon(style()->standardIcon(icona));
        navigatore->addWidget(mossa);
        // A QString, so that the comparisons below compare text and not the addresses of literals.
        const QString verso = nome;
        connect(mossa, &QToolButton::clicked, this, [this, verso] {
            const int ultima = DBGrid2->rowCount() - 1;
            const int corrente = DBGrid2->currentRow();
            // The moves stop at the ends: on ten rows, Prior from row 0 stays at 0 and Next from
            // row 9 gives min(9, 10), again 9.
            const int riga = verso == "First" ? 0 : verso == "Last" ? ultima
                : verso == "Prior"                                  ? std::max(0, corrente - 1)
                                                                    : std::min(ultima, corrente + 1);
            DBGrid2->setCurrentCell(riga, 0);
        });
    }
    navigatore->addStretch();
    ButtonTuttoVis = pulsante("ButtonTuttoVis", QStringLiteral("Rendi tutto vis."));
    ButtonTuttoInvis = pulsante("ButtonTuttoInvis", QStringLiteral("Rendi tutto invis."));
    ButtonAggiorna = pulsante("ButtonAggiorna", QStringLiteral("Aggiorna e chiudi"));
    ButtonAnnulla = pulsante("ButtonAnnulla", QStringLiteral("Annulla e chiudi"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelTabelle);
    layout->addWidget(DBGrid1, 1);
    auto* sotto1 = new QHBoxLayout;
    sotto1->addWidget(ButtonMostraCampi);
    sotto1->addWidget(ButtonChiudi);
    layout->addLayout(sotto1);
    layout->addWidget(LabelCampi);
    layout->addWidget(DBGrid2, 3);
    layout->addWidget(DBNavigator1);
    auto* sotto2 = new QHBoxLayout;
    for (QPushButton* button : {ButtonTuttoVis, ButtonTuttoInvis, ButtonAggiorna, ButtonAnnulla})
        sotto2->addWidget(button);
    layout->addLayout(sotto2);
    // The second step's controls wait hidden until ButtonMostraCampiClick shows the same set; a
    // control added to one list belongs in the other too.
    for (QWidget* controllo : std::initializer_list<QWidget*>{LabelCampi, DBGrid2, DBNavigator1, ButtonTuttoVis,
             ButtonTuttoInvis, ButtonAggiorna, ButtonAnnulla})
        controllo->hide();
    resize(250, 300);

    // Runs a member function inside RunHandler when the button is clicked.
    auto comando = [this](QPushButton* button, void (TIBCamVisForm::*gestore)()) {
        connect(button, &QPushButton::clicked, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
    };
    comando(ButtonMostraCampi, &TIBCamVisForm::ButtonMostraCampiClick);
    comando(ButtonTuttoVis, &TIBCamVisForm::ButtonTuttoVisClick);
    comando(ButtonTuttoInvis, &TIBCamVisForm::ButtonTuttoInvisClick);
    comando(ButtonAggiorna, &TIBCamVisForm::ButtonAggiornaClick);
    // Both closing buttons reject, whichever step the dialog is in, and so leave the definition
    // alone.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { RunHandler([this] { SelezionaRiga(); }); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { RunHandler([this] { SelezionaRiga2(); }); });
    DBGrid1->installEventFilter(this);
    DBGrid2->installEventFilter(this);

    // The order counts: the vector is filled, then drawn, and only then is there a row 0 to make
    // current.
    RiempiTabCVTmp1();
    MostraTabelle();
    DBGrid1->setCurrentCell(0, 0);
}

bool TIBCamVisForm::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F3) {
        // Once the fields are shown the table grid is disabled, and F3 must not alter a choice the
        // field list was built from. The key is still consumed.
        if (oggetto == DBGrid1 && DBGrid1->isEnabled())
            RunHandler([this] { SelezionaRiga(); });
        else if (oggetto == DBGrid2)
            RunHandler([this] { SelezionaRiga2(); });
        return oggetto == DBGrid1 || oggetto == DBGrid2;
    }
    return QDialog::eventFilter(oggetto, evento);
}

void TIBCamVisForm::RiempiTabCVTmp1()
{
    // The main table is entry 0, with an empty letter; RiempiTabIntTmp2 relies on this place and
    // the rest of the class on the empty letter to tell it from linked tables.
    tabelle_ = {{tabellaPrincipale_, QString(), QString(), 0}};
    for (const RigaQuery& riga : definizione_) {
        if (riga.Mostra != TipoRiga::TestataLeftJoin)
            continue;
        // A header reads like "CLIENTI = B": the sign is at index 8, so the first 7 characters
        // give the name and the last character gives the letter. Without a sign the index is -1,
        // and the max below turns the length into 0, an empty name.
        const qsizetype uguale = riga.Nome.indexOf(u'=');
        // A colon in second place, as in "C:", marks a path with a drive, kept as it is; other
        // paths are resolved against the table folder. The size test comes first so that index 1
        // exists.
        const QString percorso = riga.Condizione.size() > 1 && riga.Condizione[1] != u':'
            ? PercorsoInCartella(cartellaTabelle_, riga.Condizione) : riga.Condizione;
        tabelle_.push_back({riga.Nome.left(std::max<qsizetype>(0, uguale - 1)).trimmed(), percorso, riga.Nome.right(1), 0});
    }
}

// Draws one grid row per entry of tabelle_, in the same order, so that SelezionaRiga can use the
// grid row as index. The current row is put back after the redraw.
void TIBCamVisForm::MostraTabelle()
{
    const int corrente = DBGrid1->currentRow();
    DBGrid1->setRowCount(int(tabelle_.size()));
    for (int i = 0; i < int(tabelle_.size()); ++i) {
        const RigaTabella& t = tabelle_[size_t(i)];
        ScriviRiga(DBGrid1, i, {t.NomeTabella, t.Lettera, QString::number(t.Selezione)}, t.Selezione == 1 ? ColoreScelto : QColor());
    }
    DBGrid1->resizeColumnsToContents();
    if (corrente >= 0)
        DBGrid1->setCurrentCell(corrente, 0);
}

void TIBCamVisForm::SelezionaRiga()
{
    const int riga = DBGrid1->currentRow();
    if (riga < 0)
        return;
    // Selezione is 1 for a chosen table and 0 otherwise; the reference stores the flip in the
    // vector.
    int& selezione = tabelle_[size_t(riga)].Selezione;
    selezione = selezione == 1 ? 0 : 1;
    MostraTabelle();
}

// Link rows are passed over, so a name found in a link is not taken for the field's own row. Of
// several matches the first wins. The pointer leads into definizione_ and is good only until that
// changes.
const RigaQuery* TIBCamVisForm::PrimaRigaNonCollegamento(const QString& nome) const
{
    for (const RigaQuery& riga : definizione_)
        if (riga.Nome == nome && riga.Mostra != TipoRiga::Collegamento)
            return &riga;
    return nullptr;
}

// Gives 0 when the definition has no such row.
int TIBCamVisForm::RecuperaMostra(const QString& nome) const
{
    const RigaQuery* riga = PrimaRigaNonCollegamento(nome);
    return riga ? riga->Mostra : 0;
}

QString TIBCamVisForm::RecuperaCondizione(const QString& nome) const
{
    const RigaQuery* riga = PrimaRigaNonCollegamento(nome);
    return riga ? riga->Condizione : QString();
}

// Moves from choosing tables to marking fields. There is no way back: both buttons of the first
// step are hidden and the table grid is disabled, so the field list matches the chosen tables
// until the dialog closes.
void TIBCamVisForm::ButtonMostraCampiClick()
{
    if (std::none_of(tabelle_.begin(), tabelle_.end(), [](const RigaTabella& t) { return t.Selezione == 1; })) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Selezionare almeno una tabella per proseguire"));
        return;
    }
    ButtonMostraCampi->hide();
    ButtonChiudi->hide();
    // Disabled, yet drawn as the list of the chosen tables it still shows.
    QPalette tavolozza = DBGrid1->palette();
    for (const QPalette::ColorRole ruolo : {QPalette::Base, QPalette::AlternateBase, QPalette::Text, QPalette::WindowText,
             QPalette::Button, QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText})
        tavolozza.setColor(QPalette::Disabled, ruolo, tavolozza.color(QPalette::Active, ruolo));
    DBGrid1->setPalette(tavolozza);
    DBGrid1->setEnabled(false);
    RiempiTabCVTmp2();
    for (QWidget* controllo : std::initializer_list<QWidget*>{LabelCampi, DBGrid2, DBNavigator1, ButtonTuttoVis,
             ButtonTuttoInvis, ButtonAggiorna, ButtonAnnulla})
        controllo->show();
    resize(640, 480);
    // Centred after the resize, since rect() must already have the new size.
    if (const QScreen* schermo = screen())
        move(schermo->availableGeometry().center() - rect().center());
    MostraCampi();
    DBGrid2->setCurrentCell(0, 0);
}

// Builds one flat list: for each chosen table a Testata entry, then its fields up to the next
// Testata. RiempiTabIntTmp2 finds a table's fields by this layout.
void TIBCamVisForm::RiempiTabCVTmp2()
{
    campi_.clear();
    for (const RigaTabella& tabella : tabelle_) {
        if (tabella.Selezione != 1)
            continue;
        // This text is also the key by which RiempiTabIntTmp2 finds the table's fields again; it
        // builds "CLIENTI = B" the same way, so the two formats must change together.
        campi_.push_back({tabella.Lettera.isEmpty() ? tabella.NomeTabella : tabella.NomeTabella + " = " + tabella.Lettera, Testata});
        TableDataSet dati(&database_, &transazione_);
        dati.SetTableName(tabella.NomeTabella);
        dati.Open();
        for (int i = 0; i < dati.FieldCount(); ++i) {
            // Names are written as the definition has them, plain for the main table and like
            // "B.COD" for a linked one; otherwise the lookup below would not find them.
            const QString nome = tabella.Lettera.isEmpty() ? dati.Fields(i).FieldName
                                                           : tabella.Lettera + "." + dati.Fields(i).FieldName;
            const RigaQuery* riga = PrimaRigaNonCollegamento(nome);
            // No row means NonInLista. A shown field, or one with a condition, is Usato and cannot
            // be unmarked; this is tested before CampoNascosto, so a hidden field with a condition
            // counts as Usato too. A hidden field without a condition is InLista.
            if (!riga)
                campi_.push_back({nome, NonInLista});
            else if (riga->Mostra == TipoRiga::CampoMostrato || riga->Mostra == TipoRiga::CampoMostratoUnione
                || !riga->Condizione.isEmpty())
                campi_.push_back({nome, Usato});
            else if (riga->Mostra == TipoRiga::CampoNascosto)
                campi_.push_back({nome, InLista});
        }
        dati.Close();
    }
}

void TIBCamVisForm::MostraCampi()
{
    const int corrente = DBGrid2->currentRow();
    DBGrid2->setRowCount(int(campi_.size()));
    for (int i = 0; i < int(campi_.size()); ++i) {
        const RigaCampo& c = campi_[size_t(i)];
        // NonInLista falls through to the invalid colour, which ScriviRiga leaves undrawn.
        const QColor sfondo = c.Selezione == Testata ? ColoreTestata
            : c.Selezione == Usato                    ? ColoreUsato
            : c.Selezione == InLista                  ? ColoreScelto
                                                      : QColor();
        ScriviRiga(DBGrid2, i, {c.NomeCampo, QString::number(c.Selezione)}, sfondo);
    }
    DBGrid2->setColumnWidth(0, DBGrid2->fontMetrics().horizontalAdvance(QString(40, u'W')) / 2);
    if (corrente >= 0)
        DBGrid2->setCurrentCell(corrente, 0);
}

void TIBCamVisForm::SelezionaRiga2()
{
    const int riga = DBGrid2->currentRow();
    if (riga < 0)
        return;
    int& selezione = campi_[size_t(riga)].Selezione;
    // Headers and used fields do not react; the mark moves just between InLista and NonInLista.
    if (selezione == InLista || selezione == NonInLista) {
        selezione = selezione == InLista ? NonInLista : InLista;
        MostraCampi();
    }
}

// Touches NonInLista entries alone, so headers and used fields keep their state.
void TIBCamVisForm::ButtonTuttoVisClick()
{
    for (RigaCampo& campo : campi_)
        if (campo.Selezione == NonInLista)
            campo.Selezione = InLista;
    MostraCampi();
}

// Used fields stay Usato, so hiding everything does not take away a field that is shown or has a
// condition.
void TIBCamVisForm::ButtonTuttoInvisClick()
{
    for (RigaCampo& campo : campi_)
        if (campo.Selezione == InLista)
            campo.Selezione = NonInLista;
    MostraCampi();
}

// Builds the new definition stretch by stretch: the main table's rows, then those of each linked
// table in turn. A chosen table's fields come from the marks, an unchosen table's rows are copied.
// It reads definizione_ throughout and changes nothing.
DefinizioneQuery TIBCamVisForm::RiempiTabIntTmp2() const
{
    DefinizioneQuery nuova;
    auto aggiungi = [&](const QString& nome, int mostra, const QString& condizione) {
        // Rows are numbered afresh, 1 for the first and one more than the last after that, so
        // dropped or added fields leave no gaps.
        nuova.push_back({nuova.empty() ? 1 : nuova.back().Numero + 1, nome, mostra, condizione});
    };
    // The fields of a chosen table as marked, from its header row on.
    auto dallaScelta = [&](size_t testata) {
        // Stops at the next table's header. If the header was not found, testata is campi_.size()
        // and the loop does not run.
        for (size_t k = testata + 1; k < campi_.size() && campi_[k].Selezione != Testata; ++k) {
            const RigaCampo& campo = campi_[k];
            // A listed field becomes a hidden row without condition, while a used one keeps its
            // old kind and condition. NonInLista matches neither branch, and that is how a field
            // leaves the definition.
            if (campo.Selezione == InLista)
                aggiungi(campo.NomeCampo, TipoRiga::CampoNascosto, {});
            else if (campo.Selezione == Usato)
                aggiungi(campo.NomeCampo, RecuperaMostra(campo.NomeCampo), RecuperaCondizione(campo.NomeCampo));
        }
    };
    // The rows of a stretch, from `da` up to the next left-join header: all
    // of them, or (for a chosen table, whose own fields come from the
    // choice) the right-joined tables found in it, with their links,
    // fields and conditions.
    auto dallaDefinizione = [&](size_t da, bool soloRightJoin, const QString& lettera) {
        // True from the start when all rows are wanted. Otherwise it turns true at the first
        // right-join header and stays so to the end of the stretch.
        bool inRightJoin = !soloRightJoin;
        for (size_t i = da; i < definizione_.size() && definizione_[i].Mostra != TipoRiga::TestataLeftJoin; ++i) {
            const RigaQuery& riga = definizione_[i];
            inRightJoin = inRightJoin || riga.Mostra == TipoRiga::TestataRightJoin;
            // Even past a right-join header the chosen table's own fields are skipped, as
            // dallaScelta has written them: for letter B, "C.COD" is copied and "B.COD" is not.
            // The leading :: picks the free function, because inside the class RigaCampo names the
            // type of the campi_ entries.
            if (inRightJoin && !(soloRightJoin && ::RigaCampo(riga.Mostra) && DellaTabella(riga.Nome, lettera)))
                aggiungi(riga.Nome, riga.Mostra, riga.Condizione);
        }
    };
    // Gives the index of the header entry, or campi_.size() when there is none, which dallaScelta
    // takes as no fields.
    auto testataScelta = [&](const QString& nome) {
        for (size_t k = 0; k < campi_.size(); ++k)
            if (campi_[k].Selezione == Testata && campi_[k].NomeCampo == nome)
                return k;
        return campi_.size();
    };

    // The main table's stretch has no header of its own: it runs from row 0 to the first left-join
    // header.
    if (tabelle_[0].Selezione == 1) {
        dallaScelta(testataScelta(tabelle_[0].NomeTabella));
        dallaDefinizione(0, true, {});
    } else {
        dallaDefinizione(0, false, {});
    }
    for (size_t t = 1; t < tabelle_.size(); ++t) {
        const RigaTabella& tabella = tabelle_[t];
        const QString testata = tabella.NomeTabella + " = " + tabella.Lettera;
        // Finds the table's left-join header by its text; a table without a matching one adds no
        // rows.
        size_t h = 1;
        while (h < definizione_.size() && !(definizione_[h].Mostra == TipoRiga::TestataLeftJoin && definizione_[h].Nome == testata))
            ++h;
        if (h >= definizione_.size())
            continue;
        // The header, the row right after it and the link rows that follow are copied whether or
        // not the table is chosen, since the join needs them. With the header at 5 and links at 7
        // and 8, dopo ends at 9, where the fields and conditions start.
        aggiungi(definizione_[h].Nome, definizione_[h].Mostra, definizione_[h].Condizione);
        size_t dopo = h + 1;
        if (dopo < definizione_.size()) {
            aggiungi(definizione_[dopo].Nome, definizione_[dopo].Mostra, definizione_[dopo].Condizione);
            ++dopo;
        }
        while (dopo < definizione_.size() && definizione_[dopo].Mostra == TipoRiga::Collegamento) {
            aggiungi(definizione_[dopo].Nome, definizione_[dopo].Mostra, definizione_[dopo].Condizione);
            ++dopo;
        }
        // Marked fields go first, then any right-joined tables inside the stretch; an unchosen
        // table has the rest of its stretch copied as it is.
        if (tabella.Selezione == 1) {
            dallaScelta(testataScelta(testata));
            dallaDefinizione(dopo, true, tabella.Lettera);
        } else {
            dallaDefinizione(dopo, false, {});
        }
    }
    return nuova;
}

void TIBCamVisForm::ButtonAggiornaClick()
{
    // The new definition is complete before the assignment, so its lookups still read the old
    // rows. The reference makes this a change to the caller's definition.
    definizione_ = RiempiTabIntTmp2();
    accept();
}
