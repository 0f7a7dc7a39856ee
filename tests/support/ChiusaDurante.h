#pragma once
// A window closed while one of its operations waits on a message (a wait runs events, and a user's
// close or the program's end may come then): closed and deleted at once, as the events of the wait
// would delete it.
#include "support/ScriptedInteraction.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

inline void chiudiEElimina(QWidget* w)
{
    if (!w)
        return;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every message box and notice from now on first closes and deletes `w`.
inline void chiudeAlMessaggio(ScriptedInteraction& i, QWidget* w)
{
    i.onShown = [p = QPointer<QWidget>(w)](const QString&) { chiudiEElimina(p); };
}
