#include "framework/RIVAvod.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <typeinfo>

#include "platform/data/Catalogue.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"

namespace {

// The list's titles and row numbers. Qt learns a header's size by measuring
// the first and the last hundred sections one by one, again after every
// change of the columns or of the rows read, which on a register's wide
// table cost its first painting a fifth of its time. One section tells as
// much: the titles are lines of the header's font, so the header is as high
// as a title with the most lines; the row numbers are digits, which a
// desktop's fonts make as wide as each other, so the last row's is the
// widest.
class IntestazioneGriglia : public QHeaderView {
public:
    IntestazioneGriglia(Qt::Orientation orientation, QWidget* parent)
        : QHeaderView(orientation, parent)
    {
        // As a table view's own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        const int campione = orientation() == Qt::Horizontal ? TitoloPiuAlto() : UltimaRiga();
        return campione < 0 ? QHeaderView::sizeHint() : sectionSizeFromContents(campione);
    }

private:
    int TitoloPiuAlto() const
    {
        int titolo = -1;
        qsizetype righe = -1;
        for (int sezione = 0; sezione < count(); ++sezione) {
            if (isSectionHidden(sezione))
                continue;
            if (const qsizetype a_capo = model()->headerData(sezione, orientation()).toString().count('\n'); a_capo > righe) {
                righe = a_capo;
                titolo = sezione;
            }
        }
        return titolo;
    }

    int UltimaRiga() const
    {
        int riga = count() - 1;
        while (riga >= 0 && isSectionHidden(riga))
            --riga;
        return riga;
    }
};

} // namespace

TRIVAvodServizi& ServiziGriglia()
{
    static TRIVAvodServizi servizi = [] {
        TRIVAvodServizi own;
        own.RicercaCampoCorrente = [](TRIVAvod& grid) { RunHandler([&] { grid.RicercaCampoCorrente(); }); };
        own.AnnullaRicerca = [](TRIVAvod& grid) { RunHandler([&] { grid.AnnullaRicerca(); }); };
        own.EseguiRicerca = [](TRIVAvod& grid) { RunHandler([&] { grid.EseguiRicerca(); }); };
        own.PersonalizzaGriglia = [](TRIVAvod& grid) { RunHandler([&] { grid.PersonalizzaGriglia(); }); };
        RegistraStampaGriglia(own);
        return own;
    }();
    return servizi;
}

TRIVAvod::TRIVAvod(QWidget* owner, QMenu* formPopup)
    : QTableView(owner)
    , popupForm_(formPopup)
{
    TimerRicerca.setInterval(1000);
    connect(&TimerRicerca, &QTimer::timeout, this, [this] { Servizio(ServiziGriglia().EseguiRicerca); });
    setHorizontalHeader(new IntestazioneGriglia(Qt::Horizontal, this));
    setVerticalHeader(new IntestazioneGriglia(Qt::Vertical, this));
    setModel(&model_);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A row is one line high: a text too long for its column shows cut with
    // an ellipsis either way, and laying it out to wrap costs a third of
    // every painting of the rows.
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(true);
    // A title wider than its column shows its beginning, cut on the right.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The model keeps the column order (it is what the layout stores):
        // the header's own move is undone and made in the model.
        QHeaderView* header = horizontalHeader();
        const QSignalBlocker block(header);
        header->moveSection(to, from);
        MoveColumn(from, to);
        RiportaInColonnaCorrente();
    });
    // A click on a title (not on the edge that resizes it) takes the cell
    // to that column.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int column) {
        campoScelto_ = ColumnFieldName(column).toUpper();
        RiportaInColonnaCorrente();
    });
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A source closing empties the model: its columns' widths are kept
        // for an opening that keeps the columns.
        if (model_.ColumnCount() == 0)
            return;
        colonnePrimaDelReset_.clear();
        for (int i = 0; i < model_.ColumnCount(); ++i)
            colonnePrimaDelReset_.emplace_back(ColumnWidth(i), isColumnHidden(i));
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        if (int(colonnePrimaDelReset_.size()) != model_.ColumnCount())
            return;
        for (int i = 0; i < model_.ColumnCount(); ++i) {
            SetColumnWidth(i, colonnePrimaDelReset_[size_t(i)].first);
            SetColumnVisible(i, !colonnePrimaDelReset_[size_t(i)].second);
        }
    });
    // A list opened at a row in the middle reads the rows before it once
    // the user scrolls to the top, or further up from there (the arrow, the
    // wheel: the bar is already at its top then and does not move).
    auto precedenti = [this](int position) {
        if (position == verticalScrollBar()->minimum() && sorgente_ && !sorgente_->StartKnown())
            QTimer::singleShot(0, this, [this] { RunHandler([this] { LeggiRighePrecedenti(); }); });
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, precedenti);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this, precedenti](int action) {
        if (action != QAbstractSlider::SliderNoAction && verticalScrollBar()->value() == verticalScrollBar()->minimum())
            precedenti(verticalScrollBar()->sliderPosition());
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popup_->popup(viewport()->mapToGlobal(pos));
    });
    Loaded();
}

TRIVAvod::~TRIVAvod()
{
    RestituisciGestori();
}

void TRIVAvod::Loaded()
{
    popup_ = popupForm_ ? popupForm_ : new QMenu(this);
    if (popupForm_)
        popup_->addSeparator();
    auto voce = [this](const QString& caption, const QKeySequence& key, auto handler) {
        QAction* action = popup_->addAction(caption);
        action->setShortcut(key); // shown in the menu; the grid's keyPressEvent runs it
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ricerca_ = voce(QStringLiteral("Ricerca su campo Corrente"), QKeySequence(Qt::Key_F5),
        [this] { Servizio(ServiziGriglia().RicercaCampoCorrente); });
    voce(QStringLiteral("Annulla ricerca"), QKeySequence(Qt::Key_F6), [this] { Servizio(ServiziGriglia().AnnullaRicerca); });
    query_ = voce(QStringLiteral("Query"), QKeySequence(Qt::Key_F8), [this] { RunHandler([this] { ApriQuery(); }); });
    QAction* dimezza = voce(QStringLiteral("Dimezza larghezza colonna"), QKeySequence(Qt::Key_F9), [this] { DimezzaLarghezzaColonna(); });
    QAction* personalizza = voce(QStringLiteral("Personalizza Griglia"), QKeySequence(),
        [this] { Servizio(ServiziGriglia().PersonalizzaGriglia); });
    stampa_ = voce(QStringLiteral("Stampa"), QKeySequence(), [this] { Servizio(ServiziGriglia().StampaGriglia); });
    vociConSorgenteAperta_ = {query_, dimezza, personalizza, stampa_};
    connect(popup_, &QMenu::aboutToShow, this, &TRIVAvod::AggiornaMenuGriglia);

    Ordinamento = ColonnaOrdinamento{};
    ModoOrdinamento = 0;
    Ordinamenti.clear();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TRIVAvod::Servizio(const std::function<void(TRIVAvod&)>& entry)
{
    if (entry)
        entry(*this);
    else
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Funzione non disponibile"));
}

int TRIVAvod::Situazione() const
{
    return situazione_ < 0 ? -situazione_ : situazione_;
}

Database* TRIVAvod::DatabaseGriglia() const
{
    if (DatabaseImpostazioni)
        return DatabaseImpostazioni;
    if (auto* query = qobject_cast<QueryDataSet*>(sorgente_.data()); query && TipoTabella != SorgenteMemoria)
        return query->GetDatabase();
    return nullptr;
}

void TRIVAvod::RestituisciGestori()
{
    if (sorgente_) {
        sorgente_->AfterOpen = afterOpenPrecedente_;
        sorgente_->BeforeOpen = beforeOpenPrecedente_;
        if (auto* query = qobject_cast<QueryDataSet*>(sorgente_.data()))
            query->SetChiusuraDifferita(false);
    }
    afterOpenPrecedente_ = nullptr;
    beforeOpenPrecedente_ = nullptr;
}

void TRIVAvod::SetSorgenteDati(DataSet* dataSet)
{
    DataSet* nuovo = dataSet ? dataSet : sorgente_.data();
    RestituisciGestori();
    sorgente_ = nullptr;
    campoScelto_.clear();
    model_.SetSource(nullptr);
    if (!nuovo)
        return;
    // The exact class decides: a data set of any other class is not bound.
    const std::type_info& kind = typeid(*nuovo);
    if (kind == typeid(QueryDataSet))
        TipoTabella = SorgenteQuery;
    else if (kind == typeid(TableDataSet))
        TipoTabella = SorgenteTabella;
    else if (kind == typeid(MemoryDataSet))
        TipoTabella = SorgenteMemoria;
    else
        return;
    sorgente_ = nuovo;
    afterOpenPrecedente_ = nuovo->AfterOpen;
    beforeOpenPrecedente_ = nuovo->BeforeOpen;
    nuovo->AfterOpen = [this](DataSet& ds) { DataSetAfterOpen(ds); };
    nuovo->BeforeOpen = [this](DataSet& ds) { DataSetBeforeOpen(ds); };
    // A search as the user types shows its rows before the previous
    // search's sort is freed (see paintEvent).
    if (TipoTabella == SorgenteQuery)
        static_cast<QueryDataSet*>(nuovo)->SetChiusuraDifferita(true);
    model_.SetSource(nuovo);
    if (TabellaAspettoGriglia.isEmpty())
        TabellaAspettoGriglia = QStringLiteral("STOASP1");
    if (TabellaPosizioneFinestre.isEmpty())
        TabellaPosizioneFinestre = QStringLiteral("STOPOS1");
    if (TabellaAspettoGriglie.isEmpty())
        TabellaAspettoGriglie = QStringLiteral("SETGRID");
    if (DatabaseGriglia())
        LeggiImpostazioniGriglia();
}

void TRIVAvod::AggiornaMenuGriglia()
{
    const bool aperta = sorgente_ && sorgente_->Active();
    for (QAction* action : vociConSorgenteAperta_)
        action->setEnabled(aperta);
    if (!AbilitaRicerca)
        ricerca_->setEnabled(false);
    if (TipoTabella == SorgenteMemoria && NomeTabella.isEmpty())
        query_->setEnabled(false);
    if (TipoTabella == SorgenteQuery && NomeTabella.isEmpty() && TabellaDaSQLIniziale().isEmpty())
        query_->setEnabled(false);
    stampa_->setVisible(TipoTabella == SorgenteQuery);
    if (TipoTabella == SorgenteQuery && NomeTabella.isEmpty())
        stampa_->setEnabled(false);
}

int TRIVAvod::SelectedIndex() const
{
    const int column = currentIndex().column();
    return column >= 0 ? column : 0;
}

int TRIVAvod::ColonnaCorrente() const
{
    const auto mostrata = [this](int column) { return column >= 0 && !isColumnHidden(column) && columnWidth(column) > 0; };
    if (const int scelta = campoScelto_.isEmpty() ? -1 : ColonnaDelCampo(campoScelto_); mostrata(scelta))
        return scelta;
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual)
        if (const int column = horizontalHeader()->logicalIndex(visual); mostrata(column))
            return column;
    return -1;
}

void TRIVAvod::RiportaInColonnaCorrente()
{
    const QModelIndex current = currentIndex();
    const int column = ColonnaCorrente();
    if (current.isValid() && column >= 0 && column != current.column())
        setCurrentIndex(model_.index(current.row(), column));
}

void TRIVAvod::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Forms move to a record naming the query's first column, often the key,
    // which the layout may hide or put far right: the row is theirs, the
    // column the grid's. Scrolling to their cell first would take the list
    // away from what the user reads.
    if (const int column = ColonnaCorrente(); current.isValid() && column >= 0 && column != current.column()) {
        update(previous);
        const QModelIndex corrected = model_.index(current.row(), column);
        selectionModel()->setCurrentIndex(corrected, selectionCommand(corrected));
        return;
    }
    QTableView::currentChanged(current, previous);
}

QModelIndex TRIVAvod::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (currentIndex().isValid() && target.isValid() && target.column() != currentIndex().column())
        campoScelto_ = ColumnFieldName(target.column()).toUpper();
    return target;
}

void TRIVAvod::DimezzaLarghezzaColonna()
{
    if (ColumnCount() == 0)
        return;
    const int column = SelectedIndex();
    setColumnWidth(column, columnWidth(column) / 2);
}

QString TRIVAvod::TabellaDaSQLIniziale() const
{
    const QString text = SQLIniziale.join('\n');
    const int from = text.indexOf(QStringLiteral("FROM"));
    if (from < 0)
        return {};
    const int open = text.indexOf('"', from + 4);
    if (open < 0)
        return {};
    const int close = text.indexOf('"', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

void TRIVAvod::ApriQuery()
{
    const TRIVAvodServizi::QueryTool& tool = ServiziGriglia().ApriQueryToolUtente;
    if (!tool) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Il query tool non è disponibile"));
        return;
    }
    if (!sorgente_)
        return;
    if (TipoTabella == SorgenteQuery) {
        auto& query = static_cast<QueryDataSet&>(*sorgente_);
        TableDataSet table(query.GetDatabase(), query.GetTransaction());
        table.SetTableName(NomeTabella.isEmpty() ? TabellaDaSQLIniziale() : NomeTabella);
        table.Open();
        tool(table, *query.GetDatabase(), BinDir, DirectoryLavoro, SezioneIni, false, FileIni, Utente);
        table.Close();
    } else if (TipoTabella == SorgenteTabella) {
        auto& table = static_cast<TableDataSet&>(*sorgente_);
        tool(table, *table.GetDatabase(), BinDir, DirectoryLavoro, SezioneIni, false, FileIni, 0);
    } else if (TabellaAppoggio) {
        // The in-memory rows go to the scratch table first, field by field in
        // position order, as text.
        TableDataSet& appoggio = *TabellaAppoggio;
        appoggio.Close();
        Database& database = *appoggio.GetDatabase();
        Transaction& transaction = *appoggio.GetTransaction();
        transaction.StartTransaction();
        const QString table = '"' + CheckedTableName(appoggio.TableName(), database, transaction) + '"';
        Query clear(&database, &transaction);
        clear.SetSQL("DELETE FROM " + table);
        clear.ExecQuery();
        appoggio.Open();
        const int fields = std::min(appoggio.FieldCount(), sorgente_->FieldCount());
        QStringList names, params;
        for (int i = 0; i < fields; ++i) {
            names << '"' + appoggio.Fields(i).FieldName + '"';
            params << QStringLiteral(":V%1").arg(i);
        }
        Query insert(&database, &transaction);
        insert.SetSQL("INSERT INTO " + table + " (" + names.join(',') + ") VALUES (" + params.join(',') + ')');
        for (int row = 0; sorgente_->MoveTo(row); ++row) {
            for (int i = 0; i < fields; ++i)
                insert.ParamByName(QStringLiteral("V%1").arg(i)).SetString(DataSet::DisplayText(sorgente_->Value(row, i)));
            insert.ExecQuery();
        }
        transaction.CommitRetaining();
        appoggio.Close();
        appoggio.Open();
        tool(appoggio, database, BinDir, DirectoryLavoro, SezioneIni, false, FileIni, 0);
    }
}

void TRIVAvod::LeggiRighePrecedenti(bool dalTasto)
{
    if (!sorgente_ || sorgente_->StartKnown() || (!dalTasto && verticalScrollBar()->value() != verticalScrollBar()->minimum()))
        return;
    const int top = std::max(0, rowAt(0));
    const int read = sorgente_->FetchBefore(QueryDataSet::ChunkRows);
    // The rows in view stay where they were, the new ones above them (the
    // scroll bar's range first takes in the new rows).
    if (read > 0) {
        updateGeometries();
        scrollTo(model_.index(top + read, std::max(0, currentIndex().column())), QAbstractItemView::PositionAtTop);
    }
}

void TRIVAvod::InizioLista()
{
    sorgente_->Restart();
    model_.fetchMore({});
    if (model_.rowCount() > 0)
        setCurrentIndex(model_.index(0, std::max(0, ColonnaCorrente())));
    scrollToTop();
}

bool TRIVAvod::FineLista()
{
    const int colonna = std::max(0, ColonnaCorrente());
    const std::optional<bool> aperta = ApriSuRigaRichiesta({{}, {}, true});
    if (!aperta)
        return false;
    // The last row opens the list; the page before it fills the view.
    sorgente_->FetchBefore(QueryDataSet::ChunkRows);
    if (model_.rowCount() > 0)
        setCurrentIndex(model_.index(model_.rowCount() - 1, colonna));
    scrollToBottom();
    return true;
}

void TRIVAvod::ColonneIniziali()
{
    // The width a column has before any layout: as many characters as the
    // field shows, within limits.
    const int digit = fontMetrics().horizontalAdvance('0');
    for (int i = 0; i < ColumnCount(); ++i) {
        const DataField& field = sorgente_->Fields(model_.ColumnAt(i).Field);
        int characters = 12;
        switch (field.DataType) {
        case FieldType::String: characters = std::clamp(field.Size, 4, 24); break;
        case FieldType::Date: characters = 10; break;
        case FieldType::DateTime: characters = 18; break;
        case FieldType::Memo:
        case FieldType::Blob: characters = 10; break;
        default: break;
        }
        characters = std::max<int>(characters, int(field.FieldName.size()));
        SetColumnVisible(i, true);
        // The field's name is the column's title, and capitals are wider
        // than digits: the title shows whole.
        SetColumnWidth(i, std::max(characters * digit + 4, horizontalHeader()->sectionSizeHint(i)));
    }
    int posizione = 0;
    for (const ColonnaPredefinita& colonna : AspettoPredefinito) {
        const int indice = ColonnaDelCampo(colonna.Campo);
        if (indice < 0)
            continue;
        MoveColumn(indice, posizione);
        SetColumnTitle(posizione, colonna.Titolo);
        const int titolo = fontMetrics().horizontalAdvance(colonna.Titolo) + 3 * digit;
        SetColumnWidth(posizione, colonna.Larghezza > 0 ? colonna.Larghezza : std::max(ColumnWidth(posizione), titolo));
        ++posizione;
    }
}

void TRIVAvod::DataSetAfterOpen(DataSet& dataSet)
{
    if (afterOpenPrecedente_)
        afterOpenPrecedente_(dataSet);
    // A search reopening the same columns leaves the layout as it is.
    const bool stessoAspetto = RicercaForm && model_.ColumnsKept();
    if (!stessoAspetto)
        ColonneIniziali();
    if (TipoTabella != SorgenteMemoria && !stessoAspetto)
        CaricaAspettoGriglia();
    if (!CampoRicerca.isEmpty()) {
        const int column = ColonnaDelCampo(CampoRicerca);
        if (column >= 0) {
            campoScelto_ = CampoRicerca;
            setCurrentIndex(model_.index(std::max(0, currentIndex().row()), column));
        }
    }
    if (TipoTabella == SorgenteTabella) {
        QStringList fields;
        for (const IndexDefinition& index : static_cast<TableDataSet&>(dataSet).IndexDefs())
            fields << index.Fields;
        CampiIndicizzati = fields.join(';');
    }
    if (TipoTabella != SorgenteMemoria)
        ColoraTitoli(false);
    if (DisabilitaMemPosGriglie && situazione_ > 0) {
        // From now on this form's changes are kept apart from the layout
        // the next opening starts from.
        situazione_ = -situazione_;
        SalvaAspettoGriglia();
    }
    RiportaInColonnaCorrente();
}

int TRIVAvod::ColonnaDelCampo(const QString& fieldName) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (ColumnFieldName(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TRIVAvod::ColumnColor(int column) const
{
    return CodiceDaColore(model_.ColumnAt(column).Color);
}

void TRIVAvod::SetColumnColor(int column, int color)
{
    model_.SetColumnColor(column, color == 0 ? QColor() : ColoreDaCodice(color));
}

int TRIVAvod::TitleColor(int column) const
{
    const QColor color = model_.ColumnAt(column).TitleColor;
    return color.isValid() ? CodiceDaColore(color) : -1;
}

void TRIVAvod::MoveColumn(int from, int to)
{
    std::vector<std::pair<int, bool>> columns;
    for (int i = 0; i < ColumnCount(); ++i)
        columns.emplace_back(ColumnWidth(i), isColumnHidden(i));
    if (from < 0 || to < 0 || from >= int(columns.size()) || to >= int(columns.size()) || from == to)
        return;
    const auto moved = columns[size_t(from)];
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, moved);
    model_.MoveColumn(from, to);
    for (int i = 0; i < int(columns.size()); ++i) {
        SetColumnVisible(i, true);
        SetColumnWidth(i, columns[size_t(i)].first);
        SetColumnVisible(i, !columns[size_t(i)].second);
    }
}

int TRIVAvod::ColumnWidth(int column) const
{
    if (!isColumnHidden(column))
        return columnWidth(column);
    const auto it = larghezzeNascoste_.find(ColumnFieldName(column));
    return it == larghezzeNascoste_.end() ? horizontalHeader()->defaultSectionSize() : it->second;
}

void TRIVAvod::SetColumnWidth(int column, int width)
{
    if (isColumnHidden(column))
        larghezzeNascoste_[ColumnFieldName(column)] = width;
    else
        setColumnWidth(column, width);
}

void TRIVAvod::SetColumnVisible(int column, bool visible)
{
    if (visible == !isColumnHidden(column))
        return;
    if (visible) {
        setColumnHidden(column, false);
        setColumnWidth(column, ColumnWidth(column));
    } else {
        larghezzeNascoste_[ColumnFieldName(column)] = columnWidth(column);
        setColumnHidden(column, true);
        if (column == currentIndex().column())
            RiportaInColonnaCorrente();
    }
}

QColor TRIVAvod::ColoreDaCodice(int code)
{
    if (code < 0) {
        // A system colour by its index.
        switch (code & 0xFF) {
        case 5: return QPalette().color(QPalette::Base);          // window
        case 15: return QPalette().color(QPalette::Button);       // button face
        case 13: return QPalette().color(QPalette::Highlight);    // highlight
        default: return QPalette().color(QPalette::Window);
        }
    }
    return QColor(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF);
}

int TRIVAvod::CodiceDaColore(const QColor& color)
{
    if (!color.isValid())
        return 0;
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

bool TRIVAvod::CtrlPremuto() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

QAction* TRIVAvod::AzioneDelTasto(const QKeyEvent* event) const
{
    if (event->modifiers() != Qt::NoModifier)
        return nullptr;
    for (QAction* action : popup_->actions())
        if (!action->shortcut().isEmpty() && action->shortcut()[0].key() == event->key())
            return action;
    return nullptr;
}

void TRIVAvod::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The rows are drawn: the statement the list left open can close now,
    // once the drawing is on screen.
    auto* query = TipoTabella == SorgenteQuery ? qobject_cast<QueryDataSet*>(sorgente_.data()) : nullptr;
    if (query && query->HaLasciati() && model_.rowCount() > 0)
        QTimer::singleShot(0, this, [this] {
            if (auto* lista = qobject_cast<QueryDataSet*>(sorgente_.data()))
                lista->ChiudiLasciati();
        });
}

void TRIVAvod::keyPressEvent(QKeyEvent* event)
{
    if (QAction* action = AzioneDelTasto(event)) {
        AggiornaMenuGriglia();
        if (action->isEnabled())
            action->trigger();
        event->accept();
        return;
    }
    // The ends of the whole list, not of the rows read so far: the list
    // opens again at that end instead of reading the rows in between.
    if (event->matches(QKeySequence::MoveToStartOfDocument) && sorgente_ && !sorgente_->StartKnown()) {
        RunHandler([this] { InizioLista(); });
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::MoveToEndOfDocument) && sorgente_ && !sorgente_->AllRowsKnown()) {
        bool fatto = false;
        RunHandler([&] { fatto = FineLista(); });
        if (fatto) {
            event->accept();
            return;
        }
    }
    // Up from the first row read of a list opened in the middle, wherever
    // the view stands: the rows before it come first, so that the move has
    // a row to go to.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) && currentIndex().row() <= 0)
        RunHandler([this] { LeggiRighePrecedenti(true); });
    QTableView::keyPressEvent(event);
}

bool TRIVAvod::viewportEvent(QEvent* event)
{
    // The cell the user clicks or drags to is in the column he chose.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = indexAt(mouse->position().toPoint());
        if (at.isValid() && (type != QEvent::MouseMove || mouse->buttons() & Qt::LeftButton))
            campoScelto_ = ColumnFieldName(at.column()).toUpper();
    }
    return QTableView::viewportEvent(event);
}

bool TRIVAvod::event(QEvent* event)
{
    // The menu keys are the grid's while it has the focus, also where the
    // form has a key of its own on them (the journal's F8).
    if (event->type() == QEvent::ShortcutOverride && AzioneDelTasto(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool TRIVAvod::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            ultimoClick_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (event->type() == QEvent::MouseButtonDblClick && AbilitaOrdinamento) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int column = horizontalHeader()->logicalIndexAt(ultimoClick_);
            if (column >= 0) {
                DblClickTitolo(column, mouse->modifiers().testFlag(Qt::ControlModifier) || CtrlPremuto());
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}
