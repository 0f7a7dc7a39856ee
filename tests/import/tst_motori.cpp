// The import engines on files made here: exact rows afterwards, all-or-nothing on bad files and
// failed writes.
#include "Fixtures.h"
#include "core/AppState.h"
#include "core/Articoli.h"
#include "core/Database.h"
#include "core/TextFile.h"
#include "core/VbConvert.h"
#include "import/Cartella.h"
#include "import/Listini.h"
#include "support/ImportProva.h"
#include "support/ScriptedInteraction.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Looks an article up by its code and returns a copy. A missing article stops the whole test run
// through qFatal instead of failing one check, so every caller must name a code that the import
// under test is expected to have created or kept.
Articolo articolo(qint64 cod)
{
    const auto r = Articoli::perCodice(cod);
    if (!r.trovatoValore())
        qFatal("articolo %lld assente", cod);
    return *r.valore;
}

// Fixed-width line: each field placed at its 1-based start.
QString campi(std::initializer_list<std::pair<int, QString>> c)
{
    // Builds the line by appending. A field whose start lies past the current end gets blanks
    // before it; one starting earlier cuts the line there. Fields must come in ascending start
    // order. Trace for {{1,"R"},{11,"C0001"}}: after "R" the size is 1, nine blanks bring it to
    // 10, and "C0001" lands at index 10, which is column 11.
    QString s;
    for (const auto& [inizio, testo] : c) {
        if (s.size() < inizio - 1)
            s += QString(inizio - 1 - s.size(), QLatin1Char(' '));
        // left(inizio - 1) keeps exactly the columns before the field, so an overlapping earlier
        // field is overwritten rather than shifted, and anything after it is lost.
        s = s.left(inizio - 1) + testo;
    }
    return s;
}

// An RCG SERVICE line: type "R", the code, quantity, price 1,00, description, VAT 22 and barcode.
QString rigaRCG(const QString& cod, const QString& qta, const QString& des, const QString& bc)
{
    // The barcode is padded to 13 characters, so each line ends at column 94 and an empty barcode
    // still leaves 13 blanks there. righeSenzaBlankFinali pads its RCG line to the same width.
    return campi({{1, QStringLiteral("R")},
                  {11, cod},
                  {16, qta},
                  {21, QStringLiteral("00000001")},
                  {29, QStringLiteral("00000")},
                  {34, des},
                  {76, QStringLiteral("22")},
                  {82, bc.leftJustified(13)}});
}

// The peak resident memory (VmHWM) in KiB; azzeraPicco() brings it down to what is resident now.
long piccoKiB()
{
    // VmHWM is read from the Linux process status file.
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    // -1 when the file cannot be opened or holds no VmHWM line.
    return -1;
}
bool azzeraPicco()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Succeeds only if the file opens for writing and the single byte is written in full. A false
    // return makes the memory test skip instead of measuring a peak that was never reset.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QString rigaGronte(const QString& cod, const QString& bc, const QString& des)
{
    // Places the code at column 21, the barcode at 42, the description at 63, quantity "6" at 100,
    // price "12500" at 114 and VAT "22" at 184. With this layout that price reads as 12.5, as
    // fornitoreGronte checks, and importing the line twice brings the quantity to 12.
    return campi({{21, cod},
                  {42, bc},
                  {63, des},
                  {100, QStringLiteral("6")},
                  {114, QStringLiteral("12500")},
                  {184, QStringLiteral("22")}});
}

// A message as shown, line by line: the reason a refusal gives is on its second line.
QString secondaRiga(const QString& messaggio)
{
    // section with only a start index returns everything from the second field on, so "A\nB\nC"
    // gives "B\nC". A message without a newline gives an empty string, which fileOstili and
    // cartelleOstili reject.
    return messaggio.section(QLatin1Char('\n'), 1);
}
QString primaRiga(const QString& messaggio)
{
    // Field 0 only, or the whole message when there is no newline, so a refusal's fixed heading is
    // compared without its reason.
    return messaggio.section(QLatin1Char('\n'), 0, 0);
}

// Inserts an existing article before an import: description "Vecchio " plus the barcode, sale
// price 4, purchase price 2 and department "9". The tests check that these values survive where
// the file leaves them out. Callers take codMateriale from the returned copy to attach extra rows
// to the article.
Articolo nuovo(const QString& bc, std::optional<double> qta, const QString& codForn = {})
{
    Articolo a;
    a.descrizione = QStringLiteral("Vecchio ") + bc;
    a.barCode = bc;
    a.quantita = qta;
    a.costo = 4;
    a.costo2 = 2;
    a.codProdottoFornitore = codForn;
    a.genere = QStringLiteral("9");
    if (!Articoli::inserisci(a))
        qFatal("insert");
    return a;
}

} // namespace

// Each slot runs against a fresh TestEnv built in init and destroyed in cleanup. The tests rely on
// article codes starting again from 1 in each slot, so articolo(1) is the first article the test
// inserts or imports.
class TstMotori : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    // The scripted interaction records every message the import shows in asked. The tests compare
    // its last entry, or the whole list, with the expected text.
    ScriptedInteraction& ui() { return m_env->interazione(); }
    // Collects the status texts the import reports. init replaces it, so statuses.first() is the
    // first status of the current test.
    RecordingProgress sink;

    // Filled by each importa call. Tests that import the same file twice expect the same counts
    // after each run, so one run's figures are not added to the previous one's.
    Listini::RiepilogoImport riepilogo;
    bool importa(const QString& path, const ImpostazioniImport& imp)
    {
        // The test picks the engine only through the settings it passes: the separator option, the
        // supplier name and the workbook switch.
        return Listini::EseguiImportazione(path, imp, ui(), sink, &riepilogo);
    }
    // Resolves a name inside the environment's directory. The engines' error log is read back as
    // p("Dati/ErrorLog.dat").
    QString p(const QString& n) const { return m_env->path(n); }

private Q_SLOTS:
    void init()
    {
        // A new environment per test, with its own archive and files.
        m_env = std::make_unique<TestEnv>();
        sink = RecordingProgress();
        // Department 5 gets the name "Pane", which the separated text and Poseidon tests expect
        // for a department field of 5 or "05".
        QVERIFY(Db::exec(QStringLiteral("UPDATE Reparti SET Descrizione = 'Pane' WHERE Cod = 5")));
        // Department 3 gets VAT 22, so generic sheet rows with VAT 22, or with no VAT, land in
        // department "3".
        QVERIFY(Db::exec(QStringLiteral("UPDATE Reparti SET Iva = 22 WHERE Cod = 3")));
    }
    // Destroys the environment before the next init builds a new one.
    void cleanup() { m_env.reset(); }

    void testoSeparatoRinumeraESvuota_data()
    {
        // Each row writes the same list with a different line ending; the results must not depend
        // on it.
        QTest::addColumn<QByteArray>("fine");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void testoSeparatoRinumeraESvuota()
    {
        QFETCH(QByteArray, fine);
        // This article, its extra barcode and its offer exist to show that the separated import
        // empties Magazzino, BarCodeUlteriori and Offerte before loading, and numbers the new
        // articles from 1.
        const Articolo vecchio = nuovo(QStringLiteral("111"), 5);
        QVERIFY(Db::exec(QStringLiteral("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (?, 'E1')"),
                         {vecchio.codMateriale}));
        QVERIFY(
            Db::exec(QStringLiteral("INSERT INTO Offerte (Articolo, PrzScnt) VALUES (?, 1)"), {vecchio.codMateriale}));
        // The barcode is the fourth field, the description the fifth, the department the sixth and
        // the price the tenth. The first line carries two fields beyond the tenth. The last line
        // has only blanks for a description and is the one counted as skipped.
        scriviTesto(p(QStringLiteral("l.txt")),
                    {QStringLiteral("a;b;c;  \"8001234567890\"  ;\"Pasta\" è;5;x;y;z;3.50;q;99"),
                     QStringLiteral(";;;123; Sale ;;;;;1234"), QStringLiteral(";;;124;Olio;77;;;;"),
                     QStringLiteral(";;;125;Vino;abc;;;;2,5"), QStringLiteral(";;;126;   ;3;;;;1,5")},
                    fine);
        // On failure the error log is printed, since it holds the engine's reason.
        QVERIFY2(importa(p(QStringLiteral("l.txt")), separato()),
                 readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).constData());
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 4); // none without a name
        QCOMPARE(riepilogo.saltate, 1);
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM BarCodeUlteriori")).toInt(), 0);
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Offerte")).toInt(), 0);
        Articolo a = articolo(1);
        QCOMPARE(a.barCode, QStringLiteral("8001234567890"));
        QCOMPARE(a.descrizione, QStringLiteral("\"Pasta\" è")); // only the barcode loses its quotes
        // The file has no quantity field, so each new article gets 2000, the same default the
        // generic sheet gives.
        QCOMPARE(*a.quantita, 2000.0);
        // "3.50" with a point still reads as 3.5, because in a separated list the point is the
        // decimal separator.
        QCOMPARE(*a.costo, 3.5);
        // Field "5" names department 5, renamed "Pane" in init.
        QCOMPARE(a.genere, QStringLiteral("Pane"));
        QCOMPARE(a.unitaMisura, QStringLiteral("Pz"));
        QCOMPARE(a.fornitore, QStringLiteral("***"));
        QCOMPARE(*a.minimo, 0.0);
        QVERIFY(!a.modificato);
        QVERIFY(!a.costo2 && !a.codPV && a.tipoVariazione.isNull());
        a = articolo(2);
        QCOMPARE(a.descrizione, QStringLiteral("Sale"));
        QCOMPARE(a.genere, QStringLiteral("Reparto1")); // an empty department piece is department 1
        QCOMPARE(*a.costo, 1234.0);
        QCOMPARE(articolo(3).genere, QStringLiteral("77")); // no such department: the code
        // An empty price field leaves the cost unset or zero; either is accepted.
        QVERIFY(!articolo(3).costo.has_value() || *articolo(3).costo == 0);
        QCOMPARE(articolo(4).genere, QStringLiteral("1")); // not a number
        QCOMPARE(*articolo(4).costo, 2.5);
        // The separated engine reports this status first. The generic sheet uses a different text,
        // checked in foglioGenerico.
        QCOMPARE(sink.statuses.first(), QStringLiteral("Importazione dati PLU in corso..."));
    }

    // Poseidon's fixed layout needs no column positions: the checks let it through.
    void testoPoseidon()
    {
        ImpostazioniImport imp;
        // Poseidon is chosen by the separator option, not by a supplier name.
        imp.opzioneSeparatore = Listini::kPoseidon;
        // The department is "05", the barcode starts at column 4 and the description at column 17
        // for 20 columns. The "01250" after the "X" gives the cost 12.5, with two implied
        // decimals.
        const QString riga = QStringLiteral("05 8001234567890Biscotti al burro   X01250 resto ignorato");
        // A line cut before its description names no article; one cut after it gives empty fields.
        scriviTesto(p(QStringLiteral("p.txt")), {riga, QString(), QStringLiteral("     "), QStringLiteral("1"),
                                                 QStringLiteral("1               Grissini")});
        // The empty and all-blank lines are not counted as read. "1" is read and skipped because
        // it ends before the description, and the Grissini line makes an article. That gives 3
        // read, 1 skipped and 2 articles.
        QVERIFY(importa(p(QStringLiteral("p.txt")), imp));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 2); // blanks skipped
        QCOMPARE(riepilogo.testo().section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Righe lette: 3, saltate: 1"));
        const Articolo a = articolo(1);
        QCOMPARE(a.genere, QStringLiteral("Pane"));
        QCOMPARE(a.barCode, QStringLiteral("8001234567890"));
        QCOMPARE(a.descrizione, QStringLiteral("Biscotti al burro"));
        QCOMPARE(*a.costo, 12.5);
        // Unlike the separated engine, Poseidon gives a new article a quantity of 0.
        QCOMPARE(*a.quantita, 0.0);
        QCOMPARE(articolo(2).descrizione, QStringLiteral("Grissini"));
        // Department "1 " is department 1, whose name is "Reparto1".
        QCOMPARE(articolo(2).genere, QStringLiteral("Reparto1"));
        QCOMPARE(articolo(2).barCode, QString());
        // The cost is unset or zero.
        QVERIFY(!articolo(2).costo.value_or(0));
    }

    void testoOltre32767Righe()
    {
        // 40000 lines take the line count and the article codes past 32767, the largest signed
        // 16-bit value.
        QStringList l;
        for (int i = 0; i < 40000; ++i)
            l << QStringLiteral(";;;%1;Art %1;1;;;;1,5").arg(i);
        scriviTesto(p(QStringLiteral("g.txt")), l);
        QVERIFY(importa(p(QStringLiteral("g.txt")), separato()));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 40000);
        // The loop starts at 0 and the codes at 1, so article 40000 comes from the line with i =
        // 39999.
        QCOMPARE(articolo(40000).barCode, QStringLiteral("39999"));
    }

    void fornitoreRCG()
    {
        // An existing article found by barcode: its stock of 3 plus the delivered 12 gives 15.
        nuovo(QStringLiteral("8000000000001"), 3);
        // Null stock, and findable only through the supplier code "C'002"; the apostrophe must
        // survive the lookup.
        const Articolo perCodice = nuovo(QStringLiteral("VECCHIOBC"), std::nullopt, QStringLiteral("C'002"));
        // Fields: record type at 1, supplier code at 11, quantity at 16, price integer part at 21
        // and decimal part at 29, description at 34, VAT at 76, barcode at 82.
        const auto rcg = [](const QString& tipo, const QString& cod, const QString& qta, const QString& intero,
                            const QString& dec, const QString& des, const QString& iva, const QString& bc) {
            return campi({{1, tipo}, {11, cod}, {16, qta}, {21, intero}, {29, dec}, {34, des}, {76, iva}, {82, bc}});
        };
        // Price "00000012" plus "50000" reads 12.50, "00000001" plus "00000" reads 1.00, and
        // "00000003" plus "20000" reads 3.20. The lowercase "r" line is imported and the "X" line
        // is not, which leaves three articles in the end.
        scriviTesto(
            p(QStringLiteral("r.txt")),
            {rcg(QStringLiteral("R"), QStringLiteral("C0001"), QStringLiteral("00012"), QStringLiteral("00000012"),
                 QStringLiteral("50000"), QStringLiteral("Pasta di semola").leftJustified(30), QStringLiteral(" 22.00"),
                 QStringLiteral("8000000000001")),
             rcg(QStringLiteral("r"), QStringLiteral("C'002"), QStringLiteral("00004"), QStringLiteral("00000001"),
                 QStringLiteral("00000"), QStringLiteral("Riso"), QStringLiteral("4"), QStringLiteral("             ")),
             rcg(QStringLiteral("X"), QStringLiteral("C0003"), QStringLiteral("00001"), QStringLiteral("00000001"),
                 QStringLiteral("00000"), QStringLiteral("Saltata"), QStringLiteral("22"), QStringLiteral("1")),
             rcg(QStringLiteral("R"), QStringLiteral("C0004"), QStringLiteral("00002"), QStringLiteral("00000003"),
                 QStringLiteral("20000"), QStringLiteral("Nuovo"), QStringLiteral("10"),
                 QStringLiteral("8000000000099"))});
        ImpostazioniImport imp;
        // The supplier name selects the RCG layout despite its case and trailing blank, and is
        // stored exactly as given.
        imp.fornitore = QStringLiteral("rcg service ");
        QVERIFY(importa(p(QStringLiteral("r.txt")), imp));
        Articolo a = articolo(1);
        QCOMPARE(*a.quantita, 15.0);
        QCOMPARE(*a.costo, 4.0); // the sale price stays
        // The file's price goes to the purchase price, costo2.
        QCOMPARE(*a.costo2, 12.5);
        // The description keeps its padding to 30 columns.
        QCOMPARE(a.descrizione, QStringLiteral("Pasta di semola").leftJustified(30));
        QCOMPARE(*a.codPV, 22.0);
        QCOMPARE(a.codProdottoFornitore, QStringLiteral("C0001"));
        QCOMPARE(a.fornitore, QStringLiteral("rcg service "));
        // An existing article keeps its department.
        QCOMPARE(a.genere, QStringLiteral("9"));
        // Updated articles are marked as modified, whereas the separated import leaves its new
        // articles unmarked.
        QVERIFY(a.modificato);
        a = articolo(perCodice.codMateriale);             // found by the supplier code with the apostrophe
        QCOMPARE(a.barCode, QStringLiteral("VECCHIOBC")); // an empty barcode never erases
        QCOMPARE(*a.quantita, 4.0);                       // Null stock plus the delivery
        // "00000001" and "00000" make 1.0.
        QCOMPARE(*a.costo2, 1.0);
        a = articolo(3);
        // A new article from a supplier file gets department "***NEW***", sale price 0 and the
        // delivered quantity.
        QCOMPARE(a.genere, QStringLiteral("***NEW***"));
        QCOMPARE(*a.costo, 0.0);
        QCOMPARE(*a.quantita, 2.0);
        QCOMPARE(a.barCode, QStringLiteral("8000000000099"));
        QCOMPARE(*a.codPV, 10.0);
        QCOMPARE(*a.minimo, 0.0);
        QCOMPARE(a.unitaMisura, QStringLiteral("Pz"));
        // Nothing is removed: two existing articles plus one new one.
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 3);
    }

    void fornitoreGronte()
    {
        // Fields: "TESTA" at 1, code at 21, barcode at 42, description at 63, quantity at 100,
        // price at 114, VAT at 184.
        const auto gr = [](const QString& cod, const QString& bc, const QString& des, const QString& qta,
                           const QString& prezzo, const QString& iva) {
            return campi(
                {{1, QStringLiteral("TESTA")}, {21, cod}, {42, bc}, {63, des}, {100, qta}, {114, prezzo}, {184, iva}});
        };
        // The all-blank and empty lines between the two articles make nothing, and the second
        // article has no barcode.
        scriviTesto(p(QStringLiteral("g.txt")),
                    {gr(QStringLiteral("G1"), QStringLiteral("8001"), QStringLiteral("Caffè"), QStringLiteral("6"),
                        QStringLiteral("12500"), QStringLiteral("22")),
                     QStringLiteral("   "), QString(),
                     gr(QStringLiteral("G2"), QString(), QStringLiteral("Zucchero"), QStringLiteral("1"),
                        QStringLiteral("900"), QStringLiteral("4"))});
        ImpostazioniImport imp;
        imp.fornitore = QStringLiteral("Gronte");
        QVERIFY(importa(p(QStringLiteral("g.txt")), imp));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 2);
        Articolo a = articolo(1);
        QCOMPARE(a.codProdottoFornitore, QStringLiteral("G1"));
        QCOMPARE(a.barCode, QStringLiteral("8001"));
        QCOMPARE(a.descrizione, QStringLiteral("Caffè"));
        QCOMPARE(*a.quantita, 6.0);
        // Price "12500" gives 12.5 and "900" gives 0.9, so the layout has three implied decimals.
        QCOMPARE(*a.costo2, 12.5);
        QCOMPARE(*a.codPV, 22.0);
        QCOMPARE(*articolo(2).costo2, 0.9);
    }

    void fornitoreSenzaTracciato()
    {
        // fotografia captures the archive, so the refusal can be shown to change nothing.
        const QString prima = fotografia();
        scriviTesto(p(QStringLiteral("x.txt")), {QStringLiteral("R qualcosa")});
        ImpostazioniImport imp;
        // A supplier name with no record layout.
        imp.fornitore = QStringLiteral("ACME");
        // Refused before any article is made from "R qualcosa".
        QVERIFY(!importa(p(QStringLiteral("x.txt")), imp));
        QCOMPARE(
            ui().asked.last(),
            QStringLiteral("Dati Tracciato Record per il Fornitore selezionato NON presenti - Impossibile continuare"));
        QCOMPARE(fotografia(), prima);
    }

    // One row per workbook writer the fixtures provide, so the same sheet is read as written by
    // each of them.
    void foglioGenerico_data() { colonnaScrittori(); }
    void foglioGenerico()
    {
        QFETCH(int, scrittore);
        // An existing article with barcode 800 and stock 7, for the first data row to find.
        nuovo(QStringLiteral("800"), 7);
        // The header row is skipped whatever it holds, and columns are taken by position:
        // description, quantity, barcode, department, sale price, purchase price, VAT, supplier
        // code and supplier.
        const QVariantList nomi = {QStringLiteral("Des"), QStringLiteral("Qta"), QStringLiteral("BC"),
                                   QStringLiteral("Rep"), QStringLiteral("PV"),  QStringLiteral("ACQ"),
                                   QStringLiteral("IVA"), QStringLiteral("CF"),  QStringLiteral("For")};
        const QVariant no;
        // The first sheet is not "Prodotti" and is passed over; the match ignores case, since
        // foglioSenzaProdotti names the sheet "PRODOTTI". The third data row has no description
        // and makes nothing, so the rows give articles 1, 2 and 3.
        const QList<Foglio> fogli = {
            {QStringLiteral("Altro"), {{QStringLiteral("x")}, {QStringLiteral("y")}}},
            {QStringLiteral("Prodotti"),
             {nomi,
              {QStringLiteral("Esistente"), no, QStringLiteral("800"), 1.0, no, no, 22.0, QStringLiteral("K1"),
               QStringLiteral("  Forn  ")},
              {QStringLiteral("Nuovo"), 3.0, 8001234567890.0, 1.0, QStringLiteral("1.50"), 0.75, no, no, no},
              {no, 1.0, QStringLiteral("999"), 1.0, 1.0, 1.0, 22.0, no, no},
              {QStringLiteral("Senza qta e barcode"), no, no, 1.0, 2.5, 1.25, 10.0, QStringLiteral("K'3"),
               QStringLiteral("F")}}}};
        const QString path = scriviCartella(scrittore, p(QStringLiteral("f")), fogli);
        // On failure the messages shown are printed.
        QVERIFY2(importa(path, generico()), qPrintable(ui().asked.join(QLatin1Char('/'))));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 3);
        Articolo a = articolo(1);
        QCOMPARE(a.descrizione, QStringLiteral("Esistente"));
        QCOMPARE(*a.quantita, 7.0); // empty quantity cell keeps the stock
        QCOMPARE(*a.costo, 4.0);    // empty price cells keep both prices
        QCOMPARE(*a.costo2, 2.0);
        QCOMPARE(*a.codPV, 22.0);
        QCOMPARE(a.genere, QStringLiteral("3")); // the department of VAT 22
        QCOMPARE(a.codProdottoFornitore, QStringLiteral("K1"));
        // The supplier cell "  Forn  " is trimmed.
        QCOMPARE(a.fornitore, QStringLiteral("Forn"));
        QCOMPARE(a.tipoVariazione, QStringLiteral("F"));
        QVERIFY(a.modificato);
        a = articolo(2);
        // The numeric barcode cell 8001234567890.0 becomes text without a decimal part.
        QCOMPARE(a.barCode, QStringLiteral("8001234567890"));
        QCOMPARE(*a.quantita, 3.0);
        QCOMPARE(*a.costo, 1.5); // "1.50" as text
        QCOMPARE(*a.costo2, 0.75);
        QCOMPARE(*a.codPV, 22.0); // empty VAT cell: 22 and its department
        QCOMPARE(a.genere, QStringLiteral("3"));
        QCOMPARE(a.unitaMisura, QStringLiteral("Pz"));
        QCOMPARE(*a.minimo, 0.0);
        a = articolo(3);
        QCOMPARE(*a.quantita, 2000.0); // new article: the default quantity
        QCOMPARE(a.barCode, QString());
        // VAT 10 gives department "40", the one the test archive ties to that rate.
        QCOMPARE(a.genere, QStringLiteral("40"));
        QCOMPARE(a.codProdottoFornitore, QStringLiteral("K'3"));
        QCOMPARE(sink.statuses.first(), QStringLiteral("Importazione in corso..."));
    }

    void foglioStessoBarcodeDueVolte()
    {
        const QVariant no;
        // The header row of numbers is skipped like any header, and the lowercase sheet name is
        // still found.
        const QList<Foglio> f = {{QStringLiteral("prodotti"),
                                  {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0},
                                   {QStringLiteral("Primo"), 1.0, QStringLiteral("777"), 1.0, 2.0, 1.0, 22.0, no, no},
                                   {QStringLiteral("Secondo"), 4.0, QStringLiteral("777"), 1.0, 3.0, 1.0, 22.0, no, no},
                                   {QStringLiteral("Senza barcode"), 1.0, no, 1.0, 1.0, 1.0, 22.0, no, no}}}};
        scriviXlsx(p(QStringLiteral("d.xlsx")), f);
        // First import: "Primo" creates article 1, "Secondo" finds it by barcode 777 and
        // overwrites it, and "Senza barcode" creates article 2. The second import finds 777 again
        // and adds another barcode-less article as number 3. That gives the count of 3 and shows
        // that the generic sheet does not empty the archive.
        QVERIFY2(importa(p(QStringLiteral("d.xlsx")), generico()),
                 readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).constData());
        QVERIFY(importa(p(QStringLiteral("d.xlsx")), generico()));
        // The second row finds what the first created; an empty barcode is always a new article.
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 3);
        QCOMPARE(articolo(1).descrizione, QStringLiteral("Secondo"));
        QCOMPARE(*articolo(1).quantita, 4.0); // replaced, not added to
        QCOMPARE(*articolo(1).costo, 3.0);
        QCOMPARE(articolo(3).descrizione, QStringLiteral("Senza barcode"));
    }

    void foglioSenzaProdotti()
    {
        // An existing article, so the unchanged snapshot covers real data.
        nuovo(QStringLiteral("1"), 1);
        const QString prima = fotografia();
        // Only a "Listino" sheet: no sheet named PRODOTTI in any case.
        scriviXlsx(p(QStringLiteral("n.xlsx")), {{QStringLiteral("Listino"), {{QStringLiteral("a")}, {1.0}}}});
        QVERIFY(!importa(p(QStringLiteral("n.xlsx")), generico()));
        QCOMPARE(ui().asked.last(), QStringLiteral("Impossibile eseguire l'importazione\n"
                                                   "Il file non contiene un foglio di nome \"PRODOTTI\""));
        QCOMPARE(fotografia(), prima);
    }

    void foglioFornitore()
    {
        // An existing barcode with stock 3.
        nuovo(QStringLiteral("8000000000001"), 3);
        const QVariant no;
        // With the workbook switch and a supplier, the "Listino" sheet is read and "Secondo" adds
        // nothing. Columns are supplier code, barcode, description, a fourth left empty, quantity,
        // purchase price and VAT. Both header rows make nothing; the second one because its
        // description cell is empty.
        scriviXls(p(QStringLiteral("s.xls")),
                  {{QStringLiteral("Listino"),
                    {{QStringLiteral("Cod."), QStringLiteral("BC")},
                     {QStringLiteral("Cod."), QStringLiteral("x")},
                     {101.0, QStringLiteral("8000000000001"), QStringLiteral("Pasta"), no, 5.0, 1.2, 4.0},
                     {102.0, QStringLiteral("8000000000002"), QStringLiteral("Nuova"), no, no, 3.0, no}}},
                   {QStringLiteral("Secondo"), {{QStringLiteral("a")}, {1.0}}}});
        ImpostazioniImport imp;
        imp.fileExcel = true;
        imp.fornitore = QStringLiteral("Bianchi");
        QVERIFY(importa(p(QStringLiteral("s.xls")), imp));
        Articolo a = articolo(1);
        // 3 plus 5.
        QCOMPARE(*a.quantita, 8.0);
        QCOMPARE(*a.costo, 4.0);
        QCOMPARE(*a.costo2, 1.2);
        QCOMPARE(*a.codPV, 4.0);
        // The numeric code 101.0 is stored as "101".
        QCOMPARE(a.codProdottoFornitore, QStringLiteral("101"));
        QCOMPARE(a.fornitore, QStringLiteral("Bianchi"));
        a = articolo(2);
        QCOMPARE(a.genere, QStringLiteral("***NEW***"));
        QCOMPARE(*a.costo, 0.0);
        QCOMPARE(*a.quantita, 0.0);
        // An empty VAT cell in a supplier sheet gives 20, where the generic sheet gives 22.
        QCOMPARE(*a.codPV, 20.0);
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 2);
        // The log records a supplier code that was not found.
        QVERIFY(readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).contains("Non trovo cod fornitore"));
    }

    // Rows of blanks after the data make no article, nor does a row without a description: in the
    // generic sheet and in a supplier's, whatever wrote the workbook. A found article keeps its name.
    void foglioRigheSenzaDescrizione_data() { colonnaScrittori(); }
    void foglioRigheSenzaDescrizione()
    {
        QFETCH(int, scrittore);
        // Existing article 801 with stock 3; the file names it on a row without a description.
        nuovo(QStringLiteral("801"), 3);
        const QVariant no;
        // Blank text. The last row holds a tab, a blank and a no-break space, which also count as
        // blank.
        const QString b = QStringLiteral("   ");
        const QString prodotti = scriviCartella(
            scrittore, p(QStringLiteral("g")),
            {{QStringLiteral("PRODOTTI"),
              {{QStringLiteral("Des"), QStringLiteral("Qta"), QStringLiteral("BC"), QStringLiteral("Rep"),
                QStringLiteral("PV"), QStringLiteral("ACQ"), QStringLiteral("IVA"), QStringLiteral("CF"),
                QStringLiteral("For")},
               {QStringLiteral("Pane"), 2.0, QStringLiteral("800"), 1.0, 1.5, 1.0, 22.0, QStringLiteral("P1"), b},
               {b, 5.0, QStringLiteral("801"), 1.0, 9.5, 1.0, 22.0, QStringLiteral("P2"), QStringLiteral("Rossi")},
               {b, b, b, no, no, no, no, no, b},
               {QStringLiteral("\t \u00a0")}}}});
        QVERIFY(importa(prodotti, generico()));
        // The 2 rows read are "Pane" and the blank-description row for 801, which is the one
        // skipped. The trailing blank rows are not counted at all.
        QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: 2, saltate: 1"));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 2);
        QCOMPARE(articolo(2).descrizione, QStringLiteral("Pane"));
        // A supplier cell of blanks gives no supplier.
        QCOMPARE(articolo(2).fornitore, QString());
        // The skipped row does not touch article 801 either: its name and stock stay.
        QCOMPARE(articolo(1).descrizione, QStringLiteral("Vecchio 801"));
        QCOMPARE(*articolo(1).quantita, 3.0);

        // The same rule on a supplier sheet: code 101 with barcode 801 but a blank description is
        // skipped, 102 makes article 3, and the blank row is not counted.
        const QString fornitore =
            scriviCartella(scrittore, p(QStringLiteral("f")),
                           {{QStringLiteral("Listino"),
                             {{QStringLiteral("Cod."), QStringLiteral("BC"), QStringLiteral("Des")},
                              {101.0, QStringLiteral("801"), b, no, 5.0, 1.2, 4.0},
                              {102.0, QStringLiteral("802"), QStringLiteral("Nuova"), no, 1.0, 3.0, no},
                              {b, b, b, b, b}}}});
        ImpostazioniImport imp;
        imp.fileExcel = true;
        imp.fornitore = QStringLiteral("Bianchi");
        QVERIFY(importa(fornitore, imp));
        QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: 2, saltate: 1"));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 3);
        QCOMPARE(articolo(1).descrizione, QStringLiteral("Vecchio 801"));
        QCOMPARE(*articolo(1).quantita, 3.0);
        QCOMPARE(articolo(3).descrizione, QStringLiteral("Nuova"));
    }

    // A large sheet is written to the archive as it is read, never held whole: the import's peak
    // memory does not grow with the rows (held, they cost about 0.9 KiB each). A number cell
    // reaches the archive as its text would have given it.
    void foglioLettoMentreSiScrive()
    {
        // At about 0.9 KiB a row, holding 60000 rows would cost some 53 MiB, far past the 15 MiB
        // allowed below.
        const int n = 60000;
        const QString path = p(QStringLiteral("grande.xlsx"));
        // libxlsxwriter options: constant memory on, default temporary directory, no ZIP64. In
        // constant-memory mode a row is flushed once the next one starts, so rows must be written
        // in order, as the loop does.
        lxw_workbook_options o = {LXW_TRUE, nullptr, LXW_FALSE};
        lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "PRODOTTI");
        // Row 0 is the header, skipped on import.
        worksheet_write_string(ws, 0, 0, "Des", nullptr);
        for (int i = 1; i <= n; ++i) {
            const QByteArray des = QStringLiteral("Articolo di prova numero %1 conf. 500g").arg(i).toUtf8();
            // Columns: description in 0, quantity 5 in 1, barcode in 2, sale price in 4, supplier
            // in 8.
            worksheet_write_string(ws, i, 0, des.constData(), nullptr);
            worksheet_write_number(ws, i, 1, 5, nullptr);
            worksheet_write_string(ws, i, 2, QByteArray::number(8000000000000LL + i).constData(), nullptr);
            // 1.1 * 3 is 3.3000000000000003 in binary, yet the first article must still cost 3.3,
            // as the text "3.3" would give.
            worksheet_write_number(ws, i, 4, i == 1 ? 1.1 * 3 : 1.5, nullptr);
            worksheet_write_string(ws, i, 8, "Rossi", nullptr);
        }
        // The workbook must be complete before the peak is reset, so writing it does not count
        // towards the import's growth.
        QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer keeps freed memory: peaks say nothing here");
#endif
        // Resetting brings the high-water mark down to the current resident size, so the peak read
        // after the import reflects the import alone.
        if (!azzeraPicco())
            QSKIP("the peak memory cannot be reset here");
        const long prima = piccoKiB();
        QVERIFY(importa(path, generico()));
        // Growth of the peak in whole MiB, by integer division of the KiB difference.
        const long crescita = (piccoKiB() - prima) / 1024;
        qInfo("peak memory growth during the import: %ld MiB", crescita);
        QVERIFY2(crescita < 15, qPrintable(QStringLiteral("%1 MiB").arg(crescita)));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), n);
        // Each of the 60000 data rows is counted as read.
        QCOMPARE(riepilogo.lette, n);
        QCOMPARE(*articolo(1).costo, 3.3);
        QCOMPARE(articolo(n).descrizione, QStringLiteral("Articolo di prova numero %1 conf. 500g").arg(n));
        QCOMPARE(*articolo(n).quantita, 5.0);
    }

    // The .xls reader's start and end are limits of its own: with every pause scaled to nothing
    // the workbook is still read.
    void xlsSenzaPause()
    {
        app().wait.scale = 0;
        // A single header row, then two articles, each found by nothing and therefore new.
        scriviXls(p(QStringLiteral("z.xls")), {{QStringLiteral("Listino"),
                                                {{QStringLiteral("Cod.")},
                                                 {101.0, QStringLiteral("8000000000001"), QStringLiteral("Pasta")},
                                                 {102.0, QStringLiteral("8000000000002"), QStringLiteral("Sale")}}}});
        ImpostazioniImport imp;
        imp.fileExcel = true;
        imp.fornitore = QStringLiteral("Bianchi");
        QVERIFY2(importa(p(QStringLiteral("z.xls")), imp), qPrintable(ui().asked.join(QLatin1Char('/'))));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 2);
    }

    void fileOstili_data()
    {
        // Each row is refused with a message whose first line is msgErrore for text engines or
        // msgImpossibile for workbooks.
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<int>("tipo"); // 0 text, 1 generic sheet, 2 supplier sheet, 3 RCG
        QTest::addColumn<QString>("messaggio");
        const QString err = Listini::msgErrore();
        const QString imp = Listini::msgImpossibile();
        QByteArray garbage;
        // With an odd multiplier, i * 7919 modulo 256 runs through every byte value once in each
        // stretch of 256, so the 4096 bytes hold each value 16 times, NUL included.
        for (int i = 0; i < 4096; ++i)
            garbage += char((i * 7919) % 256);
        QTest::newRow("testo vuoto") << QByteArray() << 0 << err;
        QTest::newRow("testo binario") << garbage << 0 << err;
        QTest::newRow("testo UTF-8") << QByteArray(";;;1;Caffè;1;;;;1\r\n") << 0 << err;
        // A single line of 100000 characters with no line end.
        QTest::newRow("riga di 100000 caratteri") << QByteArray(100000, 'x') << 0 << err;
        // The second line has 5 fields where 10 are needed.
        QTest::newRow("colonne mancanti") << QByteArray(";;;1;Pane;1;;;;2\r\n;;;2;Sale\r\n") << 0 << err;
        QTest::newRow("RCG vuoto") << QByteArray() << 3 << err;
        QTest::newRow("RCG binario") << garbage << 3 << err;
        // An empty or binary file given as a workbook.
        QTest::newRow("foglio vuoto") << QByteArray() << 1 << imp;
        QTest::newRow("foglio binario") << garbage << 1 << imp;
        QTest::newRow("fornitore binario") << garbage << 2 << imp;
    }
    void fileOstili()
    {
        QFETCH(QByteArray, contenuto);
        QFETCH(int, tipo);
        QFETCH(QString, messaggio);
        // An article exists, so the check that nothing changed compares real content.
        nuovo(QStringLiteral("1"), 1);
        const QString prima = fotografia();
        // Every case uses the same name o.dat; the settings alone select the engine.
        writeRaw(p(QStringLiteral("o.dat")), contenuto);
        // Types 0 and 3 use the separated settings, and type 3 then adds the RCG supplier. Type 2
        // gets the workbook switch and supplier "X".
        ImpostazioniImport imp = tipo == 1 ? generico() : separato();
        imp.fileExcel = tipo == 1 || tipo == 2;
        if (tipo == 2)
            imp.fornitore = QStringLiteral("X");
        if (tipo == 3)
            imp.fornitore = QStringLiteral("RCG SERVICE");
        QVERIFY(!importa(p(QStringLiteral("o.dat")), imp));
        QCOMPARE(primaRiga(ui().asked.last()), messaggio);
        // The reason after the first line must not be empty.
        QVERIFY(!secondaRiga(ui().asked.last()).isEmpty());
        QCOMPARE(fotografia(), prima);
    }

    void cartelleOstili_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("xlsx troncato") << 0;
        QTest::newRow("xls troncato") << 1;
        QTest::newRow("zip senza cartella") << 2;
        QTest::newRow("xls con password") << 3;
        QTest::newRow("foglio senza righe") << 4;
        QTest::newRow("colonna oltre il foglio") << 5;
    }
    void cartelleOstili()
    {
        QFETCH(int, caso);
        nuovo(QStringLiteral("1"), 1);
        const QString prima = fotografia();
        // A valid sheet with a header row and one data row of all nine columns, used by the cases
        // that corrupt or protect a workbook.
        const QList<Foglio> f = {
            {QStringLiteral("PRODOTTI"),
             {{QStringLiteral("a"), QStringLiteral("b")},
              {QStringLiteral("Pane"), 1.0, QStringLiteral("9"), 1.0, 1.0, 1.0, 1.0, 1.0, QStringLiteral("F")}}}};
        const QString path = p(QStringLiteral("c.bin"));
        // Cases 0 and 2 start from a valid .xlsx; case 0 keeps only its first half.
        if (caso == 0 || caso == 2) {
            scriviXlsx(path, f);
            QByteArray b = readAll(path);
            if (caso == 0) {
                b.truncate(b.size() / 2);
            } else {
                QFile::remove(path);
                writeRaw(path + QStringLiteral(".txt"), "ciao");
                QProcess z;
                // Case 2 writes a ZIP archive holding only a text entry, a valid ZIP but no
                // workbook. It needs python3 at /usr/bin, and the test fails unless the script
                // finishes within 30 seconds with exit code 0.
                z.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                        "z.writestr('leggimi.txt','ciao')\nz.close()"),
                         path});
                QVERIFY(z.waitForFinished(30000) && z.exitCode() == 0);
                b = readAll(path);
            }
            writeRaw(path, b);
        } else if (caso == 1 || caso == 3) {
            // The flag is set for case 3, the one named "xls con password".
            scriviXls(path, f, caso == 3);
            if (caso == 1) {
                QByteArray b = readAll(path);
                b.truncate(b.size() / 2);
                writeRaw(path, b);
            }
        } else if (caso == 4) {
            // Case 4 has a header row and nothing else.
            scriviXlsx(path, {{QStringLiteral("Prodotti"), {{QStringLiteral("solo nomi")}}}});
        } else {
            // Case 5 has one column where the generic sheet reads nine.
            scriviXlsx(path, {{QStringLiteral("Prodotti"), {{QStringLiteral("a")}, {QStringLiteral("Pane")}}}});
        }
        QVERIFY(!importa(path, generico()));
        // All six cases share the workbook refusal heading.
        QCOMPARE(primaRiga(ui().asked.last()), Listini::msgImpossibile());
        QVERIFY(!secondaRiga(ui().asked.last()).isEmpty());
        QCOMPARE(fotografia(), prima);
    }

    // A supplier code that is blank is no code: lines without one never fall on one article.
    void rcgCodiceVuotoNonUnisce()
    {
        // Five blanks fill the whole supplier code field, columns 11 to 15.
        const QString vuoto(5, QLatin1Char(' '));
        // Quantities 5, 7 and 1; the third line has no barcode.
        scriviTesto(p(QStringLiteral("r.txt")),
                    {rigaRCG(vuoto, QStringLiteral("00005"), QStringLiteral("Uno"), QStringLiteral("8001")),
                     rigaRCG(vuoto, QStringLiteral("00007"), QStringLiteral("Due"), QStringLiteral("8002")),
                     rigaRCG(vuoto, QStringLiteral("00001"), QStringLiteral("Tre"), QString())});
        ImpostazioniImport imp;
        imp.fornitore = QStringLiteral("RCG SERVICE");
        // The first run makes three articles. On the second run "Uno" and "Due" are found by
        // barcode, so 5+5 gives 10 and 7+7 gives 14, while "Tre" becomes article 4 with quantity
        // 1.
        QVERIFY(importa(p(QStringLiteral("r.txt")), imp));
        QVERIFY(importa(p(QStringLiteral("r.txt")), imp));
        // The second time "Uno" and "Due" are found by barcode; "Tre" has nothing to be found by.
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 4);
        // Descriptions are stored with the blanks up to the VAT field, hence the trim.
        QCOMPARE(articolo(1).descrizione.trimmed(), QStringLiteral("Uno"));
        QCOMPARE(*articolo(1).quantita, 10.0);
        QCOMPARE(articolo(2).descrizione.trimmed(), QStringLiteral("Due"));
        QCOMPARE(*articolo(2).quantita, 14.0);
        QCOMPARE(*articolo(3).quantita, 1.0);
        QCOMPARE(*articolo(4).quantita, 1.0);
    }

    // Headers, lines without data and lines without a description (also one cut before it) make no
    // article, at any import of the file; they are counted.
    void righeCorteSaltate_data()
    {
        QTest::addColumn<QString>("fornitore");
        QTest::addColumn<QStringList>("linee");
        QTest::addColumn<int>("saltate");
        // "R" and "R123" end before the description, and the fourth line has a code but an empty
        // description: three skipped, one article.
        QTest::newRow("RCG") << QStringLiteral("RCG SERVICE")
                             << QStringList{QStringLiteral("R"), QStringLiteral("R123"),
                                            rigaRCG(QStringLiteral("C0001"), QStringLiteral("00002"),
                                                    QStringLiteral("Pasta"), QStringLiteral("8001")),
                                            rigaRCG(QStringLiteral("C0002"), QStringLiteral("00005"), QString(),
                                                    QStringLiteral("8002"))}
                             << 3;
        // The heading is 19 characters, shorter than column 63. The empty line is not counted, and
        // the line of 200 blanks has a blank description. The last line is cut to 62 characters,
        // one short of the description. That gives four read and three skipped.
        QTest::newRow("GRONTE")
            << QStringLiteral("GRONTE")
            << QStringList{QStringLiteral("GRONTE LISTINO 2024"), QString(),
                           rigaGronte(QStringLiteral("G1"), QStringLiteral("8001"), QStringLiteral("Pasta")),
                           QString(200, QLatin1Char(' ')) + QStringLiteral("fine"),
                           // cut before its description
                           rigaGronte(QStringLiteral("G2"), QStringLiteral("8002"), QStringLiteral("Sale")).left(62)}
            << 3;
    }
    void righeCorteSaltate()
    {
        QFETCH(QString, fornitore);
        QFETCH(QStringList, linee);
        QFETCH(int, saltate);
        scriviTesto(p(QStringLiteral("f.txt")), linee);
        ImpostazioniImport imp;
        imp.fornitore = fornitore;
        // The same file imported twice must skip the same lines and report the same counts each
        // time.
        for (int volta = 0; volta < 2; ++volta) {
            QVERIFY(importa(p(QStringLiteral("f.txt")), imp));
            QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 1);
            QCOMPARE(riepilogo.saltate, saltate);
            QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: %1, saltate: %2").arg(saltate + 1).arg(saltate));
        }
        QCOMPARE(articolo(1).barCode, QStringLiteral("8001"));
        QCOMPARE(*articolo(1).quantita, fornitore == QLatin1String("GRONTE") ? 12.0 : 4.0);
    }

    // A line saved without its trailing blanks reads the fields past its end as empty: it makes
    // the article the whole line makes.
    void righeSenzaBlankFinali_data()
    {
        QTest::addColumn<QString>("fornitore");
        QTest::addColumn<QString>("linea");
        // The price, right-justified in 14 columns, ends at column 127. The line is padded to 187
        // columns, past the VAT position at 184, so it has trailing blanks to lose.
        QTest::newRow("GRONTE senza IVA") << QStringLiteral("GRONTE")
                                          << campi({{21, QStringLiteral("G1")},
                                                    {42, QStringLiteral("8001")},
                                                    {63, QStringLiteral("Pasta")},
                                                    {100, QStringLiteral("6")},
                                                    {114, QStringLiteral("12500").rightJustified(14)}})
                                                 .leftJustified(187);
        // Padded to column 94, where a barcode would end.
        QTest::newRow("RCG senza IVA e barcode") << QStringLiteral("RCG SERVICE")
                                                 << campi({{1, QStringLiteral("R")},
                                                           {11, QStringLiteral("C0001")},
                                                           {16, QStringLiteral("00002")},
                                                           {21, QStringLiteral("00000001")},
                                                           {29, QStringLiteral("00000")},
                                                           {34, QStringLiteral("Pasta")}})
                                                        .leftJustified(94);
    }
    void righeSenzaBlankFinali()
    {
        QFETCH(QString, fornitore);
        QFETCH(QString, linea);
        ImpostazioniImport imp;
        imp.fornitore = fornitore;
        // The same line with its trailing blanks removed.
        QString corta = linea;
        while (corta.endsWith(QLatin1Char(' ')))
            corta.chop(1);
        QStringList archivi;
        for (const QString& l : {linea, corta}) {
            // Each pass starts from an empty Magazzino, so the two snapshots can be compared as
            // they stand.
            QVERIFY(Db::exec(QStringLiteral("DELETE FROM Magazzino")));
            scriviTesto(p(QStringLiteral("f.txt")), {l});
            QVERIFY2(importa(p(QStringLiteral("f.txt")), imp), qPrintable(ui().asked.join(QLatin1Char('/'))));
            // Both forms count as one read line and none skipped.
            QCOMPARE(riepilogo.testo(), QStringLiteral("Righe lette: 1, saltate: 0"));
            archivi << fotografia();
        }
        QCOMPARE(archivi.last(), archivi.first());
        // Makes sure the line really lost trailing blanks, otherwise the comparison would prove
        // nothing.
        QVERIFY(corta.size() < linea.size());
    }

    // A point in a spreadsheet cell groups thousands when three digits follow it each time, else
    // it is the decimal point; in a separated price list it is always the decimal comma.
    void numeriConPunto()
    {
        // Each case holds the sale price text, the quantity text, the expected cost and the
        // expected quantity. "2.000" is 2000 but "0.500" is 0.5. "1.234,50" groups with points and
        // ends with a decimal comma. The last case has groups of the wrong size and is unreadable.
        const QList<std::tuple<QString, QString, std::optional<double>, std::optional<double>>> casi = {
            {QStringLiteral("2.000"), QStringLiteral("1.234.567"), 2000.0, 1234567.0},
            {QStringLiteral("1.50"), QStringLiteral("2.000"), 1.5, 2000.0},
            {QStringLiteral("0.500"), QStringLiteral("1.5"), 0.5, 1.5},
            {QStringLiteral("1.234,50"), QStringLiteral("12"), 1234.5, 12.0},
            {QStringLiteral("1.5.6"), QStringLiteral("1.23.4"), std::nullopt, std::nullopt},
        };
        // A one-cell header row, skipped.
        QList<QVariantList> righe = {{QStringLiteral("nomi")}};
        for (int i = 0; i < casi.size(); ++i) {
            const auto& [pv, qta, costo, quantita] = casi.at(i);
            // Barcodes 100 to 104 keep the five rows apart.
            righe << QVariantList{QStringLiteral("Art %1").arg(i),
                                  qta,
                                  QString::number(100 + i),
                                  1.0,
                                  pv,
                                  1.0,
                                  22.0,
                                  QStringLiteral("C"),
                                  QStringLiteral("F")};
        }
        scriviXlsx(p(QStringLiteral("n.xlsx")), {{QStringLiteral("PRODOTTI"), righe}});
        QVERIFY2(importa(p(QStringLiteral("n.xlsx")), generico()), qPrintable(ui().asked.join(QLatin1Char('/'))));
        for (int i = 0; i < casi.size(); ++i) {
            const auto& [pv, qta, costo, quantita] = casi.at(i);
            const Articolo a = articolo(i + 1);
            // Compared as optionals, so the unreadable case must be unset, not zero.
            QCOMPARE(a.costo, costo);
            QCOMPARE(a.quantita, quantita);
        }
        // Data rows start on sheet row 2, so the fifth case is row 6. It appears twice because
        // both its price and its quantity are unreadable.
        QCOMPARE(riepilogo.illeggibili, QList<int>({6, 6}));

        // In a separated price list the point is the decimal separator.
        scriviTesto(p(QStringLiteral("t.txt")),
                    {QStringLiteral(";;;1;Uno;1;;;;1.234"), QStringLiteral(";;;2;Due;1;;;;1.234,50")});
        QVERIFY(importa(p(QStringLiteral("t.txt")), separato()));
        // "1.234" gives 1.23, not 1234.
        QCOMPARE(*articolo(1).costo, 1.23);
        // "1.234,50" mixes both separators and is unreadable, so the second line of the file is
        // named.
        QVERIFY(!articolo(2).costo);
        QCOMPARE(riepilogo.illeggibili, QList<int>{2});
    }

    // A plain number (digits, a leading minus, one comma between digits) is read on a short path;
    // it must give what the Italian reading gives, to the last bit, and anything else goes there.
    void numeriSemplici_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("atteso");
        QTest::newRow("integer") << "2000" << 2000.0;
        QTest::newRow("leading zeros") << "00012" << 12.0;
        QTest::newRow("comma") << "1,50" << 1.5;
        QTest::newRow("not exact in binary") << "0,1" << 0.1;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("negative, comma first") << "-,5" << -0.5;
        QTest::newRow("barcode") << "8001234567890" << 8001234567890.0;
        // 29 digits exceed any integer register; the result must round as the full reading rounds.
        QTest::newRow("29 digits") << "12345678901234567890123456789" << 1.2345678901234568e28;
        // 9007199254740993 is 2^53 + 1, halfway between two neighbouring doubles, and it rounds to
        // 2^53, the even one.
        QTest::newRow("rounded to the nearest") << "9007199254740993" << 9007199254740992.0;
    }
    void numeriSemplici()
    {
        QFETCH(QString, testo);
        QFETCH(double, atteso);
        const std::optional<double> v = Listini::numeroItaliano(testo);
        QVERIFY(v.has_value());
        QCOMPARE(*v, atteso);
        // The short path must match Vb::cdbl exactly, to the last bit.
        QCOMPARE(v, Vb::cdbl(testo));
        // These strings are not plain, and both readings must agree on them too, whatever they
        // give.
        for (const QString& altro : {QStringLiteral("1,2,3"), QStringLiteral(",5"), QStringLiteral("5,"),
                                     QStringLiteral("-"), QStringLiteral("1.234,5"), QStringLiteral(" 7")})
            QCOMPARE(Listini::numeroItaliano(altro), Vb::cdbl(altro));
    }

    // A value that is no number, not finite, negative or beyond a register's reach is never
    // stored; the import goes on and names the lines. Descriptions are cut as in spreadsheets.
    void valoriNonLeggibili()
    {
        // The first seven are unreadable in turn: overflow to infinity, NaN, infinity,
        // hexadecimal, negative, a trailing minus and a 20-digit value. Only "2,50" is kept.
        const QStringList prezzi = {QStringLiteral("1e999"),
                                    QStringLiteral("NaN"),
                                    QStringLiteral("inf"),
                                    QStringLiteral("0x10"),
                                    QStringLiteral("-5"),
                                    QStringLiteral("3,50-"),
                                    QStringLiteral("12345678901234567890"),
                                    QStringLiteral("2,50")};
        QStringList l;
        // The last price line also carries a description of 1048576 characters, which is cut.
        for (int i = 0; i < prezzi.size(); ++i)
            l << QStringLiteral(";;;%1;%2;1;;;;%3")
                     .arg(i)
                     .arg(i == 7 ? QString(1 << 20, QLatin1Char('d')) : QStringLiteral("Art"), prezzi.at(i));
        for (int i = 0; i < 12; ++i)
            l << QStringLiteral(";;;x%1;Neg;1;;;;-1").arg(i);
        scriviTesto(p(QStringLiteral("v.txt")), l);
        QVERIFY(importa(p(QStringLiteral("v.txt")), separato()));
        // Every line still makes an article; the unreadable value is simply left unset.
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino")).toInt(), 20);
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino WHERE Costo IS NOT NULL")).toInt(), 1);
        QCOMPARE(*articolo(8).costo, 2.5);
        QCOMPARE(articolo(8).descrizione, QString(50, QLatin1Char('d')));
        // The unreadable lines are 1 to 7 and 9 to 20, nineteen in all. The summary names the
        // first ten and counts the other 9.
        QVERIFY(riepilogo.testo().contains(
            QStringLiteral("\r\nValori non leggibili nelle righe: 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 (e altre 9)")));
        QVERIFY(readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).contains("Valori non leggibili nelle righe: 1, 2"));

        // Spreadsheet cells and supplier fields alike.
        const QVariant no;
        // Sheet rows 2 to 4 carry a negative sale price, a purchase price of 1e20 and a VAT of
        // 1e300. Row 5 has a large but valid price.
        scriviXlsx(
            p(QStringLiteral("v.xlsx")),
            {{QStringLiteral("PRODOTTI"),
              {{QStringLiteral("nomi")},
               {QStringLiteral("Neg"), 1.0, QStringLiteral("S1"), 1.0, -5.0, 1.0, 22.0, no, QStringLiteral("F")},
               {QStringLiteral("Grande"), 1.0, QStringLiteral("S2"), 1.0, 1.0, 1e20, 22.0, no, QStringLiteral("F")},
               {QStringLiteral("Iva"), 1.0, QStringLiteral("S3"), 1.0, 1.0, 1.0, 1e300, no, QStringLiteral("F")},
               {QStringLiteral("Buono"), 1.0, QStringLiteral("S4"), 1.0, 999999.99, 1.0, 22.0, no,
                QStringLiteral("F")}}}});
        QVERIFY2(importa(p(QStringLiteral("v.xlsx")), generico()), qPrintable(ui().asked.join(QLatin1Char('/'))));
        QCOMPARE(riepilogo.illeggibili, QList<int>({2, 3, 4}));
        QVERIFY(!Articoli::perBarCode(QStringLiteral("S1")).valore->costo);
        QVERIFY(!Articoli::perBarCode(QStringLiteral("S2")).valore->costo2);
        QVERIFY(!Articoli::perBarCode(QStringLiteral("S3")).valore->codPV);
        QCOMPARE(*Articoli::perBarCode(QStringLiteral("S4")).valore->costo, 999999.99);

        scriviTesto(p(QStringLiteral("r.txt")), {campi({{1, QStringLiteral("R")},
                                                        {11, QStringLiteral("C1")},
                                                        {16, QStringLiteral("1e99")},
                                                        {21, QStringLiteral("-0000001")},
                                                        {29, QStringLiteral("00000")},
                                                        {34, QStringLiteral("Rcg")},
                                                        {82, QStringLiteral("R5")}})});
        ImpostazioniImport rcg;
        rcg.fornitore = QStringLiteral("RCG SERVICE");
        QVERIFY(importa(p(QStringLiteral("r.txt")), rcg));
        // The same line twice, once per unreadable value.
        QCOMPARE(riepilogo.illeggibili, QList<int>({1, 1}));
        const Articolo a = *Articoli::perBarCode(QStringLiteral("R5")).valore;
        QVERIFY(!a.quantita && !a.costo2);
    }

    // Each refusal keeps its message and says why on the second line.
    void motiviDelRifiuto_data()
    {
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<int>("tipo"); // 0 text, 1 workbook switch on
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("seconda");
        const QString err = Listini::msgErrore();
        // UTF-16 little-endian with its byte order mark: each character of the line is followed by
        // a zero byte.
        QByteArray utf16("\xFF\xFE", 2);
        for (const QChar c : QStringLiteral(";;;1;Pane;1;;;;1\r\n"))
            utf16 += char(c.unicode()) + QByteArray(1, '\0');
        QTest::newRow("UTF-16") << utf16 << 0 << err
                                << QStringLiteral(
                                       "Il file è in codifica UTF-16 (Unicode): salvarlo come testo Windows-1252");
        // Recognised even without the mark.
        QTest::newRow("UTF-16 senza BOM")
            << utf16.mid(2) << 0 << err
            << QStringLiteral("Il file è in codifica UTF-16 (Unicode): salvarlo come testo Windows-1252");
        // Lines end in CR LF and then LF alone; the NUL byte falls on the third line, which the
        // reason names.
        QByteArray nul(";;;1;Pane;1;;;;1\r\n;;;2;Sale;1;;;;1\n;;;3;Olio");
        nul += '\0';
        nul += ";1;;;;1\r\n";
        QTest::newRow("byte NUL") << nul << 0 << err
                                  << QStringLiteral("Il file contiene byte NUL alla riga 3: non è un file di testo");
        QTest::newRow("colonna mancante") << QByteArray(";;;1;Pane;1;;;;2\r\n;;;2;Sale\r\n") << 0 << err
                                          << QStringLiteral("La riga 2 ha 5 colonne, ma ne servono 10");
        QTest::newRow("UTF-8") << QByteArray(";;;1;Pane;1;;;;1\r\n;;;2;Caff\xC3\xA8;1;;;;1\r\n") << 0 << err
                               << QStringLiteral("Il file è in codifica UTF-8 (riga 2): salvarlo come testo "
                                                 "Windows-1252");
        // A PNG header passed as a workbook. The expected reason is left empty, to be taken from
        // the workbook reader.
        QTest::newRow("immagine come cartella")
            << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << 1 << Listini::msgImpossibile() << QString();
    }
    void motiviDelRifiuto()
    {
        QFETCH(QByteArray, contenuto);
        QFETCH(int, tipo);
        QFETCH(QString, prima);
        QFETCH(QString, seconda);
        // Every case uses the .xls name; the settings choose the engine.
        const QString path = p(QStringLiteral("m.xls"));
        writeRaw(path, contenuto);
        if (seconda.isEmpty()) // the workbook reader's own reason
            QVERIFY(!apriCartella(path, &seconda) && !seconda.isEmpty());
        ImpostazioniImport imp = tipo == 1 ? generico() : separato();
        QVERIFY(!importa(path, imp));
        // The message is exactly the heading, a newline and the reason.
        QCOMPARE(ui().asked.last(), prima + QLatin1Char('\n') + seconda);
        // The log holds text in the form TextFile::encode produces, so the reason is looked for in
        // that form.
        QVERIFY(readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).contains(TextFile::encode(seconda)));
    }

    // A full disk is told as such, in the message and in the log, and changes nothing.
    void discoPieno()
    {
        // Ten articles that the failed import must leave in place.
        for (int i = 0; i < 10; ++i)
            nuovo(QString::number(900000 + i), 1);
        const QString prima = fotografia();
        QStringList l;
        for (int i = 0; i < 3000; ++i)
            l << QStringLiteral(";;;%1;Articolo con una descrizione lunga %1;1;;;;1,5").arg(i);
        scriviTesto(p(QStringLiteral("g.txt")), l);
        // Current size in pages. Allowing only two more makes the import run out of space partway
        // through the 3000 long lines.
        const int pagine = valoreDb(QStringLiteral("PRAGMA page_count")).toInt();
        // SQLite's max_page_count makes any write that would grow the database beyond it fail with
        // a full-database error.
        QVERIFY(Db::exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pagine + 2)));
        const bool fatto = importa(p(QStringLiteral("g.txt")), separato());
        // Restored before any check, since a failing QVERIFY returns at once and would leave the
        // limit in place for the rest of the test.
        QVERIFY(Db::exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        QVERIFY(!fatto);
        QCOMPARE(ui().asked.last(),
                 Listini::msgErrore() + QStringLiteral("\nDisco pieno: liberare spazio e riprovare - L'archivio non "
                                                       "è stato modificato"));
        const QByteArray log = readAll(p(QStringLiteral("Dati/ErrorLog.dat")));
        // The log records the disk-full description and an error number, and no permission
        // message.
        QVERIFY(log.contains("Des.:Disco pieno: ") && log.contains("Err.N.:61"));
        QVERIFY(!log.contains("Autorizzazione negata"));
        QCOMPARE(fotografia(), prima);
    }

    // Another program holds the database: the user is told so in Italian, not asked to check the
    // selections, nor shown SQLite's words or the statement that met it; the archive is unchanged.
    void archivioInUso_data()
    {
        QTest::addColumn<QString>("fornitore");
        QTest::newRow("testo: la copia dell'archivio") << QString();
        QTest::newRow("fornitore: il nuovo codice") << QStringLiteral("RCG SERVICE");
    }
    void archivioInUso()
    {
        QFETCH(QString, fornitore);
        nuovo(QStringLiteral("900000"), 1);
        const QString prima = fotografia();
        scriviTesto(p(QStringLiteral("l.txt")),
                    {fornitore.isEmpty() ? QStringLiteral(";;;800;Pane;1;;;;1,20")
                                         : rigaRCG(QStringLiteral("7"), QStringLiteral("00001"), QStringLiteral("Pane"),
                                                   QStringLiteral("800"))});
        ImpostazioniImport imp = separato();
        imp.fornitore = fornitore;
        QVERIFY(Db::exec(QStringLiteral("PRAGMA busy_timeout = 200"))); // the wait is not what this is about
        {
            // A second connection to the same file, under its own name so it does not replace the
            // default connection.
            QSqlDatabase altro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("altro"));
            altro.setDatabaseName(Db::currentPath());
            QVERIFY(altro.open());
            QSqlQuery q(altro);
            // The exclusive transaction holds the database, so the import meets a database locked
            // by another connection.
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(!importa(p(QStringLiteral("l.txt")), imp));
            // The lock is released, the query finished and the connection closed inside the block,
            // so these objects are gone before removeDatabase, as Qt requires.
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q.finish();
            altro.close();
        }
        // Called after the block, when no QSqlDatabase or QSqlQuery for "altro" is still alive.
        QSqlDatabase::removeDatabase(QStringLiteral("altro"));
        // Exactly one message is shown: the in-use text with the unchanged-archive suffix, and
        // nothing else is asked.
        QCOMPARE(ui().asked, QStringList{Db::testoInUso() + QStringLiteral(" - L'archivio non è stato modificato")});
        QCOMPARE(fotografia(), prima);
    }

    // A write that fails half-way leaves the archive exactly as it was.
    void guastoAMetaScrittura_data()
    {
        QTest::addColumn<int>("motore");
        QTest::newRow("testo") << 0;
        QTest::newRow("fornitore") << 1;
        QTest::newRow("foglio generico") << 2;
        QTest::newRow("foglio fornitore") << 3;
    }
    void guastoAMetaScrittura()
    {
        QFETCH(int, motore);
        for (int i = 0; i < 10; ++i)
            nuovo(QString::number(900000 + i), 1);
        // An extra barcode, so the snapshot also covers that table, which the separated import
        // empties.
        QVERIFY(Db::exec(QStringLiteral("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (1, 'E1')")));
        const QString prima = fotografia();
        // The trigger aborts the insert of the article described "Art 500", the 501st of 800.
        // trim() is needed because RCG descriptions are stored with their padding.
        QVERIFY(Db::exec(QStringLiteral("CREATE TRIGGER guasto BEFORE INSERT ON Magazzino WHEN "
                                        "trim(NEW.Descrizione) = 'Art 500' BEGIN SELECT RAISE(ABORT, 'guasto'); END")));
        // Workbook engines get an .xlsx name, text engines a .txt one.
        const QString path = p(motore >= 2 ? QStringLiteral("w.xlsx") : QStringLiteral("w.txt"));
        ImpostazioniImport imp = separato();
        if (motore == 0) {
            QStringList l;
            for (int i = 0; i < 800; ++i)
                l << QStringLiteral(";;;%1;Art %1;1;;;;1,5").arg(i);
            scriviTesto(path, l);
        } else if (motore == 1) {
            QStringList l;
            // RCG lines with only the code, quantity, description and barcode; the price fields
            // are absent.
            for (int i = 0; i < 800; ++i)
                l << campi({{1, QStringLiteral("R")},
                            {11, QString::number(i)},
                            {16, QStringLiteral("00001")},
                            {34, QStringLiteral("Art %1").arg(i)},
                            {82, QString::number(i)}});
            scriviTesto(path, l);
            imp.fornitore = QStringLiteral("RCG SERVICE");
        } else {
            QList<QVariantList> righe = {{QStringLiteral("nomi")}};
            for (int i = 0; i < 800; ++i) {
                if (motore == 2)
                    righe << QVariantList{QStringLiteral("Art %1").arg(i),
                                          1.0,
                                          QString::number(i),
                                          1.0,
                                          1.0,
                                          1.0,
                                          22.0,
                                          1.0,
                                          QStringLiteral("F")};
                else
                    righe << QVariantList{double(i + 1), QString::number(i), QStringLiteral("Art %1").arg(i)};
            }
            scriviXlsx(path, {{QStringLiteral("PRODOTTI"), righe}});
            // generico() for both sheets; motore 3 adds a supplier.
            imp = generico();
            if (motore == 3)
                imp.fornitore = QStringLiteral("F");
        }
        QVERIFY(!importa(path, imp));
        // Workbook engines report with msgImpossibile, text engines with msgErrore.
        QCOMPARE(primaRiga(ui().asked.last()), motore >= 2 ? Listini::msgImpossibile() : Listini::msgErrore());
        // The trigger is dropped before the snapshot is compared with the one taken before it
        // existed.
        QVERIFY(Db::exec(QStringLiteral("DROP TRIGGER guasto")));
        QCOMPARE(fotografia(), prima);
        // No transaction is left open after the failure.
        QCOMPARE(Db::transactionDepth(), 0);
        // The trigger's RAISE message reaches the log.
        QVERIFY(readAll(p(QStringLiteral("Dati/ErrorLog.dat"))).contains("guasto"));
    }

    // Departments that cannot be read fail the import: no article gets an empty or made-up one.
    void repartiIlleggibili_data()
    {
        QTest::addColumn<bool>("foglio");
        QTest::newRow("testo: il nome del reparto") << false;
        QTest::newRow("foglio generico: il reparto dell'IVA") << true;
    }
    void repartiIlleggibili()
    {
        QFETCH(bool, foglio);
        // An existing article.
        nuovo(QStringLiteral("900000"), 1);
        const QString prima = fotografia();
        const QString path = p(foglio ? QStringLiteral("r.xlsx") : QStringLiteral("r.txt"));
        if (foglio)
            scriviXlsx(path, {{QStringLiteral("PRODOTTI"),
                               {{QStringLiteral("nomi")},
                                {QStringLiteral("Pane"), 1.0, QStringLiteral("800"), 1.0, 1.0, 1.0, 22.0,
                                 QStringLiteral("K1"), QStringLiteral("F")}}}});
        else
            scriviTesto(path, {QStringLiteral(";;;800;Pane;5;;;;1,20")});
        // Renaming the table makes every department lookup fail.
        QVERIFY(Db::exec(QStringLiteral("ALTER TABLE Reparti RENAME TO RepartiAltrove")));
        QVERIFY(!importa(path, foglio ? generico() : separato()));
        // value(0) is the first message shown, which must be the refusal.
        QCOMPARE(primaRiga(ui().asked.value(0)), foglio ? Listini::msgImpossibile() : Listini::msgErrore());
        QCOMPARE(fotografia(), prima);
        // The log names the lookup that failed: the department name for text, the department of
        // the VAT for sheets.
        QVERIFY(readAll(p(QStringLiteral("Dati/ErrorLog.dat")))
                    .contains(foglio ? "*-Funzioni-TrovaCodiceRepXIVA-]" : "*-Funzioni-TrovaNomeRep-]"));
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TstMotori)
#include "tst_motori.moc"
