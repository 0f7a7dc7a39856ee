#include "core/SistemaFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool SistemaFileDiSistema::sincronizza(int fd)
{
    int r = 0;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool SistemaFileDiSistema::sincronizzaCartella(const QString& cartella)
{
    // A folder the user may write in but not read gives nothing to sync through: as SQLite
    // decides for its own folders, there is nothing more to do then; a sync that fails is a failure.
    const int d = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return errno == EACCES;
    const bool ok = sincronizza(d);
    const int err = errno;
    ::close(d);
    errno = err;
    return ok;
}

bool SistemaFileDiSistema::rinomina(const QString& da, const QString& a)
{
    return std::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) == 0;
}
