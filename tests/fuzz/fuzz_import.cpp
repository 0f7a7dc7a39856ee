// Fuzz entry point for the price-list readers: the first byte picks the separated, "Poseidon 35",
// RCG or GRONTE line reader, the .xlsx workbook reader (a whole package, or for what is no zip one
// XML part of a package made around it: the sheet, the shared strings or the workbook part), the
// reader of the .xls child's answer, or the child's own reader of an .xls workbook stream (whose
// answer must then be one the program takes: complete, a refusal or a cell without a value); the
// rest is the input. Any input must be read or refused with a reason (a value refused names its
// cell), never crash, and a read row must stay inside its layout and bounds.
#include "Biff.h"
#include "core/TextFile.h"
#include "import/Cartella.h"
#include "import/LettoreXls.h"
#include "import/Listini.h"
#include "import/Pacchetto.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRiga(const RigaCelle& r)
{
    require(r.size() <= ProtocolloXls::kMassimeColonne);
    for (const Cella& k : r) {
        // Cut by letters, never inside one.
        require(k.testo.isValidUtf16() && k.testo.toUcs4().size() <= Cartella::kLunghezzaTesto);
        require(k.tipo != Cella::Tipo::Testo || !k.testo.trimmed().isEmpty()); // blanks are no text
        require(k.tipo != Cella::Tipo::Numero || std::isfinite(k.numero));
        (void)k.comeTesto();
    }
}

// A workbook's refusal says why; a value's names its cell by a row and column of the sheet.
void checkRifiuto(const QString& e)
{
    static const QRegularExpression cella(QStringLiteral("^La cella (della riga ([1-9][0-9]*), colonna [A-Z]{1,3}|"
                                                         "\"[^\"]*\" della riga [0-9]+) "));
    const QRegularExpressionMatch m = cella.match(e);
    require(e.startsWith(QStringLiteral("la cartella di lavoro ")) || e == Cartella::nonCartella() ||
            (m.hasMatch() && (m.captured(2).isEmpty() || m.captured(2).toLongLong() <= 1048576)));
}

// The child's answer arriving in pieces of the sizes the first bytes give. `dalLettore`: an answer
// our reader wrote, which must be whole.
void leggiRisposta(const QByteArray& dati, bool dalLettore = false)
{
    struct Controllo final : DestinatarioXls
    {
        int fogli = 0;
        qint64 ultima = -1;
        void foglio(const QString& nome) override
        {
            require(nome.size() <= int(ProtocolloXls::kMassimoNome));
            ++fogli;
        }
        bool riga(quint32 indice, const RigaCelle& r) override
        {
            require(qint64(indice) > ultima && !r.isEmpty() && !r.last().vuota());
            ultima = indice;
            checkRiga(r);
            return true;
        }
    } controllo;
    ProtocolloXls p(controllo);
    qsizetype pos = 0;
    int pezzo = 0;
    while (pos < dati.size()) {
        const qsizetype n = std::min<qsizetype>(dati.size() - pos, 1 + (uchar(dati.at(pezzo++ % dati.size())) % 64));
        if (!p.aggiungi(dati.constData() + pos, n)) {
            require(!p.errore().isEmpty() && (!dalLettore || p.cellaIllegibile()));
            return;
        }
        pos += n;
    }
    require(controllo.fogli <= int(ProtocolloXls::kMassimoFogli));
    require(!dalLettore || p.completo() || p.rifiuto() != 0);
}

// The child's reader on a workbook stream: the first byte picks the names (0) or a sheet.
void leggiFlusso(const QByteArray& dati)
{
    struct Risposta final : biff::Uscita
    {
        QByteArray b = "TXLS1\n";
        void byte(unsigned v) override { b += char(v); }
        void dati(const void* p, std::size_t n) override { b.append(static_cast<const char*>(p), qsizetype(n)); }
    } risposta;
    const int foglio = dati.isEmpty() ? -1 : int(uchar(dati.at(0)) % 3) - 1;
    const QByteArray flusso = dati.mid(1);
    biff::leggi(reinterpret_cast<const std::uint8_t*>(flusso.constData()), std::size_t(flusso.size()), foglio,
                risposta);
    leggiRisposta(risposta.b, true);
}

// A package around one fuzzed XML part: the first byte picks which.
QByteArray pacchettoIntorno(const QByteArray& dati)
{
    const QByteArray xml = dati.mid(1);
    const QByteArray foglio = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\">"
                              "<c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c><c r=\"C2\" s=\"1\">"
                              "<v>45658.5</v></c></row></sheetData></worksheet>";
    const QByteArray testi = "<sst><si><t>Des</t></si><si><r><t>Pa</t></r><r><t>ne</t></r></si><si><t>x</t></si></sst>";
    const QByteArray stili = "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
    switch (dati.isEmpty() ? 0 : uchar(dati.at(0)) % 3) {
    case 0:
        return pacchettoZip(
            pacchetto(parte("xl/worksheets/sheet1.xml", xml), parte("xl/sharedStrings.xml", testi), stili));
    case 1:
        return pacchettoZip(
            pacchetto(parte("xl/worksheets/sheet1.xml", foglio), parte("xl/sharedStrings.xml", xml), stili));
    default:
        return pacchettoZip(
            pacchetto(parte("xl/worksheets/sheet1.xml", foglio), parte("xl/sharedStrings.xml", testi), stili, xml));
    }
}

void leggiCartella(const QByteArray& dati)
{
    const QString path = QDir::temp().filePath(QStringLiteral("tavrino-fuzz-%1.xlsx").arg(getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(dati.startsWith("PK") ? dati : pacchettoIntorno(dati));
    }
    QString errore;
    const auto c = apriCartellaXlsx(path, &errore);
    if (c) {
        for (const QString& foglio : c->fogli()) {
            require(foglio.endsWith(QLatin1Char('$')));
            int righe = 0;
            int ultima = 0;
            const bool letto = c->leggiFoglio(
                foglio,
                [&](int numero, const RigaCelle& r) {
                    require(numero > ultima && numero <= 1048576);
                    ultima = numero;
                    checkRiga(r);
                    return ++righe < 5000;
                },
                &errore);
            if (!letto)
                checkRifiuto(errore);
        }
    } else {
        checkRifiuto(errore);
    }
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray resto(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const int modo = data[0] % 7;
    if (modo == 4) {
        leggiCartella(resto);
        return 0;
    }
    if (modo == 5) {
        leggiRisposta(resto);
        return 0;
    }
    if (modo == 6) {
        leggiFlusso(resto);
        return 0;
    }
    ImpostazioniImport imp;
    imp.separatore = QString(QChar(u";/,:!"[data[0] / 7 % 5]));
    imp.posBC = 4;
    imp.posQta = 12;
    imp.posRep = 6;
    imp.posPV = 10;
    imp.posDes = 5;
    for (const QString& linea : TextFile::splitLines(TextFile::decode(resto))) {
        RigaImport r;
        switch (modo) {
        case 0:
            if (Listini::lineaSeparata(linea, imp, r)) {
                require(!r.barCode.contains(QLatin1Char('"')));
                require(r.quantita == QLatin1String("2000"));
            }
            break;
        case 1:
            // A line without a description makes no article.
            if (Listini::lineaPoseidon(linea, r))
                require(r.descrizione.size() <= 20 && !r.descrizione.isEmpty() && r.barCode.size() <= 14 &&
                        r.reparto.size() <= 2);
            else
                require(linea.mid(16, 20).trimmed().isEmpty());
            break;
        case 2:
            if (Listini::lineaRCG(linea, r))
                require(r.descrizione.size() <= 30 && !r.descrizione.trimmed().isEmpty() && r.barCode.size() <= 13);
            break;
        default:
            if (Listini::lineaGronte(linea, r))
                require(r.descrizione.size() <= 34 && !r.descrizione.isEmpty() && r.barCode.size() <= 21);
            break;
        }
        (void)Listini::numeroImport(r.prezzo);
    }
    return 0;
}
