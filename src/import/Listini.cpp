/*
 * Checks the column positions the user chose for a price list, sends an import to the engine that
 * fits its kind of file, turns the lines of the fixed-width and separated formats into RigaImport
 * records, and reads numbers the Italian way. EseguiImportazione resets the summary and checks the
 * positions before it hands the file to the text, supplier or spreadsheet engine. Each line reader
 * clears its record first and, where a price or department cannot be read, marks the record
 * illeggibile instead of failing the line. numeroImport settles grouping points before
 * numeroItaliano reads the text, and accettabile then bounds the value by the kind of field.
 */
#include "import/Listini.h"

#include "core/Database.h"
#include "core/ErrorLog.h"
#include "core/Interaction.h"
#include "core/Lookups.h"
#include "core/Paths.h"
#include "core/VbConvert.h"
#include "import/Cartella.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringTokenizer>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace Listini {

QString msgErrore()
{
    return QStringLiteral("Errore in Importazione - Controllare le selezioni e riprovare");
}
QString msgImpossibile()
{
    return QStringLiteral("Impossibile eseguire l'importazione");
}
QString msgInCorso()
{
    return QStringLiteral("Importazione dati PLU in corso...");
}
QString msgTerminata()
{
    return QStringLiteral("Importazione Dati PLU - Terminata");
}

namespace {

// The first equal pair among `valori` (i < j).
bool replicati(const QVector<int>& valori)
{
    // Every pair is compared. A zero position can never pair here, because controlla returns on
    // any required zero first, and the one position that may be zero (the spreadsheet quantity)
    // appears only once.
    for (int i = 0; i < valori.size(); ++i)
        for (int j = i + 1; j < valori.size(); ++j)
            if (valori.at(i) == valori.at(j))
                return true;
    return false;
}

// The messages of the positions both kinds of file need.
const QString kSenzaBarCode = QStringLiteral("Posizione del barcode non impostata");
const QString kSenzaReparto = QStringLiteral("Posizione del reparto non impostata");
const QString kSenzaPrezzo = QStringLiteral("Posizione del prezzo di vendita non impostata");
const QString kSenzaDescrizione = QStringLiteral("Posizione della descrizione non impostata");

// The message of the first position of `richieste` left unset, else of two equal `distinte`;
// empty when all is well.
QString controlla(std::initializer_list<std::pair<int, QString>> richieste, const QVector<int>& distinte)
{
    // The order of `richieste` decides which message the user sees: with both the barcode and the
    // department unset, only the barcode message is shown.
    for (const auto& [posizione, messaggio] : richieste)
        if (posizione == 0)
            return messaggio;
    return replicati(distinte) ? QStringLiteral("Valori di colonna replicati - Controllare") : QString();
}

} // namespace

QString ControllaPosizioniTesto(const ImpostazioniImport& imp)
{
    // Values 0 to 5 are the separator options. The fixed-width kPoseidon layout has no column
    // positions, so nothing else is checked for it.
    if (imp.opzioneSeparatore < 0 || imp.opzioneSeparatore > 5)
        return QStringLiteral("Separatore NON selezionato");
    if (imp.opzioneSeparatore == kPoseidon)
        return {};
    return controlla({{imp.posBC, kSenzaBarCode},
                      {imp.posQta, QStringLiteral("Posizione della quantità non impostata")},
                      {imp.posRep, kSenzaReparto},
                      {imp.posPV, kSenzaPrezzo},
                      {imp.posDes, kSenzaDescrizione}},
                     {imp.posBC, imp.posQta, imp.posRep, imp.posPV, imp.posDes});
}

QString ControllaPosizioniXLS(const ImpostazioniImport& imp)
{
    // The quantity is not required for a spreadsheet, but when it is set it must still differ from
    // every other position. A posQta of 0 passes.
    return controlla(
        {{imp.posBC, kSenzaBarCode},
         {imp.posRep, kSenzaReparto},
         {imp.posPV, kSenzaPrezzo},
         {imp.posDes, kSenzaDescrizione},
         {imp.posACQ, QStringLiteral("Posizione del Prezzo di Acquisto non impostata")},
         {imp.posIVA, QStringLiteral("Posizione del valore IVA non impostata")},
         {imp.posCFOR, QStringLiteral("Posizione del codice Prodotto per il Fornitore non impostata")},
         {imp.posFOR, QStringLiteral("Posizione del Fornitore non impostata")}},
        {imp.posBC, imp.posQta, imp.posRep, imp.posPV, imp.posDes, imp.posACQ, imp.posIVA, imp.posCFOR, imp.posFOR});
}

QString RiepilogoImport::testo() const
{
    const QLocale& it = Vb::italian();
    // The counts use Italian grouping, so 1234 lines show as "1.234".
    QString t = QStringLiteral("Righe lette: %1, saltate: %2").arg(it.toString(lette), it.toString(saltate));
    if (!illeggibili.isEmpty()) {
        // A row may be added once for each of its unreadable fields, so the list is sorted and
        // de-duplicated first. For example, [7, 3, 7] becomes [3, 7].
        QList<int> righe = illeggibili;
        std::sort(righe.begin(), righe.end());
        righe.erase(std::unique(righe.begin(), righe.end()), righe.end());
        QStringList prime;
        // Only the first ten rows are named. With 14 distinct rows, ten numbers are listed and "
        // (e altre 4)" follows.
        for (int i = 0; i < righe.size() && i < 10; ++i)
            prime << QString::number(righe.at(i));
        t += QStringLiteral("\r\nValori non leggibili nelle righe: ") + prime.join(QStringLiteral(", "));
        if (righe.size() > 10)
            t += QStringLiteral(" (e altre %1)").arg(it.toString(righe.size() - 10));
    }
    if (!copia.isEmpty())
        t += QStringLiteral("\r\nL'archivio di prima è salvato in: ") + QDir::toNativeSeparators(copia) +
             QStringLiteral("\r\nPer riaverlo: \"Cambia Dati\" e scegliere questa cartella");
    return t;
}

QString cartellaCopiaArchivio()
{
    const QString db = Db::currentPath();
    // The copy goes beside the open database, or into the data folder when no database path is
    // known.
    const QString dati = db.isEmpty() ? Paths::datiFolder() : QFileInfo(db).absolutePath();
    return QDir(dati).filePath(QStringLiteral("PrimaImportazione"));
}

bool EseguiImportazione(const QString& path, const ImpostazioniImport& imp, Interaction& ui, ProgressSink& sink,
                        RiepilogoImport* riepilogo)
{
    RiepilogoImport locale;
    // The caller's summary is optional. Whichever summary is used starts empty, so nothing from an
    // earlier import is carried over.
    RiepilogoImport& r = riepilogo ? *riepilogo : locale;
    r = RiepilogoImport();
    const bool conFornitore = !imp.fornitore.isEmpty();
    // The four ways: a text file without a supplier uses the column positions; a workbook with a
    // supplier takes its first sheet; a workbook without one takes the PRODOTTI sheet; a text file
    // with a supplier uses the supplier's fixed-width layout. The positions are checked only when
    // there is no supplier.
    if (!imp.fileExcel && !conFornitore) {
        const QString msg = ControllaPosizioniTesto(imp);
        if (!msg.isEmpty()) {
            ui.ask(msg, Interaction::Ok);
            return false;
        }
        return EseguiImportTesto(path, imp, ui, sink, r);
    }
    if (imp.fileExcel) {
        if (!conFornitore) {
            const QString msg = ControllaPosizioniXLS(imp);
            if (!msg.isEmpty()) {
                ui.ask(msg, Interaction::Ok);
                return false;
            }
        }
        QString errore;
        const auto cartella = apriCartella(path, &errore);
        if (!cartella) {
            // apriCartella may fail without giving a reason, so a general one is put in its place
            // for the log and the user.
            if (errore.isEmpty())
                errore = QStringLiteral("Il file non è una cartella di lavoro leggibile");
            ScriviErrore(QStringLiteral("frmImporta"), QStringLiteral("cmdProcedi_Click"), errore, QStringLiteral("0"));
            ui.ask(msgImpossibile() + QStringLiteral("\r\n") + errore, Interaction::Ok, Interaction::Icon::Critical);
            return false;
        }
        return conFornitore ? ImportaPrimoFoglio(*cartella, imp.fornitore, ui, sink, r)
                            : ImportaFoglioPRODOTTI(*cartella, imp, ui, sink, r);
    }
    return EseguiImportFornitore(path, imp.fornitore, ui, sink, r);
}

// ---------------------------------------------------------------- line readers

namespace {

// A price field read from a line: `v` when it is a price the archive takes, else nothing and
// the record is marked.
QString prezzoLetto(std::optional<double> v, RigaImport& r)
{
    // A price that cannot be read, or that is out of range, leaves the field empty and marks the
    // whole record.
    if (const auto p = accettabile(v, Valore::Prezzo))
        return Vb::cstr(*p);
    r.illeggibile = true;
    return {};
}

} // namespace

bool lineaPoseidon(const QString& linea, RigaImport& r)
{
    // The record is cleared first, so nothing from an earlier line remains. The fixed columns are:
    // 0-1 department, 2-15 barcode, 16-35 description, and 37-41 the price in cents.
    r = RigaImport();
    r.descrizione = linea.mid(16, 20).trimmed();
    if (r.descrizione.isEmpty())
        return false;
    r.reparto = linea.mid(0, 2).trimmed();
    r.barCode = linea.mid(2, 14).trimmed();
    const QString cent = linea.mid(37, 5).trimmed();
    if (!cent.isEmpty()) {
        const auto v = numeroItaliano(cent);
        // The price field holds cents: "00150" reads as 150, which becomes 1.5.
        r.prezzo = prezzoLetto(v ? std::optional<double>(*v / 100.0) : std::nullopt, r);
    }
    // This layout carries no stock, so the quantity is always "0".
    r.quantita = QStringLiteral("0");
    return true;
}

bool lineaSeparata(const QString& linea, const ImpostazioniImport& imp, RigaImport& r)
{
    // A blank line has no pieces at all, so any column lies beyond it. The pieces stay views of
    // the line, held on the stack: only the ones used are copied out.
    QVarLengthArray<QStringView, 32> pezzi;
    if (!linea.isEmpty()) {
        if (imp.separatore.isEmpty()) {
            for (QStringView p : QStringView(linea).split(QStringView(imp.separatore)))
                pezzi.append(p);
        } else {
            for (QStringView p : QStringView(linea).tokenize(QStringView(imp.separatore)))
                pezzi.append(p);
        }
    }
    const auto pezzo = [&](int pos, QString& out) {
        // Positions count from 1. Position 0, or one past the last piece, makes the whole line
        // fail rather than leaving a field blank.
        if (pos < 1 || pos > pezzi.size())
            return false;
        out = pezzi.at(pos - 1).toString();
        return true;
    };
    r = RigaImport();
    QString bc, rep, pv, des;
    if (!pezzo(imp.posBC, bc) || !pezzo(imp.posRep, rep) || !pezzo(imp.posPV, pv) || !pezzo(imp.posDes, des))
        return false;
    r.barCode = bc.trimmed().remove(QLatin1Char('"'));
    // A separated line carries no stock, so every article gets 2000.
    r.quantita = QStringLiteral("2000");
    // An empty department defaults to "1". One that is not an integer marks the record and leaves
    // the department empty.
    if (rep.isEmpty()) {
        r.reparto = QStringLiteral("1");
    } else {
        const auto v = numeroItaliano(rep);
        const auto n = v ? Vb::cint(*v) : std::nullopt;
        if (n)
            r.reparto = QString::number(*n);
        else
            r.illeggibile = true;
    }
    // Here a point is the decimal comma: "1.234" is 1,23 and "1.234,50" no number.
    pv.replace(QLatin1Char('.'), QLatin1Char(','));
    // The price is rounded half away from zero to two decimals before the bounds are checked. For
    // example, "12.345" becomes "12,345", then 12.345, then 12.35.
    if (pv.isEmpty()) {
        r.prezzo = QStringLiteral("0,00");
    } else {
        const auto v = numeroItaliano(pv);
        const auto p = accettabile(v ? std::optional<double>(Vb::roundHalfAway(*v, 2)) : std::nullopt, Valore::Prezzo);
        if (p)
            r.prezzo = Vb::money(*p);
        else
            r.illeggibile = true;
    }
    // The description is cut to kLunghezzaDescrizione letters.
    r.descrizione = Vb::primeLettere(des.trimmed(), kLunghezzaDescrizione);
    return true;
}

bool lineaRCG(const QString& riga, RigaImport& r)
{
    // Only lines that start with "R" or "r" are records.
    if (riga.isEmpty() || riga.at(0).toUpper() != QLatin1Char('R'))
        return false;
    // A line saved without its trailing blanks reads as the whole line: its fields are not trimmed,
    // so the ones it stops short of are blank, as the whole line has them.
    constexpr int kLarghezza = 94; // the barcode ends there
    const QString linea = riga.leftJustified(kLarghezza);
    r = RigaImport();
    // The columns are: 10-14 supplier code, 15-19 quantity, 20-27 the price's whole part, 28-32
    // its decimals, 33-62 description, 75-80 VAT and 81-93 barcode.
    r.codArticoloFornitore = linea.mid(10, 5);
    r.quantita = linea.mid(15, 5);
    const QString intero = linea.mid(20, 8);
    const QString decimali = linea.mid(28, 5);
    // Both parts blank: no price, rather than the unreadable ",".
    if (!intero.trimmed().isEmpty() || !decimali.trimmed().isEmpty())
        r.prezzo = intero + QLatin1Char(',') + decimali;
    r.descrizione = linea.mid(33, 30);
    r.iva = Vb::cstr(Vb::val(linea.mid(75, 6)));
    r.barCode = linea.mid(81, 13);
    // The record is kept only when its description is not blank.
    return !r.descrizione.trimmed().isEmpty();
}

bool lineaGronte(const QString& linea, RigaImport& r)
{
    r = RigaImport();
    // The columns are: 20-40 supplier code, 41-61 barcode, 62-95 description, 99-112 quantity,
    // 113-126 the price in thousandths, and 183-186 VAT.
    r.codArticoloFornitore = linea.mid(20, 21).trimmed();
    r.barCode = linea.mid(41, 21).trimmed();
    r.descrizione = linea.mid(62, 34).trimmed();
    r.quantita = linea.mid(99, 14).trimmed();
    const QString millesimi = linea.mid(113, 14).trimmed();
    if (!millesimi.isEmpty()) {
        const auto v = numeroItaliano(millesimi);
        // The price field holds thousandths: "12500" reads as 12500, which becomes 12.5.
        r.prezzo = prezzoLetto(v ? std::optional<double>(*v / 1000.0) : std::nullopt, r);
    }
    r.iva = Vb::cstr(Vb::val(linea.mid(183, 4).trimmed()));
    // A line cut before its description (or with none) names no article.
    return !r.descrizione.isEmpty();
}

std::optional<double> numeroItaliano(const QString& testo)
{
    // Most fields are plain numbers ("12,5", "-3", "00012", "8001234567890"): read those
    // directly, everything else the Italian way.
    bool semplice = !testo.isEmpty() && testo.size() < 30;
    int virgole = 0;
    for (int i = 0; semplice && i < testo.size(); ++i) {
        const char16_t c = testo.at(i).unicode();
        if (c == u',')
            semplice = ++virgole == 1 && i > 0 && i + 1 < testo.size();
        else
            semplice = (c >= u'0' && c <= u'9') || (i == 0 && c == u'-' && testo.size() > 1);
    }
    if (semplice) {
        // Plain ASCII by now: read as C reads it, the comma as the point (QString::toDouble costs
        // more than the rest of a line's reading).
        char c[32];
        const qsizetype n = testo.size();
        for (qsizetype i = 0; i < n; ++i)
            c[i] = testo.at(i) == u',' ? '.' : char(testo.at(i).unicode());
        double v = 0;
        const auto [fine, errore] = std::from_chars(c, c + n, v);
        // Any parse that fails, or that stops short of the end, falls through to Vb::cdbl.
        if (errore == std::errc() && fine == c + n)
            return v;
    }
    return Vb::cdbl(testo);
}

std::optional<double> numeroImport(const QString& testo)
{
    const QString t = testo.trimmed();
    // A text without a point is read directly. "12,5" gives 12.5.
    if (!t.contains(QLatin1Char('.')))
        return numeroItaliano(t);
    QString segno;
    QString corpo = t;
    if (corpo.startsWith(QLatin1Char('-')) || corpo.startsWith(QLatin1Char('+'))) {
        segno = corpo.left(1);
        corpo = corpo.mid(1).trimmed();
    } else if (corpo.endsWith(QLatin1Char('-'))) {
        segno = QStringLiteral("-");
        corpo.chop(1);
        corpo = corpo.trimmed();
    }
    // "2.000", "1.234.567", "1.234,50": the Italian reading drops the grouping points. A first
    // group of 0 ("0.500") groups nothing, so that is a decimal.
    static const QRegularExpression migliaia(QStringLiteral("^[1-9]\\d{0,2}(\\.\\d{3})+(,\\d*)?$"));
    static const QRegularExpression decimale(QStringLiteral("^\\d*\\.\\d*$"));
    // "1.234" matches the grouping pattern and so gives 1234, not 1.234. "1.234,50" gives 1234.5.
    if (migliaia.match(corpo).hasMatch())
        return numeroItaliano(segno + corpo);
    // Text with a single point and digits only is a decimal: "0.500" becomes "0,500", which gives
    // 0.5.
    if (decimale.match(corpo).hasMatch())
        return numeroItaliano(segno + corpo.replace(QLatin1Char('.'), QLatin1Char(',')));
    // Anything else, such as "1.2.3" or "12.34.5", gives no number.
    return std::nullopt;
}

std::optional<double> accettabile(std::optional<double> v, Valore tipo)
{
    // The largest amount a register takes: 999.999,99.
    constexpr double kMassimo = 999999.99;
    // A missing, NaN or infinite value is never accepted.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    // Adding 0.0 turns -0.0 into +0.0, so a price read as "-0" passes the check below it.
    const double x = *v + 0.0; // no "-0"
    switch (tipo) {
    case Valore::Prezzo:
        // A price runs from 0 to 999999.99, both ends included.
        if (x < 0 || x > kMassimo)
            return std::nullopt;
        break;
    case Valore::Quantita:
        // No register bound is known for stock; this only keeps out absurd figures.
        if (std::fabs(x) >= 1e9)
            return std::nullopt;
        break;
    case Valore::Iva:
        // A VAT rate runs from 0 to 100, both ends included.
        if (x < 0 || x > 100)
            return std::nullopt;
        break;
    }
    return x;
}

} // namespace Listini
