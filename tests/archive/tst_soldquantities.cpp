// Sold quantities by period from the quantity history, in the logic and on the article window's
// "PLU Venduti" tab.
#include "archive/SoldQuantities.h"
#include "archive/ui/Magazzino.h"
#include "core/Database.h"
#include "support/TestEnv.h"

#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

namespace {

// Adds one article; eliminato defaults to 0, so only the row that must be a deleted article passes
// 1. A null description is passed as an empty QVariant.
void articolo(int cod, const QVariant& barCode, const QVariant& descrizione, int eliminato = 0)
{
    QVERIFY(Db::exec("INSERT INTO Magazzino (CodMateriale, BarCode, Descrizione, Eliminato) VALUES (?, ?, ?, ?)",
                     {cod, barCode, descrizione, eliminato}));
}

// Adds one quantity-history row. The date goes in as ISO text, and a null quantity goes in as an
// empty QVariant.
void storico(const QString& ean, const QVariant& qta, const QString& data)
{
    QVERIFY(Db::exec("INSERT INTO StoricoPLU (EAN, Qta, DataModif) VALUES (?, ?, ?)", {ean, qta, data}));
}

// Joins each result row as cod|ean|descrizione|qtaTesto, so a whole result compares in one
// QCOMPARE. The expected strings start with "|", so the code field comes out empty in these
// results.
QStringList righe(const SoldQuantities::Venduto& v)
{
    QStringList out;
    for (const auto& r : v.righe)
        out << r.cod + "|" + r.ean + "|" + r.descrizione + "|" + r.qtaTesto;
    return out;
}

} // namespace

class TestSoldQuantities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Worked sums: 222 gives 0,25 + 0,5 + 0,35 = 1,1, with both bounds of the period included. 111
    // gives 20000 + 15000 = 35000, and the two rows of 100 outside the period are dropped. Barcode
    // 333 belongs to two articles but gives one row, under GEMELLO1. Article 555 is listed
    // although it is marked deleted.
    void periodSumsPerMainBarcode()
    {
        TestEnv env;
        articolo(1, "111", "ALFA");
        articolo(2, "222", "PESATO");
        articolo(3, "333", "GEMELLO1");
        articolo(4, "333", "GEMELLO2"); // two articles with one main barcode
        articolo(5, "444", {});
        articolo(6, "555", "ELIMINATO", 1);
        // Links the extra barcode 999 to article 1. Its history row on 2024-03-03 must not appear
        // as a row of its own.
        QVERIFY(Db::exec("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (1, '999')"));

        storico("222", 0.25, "2024-03-01"); // first day of the period
        storico("111", 20000, "2024-03-02");
        storico("333", 3, "2024-03-02");
        storico("111", 15000, "2024-03-05");
        storico("222", 0.5, "2024-03-05");
        // A null quantity next to a real one: 444 still shows 2.
        storico("444", {}, "2024-03-06");
        storico("444", 2, "2024-03-06");
        storico("222", 0.35, "2024-03-10"); // last day of the period
        storico("555", 1, "2024-03-10");
        storico("999", 7, "2024-03-03");   // an extra barcode is not listed
        storico("111", 100, "2024-02-29"); // before
        storico("111", 100, "2024-03-11"); // after

        // Weighed goods keep their decimals (0,25 + 0,5 + 0,35); 35000 is past the 16-bit count of
        // old and is shown whole.
        const auto v = SoldQuantities::VisualizzaVendutoPLU(QDate(2024, 3, 1), QDate(2024, 3, 10));
        QVERIFY(v.ok);
        QCOMPARE(righe(v),
                 (QStringList{"|222|PESATO|1,1", "|111|ALFA|35000", "|333|GEMELLO1|3", "|444||2", "|555|ELIMINATO|1"}));
        // The total is the count of rows (5), not the sum of the quantities.
        QCOMPARE(v.totale, QString("5"));

        // A period of one day includes that day.
        const auto day = SoldQuantities::VisualizzaVendutoPLU(QDate(2024, 3, 6), QDate(2024, 3, 6));
        QCOMPARE(righe(day), QStringList{"|444||2"});

        // A period with no sales is not an error: ok is true, there are no rows and the total text
        // is "0".
        const auto none = SoldQuantities::VisualizzaVendutoPLU(QDate(2023, 1, 1), QDate(2023, 12, 31));
        QVERIFY(none.ok);
        QVERIFY(none.righe.isEmpty());
        QCOMPARE(none.totale, QString("0"));
    }

    // The rows of a barcode add up exactly, with up to three decimals and whole sums without any.
    void weighedQuantitiesAddUpExactly_data()
    {
        QTest::addColumn<QVariantList>("quantita");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("1,5 alone") << QVariantList{1.5} << "1,5";
        QTest::newRow("2,5 alone") << QVariantList{2.5} << "2,5";
        QTest::newRow("0,5 + 0,5") << QVariantList{0.5, 0.5} << "1";
        QTest::newRow("0,1 + 0,2, no binary tail") << QVariantList{0.1, 0.2} << "0,3";
        QTest::newRow("ten of 0,1") << QVariantList{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1} << "1";
        QTest::newRow("grams") << QVariantList{0.125, 1.002} << "1,127";
        QTest::newRow("1,001 kg") << QVariantList{1.001} << "1,001";
        QTest::newRow("1,05 kg") << QVariantList{1.05} << "1,05";
        QTest::newRow("3,5 and a return of 1,5") << QVariantList{3.5, -1.5} << "2";
        QTest::newRow("a return past the sales") << QVariantList{0.25, -1.5} << "-1,25";
        // 3e9 + (3e9 + 0,5) = 6000000000,5, which is past the 32-bit range and keeps its decimal.
        QTest::newRow("past 32 bits") << QVariantList{3e9, 3e9 + 0.5} << "6000000000,5";
    }
    void weighedQuantitiesAddUpExactly()
    {
        QFETCH(QVariantList, quantita);
        QFETCH(QString, atteso);
        TestEnv env;
        articolo(1, "111", "ALFA");
        // All rows share one barcode and one date, so they must merge into the single row checked
        // below.
        for (const QVariant& q : quantita)
            storico("111", q, "2024-03-01");
        const auto v = SoldQuantities::VisualizzaVendutoPLU(QDate(2024, 3, 1), QDate(2024, 3, 1));
        QVERIFY(v.ok);
        QCOMPARE(righe(v), QStringList{"|111|ALFA|" + atteso});
    }

    // A quantity or a sum no count can hold is logged and ends the view, as a database error does.
    void quantityPastAnyCountIsLogged_data()
    {
        QTest::addColumn<QVariantList>("quantita");
        // 1e19 is beyond the signed 64-bit range by itself.
        QTest::newRow("one row") << QVariantList{1e19};
        // Each 5e15 passes alone; only their sum must fail.
        QTest::newRow("the sum") << QVariantList{5e15, 5e15};
    }
    void quantityPastAnyCountIsLogged()
    {
        QFETCH(QVariantList, quantita);
        TestEnv env;
        articolo(1, "111", "ALFA");
        for (const QVariant& q : quantita)
            storico("111", q, "2024-03-01");
        const auto v = SoldQuantities::VisualizzaVendutoPLU(QDate(2024, 3, 1), QDate(2024, 3, 1));
        // On failure the result is emptied entirely, with no partial rows and no total.
        QVERIFY(!v.ok);
        QVERIFY(v.righe.isEmpty() && v.totale.isEmpty());
        const QByteArray log = readAll(env.path("Dati/ErrorLog.dat"));
        QVERIFY(log.contains("VisualizzaVendutoPLU"));
        // The log must name the function and carry error number 6.
        QVERIFY(log.contains("Err.N.:6"));
    }

    // On the article window: the tab shows the current day, "Vedi" the period of the pickers,
    // weighed goods with their decimals.
    void viewOnTheWindow()
    {
        TestEnv env;
        // ACQUA 2,5 + 2,5 = 5; PANE 1,5 + 1,75 = 3,25; SALE 20000 twice = 40000. FORMAGGIO and
        // PROSCIUTTO check that three and two decimals survive on screen.
        articolo(1, "8001", "ACQUA");
        articolo(2, "8002", "PANE");
        articolo(3, "8003", "SALE");
        articolo(4, "8004", "FORMAGGIO");
        articolo(5, "8005", "PROSCIUTTO");
        storico("8001", 2.5, "2024-03-01");
        storico("8002", 1.5, "2024-03-01");
        storico("8001", 2.5, "2024-03-02");
        storico("8002", 1.75, "2024-03-02");
        storico("8003", 20000, "2024-03-02");
        storico("8003", 20000, "2024-03-02");
        storico("8004", 1.001, "2024-03-02");
        storico("8005", 1.05, "2024-03-02");
        storico("8001", 7, "2024-03-03"); // after the period
        Magazzino& w = Forms::get<Magazzino>();
        w.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Clicks the tab's own rectangle, so the sold-PLU tab opens through the same path a user
        // click takes.
        QTest::mouseClick(w.tbTAB, Qt::LeftButton, {}, w.tbTAB->tabRect(1).center());
        QCOMPARE(w.tbTAB->currentIndex(), 1);
        // QTRY waits for the event loop to show the frame after the tab switch.
        QTRY_VERIFY(w.frVendPLU->isVisible());
        // The history is dated 2024, so the default period of the current day finds nothing.
        QCOMPARE(w.lstPLU->count(), 0); // nothing sold today
        QCOMPARE(w.lblTotMovimentati->text(), QString("0"));
        // dtGiornoRif is the start of the period and dtDataAl is its end. The row of 7 on
        // 2024-03-03 falls outside.
        w.dtGiornoRif->setDate(QDate(2024, 3, 1));
        w.dtDataAl->setDate(QDate(2024, 3, 2));
        QTest::mouseClick(w.cmdTrova, Qt::LeftButton);
        QCOMPARE(w.lstPLU->count(), 5);
        const QStringList attese{"8001|ACQUA|5", "8002|PANE|3,25", "8003|SALE|40000", "8004|FORMAGGIO|1,001",
                                 "8005|PROSCIUTTO|1,05"};
        // Columns 1 to 3 of lstPLU hold barcode, description and quantity.
        for (int r = 0; r < 5; ++r)
            QCOMPARE(QStringList({w.lstPLU->testo(r, 1), w.lstPLU->testo(r, 2), w.lstPLU->testo(r, 3)}).join('|'),
                     attese.at(r));
        QCOMPARE(w.lblTotMovimentati->text(), QString("5"));
        // Unloads the window so the next test gets a fresh form.
        w.unload();
    }

    void databaseErrorIsLogged()
    {
        TestEnv env;
        // Dropping the history table makes the query itself fail.
        QVERIFY(Db::exec("DROP TABLE StoricoPLU"));
        const auto v = SoldQuantities::VisualizzaVendutoPLU(QDate(2024, 1, 1), QDate(2024, 1, 2));
        QVERIFY(!v.ok);
        QVERIFY(v.totale.isEmpty());
        QVERIFY(readAll(env.path("Dati/ErrorLog.dat")).contains("VisualizzaVendutoPLU"));
    }

    void periodCheck()
    {
        TestEnv env;
        // Equal start and end dates are valid and show no message.
        QVERIFY(SoldQuantities::periodoValido(QDate(2024, 3, 1), QDate(2024, 3, 1), env.interazione()));
        QVERIFY(env.messages().isEmpty());
        // An end before the start is refused with exactly one warning.
        QVERIFY(!SoldQuantities::periodoValido(QDate(2024, 3, 2), QDate(2024, 3, 1), env.interazione()));
        QCOMPARE(env.messages(), QStringList{"ATTENZIONE!!! - Controllare il periodo selezionato (la Data Al non può "
                                             "essere precedente alla Data Dal) e riprovare"});
    }
};

QTEST_MAIN(TestSoldQuantities)
#include "tst_soldquantities.moc"
