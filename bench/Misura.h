#pragma once
// What every benchmark measures by. The program's work and the same work done bare (SQLite's C
// API for the database, the bare library elsewhere) run in alternated pairs, program, bare, bare,
// program..., each side from the same inputs, built before the clock, and the same starting
// database; each pair gives one ratio, and the median ratio is printed with its spread (min-max),
// so that a ratio that swings with the machine's load shows as noise, not as a result. The bare
// connection takes the pragmas of the program's own. A goal missed makes the run end with a
// non-zero exit once every line is printed.
#include "Riuscito.h"
#include "core/Database.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The time of `f` in ms.
inline double cronometra(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

inline double medianaDi(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The times of one measure over the pairs, program and bare side by side.
struct Serie
{
    std::vector<double> programma, nudo; // ms, one of each per pair

    std::vector<double> rapporti() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < programma.size() && i < nudo.size(); ++i)
            r.push_back(programma[i] / nudo[i]);
        return r;
    }
    double rapporto() const { return medianaDi(rapporti()); }
    double minimo() const
    {
        const auto r = rapporti();
        return r.empty() ? 0 : *std::min_element(r.begin(), r.end());
    }
    double massimo() const
    {
        const auto r = rapporti();
        return r.empty() ? 0 : *std::max_element(r.begin(), r.end());
    }
};

// `coppie` alternated pairs of the two sides, after one unmeasured run of each (the first run pays
// for what the one before left out of the caches): even pairs run the program first, odd pairs the
// bare side. Each side prepares its own start outside its clock and returns the times of its
// measures (ms), `misure` of them; one Serie per measure.
inline std::vector<Serie> alterna(int coppie, size_t misure, const std::function<std::vector<double>()>& programma,
                                  const std::function<std::vector<double>()>& nudo)
{
    const auto conta = [misure](const std::vector<double>& t, const char* lato) {
        riuscito(t.size() == misure, lato, QStringLiteral("%1 measures instead of %2").arg(t.size()).arg(misure));
        return t;
    };
    conta(programma(), "warm-up (program)");
    conta(nudo(), "warm-up (bare)");
    std::vector<Serie> serie(misure);
    for (int c = 0; c < coppie; ++c) {
        std::vector<double> p, n;
        if (c % 2 == 0) {
            p = conta(programma(), "program side");
            n = conta(nudo(), "bare side");
        } else {
            n = conta(nudo(), "bare side");
            p = conta(programma(), "program side");
        }
        for (size_t m = 0; m < misure; ++m) {
            serie[m].programma.push_back(p[m]);
            serie[m].nudo.push_back(n[m]);
        }
    }
    return serie;
}

inline Serie alterna(int coppie, const std::function<double()>& programma, const std::function<double()>& nudo)
{
    return alterna(
        coppie, 1, [&] { return std::vector<double>{programma()}; }, [&] { return std::vector<double>{nudo()}; })[0];
}

// The peak resident memory since the last azzeraPicco() (Linux: VmHWM, reset through clear_refs).
inline long piccoKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The resident memory now.
inline long residenteKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                return l.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return piccoKiB();
}

inline void azzeraPicco()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The goals of one run: each check prints its line and remembers a miss.
class Obiettivi
{
public:
    // "<nome>  <ms> ms  bare <ms> ms  ratio <r> (<min>-<max>, <n> pairs; goal <= <g>: met)"
    void rapporto(const QString& nome, const Serie& s, double obiettivo, const QString& coda = {})
    {
        const double r = s.rapporto();
        const bool ok = r <= obiettivo;
        std::printf("%-40s %8.1f ms  bare %8.1f ms  ratio %5.2f (%.2f-%.2f, %zu pairs; goal <= %.1f: %s)%s%s\n",
                    qPrintable(nome), medianaDi(s.programma), medianaDi(s.nudo), r, s.minimo(), s.massimo(),
                    s.programma.size(), obiettivo, ok ? "met" : "NOT MET", coda.isEmpty() ? "" : "  ",
                    qPrintable(coda));
        std::fflush(stdout);
        if (!ok)
            m_mancati << QStringLiteral("%1: ratio %2 over %3").arg(nome).arg(r, 0, 'f', 2).arg(obiettivo);
    }
    // A value that must stay at or under its goal (memory, a time), printed with its unit.
    void massimo(const QString& nome, double valore, double obiettivo, const char* unita, const QString& coda = {})
    {
        const bool ok = valore <= obiettivo;
        std::printf("%-40s %8.1f %s (goal <= %.0f %s: %s)%s%s\n", qPrintable(nome), valore, unita, obiettivo, unita,
                    ok ? "met" : "NOT MET", coda.isEmpty() ? "" : "  ", qPrintable(coda));
        std::fflush(stdout);
        if (!ok)
            m_mancati << QStringLiteral("%1: %2 %3 over %4").arg(nome).arg(valore, 0, 'f', 1).arg(unita).arg(obiettivo);
    }
    // A value that must reach its goal.
    void minimo(const QString& nome, double valore, double obiettivo, const char* unita)
    {
        const bool ok = valore >= obiettivo;
        std::printf("%-40s %8.1f %s (goal >= %.0f %s: %s)\n", qPrintable(nome), valore, unita, obiettivo, unita,
                    ok ? "met" : "NOT MET");
        std::fflush(stdout);
        if (!ok)
            m_mancati
                << QStringLiteral("%1: %2 %3 under %4").arg(nome).arg(valore, 0, 'f', 1).arg(unita).arg(obiettivo);
    }
    // The exit status: 0 when every goal was met.
    int esito() const
    {
        if (m_mancati.isEmpty()) {
            std::printf("every goal met\n");
            return 0;
        }
        std::fprintf(stderr, "GOALS NOT MET: %s\n", qPrintable(m_mancati.join(QStringLiteral("; "))));
        return 1;
    }

private:
    QStringList m_mancati;
};

// The settings of the program's own connection, by pragma, as it reports them.
using Pragmi = QList<std::pair<QByteArray, QByteArray>>;

// Those of the open program's connection (Db::dbNegozio()): whatever its opening sets, the bare
// side follows.
inline Pragmi pragmiDelProgramma()
{
    static const char* const kNomi[] = {
        "journal_mode",       "synchronous", "foreign_keys",       "cache_size",         "temp_store",
        "locking_mode",       "mmap_size",   "secure_delete",      "automatic_index",    "cell_size_check",
        "recursive_triggers", "cache_spill", "journal_size_limit", "wal_autocheckpoint", "busy_timeout"};
    Pragmi out;
    QSqlQuery q(Db::dbNegozio());
    for (const char* nome : kNomi) {
        eseguito(q, QStringLiteral("PRAGMA %1").arg(QLatin1String(nome)), "the program's pragmas");
        riuscito(q.next(), "the program's pragmas", QLatin1String(nome));
        out.append({QByteArray(nome), q.value(0).toString().toUtf8()});
    }
    return out;
}

// The bare side: its own connection to its own database file, set as the program's is.
struct Nudo
{
    sqlite3* db = nullptr;
    explicit Nudo(const QString& path, const Pragmi& pragmi = pragmiDelProgramma())
    {
        riuscitoSqlite(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "bare database (open)");
        // Only what differs is set: setting a pragma to the figure it reports may still change the
        // connection (cache_spill reports a figure of its own, not the setting).
        for (const auto& [nome, valore] : pragmi) {
            sqlite3_stmt* s = prepara("PRAGMA " + nome);
            riuscito(passoSqlite(s, "bare pragma") == SQLITE_ROW, "bare pragma", QString::fromUtf8(nome));
            const QByteArray attuale(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
            if (attuale != valore)
                esegui("PRAGMA " + nome + " = " + valore);
        }
    }
    ~Nudo() { sqlite3_close(db); }
    Nudo(const Nudo&) = delete;
    Nudo& operator=(const Nudo&) = delete;
    sqlite3_stmt* prepara(const QByteArray& sql)
    {
        sqlite3_stmt* s = nullptr;
        riuscitoSqlite(db, sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr),
                       "bare statement (prepare)");
        return s;
    }
    void esegui(const QByteArray& sql)
    {
        riuscitoSqlite(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), sql.constData());
    }
};

// Binds UTF-8 text without a copy, as the program binds it: `b` stays as it is until the
// statement has run (a temporary cannot be bound).
inline void legaTesto(sqlite3_stmt* s, int i, const QByteArray& b)
{
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_STATIC);
}
void legaTesto(sqlite3_stmt* s, int i, QByteArray&& b) = delete;
// Binds a text, or Null for a null QByteArray.
inline void legaTestoONullo(sqlite3_stmt* s, int i, const QByteArray& b)
{
    if (b.isNull())
        sqlite3_bind_null(s, i);
    else
        legaTesto(s, i, b);
}
void legaTestoONullo(sqlite3_stmt* s, int i, QByteArray&& b) = delete;
// Steps a write to its end and makes it ready for the next row.
inline void scriviNudo(sqlite3_stmt* s, const char* passo)
{
    passoSqlite(s, passo);
    sqlite3_reset(s);
}

// A whole file written as the program writes one: beside `dest`, to the disk, then put in its
// place, its folder synced.
inline void scriviSulDisco(const QString& dest, const QByteArray& byte, const char* passo)
{
    const QByteArray nome = QFile::encodeName(dest);
    const QByteArray temp = nome + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    riuscito(fd >= 0 && ::write(fd, byte.constData(), size_t(byte.size())) == byte.size() && ::fsync(fd) == 0 &&
                 ::close(fd) == 0 && ::rename(temp.constData(), nome.constData()) == 0,
             passo, dest);
    const int d = ::open(QFile::encodeName(QFileInfo(dest).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    riuscito(d >= 0 && ::fsync(d) == 0 && ::close(d) == 0, passo, QFileInfo(dest).absolutePath());
}

// The database every run of a benchmark starts from: a consistent copy of the program's database
// as it is when made (VACUUM INTO), put in place of a side's file before each run.
class Partenza
{
public:
    explicit Partenza(const QString& file) : m_file(file)
    {
        QFile::remove(m_file);
        riuscito(Db::exec(QStringLiteral("VACUUM INTO ?"), {m_file}), "the starting database (VACUUM INTO)");
    }
    // `dest` becomes the starting database; no journal of an earlier run stays beside it.
    void in(const QString& dest) const
    {
        for (const QString& f : {dest, dest + QStringLiteral("-journal")})
            riuscito(!QFile::exists(f) || QFile::remove(f), "the last run's database (remove)", f);
        riuscito(QFile::copy(m_file, dest), "the starting database (copy)", dest);
    }
    // The program's connection closed, its file replaced by the starting database, opened again.
    void perIlProgramma(const QString& dest) const
    {
        Db::ChiudiDatabase();
        in(dest);
        riuscito(Db::ApriDatabase(dest), "Db::ApriDatabase");
    }

private:
    QString m_file;
};

// The rows of `sql` on the database file at `path`, read through a connection of their own, each
// row as one text of its values with their types: what two sides' databases are compared by.
inline std::vector<QByteArray> righeDi(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    riuscitoSqlite(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                   "check (open)");
    sqlite3_stmt* s = nullptr;
    riuscitoSqlite(db, sqlite3_prepare_v2(db, sql, -1, &s, nullptr), "check (prepare)");
    std::vector<QByteArray> righe;
    while (passoSqlite(s, "check (read)") == SQLITE_ROW) {
        QByteArray r;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            if (c > 0)
                r += '|';
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_NULL:
                r += "NULL";
                break;
            case SQLITE_INTEGER:
                r += "i" + QByteArray::number(sqlite3_column_int64(s, c));
                break;
            case SQLITE_FLOAT:
                r += "r" + QByteArray::number(sqlite3_column_double(s, c), 'g', 17);
                break;
            default: {
                const auto* t = static_cast<const char*>(sqlite3_column_blob(s, c));
                r += (sqlite3_column_type(s, c) == SQLITE_TEXT ? "'" : "x'") +
                     QByteArray(t, sqlite3_column_bytes(s, c)) + "'";
            }
            }
        }
        righe.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return righe;
}

// The SHA-256 of rows read by righeDi, with their count.
struct Impronta
{
    QByteArray hash;
    size_t righe = 0;
    bool operator==(const Impronta& o) const { return hash == o.hash && righe == o.righe; }
};
inline Impronta improntaDi(const std::vector<QByteArray>& righe)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray& r : righe) {
        h.addData(r);
        h.addData(QByteArrayView("\n"));
    }
    return {h.result().toHex(), righe.size()};
}

// Both sides wrote the same rows: else the run stops on the first that differs.
inline void stesseRighe(const char* cosa, const std::vector<QByteArray>& programma, const std::vector<QByteArray>& nudo)
{
    if (programma == nudo)
        return;
    size_t i = 0;
    while (i < programma.size() && i < nudo.size() && programma[i] == nudo[i])
        ++i;
    risultatoErrato(cosa, QStringLiteral("%1 rows against the bare side's %2; first difference at row %3:\n"
                                         "  program: %4\n  bare:    %5")
                              .arg(programma.size())
                              .arg(nudo.size())
                              .arg(i + 1)
                              .arg(QString::fromUtf8(i < programma.size() ? programma[i] : "(none)"),
                                   QString::fromUtf8(i < nudo.size() ? nudo[i] : "(none)")));
}
