/*
 * Reads and writes the program's text files in Windows-1252 with CRLF line ends, and makes written
 * files last on disk. Reading decodes the bytes and then splits them on CR, LF or CRLF. A
 * whole-file write goes through writeAtomically: it makes a fresh temporary beside the target with
 * creaNuovo, writes and syncs every byte through Contesto::sistemaFile(), then mettiAlPosto
 * renames it into place and syncs the folders. Each failure becomes an Esito built from errno by
 * motivoErrno and is passed back through an out pointer that may be null.
 */
#include "core/TextFile.h"

#include "core/Contesto.h"
#include "core/ErrorLog.h"
#include "core/SistemaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

// Only text that has a byte of 0x80 or more goes through the Windows-1252 codec, and Latin-1 is
// the fallback when that codec is unavailable.
QString decode(const QByteArray& bytes)
{
    // Plain ASCII reads the same in every code page, and most files are just that.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder dec("windows-1252");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

bool inWindows1252(char16_t u)
{
    // Latin-1 but for its second block of controls, which Windows-1252 fills with these.
    static constexpr char16_t kAltri[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                          0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    // Below 0x80 and from 0xA0 to 0xFF the code is kept as it is; any other code is accepted only
    // when it is in the table.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    return std::find(std::begin(kAltri), std::end(kAltri), u) != std::end(kAltri);
}

QByteArray encode(const QString& text)
{
    QString scrivibile;
    const QString* t = &text;
    // Text that can already be encoded goes straight to the encoder without a copy.
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return inWindows1252(c.unicode()); })) {
        scrivibile.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (inWindows1252(c.unicode())) {
                scrivibile += c;
            } else {
                scrivibile += QLatin1Char('?');
                if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    ++i;
            }
        }
        t = &scrivibile;
    }
    // When the codec is missing, toLatin1 is used on the already reduced text.
    QStringEncoder enc("windows-1252", QStringConverter::Flag::Default);
    if (!enc.isValid())
        return t->toLatin1();
    return enc.encode(*t);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Every line end closes a line, even an empty one, and CRLF counts once: "a\r\n\nb" gives
        // "a", "", "b".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A trailing line end adds no empty last line, so "a\n" gives just "a" and empty text gives no
    // lines.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool readLines(const QString& path, QStringList& lines)
{
    QFile f(path);
    // lines is left untouched when the file cannot be opened or read.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    lines = splitLines(decode(bytes));
    return true;
}

namespace {

QByteArray nomeDiSistema(const QString& path)
{
    return QFile::encodeName(path);
}

// The reason of the last failed system call, in the program's words, naming the file.
Esito motivoErrno(int err, const QString& path)
{
    VbErr e = VbErr::DeviceIO;
    // Errors are grouped by what the user can act on, and any errno not listed here, such as EIO,
    // stays DeviceIO.
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        e = VbErr::DiskFull;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        e = VbErr::PermissionDenied;
        break;
    case ENOENT:
    case ENOTDIR:
        e = VbErr::PathNotFound;
        break;
    // With O_NOFOLLOW, opening a link fails with ELOOP or EMLINK, so these become the link
    // refusal.
    case ELOOP:
    case EMLINK:
        return rifiutoCollegamento(path);
    default:
        break;
    }
    return Esito::fallito(e, path);
}

void imposta(Esito* motivo, const Esito& e)
{
    if (motivo)
        *motivo = e;
}

// Past this depth a tree is not one the program made.
constexpr int kProfonditaMassima = 64;

bool sincronizzaSotto(const QString& cartella, int profondita, Esito* motivo)
{
    // A depth past the limit fails as PathNotFound instead of recursing further.
    if (profondita > kProfonditaMassima) {
        imposta(motivo, Esito::fallito(VbErr::PathNotFound, cartella));
        return false;
    }
    const QFileInfoList sotto =
        QDir(cartella).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Linked folders are skipped, and children are synced before their parent, so the walk stops
    // at the first failure.
    for (const QFileInfo& fi : sotto)
        if (!fi.isSymLink() && !sincronizzaSotto(fi.absoluteFilePath(), profondita + 1, motivo))
            return false;
    return sincronizzaCartella(cartella, motivo);
}

} // namespace

bool sincronizzaFile(const QString& path, Esito* motivo)
{
    // O_NOFOLLOW makes a link in the file's place fail instead of syncing the file it names;
    // read-only access is enough for fsync.
    const int fd = ::open(nomeDiSistema(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        imposta(motivo, motivoErrno(errno, path));
        return false;
    }
    const bool ok = Contesto::sistemaFile().sincronizza(fd);
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    if (!ok)
        imposta(motivo, motivoErrno(err, path));
    return ok;
}

bool sincronizzaCartella(const QString& cartella, Esito* motivo)
{
    if (Contesto::sistemaFile().sincronizzaCartella(cartella))
        return true;
    imposta(motivo, motivoErrno(errno, cartella));
    return false;
}

bool sincronizzaAlbero(const QString& radice, Esito* motivo)
{
    return sincronizzaSotto(radice, 0, motivo);
}

bool mettiAlPosto(const QString& da, const QString& a, Esito* motivo)
{
    // After the rename, the new folder is synced, and the old folder is synced too when the file
    // moved between folders, so the new entry and the removal both last.
    if (!Contesto::sistemaFile().rinomina(da, a)) {
        imposta(motivo, motivoErrno(errno, a));
        return false;
    }
    const QString cartella = QFileInfo(a).absolutePath();
    const QString partenza = QFileInfo(da).absolutePath();
    return sincronizzaCartella(cartella, motivo) && (partenza == cartella || sincronizzaCartella(partenza, motivo));
}

bool eCollegamento(const QString& path)
{
    struct stat st = {};
    return ::lstat(nomeDiSistema(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

Esito rifiutoCollegamento(const QString& path)
{
    return {false, int(VbErr::PermissionDenied),
            QStringLiteral("Collegamento simbolico al posto del file, non seguito: ") + path};
}

QString temporaneo(const QString& path)
{
    const QFileInfo fi(path);
    // The temporary sits in the same folder, so the rename never crosses file systems:
    // "Dati/a.txt" gives "Dati/.~a.txt.tmp".
    return fi.dir().filePath(QStringLiteral(".~") + fi.fileName() + QStringLiteral(".tmp"));
}

Aperto apriSenzaCollegamenti(const QString& path, bool svuota)
{
    Aperto a;
    // Without svuota the file is opened for appending, and mode 0666 is narrowed by the umask.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (svuota ? O_TRUNC : O_APPEND);
    a.fd = ::open(nomeDiSistema(path).constData(), flags, 0666);
    if (a.fd < 0) {
        const int err = errno;
        // After a failed open the path is checked for a link, so a link always gets the link
        // refusal, whatever errno said.
        a.motivo = eCollegamento(path) ? rifiutoCollegamento(path) : motivoErrno(err, path);
    }
    return a;
}

Aperto creaNuovo(const QString& path, bool togliCollegamento)
{
    Aperto a;
    const QByteArray nome = nomeDiSistema(path);
    struct stat st = {};
    // An existing entry is unlinked first, and O_EXCL then fails the open if anything reappeared
    // at that name, so the descriptor is always for a newly created file.
    if (::lstat(nome.constData(), &st) == 0) {
        // A link is removed only when togliCollegamento allows it, and unlink removes the link
        // itself, never its target.
        if (S_ISLNK(st.st_mode) && !togliCollegamento) {
            a.motivo = rifiutoCollegamento(path);
            return a;
        }
        if (::unlink(nome.constData()) != 0) {
            a.motivo = motivoErrno(errno, path);
            return a;
        }
    }
    a.fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (a.fd < 0) {
        const int err = errno;
        a.motivo = eCollegamento(path) ? rifiutoCollegamento(path) : motivoErrno(err, path);
    }
    return a;
}

bool scriviTutto(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype resto = bytes.size();
    while (resto > 0) {
        const ssize_t n = ::write(fd, p, size_t(resto));
        // An interrupted write is retried, and a write that returns zero is reported as ENOSPC, so
        // errno explains the failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        resto -= n;
    }
    return true;
}

bool copiaIntera(const QString& sorgente, const QString& destinazione, Esito* motivo)
{
    QFile in(sorgente);
    if (!in.open(QIODevice::ReadOnly)) {
        imposta(motivo, Esito::fallito(VbErr::FileNotFound, sorgente + QStringLiteral(": ") + in.errorString()));
        return false;
    }
    const Aperto a = creaNuovo(destinazione);
    if (!a) {
        imposta(motivo, a.motivo);
        return false;
    }
    bool ok = true;
    int err = 0;
    for (;;) {
        // The copy goes in blocks of 1 MiB, and an empty block with no error is the end of the
        // source.
        const QByteArray blocco = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError) {
            imposta(motivo, Esito::fallito(VbErr::DeviceIO, sorgente + QStringLiteral(": ") + in.errorString()));
            ok = false;
            break;
        }
        if (blocco.isEmpty())
            break;
        if (!scriviTutto(a.fd, blocco)) {
            err = errno;
            ok = false;
            break;
        }
    }
    // The copy is synced before close, so a copy reported as done is on disk.
    if (ok && !Contesto::sistemaFile().sincronizza(a.fd)) {
        err = errno;
        ok = false;
    }
    if (::close(a.fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        // err stays 0 after a read failure, because motivo already holds that reason; the partial
        // destination is removed in every failing case.
        if (err != 0)
            imposta(motivo, motivoErrno(err, destinazione));
        ::unlink(nomeDiSistema(destinazione).constData());
    }
    return ok;
}

bool writeAtomically(const QString& percorso, const QByteArray& bytes, Esito* motivo, Collegamento collegamento)
{
    QString path = percorso;
    if (eCollegamento(path)) {
        // The old file is replaced, never written into: a link in its place is refused, or
        // followed to the file it names (even one not there yet), which is then replaced.
        if (collegamento == Collegamento::Rifiuta) {
            imposta(motivo, rifiutoCollegamento(path));
            return false;
        }
        // At most 40 links are followed; an empty target, or a path that is still a link after
        // that, is refused under the name the caller gave.
        for (int salti = 0; salti < 40 && !path.isEmpty() && eCollegamento(path); ++salti)
            path = QFileInfo(path).symLinkTarget();
        if (path.isEmpty() || eCollegamento(path)) {
            imposta(motivo, rifiutoCollegamento(percorso));
            return false;
        }
    }
    const QByteArray nome = nomeDiSistema(path);
    const QString temp = temporaneo(path);
    // A leftover of an interrupted write (or a link of that name) is ours to remove.
    const Aperto a = creaNuovo(temp, true);
    if (!a) {
        imposta(motivo, a.motivo);
        return false;
    }
    // The replacement keeps who may read the old file.
    struct stat vecchio = {};
    // A target that does not exist yet keeps the temporary's default mode.
    bool ok = ::stat(nome.constData(), &vecchio) != 0 || ::fchmod(a.fd, vecchio.st_mode & 07777) == 0;
    // Every byte written and on the disk before the rename: a full disk must fail here, while the
    // old file is still whole, and a crash after the rename must not leave an empty file.
    ok = ok && scriviTutto(a.fd, bytes) && Contesto::sistemaFile().sincronizza(a.fd);
    // errno is kept for the write or sync failure before close can change it.
    const int err = errno;
    // A close that fails after a good write still fails the save, because a file system may report
    // write errors only at close.
    if (::close(a.fd) != 0 && ok) {
        imposta(motivo, motivoErrno(errno, path));
        ok = false;
    } else if (!ok) {
        imposta(motivo, motivoErrno(err, path));
    }
    // The rename puts the new file in the old one's place in one step, and never follows a link.
    if (ok && !mettiAlPosto(temp, path, motivo)) {
        // Renamed but not lasting: the new file is in place, only the promise is missing.
        if (!QFileInfo::exists(temp))
            return false;
        ok = false;
    }
    // Any earlier failure removes the temporary and leaves the old file whole.
    if (!ok) {
        ::unlink(nomeDiSistema(temp).constData());
        return false;
    }
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, Esito* motivo)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        // Every line, the last one included, ends in CRLF.
        bytes += encode(l);
        bytes += "\r\n";
    }
    return writeAtomically(path, bytes, motivo);
}

bool appendLine(const QString& path, const QString& line, Esito* motivo)
{
    struct stat st = {};
    // Whether the file existed before decides how a failed append is undone.
    const bool esisteva = ::lstat(nomeDiSistema(path).constData(), &st) == 0;
    const Aperto a = apriSenzaCollegamenti(path, false);
    if (!a) {
        imposta(motivo, a.motivo);
        return false;
    }
    struct stat aperto = {};
    // The size at open is the length the file is cut back to when the write fails.
    const off_t prima = ::fstat(a.fd, &aperto) == 0 ? aperto.st_size : 0;
    const QByteArray bytes = encode(line) + "\r\n";
    if (scriviTutto(a.fd, bytes)) {
        if (::close(a.fd) == 0)
            return true;
    } else {
        // A failed write cuts the file back to its old size, or removes it when this call created
        // it empty.
        const int err = errno;
        imposta(motivo, motivoErrno(err, path));
        // Shrinking needs no room; a file that cannot even shrink keeps what was written, and
        // there is nothing more to do about it.
        const int ripreso =
            esisteva || prima > 0 ? ::ftruncate(a.fd, prima) : ::unlink(nomeDiSistema(path).constData());
        Q_UNUSED(ripreso)
        ::close(a.fd);
        return false;
    }
    // Reached only when close fails after the whole line was written.
    imposta(motivo, motivoErrno(errno, path));
    return false;
}

} // namespace TextFile
