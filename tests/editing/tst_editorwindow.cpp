// The article editor driven with QTest: opened new, from a code and from a scan; confirm, cancel
// and failures; field rules; the extra barcodes panel; the on-screen keyboard.
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/ui/frmTastiera.h"
#include "editing/ui/AggiungiMateriale.h"
#include "editing/ui/ScannedLookup.h"
#include "support/ChiusaDurante.h"
#include "support/LimiteFile.h"
#include "support/Pannelli.h"
#include "support/Riga.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Runs `f` on window T once it is shown modally (its load waits, so a plain zero timer would
// fire too early); a safety timer closes a window that a failed check left open. The watch is
// returned so a test where the window must not open can stop it.
template <class T> QPointer<QTimer> quandoModale(std::function<void(T&)> f)
{
    // The watch timer is parented to the application, so a watch whose window never appears is
    // still released when the application ends.
    auto* poll = new QTimer(qApp);
    // Polls every 5 ms until the window is visible and application-modal.
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, f] {
        T* w = Forms::instance<T>();
        if (!w || !w->isVisible() || w->windowModality() != Qt::ApplicationModal)
            return;
        // Stops polling so f runs exactly once. deleteLater is used because this code runs inside
        // the timer's own timeout slot.
        poll->stop();
        poll->deleteLater();
        // The 8-second safety timer is a child of the window, so it is dropped if the window is
        // destroyed first. If the window stays open, the timer unloads it so the modal call can
        // return.
        QTimer::singleShot(8000, w, [w] { w->unload(); });
        w->activateWindow();
        // Key clicks reach only the active window. A failure here only warns, so f still runs and
        // its own checks report what went wrong.
        if (!QTest::qWaitForWindowActive(w))
            qWarning("window not active");
        f(*w);
    });
    poll->start();
    // The returned guarded pointer becomes null once the watch is deleted.
    return poll;
}

// The watch for the article editor, the window that every test in this file drives.
QPointer<QTimer> nelModale(std::function<void(AggiungiMateriale&)> f)
{
    return quandoModale<AggiungiMateriale>(std::move(f));
}

// The article window's side, as the editor calls it.
struct Registro : ArchivioProva
{
    // Hands the object over as the ArchivioCallbacks that the editor's entry points take. The
    // counters read after each test, such as ricariche and spunte, stay on this object.
    ArchivioCallbacks& cb() { return *this; }
};

// Gives department 3 a VAT of 22 and stores article 5 with department code '3', VAT 0 (CodPV),
// purchase price 0.1 and Modificato 0. This row is the known starting point that most tests
// compare against.
void articolo5()
{
    QVERIFY(Db::exec("UPDATE Reparti SET Iva = 22 WHERE Cod = 3"));
    QVERIFY(
        Db::exec("INSERT INTO Magazzino (CodMateriale, Descrizione, \"Quantità\", Costo, UnitaMisura, Minimo, Genere, "
                 "Fornitore, Taglia, Colore, TipoMateriale, BarCode, Costo2, CodProdottoFornitore, CodPV, "
                 "Modificato, TipoVariazione) VALUES (5, 'OLIO EVO', 2.5, 1234.567, 'Lt', 0, '3', 'ROSSI', 'M', "
                 "'Blu', '500', '8001234567890', 0.1, 'F-9', 0, 0, 'N')"));
}

// Reads the 13 selected columns of article 5 in a fixed order, or returns an empty list if the row
// is missing. Comparing to a snapshot taken before therefore also catches a deleted row.
QVariantList riga5()
{
    QSqlQuery q = Db::query("SELECT Descrizione, \"Quantità\", Costo, UnitaMisura, Genere, Fornitore, Taglia, Colore, "
                            "TipoMateriale, BarCode, Costo2, CodProdottoFornitore, CodPV FROM Magazzino WHERE "
                            "CodMateriale = 5");
    QVariantList out;
    if (q.next())
        for (int i = 0; i < 13; ++i)
            out << q.value(i);
    return out;
}

} // namespace

class TestEditorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newArticle()
    {
        TestEnv env;
        // Gives department 3 a VAT of 10; the doubled quote stores a description that contains an
        // apostrophe.
        QVERIFY(Db::exec("UPDATE Reparti SET Iva = 10, Descrizione = 'L''ORTO' WHERE Cod = 3"));
        Registro reg;
        bool ran = false;
        nelModale([&](AggiungiMateriale& ed) {
            ran = true;
            QVERIFY(!ed.isModifica());
            QVERIFY(!ed.cmdAggiungi->isEnabled());
            QCOMPARE(ed.txtUm->currentText(), QString("Pz"));
            QCOMPARE(ed.TxtQTA->text(), QString("0"));
            QCOMPARE(ed.txtUm->itemText(0), QString());
            ed.TxtDesc->setFocus();
            // The description is typed with blanks at both ends and a slash inside.
            QTest::keyClicks(ed.TxtDesc, " Pasta/fresca ");
            ed.LbLBarCode->setFocus(); // leaving the description cleans it
            QCOMPARE(ed.TxtDesc->text(), QString("Pasta fresca"));
            QTest::keyClicks(ed.LbLBarCode, "8000000000017");
            ed.CboGenere->setCurrentIndex(2); // 3#L'ORTO: its VAT fills the empty box
            QCOMPARE(ed.txtIVA->text(), QString("10"));
            ed.CboFornitore->setEditText("bianchi");
            ed.txtAcquisto->setFocus();
            QTest::keyClicks(ed.txtAcquisto, "5");
            // A purchase price of 5 plus 10% VAT shows as 5,50, with a comma as the decimal sign.
            QCOMPARE(ed.txtAcquistoConIVA->text(), QString("5,50"));
            QTest::keyClicks(ed.txtPrezzoPubblico, "11");
            // Selling at 11 something bought at 5 gives a markup of (11 − 5) / 5 = 100%.
            QCOMPARE(ed.txtRicaricoCalcolato->text(), QString("100"));
            // Accept copies the public price into the sale price box.
            QTest::mouseClick(ed.cmdAccetta, Qt::LeftButton);
            QCOMPARE(ed.TxtCosto->text(), QString("11"));
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
        });
        // Aggiungi_Click returns only after the modal editor closes, so the checks below see the
        // saved state.
        Aggiungi_Click(reg.cb());
        QVERIFY(ran);
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
        QSqlQuery q =
            Db::query("SELECT CodMateriale, Descrizione, Costo, Costo2, CodPV, Fornitore, Genere, Modificato, "
                      "TipoVariazione, \"Quantità\" FROM Magazzino");
        QVERIFY(q.next());
        // In an empty table the new article gets code 1.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QString("Pasta fresca"));
        QCOMPARE(q.value(2).toDouble(), 11.0);
        QCOMPARE(q.value(3).toDouble(), 5.0);
        QCOMPARE(q.value(4).toDouble(), 10.0);
        // The supplier typed in lower case is stored in upper case.
        QCOMPARE(q.value(5).toString(), QString("BIANCHI"));
        // The department is stored as its description, apostrophe included.
        QCOMPARE(q.value(6).toString(), QString("L'ORTO"));
        QCOMPARE(q.value(7).toInt(), 1);
        QCOMPARE(q.value(8).toString(), QString("F"));
        QCOMPARE(q.value(9).toDouble(), 0.0);
        // After the save the article window was reloaded twice, first by description and then by
        // code, and ticked once.
        QCOMPARE(reg.ricariche, QStringList({"descrizione", "codice"}));
        QCOMPARE(reg.spunte, 1);
        QVERIFY(app().saltaAggiornamento);
    }

    // The editor's first opening writes the missing units back to Setup.ini. On a full disk (a
    // file-size limit below the file's size) that write fails: Setup.ini stays whole, byte for
    // byte, nothing is left beside it, and the units are offered all the same.
    void fullDiskKeepsSetupWhole()
    {
        TestEnv env;
        // A setup file with CRLF line ends and no UnitaMisura section, so opening the editor must
        // write one.
        const QByteArray setup = "[RegCassa]\r\nPortaCOM=3\r\nPiruNEX=Falso\r\n[Cartelle]\r\nOUT=/srv/out\r\n"
                                 "[IVA TARVENIT]\r\n4=1\r\n10=2\r\n22=3\r\n0=4\r\n[STdiSISTEMA]\r\n"
                                 "Predefinita=A4\r\nxFrontalini=Etichette\r\n";
        writeRaw(env.setup(), setup);
        Registro reg;
        QStringList unita;
        nelModale([&](AggiungiMateriale& ed) {
            for (int i = 0; i < ed.txtUm->count(); ++i)
                unita << ed.txtUm->itemText(i);
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        {
            // Caps any file at half the setup's size, so rewriting it fails. The cap ends with
            // this block, before the second opening.
            LimiteFile limite(setup.size() / 2);
            QVERIFY(limite.ok());
            Aggiungi_Click(reg.cb());
        }
        QCOMPARE(readAll(env.setup()), setup);
        // Hidden and system files are listed too, so a leftover temporary or backup copy of
        // Setup.ini would show up here.
        QCOMPARE(QDir(env.home()).entryList({"*Setup.ini*"}, QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"Setup.ini"});
        // The list, with its empty first entry, is offered even though the write failed.
        QCOMPARE(unita, QStringList({"", "Bot", "Pz", "Kg", "gr", "Lt", "Fogli", "Spicchi"}));
        // With room again, the next opening writes them after what was there.
        nelModale([](AggiungiMateriale& ed) { QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton); });
        Aggiungi_Click(reg.cb());
        // The new section follows the original bytes, which stay unchanged in front.
        QVERIFY(readAll(env.setup()).startsWith(setup));
        // Without the empty entry, "Spicchi" is the seventh unit, so it lands under Unita7.
        QCOMPARE(LeggiINI(env.setup(), "UnitaMisura", "Unita7", "?"), QString("Spicchi"));
    }

    void emptyFieldAndCancel()
    {
        TestEnv env;
        Registro reg;
        QStringList seen;
        nelModale([&](AggiungiMateriale& ed) {
            ed.TxtDesc->setText("X");
            // An empty quantity is enough to make the confirm refuse the save.
            ed.TxtQTA->clear();
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            seen = env.messages();
            QVERIFY(ed.isVisible());
            // The refusal leaves the editor open with focus on the empty quantity box.
            QCOMPARE(QApplication::focusWidget(), ed.TxtQTA);
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        Aggiungi_Click(reg.cb());
        QCOMPARE(seen, QStringList{"Prego verificare tutti i dati e riprovare"});
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Magazzino").toInt(), 0);
        // The flag is set even though the editor was cancelled, while the article window was never
        // ticked.
        QVERIFY(app().saltaAggiornamento);
        QCOMPARE(reg.spunte, 0);
    }

    // From the list (by its code) or from a scan, the editor shows the stored row and an unchanged
    // confirm writes the same values back, a unit spelt otherwise than the list's too.
    void openingsKeepTheStoredRow_data()
    {
        QTest::addColumn<bool>("daScansione");
        QTest::newRow("from the list") << false;
        QTest::newRow("from a scan") << true;
    }
    void openingsKeepTheStoredRow()
    {
        QFETCH(bool, daScansione);
        TestEnv env;
        // With this setting, the department stays a code on save, so the stored '3' is written
        // back unchanged.
        QVERIFY(ScriviINI(env.setup(), "Config", "SalvaRepartoComeCODICE", "Vero"));
        articolo5();
        // Upper case 'LT' differs from the list's "Lt"; it must still come back exactly as stored.
        QVERIFY(Db::exec("UPDATE Magazzino SET UnitaMisura = 'LT'"));
        const QVariantList before = riga5();
        Registro reg;
        bool ran = false;
        nelModale([&](AggiungiMateriale& ed) {
            ran = true;
            QVERIFY(ed.isModifica());
            QCOMPARE(ed.AppCodeModifica->text(), QString("5"));
            QCOMPARE(ed.TxtDesc->text(), QString("OLIO EVO"));
            QCOMPARE(ed.TxtQTA->text(), QString("2,5"));
            QCOMPARE(ed.TxtCosto->text(), QString("1234,567"));
            // The stored 0.1 is shown with two decimals, and the comma is the decimal sign.
            QCOMPARE(ed.txtAcquisto->text(), QString("0,10"));
            QCOMPARE(ed.txtIVA->text(), QString("0")); // the department's 22 does not replace it
            QCOMPARE(ed.txtAcquistoConIVA->text(), QString("0,10"));
            QCOMPARE(ed.CboGenere->currentText(), QString("3#Reparto3")); // a stored code finds its department
            QCOMPARE(ed.CboFornitore->currentText(), QString("ROSSI"));
            QCOMPARE(ed.txtUm->currentText(), QString("LT"));
            QCOMPARE(ed.cbTaglie->currentText(), QString("M"));
            QCOMPARE(ed.cbColore->currentText(), QString("Blu"));
            QCOMPARE(ed.txtPesoConf->text(), QString("500"));
            QCOMPARE(ed.LbLBarCode->text(), QString("8001234567890"));
            QVERIFY(ed.CmdConferma->isEnabled());
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
        });
        if (daScansione) {
            // The scan box sits in a shown window.
            QWidget host;
            QLineEdit box(&host);
            host.show();
            box.setText("8001234567890");
            // Key code 13 (Enter) in the scan box looks up the barcode and opens the editor on the
            // article. The call returns the key code and clears the box.
            QCOMPARE(txtRicBarCode_KeyPress(&box, 13, reg.cb()), 13);
            QCOMPARE(box.text(), QString());
        } else {
            // Opening from the list first asks whether to delete the article; answering No opens
            // the editor.
            env.answer({QMessageBox::No});
            Modifica_Click("5", reg.cb());
            QCOMPARE(env.messages().first(), QString("Eliminare il PLU?"));
        }
        QVERIFY(ran);
        QCOMPARE(riga5(), before);
        // An unchanged confirm still marks the article as modified.
        QCOMPARE(valoreDb("SELECT Modificato FROM Magazzino").toInt(), 1);
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Magazzino").toInt(), 1);
    }

    // A value pasted past the key filter is refused by the save, with the reason; the registers'
    // limits hold exactly: a value at its limit is saved, one just past it is refused.
    void pastedValuesAreChecked_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("messaggio"); // empty: saved
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<double>("salvato");
        const QString prezzo = "Formato 'Prezzo di Vendita' non valido";
        const QString alto = "'%1' troppo alto: il massimo accettato dalle casse è 999.999,99";
        const QString qta = "'Q.tà Iniziale' troppo alta: al massimo 99.999.999,00";
        // Each call adds a named row with these five columns. An empty message means the value is
        // saved, and colonna with salvato then give the stored result.
        const Riga<QString, QString, QString, QString, double> riga;
        riga("negative price", "TxtCosto", "-1,50", prezzo, {}, 0);
        riga("exponent", "TxtCosto", "1e15", prezzo, {}, 0);
        riga("negative purchase", "txtAcquisto", "-2", "Formato 'Prezzo di Acquisto senza IVA' non valido", {}, 0);
        riga("VAT with letters", "txtIVA", "22a", "Formato 'IVA' non valido", {}, 0);
        // 999999,99 is the largest accepted price.
        riga("price at the registers' limit", "TxtCosto", "999999,99", {}, "Costo", 999999.99);
        riga("price past the registers' limit", "TxtCosto", "1000000", alto.arg("Prezzo di Vendita"), {}, 0);
        // Dots used as thousands separators are accepted and give the same limit.
        riga("purchase at the registers' limit", "txtAcquisto", "999.999,99", {}, "Costo2", 999999.99);
        // 999999,991 exceeds the limit by 0.001 and is refused.
        riga("purchase past the registers' limit", "txtAcquisto", "999999,991",
             alto.arg("Prezzo di Acquisto senza IVA"), {}, 0);
        riga("VAT 100", "txtIVA", "100", {}, "CodPV", 100);
        riga("VAT past 100", "txtIVA", "100,01", "'IVA' non valida: al massimo 100", {}, 0);
        // The stock limits are ±99999999; one more in either direction is refused by the last two
        // rows.
        riga("stock at its limit", "TxtQTA", "99999999", {}, "\"Quantità\"", 99999999);
        riga("stock at its negative limit", "TxtQTA", "-99999999", {}, "\"Quantità\"", -99999999);
        riga("stock past its limit", "TxtQTA", "100000000", qta, {}, 0);
        riga("stock past its negative limit", "TxtQTA", "-100000000", qta, {}, 0);
    }
    void pastedValuesAreChecked()
    {
        QFETCH(QString, box);
        QFETCH(QString, valore);
        QFETCH(QString, messaggio);
        QFETCH(QString, colonna);
        QFETCH(double, salvato);
        TestEnv env;
        QVERIFY(ScriviINI(env.setup(), "Config", "SalvaRepartoComeCODICE", "Vero"));
        articolo5();
        const QVariantList before = riga5();
        Registro reg;
        QStringList seen;
        bool open = false;
        QWidget* focus = nullptr;
        QLineEdit* e = nullptr;
        nelModale([&](AggiungiMateriale& ed) {
            // The box is found by its object name, taken from the row.
            e = ed.findChild<QLineEdit*>(box);
            QVERIFY(e);
            e->selectAll();
            e->insert(valore); // what a paste does: no key goes through the filter
            QCOMPARE(e->text(), valore);
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            seen = env.messages();
            open = ed.isVisible();
            focus = QApplication::focusWidget();
            if (open)
                QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        env.answer({QMessageBox::No});
        Modifica_Click("5", reg.cb());
        if (messaggio.isEmpty()) {
            QCOMPARE(seen, QStringList{"Eliminare il PLU?"});
            QVERIFY(!open);
            // For a saved value, the named column of article 5 must now hold the expected number.
            QCOMPARE(valoreDb(QString("SELECT %1 FROM Magazzino WHERE CodMateriale = 5").arg(colonna)).toDouble(),
                     salvato);
            return;
        }
        // The delete question comes first, then the reason for the refusal, then the general
        // request to check the data.
        QCOMPARE(seen, (QStringList{"Eliminare il PLU?", messaggio, "Prego verificare tutti i dati e riprovare"}));
        QVERIFY(open);
        QCOMPARE(focus, e); // the box that holds the refused value
        QCOMPARE(riga5(), before);
    }

    // An empty VAT box is told at each change of the purchase price.
    void missingVatIsTold()
    {
        TestEnv env;
        QStringList seen;
        nelModale([&](AggiungiMateriale& ed) {
            QCOMPARE(ed.txtIVA->text(), QString());
            ed.txtAcquisto->setFocus();
            // Two keystrokes make two changes of the purchase price, so the message is expected
            // twice.
            QTest::keyClicks(ed.txtAcquisto, "50");
            QTRY_COMPARE(env.messages().size(), 2); // told once the change is through
            seen = env.messages();
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        Registro reg;
        Aggiungi_Click(reg.cb());
        QCOMPARE(seen, QStringList(2, "IMPOSTARE ALIQUOTA IVA - Verificare"));
    }

    // The editor closed and deleted while one of its messages waits: what the message interrupted
    // stops there (the prices, a check, the save), nothing is saved and no one is called back.
    void closedDuringAMessage_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("missing VAT") << "iva";
        QTest::newRow("refused value") << "valore";
        QTest::newRow("supplier code question") << "fornitore";
    }
    void closedDuringAMessage()
    {
        QFETCH(QString, caso);
        TestEnv env;
        // These settings keep the department stored as a code and turn on the supplier-code
        // question for the third row.
        QVERIFY(ScriviINI(env.setup(), "Config", "SalvaRepartoComeCODICE", "Vero"));
        QVERIFY(ScriviINI(env.setup(), "Config", "VerificaCodiceFornitore", "Vero"));
        articolo5();
        const QVariantList before = riga5();
        Registro reg;
        QPointer<AggiungiMateriale> editor;
        nelModale([&](AggiungiMateriale& ed) {
            editor = &ed;
            // Clears the delete question asked before opening, so the final count covers only the
            // interrupted message.
            env.clearMessages();
            chiudeAlMessaggio(env.interazione(), &ed);
            if (caso == "iva") {
                ed.txtIVA->clear();
                ed.txtAcquisto->setFocus();
                // One keystroke in the purchase price with the VAT box empty raises the
                // missing-VAT message, which closes the editor.
                QTest::keyClick(ed.txtAcquisto, '7');
                QTRY_VERIFY(!editor);
                return;
            }
            if (caso == "valore")
                ed.TxtCosto->setText("-1,50");
            else
                ed.txtCodArtFornitore->clear();
            // The queued Yes answers the supplier-code question if it is reached.
            env.answer({QMessageBox::Yes});
            ed.CmdConferma->click();
            QVERIFY(!editor);
        });
        env.answer({QMessageBox::No});
        Modifica_Click("5", reg.cb());
        QVERIFY(!editor);
        // Only the message that closed the editor was recorded after the clear; nothing that came
        // after it ran.
        QCOMPARE(env.messages().size(), 1);
        QCOMPARE(riga5(), before);
        // No reload and no tick were sent to the article window.
        QVERIFY(reg.ricariche.isEmpty() && reg.spunte == 0);
    }

    // The article window closed while the editor asks about the supplier's code, or while the
    // deletion is confirmed: what the user confirmed is done, and the closed window is not called.
    void articleWindowClosedDuringAQuestion()
    {
        TestEnv env;
        QVERIFY(ScriviINI(env.setup(), "Config", "SalvaRepartoComeCODICE", "Vero"));
        QVERIFY(ScriviINI(env.setup(), "Config", "VerificaCodiceFornitore", "Vero"));
        articolo5();
        // Created on the heap, so that the message hook can delete it while the editor is still
        // running.
        auto* reg = new Registro;
        // The installed hook deletes the article window as soon as a message whose text starts
        // with the given question is shown.
        const auto chiudiAlla = [&](const QString& domanda) {
            env.interazione().onShown = [&reg, domanda](const QString& t) {
                if (t.startsWith(domanda)) {
                    delete reg;
                    reg = nullptr;
                }
            };
        };
        nelModale([&](AggiungiMateriale& ed) {
            ed.txtCodArtFornitore->clear();
            chiudiAlla("Codice Articolo del fornitore");
            env.answer({QMessageBox::Yes});
            ed.CmdConferma->click();
        });
        env.answer({QMessageBox::No});
        // reg->cb() is taken before the editor opens, so the callbacks object exists when the call
        // starts.
        Modifica_Click("5", reg->cb());
        // Null shows that the hook ran and deleted the article window during the question.
        QVERIFY(!reg);
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
        // The confirmed Yes still saved the article, with an empty supplier code.
        QCOMPARE(valoreDb("SELECT CodProdottoFornitore FROM Magazzino WHERE CodMateriale = 5").toString(), QString());

        reg = new Registro;
        chiudiAlla("Sicuro di procedere");
        // The first Yes answers the delete question and the second answers the confirmation that
        // starts with "Sicuro di procedere".
        env.answer({QMessageBox::Yes, QMessageBox::Yes});
        Modifica_Click("5", reg->cb());
        QVERIFY(!reg);
        // The confirmed deletion was carried out although the article window was gone.
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Magazzino").toInt(), 0);
    }

    // The question, when the setting asks for it, and the Yes that saves without the code.
    void supplierCodeQuestion_data()
    {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("chiede");
        // Only the exact value "Vero" turns the question on; "Si" does not.
        QTest::newRow("Vero") << "Vero" << true;
        QTest::newRow("Si") << "Si" << false;
    }
    void supplierCodeQuestion()
    {
        QFETCH(QString, valore);
        QFETCH(bool, chiede);
        TestEnv env;
        QVERIFY(ScriviINI(env.setup(), "Config", "SalvaRepartoComeCODICE", "Vero"));
        QVERIFY(ScriviINI(env.setup(), "Config", "VerificaCodiceFornitore", valore));
        articolo5();
        Registro reg;
        QStringList seen;
        nelModale([&](AggiungiMateriale& ed) {
            ed.txtCodArtFornitore->clear();
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            seen = env.messages();
        });
        // No to the delete question opens the editor; the Yes is for the supplier-code question
        // when it is asked.
        env.answer({QMessageBox::No, QMessageBox::Yes});
        Modifica_Click("5", reg.cb());
        const QString domanda = "Codice Articolo del fornitore non inserito - Proseguire cmq?";
        QCOMPARE(seen.contains(domanda), chiede);
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
        QCOMPARE(valoreDb("SELECT CodProdottoFornitore FROM Magazzino WHERE CodMateriale = 5").toString(), QString());
    }

    void lookupMisses()
    {
        TestEnv env;
        articolo5();
        // An article marked deleted is not found by its barcode.
        QVERIFY(Db::exec("UPDATE Magazzino SET Eliminato = 1"));
        Registro reg;
        IntercettaBarCode("8001234567890", reg.cb());
        QCOMPARE(env.messages(), QStringList{"ATTENZIONE! Prodotto Non Registrato o Lettura Imperfetta!"});
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
    }

    // A list or the article that cannot be read is told, and the editor does not open on it: it
    // would offer no department or supplier as if there were none, or call the article missing.
    void failedReadsAreTold_data()
    {
        QTest::addColumn<QStringList>("rottura");
        QTest::addColumn<QString>("apertura"); // "nuovo", "modifica" (article 5) or "scansione" (its barcode)
        QTest::addColumn<QString>("messaggio");
        const QString plu = "ATTENZIONE! Lettura del PLU non riuscita";
        QTest::newRow("departments") << QStringList{"ALTER TABLE Reparti RENAME TO Altrove"} << "nuovo"
                                     << "ATTENZIONE! Lettura dei reparti non riuscita";
        QTest::newRow("suppliers") << QStringList{"ALTER TABLE Magazzino RENAME TO Altrove"} << "nuovo"
                                   << "ATTENZIONE! Lettura dei fornitori non riuscita";
        QTest::newRow("the scanned barcode")
            << QStringList{"ALTER TABLE Magazzino RENAME TO Altrove"} << "scansione" << plu;
        // The suppliers are still there; the article's row is not.
        QTest::newRow("the article") << QStringList{"ALTER TABLE Magazzino RENAME TO Altrove",
                                                    "CREATE VIEW Magazzino AS SELECT Fornitore FROM Altrove"}
                                     << "modifica" << plu;
    }
    void failedReadsAreTold()
    {
        QFETCH(QStringList, rottura);
        QFETCH(QString, apertura);
        QFETCH(QString, messaggio);
        TestEnv env;
        articolo5();
        for (const QString& sql : rottura)
            QVERIFY(Db::exec(sql));
        bool aperto = false;
        // The watch is kept so it can be deleted below when the editor never opens; otherwise it
        // would go on polling.
        const QPointer<QTimer> attesa = nelModale([&](AggiungiMateriale& ed) {
            aperto = true;
            ed.unload();
        });
        Registro reg;
        QStringList attesi{messaggio};
        if (apertura == "nuovo") {
            Aggiungi_Click(reg.cb());
        } else if (apertura == "scansione") {
            IntercettaBarCode("8001234567890", reg.cb());
        } else {
            env.answer({QMessageBox::No});
            Modifica_Click("5", reg.cb());
            // The list opening asks the delete question before the read fails.
            attesi.prepend("Eliminare il PLU?");
        }
        delete attesa.data();
        QVERIFY(!aperto);
        QCOMPARE(env.messages(), attesi);
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
    }

    void editWithoutSelectionAndDelete()
    {
        TestEnv env;
        articolo5();
        QVERIFY(Db::exec("INSERT INTO BarCodeUlteriori (CodProd, BarCode) VALUES (5, 'X')"));
        QVERIFY(Db::exec("INSERT INTO Offerte (Articolo, DataDAL, DataAL) VALUES (5, '2030-01-01', '2030-01-01')"));
        Registro reg;
        // An empty code stops with a message before any question is asked.
        Modifica_Click("", reg.cb());
        QCOMPARE(env.messages(), QStringList{"Nessun PLU selezionato"});
        QVERIFY(!Forms::isLoaded<AggiungiMateriale>());
        // Yes to the delete question, then No to the confirmation, leaves the article in place.
        env.answer({QMessageBox::Yes, QMessageBox::No});
        Modifica_Click("5", reg.cb());
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Magazzino").toInt(), 1);
        // Yes to both deletes the article together with its extra barcodes and its offers.
        env.answer({QMessageBox::Yes, QMessageBox::Yes});
        Modifica_Click("5", reg.cb());
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Magazzino").toInt(), 0);
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM BarCodeUlteriori").toInt(), 0);
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 0);
        // Over the three calls, the article window was asked once to search and three times to
        // take focus.
        QCOMPARE(reg.ricerche, 1);
        QCOMPARE(reg.focus, 3);
    }

    void failedSaveKeepsTheEditorOpen()
    {
        TestEnv env;
        articolo5();
        // The trigger aborts every update of Magazzino, so saving an edited article fails.
        QVERIFY(Db::exec("CREATE TRIGGER ro BEFORE UPDATE ON Magazzino BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        Registro reg;
        QStringList seen;
        bool open = false;
        nelModale([&](AggiungiMateriale& ed) {
            ed.TxtDesc->setText("OLIO NUOVO");
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            seen = env.messages();
            // The editor must still be open and must still hold the text that could not be saved.
            open = ed.isVisible() && ed.TxtDesc->text() == "OLIO NUOVO";
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        env.answer({QMessageBox::No});
        Modifica_Click("5", reg.cb());
        QVERIFY(open);
        QCOMPARE(seen.last(), QString("ATTENZIONE! Salvataggio del PLU non riuscito - Verificare i dati e riprovare"));
        QCOMPARE(reg.ricariche, QStringList());
        QCOMPARE(valoreDb("SELECT Descrizione FROM Magazzino").toString(), QString("OLIO EVO"));
    }

    // An edited article may not take another article's main barcode either: the scanner and the
    // registers would take the two for one. Nothing is written.
    void editRefusesAnotherArticlesBarcode()
    {
        TestEnv env;
        articolo5();
        QVERIFY(
            Db::exec("INSERT INTO Magazzino (CodMateriale, Descrizione, BarCode, \"Quantità\", Costo, Costo2, "
                     "UnitaMisura, Genere, Fornitore) VALUES (6, 'ALTRO', '111', 1, 1, 1, 'Pz', 'Reparto3', 'ROSSI')"));
        QStringList seen;
        nelModale([&](AggiungiMateriale& ed) {
            ed.LbLBarCode->setText("8001234567890");
            QTest::mouseClick(ed.CmdConferma, Qt::LeftButton);
            seen = env.messages();
            ed.unload();
        });
        env.answer({QMessageBox::No});
        Registro reg;
        Modifica_Click("6", reg.cb());
        QCOMPARE(seen, QStringList({"Eliminare il PLU?",
                                    "Attenzione codice a barre già presente - Verificare - Impossibile procedere",
                                    "Prego verificare tutti i dati e riprovare"}));
        QCOMPARE(valoreDb("SELECT BarCode FROM Magazzino WHERE CodMateriale = 6").toString(), QString("111"));
    }

    void fieldRulesAndKeyboard()
    {
        TestEnv env;
        int tipoTastiera = 0;
        nelModale([&](AggiungiMateriale& ed) {
            // The real on-screen keyboard, typed on as the user would.
            quandoModale<frmTastiera>([&tipoTastiera](frmTastiera& k) {
                tipoTastiera = k.tipo();
                // Turns capitals on before typing the name.
                k.ckMaiusc->click();
                // For each letter, clicks every key whose text is that letter.
                for (const QChar c : QStringLiteral("VERDI"))
                    for (QPushButton* b : k.ssAlfa)
                        if (b->text() == c)
                            QTest::mouseClick(b, Qt::LeftButton);
                QTest::mouseClick(k.ssInvio, Qt::LeftButton);
            });
            QTest::mouseClick(ed.cmdTastieraVirtual, Qt::LeftButton);
            // The supplier box opens the keyboard as type 9.
            QCOMPARE(tipoTastiera, 9);
            QVERIFY(!Forms::isLoaded<frmTastiera>() || !Forms::instance<frmTastiera>()->isVisible());
            QCOMPARE(ed.CboFornitore->currentText(), QString("VERDI"));
            ed.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&ed));
            // The apostrophe is replaced by a blank when focus leaves the box.
            ed.CboFornitore->setEditText("D'Angelo");
            ed.CboFornitore->setFocus();
            ed.TxtDesc->setFocus();
            QCOMPARE(ed.CboFornitore->currentText(), QString("D Angelo"));
            ed.txtAcquisto->setFocus();
            // Letters are dropped and only one separator survives: typing ".1.5.x" leaves "1,5".
            QTest::keyClicks(ed.txtAcquisto, ".1.5.x");
            QCOMPARE(ed.txtAcquisto->text(), QString("1,5"));
            // Enter moves from the purchase price to the VAT box.
            QTest::keyClick(ed.txtAcquisto, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), ed.txtIVA);
            ed.LbLBarCode->setFocus();
            // Enter moves from the barcode box to the description.
            QTest::keyClick(ed.LbLBarCode, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), ed.TxtDesc);
            // The pack weight keeps only digits: typing "5.0a0" leaves "500".
            QTest::keyClicks(ed.txtPesoConf, "5.0a0");
            QCOMPARE(ed.txtPesoConf->text(), QString("500"));
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        Registro reg;
        Aggiungi_Click(reg.cb());
    }

    void extraBarcodesPanel()
    {
        TestEnv env;
        articolo5();
        QVERIFY(Db::exec("INSERT INTO BarCodeUlteriori (CodProd, BarCode, CodPerTabProd) VALUES (5, 'OLD', '5')"));
        QStringList afterAdd;
        QString casella;
        nelModale([&](AggiungiMateriale& ed) {
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            QVERIFY(ed.frBarCodeAlternativi->isVisible());
            // The grid has a fixed 1499 rows, whatever the article holds.
            QCOMPARE(ed.lstElencoBarCode->rowCount(), 1499);
            // Adds "111", the article's own main barcode, "111" again and an empty entry. Only the
            // first "111" reaches the grid.
            for (const char* c : {"111", "8001234567890", "111", ""}) {
                ed.lblCercaBarCode->setText(c);
                QTest::keyClick(ed.lblCercaBarCode, Qt::Key_Return);
            }
            QCOMPARE(ed.lblCercaBarCode->text(), QString());
            // The first three cells: the stored "OLD", the added "111" and an empty cell.
            afterAdd = ed.celleBarCode().mid(0, 3);
            // Cell editing: a yellow box over the cell, Down moves to the next row.
            ed.lstElencoBarCode->setFocus();
            ed.lstElencoBarCode->setCurrentCell(0, 0);
            // Lets the cell editor appear and take focus.
            QApplication::processEvents();
            auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(box);
            casella = box->objectName();
            box->selectAll();
            QTest::keyClicks(box, "OLD2");
            QCOMPARE(ed.celleBarCode().at(0), QString("OLD2")); // every change reaches the grid
            QTest::keyClick(box, Qt::Key_Down);
            // Two Down presses move from row 0 to row 2.
            QTest::keyClick(box, Qt::Key_Down);
            QApplication::processEvents();
            QCOMPARE(ed.lstElencoBarCode->currentRow(), 2);
            auto* box2 = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(box2);
            QTest::keyClicks(box2, "333");
            // Saves the grid and hides the panel.
            QTest::mouseClick(ed.cmdNascondi, Qt::LeftButton);
            QVERIFY(!ed.frBarCodeAlternativi->isVisible());
            // Edits closed without saving are dropped.
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            ed.lblCercaBarCode->setText("999");
            QTest::keyClick(ed.lblCercaBarCode, Qt::Key_Return);
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        env.answer({QMessageBox::No});
        Registro reg;
        Modifica_Click("5", reg.cb());
        QCOMPARE(afterAdd, QStringList({"OLD", "111", ""}));
        QCOMPARE(casella, QString("Casella"));
        QSqlQuery q = Db::query("SELECT BarCode, CodPerTabProd, Inviato FROM BarCodeUlteriori ORDER BY rowid");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        // The edited, added and typed codes are stored with CodPerTabProd 5 and Inviato 0; the
        // dropped "999" is absent.
        QCOMPARE(rows, QStringList({"OLD2|5|0", "111|5|0", "333|5|0"}));
    }

    // A read that fails shows nothing to edit, and "Salva e chiudi" then deletes nothing.
    void failedExtraBarcodeReadSavesNothing()
    {
        TestEnv env;
        articolo5();
        QVERIFY(Db::exec("INSERT INTO BarCodeUlteriori (CodProd, BarCode, CodPerTabProd) VALUES (5, 'OLD', '5')"));
        nelModale([&](AggiungiMateriale& ed) {
            // The table is renamed after the editor has opened, so only the panel's read fails.
            QVERIFY(Db::exec("ALTER TABLE BarCodeUlteriori RENAME TO Altrove"));
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            QVERIFY(!ed.frBarCodeAlternativi->isVisible());
            // The table is restored before saving, so any deletion the save tried would succeed;
            // the check below shows that none was made.
            QVERIFY(Db::exec("ALTER TABLE Altrove RENAME TO BarCodeUlteriori"));
            ed.cmdNascondi_Click();
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        env.answer({QMessageBox::No});
        Registro reg;
        Modifica_Click("5", reg.cb());
        QVERIFY(env.messages().contains("ATTENZIONE! Lettura dei BarCode alternativi non riuscita"));
        QCOMPARE(valoreDb("SELECT group_concat(BarCode) FROM BarCodeUlteriori WHERE CodProd = 5").toString(),
                 QString("OLD"));
    }

    void extraBarcodesNeedAStoredArticle()
    {
        TestEnv env;
        nelModale([&](AggiungiMateriale& ed) {
            // Opened first without a barcode and then with an unsaved one; each attempt is stopped
            // with its own message, and the save button adds a third.
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            ed.LbLBarCode->setText("123");
            QTest::mouseClick(ed.cmdBCAlternativi, Qt::LeftButton);
            ed.cmdNascondi_Click();
            QVERIFY(!ed.frBarCodeAlternativi->isVisible());
            QTest::mouseClick(ed.cmdAnnulla, Qt::LeftButton);
        });
        Registro reg;
        Aggiungi_Click(reg.cb());
        QCOMPARE(
            env.messages(),
            QStringList({"Immettere un Codice a Barre del prodotto nella relativa casella rossa prima di proseguire",
                         "Confermare prima i dati inseriti",
                         "Premere il Conferma principale prima di proseguire - Operazione interrotta"}));
    }
};

// Creates the application and runs each private slot as a test, feeding each one the rows of its
// _data slot.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
