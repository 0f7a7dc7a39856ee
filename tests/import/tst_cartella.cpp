// The workbook readers: sheets in tab order with "$", the column-name row left out, typed cells
// turned into text as the Italian CStr does, both relationship-target forms, damaged packages,
// hostile packages that would expand past every bound, damaged .xls files read by the child.
// Also the article store's bulk statements the engines use.
#include "Fixtures.h"
#include "core/ArchivioZip.h"
#include "core/Articoli.h"
#include "core/ArticoliLotto.h"
#include "core/ProgressSink.h"
#include "core/VbConvert.h"
#include "import/Cartella.h"
#include "import/LettoreXls.h"
#include "support/ImportProva.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

namespace {

// Builds the whole package in memory with pacchettoZip and writes it out in one go, so each test
// path holds a complete archive before any reader opens it.
void scriviPacchetto(const QString& path, const QList<Parte>& parti)
{
    writeRaw(path, pacchettoZip(parti));
}

// Row 1 holds shared string 0 ("Des"), which becomes the column-name row; row 2 holds shared
// string 1 ("Pane"), so a reader that accepts this sheet hands out exactly one data row.
const QByteArray kFoglio = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>";
// The string table kFoglio points into: index 0 is the column name, index 1 the only data text.
const QByteArray kTesti = "<sst><si><t>Des</t></si><si><t>Pane</t></si></sst>";

// The sanitizers hold freed memory back (their quarantine) and keep shadow memory beside it.
#ifdef TAVRINO_SANITIZZATO
constexpr long kPiccoMassimoMiB = 1024;
#else
// The bound applies to the whole process's peak, so it also covers every earlier test in the same
// run, not just the case being checked.
constexpr long kPiccoMassimoMiB = 300;
#endif

// Returns the process's peak resident size so far; getrusage never lowers it, so a later, smaller
// case cannot hide an earlier peak.
long piccoMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Where ru_maxrss counts kilobytes, as on Linux, dividing by 1024 gives MiB.
    return u.ru_maxrss / 1024;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a list of hand-made parts as test data in
// pacchettiOstili.
Q_DECLARE_METATYPE(QList<Parte>)

class TstCartella : public QObject
{
    Q_OBJECT
private:
    // A fresh environment for every test function, made in init and dropped in cleanup, so no
    // archive, file or message leaks from one case into the next.
    std::unique_ptr<TestEnv> m_env;

    // Collects every row leggiFoglio hands out. A refusal is only logged, so callers see the rows
    // read before it and must check the count themselves; `larghezza` is passed through untouched.
    QList<RigaCelle> righe(const Cartella& c, const QString& foglio, int* larghezza = nullptr)
    {
        QList<RigaCelle> out;
        QString e;
        if (!c.leggiFoglio(
                foglio,
                [&](int, const RigaCelle& r) {
                    // Each row is copied into the list, so the callback keeps no reference into
                    // the reader.
                    out << r;
                    // Returning true asks the reader to go on to the next row.
                    return true;
                },
                &e, larghezza))
            qWarning() << e;
        return out;
    }

    // A one-sheet package around `foglio` and the shared strings `testi`, written to `path` and opened.
    static std::unique_ptr<Cartella> conFoglio(const QString& path, const QByteArray& foglio,
                                               const QByteArray& testi = kTesti)
    {
        // The package holds the content types, both relationship parts, the workbook naming
        // "PRODOTTI", the sheet and the strings; it has no styles part.
        scriviPacchetto(path,
                        pacchetto(parte("xl/worksheets/sheet1.xml", foglio), parte("xl/sharedStrings.xml", testi)));
        QString e;
        auto c = apriCartella(path, &e);
        // A null result is returned to the caller, who decides whether that is the expected
        // outcome.
        if (!c)
            qWarning() << e;
        return c;
    }

    // The sheet as read: its data rows "number:cell|cell|..." joined by " ", or why it is refused.
    static QString lettura(const Cartella& c)
    {
        // Builds the answer celleDelFoglio compares. For example, cells C5=1, an unreferenced cell
        // (so D5)=2 and F5=3 come out as "5:||1|2||3", the empty A, B and E cells standing as
        // empty fields.
        QStringList lette;
        QString e;
        const bool letto = c.leggiFoglio(
            QStringLiteral("PRODOTTI$"),
            [&](int numero, const RigaCelle& r) {
                QStringList t;
                for (const Cella& k : r)
                    t << k.comeTesto();
                lette << QString::number(numero) + QLatin1Char(':') + t.join(QLatin1Char('|'));
                return true;
            },
            &e);
        // Either the rows joined by a blank or, when the sheet is refused, the reason alone; the
        // rows read before a refusal are dropped.
        return letto ? lette.join(QLatin1Char(' ')) : e;
    }

    // Through the user's path: "Impossibile eseguire l'importazione" and the archive untouched.
    void rifiutataDallImportazione(const QString& path)
    {
        // A snapshot of the archive before the import, so the comparison after it shows the
        // refused file changed nothing.
        const QString prima = fotografia();
        NoProgress sink;
        // The import must report failure; the message and the unchanged snapshot are checked next.
        QVERIFY(!Listini::EseguiImportazione(path, generico(), m_env->interazione(), sink));
        QVERIFY(
            m_env->messages().join(QLatin1Char('\n')).contains(QStringLiteral("Impossibile eseguire l'importazione")));
        QCOMPARE(fotografia(), prima);
    }

private Q_SLOTS:
    // Each test starts with a new environment, so every database query sees only what that test
    // wrote.
    void init() { m_env = std::make_unique<TestEnv>(); }
    // Dropping the environment after each test ends whatever it created before the next test runs.
    void cleanup() { m_env.reset(); }

    void testoDelleCelle()
    {
        // Numbers use the decimal comma and no thousands separator.
        QCOMPARE(Cella::daNumero(12.5).comeTesto(), QStringLiteral("12,5"));
        // A 13-digit barcode read as a number keeps all its digits, with no exponent form.
        QCOMPARE(Cella::daNumero(8001234567890.0).comeTesto(), QStringLiteral("8001234567890"));
        QCOMPARE(Cella::daNumero(-0.1).comeTesto(), QStringLiteral("-0,1"));
        QCOMPARE(Cella::daBooleano(true).comeTesto(), QStringLiteral("Vero"));
        QCOMPARE(Cella::daBooleano(false).comeTesto(), QStringLiteral("Falso"));
        // In this 1900-based count, serial 45658 is 01/01/2025; a whole serial shows no time.
        QCOMPARE(Cella::daSerialeData(45658).comeTesto(), QStringLiteral("01/01/2025"));
        // Half a day added shows the time 12.00.00 after the date.
        QCOMPARE(Cella::daSerialeData(45658.5).comeTesto(), QStringLiteral("01/01/2025 12.00.00"));
        // A time alone is day 0; 23:59:59.6 is the next day's midnight.
        QCOMPARE(Cella::daSerialeData(0.5729166666666666).comeTesto(), QStringLiteral("13.45.00"));
        // Serial 0 is a time alone, so only the time part is shown.
        QCOMPARE(Cella::daSerialeData(0).comeTesto(), QStringLiteral("00.00.00"));
        // The fraction 0.9999953704 is about 86399.6 seconds; rounded to the second it reaches
        // 86400, the next midnight, so the date moves on a day and no time is shown.
        QCOMPARE(Cella::daSerialeData(45658.9999953704).comeTesto(), QStringLiteral("02/01/2025"));
        // The same rounding turns a bare time into serial 1, which is a date, 31/12/1899, so
        // serial 0 is the day before it.
        QCOMPARE(Cella::daSerialeData(0.9999953704).comeTesto(), QStringLiteral("31/12/1899"));
        // The 1904 date system counts from 01/01/1904; a time alone stays a time.
        QCOMPARE(Cella::daSerialeFoglio(0, true).comeTesto(), QStringLiteral("00.00.00"));
        // In the 1904 count serial 0 is 01/01/1904, so serial 1 is the day after.
        QCOMPARE(Cella::daSerialeFoglio(1, true).comeTesto(), QStringLiteral("02/01/1904"));
        // Serial 44919.5 in the 1904 count and 46381 in the 1900 count are the same day,
        // 25/12/2026: the two counts differ by 1462 days.
        QCOMPARE(Cella::daSerialeFoglio(44919.5, true).comeTesto(), QStringLiteral("25/12/2026 12.00.00"));
        QCOMPARE(Cella::daSerialeFoglio(0.5729166666666666, true).comeTesto(), QStringLiteral("13.45.00"));
        QCOMPARE(Cella::daSerialeFoglio(46381, false).comeTesto(), QStringLiteral("25/12/2026"));
        // A default cell is empty and its text is a null string.
        QCOMPARE(Cella().comeTesto(), QString());
        QCOMPARE(Cella::daTesto(QStringLiteral("L'olio")).comeTesto(), QStringLiteral("L'olio"));
    }

    // One data row for each writer colonnaScrittori adds, so the same checks run against every
    // kind of workbook it can write.
    void fogliERighe_data() { colonnaScrittori(); }
    void fogliERighe()
    {
        // Selects which writer scriviCartella uses for this row.
        QFETCH(int, scrittore);
        const QVariant no;
        // Three sheets in a chosen order, not alphabetical, so the check of fogli() shows tab
        // order is kept.
        const QList<Foglio> fogli = {{QStringLiteral("Zeta"), {{QStringLiteral("A")}, {1.0}}},
                                     {QStringLiteral("L'elenco"),
                                      {{QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Prezzo")},
                                       {8001234567890.0, QStringLiteral("Caffè \"Oro\""), 12.5, no, true},
                                       {no, no, no},
                                       {QStringLiteral("x"), QDate(2025, 1, 31), false}}},
                                     {QStringLiteral("Vuoto"), {{QStringLiteral("solo nomi")}}}};
        // The writer decides the file's extension, so the path is given without one.
        const QString path = scriviCartella(scrittore, m_env->path(QStringLiteral("c")), fogli);
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        // Every sheet name gets a trailing "$"; tab order is kept.
        QCOMPARE(c->fogli(),
                 (QStringList{QStringLiteral("Zeta$"), QStringLiteral("L'elenco$"), QStringLiteral("Vuoto$")}));
        // Filled by the reader with the width of the sheet.
        int larghezza = 0;
        const auto r = righe(*c, QStringLiteral("L'elenco$"), &larghezza);
        // The width is 5 although the column-name row has only 3 names: the widest data row, with
        // five values, sets it.
        QCOMPARE(larghezza, 5);
        // Rows without a value are not handed out; the data rows come in order.
        const QList<RigaCelle>& piene = r;
        // Of three data rows, the one of three null values holds nothing and is left out, leaving
        // two.
        QCOMPARE(piene.size(), 2);
        QCOMPARE(piene.at(0).at(0).tipo, Cella::Tipo::Numero);
        QCOMPARE(piene.at(0).at(0).comeTesto(), QStringLiteral("8001234567890"));
        QCOMPARE(piene.at(0).at(1).comeTesto(), QStringLiteral("Caffè \"Oro\""));
        QCOMPARE(piene.at(0).at(2).comeTesto(), QStringLiteral("12,5"));
        // The null QVariant in the fourth place is read back as an empty cell.
        QVERIFY(piene.at(0).at(3).vuota());
        QCOMPARE(piene.at(0).at(4).tipo, Cella::Tipo::Booleano);
        QCOMPARE(piene.at(0).at(4).comeTesto(), QStringLiteral("Vero"));
        // The date written as a QDate comes back typed as a date, not as a number.
        QCOMPARE(piene.at(1).at(1).tipo, Cella::Tipo::Data);
        QCOMPARE(piene.at(1).at(1).comeTesto(), QStringLiteral("31/01/2025"));
        QCOMPARE(piene.at(1).at(2).comeTesto(), QStringLiteral("Falso"));
        // A sheet holding only its column-name row gives no rows.
        QVERIFY(righe(*c, QStringLiteral("Vuoto$")).isEmpty());
    }

    void pacchettiDanneggiati()
    {
        // The same path is overwritten by every cut and flipped-byte variant below.
        const QString path = m_env->path(QStringLiteral("d.xlsx"));
        QList<QVariantList> molte = {{QStringLiteral("nomi")}};
        // 3000 long rows make the package big enough that cuts and flipped bytes land in many
        // different places of its data and directory.
        for (int i = 0; i < 3000; ++i)
            molte << QVariantList{QStringLiteral("riga %1 con un testo abbastanza lungo").arg(i), double(i)};
        scriviXlsx(path, {{QStringLiteral("PRODOTTI"), molte}});
        const QByteArray buono = readAll(path);
        QString e;
        // Every cut and a few flipped bytes: refused or read, never a crash.
        for (int taglio = 0; taglio < buono.size(); taglio += 97) {
            // Whatever the reader answers is ignored; the loop passes as long as the process does
            // not crash.
            writeRaw(path, buono.left(taglio));
            if (auto c = apriCartella(path, &e))
                righe(*c, c->fogli().value(0));
        }
        // Positions (i*7919) modulo the size are spread over the whole file, with a different byte
        // value each time.
        for (int i = 0; i < 200; ++i) {
            QByteArray b = buono;
            b[(i * 7919) % b.size()] = char(i * 31);
            writeRaw(path, b);
            if (auto c = apriCartella(path, &e))
                righe(*c, c->fogli().value(0));
        }
        // The intact file is written back so the archive reader itself can be checked on it.
        writeRaw(path, buono);
        ArchivioZip z;
        QVERIFY(z.apri(path, &e));
        QByteArray foglio;
        // A member is read whole when it fits within the given limit, here 1 MiB.
        QVERIFY(z.leggi(QStringLiteral("xl/worksheets/sheet1.xml"), foglio, 1 << 20, &e));
        QVERIFY(foglio.contains("<sheetData>"));
        // A name not in the directory is a failure, not an empty read.
        QVERIFY(!z.leggi(QStringLiteral("xl/nulla.xml"), foglio, 1 << 20, &e));
    }

    // A hand-written package is read, so the hostile variants below differ from it only where they say.
    void pacchettoScrittoAMano()
    {
        const QString path = m_env->path(QStringLiteral("a.xlsx"));
        // The same kFoglio and kTesti the hostile cases reuse; only the parts those cases change
        // differ.
        scriviPacchetto(path,
                        pacchetto(parte("xl/worksheets/sheet1.xml", kFoglio), parte("xl/sharedStrings.xml", kTesti)));
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"));
        // The column-name row "Des" is not a data row, so only "Pane" is handed out.
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.at(0).at(0).comeTesto(), QStringLiteral("Pane"));
    }

    // Small files that expand past a bound are refused in seconds, within a few hundred MB, with
    // a reason for the user that says which bound; nothing is read in part.
    void pacchettiOstili_data()
    {
        // The parts of the package; each case changes one part of the plain package.
        QTest::addColumn<QList<Parte>>("parti");
        // The exact reason the reader must give, built through Cartella's own message helpers.
        QTest::addColumn<QString>("motivo");
        // The plain sheet and strings, reused by the cases that change only the other part.
        const Parte foglio = parte("xl/worksheets/sheet1.xml", kFoglio);
        const Parte testi = parte("xl/sharedStrings.xml", kTesti);
        // 2x10^8 empty shared strings: 1 GB inflated from about 1 MB.
        QTest::newRow("2x10^8 empty shared strings")
            << pacchetto(foglio,
                         parte("xl/sharedStrings.xml", "<sst>", QByteArray("<si/>").repeated(200000), 1000, "</sst>"))
            << Cartella::troppoGrande(QStringLiteral("xl/sharedStrings.xml troppo grande"));
        // 1 MiB of text repeated 1000 times inside one item: about 1 GB inflated, kept small on
        // disk because the block is deflated once.
        QTest::newRow("one shared string of 1 GB")
            << pacchetto(foglio, parte("xl/sharedStrings.xml", "<sst><si><t>", QByteArray(1 << 20, 'a'), 1000,
                                       "</t></si></sst>"))
            << Cartella::troppoGrande(QStringLiteral("xl/sharedStrings.xml troppo grande"));
        // 100000 empty items times 50 is 5 million items of 5 bytes, about 25 MB inflated, within
        // the size bound, so the count bound must be the one to refuse it.
        QTest::newRow("5x10^6 shared strings within the size bound")
            << pacchetto(foglio,
                         parte("xl/sharedStrings.xml", "<sst>", QByteArray("<si/>").repeated(100000), 50, "</sst>"))
            << Cartella::troppoGrande(QStringLiteral("xl/sharedStrings.xml: troppi testi"));
        // 1 MiB times 100 makes one inline text of 100 MiB inside a cell of the sheet.
        QTest::newRow("a 100 MB inline text in the sheet")
            << pacchetto(parte("xl/worksheets/sheet1.xml",
                               "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row "
                               "r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>",
                               QByteArray(1 << 20, 'b'), 100, "</t></is></c></row></sheetData></worksheet>"),
                         testi)
            << Cartella::troppoGrande(QStringLiteral("xl/worksheets/sheet1.xml: testo di una cella troppo lungo"));
        // 40,000 characters are refused outright, while 300-character texts elsewhere in these
        // tests are only cut, so longer texts meet a separate bound.
        QTest::newRow("a 40,000-character cell")
            << pacchetto(foglio, parte("xl/sharedStrings.xml",
                                       "<sst><si><t>Des</t></si><si><t>" + QByteArray(40000, 'c') + "</t></si></sst>"))
            << Cartella::troppoGrande(QStringLiteral("xl/sharedStrings.xml: testo di una cella troppo lungo"));
        // XFE is the first column after XFD, the last one allowed.
        QTest::newRow("a cell past column XFD")
            << pacchetto(parte("xl/worksheets/sheet1.xml",
                               "<worksheet><sheetData><row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"XFE1\"><v>1</v>"
                               "</c></row></sheetData></worksheet>"),
                         testi)
            << Cartella::troppoGrande(QStringLiteral("xl/worksheets/sheet1.xml: colonna oltre XFD"));
        // 100 rows times 21 gives 2100 rows, each with a cell in column XFD, the 16384th; counted
        // across the full width that is 2100 × 16384, about 3.4×10^7 cells.
        QTest::newRow("rows reaching column XFD, 3x10^7 cells")
            << pacchetto(parte("xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
                               QByteArray("<row><c r=\"XFD1\"><v>1</v></c></row>").repeated(100), 21,
                               "</sheetData></worksheet>"),
                         testi)
            << Cartella::troppoGrande(QStringLiteral("xl/worksheets/sheet1.xml: troppe celle"));
        // Tokens libexpat would hold whole, and what it would keep for each new element name.
        QTest::newRow("a 100 MB attribute")
            << pacchetto(parte("xl/worksheets/sheet1.xml", "<worksheet><sheetData a=\"", QByteArray(1 << 20, 'a'), 100,
                               "\"/></worksheet>"),
                         testi)
            << Cartella::troppoGrande(QStringLiteral(
                   "xl/worksheets/sheet1.xml: un tag, un commento o un'istruzione XML più lungo di 1 MiB"));
        // An unclosed-until-the-end comment of 1 MiB times 100 is one token of 100 MiB.
        QTest::newRow("a 100 MB comment")
            << pacchetto(parte("xl/worksheets/sheet1.xml", "<worksheet><!--", QByteArray(1 << 20, 'c'), 100,
                               "--></worksheet>"),
                         testi)
            << Cartella::troppoGrande(QStringLiteral(
                   "xl/worksheets/sheet1.xml: un tag, un commento o un'istruzione XML più lungo di 1 MiB"));
        // 10000 openings times 100 is 10^6 nested elements, far past the 4096 levels allowed.
        QTest::newRow("nesting 10^6 deep")
            << pacchetto(parte("xl/worksheets/sheet1.xml", "<worksheet>", QByteArray("<x>").repeated(10000), 100,
                               "</worksheet>"),
                         testi)
            << Cartella::troppoGrande(
                   QStringLiteral("xl/worksheets/sheet1.xml: elementi XML annidati oltre 4096 livelli"));
        // Each name is the counter written in base 36, so all 10^6 names differ and the parser
        // must keep each of them.
        QByteArray nomi = "<worksheet><sheetData>";
        for (int i = 0; i < 1000000; ++i)
            nomi += "<e" + QByteArray::number(i, 36) + "/>";
        // The whole sheet is its head: no block is repeated, so it is deflated once in full.
        QTest::newRow("10^6 element names")
            << pacchetto(parte("xl/worksheets/sheet1.xml", nomi, {}, 0, "</sheetData></worksheet>"), testi)
            << Cartella::troppoGrande(
                   QStringLiteral("xl/worksheets/sheet1.xml: la lettura dell'XML richiede più di 32 MiB"));
        // Only the CRC is changed; sizes and data stay right, so the CRC check alone must catch
        // it.
        Parte crc = foglio;
        crc.crcErrato = true;
        QTest::newRow("bad CRC of the sheet")
            << pacchetto(crc, testi) << Cartella::danneggiata(QStringLiteral("xl/worksheets/sheet1.xml: CRC errato"));
        Parte crcTesti = testi;
        crcTesti.crcErrato = true;
        QTest::newRow("bad CRC of the shared strings")
            << pacchetto(foglio, crcTesti) << Cartella::danneggiata(QStringLiteral("xl/sharedStrings.xml: CRC errato"));
        // A zip bomb: 1 GB of rows that the directory calls 4 KB.
        Parte bomba =
            parte("xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
                  QByteArray("<row><c t=\"s\"><v>1</v></c></row>").repeated(30000), 1000, "</sheetData></worksheet>");
        // Each row is 32 bytes, so 30000 × 1000 rows inflate to 960,000,000 bytes while the
        // directory claims 4096.
        bomba.dichiarata = 4096;
        // With the size understated, the expected reason is a CRC mismatch, reported as damage,
        // not the size bound.
        QTest::newRow("zip bomb, size understated")
            << pacchetto(bomba, testi) << Cartella::danneggiata(QStringLiteral("xl/worksheets/sheet1.xml: CRC errato"));
        Parte onesta = bomba;
        // The same 1 GB member with its real size declared, so this time the size bound must be
        // the reason given.
        onesta.dichiarata = -1;
        QTest::newRow("zip bomb, 1 GB sheet")
            << pacchetto(onesta, testi)
            << Cartella::troppoGrande(QStringLiteral("xl/worksheets/sheet1.xml troppo grande"));
        Parte corta = foglio;
        // The directory claims 1000 bytes more than the member inflates to, which must be reported
        // as a truncated part.
        corta.dichiarata = kFoglio.size() + 1000;
        QTest::newRow("sheet shorter than its size")
            << pacchetto(corta, testi)
            << Cartella::danneggiata(QStringLiteral("xl/worksheets/sheet1.xml: parte troncata"));
    }
    // Each hostile package must be refused quickly, within the memory bound, with exactly its own
    // reason, and also through the import.
    void pacchettiOstili()
    {
        QFETCH(QList<Parte>, parti);
        QFETCH(QString, motivo);
        const QString path = m_env->path(QStringLiteral("ostile.xlsx"));
        scriviPacchetto(path, parti);
        // Under 20 MiB on disk, although several cases inflate to about 1 GB.
        QVERIFY(QFileInfo(path).size() < 20 << 20);
        QElapsedTimer t;
        t.start();
        QString e;
        // Some cases are refused when the workbook is opened, others only when the sheet is read;
        // either way `e` ends up holding the reason.
        auto c = apriCartella(path, &e);
        if (c) {
            int n = 0;
            // When opening succeeds, reading the sheet must fail; rows handed out before the
            // failure are only counted.
            QVERIFY(!c->leggiFoglio(
                QStringLiteral("PRODOTTI$"),
                [&](int, const RigaCelle&) {
                    ++n;
                    return true;
                },
                &e));
        }
        // The elapsed time is printed on failure so a slow case shows by how much it missed.
        QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
        // Checks the process peak after the case, against a limit that is larger in sanitized
        // builds.
        QVERIFY(piccoMiB() < kPiccoMassimoMiB);
        QCOMPARE(e, motivo);

        // The same file through the user's import: the message and an unchanged archive.
        rifiutataDallImportazione(path);
    }

    // Both readers give the same rows: the first row holding a value names the columns, empty rows
    // before and between are not rows, and a text cell is cut at 255 characters.
    void intestazioneNellaTerzaRiga_data() { colonnaScrittori(); }
    void intestazioneNellaTerzaRiga()
    {
        QFETCH(int, scrittore);
        const QVariant no;
        // 300 characters, past the 255 a text cell keeps.
        const QString lungo = QString(300, QLatin1Char('L'));
        // An empty row, a row of two nulls, the names in row 3, a data row, another empty row,
        // then the row with the long text.
        const QList<Foglio> fogli = {{QStringLiteral("PRODOTTI"),
                                      {{},
                                       {no, no},
                                       {QStringLiteral("Des"), QStringLiteral("Qta"), QStringLiteral("BC"),
                                        QStringLiteral("Rep"), QStringLiteral("PV"), QStringLiteral("ACQ"),
                                        QStringLiteral("IVA"), QStringLiteral("CF"), QStringLiteral("For")},
                                       {QStringLiteral("Pane"), 2.0, QStringLiteral("800"), 1.0, 1.5, 1.0, 22.0,
                                        QStringLiteral("P1"), QStringLiteral("Rossi")},
                                       {},
                                       {lungo, 1.0, QStringLiteral("801"), 1.0, 2.5, 2.0, 22.0, QStringLiteral("P2"),
                                        QStringLiteral("Rossi")}}}};
        const QString path = scriviCartella(scrittore, m_env->path(QStringLiteral("terza")), fogli);
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        int larghezza = 0;
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"), &larghezza);
        // Nine columns, set by the names row and the data rows, all nine wide.
        QCOMPARE(larghezza, 9);
        // Only the two data rows; neither empty row is handed out.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(0).at(0).comeTesto(), QStringLiteral("Pane"));
        QCOMPARE(r.at(0).at(2).comeTesto(), QStringLiteral("800"));
        // The long text comes back cut to its first 255 characters.
        QCOMPARE(r.at(1).at(0).comeTesto(), lungo.left(255));

        // The engine on the same file: two articles, no "Des" with barcode "BC".
        NoProgress sink;
        // The import runs on the same file, so it must also take the names from row 3.
        QVERIFY(Listini::EseguiImportazione(path, generico(), m_env->interazione(), sink));
        // Ordering by barcode puts 800 before 801, so the list below has a fixed order.
        QSqlQuery q = Db::query(QStringLiteral("SELECT Descrizione, BarCode FROM Magazzino ORDER BY BarCode"));
        QStringList articoli;
        // Only the first four letters of each description are kept, so the 255-character one
        // compares as "LLLL".
        while (q.next())
            articoli << q.value(0).toString().left(4) + QLatin1Char('/') + q.value(1).toString();
        QCOMPARE(articoli, (QStringList{QStringLiteral("Pane/800"), QStringLiteral("LLLL/801")}));
    }

    // A workbook Gnumeric wrote (ssconvert 1.12.55): every `t` on its own indented line, texts used
    // twice in the shared strings and the others inline, rich-text runs, blanks and a line break
    // inside texts, a formula price, and two rows of blanks after the data.
    void cartellaDiGnumeric()
    {
        // A workbook file kept beside the test sources, read as it is.
        const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/import/cartelle/listino-gnumeric.xlsx");
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        int larghezza = 0;
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"), &larghezza);
        // Nine columns, although the file has blank rows after its data.
        QCOMPARE(larghezza, 9);
        QStringList testi;
        // value() gives an empty cell past a row's end, so a short row still yields four fields.
        for (const RigaCelle& riga : r)
            testi << riga.value(0).comeTesto() + QLatin1Char('|') + riga.value(2).comeTesto() + QLatin1Char('|') +
                         riga.value(7).comeTesto() + QLatin1Char('|') + riga.value(8).comeTesto();
        // "08001234567890" keeps its leading zero because it is stored as text; the blanks around
        // and inside "Olio extra vergine" are kept as written.
        QCOMPARE(testi, (QStringList{
                            QStringLiteral("SALE GROSSO DI CERVIA|08001234567890|000123|Rossi"),
                            QStringLiteral("Caffè L\u2019Aquila \"Oro\"|8001111111111|A-77|Rossi"),
                            QStringLiteral("  Olio  extra vergine |8002222222222|OL 1|Verdi & Figli"),
                            QStringLiteral("Pane\ncasereccio|8003333333333|P2|Verdi & Figli"),
                            QStringLiteral("Pasta di semola 500 g|8004444444444|PS-500|Rossi"),
                            QStringLiteral("Pasta di semola 500 g|8004444444445|PS-501|Rossi"),
                            QStringLiteral("Tonno all'olio|8005555555555|R1|Rossi"),
                        }));

        // Through the import: seven articles, nothing from the rows of blanks.
        NoProgress sink;
        Listini::RiepilogoImport riepilogo;
        QVERIFY(Listini::EseguiImportazione(path, generico(), m_env->interazione(), sink, &riepilogo));
        // The summary counts seven rows read and none skipped, so the blank rows after the data
        // are not counted as skipped.
        QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: 7, saltate: 0"));
        // Ordering by CodMateriale gives the articles in the order the import numbered them.
        QSqlQuery q = Db::query(QStringLiteral("SELECT Descrizione, BarCode, CodProdottoFornitore, Fornitore, Costo "
                                               "FROM Magazzino ORDER BY CodMateriale"));
        QStringList articoli;
        while (q.next())
            articoli << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), Vb::cstr(q.value(4).toDouble())}
                            .join(QLatin1Char('|'));
        QCOMPARE(articoli.size(), 7);
        // The price 0,89 comes from the formula cell's stored result.
        QCOMPARE(articoli.at(0), QStringLiteral("SALE GROSSO DI CERVIA|08001234567890|000123|Rossi|0,89"));
        // This article's cost comes out as 0.
        QCOMPARE(articoli.at(2), QStringLiteral("  Olio  extra vergine |8002222222222|OL 1|Verdi & Figli|0"));
        QCOMPARE(articoli.at(4), QStringLiteral("Pasta di semola 500 g|8004444444444|PS-500|Rossi|1"));
        QCOMPARE(articoli.at(6), QStringLiteral("Tonno all'olio|8005555555555|R1|Rossi|2"));
    }

    // A string item's text is its `t` elements, runs included and phonetic runs left out; the
    // layout between elements is no text, the blanks inside a `t` are. Shared and inline alike.
    void testiDelleStringhe_data()
    {
        // The same bytes become both a shared item and an inline string in the test.
        QTest::addColumn<QByteArray>("stringa"); // the inside of an `si` / `is`
        QTest::addColumn<QString>("atteso");
        // The indentation around the `t` is layout and is not kept.
        QTest::newRow("indented") << QByteArray("\n    <t>SALE GROSSO</t>\n  ") << QStringLiteral("SALE GROSSO");
        // Blanks inside the `t` are kept, both before and after the text.
        QTest::newRow("preserved blanks")
            << QByteArray("\n <t xml:space=\"preserve\">  Olio </t>\n") << QStringLiteral("  Olio ");
        // Runs are joined in order; their formatting parts and the layout between them add no
        // text.
        QTest::newRow("runs") << QByteArray("\n <r>\n  <rPr><b/></rPr>\n  <t>Tonno </t>\n </r>\n <r><t "
                                            "xml:space=\"preserve\">all'</t></r><r><t>olio</t></r>\n")
                              << QStringLiteral("Tonno all'olio");
        // The phonetic run's own `t` is skipped, so only the base text comes back.
        QTest::newRow("phonetic run") << QByteArray("<t>\u6771\u4eac</t><rPh sb=\"0\" eb=\"2\"><t>\u30c8\u30a6"
                                                    "\u30ad\u30e7\u30a6</t></rPh><phoneticPr fontId=\"1\"/>")
                                      << QStringLiteral("\u6771\u4eac");
        // A line break inside a `t` is kept; the entity and the character reference are resolved.
        QTest::newRow("line break and entities")
            << QByteArray("<t>Pane\ncasereccio &amp; &#233;</t>") << QStringLiteral("Pane\ncasereccio & \u00e9");
        // A text made only of blanks and a tab is read as empty.
        QTest::newRow("blanks only") << QByteArray("\n  <t xml:space=\"preserve\">  \t </t>\n") << QString();
        // Text outside any `t` is dropped, leaving an empty text.
        QTest::newRow("text outside t only") << QByteArray("testo sciolto") << QString();
        // Cut at 255 letters: an emoji (two UTF-16 units) as the 255th is kept whole.
        const QByteArray a254(254, 'a');
        // 254 letters and an emoji are 256 UTF-16 units, yet the emoji is kept whole and "zz"
        // dropped: the cut counts letters, not units.
        QTest::newRow("an emoji as the 255th letter")
            << "<t>" + a254 + "\xf0\x9f\x8d\xaa" + "zz</t>" << QString::fromLatin1(a254) + QStringLiteral("\U0001F36A");
        // With "b" as the 255th letter, the emoji is the 256th and is dropped entirely, not split
        // into half a pair.
        QTest::newRow("an emoji as the 256th letter")
            << "<t>" + a254 + "b\xf0\x9f\x8d\xaa</t>" << QString::fromLatin1(a254) + QStringLiteral("b");
    }
    // Row 1 names columns A and B with string 0; row 2 holds the tested item as shared string 1 in
    // A2, the same content inline in B2, and the number 1 in C2, so the row stays even when both
    // texts read as empty.
    void testiDelleStringhe()
    {
        QFETCH(QByteArray, stringa);
        QFETCH(QString, atteso);
        const QString path = m_env->path(QStringLiteral("s.xlsx"));
        scriviPacchetto(
            path,
            pacchetto(parte("xl/worksheets/sheet1.xml",
                            "<worksheet><sheetData>\n<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c "
                            "r=\"B1\" t=\"s\"><v>0</v></c></row>\n<row r=\"2\">\n<c r=\"A2\" t=\"s\">\n<v>"
                            "1</v>\n</c>\n<c r=\"B2\" t=\"inlineStr\"><is>" +
                                stringa +
                                "</is></c>\n<c r=\"C2\"><v>1</v></c></row>\n"
                                "</sheetData></worksheet>"),
                      parte("xl/sharedStrings.xml", "<sst><si><t>Des</t></si>\n<si>" + stringa + "</si>\n</sst>")));
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"));
        // One data row, thanks to the number in C2.
        QCOMPARE(r.size(), 1);
        // Three cells, A2 to C2, whatever the texts read as.
        QCOMPARE(r.at(0).size(), 3);
        QCOMPARE(r.at(0).at(0).comeTesto(), atteso);
        QCOMPARE(r.at(0).at(1).comeTesto(), atteso);
        // A text that reads as empty makes an empty cell, for shared and inline strings alike.
        QCOMPARE(r.at(0).at(0).vuota(), atteso.isEmpty());
        QCOMPARE(r.at(0).at(1).vuota(), atteso.isEmpty());
    }

    // One sheet (and its string table) written in the forms writers use, the UTF-16 and Latin-1
    // ones read by Qt's reader, the others by the scanner: the same rows. References in small
    // letters, cells without one (they follow the one before), prefixed elements, CDATA,
    // references in values and texts.
    void foglioInOgniForma_data()
    {
        QTest::addColumn<QByteArray>("foglio");
        QTest::addColumn<QByteArray>("testi");
        // The mark FF FE followed by the text's UTF-16 units as stored in memory.
        const auto utf16 = [](const QByteArray& utf8) {
            const QString t = QString::fromUtf8(utf8);
            return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        };
        // Cell "a2" is written in small letters, its type is a character reference, and its value
        // has blanks around it; the inline cell without a reference follows a2 into B2; "d2"
        // leaves C2 empty; its value is in CDATA; the last cell, without a reference, follows into
        // E2.
        const QByteArray righe =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>\r\n"
            "<row r=\"2\"><c r=\"a2\" t=\"&#115;\"><v> 1 </v></c><c t=\"inlineStr\"><is><t>Caff\xc3\xa8 &amp;\r\nco"
            "</t></is></c><c r=\"d2\" s=\"0\"><v><![CDATA[12.5]]></v></c><c t=\"b\"><v>1</v></c></row>";
        const QByteArray utf8 = "<worksheet><sheetData>" + righe + "</sheetData></worksheet>";
        // The plain form: UTF-8 with no mark and no declaration.
        QTest::newRow("UTF-8") << utf8 << kTesti;
        // The same bytes behind a UTF-8 mark and a declaration, in both parts.
        QTest::newRow("UTF-8, mark and declaration")
            << "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + utf8
            << "\xef\xbb\xbf<?xml version=\"1.0\"?>" + kTesti;
        // Only row and cell elements get the prefix; worksheet and sheetData stay unprefixed.
        QByteArray prefissi = utf8;
        prefissi.replace("<row", "<x:row")
            .replace("</row", "</x:row")
            .replace("<c ", "<x:c ")
            .replace("</c>", "</x:c>");
        // The prefix is declared on the root so the document stays valid XML.
        prefissi.replace("<worksheet>", "<worksheet xmlns:x=\"http://x\">");
        QTest::newRow("prefixed") << prefissi << kTesti;
        // Both the sheet and the string table are turned into UTF-16 the same way.
        QTest::newRow("UTF-16") << utf16(utf8) << utf16(kTesti);
        const QByteArray latino = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        // "è" becomes a single Latin-1 byte, while the string table, being ASCII, is unchanged
        // under the Latin-1 declaration.
        QTest::newRow("Latin-1") << latino + QString::fromUtf8(utf8).toLatin1() << latino + kTesti;
    }
    void foglioInOgniForma()
    {
        QFETCH(QByteArray, foglio);
        QFETCH(QByteArray, testi);
        const QString path = m_env->path(QStringLiteral("forme.xlsx"));
        scriviPacchetto(path,
                        pacchetto(parte("xl/worksheets/sheet1.xml", foglio), parte("xl/sharedStrings.xml", testi)));
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        int larghezza = 0;
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"), &larghezza);
        // Width 5 comes from row 2 reaching E2; row 1 reaches only B1.
        QCOMPARE(larghezza, 5);
        QCOMPARE(r.size(), 1);
        QStringList celle;
        for (const Cella& k : r.at(0))
            celle << k.comeTesto();
        // C2 is the empty cell between the inline text and d2; CDATA 12.5 reads as "12,5" and the
        // boolean 1 as "Vero".
        QCOMPARE(celle, (QStringList{QStringLiteral("Pane"), QStringLiteral("Caffè &\nco"), QString(),
                                     QStringLiteral("12,5"), QStringLiteral("Vero")}));
    }

    // A number cell's value, its blanks around it left out, is the double its decimal text
    // spells, to the last bit (what QString::toDouble reads of it); a value that is no number a
    // spreadsheet writes (a comma, "nan", "INF", one past any double) refuses the sheet, naming its
    // cell; an empty value is an empty cell.
    void numeriDelleCelle()
    {
        const QList<QByteArray> numeri = {"12.5",
                                          "-0.1",
                                          "8001234567890",
                                          "0.1",
                                          "2.675",
                                          "4.35",
                                          "0.30000000000000004",
                                          "1e3",
                                          "1E-3",
                                          "1.5e+2",
                                          "-0",
                                          "00012",
                                          "123456789012345678901234567890",
                                          "1.7976931348623157e308",
                                          "2.2250738585072014e-308",
                                          "4.9e-324",
                                          " 7 ",
                                          "+5",
                                          ".5",
                                          "5.",
                                          "1.20000000000000000004", // as Gnumeric writes 1.2
                                          "9007199254740993",
                                          "0.1000000000000000055511151231257827021181583404541015625"};
        // Row 1 is the names row; the numbers all go into the second row, with no references, so
        // they fill columns in order.
        QByteArray foglio = "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row><row>";
        for (const QByteArray& t : numeri)
            foglio += "<c><v>" + t + "</v></c>";
        // After the numbers, an empty value and shared string 1, the last two of the numeri.size()
        // + 2 cells.
        foglio += "<c><v></v></c><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>";
        const QString path = m_env->path(QStringLiteral("numeri.xlsx"));
        scriviPacchetto(path,
                        pacchetto(parte("xl/worksheets/sheet1.xml", foglio), parte("xl/sharedStrings.xml", kTesti)));
        QString e;
        const auto c = apriCartella(path, &e);
        QVERIFY2(c, qPrintable(e));
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"));
        QCOMPARE(r.size(), 1);
        // One cell per number plus the empty cell and the text cell.
        QCOMPARE(r.at(0).size(), numeri.size() + 2);
        for (int i = 0; i < numeri.size(); ++i) {
            bool ok = false;
            const double atteso = QString::fromLatin1(numeri.at(i)).trimmed().toDouble(&ok);
            QVERIFY(ok);
            const Cella& k = r.at(0).at(i);
            QVERIFY2(k.tipo == Cella::Tipo::Numero, numeri.at(i).constData());
            // Compares raw bits, not ==, so "-0" must read as negative zero and not equal plain
            // zero; on failure it prints 17 significant digits.
            QVERIFY2(
                std::memcmp(&k.numero, &atteso, sizeof atteso) == 0,
                qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(numeri.at(i))).arg(k.numero, 0, 'g', 17)));
        }
        // The `<v></v>` cell is empty, not zero.
        QVERIFY(r.at(0).at(numeri.size()).vuota());

        // A comma, values past the double range in either direction, NaN and infinity spellings,
        // hex, two numbers and a non-ASCII fraction sign are all refused; "1e-400" is refused,
        // while 4.9e-324 above is read.
        for (const char* rifiutato :
             {"1,5", "1e999", "-1e999", "nan", "NaN", "inf", "INF", "1e", "--1", "0x10", "1e-400", "1 2", "\xc2\xbd"}) {
            // Row 7 holds the text and the cell C7, so the reason must name row 7, column C.
            scriviPacchetto(path, pacchetto(parte("xl/worksheets/sheet1.xml",
                                                  "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row><row "
                                                  "r=\"7\"><c t=\"s\"><v>1</v></c><c r=\"C7\"><v>" +
                                                      QByteArray(rifiutato) + "</v></c></row></sheetData></worksheet>"),
                                            parte("xl/sharedStrings.xml", kTesti)));
            const auto k = apriCartella(path, &e);
            // Opening succeeds; the refusal comes only when the sheet is read.
            QVERIFY2(k, qPrintable(e));
            QVERIFY(!k->leggiFoglio(
                QStringLiteral("PRODOTTI$"), [](int, const RigaCelle&) { return true; }, &e));
            QCOMPARE(e, QStringLiteral("La cella della riga 7, colonna C non è leggibile (\"%1\" non è un numero)")
                            .arg(QString::fromUtf8(rifiutato)));
        }
        // The last refused file, through the user's import.
        rifiutataDallImportazione(path);
    }

    // A cell's reference names its column (lower-case letters too; one without a reference follows
    // the cell before it); a malformed one refuses the sheet, naming it and its row, and so does a
    // row number that is none or comes back. Rows are handed out with their numbers in the sheet.
    // A cell without a value the import can take (an error, a formula without its result, a value
    // its type does not read) refuses the sheet, naming the cell.
    void celleDelFoglio_data()
    {
        // The second row of the sheet is whatever each case supplies.
        QTest::addColumn<QByteArray>("riga"); // the second row of the sheet, after "<row r="1">...</row>"
        QTest::addColumn<QString>("atteso");  // the cells read "numero:A|B|..." or the reason
        QTest::newRow("references") << QByteArray("<row r=\"5\"><c r=\"c5\"><v>1</v></c><c><v>2</v></c>"
                                                  "<c r=\"F5\"><v>3</v></c></row>")
                                    << QStringLiteral("5:||1|2||3");
        // Rows without a number follow the names row: the first is 2, holding B2 after an empty A,
        // the next is 3, whose unreferenced cell falls in column A.
        QTest::newRow("no row numbers") << QByteArray("<row><c r=\"B2\"><v>1</v></c></row><row><c><v>2</v></c></row>")
                                        << QStringLiteral("2:|1 3:2");
        // Malformed references (four letters, a blank before, no row, row 0, a row past the sheet).
        for (const auto& [rif, riga] :
             {std::pair{"ZZZZ5", 5}, {" F63", 63}, {"F", 2}, {"A0", 2}, {"A1048577", 2}, {"B%1", 2}})
            QTest::newRow(rif) << "<row r=\"" + QByteArray::number(riga) + "\"><c r=\"" + rif + "\"><v>1</v></c></row>"
                               << QStringLiteral("La cella \"%1\" della riga %2 ha un riferimento non valido: la "
                                                 "cartella di lavoro è danneggiata")
                                      .arg(QLatin1String(rif), QString::number(riga));
        // A row number that is not a number refuses the sheet, quoting it and naming the row
        // before.
        QTest::newRow("row number no number")
            << QByteArray("<row r=\"x2\"><c><v>1</v></c></row>")
            << QStringLiteral("la cartella di lavoro è danneggiata (xl/worksheets/sheet1.xml: la riga \"x2\" dopo la "
                              "riga 1 ha un numero non valido)");
        // The "%1" in the sheet must reach the reason literally, so user text is not treated as a
        // format argument.
        QTest::newRow("row number %1") << QByteArray("<row r=\"%1\"><c><v>1</v></c></row>")
                                       << QStringLiteral(
                                              "la cartella di lavoro è danneggiata (xl/worksheets/sheet1.xml: "
                                              "la riga \"%1\" dopo la riga 1 ha un numero non valido)");
        // A row number that does not come after the row before, here 1 after 1, is damage.
        QTest::newRow("row number again")
            << QByteArray("<row r=\"1\"><c><v>1</v></c></row>")
            << QStringLiteral("la cartella di lavoro è danneggiata (xl/worksheets/sheet1.xml: la riga 1 viene dopo la "
                              "riga 1)");
        // The shared opening of the reasons that name cell B4.
        const QString cellaB4 = QStringLiteral("La cella della riga 4, colonna B ");
        // Every cell case sits in row 4 after A4=1, so a refused cell is always B4.
        const auto cella = [](const QByteArray& c) { return "<row r=\"4\"><c r=\"A4\"><v>1</v></c>" + c + "</row>"; };
        // An error cell's name is quoted in the reason.
        QTest::newRow("#N/A") << cella("<c r=\"B4\" t=\"e\"><v>#N/A</v></c>")
                              << cellaB4 + QStringLiteral("contiene l'errore #N/A: correggerla e riprovare");
        QTest::newRow("an error without its name") << cella("<c r=\"B4\" t=\"e\"/>")
                                                   << cellaB4 + QStringLiteral("contiene un errore: correggerla e "
                                                                               "riprovare");
        const QString senzaRisultato = cellaB4 + QStringLiteral("contiene una formula salvata senza il suo risultato: "
                                                                "aprire il file con il programma del foglio di "
                                                                "calcolo, salvarlo e riprovare");
        // A formula with no value at all is refused like one with an empty value.
        QTest::newRow("formula without a value") << cella("<c r=\"B4\"><f>A4*2</f></c>") << senzaRisultato;
        QTest::newRow("formula with an empty value") << cella("<c r=\"B4\"><f>A4*2</f><v></v></c>") << senzaRisultato;
        // A text formula with an empty result is an empty cell, so the row reads as A4 alone.
        QTest::newRow("formula with an empty text")
            << cella("<c r=\"B4\" t=\"str\"><f>\"\"</f><v></v></c>") << QStringLiteral("4:1");
        // The stored result "1x" is taken as the cell's text; the formula is not evaluated.
        QTest::newRow("formula with its result")
            << cella("<c r=\"B4\" t=\"str\"><f>A4&amp;\"x\"</f><v>1x</v></c>") << QStringLiteral("4:1|1x");
        // A boolean other than 0 or 1 refuses the sheet.
        QTest::newRow("boolean of 2") << cella("<c r=\"B4\" t=\"b\"><v>2</v></c>")
                                      << cellaB4 + QStringLiteral("non è leggibile (\"2\" non è un valore logico)");
        // ISO dates with or without a date part read like date serials: a date with time, or a
        // time alone.
        QTest::newRow("ISO date and time") << cella("<c r=\"B4\" t=\"d\"><v>2026-12-25T13:45:00</v></c><c t=\"d\">"
                                                    "<v>13:45:00</v></c>")
                                           << QStringLiteral("4:1|25/12/2026 13.45.00|13.45.00");
        // A date-type value that is not an ISO date refuses the sheet.
        QTest::newRow("ISO date that is none") << cella("<c r=\"B4\" t=\"d\"><v>ieri</v></c>")
                                               << cellaB4 + QStringLiteral("non è leggibile (\"ieri\" non è una data)");
    }
    void celleDelFoglio()
    {
        QFETCH(QByteArray, riga);
        QFETCH(QString, atteso);
        // Row 1 names column A with shared string 0, so the case's row is the first data row.
        const auto c = conFoglio(m_env->path(QStringLiteral("celle.xlsx")),
                                 "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + riga +
                                     "</sheetData></worksheet>");
        QVERIFY(c);
        QCOMPARE(lettura(*c), atteso);
    }

    // A sheet that is not XML, or holds what a workbook never does, is refused as damaged, saying
    // what is wrong, and the import writes nothing.
    void fogliNonXml_data()
    {
        // The sheet's bytes, which the string table kTesti accompanies unchanged.
        QTest::addColumn<QByteArray>("foglio");
        QTest::addColumn<QString>("motivo"); // after "la cartella di lavoro è danneggiata (xl/worksheets/sheet1.xml: "
        // What is well-formed is libexpat's to say: these rows check only that its refusal, and
        // ours of a DTD, reach the user whole and stop the import.
        const QByteArray testa = "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row><row><c t=\"s\"><v>1</v></c>";
        // Row 2's elements close in the wrong order; the reason carries the parser's position and
        // message.
        QTest::newRow("tags crossed") << testa + "</sheetData></row></worksheet>"
                                      << QStringLiteral("XML non valido alla riga 1, colonna 83 (mismatched tag)");
        // The same broken sheet in UTF-16; its reported column differs by one from the UTF-8 form.
        QByteArray utf16 = "\xff\xfe";
        const QString rotto = QString::fromLatin1(testa + "</sheetData></row></worksheet>");
        utf16.append(reinterpret_cast<const char*>(rotto.utf16()), rotto.size() * 2);
        QTest::newRow("tags crossed, UTF-16") << utf16
                                              << QStringLiteral("XML non valido alla riga 1, colonna 84 (mismatched "
                                                                "tag)");
        const QByteArray resto = "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
        // Any DOCTYPE is refused with our own reason, so the nested entities are never expanded.
        QTest::newRow("DTD with entities")
            << "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>" + resto
            << QStringLiteral("contiene una dichiarazione <!DOCTYPE>, che nessun programma di fogli di calcolo scrive");
        // "utf8" without a hyphen is not an encoding name the parser knows.
        QTest::newRow("encoding utf8") << "<?xml version=\"1.0\" encoding=\"utf8\"?>\n" + resto
                                       << QStringLiteral("XML non valido alla riga 1, colonna 31 (unknown encoding)");
        // The first 40 bytes stop inside row content, so the document ends with elements still
        // open.
        QTest::newRow("cut inside a row") << resto.left(40)
                                          << QStringLiteral("XML non valido alla riga 1, colonna 41 (no element "
                                                            "found)");
    }
    void fogliNonXml()
    {
        QFETCH(QByteArray, foglio);
        QFETCH(QString, motivo);
        const QString path = m_env->path(QStringLiteral("nonxml.xlsx"));
        const auto c = conFoglio(path, foglio);
        QVERIFY(c);
        // The case's reason, behind the sheet's name, inside the general damaged-workbook message.
        QCOMPARE(lettura(*c), Cartella::danneggiata(QStringLiteral("xl/worksheets/sheet1.xml: ") + motivo));
        rifiutataDallImportazione(path);
    }

    // A large string table (here 1.5 million characters, past one block of the reader's store) gives
    // every text back whole and in its place, each cut at 255 characters.
    void moltiTestiCondivisi()
    {
        // 6000 texts of 300 characters each, one per row.
        const int n = 6000;
        // Each text starts with its own number and a blank and is padded to 300 with a letter
        // chosen by i modulo 26, so every text differs and every one is cut.
        const auto testo = [](int i) {
            return (QString::number(i) + QLatin1Char(' ')).leftJustified(300, QChar(u'a' + i % 26));
        };
        QByteArray sst = "<sst>";
        QByteArray foglio = "<worksheet><sheetData>";
        for (int i = 0; i < n; ++i) {
            sst += "<si><t>" + testo(i).toUtf8() + "</t></si>";
            // Row i points to item i, so any text out of place or mixed up shows at once.
            foglio += "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c></row>";
        }
        scriviPacchetto(m_env->path(QStringLiteral("m.xlsx")),
                        pacchetto(parte("xl/worksheets/sheet1.xml", foglio + "</sheetData></worksheet>"),
                                  parte("xl/sharedStrings.xml", sst + "</sst>")));
        QString e;
        const auto c = apriCartella(m_env->path(QStringLiteral("m.xlsx")), &e);
        QVERIFY2(c, qPrintable(e));
        const auto r = righe(*c, QStringLiteral("PRODOTTI$"));
        // The first row, pointing to item 0, is the names row, so 5999 rows remain.
        QCOMPARE(r.size(), n - 1);
        for (int i = 1; i < n; ++i) {
            // Row i-1 must hold item i, cut at kLunghezzaTesto; on failure the first 20 characters
            // show what came instead.
            if (r.at(i - 1).at(0).testo != testo(i).left(Cartella::kLunghezzaTesto))
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(i).arg(r.at(i - 1).at(0).testo.left(20))));
        }
    }

    // An empty text (a shared string "", an inline string with no text) is an empty cell: a row
    // holding only such cells is no row and makes no article. Also in the .xls reader's answer.
    void testoVuotoECellaVuota()
    {
        // Row 1 names columns A and I; row 2 holds "Pane" and "800"; row 3 holds item 3, an empty
        // `<t/>`, and an inline string with an empty `t`.
        const QString path = m_env->path(QStringLiteral("vuoti.xlsx"));
        scriviPacchetto(
            path,
            pacchetto(parte("xl/worksheets/sheet1.xml",
                            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"I1\" "
                            "t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c "
                            "r=\"C2\" t=\"s\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c "
                            "r=\"C3\" t=\"inlineStr\"><is><t></t></is></c></row></sheetData></worksheet>"),
                      parte("xl/sharedStrings.xml",
                            "<sst><si><t>Des</t></si><si><t>Pane</t></si><si><t>800</t></si><si><t/></si></sst>")));
        NoProgress sink;
        Listini::RiepilogoImport riepilogo;
        QVERIFY(Listini::EseguiImportazione(path, generico(), m_env->interazione(), sink, &riepilogo));
        // Row 3 is neither read nor skipped: it holds no value, so it is not a row at all.
        QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: 1, saltate: 0"));
        // One article only, from row 2.
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 1);

        // Keeps every row the protocol hands out, so the check sees exactly what reaches a caller.
        struct Righe final : DestinatarioXls
        {
            QList<RigaCelle> righe;
            void foglio(const QString&) override {}
            bool riga(quint32, const RigaCelle& r) override
            {
                righe << r;
                return true;
            }
        } xls;
        // The parser that reads the child process's answer, writing rows into `xls`.
        ProtocolloXls p(xls);
        // A cell of type 2 with a text length of 0: an empty text.
        const QByteArray vuoto = QByteArray(1, 2) + le32(0);
        // Row 1 with two empty texts at columns 0 and 2, then row 2 with "Pane" at column 0 and an
        // empty text at column 2, then the end.
        const QByteArray risposta = "TXLS1\nR" + le32(1) + le16(2) + le16(0) + vuoto + le16(2) + vuoto + "R" + le32(2) +
                                    le16(2) + le16(0) + QByteArray(1, 2) + le32(4) + "Pane" + le16(2) + vuoto + "Z";
        // Fed all at once here; rispostaDelLettore feeds it a byte at a time.
        QVERIFY(p.aggiungi(risposta.constData(), risposta.size()));
        // Complete only after the end record has arrived.
        QVERIFY(p.completo());
        // Row 1 held only empty texts and is not handed out.
        QCOMPARE(xls.righe.size(), 1);
        // The empty text at column 2 of row 2 adds no cell to it.
        QCOMPARE(xls.righe.at(0).size(), 1);
        QCOMPARE(xls.righe.at(0).at(0).comeTesto(), QStringLiteral("Pane"));
    }

    // A damaged .xls never ends the program: it is read in the child, which refuses it with a
    // reason (a crash of the child would be one too, but our reader must not crash). Bytes of the
    // shared-string record set to 0xFF, as found in use (freexl 1.0.6 segfaulted on some of them).
    void xlsDanneggiati()
    {
        // One sheet of 300 rows, enough to give the shared-string record many bytes to damage.
        const QString path = m_env->path(QStringLiteral("x.xls"));
        QList<QVariantList> r = {{QStringLiteral("Des"), QStringLiteral("Qta")}};
        for (int i = 0; i < 300; ++i)
            r << QVariantList{QStringLiteral("Articolo di prova numero %1 conf. 500g xx").arg(i), double(i)};
        scriviXls(path, {{QStringLiteral("PRODOTTI"), r}});
        const QByteArray buono = readAll(path);
        // The first place those two bytes appear is taken as where the shared-string record
        // starts.
        const qsizetype sst = buono.indexOf(QByteArray::fromHex("fc00"));
        QVERIFY(sst > 0);
        QString e;
        int rifiutati = 0, interrotti = 0;
        // Each of the 120 bytes from there is set to 0xFF in turn, on a fresh copy of the good
        // file.
        for (qsizetype i = sst; i < sst + 120; ++i) {
            QByteArray b = buono;
            b[i] = '\xff';
            writeRaw(path, b);
            const auto c = apriCartella(path, &e);
            // A refusal can come at opening or while reading the sheet; both count as not read.
            bool letto = c != nullptr;
            if (c)
                letto = c->leggiFoglio(
                    c->fogli().value(0), [](int, const RigaCelle&) { return true; }, &e);
            if (!letto) {
                ++rifiutati;
                // Every refusal carries a reason.
                QVERIFY(!e.isEmpty());
                // A reason containing "interrotta" is counted apart, as the child process not
                // ending normally.
                interrotti += e.contains(QStringLiteral("interrotta"));
            }
        }
        // At least one variant must be refused and none may end the child process abnormally; both
        // counts are printed on failure.
        QVERIFY2(rifiutati > 0 && interrotti == 0, qPrintable(QStringLiteral("%1 %2").arg(rifiutati).arg(interrotti)));

        // Through the user's path: the message, a reason in the log, nothing written.
        QByteArray b = buono;
        // This byte is set so that the import is refused.
        b[sst + 26] = '\xff';
        writeRaw(path, b);
        rifiutataDallImportazione(path);
    }

    // Reasons for the user's second line.
    void motiviDelRifiuto()
    {
        QString e;
        const QString foto = m_env->path(QStringLiteral("foto.xls"));
        // The start of another kind of file followed by filler, which the reader must not take for
        // a workbook.
        writeRaw(foto, QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + QByteArray(500, '\x11'));
        QVERIFY(!apriCartella(foto, &e));
        // Such a file gets the not-a-workbook reason.
        QCOMPARE(e, Cartella::nonCartella());
        const QString protetto = m_env->path(QStringLiteral("p.xls"));
        // The final argument makes scriviXls write the file protected, and the reason must mention
        // a password.
        scriviXls(protetto, {{QStringLiteral("PRODOTTI"), {{QStringLiteral("Des")}}}}, true);
        QVERIFY(!apriCartella(protetto, &e));
        QVERIFY2(e.contains(QStringLiteral("password")), qPrintable(e));
        const QString rotto = m_env->path(QStringLiteral("r.xls"));
        // A valid-looking start followed by 0xFF bytes, which may be refused as damaged or end the
        // child process abnormally.
        writeRaw(rotto, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(3000, '\xff'));
        QVERIFY(!apriCartella(rotto, &e));
        QVERIFY2(e.startsWith(QStringLiteral("la cartella di lavoro è danneggiata")) ||
                     e.contains(QStringLiteral("interrotta")),
                 qPrintable(e));
    }

    // The child's answer is read as hostile input: every bound holds, whatever arrives.
    void rispostaDelLettore_data()
    {
        // The bytes as the child would send them.
        QTest::addColumn<QByteArray>("risposta");
        // Whether the parser must accept them and reach completion.
        QTest::addColumn<bool>("accettata");
        const QByteArray m("TXLS1\n");
        // Row 3, one cell at column 0 of type 2 holding the four-byte text "Pane".
        const QByteArray riga = "R" + le32(3) + le16(1) + le16(0) + QByteArray(1, 2) + le32(4) + "Pane";
        // The sheet record holds a name one byte long, "P", and the row follows it before the end.
        QTest::newRow("complete") << m + "F" + le32(1) + "P" + riga + "Z" << true;
        // Without the end record the answer is never complete.
        QTest::newRow("no end") << m + "F" + le32(1) + "P" + riga << false;
        // The answer must start with the expected first line.
        QTest::newRow("wrong magic") << QByteArray("TXLS2\nZ") << false;
        // A row number equal to the one before counts as not ascending.
        QTest::newRow("rows not ascending") << m + riga + riga + "Z" << false;
        // A text length of 4 GB must be refused from the length field alone, before any bytes of
        // it arrive.
        QTest::newRow("text of 4 GB") << m + "R" + le32(3) + le16(1) + le16(0) + QByteArray(1, 2) + le32(0xffffffff)
                                      << false;
        // Zero-based column 16384 is one past XFD.
        QTest::newRow("column past XFD") << m + "R" + le32(3) + le16(1) + le16(16384) + QByteArray(1, 1) +
                                                QByteArray(8, 0) + "Z"
                                         << false;
        // A sheet name length near 4 GB is refused the same way.
        QTest::newRow("sheet name of 4 GB") << m + "F" + le32(0xfffffff0) << false;
        // Anything after the end record refuses the answer.
        QTest::newRow("bytes after the end") << m + "Z" + "Z" << false;
        // A record letter the parser does not know refuses it.
        QTest::newRow("unknown record") << m + "Q" << false;
        // A refusal record from the child is a failure even though it is well formed.
        QTest::newRow("refusal") << m + "E" + QByteArray(1, 2) << false;
        // a date cell whose text is no date stays text, cut like any other text cell
        QTest::newRow("long text in a date cell")
            << m + "R" + le32(3) + le16(1) + le16(0) + QByteArray(1, 3) + le32(300) + QByteArray(300, 'x') + "Z"
            << true;
    }
    // Each case is fed through the parser, and whether it reaches completion is compared with the
    // expected result.
    void rispostaDelLettore()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(bool, accettata);
        struct Righe final : DestinatarioXls
        {
            void foglio(const QString&) override {}
            bool riga(quint32, const RigaCelle& r) override
            {
                // Any text longer than kLunghezzaTesto makes the destination return false, so a
                // 300-byte text accepted in a case shows it was cut first.
                for (const Cella& c : r)
                    if (c.testo.size() > Cartella::kLunghezzaTesto)
                        return false;
                return true;
            }
        } righe;
        ProtocolloXls p(righe);
        bool ok = true;
        // A byte at a time, so every field may be split anywhere between calls.
        for (char b : risposta) // a byte at a time: the pieces a pipe may give
            ok = ok && p.aggiungi(&b, 1);
        QCOMPARE(ok && p.completo(), accettata);
    }

    void lottoDelleImportazioni()
    {
        // The lot used for bulk inserts, lookups and updates of articles.
        Articoli::Lotto l;
        Articolo a;
        a.codMateriale = 7;
        // The barcode and supplier code contain an apostrophe, which must survive being written
        // and looked up.
        a.barCode = QStringLiteral("B'1");
        a.codProdottoFornitore = QStringLiteral("F'1");
        a.descrizione = QStringLiteral("Uno");
        QVERIFY(l.inserisci(a));
        // A second insert with the same CodMateriale is refused.
        QVERIFY(!l.inserisci(a)); // the same code twice
        auto r = l.perBarCode(QStringLiteral("B'1"));
        QVERIFY(r.trovatoValore());
        QCOMPARE(r.valore->descrizione, QStringLiteral("Uno"));
        QVERIFY(l.perCodiceFornitore(QStringLiteral("F'1")).trovatoValore());
        // A lookup that finds nothing still succeeds, with no value, unlike a failed query.
        QVERIFY(l.perBarCode(QStringLiteral("nessuno")).ok);
        QVERIFY(!l.perBarCode(QStringLiteral("nessuno")).valore);
        a.quantita = 3;
        QVERIFY(l.aggiorna(a));
        // The update is visible through Articoli::perCodice, outside the lot.
        QCOMPARE(*Articoli::perCodice(7).valore->quantita, 3.0);
        a.codMateriale = 8;
        // Updating a code with no row fails rather than inserting one.
        QVERIFY(!l.aggiorna(a)); // no such row
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstCartella)
#include "tst_cartella.moc"
