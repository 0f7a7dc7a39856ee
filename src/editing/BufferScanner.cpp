/*
 * Splits arriving text into codes at each CR or LF, keeping an unfinished code in m_buffer across
 * calls.
 */
#include "editing/BufferScanner.h"

QStringList BufferScanner::aggiungi(const QString& dati, bool* traboccato)
{
    QStringList codici;
    if (traboccato)
        *traboccato = false;
    for (const QChar c : dati) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!m_buffer.isEmpty())
                codici << m_buffer;
            m_buffer.clear();
            continue;
        }
        // The 257th character of an unterminated run empties the buffer and starts it again: 300
        // such characters leave the last 44.
        if (m_buffer.size() >= kMassimo) {
            m_buffer.clear();
            if (traboccato)
                *traboccato = true;
        }
        m_buffer += c;
    }
    return codici;
}
