/*
 * Builds and runs the settings window for the fiscal printer link and a few program-wide options:
 * serial or network port, line parameters, PLU acquisition method, exchange folders, the name
 * shown on the display, an external database, background colour and picture, and printer
 * assignments. formLoad fills the controls from the settings file through CaricaImpostazioniCassa,
 * and the first formActivate after it disables Applica so that the filling does not count as a
 * change. Any later edit calls modificato, which enables Applica. CmdApplica_Click checks the
 * input, and RegistraImpostazioniCassa writes each section, updating the shared app() state only
 * when every write succeeded. Command1_Click is the only code here that sets the flag
 * formQueryUnload answers with.
 */
#include "core/ui/frmSetupCassa.h"

#include "core/Contesto.h"
#include "core/ErrorLog.h"
#include "core/Lookups.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Wait.h"
#include "core/config/Acquisizione.h"
#include "core/config/Cartelle.h"
#include "core/config/DatabaseEsterno.h"
#include "core/config/Etichetta.h"
#include "core/config/InterfacciaUtente.h"
#include "core/config/RegCassa.h"
#include "core/config/STdiSISTEMA.h"
#include "core/ui/KeyPressFilter.h"
#include "core/ui/Printers.h"
#include "core/ui/Ui.h"
#include "core/ui/frmChangeST.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Name saved in place of an empty activity-name box.
const QString kMiaAttivita = QStringLiteral("MiaAttività");
// Picture filter in the pipe-separated description|patterns form that filtroQt turns into Qt's
// format.
const QString kSfondoFiltro = QStringLiteral(
    "File bitmap (*.bmp)|*.BMP;*.DIB|File Gif (*.Gif)|*.GIF|File Jpeg (*.Jpg | *.JPG|File di Icona (*.Ico)|*.ICO|"
    "Metafile (*.Wmf)|*.WMF");
const QString kDatabaseFiltro = QStringLiteral("Microsoft Excel files (*.mdb)|*.mdb");

// Port list: an empty first entry, then 1 to 254, so 255 entries. The empty entry lets a port be
// left unset, as the network-address note on the first tab asks.
QStringList portItems()
{
    QStringList items{QString()};
    for (int i = 1; i <= 254; ++i)
        items << QString::number(i);
    return items;
}

// Selects `value` in a selection list. A value the list does not hold is added as an item and
// selected, so it is shown, kept on save, and never stops the filling of the other controls.
void seleziona(QComboBox* cb, const QString& value)
{
    if (value.isEmpty()) {
        cb->setCurrentIndex(-1);
        return;
    }
    // MatchFixedString without MatchCaseSensitive ignores case, so a stored "nessuna" selects the
    // listed "Nessuna" instead of adding a second item.
    int i = cb->findText(value, Qt::MatchFixedString);
    if (i < 0) {
        cb->addItem(value);
        i = cb->count() - 1;
    }
    cb->setCurrentIndex(i);
}

// The settings file keeps the colour as a VB Long: a signed 32-bit decimal.
QString coloreDecimale(VbColor c)
{
    // Only the low 32 bits are kept and read as signed: 0x00FF0000 gives 16711680, while
    // 0x80000005 gives -2147483643.
    return QString::number(qint32(quint32(c & 0xFFFFFFFF)));
}

} // namespace

// Lays out two tabs and the Applica/Chiudi row. named() is given each widget's object name and,
// where passed, a label. Every signal is connected here, before formLoad fills anything.
frmSetupCassa::frmSetupCassa(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("frmSetupCassa"));
    setWindowTitle(QStringLiteral("Impostazioni Periferiche"));

    auto* lay = new QVBoxLayout(this);
    SSTab1 = named(new QTabWidget(this), QStringLiteral("SSTab1"));
    lay->addWidget(SSTab1, 1);

    // Each list starts with no selection and is connected only after its items are added, so
    // building it sends nothing to modificato.
    auto combo = [this](const QString& name, const QString& label, const QStringList& items) {
        auto* cb = named(new QComboBox(this), name, label);
        cb->setEditable(false);
        cb->addItems(items);
        cb->setCurrentIndex(-1);
        connect(cb, &QComboBox::currentIndexChanged, this, &frmSetupCassa::modificato);
        return cb;
    };
    auto edit = [this](const QString& name, const QString& label) { return named(new QLineEdit(this), name, label); };
    auto button = [this](const QString& name, const QString& caption, const QString& label = {}) {
        return named(new QPushButton(caption, this), name, label);
    };
    // Puts a caption in column 0, the control in column 1 and an optional button in column 2 of
    // the given grid row.
    auto row = [](QGridLayout* g, int r, const QString& label, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(label), r, 0);
        g->addWidget(w, r, 1);
        if (extra)
            g->addWidget(extra, r, 2);
    };

    // First tab: the register lines.
    auto* tab1 = new QWidget;
    auto* t1 = new QVBoxLayout(tab1);

    const QString numeroPorta = QStringLiteral("Numero Porta");
    auto* frPorta =
        named(new QGroupBox(QStringLiteral("Porta seriale di collegamento (COM):")), QStringLiteral("frPorta"));
    auto* gPorta = new QGridLayout(frPorta);
    // The port lists stay empty here; formLoad gives them the 255 entries of portItems.
    cbPortaComCassa = combo(QStringLiteral("cbPortaComCassa"), numeroPorta, {});
    row(gPorta, 0, numeroPorta, cbPortaComCassa);
    cbVelocitaComCassa = combo(QStringLiteral("cbVelocitaComCassa"), QStringLiteral("Velocità (Bit per secondo)"),
                               {"110", "134", "150", "300", "600", "1200", "1800", "2400", "4800", "7200", "9600",
                                "14400", "19200", "38400", "57600", "115200", "128000", "256000"});
    row(gPorta, 1, QStringLiteral("Velocità (Bit per secondo)"), cbVelocitaComCassa);
    cbBitDatiComCassa =
        combo(QStringLiteral("cbBitDatiComCassa"), QStringLiteral("Bit di dati"), {"4", "5", "6", "7", "8"});
    row(gPorta, 2, QStringLiteral("Bit di dati"), cbBitDatiComCassa);
    cbParitaComCassa = combo(QStringLiteral("cbParitaComCassa"), QStringLiteral("Parità"),
                             {"Pari", "Dispari", "Nessuna", "Mark", "Spazio"});
    row(gPorta, 3, QStringLiteral("Parità"), cbParitaComCassa);
    cbBitStopComCassa = combo(QStringLiteral("cbBitStopComCassa"), QStringLiteral("Bit di stop"), {"1", "1,5", "2"});
    row(gPorta, 4, QStringLiteral("Bit di stop"), cbBitStopComCassa);
    cbFlussoComCassa = combo(QStringLiteral("cbFlussoComCassa"), QStringLiteral("Controllo di flusso"),
                             {"Xon / Xoff", "Hardware", "Nessuno"});
    row(gPorta, 5, QStringLiteral("Controllo di flusso"), cbFlussoComCassa);
    t1->addWidget(frPorta);

    auto* frAggiuntive = named(new QGroupBox(QStringLiteral("Porte Aggiuntive")), QStringLiteral("frPorteAggiuntive"));
    auto* gAgg = new QGridLayout(frAggiuntive);
    cbPortaComCassa1 = combo(QStringLiteral("cbPortaComCassa1"), numeroPorta, {});
    cbPortaComCassa2 = combo(QStringLiteral("cbPortaComCassa2"), numeroPorta, {});
    row(gAgg, 0, numeroPorta, cbPortaComCassa1);
    row(gAgg, 1, numeroPorta, cbPortaComCassa2);
    t1->addWidget(frAggiuntive);

    const QString ipLabel = QStringLiteral("Indirizzo IP (LAN - Wifi)");
    auto* ipBox = new QHBoxLayout;
    ipBox->addWidget(new QLabel(ipLabel));
    // Four boxes of at most three characters each form the dotted network address;
    // RegistraImpostazioniCassa joins them with dots.
    for (int i = 0; i < 4; ++i) {
        txtIP[i] = edit(QStringLiteral("txtIP%1").arg(i + 1), ipLabel);
        txtIP[i]->setMaxLength(3);
        txtIP[i]->setMaximumWidth(twips(700));
        KeyPressFilter::install(txtIP[i], [this](int k) {
            modificato(); // on every key, dropped or not
            return FiltraTasto(k, 1);
        });
        if (i > 0)
            ipBox->addWidget(new QLabel(QStringLiteral(".")));
        ipBox->addWidget(txtIP[i]);
    }
    ipBox->addStretch(1);
    t1->addLayout(ipBox);
    t1->addWidget(new QLabel(QStringLiteral("* Se impostato Indirizzo IP - LASCIARE VUOTA la casella Numero Porta")));

    ckTipoST = named(new QCheckBox(QStringLiteral("Stampante Mod. Piru NEX")), QStringLiteral("ckTipoST"));
    // Unlike the other controls, this box writes its setting to the file at once in
    // ckTipoST_Click, without waiting for Applica.
    connect(ckTipoST, &QCheckBox::toggled, this, &frmSetupCassa::ckTipoST_Click);
    t1->addWidget(ckTipoST);

    auto* frAcq = named(new QGroupBox(QStringLiteral("Acquisizione PLU")), QStringLiteral("frAcquisizione"));
    auto* hAcq = new QHBoxLayout(frAcq);
    const char* metodi[2] = {"Metodo Lento", "Metodo Veloce"};
    // These are two independent check boxes, not exclusive buttons, so both can be ticked;
    // CmdApplica_Click refuses that case.
    for (int i = 0; i < 2; ++i) {
        ckPrendiPLU[i] = named(new QCheckBox(QString::fromUtf8(metodi[i])), QStringLiteral("ckPrendiPLU_%1").arg(i));
        connect(ckPrendiPLU[i], &QCheckBox::toggled, this, &frmSetupCassa::modificato);
        hAcq->addWidget(ckPrendiPLU[i]);
    }
    t1->addWidget(frAcq);
    t1->addStretch(1);
    SSTab1->addTab(tab1, QStringLiteral("Collegamento Stampante Fiscale"));

    // Second tab: folders, names, appearance, printers.
    auto* tab2 = new QWidget;
    auto* t2 = new QVBoxLayout(tab2);

    auto* frInter = named(new QGroupBox(QStringLiteral("INTERSCAMBIO")), QStringLiteral("frInterscambio"));
    auto* gInter = new QGridLayout(frInter);
    txtInterscambioIN = edit(QStringLiteral("txtInterscambioIN"), QStringLiteral("Cartella di IN"));
    cmdCartellaIN = button(QStringLiteral("cmdCartellaIN"), QStringLiteral("..."), QStringLiteral("Cartella di IN"));
    row(gInter, 0, QStringLiteral("Cartella di IN"), txtInterscambioIN, cmdCartellaIN);
    txtInterscambioOUT = edit(QStringLiteral("txtInterscambioOUT"), QStringLiteral("Cartella di OUT"));
    cmdCartellaOUT = button(QStringLiteral("cmdCartellaOUT"), QStringLiteral("..."), QStringLiteral("Cartella di OUT"));
    row(gInter, 1, QStringLiteral("Cartella di OUT"), txtInterscambioOUT, cmdCartellaOUT);
    t2->addWidget(frInter);

    const QString nomeLabel = QStringLiteral("Nome Attività su Frontalino");
    auto* frNome = named(new QGroupBox(nomeLabel), QStringLiteral("frNomeAttivita"));
    auto* hNome = new QHBoxLayout(frNome);
    txtNomeAttivita = edit(QStringLiteral("txtNomeAttivita"), nomeLabel);
    connect(txtNomeAttivita, &QLineEdit::textChanged, this, &frmSetupCassa::modificato);
    hNome->addWidget(txtNomeAttivita);
    t2->addWidget(frNome);

    const QString dbLabel = QStringLiteral("DATABASE DA COLLEGARE");
    auto* frDb = named(new QGroupBox(dbLabel), QStringLiteral("frDatabaseEsterno"));
    auto* hDb = new QHBoxLayout(frDb);
    txtDatabaseEsterno = edit(QStringLiteral("txtDatabaseEsterno"), dbLabel);
    cmdSelezionaDBEsterno = button(QStringLiteral("cmdSelezionaDBEsterno"), QStringLiteral("..."), dbLabel);
    hDb->addWidget(txtDatabaseEsterno, 1);
    hDb->addWidget(cmdSelezionaDBEsterno);
    t2->addWidget(frDb);

    auto* hAspetto = new QHBoxLayout;
    auto* frColore = named(new QGroupBox(QStringLiteral("Colore di Sfondo")), QStringLiteral("frColore"));
    auto* vColore = new QVBoxLayout(frColore);
    // The colour swatch. mostraColore paints it and keeps the value in m_colore, which is what
    // gets saved.
    PicColore = named(new QFrame, QStringLiteral("PicColore"), QStringLiteral("Colore di Sfondo"));
    PicColore->setFrameShape(QFrame::Box);
    PicColore->setMinimumSize(twips(1200), twips(700));
    CmdColore = button(QStringLiteral("CmdColore"), QStringLiteral("Cambia Colore"));
    vColore->addWidget(PicColore, 1);
    vColore->addWidget(CmdColore);
    hAspetto->addWidget(frColore);
    auto* frSfondo = named(new QGroupBox(QStringLiteral("Img Sfondo")), QStringLiteral("frImgSfondo"));
    auto* vSfondo = new QVBoxLayout(frSfondo);
    // Scaled to its fixed size, so any picture fills the preview box.
    imgSfondo = named(new QLabel, QStringLiteral("imgSfondo"), QStringLiteral("Img Sfondo"));
    imgSfondo->setFixedSize(twips(1800), twips(1200));
    imgSfondo->setScaledContents(true);
    imgSfondo->setFrameShape(QFrame::Box);
    cmdCambiaSfondo = button(QStringLiteral("cmdCambiaSfondo"), QStringLiteral("Cambia Sfondo"));
    vSfondo->addWidget(imgSfondo, 1);
    vSfondo->addWidget(cmdCambiaSfondo);
    hAspetto->addWidget(frSfondo);
    t2->addLayout(hAspetto);

    auto* frST =
        named(new QGroupBox(QStringLiteral("Assegnazione Stampanti del Sistema")), QStringLiteral("frStampanti"));
    auto* gST = new QGridLayout(frST);
    txtStA4 = edit(QStringLiteral("txtStA4"), QStringLiteral("Predefinita per A4"));
    txtStFR = edit(QStringLiteral("txtStFR"), QStringLiteral("Predefinita per Frontalini"));
    // Filled by the printer choice window only.
    txtStA4->setReadOnly(true);
    txtStFR->setReadOnly(true);
    for (int i = 0; i < 2; ++i) {
        cmdCambiaST[i] =
            button(QStringLiteral("cmdCambiaST_%1").arg(i), QStringLiteral("Cambia"),
                   i == 0 ? QStringLiteral("Predefinita per A4") : QStringLiteral("Predefinita per Frontalini"));
        // The index tells cmdCambiaST_Click which printer the choice window sets: 0 for A4, 1 for
        // Frontalini.
        connect(cmdCambiaST[i], &QPushButton::clicked, this, [this, i] { cmdCambiaST_Click(i); });
    }
    row(gST, 0, QStringLiteral("Predefinita per A4"), txtStA4, cmdCambiaST[0]);
    row(gST, 1, QStringLiteral("Predefinita per Frontalini"), txtStFR, cmdCambiaST[1]);
    t2->addWidget(frST);
    t2->addStretch(1);
    SSTab1->addTab(tab2, QStringLiteral("Altro"));

    auto* bottom = new QHBoxLayout;
    CmdApplica = button(QStringLiteral("CmdApplica"), QStringLiteral("&Applica"));
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("&Chiudi"));
    bottom->addStretch(1);
    bottom->addWidget(CmdApplica);
    bottom->addWidget(Command1);
    lay->addLayout(bottom);

    connect(CmdApplica, &QPushButton::clicked, this, [this] { CmdApplica_Click(); });
    connect(Command1, &QPushButton::clicked, this, &frmSetupCassa::Command1_Click);
    connect(cmdCartellaIN, &QPushButton::clicked, this, &frmSetupCassa::cmdCartellaIN_Click);
    connect(cmdCartellaOUT, &QPushButton::clicked, this, &frmSetupCassa::cmdCartellaOUT_Click);
    connect(cmdCambiaSfondo, &QPushButton::clicked, this, &frmSetupCassa::cmdCambiaSfondo_Click);
    connect(CmdColore, &QPushButton::clicked, this, &frmSetupCassa::CmdColore_Click);
    connect(cmdSelezionaDBEsterno, &QPushButton::clicked, this, &frmSetupCassa::cmdSelezionaDBEsterno_Click);
}

QString frmSetupCassa::filtroQt(const QString& vbFilter)
{
    const QStringList campi = vbFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < campi.size(); i += 2) {
        QString desc = campi[i];
        const int paren = desc.indexOf(QLatin1Char('('));
        if (paren >= 0)
            desc = desc.left(paren);
        desc = desc.trimmed();
        QStringList patterns;
        for (const QString& p : campi[i + 1].split(QLatin1Char(';'))) {
            const QString t = p.trimmed();
            if (t.isEmpty())
                continue;
            // Linux file names are case-sensitive; the old dialog matched any case.
            for (const QString& v : {t, t.toLower(), t.toUpper()})
                if (!patterns.contains(v))
                    patterns << v;
        }
        if (!patterns.isEmpty())
            out << QStringLiteral("%1 (%2)").arg(desc, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

void frmSetupCassa::modificato()
{
    if (CmdApplica) // the lists already signal while the constructor fills them
        CmdApplica->setEnabled(true);
}

// m_colore is the value RegistraImpostazioniCassa saves and the value CmdColore_Click starts the
// picker from; the swatch is painted to match.
void frmSetupCassa::mostraColore(VbColor c)
{
    m_colore = c;
    setBackground(PicColore, c);
}

// Runs before the first formActivate. It fills the port lists, reads the settings, and resets
// m_attivazioni. The activation that follows then counts as the first and disables Applica, which
// these fills have enabled through modificato.
void frmSetupCassa::formLoad()
{
    AssegnaImmaginiPulsanti(this);
    const QStringList ports = portItems();
    // Refilled on every load, so a value added by seleziona in an earlier opening does not linger.
    for (QComboBox* cb : {cbPortaComCassa, cbPortaComCassa1, cbPortaComCassa2}) {
        cb->clear();
        cb->addItems(ports);
        cb->setCurrentIndex(-1);
    }
    CaricaImpostazioniCassa();
    m_attivazioni = 0;

    // Any stored method other than 1 is treated as the fast one. With 0 or 3, the file is
    // rewritten with 2 and the second box is ticked.
    const bool lento = app().metodoAcquisizione == 1;
    // Writing the method back makes the file hold 1 or 2 even before Applica is pressed.
    if (!Config::Acquisizione::scrivi(lento ? 1 : 2))
        ScriviErrore(objectName(), QStringLiteral("Form_Load"), VbErr::PermissionDenied, app().percorsoSetup);
    ckPrendiPLU[0]->setChecked(lento);
    ckPrendiPLU[1]->setChecked(!lento);

    txtNomeAttivita->setText(Config::Etichetta::nomeAttivitaSalvato());

    // Setting the box fires ckTipoST_Click when the state changes, which writes the same value
    // straight back to the file.
    ckTipoST->setChecked(Config::RegCassa::leggi().piruNEXImpostato);

    const Config::STdiSISTEMA st = Config::STdiSISTEMA::leggi();
    txtStA4->setText(st.predefinita);
    txtStFR->setText(st.xFrontalini);

    Attesa(650, InputUtente::Trattenuto);
}

// Reads the register section once, copies its ports into app().impostazioniRegCassa, and shows
// each value in its control. A "?" in a port means no port and selects nothing; a "?" in a line
// value falls back to the LineSettings default. The shared copy is the base
// RegistraImpostazioniCassa starts from, so any other register fields are carried through
// unchanged.
void frmSetupCassa::CaricaImpostazioniCassa()
{
    const Config::RegCassa regCassa = Config::RegCassa::leggi();
    app().impostazioniRegCassa = regCassa.porte;
    const ImpostazioniRegCassa& r = regCassa.porte;
    auto porta = [](QComboBox* cb, const QString& v) { seleziona(cb, v == QLatin1String("?") ? QString() : v); };
    porta(cbPortaComCassa, r.portaCOM);
    porta(cbPortaComCassa1, r.portaCOM1);
    porta(cbPortaComCassa2, r.portaCOM2);
    const LineSettings d;
    auto linea = [](QComboBox* cb, const QString& v, const QString& def) {
        seleziona(cb, v == QLatin1String("?") ? def : v);
    };
    linea(cbVelocitaComCassa, r.linea.velocita, d.velocita);
    linea(cbBitDatiComCassa, r.linea.bitDati, d.bitDati);
    linea(cbParitaComCassa, r.linea.parita, d.parita);
    linea(cbBitStopComCassa, r.linea.bitStop, d.bitStop);
    linea(cbFlussoComCassa, r.linea.flusso, d.flusso);

    const Config::Cartelle cartelle = Config::Cartelle::leggi();
    txtInterscambioIN->setText(cartelle.in);
    txtInterscambioOUT->setText(cartelle.out);

    const Config::DatabaseEsterno db = Config::DatabaseEsterno::leggi();
    // A "?" database is shown as an empty box, so saving an untouched form writes an empty value
    // instead of "?".
    txtDatabaseEsterno->setText(db.quale == QLatin1String("?") ? QString() : db.quale);

    // The address is split on dots into the four boxes. value() yields empty text for missing
    // parts, so a three-part value fills three boxes and clears the fourth. Parts past the fourth
    // are ignored, and an empty value clears all four.
    const QString eth = regCassa.portaETH1;
    const QStringList campi = eth.isEmpty() ? QStringList() : eth.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        txtIP[i]->setText(campi.value(i));
}

// Counts activations since formLoad; only the first one resets Applica and loads the saved colour
// and picture.
void frmSetupCassa::formActivate()
{
    ++m_attivazioni;
    if (m_attivazioni != 1)
        return; // coming back from the printer choice must not undo an unsaved colour or picture
    CmdApplica->setEnabled(false);
    // Shown from the shared app() colour, so the swatch matches what the program currently uses.
    mostraColore(app().coloreSfondo);
    const QString img = Config::InterfacciaUtente::leggi().imgSfondo;
    // A missing path, a folder or an unreadable picture leaves the preview empty and
    // app().immagineSfondo as it was.
    if (img.isEmpty() || !QFileInfo(img).isFile())
        return;
    const QImage image = QImageReader(img).read();
    if (image.isNull())
        return;
    imgSfondo->setPixmap(QPixmap::fromImage(image));
    // Recorded only once the picture has loaded, since RegistraImpostazioniCassa saves this shared
    // path.
    app().immagineSfondo = img;
}

// Answers with m_chiusuraConsentita, which only Command1_Click sets, so a close requested any
// other way gets false.
bool frmSetupCassa::formQueryUnload()
{
    return m_chiusuraConsentita;
}

// Writes the printer-model flag at once and logs a failed write with the settings path. It also
// enables Applica, although this setting is already in the file.
void frmSetupCassa::ckTipoST_Click()
{
    if (!Config::RegCassa::scriviPiruNEX(ckTipoST->isChecked()))
        ScriviErrore(objectName(), QStringLiteral("ckTipoST_Click"), VbErr::PermissionDenied, app().percorsoSetup);
    modificato();
}

QString frmSetupCassa::cartellaScelta(const QString& title)
{
    // The pickers start in the folder used last, else the program folder.
    const QString chosen = Contesto::interazione().chooseFolder(title, {});
    return Paths::cutDriveRoot(chosen);
}

void frmSetupCassa::cmdCartellaIN_Click()
{
    txtInterscambioIN->setText(cartellaScelta(QStringLiteral("Seleziona la cartella per i dati in ingresso")));
    modificato();
}

void frmSetupCassa::cmdCartellaOUT_Click()
{
    txtInterscambioOUT->setText(cartellaScelta(QStringLiteral("Seleziona la cartella per i dati in uscita")));
    modificato();
}

void frmSetupCassa::cmdCambiaSfondo_Click()
{
    // The picture filter is converted to Qt's form and split back into one entry per type, the
    // form chooseOpenFile takes.
    const QString file =
        Contesto::interazione().chooseOpenFile({}, {}, filtroQt(kSfondoFiltro).split(QStringLiteral(";;")));
    // An empty choice is never handed to QImageReader; it yields a null image and takes the
    // clearing branch below.
    const QImage image = file.isEmpty() ? QImage() : QImageReader(file).read();
    if (image.isNull()) {
        // Cancelled or not a picture: no picture.
        app().immagineSfondo.clear();
        // This branch returns before modificato, so clearing alone leaves Applica as it was. The
        // now empty path is still what the next save writes.
        imgSfondo->clear();
        return;
    }
    app().immagineSfondo = file;
    imgSfondo->setPixmap(QPixmap::fromImage(image));
    modificato();
}

void frmSetupCassa::CmdColore_Click()
{
    const std::optional<QColor> c = Contesto::interazione().chooseColor(colorFromVb(m_colore));
    // A cancelled or invalid choice leaves m_colore and the swatch untouched.
    if (!c || !c->isValid())
        return;
    mostraColore(vbFromColor(*c));
    modificato();
}

QString frmSetupCassa::SelezionaFile(const QString& title)
{
    return Contesto::interazione().chooseOpenFile(title, {}, filtroQt(kDatabaseFiltro).split(QStringLiteral(";;")));
}

void frmSetupCassa::cmdSelezionaDBEsterno_Click()
{
    txtDatabaseEsterno->setText(SelezionaFile(QStringLiteral("Seleziona il Database da collegare")));
    modificato();
}

// With no printer installed, only a message is shown. Otherwise the choice window gets the index
// as its tag and runs modally. Its return re-activates this form, and formActivate then skips its
// reset because m_attivazioni is past 1.
void frmSetupCassa::cmdCambiaST_Click(int index)
{
    if (!CiSonoStampanti()) {
        Msg::box(QStringLiteral("Nessuna stampante risulta installata - Impossibile continuare"), QMessageBox::Ok,
                 QMessageBox::Information);
        return;
    }
    frmChangeST& f = Forms::get<frmChangeST>();
    f.setTag(QString::number(index));
    f.showModal();
}

// Validates the PLU method and the address, then saves. Returns true only when everything was
// written, which Command1_Click uses to decide whether to close. On success Applica is disabled
// again, marking the form as matching the file.
bool frmSetupCassa::CmdApplica_Click()
{
    if (ckPrendiPLU[0]->isChecked() && ckPrendiPLU[1]->isChecked()) {
        Msg::box(QStringLiteral("Effettuare una sola selezione per il metodo di acquisizione PLU"));
        return false;
    }
    // The address boxes take only digits from the keyboard; a pasted text is checked here, so
    // that the register link never gets an address it cannot reach.
    bool ipVuoto = true;
    // All four boxes empty means no network address, which is accepted.
    for (QLineEdit* t : txtIP)
        ipVuoto = ipVuoto && t->text().isEmpty();
    if (!ipVuoto) {
        for (QLineEdit* t : txtIP) {
            bool ok = false;
            const int n = t->text().toInt(&ok);
            // Digits are checked as well as toInt, because toInt accepts a sign: "+5" converts but
            // is refused here. "256" is also refused, and so is an empty box beside filled ones.
            const bool cifre = !t->text().isEmpty() &&
                               std::all_of(t->text().cbegin(), t->text().cend(), [](QChar c) { return c.isDigit(); });
            if (!cifre || !ok || n < 0 || n > 255) {
                Msg::box(QStringLiteral("Indirizzo IP non valido: servono quattro numeri da 0 a 255 (oppure lasciare "
                                        "vuote tutte e quattro le caselle)"),
                         QMessageBox::Ok, QMessageBox::Warning);
                // Focus goes to the first box that failed, and nothing is saved.
                t->setFocus();
                return false;
            }
        }
    }
    if (!RegistraImpostazioniCassa()) {
        Msg::box(QStringLiteral("Impossibile salvare le impostazioni nel file Setup.ini: le modifiche non sono state "
                                "registrate."),
                 QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    CmdApplica->setEnabled(false);
    return true;
}

// Builds each settings section from the controls and writes them in order, stopping at the first
// failed write; sections written before it stay in the file. The shared app() values change only
// after all six writes succeed, so a failure leaves the program running on its old settings.
bool frmSetupCassa::RegistraImpostazioniCassa()
{
    // Starts from the copy read at load, so register fields not shown on this form keep their
    // values.
    ImpostazioniRegCassa r = app().impostazioniRegCassa;
    r.portaCOM = cbPortaComCassa->currentText();
    r.portaCOM1 = cbPortaComCassa1->currentText();
    r.portaCOM2 = cbPortaComCassa2->currentText();
    r.linea.velocita = cbVelocitaComCassa->currentText();
    r.linea.bitDati = cbBitDatiComCassa->currentText();
    r.linea.parita = cbParitaComCassa->currentText();
    r.linea.bitStop = cbBitStopComCassa->currentText();
    r.linea.flusso = cbFlussoComCassa->currentText();

    // The first box ticked gives 1, only the second gives 2, and neither ticked falls back to 1.
    // CmdApplica_Click has already refused the case where both are ticked.
    const int metodo = ckPrendiPLU[0]->isChecked() ? 1 : ckPrendiPLU[1]->isChecked() ? 2 : 1;
    // An empty name is saved as kMiaAttivita, not as empty text.
    const QString nome = txtNomeAttivita->text().isEmpty() ? kMiaAttivita : txtNomeAttivita->text();
    bool ipVuoto = true;
    QStringList ip;
    for (QLineEdit* t : txtIP) {
        ip << t->text();
        ipVuoto = ipVuoto && t->text().isEmpty();
    }
    Config::RegCassa regCassa;
    regCassa.porte = r;
    // The model comes from the shared state, not from any control here.
    regCassa.modello = app().parolaInterscambio;
    // Empty boxes save an empty address instead of three dots.
    regCassa.portaETH1 = ipVuoto ? QString() : ip.join(QLatin1Char('.'));
    const Config::Cartelle cartelle{txtInterscambioIN->text(), txtInterscambioOUT->text()};
    // The colour is stored as its signed decimal text. The picture path is the shared one set by
    // formActivate or cmdCambiaSfondo_Click.
    const Config::InterfacciaUtente interfaccia{coloreDecimale(m_colore), app().immagineSfondo};
    const QString setup = app().percorsoSetup;
    // Logs the failed section next to the settings path and returns the false that the caller
    // passes on.
    auto fallito = [&](const QString& dove) {
        ScriviErrore(objectName(), QStringLiteral("RegistraImpostazioniCassa"), VbErr::PermissionDenied,
                     setup + QStringLiteral(" ") + dove);
        return false;
    };
    if (!regCassa.scrivi())
        return fallito(QStringLiteral("[RegCassa]"));
    if (!cartelle.scrivi())
        return fallito(QStringLiteral("[Cartelle]"));
    if (!Config::Acquisizione::scrivi(metodo))
        return fallito(QStringLiteral("[Acquisizione]"));
    // [Etichetta] and [DatabaseEsterno] belong to the label and import settings.
    if (!Config::Etichetta::scriviNomeAttivita(nome))
        return fallito(QStringLiteral("[Etichetta] NomeAttivita"));
    if (!Config::DatabaseEsterno::scrivi(txtDatabaseEsterno->text()))
        return fallito(QStringLiteral("[DatabaseEsterno] Quale"));
    if (!interfaccia.scrivi())
        return fallito(QStringLiteral("[InterfacciaUtente]"));
    // The shared settings follow the file only once it holds them.
    app().impostazioniRegCassa = r;
    app().metodoAcquisizione = metodo;
    app().coloreSfondo = m_colore;
    app().portaETH1 = regCassa.portaETH1;
    return true;
}

// An enabled Applica means unsaved changes. Answering Yes saves first and stays open if the save
// fails; answering No closes and drops the changes. Setting m_chiusuraConsentita before unload
// lets formQueryUnload agree to the close.
void frmSetupCassa::Command1_Click()
{
    if (CmdApplica->isEnabled()) {
        const auto answer = Msg::box(QStringLiteral("Le nuove impostazioni non sono state salvate!!! Salvare ora?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical);
        if (answer == QMessageBox::Yes && !CmdApplica_Click())
            return; // not saved: stay open so nothing is lost
    }
    m_chiusuraConsentita = true;
    unload();
}
