#pragma once
// .xlsx packages written by hand, for the reader's tests and its fuzz target: each member is a head,
// a block repeated any number of times and a tail, deflated once per piece, so a gigabyte costs a
// few hundred KB and no time; sizes and CRC can be made to lie.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <zlib.h>

// Little-endian fields of the binary records the tests write by hand.
inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

struct Parte
{
    QString nome;
    QByteArray testa;
    QByteArray blocco;
    qint64 volte = 0;
    QByteArray coda;
    qint64 dichiarata = -1; // the inflated size the directory claims; -1: the real one
    bool crcErrato = false;
};

inline Parte parte(const char* nome, const QByteArray& testa, const QByteArray& blocco = {}, qint64 volte = 0,
                   const QByteArray& coda = {})
{
    Parte p;
    p.nome = QString::fromLatin1(nome);
    p.testa = testa;
    p.blocco = blocco;
    p.volte = volte;
    p.coda = coda;
    return p;
}

// Raw deflate of `b`, ending byte-aligned (full flush) or with the final block.
inline QByteArray deflateGrezzo(const QByteArray& b, bool ultimo)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(b.size())) + 64), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.constData()));
    z.avail_in = uInt(b.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, ultimo ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray pacchettoZip(const QList<Parte>& parti)
{
    QByteArray zip, directory;
    for (const Parte& p : parti) {
        QByteArray dati = deflateGrezzo(p.testa, false);
        const QByteArray blocco = deflateGrezzo(p.blocco, false);
        for (qint64 i = 0; i < p.volte; ++i)
            dati += blocco;
        dati += deflateGrezzo(p.coda, true);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(p.testa.constData()), uInt(p.testa.size()));
        const uLong crcBlocco = crc32(0, reinterpret_cast<const Bytef*>(p.blocco.constData()), uInt(p.blocco.size()));
        for (qint64 i = 0; i < p.volte; ++i)
            crc = crc32_combine(crc, crcBlocco, p.blocco.size());
        crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(p.coda.constData()), uInt(p.coda.size())),
                            p.coda.size());
        if (p.crcErrato)
            crc ^= 0x5a5a5a5a;
        const qint64 reale = p.testa.size() + p.blocco.size() * p.volte + p.coda.size();
        const quint32 estesa = quint32(p.dichiarata >= 0 ? p.dichiarata : reale);
        const QByteArray nome = p.nome.toUtf8();
        const QByteArray comune = le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21) + le32(quint32(crc)) +
                                  le32(quint32(dati.size())) + le32(estesa) + le16(quint16(nome.size())) + le16(0);
        directory += le32(0x02014b50) + le16(20) + comune + le16(0) + le16(0) + le16(0) + le32(0) +
                     le32(quint32(zip.size())) + nome;
        zip += le32(0x04034b50) + comune + nome + dati;
    }
    const quint32 inizio = quint32(zip.size());
    zip += directory + le32(0x06054b50) + le16(0) + le16(0) + le16(quint16(parti.size())) +
           le16(quint16(parti.size())) + le32(quint32(directory.size())) + le32(inizio) + le16(0);
    return zip;
}

// The parts of a one-sheet workbook "PRODOTTI" around a sheet and shared strings of one's own,
// with `stili` as its styles when given and `libro` as its workbook part when given.
inline QList<Parte> pacchetto(const Parte& foglio, const Parte& testi, const QByteArray& stili = {},
                              const QByteArray& libro = {})
{
    QList<Parte> l = {
        parte("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"),
        parte("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/officeDocument\" "
                             "Target=\"xl/workbook.xml\"/></Relationships>"),
        parte("xl/workbook.xml", libro.isEmpty() ? QByteArray("<workbook><sheets><sheet name=\"PRODOTTI\" "
                                                              "sheetId=\"1\" r:id=\"rId1\" xmlns:r=\"http://r\"/>"
                                                              "</sheets></workbook>")
                                                 : libro),
        parte("xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" "
              "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"http://x/styles\" "
              "Target=\"styles.xml\"/></Relationships>"),
        foglio,
        testi};
    if (!stili.isEmpty())
        l << parte("xl/styles.xml", stili);
    return l;
}
