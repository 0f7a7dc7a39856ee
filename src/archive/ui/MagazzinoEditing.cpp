// The article window's links to the editing windows: the article editor, the departments,
// the promotions and the scanned-barcode box.
#include "archive/ui/Magazzino.h"
#include "core/VbConvert.h"
#include "core/ui/KeyPressFilter.h"
#include "core/ui/Ui.h"
#include "editing/ui/AggiungiMateriale.h"
#include "editing/ui/ArchivioCallbacks.h"
#include "editing/ui/PromozioneFrame.h"
#include "editing/ui/RepartiWindow.h"
#include "editing/ui/ScannedLookup.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>

// Wires the editing buttons to the shared free functions through the window's callbacks, then
// builds the promotion frame from the window's own controls. m_promo exists only after this runs,
// so caricaOffertaArticolo does nothing before it.
void Magazzino::collegaModifica()
{
    connect(Aggiungi, &QPushButton::clicked, this, [this] { ::Aggiungi_Click(archivioCallbacks()); });
    connect(Modifica, &QPushButton::clicked, this,
            [this] { ::Modifica_Click(ListMagazzino->selectedCode(), archivioCallbacks()); });
    connect(Generi, &QPushButton::clicked, this, [this] { ::Generi_Click(archivioCallbacks()); });
    // Each key on the barcode box goes through txtRicBarCode_KeyPress, and the filter returns that
    // function's result.
    KeyPressFilter::install(txtRicBarCode,
                            [this](int k) { return ::txtRicBarCode_KeyPress(txtRicBarCode, k, archivioCallbacks()); });

    // The frame gets pointers to the window's controls; the first discount-type option is taken as
    // euro and the second as percent.
    ControlliPromozione c;
    c.frPromozione = frPromozione;
    c.MaskDal = MaskDal;
    c.MaskAl = MaskAl;
    c.txtSconto = txtSconto;
    c.optEuro = optTipoSconto[0];
    c.optPercento = optTipoSconto[1];
    c.Label5_2 = Label5_2;
    c.txtPrezzoScontato = txtPrezzoScontato;
    c.lblMotivo = lblMotivoPrezzo;
    c.cmdConfermaPromozione = cmdConfermaPromozione;
    c.txtRicBarCode = txtRicBarCode;
    // The article list as the promotion frame reads it.
    class Lista final : public ListaPromozione
    {
    public:
        // Keeps a reference to the window and reads the list and the tab bar at each call, so the
        // frame always sees the current selection rather than a copy.
        explicit Lista(const Magazzino& m) : m_m(m) {}
        QString codiceSelezionato() const override { return m_m.ListMagazzino->selectedCode(); }
        std::optional<QString> prezzoSelezionato() const override
        {
            // An empty list gives no price at all rather than whatever selectedText returns with
            // no row.
            if (m_m.ListMagazzino->count() == 0)
                return std::nullopt;
            return m_m.ListMagazzino->selectedText(ArticleList::colPrezzoV);
        }
        bool primaScheda() const override { return m_m.tbTAB->currentIndex() == 0; }

    private:
        const Magazzino& m_m;
    };
    // The frame is parented to the window, and Lista is handed over to it as a unique_ptr.
    m_promo = new PromozioneFrame(c, std::make_unique<Lista>(*this), this);
    m_promo->collega();
    // With m_promo as the context, these connections end if the frame goes before the window.
    connect(cmdPromozioni, &QPushButton::clicked, m_promo, &PromozioneFrame::cmdPromozioni_Click);
    connect(cmdConfermaPromozione, &QPushButton::clicked, m_promo, &PromozioneFrame::cmdConfermaPromozione_Click);
    connect(cmdAnnullaPromozione, &QPushButton::clicked, m_promo, &PromozioneFrame::cmdAnnullaPromozione_Click);
    connect(cmdVediTutteLePromozioni, &QPushButton::clicked, this, &Magazzino::cmdVediTutteLePromozioni_Click);
    connect(cmdEliminaOfferta, &QPushButton::clicked, this, &Magazzino::cmdEliminaOfferta_Click);
    connect(cmdChiudiElencoOfferte, &QPushButton::clicked, this, &Magazzino::cmdChiudiElencoOfferte_Click);
}

void Magazzino::avvisoPromozioni()
{
    Offerte::AvvisoPromozioni(lblTab);
}

void Magazzino::caricaOffertaArticolo(const QString& codice)
{
    if (m_promo)
        m_promo->CaricaOffertaArticolo(codice);
}

void Magazzino::cmdVediTutteLePromozioni_Click()
{
    // Toggles the list of all promotions. While it is open the article list is disabled; when the
    // read fails, the frame stays hidden and the list stays usable.
    if (frElencoPromozioni->isHidden()) {
        if (!VediTutteLePromozioni())
            return;
        ListMagazzino->setEnabled(false);
        frElencoPromozioni->show();
    } else {
        frElencoPromozioni->hide();
        ListMagazzino->setEnabled(true);
    }
}

bool Magazzino::VediTutteLePromozioni()
{
    // An empty or unparseable start date falls back to today.
    QDate dal = Vb::parseDate(MaskDal->text());
    if (!dal.isValid())
        dal = QDate::currentDate();
    const Letto<QList<Offerte::RigaOfferta>> elenco = Offerte::elenco(dal);
    if (!elenco.ok) {
        // Half a list, or "NON TROVATO" for an article that is there, would mislead: none.
        lstOfferte->lista()->setRighe({});
        Msg::warn(QStringLiteral("ATTENZIONE! Lettura delle promozioni non riuscita"));
        return false;
    }
    QList<RigaLista> righe;
    for (const Offerte::RigaOfferta& r : *elenco.valore) {
        RigaLista riga;
        riga.testo = r.testo;
        // One colour entry per text column, each default-constructed.
        riga.colore.resize(riga.testo.size());
        riga.offerta = r.offerta;
        righe << riga;
    }
    lstOfferte->lista()->setRighe(righe);
    return true;
}

void Magazzino::cmdEliminaOfferta_Click()
{
    // The rows are copied before the question: rows without a promotion are skipped, and the copy
    // is what the list is rebuilt from.
    const QList<RigaLista> righe = lstOfferte->lista()->righe();
    QList<Offerte::Offerta> scelte;
    QSet<int> selezionate;
    for (const QModelIndex& i : lstOfferte->selectionModel()->selectedRows())
        if (const auto& o = righe.value(i.row()).offerta) {
            scelte << *o;
            selezionate << i.row();
        }
    if (scelte.isEmpty())
        return;
    // EliminaOfferte asks the user, and the QPointer tells whether the window was destroyed
    // meanwhile.
    QPointer<Magazzino> self(this);
    if (!EliminaOfferte(scelte) || !self) // the window may close while the question waits
        return;
    // Only the selected periods went: their rows are dropped, the list is not reloaded.
    QList<RigaLista> resto;
    // For example, with rows 0 to 4 and rows 1 and 3 selected, rows 0, 2 and 4 remain in their
    // order.
    for (int r = 0; r < righe.size(); ++r)
        if (!selezionate.contains(r))
            resto << righe.at(r);
    lstOfferte->lista()->setRighe(resto);
}

void Magazzino::cmdChiudiElencoOfferte_Click()
{
    frElencoPromozioni->hide();
    ListMagazzino->setEnabled(true);
    // Focus goes back to the barcode box only when the focus rule allows it.
    focusRicBarCode();
}
