/*
 * Connects the program object to the shared context and forwards its requests. The constructor
 * installs each service member, and the object itself, into Contesto; the destructor resets the
 * context. The other methods open the inventory window, end the program, or pass link and import
 * requests to free functions.
 */
#include "app/Tavrino.h"

#include "archive/ui/Magazzino.h"
#include "core/Contesto.h"
#include "core/Istanza.h"
#include "import/SorgenteEsterna.h"

#include <QApplication>

Tavrino::Tavrino()
{
    // Contesto keeps the addresses of these members, so they are usable only while this object
    // lives. That is why the destructor resets the context.
    Contesto::installaStato(&m_stato);
    Contesto::installaInterazione(&m_interazione);
    Contesto::installaFinestre(&m_finestre);
    Contesto::installaProgramma(this);
    Contesto::installaStampanti(&m_stampanti);
    Contesto::installaCollegamento(&m_collegamento);
    Contesto::installaImportazioni(&m_importazioni);
}

Tavrino::~Tavrino()
{
    Contesto::reset();
}

void Tavrino::mostraMagazzinoModale()
{
    Forms::get<Magazzino>().showModal();
}

void Tavrino::mostraMagazzino()
{
    Forms::get<Magazzino>().showModeless();
}

void Tavrino::terminaProgramma()
{
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void Tavrino::terminaPerErroreGrave()
{
    Istanza::terminaPerErroreGrave();
}

Esito Tavrino::gestisciTabelleCollegate(ProgressSink& progresso, bool& collegate)
{
    return GestisciTabelleCollegate(progresso, collegate);
}

Esito Tavrino::importaDaDatabaseEsterno(ProgressSink& progresso)
{
    return ImportaDaDatabaseEsterno(progresso);
}
