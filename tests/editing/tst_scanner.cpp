// The editor's barcode scanner: the buffer rule for every line end, and the real path over a
// pseudo-terminal standing in for the scanner's serial port.
#include "editing/BufferScanner.h"
#include "editing/ui/AggiungiMateriale.h"
#include "support/ChiusaDurante.h"
#include "support/Pannelli.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSerialPort>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

class TestScanner : public QObject
{
    Q_OBJECT

    int m_master = -1;
    int m_slave = -1;

    // A pty whose slave is the program's com5.
    bool apriPty(const TestEnv& env)
    {
        // openpty writes the slave's device path here, and the com5 link below points at that
        // path.
        char name[256] = {};
        // A non-zero result leaves no pty, and the caller's QVERIFY fails the test.
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return false;
        // With the master non-blocking, leggi's read returns -1 as soon as nothing is waiting, so
        // the loop ends instead of hanging.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        QDir(env.home()).mkpath("dosdevices");
        // The link fails if it already exists or the directory could not be made; either way no
        // port is prepared.
        if (!QFile::link(QString::fromLocal8Bit(name), env.path("dosdevices/com5")))
            return false;
        // Set before the editor is created: the tests check MSComm1->isOpen() right after
        // Forms::get, so the port is opened at creation from this setting.
        app().impostazioniBarCode.portaCOM = "5";
        return true;
    }
    void scrivi(const QByteArray& b)
    {
        // Each piece must go in one write, so the timing of the chunks is the test's own.
        QCOMPARE(::write(m_master, b.constData(), size_t(b.size())), ssize_t(b.size()));
    }
    QByteArray leggi()
    {
        QByteArray out;
        char buf[256];
        ssize_t n;
        // Drains what has arrived so far; an empty master gives an empty result rather than
        // waiting.
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            out.append(buf, int(n));
        return out;
    }

private Q_SLOTS:
    // Qt runs this after every test function and every data row, so each apriPty starts with fresh
    // descriptors; resetting to -1 keeps a test without a pty from closing them again.
    void cleanup()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        m_master = m_slave = -1;
    }

    // Chunks are fed in order and every completed code is collected. For "split everywhere", "80",
    // "0123" and "4567890" pile up to 8001234567890, "\r" completes it, the "\n" right after gives
    // nothing, and "5" then "5\n" give "55".
    void bufferRule_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("rest");
        QTest::newRow("CR") << QStringList{"8001234567890\r"} << QStringList{"8001234567890"} << "";
        QTest::newRow("LF") << QStringList{"8001234567890\n"} << QStringList{"8001234567890"} << "";
        QTest::newRow("CR LF twice") << QStringList{"8001234567890\r\n80012345\r\n"}
                                     << QStringList{"8001234567890", "80012345"} << "";
        QTest::newRow("12 digits after CR LF")
            << QStringList{"1\r\n", "123456789012\r\n"} << QStringList{"1", "123456789012"} << "";
        QTest::newRow("split everywhere")
            << QStringList{"80", "0123", "4567890", "\r", "\n", "5", "5\n"} << QStringList{"8001234567890", "55"} << "";
        QTest::newRow("CR alone completes nothing") << QStringList{"\r", "\n", "\r\n"} << QStringList{} << "";
        QTest::newRow("unterminated waits") << QStringList{"123", "45"} << QStringList{} << "12345";
        QTest::newRow("leading LF dropped") << QStringList{"\n12345678\r"} << QStringList{"12345678"} << "";
    }
    // Joins the codes returned across all chunks, then checks what is still waiting in the buffer.
    void bufferRule()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, codes);
        QFETCH(QString, rest);
        BufferScanner b;
        QStringList got;
        for (const QString& c : chunks)
            got << b.aggiungi(c);
        QCOMPARE(got, codes);
        QCOMPARE(b.contenuto(), rest);
    }

    // Exactly kMassimo characters fit without overflow. One more sets `over`, and only the new "y"
    // is kept. The next terminator then completes "y2".
    void bufferIsBounded()
    {
        BufferScanner b;
        bool over = false;
        b.aggiungi(QString(BufferScanner::kMassimo, 'x'), &over);
        QVERIFY(!over);
        b.aggiungi("y", &over);
        QVERIFY(over);
        QCOMPARE(b.contenuto(), QString("y"));
        QCOMPARE(b.aggiungi("2\r"), QStringList{"y2"});
    }

    void overThePort_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }
    // The scan comes in three pieces 15 ms apart, with the terminator's first byte inside the last
    // piece. For CR LF the LF follows alone, and it must not end up in front of the next code.
    void overThePort()
    {
        QFETCH(QByteArray, end);
        ArchivioProva archivio; // the article window, outliving the editor
        TestEnv env;
        QVERIFY(apriPty(env));
        AggiungiMateriale& ed = Forms::get<AggiungiMateriale>(archivio);
        QVERIFY(ed.MSComm1->isOpen());
        ed.show();
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        // The user is typing a description when the scan arrives.
        ed.TxtDesc->setFocus();
        QTest::keyClicks(ed.TxtDesc, "OLIO");
        // end.left(1) sends only the first terminator byte with the last digits.
        for (const QByteArray& piece : {QByteArray("80012"), QByteArray("34567"), QByteArray("890") + end.left(1)}) {
            scrivi(piece);
            QTest::qWait(15);
        }
        if (end.size() > 1)
            scrivi(end.mid(1));
        QTRY_COMPARE(ed.LbLBarCode->text(), QString("8001234567890"));
        QByteArray answer;
        // Each retry reads only the bytes that arrived since the last one, so `answer` keeps what
        // came before.
        QTRY_COMPARE(answer += leggi(), QByteArray("\r\n")); // the scanner is answered
        scrivi("12345678" + end);
        QTRY_COMPARE(ed.LbLBarCode->text(), QString("12345678")); // no leftover line feed in front
        // The scan must leave the typed text and the focus where the user left them.
        QCOMPARE(ed.TxtDesc->text(), QString("OLIO"));
        QCOMPARE(QApplication::focusWidget(), ed.TxtDesc);
        ed.unload();
        QVERIFY(!ed.MSComm1->isOpen()); // closed as the editor unloads
    }

    void withoutTerminatorTheUserIsTold()
    {
        ArchivioProva archivio; // the article window, outliving the editor
        TestEnv env;
        QVERIFY(apriPty(env));
        AggiungiMateriale& ed = Forms::get<AggiungiMateriale>(archivio);
        QVERIFY(ed.MSComm1->isOpen());
        // Ten characters past the bound with no CR or LF overflow the buffer, so no code is
        // produced.
        scrivi(QByteArray(BufferScanner::kMassimo + 10, '7'));
        QTRY_VERIFY(env.messages().contains(
            "ATTENZIONE!!! Non impostato nello scanner il carattere finale (CR e/o LF) che chiude il codice a barre"));
        QCOMPARE(ed.LbLBarCode->text(), QString());
    }

    // The editor closed while that notice waits: the notice comes once the port's signal is
    // through, so the port is not deleted under its own signal.
    void closedDuringTheNotice()
    {
        ArchivioProva archivio;
        TestEnv env;
        QVERIFY(apriPty(env));
        // QPointer turns null once the editor is deleted, which QTRY_VERIFY(!ed) waits for.
        QPointer<AggiungiMateriale> ed = &Forms::get<AggiungiMateriale>(archivio);
        QVERIFY(ed->MSComm1->isOpen());
        bool segnaleFinito = false;
        // Connected after the editor's own handler, this slot runs last, so a true flag in onShown
        // means the whole readyRead emission has returned.
        connect(ed->MSComm1, &QSerialPort::readyRead, this, [&segnaleFinito] { segnaleFinito = true; });
        env.interazione().onShown = [&segnaleFinito, ed](const QString&) {
            QVERIFY(segnaleFinito);
            chiudiEElimina(ed);
        };
        scrivi(QByteArray(BufferScanner::kMassimo + 10, '7'));
        QTRY_VERIFY(!ed);
        // Exactly one notice, though the editor is gone by the time it is dealt with.
        QCOMPARE(env.messages().size(), 1);
    }

    void noPortNoScanner()
    {
        ArchivioProva archivio; // the article window, outliving the editor
        TestEnv env;
        app().impostazioniBarCode.portaCOM.clear();
        AggiungiMateriale& ed = Forms::get<AggiungiMateriale>(archivio);
        QVERIFY(!ed.MSComm1->isOpen());
        // No dosdevices entry exists for port 9.
        app().impostazioniBarCode.portaCOM = "9"; // no such device: the editor opens all the same
        // After unload, the second get builds the editor with port 9 and must still succeed with
        // the port closed.
        ed.unload();
        AggiungiMateriale& ed2 = Forms::get<AggiungiMateriale>(archivio);
        QVERIFY(!ed2.MSComm1->isOpen());
    }
};

QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
