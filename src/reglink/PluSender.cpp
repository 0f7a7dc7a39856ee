/*
 * Sends staged article records to up to three cash registers and then decides whether the
 * articles' "modified" marks can be cleared. inviaAlleCasse stages the data, writes one PLU file
 * per configured register, hands each file to a Mittente, and collects the lines any register
 * refused. regolaSegni then picks keep, ask or clear from how many registers were served. Clearing
 * marks the articles behind refused lines again inside one transaction. Ripristino holds the
 * shared invioInCorso flag and the panel's import timer for the whole send.
 */
#include "reglink/PluSender.h"

#include "core/Articoli.h"
#include "core/Contesto.h"
#include "core/Database.h"
#include "core/ErrorLog.h"
#include "core/ProgressSink.h"
#include "core/Wait.h"
#include "core/store/Invio.h"
#include "reglink/Collegamento.h"
#include "reglink/CommandSender.h"
#include "reglink/PluStaging.h"

#include <QSqlError>
#include <QSqlQuery>

namespace PluSender {

namespace {

const QString kModulo = QStringLiteral("Magazzino");

// Restores what the send changed, whichever way it ends.
class Ripristino
{
public:
    // Sets the busy flag, remembers whether import was active and turns it off, and the destructor
    // undoes all of this on every return path. Copying is deleted because two guards would restore
    // twice.
    explicit Ripristino(PannelloTrasferimento& p) : m_p(p)
    {
        app().invioInCorso = true;
        m_timer = m_p.importaAttivo();
        m_p.setImportaAttivo(false);
        Pannello::cursoreAttesa(m_p, true);
    }
    ~Ripristino()
    {
        Pannello::cursoreAttesa(m_p, false);
        m_p.setImportaAttivo(m_timer);
        app().invioInCorso = false;
    }
    Ripristino(const Ripristino&) = delete;
    Ripristino& operator=(const Ripristino&) = delete;

private:
    PannelloTrasferimento& m_p;
    bool m_timer = false;
};

void svuotaTab(PannelloTrasferimento& p)
{
    Pannello::setTestoTab(p, QString());
    Pannello::mostraTab(p, false);
}

void cassaNonServita(const CassaDaServire& c)
{
    // Only register 1 can be on the network, so only it can get the IP wording. Register 1 always
    // gets the critical icon; registers 2 and 3 get none.
    if (c.numero == 1 && c.rete) {
        Contesto::interazione().ask(
            QStringLiteral("INVIO CASSA 1 NON EFFETTUATO!!! - PROBLEMI DI COMUNICAZIONE - VERIFICARE: CAVO/INDIRIZZO "
                           "IP/CASSA/RETE"),
            Interaction::Ok, Interaction::Icon::Critical);
        return;
    }
    Contesto::interazione().ask(
        QStringLiteral("INVIO CASSA %1 NON EFFETTUATO!!! - PROBLEMI DI COMUNICAZIONE - VERIFICARE: CAVO/PortaCOM/CASSA")
            .arg(c.numero),
        Interaction::Ok, c.numero == 1 ? Interaction::Icon::Critical : Interaction::Icon::None);
}

// Clears the marks but those of the articles behind the refused lines. When those articles cannot
// be found every mark stays: the next send repeats a few articles rather than lose one.
Esito azzeraTranneRifiutati(const QStringList& rifiutate)
{
    const Letto<QStringList> daTenere = articoliDelleRighe(rifiutate);
    // When the articles cannot be looked up, the error is logged and returned and no mark is
    // touched.
    if (!daTenere.ok) {
        const Esito e = Esito::fallito(VbErr::DatabaseError, daTenere.errore);
        ScriviErrore(kModulo, QStringLiteral("AzzeraModificati"), e);
        return e;
    }
    return AzzeraModificati(*daTenere.valore);
}

} // namespace

QList<CassaDaServire> casseConfigurate(const ImpostazioniRegCassa& rc, const QString& portaETH1)
{
    QList<CassaDaServire> out;
    // Register 1 uses the COM port when one is set and the network address only otherwise. The
    // address loses its dots to form the file suffix, but the full dotted address is passed on as
    // the port, and cmdInitCom takes the dot as a request for UDP.
    if (!rc.portaCOM.isEmpty()) {
        out << CassaDaServire{1, rc.portaCOM, rc.portaCOM, false};
    } else if (!portaETH1.isEmpty()) {
        QString suffisso = portaETH1;
        suffisso.remove(QLatin1Char('.'));
        out << CassaDaServire{1, suffisso, portaETH1, true};
    }
    // Numbers are fixed by setting, so portaCOM2 is always register 3, even when portaCOM1 is
    // empty.
    if (!rc.portaCOM1.isEmpty())
        out << CassaDaServire{2, rc.portaCOM1, rc.portaCOM1, false};
    if (!rc.portaCOM2.isEmpty())
        out << CassaDaServire{3, rc.portaCOM2, rc.portaCOM2, false};
    return out;
}

Segni regolaSegni(const ImpostazioniRegCassa& rc, int servite)
{
    // Only the COM settings count, so a register 1 reached over the network counts as not
    // configured and always gives Mantieni.
    const bool c1 = !rc.portaCOM.isEmpty(), c2 = !rc.portaCOM1.isEmpty(), c3 = !rc.portaCOM2.isEmpty();
    if (c1 && !c2 && !c3)
        return servite == 1 ? Segni::Chiedi : Segni::Mantieni;
    // Example: with portaCOM and portaCOM1 set, one served register gives Mantieni and two give
    // Azzera. With portaCOM alone, one served register gives Chiedi.
    if (c1 && c2 && !c3)
        return servite == 2 ? Segni::Azzera : Segni::Mantieni;
    if (c1 && c2 && c3)
        return servite == 3 ? Segni::Azzera : Segni::Mantieni;
    return Segni::Mantieni;
}

Esito AzzeraModificati(const QStringList& daTenere)
{
    Esito esito;
    {
        Db::Transaction tr;
        // Every mark is cleared first and the kept articles are then marked again. The loop stops
        // at the first failure, and commit runs only when every step succeeded.
        esito = tr.ok() ? Articoli::azzeraModificati() : Esito::fallito(VbErr::DatabaseError, tr.errore());
        for (const QString& codice : daTenere) {
            if (!esito)
                break;
            esito = Articoli::marcaModificato(codice.toLongLong());
        }
        if (esito && !tr.commit())
            esito = Esito::fallito(VbErr::DatabaseError, tr.errore());
    }
    if (!esito) {
        ScriviErrore(kModulo, QStringLiteral("AzzeraModificati"), esito);
        return esito;
    }
    // Reached only after a successful commit; user input is held during the wait.
    Attesa(1200, InputUtente::Trattenuto);
    return esito;
}

Letto<QStringList> articoliDelleRighe(const QStringList& righe)
{
    QStringList codici;
    for (const QString& riga : righe) {
        // Fields are separated by slashes, with the type first: "P" takes the bar code from the
        // third field and "A" from the second, so "A/123/x" gives "123". Any other type, or an
        // empty bar code, is skipped.
        const QStringList f = riga.split(QLatin1Char('/'));
        const QString tipo = f.value(0).trimmed();
        const QString barCode = tipo == QLatin1String("P")   ? f.value(2)
                                : tipo == QLatin1String("A") ? f.value(1)
                                                             : QString();
        if (barCode.isEmpty())
            continue;
        QSqlQuery q = Db::query(
            QStringLiteral("SELECT DISTINCT CodArtMagazzino FROM MagazzinoPerQuidar WHERE BarCode = ?"), {barCode});
        // One failed query fails the whole lookup, so the caller keeps every mark instead of using
        // a partial list.
        if (!q.isActive())
            return Letto<QStringList>::fallito(q.lastError().text());
        while (q.next()) {
            const QString c = q.value(0).toString();
            // DISTINCT removes repeats within one bar code; this check also removes repeats across
            // lines.
            if (!c.isEmpty() && !codici.contains(c))
                codici << c;
        }
        if (q.lastError().isValid())
            return Letto<QStringList>::fallito(q.lastError().text());
    }
    return Letto<QStringList>::trovato(codici);
}

MittenteCassa::MittenteCassa(PannelloTrasferimento& p) : m_p(p) {}

RegLink::EsitoComandi MittenteCassa::invia(const QString& file, const QString& porta)
{
    // lblRecAct counts the lines sent.
    class Righe final : public ProgressSink
    {
    public:
        // Only setValue does anything: it puts the count of lines sent on the panel, and range and
        // status are ignored.
        explicit Righe(PannelloTrasferimento& p) : m_p(p) {}
        void setRange(int, int) override {}
        void setValue(int v) override { m_p.setRecAct(QString::number(v)); }
        void setStatus(const QString&) override {}

    private:
        PannelloTrasferimento& m_p;
    } righe(m_p);
    return RegLink::EsameComandiEsito(file, porta, righe, m_p);
}

void inviaAlleCasse(PannelloTrasferimento& p, Mittente& mittente)
{
    AppState& a = app();
    // One transfer at a time: a second press during a send or a reception does nothing.
    if (a.invioInCorso || a.ricezioneInCorso)
        return;
    Ripristino ripristino(p);

    const bool solo = p.soloModificati();
    if (!solo && !Contesto::interazione().yesNo(QStringLiteral("Sicuro di dover inviare tutto l'archivio alla cassa?")))
        return;

    Pannello::setTestoTab(p, QStringLiteral("PREPARAZIONE DATI PER INVIO SULLE CASSE"));
    Pannello::mostraTab(p, true);
    LasciaScorrereEventi(InputUtente::SoloControlliVivi);
    // Reset so that the first cmdInitCom of this transfer binds the UDP channel afresh and later
    // calls reuse it.
    RegLink::risposte().contatoreApertura = 0;

    switch (PluStaging::PreparaTabxInvio(solo, p)) {
    case PluStaging::EsitoPreparazione::Preparata:
        break;
    case PluStaging::EsitoPreparazione::Vuota:
        Contesto::interazione().ask(QStringLiteral("Nessun dato da inviare"), Interaction::Ok,
                                    Interaction::Icon::Information);
        LasciaScorrereEventi(InputUtente::SoloControlliVivi);
        svuotaTab(p);
        return;
    case PluStaging::EsitoPreparazione::TroppeRighe:
        svuotaTab(p);
        return;
    case PluStaging::EsitoPreparazione::ArchivioInUso:
        // Nothing was staged and every mark stays: the send can simply be tried again.
        svuotaTab(p);
        Contesto::interazione().ask(Db::testoInUso(), Interaction::Ok, Interaction::Icon::Warning);
        return;
    case PluStaging::EsitoPreparazione::Errore:
        svuotaTab(p);
        Contesto::interazione().ask(
            QStringLiteral("PROCEDURA INTERROTTA!!! - PROBLEMI DI ACCESSO ALLA TABELLA DEGLI ARTICOLI"),
            Interaction::Ok, Interaction::Icon::Critical);
        return;
    }
    LasciaScorrereEventi(InputUtente::SoloControlliVivi);
    svuotaTab(p);

    // Settings are taken once: the settings window may change them while we wait.
    const ImpostazioniRegCassa rc = a.impostazioniRegCassa;
    int servite = 0;
    QStringList rifiutate; // lines a register refused: their articles keep their marks
    for (const CassaDaServire& c : casseConfigurate(rc, a.portaETH1)) {
        const PluStaging::EsitoFile f = PluStaging::ScriviFilePLU(c.suffisso, p);
        // A register with nothing to send does not count as served, so layouts that need every
        // register served keep their marks.
        if (f == PluStaging::EsitoFile::Vuoto)
            continue; // "Nessun Articolo da inviare!!!" said it; there is nothing to send
        if (f == PluStaging::EsitoFile::Errore) {
            cassaNonServita(c);
            continue;
        }
        Attesa(500, InputUtente::SoloControlliVivi);
        const RegLink::EsitoComandi esito = mittente.invia(PluStaging::percorsoFilePLU(c.suffisso), c.porta);
        // Refused lines are collected whatever the outcome, so lines refused by a register that
        // later failed still protect their articles.
        rifiutate << esito.rifiutate;
        if (esito.esito) {
            ++servite;
            Pannello::avviso(p, QStringLiteral("INVIO CASSA %1 TERMINATO").arg(c.numero));
        } else {
            cassaNonServita(c);
        }
    }

    Esito azzerati;
    switch (regolaSegni(rc, servite)) {
    case Segni::Mantieni:
        break;
    case Segni::Chiedi:
        if (Contesto::interazione().ask(QStringLiteral("DEVI INVIARE SU ALTRA POSTAZIONE ?"),
                                        Interaction::Yes | Interaction::No, Interaction::Icon::Question,
                                        Interaction::NoButton, QStringLiteral("Tavrino")) == Interaction::No)
            azzerati = azzeraTranneRifiutati(rifiutate);
        break;
    case Segni::Azzera:
        azzerati = azzeraTranneRifiutati(rifiutate);
        break;
    }

    // The cursor goes back to normal before the final message; Ripristino resets it again on exit.
    Pannello::cursoreAttesa(p, false);
    QString fine = QStringLiteral("PROCEDURA DI INVIO TERMINATA");
    if (!azzerati) {
        // The registers have the articles; only the marks could not be cleared.
        const QString motivo = Db::motivoPerUtente(azzerati);
        if (!motivo.isEmpty())
            fine += QStringLiteral("\r\n\r\n") + motivo;
        fine += QStringLiteral("\r\n\r\nI segni di PLU modificato non sono stati tolti: gli articoli inviati "
                               "restano segnati e saranno inviati di nuovo con i PLU modificati");
    }
    Pannello::avviso(p, fine);
    LasciaScorrereEventi(InputUtente::SoloControlliVivi);
    svuotaTab(p);
    LasciaScorrereEventi(InputUtente::SoloControlliVivi);
}

void cambiaSoloModificati(PannelloTrasferimento& p)
{
    const bool spuntato = p.soloModificati();
    // When the box is unticked, the user is asked whether to clear every mark. Yes clears them,
    // waits a second without input, refreshes the search and returns without selecting a transfer
    // option.
    if (!spuntato) {
        if (Contesto::interazione().ask(QStringLiteral("TOGLIERE IL FLAG DI MODIFICATO A TUTTI I RECORD INTERESSATI?"),
                                        Interaction::Yes | Interaction::No, Interaction::Icon::Question,
                                        Interaction::No) == Interaction::Yes) {
            const Esito e = Articoli::azzeraModificati();
            if (!e) {
                ScriviErrore(kModulo, QStringLiteral("ckModificati_Click"), e);
                return;
            }
            AttesaSenzaInput(1000);
            p.ripetiRicerca();
            return;
        }
        // Ticking the box again runs this handler once more, which selects the option.
        p.setSoloModificati(true);
    }
    // Reached when the box is ticked, and also after the re-tick on No.
    p.selezionaTrasf(1);
}

} // namespace PluSender
