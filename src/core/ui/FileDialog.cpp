/*
 * Builds the program's file and folder pickers on Qt's own QFileDialog rather than the desktop's.
 * ColonneItaliane sits between the dialog's file system model and its view and rewrites only the
 * display text of the size, type and date columns; the constructor installs it and switches to the
 * detail view. On each show, showEvent grows the window to at least 820x500 within the screen and
 * widens the three right-hand columns to fit their captions and sample values. apri, salva and
 * cartella each build the dialog through Modale, set its mode, and share scelta to read the
 * result.
 */
#include "core/ui/FileDialog.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>

namespace {
// Column numbers as QFileSystemModel lays them out; both the proxy and the width pass in showEvent
// index by them.
enum Colonna { Nome = 0, Dimensione = 1, Tipo = 2, DataModifica = 3 };

const QLocale& italiano()
{
    // Built on the first call and shared by every later one.
    static const QLocale l(QLocale::Italian, QLocale::Italy);
    return l;
}
} // namespace

QVariant ColonneItaliane::data(const QModelIndex& index, int role) const
{
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only display text from a file system model is rewritten; other roles, such as icons and sort
    // data, pass through unchanged, as does any other source model.
    if (role != Qt::DisplayRole || !fs || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex origine = mapToSource(index);
    switch (index.column()) {
    case Dimensione: {
        const QFileInfo fi = fs->fileInfo(origine);
        // Folders show an empty size. The traditional format divides by 1024 and uses the Italian
        // decimal comma, so 1536 bytes reads "1,5 KB".
        if (!fi.isFile())
            return QString();
        return italiano().formattedDataSize(fi.size(), 1, QLocale::DataSizeTraditionalFormat);
    }
    case Tipo: {
        const QFileInfo fi = fs->fileInfo(origine);
        // For example "report.xlsx" gives "File xlsx", and a name with no suffix gives just
        // "File".
        if (fi.isDir())
            return QStringLiteral("Cartella");
        return fi.suffix().isEmpty() ? QStringLiteral("File") : QStringLiteral("File ") + fi.suffix();
    }
    case DataModifica:
        // A fixed pattern, so the date reads the same whatever the system locale is.
        return italiano().toString(fs->lastModified(origine), QStringLiteral("dd/MM/yyyy HH:mm"));
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

FileDialog::FileDialog(QWidget* parent, const QString& title, const QString& dir, const QString& filters)
    : QFileDialog(parent, title, dir, filters)
{
    // Qt's own dialog, not the desktop's: its texts come from Qt's Italian translations.
    setOption(QFileDialog::DontUseNativeDialog);
    // Parented to the dialog, so it is deleted with it.
    setProxyModel(new ColonneItaliane(this));
    setViewMode(QFileDialog::Detail);
}

void FileDialog::showEvent(QShowEvent* e)
{
    // The base handling runs first, so the dialog has its size and screen before they are adjusted
    // here.
    QFileDialog::showEvent(e);
    // Wide enough for the four columns, within the screen (a 1024x768 one included).
    QSize voluta = size().expandedTo(QSize(820, 500));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize cornice = frameGeometry().size() - size();
        // Subtracting the frame keeps the whole decorated window, not just its client area, inside
        // the screen's available area.
        voluta = voluta.boundedTo(area.size() - cornice);
        resize(voluta);
        move(area.center() - QPoint(voluta.width() / 2, voluta.height() / 2));
    } else {
        resize(voluta);
    }
    // The detail view is found by the object name Qt gives it; when there is none, the columns are
    // left as they are.
    auto* vista = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!vista)
        return;
    // No caption or date cut: each column at least as wide as its header text and its values;
    // the name takes what is left.
    QHeaderView* h = vista->header();
    const QFontMetrics fmTesta(h->font());
    const QFontMetrics fmRighe(vista->font());
    // Padding on both sides of the caption, room for the sort indicator, and 8 px to spare.
    const int margine =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + style()->pixelMetric(QStyle::PM_HeaderMarkSize) + 8;
    // The longest value each column is expected to show; index 0 is unused because the name column
    // takes whatever width is left.
    const QString campione[] = {QString(), QStringLiteral("999,9 MB"), QStringLiteral("File xlsx"),
                                QStringLiteral("00/00/0000 00:00")};
    int altre = 0;
    // Stops early when the header has fewer than four sections.
    for (int i = 1; i < h->count() && i < 4; ++i) {
        const int minimo = qMax(fmTesta.horizontalAdvance(h->model()->headerData(i, Qt::Horizontal).toString()),
                                fmRighe.horizontalAdvance(campione[i])) +
                           margine;
        // A section that is already wider is never shrunk.
        h->resizeSection(i, qMax(h->sectionSize(i), minimo));
        altre += h->sectionSize(i);
    }
    // For example, a viewport of 780 px with 400 px of other columns gives the name column 378 px;
    // it never gets less than 150 px.
    h->resizeSection(0, qMax(150, vista->viewport()->width() - altre - 2));
}

QString FileDialog::scelta(Modale<FileDialog>& d)
{
    // A dialog deleted during the wait counts as Rejected through Modale, so the result is empty;
    // only the first selected path is returned.
    if (d.exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return QString();
    return d->selectedFiles().constFirst();
}

QString FileDialog::apri(QWidget* parent, const QString& title, const QString& dir, const QString& filters)
{
    Modale<FileDialog> d(parent, title, dir, filters);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    return scelta(d);
}

QString FileDialog::salva(QWidget* parent, const QString& title, const QString& dir, const QString& filters)
{
    Modale<FileDialog> d(parent, title, dir, filters);
    d->setFileMode(QFileDialog::AnyFile);
    d->setAcceptMode(QFileDialog::AcceptSave);
    // The overwrite question is the caller's, with the program's own words.
    d->setOption(QFileDialog::DontConfirmOverwrite);
    return scelta(d);
}

QString FileDialog::cartella(QWidget* parent, const QString& title, const QString& dir)
{
    Modale<FileDialog> d(parent, title, dir);
    d->setFileMode(QFileDialog::Directory);
    // Together with Directory mode, this hides files so that only folders can be picked.
    d->setOption(QFileDialog::ShowDirsOnly);
    return scelta(d);
}
