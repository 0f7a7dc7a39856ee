// Runs the price-list fuzz entry point over a fixed set of tricky inputs (and any files named on
// the command line), so every build exercises the readers without a fuzzing compiler.
// "--seme DIR" writes the inputs into DIR instead, as the fuzzer's starting corpus.
#include "import/FlussoXls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <xlsxwriter.h>

// Defined in the fuzz entry point's file and called directly by main here, with no fuzzing engine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The entry point takes data[0] % 7 as the reader: 0–3 are the line readers, 4 the workbook, 5 the
// child's answer, 6 the workbook stream.
QByteArray conModo(char modo, const QByteArray& b)
{
    return QByteArray(1, modo) + b;
}

// A small real workbook, then cut and damaged copies of it.
QList<QByteArray> cartelle()
{
    // The temporary directory and its workbook are removed on return; by then their bytes are held
    // in `buono`.
    QTemporaryDir d;
    const QByteArray path = QFile::encodeName(d.filePath(QStringLiteral("c.xlsx")));
    lxw_workbook* wb = workbook_new(path.constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "PRODOTTI");
    for (int r = 0; r < 50; ++r) {
        worksheet_write_string(ws, r, 0, "Pane", nullptr);
        worksheet_write_number(ws, r, 1, r * 1.5, nullptr);
        worksheet_write_boolean(ws, r, 2, r % 2, nullptr);
    }
    // libxlsxwriter writes the file only here; the bytes are read back just below.
    workbook_close(wb);
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    const QByteArray buono = f.readAll();
    QList<QByteArray> l = {conModo(4, buono)};
    // Prefixes every 331 bytes, starting from the empty one, give zips cut at many points.
    for (int taglio = 0; taglio < buono.size(); taglio += 331)
        l << conModo(4, buono.left(taglio));
    // Each copy has one byte overwritten, at (i * 7919) % size. For i = 0 byte 0 becomes 0, so the
    // input no longer starts with "PK", and the entry point wraps it as a fuzzed sheet part (0 % 3
    // = 0).
    for (int i = 0; i < 40; ++i) {
        QByteArray b = buono;
        b[(i * 7919) % b.size()] = char(i * 37);
        l << conModo(4, b);
    }
    return l;
}

// The .xls reader's answer: a whole one, then cut and damaged copies.
QList<QByteArray> risposteXls()
{
    // Little-endian writers for the answer's fields; text is a 32-bit length, then the bytes.
    const auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xffff));
        u16(b, quint16(v >> 16));
    };
    const auto testo = [&](QByteArray& b, const QByteArray& t) {
        u32(b, quint32(t.size()));
        b += t;
    };
    // The same header that leggiFlusso's Risposta begins its answer with.
    QByteArray b("TXLS1\n");
    b += 'F';
    testo(b, "PRODOTTI");
    b += 'F';
    testo(b, "Caff\xc3\xa8");
    // Rows 2, 5, …, 38: indices must rise, since the entry point's check requires each row index
    // above the last. The 16-bit count 5 matches the one number cell plus the four text cells.
    for (quint32 r = 2; r < 40; r += 3) {
        b += 'R';
        u32(b, r);
        u16(b, 5);
        u16(b, 0);
        b += char(1);
        const double d = r * 1.5;
        // The double's 8 raw bytes, in host order.
        b += QByteArray(reinterpret_cast<const char*>(&d), 8);
        for (const auto& [kind, t] :
             {std::pair<char, QByteArray>{2, "Pane"}, {3, "2025-01-31"}, {4, "2025-01-31 12:30:00"}, {5, "08:15:00"}}) {
            u16(b, quint16(kind + 1));
            b += kind;
            testo(b, t);
        }
    }
    // A 'Z' closes the whole answer.
    b += 'Z';
    // Short hand-made answers: an 'E' record, an 'R' at row 0 with a count of 0xffff and no cells,
    // and an 'F' whose length field is all ones.
    QList<QByteArray> l = {conModo(5, b), conModo(5, QByteArray("TXLS1\nE\x02")),
                           conModo(5, QByteArray("TXLS1\nR\x00\x00\x00\x00\xff\xff")),
                           conModo(5, QByteArray("TXLS1\nF\xff\xff\xff\xff"))};
    // Cuts every 17 bytes, from the empty answer up.
    for (int taglio = 0; taglio < b.size(); taglio += 17)
        l << conModo(5, b.left(taglio));
    for (int i = 0; i < 60; ++i) {
        QByteArray c = b;
        c[(i * 7919) % c.size()] = char(i * 37);
        l << conModo(5, c);
    }
    return l;
}

// The hand-written workbook stream (with a text, an error and a missing STRING as the formula's
// result), then cut and damaged copies.
QList<QByteArray> flussiXls()
{
    // The leading byte goes through int(byte % 3) - 1 in leggiFlusso: byte 1 gives sheet argument
    // 0, byte 0 gives -1.
    const QByteArray buono = flussoXls();
    QList<QByteArray> l = {conModo(6, QByteArray(1, 1) + buono), conModo(6, QByteArray(1, 0) + buono),
                           conModo(6, QByteArray(1, 1) + flussoXls(QByteArray::fromHex("020007000000ffff"))),
                           conModo(6, QByteArray(1, 1) + flussoXls(QByteArray::fromHex("000000000000ffff"), false))};
    // Cuts every 23 bytes, all read with leading byte 1.
    for (int taglio = 0; taglio < buono.size(); taglio += 23)
        l << conModo(6, QByteArray(1, 1) + buono.left(taglio));
    for (int i = 0; i < 60; ++i) {
        QByteArray c = buono;
        c[(i * 7919) % c.size()] = char(i * 37);
        l << conModo(6, QByteArray(1, 1) + c);
    }
    return l;
}

QList<QByteArray> corpus()
{
    // The empty entry makes the entry point return at once. conModo(7, …) reaches the separated
    // reader (7 % 7 = 0) with separator index 7 / 7 % 5 = 1, the "/" of ";/,:!".
    QList<QByteArray> l = {
        {},
        conModo(0, ""),
        conModo(0, "a;b;c;\"800\";Pane;5;x;y;z;3.50\r\n"),
        conModo(0, ";;;;;;;;;;;;;;;;;;;;"),
        conModo(7, "a/b/c/d/e/f/g/h/i/j\n\r\n\r"), // separated by "/"
        conModo(1, "05 8001234567890Biscotti al burro   X01250\r\n   \r\n"),
        conModo(1, QByteArray(100000, 'x')),
        conModo(2, "R         C000100012000000125000" + QByteArray(60, ' ') + "22.00 8000000000001"),
        conModo(2, "r\rR\nR\r\n"),
        conModo(3, QByteArray(300, '9')),
        conModo(3, "\xff\xfe\x00\x01"),
        conModo(4, "PK\x03\x04"),
        conModo(4, QByteArray("PK\x05\x06") + QByteArray(18, '\xff')),
        conModo(5, "not an answer"),
        // One XML part in a package made around it: a sheet (0), the shared strings (1), the
        // workbook part (2).
        conModo(4, QByteArray(1, 0) +
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<worksheet xmlns:x=\"u\"><sheetData><row r=\"1\">"
                       "<c r=\"A1\" t=\"s\"><v>0</v></c><x:c r=\"B1\" s=\"1\"><v>1.5</v></x:c><c t=\"inlineStr\"><is>"
                       "<r><t xml:space=\"preserve\"> a &amp; b&#233;</t></r><rPh><t>x</t></rPh></is></c></row>"
                       "<!-- c --><?pi x?><row r=\"3\"><c r=\"B3\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C3\"><f>A1</f>"
                       "</c><c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\" t=\"d\"><v>2026-12-25T13:45:00</v></c>"
                       "<c r=\"F3\" t=\"str\"><f>A1</f><v>x</v></c><c r=\" F3\"><v>1e999</v></c></row>"
                       "</sheetData></worksheet>"),
        conModo(4, QByteArray(1, 0) + "<a><![CDATA[x]]>y\r\nz</a>"),
        conModo(4,
                QByteArray(1, 0) + "<worksheet><sheetData><row r=\"%1\"><c r=\"B%1\"/></row></sheetData></worksheet>"),
        conModo(4, QByteArray(1, 0) + "<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>"),
        conModo(4, QByteArray(1, 1) +
                       "<sst><si><t>\xf0\x9f\x98\x80</t></si><si><r><t>a</t></r><rPh><t>b</t></rPh></si></sst>"),
        conModo(4, QByteArray(1, 2) + "<workbook><workbookPr date1904=\"1\"/><sheets><sheet name=\"P\" r:id=\"rId1\" "
                                      "xmlns:r=\"http://r\"/></sheets></workbook>"),
    };
    // The generated workbooks, answers and streams follow the fixed inputs.
    l += cartelle();
    l += risposteXls();
    l += flussiXls();
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QList<QByteArray> inputs = corpus();
    // "--seme DIR" only writes the inputs as seme-0, seme-1, … and runs nothing. DIR must already
    // exist, and a failed open or a short write exits with 1.
    if (argc == 3 && QByteArray(argv[1]) == "--seme") {
        const QDir dir(QString::fromLocal8Bit(argv[2]));
        for (int i = 0; i < inputs.size(); ++i) {
            QFile f(dir.filePath(QStringLiteral("seme-%1").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(inputs.at(i)) != inputs.at(i).size())
                return 1;
        }
        std::printf("fuzz_import_corpus: %lld seeds written\n", static_cast<long long>(inputs.size()));
        return 0;
    }
    // Files named on the command line join the fixed corpus; unreadable ones are skipped.
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (f.open(QIODevice::ReadOnly))
            inputs << f.readAll();
    }
    // A broken check calls std::abort, so reaching the count below means every input was read or
    // refused as required.
    for (const QByteArray& in : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.constData()), size_t(in.size()));
    std::printf("fuzz_import_corpus: %lld inputs\n", static_cast<long long>(inputs.size()));
    return 0;
}
