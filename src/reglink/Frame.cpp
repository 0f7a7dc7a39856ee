/*
 * Builds and reads register frames, each made of STX, the encoded text, a two-digit checksum and
 * ETX. RicevitoreSeriale reads them from a byte stream and RicevitoreUDP from datagrams. Both
 * reduce what arrives to a lone ACK, a lone NAK or a checked frame through eventoCompleto.
 * AnalizzaRisposta turns a reply header into an error number, the error table's action and status
 * flags, and AzzeraRisposta clears a record between commands.
 */
#include "reglink/Frame.h"

#include "core/TextFile.h"
#include "reglink/ErrorTable.h"

#include <algorithm>

namespace RegLink {

namespace {

int sommaModulo(const QByteArray& bytes)
{
    int sum = 0;
    for (char c : bytes)
        sum = (sum + static_cast<unsigned char>(c)) % 256;
    return sum % 100;
}

QString dueCifre(int n)
{
    // The number is zero-padded, so 7 becomes "07".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QByteArray incornicia(const QString& testo)
{
    QByteArray out;
    out.append(STX);
    out.append(TextFile::encode(testo));
    // CalcolaChecksum encodes the text with the same TextFile::encode, so the checksum covers
    // exactly the bytes sent.
    out.append(CalcolaChecksum(testo).toLatin1());
    out.append(ETX);
    return out;
}

bool soloCifre(const QString& s)
{
    // An empty field is not a number, so an empty status byte reads as all zero.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString TestoPerCassa(QStringView testo)
{
    // Text made only of printable ASCII is returned unchanged.
    if (std::all_of(testo.cbegin(), testo.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return testo.toString();
    QString t;
    t.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char16_t u = testo.at(i).unicode();
        // Control characters, C1 codes and line or paragraph separators become a space, and CR LF
        // collapses to one: "a\r\nb" becomes "a b".
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            t += QLatin1Char(' ');
            if (u == '\r' && i + 1 < testo.size() && testo.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (TextFile::inWindows1252(u)) {
            t += QChar(u);
        } else {
            // A character outside Windows-1252 becomes '?', and a surrogate pair gives one '?',
            // not two.
            t += QLatin1Char('?');
            if (QChar::isHighSurrogate(u) && i + 1 < testo.size() && testo.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return t;
}

QString CalcolaChecksum(const QString& testo)
{
    return dueCifre(sommaModulo(TextFile::encode(testo)));
}

QByteArray FrameComando(const QString& comando)
{
    // Only a command is trimmed; FrameTestoIntero frames its text as given.
    return incornicia(comando.trimmed());
}

QByteArray FrameTestoIntero(const QString& testo)
{
    return incornicia(testo);
}

bool ChecksumCorretto(const QString& testoEChecksum, QString* testo)
{
    // The last two characters are the checksum. The body is set even when the input is too short,
    // and it is then empty.
    const QString corpo = testoEChecksum.left(std::max<qsizetype>(0, testoEChecksum.size() - 2));
    if (testo)
        *testo = corpo;
    if (testoEChecksum.size() < 2)
        return false;
    return CalcolaChecksum(corpo) == testoEChecksum.right(2);
}

QString BinarioDaIntero(qint64 valore, int& bit)
{
    // The widening stops at 64 bits: no value needs more, and a shift past that is undefined.
    while (bit < 64 && ((bit >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << bit) - 1) < valore))
        bit += 8;
    QString out;
    out.reserve(bit);
    for (int i = 0; i < bit; ++i)
        out.append(i < 64 && ((quint64(valore) >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0'));
    return out;
}

RispostaCassaRec AnalizzaRisposta(const QString& testata)
{
    RispostaCassaRec r;
    QString numero = testata.left(2);
    QString descrizione;
    // A header shorter than 8 characters, or with a blank number, gives a record whose
    // numeroErrore stays empty.
    if (testata.size() < 8 || numero.trimmed().isEmpty())
        return r;
    // The table lookup can empty numero, which is checked next.
    const AzioneErrore azione = DescrizioneErrore(numero, descrizione);
    if (numero.isEmpty())
        return r; // not hexadecimal: no answer
    r.numeroErrore = numero;
    r.descrizione = descrizione;
    r.azione = azione;

    // A status byte's decimal text as eight binary digits (all zero when not a number); each flag
    // takes the digit at its position.
    using Bit = std::pair<bool RispostaCassaRec::*, int>;
    const auto leggiBit = [&r](const QString& campo, std::initializer_list<Bit> flag) {
        int n = 8;
        // Example: "12" is 12, which gives "00110000", so bits 2 and 3 are set; " 5" is not only
        // digits and reads as all zero.
        const QString cifre = soloCifre(campo) ? BinarioDaIntero(campo.toLongLong(), n) : QString(8, QLatin1Char('0'));
        for (const auto& [membro, posizione] : flag)
            r.*membro = cifre.at(posizione) == QLatin1Char('1');
    };
    using R = RispostaCassaRec;
    // The error number is at 0–1, the first status byte at 3–4 and the second at 6–7; positions 2
    // and 5 are not read.
    r.byteStato1 = testata.mid(3, 2);
    leggiBit(r.byteStato1, {{&R::stato1Bit1, 1},
                            {&R::stato1Bit3, 3},
                            {&R::stato1Bit4, 4},
                            {&R::stato1Bit5, 5},
                            {&R::stato1Bit6, 6},
                            {&R::stato1Bit7, 7}});
    r.byteStato2 = testata.mid(6, 2);
    leggiBit(r.byteStato2, {{&R::stato2Bit0, 0},
                            {&R::stato2Bit1, 1},
                            {&R::stato2Bit2, 2},
                            {&R::stato2Bit3, 3},
                            {&R::stato2Bit5, 5},
                            {&R::stato2Bit6, 6},
                            {&R::stato2Bit7, 7}});
    return r;
}

void AzzeraRisposta(RispostaCassaRec& r)
{
    const QString stato = r.stato;
    // Every field is reset except stato, which carries the handshake answer.
    r = RispostaCassaRec{};
    r.stato = stato;
}

namespace {

// What a received text (after its STX) ends with: a lone ACK or NAK, a whole frame, or not yet anything.
std::optional<EventoRicezione> eventoCompleto(const QString& testo)
{
    if (testo.isEmpty())
        return std::nullopt;
    // Only the last character decides the kind of event.
    const QChar ultimo = testo.back();
    EventoRicezione e;
    if (ultimo == QChar(ACK)) {
        e.tipo = EventoRicezione::AckSolo;
    } else if (ultimo == QChar(NAK)) {
        e.tipo = EventoRicezione::NakSolo;
    } else if (ultimo == QChar(ETX)) {
        e.tipo = EventoRicezione::Frame;
        // ETX is dropped; ChecksumCorretto then splits the rest into text and checksum.
        e.checksumOk = ChecksumCorretto(testo.chopped(1), &e.testo);
    } else {
        return std::nullopt;
    }
    return e;
}

} // namespace

std::optional<EventoRicezione> RicevitoreSeriale::aggiungi(const QString& dati)
{
    m_buffer += dati;
    // Only what follows the last STX is kept, so a frame restarted mid-stream drops the earlier
    // fragment.
    const qsizetype stx = m_buffer.lastIndexOf(QChar(STX));
    if (stx >= 0)
        m_buffer.remove(0, stx + 1);
    if (m_buffer.isEmpty())
        return std::nullopt;
    const std::optional<EventoRicezione> e = eventoCompleto(m_buffer);
    // A complete event empties the buffer, while an unfinished tail waits for more data.
    if (e)
        m_buffer.clear();
    return e;
}

std::optional<EventoRicezione> AnalizzaDatagramma(const QString& datagramma)
{
    if (datagramma.isEmpty())
        return std::nullopt;
    // A leading STX is optional here.
    return eventoCompleto(datagramma.startsWith(QChar(STX)) ? datagramma.mid(1) : datagramma);
}

std::optional<EventoRicezione> RicevitoreUDP::aggiungi(const QString& datagramma)
{
    // No reply is this long: a frame that never ends is line noise, not something to keep growing.
    constexpr qsizetype kMaxFrame = 4096;
    if (datagramma.isEmpty())
        return std::nullopt;
    // A lone ACK or NAK is reported at once and leaves any partial frame untouched.
    const bool soloControllo =
        datagramma.size() == 1 && (datagramma.front() == QChar(ACK) || datagramma.front() == QChar(NAK));
    if (m_parziale.isEmpty() || soloControllo || datagramma.startsWith(QChar(STX))) {
        if (const auto e = AnalizzaDatagramma(datagramma)) {
            if (!soloControllo)
                m_parziale.clear();
            return e;
        }
        // A frame start without its end is kept; a datagram with no partial, no STX and no end is
        // dropped.
        if (datagramma.startsWith(QChar(STX)))
            m_parziale = datagramma;
        return std::nullopt;
    }
    m_parziale += datagramma;
    if (m_parziale.size() > kMaxFrame) {
        m_parziale.clear();
        return std::nullopt;
    }
    // Pieces are gathered until one ends with ETX, and the whole is then read as one datagram.
    if (m_parziale.back() != QChar(ETX))
        return std::nullopt;
    const QString frame = m_parziale;
    m_parziale.clear();
    return AnalizzaDatagramma(frame);
}

} // namespace RegLink
