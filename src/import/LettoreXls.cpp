/*
 * Runs the .xls reader child under limits and parses its binary answer as it arrives. `esegui`
 * starts the child, reads its standard output in chunks of up to 1 MiB and passes each chunk to
 * `ProtocolloXls::aggiungi`. `aggiungi` appends the bytes to a buffer and calls `consuma` until
 * the next unit is incomplete. `consuma` is a state machine: magic first, then records, then the
 * cells of the current row, with a row handed to the destination once its last cell arrives. After
 * a protocol violation or a stop requested by the destination, `aggiungi` rejects all further
 * input.
 */
#include "import/LettoreXls.h"

#include "core/VbConvert.h"
#include "core/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

// Day serial origin: the serial is the number of days from this date, so 1900-01-01 gives 2.
const QDate kEpoca(1899, 12, 30);

// The reader writes dates as ISO text; the cell keeps the day serial as the other reader does.
Cella cellaData(int tipo, const QString& t)
{
    double serial = 0;
    // Type 5 is a time alone: the serial stays 0 and the whole text is parsed as the time.
    if (tipo != 5) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        // A text that does not start with a valid ISO date is kept as plain text, cut to the text
        // length.
        if (!d.isValid())
            return Cella::daTesto(Vb::primeLettere(t, Cartella::kLunghezzaTesto));
        serial = double(kEpoca.daysTo(d));
    }
    // For a date with a time, the time starts after the ten date characters and one separator.
    const QString ora = tipo == 5 ? t : t.mid(11);
    const QTime tm = QTime::fromString(ora.left(8), QStringLiteral("hh:mm:ss"));
    if (tm.isValid())
        serial += tm.msecsSinceStartOfDay() / 86400000.0;
    return Cella::daSerialeData(serial);
}

// The spreadsheet's own names of its error values.
QString nomeErrore(int codice)
{
    // An unlisted code returns an empty name, which makes `motivoCella` report the cell as
    // unreadable rather than as an error.
    switch (codice) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0f:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1d:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2a:
        return QStringLiteral("#N/A");
    default:
        return {};
    }
}

// The user's reason for a cell without a value (`riga`, `colonna` from 0; `codice` the
// spreadsheet's error code, or another value for a cell the child cannot read).
QString motivoCella(quint32 riga, quint32 colonna, int codice)
{
    const QString errore = nomeErrore(codice);
    if (!errore.isEmpty())
        return Cartella::cellaConErrore(qint64(riga) + 1, colonna, errore);
    return Cartella::cellaIllegibile(qint64(riga) + 1, colonna, QStringLiteral("dato di un tipo sconosciuto"));
}

} // namespace

// Returns false so callers can write `return violazione(...), -1`: the comma operator makes the
// result -1.
bool ProtocolloXls::violazione(const QString& e)
{
    m_rotto = true;
    m_errore = e;
    return false;
}

qsizetype ProtocolloXls::consuma()
{
    // Bytes not yet consumed. Each case checks this before reading, since the lambdas below read
    // at offsets from `p` without bounds checks.
    const qsizetype disp = m_buffer.size() - m_pos;
    const char* p = m_buffer.constData() + m_pos;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(p + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(p + at); };
    const QString danneggiata = QStringLiteral("risposta del lettore .xls non valida");
    switch (m_stato) {
    case 0:
        if (disp < 6)
            return 0;
        // A wrong magic is rejected at once; while fewer than six bytes have arrived, nothing is
        // used.
        if (std::memcmp(p, "TXLS1\n", 6) != 0)
            return violazione(danneggiata), -1;
        m_stato = 1;
        return 6;
    case 1: {
        if (disp < 1)
            return 0;
        switch (p[0]) {
        // Layout: tag, 4-byte length, then the UTF-8 name. A three-byte name uses 8 bytes. Sheet
        // names are only accepted before the first row, which `m_ultimaRiga >= 0` detects.
        case 'F': {
            if (disp < 5)
                return 0;
            const quint32 n = u32(1);
            if (n > kMassimoNome || m_fogli >= kMassimoFogli || m_ultimaRiga >= 0)
                return violazione(danneggiata), -1;
            if (disp < 5 + qsizetype(n))
                return 0;
            ++m_fogli;
            m_destinatario.foglio(QString::fromUtf8(p + 5, n));
            return 5 + n;
        }
        // Layout: tag, 4-byte row index, 2-byte cell count, 7 bytes in all. Row indices must
        // strictly increase, and a row must announce at least one cell.
        case 'R': {
            if (disp < 7)
                return 0;
            const quint32 r = u32(1);
            const quint16 n = u16(5);
            if (r >= kMassimaRiga || qint64(r) <= m_ultimaRiga || n == 0 || n > kMassimeColonne)
                return violazione(danneggiata), -1;
            m_ultimaRiga = r;
            m_indiceRiga = r;
            m_celleRestanti = n;
            m_ultimaColonna = -1;
            m_ultimaPiena = -1;
            m_riga.clear();
            m_stato = 2;
            return 7;
        }
        // Layout: tag, 4-byte row, 2-byte column, 1-byte code, 8 bytes in all.
        case 'X': {
            if (disp < 8)
                return 0;
            // Nothing follows: the import stops at this cell.
            m_cellaIllegibile = true;
            return violazione(motivoCella(u32(1), u16(5), uchar(p[7]))), -1;
        }
        // A refusal code from 1 to 4 ends the answer, and `esegui` later turns it into the user's
        // message.
        case 'E':
            if (disp < 2)
                return 0;
            if (p[1] < 1 || p[1] > 4)
                return violazione(danneggiata), -1;
            m_rifiuto = p[1];
            m_stato = 4;
            return 2;
        case 'Z':
            m_completo = true;
            m_stato = 4;
            return 1;
        default:
            return violazione(danneggiata), -1;
        }
    }
    case 2: {
        if (disp < 3)
            return 0;
        // Each cell starts with a 2-byte column and a type byte. Columns must strictly increase
        // within a row.
        const quint16 col = u16(0);
        const int tipo = p[2];
        if (col >= kMassimeColonne || qint64(col) <= m_ultimaColonna || tipo < 1 || tipo > 6)
            return violazione(danneggiata), -1;
        qsizetype usati = 0;
        Cella c;
        // Sizes by type: boolean uses 4 bytes, number uses 11 (an 8-byte double), and the others
        // use 7 plus the text length.
        if (tipo == 6) {
            if (disp < 4)
                return 0;
            if (uchar(p[3]) > 1)
                return violazione(danneggiata), -1;
            c = Cella::daBooleano(p[3] == 1);
            usati = 4;
        } else if (tipo == 1) {
            if (disp < 11)
                return 0;
            const quint64 bit = qFromLittleEndian<quint64>(p + 3);
            double v = 0;
            std::memcpy(&v, &bit, sizeof v);
            if (!std::isfinite(v))
                return violazione(danneggiata), -1;
            c = Cella::daNumero(v);
            usati = 11;
        } else {
            if (disp < 7)
                return 0;
            const quint32 n = u32(3);
            // The byte bound is checked before waiting for the text to arrive. The character bound
            // is checked after decoding.
            if (n > kMassimoTesto)
                return violazione(Cartella::troppoGrande(QStringLiteral("testo di una cella troppo lungo"))), -1;
            if (disp < 7 + qsizetype(n))
                return 0;
            const QString t = QString::fromUtf8(p + 7, n);
            if (t.size() > Cartella::kMassimoTestoCella)
                return violazione(Cartella::troppoGrande(QStringLiteral("testo di una cella troppo lungo"))), -1;
            // Type 2 is plain text; the date and time types (3 to 5) go through `cellaData`.
            c = tipo == 2 ? Cella::daTesto(Vb::primeLettere(t, Cartella::kLunghezzaTesto)) : cellaData(tipo, t);
            usati = 7 + n;
        }
        m_ultimaColonna = col;
        // Cells are counted only at a row's last cell, as its column plus 1. A sparse row ending
        // at column 9 therefore adds 10.
        if (m_celleRestanti == 1 && (m_celle += col + 1) > kMassimeCelle)
            return violazione(Cartella::troppoGrande(QStringLiteral("troppe celle"))), -1;
        // Empty cells do not grow the row; gaps left by `resize` stay default cells.
        if (!c.vuota()) {
            m_riga.resize(col + 1);
            m_riga[col] = c;
            m_ultimaPiena = col;
        }
        if (--m_celleRestanti == 0) {
            m_stato = 1;
            // Only empty texts: no value, so no row, as in the .xlsx reader.
            if (m_ultimaPiena >= 0 && !m_destinatario.riga(m_indiceRiga, m_riga)) {
                m_fermato = true;
                return -1;
            }
        }
        return usati;
    }
    default: // nothing may follow the end or a refusal
        // After the end or a refusal, any further byte is a violation.
        return disp == 0 ? 0 : (violazione(danneggiata), -1);
    }
}

bool ProtocolloXls::aggiungi(const char* dati, qsizetype n)
{
    if (m_rotto || m_fermato)
        return false;
    m_buffer.append(dati, n);
    for (;;) {
        // Loops until `consuma` reports an incomplete unit. A partial record stays in the buffer
        // and is completed by the next call.
        const qsizetype k = consuma();
        if (k < 0) {
            if (m_fermato)
                return false;
            // A -1 without `m_fermato` is a violation, so every later call is refused.
            m_rotto = true;
            return false;
        }
        if (k == 0)
            break;
        m_pos += k;
    }
    // Drops the consumed prefix so the buffer holds only the unfinished unit.
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    return true;
}

namespace LettoreXls {

QString eseguibile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavrino-xls"));
}

bool esegui(const QString& path, int foglio, ProtocolloXls& p, QString* errore)
{
    const QString exe = eseguibile();
    if (!QFileInfo(exe).isExecutable()) {
        *errore = QStringLiteral("manca il lettore dei file .xls (%1)").arg(exe);
        return false;
    }
    QProcess proc;
    proc.setProgram(exe);
    QStringList argomenti{path};
    // With `foglio` at -1, the child gets only the path and answers with the sheet names.
    if (foglio >= 0)
        argomenti << QString::number(foglio);
    proc.setArguments(argomenti);
    // Only standard output is read; the child's input and error streams go to the null device.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
#ifdef TAVRINO_SANITIZZATO
    // Under the sanitizers, the address-space limit is not applied. The sanitizer's
    // resident-memory limit is used instead: 512 MiB >> 20 gives 512. Any existing options are
    // kept, joined with ':'.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    const QString opzioni = ambiente.value(QStringLiteral("ASAN_OPTIONS"));
    ambiente.insert(QStringLiteral("ASAN_OPTIONS"), (opzioni.isEmpty() ? QString() : opzioni + QLatin1Char(':')) +
                                                        QStringLiteral("hard_rss_limit_mb=%1").arg(kMemoria >> 20));
    proc.setProcessEnvironment(ambiente);
#endif
    // Runs in the child before the reader program starts: a CPU limit of 60 s soft and 65 s hard,
    // and no core dumps.
    proc.setChildProcessModifier([] {
        rlimit r{};
#ifndef TAVRINO_SANITIZZATO
        r.rlim_cur = r.rlim_max = rlim_t(kMemoria);
        setrlimit(RLIMIT_AS, &r);
#endif
        r.rlim_cur = kSecondiCpu;
        r.rlim_max = kSecondiCpu + 5;
        setrlimit(RLIMIT_CPU, &r);
        r.rlim_cur = r.rlim_max = 0;
        setrlimit(RLIMIT_CORE, &r);
    });
    // The timer starts before the process does, so the wall-clock limit also covers start-up.
    QElapsedTimer t;
    t.start();
    proc.start(QIODevice::ReadOnly);
    // The reader runs beside the window's thread: wait for it with events running (the window
    // stays painted) and user input held back (no click starts a second import meanwhile).
    // The limits are the reader's, not pauses: measured on the clock, whatever the wait policy.
    const auto attendi = [](const std::function<bool()>& fatto, qint64 ms) {
        return AttendiFincheEntro(fatto, int(ms), InputUtente::Trattenuto);
    };
    // The child has 10 s to leave the Starting state.
    if (!attendi([&proc] { return proc.state() != QProcess::Starting; }, 10000) ||
        proc.error() == QProcess::FailedToStart) {
        *errore = QStringLiteral("impossibile avviare il lettore dei file .xls (%1)").arg(proc.errorString());
        return false;
    }
    // Kills the child and waits up to 5 s for it to end.
    const auto ferma = [&] {
        proc.kill();
        attendi([&proc] { return proc.state() == QProcess::NotRunning; }, 5000);
    };
    bool tempoScaduto = false;
    for (;;) {
        // Data is read before the state is checked, so output buffered after the child exits is
        // still parsed.
        const QByteArray b = proc.read(1 << 20);
        if (!b.isEmpty()) {
            if (!p.aggiungi(b.constData(), b.size())) {
                ferma();
                // A stop asked by the destination counts as success, even though the child is
                // killed.
                if (p.fermato())
                    return true;
                *errore = p.errore();
                return false;
            }
            continue;
        }
        if (proc.state() == QProcess::NotRunning)
            break;
        // Time left of the 120 s, measured from before the start. Each wait lasts at most 1 s, or
        // less near the end.
        const qint64 resto = qint64(kSecondiAttesa) * 1000 - t.elapsed();
        if (resto <= 0) {
            tempoScaduto = true;
            ferma();
            break;
        }
        attendi([&proc] { return proc.bytesAvailable() > 0 || proc.state() == QProcess::NotRunning; },
                std::min<qint64>(resto, 1000));
    }
    if (tempoScaduto) {
        *errore =
            QStringLiteral("la lettura del file .xls ha superato il tempo massimo (%1 secondi)").arg(kSecondiAttesa);
        return false;
    }
    // A crash, or a kill caused by a limit, ends without a normal exit.
    if (proc.exitStatus() != QProcess::NormalExit) {
        *errore = QStringLiteral("la lettura del file .xls si è interrotta: il file è danneggiato o supera i limiti "
                                 "ammessi");
        return false;
    }
    switch (p.rifiuto()) {
    case 1:
        *errore = Cartella::danneggiata(QStringLiteral("file .xls non leggibile"));
        return false;
    case 2:
        *errore = QStringLiteral("la cartella di lavoro è protetta da password");
        return false;
    case 3:
        *errore = Cartella::troppoGrande(QStringLiteral("memoria insufficiente per leggere il file .xls"));
        return false;
    case 4:
        *errore = QStringLiteral("foglio inesistente");
        return false;
    default:
        break;
    }
    // A refusal is checked before the exit code, so the user sees its specific message. Without a
    // refusal, a nonzero exit or a missing end record means an incomplete answer.
    if (proc.exitCode() != 0 || !p.completo()) {
        *errore = Cartella::danneggiata(QStringLiteral("risposta del lettore .xls incompleta"));
        return false;
    }
    return true;
}

} // namespace LettoreXls
