// The price-list imports, each against the same rows written through SQLite's C API from values
// built before the clock, on the same starting database, in alternated pairs:
// - a 100,000-line separated price list, which replaces the whole archive: the bare side keeps the
//   same copy of the archive first (VACUUM INTO, synced), empties it and inserts (goal <= 1.5);
// - a 100,000-row .xlsx and a 60,000-row .xls merged into the archive: the bare side looks each
//   barcode up and inserts (goal <= 3; for the .xls both sides run the same reader program);
// - a 50,000-line RCG supplier file merged into 100,000 articles: a look-up and an UPDATE of each,
//   committed (goal <= 2).
// Both sides must leave the same archive, row for row. A 300,000-row .xlsx is imported once with
// its texts inline (as libxlsxwriter writes them) and once with a shared-string table as
// LibreOffice writes it, for the peak memory (goal: under 100 MiB each). A goal missed or a wrong
// result ends the run with a non-zero exit.
#include "Misura.h"
#include "Riuscito.h"
#include "core/Database.h"
#include "core/Paths.h"
#include "core/ProgressSink.h"
#include "import/LettoreXls.h"
#include "import/Listini.h"
#include "support/ImportProva.h"
#include "support/ScriptedInteraction.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Handed to alterna by each of the four timed comparisons below, so every comparison runs the same
// number of pairs.
constexpr int kCoppie = 7;

// The peak resident memory of the .xls reader alone, run on `path`'s first sheet as the import runs
// it. Read from the child's VmHWM while it runs: a child's own rusage counts its parent's memory
// from before the exec.
long piccoLettoreKiB(const QString& path)
{
    // The QByteArrays hold the encoded paths that argv points into, so they must live until
    // posix_spawn has returned.
    const QByteArray exe = QFile::encodeName(LettoreXls::eseguibile());
    const QByteArray file = QFile::encodeName(path);
    // The arguments are the file and "0", the same first-sheet index the bare .xls side passes to
    // LettoreXls::esegui.
    char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(file.constData()), const_cast<char*>("0"),
                    nullptr};
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    // The child's standard output, where the reader writes its answer, goes to /dev/null. Only its
    // memory matters here, and the answer would otherwise fill the bench's output.
    posix_spawn_file_actions_addopen(&azioni, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno. Any non-zero value means no
    // child exists, so there is nothing to wait for.
    const int r = posix_spawn(&pid, exe.constData(), &azioni, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&azioni);
    if (r != 0)
        return -1;
    long picco = 0;
    int stato = 0;
    pid_t fine = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so each pass samples it once. The loop
    // ends on the child's pid or on -1, and -1 makes the result -1 below.
    while ((fine = waitpid(pid, &stato, WNOHANG)) == 0) {
        // VmHWM is the kernel's high-water mark of resident memory, so a spike between two samples
        // is still seen by the next read. A read after the child has exited finds no VmHWM line
        // and leaves picco as it was.
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& l : f.readAll().split('\n')) {
                if (l.startsWith("VmHWM:"))
                    picco = std::max(picco, l.mid(6).trimmed().split(' ').value(0).toLong());
            }
        }
        // Pause 2 ms between samples. Because the mark is a high-water value, the pause only
        // delays reading it and does not lose the peak.
        usleep(2000);
    }
    // A reader that failed read nothing: its peak says nothing either.
    return fine == pid && WIFEXITED(stato) && WEXITSTATUS(stato) == 0 ? picco : -1;
}

QString descrizione(int i)
{
    // The one source of every generated description, used by the writers, the bare sides and the
    // checks alike, so they all compare equal. For i = 7 it gives "Articolo di prova numero 7
    // conf. 500g".
    return QStringLiteral("Articolo di prova numero %1 conf. 500g").arg(i);
}
QString barcode(int i)
{
    // "80" followed by i padded with zeros to 11 digits, 13 characters in all. For i = 42 it gives
    // "8000000000042". Each index gets its own barcode, so no generated sheet repeats one.
    return QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0'));
}

// The archive as rows, for comparing two sides.
std::vector<QByteArray> archivio(const QString& db)
{
    // Ordering by CodMateriale makes two archives with the same articles give their rows in the
    // same order, whichever side wrote them.
    return righeDi(db, "SELECT * FROM Magazzino ORDER BY CodMateriale");
}

// The workbooks' rows as the program stores them: Des, Qta, BC, Rep, PV, ACQ, IVA, CF, For.
struct RigaCartella
{
    // Only the per-row texts are kept. The numbers are the same in every generated row, so the
    // bare .xlsx side passes them as literals.
    QByteArray descrizione, barCode, codFornitore;
};

// An article of a workbook row: the barcode looked up (a new code when absent), then the row.
class FusioneNuda
{
public:
    // m_cerca and m_inserisci are already prepared by their member initializers when this body
    // runs. The next code is MAX+1, or 1 on an empty table through COALESCE. An archive whose
    // highest code is 100 gets 101, 102, and so on.
    explicit FusioneNuda(Nudo& n) : m_n(n)
    {
        sqlite3_stmt* m = n.prepara("SELECT COALESCE(MAX(CodMateriale), 0) + 1 FROM Magazzino");
        // The aggregate always yields a row. Anything other than SQLITE_ROW means the statement
        // failed, and the run ends.
        riuscito(passoSqlite(m, "bare MAX(CodMateriale)") == SQLITE_ROW, "bare MAX(CodMateriale)");
        m_prossimo = sqlite3_column_int64(m, 0);
        sqlite3_finalize(m);
    }
    // Both statements are finalized here. In main each FusioneNuda lives in an inner block that
    // closes before COMMIT, so none of its statements outlives the transaction.
    ~FusioneNuda()
    {
        sqlite3_finalize(m_cerca);
        sqlite3_finalize(m_inserisci);
    }
    // A copy would finalize the same two statements a second time, so copying is forbidden.
    FusioneNuda(const FusioneNuda&) = delete;
    FusioneNuda& operator=(const FusioneNuda&) = delete;

    // The values as the generated sheets hold them; the department is the one of VAT 22.
    void riga(const QByteArray& descr, double qta, const QByteArray& bc, double pv, double acq, double iva,
              const QByteArray& codFornitore, const QByteArray& fornitore)
    {
        // SQLITE_DONE means no article holds this barcode. The bare merges start from an empty
        // archive with distinct generated barcodes, so a row found here means a wrong result and
        // ends the run.
        legaTesto(m_cerca, 1, bc);
        riuscito(passoSqlite(m_cerca, "bare look-up by barcode") == SQLITE_DONE, "bare look-up by barcode",
                 QStringLiteral("an article with barcode %1 already").arg(QString::fromUtf8(bc)));
        // The reset lets the next row bind and step the same look-up.
        sqlite3_reset(m_cerca);
        // The post-increment gives this row the current code and leaves the next one ready for the
        // following row.
        sqlite3_bind_int64(m_inserisci, 1, m_prossimo++);
        legaTesto(m_inserisci, 2, descr);
        // The binding order follows the INSERT's column list: Quantità from qta, Costo from pv,
        // Costo2 from acq, and CodPV from iva.
        sqlite3_bind_double(m_inserisci, 3, qta);
        sqlite3_bind_double(m_inserisci, 4, pv);
        legaTesto(m_inserisci, 5, bc);
        sqlite3_bind_double(m_inserisci, 6, acq);
        legaTesto(m_inserisci, 7, codFornitore);
        sqlite3_bind_double(m_inserisci, 8, iva);
        legaTesto(m_inserisci, 9, fornitore);
        scriviNudo(m_inserisci, "bare INSERT");
    }

private:
    // m_n is declared before both statements, so it is bound before their initializers call
    // prepara on it.
    Nudo& m_n;
    sqlite3_int64 m_prossimo = 1;
    // If a barcode ever repeated, ORDER BY with LIMIT 1 would pick its lowest code.
    sqlite3_stmt* m_cerca = m_n.prepara("SELECT CodMateriale FROM Magazzino WHERE BarCode = ? ORDER BY CodMateriale "
                                        "LIMIT 1");
    // The fixed values are the rest of what a merged article gets. Genere '3' is the department
    // that main gives VAT 22.
    sqlite3_stmt* m_inserisci = m_n.prepara(
        "INSERT INTO Magazzino (CodMateriale, Descrizione, \"Quantità\", Costo, BarCode, Costo2, "
        "CodProdottoFornitore, CodPV, Fornitore, Genere, UnitaMisura, Minimo, Eliminato, Modificato, TipoVariazione) "
        "VALUES (?,?,?,?,?,?,?,?,?,'3','Pz',0.0,0,1,'F')");
};

// The bare .xls work: the same reader program, its answer read with the same protocol, each
// row merged as it arrives.
class XlsNudo : public DestinatarioXls
{
public:
    // The FusioneNuda reads MAX(CodMateriale) when it is built, so main constructs this object
    // after BEGIN, inside the timed work.
    explicit XlsNudo(Nudo& nudo) : m_fusione(nudo) {}
    void foglio(const QString&) override {}
    bool riga(quint32 indice, const RigaCelle& c) override
    {
        // Row 0 of the sheet is the header written by the generator script.
        if (indice == 0)
            return true; // the header
        // The nine columns are Des, Qta, BC, Rep, PV, ACQ, IVA, CF and For. Rep, the fourth, is
        // not passed on, because the merge writes a fixed department.
        riuscito(c.size() >= 9, "bare .xls (a row of the answer)");
        // The script writes CF as a number, so it comes back as a double. QByteArray::number turns
        // 42.0 into "42", the same text the .xlsx side gets from QByteArray::number(i).
        m_fusione.riga(c[0].testo.toUtf8(), c[1].numero, c[2].testo.toUtf8(), c[4].numero, c[5].numero, c[6].numero,
                       QByteArray::number(c[7].numero), c[8].testo.toUtf8());
        // Counts data rows only. main checks the total against n, so a reader that drops rows
        // fails the run.
        ++righe;
        return true;
    }
    int righe = 0;

private:
    FusioneNuda m_fusione;
};

// A generic .xlsx sheet of n rows (libxlsxwriter, constant memory: texts inline).
void scriviXlsx(const QString& path, int n)
{
    // The options are positional: constant memory on, the default temporary directory, and no
    // ZIP64. Constant memory is what makes the texts inline instead of shared.
    lxw_workbook_options o = {LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &o);
    riuscito(wb != nullptr, ".xlsx (writing the workbook)");
    // The sheet is named PRODOTTI, as in the .xls generator script.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "PRODOTTI");
    const char* nomi[] = {"Des", "Qta", "BC", "Rep", "PV", "ACQ", "IVA", "CF", "For"};
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), nomi[c], nullptr);
    // Data starts on sheet row 1, so row i+1 holds article i. In constant-memory mode
    // libxlsxwriter needs rows written in ascending order, as this loop does.
    for (int i = 0; i < n; ++i) {
        const lxw_row_t r = lxw_row_t(i + 1);
        worksheet_write_string(ws, r, 0, descrizione(i).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, r, 1, 5, nullptr);
        worksheet_write_string(ws, r, 2, barcode(i).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, r, 3, 3, nullptr);
        worksheet_write_number(ws, r, 4, 1.5, nullptr);
        worksheet_write_number(ws, r, 5, 0.9, nullptr);
        worksheet_write_number(ws, r, 6, 22, nullptr);
        // The supplier code is written as the number i, which the import stores as text and
        // memoria compares with QString::number(i).
        worksheet_write_number(ws, r, 7, i, nullptr);
        worksheet_write_string(ws, r, 8, "Rossi", nullptr);
    }
    // workbook_close writes the file and frees the workbook. A write error is caught only here.
    riuscito(workbook_close(wb) == LXW_NO_ERROR, ".xlsx (writing the workbook)");
}

// The same sheet as LibreOffice Calc 7.4 saves it: its parts in its order, every text in the
// shared-string table (written after the sheet), each cell with its style and type, each row with
// LibreOffice's attributes.
void scriviXlsxLibreOffice(const QString& path, int n)
{
    // Each part is written as its own zip entry, in the order of the calls below.
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    riuscito(z != nullptr, ".xlsx as LibreOffice (zip)");
    // Each part is deflated at level 6, with the ZIP64 flag set. A failure of the open, the write
    // or the close ends the run and names the part.
    const auto parte = [&](const char* nome, const QByteArray& testo) {
        zip_fileinfo info{};
        riuscito(zipOpenNewFileInZip64(z, nome, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1) == ZIP_OK &&
                     zipWriteInFileInZip(z, testo.constData(), unsigned(testo.size())) == ZIP_OK &&
                     zipCloseFileInZip(z) == ZIP_OK,
                 ".xlsx as LibreOffice (a part)", QString::fromLatin1(nome));
    };
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray xmlSolo = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // rel keeps its trailing slash so part type names can be appended to it. rel.chopped(1) drops
    // the slash where it serves as the r namespace.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    parte("_rels/.rels",
          xml +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
              rel +
              "officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
              "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
              "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" Type=\"" +
              rel + "extended-properties\" Target=\"docProps/app.xml\"/>\n</Relationships>");
    // The sheet is referenced as rId2, which matches the worksheet entry in
    // xl/_rels/workbook.xml.rels below.
    parte("xl/workbook.xml",
          xmlSolo + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel.chopped(1) +
              "\"><fileVersion appName=\"Calc\"/><workbookPr backupFile=\"false\" showObjects=\"all\" "
              "date1904=\"false\"/><workbookProtection/><bookViews><workbookView activeTab=\"0\"/></bookViews>"
              "<sheets><sheet name=\"PRODOTTI\" sheetId=\"1\" state=\"visible\" r:id=\"rId2\"/></sheets>"
              "<calcPr iterateCount=\"100\" refMode=\"A1\" iterate=\"false\" iterateDelta=\"0.001\"/></workbook>");
    // Two cell formats are defined: xf 0 in General format and xf 1 in text format "@". The
    // barcode cells use s="1".
    parte("xl/styles.xml",
          xmlSolo + "<styleSheet xmlns=\"" + main +
              "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"General\"/><numFmt numFmtId=\"165\" "
              "formatCode=\"@\"/></numFmts><fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Arial\"/>"
              "<family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border "
              "diagonalUp=\"false\" diagonalDown=\"false\"><left/><right/><top/><bottom/><diagonal/></border>"
              "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
              "</cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
              "xfId=\"0\"/><xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyFont=\"true\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
              "builtinId=\"0\"/></cellStyles></styleSheet>");
    // The sheet, and the table of its texts in the order they first appear.
    QByteArray foglio;
    // The reservations are size estimates, so the sheet and the table grow without reallocating.
    // For n = 300,000 the sheet reserves 270,000,000 bytes. This happens before memoria resets the
    // peak, and both buffers are released after their parts are written.
    foglio.reserve(qsizetype(n) * 900);
    QByteArray testi;
    testi.reserve(qsizetype(n) * 130);
    int indice = 0;
    // riferimenti counts the cells that point into the table, for the count attribute. That is 9
    // header cells plus 3 per row, so 900,009 for 300,000 rows.
    int riferimenti = 0;
    // Each call appends a new entry and returns its index, with no search for an equal text.
    // "Rossi" is shared only because its index is kept in rossi.
    const auto testo = [&](const QByteArray& t) {
        testi += "<si><t xml:space=\"preserve\">" + t + "</t></si>";
        return indice++;
    };
    // The attributes start with the quote that closes the row's r value, so each row is opened as
    // "<row r=\"" + number + attributiRiga.
    const QByteArray attributiRiga =
        "\" customFormat=\"false\" ht=\"12.8\" hidden=\"false\" customHeight=\"false\" outlineLevel=\"0\" "
        "collapsed=\"false\">";
    // The dimension covers the header plus n rows. For 300,000 rows it is A1:I300001.
    foglio += xmlSolo + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel.chopped(1) +
              "\"><sheetPr filterMode=\"false\"><pageSetUpPr fitToPage=\"false\"/></sheetPr><dimension ref=\"A1:I" +
              QByteArray::number(n + 1) +
              "\"/><sheetViews><sheetView tabSelected=\"true\" workbookViewId=\"0\"><selection pane=\"topLeft\" "
              "activeCell=\"A1\" activeCellId=\"0\" sqref=\"A1\"/></sheetView></sheetViews><sheetFormatPr "
              "defaultColWidth=\"11.53515625\" defaultRowHeight=\"12.8\" zeroHeight=\"false\" outlineLevelRow=\"0\" "
              "outlineLevelCol=\"0\"></sheetFormatPr><sheetData>";
    const char* colonne = "ABCDEFGHI";
    // c picks the column letter from colonne. s is the style index, and t is "s" (v holds a table
    // index) or "n" (v holds a number).
    const auto cella = [&](int c, int r, const char* s, const char* t, const QByteArray& v) {
        foglio += "<c r=\"";
        foglio += colonne[c];
        foglio += QByteArray::number(r) + "\" s=\"" + s + "\" t=\"" + t + "\"><v>" + v + "</v></c>";
    };
    foglio += "<row r=\"1" + attributiRiga;
    const char* nomi[] = {"Des", "Qta", "BC", "Rep", "PV", "ACQ", "IVA", "CF", "For"};
    for (int c = 0; c < 9; ++c) {
        cella(c, 1, "0", "s", QByteArray::number(testo(nomi[c])));
        ++riferimenti;
    }
    foglio += "</row>";
    // "Rossi" gets its single entry at the first data row, after that row's description and
    // barcode, which keeps the table in order of first appearance. For 300,000 rows that makes
    // 600,010 entries.
    int rossi = -1;
    for (int i = 0; i < n; ++i) {
        const int r = i + 2;
        foglio += "<row r=\"" + QByteArray::number(r) + attributiRiga;
        cella(0, r, "0", "s", QByteArray::number(testo(descrizione(i).toUtf8())));
        cella(1, r, "0", "n", "5");
        cella(2, r, "1", "s", QByteArray::number(testo(barcode(i).toUtf8())));
        cella(3, r, "0", "n", "3");
        cella(4, r, "0", "n", "1.5");
        cella(5, r, "0", "n", "0.9");
        cella(6, r, "0", "n", "22");
        cella(7, r, "0", "n", QByteArray::number(i));
        if (rossi < 0)
            rossi = testo("Rossi");
        cella(8, r, "0", "s", QByteArray::number(rossi));
        riferimenti += 3;
        foglio += "</row>";
    }
    foglio += "</sheetData><pageMargins left=\"0.7875\" right=\"0.7875\" top=\"1.05277777777778\" "
              "bottom=\"1.05277777777778\" header=\"0.7875\" footer=\"0.7875\"/></worksheet>";
    // The sheet entry goes into the zip before the string table, and its buffer is freed right
    // after. Only the table and the zip stream are held while the rest is written.
    parte("xl/worksheets/sheet1.xml", foglio);
    foglio.clear();
    foglio.squeeze();
    // The relationships are rId1 for styles, rId2 for the sheet and rId3 for the shared strings,
    // matching the r:id used in workbook.xml.
    parte("xl/_rels/workbook.xml.rels",
          xml +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
              rel + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
              "sharedStrings\" Target=\"sharedStrings.xml\"/>\n</Relationships>");
    // count is the number of cells that reference the table. uniqueCount is the number of entries,
    // which is also the next unused index.
    parte("xl/sharedStrings.xml", xmlSolo + "<sst xmlns=\"" + main + "\" count=\"" + QByteArray::number(riferimenti) +
                                      "\" uniqueCount=\"" + QByteArray::number(indice) + "\">" + testi + "</sst>");
    testi.clear();
    testi.squeeze();
    parte("docProps/core.xml",
          xmlSolo + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                    "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>it-IT</dc:language>"
                    "<cp:revision>1</cp:revision></cp:coreProperties>");
    parte("docProps/app.xml", xmlSolo + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                        "extended-properties\"><Application>LibreOffice/7.4.7.2$Linux_X86_64 "
                                        "LibreOffice_project/40$Build-2</Application></Properties>");
    const QByteArray tipo = "application/vnd.openxmlformats-";
    parte("[Content_Types].xml",
          xml +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
              "Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"rels\" ContentType=\"" +
              tipo + "package.relationships+xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"" + tipo +
              "officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"" +
              tipo +
              "officedocument.spreadsheetml.styles+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"" +
              tipo +
              "officedocument.spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" "
              "ContentType=\"" +
              tipo +
              "officedocument.spreadsheetml.sharedStrings+xml\"/><Override PartName=\"/docProps/core.xml\" "
              "ContentType=\"" +
              tipo + "package.core-properties+xml\"/><Override PartName=\"/docProps/app.xml\" ContentType=\"" + tipo +
              "officedocument.extended-properties+xml\"/>\n</Types>");
    // zipClose writes the archive's central directory. Until it succeeds, the file is not a
    // readable .xlsx.
    riuscito(zipClose(z, nullptr) == ZIP_OK, ".xlsx as LibreOffice (zip)");
}

// One import of the program, checked to have succeeded; its time.
double importa(ScriptedInteraction& ui, const QString& path, const ImpostazioniImport& imp, const char* passo)
{
    // Clearing the scripted interaction first means a failure reports only the questions asked by
    // this import, joined with "/".
    ui.reset();
    NoProgress sink;
    bool ok = false;
    // Only EseguiImportazione is inside the timed span. Setup and the result check are outside it.
    const double ms = cronometra([&] { ok = Listini::EseguiImportazione(path, imp, ui, sink); });
    riuscito(ok, passo, ui.asked.join(QLatin1Char('/')));
    return ms;
}

// The program's side of a pair: from the starting database, the import, its rows against `atteso`.
std::function<double()> latoProgramma(const Partenza& partenza, ScriptedInteraction& ui, const QString& path,
                                      const ImpostazioniImport& imp, const char* passo,
                                      const std::vector<QByteArray>& atteso)
{
    // partenza, ui and atteso are captured by reference, so they must outlive the returned
    // function. In main they are locals of the same block as the alterna call that runs it.
    return [&partenza, &ui, path, imp, passo, &atteso] {
        // Each run starts again from the same database, so every program run must leave the same
        // rows as the bare reference.
        partenza.perIlProgramma(Paths::databasePath());
        const double ms = importa(ui, path, imp, passo);
        // The row check runs after the time is taken, so it never counts toward the program's
        // side.
        stesseRighe(passo, archivio(Paths::databasePath()), atteso);
        return ms;
    };
}

// The bare side of a pair: from the starting database, `lavoro` timed; its rows into `fatto` the
// first time, against them after.
std::function<double()> latoNudo(const Partenza& partenza, const QString& db, const Pragmi& pragmi,
                                 std::vector<QByteArray>& fatto, const char* passo,
                                 const std::function<void(Nudo&)>& lavoro)
{
    return [&partenza, db, pragmi, &fatto, passo, lavoro] {
        partenza.in(db);
        double ms = 0;
        {
            Nudo n(db, pragmi);
            ms = cronometra([&] { lavoro(n); });
        }
        // main calls each bare side once before alterna, and that first call fills the reference
        // rows. Every later bare run and every program run is then compared against them.
        if (fatto.empty())
            fatto = archivio(db);
        else
            stesseRighe(passo, archivio(db), fatto);
        return ms;
    };
}

// The peak memory of one import of `path` (n rows) from an empty archive, checked row by row
// against what the sheet holds.
void memoria(Obiettivi& obiettivi, TestEnv& env, const Partenza& vuoto, const QString& path, int n, const QString& nome)
{
    vuoto.perIlProgramma(Paths::databasePath());
    // malloc_trim(0) returns free heap pages to the system, so memory freed by earlier steps, such
    // as the generator's buffers, weighs as little as possible on the measured span.
    malloc_trim(0);
    azzeraPicco();
    const long prima = piccoKiB();
    const double ms = importa(env.interazione(), path, generico(), "300,000-row .xlsx import");
    const long picco = piccoKiB();
    // Rows come back in code order. Row i must hold descrizione(i), barcode(i) and i as text: the
    // third row, for example, must hold index 2.
    QSqlQuery q = Db::queryAvanti(
        QStringLiteral("SELECT Descrizione, BarCode, CodProdottoFornitore FROM Magazzino ORDER BY CodMateriale"));
    int i = 0;
    while (q.next()) {
        verificato(q.value(0).toString() == descrizione(i) && q.value(1).toString() == barcode(i) &&
                       q.value(2).toString() == QString::number(i),
                   "300,000-row .xlsx import (rows)",
                   QStringLiteral("row %1: %2 %3").arg(i + 1).arg(q.value(0).toString(), q.value(1).toString()));
        ++i;
    }
    // The loop stops at the last stored row. A short import is caught only by this count.
    verificato(i == n, "300,000-row .xlsx import (rows)", QStringLiteral("%1 rows of %2").arg(i).arg(n));
    // The peak is converted from KiB to MiB against the 100 MiB goal. A peak of 81,920 KiB, for
    // example, counts as 80 MiB.
    obiettivi.massimo(nome + QStringLiteral(": peak RSS"), picco / 1024.0, 100, "MiB",
                      QStringLiteral("(import %1 ms; resident before it %2 MiB)").arg(ms, 0, 'f', 0).arg(prima / 1024));
}

} // namespace

int main(int argc, char** argv)
{
    // Without a platform set, Qt is told to use offscreen, so QApplication starts without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qa(argc, argv);
    TestEnv env(true, 0.0);
    // Department 3 gets VAT 22. It is the department the bare merges write as Genere '3' for rows
    // whose IVA is 22.
    riuscito(Db::exec(QStringLiteral("UPDATE Reparti SET Iva = 22 WHERE Cod = 3")), "Db::exec");
    const Pragmi pragmi = pragmiDelProgramma();
    // Every comparison except RCG starts from this database. RCG builds its own starting database
    // further down.
    const Partenza vuoto(env.path(QStringLiteral("Vuoto.db")));
    const QString dbNudo = env.path(QStringLiteral("Nudo.db"));
    ScriptedInteraction& ui = env.interazione();
    Obiettivi obiettivi;

    // .xlsx, 300,000 rows: the peak memory of one import, first, while the process holds little else.
    {
        // The memory runs come before everything else. One path is reused for both workbooks, and
        // each file is removed once it has been measured.
        const int n = 300000;
        const QString path = env.path(QStringLiteral("listino300.xlsx"));
        scriviXlsx(path, n);
        memoria(obiettivi, env, vuoto, path, n, QStringLiteral(".xlsx 300000 rows, inline texts"));
        QFile::remove(path);
        scriviXlsxLibreOffice(path, n);
        memoria(obiettivi, env, vuoto, path, n, QStringLiteral(".xlsx 300000 rows, shared texts"));
        QFile::remove(path);
    }
    // Separated text, 100,000 lines: the whole archive replaced.
    {
        const int n = 100000;
        const QString path = env.path(QStringLiteral("listino.txt"));
        QFile f(path);
        riuscito(f.open(QIODevice::WriteOnly), "separated text (writing the file)", f.errorString());
        for (int i = 0; i < n; ++i)
            f.write(QStringLiteral("x;y;z;%1;%2;3;a;b;c;1.50;d;e\r\n").arg(barcode(i), descrizione(i)).toLatin1());
        riuscito(f.flush() && f.error() == QFileDevice::NoError, "separated text (writing the file)", f.errorString());
        f.close();
        // The rows the bare side inserts are built here, before any timing starts.
        std::vector<std::pair<QByteArray, QByteArray>> righe;
        for (int i = 0; i < n; ++i)
            righe.emplace_back(descrizione(i).toUtf8(), barcode(i).toUtf8());
        const QString copia = env.path(QStringLiteral("NudoCopia"));
        riuscito(QDir().mkpath(copia), "bare copy folder");
        std::vector<QByteArray> atteso;
        const auto nudo = latoNudo(vuoto, dbNudo, pragmi, atteso, "separated text import (bare)", [&](Nudo& nd) {
            // The archive kept as it is, on the disk, before it is replaced.
            const QByteArray nuova = QFile::encodeName(QDir(copia).filePath(QStringLiteral("DbNegozio.db.nuova")));
            QFile::remove(QString::fromLocal8Bit(nuova));
            sqlite3_stmt* v = nd.prepara("VACUUM INTO ?");
            legaTesto(v, 1, nuova);
            scriviNudo(v, "bare VACUUM INTO");
            sqlite3_finalize(v);
            const int fd = ::open(nuova.constData(), O_RDWR);
            riuscito(fd >= 0 && ::fsync(fd) == 0 && ::close(fd) == 0, "bare copy (sync)");
            riuscito(::rename(nuova.constData(), QFile::encodeName(QDir(copia).filePath("DbNegozio.db"))) == 0,
                     "bare copy (rename)");
            // The three DELETEs and every INSERT run in one transaction, committed at the end.
            nd.esegui("BEGIN");
            nd.esegui("DELETE FROM Magazzino");
            nd.esegui("DELETE FROM BarCodeUlteriori");
            nd.esegui("DELETE FROM Offerte");
            // The fixed values must equal what the program's separated import stores, since its
            // rows are compared against these.
            sqlite3_stmt* s = nd.prepara(
                "INSERT INTO Magazzino (CodMateriale, Descrizione, \"Quantità\", Costo, BarCode, Genere, UnitaMisura, "
                "Fornitore, Minimo, Eliminato, Modificato) VALUES (?,?,2000.0,1.5,?,'Reparto3','Pz','***',0.0,0,0)");
            for (int i = 0; i < n; ++i) {
                // Codes run from 1 to n in line order.
                sqlite3_bind_int64(s, 1, i + 1);
                legaTesto(s, 2, righe[size_t(i)].first);
                legaTesto(s, 3, righe[size_t(i)].second);
                scriviNudo(s, "bare INSERT");
            }
            sqlite3_finalize(s);
            nd.esegui("COMMIT");
        });
        nudo(); // the reference
        verificato(atteso.size() == size_t(n), "separated text import (bare rows)");
        // separato() is passed as the program's settings for this import.
        const Serie s =
            alterna(kCoppie, latoProgramma(vuoto, ui, path, separato(), "separated text import", atteso), nudo);
        obiettivi.rapporto(QStringLiteral("separated text import, %1 rows").arg(n), s, 1.5);
    }
    // .xlsx, 100,000 rows, merged into an empty archive.
    {
        const int n = 100000;
        const QString path = env.path(QStringLiteral("listino.xlsx"));
        scriviXlsx(path, n);
        std::vector<RigaCartella> righe;
        for (int i = 0; i < n; ++i)
            righe.push_back({descrizione(i).toUtf8(), barcode(i).toUtf8(), QByteArray::number(i)});
        std::vector<QByteArray> atteso;
        // The merge starts from the empty archive, so every barcode is new and each look-up must
        // find nothing.
        const auto nudo = latoNudo(vuoto, dbNudo, pragmi, atteso, ".xlsx import (bare)", [&](Nudo& nd) {
            nd.esegui("BEGIN");
            {
                // The FusioneNuda is built after BEGIN, which puts its MAX look-up inside the
                // timed work. Its block ends before COMMIT, so its statements are finalized first.
                FusioneNuda f(nd);
                for (const RigaCartella& r : righe)
                    f.riga(r.descrizione, 5, r.barCode, 1.5, 0.9, 22, r.codFornitore, "Rossi");
            }
            nd.esegui("COMMIT");
        });
        nudo();
        verificato(atteso.size() == size_t(n), ".xlsx import (bare rows)");
        const Serie s = alterna(kCoppie, latoProgramma(vuoto, ui, path, generico(), ".xlsx import", atteso), nudo);
        obiettivi.rapporto(QStringLiteral(".xlsx import, %1 rows").arg(n), s, 3);
    }
    // .xls, 60,000 rows (python3-xlwt).
    {
        const int n = 60000;
        const QString path = env.path(QStringLiteral("listino.xls"));
        QProcess p;
        // The script's N_RIGHE is replaced by n before it runs, and the target path is passed as
        // its first argument.
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                     QStringLiteral(R"(
import sys, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('PRODOTTI')
for c, t in enumerate(['Des','Qta','BC','Rep','PV','ACQ','IVA','CF','For']): ws.write(0, c, t)
for i in range(N_RIGHE):
    r = ws.row(i + 1)
    r.write(0, 'Articolo di prova numero %d conf. 500g' % i); r.write(1, 5); r.write(2, '80%011d' % i)
    r.write(3, 3); r.write(4, 1.5); r.write(5, 0.9); r.write(6, 22); r.write(7, i); r.write(8, 'Rossi')
    if i % 1000 == 0: ws.flush_row_data()
wb.save(sys.argv[1])
)")
                                                         .replace(QStringLiteral("N_RIGHE"), QString::number(n)),
                                                     path});
        // The wait is up to 600,000 ms. On failure, the last 400 bytes of the script's error
        // output go with the message.
        riuscito(p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 ".xls (writing the workbook with xlwt)", QString::fromLocal8Bit(p.readAllStandardError().right(400)));
        std::vector<QByteArray> atteso;
        const auto nudo = latoNudo(vuoto, dbNudo, pragmi, atteso, ".xls import (bare)", [&](Nudo& nd) {
            nd.esegui("BEGIN");
            {
                XlsNudo d(nd);
                // pr feeds the reader's answer to d's callbacks, row by row. completo() is checked
                // as well as the return value, so an answer that stops early also fails.
                ProtocolloXls pr(d);
                QString errore;
                riuscito(LettoreXls::esegui(path, 0, pr, &errore) && pr.completo(), "bare .xls (the reader program)",
                         errore);
                riuscito(d.righe == n, "bare .xls (rows read)", QString::number(d.righe));
            }
            nd.esegui("COMMIT");
        });
        nudo();
        verificato(atteso.size() == size_t(n), ".xls import (bare rows)");
        const Serie s = alterna(kCoppie, latoProgramma(vuoto, ui, path, generico(), ".xls import", atteso), nudo);
        obiettivi.rapporto(QStringLiteral(".xls import, %1 rows").arg(n), s, 3,
                           QStringLiteral("(both sides run the reader program)"));
        // The reader's own peak is measured once, outside the pairs. It is only printed, not
        // checked against a goal, and a value of 0 or less ends the run.
        const long piccoLettore = piccoLettoreKiB(path);
        riuscito(piccoLettore > 0, ".xls reader alone (peak memory)");
        std::printf("%-40s peak RSS of the reader process %ld MiB\n", "", piccoLettore / 1024);
    }
    // RCG: 50,000 lines merged into 100,000 articles, each found by barcode.
    {
        // Within this block the name archivio is this count and hides the function of the same
        // name.
        const int archivio = 100000;
        const int n = 50000;
        // The articles are inserted through the program's own connection, in one transaction.
        // Negozio.db is created only after the commit.
        vuoto.perIlProgramma(Paths::databasePath());
        {
            Db::Transaction tr;
            QSqlQuery q(Db::dbNegozio());
            riuscito(q.prepare(QStringLiteral("INSERT INTO Magazzino (CodMateriale, Descrizione, \"Quantità\", Costo, "
                                              "BarCode, CodProdottoFornitore) VALUES (?,?,?,?,?,?)")),
                     "RCG archive (prepare)", q.lastError().text());
            for (int i = 0; i < archivio; ++i) {
                q.addBindValue(i + 1);
                q.addBindValue(descrizione(i));
                q.addBindValue(3.0);
                q.addBindValue(2.0);
                q.addBindValue(barcode(i));
                q.addBindValue(QString::number(i));
                eseguito(q, "RCG archive (INSERT)");
            }
            riuscito(tr.commit(), "tr.commit");
        }
        const Partenza negozio(env.path(QStringLiteral("Negozio.db")));
        const QString path = env.path(QStringLiteral("rcg.txt"));
        QFile f(path);
        riuscito(f.open(QIODevice::WriteOnly), "RCG (writing the file)", f.errorString());
        struct RigaRcg
        {
            QByteArray descrizione, codice, barCode;
        };
        std::vector<RigaRcg> righe;
        for (int i = 0; i < n; ++i) {
            // a = 2i mod 100,000 picks the even articles. i = 3 gives 6, and i = 49,999 gives
            // 99,998, so no article is hit twice.
            const int a = (i * 2) % archivio;
            // The code is zero-padded to five digits and cut to its last five: 6 gives "00006".
            const QString codice = QString::number(a).rightJustified(5, QLatin1Char('0')).right(5);
            const QString descr = descrizione(a).leftJustified(30).left(30);
            // The description ends at column 63 after its fixed-width fields. Padding to 75 puts
            // "22.00 " at columns 76 to 81, followed by the barcode.
            QString l =
                QStringLiteral("R         %1%2%3%4%5")
                    .arg(codice, QStringLiteral("00002"), QStringLiteral("00000001"), QStringLiteral("50000"), descr);
            l = l.leftJustified(75) + QStringLiteral("22.00 ") + barcode(a) + QStringLiteral("\r\n");
            f.write(l.toLatin1());
            // The description is kept padded to 30 characters, trailing spaces included. That is
            // the text the bare UPDATE writes.
            righe.push_back({descr.toUtf8(), codice.toUtf8(), barcode(a).toUtf8()});
        }
        riuscito(f.flush() && f.error() == QFileDevice::NoError, "RCG (writing the file)", f.errorString());
        f.close();
        // The bare work: a bound look-up and a bound UPDATE of the same columns per line, committed.
        std::vector<QByteArray> atteso;
        const auto nudo = latoNudo(negozio, dbNudo, pragmi, atteso, "RCG merge (bare)", [&](Nudo& nd) {
            nd.esegui("BEGIN");
            // Both statements are prepared once for all 50,000 lines and reset or rebound on each
            // line.
            sqlite3_stmt* cerca = nd.prepara(
                "SELECT CodMateriale, \"Quantità\" FROM Magazzino WHERE BarCode = ? ORDER BY CodMateriale LIMIT 1");
            sqlite3_stmt* aggiorna =
                nd.prepara("UPDATE Magazzino SET Descrizione = ?, \"Quantità\" = ?, UnitaMisura = 'Pz', Minimo = 0.0, "
                           "Fornitore = 'RCG SERVICE', BarCode = ?, Costo2 = ?, CodProdottoFornitore = ?, CodPV = ?, "
                           "Modificato = 1 WHERE CodMateriale = ?");
            for (const RigaRcg& r : righe) {
                legaTesto(cerca, 1, r.barCode);
                // Every line's barcode is one of the archive's, so a miss means a wrong starting
                // database and ends the run.
                riuscito(passoSqlite(cerca, "bare RCG look-up") == SQLITE_ROW, "bare RCG look-up",
                         QStringLiteral("no article with barcode ") + QString::fromUtf8(r.barCode));
                const sqlite3_int64 cod = sqlite3_column_int64(cerca, 0);
                const double qta = sqlite3_column_double(cerca, 1);
                sqlite3_reset(cerca);
                legaTesto(aggiorna, 1, r.descrizione);
                // The stored quantity is read and raised by 2: an article inserted with 3.0 ends
                // at 5.0, since each article appears once.
                sqlite3_bind_double(aggiorna, 2, qta + 2);
                legaTesto(aggiorna, 3, r.barCode);
                sqlite3_bind_double(aggiorna, 4, 1.5);
                legaTesto(aggiorna, 5, r.codice);
                sqlite3_bind_double(aggiorna, 6, 22.0);
                sqlite3_bind_int64(aggiorna, 7, cod);
                scriviNudo(aggiorna, "bare RCG UPDATE");
            }
            sqlite3_finalize(cerca);
            sqlite3_finalize(aggiorna);
            nd.esegui("COMMIT");
        });
        nudo();
        // The merge updates articles without adding any, so the reference must still hold all
        // 100,000 rows.
        verificato(atteso.size() == size_t(archivio), "RCG merge (bare rows)");
        ImpostazioniImport imp;
        // This is the same supplier name the bare UPDATE writes, so both sides' Fornitore columns
        // can match.
        imp.fornitore = QStringLiteral("RCG SERVICE");
        const Serie s = alterna(kCoppie, latoProgramma(negozio, ui, path, imp, "RCG merge", atteso), nudo);
        obiettivi.rapporto(QStringLiteral("RCG merge into 100000 articles, %1 rows").arg(n), s, 2);
    }
    // The exit status comes from the collected goals.
    return obiettivi.esito();
}
