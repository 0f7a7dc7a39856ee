// The central warehouse's files through the IN-folder poll, as the program applies them: an
// archive of 50,000 articles, an A file of 50,000 lines (half "M" updates by central-warehouse
// code, half "N" new articles) and then a B file of 50,000 lines where one code in ten carries two
// EANs, each put in the IN folder and taken by one pass of the poll (fingerprint, file check,
// apply, record, history copy, delete). The bare side does the same with SQLite's C API on its
// own copy of the same database, its values cut from the lines before the clock: it reads the
// file, takes its SHA-256, writes the same rows and the same record in one transaction, writes the
// history copy to the disk and deletes the file. Goal: ratio <= 1.5 for each file, at the median
// of alternated pairs. Both sides must leave the same articles, B_CEDI rows and record, the file
// out of IN and its history copy whole; anything else ends the run with a non-zero exit.
#include "Misura.h"
#include "Riuscito.h"
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/ProgressSink.h"
#include "core/TextFile.h"
#include "import/Cedi.h"
#include "import/PollCartellaIN.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <array>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kArticoli = 50000;
constexpr int kRigheA = 50000;
constexpr int kRigheB = 50000;
constexpr int kCoppie = 7;

QString campo(const QString& testo, int larghezza)
{
    return testo.leftJustified(larghezza, QLatin1Char(' '), true);
}

QString codice(int i)
{
    return QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0'));
}

// An A line from the layout: kind, description, code, supplier flag, unit, quantity, price,
// promotion price and dates, department.
QString lineaA(const QString& tipo, const QString& cod, int i)
{
    QString r(358, QLatin1Char(' '));
    auto metti = [&r](int inizio, int larghezza, const QString& t) {
        r.replace(inizio - 1, larghezza, campo(t, larghezza));
    };
    metti(1, 1, tipo);
    metti(2, 8, QStringLiteral("20240201"));
    metti(26, 40, QStringLiteral("Articolo centrale numero %1").arg(i));
    metti(103, 9, cod);
    metti(127, 1, i % 3 ? QStringLiteral("S") : QStringLiteral("N"));
    metti(161, 2, QStringLiteral("PZ"));
    metti(167, 4, QString::number(i % 500).rightJustified(4, QLatin1Char('0')));
    metti(219, 13, QString::number(1000 + (i % 9000) * 10).rightJustified(13, QLatin1Char('0')));
    metti(245, 13, QString::number(i % 7).rightJustified(13, QLatin1Char('0')));
    metti(274, 8, QStringLiteral("01/02/24"));
    metti(282, 8, QStringLiteral("29/02/24"));
    metti(303, 3, QString::number(1 + i % 40).rightJustified(3, QLatin1Char('0')));
    return r;
}

QString lineaB(const QString& cod, const QString& ean)
{
    QString r(129, QLatin1Char(' '));
    auto metti = [&r](int inizio, int larghezza, const QString& t) {
        r.replace(inizio - 1, larghezza, campo(t, larghezza));
    };
    metti(1, 1, QStringLiteral("M"));
    metti(2, 8, QStringLiteral("20240201"));
    metti(26, 20, ean);
    metti(53, 9, cod);
    metti(62, 9, cod);
    metti(73, 3, QStringLiteral("003"));
    return r;
}

// The values of one A line as the bare side writes them.
struct ValoriA
{
    QByteArray tipo, descrizione, cod, genere, um, fornitore, inizio, fine;
    double qta, costo, promo;
};

ValoriA valori(const Cedi::RigaA& r, const QHash<int, QString>& reparti)
{
    const int rep = r.repartoCassa.toInt();
    return {r.tipoVariazione.toUtf8(),
            r.descrizione.toUtf8(),
            r.artCEDI.toUtf8(),
            (r.repartoCassa.isEmpty() ? QStringLiteral("1") : reparti.value(rep, QString::number(rep))).toUtf8(),
            r.unitaMisura.toUtf8(),
            r.fornitoreSigma ? "SIGMA" : "***",
            r.dataInizioPromo.toUtf8(),
            r.dataFinePromo.toUtf8(),
            double(r.quantita),
            r.costo,
            r.prezzoPromo};
}

using ValoriB = std::array<QByteArray, Cedi::kCampiB>;

// The article writes of the bare side, as the program makes them: an "M" line over every article
// of its code, else a new article on the next code.
struct ScriviA
{
    Nudo& n;
    sqlite3_stmt* codici = n.prepara("SELECT CodMateriale FROM Magazzino WHERE CodArtCEDI = ? ORDER BY CodMateriale");
    sqlite3_stmt* massimo = n.prepara("SELECT COALESCE(MAX(CodMateriale), 0) + 1 FROM Magazzino");
    sqlite3_stmt* aggiorna =
        n.prepara("UPDATE Magazzino SET Descrizione = ?, \"Quantità\" = ?, Costo = ?, CodArtCEDI = ?, Genere = ?, "
                  "UnitaMisura = ?, Fornitore = ?, TipoVariazione = ?, DataInizioPromo = ?, PrezzoPromo = ?, "
                  "DataFinePromo = ?, Modificato = ?, Minimo = ? WHERE CodMateriale = ?");
    sqlite3_stmt* inserisci =
        n.prepara("INSERT INTO Magazzino (Descrizione, \"Quantità\", Costo, CodArtCEDI, Genere, UnitaMisura, "
                  "Fornitore, TipoVariazione, DataInizioPromo, PrezzoPromo, DataFinePromo, Modificato, Minimo, "
                  "CodMateriale, BarCode, Eliminato) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)");
    ~ScriviA()
    {
        for (sqlite3_stmt* s : {codici, massimo, aggiorna, inserisci})
            sqlite3_finalize(s);
    }
    // The line's columns from 1, as both statements take them.
    static void colonne(sqlite3_stmt* s, const ValoriA& v)
    {
        legaTesto(s, 1, v.descrizione);
        sqlite3_bind_double(s, 2, v.qta);
        sqlite3_bind_double(s, 3, v.costo);
        legaTesto(s, 4, v.cod);
        legaTesto(s, 5, v.genere);
        legaTesto(s, 6, v.um);
        legaTesto(s, 7, v.fornitore);
        legaTesto(s, 8, v.tipo);
        legaTesto(s, 9, v.inizio);
        sqlite3_bind_double(s, 10, v.promo);
        legaTesto(s, 11, v.fine);
        sqlite3_bind_int(s, 12, 1);
        sqlite3_bind_double(s, 13, 0.0);
    }
    sqlite3_int64 prossimo()
    {
        riuscito(passoSqlite(massimo, "bare MAX(CodMateriale)") == SQLITE_ROW, "bare MAX(CodMateriale)");
        const sqlite3_int64 c = sqlite3_column_int64(massimo, 0);
        sqlite3_reset(massimo);
        return c;
    }
    void nuovo(const ValoriA& v, sqlite3_int64 cod, const QByteArray& barCode = {})
    {
        colonne(inserisci, v);
        sqlite3_bind_int64(inserisci, 14, cod);
        legaTestoONullo(inserisci, 15, barCode);
        scriviNudo(inserisci, "bare INSERT");
    }
    void file(const std::vector<ValoriA>& righe)
    {
        sqlite3_int64 libero = prossimo();
        std::vector<sqlite3_int64> trovati;
        for (const ValoriA& v : righe) {
            trovati.clear();
            if (v.tipo == "M" && !v.cod.isEmpty()) {
                legaTesto(codici, 1, v.cod);
                while (passoSqlite(codici, "bare look-up by code") == SQLITE_ROW)
                    trovati.push_back(sqlite3_column_int64(codici, 0));
                sqlite3_reset(codici);
            } else if (v.tipo != "M" && v.tipo != "N") {
                continue;
            }
            if (trovati.empty())
                nuovo(v, libero++);
            for (sqlite3_int64 c : trovati) {
                colonne(aggiorna, v);
                sqlite3_bind_int64(aggiorna, 14, c);
                scriviNudo(aggiorna, "bare UPDATE");
            }
        }
    }
};

// The B file's writes: each line into B_CEDI and its EAN onto the first article of its code,
// then the articles of the codes with more than one EAN, from the A file's lines.
void scriviB(Nudo& n, const std::vector<ValoriB>& righe, const std::vector<ValoriA>& righeA)
{
    sqlite3_stmt* upsert = n.prepara(
        "INSERT INTO B_CEDI (TipoVariazione, DataVariazione, CodFornitore, CodArticoloFornitore, CodEan, "
        "EANMoltiplicatore, TipoArticolo, EANPrimario, ArtCEDI, CodArtCEDI, DifferenziatoreArtCEDI, RepartoCassa, "
        "Filler4, CodForPrevalente, DiffFornitPrevalente, LineaFornitore, Filler5) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT (ArtCEDI, CodEan) DO UPDATE SET "
        "TipoVariazione = excluded.TipoVariazione, DataVariazione = excluded.DataVariazione, CodFornitore = "
        "excluded.CodFornitore, CodArticoloFornitore = excluded.CodArticoloFornitore, EANMoltiplicatore = "
        "excluded.EANMoltiplicatore, TipoArticolo = excluded.TipoArticolo, EANPrimario = excluded.EANPrimario, "
        "CodArtCEDI = excluded.CodArtCEDI, DifferenziatoreArtCEDI = excluded.DifferenziatoreArtCEDI, RepartoCassa "
        "= excluded.RepartoCassa, Filler4 = excluded.Filler4, CodForPrevalente = excluded.CodForPrevalente, "
        "DiffFornitPrevalente = excluded.DiffFornitPrevalente, LineaFornitore = excluded.LineaFornitore, Filler5 = "
        "excluded.Filler5");
    sqlite3_stmt* porta = n.prepara("SELECT 1 FROM Magazzino WHERE CodArtCEDI = ? AND BarCode = ? LIMIT 1");
    sqlite3_stmt* primo =
        n.prepara("SELECT CodMateriale FROM Magazzino WHERE CodArtCEDI = ? ORDER BY CodMateriale LIMIT 1");
    sqlite3_stmt* barCode = n.prepara("UPDATE Magazzino SET BarCode = ?, Modificato = 1 WHERE CodMateriale = ?");
    const auto giaPortato = [&](const QByteArray& cod, const QByteArray& ean) {
        legaTesto(porta, 1, cod);
        legaTesto(porta, 2, ean);
        const bool c = passoSqlite(porta, "bare code and EAN look-up") == SQLITE_ROW;
        sqlite3_reset(porta);
        return c;
    };
    for (const ValoriB& r : righe) {
        for (int i = 0; i < Cedi::kCampiB; ++i)
            legaTesto(upsert, i + 1, r[size_t(i)]);
        scriviNudo(upsert, "bare B_CEDI upsert");
        if (r[8].isEmpty() || giaPortato(r[8], r[4]))
            continue;
        legaTesto(primo, 1, r[8]);
        if (passoSqlite(primo, "bare look-up by code") == SQLITE_ROW) {
            const sqlite3_int64 cod = sqlite3_column_int64(primo, 0);
            sqlite3_reset(primo);
            legaTesto(barCode, 1, r[4]);
            sqlite3_bind_int64(barCode, 2, cod);
            scriviNudo(barCode, "bare barcode UPDATE");
        }
        sqlite3_reset(primo);
    }
    // The extra EANs: the pairs first, then the writes.
    std::vector<std::pair<QByteArray, QByteArray>> coppie;
    sqlite3_stmt* q = n.prepara("SELECT ArtCEDI, CodEan FROM B_CEDI WHERE ArtCEDI <> '' AND ArtCEDI IN "
                                "(SELECT ArtCEDI FROM B_CEDI GROUP BY ArtCEDI HAVING COUNT(*) > 1) "
                                "ORDER BY ArtCEDI, rowid");
    while (passoSqlite(q, "bare pairs of codes") == SQLITE_ROW)
        coppie.emplace_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))),
                            QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))));
    sqlite3_finalize(q);
    QHash<QByteArray, std::vector<size_t>> perCodice;
    for (size_t i = 0; i < righeA.size(); ++i)
        perCodice[righeA[i].cod].push_back(i);
    ScriviA a{n};
    for (const auto& [cod, ean] : coppie) {
        const auto it = perCodice.constFind(cod);
        if (it == perCodice.cend() || giaPortato(cod, ean))
            continue;
        for (size_t i : *it)
            a.nuovo(righeA[i], a.prossimo(), ean);
    }
    for (sqlite3_stmt* s : {upsert, porta, primo, barCode})
        sqlite3_finalize(s);
}

// One file of the bare IN folder applied: read, fingerprinted, its rows and its record written in
// one transaction, copied into the history and deleted; then its record says it left IN.
double fileNudo(Nudo& n, const QString& percorso, const QString& storico, const std::function<void()>& righe)
{
    return cronometra([&] {
        QFile f(percorso);
        riuscito(f.open(QIODevice::ReadOnly), "bare read", percorso);
        const QByteArray c = f.readAll();
        struct stat s = {};
        riuscito(f.error() == QFileDevice::NoError && ::fstat(f.handle(), &s) == 0, "bare read", percorso);
        f.close();
        const QByteArray impronta = QCryptographicHash::hash(c, QCryptographicHash::Sha256).toHex();
        const QByteArray nome = QFileInfo(percorso).fileName().toUtf8();
        n.esegui("BEGIN");
        righe();
        sqlite3_stmt* uscito = n.prepara("UPDATE FileINApplicati SET RestaInIN = 0 WHERE Nome = ? AND RestaInIN <> 0");
        legaTesto(uscito, 1, nome);
        scriviNudo(uscito, "bare record (UPDATE)");
        sqlite3_stmt* registra =
            n.prepara("INSERT INTO FileINApplicati (Nome, Dimensione, DataModifica, Impronta, Applicato, RestaInIN) "
                      "VALUES (?, ?, ?, ?, ?, 1) ON CONFLICT (Nome, Dimensione, DataModifica, Impronta) DO UPDATE "
                      "SET Applicato = excluded.Applicato, RestaInIN = 1");
        legaTesto(registra, 1, nome);
        sqlite3_bind_int64(registra, 2, s.st_size);
        sqlite3_bind_int64(registra, 3, qint64(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1000000);
        legaTesto(registra, 4, impronta);
        const QByteArray applicato = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
        legaTesto(registra, 5, applicato);
        scriviNudo(registra, "bare record (INSERT)");
        sqlite3_finalize(registra);
        n.esegui("COMMIT");
        scriviSulDisco(QDir(storico).filePath(QString::fromUtf8(nome)), c, "bare history copy");
        riuscito(::unlink(QFile::encodeName(percorso).constData()) == 0, "bare delete", percorso);
        scriviNudo(uscito, "bare record (UPDATE)");
        sqlite3_finalize(uscito);
    });
}

// A folder emptied of its files (made when missing).
void svuotaCartella(const QString& cartella)
{
    QDir d(cartella);
    riuscito(d.mkpath(QStringLiteral(".")), "folder", cartella);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        riuscito(d.remove(f), "folder (emptied)", d.filePath(f));
}

void metti(const QString& sorgente, const QString& dest)
{
    riuscito(QFile::copy(sorgente, dest), "the file put in IN", dest);
}

// What one side left: the articles, B_CEDI and the record of applied files.
struct Risultato
{
    std::vector<QByteArray> articoli, bCedi, registro;
};

Risultato risultatoDi(const QString& db)
{
    return {righeDi(db, "SELECT * FROM Magazzino ORDER BY CodMateriale"),
            righeDi(db, "SELECT * FROM B_CEDI ORDER BY ArtCEDI, CodEan"),
            righeDi(db, "SELECT Nome, Dimensione, Impronta, RestaInIN FROM FileINApplicati ORDER BY Nome")};
}

// The IN folder emptied into the history, each file's copy whole.
void fileArchiviati(const QString& in, const QString& storico, const QStringList& nomi, const QStringList& sorgenti)
{
    verificato(QDir(in).entryList(QDir::Files).isEmpty(), "IN emptied", QDir(in).entryList(QDir::Files).join(' '));
    for (qsizetype i = 0; i < nomi.size(); ++i) {
        QFile a(QDir(storico).filePath(nomi[i])), b(sorgenti[i]);
        verificato(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll(),
                   "history copy", a.fileName());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qa(argc, argv);
    TestEnv env(true, 0.0);
    {
        Db::Transaction t;
        QSqlQuery q(Db::dbNegozio());
        riuscito(q.prepare(QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, \"Quantità\", Costo, "
                                          "CodArtCEDI, Genere, Fornitore, BarCode) VALUES (?, ?, 3, 2.5, ?, "
                                          "'Reparto1', 'SIGMA', NULL)")),
                 "archive (prepare)", q.lastError().text());
        for (int i = 1; i <= kArticoli; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("Articolo %1").arg(i));
            q.addBindValue(codice(i));
            eseguito(q, "archive (INSERT)");
        }
        riuscito(t.commit(), "t.commit");
    }
    const Pragmi pragmi = pragmiDelProgramma();
    const Partenza partenza(env.path(QStringLiteral("Partenza.db")));

    // The A file: half "M" lines on codes of the archive, half "N" lines on new codes. The B
    // file: one code in ten with two EANs.
    QRandomGenerator rnd(20240201);
    QStringList righeA;
    for (int i = 0; i < kRigheA; ++i)
        righeA << (i % 2 ? lineaA(QStringLiteral("N"), codice(kArticoli + 1 + i), i)
                         : lineaA(QStringLiteral("M"), codice(1 + int(rnd.bounded(kArticoli))), i));
    QStringList righeB;
    for (int c = 1; righeB.size() < kRigheB; ++c) {
        righeB << lineaB(codice(c), QStringLiteral("80%1").arg(c, 11, 10, QLatin1Char('0')));
        if (c % 10 == 0 && righeB.size() < kRigheB)
            righeB << lineaB(codice(c), QStringLiteral("81%1").arg(c, 11, 10, QLatin1Char('0')));
    }
    const QString fileA = env.path(QStringLiteral("A1.txt"));
    const QString fileB = env.path(QStringLiteral("B1.txt"));
    riuscito(TextFile::writeLines(fileA, righeA), "TextFile::writeLines");
    riuscito(TextFile::writeLines(fileB, righeB), "TextFile::writeLines");

    // The bare side's values, cut from the same lines beforehand.
    QHash<int, QString> reparti;
    {
        QSqlQuery q = Db::query(QStringLiteral("SELECT Cod, Descrizione FROM Reparti"));
        riuscito(q.isActive(), "departments", q.lastError().text());
        while (q.next())
            reparti.insert(q.value(0).toInt(), q.value(1).toString());
    }
    std::vector<ValoriA> valoriA;
    for (const QString& l : std::as_const(righeA))
        valoriA.push_back(valori(Cedi::leggiRigaA(l), reparti));
    std::vector<ValoriB> valoriB;
    for (const QString& l : std::as_const(righeB)) {
        const Cedi::RigaB r = Cedi::leggiRigaB(l);
        ValoriB v;
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = r.campi[i].toUtf8();
        valoriB.push_back(v);
    }

    // The program's IN folder and history, and the bare side's.
    const QString in = env.path(QStringLiteral("Scambio/IN"));
    const QString storico = PollCartellaIN::cartellaStorico();
    riuscito(ScriviINI(env.setup(), QStringLiteral("Cartelle"), QStringLiteral("IN"), in), "ScriviINI");
    const QString inNudo = env.path(QStringLiteral("Nudo/IN"));
    const QString storicoNudo = env.path(QStringLiteral("Nudo/Storico"));
    const QString dbNudo = env.path(QStringLiteral("Nudo/Nudo.db"));
    const QStringList nomi{QStringLiteral("A1.txt"), QStringLiteral("B1.txt")};
    const QStringList sorgenti{fileA, fileB};

    const auto nudo = [&] {
        for (const QString& c : {inNudo, storicoNudo})
            svuotaCartella(c);
        partenza.in(dbNudo);
        std::vector<double> t;
        {
            Nudo n(dbNudo, pragmi);
            metti(fileA, QDir(inNudo).filePath(nomi[0]));
            t.push_back(fileNudo(n, QDir(inNudo).filePath(nomi[0]), storicoNudo, [&] { ScriviA{n}.file(valoriA); }));
            metti(fileB, QDir(inNudo).filePath(nomi[1]));
            t.push_back(
                fileNudo(n, QDir(inNudo).filePath(nomi[1]), storicoNudo, [&] { scriviB(n, valoriB, valoriA); }));
        }
        fileArchiviati(inNudo, storicoNudo, nomi, sorgenti);
        return t;
    };
    // The reference every run is checked against: the bare side's result.
    nudo();
    const Risultato atteso = risultatoDi(dbNudo);
    const qint64 nuovi = kRigheA / 2;
    verificato(atteso.articoli.size() > size_t(kArticoli + nuovi) && atteso.bCedi.size() == size_t(kRigheB) &&
                   atteso.registro.size() == 2,
               "the bare side's rows",
               QStringLiteral("%1 articles, %2 B_CEDI rows").arg(atteso.articoli.size()).arg(atteso.bCedi.size()));

    const auto programma = [&] {
        for (const QString& c : {in, storico})
            svuotaCartella(c);
        partenza.perIlProgramma(Paths::databasePath());
        Cedi::Importatore importatore;
        PollCartellaIN poll(importatore);
        NoProgress p;
        std::vector<double> t;
        for (qsizetype i = 0; i < nomi.size(); ++i) {
            metti(sorgenti[i], QDir(in).filePath(nomi[i]));
            PollCartellaIN::Risultato r;
            t.push_back(cronometra([&] { r = poll.ImportaDaCartellaIN(p); }));
            verificato(r.importati == 1 && r.avvisi.isEmpty(), "one pass of the IN poll",
                       QStringLiteral("%1 files applied; %2").arg(r.importati).arg(r.avvisi.join(' ')));
        }
        fileArchiviati(in, storico, nomi, sorgenti);
        const Risultato fatto = risultatoDi(Paths::databasePath());
        stesseRighe("articles", fatto.articoli, atteso.articoli);
        stesseRighe("B_CEDI", fatto.bCedi, atteso.bCedi);
        stesseRighe("record of applied files", fatto.registro, atteso.registro);
        return t;
    };
    const auto verificaNudo = [&] {
        const std::vector<double> t = nudo();
        const Risultato fatto = risultatoDi(dbNudo);
        stesseRighe("articles (bare)", fatto.articoli, atteso.articoli);
        return t;
    };
    const std::vector<Serie> serie = alterna(kCoppie, 2, programma, verificaNudo);

    std::printf("archive %d articles; A file %d lines; B file %d lines; after both: %zu articles, %zu B_CEDI rows, "
                "checked equal on both sides\n",
                kArticoli, kRigheA, kRigheB, atteso.articoli.size(), atteso.bCedi.size());
    Obiettivi obiettivi;
    obiettivi.rapporto(QStringLiteral("A file through the IN poll"), serie[0], 1.5);
    obiettivi.rapporto(QStringLiteral("B file through the IN poll"), serie[1], 1.5);
    return obiettivi.esito();
}
