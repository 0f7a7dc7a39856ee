// A power cut right after the program said the work was done: what reached the disk must hold it
// all. The disk is recorded (DiscoRegistrato: what was not synced is lost, as in SQLite's own
// crash tests) and rebuilt as the cut left it: a price-list import, an article saved in the
// editor, the sales booked from a register, an export and a backup, each through its window, and
// a whole-file write, whose refused rename must never pass for done.
#include "archive/ui/Magazzino.h"
#include "core/AppState.h"
#include "core/Articoli.h"
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "import/ui/frmImporta.h"
#include "reglink/Timings.h"
#include "support/DiscoRegistrato.h"
#include "support/FakeRegister.h"
#include "support/FinestraMagazzino.h"
#include "support/LineaProva.h"
#include "support/NelEditor.h"
#include "support/Pannelli.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

namespace {

// The recorded disk of one test, the cut taken when the program shows `fatto` (or by taglia()),
// and the trees rebuilt after it, each in a folder of its own.
class Taglio
{
public:
    Taglio(TestEnv& env, const QStringList& radici, const QString& fatto = {}) : m_env(env), m_disco(radici)
    {
        env.usaSistemaFile(m_disco);
        // The program's connection goes through the recorded disk from now on.
        QVERIFY(Db::ApriDatabase(Paths::databasePath()));
        if (!fatto.isEmpty())
            env.interazione().onShown = [this, fatto](const QString& t) {
                if (t.startsWith(fatto))
                    taglia();
            };
    }
    ~Taglio() { m_env.interazione().onShown = nullptr; }
    void taglia()
    {
        m_disco.taglia();
        m_tagliato = true;
    }
    bool tagliato() const { return m_tagliato; }
    DiscoRegistrato& disco() { return m_disco; }
    // `radice` as the disk holds it after the cut.
    QString dopo(const QString& radice)
    {
        const QString dove = m_dopo.filePath(QString::number(++m_ricostruiti));
        m_disco.ricostruisci(radice, dove);
        return dove;
    }
    Taglio(const Taglio&) = delete;
    Taglio& operator=(const Taglio&) = delete;

private:
    TestEnv& m_env;
    DiscoRegistrato m_disco;
    QTemporaryDir m_dopo;
    int m_ricostruiti = 0;
    bool m_tagliato = false;
};

// The first value `sql` reads from the database file `db` as the next start would open it: a
// journal beside it is played back first. -1 when it cannot be read.
int numeroNelFile(const QString& db, const QString& sql)
{
    int n = -1;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dopo il taglio"));
        c.setDatabaseName(db);
        if (QFileInfo(db).isFile() && c.open()) {
            QSqlQuery q(c);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
            else
                qWarning("%s: %s", qPrintable(db), qPrintable(q.lastError().text()));
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dopo il taglio"));
    return n;
}

void articolo(int cod, const QString& barCode, double qta)
{
    QVERIFY(Db::exec("INSERT INTO Magazzino (CodMateriale, BarCode, Descrizione, \"Quantità\", Costo, Costo2, Genere) "
                     "VALUES (?, ?, ?, ?, 1.5, 1, '4')",
                     {cod, barCode, QStringLiteral("ART %1").arg(cod), qta}));
}

struct Elenco final : ElencoArticoli
{
    void ricarica() override {}
};

} // namespace

class TestMancaCorrente : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A price list that replaces the archive: the rows the end message counted, and the copy of
    // the archive from before in PrimaImportazione.
    void importazioneDiListino()
    {
        TestEnv env;
        articolo(1, QStringLiteral("111"), 1);
        QStringList righe;
        for (int i = 0; i < 300; ++i)
            righe << QStringLiteral(";;;%1;Articolo %2;1;;;;1,20").arg(8000 + i).arg(i);
        QVERIFY(TextFile::writeLines(env.path(QStringLiteral("listino.txt")), righe));
        Taglio taglio(env, {env.path(QStringLiteral("Dati"))}, QStringLiteral("Operazione terminata"));
        Elenco elenco;
        frmImporta& w = *frmImporta::apri(env.interazione(), elenco);
        w.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.cmdValPredef, Qt::LeftButton);
        env.interazione().paths.enqueue(env.path(QStringLiteral("listino.txt")));
        QTest::mouseClick(w.cmdProcedi, Qt::LeftButton);
        QVERIFY2(taglio.tagliato(), qPrintable(env.messages().join(QLatin1Char('|'))));

        const QString dati = taglio.dopo(env.path(QStringLiteral("Dati")));
        QCOMPARE(
            numeroNelFile(dati + QStringLiteral("/DbNegozio.db"), QStringLiteral("SELECT COUNT(*) FROM Magazzino")),
            300);
        QCOMPARE(numeroNelFile(dati + QStringLiteral("/PrimaImportazione/DbNegozio.db"),
                               QStringLiteral("SELECT COUNT(*) FROM Magazzino WHERE BarCode = '111'")),
                 1);
        if (frmImporta* f = Forms::instance<frmImporta>())
            f->unload();
    }

    // A new article confirmed in the editor, which closes on the save.
    void salvataggioNellEditor()
    {
        TestEnv env;
        ArchivioProva archivio;
        Taglio taglio(env, {env.path(QStringLiteral("Dati"))});
        nelEditor([&](AggiungiMateriale& ed) {
            compilaPane(ed);
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            taglio.taglia();
        });
        Aggiungi_Click(archivio);
        QVERIFY(taglio.tagliato());
        QVERIFY2(env.messages().isEmpty(), qPrintable(env.messages().join(QLatin1Char('|'))));
        QCOMPARE(valoreDb(QStringLiteral("SELECT COUNT(*) FROM Magazzino WHERE BarCode = '8001'")).toInt(), 1);

        const QString dati = taglio.dopo(env.path(QStringLiteral("Dati")));
        QCOMPARE(numeroNelFile(dati + QStringLiteral("/DbNegozio.db"),
                               QStringLiteral("SELECT COUNT(*) FROM Magazzino WHERE BarCode = '8001'")),
                 1);
    }

    // "Leggi PLU <<<": the sales a register sold, booked into stock and history.
    void prenotazioneDallaCassa()
    {
        TestEnv env;
        LineaProva linea{0.1};
        cartellaOutProva(env);
        QVERIFY(ScriviINI(env.setup(), QStringLiteral("RegCassa"), QStringLiteral("PiruNEX"), QStringLiteral("Vero")));
        app().metodoAcquisizione = 2;
        articolo(1, QStringLiteral("8012345"), 10);
        articolo(2, QStringLiteral("8012346"), 4);
        auto reg = FakeRegister::udp();
        RegLink::timings().portaUDP = reg->port();
        app().portaETH1 = reg->address();
        reg->addPlu({51, "8012345", "PANE", "1", "2.00", "5.000", {}});
        reg->addPlu({52, "8012346", "LATTE", "1", "1.00", "5.000", {}});
        reg->setVendite("8012345", "1500");
        reg->setVendite("8012346", "1000");
        Taglio taglio(env, {env.path(QStringLiteral("Dati"))}, QStringLiteral("IMPORTAZIONE TERMINATA"));
        Magazzino& w = apriMagazzinoAttivato();
        QTimer::singleShot(15000, [] { app().interrompiRicezione = true; });
        w.cmdRiceviPLU->click();
        QVERIFY2(taglio.tagliato(), qPrintable(env.messages().join(QLatin1Char('|'))));

        const QString db = taglio.dopo(env.path(QStringLiteral("Dati"))) + QStringLiteral("/DbNegozio.db");
        QCOMPARE(numeroNelFile(db, QStringLiteral("SELECT \"Quantità\" * 10 FROM Magazzino WHERE CodMateriale = 1")),
                 85);
        QCOMPARE(numeroNelFile(db, QStringLiteral("SELECT \"Quantità\" * 10 FROM Magazzino WHERE CodMateriale = 2")),
                 30);
        QCOMPARE(numeroNelFile(db, QStringLiteral("SELECT COUNT(*) FROM StoricoPLU")), 2);
        w.unload();
    }

    // The archive's workbook through the article window, over an older one: the new workbook is
    // there after the cut; a refused rename is a failed export that leaves the old one.
    void esportazione()
    {
        TestEnv env;
        for (int i = 1; i <= 50; ++i)
            articolo(i, QString::number(8000 + i), i);
        const QString cartella = env.path(QStringLiteral("esportazioni"));
        QVERIFY(QDir().mkpath(cartella));
        const QString path = cartella + QStringLiteral("/magazzino.xlsx");
        writeRaw(path, "il lavoro di ieri");
        Taglio taglio(env, {cartella}, QStringLiteral("Operazione Effettuata"));
        Magazzino& w = apriMagazzinoAttivato();
        const auto esporta = [&] {
            env.interazione().paths.enqueue(path);
            env.answer({QMessageBox::Yes, QMessageBox::Yes});
            QTest::mouseClick(w.cmdStampaMagazzino, Qt::LeftButton);
        };
        esporta();
        QVERIFY2(taglio.tagliato(), qPrintable(env.messages().join(QLatin1Char('|'))));
        const QString dopo = taglio.dopo(cartella);
        QCOMPARE(QDir(dopo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("magazzino.xlsx")});
        const QByteArray nuovo = readAll(path);
        QVERIFY(nuovo.startsWith("PK"));
        QCOMPARE(readAll(dopo + QStringLiteral("/magazzino.xlsx")), nuovo);

        env.clearMessages();
        taglio.disco().rifiutaRinomina(path, EIO);
        articolo(51, QStringLiteral("9000"), 1);
        esporta();
        QCOMPARE(env.messages().last(), QStringLiteral("Esportazione NON Effettuata!!!"));
        QCOMPARE(readAll(path), nuovo);
        QCOMPARE(QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("magazzino.xlsx")});
        w.unload();
    }

    // "Salva Dati" onto a stick: the backup folder with the whole database, no journal beside it,
    // and the other files of Dati.
    void salvataggioDati()
    {
        TestEnv env;
        for (int i = 1; i <= 40; ++i)
            articolo(i, QString::number(8000 + i), i);
        writeRaw(env.path(QStringLiteral("Dati/Nota.txt")), "da ricordare");
        QTemporaryDir chiavetta;
        Taglio taglio(env, {chiavetta.path(), env.path(QStringLiteral("Dati"))});
        Magazzino& w = apriMagazzinoAttivato();
        env.interazione().paths.enqueue(chiavetta.path());
        QTest::mouseClick(w.cmdSalva, Qt::LeftButton);
        taglio.taglia();
        QVERIFY2(env.messages().isEmpty(), qPrintable(env.messages().join(QLatin1Char('|'))));
        QVERIFY(QFileInfo::exists(chiavetta.filePath(QStringLiteral("PLU_BCK/Dati/DbNegozio.db"))));

        const QString dopo = taglio.dopo(chiavetta.path());
        QCOMPARE(QDir(dopo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("PLU_BCK")});
        const QString dati = dopo + QStringLiteral("/PLU_BCK/Dati");
        QVERIFY(!QFileInfo::exists(dati + QStringLiteral("/DbNegozio.db-journal")));
        QCOMPARE(
            numeroNelFile(dati + QStringLiteral("/DbNegozio.db"), QStringLiteral("SELECT COUNT(*) FROM Magazzino")),
            40);
        QCOMPARE(readAll(dati + QStringLiteral("/Nota.txt")), QByteArray("da ricordare"));
        w.unload();
    }

    // A whole file written in place of an old one (the settings): the new one after the cut; a
    // rename the disk refuses leaves the old one and says why.
    void fileInteroAlSuoPosto()
    {
        TestEnv env;
        writeRaw(env.setup(), "[Cartelle]\r\nIN=vecchia\r\n");
        Taglio taglio(env, {env.home()});
        QVERIFY(ScriviINI(env.setup(), QStringLiteral("Cartelle"), QStringLiteral("IN"), QStringLiteral("nuova")));
        taglio.taglia();
        const QByteArray scritto = readAll(env.setup());
        QVERIFY(scritto.contains("IN=nuova"));
        QCOMPARE(readAll(taglio.dopo(env.home()) + QStringLiteral("/Setup.ini")), scritto);

        taglio.disco().rifiutaRinomina(env.setup(), EROFS);
        Esito motivo;
        QVERIFY(!TextFile::writeAtomically(env.setup(), "altro", &motivo));
        QCOMPARE(motivo.numero, int(VbErr::PermissionDenied));
        QCOMPARE(readAll(env.setup()), scritto);
        QVERIFY(!QFileInfo::exists(TextFile::temporaneo(env.setup())));
    }
};

QTEST_MAIN(TestMancaCorrente)
#include "tst_mancacorrente.moc"
