#pragma once
// A window closed as the program closes it, and deleted at once: its deletion would otherwise wait
// for the event loop the close came from, and a test of a wait that sees its window gone needs it
// gone inside that wait.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

inline void chiudiEdElimina(QWidget* w)
{
    if (!w)
        return;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
