/*
 * Runs one IN-folder poll pass from a window's timer. The tick is skipped while another modal
 * window, an import, a send, a receive or an open transaction is under way. The timer is stopped
 * for the pass so no tick starts a second one, and restarted only if it still exists.
 */
#include "import/ui/InPollTimer.h"

#include "core/AppState.h"
#include "core/Database.h"
#include "core/ProgressSink.h"
#include "import/Cedi.h"
#include "import/PollCartellaIN.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace InPollTimer {

bool occupato(const QWidget* finestra)
{
    const QWidget* modale = QApplication::activeModalWidget();
    // The window's own modal state does not count as busy.
    if (modale && modale != finestra)
        return true;
    return Cedi::importazioneInCorso() || app().invioInCorso || app().ricezioneInCorso || Db::transactionDepth() > 0;
}

void eseguiPassaggio(QWidget* finestra, QTimer* timer, PollCartellaIN& poll, Finestra& host)
{
    if (occupato(finestra))
        return;
    // The pass lets events through, so the timer may be deleted meanwhile. The QPointer turns that
    // into null.
    QPointer<QTimer> t(timer);
    t->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    NoProgress nessuno; // the import window is not shown in this path
    const PollCartellaIN::Risultato r = poll.ImportaDaCartellaIN(nessuno);
    QApplication::restoreOverrideCursor();
    if (!t)
        return; // the window went away meanwhile
    if (!r.avvisi.isEmpty())
        host.avvisa(r.avvisi.join(QLatin1Char('\n')));
    if (r.variazioni)
        host.ricaricaLista();
    t->start();
}

} // namespace InPollTimer
