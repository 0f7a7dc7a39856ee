/*
 * Shows a text file read-only in a modal dialog with a fixed-width font, decoded through TextFile
 * like the program's other files; it returns false only when the file cannot be opened.
 */
#include "core/ui/TextViewer.h"

#include "core/TextFile.h"
#include "core/ui/Modale.h"
#include "core/ui/Ui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace TextViewer {

bool mostra(const QString& path, QWidget* parent)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = TextFile::decode(f.readAll());
    // Modale owns the dialog, so one deleted with its parent during exec is not deleted a second
    // time.
    Modale<QDialog> dlg(parent);
    dlg->setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - ") + app().titoloProgramma);
    auto* lay = new QVBoxLayout(dlg.get());
    auto* edit = named(new QPlainTextEdit(dlg.get()), QStringLiteral("txtFile"));
    edit->setReadOnly(true);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setPlainText(text);
    lay->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg.get());
    // The Close button emits rejected, which closes the dialog; the result of exec is ignored.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg.get(), &QDialog::reject);
    lay->addWidget(buttons);
    dlg->resize(760, 520);
    dlg.exec();
    return true;
}

} // namespace TextViewer
