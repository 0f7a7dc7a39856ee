#pragma once
// The article editor as the user meets it: what a test does in it, once it is shown modally.
#include "core/ui/FormBase.h"
#include "editing/ui/AggiungiMateriale.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <functional>

// Runs `f` on the editor once it is shown modally (its load waits first); an editor left open
// is closed after 8 s, so a test fails instead of hanging.
inline void nelEditor(std::function<void(AggiungiMateriale&)> f)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, f] {
        AggiungiMateriale* w = Forms::instance<AggiungiMateriale>();
        if (!w || !w->isVisible() || w->windowModality() != Qt::ApplicationModal)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(8000, w, [w] { w->unload(); });
        f(*w);
    });
    poll->start();
}

// The fields of a new article that passes every check: PANE, barcode 8001.
inline void compilaPane(AggiungiMateriale& ed)
{
    ed.TxtDesc->setText(QStringLiteral("PANE"));
    ed.LbLBarCode->setText(QStringLiteral("8001"));
    ed.CboGenere->setCurrentIndex(1);
    ed.CboFornitore->setEditText(QStringLiteral("BIANCHI"));
    ed.txtAcquisto->setText(QStringLiteral("5"));
    ed.TxtCosto->setText(QStringLiteral("11"));
}
