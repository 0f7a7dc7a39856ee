// The technician's password window: only the exact password opens, every other way out leaves 0.
#include "core/AppState.h"
#include "core/ui/frmPswd.h"
#include "support/ChiusaDurante.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// The message that every refused try must show, compared below after each click.
const QString kErrata = QStringLiteral("PASSWORD ERRATA RIPROVARE");

// Returns a guarded pointer, so the tests can see whether the window was deleted. The default tag
// is the only one that can succeed.
QPointer<frmPswd> apri(const QString& tag = QStringLiteral("TCN"))
{
    app().tecnicoAbilitato = 1; // left by an earlier success: the load must clear it
    frmPswd& f = Forms::get<frmPswd>();
    f.setTag(tag);
    f.show();
    return &f;
}
} // namespace

class TestPswd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the exact password with the tag "TCN" opens the window. Each row changes one thing: the
    // case, a blank, a shorter prefix, an empty box, no tag or the tag in lower case.
    void refused_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("digitata");
        const QString tcn = QStringLiteral("TCN");
        QTest::newRow("lower case") << tcn << QStringLiteral("bordask");
        QTest::newRow("leading blank") << tcn << QStringLiteral(" BORDASK");
        QTest::newRow("trailing blank") << tcn << QStringLiteral("BORDASK ");
        QTest::newRow("prefix") << tcn << QStringLiteral("BORDAS");
        QTest::newRow("empty") << tcn << QString();
        QTest::newRow("no tag") << QString() << QStringLiteral("BORDASK");
        QTest::newRow("tag in other case") << QStringLiteral("tcn") << QStringLiteral("BORDASK");
    }
    void refused()
    {
        QFETCH(QString, tag);
        QFETCH(QString, digitata);
        TestEnv env(false);
        QPointer<frmPswd> f = apri(tag);
        QCOMPARE(app().tecnicoAbilitato, 0);
        for (int prova = 0; prova < 2; ++prova) { // tries are not limited
            QTest::keyClicks(f->TxtCodice, digitata);
            QTest::mouseClick(f->cmdOk, Qt::LeftButton);
            // Each refused try adds exactly one message; after two tries there are two.
            QCOMPARE(env.messages().size(), prova + 1);
            QCOMPARE(env.messages().last(), kErrata);
            QCOMPARE(app().tecnicoAbilitato, 0);
            QVERIFY(f && f->isVisible());
            // A refusal also empties the box, so the next try's keystrokes start from nothing.
            QCOMPARE(f->TxtCodice->text(), QString());
        }
    }

    void acceptedByButtonOrEnter()
    {
        TestEnv env(false);
        // The window is opened fresh twice, the first time confirmed with the button and the
        // second with Enter.
        for (const bool conInvio : {false, true}) {
            QPointer<frmPswd> f = apri();
            QTest::keyClick(f->TxtCodice, Qt::Key_Return); // on an empty box: nothing
            QVERIFY(env.messages().isEmpty() && f->isVisible());
            QTest::keyClicks(f->TxtCodice, QStringLiteral("BORDASK"));
            if (conInvio)
                QTest::keyClick(f->TxtCodice, Qt::Key_Return);
            else
                QTest::mouseClick(f->cmdOk, Qt::LeftButton);
            // Success sets the flag to 1 and unloads the window.
            QCOMPARE(app().tecnicoAbilitato, 1);
            QVERIFY(!Forms::isLoaded<frmPswd>());
            QVERIFY(f); // closed; deleted when the event loop runs again
            // Unloading also clears the tag that apri set.
            QCOMPARE(f->tag(), QString());
        }
        QVERIFY(env.messages().isEmpty());
    }

    // The window closed and deleted while the wrong password's message waits: by button or by
    // Enter, the handler stops there and nothing is granted.
    void closedDuringTheMessage()
    {
        TestEnv env(false);
        for (const bool conInvio : {false, true}) {
            QPointer<frmPswd> f = apri();
            QTest::keyClicks(f->TxtCodice, QStringLiteral("BORDAS"));
            // Arranges for the window to be closed and deleted when the wrong-password message is
            // shown.
            chiudeAlMessaggio(env.interazione(), f);
            if (conInvio)
                QTest::keyClick(f->TxtCodice, Qt::Key_Return);
            else
                f->cmdOk->click();
            // The guarded pointer is null, so the window was deleted while the message was up, yet
            // the message was still recorded.
            QVERIFY(!f);
            QCOMPARE(env.messages().last(), kErrata);
            QCOMPARE(app().tecnicoAbilitato, 0);
            // The hook is removed so that no later message in the test closes a window.
            env.interazione().onShown = nullptr;
        }
    }

    void cancelAndCloseLeaveZero()
    {
        TestEnv env(false);
        // The window is left once with close(), as the title bar would do, and once with the Esci
        // button.
        for (const bool titolo : {false, true}) {
            QPointer<frmPswd> f = apri();
            QTest::keyClicks(f->TxtCodice, QStringLiteral("BORDASK12345"));
            // Twelve characters are typed here, and only the first ten are kept.
            QCOMPARE(f->TxtCodice->text(), QStringLiteral("BORDASK123")); // at most 10
            QCOMPARE(f->TxtCodice->echoMode(), QLineEdit::Password);
            if (titolo)
                f->close();
            else
                QTest::mouseClick(f->cmdEsci, Qt::LeftButton);
            QCOMPARE(app().tecnicoAbilitato, 0);
            QVERIFY(!Forms::isLoaded<frmPswd>());
        }
    }

    void chiediTecnico()
    {
        TestEnv env(false);
        for (const bool giusta : {true, false}) { // each guarded operation asks again
            // The timer acts on the window while chiediTecnico waits for it. The call returns true
            // only when the accepted password is typed and confirmed.
            QTimer::singleShot(20, [giusta] {
                frmPswd* f = Forms::instance<frmPswd>();
                QVERIFY(f);
                if (giusta)
                    QTest::keyClicks(f->TxtCodice, QStringLiteral("BORDASK"));
                QTest::mouseClick(giusta ? f->cmdOk : f->cmdEsci, Qt::LeftButton);
            });
            QCOMPARE(frmPswd::chiediTecnico(), giusta);
        }
    }
};

// Creates the application and runs each private slot as a test, feeding each one the rows of its
// _data slot.
QTEST_MAIN(TestPswd)
#include "tst_pswd.moc"
