// The printer choice and the default-printer change, on the test printer backend.
#include "core/IniFile.h"
#include "core/Lookups.h"
#include "core/ui/Printers.h"
#include "core/ui/frmChangeST.h"
#include "core/ui/frmSetupCassa.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Test printers whose jobs land in a temporary folder; none is the default yet.
struct TestPrinters
{
    // The folder lives only as long as this object, so a test must read any job file it checks
    // before the object goes out of scope.
    QTemporaryDir dir;
    // Writes the installed names, the failing names and the output folder into the one shared test
    // backend. Each new object therefore replaces the previous configuration;
    // settingsWindowButtons relies on this when its second object follows the empty one. The
    // default names are the two that the tests below choose between.
    explicit TestPrinters(const QStringList& names = {"Etichette", "A4 Ufficio"}, const QStringList& failing = {})
    {
        StampantiProva& s = stampantiDiProva();
        s.nomi = names;
        s.guaste = failing;
        s.cartella = dir.path();
    }
};

// Reads a key of the STdiSISTEMA section of the setup file. The default "?" lets a test tell a key
// that was never written from one written empty.
QString ini(const QString& key)
{
    return LeggiINI(app().percorsoSetup, "STdiSISTEMA", key, "?");
}

// Selects the list entry whose text matches name exactly. If no entry matches, QVERIFY returns
// from this helper only: the caller keeps running, but the test is already marked failed.
void choose(frmChangeST& f, const QString& name)
{
    const auto items = f.List1->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    f.List1->setCurrentItem(items.first());
}

} // namespace

class TestPrinterChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no entry selected, Apply only shows the message and leaves the window loaded and
    // visible. Cancel unloads the window, and the STdiSISTEMA key is never written, so it still
    // reads "?".
    void listAndNoSelection()
    {
        TestEnv env(false);
        TestPrinters printers;
        QCOMPARE(Printers::installed(), QStringList({"Etichette", "A4 Ufficio"}));
        QVERIFY(CiSonoStampanti());
        frmChangeST& f = Forms::get<frmChangeST>();
        f.show();
        QCOMPARE(f.List1->count(), 2);
        QTest::mouseClick(f.cmdApplicaST, Qt::LeftButton);
        QCOMPARE(env.messages(), QStringList{"Selezionare una Stampante dall'Elenco"});
        QVERIFY(Forms::isLoaded<frmChangeST>() && f.isVisible());
        QTest::mouseClick(f.cmdAnnullaImpo, Qt::LeftButton);
        QVERIFY(!Forms::isLoaded<frmChangeST>());
        QCOMPARE(ini("Predefinita"), QString("?"));
    }

    // The tag decides which key and which box receive the choice. Only "0" goes to Predefinita and
    // the A4 box; "1", "2" and any other text, "x" here, go to xFrontalini and the other box.
    void tagChoosesTheKey_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("a4");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("text") << "x" << false;
    }
    void tagChoosesTheKey()
    {
        QFETCH(QString, tag);
        QFETCH(bool, a4);
        TestEnv env(false);
        TestPrinters printers;
        // The settings window is loaded before the choice is applied, so that its two boxes exist
        // and can be checked for the chosen name.
        frmSetupCassa& setup = Forms::get<frmSetupCassa>();
        frmChangeST& f = Forms::get<frmChangeST>();
        f.setTag(tag);
        f.show();
        choose(f, "A4 Ufficio");
        QTest::mouseClick(f.cmdApplicaST, Qt::LeftButton);
        QVERIFY(!Forms::isLoaded<frmChangeST>());
        QCOMPARE(ini(a4 ? "Predefinita" : "xFrontalini"), QString("A4 Ufficio"));
        QCOMPARE(ini(a4 ? "xFrontalini" : "Predefinita"), QString("?"));
        QCOMPARE((a4 ? setup.txtStA4 : setup.txtStFR)->text(), QString("A4 Ufficio"));
        QCOMPARE((a4 ? setup.txtStFR : setup.txtStA4)->text(), QString());
        QCOMPARE(Printers::systemDefault(), QString()); // choosing is not making it the default
    }

    // In the first phase an empty printer list makes the settings button stop with a message
    // before any choice window loads. The second phase drives the real modal path with two
    // printers.
    void settingsWindowButtons()
    {
        TestEnv env(false);
        {
            TestPrinters none(QStringList{});
            frmSetupCassa& setup = Forms::get<frmSetupCassa>();
            QTest::mouseClick(setup.cmdCambiaST[0], Qt::LeftButton);
            QCOMPARE(env.messages(), QStringList{"Nessuna stampante risulta installata - Impossibile continuare"});
            QVERIFY(!Forms::isLoaded<frmChangeST>());
        }
        TestPrinters printers;
        frmSetupCassa& setup = Forms::get<frmSetupCassa>();
        setup.show();
        QString seenTag;
        // A zero timer fires only once the modal call below runs its own event loop. At that point
        // the choice window is shown, so the lambda records its tag and applies "Etichette" from
        // inside.
        QTimer::singleShot(0, [&] {
            frmChangeST* f = Forms::instance<frmChangeST>();
            QVERIFY(f && f->isVisible());
            seenTag = f->tag();
            choose(*f, "Etichette");
            f->cmdApplicaST_Click();
        });
        setup.cmdCambiaST_Click(1); // modal: returns when the choice window closes
        // Button index 1 hands tag "1" to the choice window, so the choice lands in xFrontalini
        // and txtStFR.
        QCOMPARE(seenTag, QString("1"));
        QCOMPARE(setup.txtStFR->text(), QString("Etichette"));
        QCOMPARE(ini("xFrontalini"), QString("Etichette"));
    }

    void defaultAndCurrentPrinter()
    {
        TestEnv env(false);
        // "Guasta" is marked failing but is not installed, so it cannot disturb the two installed
        // printers used here.
        TestPrinters printers({"Etichette", "A4 Ufficio"}, {"Guasta"});
        Contesto::stampanti().impostaCorrente("A4 Ufficio");
        // A successful assignment makes the name both the system default and the current printer,
        // and shows no message.
        QVERIFY(frmChangeST::EseguiAssegnazioneST("Etichette", "xFrontalini"));
        QCOMPARE(Printers::systemDefault(), QString("Etichette"));
        QCOMPARE(Contesto::stampanti().corrente(), QString("Etichette"));
        QCOMPARE(Printers::current(), QString("Etichette"));
        QVERIFY(env.messages().isEmpty());

        // A name no installed printer bears leaves the current printer alone.
        QVERIFY(!ImpostaPrinter("etichette"));
        // The current printer is unchanged after the refused lowercase name.
        QCOMPARE(Contesto::stampanti().corrente(), QString("Etichette"));

        // A job for a printer is a PDF in the test folder.
        std::unique_ptr<QPrinter> job = Printers::printerFor("A4 Ufficio");
        // The job's file lies inside this test's temporary folder.
        QVERIFY(job->outputFileName().startsWith(printers.dir.path()));
        QPainter painter;
        QVERIFY(painter.begin(job.get()));
        painter.drawText(100, 100, "prova");
        painter.end();
        QFile pdf(job->outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with the bytes "%PDF", so this shows the painter really wrote a job.
        QVERIFY(pdf.read(4) == "%PDF");
        // Each printerFor call gets its own file name, so two jobs for the same printer never
        // overwrite each other.
        QVERIFY(Printers::printerFor("A4 Ufficio")->outputFileName() != job->outputFileName());

        // A printer that is no longer installed is refused, never replaced by another one.
        QString errore;
        // An unknown name yields a null printer and fills the error text with that name.
        QVERIFY(!Printers::printerFor("Etichette Vecchia", &errore));
        QCOMPARE(errore, QString("La stampante \"Etichette Vecchia\" non è installata"));
        Contesto::stampanti().impostaCorrente("Tolta");
        // An empty name falls back to the current printer, set to "Tolta" just above. Because
        // "Tolta" is not installed it is refused too, rather than another printer being picked.
        QVERIFY(!Printers::printerFor({}, &errore));
        QCOMPARE(errore, QString("La stampante \"Tolta\" non è installata"));
    }

    // Both rows must fail the same way. One is a printer the backend refuses; the other is a name
    // that is not installed at all.
    void failedDefaultChangeIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("backend refuses") << "Guasta";
        QTest::newRow("not installed") << "Sconosciuta";
    }
    void failedDefaultChangeIsReported()
    {
        QFETCH(QString, name);
        TestEnv env(false);
        TestPrinters printers({"Etichette", "Guasta"}, {"Guasta"});
        // A return of 0 means the change succeeded; this sets a known default before the failing
        // attempt.
        QCOMPARE(Printers::setSystemDefault("Etichette"), 0);
        QVERIFY(!frmChangeST::EseguiAssegnazioneST(name));
        // Either failure shows code 1, leaves the previous default in place and leaves the current
        // printer empty.
        QCOMPARE(env.messages(), QStringList{"Impostazione della Stampante Fallita. Codice di Errore: 1"});
        QCOMPARE(Printers::systemDefault(), QString("Etichette"));
        QCOMPARE(Contesto::stampanti().corrente(), QString());
    }

    // CUPS's default is changed by lpoptions while the window's events keep running: its exit
    // code is the answer, 127 when it cannot start, -1 when it does not end within its limit
    // (shortened here; the wait scale does not shorten it, as it is the process's own).
    void lpoptionsDoesNotBlockTheWindow_data()
    {
        QTest::addColumn<QString>("script"); // empty: no lpoptions at all
        QTest::addColumn<double>("scala");
        QTest::addColumn<int>("codice");
        // "slow, any scale" takes 0.6 s, still inside the 1500 limit, even though the
        // environment's waits are scaled by 0.01. This shows the limit is not scaled.
        QTest::newRow("done") << "/bin/sleep 0.3; exit 0" << 1.0 << 0;
        QTest::newRow("refused") << "/bin/sleep 0.3; exit 4" << 1.0 << 4;
        QTest::newRow("missing") << QString() << 1.0 << 127;
        QTest::newRow("hung") << "exec /bin/sleep 30" << 1.0 << -1;
        QTest::newRow("slow, any scale") << "/bin/sleep 0.6; exit 0" << 0.01 << 0;
    }
    void lpoptionsDoesNotBlockTheWindow()
    {
        QFETCH(QString, script);
        QFETCH(double, scala);
        QFETCH(int, codice);
        // The second argument is the wait scale taken from the row.
        TestEnv env(false, scala);
        QTemporaryDir bin;
        // Writes a shell script named lpoptions that the owner can run. With an empty script
        // nothing is written, so no lpoptions exists.
        if (!script.isEmpty()) {
            QFile f(bin.filePath("lpoptions"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        // PATH is reduced to that one folder. This is why the scripts call /bin/sleep by full
        // path, and why the "missing" row finds no command and gets 127.
        qputenv("PATH", QFile::encodeName(bin.path()));
        bool evento = false;
        // This 50 ms timer can only fire if setSystemDefault keeps processing events while
        // lpoptions runs.
        QTimer::singleShot(50, [&evento] { evento = true; });
        // The 1500 given here is the process's own limit, which the "hung" row must reach long
        // before its 30-second sleep ends.
        StampantiCups cups(1500);
        env.usaStampanti(cups);
        QElapsedTimer tempo;
        tempo.start();
        const int risultato = Printers::setSystemDefault("Etichette");
        // PATH is restored before any comparison, because a failing QCOMPARE returns from the test
        // and would otherwise leave PATH pointing at a deleted folder.
        qputenv("PATH", path);
        QCOMPARE(risultato, codice);
        // Skipped for the missing row: that start fails at once, so the timer may not have fired
        // yet.
        if (!script.isEmpty())
            QVERIFY(evento); // the timer fired while lpoptions ran
        // A hung process must be given up on well inside 5000 ms; on failure the message prints
        // the elapsed time.
        if (codice == -1)
            QVERIFY2(tempo.elapsed() < 5000, qPrintable(QString::number(tempo.elapsed())));
    }
};

// Creates the application and runs each private slot as a test, feeding each one the rows of its
// _data slot.
QTEST_MAIN(TestPrinterChoice)
#include "tst_printers.moc"
