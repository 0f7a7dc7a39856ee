// The article list over a shop archive of 100,000 articles: the whole-archive load, the
// description-prefix search and the barcode search, each against the bare SQLite work it needs
// (a COUNT(*) and the first 1000 rows through the C API, read only). The whole-archive load runs in
// alternated pairs with its bare work, its median ratio at most 3; each search under 50 ms, its
// ratio printed. Every load must list the rows SQLite gives for its query, in its order (deleted
// articles left out), with their count. A goal missed or a wrong list ends the run with a non-zero
// exit.
#include "Misura.h"
#include "Riuscito.h"
#include "archive/ArticleSearch.h"
#include "archive/ui/ListaReport.h"
#include "core/Database.h"
#include "core/Paths.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// Rows written into Magazzino, with codes 1 to kArticoli; main searches the barcode at index
// kArticoli / 2, which belongs to the article with code 50,001.
constexpr int kArticoli = 100000;
// The timed runs behind each median in mediana, each preceded by one untimed run.
constexpr int kGiri = 25;
// The number of alternated pairs of whole-archive loads: the program's load, then the bare work.
constexpr int kCoppie = 25;

// A description is one product, one brand and one format joined by spaces, so there are at most 30
// × 24 × 11 = 7,920 distinct descriptions across 100,000 rows; equal descriptions are common,
// which the order check has to tolerate.
const char* kProdotti[] = {"Biscotti",   "Cioccolato",   "Pasta",       "Riso",      "Caffè",        "Tè verde",
                           "Shampoo",    "Bagnoschiuma", "Dentifricio", "Detersivo", "Ammorbidente", "Carta igienica",
                           "Tovaglioli", "Quaderno",     "Penna",       "Matita",    "Pile",         "Lampadina",
                           "Olio",       "Aceto",        "Sale",        "Zucchero",  "Farina",       "Latte",
                           "Yogurt",     "Succo",        "Acqua",       "Birra",     "Vino",         "Crackers"};
const char* kMarche[] = {"Mulino",   "Dolce Casa", "Barilla",  "Scotti",    "Lavazza",   "L'Oreal",
                         "Nivea",    "Colgate",    "Dash",     "Coccolino", "Regina",    "Pigna",
                         "Bic",      "Staedtler",  "Duracell", "Philips",   "Carapelli", "Ponti",
                         "Italkali", "Eridania",   "Caputo",   "Granarolo", "Müller",    "Yoga"};
const char* kFormati[] = {"250g", "500g", "1kg", "1L", "75cl", "33cl", "x4", "x10", "200ml", "conf. 3", "blister"};
// The empty entry gives about one article in six an empty supplier.
const char* kFornitori[] = {"Rossi Distribuzione", "Bianchi & C.", "Cash Verdi", "Gruppo Sud", "L'Ingrosso Srl", ""};
const char* kUnita[] = {"Pz", "Kg", "Lt", "Cf"};

// Twelve digits ("80" and ten random ones) weighted 1, 3, 1, 3… from the left, then a check digit
// that brings the sum to a multiple of ten: a sum of 57 gives (10 − 7) % 10 = 3, and a sum of 60
// gives 0 thanks to the outer % 10.
QString ean13(QRandomGenerator& rnd)
{
    QString s = QStringLiteral("80");
    for (int i = 0; i < 10; ++i)
        s += QChar('0' + int(rnd.bounded(10)));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (s.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    s += QChar('0' + (10 - sum % 10) % 10);
    return s;
}

QStringList creaArchivio()
{
    // A fixed seed, so every run builds the same archive and the same barcode list.
    QRandomGenerator rnd(20240501);
    QStringList barcode;
    barcode.reserve(kArticoli);
    // All 100,000 inserts go into one transaction, committed only after the loop.
    Db::Transaction t;
    QSqlQuery q(Db::dbNegozio());
    q.prepare(QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, Genere, \"Quantità\", Minimo, "
                             "UnitaMisura, Costo, Fornitore, Taglia, Colore, TipoMateriale, BarCode, Costo2, "
                             "CodProdottoFornitore, CodPV, Modificato, Eliminato, TipoVariazione) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // 22 appears three times, so three draws in five give that rate.
    static const int iva[] = {4, 10, 22, 22, 22};
    for (int i = 1; i <= kArticoli; ++i) {
        const QString descr = QString::fromUtf8(kProdotti[rnd.bounded(int(std::size(kProdotti)))]) + QLatin1Char(' ') +
                              QString::fromUtf8(kMarche[rnd.bounded(int(std::size(kMarche)))]) + QLatin1Char(' ') +
                              QString::fromUtf8(kFormati[rnd.bounded(int(std::size(kFormati)))]);
        const QString bc = ean13(rnd);
        barcode << bc;
        // bounded(50, 5000) gives 50 to 4999, so purchase prices run from 0.50 to 49.99.
        const double acquisto = double(rnd.bounded(50, 5000)) / 100.0;
        const int aliquota = iva[rnd.bounded(5)];
        // The purchase price is raised by the rate and by a markup of 1.10 to 1.89, then rounded
        // to cents: 10.00 at 22 with a markup of 1.50 gives 12.20 × 1.5 = 18.30.
        const double vendita =
            double(qRound(acquisto * (1 + aliquota / 100.0) * (1.1 + rnd.bounded(80) / 100.0) * 100)) / 100.0;
        // Binds are positional, so these eighteen must follow the column list of the INSERT
        // exactly.
        q.addBindValue(i);
        q.addBindValue(descr);
        q.addBindValue(QString::number(1 + rnd.bounded(40)));
        // Quantities run from −5 to 54, so some articles are below zero.
        q.addBindValue(double(int(rnd.bounded(60)) - 5));
        q.addBindValue(double(rnd.bounded(5)));
        q.addBindValue(QString::fromLatin1(kUnita[rnd.bounded(int(std::size(kUnita)))]));
        q.addBindValue(vendita);
        q.addBindValue(QString::fromUtf8(kFornitori[rnd.bounded(int(std::size(kFornitori)))]));
        q.addBindValue(rnd.bounded(4) == 0 ? QStringLiteral("M") : QString());
        q.addBindValue(rnd.bounded(5) == 0 ? QStringLiteral("Rosso") : QString());
        q.addBindValue(rnd.bounded(3) == 0 ? QStringLiteral("***") : QStringLiteral("0,5"));
        q.addBindValue(bc);
        q.addBindValue(acquisto);
        // The supplier's code is "F" and six zero-padded digits: a draw of 42 gives F000042.
        q.addBindValue(QStringLiteral("F%1").arg(rnd.bounded(1000000), 6, 10, QLatin1Char('0')));
        // The rate goes into CodPV.
        q.addBindValue(aliquota);
        // Every third code is marked modified.
        q.addBindValue(i % 3 == 0 ? 1 : 0);
        // About one article in fifty is deleted; controlla counts these but expects them left out
        // of the list.
        q.addBindValue(rnd.bounded(50) == 0 ? 1 : 0);
        q.addBindValue(QStringLiteral("N"));
        eseguito(q, "archive (INSERT)");
    }
    riuscito(t.commit(), "t.commit");
    // ANALYZE runs after the commit, so the planner has statistics for the plans printed at the
    // end.
    riuscito(Db::exec(QStringLiteral("ANALYZE")), "Db::exec");
    return barcode;
}

// The median of kGiri runs of `f`, after one that is not counted (it pays for the pages the one
// before left out of the cache).
double mediana(const std::function<void()>& f)
{
    std::vector<double> t;
    f();
    for (int i = 0; i < kGiri; ++i)
        t.push_back(cronometra(f));
    return medianaDi(t);
}

// The bare work: the count and the first 1000 rows, every column read as text.
struct NudoLettura
{
    sqlite3* db = nullptr;
    // Read-only, so the bare work can never change what the program's loads read.
    explicit NudoLettura(const QString& path)
    {
        riuscitoSqlite(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                       "bare database (open)");
    }
    ~NudoLettura() { sqlite3_close(db); }

    // Returns the count plus every byte of text read, so the result depends on every row stepped
    // and every column fetched.
    long long corri(const char* conta, const char* righe, const char* valore)
    {
        long long n = 0;
        sqlite3_stmt* s = nullptr;
        riuscitoSqlite(db, sqlite3_prepare_v2(db, conta, -1, &s, nullptr), "bare count (prepare)");
        // A null `valore` means no parameter: the whole-archive statements have none.
        if (valore)
            sqlite3_bind_text(s, 1, valore, -1, SQLITE_TRANSIENT);
        // COUNT(*) always gives one row; `n` stays 0 only if it does not.
        if (passoSqlite(s, "bare count") == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        riuscitoSqlite(db, sqlite3_prepare_v2(db, righe, -1, &s, nullptr), "bare rows (prepare)");
        if (valore)
            sqlite3_bind_text(s, 1, valore, -1, SQLITE_TRANSIENT);
        long long bytes = 0;
        while (passoSqlite(s, "bare rows") == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Fetching the text first makes sqlite3_column_bytes give the length of its UTF-8
                // form, converting numbers as the list's text would.
                sqlite3_column_text(s, c);
                bytes += sqlite3_column_bytes(s, c);
            }
        sqlite3_finalize(s);
        return n + bytes;
    }
};

// A search: its ratio against the bare work printed, its time held to 50 ms.
void ricerca(Obiettivi& obiettivi, const char* nome, double ms, double nudo, int righe)
{
    // Only the time is a goal; the ratio is printed for reading and never fails the run.
    std::printf("%-40s %8.2f ms  bare %8.2f ms  ratio %5.2f  rows %d\n", nome, ms, nudo, ms / nudo, righe);
    obiettivi.massimo(QString::fromUtf8(nome) + QStringLiteral(": time"), ms, 50, "ms");
}

// An article as the check of a load reads it.
struct Letta
{
    QString descrizione, barCode;
    bool eliminato = false;
};

// A reference read through its own read-only connection, apart from the program's loader, with
// every row including deleted ones.
std::vector<Letta> tutteLeRighe(const QString& db)
{
    std::vector<Letta> out;
    sqlite3* c = nullptr;
    riuscitoSqlite(c, sqlite3_open_v2(QFile::encodeName(db).constData(), &c, SQLITE_OPEN_READONLY, nullptr),
                   "check (open)");
    sqlite3_stmt* s = nullptr;
    riuscitoSqlite(c, sqlite3_prepare_v2(c, "SELECT Descrizione, BarCode, Eliminato FROM Magazzino", -1, &s, nullptr),
                   "check (prepare)");
    while (passoSqlite(s, "check (read)") == SQLITE_ROW)
        out.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                       sqlite3_column_int(s, 2) != 0});
    sqlite3_finalize(s);
    sqlite3_close(c);
    return out;
}

// SQLite's NOCASE order: the UTF-8 bytes with ASCII letters folded.
QByteArray chiaveNocase(const QString& t)
{
    // Only ASCII letters fold: "Tè Verde" becomes "tè verde", and "È" stays as it is, as in
    // SQLite's NOCASE.
    QByteArray b = t.toUtf8();
    for (char& c : b)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return b;
}

// A load lists the articles `prende` takes, deleted ones left out, in description order, at most
// 1000, and counts all the query gives.
void controlla(const char* nome, const std::vector<Letta>& tutte, const ArticleList::Caricamento& r,
               const std::function<bool(const Letta&)>& prende)
{
    std::vector<QByteArray> attese;
    qint64 voci = 0;
    for (const Letta& a : tutte) {
        if (!prende(a))
            continue;
        ++voci;
        if (!a.eliminato)
            attese.push_back(chiaveNocase(a.descrizione));
    }
    // Sorting the folded bytes matches NOCASE's byte order; rows with equal keys compare equal, so
    // their relative order cannot make the check fail.
    std::stable_sort(attese.begin(), attese.end());
    // Truncation comes after sorting, so the expected rows are the first ones of the whole ordered
    // result.
    if (attese.size() > size_t(ArticleList::kMaxRighe))
        attese.resize(size_t(ArticleList::kMaxRighe));
    std::vector<QByteArray> listate;
    for (const RigaLista& riga : r.righe)
        listate.push_back(chiaveNocase(riga.articolo ? riga.articolo->descrizione.toString() : QString()));
    // Three conditions: the count covers every matching row, deleted ones included; the number
    // listed is the number expected; and the keys are equal in order.
    verificato(r.totVoci == voci && r.listate == int(attese.size()) && listate == attese, nome,
               QStringLiteral("%1 listed of %2 expected, %3 records counted of %4")
                   .arg(r.listate)
                   .arg(attese.size())
                   .arg(r.totVoci)
                   .arg(voci));
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform, unless one is set, lets QApplication start without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    TestEnv env(true, 1.0);

    QElapsedTimer e;
    e.start();
    // Building the archive is timed only for the printed line; no goal applies to it.
    const QStringList barcode = creaArchivio();
    std::printf("archive of %d articles built in %.0f ms\n", kArticoli, double(e.elapsed()));
    // Read once, right after the build and before any load; every check compares against it.
    const std::vector<Letta> tutte = tutteLeRighe(Paths::databasePath());

    NudoLettura nudo(Paths::databasePath());
    Obiettivi obiettivi;
    ListaModel model;
    model.setIntestazioni(ArticleList::intestazioni());
    int righe = 0;
    // Each load into the list's model, as the window shows it; the first one of each kind checked.
    const auto carica = [&](const QString& sql, const QVariantList& valori, const char* controllo = nullptr,
                            const std::function<bool(const Letta&)>& prende = {}) {
        ArticleList::Caricamento r = ArticleList::leggi(sql, valori);
        riuscito(r.aperto, "article list load", sql);
        if (controllo)
            controlla(controllo, tutte, r, prende);
        // The last load's count of listed rows, printed by the report lines that follow each
        // timing.
        righe = r.listate;
        ArticleList::testoValore(r.valore);
        // Moving the rows into the model makes every timed load also pay for refilling the model.
        model.setRighe(std::move(r.righe));
    };

    // Whole archive.
    const QString tutto = ArticleSearch::tuttoArchivio();
    // The check's `prende` takes every row, so all rows are counted and the undeleted ones are
    // expected in the list.
    carica(tutto, {}, "whole archive (rows listed)", [](const Letta&) { return true; });
    const Serie sTutto = alterna(
        kCoppie, [&] { return cronometra([&] { carica(tutto, {}); }); },
        [&] {
            return cronometra([&] {
                nudo.corri("SELECT COUNT(*) FROM Magazzino", "SELECT * FROM Magazzino ORDER BY Descrizione LIMIT 1000",
                           nullptr);
            });
        });
    // The whole-archive goal: the program's load at most three times its bare work.
    obiettivi.rapporto(QStringLiteral("CaricaMagazzino whole archive, %1 rows").arg(righe), sTutto, 3);
    {
        // The Qt driver's own count and first 1000 rows, printed for comparison only and never
        // checked.
        const double c = mediana([&] { valoreDb(QStringLiteral("SELECT COUNT(*) FROM (Select * from Magazzino)")); });
        const double r = mediana([&] {
            QSqlQuery q(Db::dbNegozio());
            q.setForwardOnly(true);
            eseguito(q, tutto, "Qt driver alone (rows)");
            int n = 0;
            while (n < 1000 && q.next()) {
                for (int i = 0; i < 24; ++i)
                    q.value(i);
                ++n;
            }
        });
        std::printf("  (Qt driver alone: count %.2f ms, first 1000 rows %.2f ms)\n", c, r);
    }

    // Description prefixes, any letter in either case.
    const auto prefisso = [](const QString& p) {
        // Both sides are lowered with QString::toLower, which folds non-ASCII letters too, so
        // "CAFFÈ" would match "caffè lav".
        return [p](const Letta& a) { return a.descrizione.toLower().startsWith(p.toLower()); };
    };
    const ArticleSearch::Query pref =
        *ArticleSearch::costruisci({ArticleSearch::optDescrizione, QStringLiteral("caffè lav"), {}, {}}).valore;
    carica(pref.sql, pref.valori, "description prefix 'caffè lav' (rows listed)",
           prefisso(QStringLiteral("caffè lav")));
    const double tPref = mediana([&] { carica(pref.sql, pref.valori); });
    const double tPrefNudo = mediana([&] {
        // The bare pattern ends in '%', a prefix match; SQLite's LIKE folds ASCII case only.
        nudo.corri("SELECT COUNT(*) FROM Magazzino WHERE Descrizione LIKE ?1 ESCAPE '\\'",
                   "SELECT * FROM Magazzino WHERE Descrizione LIKE ?1 ESCAPE '\\' ORDER BY Descrizione LIMIT 1000",
                   "caffè lav%");
    });
    ricerca(obiettivi, "description prefix 'caffè lav'", tPref, tPrefNudo, righe);

    const ArticleSearch::Query largo =
        *ArticleSearch::costruisci({ArticleSearch::optDescrizione, QStringLiteral("Pasta"), {}, {}}).valore;
    // "Pasta" opens only one of the thirty products, so about one article in thirty matches, some
    // 3,300 rows, far more than the narrow prefix.
    carica(largo.sql, largo.valori, "description prefix 'Pasta' (rows listed)", prefisso(QStringLiteral("pasta")));
    const double tLargo = mediana([&] { carica(largo.sql, largo.valori); });
    const double tLargoNudo = mediana([&] {
        nudo.corri("SELECT COUNT(*) FROM Magazzino WHERE Descrizione LIKE ?1 ESCAPE '\\'",
                   "SELECT * FROM Magazzino WHERE Descrizione LIKE ?1 ESCAPE '\\' ORDER BY Descrizione LIMIT 1000",
                   "Pasta%");
    });
    ricerca(obiettivi, "description prefix 'Pasta'", tLargo, tLargoNudo, righe);

    // Barcode.
    const QString bc = barcode.at(kArticoli / 2);
    const ArticleSearch::Query cod = *ArticleSearch::costruisci({ArticleSearch::optBarCode, bc, {}, {}}).valore;
    carica(cod.sql, cod.valori, "barcode (rows listed)", [&bc](const Letta& a) { return a.barCode == bc; });
    // A barcode is all digits, so Latin-1 gives the same bytes as UTF-8.
    const QByteArray bcNudo = bc.toLatin1();
    const double tBc = mediana([&] { carica(cod.sql, cod.valori); });
    const double tBcNudo = mediana([&] {
        nudo.corri("SELECT COUNT(*) FROM Magazzino WHERE BarCode = ?1",
                   "SELECT * FROM Magazzino WHERE BarCode = ?1 ORDER BY Descrizione LIMIT 1000", bcNudo.constData());
    });
    ricerca(obiettivi, "barcode", tBc, tBcNudo, righe);

    // The plans SQLite chose for the two searches.
    for (const ArticleSearch::Query* q : {&pref, &cod}) {
        QSqlQuery p = Db::query(QStringLiteral("EXPLAIN QUERY PLAN ") + q->sql, q->valori);
        riuscito(p.isActive(), "query plan", p.lastError().text());
        while (p.next())
            std::printf("plan: %s\n", qPrintable(p.value(3).toString()));
    }
    // Prints the missed goals, if any, and returns 1 for them, 0 when every goal was met.
    return obiettivi.esito();
}
