/*
 * Records what a power cut would leave on disk, fed from two places: the SistemaFile overrides
 * here (sincronizza, sincronizzaCartella) and a SQLite VFS that forwards every call to SQLite's
 * unix VFS and reports successful syncs and synced deletes to the live DiscoRegistrato through
 * g_disco. Each report takes a snapshot keyed by Nodo. A file's bytes go into m_dati, and a
 * folder's name-to-entry map goes into m_voci, replacing any earlier snapshot of the same Nodo.
 * The constructor first snapshots the watched trees. taglia makes every later snapshot a no-op,
 * and ricostruisci then walks m_voci from a root's Nodo and writes out folders and recorded bytes.
 */
#include "support/DiscoRegistrato.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// All three fields go into the hash, matching operator==, so an inode number reused with a
// different birth time hashes as a separate key.
size_t qHash(const DiscoRegistrato::Nodo& n, size_t seme)
{
    return qHashMulti(seme, n.dev, n.ino, n.nascita);
}

namespace {

DiscoRegistrato* g_disco = nullptr; // the one recording now; none: SQLite's calls only pass

// What the system says of `nome` in the folder `cartella` (AT_FDCWD: a path; with AT_EMPTY_PATH,
// the open file `cartella` itself); false when it cannot be asked.
bool chiedi(int cartella, const char* nome, int flags, DiscoRegistrato::Voce& v, bool* collegamento = nullptr)
{
    struct statx sx = {};
    if (::statx(cartella, nome, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    // Major in the high 32 bits, minor in the low: major 8, minor 1 gives 0x800000001, so no two
    // devices share a value.
    v.nodo.dev = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    v.nodo.ino = sx.stx_ino;
    // Birth in nanoseconds when the file system returns it: 5 s and 20 ns give 5000000020; without
    // STATX_BTIME in the returned mask it is 0, and only dev and inode tell files apart.
    v.nodo.nascita = (sx.stx_mask & STATX_BTIME) ? qint64(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec : 0;
    v.cartella = S_ISDIR(sx.stx_mode);
    if (collegamento)
        *collegamento = S_ISLNK(sx.stx_mode);
    return true;
}

// The folder a path's entry lives in, resolved to absolute: "/a/b/db-journal" gives "/a/b"; used
// for the folder a journal's creation or a delete changes.
QString cartellaDi(const char* path)
{
    return QFileInfo(QFile::decodeName(path)).absolutePath();
}

// ---------------------------------------------------------------- SQLite's VFS over the system's

sqlite3_vfs* g_base = nullptr;

// SQLite allocates szOsFile bytes per open file, this header plus the unix VFS's own file object
// right after it; base comes first so the sqlite3_file* SQLite passes is also this struct, and
// this + 1 reaches the inner object.
struct FileRegistrato
{
    sqlite3_file base;
    const char* path;         // SQLite keeps it until the file is closed; null for its own temporaries
    bool cartellaAlPrimoSync; // a journal just made: the system's VFS syncs its folder at its first sync
    sqlite3_file* vero() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FileRegistrato* registrato(sqlite3_file* f)
{
    return reinterpret_cast<FileRegistrato*>(f);
}
sqlite3_file* vero(sqlite3_file* f)
{
    return registrato(f)->vero();
}

// Every method in the table except fSync passes its call to the inner file's own methods
// unchanged.
int fClose(sqlite3_file* f)
{
    return vero(f)->pMethods->xClose(vero(f));
}
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return vero(f)->pMethods->xRead(vero(f), b, n, o);
}
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return vero(f)->pMethods->xWrite(vero(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 n)
{
    return vero(f)->pMethods->xTruncate(vero(f), n);
}
int fSync(sqlite3_file* f, int flags)
{
    // Nothing is recorded unless the inner sync succeeds, since a failed sync leaves no promise
    // about what reached the disk.
    const int rc = vero(f)->pMethods->xSync(vero(f), flags);
    FileRegistrato* r = registrato(f);
    if (rc == SQLITE_OK && r->path && g_disco) {
        g_disco->datiSincronizzati(r->path);
        // A journal or WAL created by this open has its folder snapshotted on its first successful
        // sync, the point where the unix VFS syncs that folder, so its new name counts as on disk.
        if (r->cartellaAlPrimoSync)
            g_disco->cartellaSincronizzata(cartellaDi(r->path));
    }
    // Cleared on any successful sync, even with no recorder live, so later syncs of the same file
    // do not snapshot the folder again.
    if (rc == SQLITE_OK)
        r->cartellaAlPrimoSync = false;
    return rc;
}
int fFileSize(sqlite3_file* f, sqlite3_int64* n)
{
    return vero(f)->pMethods->xFileSize(vero(f), n);
}
int fLock(sqlite3_file* f, int l)
{
    return vero(f)->pMethods->xLock(vero(f), l);
}
int fUnlock(sqlite3_file* f, int l)
{
    return vero(f)->pMethods->xUnlock(vero(f), l);
}
int fCheckReservedLock(sqlite3_file* f, int* r)
{
    return vero(f)->pMethods->xCheckReservedLock(vero(f), r);
}
int fFileControl(sqlite3_file* f, int op, void* a)
{
    return vero(f)->pMethods->xFileControl(vero(f), op, a);
}
int fSectorSize(sqlite3_file* f)
{
    return vero(f)->pMethods->xSectorSize(vero(f));
}
int fDeviceCharacteristics(sqlite3_file* f)
{
    return vero(f)->pMethods->xDeviceCharacteristics(vero(f));
}
int fShmMap(sqlite3_file* f, int i, int n, int w, void volatile** p)
{
    return vero(f)->pMethods->xShmMap(vero(f), i, n, w, p);
}
int fShmLock(sqlite3_file* f, int o, int n, int fl)
{
    return vero(f)->pMethods->xShmLock(vero(f), o, n, fl);
}
void fShmBarrier(sqlite3_file* f)
{
    vero(f)->pMethods->xShmBarrier(vero(f));
}
int fShmUnmap(sqlite3_file* f, int d)
{
    return vero(f)->pMethods->xShmUnmap(vero(f), d);
}
int fFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return vero(f)->pMethods->xFetch(vero(f), o, n, p);
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return vero(f)->pMethods->xUnfetch(vero(f), o, p);
}

// Version 3, so SQLite may call the shared-memory and fetch members too; each points to a
// forwarder.
const sqlite3_io_methods g_metodi = {3,
                                     fClose,
                                     fRead,
                                     fWrite,
                                     fTruncate,
                                     fSync,
                                     fFileSize,
                                     fLock,
                                     fUnlock,
                                     fCheckReservedLock,
                                     fFileControl,
                                     fSectorSize,
                                     fDeviceCharacteristics,
                                     fShmMap,
                                     fShmLock,
                                     fShmBarrier,
                                     fShmUnmap,
                                     fFetch,
                                     fUnfetch};

int vOpen(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* uscita)
{
    FileRegistrato* r = registrato(f);
    // SQLite calls xClose after a failed open only when pMethods is set, so it starts null and
    // becomes the wrapper table only if the inner open left its own pMethods set.
    r->base.pMethods = nullptr;
    r->path = nome;
    const int tipo = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL);
    // A main journal, super-journal or WAL opened with SQLITE_OPEN_CREATE sets the flag; the main
    // database opened with CREATE does not, since tipo is 0 for it.
    r->cartellaAlPrimoSync = (flags & SQLITE_OPEN_CREATE) && tipo != 0;
    const int rc = g_base->xOpen(g_base, nome, r->vero(), flags, uscita);
    if (r->vero()->pMethods)
        r->base.pMethods = &g_metodi;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* nome, int syncDir)
{
    // Bit 1 of syncDir asks the unix VFS to sync the folder after removing the file, so on success
    // the folder is snapshotted without the deleted name.
    const int rc = g_base->xDelete(g_base, nome, syncDir);
    if (rc == SQLITE_OK && (syncDir & 1) && g_disco)
        g_disco->cartellaSincronizzata(cartellaDi(nome));
    return rc;
}
int vAccess(sqlite3_vfs*, const char* n, int fl, int* r)
{
    return g_base->xAccess(g_base, n, fl, r);
}
int vFullPathname(sqlite3_vfs*, const char* n, int l, char* o)
{
    return g_base->xFullPathname(g_base, n, l, o);
}
void* vDlOpen(sqlite3_vfs*, const char* n)
{
    return g_base->xDlOpen(g_base, n);
}
void vDlError(sqlite3_vfs*, int n, char* e)
{
    g_base->xDlError(g_base, n, e);
}
void (*vDlSym(sqlite3_vfs*, void* h, const char* s))(void)
{
    return g_base->xDlSym(g_base, h, s);
}
void vDlClose(sqlite3_vfs*, void* h)
{
    g_base->xDlClose(g_base, h);
}
int vRandomness(sqlite3_vfs*, int n, char* o)
{
    return g_base->xRandomness(g_base, n, o);
}
int vSleep(sqlite3_vfs*, int us)
{
    return g_base->xSleep(g_base, us);
}
int vCurrentTime(sqlite3_vfs*, double* t)
{
    return g_base->xCurrentTime(g_base, t);
}
int vGetLastError(sqlite3_vfs*, int n, char* e)
{
    return g_base->xGetLastError(g_base, n, e);
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t)
{
    return g_base->xCurrentTimeInt64(g_base, t);
}

// Registered once; it stays, passing every call on, for the connections opened through it.
sqlite3_vfs* vfsRegistrato()
{
    // Built on the first call only; the base must be at least version 2 because this table is
    // version 2 and forwards the version-2 members such as xCurrentTimeInt64.
    static sqlite3_vfs vfs = [] {
        g_base = sqlite3_vfs_find("unix");
        if (!g_base || g_base->iVersion < 2)
            qFatal("SQLite's unix VFS is missing");
        sqlite3_vfs v{};
        v.iVersion = 2;
        // Room for the header plus the inner file object, the layout FileRegistrato::vero relies
        // on.
        v.szOsFile = int(sizeof(FileRegistrato)) + g_base->szOsFile;
        v.mxPathname = g_base->mxPathname;
        v.zName = "tavrino-registrato";
        v.xOpen = vOpen;
        v.xDelete = vDelete;
        v.xAccess = vAccess;
        v.xFullPathname = vFullPathname;
        v.xDlOpen = vDlOpen;
        v.xDlError = vDlError;
        v.xDlSym = vDlSym;
        v.xDlClose = vDlClose;
        v.xRandomness = vRandomness;
        v.xSleep = vSleep;
        v.xCurrentTime = vCurrentTime;
        v.xGetLastError = vGetLastError;
        v.xCurrentTimeInt64 = vCurrentTimeInt64;
        return v;
    }();
    return &vfs;
}

} // namespace

// The roots are snapshotted before g_disco is set and the VFS becomes the default, so their
// starting contents count as on disk and only connections opened after this go through the
// recorder.
DiscoRegistrato::DiscoRegistrato(const QStringList& radici)
{
    if (g_disco)
        qFatal("DiscoRegistrato: one at a time");
    for (const QString& r : radici)
        registraAlbero(QFileInfo(r).absoluteFilePath(), 0);
    g_disco = this;
    if (sqlite3_vfs_register(vfsRegistrato(), 1) != SQLITE_OK)
        qFatal("DiscoRegistrato: VFS not registered");
}

DiscoRegistrato::~DiscoRegistrato()
{
    // Cleared before the default changes back, so calls from connections still open on the wrapper
    // pass through without recording.
    g_disco = nullptr;
    sqlite3_vfs_register(g_base, 1);
}

// Folders are recursed into, at most 32 levels deep, and files snapshotted under their Nodo;
// symbolic links are neither followed nor recorded.
void DiscoRegistrato::registraAlbero(const QString& cartella, int profondita)
{
    if (profondita > 32)
        qFatal("DiscoRegistrato: tree too deep at %s", qPrintable(cartella));
    registraCartella(cartella);
    const QFileInfoList voci =
        QDir(cartella).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : voci) {
        if (fi.isSymLink())
            continue;
        Voce v;
        if (fi.isDir())
            registraAlbero(fi.absoluteFilePath(), profondita + 1);
        else if (chiedi(AT_FDCWD, QFile::encodeName(fi.absoluteFilePath()).constData(), AT_SYMLINK_NOFOLLOW, v))
            registraDati(v.nodo, fi.absoluteFilePath());
    }
}

void DiscoRegistrato::registraDati(const Nodo& nodo, const QString& leggibile)
{
    // The whole file is read before the mutex is taken; an unreadable file stops the test, since a
    // partial snapshot would rebuild a wrong tree.
    QFile f(leggibile);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("DiscoRegistrato: %s not readable", qPrintable(leggibile));
    const QByteArray dati = f.readAll();
    QMutexLocker l(&m_mutex);
    // After taglia the read still happens, but nothing is stored, so the recorded bytes stay as
    // they were at the cut.
    if (!m_tagliato)
        m_dati.insert(nodo, dati);
}

void DiscoRegistrato::registraCartella(const QString& cartella)
{
    const QByteArray nome = QFile::encodeName(cartella);
    DIR* d = ::opendir(nome.constData());
    // A folder that cannot be opened, or whose own identity cannot be read, leaves its earlier
    // snapshot in place.
    if (!d)
        return;
    Voce questa;
    // Keyed by raw name bytes; "." and "..", symbolic links and entries the system cannot be asked
    // about are left out.
    QMap<QByteArray, Voce> voci;
    const bool letta = chiedi(::dirfd(d), "", AT_EMPTY_PATH, questa);
    while (letta) {
        const dirent* e = ::readdir(d);
        if (!e)
            break;
        Voce v;
        bool collegamento = false;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
            chiedi(::dirfd(d), e->d_name, AT_SYMLINK_NOFOLLOW, v, &collegamento) && !collegamento)
            voci.insert(e->d_name, v);
    }
    ::closedir(d);
    QMutexLocker l(&m_mutex);
    if (letta && !m_tagliato)
        m_voci.insert(questa.nodo, voci);
}

bool DiscoRegistrato::sincronizza(int fd)
{
    // fsync comes first; if it fails, errno is its error and nothing is recorded.
    if (::fsync(fd) != 0)
        return false;
    Voce v;
    if (!chiedi(fd, "", AT_EMPTY_PATH, v))
        return false;
    // The snapshot is read through the descriptor's /proc link, so it matches the file the
    // descriptor points to even if the file was renamed or its name was removed.
    const QString qui = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (v.cartella)
        registraCartella(qui);
    else
        registraDati(v.nodo, qui);
    return true;
}

bool DiscoRegistrato::sincronizzaCartella(const QString& cartella)
{
    const int d = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return false;
    const bool ok = ::fsync(d) == 0;
    // Saved before close, so the caller sees fsync's error rather than one close may set.
    const int err = errno;
    ::close(d);
    if (!ok) {
        errno = err;
        return false;
    }
    registraCartella(cartella);
    return true;
}

bool DiscoRegistrato::rinomina(const QString& da, const QString& a)
{
    // The refusal is used once: the target is compared by absolute path, errno is set, and the
    // refusal is then cleared. A rename that goes through is not recorded; the new name reaches
    // the record only when its folder is synced.
    if (m_errore != 0 && QFileInfo(a).absoluteFilePath() == m_rifiutata) {
        errno = m_errore;
        m_errore = 0;
        return false;
    }
    return std::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) == 0;
}

void DiscoRegistrato::rifiutaRinomina(const QString& verso, int errore)
{
    // Only one refusal waits at a time; a second call replaces the first.
    m_rifiutata = QFileInfo(verso).absoluteFilePath();
    m_errore = errore;
}

void DiscoRegistrato::datiSincronizzati(const char* path)
{
    Voce v;
    // The path is followed through symbolic links (flags 0), and the data is read by path.
    if (chiedi(AT_FDCWD, path, 0, v))
        registraDati(v.nodo, QFile::decodeName(path));
}

void DiscoRegistrato::cartellaSincronizzata(const QString& cartella)
{
    registraCartella(cartella);
}

void DiscoRegistrato::taglia()
{
    // Under the mutex, a snapshot already holding the lock completes before the cut; any later one
    // finds m_tagliato set.
    QMutexLocker l(&m_mutex);
    m_tagliato = true;
}

void DiscoRegistrato::ricostruisci(const QString& radice, const QString& destinazione) const
{
    Voce v;
    // The root is looked up by its Nodo now, so it must still be the same file-system object; if
    // its entries were never recorded, destinazione is left empty.
    if (!chiedi(AT_FDCWD, QFile::encodeName(radice).constData(), 0, v) || !QDir().mkpath(destinazione))
        qFatal("DiscoRegistrato: %s cannot be rebuilt", qPrintable(radice));
    QMutexLocker l(&m_mutex);
    scrivi(v.nodo, destinazione, 0);
}

void DiscoRegistrato::scrivi(const Nodo& cartella, const QString& destinazione, int profondita) const
{
    if (profondita > 32)
        qFatal("DiscoRegistrato: tree too deep at %s", qPrintable(destinazione));
    // A folder with no recorded entries gives an empty map, and value() on a file with no recorded
    // data gives empty bytes, so that file is written empty.
    const QMap<QByteArray, Voce> voci = m_voci.value(cartella);
    for (auto v = voci.cbegin(); v != voci.cend(); ++v) {
        const QString dove = QDir(destinazione).filePath(QFile::decodeName(v.key()));
        if (v->cartella) {
            if (!QDir().mkpath(dove))
                qFatal("DiscoRegistrato: %s not made", qPrintable(dove));
            scrivi(v->nodo, dove, profondita + 1);
            continue;
        }
        QFile f(dove);
        const QByteArray dati = m_dati.value(v->nodo);
        if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size())
            qFatal("DiscoRegistrato: %s not written", qPrintable(dove));
    }
}
