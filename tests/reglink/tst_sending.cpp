// The PLU send end to end against fake registers on pseudo-terminals and UDP loopback: what the
// registers receive, the Modificato marks, the IN-folder timer and one send at a time.
#include "core/AppState.h"
#include "core/Database.h"
#include "core/IniFile.h"
#include "reglink/CommandSender.h"
#include "reglink/LineaCassa.h"
#include "reglink/PluSender.h"
#include "reglink/Reception.h"
#include "reglink/Timings.h"
#include "support/FakeRegister.h"
#include "support/LineaProva.h"
#include "support/Pannelli.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace PluSender;

namespace {

// A program folder with OUT set, fast timings, the window's controls as plain values.
// The real sender unless a test replaces `invio`.
struct MittenteProva final : PluSender::Mittente
{
    // When set, replaces the real send, so a test can record state at the moment of sending, force
    // a failure or re-enter the transfer functions.
    std::function<RegLink::EsitoComandi(const QString&, const QString&)> invio;
    StatoLineaProva stato;
    // Returns the replacement's result if one is set; otherwise runs RegLink::EsameComandiEsito on
    // the command file and port with a progress object that reports nothing.
    RegLink::EsitoComandi invia(const QString& file, const QString& porta) override
    {
        if (invio)
            return invio(file, porta);
        NoProgress righe;
        return RegLink::EsameComandiEsito(file, porta, righe, stato);
    }
};

// Each test builds one: the environment, the test line, the panel and the sender; the references
// alias panel and interaction fields so a test sets and reads them by name.
struct Fixture
{
    TestEnv env;
    LineaProva linea{0.1};
    PannelloProva p;
    MittenteProva mittente;
    // The changed-only box: true sends only the articles with Modificato set, as in
    // changedSendOverUdp and nothingStagedSendsNothing.
    bool& modificati = p.modificati;
    // The IN-folder timer state; importTimerRestored checks it ends as it started.
    bool& timer = p.timer;
    QStringList& avvisi = env.interazione().notices;
    // The files shown to the user; fullSendOverSerial expects none.
    QStringList& viewed = env.interazione().filesShown;

    Fixture()
    {
        RegLink::timings().attesaMs = 1500; // 150 ms here
        cartellaOutProva(env);
        // Starting with the timer on makes its switching off during a send, and its restoring
        // afterwards, observable.
        timer = true;
    }
};

// Quantity 2, cost 1.5 and Genere '4' are what produce the "/4/0/1.50/150.00/2.000/" part of every
// record the tests expect; Modificato defaults to 1, so the article counts as marked.
void articolo(int cod, const QVariant& barCode, const QString& descr, int modificato = 1)
{
    QVERIFY(
        Db::exec("INSERT INTO Magazzino (CodMateriale, BarCode, Descrizione, \"Quantità\", Costo, Genere, Modificato) "
                 "VALUES (?, ?, ?, 2, 1.5, '4', ?)",
                 {cod, barCode, descr, modificato}));
}

// Counts the marked articles, so a test can tell whether a send cleared the marks.
int segnati()
{
    return valoreDb("SELECT COUNT(*) FROM Magazzino WHERE Modificato <> 0").toInt();
}

// PANE and BURRO are marked, LATTE is not, and PANE has the extra barcode 8001X: a full send gives
// four records for three articles, a changed-only send three (8001, 8001X, 8003).
void treArticoli()
{
    articolo(1, "8001", "PANE");
    articolo(2, "8002", "LATTE", 0);
    articolo(3, "8003", "BURRO");
    QVERIFY(Db::exec("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (1, '8001X')"));
}

} // namespace

class TestSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullSendOverSerial()
    {
        Fixture fx;
        app().flagPiruNEX = false;
        treArticoli();
        auto reg = FakeRegister::serial(fx.env, 41);
        app().impostazioniRegCassa.portaCOM = "41";
        // The first answer confirms sending the whole archive, the second says there is no other
        // station; only with that No do the marks get cleared.
        fx.env.answer({QMessageBox::Yes, QMessageBox::No}); // send everything; no other register
        inviaAlleCasse(fx.p, fx.mittente);

        QCOMPARE(fx.env.messages(),
                 QStringList({"Sicuro di dover inviare tutto l'archivio alla cassa?", "INVIO CASSA 1 TERMINATO",
                              "DEVI INVIARE SU ALTRA POSTAZIONE ?", "PROCEDURA DI INVIO TERMINATA"}));
        QCOMPARE(fx.avvisi, QStringList({"INVIO CASSA 1 TERMINATO", "PROCEDURA DI INVIO TERMINATA"}));
        // PLU numbers run from 51, one per barcode, so the extra barcode of PANE takes 52 and
        // LATTE and BURRO shift to 53 and 54.
        QCOMPARE(reg->commands(), QStringList({"P/51/8001/PANE/4/0/1.50/150.00/2.000/00010000/",
                                               "P/52/8001X/PANE/4/0/1.50/150.00/2.000/00010000/",
                                               "P/53/8002/LATTE/4/0/1.50/150.00/2.000/00010000/",
                                               "P/54/8003/BURRO/4/0/1.50/150.00/2.000/00010000/"}));
        // The fake register files its PLUs by barcode, with the number it was sent.
        QCOMPARE(reg->plu().value("8003").numero, 54);
        QCOMPARE(segnati(), 0);
        QVERIFY(fx.timer);
        QVERIFY(fx.viewed.isEmpty());
        QVERIFY(!app().invioInCorso);
    }

    // Descriptions as an import or the editor may store them reach the register whole, one record
    // each: a line break (Alt+Enter in a spreadsheet) becomes a blank, Greek and Cyrillic letters
    // and an emoji, which Windows-1252 lacks, "?" each, the letters it has as they are.
    void descriptionsTheCodePageLacks()
    {
        Fixture fx;
        app().flagPiruNEX = false;
        articolo(1, "8001", "RIGA UNO\nRIGA DUE");
        articolo(2, "8002", QString::fromUtf8("ΓΆΛΑ"));
        articolo(3, "8003", QString::fromUtf8("МОЛОКО"));
        articolo(4, "8004", QString::fromUtf8("CAFFÈ \U0001F36A 1€"));
        auto reg = FakeRegister::serial(fx.env, 41);
        app().impostazioniRegCassa.portaCOM = "41";
        fx.env.answer({QMessageBox::Yes, QMessageBox::No});
        inviaAlleCasse(fx.p, fx.mittente);

        QCOMPARE(fx.env.messages().value(1), QStringLiteral("INVIO CASSA 1 TERMINATO"));
        QCOMPARE(reg->commands(),
                 QStringList({"P/51/8001/RIGA UNO RIGA DUE/4/0/1.50/150.00/2.000/00010000/",
                              "P/52/8002/????"
                              "/4/0/1.50/150.00/2.000/00010000/",
                              "P/53/8003/??????"
                              "/4/0/1.50/150.00/2.000/00010000/",
                              QString::fromUtf8("P/54/8004/CAFFÈ ? 1€/4/0/1.50/150.00/2.000/00010000/")}));
        // Four PLUs for four articles: the line break in the first description did not split its
        // record.
        QCOMPARE(reg->plu().size(), 4);
        // The command file is named after the serial port, FilePLU41 for port 41.
        QVERIFY(!readAll(fx.env.path("FilePLU41.txt")).contains('\x1a'));
        QCOMPARE(segnati(), 0);
    }

    // Register 1 by network address: only the marked articles, as "A/" records; the marks stay.
    void changedSendOverUdp()
    {
        Fixture fx;
        app().flagPiruNEX = true;
        treArticoli();
        auto reg = FakeRegister::udp();
        RegLink::timings().portaUDP = reg->port();
        app().portaETH1 = reg->address();
        fx.modificati = true;
        inviaAlleCasse(fx.p, fx.mittente);

        // A changed-only send asks no confirmation, so every message shown is a notice.
        QCOMPARE(fx.env.messages(), fx.avvisi); // no box, only the notices
        QCOMPARE(fx.avvisi, QStringList({"INVIO CASSA 1 TERMINATO", "PROCEDURA DI INVIO TERMINATA"}));
        QCOMPARE(reg->commands(), QStringList({"A/8001/PANE/4/0/1.50/150.00/2.000/10110000/0.00/0////",
                                               "A/8001X/PANE/4/0/1.50/150.00/2.000/10110000/0.00/0////",
                                               "A/8003/BURRO/4/0/1.50/150.00/2.000/10110000/0.00/0////"}));
        QVERIFY(QFile::exists(fx.env.path("FilePLU127002.txt")));
        // Both marked articles keep their marks after this send by network address.
        QCOMPARE(segnati(), 2);
    }

    // A link in the command file's place, to a file outside that is not there yet: nothing is
    // written through it, the register gets nothing, the marks stay and the log says why.
    void linkInPlaceOfTheCommandFile()
    {
        Fixture fx;
        app().flagPiruNEX = false;
        treArticoli();
        auto reg = FakeRegister::serial(fx.env, 41);
        app().impostazioniRegCassa.portaCOM = "41";
        QTemporaryDir fuori;
        const QString bersaglio = fuori.filePath("comandi.txt");
        // The link sits where the send writes the command file for port 41, pointing to a file
        // that does not yet exist.
        QVERIFY(QFile::link(bersaglio, fx.env.path("FilePLU41.txt")));
        fx.env.answer({QMessageBox::Yes, QMessageBox::No});
        inviaAlleCasse(fx.p, fx.mittente);
        QVERIFY(!QFileInfo::exists(bersaglio));
        QVERIFY(QFileInfo(fx.env.path("FilePLU41.txt")).isSymLink());
        QVERIFY(reg->commands().isEmpty());
        QCOMPARE(segnati(), 2);
        QVERIFY(readAll(fx.env.path("Dati/ErrorLog.dat")).contains("Collegamento simbolico al posto del file"));
    }

    // The marks are cleared only when every register configured by serial port accepted the send.
    void marksMatrix_data()
    {
        // One entry per port field, in order, so the position gives the register's number.
        QTest::addColumn<QString>("porte"); // PortaCOM, PortaCOM1, PortaCOM2 ("-" = empty)
        QTest::addColumn<QString>("mute");  // registers that never answer
        QTest::addColumn<int>("risposta");  // the answer to "DEVI INVIARE SU ALTRA POSTAZIONE ?"
        QTest::addColumn<bool>("azzerati");
        QTest::addColumn<QStringList>("avvisi");
        // `terminate`: the registers told as done, in order.
        auto row = [](const char* name, const QString& porte, const QString& mute, int risposta, bool azzerati,
                      const QString& terminate) {
            QStringList avvisi;
            for (const QChar n : terminate)
                avvisi << QString("INVIO CASSA %1 TERMINATO").arg(n);
            QTest::newRow(name) << porte << mute << risposta << azzerati << (avvisi << "PROCEDURA DI INVIO TERMINATA");
        };
        // The register accepted, but a Yes to the other-station question keeps the marks.
        row("one, other station", "41,-,-", "", QMessageBox::Yes, false, "1");
        row("one, last station", "41,-,-", "", QMessageBox::No, true, "1");
        row("one silent", "41,-,-", "41", QMessageBox::No, false, "");
        // A risposta of 0 queues no answer to any box.
        row("two", "41,42,-", "", 0, true, "12");
        row("two, first silent", "41,42,-", "41", 0, false, "2");
        // PortaCOM1 is empty and port 43 is the third field: both registers accept and are told as
        // 1 and 3, yet the marks stay.
        row("gap", "41,-,43", "", 0, false, "13");
        row("three", "41,42,43", "", 0, true, "123");
        row("three, last silent", "41,42,43", "43", 0, false, "12");
    }
    void marksMatrix()
    {
        QFETCH(QString, porte);
        QFETCH(QString, mute);
        QFETCH(int, risposta);
        QFETCH(bool, azzerati);
        QFETCH(QStringList, avvisi);
        Fixture fx;
        articolo(1, "8001", "PANE");
        fx.modificati = true;
        const QStringList pp = porte.split(',');
        std::vector<std::unique_ptr<FakeRegister>> regs;
        // Field i belongs to register i + 1; a fake register is made only for the fields not "-".
        QString* campi[3] = {&app().impostazioniRegCassa.portaCOM, &app().impostazioniRegCassa.portaCOM1,
                             &app().impostazioniRegCassa.portaCOM2};
        for (int i = 0; i < 3; ++i) {
            if (pp[i] == "-")
                continue;
            *campi[i] = pp[i];
            regs.push_back(FakeRegister::serial(fx.env, pp[i].toInt()));
            // A register is silent when its port is listed in `mute`.
            regs.back()->setSilent(mute.split(',').contains(pp[i]));
        }
        if (risposta)
            fx.env.answer({QMessageBox::StandardButton(risposta)});
        inviaAlleCasse(fx.p, fx.mittente);
        QCOMPARE(fx.avvisi, avvisi);
        QCOMPARE(segnati() == 0, azzerati);
        // `regs` skips the "-" fields, so `usate` lists the ports in the same order to pair each
        // fake register with its port.
        QStringList usate;
        for (const QString& porta : pp)
            if (porta != "-")
                usate << porta;
        // With one article, each answering register receives exactly one command and a silent one
        // none.
        for (size_t i = 0; i < regs.size(); ++i)
            QCOMPARE(regs[i]->commands().size(), mute.split(',').contains(usate[int(i)]) ? 0 : 1);
        // A register that never answered is reported as failed, by its own text.
        for (const QString& m : mute.split(',', Qt::SkipEmptyParts)) {
            // The number counts the "-" gaps too: in "41,-,43" with 43 silent the failure names
            // register 3.
            const int n = int(pp.indexOf(m)) + 1;
            QVERIFY2(fx.env.messages().contains(QString("INVIO CASSA %1 NON EFFETTUATO!!! - PROBLEMI DI COMUNICAZIONE "
                                                        "- VERIFICARE: CAVO/PortaCOM/CASSA")
                                                    .arg(n)),
                     qPrintable(fx.env.messages().join(" | ")));
        }
        QVERIFY(fx.timer);
    }

    // The IN-folder timer gets its state back however the send ends.
    void importTimerRestored_data()
    {
        QTest::addColumn<QString>("come");
        QTest::addColumn<bool>("prima");
        // Four ways the send can end, each with the timer on and off before it: eight rows.
        for (bool prima : {true, false}) {
            const char* s = prima ? ", timer on" : ", timer off";
            QTest::newRow(QByteArray("refused" + QByteArray(s)).constData()) << "rifiuto" << prima;
            QTest::newRow(QByteArray("nothing marked" + QByteArray(s)).constData()) << "vuoto" << prima;
            QTest::newRow(QByteArray("register failed" + QByteArray(s)).constData()) << "fallito" << prima;
            QTest::newRow(QByteArray("sent" + QByteArray(s)).constData()) << "inviato" << prima;
        }
    }
    void importTimerRestored()
    {
        QFETCH(QString, come);
        QFETCH(bool, prima);
        Fixture fx;
        fx.timer = prima;
        // In the "vuoto" case the only article is unmarked, so a changed-only send has nothing to
        // send.
        articolo(1, "8001", "PANE", come == "vuoto" ? 0 : 1);
        app().impostazioniRegCassa.portaCOM1 = "42";
        QList<bool> impostato;
        // Records each setting of the timer in order.
        fx.p.suImportaAttivo = [&](bool on) { impostato << on; };
        bool timerDuranteInvio = true;
        // Remembers the timer as it was during the send and reports failure only in the "fallito"
        // case.
        fx.mittente.invio = [&](const QString&, const QString&) {
            timerDuranteInvio = fx.timer;
            return RegLink::EsitoComandi{come != "fallito", {}, {}};
        };
        // "rifiuto" unticks changed-only and answers No to the full-archive question, so nothing
        // is sent.
        fx.modificati = come != "rifiuto";
        if (come == "rifiuto")
            fx.env.answer({QMessageBox::No});
        inviaAlleCasse(fx.p, fx.mittente);
        QCOMPARE(fx.timer, prima);
        // The first setting must be off; value(0, true) makes the check fail when the timer was
        // never set.
        QCOMPARE(impostato.value(0, true), false); // off from the start of the send
        if (come == "fallito" || come == "inviato")
            QVERIFY(!timerDuranteInvio);
        QVERIFY(!app().invioInCorso);
    }

    // A click on send or reception while a send runs starts nothing.
    void oneTransferAtATime()
    {
        Fixture fx;
        articolo(1, "8001", "PANE");
        fx.modificati = true;
        app().impostazioniRegCassa.portaCOM = "41";
        app().impostazioniRegCassa.portaCOM1 = "42";
        int invii = 0;
        PannelloProva ricezione;
        // Each send tries to start another send, a reception and a data-file request; none may
        // start, which the zero password prompts and the absence of any box confirm.
        fx.mittente.invio = [&](const QString&, const QString&) {
            ++invii;
            inviaAlleCasse(fx.p, fx.mittente);
            Reception::leggiDalleCasse(ricezione);
            Reception::generaFileDati(ricezione);
            return RegLink::EsitoComandi{};
        };
        inviaAlleCasse(fx.p, fx.mittente);
        // Two sends, one per configured port, 41 and 42; the nested send added none.
        QCOMPARE(invii, 2);
        QCOMPARE(fx.env.interazione().technicianAsked, 0);
        QCOMPARE(fx.env.messages(), fx.avvisi); // no box, only the notices
        // Both sends returned a default-built EsitoComandi and the marks end cleared.
        QCOMPARE(segnati(), 0);
    }

    // Every selected article without a barcode: nothing goes to the register and the marks stay.
    void nothingStagedSendsNothing()
    {
        Fixture fx;
        // A null barcode leaves the article out of the staged records, so the selection is empty.
        articolo(1, QVariant(), "SENZA");
        fx.modificati = true;
        auto reg = FakeRegister::serial(fx.env, 41);
        app().impostazioniRegCassa.portaCOM = "41";
        inviaAlleCasse(fx.p, fx.mittente);
        QCOMPARE(fx.avvisi, QStringList({"Nessun Articolo da inviare!!!", "PROCEDURA DI INVIO TERMINATA"}));
        QVERIFY(reg->commands().isEmpty());
        QCOMPARE(segnati(), 1);
    }

    void changedOnlyBox_data()
    {
        QTest::addColumn<bool>("spuntato");
        QTest::addColumn<int>("risposta");
        QTest::addColumn<int>("segniDopo");
        QTest::addColumn<bool>("rispuntato");
        QTest::addColumn<int>("ricerche");
        // Unticking and answering Yes clears both marks and runs one search; answering No re-ticks
        // the box and keeps the marks; a ticked box asks nothing.
        QTest::newRow("unticked, yes") << false << int(QMessageBox::Yes) << 0 << false << 1;
        QTest::newRow("unticked, no") << false << int(QMessageBox::No) << 2 << true << 0;
        QTest::newRow("ticked") << true << 0 << 2 << false << 0;
    }
    void changedOnlyBox()
    {
        QFETCH(bool, spuntato);
        QFETCH(int, risposta);
        QFETCH(int, segniDopo);
        QFETCH(bool, rispuntato);
        QFETCH(int, ricerche);
        Fixture fx;
        articolo(1, "1", "A");
        articolo(2, "2", "B");
        fx.modificati = spuntato;
        // Mimics the real box: setting it programmatically runs its handler again, as the nested
        // cambiaSoloModificati call does.
        fx.p.suSoloModificati = [&](bool on) {
            fx.modificati = on;
            cambiaSoloModificati(fx.p); // setting the box runs its handler
        };
        if (risposta)
            fx.env.answer({QMessageBox::StandardButton(risposta)});
        cambiaSoloModificati(fx.p);
        QCOMPARE(segnati(), segniDopo);
        QCOMPARE(fx.modificati, spuntato || rispuntato);
        QCOMPARE(fx.p.ricerche, ricerche);
        // The panel's trasf ends at -1 when a search ran and at 1 otherwise.
        QCOMPARE(fx.p.trasf, ricerche ? -1 : 1);
        // Only unticking the box brings up a question.
        QCOMPARE(fx.env.messages().size(), spuntato ? 0 : 1);
    }
};

QTEST_MAIN(TestSending)
#include "tst_sending.moc"
