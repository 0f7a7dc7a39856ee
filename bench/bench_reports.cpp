// The stock workbook of a shop archive of 100,000 articles against libxlsxwriter writing the
// same cells bare in its constant-memory mode (values already in memory), in alternated pairs
// (goal: median ratio <= 1.5), with the peak resident memory of the export (goal: under 50 MiB);
// and the stock report of the article list's rows (the working-table fill, its read and the
// drawing) to the PDF printer backend (goal: under 2000 ms). The workbook must hold the bare
// one's cells, row for row, and totals that are their sums; the report's PDF the pages it drew.
// A goal missed or a wrong result ends the run with a non-zero exit.
#include "Misura.h"
#include "Riuscito.h"
#include "archive/ui/ListaReport.h"
#include "core/Database.h"
#include "core/ui/Printers.h"
#include "import/Cartella.h"
#include "labels/ExportExcel.h"
#include "labels/ReportTables.h"
#include "labels/Reports.h"
#include "support/ScriptedInteraction.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <variant>
#include <vector>
#include <xlsxwriter.h>

namespace {

// kArticoli is the number of archive rows inserted and exported. kGiri is the number of timed
// report rounds, whose median is checked against 2000 ms. kCoppie is the pair count handed to
// alterna. The ratio and the MiB limit are the two workbook goals.
constexpr int kArticoli = 100000;
constexpr int kGiri = 3;
constexpr int kCoppie = 7;
constexpr double kRapportoMassimo = 1.5;
constexpr long kPiccoMassimoMiB = 50;

const char* kProdotti[] = {"Biscotti", "Cioccolato", "Pasta",  "Riso",  "Caffè",  "Shampoo", "Detersivo", "Olio",
                           "Sale",     "Zucchero",   "Farina", "Latte", "Yogurt", "Acqua",   "Vino",      "Crackers"};
const char* kFornitori[] = {"Rossi Distribuzione", "Bianchi & C.", "Cash Verdi", "L'Ingrosso Srl"};

void creaArchivio()
{
    // A fixed seed makes every run build the same archive, so timings and row contents are
    // comparable between runs.
    QRandomGenerator rnd(20261209);
    // All 100,000 inserts run under one transaction, which is committed once after the loop; a
    // failed commit ends the run.
    Db::Transaction t;
    QSqlQuery q(Db::dbNegozio());
    q.prepare(QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, Genere, \"Quantità\", Minimo, "
                             "UnitaMisura, Costo, Fornitore, BarCode, Costo2, CodProdottoFornitore, CodPV) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 1; i <= kArticoli; ++i) {
        // bounded(10000) gives 0..9999, and dividing by 100 gives a price with two decimals: 1234
        // becomes 12.34. Costo2, bound later, is 60% of it: 12.34 × 0.6 = 7.404.
        const double costo = int(rnd.bounded(10000)) / 100.0;
        q.addBindValue(i);
        q.addBindValue(
            QStringLiteral("%1 %2").arg(QString::fromUtf8(kProdotti[rnd.bounded(16)])).arg(rnd.bounded(5000)));
        q.addBindValue(QString::number(1 + rnd.bounded(40)));
        // Quantità spans -20..179, so some articles have negative stock and the stock and sale
        // values summed later can be negative.
        q.addBindValue(double(int(rnd.bounded(200)) - 20));
        q.addBindValue(0);
        q.addBindValue(QStringLiteral("Pz"));
        q.addBindValue(costo);
        q.addBindValue(QString::fromUtf8(kFornitori[rnd.bounded(4)]));
        // The barcode is "80" followed by an 11-digit zero-padded number whose last two digits are
        // i % 100. For example, a draw of 1234567 with i = 42 gives 123456742, which pads to
        // "00123456742" and yields "8000123456742". Uniqueness is not guaranteed.
        q.addBindValue(
            QStringLiteral("80%1").arg(qint64(rnd.bounded(100000000)) * 100 + i % 100, 11, 10, QLatin1Char('0')));
        q.addBindValue(costo * 0.6);
        q.addBindValue(QStringLiteral("F-%1").arg(i));
        q.addBindValue(22);
        eseguito(q, "archive (INSERT)");
    }
    riuscito(t.commit(), "t.commit");
}

using ValoreCella = std::variant<std::monostate, std::string, double>;

// The cells the export writes, read once before the bare timing.
std::vector<std::vector<ValoreCella>> celle()
{
    // Each row is 11 variants in the export's column order. Column 3 (Costo2) and columns 5..8
    // (Quantità, Costo and the two products) become doubles; the rest become UTF-8 strings. A NULL
    // becomes monostate, and scriviCartellaNuda writes no cell for it.
    std::vector<std::vector<ValoreCella>> out;
    QSqlQuery q = Db::query(QStringLiteral("SELECT BarCode, CodProdottoFornitore, Descrizione, Costo2, UnitaMisura, "
                                           "\"Quantità\", Costo, \"Quantità\" * Costo2, \"Quantità\" * Costo, "
                                           "Fornitore, Genere FROM Magazzino ORDER BY Descrizione"));
    riuscito(q.isActive(), "cells for the bare workbook", q.lastError().text());
    while (q.next()) {
        std::vector<ValoreCella> r;
        for (int c = 0; c < 11; ++c) {
            const QVariant v = q.value(c);
            if (v.isNull())
                r.emplace_back();
            else if (c == 3 || (c >= 5 && c <= 8))
                r.emplace_back(v.toDouble());
            else
                r.emplace_back(v.toString().toStdString());
        }
        out.push_back(std::move(r));
    }
    return out;
}

// The bare writer runs in libxlsxwriter's constant-memory mode, which requires rows to be written
// in increasing order. That is why the header goes to row 0 and data rows follow from row 1 in
// vector order. Cells come from memory already filled by celle(), so only writing and zipping are
// timed.
void scriviCartellaNuda(const std::vector<std::vector<ValoreCella>>& righe, const QString& path)
{
    lxw_workbook_options opzioni{};
    opzioni.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.toLocal8Bit().constData(), &opzioni);
    riuscito(wb != nullptr, "bare libxlsxwriter (new workbook)");
    lxw_format* denaro = workbook_add_format(wb);
    format_set_num_format(denaro, "#,##0.00");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Foglio1");
    const char* intest[] = {"BarCode",  "CodProdottoFornitore", "Descrizione",     "CostoAcquisto", "UnitaMisura",
                            "Quantità", "PrezzoVendita",        "ValoreMAGAZZINO", "ValoreVENDITA", "Fornitore",
                            "Genere"};
    for (int c = 0; c < 11; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), intest[c], nullptr);
    lxw_row_t r = 1;
    for (const auto& riga : righe) {
        for (int c = 0; c < 11; ++c) {
            if (const auto* s = std::get_if<std::string>(&riga[c]))
                worksheet_write_string(ws, r, lxw_col_t(c), s->c_str(), nullptr);
            else if (const auto* d = std::get_if<double>(&riga[c]))
                worksheet_write_number(ws, r, lxw_col_t(c), *d, c == 5 ? nullptr : denaro);
        }
        ++r;
    }
    // Only Foglio1 of the bare workbook is ever compared with the export, so these Foglio2 cells
    // give the bare writer a second sheet of the same shape, and their values are never checked.
    lxw_worksheet* f2 = workbook_add_worksheet(wb, "Foglio2");
    const char* totali[] = {"ValoreTOTALEMAGAZZINO", "ValoreTotCOMEVENDITA", "DIFFERENZA"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(f2, 0, lxw_col_t(c), totali[c], nullptr);
    for (int c = 0; c < 3; ++c)
        worksheet_write_number(f2, 1, lxw_col_t(c), 1.0, denaro);
    riuscito(workbook_close(wb) == LXW_NO_ERROR, "bare libxlsxwriter (close)");
}

// The rows of a workbook's sheet as the import reads them, each cell as its text and kind.
std::vector<QStringList> foglio(const QString& path, const QString& nome)
{
    // Each cell is encoded as "kind:text", so two workbooks compare equal only if every cell has
    // both the same text and the same kind. For example, a number 5 and a string "5" differ. The
    // sheet name takes a trailing '$' in the form the reader expects.
    QString errore;
    const std::unique_ptr<Cartella> c = apriCartella(path, &errore);
    riuscito(c != nullptr, "the workbook read back", errore);
    std::vector<QStringList> righe;
    riuscito(c->leggiFoglio(
                 nome + QLatin1Char('$'),
                 [&](int, const RigaCelle& r) {
                     QStringList t;
                     for (const Cella& x : r)
                         t << QString::number(int(x.tipo)) + QLatin1Char(':') + x.comeTesto();
                     righe.push_back(t);
                     return true;
                 },
                 &errore),
             "the workbook read back", errore);
    return righe;
}

// The export's workbook holds the bare one's cells, and its totals are their exact sums.
void stesseCelle(const QString& esportato, const QString& nudo, const std::vector<std::vector<ValoreCella>>& valori)
{
    const std::vector<QStringList> a = foglio(esportato, QStringLiteral("Foglio1"));
    const std::vector<QStringList> b = foglio(nudo, QStringLiteral("Foglio1"));
    // i stops at the first differing row, or at the shorter length when one sheet is a prefix of
    // the other. The message then shows both rows at that point, with empty text past either end.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Beyond equality with the bare sheet, the export must have exactly as many rows as the query
    // returned.
    verificato(a.size() == valori.size() && a == b, "stock workbook (cells)",
               QStringLiteral("%1 rows, bare %2; row %3:\n  export: %4\n  bare:   %5")
                   .arg(a.size())
                   .arg(b.size())
                   .arg(i + 2)
                   .arg(i < a.size() ? a[i].join(QLatin1Char(' ')) : QString(),
                        i < b.size() ? b[i].join(QLatin1Char(' ')) : QString()));
    // Sums are kept in long double over the 100,000 doubles so that accumulated rounding stays
    // well inside the 0.005 tolerance. NULL cells (monostate) add nothing. The third total is
    // checked against sale value minus stock value.
    long double magazzino = 0, vendita = 0;
    for (const auto& r : valori) {
        if (const auto* d = std::get_if<double>(&r[7]))
            magazzino += *d;
        if (const auto* d = std::get_if<double>(&r[8]))
            vendita += *d;
    }
    QString errore;
    const std::unique_ptr<Cartella> c = apriCartella(esportato, &errore);
    QList<double> totali;
    riuscito(c && c->leggiFoglio(
                      QStringLiteral("Foglio2$"),
                      [&](int, const RigaCelle& r) {
                          for (const Cella& x : r)
                              totali.push_back(x.numero);
                          return false;
                      },
                      &errore),
             "the totals read back", errore);
    verificato(totali.size() == 3 && std::fabs(totali[0] - double(magazzino)) < 0.005 &&
                   std::fabs(totali[1] - double(vendita)) < 0.005 &&
                   std::fabs(totali[2] - double(vendita - magazzino)) < 0.005,
               "stock workbook (totals)",
               QStringLiteral("%1 %2 against %3 %4")
                   .arg(totali.value(0), 0, 'f', 2)
                   .arg(totali.value(1), 0, 'f', 2)
                   .arg(double(magazzino), 0, 'f', 2)
                   .arg(double(vendita), 0, 'f', 2));
}

// The page count comes from the external pdfinfo tool, which must be on PATH. It waits up to 60 s,
// and a non-zero exit ends the run. The function returns -1 when no "Pages:" line appears.
int pagineDi(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    riuscito(p.waitForFinished(60000) && p.exitCode() == 0, "pdfinfo", pdf);
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (l.startsWith("Pages:"))
            return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QApplication is constructed, so the benchmark runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv env;
    QTemporaryDir stampe;
    // The installed printer name is the one printerFor looks up later, and its output goes to the
    // temporary directory.
    env.stampanti().installa({QStringLiteral("A4 Ufficio")});
    env.stampanti().cartella = stampe.path();
    Obiettivi obiettivi;

    creaArchivio();
    const QString esportato = env.path(QStringLiteral("magazzino.xlsx"));
    const QString nudo = env.path(QStringLiteral("nudo.xlsx"));
    // Each call resets the scripted interaction and queues the target path plus a Yes answer. It
    // returns the export time in ms. On failure, the message lists the questions the export asked.
    const auto esporta = [&] {
        ScriptedInteraction& ia = env.interazione().reset();
        ia.paths << esportato;
        ia.answers << Interaction::Yes;
        NoProgress p;
        bool ok = false;
        const double ms = cronometra([&] { ok = ExportExcel::EsportaMagazzinoExcel(ia, false, p); });
        riuscito(ok, "stock workbook export", ia.asked.join(QLatin1Char('/')));
        return ms;
    };

    // The export's peak first, while the process holds nothing of the bare side's cells.
    const long primaKiB = residenteKiB();
    // The export peak is the whole process's peak after the reset, not a difference from primaKiB;
    // that absolute figure is what the 50 MiB goal checks. primaKiB is only reported beside it.
    azzeraPicco();
    esporta();
    const long piccoEsporta = piccoKiB();

    // The cells are read only now, so their memory cannot inflate the export peak measured above.
    const auto valori = celle();
    const long primaNudoKiB = residenteKiB();
    azzeraPicco();
    const auto scrivi = [&] { return cronometra([&] { scriviCartellaNuda(valori, nudo); }); };
    // This first, unpaired bare write produces nudo.xlsx for the comparison below. Its peak is
    // reported net of resident memory taken just before the write, which already includes valori.
    scrivi();
    const long piccoNudo = piccoKiB() - primaNudoKiB;
    // Both workbooks are rewritten on every run of the series. Checking again afterwards covers
    // the files left by the last pair, not just the first ones.
    stesseCelle(esportato, nudo, valori);
    const Serie s = alterna(kCoppie, esporta, scrivi);
    stesseCelle(esportato, nudo, valori);
    obiettivi.rapporto(QStringLiteral("stock workbook, %1 articles").arg(kArticoli), s, kRapportoMassimo,
                       QStringLiteral("(bare: constant-memory libxlsxwriter)"));
    obiettivi.massimo(QStringLiteral("stock workbook export: peak RSS"), piccoEsporta / 1024.0, kPiccoMassimoMiB, "MiB",
                      QStringLiteral("(%1 MiB before it; bare writer %2 MiB over its cells)")
                          .arg(primaKiB / 1024.0, 0, 'f', 1)
                          .arg(piccoNudo / 1024.0, 0, 'f', 1));

    // The article list as the window shows it (at most its row cap), then the stock report.
    const ArticleList::Caricamento lista =
        ArticleList::leggi(QStringLiteral("Select * from Magazzino order by descrizione"));
    riuscito(lista.aperto, "article list load");
    QList<Articoli::ArticoloElencato> righe;
    for (const RigaLista& r : lista.righe)
        righe << *r.articolo;
    std::vector<double> tReport;
    int pagine = 0;
    QString pdf;
    // Each round times the whole path: working-table fill, its read, building the report,
    // obtaining the printer, and drawing. painter.end() is inside the timing, so finishing the PDF
    // counts.
    for (int g = 0; g < kGiri; ++g) {
        // The printer lives outside the timed lambda so its output file name can still be read
        // after the lambda returns.
        std::unique_ptr<QPrinter> printer;
        tReport.push_back(cronometra([&] {
            riuscito(ReportTables::ValorizzaTabReportMagazzino(righe, false), "stock report (working table)");
            const auto letto = ReportTables::righeMagazzino();
            riuscito(letto.ok && letto.valore.has_value(), "stock report (reading the working table)", letto.errore);
            const Report r =
                Reports::ReportMagazzino(*letto.valore, ReportTables::valoreGiacenze(righe), QDate::currentDate());
            QString errore;
            printer = Printers::printerFor(QStringLiteral("A4 Ufficio"), &errore);
            riuscito(printer != nullptr, "stock report (printer)", errore);
            printer->setPageLayout(ReportRenderer::layout(r));
            QPainter painter(printer.get());
            riuscito(painter.isActive(), "stock report (painter)");
            pagine = ReportRenderer::disegna(r, painter, *printer);
            riuscito(painter.end(), "stock report (drawing)");
        }));
        // pdf and pagine both come from the last round, so the page check compares one drawing
        // with its own file.
        pdf = printer->outputFileName();
    }
    // The report must span more than one page, and pdfinfo must count exactly the pages the
    // renderer reported drawing.
    verificato(pagine > 1 && pagineDi(pdf) == pagine, "stock report (PDF pages)",
               QStringLiteral("%1 drawn, %2 in the PDF").arg(pagine).arg(pagineDi(pdf)));
    obiettivi.massimo(QStringLiteral("stock report, %1 list rows, %2 pages").arg(righe.size()).arg(pagine),
                      medianaDi(tReport), 2000, "ms");
    // The exit status comes from the goals gathered above; any goal missed makes it non-zero.
    return obiettivi.esito();
}
