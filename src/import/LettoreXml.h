#pragma once
// The XML parts of an .xlsx workbook, read with libexpat's streaming parser: elements (by their
// local names, whatever their prefix), attributes and texts go to a handler as they are read, so a
// large sheet is never held. A part comes from outside and is hostile: besides what libexpat
// refuses as not well-formed, a DTD is refused (no spreadsheet writes one, and its entities could
// expand without end), and so are a tag, comment or instruction longer than kMassimoToken, nesting
// deeper than kMassimaProfondita and a reading that would need more than kMassimaMemoria.
#include <QString>
#include <string_view>

class QIODevice;

class GestoreXml
{
public:
    // An element's attributes as libexpat hands them over: name, value, ..., null.
    class Attributi
    {
    public:
        explicit Attributi(const char** a) : m_a(a) {}
        // The value of the attribute whose local name is `nome`; null when there is none.
        const char* valore(std::string_view nome) const;

    private:
        const char** m_a;
    };

    virtual ~GestoreXml() = default;
    // Each returns false to stop the reading; the handler keeps its own reason.
    virtual bool inizio(std::string_view nome, const Attributi& attributi) = 0;
    virtual bool fine(std::string_view nome) = 0;
    // Text in UTF-8, line ends made "\n", handed over in pieces.
    virtual bool testo(std::string_view) { return true; }
};

namespace LettoreXml {

constexpr qsizetype kMassimoToken = qsizetype(1) << 20;
constexpr int kMassimaProfondita = 4096;
constexpr qsizetype kMassimaMemoria = qsizetype(32) << 20;

enum class Esito {
    Letto,       // the whole part, well-formed
    Fermato,     // the handler stopped it
    NonValido,   // not well-formed, a DTD, or the source failed
    TroppoGrande // past one of the bounds above
};

// Reads `sorgente` to its end into `gestore`. NonValido and TroppoGrande set *motivo: what is
// wrong with the part, in Italian, for the user.
Esito leggi(QIODevice& sorgente, GestoreXml& gestore, QString* motivo);

} // namespace LettoreXml
