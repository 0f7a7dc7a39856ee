/*
 * Connects the article window's label-print button so that each click opens the label designer
 * with the window's font dialog, the modified-only box, the shelf-label setting and the selected
 * article, all read at the moment of the click.
 */
#include "archive/ui/MagazzinoEtichette.h"

#include "archive/ui/Magazzino.h"
#include "core/Contesto.h"
#include "labels/ui/StampaFrontalino.h"

#include <QCheckBox>
#include <QPushButton>

void collegaStampaFrontalino(Magazzino& w, std::shared_ptr<ScegliFont> font)
{
    // The lambda holds the window by reference and its own copy of the font dialog; the connection
    // has the window as its context, so it ends with it.
    QObject::connect(w.cmdStampaFrontalino, &QPushButton::clicked, &w, [&w, font = std::move(font)] {
        const std::shared_ptr<ScegliFont> dialogo = font; // the designer's, whatever happens to the window
        StampaFrontalino::cmdStampaFrontalino_Click(Contesto::interazione(), *dialogo,
                                                    {w.ckModificati->isChecked(), w.perFrontalini()},
                                                    w.ListMagazzino->articoloSelezionato());
    });
}
