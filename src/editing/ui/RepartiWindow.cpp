/*
 * Runs the department management window: a table of all departments, a detail frame that is
 * read-only in view mode and editable in edit mode, and buttons to edit, reset or send departments
 * to the register. ModoVisualizza reloads the table through CaricaReparti, then shows the selected
 * row through MostraReparto. Modifica goes through PreparaPerModifica, and Conferma runs
 * ControllaCampi and then SalvaReparto. A picture clicked in File1 sets m_nuovaCartella and
 * m_nuovoFile, and SalvaReparto passes them on; the hidden EsistenzaFigura box records whether the
 * current picture loaded. Message boxes wait, and the window may be deleted meanwhile, so the code
 * checks a QPointer after each one before touching widgets.
 */
#include "editing/ui/RepartiWindow.h"

#include "core/AppState.h"
#include "core/Database.h"
#include "core/Paths.h"
#include "core/VbConvert.h"
#include "core/Wait.h"
#include "core/ui/KeyPressFilter.h"
#include "core/ui/Ui.h"
#include "editing/ArticleRules.h"
#include "editing/Reparti.h"
#include "reglink/LineaCassa.h"
#include "reglink/TrasferimentoReparti.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The two texts the hidden EsistenzaFigura box holds; ControllaCampi compares against kFalse.
const QString kFalse = QStringLiteral("False");
const QString kTrue = QStringLiteral("True");

// The boxes stop taking characters at their length; a longer stored text is still shown whole.
void limita(QLineEdit* box, int massimo, const std::function<int(int)>& regola)
{
    // The filter returns 0 to drop a key. Backspace (8) always passes the length check, and a
    // selection is allowed through because the typed key replaces it. With NomeReparto at 16
    // characters and nothing selected, a 17th letter is dropped.
    KeyPressFilter::install(box, [box, massimo, regola](int k) {
        if (k != 8 && box->text().size() >= massimo && !box->hasSelectedText())
            return 0;
        // After the length check, the box's own rule may change or drop the key; a box with no
        // rule gets the key unchanged.
        return regola ? regola(k) : k;
    });
}

// Returns the button pressed, so ControllaCampi can test for Yes.
QMessageBox::StandardButton messaggio(const QString& testo, QMessageBox::StandardButtons b = QMessageBox::Ok)
{
    // These checks carry the default application title.
    return Msg::box(testo, b, QMessageBox::NoIcon, QMessageBox::NoButton, QApplication::applicationName());
}

} // namespace

// m_vitaArchivio tracks the archive's lifetime; later calls into m_archivio are made only while it
// has not expired.
RepartiWindow::RepartiWindow(ArchivioCallbacks& archivio, QWidget* parent)
    : FormBase(parent), m_archivio(archivio), m_vitaArchivio(archivio.vita())
{
    setObjectName(QStringLiteral("Reparti"));
    setAccessibleDescription(QStringLiteral("Reparti"));
    setWindowTitle(app().titoloProgramma);
    auto* root = new QVBoxLayout(this);

    Reparti = named(new QLabel(QStringLiteral("- Gestione Reparti -"), this), QStringLiteral("Reparti"));
    Reparti->setAlignment(Qt::AlignCenter);
    QFont big = Reparti->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Reparti->setFont(big);
    root->addWidget(Reparti);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 3);
    Label3 = named(new QLabel(QStringLiteral("Reparti:"), this), QStringLiteral("Label3"));
    left->addWidget(Label3);
    // Column 0 holds the department code that codiceSelezionato parses as an integer, and column 1
    // holds the name used in the edit frame's title.
    ListReparti = named(new QTableWidget(0, 6, this), QStringLiteral("ListReparti"), QStringLiteral("Reparti:"));
    ListReparti->setHorizontalHeaderLabels({QStringLiteral("Reparto"), QStringLiteral("Descrizione"),
                                            QStringLiteral("Iva"), QStringLiteral("PrezzoUni"),
                                            QStringLiteral("Sconto Uni"), QStringLiteral("Icona")});
    ListReparti->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListReparti->setSelectionMode(QAbstractItemView::SingleSelection);
    ListReparti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListReparti->verticalHeader()->hide();
    ListReparti->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListReparti->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ListReparti->verticalHeader()->setDefaultSectionSize(ListReparti->fontMetrics().height() + 8);
    left->addWidget(ListReparti, 1);
    Label3->setBuddy(ListReparti);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 2);
    Frame1 = named(new QGroupBox(QStringLiteral("Parametri Reparto"), this), QStringLiteral("Frame1"));
    // A disabled Frame1 means view mode, and inModifica reads this state back.
    Frame1->setEnabled(false);
    auto* g = new QGridLayout(Frame1);
    int row = 0;
    // campo captures row by reference and increments it, so each call places its label and box on
    // the next grid row.
    const auto campo = [&](QWidget* w, const QString& caption) {
        auto* l = new QLabel(caption, Frame1);
        l->setBuddy(w);
        w->setAccessibleName(caption);
        g->addWidget(l, row, 0);
        g->addWidget(w, row++, 1);
    };
    NomeReparto = named(new QLineEdit(Frame1), QStringLiteral("NomeReparto"));
    campo(NomeReparto, QStringLiteral("Nome Reparto (Max 16 caratteri)"));
    Iva = named(new QLineEdit(Frame1), QStringLiteral("Iva"));
    campo(Iva, QStringLiteral("Iva al Reparto"));
    txtValoreReparto = named(new QLineEdit(Frame1), QStringLiteral("txtValoreReparto"));
    campo(txtValoreReparto, QStringLiteral("Valore Reparto"));
    ckPrezzoZero = named(new QCheckBox(QStringLiteral("Prezzo Zero"), Frame1), QStringLiteral("ckPrezzoZero"));
    g->addWidget(ckPrezzoZero, row++, 1);
    Fiscale = named(new QCheckBox(QStringLiteral("Non Fiscale"), Frame1), QStringLiteral("Fiscale"));
    g->addWidget(Fiscale, row++, 1);

    // Hidden controls: nothing shows them, the procedures still fill and read them.
    Prezzo = named(new QLineEdit(Frame1), QStringLiteral("Prezzo"), QStringLiteral("Prezzo Prefissato"));
    // Prezzo stays disabled until Check1 is ticked (connected below); Sconto follows Check2 the
    // same way.
    Prezzo->setEnabled(false);
    Check1 = named(new QCheckBox(QStringLiteral("Prezzo Prefissato"), Frame1), QStringLiteral("Check1"));
    Sconto = named(new QLineEdit(Frame1), QStringLiteral("Sconto"), QStringLiteral("Sconto Automatico (%)"));
    Sconto->setEnabled(false);
    Check2 = named(new QCheckBox(QStringLiteral("Sconto Automatico (%)"), Frame1), QStringLiteral("Check2"));
    Check3 = named(new QCheckBox(QStringLiteral("Icona"), Frame1), QStringLiteral("Check3"));
    FrameIcona = named(new QGroupBox(QStringLiteral("Icona"), Frame1), QStringLiteral("FrameIcona"));
    auto* fi = new QVBoxLayout(FrameIcona);
    Dir1 = named(new QLineEdit(FrameIcona), QStringLiteral("Dir1"), QStringLiteral("Dir:"));
    File1 = named(new QListWidget(FrameIcona), QStringLiteral("File1"), QStringLiteral("Files:"));
    Image1 = named(new QLabel(FrameIcona), QStringLiteral("Image1"));
    fi->addWidget(Dir1);
    fi->addWidget(File1);
    fi->addWidget(Image1);
    // Starts as "False", meaning no picture has been loaded yet.
    EsistenzaFigura = named(new QLineEdit(kFalse, Frame1), QStringLiteral("EsistenzaFigura"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{Prezzo, Check1, Sconto, Check2, Check3, FrameIcona, EsistenzaFigura})
        w->hide();

    auto* fb = new QHBoxLayout;
    Conferma = named(new QPushButton(QStringLiteral("Conferma"), Frame1), QStringLiteral("Conferma"));
    Annulla = named(new QPushButton(QStringLiteral("Annulla"), Frame1), QStringLiteral("Annulla"));
    fb->addWidget(Conferma);
    fb->addWidget(Annulla);
    g->addLayout(fb, row++, 0, 1, 2);
    g->setRowStretch(row, 1);
    right->addWidget(Frame1, 1);

    frAvviso = named(new QGroupBox(QStringLiteral("Avviso"), this), QStringLiteral("frAvviso"));
    auto* fa = new QVBoxLayout(frAvviso);
    lblAvviso = named(new QLabel(QStringLiteral("ATTENDERE... INVIO IN CORSO"), frAvviso), QStringLiteral("lblAvviso"));
    fa->addWidget(lblAvviso);
    // Hidden until the register transfer shows it through Pannello::mostraAvviso.
    frAvviso->hide();
    right->addWidget(frAvviso);

    auto* buttons = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("Modifica Reparto"), QStringLiteral("Azzera Reparto"),
                                 QStringLiteral("Trasferisci sulla CASSA")};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = named(new QPushButton(captions[i], this), QStringLiteral("Command1_%1").arg(i));
        buttons->addWidget(Command1[i]);
        // The index is captured by value, so each button passes its own index to Command1_Click.
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    buttons->addStretch(1);
    Uscita = named(new QPushButton(QStringLiteral("Chiudi"), this), QStringLiteral("Uscita"));
    buttons->addWidget(Uscita);
    root->addLayout(buttons);
    StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    auto* ora = new QLabel(StatusBar1);
    auto* data = new QLabel(StatusBar1);
    StatusBar1->addPermanentWidget(ora);
    StatusBar1->addPermanentWidget(data);
    // Run once right away so the labels are filled before the first timer tick, then every second.
    const auto orologio = [ora, data] {
        const QDateTime now = QDateTime::currentDateTime();
        ora->setText(now.time().toString(QStringLiteral("HH:mm")));
        data->setText(Vb::formatDate(now.date()));
    };
    orologio();
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, orologio);
    t->start(1000);
    root->addWidget(StatusBar1);

    connect(Conferma, &QPushButton::clicked, this, &RepartiWindow::Conferma_Click);
    connect(Annulla, &QPushButton::clicked, this, &RepartiWindow::Annulla_Click);
    connect(Uscita, &QPushButton::clicked, this, &RepartiWindow::Uscita_Click);
    // A row chosen by mouse or keyboard is shown; the list's own reload does not count.
    connect(ListReparti, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        // m_caricamento is true during CaricaReparti, so its setCurrentCell is ignored. A negative
        // row, seen when the table is cleared, is ignored as well, and so is moving between
        // columns of the same row.
        if (!m_caricamento && row >= 0 && row != previous)
            ListReparti_Click();
    });
    // Ticking Non Fiscale forces VAT to "0" and locks the box. Unticking unlocks it but leaves the
    // 0.
    connect(Fiscale, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Iva->setText(QStringLiteral("0"));
        Iva->setEnabled(!on);
    });
    connect(Check1, &QCheckBox::toggled, Prezzo, &QWidget::setEnabled);
    connect(Check2, &QCheckBox::toggled, Sconto, &QWidget::setEnabled);
    connect(Check3, &QCheckBox::toggled, this, [this](bool on) {
        FrameIcona->setEnabled(on);
        File1->setEnabled(on);
    });
    // Any directory change drops the preview and the picture flag, then relists the files.
    connect(Dir1, &QLineEdit::textChanged, this, [this] {
        Image1->clear();
        EsistenzaFigura->setText(kFalse);
        aggiornaFile1();
    });
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { File1_Click(it->text()); });

    // Each box gets a rule that reads that box's own current text when a key arrives.
    const auto decimale = [](QLineEdit* box) {
        return [box](int k) { return ArticleRules::filtroDecimale(k, box->text()); };
    };
    limita(NomeReparto, 16, {});
    limita(Iva, 5, decimale(Iva));
    limita(Prezzo, 5, decimale(Prezzo));
    limita(Sconto, 5, decimale(Sconto));
    limita(txtValoreReparto, 5, [](int k) { return FiltraTasto(k, 3); });
}

void RepartiWindow::formLoad()
{
    AssegnaImmaginiPulsanti(this);
    if (const QScreen* s = screen()) {
        const QRect a = s->availableGeometry();
        // Centre a window of 75% of the available area; this is the size it returns to when
        // un-maximised.
        resize(a.width() * 75 / 100, a.height() * 75 / 100);
        move(a.center() - rect().center());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    // Setting Dir1 fires its textChanged handler, which fills File1.
    Dir1->setText(QDir::currentPath());
    Attesa(650, InputUtente::Trattenuto);
}

void RepartiWindow::formActivate()
{
    if (!app().testoStato.isEmpty())
        setWindowTitle(app().testoStato);
    for (QWidget* w : std::initializer_list<QWidget*>{this, Frame1, FrameIcona, Reparti, Fiscale, Check1, Check2,
                                                      Check3, ckPrezzoZero})
        setBackground(w, app().coloreSfondo);
    // ModoVisualizza can show a warning during which the window is closed. If the window survives,
    // ListReparti_Click re-enables Modifica and Azzera.
    QPointer<RepartiWindow> self(this);
    ModoVisualizza();
    if (self)
        ListReparti_Click();
}

bool RepartiWindow::formQueryUnload()
{
    // Closing is refused while a transfer to the register is running; Uscita_Click relies on this
    // result.
    return !app().trasferimentoInCorso();
}

void RepartiWindow::formUnload()
{
    // Only under this exchange word is the register's serial port closed on unload, with a pause
    // after closing.
    if (app().parolaInterscambio == QLatin1String("QUIDAR")) {
        QSerialPort& cassa = RegLink::linea().Cassa();
        if (cassa.isOpen()) {
            cassa.close();
            Attesa(600, InputUtente::Trattenuto);
        }
    }
}

// Returns the integer in column 0 of the current row. *ok is false when there is no row, no item
// or text that is not an integer; then 0 is returned. For example, "12" gives 12 with ok true, and
// "A1" gives 0 with ok false.
int RepartiWindow::codiceSelezionato(bool* ok) const
{
    const int r = ListReparti->currentRow();
    const QTableWidgetItem* it = r >= 0 ? ListReparti->item(r, 0) : nullptr;
    *ok = false;
    return it ? it->text().toInt(ok) : 0;
}

bool RepartiWindow::inModifica() const
{
    return Frame1->isEnabled();
}

// Rows are cleared first. After a failed read the table stays empty, the fields are blanked, and
// the guard is lowered before the warning. The first row is selected without triggering
// ListReparti_Click, so callers show it themselves.
void RepartiWindow::CaricaReparti()
{
    m_caricamento = true;
    ListReparti->setRowCount(0);
    const Letto<QList<Reparto>> letti = Reparti::tutti();
    if (!letti.ok) {
        m_caricamento = false;
        svuotaCampi();
        Msg::warn(QStringLiteral("ATTENZIONE! Lettura dei reparti non riuscita"));
        return;
    }
    const QList<Reparto>& rows = *letti.valore;
    ListReparti->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = Reparti::riga(rows.at(r));
        for (int c = 0; c < cells.size(); ++c)
            ListReparti->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    if (!rows.isEmpty())
        ListReparti->setCurrentCell(0, 0);
    m_caricamento = false;
}

// Returns false, leaving Image1 as it was, when the file is missing or is not a picture Qt can
// load.
bool RepartiWindow::mostraIcona(const QString& path)
{
    const QPixmap pm(path);
    if (pm.isNull())
        return false;
    Image1->setPixmap(pm);
    return true;
}

// A zero prefixed price or discount means none, so its box is blank and its check is off. For
// example, prezzoPrefissato 0 gives an empty Prezzo and an unticked Check1. Ticking the checks
// also enables the matching boxes through the toggled connections.
void RepartiWindow::mostraCampi(const Reparto& r)
{
    NomeReparto->setText(r.descrizione);
    Iva->setText(Vb::cstr(r.iva));
    const bool conPrezzo = r.prezzoPrefissato != 0;
    Prezzo->setText(conPrezzo ? Vb::cstr(r.prezzoPrefissato) : QString());
    Check1->setChecked(conPrezzo);
    const bool conSconto = r.sconto != 0;
    Sconto->setText(conSconto ? QString::number(r.sconto) : QString());
    Check2->setChecked(conSconto);
}

void RepartiWindow::svuotaCampi()
{
    for (QLineEdit* e : {NomeReparto, Iva, txtValoreReparto, Prezzo, Sconto})
        e->clear();
    for (QCheckBox* c : {ckPrezzoZero, Fiscale, Check1, Check2, Check3})
        c->setChecked(false);
    Image1->clear();
}

// A failed read blanks the fields and warns. A read that succeeds with no department leaves the
// fields as they were. Any other read fills them.
void RepartiWindow::MostraReparto()
{
    bool ok = false;
    const int cod = codiceSelezionato(&ok);
    if (!ok)
        return;
    const Letto<Reparto> letto = Reparti::leggi(cod);
    if (!letto.ok) {
        // Another department's values under this one's row would mislead.
        svuotaCampi();
        Msg::warn(QStringLiteral("ATTENZIONE! Lettura del reparto non riuscita"));
        return;
    }
    const auto& r = letto.valore;
    if (!r)
        return;
    mostraCampi(*r);
    // The visible value box shows the prefixed price, and Prezzo Zero is ticked whenever a
    // discount is stored.
    txtValoreReparto->setText(r->prezzoPrefissato != 0 ? Vb::cstr(r->prezzoPrefissato) : QString());
    ckPrezzoZero->setChecked(r->sconto != 0);
    Fiscale->setChecked(r->noFiscale);
    // An empty path means the department has no icon.
    const QString path = Reparti::percorsoIcona(r->percorsoIcon, r->icon);
    if (path.isEmpty()) {
        Image1->clear();
        Check3->setChecked(false);
    } else if (mostraIcona(path)) {
        Check3->setChecked(true);
    } else {
        // A stored icon that is no picture: the row and the icon controls are repaired.
        if (const Esito e = Reparti::dimenticaIcona(cod); !e) {
            QPointer<RepartiWindow> self(this);
            Msg::warn(
                Db::perUtente(e, QStringLiteral("ATTENZIONE! Aggiornamento dell'icona del reparto non riuscito")));
            if (!self)
                return;
        }
        Dir1->setText(Paths::inProgramFolder(QStringLiteral("Immagini")));
        Image1->clear();
        Check3->setChecked(false);
    }
}

// The pending picture choice is cleared before reading, so a file picked in an earlier edit is not
// saved with this one. A failed read leaves Frame1 disabled, so the window stays in view mode.
void RepartiWindow::PreparaPerModifica()
{
    bool ok = false;
    const int cod = codiceSelezionato(&ok);
    EsistenzaFigura->setText(kFalse);
    m_nuovaCartella.clear();
    m_nuovoFile.clear();
    if (!ok)
        return;
    const Letto<Reparto> letto = Reparti::leggi(cod);
    if (!letto.ok) {
        Msg::warn(QStringLiteral("ATTENZIONE! Lettura del reparto non riuscita"));
        return; // still in view mode
    }
    const auto& r = letto.valore;
    if (!r)
        return;
    mostraCampi(*r);
    const QString path = Reparti::percorsoIcona(r->percorsoIcon, r->icon);
    if (!path.isEmpty() && mostraIcona(path)) {
        Check3->setChecked(true);
        EsistenzaFigura->setText(kTrue);
    } else {
        Check3->setChecked(false);
        EsistenzaFigura->setText(kFalse);
    }
    // Editing locks the list and the Modifica and Azzera buttons, so the selected code cannot
    // change before SalvaReparto reads it. The transfer button stays enabled.
    Frame1->setEnabled(true);
    const QTableWidgetItem* nome = ListReparti->item(ListReparti->currentRow(), 1);
    Frame1->setTitle(QStringLiteral("Modifica ") + (nome ? nome->text() : QString()));
    Command1[0]->setEnabled(false);
    Command1[1]->setEnabled(false);
    ListReparti->setEnabled(false);
    NomeReparto->setFocus();
}

// Checks run in order: name, VAT, prefixed price, value and discount, and the first failure stops
// them. An empty VAT, or "0" without Non Fiscale, asks for confirmation, and Yes writes "0".
bool RepartiWindow::ControllaCampi()
{
    // The messages wait: the window may be closed meanwhile, and then nothing is saved.
    QPointer<RepartiWindow> self(this);
    if (NomeReparto->text().isEmpty()) {
        messaggio(QStringLiteral("Il 'Nome reparto' non può essere nullo!"));
        if (self)
            NomeReparto->setFocus();
        return false;
    }
    if (Iva->text().isEmpty() || (Iva->text() == QLatin1String("0") && !Fiscale->isChecked())) {
        const auto risposta =
            messaggio(QStringLiteral("Impostare l'Iva del reparto a 0?"), QMessageBox::Yes | QMessageBox::No);
        if (!self)
            return false;
        if (risposta != QMessageBox::Yes) {
            Iva->setFocus();
            return false;
        }
        Iva->setText(QStringLiteral("0"));
    } else if (const QString motivo = Reparti::verificaIva(Iva->text()); !motivo.isEmpty()) {
        // As the editor's VAT: a pasted "-22" or "1e2" is refused, not saved and listed.
        return rifiuta(Iva, motivo);
    }
    if (!numeroFacoltativo(Check1, Prezzo, QStringLiteral("Prezzo Prefissato")))
        return false;
    // The visible value box is the one saved, so it is the one checked.
    // As the key filter lets it be typed (a pasted sign or exponent is refused), and within what
    // the registers take.
    const auto valore = numeroDaTastiera(txtValoreReparto->text());
    // An empty box is accepted. For example, "abc" gives no value and the plain format message,
    // while a number above kPrezzoMassimoCassa gets the message that names the maximum.
    if (!txtValoreReparto->text().isEmpty() && (!valore || *valore > kPrezzoMassimoCassa))
        return rifiuta(
            txtValoreReparto,
            valore ? QStringLiteral("Formato 'Valore Reparto' non valido: il massimo accettato dalle casse è ") +
                         Vb::money(kPrezzoMassimoCassa)
                   : QStringLiteral("Formato 'Valore Reparto' non valido"));
    if (!numeroFacoltativo(Check2, Sconto, QStringLiteral("Sconto Automatico")))
        return false;
    // Without a confirmed picture the icon check is dropped, so SalvaReparto sends conIcona false.
    if (Check3->isChecked() && EsistenzaFigura->text() == kFalse)
        Check3->setChecked(false);
    return true;
}

// Always returns false, so callers can return its result directly. The box is cleared and focused
// only if the window still exists.
bool RepartiWindow::rifiuta(QLineEdit* casella, const QString& testo)
{
    QPointer<RepartiWindow> self(this);
    messaggio(testo);
    if (!self)
        return false;
    casella->clear();
    casella->setFocus();
    return false;
}

// An unticked check accepts the field without looking at it. A ticked check with an empty box is
// unticked and accepted. Otherwise the text must pass Vb::isNumeric.
bool RepartiWindow::numeroFacoltativo(QCheckBox* spunta, QLineEdit* casella, const QString& campo)
{
    if (!spunta->isChecked())
        return true;
    if (casella->text().isEmpty()) {
        spunta->setChecked(false);
        return true;
    }
    if (Vb::isNumeric(casella->text()))
        return true;
    return rifiuta(casella, QStringLiteral("Formato '%1' non valido").arg(campo));
}

// No valid selected code gives a failed result with VbErr::InvalidUseOfNull. The pending folder
// and file are empty unless File1_Click accepted a picture during this edit.
Esito RepartiWindow::SalvaReparto()
{
    bool ok = false;
    const int cod = codiceSelezionato(&ok);
    if (!ok)
        return Esito::fallito(VbErr::InvalidUseOfNull);
    Reparti::Modifica m;
    m.nome = NomeReparto->text();
    m.iva = Iva->text();
    m.valore = txtValoreReparto->text();
    m.prezzoZero = ckPrezzoZero->isChecked();
    m.nonFiscale = Fiscale->isChecked();
    m.conIcona = Check3->isChecked();
    m.nuovaCartella = m_nuovaCartella;
    m.nuovoFile = m_nuovoFile;
    return Reparti::salva(cod, m);
}

void RepartiWindow::AzzeraReparto()
{
    bool ok = false;
    const int cod = codiceSelezionato(&ok);
    if (!ok)
        return;
    // The wait cursor is restored before any warning appears. The view is refreshed whether or not
    // the reset succeeded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Esito e = Reparti::azzera(cod);
    QApplication::restoreOverrideCursor();
    QPointer<RepartiWindow> self(this);
    if (!e)
        Msg::warn(Db::perUtente(e, QStringLiteral("ATTENZIONE! Azzeramento del reparto non riuscito")));
    if (self)
        ModoVisualizza();
}

// Returns to view mode: the frame is disabled, all three buttons and the list are enabled, the
// table is reloaded and its current row is shown.
void RepartiWindow::ModoVisualizza()
{
    Frame1->setTitle(QStringLiteral("Dettagli Reparto"));
    Frame1->setEnabled(false);
    for (QPushButton* b : Command1)
        b->setEnabled(true);
    ListReparti->setEnabled(true);
    // A failed read is told, and the window may be closed while it is.
    QPointer<RepartiWindow> self(this);
    CaricaReparti();
    if (!self)
        return;
    MostraReparto();
    if (self)
        ListReparti->setFocus();
}

void RepartiWindow::Command1_Click(int index)
{
    switch (index) {
    case 0:
        PreparaPerModifica();
        break;
    case 1: {
        QPointer<RepartiWindow> self(this);
        // The confirmation waits, so the reset runs only on Yes and only if the window still
        // exists.
        if (Msg::box(QStringLiteral("Tutte le personalizzazioni del reparto verranno rimosse!Continuare?"),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Information) == QMessageBox::Yes &&
            self)
            AzzeraReparto();
        break;
    }
    case 2: {
        // The department window's notice frame as the register link sees it.
        class Pannello final : public PannelloReparti
        {
        public:
            explicit Pannello(RepartiWindow& w) : m_w(w) {}
            void cursoreAttesa(bool on) override { ::cursoreAttesa(on); }
            void mostraAvviso(bool on) override
            {
                m_w.frAvviso->setVisible(on);
                // Events are processed so the notice frame is painted before the transfer goes on.
                LasciaScorrereEventi(InputUtente::Trattenuto);
            }
            void setTestoAvviso(const QString& t) override { m_w.lblAvviso->setText(t); }
            void mostraStato(const QString& t) override
            {
                // The status text goes to the archive only while the archive still exists.
                if (!m_w.m_vitaArchivio.expired())
                    m_w.m_archivio.mostraLblTab(t);
            }

        private:
            RepartiWindow& m_w;
        } p(*this);
        TrasferimentoReparti::TrasferisciSullaCassa(p);
        break;
    }
    default:
        break;
    }
}

void RepartiWindow::Conferma_Click()
{
    if (!ControllaCampi())
        return;
    if (const Esito e = SalvaReparto(); !e) {
        Msg::warn(
            Db::perUtente(e, QStringLiteral("ATTENZIONE! Salvataggio del reparto non riuscito - Verificare i dati")));
        // Falls through to ModoVisualizza only after both the checks and the save succeed.
        return; // still in edit mode, with what was typed
    }
    ModoVisualizza();
}

void RepartiWindow::Annulla_Click()
{
    ModoVisualizza();
}

void RepartiWindow::Uscita_Click()
{
    // The archive's lifetime token is copied before unload is attempted.
    const std::weak_ptr<const bool> archivio = m_vitaArchivio;
    if (!unload())
        return; // the departments are still being sent
    if (!archivio.expired())
        m_archivio.nascondiLblTab();
    app().saltaAggiornamento = true;
}

void RepartiWindow::ListReparti_Click()
{
    // A chosen row can be edited or reset, so both buttons are re-enabled before it is shown.
    Command1[0]->setEnabled(true);
    Command1[1]->setEnabled(true);
    MostraReparto();
}

void RepartiWindow::aggiornaFile1()
{
    // Lists only files, sorted by name. A directory that does not exist leaves the list empty.
    File1->clear();
    const QDir d(Dir1->text());
    if (d.exists())
        File1->addItems(d.entryList({QStringLiteral("*.*")}, QDir::Files, QDir::Name));
}

void RepartiWindow::File1_Click(const QString& file)
{
    // A file that loads as a picture marks the flag True and becomes the pending choice for
    // SalvaReparto. A file that does not load shows a notice and clears the preview and the flag.
    const QString path = QDir(Dir1->text()).filePath(file);
    if (!mostraIcona(path)) {
        QPointer<RepartiWindow> self(this);
        Msg::info(QStringLiteral("Immagine non valida o file non di immagine!Selezionarne uno nuovo!"));
        if (!self)
            return;
        Image1->clear();
        EsistenzaFigura->setText(kFalse);
        return;
    }
    EsistenzaFigura->setText(kTrue);
    m_nuovaCartella = Dir1->text();
    m_nuovoFile = file;
}

void Generi_Click(ArchivioCallbacks& cb)
{
    // The window is shown modally only when Forms::carica returns it.
    if (RepartiWindow* w = Forms::carica<RepartiWindow>(cb))
        w->showModal();
}
