// The department window driven as a user would: view and edit, the VAT question, the key rules,
// the value box, reset, icons, and a save that fails.
#include "core/Database.h"
#include "core/Paths.h"
#include "core/Schema.h"
#include "core/VbConvert.h"
#include "editing/Reparti.h"
#include "editing/ui/RepartiWindow.h"
#include "support/ChiusaDurante.h"
#include "support/Pannelli.h"
#include "support/Riga.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Fetches the window through Forms::get for the given archive and shows it without blocking. It
// then waits for the window to become active and processes events for a further 20 ms, so the
// first list row is loaded and shown before any test reads the boxes.
RepartiWindow& apri(ArchivioCallbacks& archivio)
{
    RepartiWindow& w = Forms::get<RepartiWindow>(archivio);
    w.showModeless();
    // A window that never becomes active only logs a warning rather than failing here, so the
    // checks that follow decide whether the test passes.
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("window not active");
    QTest::qWait(20);
    return w;
}

// Finds the list row whose first column shows the code as text. It makes that row current and
// calls the click handler directly, so the boxes show that department before the caller goes on.
void selezionaCod(RepartiWindow& w, int cod)
{
    for (int r = 0; r < w.ListReparti->rowCount(); ++r) {
        if (w.ListReparti->item(r, 0)->text() == QString::number(cod)) {
            w.ListReparti->setCurrentCell(r, 0);
            w.ListReparti_Click();
            return;
        }
    }
    // Reached only when no row shows the code, and it records the test as failed.
    QFAIL("department not listed");
}

// Reads one column of the Reparti row with the given Cod. The column name is spliced into the SQL
// text while the code goes in as a bound parameter, so only a column name belongs in the first
// argument. The result is returned as a QVariant so callers can tell NULL from an empty string.
QVariant col(const char* c, int cod)
{
    return valoreDb(QString("SELECT %1 FROM Reparti WHERE Cod = ?").arg(c), {cod});
}

// Writes an 8×8 red PNG at the path and fails the test if the save fails. Tests use it as a valid
// icon, next to files written raw with text that is no picture.
void png(const QString& path)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(path, "PNG"));
}

} // namespace

// Each test function builds its own ArchivioProva and TestEnv and then opens the window with apri.
// Most of them adjust Reparti rows through Db::exec before opening it, and read back results with
// col or Reparti::leggi.
class TestReparti : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Opening the window shows 40 rows with the edit frame disabled and the first department
    // loaded. The test then walks one edit through to the database and checks that Annulla writes
    // nothing.
    void viewAndEdit()
    {
        ArchivioProva archivio;
        TestEnv env;
        RepartiWindow& w = apri(archivio);
        QCOMPARE(w.ListReparti->rowCount(), 40);
        QVERIFY(!w.Frame1->isEnabled());
        QCOMPARE(w.NomeReparto->text(), QString("Reparto1"));
        QCOMPARE(w.ListReparti->item(0, 5)->text(), QString("No")); // a new database's departments have none
        selezionaCod(w, 5);
        QCOMPARE(w.NomeReparto->text(), QString("Reparto5"));
        // Entering edit mode titles the frame "Modifica " plus the name and disables the list and
        // both command buttons, so the row cannot change in the middle of an edit.
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        QVERIFY(w.inModifica());
        QCOMPARE(w.Frame1->title(), QString("Modifica Reparto5"));
        QVERIFY(!w.ListReparti->isEnabled() && !w.Command1[0]->isEnabled() && !w.Command1[1]->isEnabled());
        // The old name is selected first so that the typed text replaces it instead of being
        // appended.
        w.NomeReparto->selectAll();
        QTest::keyClicks(w.NomeReparto, "L'ORTO");
        w.Iva->clear();
        QTest::keyClicks(w.Iva, "22");
        QTest::keyClicks(w.txtValoreReparto, "12");
        // Ticking ckPrezzoZero is stored as Sconto = 1, as the check below shows.
        w.ckPrezzoZero->setChecked(true);
        QTest::mouseClick(w.Conferma, Qt::LeftButton);
        QVERIFY(!w.inModifica());
        QCOMPARE(col("Descrizione", 5).toString(), QString("L'ORTO"));
        QCOMPARE(col("Iva", 5).toDouble(), 22.0);
        QCOMPARE(col("PrezzoPrefissato", 5).toDouble(), 12.0);
        QCOMPARE(col("Sconto", 5).toInt(), 1);
        // After the save the current row goes back to row 0. The edited department stays at row 4
        // (Cod 5) with its new name.
        QCOMPARE(w.ListReparti->currentRow(), 0); // the first department, not the edited one
        QCOMPARE(w.ListReparti->item(4, 1)->text(), QString("L'ORTO"));

        // Annulla drops the edits.
        selezionaCod(w, 5);
        // Calling Command1_Click(0) directly enters edit mode just as the mouse click above did.
        w.Command1_Click(0);
        w.NomeReparto->setText("NO");
        QTest::mouseClick(w.Annulla, Qt::LeftButton);
        QCOMPARE(col("Descrizione", 5).toString(), QString("L'ORTO"));
    }

    // The VAT question appears for an empty rate, and for "0" on a fiscal department. Answering No
    // leaves the window in edit mode with nothing saved. A non-fiscal 0 and "10" save without
    // asking. "," is refused without the question being asked.
    void vatQuestion_data()
    {
        QTest::addColumn<QString>("iva");
        QTest::addColumn<bool>("nonFiscale");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::newRow("empty, yes") << "" << false << true << true << true;
        QTest::newRow("empty, no") << "" << false << false << true << false;
        QTest::newRow("zero fiscal, yes") << "0" << false << true << true << true;
        QTest::newRow("zero non fiscal") << "0" << true << true << false << true;
        QTest::newRow("ten") << "10" << false << true << false << true;
        QTest::newRow("bad") << "," << false << true << false << false;
    }
    void vatQuestion()
    {
        QFETCH(QString, iva);
        QFETCH(bool, nonFiscale);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        ArchivioProva archivio;
        TestEnv env;
        RepartiWindow& w = apri(archivio);
        selezionaCod(w, 3);
        w.Command1_Click(0);
        w.NomeReparto->setText("FRUTTA");
        // Ticking Fiscale marks the department as non-fiscal: NoFiscale is stored as 1 when it is
        // ticked, per the check at the end.
        w.Fiscale->setChecked(nonFiscale);
        w.Iva->setText(iva);
        env.clearMessages();
        // The reply is queued before Conferma_Click because the question is shown inside that
        // call.
        env.answer({yes ? QMessageBox::Yes : QMessageBox::No});
        w.Conferma_Click();
        // The question is matched on its exact text, so rewording the message breaks this check.
        QCOMPARE(env.messages().contains("Impostare l'Iva del reparto a 0?"), asked);
        QCOMPARE(w.inModifica(), !saved);
        QCOMPARE(col("Descrizione", 3).toString(), saved ? QString("FRUTTA") : QString("Reparto3"));
        // When nothing is saved, focus goes back to the VAT box.
        if (!saved)
            QCOMPARE(QApplication::focusWidget(), w.Iva);
        if (saved)
            QCOMPARE(col("NoFiscale", 3).toInt(), nonFiscale ? 1 : 0);
    }

    void keyRules()
    {
        ArchivioProva archivio;
        TestEnv env;
        RepartiWindow& w = apri(archivio);
        w.Command1_Click(0);
        w.NomeReparto->clear();
        // Seventeen letters are typed and only the first 16 are kept.
        QTest::keyClicks(w.NomeReparto, "ABCDEFGHIJKLMNOPQ");
        QCOMPARE(w.NomeReparto->text(), QString("ABCDEFGHIJKLMNOP")); // 16 at most
        w.Iva->clear();
        // Trace of ".,2.5,x" giving "2,5": the point and comma typed before any digit are dropped,
        // and "2" is kept. The point after 2 comes out as the decimal comma, then "5" is kept. The
        // second comma and the letter are dropped.
        QTest::keyClicks(w.Iva, ".,2.5,x");
        QCOMPARE(w.Iva->text(), QString("2,5"));
        // The letter is dropped, and the trailing point is dropped because a comma is already
        // present.
        QTest::keyClicks(w.txtValoreReparto, "1a2,5.");
        QCOMPARE(w.txtValoreReparto->text(), QString("12,5"));
        // The VAT and value boxes stop at 5 characters; a selection may be typed over.
        QTest::keyClicks(w.Iva, "123");
        // "2,5" plus "123" stops at five characters, "2,512", so the "3" is lost. The value box
        // likewise turns "12,5" plus "34" into "12,53".
        QCOMPARE(w.Iva->text(), QString("2,512"));
        QTest::keyClicks(w.txtValoreReparto, "34");
        QCOMPARE(w.txtValoreReparto->text(), QString("12,53"));
        w.txtValoreReparto->selectAll();
        QTest::keyClicks(w.txtValoreReparto, "9");
        QCOMPARE(w.txtValoreReparto->text(), QString("9"));
        // Non Fiscale locks the VAT at 0; clearing it unlocks and keeps the 0.
        w.Fiscale->setChecked(true);
        QCOMPARE(w.Iva->text(), QString("0"));
        QVERIFY(!w.Iva->isEnabled());
        w.Fiscale->setChecked(false);
        QVERIFY(w.Iva->isEnabled());
        QCOMPARE(w.Iva->text(), QString("0"));
        // A stored name longer than the box is shown whole, not cut.
        QVERIFY(Db::exec("UPDATE Reparti SET Descrizione = 'DESCRIZIONE MOLTO LUNGA', PrezzoPrefissato = 1234.5 "
                         "WHERE Cod = 1"));
        w.Annulla_Click();
        QCOMPARE(w.NomeReparto->text(), QString("DESCRIZIONE MOLTO LUNGA"));
        QCOMPARE(w.txtValoreReparto->text(), QString("1234,5"));
    }

    // The value box as saved: a pasted value that is not a number, or past what the registers
    // take, is refused with the reason; one at that limit is saved.
    void valueBoxIsChecked_data()
    {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<double>("stored");
        const QString formato = "Formato 'Valore Reparto' non valido";
        QTest::newRow("empty") << ""
                               << "" << 0.0;
        QTest::newRow("12,5") << "12,5"
                              << "" << 12.5;
        QTest::newRow("two commas") << "1,2,3" << formato << 7.0;
        QTest::newRow("pasted negative") << "-5" << formato << 7.0;
        QTest::newRow("pasted exponent") << "1e15" << formato << 7.0;
        QTest::newRow("at the registers' limit") << "999.999,99"
                                                 << "" << 999999.99;
        QTest::newRow("past the registers' limit")
            << "999999,991" << formato + ": il massimo accettato dalle casse è 999.999,99" << 7.0;
    }
    void valueBoxIsChecked()
    {
        QFETCH(QString, valore);
        QFETCH(QString, message);
        QFETCH(double, stored);
        // A row with no expected message is one that must save.
        const bool saved = message.isEmpty();
        ArchivioProva archivio;
        TestEnv env;
        // The VAT is seeded to 10 so that the VAT question is not asked and only the value check
        // decides the outcome.
        QVERIFY(Db::exec("UPDATE Reparti SET PrezzoPrefissato = 7, Iva = 10 WHERE Cod = 1"));
        RepartiWindow& w = apri(archivio);
        w.Command1_Click(0);
        w.txtValoreReparto->setText(valore);
        env.clearMessages();
        w.Conferma_Click();
        QCOMPARE(w.inModifica(), !saved);
        QCOMPARE(col("PrezzoPrefissato", 1).toDouble(), stored);
        // The whole list is compared, so a successful save must show no message at all.
        QCOMPARE(env.messages(), saved ? QStringList() : QStringList{message});
        if (!saved)
            QCOMPARE(QApplication::focusWidget(), w.txtValoreReparto);
    }

    // The VAT pasted into its box is checked as the editor's: a sign, an exponent or more than 100
    // is refused with the reason, nothing is saved and the list shows the old rate.
    void vatIsChecked_data()
    {
        QTest::addColumn<QString>("iva");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<double>("stored");
        const QString formato = "Formato 'Iva' non valido";
        QTest::newRow("22") << "22"
                            << "" << 22.0;
        QTest::newRow("4,5") << "4,5"
                             << "" << 4.5;
        QTest::newRow("pasted -22") << "-22" << formato << 10.0;
        QTest::newRow("pasted exponent") << "1e2" << formato << 10.0;
        QTest::newRow("two commas") << "2,2,2" << formato << 10.0;
        QTest::newRow("100") << "100"
                             << "" << 100.0;
        QTest::newRow("past 100") << "100,01"
                                  << "'Iva' non valida: al massimo 100" << 10.0;
    }
    void vatIsChecked()
    {
        QFETCH(QString, iva);
        QFETCH(QString, message);
        QFETCH(double, stored);
        ArchivioProva archivio;
        TestEnv env;
        QVERIFY(Db::exec("UPDATE Reparti SET Iva = 10 WHERE Cod = 1"));
        RepartiWindow& w = apri(archivio);
        selezionaCod(w, 1);
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        w.Iva->setText(iva); // pasted: the key filter does not see it
        env.clearMessages();
        QTest::mouseClick(w.Conferma, Qt::LeftButton);
        QCOMPARE(env.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(col("Iva", 1).toDouble(), stored);
        QCOMPARE(w.inModifica(), !message.isEmpty());
        // After a save, column 2 of the current row shows the stored rate formatted by Vb::cstr.
        if (message.isEmpty())
            QCOMPARE(w.ListReparti->item(w.ListReparti->currentRow(), 2)->text(), Vb::cstr(stored));
        // The logic refuses it too, whoever calls it.
        Reparti::Modifica m;
        m.nome = "Pane";
        m.iva = iva;
        QCOMPARE(bool(Reparti::salva(1, m)), message.isEmpty());
    }

    // Showing a row and opening it for editing fill the price and discount boxes and their ticks;
    // the next row clears what the previous one left.
    void rowFillsPriceAndDiscount()
    {
        ArchivioProva archivio;
        TestEnv env;
        QVERIFY(Db::exec("UPDATE Reparti SET PrezzoPrefissato = 2.5, Sconto = 0 WHERE Cod = 2"));
        QVERIFY(Db::exec("UPDATE Reparti SET PrezzoPrefissato = 0, Sconto = 3 WHERE Cod = 3"));
        RepartiWindow& w = apri(archivio);
        selezionaCod(w, 2);
        QCOMPARE(w.txtValoreReparto->text(), QString("2,5"));
        // While viewing, a non-zero price ticks Check1 and fills the value box. In these rows
        // ckPrezzoZero is ticked only when Sconto is non-zero.
        QVERIFY(w.Check1->isChecked() && !w.Check2->isChecked() && !w.ckPrezzoZero->isChecked());
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        // The Prezzo box is filled only in edit mode; Sconto stays empty because its stored value
        // is 0.
        QCOMPARE(w.Prezzo->text(), QString("2,5"));
        QVERIFY(w.Sconto->text().isEmpty());
        QVERIFY(w.Check1->isChecked() && !w.Check2->isChecked());
        QTest::mouseClick(w.Annulla, Qt::LeftButton);
        selezionaCod(w, 3);
        // A zero price shows as empty boxes rather than "0", and Cod 2's values do not remain. The
        // discount box is filled even while only viewing.
        QVERIFY(w.txtValoreReparto->text().isEmpty() && w.Prezzo->text().isEmpty());
        QCOMPARE(w.Sconto->text(), QString("3"));
        QVERIFY(!w.Check1->isChecked() && w.Check2->isChecked() && w.ckPrezzoZero->isChecked());
    }

    // A ticked optional number: one that is not a number is refused by name; an empty box unticks it.
    void optionalNumberIsChecked_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("preset price") << "Prezzo"
                                      << "Formato 'Prezzo Prefissato' non valido";
        QTest::newRow("automatic discount") << "Sconto"
                                            << "Formato 'Sconto Automatico' non valido";
    }
    void optionalNumberIsChecked()
    {
        QFETCH(QString, box);
        QFETCH(QString, message);
        ArchivioProva archivio;
        TestEnv env;
        QVERIFY(Db::exec("UPDATE Reparti SET Iva = 10, Sconto = 0, PrezzoPrefissato = 0 WHERE Cod = 1"));
        RepartiWindow& w = apri(archivio);
        w.Command1_Click(0);
        // The data row's name picks the matching tick and box pair.
        QCheckBox* spunta = box == "Prezzo" ? w.Check1 : w.Check2;
        QLineEdit* casella = box == "Prezzo" ? w.Prezzo : w.Sconto;
        spunta->setChecked(true);
        // setText bypasses the key filter, so a non-number reaches the check made on save.
        casella->setText("x");
        env.clearMessages();
        QTest::mouseClick(w.Conferma, Qt::LeftButton);
        QVERIFY(w.inModifica());
        QCOMPARE(env.messages(), QStringList{message});
        // The refused box is emptied. The second Conferma, with the tick still set and the box
        // empty, unticks it and completes the save.
        QVERIFY(casella->text().isEmpty());
        QTest::mouseClick(w.Conferma, Qt::LeftButton);
        QVERIFY(!spunta->isChecked());
        QVERIFY(!w.inModifica());
    }

    // "Azzera Reparto" as the user presses it: No keeps the department; Yes writes the neutral
    // values with an empty icon name, which the "Icona" column shows as "Si" (only a Null icon
    // is "No", as the departments a new database brings).
    void reset()
    {
        ArchivioProva archivio;
        TestEnv env;
        // Cod 5 gets every customisation, including an icon, so the reset has something to clear
        // in each column.
        QVERIFY(Db::exec("UPDATE Reparti SET Descrizione = 'CARNE', Iva = 10, PrezzoPrefissato = 5, Sconto = 1, "
                         "NoFiscale = 1, PercorsoIcon = '/x', Icon = 'a.png' WHERE Cod = 5"));
        RepartiWindow& w = apri(archivio);
        // Row r shows Cod r+1 here. The seeded Cod 6 has a NULL icon and shows "No", while Cod 5
        // shows "Si".
        QCOMPARE(w.ListReparti->item(4, 5)->text(), QString("Si"));
        QCOMPARE(w.ListReparti->item(5, 5)->text(), QString("No"));
        selezionaCod(w, 5);
        // With No queued, pressing reset must leave the name and the icon column as they were.
        env.answer({QMessageBox::No});
        QTest::mouseClick(w.Command1[1], Qt::LeftButton);
        QCOMPARE(col("Descrizione", 5).toString(), QString("CARNE"));
        QCOMPARE(w.ListReparti->item(4, 5)->text(), QString("Si"));
        selezionaCod(w, 5);
        env.answer({QMessageBox::Yes});
        QTest::mouseClick(w.Command1[1], Qt::LeftButton);
        // The confirmation text has no space after the "!", and the match depends on it.
        QCOMPARE(env.messages().last(), QString("Tutte le personalizzazioni del reparto verranno rimosse!Continuare?"));
        const auto r = Reparti::leggi(5).valore;
        QCOMPARE(r->descrizione, QString("Reparto5"));
        QVERIFY(r->iva == 0 && r->prezzoPrefissato == 0 && r->sconto == 0 && !r->noFiscale);
        // After a reset the icon name and path are empty strings, not NULL, which is why the
        // column shows "Si" for Cod 5.
        QVERIFY(!col("Icon", 5).isNull() && col("Icon", 5).toString().isEmpty());
        QVERIFY(!col("PercorsoIcon", 5).isNull() && col("PercorsoIcon", 5).toString().isEmpty());
        QCOMPARE(w.ListReparti->item(4, 0)->text(), QString("5"));
        QCOMPARE(w.ListReparti->item(4, 1)->text(), QString("Reparto5"));
        QCOMPARE(w.ListReparti->item(4, 5)->text(), QString("Si"));
        QCOMPARE(w.ListReparti->item(5, 5)->text(), QString("No"));
    }

    // A database of an earlier version holds an empty icon name for every seeded department: once
    // upgraded those show "No", an icon that is set still shows "Si", and a reset after the
    // upgrade shows "Si" as any reset does.
    void seededIconsOfAnOlderDatabase()
    {
        ArchivioProva archivio;
        TestEnv env;
        QVERIFY(Db::exec("UPDATE Reparti SET PercorsoIcon = '', Icon = ''"));
        QVERIFY(Db::exec("UPDATE Reparti SET PercorsoIcon = '/x', Icon = 'a.png' WHERE Cod = 5"));
        // The reopen reads this user_version as the file's schema version. The check below
        // confirms the upgrade reached Schema::currentVersion.
        QVERIFY(Db::exec("PRAGMA user_version = 6"));
        Db::ChiudiDatabase();
        QVERIFY(Db::ApriDatabase(Paths::databasePath()).ok);
        QCOMPARE(valoreDb("PRAGMA user_version").toInt(), Schema::currentVersion());
        RepartiWindow& w = apri(archivio);
        // After the upgrade a seeded empty name shows "No". Resetting Cod 1 then writes empty
        // names again, so row 0 shows "Si" while row 1 keeps "No".
        QCOMPARE(w.ListReparti->item(0, 5)->text(), QString("No"));
        QCOMPARE(w.ListReparti->item(4, 5)->text(), QString("Si"));
        selezionaCod(w, 1);
        env.answer({QMessageBox::Yes});
        QTest::mouseClick(w.Command1[1], Qt::LeftButton);
        QCOMPARE(w.ListReparti->item(0, 5)->text(), QString("Si"));
        QCOMPARE(w.ListReparti->item(1, 5)->text(), QString("No"));
    }

    void icons()
    {
        ArchivioProva archivio;
        TestEnv env;
        // pane.png is a valid picture in Icone, rotta.png is text with a picture's name, and
        // nuova.png is valid in Immagini.
        QDir(env.home()).mkpath("Icone");
        QDir(env.home()).mkpath("Immagini");
        png(env.path("Icone/pane.png"));
        writeRaw(env.path("Icone/rotta.png"), "not a picture");
        png(env.path("Immagini/nuova.png"));
        // Both rows point to a folder that does not exist, so the window has to look for the file
        // elsewhere.
        QVERIFY(Db::exec("UPDATE Reparti SET PercorsoIcon = '/non/esiste', Icon = 'pane.png' WHERE Cod = 2"));
        QVERIFY(Db::exec("UPDATE Reparti SET PercorsoIcon = '/non/esiste', Icon = 'rotta.png' WHERE Cod = 3"));
        RepartiWindow& w = apri(archivio);

        // Missing from its folder, found in Icone beside the program.
        selezionaCod(w, 2);
        QVERIFY(w.Check3->isChecked());
        QVERIFY(!w.Image1->pixmap().isNull());
        w.Command1_Click(0);
        // EsistenzaFigura holds the text "True" or "False" as the flag for a usable picture.
        QCOMPARE(w.EsistenzaFigura->text(), QString("True"));
        w.NomeReparto->setText("PANE");
        w.Conferma_Click();
        QCOMPARE(col("Icon", 2).toString(), QString("pane.png")); // no new picture: the stored icon stays
        QCOMPARE(col("PercorsoIcon", 2).toString(), QString("/non/esiste"));

        // A stored file that is no picture is repaired.
        selezionaCod(w, 3);
        // Merely viewing the row with the broken file unticks Check3 and writes NULL to Icon. The
        // folder box then shows Immagini under the home folder.
        QVERIFY(!w.Check3->isChecked());
        QVERIFY(col("Icon", 3).isNull());
        QCOMPARE(w.Dir1->text(), env.path("Immagini"));

        // A picture chosen in the file list is stored with its folder.
        selezionaCod(w, 4);
        w.Command1_Click(0);
        w.Check3->setChecked(true);
        env.clearMessages();
        // The broken file is copied into Immagini so that File1_Click, given only a file name,
        // finds it in the folder shown in Dir1.
        QFile::copy(env.path("Icone/rotta.png"), env.path("Immagini/rotta.png"));
        w.File1_Click("rotta.png");
        // The broken pick is refused with a message and the flag set to "False". The valid pick
        // sets it back to "True" and is saved with Immagini as its folder.
        QCOMPARE(env.messages(), QStringList{"Immagine non valida o file non di immagine!Selezionarne uno nuovo!"});
        QCOMPARE(w.EsistenzaFigura->text(), QString("False"));
        w.File1_Click("nuova.png");
        QCOMPARE(w.EsistenzaFigura->text(), QString("True"));
        w.Conferma_Click();
        QCOMPARE(col("Icon", 4).toString(), QString("nuova.png"));
        QCOMPARE(col("PercorsoIcon", 4).toString(), env.path("Immagini"));

        // Unticked: the icon goes.
        selezionaCod(w, 4);
        w.Command1_Click(0);
        // Saving with the tick cleared writes NULL to Icon.
        w.Check3->setChecked(false);
        w.Conferma_Click();
        QVERIFY(col("Icon", 4).isNull());
    }

    // A stored file that is no picture whose repair cannot be written: the user is told, the
    // row stays as it was.
    void failedIconRepairIsTold()
    {
        ArchivioProva archivio;
        TestEnv env;
        QDir(env.home()).mkpath("Icone");
        writeRaw(env.path("Icone/rotta.png"), "not a picture");
        QVERIFY(Db::exec("UPDATE Reparti SET PercorsoIcon = '/non/esiste', Icon = 'rotta.png' WHERE Cod = 3"));
        // The trigger aborts every UPDATE on Reparti, so the repair that viewing row 3 attempts
        // cannot be written.
        QVERIFY(Db::exec("CREATE TRIGGER ro BEFORE UPDATE ON Reparti BEGIN SELECT RAISE(ABORT, 'read only'); END"));
        RepartiWindow& w = apri(archivio);
        env.clearMessages();
        QCOMPARE(w.ListReparti->item(2, 0)->text(), QString("3"));
        w.ListReparti->setCurrentCell(2, 0); // as the user's click
        // Exactly one message is expected: the repair failure. The stored name stays rotta.png and
        // the tick stays clear.
        QCOMPARE(env.messages(), QStringList{"ATTENZIONE! Aggiornamento dell'icona del reparto non riuscito"});
        QCOMPARE(col("Icon", 3).toString(), QString("rotta.png"));
        QVERIFY(!w.Check3->isChecked());
    }

    void failedSaveStaysInEditMode()
    {
        ArchivioProva archivio;
        TestEnv env;
        // The same trigger makes the save fail. The rate of "4" keeps the VAT question from being
        // asked first.
        QVERIFY(Db::exec("CREATE TRIGGER ro BEFORE UPDATE ON Reparti BEGIN SELECT RAISE(ABORT, 'read only'); END"));
        RepartiWindow& w = apri(archivio);
        w.Command1_Click(0);
        w.NomeReparto->setText("NUOVO");
        w.Iva->setText("4");
        env.clearMessages();
        w.Conferma_Click();
        // A failed save keeps edit mode and the typed name, and shows only the save failure
        // message.
        QVERIFY(w.inModifica());
        QCOMPARE(w.NomeReparto->text(), QString("NUOVO"));
        QCOMPARE(env.messages(), QStringList{"ATTENZIONE! Salvataggio del reparto non riuscito - Verificare i dati"});
    }

    // The table cannot be read under the open window: each read tells it and logs it, and no
    // other department's values are shown for the one chosen.
    void failedReadIsTold()
    {
        ArchivioProva archivio;
        TestEnv env;
        RepartiWindow& w = apri(archivio);
        QCOMPARE(w.NomeReparto->text(), QString("Reparto1"));
        // Renaming the table after the window has opened makes every later read of Reparti fail.
        QVERIFY(Db::exec("ALTER TABLE Reparti RENAME TO RepartiAltrove"));
        const QStringList lettura{"ATTENZIONE! Lettura del reparto non riuscita"};
        env.clearMessages();
        w.ListReparti->setCurrentCell(4, 0); // as the user's click
        QCOMPARE(env.messages(), lettura);
        // The boxes are cleared rather than left showing Cod 1, the department read before the
        // rename.
        QVERIFY(w.NomeReparto->text().isEmpty());
        env.clearMessages();
        // The edit button also reads the row, so it shows the same message and does not enter edit
        // mode.
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        QCOMPARE(env.messages(), lettura);
        QVERIFY(!w.inModifica());
        env.clearMessages();
        env.answer({QMessageBox::Yes});
        QTest::mouseClick(w.Command1[1], Qt::LeftButton); // the reset fails, then the list reloads
        // mid(1) skips the reset question that comes first. The failed reset is followed by the
        // failed reload, which leaves the list with no rows.
        QCOMPARE(env.messages().mid(1), QStringList({"ATTENZIONE! Azzeramento del reparto non riuscito",
                                                     "ATTENZIONE! Lettura dei reparti non riuscita"}));
        QCOMPARE(w.ListReparti->rowCount(), 0);
        // Besides the message, the failed reload writes a line carrying the CaricaReparti marker
        // to Dati/ErrorLog.dat.
        QFile log(env.path("Dati/ErrorLog.dat"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("*-Reparti-CaricaReparti-]"));
    }

    // The window closed and deleted while one of its messages waits: what the message interrupted
    // stops there (the check, the save, the reset, the reload), and the department is unchanged.
    void closedDuringAMessage_data()
    {
        // Each row names a case, which the test turns into the steps that raise one message,
        // together with that message's exact text.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("messaggio");
        const Riga<QString, QString> riga;
        riga("empty name", "nome", "Il 'Nome reparto' non può essere nullo!");
        riga("VAT question", "iva", "Impostare l'Iva del reparto a 0?");
        riga("refused value", "valore", "Formato 'Valore Reparto' non valido");
        riga("reset question", "azzera", "Tutte le personalizzazioni del reparto verranno rimosse!Continuare?");
        riga("no picture", "icona", "Immagine non valida o file non di immagine!Selezionarne uno nuovo!");
        riga("failed reload", "lettura", "ATTENZIONE! Lettura dei reparti non riuscita");
    }
    void closedDuringAMessage()
    {
        QFETCH(QString, caso);
        QFETCH(QString, messaggio);
        ArchivioProva archivio;
        TestEnv env;
        // The broken picture is written in the home folder, for the "icona" case.
        writeRaw(env.path("rotta.png"), "not a picture");
        // Cod 5's VAT is set to 10 so that the final check can tell an unchanged row from one
        // saved with "4".
        QVERIFY(Db::exec("UPDATE Reparti SET Iva = 10 WHERE Cod = 5"));
        // The QPointer becomes null once the window is deleted, which the check after the cases
        // relies on.
        QPointer<RepartiWindow> w = &apri(archivio);
        selezionaCod(*w, 5);
        if (caso == "azzera") {
            // The close is arranged before the Yes is queued and reset is pressed, so it happens
            // while the question is shown.
            chiudeAlMessaggio(env.interazione(), w);
            env.answer({QMessageBox::Yes});
            w->Command1[1]->click();
        } else if (caso == "lettura") {
            // The rename makes the reload in Annulla_Click fail with its message. The table is
            // renamed back afterwards so col can read Cod 5 at the end.
            QVERIFY(Db::exec("ALTER TABLE Reparti RENAME TO RepartiAltrove"));
            chiudeAlMessaggio(env.interazione(), w);
            w->Annulla_Click();
            QVERIFY(Db::exec("ALTER TABLE RepartiAltrove RENAME TO Reparti"));
        } else {
            w->Command1[0]->click();
            QVERIFY(w->inModifica());
            // Only the case under test gets a bad field: an empty name, an empty VAT, or "1e5" as
            // the value. Every other field is valid, so the matching message is the one that
            // appears.
            w->NomeReparto->setText(caso == "nome" ? QString() : QStringLiteral("NUOVO"));
            w->Iva->setText(caso == "iva" ? QString() : QStringLiteral("4"));
            w->txtValoreReparto->setText(caso == "valore" ? QStringLiteral("1e5") : QString());
            chiudeAlMessaggio(env.interazione(), w);
            env.answer({QMessageBox::Yes});
            // Pointing Dir1 at the home folder lets File1_Click find rotta.png there.
            if (caso == "icona") {
                w->Dir1->setText(env.home());
                w->File1_Click(QStringLiteral("rotta.png"));
            } else {
                w->Conferma->click();
            }
        }
        // In every case the window is gone, and the message that was showing is the last one
        // recorded. Cod 5 keeps its name and its rate of 10, so a queued Yes did not lead to a
        // save or a reset.
        QVERIFY(!w);
        QCOMPARE(env.messages().last(), messaggio);
        QCOMPARE(col("Descrizione", 5).toString(), QString("Reparto5"));
        QCOMPARE(col("Iva", 5).toDouble(), 10.0);
    }

    void closeSkipsArticleRefresh()
    {
        ArchivioProva archivio;
        TestEnv env;
        RepartiWindow& w = apri(archivio);
        // A reference to the field, so the check after the click reads its value at that moment.
        const bool& hidden = archivio.lblTabNascosta;
        QPointer<RepartiWindow> p(&w);
        // Clicking Uscita sets lblTabNascosta and app().saltaAggiornamento. The window is deleted
        // later, so QTRY_VERIFY keeps processing events until the QPointer clears or the wait
        // times out.
        QTest::mouseClick(w.Uscita, Qt::LeftButton);
        QVERIFY(hidden);
        QVERIFY(app().saltaAggiornamento);
        QTRY_VERIFY(!p);
    }
};

// QTEST_MAIN supplies main, which runs every private slot in order. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReparti)
#include "tst_reparti.moc"
