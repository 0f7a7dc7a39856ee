#include "core/ui/FiltroInput.h"

#include "core/Wait.h"
#include "core/ui/AccessoSorvegliato.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <optional>

namespace {

bool eInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::Close:
        // Only the user's close (the window manager's button); the program's own closes go on.
        return e->spontaneous();
    default:
        return false;
    }
}

// What a popup answers by closing when the input is not for it.
bool apreOChiude(const QEvent* e)
{
    return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick ||
           e->type() == QEvent::KeyPress || e->type() == QEvent::TouchBegin;
}

// The windows Qt holds blocked by a modal window, as it tells them (WindowBlocked, WindowUnblocked).
QList<QPointer<QWindow>>& bloccate()
{
    static QList<QPointer<QWindow>> b;
    return b;
}

bool bloccata(const QWidget* finestra)
{
    QWindow* w = finestra->windowHandle();
    return w && bloccate().contains(w);
}

// The window a widget's input belongs to: its own, or for a popup the window it was opened from (the
// window of its parent, or of the widget it passes the focus to, as a completion list does).
const QWidget* finestraDi(const QWidget* w)
{
    const QWidget* f = w->window();
    for (int i = 0; i < 16 && f->windowType() == Qt::Popup; ++i) {
        const QWidget* da = f->parentWidget() ? f->parentWidget() : f->focusProxy();
        if (!da)
            break;
        f = da->window();
    }
    return f;
}

// A modal window opened during the innermost wait, or a window it owns.
bool apertaDuranteAttesa(const QWidget* finestra)
{
    QWindow* modale = QGuiApplication::modalWindow();
    if (!modale || modale == Attese::modaleAllInizio())
        return false;
    for (const QWidget* f = finestra; f; f = f->parentWidget() ? f->parentWidget()->window() : nullptr)
        if (f->windowHandle() == modale)
            return true;
    return false;
}

} // namespace

FiltroInput::FiltroInput()
{
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance()))
        a->installEventFilter(this);
    AccessoSorvegliato::installa();
}

bool FiltroInput::inputEscluso(const QWidget* w)
{
    const QWidget* finestra = finestraDi(w);
    if (bloccata(finestra))
        return true;
    if (!Attese::inCorso() || apertaDuranteAttesa(finestra))
        return false;
    return Attese::tipo() == InputUtente::Trattenuto || !Attese::vivo(w);
}

// A pressed button's timer is its animated click (animateClick, what the accessibility "press"
// queues): the click runs with its signals blocked and its checked state kept, so it does nothing
// but let the button up again.
void FiltroInput::premiSenzaEffetto(QAbstractButton* b, QEvent* e)
{
    const bool spuntabile = b->isCheckable();
    const bool spuntato = b->isChecked();
    const QSignalBlocker bloccoPulsante(b);
    std::optional<QSignalBlocker> bloccoGruppo;
    if (b->group())
        bloccoGruppo.emplace(b->group());
    if (spuntabile)
        b->setCheckable(false);
    static_cast<QObject*>(b)->event(e);
    if (spuntabile) {
        b->setCheckable(true);
        b->setChecked(spuntato);
    }
    b->setDown(false);
}

bool FiltroInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        if (auto* w = qobject_cast<QWindow*>(watched)) {
            bloccate().removeAll(QPointer<QWindow>());
            bloccate().removeAll(w);
            if (event->type() == QEvent::WindowBlocked)
                bloccate() << w;
        }
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    const bool input = eInput(event);
    auto* pulsante = event->type() == QEvent::Timer ? qobject_cast<QAbstractButton*>(watched) : nullptr;
    if (!input && !(pulsante && pulsante->isDown()))
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!inputEscluso(w))
        return false;
    if (pulsante) {
        premiSenzaEffetto(pulsante, event);
        return true;
    }
    event->ignore();
    if (w->window()->windowType() == Qt::Popup && apreOChiude(event))
        QTimer::singleShot(0, w->window(), &QWidget::close);
    return true;
}
