/*
 * Rebuilds the staging table MagazzinoPerQuidar from the article archive and writes the PLU
 * command file from it. PreparaTabxInvio first reads the articles, each article's first promotion
 * and the extra barcodes into memory. Then, in one transaction, it empties the table and inserts
 * one numbered row per article with a barcode, plus one row per extra barcode, through a single
 * prepared statement. ScriviFilePLU reads the table back, turns each row into a slash-separated
 * record and sorts the records by barcode the way SQLite's text order would. It then writes them
 * with CRLF endings, so the file shows whatever the table held when it was called.
 */
#include "reglink/PluStaging.h"

#include "core/AppState.h"
#include "core/Articoli.h"
#include "core/Contesto.h"
#include "core/Database.h"
#include "core/ErrorLog.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/VbConvert.h"
#include "core/Wait.h"
#include "core/store/Invio.h"
#include "core/store/Istruzione.h"
#include "core/store/Reparti.h"
#include "reglink/Frame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

namespace PluStaging {

namespace {

// Module name given to ScriviErrore for every error logged from this file.
const QString kModulo = QStringLiteral("FUNZIONIQuidar");

QDate dataOfferta(const QString& s)
{
    // The first 10 characters are tried as an ISO date, so a stored date with a time part still
    // parses; anything else goes to the general parser.
    const QDate iso = Vb::fromIso(s.left(10));
    return iso.isValid() ? iso : Vb::parseDate(s);
}

bool offertaValida(const Articoli::OffertaInvio& o, const QDate& oggi)
{
    // An end that does not parse makes the promotion invalid, so the article's own cost is sent;
    // both ends are inclusive.
    const QDate dal = dataOfferta(o.dal);
    const QDate al = dataOfferta(o.al);
    return dal.isValid() && al.isValid() && dal <= oggi && oggi <= al;
}

// Staged rows go in through one statement prepared on the connection's own handle, bound and
// run per row: Qt's binding of the values cost more than SQLite's insert.
class Inserimento
{
public:
    QString errore;

    // Must succeed before any aggiungi; on failure the statement's error text is kept for fallita.
    bool prepara()
    {
        if (m_ins.prepara(QStringLiteral("INSERT INTO MagazzinoPerQuidar (Ordinale, Descrizione, BarCode, Quantita, "
                                         "Prezzo, RepartoAss, CodArtMagazzino, UM, Modificato) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return true;
        errore = m_ins.errore().text();
        return false;
    }

    bool aggiungi(const RigaStaging& r)
    {
        // Positions follow the column list of the INSERT; every call rebinds all nine values on
        // the same statement.
        m_ins.lega(0, r.ordinale);
        m_ins.lega(1, r.descrizione);
        m_ins.lega(2, r.barCode);
        m_ins.lega(3, r.quantita);
        m_ins.lega(4, r.prezzo);
        m_ins.lega(5, r.repartoAss);
        m_ins.lega(6, r.codArtMagazzino);
        m_ins.lega(7, r.um);
        m_ins.lega(8, r.modificato ? 1 : 0);
        if (m_ins.esegui())
            return true;
        errore = m_ins.errore().text();
        return false;
    }

private:
    Db::Istruzione m_ins;
};

// Every error from the preparation is logged under PreparaTabxInvio, whichever helper found it.
void logErrore(VbErr e, const QString& dettaglio)
{
    ScriviErrore(kModulo, QStringLiteral("PreparaTabxInvio"), e, dettaglio);
}

// A database failure, logged; another program holding the database is told apart (it passes).
EsitoPreparazione fallita(const QString& errore)
{
    logErrore(VbErr::DatabaseError, errore);
    return Db::inUso(errore) ? EsitoPreparazione::ArchivioInUso : EsitoPreparazione::Errore;
}

} // namespace

QString PulisciDescrizione(const QString& descrizione)
{
    // One pass: removals, "+" as MORE, "-" as LESS, "," as "."; built on the stack, since only
    // the trimmed first 20 characters become the result.
    QVarLengthArray<char16_t, 256> d;
    // TestoPerCassa runs first, so the removals and spellings below act on its output.
    for (const QChar c : RegLink::TestoPerCassa(descrizione)) {
        switch (c.unicode()) {
        case '/':
        case '\'':
        case '$':
        case '%':
        case '*':
        case '#':
        case '^':
        case 0x00B0:
            break;
        case '+':
            d.append(u"MORE", 4);
            break;
        case '-':
            d.append(u"LESS", 4);
            break;
        case ',':
            d.append(u'.');
            break;
        default:
            d.append(c.unicode());
        }
    }
    QStringView v = QStringView(d.constData(), d.size()).trimmed();
    // Trimmed again after the cut: "ABCDEFGHIJKLMNOPQRS TU" is cut to "ABCDEFGHIJKLMNOPQRS " and
    // ends as 19 characters with no trailing space.
    if (v.size() > 20)
        v = v.left(20).trimmed();
    return v.toString();
}

QString BarCodeDaInviare(const QString& barCode)
{
    return Articoli::codiceInCassa(barCode);
}

QString FormattaQuantita(const QVariant& quantita)
{
    double q = quantita.isNull() ? 0 : quantita.toDouble();
    // Written as !(q > 0) so that a NaN also becomes 900, as do Null, zero and negatives.
    if (!(q > 0))
        q = 900;
    QString s = Vb::fixedPoint(q, 3);
    // "#####.000" writes no zero before the point.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    return s;
}

QString FormattaPrezzo(const QVariant& prezzo)
{
    return Vb::fixedPoint(prezzo.isNull() ? 0.0 : prezzo.toDouble(), 2);
}

Letto<int> CodiceRepartoDaDescrizione(const QString& descrizione)
{
    const Letto<int> cod = Articoli::codiceRepartoPerDescrizione(descrizione);
    // A failed query is passed on unchanged; only a successful lookup that found nothing becomes
    // department 1.
    if (!cod.ok)
        return cod;
    return Letto<int>::trovato(cod.valore.value_or(1));
}

namespace {

// Appends one file record to s. Changed rows start "A/" and carry no number. Example, full mode
// without flagPiruNEX: number 51, barcode "8001", description "PANE", department "1", price
// "1.20", quantity "900.000" give "P/51/8001/PANE/1/0/1.20/150.00/900.000/00010000/".
void aggiungiRecord(QString& s, const RigaStaging& r, bool flagPiruNEX)
{
    if (r.modificato) {
        s += QLatin1String("A/");
    } else {
        s += QLatin1String("P/");
        s += QString::number(r.ordinale);
        s += QLatin1Char('/');
    }
    s += r.barCode;
    s += QLatin1Char('/');
    s += r.descrizione;
    s += QLatin1Char('/');
    s += r.repartoAss;
    s += QLatin1String("/0/");
    s += r.prezzo;
    s += QLatin1String("/150.00/");
    s += r.quantita;
    if (!flagPiruNEX)
        s += QLatin1String("/00010000/");
    else if (r.modificato)
        s += QLatin1String("/10110000/0.00/0////");
    else
        s += QLatin1String("/10110000/0.00/0/");
}

} // namespace

EsitoPreparazione PreparaTabxInvio(bool soloModificati, PannelloTrasferimento& p, const QDate& oggi)
{
    // Everything is read first: no cursor stays open while the staging table is written.
    const Letto<std::vector<Articoli::ArticoloInvio>> letti = Articoli::articoliDaInviare(soloModificati);
    // A failed read returns before the transaction opens, so the staging table is untouched.
    if (!letti.ok) {
        return fallita(letti.errore);
    }
    const std::vector<Articoli::ArticoloInvio>& articoli = *letti.valore;
    // An empty selection returns Vuota here, before the table is emptied.
    if (articoli.empty())
        return EsitoPreparazione::Vuota;

    // The first promotion row of each article, and the extra barcodes in barcode order.
    const Letto<QHash<qint64, Articoli::OffertaInvio>> primeOfferte = Articoli::primeOfferte();
    if (!primeOfferte.ok) {
        return fallita(primeOfferte.errore);
    }
    const Letto<QHash<qint64, QStringList>> extra = Articoli::barCodeUlterioriDaInviare();
    if (!extra.ok) {
        return fallita(extra.errore);
    }
    const QHash<qint64, Articoli::OffertaInvio>& offerte = *primeOfferte.valore;
    const QHash<qint64, QStringList>& ulteriori = *extra.valore;

    // In full-archive mode the numbers go to the register's PLU field: they must fit before
    // anything is touched. Changed articles are sent by barcode and their numbers stay here.
    qint64 righe = 0;
    // Counts rows exactly as the insert loop makes them: articles with an empty barcode add
    // nothing, the others 1 plus their extra barcodes. For example, one article with no extras,
    // one with 2 and one without a barcode give 4.
    for (const Articoli::ArticoloInvio& a : articoli)
        if (!a.barCode.isEmpty())
            righe += 1 + ulteriori.value(a.cod).size();
    if (!soloModificati && righe > kMaxRighe) {
        const QString msg =
            QStringLiteral("TROPPI PLU DA INVIARE (%1)!!! - IL MASSIMO PER UN INVIO E' %2").arg(righe).arg(kMaxRighe);
        logErrore(VbErr::Overflow, msg);
        Contesto::interazione().ask(msg, Interaction::Ok, Interaction::Icon::Critical);
        return EsitoPreparazione::TroppeRighe;
    }

    Attesa(1500, InputUtente::Trattenuto);
    // The transaction's error text is read at once, so a failed start reaches fallita with its
    // reason; an early return below leaves commit uncalled.
    Db::Transaction tr;
    QString errore = tr.errore();
    if (!tr.ok() || !Db::exec(QStringLiteral("DELETE FROM MagazzinoPerQuidar"), {}, &errore)) {
        return fallita(errore);
    }
    Inserimento ins;
    if (!ins.prepara()) {
        return fallita(ins.errore);
    }
    auto inserisci = [&ins](const RigaStaging& r) { return ins.aggiungi(r); };

    QHash<QString, QString> reparti; // Genere -> department sent, worked out once each
    const QString prefisso = Pannello::testoTab(p) + QStringLiteral(" - N. Plu: ");
    QElapsedTimer avanzamento;
    avanzamento.start();
    // The number also advances for each extra barcode, so it is the next PLU number to be given
    // out.
    int numero = kPrimoOrdinale;
    int fatti = 0;
    for (const Articoli::ArticoloInvio& a : articoli) {
        // The panel is updated on the first article and then at most once every 100 ms, showing
        // the number about to be used; the events let the panel repaint.
        if (fatti == 0 || avanzamento.elapsed() >= 100) {
            Pannello::setTestoTab(p, prefisso + QString::number(numero));
            LasciaScorrereEventi(InputUtente::Trattenuto);
            avanzamento.restart();
        }
        ++fatti;
        // An article without a barcode gets no row and uses no number, though it still counts for
        // the progress test.
        if (a.barCode.isEmpty())
            continue;

        RigaStaging r;
        // The mark comes from the mode, not from the article: a changed-articles run marks every
        // row.
        r.modificato = soloModificati;
        r.ordinale = numero;
        // A Null description is logged and the row is still staged with an empty description.
        if (a.descrizioneNulla)
            logErrore(VbErr::InvalidUseOfNull, QStringLiteral("Descrizione, articolo %1").arg(a.cod));
        else
            r.descrizione = PulisciDescrizione(a.descrizione);
        r.codArtMagazzino = QString::number(a.cod);
        r.um = a.unita.isEmpty() ? QStringLiteral("Pz") : a.unita;
        r.barCode = BarCodeDaInviare(a.barCode);
        r.quantita = FormattaQuantita(a.quantita);

        double prezzo = a.costo;
        // The price is the cost unless the article's first promotion covers oggi.
        const auto off = offerte.constFind(a.cod);
        if (off != offerte.constEnd() && offertaValida(*off, oggi))
            prezzo = off->prezzo;
        r.prezzo = FormattaPrezzo(prezzo);

        // A Null Genere is logged and sent as department 1; it is not cached.
        if (a.genereNullo) {
            logErrore(VbErr::InvalidUseOfNull, QStringLiteral("Genere, articolo %1").arg(a.cod));
            r.repartoAss = QStringLiteral("1");
        } else {
            const QString& genere = a.genere;
            auto it = reparti.constFind(genere);
            if (it == reparti.constEnd()) {
                QString rep;
                // A numeric Genere is sent as written, trimmed and with a point: " 3,0" becomes
                // "3.0". Any other value is looked up by description, and a failed lookup aborts
                // the whole preparation.
                if (Vb::isNumeric(genere)) {
                    rep = genere.trimmed();
                    rep.replace(QLatin1Char(','), QLatin1Char('.'));
                } else {
                    const Letto<int> cod = CodiceRepartoDaDescrizione(genere);
                    if (!cod.ok) {
                        return fallita(cod.errore);
                    }
                    rep = QString::number(*cod.valore);
                }
                // Both kinds of result are cached, so each distinct Genere is worked out once per
                // run.
                it = reparti.insert(genere, rep);
            }
            r.repartoAss = *it;
        }

        if (!inserisci(r)) {
            return fallita(ins.errore);
        }
        // Each extra barcode is a copy of the article's row with the next number: an article at 51
        // with 2 extras stages 51, 52 and 53, and the next article gets 54.
        for (const QString& extra : ulteriori.value(a.cod)) {
            RigaStaging e = r;
            e.ordinale = ++numero;
            e.barCode = extra;
            if (!inserisci(e)) {
                return fallita(ins.errore);
            }
        }
        ++numero;
    }
    // Nothing staged is kept unless the commit succeeds.
    if (!tr.commit()) {
        return fallita(tr.errore());
    }
    return EsitoPreparazione::Preparata;
}

QString percorsoFilePLU(const QString& suffisso)
{
    return Paths::inProgramFolder(QStringLiteral("FilePLU") + suffisso + QStringLiteral(".txt"));
}

namespace {

// One staged row as the file writer reads it back: its barcode, for the order, and its record.
struct RigaLetta
{
    // Null and empty barcodes both read as an empty string here; barCodeNullo keeps them apart for
    // the order.
    QString barCode;
    bool barCodeNullo = false;
    // The finished file line, built once at read time so sorting only moves indices.
    QString record;
};

// SQLite's text order (UTF-8 bytes, that is code points) on UTF-16 text: surrogates go above
// the rest of the basic plane.
inline char16_t chiaveCodePoint(char16_t u)
{
    // Surrogates (0xD800–0xDFFF) move to 0xF800–0xFFFF and 0xE000–0xFFFF move down to
    // 0xD800–0xF7FF. A character outside the basic plane then sorts after U+E000, as its UTF-8
    // bytes do.
    if (u >= 0xD800 && u <= 0xDFFF)
        return char16_t(u + 0x2000);
    if (u >= 0xE000)
        return char16_t(u - 0x800);
    return u;
}

bool primaDi(const RigaLetta& a, const RigaLetta& b)
{
    if (a.barCodeNullo != b.barCodeNullo)
        return a.barCodeNullo; // Null first, as ORDER BY puts it
    const QString& x = a.barCode;
    const QString& y = b.barCode;
    // Compares up to the shorter length; on an equal prefix the shorter barcode comes first, so
    // "80" sorts before "800".
    const qsizetype n = std::min(x.size(), y.size());
    const char16_t* px = reinterpret_cast<const char16_t*>(x.constData());
    const char16_t* py = reinterpret_cast<const char16_t*>(y.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (px[i] != py[i])
            return chiaveCodePoint(px[i]) < chiaveCodePoint(py[i]);
    }
    return x.size() < y.size();
}

// The staged rows' records in ascending BarCode order, ties in table order: read in table order
// and sorted here, which costs less than SQLite's sort of the whole table. A binary barcode
// (never staged by us) has an order of its own: then SQLite sorts.
bool leggiStaging(bool flagPiruNEX, std::vector<RigaLetta>& righe, std::vector<quint32>& ordine, QString& errore)
{
    // Round 0 reads in rowid order and sorts here. Round 1 runs only when round 0 met a binary
    // barcode, and then asks SQLite for the order.
    for (int giro = 0; giro < 2; ++giro) {
        const bool ordinaQui = giro == 0;
        // Round 0 may have stopped with some rows already read; they are discarded.
        righe.clear();
        // The connection's own statement: Qt's handing over of each value cost more than the read.
        Db::Istruzione q;
        if (!q.prepara(ordinaQui ? QStringLiteral("SELECT Ordinale, Descrizione, BarCode, Quantita, Prezzo, "
                                                  "RepartoAss, Modificato FROM MagazzinoPerQuidar ORDER BY rowid")
                                 : QStringLiteral("SELECT Ordinale, Descrizione, BarCode, Quantita, Prezzo, "
                                                  "RepartoAss, Modificato FROM MagazzinoPerQuidar "
                                                  "ORDER BY BarCode ASC, rowid ASC"))) {
            errore = q.errore().text();
            return false;
        }
        bool binario = false;
        RigaStaging r;
        Db::Istruzione::Passo passo;
        while ((passo = q.passo()) == Db::Istruzione::Passo::Riga) {
            const QVariant bc = q.valore(2);
            if (ordinaQui && bc.metaType().id() == QMetaType::QByteArray) {
                binario = true;
                // The statement is reset before it is dropped, and the rows read so far are thrown
                // away by the next round.
                q.azzera();
                break;
            }
            r.ordinale = q.valore(0).toInt();
            // The table's text is cleaned again because '/' separates the record's fields: '/' and
            // '\'' are removed, commas become points and the text is cut to 20 characters.
            QString d = q.testo(1);
            d.remove(QLatin1Char('/'));
            d.remove(QLatin1Char('\''));
            d.replace(QLatin1Char(','), QLatin1Char('.'));
            if (d.size() > 20)
                d.truncate(20);
            r.descrizione = std::move(d);
            r.barCode = bc.toString();
            r.quantita = q.testo(3);
            r.prezzo = q.testo(4);
            r.repartoAss = q.testo(5);
            r.modificato = Db::isTrue(q.valore(6));
            RigaLetta l;
            l.barCodeNullo = bc.isNull();
            l.barCode = r.barCode;
            l.record.reserve(96);
            aggiungiRecord(l.record, r, flagPiruNEX);
            // TestoPerCassa is applied to the whole finished record, after the fields are joined.
            l.record = RegLink::TestoPerCassa(l.record);
            righe.push_back(std::move(l));
        }
        // A read that stopped halfway would send some of the articles as if they were all.
        if (passo == Db::Istruzione::Passo::Errore) {
            errore = q.errore().text();
            return false;
        }
        if (binario)
            continue;
        // Starts as the identity; in round 1 the rows already arrive in order, so it stays that
        // way.
        ordine.resize(righe.size());
        for (size_t i = 0; i < ordine.size(); ++i)
            ordine[i] = quint32(i);
        if (ordinaQui) {
            const auto prima = [&righe](quint32 a, quint32 b) { return primaDi(righe[a], righe[b]); };
            // The check skips the sort for a table already in barcode order; stable_sort keeps
            // rowid order among equal barcodes.
            if (!std::is_sorted(ordine.begin(), ordine.end(), prima))
                std::stable_sort(ordine.begin(), ordine.end(), prima);
        }
        return true;
    }
    return true;
}

bool soloAscii(const QString& s)
{
    // ORs every UTF-16 unit, so the result stays below 0x80 only if each unit does; an empty
    // string counts as ASCII.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = p + s.size();
    char16_t o = 0;
    for (; p != end; ++p)
        o |= *p;
    return o < 0x80;
}

} // namespace

EsitoFile ScriviFilePLU(const QString& suffisso, PannelloTrasferimento& p)
{
    const QString path = percorsoFilePLU(suffisso);
    // A link at the file's place is refused before anything is deleted or written.
    if (TextFile::eCollegamento(path)) {
        ScriviErrore(kModulo, QStringLiteral("ScriviFilePLU"), TextFile::rifiutoCollegamento(path));
        return EsitoFile::Errore;
    }
    // The old file goes first, so an empty table or a failed read leaves no file behind.
    if (QFile::exists(path) && !QFile::remove(path)) {
        ScriviErrore(kModulo, QStringLiteral("ScriviFilePLU"), VbErr::PermissionDenied, path);
        return EsitoFile::Errore;
    }
    std::vector<RigaLetta> righe;
    std::vector<quint32> ordine;
    righe.reserve(4096);
    QString errore;
    // flagPiruNEX is read when the file is written, not when the table was staged.
    if (!leggiStaging(app().flagPiruNEX, righe, ordine, errore)) {
        ScriviErrore(kModulo, QStringLiteral("ScriviFilePLU"), VbErr::DatabaseError, errore);
        return EsitoFile::Errore;
    }
    if (righe.empty()) {
        Pannello::avviso(p, QStringLiteral("Nessun Articolo da inviare!!!"));
        return EsitoFile::Vuoto;
    }
    // Exact size: each record plus 2 for its CRLF.
    qsizetype lunghezza = 0;
    for (const RigaLetta& l : righe)
        lunghezza += l.record.size() + 2;
    QString testo;
    testo.reserve(lunghezza);
    // Records go out in the sorted index order, not in read order.
    for (const quint32 i : ordine) {
        testo += righe[i].record;
        testo += QLatin1String("\r\n");
    }
    Pannello::setRecTot(p, QString::number(righe.size()));
    // Windows-1252 is ASCII below 0x80: the usual file needs no code-page conversion.
    const QByteArray bytes = soloAscii(testo) ? testo.toLatin1() : TextFile::encode(testo);
    // On failure motivo carries the reason that is logged.
    if (Esito motivo; !TextFile::writeAtomically(path, bytes, &motivo)) {
        ScriviErrore(kModulo, QStringLiteral("ScriviFilePLU"), motivo);
        return EsitoFile::Errore;
    }
    return EsitoFile::Scritto;
}

} // namespace PluStaging
