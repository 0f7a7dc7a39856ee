// The file picker as the shop keeper sees it: Qt's dialog with its list in Italian and its
// captions uncut, within the screen.
#include "core/ui/FileDialog.h"
#include "core/ui/Traduzioni.h"
#include "core/ui/WidgetInteraction.h"
#include "support/TestEnv.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TestFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dialog is modal, so chooseOpenFile below does not return until it closes. The zero-delay
    // timer therefore fires inside the dialog's own event loop, inspects the open dialog, and then
    // accepts it. A QVERIFY failing in there only leaves the lambda, but the failure is still
    // recorded.
    void italianListUncut()
    {
        TestEnv env(false);
        Traduzioni traduzioni;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Listini")));
        QFile f(dir.filePath(QStringLiteral("prezzi.xlsx")));
        // 1500 bytes is the size that the file's row is expected to show as "1,5 kB".
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(1500, 'x')) == 1500);
        f.close();
        // Read before the dialog opens, in the same day/month/year format the date column is
        // expected to use.
        const QString attesa = QFileInfo(f).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"));

        QStringList visto;
        bool entroLoSchermo = false;
        QStringList tagliate;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            auto* vista = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(vista && vista->isVisible());
            QAbstractItemModel* m = vista->model();
            // The view fills in asynchronously, so the test retries until both entries, the folder
            // and the file, are listed.
            QTRY_COMPARE(m->rowCount(vista->rootIndex()), 2);
            // Row-major, four columns per row (name, size, type, date), which is the order of the
            // expected list below.
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 4; ++c)
                    visto << m->index(r, c, vista->rootIndex()).data().toString();
            QHeaderView* h = vista->header();
            // A caption counts as cut when its section is narrower than the caption's text width
            // in the header font plus 8 pixels.
            for (int i = 0; i < h->count(); ++i) {
                const QString testo = m->headerData(i, Qt::Horizontal).toString();
                if (h->sectionSize(i) < QFontMetrics(h->font()).horizontalAdvance(testo) + 8)
                    tagliate << testo;
            }
            // The dialog's whole frame must fit both the screen's available area and the 1024×768
            // rectangle at the origin.
            const QRect schermo = d->screen()->availableGeometry().intersected(QRect(0, 0, 1024, 768));
            entroLoSchermo =
                d->frameGeometry().width() <= schermo.width() && d->frameGeometry().height() <= schermo.height();
            // Typing the name and clicking Open closes the dialog, which lets chooseOpenFile
            // return with that file.
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("prezzi.xlsx"));
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
        WidgetInteraction interazione;
        const QString scelto = interazione.chooseOpenFile(QStringLiteral("Listino"), dir.path(), {});

        // The folder comes before the file, with an empty size and the type "Cartella". The file's
        // type is "File xlsx".
        QCOMPARE(visto, QStringList({QStringLiteral("Listini"), QString(), QStringLiteral("Cartella"),
                                     QFileInfo(dir.filePath(QStringLiteral("Listini")))
                                         .lastModified()
                                         .toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                     QStringLiteral("prezzi.xlsx"), QStringLiteral("1,5 kB"),
                                     QStringLiteral("File xlsx"), attesa}));
        QCOMPARE(tagliate, QStringList());
        QVERIFY(entroLoSchermo);
        QCOMPARE(scelto, QFileInfo(f).absoluteFilePath());
    }

    // The window a picker or a question was opened over is closed and deleted during the wait (a
    // wait runs events): the dialog goes with it, counts as cancelled, and nothing is freed twice.
    void windowDeletedUnderTheDialog()
    {
        TestEnv env(false);
        WidgetInteraction widget;
        // Each case is called through the Interaction base, not the WidgetInteraction type.
        Interaction& interazione = widget;
        for (int caso = 0; caso < 4; ++caso) {
            auto* finestra = new QWidget;
            finestra->show();
            finestra->activateWindow();
            // The window must be active so that the dialog opens over it as its parent.
            QVERIFY(QTest::qWaitForWindowActive(finestra));
            bool aperto = false;
            QTimer::singleShot(0, [&] {
                // The dialog may not be up on the first pass of the loop, so the test retries
                // until a modal widget exists.
                QTRY_VERIFY(QApplication::activeModalWidget());
                aperto = QApplication::activeModalWidget()->parentWidget() == finestra;
                // This deletes the parent while its dialog is still waiting. The call below must
                // still return the cancelled value.
                delete finestra;
            });
            if (caso == 0)
                QCOMPARE(interazione.chooseOpenFile(QStringLiteral("Listino"), {}, {}), QString());
            else if (caso == 1)
                QCOMPARE(interazione.chooseSaveFile(QStringLiteral("Esporta"), {}, {}), QString());
            else if (caso == 2)
                QCOMPARE(interazione.chooseFolder(QStringLiteral("Salva Dati"), {}), QString());
            else
                QCOMPARE(interazione.ask(QStringLiteral("Eliminare il PLU?"), Interaction::Yes | Interaction::No),
                         Interaction::NoButton);
            // Checked after the call returns, so a failure names which of the four cases went
            // wrong.
            QVERIFY2(aperto, qPrintable(QString::number(caso)));
            // No dialog may be left open once its parent has gone.
            QVERIFY(!QApplication::activeModalWidget());
        }
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
