#include "import/LettoreXml.h"

#include <QIODevice>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <expat.h>

const char* GestoreXml::Attributi::valore(std::string_view nome) const
{
    for (const char** a = m_a; a && *a; a += 2) {
        const char* separatore = std::strrchr(*a, '\x01');
        if (std::string_view(separatore ? separatore + 1 : *a) == nome)
            return a[1];
    }
    return nullptr;
}

namespace LettoreXml {

namespace {

// What libexpat puts between a namespace and a local name.
constexpr char kSeparatore = '\x01';
// Bytes handed to the parser at a time: a token cut by a piece's end is scanned again with the
// next piece, so a long token costs a few scans of itself, not one per small piece.
constexpr int kPezzo = 256 << 10;

std::string_view locale(const char* nome)
{
    const char* s = std::strrchr(nome, kSeparatore);
    return s ? s + 1 : nome;
}

// libexpat's allocations of the reading under way, counted against kMassimaMemoria. Its memory
// functions take no pointer of ours, so the count is per thread (one reading at a time on each).
struct Conto
{
    qsizetype usata = 0;
    bool superata = false;
};
thread_local Conto* t_conto = nullptr;

constexpr std::size_t kTesta = alignof(std::max_align_t); // room for the block's size, alignment kept

bool concedi(std::size_t in_piu)
{
    Conto* c = t_conto;
    if (c && (in_piu > std::size_t(kMassimaMemoria) || c->usata + qsizetype(in_piu) > kMassimaMemoria)) {
        c->superata = true;
        return false;
    }
    return true;
}

void* assegna(std::size_t n)
{
    if (!concedi(n))
        return nullptr;
    auto* p = static_cast<char*>(std::malloc(n + kTesta)); // NOLINT(cppcoreguidelines-no-malloc): expat's own hooks
    if (!p)
        return nullptr;
    std::memcpy(p, &n, sizeof n);
    if (t_conto)
        t_conto->usata += qsizetype(n);
    return p + kTesta;
}

void libera(void* q)
{
    if (!q)
        return;
    char* p = static_cast<char*>(q) - kTesta;
    std::size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    if (t_conto)
        t_conto->usata -= qsizetype(n);
    std::free(p); // NOLINT(cppcoreguidelines-no-malloc): expat's own hooks
}

void* riassegna(void* q, std::size_t n)
{
    if (!q)
        return assegna(n);
    char* p = static_cast<char*>(q) - kTesta;
    std::size_t prima = 0;
    std::memcpy(&prima, p, sizeof prima);
    if (n > prima && !concedi(n - prima))
        return nullptr;
    auto* r = static_cast<char*>(std::realloc(p, n + kTesta)); // NOLINT(cppcoreguidelines-no-malloc)
    if (!r)
        return nullptr;
    std::memcpy(r, &n, sizeof n);
    if (t_conto)
        t_conto->usata += qsizetype(n) - qsizetype(prima);
    return r + kTesta;
}

const XML_Memory_Handling_Suite kMemoria = {assegna, riassegna, libera};

struct Lettura
{
    enum Fine { Nessuna, DalGestore, Dtd, TroppoProfondo };

    XML_Parser parser = nullptr;
    GestoreXml* gestore = nullptr;
    int profondita = 0;
    Fine fine = Nessuna;

    // libexpat may still call a handler after it was asked to stop: those calls are let go.
    bool ferma(Fine f)
    {
        if (fine == Nessuna) {
            fine = f;
            XML_StopParser(parser, XML_FALSE);
        }
        return false;
    }
};

void XMLCALL inizio(void* dati, const XML_Char* nome, const XML_Char** attributi)
{
    auto* l = static_cast<Lettura*>(dati);
    if (l->fine != Lettura::Nessuna)
        return;
    if (++l->profondita > kMassimaProfondita)
        l->ferma(Lettura::TroppoProfondo);
    else if (!l->gestore->inizio(locale(nome), GestoreXml::Attributi(attributi)))
        l->ferma(Lettura::DalGestore);
}

void XMLCALL fine(void* dati, const XML_Char* nome)
{
    auto* l = static_cast<Lettura*>(dati);
    if (l->fine != Lettura::Nessuna)
        return;
    --l->profondita;
    if (!l->gestore->fine(locale(nome)))
        l->ferma(Lettura::DalGestore);
}

void XMLCALL testo(void* dati, const XML_Char* s, int n)
{
    auto* l = static_cast<Lettura*>(dati);
    if (l->fine == Lettura::Nessuna && !l->gestore->testo(std::string_view(s, std::size_t(n))))
        l->ferma(Lettura::DalGestore);
}

void XMLCALL dtd(void* dati, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Lettura*>(dati)->ferma(Lettura::Dtd);
}

// Sets the count for one reading and takes it away again, whatever way the reading ends.
class ContoAttivo
{
public:
    explicit ContoAttivo(Conto& c) : m_prima(t_conto) { t_conto = &c; }
    ~ContoAttivo() { t_conto = m_prima; }
    ContoAttivo(const ContoAttivo&) = delete;
    ContoAttivo& operator=(const ContoAttivo&) = delete;

private:
    Conto* m_prima;
};

} // namespace

Esito leggi(QIODevice& sorgente, GestoreXml& gestore, QString* motivo)
{
    Conto conto;
    ContoAttivo attivo(conto);
    Lettura l;
    l.gestore = &gestore;
    l.parser = XML_ParserCreate_MM(nullptr, &kMemoria, &kSeparatore);
    if (!l.parser) {
        *motivo = QStringLiteral("memoria insufficiente per leggere l'XML");
        return Esito::TroppoGrande;
    }
    struct Libera
    {
        XML_Parser p;
        ~Libera() { XML_ParserFree(p); }
    } libera{l.parser};
    XML_SetUserData(l.parser, &l);
    XML_SetElementHandler(l.parser, inizio, fine);
    XML_SetCharacterDataHandler(l.parser, testo);
    XML_SetStartDoctypeDeclHandler(l.parser, dtd);

    const auto troppoGrande = [&](const QString& m) {
        *motivo = m;
        return Esito::TroppoGrande;
    };
    qint64 dati = 0;
    for (;;) {
        void* buffer = XML_GetBuffer(l.parser, kPezzo);
        if (!buffer)
            return troppoGrande(
                QStringLiteral("la lettura dell'XML richiede più di %1 MiB").arg(kMassimaMemoria >> 20));
        const qint64 n = sorgente.read(static_cast<char*>(buffer), kPezzo);
        if (n < 0) {
            *motivo = sorgente.errorString();
            return Esito::NonValido;
        }
        const bool ultimo = n == 0;
        if (XML_ParseBuffer(l.parser, int(n), ultimo) != XML_STATUS_OK) {
            switch (l.fine) {
            case Lettura::DalGestore:
                return Esito::Fermato;
            case Lettura::TroppoProfondo:
                return troppoGrande(QStringLiteral("elementi XML annidati oltre %1 livelli").arg(kMassimaProfondita));
            case Lettura::Dtd:
                *motivo = QStringLiteral("contiene una dichiarazione <!DOCTYPE>, che nessun programma di fogli di "
                                         "calcolo scrive");
                return Esito::NonValido;
            case Lettura::Nessuna:
                break;
            }
            if (conto.superata)
                return troppoGrande(
                    QStringLiteral("la lettura dell'XML richiede più di %1 MiB").arg(kMassimaMemoria >> 20));
            *motivo = QStringLiteral("XML non valido alla riga %1, colonna %2 (%3)")
                          .arg(XML_GetCurrentLineNumber(l.parser))
                          .arg(XML_GetCurrentColumnNumber(l.parser) + 1)
                          .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(l.parser))));
            return Esito::NonValido;
        }
        if (ultimo)
            return Esito::Letto;
        dati += n;
        // What the parser holds back is the token it has not seen the end of yet.
        if (dati - XML_GetCurrentByteIndex(l.parser) > kMassimoToken)
            return troppoGrande(
                QStringLiteral("un tag, un commento o un'istruzione XML più lungo di %1 MiB").arg(kMassimoToken >> 20));
    }
}

} // namespace LettoreXml
