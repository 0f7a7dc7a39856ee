// The register link's bulk work, each against the same work it cannot avoid:
// - staging and writing FilePLU for the changed articles of an archive of 50,000, against the
//   same through SQLite's C API: the same reads, the same description cleaning, department
//   look-up, register code and promotion of the day, the staging table filled, read back in
//   barcode order and written to the disk as the same file, byte for byte (goal: ratio <= 1.5);
// - booking a received file of 20,000 sales, some under extra barcodes, against the same look-ups,
//   UPDATE and history INSERT through the C API in one transaction (goal: ratio <= 1.5);
// - sending 2,000 PLU commands over UDP loopback to the fake register against bare ENQ/ACK and
//   frame/reply round trips on a plain socket (no database: the ratio is printed, no goal);
// - the same 2,000 PLUs sent through the article window's "Invia PLU  >>>" button, with the
//   protocol's real time-outs and pauses: commands per second over the exchange (goal: 300), every
//   PLU stored by the register as sent.
// The database sides run in alternated pairs from the same starting database, and the median
// ratio is printed with its spread; both sides must leave the same rows and the same file. A goal
// missed or a wrong result ends the run with a non-zero exit.
#include "Misura.h"
#include "Riuscito.h"
#include "archive/ui/Magazzino.h"
#include "core/AppState.h"
#include "core/Contesto.h"
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "reglink/Collegamento.h"
#include "reglink/CommandSender.h"
#include "reglink/Frame.h"
#include "reglink/LineaCassa.h"
#include "reglink/PluStaging.h"
#include "reglink/StockBooking.h"
#include "reglink/Timings.h"
#include "support/FakeRegister.h"
#include "support/Pannelli.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Size of the archive creaArchivio writes; the sales draw articles 0 to kArticoli - 1 from it, and
// stagingEFile requires more than half of it (25,000 rows) in the staging table.
constexpr int kArticoli = 50000;
// Number of sales in the received file; the program's booking must report exactly this many
// booked, none ignored or unreadable.
constexpr int kVendite = 20000;
// Commands sent in invioUdp, and changed articles sent through the article window in
// invioDallaFinestra.
constexpr int kComandi = 2000;
// Alternated pairs of runs for each database comparison, feeding the median ratio and its spread.
constexpr int kCoppie = 7;

// Smallest of `giri` timings of f by cronometra; both callers pass 1, so it is a single timing,
// and 0 would return 1e300.
double migliore(const std::function<void()>& f, int giri)
{
    double best = 1e300;
    for (int i = 0; i < giri; ++i)
        best = std::min(best, cronometra(f));
    return best;
}

// The descriptions a shop's archive holds: the characters the register cannot take, a letter
// outside Windows-1252, blanks around, a line break, more than 20 characters.
QString descrizioneDi(int i)
{
    // Six kinds chosen by i % 6, e.g. i = 7 takes case 1. Case 1 and 2 carry characters pulita
    // drops or spells out, case 3 a letter soloCp1252 turns into "?", case 4 blanks to trim, case
    // 5 a line break that becomes a blank.
    switch (i % 6) {
    case 1:
        return QStringLiteral("Caffè d'orzo 100% +latte 2° n.%1").arg(i);
    case 2:
        return QStringLiteral("Pâté/Foie \"gras\" #%1 *extra*").arg(i);
    case 3:
        return QStringLiteral("Uova x6 Győr $%1^2").arg(i);
    case 4:
        return QStringLiteral("   spazi %1   ").arg(i);
    case 5:
        return QStringLiteral("Acqua\nfrizzante %1").arg(i);
    default:
        return QStringLiteral("Articolo, n. %1 - 500g 10%").arg(i);
    }
}

// The department as the archive stores it: a code (with blanks, or a decimal comma), a
// department's description, a description no department has, or none.
QVariant genereDi(int i)
{
    // The tests run in this order, so a multiple of 3001 is null even when it is also a multiple
    // of 13, and i = 221 (13 x 17) gets "Sconosciuto", not a padded code. A null genre keeps
    // department "1" in stagingNudo.
    if (i % 3001 == 0)
        return QVariant(QMetaType(QMetaType::QString));
    // Not a number, so stagingNudo looks it up in Reparti by description; with no row found the
    // department stays "1".
    if (i % 13 == 0)
        return QStringLiteral("Sconosciuto");
    // A code with blanks, e.g. i = 34 gives " 35 "; stagingNudo trims it before the number test
    // but caches it under the untrimmed text.
    if (i % 17 == 0)
        return QStringLiteral(" %1 ").arg(1 + i % 40);
    // E.g. i = 4 gives "Reparto5"; not a number, so it goes through the Reparti look-up by
    // description.
    if (i % 4 == 0)
        return QStringLiteral("Reparto%1").arg(1 + i % 40);
    // A plain code, e.g. i = 1 gives "2", which stagingNudo uses as the department as it is.
    return QString::number(1 + i % 40);
}

// Fills Magazzino, BarCodeUlteriori and Offerte of the shop database in one transaction; returns
// the barcodes in article order, so index k holds article k + 1, as prenotazione reads them.
QStringList creaArchivio()
{
    // A fixed seed gives the same quantities and costs on every run.
    QRandomGenerator rnd(20261209);
    QStringList barcode;
    // Every INSERT below is in this one transaction, committed at the end; a failed commit ends
    // the run.
    Db::Transaction t;
    QSqlQuery q(Db::dbNegozio());
    q.prepare(
        QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, Genere, \"Quantità\", Costo, UnitaMisura, "
                       "BarCode, Modificato) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery e(Db::dbNegozio());
    e.prepare(QStringLiteral("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (?, ?)"));
    QSqlQuery o(Db::dbNegozio());
    o.prepare(QStringLiteral("INSERT INTO Offerte (Articolo, DataDAL, DataAL, PrzScnt) VALUES (?, ?, ?, ?)"));
    const QDate oggi = QDate::currentDate();
    // Binds the article, the first and last day as ISO dates offset from today by `dal` and `al`
    // days, and the price; e.g. (-3, -1) ended yesterday.
    const auto offerta = [&](int i, int dal, int al, double prezzo) {
        o.addBindValue(i);
        o.addBindValue(oggi.addDays(dal).toString(Qt::ISODate));
        o.addBindValue(oggi.addDays(al).toString(Qt::ISODate));
        o.addBindValue(prezzo);
        eseguito(o, "archive (promotion)");
    };
    for (int i = 1; i <= kArticoli; ++i) {
        // One in eleven an in-store code, sent as its characters 3 to 7.
        const QString bc = i % 11 == 0 ? QStringLiteral("2%1").arg(i, 12, 10, QLatin1Char('0'))
                                       : QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0'));
        // Kept in the order of CodMateriale, as prenotazione indexes it.
        barcode << bc;
        q.addBindValue(i);
        // Every 5000th description is NULL; stagingNudo keeps it NULL in the staging table.
        q.addBindValue(i % 5000 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(descrizioneDi(i)));
        q.addBindValue(genereDi(i));
        const double qta = double(rnd.bounded(1000)) / 4;
        // Quantity: NULL every 23rd, -2 every 19th otherwise, else 0 to 249.75 in quarters;
        // stagingNudo sends any of NULL, zero or negative as 900.
        q.addBindValue(i % 23 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant(i % 19 == 0 ? -2.0 : qta));
        // Cost 0.00 to 999.99, the price sent when no promotion of the day applies.
        q.addBindValue(double(rnd.bounded(100000)) / 100);
        // A multiple of 3 gets an empty unit, which stagingNudo sends as "Pz".
        q.addBindValue(i % 3 ? QStringLiteral("Pz") : QString());
        q.addBindValue(bc);
        // Every ninth article is unchanged, so the staging read (Modificato <> 0) leaves it out.
        q.addBindValue(i % 9 == 0 ? 0 : 1);
        eseguito(q, "archive (INSERT)");
        // Every tenth article gets one extra barcode and every hundredth two: "9", then k, then
        // the code in 11 digits, e.g. article 10 gets "900000000010"; prenotazione builds the same
        // "90" form for its sales.
        if (i % 10 == 0) {
            for (int k = 0; k < (i % 100 == 0 ? 2 : 1); ++k) {
                e.addBindValue(i);
                e.addBindValue(QStringLiteral("9%1%2").arg(k).arg(i, 11, 10, QLatin1Char('0')));
                eseguito(e, "archive (extra barcode)");
            }
        }
        // Promotions: of today, expired, to come; only an article's first one counts.
        if (i % 20 == 0)
            offerta(i, 0, 0, 1.5);
        // Only the first promotion by rowid counts and only if it covers today: i = 40 has today's
        // (1.5) first; i = 30 has an expired one first, so its cost is sent; i = 210 loses its
        // later (-1, 1) promotion to the expired one.
        if (i % 40 == 0)
            offerta(i, -10, -5, 0.5);
        if (i % 30 == 0)
            offerta(i, -3, -1, 2.5);
        if (i % 50 == 0)
            offerta(i, 1, 9, 3.5);
        // With no earlier promotion, e.g. i = 70, this one covers today and its 4.5 is sent; i =
        // 50 has only the future one and sends its cost.
        if (i % 70 == 0)
            offerta(i, -1, 1, 4.5);
    }
    riuscito(t.commit(), "t.commit");
    return barcode;
}

// One article as the bare side reads it for staging.
struct ArticoloNudo
{
    // The fields are in the order the brace initializer in stagingNudo fills them; changing the
    // order breaks that mapping silently.
    sqlite3_int64 cod = 0;
    QString descrizione;
    QByteArray unita, genere, barCode;
    // Kept apart because a NULL column reads as empty bytes, the same as an empty text.
    bool descrizioneNulla = false, genereNullo = false;
    double quantita = 0, costo = 0;
};

// The column's bytes with their byte count; a NULL column gives an empty array.
QByteArray colonnaByte(sqlite3_stmt* s, int c)
{
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
}
// The column's text decoded as UTF-8.
QString colonnaTesto(sqlite3_stmt* s, int c)
{
    return QString::fromUtf8(colonnaByte(s, c));
}

// The description as the register gets it: no control character (a line break is a blank), the
// characters it cannot take removed or spelled out, commas as points, trimmed, 20 at most.
QString pulita(const QString& d)
{
    // E.g. "Caffè d'orzo 100% +latte 2° n.7": the apostrophe, "%" and "°" go, "+" becomes "MORE",
    // giving "Caffè dorzo 100 MORElatte 2 n.7", cut to 20 as "Caffè dorzo 100 MORE".
    QString o;
    for (QChar c : d) {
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
            o += QLatin1String("MORE");
            break;
        case '-':
            o += QLatin1String("LESS");
            break;
        case ',':
            o += QLatin1Char('.');
            break;
        default:
            // Control characters and DEL become a blank, so "Acqua\nfrizzante 5" becomes "Acqua
            // frizzante 5".
            o += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(u' ') : c;
        }
    }
    // The second trim removes a blank the cut leaves at the end: "Articolo. n. 6 LESS 500g 10" cut
    // to 20 ends in a blank and becomes "Articolo. n. 6 LESS".
    return o.trimmed().left(20).trimmed();
}

// Each letter Windows-1252 lacks as one "?" (a pair of surrogates is one letter).
QString soloCp1252(const QString& s)
{
    // Together with ASCII and 0xA0 to 0xFF, the letters kept as they are; anything else, e.g. the
    // "ő" of case 3, becomes "?".
    static const QString kExtra = QStringLiteral(u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    QString o;
    o.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF) || kExtra.contains(c)) {
            o += c;
            continue;
        }
        // A surrogate pair is skipped as one letter, so a character outside the Basic Multilingual
        // Plane yields a single "?", not two.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        o += QLatin1Char('?');
    }
    return o;
}

// Three decimals with the leading zero dropped: 0.25 gives ".250", 900 gives "900.000".
QByteArray tre(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 3);
    return s.startsWith("0.") ? s.mid(1) : s;
}

// The bare staging and file: the same three reads, the staging table emptied and filled in one
// transaction, read back in barcode order and written to the disk as the file.
void stagingNudo(Nudo& nudo, const QString& dest, const QDate& oggi)
{
    std::vector<ArticoloNudo> articoli;
    articoli.reserve(kArticoli);
    // Only changed articles, in barcode order; that order decides the Ordinale each one takes.
    sqlite3_stmt* q = nudo.prepara("SELECT CodMateriale, Descrizione, \"Quantità\", Costo, UnitaMisura, Genere, "
                                   "BarCode FROM Magazzino WHERE Modificato <> 0 ORDER BY BarCode ASC");
    // One ArticoloNudo per row; columns 4, 5, 6 fill unita, genere, barCode and the type tests of
    // columns 1 and 5 the null flags.
    while (passoSqlite(q, "bare read of the changed articles") == SQLITE_ROW)
        articoli.push_back({sqlite3_column_int64(q, 0), colonnaTesto(q, 1), colonnaByte(q, 4), colonnaByte(q, 5),
                            colonnaByte(q, 6), sqlite3_column_type(q, 1) == SQLITE_NULL,
                            sqlite3_column_type(q, 5) == SQLITE_NULL, sqlite3_column_double(q, 2),
                            sqlite3_column_double(q, 3)});
    sqlite3_finalize(q);
    QHash<sqlite3_int64, double> offerte;
    q = nudo.prepara("SELECT Articolo, DataDAL, DataAL, PrzScnt FROM Offerte ORDER BY rowid");
    QSet<sqlite3_int64> viste;
    while (passoSqlite(q, "bare read of the promotions") == SQLITE_ROW) {
        const sqlite3_int64 art = sqlite3_column_int64(q, 0);
        // Only an article's first row by rowid is looked at; a later promotion is ignored even
        // when the first one does not cover today.
        if (viste.contains(art))
            continue;
        viste.insert(art);
        // The dates are compared on their first 10 characters; an unreadable date leaves the
        // article without a promotion, its first row still spent.
        const QDate dal = QDate::fromString(colonnaTesto(q, 1).left(10), Qt::ISODate);
        const QDate al = QDate::fromString(colonnaTesto(q, 2).left(10), Qt::ISODate);
        if (dal.isValid() && al.isValid() && dal <= oggi && oggi <= al)
            offerte.insert(art, sqlite3_column_double(q, 3));
    }
    sqlite3_finalize(q);
    // Extra barcodes per article in barcode order, NULL ones left out.
    QHash<sqlite3_int64, QList<QByteArray>> ulteriori;
    q = nudo.prepara("SELECT CodProd, BarCode FROM BarCodeUlteriori WHERE BarCode IS NOT NULL "
                     "ORDER BY CodProd, BarCode ASC");
    while (passoSqlite(q, "bare read of the extra barcodes") == SQLITE_ROW)
        ulteriori[sqlite3_column_int64(q, 0)] << colonnaByte(q, 1);
    sqlite3_finalize(q);

    // Emptying and refilling the staging table form one transaction.
    nudo.esegui("BEGIN");
    nudo.esegui("DELETE FROM MagazzinoPerQuidar");
    sqlite3_stmt* ins = nudo.prepara("INSERT INTO MagazzinoPerQuidar (Ordinale, Descrizione, BarCode, Quantita, "
                                     "Prezzo, RepartoAss, CodArtMagazzino, UM, Modificato) VALUES (?, ?, ?, ?, ?, ?, "
                                     "?, ?, 1)");
    // The first department by rowid whose description equals the genre, bound untrimmed.
    sqlite3_stmt* reparto = nudo.prepara("SELECT Cod FROM Reparti WHERE Descrizione = ? ORDER BY rowid LIMIT 1");
    // Digits with an optional decimal comma part, e.g. "12,5" sent as "12.5".
    static const QRegularExpression numero(QStringLiteral("^\\d+(,\\d+)?$"));
    // Department per genre text as stored, so " 35 " and "35" are separate entries with the same
    // value.
    QHash<QByteArray, QByteArray> reparti;
    // Ordinals start at 51; an article's main row and each extra barcode take consecutive numbers,
    // e.g. 51 for the main row, 52 and 53 for two extras, 54 for the next article.
    int ordinale = 51;
    for (const ArticoloNudo& a : articoli) {
        // An article with no barcode is skipped and takes no ordinal.
        if (a.barCode.isEmpty())
            continue;
        // E.g. article 19 (quantity -2) and article 23 (NULL, read as 0) both go out as "900.000".
        const QByteArray quantita = tre(a.quantita > 0 ? a.quantita : 900);
        const auto o = offerte.constFind(a.cod);
        // The promotion of the day if any, else the cost, two decimals.
        const QByteArray prezzo = QByteArray::number(o != offerte.cend() ? *o : a.costo, 'f', 2);
        // "1" stays for a null genre or a description with no department.
        QByteArray rep = "1";
        if (!a.genereNullo) {
            auto it = reparti.constFind(a.genere);
            if (it == reparti.cend()) {
                const QByteArray g = a.genere.trimmed();
                if (numero.match(QString::fromUtf8(g)).hasMatch()) {
                    rep = QByteArray(g).replace(',', '.');
                } else {
                    legaTesto(reparto, 1, a.genere);
                    if (passoSqlite(reparto, "bare department look-up") == SQLITE_ROW)
                        rep = QByteArray::number(sqlite3_column_int64(reparto, 0));
                    // Reset so the look-up statement can be bound again for the next genre.
                    sqlite3_reset(reparto);
                }
                it = reparti.insert(a.genere, rep);
            }
            rep = *it;
        }
        // A NULL description passes a null array to legaTestoONullo.
        const QByteArray descrizione = a.descrizioneNulla ? QByteArray() : pulita(a.descrizione).toUtf8();
        const QByteArray codice = QByteArray::number(a.cod);
        const QByteArray um = a.unita.isEmpty() ? QByteArray("Pz") : a.unita;
        // An in-store code starts with "2" and is not 5 characters long; it is sent as its
        // characters 3 to 7, other codes whole.
        const bool inNegozio = a.barCode.startsWith('2') && a.barCode.size() != 5;
        // Binds the eight values with the current ordinal; Modificato is fixed at 1 in the SQL.
        auto riga = [&](const QByteArray& bc) {
            sqlite3_bind_int(ins, 1, ordinale);
            legaTestoONullo(ins, 2, descrizione);
            legaTesto(ins, 3, bc);
            legaTesto(ins, 4, quantita);
            legaTesto(ins, 5, prezzo);
            legaTesto(ins, 6, rep);
            legaTesto(ins, 7, codice);
            legaTesto(ins, 8, um);
            scriviNudo(ins, "bare staging table (INSERT)");
        };
        riga(inNegozio ? a.barCode.mid(2, 5) : a.barCode);
        // Each extra barcode gets its own row with the next ordinal and the same values.
        for (const QByteArray& e : ulteriori.value(a.cod)) {
            ++ordinale;
            riga(e);
        }
        ++ordinale;
    }
    sqlite3_finalize(ins);
    sqlite3_finalize(reparto);
    nudo.esegui("COMMIT");

    // Barcode order with rowid breaking ties, so rows sharing a barcode keep their insert order in
    // the file.
    q = nudo.prepara("SELECT Descrizione, BarCode, Quantita, Prezzo, RepartoAss FROM MagazzinoPerQuidar "
                     "ORDER BY BarCode ASC, rowid ASC");
    // Each line: "A/", barcode, description, department, "0", price, "150.00", quantity,
    // "00010000", CRLF; a NULL description leaves an empty field.
    QString out;
    // About 80 characters per article.
    out.reserve(int(articoli.size()) * 80);
    while (passoSqlite(q, "bare read of the staging table") == SQLITE_ROW) {
        out += QLatin1String("A/");
        out += colonnaTesto(q, 1);
        out += QLatin1Char('/');
        out += colonnaTesto(q, 0);
        out += QLatin1Char('/');
        out += colonnaTesto(q, 4);
        out += QLatin1String("/0/");
        out += colonnaTesto(q, 3);
        out += QLatin1String("/150.00/");
        out += colonnaTesto(q, 2);
        out += QLatin1String("/00010000/\r\n");
    }
    sqlite3_finalize(q);
    // Windows-1252, a letter it has not written "?"; on the disk before it takes its name.
    QStringEncoder cp1252("windows-1252");
    scriviSulDisco(dest, cp1252.encode(soloCp1252(out)), "bare file write");
}

// The whole file; a file that does not open ends the run.
QByteArray contenuto(const QString& path)
{
    QFile f(path);
    riuscito(f.open(QIODevice::ReadOnly), "reading a result file", path);
    return f.readAll();
}

// The staging table as compared between the sides (the description only through the file).
std::vector<QByteArray> staging(const QString& db)
{
    // All columns but the description, in rowid order; the description is compared only through
    // the file.
    return righeDi(db, "SELECT Ordinale, BarCode, Quantita, Prezzo, RepartoAss, CodArtMagazzino, UM, Modificato "
                       "FROM MagazzinoPerQuidar ORDER BY rowid");
}

void stagingEFile(Obiettivi& obiettivi, const Partenza& partenza, const QString& dbNudo, const Pragmi& pragmi)
{
    const QDate oggi = QDate::currentDate();
    // The bare side writes bare.txt in the program folder; the program side writes its own
    // FilePLUB.
    const QString dest = Paths::inProgramFolder(QStringLiteral("bare.txt"));
    // The reference: the bare side's file and table, what every later run of either side must give.
    partenza.in(dbNudo);
    {
        // Scoped so the connection is closed before the file and table are read back.
        Nudo n(dbNudo, pragmi);
        stagingNudo(n, dest, oggi);
    }
    const QByteArray file = contenuto(dest);
    const std::vector<QByteArray> tabella = staging(dbNudo);
    // One file line per staged row, and more than half of the archive staged.
    verificato(file.count('\n') == qsizetype(tabella.size()) && tabella.size() > size_t(kArticoli / 2), "bare staging",
               QStringLiteral("%1 lines, %2 rows").arg(file.count('\n')).arg(tabella.size()));
    // On a mismatch reports the sizes and the first differing line of each, percent-encoded except
    // blank, slash, point, comma and quote, so control bytes and non-ASCII show.
    const auto stessoFile = [&](const QString& path, const char* cosa) {
        const QByteArray f = contenuto(path);
        if (f == file)
            return;
        const QList<QByteArray> a = f.split('\n'), b = file.split('\n');
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        risultatoErrato(cosa,
                        QStringLiteral("%1 bytes against the bare side's %2; line %3:\n  program: %4\n  bare:    %5")
                            .arg(f.size())
                            .arg(file.size())
                            .arg(i + 1)
                            .arg(QString::fromLatin1(a.value(i).toPercentEncoding(" /.,\"")),
                                 QString::fromLatin1(b.value(i).toPercentEncoding(" /.,\""))));
    };
    // Parts of the last program run only, printed with the goal.
    double soloStaging = 0, soloFile = 0;
    const Serie s = alterna(
        kCoppie,
        [&] {
            // Each program run starts from the starting database at the program's own path.
            partenza.perIlProgramma(Paths::databasePath());
            PannelloProva pannello;
            const double ms = cronometra([&] {
                // Nested timings: the outer ms holds both staging and the file write.
                soloStaging = cronometra([&] {
                    riuscito(PluStaging::PreparaTabxInvio(true, pannello, oggi) ==
                                 PluStaging::EsitoPreparazione::Preparata,
                             "PreparaTabxInvio");
                });
                soloFile = cronometra([&] {
                    riuscito(PluStaging::ScriviFilePLU(QStringLiteral("B"), pannello) == PluStaging::EsitoFile::Scritto,
                             "ScriviFilePLU");
                });
            });
            stessoFile(PluStaging::percorsoFilePLU(QStringLiteral("B")), "FilePLUB.txt");
            // The program's table must equal the reference row by row.
            stesseRighe("staging table", staging(Paths::databasePath()), tabella);
            return ms;
        },
        [&] {
            // Each bare run starts again from the starting database, so both sides do the same
            // work.
            partenza.in(dbNudo);
            double ms = 0;
            {
                Nudo n(dbNudo, pragmi);
                ms = cronometra([&] { stagingNudo(n, dest, oggi); });
            }
            stessoFile(dest, "bare file");
            return ms;
        });
    // Goal: the program's median time at most 1.5 times the bare side's.
    obiettivi.rapporto(QStringLiteral("staging + FilePLU, %1 articles").arg(kArticoli), s, 1.5,
                       QStringLiteral("(file %1 bytes, %2 lines, the same on both sides; last run: staging %3 ms, "
                                      "file %4 ms)")
                           .arg(file.size())
                           .arg(tabella.size())
                           .arg(soloStaging, 0, 'f', 1)
                           .arg(soloFile, 0, 'f', 1));
}

void prenotazione(Obiettivi& obiettivi, const Partenza& partenza, const QString& dbNudo, const Pragmi& pragmi,
                  const QStringList& barcode)
{
    // Fixed seed, so the sales file and the expected rows are the same every run.
    QRandomGenerator rnd(7);
    QStringList righe;
    std::vector<std::pair<QByteArray, double>> vendite;
    for (int i = 0; i < kVendite; ++i) {
        // An index into the barcodes, i.e. article k + 1.
        const int k = int(rnd.bounded(kArticoli));
        // Every tenth sale of an article with an extra barcode comes in under it.
        const QString bc = (k + 1) % 10 == 0 && i % 10 == 0
                               ? QStringLiteral("90%1").arg(k + 1, 11, 10, QLatin1Char('0'))
                               : barcode.at(k);
        // Quantity in thousandths, 1 to 4999, booked as millesimi / 1000, e.g. 2500 as 2.5.
        const int millesimi = int(rnd.bounded(1, 5000));
        // The barcode and the thousandths go into a fixed record between the control characters
        // shown; both sides book the same values.
        righe << QStringLiteral("\x06\x02"
                                "00/00/00/%1/ARTICOLO/1/1.00/5.000/51/0/0/0/%2/0/0/37\x03")
                     .arg(bc)
                     .arg(millesimi);
        // What the bare side books: the barcode as sent and the quantity in units.
        vendite.emplace_back(bc.toUtf8(), millesimi / 1000.0);
    }
    const QString path = Paths::inProgramFolder(QStringLiteral("PLUQuidar1.txt"));
    riuscito(TextFile::writeLines(path, righe), "TextFile::writeLines");
    app().flagPiruNEX = true;
    const QDate oggi = QDate::currentDate();
    const QByteArray data = oggi.toString(Qt::ISODate).toUtf8();
    // All stock rows by article code, then all history rows in insert order; both sides must give
    // the same list.
    const auto risultato = [](const QString& db) {
        std::vector<QByteArray> r =
            righeDi(db, "SELECT CodMateriale, \"Quantità\" FROM Magazzino ORDER BY CodMateriale");
        const std::vector<QByteArray> s = righeDi(db, "SELECT DataModif, EAN, Qta FROM StoricoPLU ORDER BY rowid");
        r.insert(r.end(), s.begin(), s.end());
        return r;
    };
    std::vector<QByteArray> atteso;
    // The first call stores the expected rows; every later bare run must give them again.
    const auto nudo = [&] {
        partenza.in(dbNudo);
        double ms = 0;
        {
            Nudo n(dbNudo, pragmi);
            ms = cronometra([&] {
                n.esegui("BEGIN");
                // The extra barcode is tried first; if it matches, stock is found by its article
                // code, else by the main barcode.
                sqlite3_stmt* ulteriore =
                    n.prepara("SELECT CodProd FROM BarCodeUlteriori WHERE BarCode = ? ORDER BY rowid LIMIT 1");
                sqlite3_stmt* perCodice = n.prepara("SELECT CodMateriale, \"Quantità\" FROM Magazzino WHERE "
                                                    "CodMateriale = ?");
                sqlite3_stmt* perBarCode = n.prepara("SELECT CodMateriale, \"Quantità\" FROM Magazzino WHERE "
                                                     "BarCode = ? ORDER BY CodMateriale LIMIT 1");
                sqlite3_stmt* u = n.prepara("UPDATE Magazzino SET \"Quantità\" = ? WHERE CodMateriale = ?");
                sqlite3_stmt* s = n.prepara("INSERT INTO StoricoPLU (DataModif, EAN, Qta) VALUES (?, ?, ?)");
                for (const auto& [bc, qta] : vendite) {
                    legaTesto(ulteriore, 1, bc);
                    sqlite3_stmt* g = perBarCode;
                    if (passoSqlite(ulteriore, "bare extra barcode look-up") == SQLITE_ROW) {
                        g = perCodice;
                        sqlite3_bind_int64(g, 1, sqlite3_column_int64(ulteriore, 0));
                    } else {
                        legaTesto(g, 1, bc);
                    }
                    sqlite3_reset(ulteriore);
                    // Every sale must find an article, or the run ends.
                    riuscito(passoSqlite(g, "bare stock look-up") == SQLITE_ROW, "bare stock look-up", bc);
                    const sqlite3_int64 cod = sqlite3_column_int64(g, 0);
                    const double attuale = sqlite3_column_double(g, 1);
                    sqlite3_reset(g);
                    // The sold quantity is subtracted from the quantity just read.
                    sqlite3_bind_double(u, 1, attuale - qta);
                    sqlite3_bind_int64(u, 2, cod);
                    scriviNudo(u, "bare booking (UPDATE)");
                    legaTesto(s, 1, data);
                    legaTesto(s, 2, bc);
                    sqlite3_bind_double(s, 3, qta);
                    scriviNudo(s, "bare booking (INSERT)");
                }
                // All five statements are finalized before COMMIT.
                for (sqlite3_stmt* st : {ulteriore, perCodice, perBarCode, u, s})
                    sqlite3_finalize(st);
                n.esegui("COMMIT");
            });
        }
        if (atteso.empty())
            atteso = risultato(dbNudo);
        else
            stesseRighe("booking (bare)", risultato(dbNudo), atteso);
        return ms;
    };
    // Run once before the pairs so the program's first run has rows to compare with.
    nudo(); // the reference
    const Serie s = alterna(
        kCoppie,
        [&] {
            partenza.perIlProgramma(Paths::databasePath());
            StockBooking::EsitoPrenotazione e;
            const double ms = cronometra([&] { e = StockBooking::AggiornaQuantitaDaFilePLU(path, 1, oggi); });
            riuscito(e.ok, "AggiornaQuantitaDaFilePLU");
            // All 20,000 sales must be booked, none ignored or unreadable.
            verificato(e.registrati == kVendite && e.ignorati == 0 && e.malformati == 0, "sales booked",
                       QStringLiteral("%1 booked, %2 ignored, %3 unreadable")
                           .arg(e.registrati)
                           .arg(e.ignorati)
                           .arg(e.malformati));
            stesseRighe("booking", risultato(Paths::databasePath()), atteso);
            return ms;
        },
        nudo);
    obiettivi.rapporto(QStringLiteral("booking %1 sales").arg(kVendite), s, 1.5);
}

// The fake register on loopback UDP, the protocol's own timings, a fresh line (failure files go to the test
// interaction).
std::unique_ptr<FakeRegister> registroUdp()
{
    // The protocol's fast timings with the fake register's port; the global timings are replaced
    // and the line closed, so the next send opens a line to this port.
    auto reg = FakeRegister::udp();
    RegLink::Timings t = RegLink::Timings::veloci();
    t.portaUDP = reg->port();
    RegLink::timings() = t;
    Contesto::collegamento().chiudiLinea();
    return reg;
}

void invioUdp()
{
    // Scale 1 keeps the protocol's time-outs and pauses at full length.
    app().wait.scale = 1.0; // the protocol's own time-outs and pauses
    auto reg = registroUdp();

    QStringList righe;
    // E.g. i = 0 gives "P/51/8000000000000/ARTICOLO 51/..."; the third field is the barcode the
    // fake register stores it under.
    for (int i = 0; i < kComandi; ++i)
        righe << QStringLiteral("P/%1/80%2/ARTICOLO %1/3/0/1.20/150.00/12.000/00010000/")
                     .arg(51 + i)
                     .arg(i, 11, 10, QLatin1Char('0'));
    const QString file = Paths::inProgramFolder(QStringLiteral("FilePLU127002.txt"));
    riuscito(TextFile::writeLines(file, righe), "TextFile::writeLines");

    bool esito = false;
    const double invio = migliore(
        [&] {
            // Set to zero before each send.
            RegLink::risposte().contatoreApertura = 0;
            NoProgress righe;
            StatoLineaProva stato;
            esito = RegLink::EsameComandi(file, reg->address(), righe, stato);
        },
        1);
    riuscito(esito, "EsameComandi over UDP");
    const QMap<QString, FakeRegister::Plu> plu = reg->plu();
    verificato(plu.size() == kComandi, "EsameComandi over UDP",
               QStringLiteral("%1 PLUs stored of %2").arg(plu.size()).arg(kComandi));
    // Each sent line must be stored as it is under its barcode, the third "/" field.
    for (const QString& r : std::as_const(righe))
        verificato(plu.value(r.section(QLatin1Char('/'), 2, 2)).record == r, "EsameComandi over UDP (a PLU stored)", r);
    Contesto::collegamento().chiudiLinea();

    // The bare exchange: ENQ and its ACK, the frame and its reply, on a plain socket.
    QUdpSocket s;
    // Loopback on a port the system picks.
    s.bind(QHostAddress(QHostAddress::LocalHost), 0);
    const QHostAddress dest(reg->address());
    // Polls up to 3000 ms, reading every waiting datagram and returning true at the first one ok
    // accepts; events are processed between polls so the fake register can answer.
    auto attendi = [&](const std::function<bool(const QByteArray&)>& ok) {
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < 3000) {
            while (s.hasPendingDatagrams()) {
                const QByteArray d = s.receiveDatagram().data();
                if (ok(d))
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return false;
    };
    int riusciti = 0;
    const double bare = migliore(
        [&] {
            for (const QString& r : righe) {
                // If no ACK comes within 3 s the command is skipped and not counted.
                s.writeDatagram(QByteArray(1, RegLink::ENQ), dest, reg->port());
                if (!attendi([](const QByteArray& d) { return d.endsWith(RegLink::ACK); }))
                    continue;
                s.writeDatagram(RegLink::FrameComando(r), dest, reg->port());
                // Counted when the reply ends with ETX; the ACK is sent whether or not it came.
                if (attendi([](const QByteArray& d) { return d.endsWith(RegLink::ETX); }))
                    ++riusciti;
                s.writeDatagram(QByteArray(1, RegLink::ACK), dest, reg->port());
            }
        },
        1);
    // Every command must be answered.
    riuscito(riusciti == kComandi, "bare round trips", QStringLiteral("%1 answered of %2").arg(riusciti).arg(kComandi));
    std::printf("EsameComandi over UDP, %d commands (%s, %d stored): %.1f ms = %.0f commands/s; bare round trips "
                "(%d answered): %.1f ms = %.0f/s; ratio %.2f\n",
                kComandi, esito ? "ok" : "FAILED", int(reg->plu().size()), invio, kComandi * 1000.0 / invio, riusciti,
                bare, kComandi * 1000.0 / bare, invio / bare);
    // Default timings back for what follows.
    RegLink::timings() = RegLink::Timings{};
}

// The shop keeper's path: 2,000 changed articles, register 1 by network address, the button.
void invioDallaFinestra(Obiettivi& obiettivi)
{
    TestEnv env(true, 1.0);
    auto reg = registroUdp();
    // The register type setting written before the window sends.
    riuscito(ScriviINI(env.setup(), QStringLiteral("RegCassa"), QStringLiteral("PiruNEX"), QStringLiteral("Falso")),
             "ScriviINI");
    // Register 1 at the fake register's address.
    app().portaETH1 = reg->address();
    {
        Db::Transaction tr;
        QSqlQuery q(Db::dbNegozio());
        // 2000 changed articles, department "3", quantity 12, cost 1.2, which the checks below
        // expect as "3", "12.000" and "1.20".
        q.prepare(
            QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, Genere, \"Quantità\", Costo, BarCode, "
                           "Modificato) VALUES (?, ?, '3', 12, 1.2, ?, 1)"));
        for (int i = 1; i <= kComandi; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("ARTICOLO %1").arg(i));
            q.addBindValue(QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0')));
            eseguito(q, "changed articles (INSERT)");
        }
        riuscito(tr.commit(), "tr.commit");
    }
    Magazzino& w = Forms::get<Magazzino>();
    w.showModeless();
    riuscito(QTest::qWaitForWindowExposed(&w), "article window (shown)");
    // Only changed articles are sent.
    w.ckModificati->setChecked(true);
    QElapsedTimer clic;
    clic.start();
    // The time taken until click returns is printed as the whole send.
    w.cmdInviaPLU->click();
    const double totale = double(clic.nsecsElapsed()) / 1e6;
    // The fake register's own timestamps, nanoseconds turned into milliseconds.
    const double scambio = double(reg->lastReplyAt() - reg->firstEnqAt()) / 1e6;
    const int ricevuti = int(reg->commands().size());
    const QMap<QString, FakeRegister::Plu> plu = reg->plu();
    verificato(plu.size() == kComandi, "Invia PLU through the article window",
               QStringLiteral("%1 PLUs stored of %2; %3")
                   .arg(plu.size())
                   .arg(kComandi)
                   .arg(env.interazione().asked.join(QLatin1Char('/'))));
    // Each PLU must hold its description, department, price and quantity as inserted.
    for (int i = 1; i <= kComandi; ++i) {
        const FakeRegister::Plu p = plu.value(QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0')));
        verificato(p.descrizione == QStringLiteral("ARTICOLO %1").arg(i) && p.reparto == QLatin1String("3") &&
                       p.prezzo == QLatin1String("1.20") && p.quantita == QLatin1String("12.000"),
                   "Invia PLU through the article window (a PLU stored)", p.record);
    }
    // The send's two notices wait 2.5 s each in the program, and its question whether to send to
    // another station waits for the user; the test interaction answers all three at once (the
    // marks are kept), so the click holds the send's fixed pauses and the exchange only.
    std::printf("through the article window (Invia PLU, %d changed PLUs over UDP, real time-outs and pauses): click "
                "%.1f ms = the fixed pauses (1.5 s before staging, 0.5 s before the send) + staging and file + the "
                "exchange; its two notices and its question are answered at once here\n",
                kComandi, totale);
    // Goal: at least 300 commands per second, e.g. 2000 commands in 5000 ms give 400.
    obiettivi.minimo(QStringLiteral("exchange, first ENQ to last reply (%1 commands in %2 ms)")
                         .arg(ricevuti)
                         .arg(scambio, 0, 'f', 1),
                     ricevuti * 1000.0 / scambio, 300, "commands/s");
    Contesto::collegamento().chiudiLinea();
    RegLink::timings() = RegLink::Timings{};
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set is kept; otherwise the offscreen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    Obiettivi obiettivi;
    // The window test runs first, in its own environment with scale 1.
    invioDallaFinestra(obiettivi);
    // A fresh environment with scale 0 for the database comparisons.
    TestEnv env(true, 0.0);
    app().flagPiruNEX = false;
    // The archive is written before Partenza is made; every later run starts from Partenza.
    const QStringList barcode = creaArchivio();
    const Pragmi pragmi = pragmiDelProgramma();
    const Partenza partenza(env.path(QStringLiteral("Partenza.db")));
    const QString dbNudo = env.path(QStringLiteral("Nudo.db"));
    stagingEFile(obiettivi, partenza, dbNudo, pragmi);
    prenotazione(obiettivi, partenza, dbNudo, pragmi, barcode);
    invioUdp();
    // Non-zero when a goal was missed.
    return obiettivi.esito();
}
