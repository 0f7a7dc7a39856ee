/*
 * Owns the register line: linea() creates it on first use and chiudiLinea() drops it. The free
 * functions reach the shared timings, reply state and line through Contesto::collegamento().
 */
#include "reglink/Collegamento.h"

#include "core/Contesto.h"
#include "reglink/LineaCassa.h"

namespace RegLink {

Collegamento::Collegamento() = default;
Collegamento::~Collegamento() = default;

LineaCassa& Collegamento::linea()
{
    if (!m_linea)
        m_linea = std::make_unique<LineaCassa>();
    return *m_linea;
}

void Collegamento::chiudiLinea()
{
    m_linea.reset();
}

Timings& timings()
{
    return Contesto::collegamento().timings;
}

StatoRisposte& risposte()
{
    return Contesto::collegamento().risposte;
}

LineaCassa& linea()
{
    return Contesto::collegamento().linea();
}

} // namespace RegLink
