// Promotions: discount arithmetic by amount and per cent, the frame's chain of handlers, the
// period checks, save and removal in one transaction, the list and the start-up notice.
#include "archive/ui/Magazzino.h"
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/VbConvert.h"
#include "editing/ui/PromozioneFrame.h"
#include "support/ChiusaDurante.h"
#include "support/FinestraMagazzino.h"
#include "support/Riga.h"
#include "support/TestEnv.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The article window's promotion frame, as far as the handlers use it.
struct Frame
{
    // The article list: the selected code and price the test sets.
    struct Lista : ListaPromozione
    {
        // Lista keeps a reference to the Frame, not copies of its fields. Later changes to codice
        // or prezzoArticolo, such as the reset in frameChain, therefore reach the handlers without
        // rebuilding them. The reference stays valid because handlers is a child of window, which
        // is a member of the same Frame.
        const Frame& f;
        explicit Lista(const Frame& frame) : f(frame) {}
        QString codiceSelezionato() const override { return f.codice; }
        std::optional<QString> prezzoSelezionato() const override { return f.prezzoArticolo; }
        bool primaScheda() const override { return true; }
    };

    // Declared first because the member initializers below pass &window and fr as parents, and
    // members are built in declaration order. Every widget below is owned through Qt parenting and
    // is deleted with window when the Frame goes.
    QWidget window;
    QWidget* fr = new QWidget(&window);
    QLineEdit* dal = new QLineEdit(fr);
    QLineEdit* al = new QLineEdit(fr);
    QLineEdit* sconto = new QLineEdit(fr);
    QRadioButton* euro = new QRadioButton(fr);
    QRadioButton* perc = new QRadioButton(fr);
    QLabel* label = new QLabel(fr);
    QLineEdit* prezzo = new QLineEdit(fr);
    QLabel* motivo = new QLabel(fr);
    QPushButton* conferma = new QPushButton(fr);
    // Parented to window rather than fr, so it lies outside the frame's layout.
    QLineEdit* ricerca = new QLineEdit(&window);
    // Matches the article that articolo(1) inserts in the tests that touch the database.
    QString codice = "1";
    // The list price the handlers compute from. An empty optional means no price is selected.
    std::optional<QString> prezzoArticolo = QString("10,00");
    // Built in the constructor. Owned by window through its parent, not by this pointer.
    PromozioneFrame* handlers = nullptr;

    Frame()
    {
        // Gives each frame widget a place and a size inside fr, so mouse clicks and visibility
        // checks work on real geometry once the window is shown.
        auto* l = new QVBoxLayout(fr);
        for (QWidget* w : std::initializer_list<QWidget*>{dal, al, sconto, euro, perc, label, prezzo, motivo, conferma})
            l->addWidget(w);
        // Gathers the widgets under the member names the handlers expect. Each pointer here
        // belongs to this Frame's window.
        ControlliPromozione c;
        c.frPromozione = fr;
        c.MaskDal = dal;
        c.MaskAl = al;
        c.txtSconto = sconto;
        c.optEuro = euro;
        c.optPercento = perc;
        c.Label5_2 = label;
        c.txtPrezzoScontato = prezzo;
        c.lblMotivo = motivo;
        c.cmdConfermaPromozione = conferma;
        c.txtRicBarCode = ricerca;
        // Lista receives *this, so every selected code and price is read live from this Frame.
        handlers = new PromozioneFrame(c, std::make_unique<Lista>(*this), &window);
        // Called before the option and the dates are set below, so whatever it hooks up already
        // sees those first changes.
        handlers->collega();
        euro->setChecked(true);
        // Both dates default to today so that a save passes the period checks. Tests that check
        // dates overwrite them after construction.
        const QString oggi = Vb::formatDate(QDate::currentDate());
        dal->setText(oggi);
        al->setText(oggi);
        // Shown so that isVisible() can be true for the frame's labels: a widget reports visible
        // only while all its ancestors are shown.
        window.show();
    }
};

// A user's click lands on the option's round mark, not on the empty end of a wide button.
void cliccaOpzione(QRadioButton* b)
{
    // initFrom copies the button's rect, state and style into the option, so subElementRect places
    // the indicator for this particular button.
    QStyleOptionButton o;
    o.initFrom(b);
    // No modifiers. The point is in b's own coordinates: the centre of its indicator.
    QTest::mouseClick(b, Qt::LeftButton, {},
                      b->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, b).center());
}

// Stores the article with Costo 10 and Modificato 0, so a save can be seen to set Modificato to 1.
// The description ART<cod> is what the list test expects. A failing QVERIFY here returns only from
// this helper.
void articolo(qint64 cod)
{
    QVERIFY(Db::exec("INSERT INTO Magazzino (CodMateriale, Descrizione, Costo, Modificato) VALUES (?, ?, 10, 0)",
                     {cod, QString("ART%1").arg(cod)}));
}

// Today shifted by giorni, in the Vb date text format. For example, d(-1) is yesterday and d(7) is
// a week ahead. The date is read at each call, so the rows follow the day the tests run.
QString d(int giorni)
{
    return Vb::formatDate(QDate::currentDate().addDays(giorni));
}

} // namespace

class TestOfferte : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void discountArithmetic_data()
    {
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<QString>("sconto");
        QTest::addColumn<bool>("percento");
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<bool>("azzera");
        // 10 − 2,5 = 7,50.
        QTest::newRow("euro 2,5") << 10.0 << "2,5" << false << "7,50" << false;
        // 10 × (1 − 20/100) = 8,00.
        QTest::newRow("per cent 20") << 10.0 << "20" << true << "8,00" << false;
        // 10 − 12 = −2, which sets azzeraSconto. The row with a discount equal to the price yields
        // 0,00 without the flag, so zero is not treated as negative.
        QTest::newRow("euro 12 goes negative") << 10.0 << "12" << false << "-2,00" << true;
        // 150 % of 10 is 15, and 10 − 15 = −5.
        QTest::newRow("per cent 150 goes negative") << 10.0 << "150" << true << "-5,00" << true;
        // 1234,5 − 0,5 = 1234. The result text groups thousands with a point.
        QTest::newRow("grouped price") << 1234.5 << "0,5" << false << "1.234,00" << false;
        QTest::newRow("whole price") << 10.0 << "10" << false << "0,00" << false;
    }
    void discountArithmetic()
    {
        QFETCH(double, prezzo);
        QFETCH(QString, sconto);
        QFETCH(bool, percento);
        QFETCH(QString, atteso);
        QFETCH(bool, azzera);
        // The result is optional. It carries the price as display text and whether the discount
        // box must be cleared.
        const auto r = Offerte::prezzoScontato(prezzo, sconto, percento);
        QVERIFY(r);
        QCOMPARE(r->prezzo, atteso);
        QCOMPARE(r->azzeraSconto, azzera);
    }
    void discountThatIsNoNumber()
    {
        // An empty or non-numeric discount gives no result at all.
        QVERIFY(!Offerte::prezzoScontato(10, "", false));
        QVERIFY(!Offerte::prezzoScontato(10, "x", false));
        // The reverse computation: the discount from a typed price, 10 − 7,5 = 2,50.
        QCOMPARE(*Offerte::scontoDaPrezzo(10, "7,5"), QString("2,50"));
    }

    // Each check of the period with its refused and accepted edge, on 28/02/2028.
    void periodRule_data()
    {
        using P = Offerte::Periodo;
        QTest::addColumn<QString>("dal");
        QTest::addColumn<QString>("al");
        QTest::addColumn<int>("esito");
        QTest::addColumn<int>("casella");
        // Both blank forms of the mask, underscores and spaces, count as missing, and no box is
        // marked.
        QTest::newRow("masks left blank") << "__/__/____"
                                          << "  /  /    " << int(P::Mancante) << int(P::Nessuna);
        QTest::newRow("end missing") << "28/02/2028"
                                     << "" << int(P::Mancante) << int(P::Al);
        // 2028 has no 30 February, so the start is invalid and its box is marked.
        QTest::newRow("no such day") << "30/02/2028"
                                     << "01/03/2028" << int(P::NonValida) << int(P::Dal);
        // A short form that is not in the full day/month/year shape is refused as not valid.
        QTest::newRow("end not a date") << "28/02/2028"
                                        << "1/3/28" << int(P::NonValida) << int(P::Al);
        // 2028 is a leap year. A period whose start equals its end is accepted.
        QTest::newRow("leap day, one day long") << "29/02/2028"
                                                << "29/02/2028" << int(P::Ok) << int(P::Nessuna);
        // Both dates are valid here, so the order check is what refuses the row, and it marks the
        // start box.
        QTest::newRow("end before start") << "01/03/2028"
                                          << "29/02/2028" << int(P::Invertita) << int(P::Dal);
        // The start may equal the reference day.
        QTest::newRow("starts today") << "28/02/2028"
                                      << "01/03/2028" << int(P::Ok) << int(P::Nessuna);
        // One day before the reference day is refused as past.
        QTest::newRow("started yesterday") << "27/02/2028"
                                           << "01/03/2028" << int(P::Passata) << int(P::Dal);
    }
    void periodRule()
    {
        QFETCH(QString, dal);
        QFETCH(QString, al);
        QFETCH(int, esito);
        QFETCH(int, casella);
        // The reference day is passed in, so these rows do not depend on the day the tests run.
        const Offerte::Periodo p = Offerte::verificaPeriodo(dal, al, QDate(2028, 2, 28));
        QCOMPARE(int(p.esito), esito);
        QCOMPARE(int(p.casella), casella);
        // A message exists exactly when the outcome is not Ok.
        QCOMPARE(p.messaggio.isEmpty(), esito == Offerte::Periodo::Ok);
        // Parsed dates are only checked when the outcome is Ok.
        if (esito == Offerte::Periodo::Ok)
            QVERIFY(p.dal == Vb::parseDate(dal) && p.al == Vb::parseDate(al));
    }

    void frameChain()
    {
        TestEnv env;
        Frame f;
        // setFocus sends focus-in and focus-out events only while the window is active, and the
        // steps below rely on moving focus.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Typing a discount leaves the price; a click on the option, already selected, gives it.
        f.sconto->setText("2,5");
        // Setting the text alone computes nothing.
        QCOMPARE(f.prezzo->text(), QString());
        // Clicking an option that is already checked keeps it checked but still emits clicked. The
        // price appears only after this click.
        cliccaOpzione(f.euro);
        QVERIFY(f.euro->isChecked());
        QCOMPARE(f.prezzo->text(), QString("7,50"));
        // Per cent gives 10 × (1 − 2,5/100) = 9,75, and the label changes with the option.
        f.perc->setChecked(true);
        QCOMPARE(f.label->text(), QString("quanta %"));
        QCOMPARE(f.prezzo->text(), QString("9,75"));
        f.euro->setChecked(true);
        QCOMPARE(f.label->text(), QString("di quanti €"));
        QCOMPARE(f.prezzo->text(), QString("7,50"));
        // A typed promotional price gives the euro discount and comes back with two decimals.
        f.perc->setChecked(true);
        f.prezzo->setFocus();
        f.prezzo->clear();
        // Typed keys go through the box's key handling, which turns the point into a comma.
        QTest::keyClicks(f.prezzo, "7.5");
        QCOMPARE(f.prezzo->text(), QString("7,5"));
        // Leaving the price box switches to euro, computes 10 − 7,5 = 2,50 as the discount, and
        // rewrites the price with two decimals.
        f.sconto->setFocus();
        QVERIFY(f.euro->isChecked());
        QCOMPARE(f.sconto->text(), QString("2,50"));
        QCOMPARE(f.prezzo->text(), QString("7,50"));
        QVERIFY(!f.handlers->scontoDaPrezzo());
        // A discount larger than the price stays as typed and leaves no price, saying why.
        f.sconto->setText("12");
        QCOMPARE(f.prezzo->text(), QString("7,50"));
        // 10 − 12 is negative. The price is cleared, the reason is shown, and the typed discount
        // is kept.
        cliccaOpzione(f.euro);
        QVERIFY(f.prezzo->text().isEmpty());
        QCOMPARE(f.motivo->text(), QString("Sconto superiore al prezzo del PLU"));
        QVERIFY(f.motivo->isVisible());
        QCOMPARE(f.sconto->text(), QString("12"));
        f.sconto->setText("2");
        cliccaOpzione(f.euro);
        // 10 − 2 = 8,00, and the reason label is hidden again.
        QCOMPARE(f.prezzo->text(), QString("8,00"));
        QVERIFY(!f.motivo->isVisible());
        // Keys of the discount box: a point becomes a comma, letters are dropped.
        f.sconto->clear();
        f.sconto->setFocus();
        // The letter is dropped and the point becomes a comma, giving 1,5.
        QTest::keyClicks(f.sconto, "1a.5");
        QCOMPARE(f.sconto->text(), QString("1,5"));
        // With an empty list nothing is computed.
        f.prezzoArticolo.reset();
        f.prezzo->setText("keep");
        f.perc->setChecked(true);
        QCOMPARE(f.prezzo->text(), QString("keep"));
    }

    void periodChecks_data()
    {
        QTest::addColumn<QString>("dal");
        QTest::addColumn<QString>("al");
        QTest::addColumn<QString>("prezzo");
        // Each riga call below is used as one row, with its values in column order: dal, al,
        // prezzo, message, sconto.
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("sconto");
        const QString date = "Verificare le date per il periodo di promozione";
        const Riga<QString, QString, QString, QString, QString> riga;
        riga("today to today", d(0), d(0), "7,50", "", "2,5");
        riga("tomorrow to next week", d(1), d(7), "7,50", "", "2,5");
        riga("no price", d(0), d(1), "", "Attenzione nessun prezzo promozionale calcolato - Impossibile continuare",
             "");
        riga("discount above the price", d(0), d(1), "", "Sconto superiore al prezzo del PLU - Impossibile continuare",
             "12");
        // Saved, and a later check reads 7.5 from PrzScnt, so the stored price follows the
        // discount, not the typed 9,99.
        riga("price not from the discount", d(0), d(0), "9,99", "", "2,5"); // stored as the discount gives it
        // setText bypasses the key filtering, so a minus sign can reach the save.
        riga("pasted negative discount", d(0), d(0), "", "Formato 'Sconto' non valido - Impossibile continuare", "-1");
        riga("zero discount", d(0), d(0), "10,00",
             "Sconto pari a zero: il prezzo promozionale è quello del PLU - Impossibile continuare", "0");
        // Any missing date, in any blank form, gives the same date message.
        riga("both dates empty", "", "", "7,50", date, "2,5");
        riga("masks left blank", "__/__/____", "  /  /    ", "7,50", date, "2,5");
        riga("only start", d(0), "", "7,50", date, "2,5");
        riga("only end", "", d(3), "7,50", date, "2,5");
        riga("bad start", "31/02/2030", d(3), "7,50", "Data non Valida!", "2,5");
        riga("bad end", d(0), "99/99/9999", "7,50", "Data non Valida!", "2,5");
        riga("end before start", d(3), d(2), "7,50", "Data 'DAL' più RECENTE di quella 'AL'!Operazione non Valida",
             "2,5");
        riga("starts yesterday", d(-1), d(2), "7,50", "Verifica l'impostazione delle date", "2,5");
    }
    void periodChecks()
    {
        QFETCH(QString, dal);
        QFETCH(QString, al);
        QFETCH(QString, prezzo);
        QFETCH(QString, message);
        QFETCH(QString, sconto);
        TestEnv env;
        // A fresh TestEnv for each row. Article 1 matches the Frame's selected code.
        articolo(1);
        Frame f;
        // Set after construction, so they replace the default today dates.
        f.dal->setText(dal);
        f.al->setText(al);
        f.sconto->setText(sconto);
        f.prezzo->setText(prezzo);
        // Drops anything shown while the frame was built, so exactly the save's messages are
        // compared.
        env.clearMessages();
        // The handler is called directly and reports whether a row was stored.
        const bool saved = f.handlers->cmdConfermaPromozione_Click();
        QCOMPARE(saved, message.isEmpty());
        QCOMPARE(env.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), saved ? 1 : 0);
        // For an invalid date, the box holding it is reset to today.
        if (message == "Data non Valida!")
            QVERIFY(f.dal->text() == d(0) || f.al->text() == d(0)); // the bad box gets today
        if (saved) {
            // Dates are stored as ISO date text.
            QCOMPARE(valoreDb("SELECT DataDAL FROM Offerte").toString(), Vb::isoDate(Vb::parseDate(dal)));
            QCOMPARE(valoreDb("SELECT Modificato FROM Magazzino WHERE CodMateriale = 1").toInt(), 1);
            // 7.5 and 2.5 for every saved row, including the 9,99 row.
            QCOMPARE(valoreDb("SELECT PrzScnt FROM Offerte").toDouble(), 7.5);
            QCOMPARE(valoreDb("SELECT ScontoVal FROM Offerte").toDouble(), 2.5);
            QCOMPARE(valoreDb("SELECT Pezzi FROM Offerte").toString(), QString("1"));
        }
    }

    // The article window closed and deleted while its promotion frame tells something: a date to
    // correct (the box it would correct is gone) or a promotion that cannot be read.
    void articleWindowClosedDuringAMessage()
    {
        TestEnv env;
        articolo(1);
        // The first round closes the window during a date message, and the second during a read
        // failure.
        for (const bool lettura : {false, true}) {
            // The QPointer turns null once the window is deleted, which the check after the click
            // relies on.
            QPointer<Magazzino> w = &apriMagazzinoAttivato();
            QTRY_COMPARE(w->ListMagazzino->count(), 1);
            w->ListMagazzino->selezionaRiga(0);
            if (lettura) {
                // With the table renamed, reading the promotion fails. It is renamed back after
                // the loop.
                QVERIFY(Db::exec("ALTER TABLE Offerte RENAME TO OfferteAltrove"));
            } else {
                w->cmdPromozioni->click();
                // An invalid start, so CONFERMA shows the date message that would correct this
                // box.
                w->MaskDal->setText("31/02/2030");
                w->MaskAl->setText(d(3));
                w->txtSconto->setText("2,5");
            }
            env.clearMessages();
            chiudeAlMessaggio(env.interazione(), w);
            (lettura ? w->cmdPromozioni : w->cmdConfermaPromozione)->click();
            // The window was deleted while its message was open.
            QVERIFY(!w);
            QCOMPARE(env.messages(),
                     QStringList{lettura ? "ATTENZIONE! Lettura della promozione non riuscita" : "Data non Valida!"});
            // Clears the message hook of this round before the next round sets its own.
            env.interazione().onShown = nullptr;
        }
        QVERIFY(Db::exec("ALTER TABLE OfferteAltrove RENAME TO Offerte"));
        // Neither round stored anything.
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 0);
    }

    void saveReplacesSamePeriodOnly()
    {
        TestEnv env;
        articolo(1);
        Frame f;
        f.dal->setText(d(1));
        f.al->setText(d(5));
        // Per cent 20 on 10 gives the typed 8,00.
        f.perc->setChecked(true);
        f.sconto->setText("20");
        f.euro->setChecked(false);
        f.prezzo->setText("8,00");
        QVERIFY(f.handlers->cmdConfermaPromozione_Click());
        f.sconto->clear(); // an empty discount beside a price: the euro discount comes from the price
        // The same start and end as the first save, so that row is replaced: one row remains, with
        // ScontoVal 10 − 8 = 2 and no per cent. The option also moves to euro.
        QVERIFY(f.handlers->cmdConfermaPromozione_Click());
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 1);
        QCOMPARE(valoreDb("SELECT ScontoPer FROM Offerte").toDouble(), 0.0);
        QCOMPARE(valoreDb("SELECT ScontoVal FROM Offerte").toDouble(), 2.0);
        QVERIFY(f.euro->isChecked());
        f.perc->setChecked(true);
        f.sconto->setText("20");
        // The same start with another end adds a row instead of replacing one, so replacing needs
        // both dates to match.
        f.al->setText(d(6));
        QVERIFY(f.handlers->cmdConfermaPromozione_Click());
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 2);
        // The promotion shown is the first by its start.
        f.dal->setText(d(0));
        f.al->setText(d(0));
        QVERIFY(f.handlers->cmdConfermaPromozione_Click());
        // Today's period starts earliest, so it is the one loaded, with its per cent option,
        // discount and price.
        f.handlers->CaricaOffertaArticolo("1");
        QCOMPARE(f.dal->text(), d(0));
        QVERIFY(f.perc->isChecked());
        QCOMPARE(f.sconto->text(), QString("20"));
        QCOMPARE(f.prezzo->text(), QString("8,00"));
        // No promotion: empty boxes, per cent selected.
        f.euro->setChecked(true);
        // Article 2 has no promotion. Loading it clears the boxes and selects per cent even though
        // euro was set.
        f.handlers->CaricaOffertaArticolo("2");
        QVERIFY(f.perc->isChecked());
        QVERIFY(f.sconto->text().isEmpty() && f.prezzo->text().isEmpty());
    }

    void saveFailureChangesNothing()
    {
        TestEnv env;
        articolo(1);
        // Article, start, end, euro discount 1, per cent 0, and price 9, which salva stores as
        // PrzScnt.
        Offerte::Offerta o{1, QDate::currentDate(), QDate::currentDate().addDays(2), 1, 0, 9};
        QVERIFY(Offerte::salva(o));
        // Cleared, so a failed save that touched the article would show.
        QVERIFY(Db::exec("UPDATE Magazzino SET Modificato = 0"));
        // The trigger aborts every insert into Offerte, so the second salva fails at its insert.
        QVERIFY(Db::exec("CREATE TRIGGER bad BEFORE INSERT ON Offerte BEGIN SELECT RAISE(ABORT, 'x'); END"));
        o.przScnt = 5;
        QVERIFY(!Offerte::salva(o));
        // The old same-period row survives, so its removal was undone together with the failed
        // insert.
        QCOMPARE(valoreDb("SELECT PrzScnt FROM Offerte").toDouble(), 9.0); // the old row is still there
        QCOMPARE(valoreDb("SELECT Modificato FROM Magazzino").toInt(), 0);
    }

    // On the article window: a typed promotional price above the sale price (2,00 for 1,60) is
    // named as what is wrong, under the price box and whole, and CONFERMA says the same.
    void priceAboveTheSalePrice()
    {
        TestEnv env;
        // Costo 1.6 is the sale price that the reason message quotes.
        QVERIFY(Db::exec("INSERT INTO Magazzino (CodMateriale, Descrizione, Costo) VALUES (1, 'Latte', 1.6)"));
        Magazzino& w = Forms::get<Magazzino>();
        w.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.ListMagazzino->count(), 1);
        w.ListMagazzino->selezionaRiga(0);
        w.cmdPromozioni->click();
        QVERIFY(w.frPromozione->isVisible());
        w.txtPrezzoScontato->setFocus();
        QTest::keyClicks(w.txtPrezzoScontato, "2,00");
        w.MaskDal->setFocus();
        // 1,60 − 2,00 = −0,40, and the typed price is kept.
        QCOMPARE(w.txtSconto->text(), QString("-0,40"));
        QCOMPARE(w.txtPrezzoScontato->text(), QString("2,00"));
        const QString motivo = "Prezzo promozionale (2,00) superiore al prezzo del PLU (1,60)";
        QCOMPARE(w.lblMotivoPrezzo->text(), motivo);
        QVERIFY(w.lblMotivoPrezzo->isVisible());
        // Whole: the label is as tall as its wrapped text needs and lies inside the frame.
        QTRY_VERIFY(w.lblMotivoPrezzo->height() >= w.lblMotivoPrezzo->heightForWidth(w.lblMotivoPrezzo->width()));
        QVERIFY(w.frPromozione->rect().contains(w.lblMotivoPrezzo->geometry()));
        env.clearMessages();
        w.cmdConfermaPromozione->click();
        // CONFERMA repeats the reason with the refusal suffix and stores nothing.
        QCOMPARE(env.messages(), QStringList{motivo + " - Impossibile continuare"});
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 0);
        // A price below the sale price again: the line goes.
        w.txtPrezzoScontato->setFocus();
        w.txtPrezzoScontato->clear();
        QTest::keyClicks(w.txtPrezzoScontato, "1,50");
        w.MaskDal->setFocus();
        // 1,60 − 1,50 = 0,10, and the reason line is hidden.
        QCOMPARE(w.txtSconto->text(), QString("0,10"));
        QVERIFY(!w.lblMotivoPrezzo->isVisible());
        w.unload();
    }

    void list()
    {
        TestEnv env;
        articolo(1);
        articolo(2);
        const QDate t = QDate::currentDate();
        QVERIFY(Offerte::salva({1, t.addDays(1), t.addDays(3), 1.5, 0, 8.5}));
        QVERIFY(Offerte::salva({1, t.addDays(10), t.addDays(12), 0, 10, 9}));
        QVERIFY(Offerte::salva({2, t, t, 0, 5, 9.5}));
        // No article 3 exists in Magazzino. Its row starts five days before today.
        QVERIFY(Offerte::salva({3, t.addDays(-5), t, 0, 5, 1})); // article missing
        const auto rows = *Offerte::elenco(t).valore;
        // With today as the date, article 3's period, which started earlier, is left out. The rows
        // come in start order: article 2 today, then article 1's period from tomorrow.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).testo,
                 QStringList({"1", "2", "ART2", Vb::formatDate(t), Vb::formatDate(t), "0,00", "5", "9,50"}));
        QCOMPARE(rows.at(1).testo.at(3), Vb::formatDate(t.addDays(1)));
        QCOMPARE(rows.at(1).testo.at(5), QString("1,50"));
        // Listed from five days back, article 3's row comes first and shows NON TROVATO as its
        // description.
        QCOMPARE(Offerte::elenco(t.addDays(-5)).valore->first().testo.at(2), QString("NON TROVATO"));
    }

    // On the article window: removing one row of the list removes that period alone, also when
    // another program stored it with a time of day; the article's other period stays, in the
    // table and in the list.
    void removingOneRowKeepsTheOtherPeriods()
    {
        TestEnv env;
        articolo(1);
        const QDate t = QDate::currentDate();
        QVERIFY(Offerte::salva({1, t, t.addDays(3), 1.5, 0, 8.5}));
        QVERIFY(Offerte::salva({1, t.addDays(10), t.addDays(12), 0, 10, 9}));
        // Only today's period gets a time of day, and its stored dates no longer equal plain ISO
        // dates.
        QVERIFY(Db::exec("UPDATE Offerte SET DataDAL = DataDAL || ' 08:30:00', DataAL = DataAL || ' 19:00:00' "
                         "WHERE DataDAL = ?",
                         {Vb::isoDate(t)}));
        QVERIFY(Db::exec("UPDATE Magazzino SET Modificato = 0"));
        Magazzino& w = Forms::get<Magazzino>();
        w.showModeless();
        QTRY_COMPARE(w.ListMagazzino->count(), 1);
        w.cmdVediTutteLePromozioni->click();
        // Both of the article's periods are listed.
        QCOMPARE(w.lstOfferte->count(), 2);
        // Row 0 is today's period, the one stored with times.
        w.lstOfferte->selezionaRiga(0);
        // Cancelling the confirmation removes nothing.
        env.answer({QMessageBox::Cancel});
        w.cmdEliminaOfferta->click();
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 2);
        env.answer({QMessageBox::Ok});
        w.cmdEliminaOfferta->click();
        // Only the later period remains, in the table and in the list, and the article is marked
        // modified.
        QCOMPARE(valoreDb("SELECT DataDAL FROM Offerte").toString(), Vb::isoDate(t.addDays(10)));
        QCOMPARE(valoreDb("SELECT COUNT(*) FROM Offerte").toInt(), 1);
        QCOMPARE(w.lstOfferte->count(), 1);
        QCOMPARE(w.lstOfferte->testo(0, 3), Vb::formatDate(t.addDays(10)));
        QCOMPARE(valoreDb("SELECT Modificato FROM Magazzino").toInt(), 1);
        w.unload();
    }

    void startNotice_data()
    {
        // An empty setting means the key is not written.
        QTest::addColumn<QString>("setting"); // empty: key missing
        QTest::addColumn<int>("starts");      // days from today of a promotion's start
        QTest::addColumn<int>("ends");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::newRow("missing key") << "" << 0 << 0 << "" << 0;
        QTest::newRow("falso") << "FALSO" << 0 << 0 << "" << 0;
        QTest::newRow("starts today") << "Vero" << 0 << 3 << "INIZIANO DELLE OFFERTE - EFFETTUARE UN INVIO ALLE CASSE"
                                      << 20;
        QTest::newRow("ends today") << "Vero" << -3 << 0 << "TERMINANO DELLE OFFERTE - EFFETTUARE UN INVIO ALLE CASSE"
                                    << 20;
        // Lower-case vero also switches the notice on. With both a start and an end today the text
        // is longer and set at 18 points.
        QTest::newRow("both") << "vero" << 0 << 0 << "INIZIANO/TERMINANO DELLE OFFERTE - EFFETTUARE UN INVIO ALLE CASSE"
                              << 18;
        // On, but nothing starts or ends today.
        QTest::newRow("none today") << "Vero" << 1 << 2 << "" << 0;
    }
    void startNotice()
    {
        QFETCH(QString, setting);
        QFETCH(int, starts);
        QFETCH(int, ends);
        QFETCH(QString, text);
        QFETCH(int, points);
        TestEnv env;
        if (!setting.isEmpty())
            QVERIFY(ScriviINI(env.setup(), "Promozioni", "AvvisoAttivo", setting));
        const QDate t = QDate::currentDate();
        // Article 1 is not inserted in these rows. Only the promotion's dates matter to the
        // notice.
        QVERIFY(Offerte::salva({1, t.addDays(starts), t.addDays(ends), 1, 0, 1}));
        // The label has a shown parent, so isVisible() reflects what the notice does to it.
        QWidget w;
        QLabel lbl("before", &w);
        w.show();
        // Today is passed as the reference day.
        Offerte::AvvisoPromozioni(&lbl, t);
        if (setting.isEmpty())
            QCOMPARE(LeggiINI(env.setup(), "Promozioni", "AvvisoAttivo", "?"), QString("Falso"));
        if (!text.isEmpty()) {
            QCOMPARE(lbl.text(), text);
            QCOMPARE(lbl.font().pointSize(), points);
            QVERIFY(lbl.isVisible());
        } else if (setting.isEmpty() || setting == "FALSO") {
            // Switched off, the label keeps its old text and stays visible.
            QCOMPARE(lbl.text(), QString("before")); // switched off: the label is left alone
            QVERIFY(lbl.isVisible());
        } else {
            // Switched on with nothing today, the label is hidden.
            QVERIFY(!lbl.isVisible());
        }
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestOfferte)
#include "tst_offerte.moc"
