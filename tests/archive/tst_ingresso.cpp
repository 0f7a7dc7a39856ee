// What the windows take from the user, through the real windows and Qt's own dialogs: typing into
// the file dialogs while their completion list is up, the names and actions a screen reader gets,
// input during the two kinds of wait, and the article window's keys.
#include "archive/ui/Magazzino.h"
#include "core/AppState.h"
#include "core/Contesto.h"
#include "core/Database.h"
#include "core/Wait.h"
#include "core/ui/FiltroInput.h"
#include "core/ui/WidgetInteraction.h"
#include "core/ui/frmPswd.h"
#include "core/ui/frmSetupCassa.h"
#include "core/ui/mdiPrincipale.h"
#include "editing/ui/AggiungiMateriale.h"
#include "import/ui/frmImporta.h"
#include "support/FinestraMagazzino.h"
#include "support/TestEnv.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

QAccessibleInterface* accessibile(QObject* o)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    if (!i)
        qWarning("no accessible interface");
    return i;
}

void azione(QObject* o, const QString& nome)
{
    if (QAccessibleInterface* i = accessibile(o); i && i->actionInterface())
        i->actionInterface()->doAction(nome);
}

// A caption as a screen reader reads it: the mnemonic's '&' dropped, "&&" an ampersand.
QString senzaMnemonico(QString s)
{
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    return s.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// Keys typed as the keyboard sends them: to the window, which hands them to its popup when one is up.
void digita(QWidget* finestra, const QString& testo)
{
    for (const QChar c : testo) {
        QTest::keyClick(finestra->windowHandle(), char(c.unicode()));
        QTest::qWait(60); // the completion list comes up between the keys
    }
}

void clicNellaFinestra(QWidget* w)
{
    QWidget* f = w->window();
    QTest::mouseClick(f->windowHandle(), Qt::LeftButton, {}, w->mapTo(f, w->rect().center()));
}

// The user in front of the program's dialogs: in every file dialog types a path its completion
// list completes, closes the list with Escape and the dialog with "Annulla", all through the
// window; answers the other boxes and the password.
class Utente
{
public:
    Utente()
    {
        m_t.setInterval(20);
        QObject::connect(&m_t, &QTimer::timeout, [this] { passo(); });
        m_t.start();
    }
    std::function<void(QWidget*)> altra; // any other modal window
    QStringList scritti;                 // what each file dialog's name box held after the typing
    int elenchi = 0;                     // completion lists seen
    int dialoghi = 0;

private:
    void passo()
    {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m_dentro)
            return;
        if (m != m_altra)
            m_altra = nullptr; // another window came over it: once back, it is acted on again
        if (auto* d = qobject_cast<QFileDialog*>(m); d && d != m_ultimo) {
            m_dentro = true; // the typing runs events: no second turn inside it
            m_ultimo = d;
            ++dialoghi;
            QPointer<QFileDialog> guardia(d);
            auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            nome->setFocus();
            digita(d, QStringLiteral("/tm"));
            m_dentro = false;
            if (!guardia)
                return;
            scritti << nome->text();
            if (QApplication::activePopupWidget()) {
                ++elenchi;
                QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
            }
            if (guardia && !QApplication::activePopupWidget())
                clicNellaFinestra(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
        } else if (auto* b = qobject_cast<QMessageBox*>(m)) {
            QAbstractButton* p =
                b->button(b->text().contains(QStringLiteral("esportare")) ? QMessageBox::Yes : QMessageBox::Ok);
            if (!p)
                p = b->button(QMessageBox::No);
            if (p)
                QTest::mouseClick(p, Qt::LeftButton);
        } else if (auto* p = qobject_cast<frmPswd*>(m)) {
            QTest::keyClicks(p->TxtCodice, QStringLiteral("BORDASK"));
            QTest::mouseClick(p->cmdOk, Qt::LeftButton);
        } else if (altra && !qobject_cast<QFileDialog*>(m) && m != m_altra) {
            // Outside this turn: what it opens runs its own loop, where this timer must go on.
            m_altra = m;
            QTimer::singleShot(0, m, [this, m] { altra(m); });
        }
    }
    QTimer m_t;
    QPointer<QFileDialog> m_ultimo;
    QPointer<QWidget> m_altra;
    bool m_dentro = false;
};

} // namespace

class TestIngresso : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "Salva Dati", "Importa da FileDati" ("Procedi"), "Stampa Esporta" and the settings' IN folder:
    // in each file dialog a path that completes types whole, Escape closes the list, "Annulla" the
    // dialog, and the window underneath answers again.
    void completamentoNeiDialoghiDiFile()
    {
        TestEnv env;
        WidgetInteraction ui;
        env.usaInterazione(ui);
        Magazzino& w = apriMagazzinoAttivato();
        Utente u;
        bool procedi = false;
        u.altra = [&procedi](QWidget* m) {
            if (auto* f = qobject_cast<frmImporta*>(m)) {
                QTest::mouseClick(procedi ? f->cmdChiudi : f->cmdProcedi, Qt::LeftButton);
                procedi = true;
            } else if (auto* s = qobject_cast<frmSetupCassa*>(m)) {
                QTest::mouseClick(s->Command1, Qt::LeftButton);
            }
        };
        QTest::mouseClick(w.cmdSalva, Qt::LeftButton);
        QTest::mouseClick(w.cmdImporta, Qt::LeftButton);
        QTest::mouseClick(w.cmdStampaMagazzino, Qt::LeftButton);
        frmSetupCassa* s = Forms::carica<frmSetupCassa>();
        QVERIFY(s);
        QTimer::singleShot(0, [s, &u] {
            u.altra = [](QWidget* m) {
                if (auto* s = qobject_cast<frmSetupCassa*>(m))
                    QTest::mouseClick(s->Command1, Qt::LeftButton);
            };
            QTest::mouseClick(s->cmdCartellaIN, Qt::LeftButton);
        });
        s->showModal();

        QCOMPARE(u.dialoghi, 4);
        QCOMPARE(u.scritti, QStringList(4, QStringLiteral("/tm")));
        QCOMPARE(u.elenchi, 4);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::activePopupWidget());
        w.Descrizione->clear();
        w.Descrizione->setFocus();
        digita(&w, QStringLiteral("pane"));
        QCOMPARE(w.Descrizione->text(), QStringLiteral("pane"));
    }

    // Every button of the article window, the editor, the settings and the import window is read
    // by its caption (or the name given to it), not by the frame it sits in.
    void nomiDeiPulsanti()
    {
        TestEnv env;
        Magazzino& w = apriMagazzinoAttivato();
        QStringList sbagliati;
        int letti = 0;
        const auto leggi = [&](QWidget* f) {
            for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
                const QString atteso = b->accessibleName().isEmpty() ? senzaMnemonico(b->text()) : b->accessibleName();
                if (atteso.isEmpty())
                    continue;
                ++letti;
                const QString letto = accessibile(b)->text(QAccessible::Name);
                if (letto != atteso)
                    sbagliati << QStringLiteral("%1/%2: \"%3\" read \"%4\"")
                                     .arg(f->objectName(), b->objectName(), atteso, letto);
            }
        };
        leggi(&w);
        // The editor, the import window and the settings, each read while up and then closed.
        QStringList viste;
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || viste.contains(m->objectName()))
                return;
            viste << m->objectName();
            leggi(m);
            if (auto* a = qobject_cast<AggiungiMateriale*>(m))
                QTest::mouseClick(a->cmdAnnulla, Qt::LeftButton);
            else if (auto* i = qobject_cast<frmImporta*>(m))
                QTest::mouseClick(i->cmdChiudi, Qt::LeftButton);
            else if (auto* s = qobject_cast<frmSetupCassa*>(m))
                QTest::mouseClick(s->Command1, Qt::LeftButton);
        });
        t.start();
        QTest::mouseClick(w.Aggiungi, Qt::LeftButton);
        QTest::mouseClick(w.cmdImporta, Qt::LeftButton);
        if (frmSetupCassa* s = Forms::carica<frmSetupCassa>())
            s->showModal();
        QCOMPARE(viste.size(), 3);
        QVERIFY(letti > 60);
        QVERIFY2(sbagliati.isEmpty(), qPrintable(sbagliati.join(QLatin1Char('\n'))));
        // Qt's roles and states stay.
        QCOMPARE(accessibile(w.ckModificati)->role(), QAccessible::CheckBox);
        QCOMPARE(accessibile(w.ckModificati)->state().checked, w.ckModificati->isChecked());
        QCOMPARE(accessibile(w.CmdCerca)->role(), QAccessible::Button);
    }

    // Every change a screen reader can ask (press, toggle, ShowMenu, text set, inserted or replaced,
    // a value, a row selected) does nothing on a window a modal window blocks and during a held
    // wait, and works on the same window once nothing holds it.
    void azioniAccessibiliTrattenute()
    {
        TestEnv env(false);
        QWidget f;
        auto* pulsante = new QPushButton(QStringLiteral("&Premi"), &f);
        auto* casella = new QCheckBox(QStringLiteral("Spunta"), &f);
        auto* strumento = new QToolButton(&f);
        strumento->setText(QStringLiteral("Strumento"));
        auto* combo = new QComboBox(&f);
        combo->addItems({QStringLiteral("uno"), QStringLiteral("due")});
        auto* campo = new QLineEdit(QStringLiteral("abc"), &f);
        auto* numero = new QSpinBox(&f);
        auto* lista = new ListaReport(&f);
        lista->lista()->setIntestazioni({QStringLiteral("Cod")});
        for (const char* cod : {"1", "2"}) {
            RigaLista r(1);
            r.testo[0] = QString::fromLatin1(cod);
            lista->lista()->aggiungi(r);
        }
        auto* l = new QVBoxLayout(&f);
        for (QWidget* c : std::initializer_list<QWidget*>{pulsante, casella, strumento, combo, campo, numero, lista})
            l->addWidget(c);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        int premuto = 0, strumentato = 0;
        QObject::connect(pulsante, &QPushButton::clicked, [&premuto] { ++premuto; });
        QObject::connect(strumento, &QToolButton::clicked, [&strumentato] { ++strumentato; });

        const auto tutte = [&] {
            azione(pulsante, QAccessibleActionInterface::pressAction());
            azione(casella, QAccessibleActionInterface::toggleAction());
            azione(strumento, QAccessibleActionInterface::pressAction());
            azione(combo, QAccessibleActionInterface::showMenuAction());
            accessibile(campo)->setText(QAccessible::Value, QStringLiteral("nuovo"));
            accessibile(campo)->editableTextInterface()->insertText(0, QStringLiteral("X"));
            accessibile(campo)->editableTextInterface()->replaceText(0, 1, QStringLiteral("Y"));
            accessibile(numero)->valueInterface()->setCurrentValue(7);
            accessibile(lista)->tableInterface()->selectRow(1);
        };
        const auto nulla = [&](const char* dove) {
            QTest::qWait(250); // the animated press has run
            QVERIFY2(premuto == 0 && strumentato == 0, dove);
            QVERIFY2(!casella->isChecked(), dove);
            QVERIFY2(!combo->view()->isVisible(), dove);
            QVERIFY2(campo->text() == QStringLiteral("abc"), dove);
            QVERIFY2(numero->value() == 0, dove);
            QVERIFY2(lista->selectedRow() == -1, dove);
            QVERIFY2(!pulsante->isDown(), dove);
        };

        // Blocked by a modal window.
        QDialog modale;
        modale.setModal(true);
        modale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modale));
        QTRY_VERIFY(FiltroBloccata(&f));
        tutte();
        nulla("blocked");
        modale.hide();
        QTRY_VERIFY(!FiltroBloccata(&f));

        // During a held wait.
        QTimer::singleShot(10, tutte);
        Attesa(200 / app().wait.scale, InputUtente::Trattenuto);
        nulla("held wait");

        // Nothing holds the window: the same actions do their work.
        tutte();
        QTRY_COMPARE(premuto, 1);
        QCOMPARE(strumentato, 1);
        QVERIFY(casella->isChecked());
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();
        QCOMPARE(campo->text(), QStringLiteral("Ynuovo"));
        QCOMPARE(numero->value(), 7);
        QCOMPARE(lista->selectedRow(), 1);
    }

    // A message box a live control opens during a wait for live controls (a reception's stop
    // question) takes its answer, clicked as the user would.
    void domandaDuranteUnAttesa()
    {
        TestEnv env(false);
        WidgetInteraction ui;
        env.usaInterazione(ui);
        QWidget f;
        auto* ferma = new QPushButton(QStringLiteral("Leggi"), &f);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        int risposte = 0;
        QObject::connect(ferma, &QPushButton::clicked, [&] {
            if (Contesto::interazione().yesNo(QStringLiteral("Vuoi interrompere la ricezione dei dati?")))
                ++risposte;
        });
        int tentativi = 0;
        QTimer risponde;
        risponde.setInterval(20);
        QObject::connect(&risponde, &QTimer::timeout, [&tentativi] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!b)
                return;
            if (++tentativi > 50) // not taken: let the test go on and fail
                b->done(QMessageBox::No);
            else
                QTest::mouseClick(b->button(QMessageBox::Yes), Qt::LeftButton);
        });
        risponde.start();
        const ControlliVivi vivi{ferma};
        QTimer::singleShot(20, ferma, [ferma] { QTest::mouseClick(ferma, Qt::LeftButton); });
        AttendiFinche([&risposte, &tentativi] { return risposte > 0 || tentativi > 50; }, 3000 / app().wait.scale,
                      InputUtente::SoloControlliVivi);
        QCOMPARE(risposte, 1);
        QVERIFY(tentativi <= 2);
    }

    // A modal window whose button starts an operation: a second click on it during the operation's
    // held wait does not start it again.
    void secondoClicNellaFinestraModale()
    {
        TestEnv env(false);
        QDialog d;
        auto* procedi = new QPushButton(QStringLiteral("Procedi"), &d);
        int avviate = 0;
        QObject::connect(procedi, &QPushButton::clicked, [&] {
            if (++avviate == 1) // the second click comes once, while the first one's wait runs
                QTimer::singleShot(30, procedi, [procedi] { QTest::mouseClick(procedi, Qt::LeftButton); });
            Attesa(150 / app().wait.scale, InputUtente::Trattenuto);
            d.accept();
        });
        QTimer::singleShot(50, procedi, [procedi] { QTest::mouseClick(procedi, Qt::LeftButton); });
        d.exec();
        QTest::qWait(100);
        QCOMPARE(avviate, 1);
    }

    // Alt+letter pressed during a wait of either kind does nothing, then or once the wait has ended
    // (the shortcut's animated click would land after it); outside a wait it clicks.
    void altLetteraDuranteUnAttesa()
    {
        TestEnv env(false);
        QWidget f;
        auto* prova = new QPushButton(QStringLiteral("&Prova"), &f);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        int clic = 0;
        QObject::connect(prova, &QPushButton::clicked, [&clic] { ++clic; });
        for (InputUtente tipo : {InputUtente::Trattenuto, InputUtente::SoloControlliVivi}) {
            QTimer::singleShot(10, &f, [&f] { QTest::keyClick(&f, Qt::Key_P, Qt::AltModifier); });
            Attesa(40 / app().wait.scale, tipo);
            QTest::qWait(300);
            QCOMPARE(clic, 0);
        }
        QTest::keyClick(&f, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(clic, 1);
    }

    // A screen reader's press on a ticked check box just before a held wait: its animated click
    // lands during the wait and changes nothing.
    void pressioneAccessibilePrimaDiUnAttesa()
    {
        TestEnv env(false);
        QWidget f;
        auto* casella = new QCheckBox(QStringLiteral("Invio PLU Modificati"), &f);
        casella->setChecked(true);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        int cambi = 0;
        QObject::connect(casella, &QCheckBox::toggled, [&cambi] { ++cambi; });
        azione(casella, QAccessibleActionInterface::pressAction());
        Attesa(300 / app().wait.scale, InputUtente::Trattenuto);
        QTest::qWait(100);
        QVERIFY(casella->isChecked());
        QVERIFY(!casella->isDown());
        QCOMPARE(cambi, 0);
    }

    // Enter in "Testo" searches; Tab leaves the article list for the next control.
    void tastiDellaFinestraArticoli()
    {
        TestEnv env;
        for (const char* d : {"PANE COMUNE", "LATTE INTERO", "PANE INTEGRALE"})
            QVERIFY(Db::exec(QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione) VALUES "
                                            "((SELECT COUNT(*) + 1 FROM Magazzino), ?)"),
                             {QString::fromLatin1(d)}));
        Magazzino& w = apriMagazzinoAttivato();
        QTRY_COMPARE(w.ListMagazzino->count(), 3);
        w.Genere->setCurrentIndex(-1); // any department and supplier
        w.Fornitore->setCurrentIndex(-1);
        w.Descrizione->setFocus();
        digita(&w, QStringLiteral("PANE"));
        QTest::keyClick(w.windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(w.ListMagazzino->count() != 3);
        const int trovati = w.ListMagazzino->count();
        QTest::mouseClick(w.Command7, Qt::LeftButton); // "Tutti"
        QTRY_COMPARE(w.ListMagazzino->count(), 3);
        w.Descrizione->setText(QStringLiteral("PANE"));
        QTest::mouseClick(w.CmdCerca, Qt::LeftButton);
        QTRY_COMPARE(w.ListMagazzino->count(), trovati);

        QTest::mouseClick(w.Command7, Qt::LeftButton);
        QTRY_COMPARE(w.ListMagazzino->count(), 3);
        w.ListMagazzino->setFocus();
        w.ListMagazzino->selectRow(0);
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w.ListMagazzino);
        QCOMPARE(w.ListMagazzino->selectedRow(), 0);
    }

private:
    static bool FiltroBloccata(QWidget* f) { return FiltroInput::inputEscluso(f); }
};

QTEST_MAIN(TestIngresso)
#include "tst_ingresso.moc"
