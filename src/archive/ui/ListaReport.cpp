/*
 * Keeps list rows as copied values in a table model and shows them in a read-only view where whole
 * rows are picked. The model holds the headings, the rows and the set of right-aligned columns.
 * The view reaches rows through the model for text, colour, the selected row and the article or
 * offer records the rows carry. It turns in-place edit requests into the modificaRifiutata signal.
 * Headings must be set before rows are loaded, because setting them empties the rows.
 */
#include "archive/ui/ListaReport.h"

#include <QHeaderView>

// ---------------------------------------------------------------------------------------------
// ListaModel

void ListaModel::setIntestazioni(const QStringList& captions)
{
    // A full reset rather than a column change: new headings can change the column count, so every
    // attached view rebuilds, and any rows loaded earlier are dropped.
    beginResetModel();
    m_intestazioni = captions;
    m_righe.clear();
    endResetModel();
}

void ListaModel::setRighe(QList<RigaLista> righe)
{
    // The rows are moved in, so the caller's list is consumed; a reset tells attached views to
    // reread everything, including the row count.
    beginResetModel();
    m_righe = std::move(righe);
    endResetModel();
}

void ListaModel::aggiungi(const RigaLista& riga)
{
    // Appends exactly one row at the end: with 3 rows, rows 3 to 3 are announced and the new row
    // becomes index 3.
    const int n = int(m_righe.size());
    beginInsertRows({}, n, n);
    m_righe.append(riga);
    endInsertRows();
}

void ListaModel::svuota()
{
    setRighe({});
}

QString ListaModel::testo(int row, int col) const
{
    // A row or column out of range gives an empty string instead of failing, so callers may pass
    // the -1 that selectedRow returns when nothing is selected.
    if (row < 0 || row >= m_righe.size())
        return {};
    const RigaLista& r = m_righe.at(row);
    return col >= 0 && col < r.testo.size() ? r.testo.at(col) : QString();
}

int ListaModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent would mean a child level, and there is none, so it has no rows
    // or columns.
    return parent.isValid() ? 0 : int(m_righe.size());
}

int ListaModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_intestazioni.size());
}

QVariant ListaModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked here; a column past a short row's text is handled per role below.
    if (!index.isValid() || index.row() >= m_righe.size())
        return {};
    const RigaLista& r = m_righe.at(index.row());
    const int c = index.column();
    if (role == Qt::DisplayRole)
        return c < r.testo.size() ? r.testo.at(c) : QString();
    // A colour is returned only when the row has a valid one for that column; otherwise the view
    // keeps its default text colour.
    if (role == Qt::ForegroundRole && c < r.colore.size() && r.colore.at(c).isValid())
        return r.colore.at(c);
    if (role == Qt::TextAlignmentRole)
        return int(m_numeriche.contains(c) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ListaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_intestazioni.size())
        return m_intestazioni.at(section);
    // Vertical sections, other roles and sections past the headings fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------------------------
// ListaReport

ListaReport::ListaReport(QWidget* parent) : QTableView(parent), m_model(new ListaModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are picked whole: Tab goes on to the next control, as Shift+Tab goes back.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setShowGrid(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Each row is the font height plus six pixels, which keeps rows compact and independent of the
    // style's default.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QColor ListaReport::colore(int row, int col) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const RigaLista& r = m_model->righe().at(row);
    return col >= 0 && col < r.colore.size() ? r.colore.at(col) : QColor();
}

int ListaReport::selectedRow() const
{
    // Without a selection model the list reports no selection.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Single selection means at most one selected row: the first is taken, or -1 when there is
    // none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString ListaReport::selectedText(int col) const
{
    return testo(selectedRow(), col);
}

void ListaReport::selezionaRiga(int row)
{
    // An out-of-range row, -1 included, clears the selection instead of selecting.
    if (row < 0 || row >= m_model->rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
    // The current index is moved as well, so keyboard navigation continues from the selected row.
    setCurrentIndex(m_model->index(row, 0));
}

QList<Articoli::ArticoloElencato> ListaReport::articoli() const
{
    QList<Articoli::ArticoloElencato> out;
    // Reserved for every row, although rows without an article are skipped.
    out.reserve(m_model->righe().size());
    for (const RigaLista& r : m_model->righe())
        if (r.articolo)
            out << *r.articolo;
    return out;
}

std::optional<Articoli::ArticoloElencato> ListaReport::articoloSelezionato() const
{
    const int r = selectedRow();
    // Gives nullopt when nothing is selected, and also when the selected row carries no article.
    return r < 0 ? std::nullopt : m_model->righe().at(r).articolo;
}

QList<Articoli::Offerta> ListaReport::offerte() const
{
    QList<Articoli::Offerta> out;
    for (const RigaLista& r : m_model->righe())
        if (r.offerta)
            out << *r.offerta;
    return out;
}

bool ListaReport::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The codes are never edited in place; the old list asked and was always refused.
    if (trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::SelectedClicked) {
        // Listeners are told of the refusal, and nothing is edited.
        Q_EMIT modificaRifiutata();
        return false;
    }
    // Every other trigger goes to the base class unchanged.
    return QTableView::edit(index, trigger, event);
}
