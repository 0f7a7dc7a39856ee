/*
 * Keeps one pointer slot per program service at file scope: each installa function sets its slot,
 * and each accessor returns the service or stops the program with qFatal naming it. The
 * file-system slot alone falls back, to a static system instance, when nothing is installed. reset
 * empties every slot, so the accessors fail again until services are installed anew.
 */
#include "core/Contesto.h"

#include "core/SistemaFile.h"

#include <QtGlobal>

namespace {

// One installed service; using it before it is installed is a programming error.
template <class T> struct Servizio
{
    // Used only in the fatal message.
    const char* nome;
    T* installato = nullptr;
    T& usa() const
    {
        // qFatal ends the program, so the return below is reached only when a service is
        // installed.
        if (!installato)
            qFatal("Contesto: no %s installed", nome);
        return *installato;
    }
};

Servizio<AppState> g_stato{"program state"};
Servizio<Interaction> g_interazione{"interaction"};
Servizio<Programma> g_programma{"program"};
Servizio<RegLink::Collegamento> g_collegamento{"register link"};
Servizio<Importazioni> g_importazioni{"imports"};
Servizio<StampantiSistema> g_stampanti{"printers"};
Servizio<Finestre> g_finestre{"windows"};
SistemaFile* g_sistemaFile = nullptr;

} // namespace

namespace Contesto {

AppState& stato()
{
    return g_stato.usa();
}
void installaStato(AppState* s)
{
    g_stato.installato = s;
}
// Lets callers check for a state without triggering the fatal stop in stato().
bool haStato()
{
    return g_stato.installato != nullptr;
}

Interaction& interazione()
{
    return g_interazione.usa();
}
void installaInterazione(Interaction* i)
{
    g_interazione.installato = i;
}

Programma& programma()
{
    return g_programma.usa();
}
void installaProgramma(Programma* p)
{
    g_programma.installato = p;
}

RegLink::Collegamento& collegamento()
{
    return g_collegamento.usa();
}
void installaCollegamento(RegLink::Collegamento* c)
{
    g_collegamento.installato = c;
}

Importazioni& importazioni()
{
    return g_importazioni.usa();
}
void installaImportazioni(Importazioni* i)
{
    g_importazioni.installato = i;
}

StampantiSistema& stampanti()
{
    return g_stampanti.usa();
}
void installaStampanti(StampantiSistema* s)
{
    g_stampanti.installato = s;
}

Finestre& finestre()
{
    return g_finestre.usa();
}
void installaFinestre(Finestre* f)
{
    g_finestre.installato = f;
}

SistemaFile& sistemaFile()
{
    // Built on the first call that needs it and kept until the program ends.
    static SistemaFileDiSistema diSistema;
    return g_sistemaFile ? *g_sistemaFile : diSistema;
}
void installaSistemaFile(SistemaFile* f)
{
    g_sistemaFile = f;
}

void reset()
{
    // Only the pointers are cleared; nothing in this file deletes the services.
    g_stato.installato = nullptr;
    g_interazione.installato = nullptr;
    g_programma.installato = nullptr;
    g_collegamento.installato = nullptr;
    g_importazioni.installato = nullptr;
    g_stampanti.installato = nullptr;
    g_finestre.installato = nullptr;
    g_sistemaFile = nullptr;
}

} // namespace Contesto
