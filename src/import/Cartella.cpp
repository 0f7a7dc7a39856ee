#include "import/Cartella.h"

#include "core/ArchivioZip.h"
#include "core/VbConvert.h"
#include "import/LettoreXls.h"
#include "import/LettoreXml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- cells

namespace {
const QDate kEpoca(1899, 12, 30);
}

Cella Cella::daNumero(double v)
{
    Cella c;
    c.tipo = Tipo::Numero;
    c.numero = v;
    return c;
}

Cella Cella::daTesto(const QString& t)
{
    Cella c;
    // Blanks alone (what a cleared cell often keeps) are no value either.
    if (std::all_of(t.cbegin(), t.cend(), [](QChar ch) { return ch.isSpace(); }))
        return c;
    c.tipo = Tipo::Testo;
    c.testo = t;
    return c;
}

Cella Cella::daBooleano(bool b)
{
    Cella c;
    c.tipo = Tipo::Booleano;
    c.booleano = b;
    return c;
}

Cella Cella::daSerialeData(double serial)
{
    Cella c;
    c.tipo = Tipo::Data;
    c.numero = serial;
    return c;
}

Cella Cella::daSerialeFoglio(double serial, bool sistema1904)
{
    const bool soloOra = serial >= 0 && serial < 1 - 0.5 / 86400;
    return daSerialeData(sistema1904 && !soloOra ? serial + 1462 : serial);
}

QString Cella::comeTesto() const
{
    switch (tipo) {
    case Tipo::Vuota:
        return {};
    case Tipo::Testo:
        return testo;
    case Tipo::Numero:
        return Vb::cstr(numero);
    case Tipo::Booleano:
        return booleano ? QStringLiteral("Vero") : QStringLiteral("Falso");
    case Tipo::Data: {
        if (!std::isfinite(numero) || std::fabs(numero) > 3e6)
            return Vb::cstr(numero);
        double giorni = std::floor(numero);
        qint64 secondi = std::llround((numero - giorni) * 86400.0);
        if (secondi >= 86400) { // 23:59:59.6 is the next day's midnight
            giorni += 1;
            secondi = 0;
        }
        const QTime ora = QTime(0, 0).addSecs(int(secondi));
        // Day 0 is a time alone, as CStr writes it.
        if (giorni == 0)
            return Vb::formatTime(ora);
        QString s = Vb::formatDate(kEpoca.addDays(qint64(giorni)));
        if (secondi > 0)
            s += QLatin1Char(' ') + Vb::formatTime(ora);
        return s;
    }
    }
    return {};
}

// ---------------------------------------------------------------- reasons

QString Cartella::nonCartella()
{
    return QStringLiteral("il file non è una cartella di lavoro di Excel (.xls o .xlsx)");
}

QString Cartella::danneggiata(const QString& dettaglio)
{
    return QStringLiteral("la cartella di lavoro è danneggiata (%1)").arg(dettaglio);
}

QString Cartella::troppoGrande(const QString& dettaglio)
{
    return QStringLiteral("la cartella di lavoro supera i limiti ammessi (%1)").arg(dettaglio);
}

QString Cartella::lettereColonna(qint64 colonna)
{
    QString s;
    for (qint64 n = colonna + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + int((n - 1) % 26)));
    return s;
}

namespace {
QString cella(qint64 riga, qint64 colonna)
{
    return QStringLiteral("La cella della riga %1, colonna %2").arg(riga).arg(Cartella::lettereColonna(colonna));
}
} // namespace

QString Cartella::cellaConErrore(qint64 riga, qint64 colonna, const QString& errore)
{
    return cella(riga, colonna) +
           (errore.isEmpty() ? QStringLiteral(" contiene un errore") : QStringLiteral(" contiene l'errore ") + errore) +
           QStringLiteral(": correggerla e riprovare");
}

QString Cartella::cellaIllegibile(qint64 riga, qint64 colonna, const QString& perche)
{
    return cella(riga, colonna) + QStringLiteral(" non è leggibile (%1)").arg(perche);
}

QString Cartella::formulaSenzaRisultato(qint64 riga, qint64 colonna)
{
    return cella(riga, colonna) + QStringLiteral(" contiene una formula salvata senza il suo risultato: aprire il "
                                                 "file con il programma del foglio di calcolo, salvarlo e riprovare");
}

// ---------------------------------------------------------------- .xlsx

namespace {

constexpr qint64 kParteIntera = qint64(64) << 20;  // workbook, relationships, styles, shared strings
constexpr qint64 kParteFoglio = qint64(256) << 20; // a sheet, read as a stream
constexpr int kMassimiTestiCondivisi = 4000000;
constexpr int kMassimeRighe = 1048576;             // the format's own limit
constexpr int kMassimaColonna = 16383;             // column XFD
constexpr qint64 kMassimeCelle = qint64(32) << 20; // cells handed out, counted to each row's last value
// Bytes of UTF-8 past which a text is longer than a cell may be, whatever its letters.
constexpr std::size_t kMassimoUtf8Cella = std::size_t(3) * Cartella::kMassimoTestoCella;

QString daUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString attributo(const GestoreXml::Attributi& a, std::string_view nome)
{
    const char* v = a.valore(nome);
    return v ? QString::fromUtf8(v) : QString();
}

// Blanks around a value (XML's own: space, tab, line ends) are not part of it.
std::string_view senzaSpazi(std::string_view v)
{
    const auto spazio = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!v.empty() && spazio(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && spazio(v.back()))
        v.remove_suffix(1);
    return v;
}

// The number of a cell's value as the format writes it (decimal digits, a point, an exponent; a
// sign); none for anything else (a comma, "nan", "INF") and for what no double holds (1e999).
std::optional<double> numeroCella(std::string_view v)
{
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    std::size_t i = !v.empty() && v.front() == '-' ? 1 : 0;
    const auto cifre = [&] {
        const std::size_t da = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        return i - da;
    };
    std::size_t mantissa = cifre();
    if (i < v.size() && v[i] == '.') {
        ++i;
        mantissa += cifre();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        if (cifre() == 0)
            return std::nullopt;
    }
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (i != v.size() || r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// A value shown in a message as it is written, only short and on one line.
QString mostrato(std::string_view v)
{
    QString t = Vb::primeLettere(daUtf8(v), 40);
    for (QChar& c : t) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return t;
}

// The first `lettere` letters of UTF-8 text (a letter's bytes are never split).
std::string_view primeLettereUtf8(std::string_view t, int lettere)
{
    int n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && n++ == lettere)
            return t.substr(0, i);
    }
    return t;
}

// Column index (A = 0) of a reference such as "AB12"; false when it is not one (one to three
// letters, then a row number from 1 to 1048576). A column past XFD is given for the caller to refuse.
bool riferimento(std::string_view r, int& colonna)
{
    std::size_t i = 0;
    int c = 0;
    for (; i < r.size() && i < 4; ++i) {
        const char ch = r[i];
        const int l = ch >= 'A' && ch <= 'Z' ? ch - 'A' : ch >= 'a' && ch <= 'z' ? ch - 'a' : -1;
        if (l < 0)
            break;
        c = c * 26 + l + 1;
    }
    if (i == 0 || i > 3 || i == r.size() || r[i] == '0')
        return false;
    qint64 n = 0;
    for (std::size_t k = i; k < r.size(); ++k) {
        if (r[k] < '0' || r[k] > '9' || (n = n * 10 + (r[k] - '0')) > kMassimeRighe)
            return false;
    }
    colonna = c - 1;
    return true;
}

// A part name inside the package: absolute targets start at the root, relative ones at `base`.
QString risolvi(const QString& base, const QString& target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parti;
    if (!t.startsWith(QLatin1Char('/')))
        parti = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            (void)(parti.isEmpty() ? void() : parti.removeLast());
        else if (p != QLatin1String("."))
            parti << p;
    }
    return parti.join(QLatin1Char('/'));
}

QString cartellaDi(const QString& part)
{
    const int i = part.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : part.left(i);
}

bool formatoData(int id, const QHash<int, QString>& personalizzati)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    const auto it = personalizzati.find(id);
    if (it == personalizzati.end())
        return false;
    // Date letters outside quoted text, escapes and [colour] brackets.
    bool virgolette = false;
    bool parentesi = false;
    const QString& f = *it;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('"'))
            virgolette = !virgolette;
        else if (virgolette)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('['))
            parentesi = true;
        else if (c == QLatin1Char(']'))
            parentesi = false;
        else if (!parentesi && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

// A handler that may refuse the part with a reason of its own.
class GestoreParte : public GestoreXml
{
public:
    QString rifiuto;

protected:
    bool rifiuta(const QString& motivo)
    {
        rifiuto = motivo;
        return false;
    }
};

// The text of a string item (`si` of the shared strings, `is` of a cell): its `t` elements one
// after the other, those of rich-text runs (`r`) included, those of phonetic runs (`rPh`) left out.
// What lies between the elements is the writer's layout, not text (Gnumeric indents every `t`). A
// `t` keeps its text as written, blanks included: `xml:space="preserve"` asks for that, and
// Gnumeric writes runs such as "Tonno " without it.
class TestoStringa
{
public:
    void inizia()
    {
        m_testo.clear();
        m_t = m_fonetica = 0;
    }
    void inizio(std::string_view nome)
    {
        if (nome == "rPh")
            ++m_fonetica;
        else if (nome == "t")
            ++m_t;
    }
    void fine(std::string_view nome)
    {
        if (nome == "rPh")
            --m_fonetica;
        else if (nome == "t")
            --m_t;
    }
    // False once the text is longer than a cell may be.
    bool testo(std::string_view t)
    {
        if (m_t > 0 && m_fonetica == 0)
            m_testo.append(t);
        return m_testo.size() <= kMassimoUtf8Cella;
    }
    const std::string& valore() const { return m_testo; }

private:
    std::string m_testo;
    int m_t = 0;
    int m_fonetica = 0;
};

// True when a cell's text is longer than a cell may be.
bool troppoLungo(const QString& t)
{
    return t.size() > Cartella::kMassimoTestoCella;
}

class CartellaXlsx final : public Cartella
{
public:
    bool apri(const QString& path, QString* errore);
    QStringList fogli() const override { return m_nomi; }
    bool leggiFoglio(const QString& foglio, const RigaFoglio& riga, QString* errore, int* colonne) const override;

    // The shared strings (each cut to kLunghezzaTesto letters) one after the other in UTF-8, in
    // blocks of 1 MiB filled once: hundreds of thousands of texts take a few bytes over their
    // letters, and a table grown whole would need its size twice over while it grows.
    class TestiCondivisi
    {
    public:
        qsizetype quanti() const { return m_lunghezze.size(); }
        QString testo(qsizetype k) const
        {
            const quint32 i = m_inizi.at(k);
            return QString::fromUtf8(m_blocchi.at(qsizetype(i >> kBitBlocco)).constData() + (i & (kBlocco - 1)),
                                     m_lunghezze.at(k));
        }
        void aggiungi(std::string_view t)
        {
            if (m_blocchi.isEmpty() || m_blocchi.last().size() + qsizetype(t.size()) > kBlocco) {
                if (!m_blocchi.isEmpty())
                    m_blocchi.last().squeeze();
                m_blocchi << QByteArray();
                m_blocchi.last().reserve(kBlocco);
            }
            m_inizi << (quint32(m_blocchi.size() - 1) << kBitBlocco | quint32(m_blocchi.last().size()));
            m_lunghezze << quint16(t.size());
            m_blocchi.last().append(t.data(), qsizetype(t.size()));
        }
        // The table is whole: what was reserved and not filled goes back.
        void chiudi()
        {
            if (!m_blocchi.isEmpty())
                m_blocchi.last().squeeze();
            m_inizi.squeeze();
            m_lunghezze.squeeze();
        }

    private:
        static constexpr int kBitBlocco = 20;
        static constexpr quint32 kBlocco = 1u << kBitBlocco;
        static_assert(Cartella::kLunghezzaTesto * 4 < 65536, "a text's bytes fit its length");
        QList<QByteArray> m_blocchi;
        QVector<quint32> m_inizi;     // each text's block (the bits above kBitBlocco) and place in it
        QVector<quint16> m_lunghezze; // its bytes
    };
    // What the sheet reading needs of the workbook.
    const TestiCondivisi& testi() const { return m_testi; }
    bool stileData(int s) const { return s >= 0 && s < m_stiliData.size() && m_stiliData.at(s); }
    bool sistema1904() const { return m_1904; }
    // The workbook asks to be calculated again when opened: the results its formulas carry are
    // placeholders (XlsxWriter writes 0), not values.
    bool risultatiDaRicalcolare() const { return m_ricalcolo; }

private:
    // Reads `parte` (at most `limite` bytes) into `g`. False with *errore set when it is missing
    // (`guasto` says so when given), damaged, past a bound, or `g` refused it; true also when `g`
    // stopped it without a reason.
    bool leggiParte(const QString& parte, qint64 limite, GestoreParte& g, QString* errore,
                    GuastoZip* guasto = nullptr) const;
    QHash<QString, QString> relazioni(const QString& part, QString* errore) const;

    ArchivioZip m_zip;
    QStringList m_nomi;
    QStringList m_parti; // the sheet part of each name
    TestiCondivisi m_testi;
    QVector<bool> m_stiliData;
    bool m_1904 = false;
    bool m_ricalcolo = false;
};

bool CartellaXlsx::leggiParte(const QString& parte, qint64 limite, GestoreParte& g, QString* errore,
                              GuastoZip* guasto) const
{
    const auto f = m_zip.flusso(parte, limite, errore, guasto);
    if (!f)
        return false;
    QString motivo;
    const LettoreXml::Esito e = LettoreXml::leggi(*f, g, &motivo);
    if (e == LettoreXml::Esito::Fermato) {
        *errore = g.rifiuto;
        return g.rifiuto.isEmpty();
    }
    // Damage of the stream comes first: the XML reader only saw where the data stopped.
    if (f->guasto() != GuastoZip::Nessuno) {
        *errore = f->errorString();
        return false;
    }
    if (e == LettoreXml::Esito::NonValido) {
        *errore = Cartella::danneggiata(parte + QStringLiteral(": ") + motivo);
        return false;
    }
    if (e == LettoreXml::Esito::TroppoGrande) {
        *errore = Cartella::troppoGrande(parte + QStringLiteral(": ") + motivo);
        return false;
    }
    return true;
}

// Id -> "type|target part" of a part's relationships ("_rels/<name>.rels" beside it); empty when
// the part has none, and empty with *errore set when they are there but damaged or too large.
QHash<QString, QString> CartellaXlsx::relazioni(const QString& part, QString* errore) const
{
    class Relazioni final : public GestoreParte
    {
    public:
        Relazioni(const QString& rels, const QString& dir) : m_rels(rels), m_dir(dir) {}
        QHash<QString, QString> r;
        bool inizio(std::string_view nome, const Attributi& a) override
        {
            if (nome != "Relationship")
                return true;
            QString t = attributo(a, "Type");
            t = t.mid(t.lastIndexOf(QLatin1Char('/')) + 1);
            r.insert(attributo(a, "Id"), t + QLatin1Char('|') + risolvi(m_dir, attributo(a, "Target")));
            return r.size() <= ArchivioZip::kMassimoVoci ||
                   rifiuta(Cartella::troppoGrande(m_rels + QStringLiteral(": troppe relazioni")));
        }
        bool fine(std::string_view) override { return true; }

    private:
        const QString& m_rels;
        const QString& m_dir;
    };
    const QString dir = cartellaDi(part);
    const QString nome = part.mid(dir.isEmpty() ? 0 : dir.size() + 1);
    const QString rels = (dir.isEmpty() ? QString() : dir + QLatin1Char('/')) + QStringLiteral("_rels/") + nome +
                         QStringLiteral(".rels");
    Relazioni g(rels, dir);
    GuastoZip guasto = GuastoZip::Nessuno;
    if (!leggiParte(rels, kParteIntera, g, errore, &guasto)) {
        if (guasto == GuastoZip::Assente)
            errore->clear();
        return {};
    }
    return g.r;
}

// The workbook part: its sheets in tab order and its date system.
class Libro final : public GestoreParte
{
public:
    explicit Libro(const QHash<QString, QString>& rel) : m_rel(rel) {}
    QStringList nomi, parti;
    bool trovato = false;
    bool sistema1904 = false;
    bool ricalcolo = false;

    bool inizio(std::string_view nome, const Attributi& a) override
    {
        if (nome == "workbookPr") {
            sistema1904 = vero(a, "date1904");
        } else if (nome == "calcPr") {
            ricalcolo = vero(a, "fullCalcOnLoad");
        } else if (nome == "sheet") {
            trovato = true;
            const QString v = m_rel.value(attributo(a, "id"));
            if (v.startsWith(QLatin1String("worksheet|"))) { // chart sheets and the like hold no rows
                nomi << attributo(a, "name") + QLatin1Char('$');
                parti << v.section(QLatin1Char('|'), 1);
            }
        }
        return true;
    }
    bool fine(std::string_view) override { return true; }

private:
    static bool vero(const Attributi& a, std::string_view nome)
    {
        const QString v = attributo(a, nome).trimmed();
        return v == QLatin1String("1") || v == QLatin1String("true");
    }

    const QHash<QString, QString>& m_rel;
};

// The styles part: which cell formats show a date.
class Stili final : public GestoreParte
{
public:
    QVector<bool> data;

    bool inizio(std::string_view nome, const Attributi& a) override
    {
        if (nome == "numFmt") {
            if (m_formati.size() < 65536)
                m_formati.insert(attributo(a, "numFmtId").toInt(), attributo(a, "formatCode"));
        } else if (nome == "cellXfs") {
            m_inXfs = true;
        } else if (m_inXfs && nome == "xf" && data.size() < 65536) {
            data << formatoData(attributo(a, "numFmtId").toInt(), m_formati);
        }
        return true;
    }
    bool fine(std::string_view nome) override
    {
        if (nome == "cellXfs")
            m_inXfs = false;
        return true;
    }

private:
    QHash<int, QString> m_formati;
    bool m_inXfs = false;
};

// The shared-string part, into the workbook's table.
class Condivisi final : public GestoreParte
{
public:
    Condivisi(const QString& parte, CartellaXlsx::TestiCondivisi& testi) : m_parte(parte), m_testi(testi) {}

    bool inizio(std::string_view nome, const Attributi&) override
    {
        if (m_profondita > 0) {
            ++m_profondita;
            m_stringa.inizio(nome);
        } else if (nome == "si") {
            m_profondita = 1;
            m_stringa.inizia();
        }
        return true;
    }
    bool fine(std::string_view nome) override
    {
        if (m_profondita == 0)
            return true;
        if (--m_profondita > 0) {
            m_stringa.fine(nome);
            return true;
        }
        if (m_testi.quanti() >= kMassimiTestiCondivisi)
            return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": troppi testi")));
        const std::string& t = m_stringa.valore();
        if (t.size() > std::size_t(Cartella::kMassimoTestoCella) && troppoLungo(daUtf8(t)))
            return lungo();
        const std::string_view tenuto = primeLettereUtf8(t, Cartella::kLunghezzaTesto);
        m_testi.aggiungi(tenuto);
        return true;
    }
    bool testo(std::string_view t) override { return m_profondita == 0 || m_stringa.testo(t) || lungo(); }

private:
    bool lungo()
    {
        return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": testo di una cella troppo lungo")));
    }

    const QString& m_parte;
    CartellaXlsx::TestiCondivisi& m_testi;
    TestoStringa m_stringa;
    int m_profondita = 0; // inside an `si`: 1 for the `si` itself
};

// A sheet's rows, handed out as they end.
class Righe final : public GestoreParte
{
public:
    Righe(const CartellaXlsx& cartella, const QString& parte, const RigaFoglio& riga, int* colonne)
        : m_cartella(cartella), m_parte(parte), m_riga(riga), m_colonne(colonne)
    {
    }

    bool inizio(std::string_view nome, const Attributi& a) override
    {
        if (m_profondita > 0)
            return dentroCella(nome);
        if (nome == "row")
            return inizioRiga(a);
        if (m_inRiga && nome == "c")
            return inizioCella(a);
        return true;
    }
    bool fine(std::string_view nome) override
    {
        if (m_profondita > 0)
            return fineDentroCella(nome);
        if (m_inRiga && nome == "row")
            return fineRiga();
        return true;
    }
    bool testo(std::string_view t) override
    {
        if (m_inValore) {
            m_valore.append(t);
            return m_valore.size() <= kMassimoUtf8Cella || lungo();
        }
        if (m_inStringa)
            return m_stringa.testo(t) || lungo();
        return true;
    }

private:
    bool lungo()
    {
        return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": testo di una cella troppo lungo")));
    }

    bool inizioRiga(const Attributi& a)
    {
        const char* r = a.valore("r");
        qint64 numero = m_numero + 1;
        if (r) {
            const std::string_view v(r);
            bool ok = !v.empty() && v.size() <= 7 && v.front() != '0';
            numero = 0;
            for (char ch : v) {
                ok = ok && ch >= '0' && ch <= '9';
                numero = numero * 10 + (ch - '0');
            }
            if (!ok || numero > kMassimeRighe)
                return rifiuta(Cartella::danneggiata(
                    m_parte + QStringLiteral(": la riga \"%1\" dopo la riga %2 ha un numero non valido")
                                  .arg(mostrato(r), QString::number(m_numero))));
            if (numero <= m_numero)
                return rifiuta(Cartella::danneggiata(
                    m_parte + QStringLiteral(": la riga %1 viene dopo la riga %2").arg(numero).arg(m_numero)));
        } else if (numero > kMassimeRighe) {
            return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": troppe righe")));
        }
        m_numero = numero;
        m_celle.clear();
        m_ultimaPiena = -1;
        m_inRiga = true;
        return true;
    }

    bool inizioCella(const Attributi& a)
    {
        const char* r = a.valore("r");
        int colonna = int(m_celle.size());
        if (r && !riferimento(r, colonna))
            return rifiuta(QStringLiteral("La cella \"%1\" della riga %2 ha un riferimento non valido: la cartella "
                                          "di lavoro è danneggiata")
                               .arg(mostrato(r), QString::number(m_numero)));
        if (colonna > kMassimaColonna)
            return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": colonna oltre XFD")));
        m_colonna = colonna;
        const char* t = a.valore("t");
        m_tipo = t ? t : "";
        const char* s = a.valore("s");
        m_stile = s ? QByteArray(s).toInt() : 0;
        m_valore.clear();
        m_stringa.inizia();
        m_haValore = m_formula = m_inValore = m_inStringa = false;
        m_profondita = 1;
        return true;
    }

    bool dentroCella(std::string_view nome)
    {
        ++m_profondita;
        if (m_inValore || m_inStringa) {
            if (m_inStringa)
                m_stringa.inizio(nome);
        } else if (nome == "v") {
            m_valore.clear(); // the last `v` counts
            m_inValore = m_haValore = true;
            m_profonditaValore = m_profondita;
        } else if (nome == "is") {
            m_stringa.inizia();
            m_inStringa = m_haValore = true;
            m_profonditaValore = m_profondita;
        } else if (nome == "f") {
            m_formula = true;
        }
        return true;
    }

    bool fineDentroCella(std::string_view nome)
    {
        if (m_profondita == 1) {
            m_profondita = 0;
            return fineCella();
        }
        if ((m_inValore || m_inStringa) && m_profondita == m_profonditaValore)
            m_inValore = m_inStringa = false;
        else if (m_inStringa)
            m_stringa.fine(nome);
        --m_profondita;
        return true;
    }

    bool illeggibile(const QString& perche) { return rifiuta(Cartella::cellaIllegibile(m_numero, m_colonna, perche)); }

    bool fineCella()
    {
        Cella c;
        const std::string_view v = senzaSpazi(m_valore);
        // A formula's result is the value only when the writer calculated it: openpyxl leaves it
        // out or empty (an empty text result is a `str` cell).
        if (m_formula && (!m_haValore || m_cartella.risultatiDaRicalcolare() ||
                          (m_valore.empty() && m_tipo != "str" && m_tipo != "inlineStr")))
            return rifiuta(Cartella::formulaSenzaRisultato(m_numero, m_colonna));
        if (m_tipo == "e")
            return rifiuta(Cartella::cellaConErrore(m_numero, m_colonna, mostrato(v)));
        if (m_haValore) {
            if (m_tipo == "s") {
                const CartellaXlsx::TestiCondivisi& testi = m_cartella.testi();
                qint64 k = v.empty() || v.size() > 9 ? -1 : 0;
                for (char ch : v)
                    k = ch >= '0' && ch <= '9' && k >= 0 ? k * 10 + (ch - '0') : -1;
                if (k < 0 || k >= testi.quanti())
                    return rifiuta(Cartella::danneggiata(m_parte + QStringLiteral(": testo condiviso inesistente")));
                c = Cella::daTesto(testi.testo(k));
            } else if (m_tipo == "inlineStr" || m_tipo == "str") {
                const std::string& t = m_tipo == "str" ? m_valore : m_stringa.valore();
                const QString testo = daUtf8(t);
                if (troppoLungo(testo))
                    return lungo();
                c = Cella::daTesto(Vb::primeLettere(testo, Cartella::kLunghezzaTesto));
            } else if (m_tipo == "b") {
                if (v != "0" && v != "1" && v != "true" && v != "false")
                    return illeggibile(QStringLiteral("\"%1\" non è un valore logico").arg(mostrato(v)));
                c = Cella::daBooleano(v == "1" || v == "true");
            } else if (m_tipo == "d") {
                const QString t = daUtf8(v);
                const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
                const QTime ora = QTime::fromString(t, Qt::ISODate);
                if (dt.isValid())
                    c = Cella::daSerialeData(double(kEpoca.daysTo(dt.date())) +
                                             dt.time().msecsSinceStartOfDay() / 86400000.0);
                else if (ora.isValid())
                    c = Cella::daSerialeData(ora.msecsSinceStartOfDay() / 86400000.0);
                else
                    return illeggibile(QStringLiteral("\"%1\" non è una data").arg(mostrato(v)));
            } else if (!v.empty()) { // a number, whatever else the type says
                const std::optional<double> n = numeroCella(v);
                if (!n)
                    return illeggibile(QStringLiteral("\"%1\" non è un numero").arg(mostrato(v)));
                c = m_cartella.stileData(m_stile) ? Cella::daSerialeFoglio(*n, m_cartella.sistema1904())
                                                  : Cella::daNumero(*n);
            }
        }
        if (m_celle.size() <= m_colonna)
            m_celle.resize(m_colonna + 1);
        if (!c.vuota()) {
            m_celle[m_colonna] = std::move(c);
            m_ultimaPiena = std::max(m_ultimaPiena, m_colonna);
        }
        return true;
    }

    bool fineRiga()
    {
        m_inRiga = false;
        // A row without a value is neither the column names nor data, as in the .xls reader.
        if (m_ultimaPiena < 0)
            return true;
        m_celle.resize(m_ultimaPiena + 1);
        m_celleDate += m_celle.size();
        if (m_celleDate > kMassimeCelle)
            return rifiuta(Cartella::troppoGrande(m_parte + QStringLiteral(": troppe celle")));
        m_larghezza = std::max(m_larghezza, m_ultimaPiena + 1);
        if (m_colonne)
            *m_colonne = m_larghezza;
        if (m_intestazione) {
            m_intestazione = false;
            return true;
        }
        return m_riga(int(m_numero), m_celle);
    }

    const CartellaXlsx& m_cartella;
    const QString& m_parte;
    const RigaFoglio& m_riga;
    int* m_colonne;

    RigaCelle m_celle;
    qint64 m_numero = 0; // the sheet's number of the row being read, or of the last one
    bool m_inRiga = false;
    bool m_intestazione = true;
    int m_larghezza = 0;
    qint64 m_celleDate = 0;
    int m_ultimaPiena = -1; // the last cell of the row that holds a value

    // The cell being read; its buffers kept from cell to cell.
    int m_profondita = 0; // inside a `c`: 1 for the `c` itself
    int m_colonna = 0;
    std::string m_tipo;
    int m_stile = 0;
    std::string m_valore;
    TestoStringa m_stringa;
    bool m_haValore = false;
    bool m_formula = false;
    bool m_inValore = false;  // inside its `v`
    bool m_inStringa = false; // inside its `is`
    int m_profonditaValore = 0;
};

bool CartellaXlsx::apri(const QString& path, QString* errore)
{
    if (!m_zip.apri(path, errore))
        return false;
    // The workbook part, from the package relationships (absolute or relative target).
    QString wb;
    for (const QString& v : relazioni(QString(), errore)) {
        if (v.startsWith(QLatin1String("officeDocument|")))
            wb = v.section(QLatin1Char('|'), 1);
    }
    if (!errore->isEmpty())
        return false;
    if (wb.isEmpty())
        wb = QStringLiteral("xl/workbook.xml");
    const QHash<QString, QString> rel = relazioni(wb, errore);
    if (!errore->isEmpty())
        return false;
    {
        Libro libro(rel);
        GuastoZip g = GuastoZip::Nessuno;
        if (!leggiParte(wb, kParteIntera, libro, errore, &g)) {
            if (g == GuastoZip::Assente)
                *errore = Cartella::nonCartella();
            return false;
        }
        if (!libro.trovato) {
            *errore = Cartella::danneggiata(QStringLiteral("nessun foglio"));
            return false;
        }
        m_nomi = libro.nomi;
        m_parti = libro.parti;
        m_1904 = libro.sistema1904;
        m_ricalcolo = libro.ricalcolo;
    }
    QString parteStringhe, parteStili;
    for (const QString& v : rel) {
        if (v.startsWith(QLatin1String("sharedStrings|")))
            parteStringhe = v.section(QLatin1Char('|'), 1);
        else if (v.startsWith(QLatin1String("styles|")))
            parteStili = v.section(QLatin1Char('|'), 1);
    }
    if (!parteStringhe.isEmpty()) {
        Condivisi condivisi(parteStringhe, m_testi);
        if (!leggiParte(parteStringhe, kParteIntera, condivisi, errore))
            return false;
        m_testi.chiudi();
    }
    if (!parteStili.isEmpty()) {
        Stili stili;
        GuastoZip g = GuastoZip::Nessuno;
        if (!leggiParte(parteStili, kParteIntera, stili, errore, &g)) {
            if (g != GuastoZip::Assente)
                return false; // a missing style part only loses the date formats
            errore->clear();
        }
        m_stiliData = stili.data;
    }
    return true;
}

bool CartellaXlsx::leggiFoglio(const QString& foglio, const RigaFoglio& riga, QString* errore, int* colonne) const
{
    if (colonne)
        *colonne = 0;
    const int i = m_nomi.indexOf(foglio);
    if (i < 0) {
        *errore = QStringLiteral("foglio inesistente");
        return false;
    }
    Righe righe(*this, m_parti.at(i), riga, colonne);
    return leggiParte(m_parti.at(i), kParteFoglio, righe, errore);
}

// ---------------------------------------------------------------- .xls

// The sheets' names come from one run of the reader program, each sheet's rows from another.
class CartellaXls final : public Cartella
{
public:
    bool apri(const QString& path, QString* errore)
    {
        m_path = path;
        // The run for the names gives no rows.
        class Nomi final : public DestinatarioXls
        {
        public:
            explicit Nomi(QStringList& nomi) : m_nomi(nomi) {}
            void foglio(const QString& nome) override { m_nomi << nome + QLatin1Char('$'); }
            bool riga(quint32, const RigaCelle&) override { return true; }

        private:
            QStringList& m_nomi;
        };
        Nomi nomi(m_nomi);
        ProtocolloXls p(nomi);
        return LettoreXls::esegui(path, -1, p, errore);
    }
    QStringList fogli() const override { return m_nomi; }
    bool leggiFoglio(const QString& foglio, const RigaFoglio& riga, QString* errore, int* colonne) const override
    {
        if (colonne)
            *colonne = 0;
        const int i = m_nomi.indexOf(foglio);
        if (i < 0) {
            *errore = QStringLiteral("foglio inesistente");
            return false;
        }
        // The run for one sheet gives its rows; the first is the header.
        class Righe final : public DestinatarioXls
        {
        public:
            Righe(const RigaFoglio& riga, int* colonne) : m_riga(riga), m_colonne(colonne) {}
            void foglio(const QString&) override {}
            bool riga(quint32 indice, const RigaCelle& celle) override
            {
                m_larghezza = std::max(m_larghezza, int(celle.size()));
                if (m_colonne)
                    *m_colonne = m_larghezza;
                if (m_intestazione) {
                    m_intestazione = false;
                    return true;
                }
                return m_riga(int(indice) + 1, celle);
            }

        private:
            const RigaFoglio& m_riga;
            int* m_colonne;
            int m_larghezza = 0;
            bool m_intestazione = true;
        };
        Righe righe(riga, colonne);
        ProtocolloXls p(righe);
        return LettoreXls::esegui(m_path, i, p, errore);
    }

private:
    QString m_path;
    QStringList m_nomi;
};

} // namespace

std::unique_ptr<Cartella> apriCartellaXlsx(const QString& path, QString* errore)
{
    errore->clear();
    auto c = std::make_unique<CartellaXlsx>();
    if (!c->apri(path, errore)) {
        if (errore->isEmpty())
            *errore = Cartella::danneggiata(QStringLiteral("struttura non valida"));
        return nullptr;
    }
    return c;
}

std::unique_ptr<Cartella> apriCartellaXls(const QString& path, QString* errore)
{
    errore->clear();
    if (QFileInfo(path).size() > LettoreXls::kMassimoFile) {
        *errore = Cartella::troppoGrande(QStringLiteral("file .xls troppo grande"));
        return nullptr;
    }
    auto c = std::make_unique<CartellaXls>();
    if (!c->apri(path, errore))
        return nullptr;
    return c;
}

std::unique_ptr<Cartella> apriCartella(const QString& path, QString* errore)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *errore = QStringLiteral("il file non è leggibile (%1)").arg(f.errorString());
        return nullptr;
    }
    const QByteArray firma = f.read(8);
    f.close();
    if (firma.startsWith("PK\x03\x04"))
        return apriCartellaXlsx(path, errore);
    if (firma == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return apriCartellaXls(path, errore);
    *errore = Cartella::nonCartella();
    return nullptr;
}
