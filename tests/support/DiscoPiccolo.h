#pragma once
// A small file system of its own (a tmpfs, which needs the right to mount: without it the test
// is skipped), and a file that fills it up to the last byte or to a chosen room.
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>

class DiscoPiccolo
{
public:
    DiscoPiccolo()
    {
        m_ok = m_dir.isValid() && ::mount("tavrino-prova", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                                          MS_NOSUID | MS_NODEV, "size=2m") == 0;
    }
    ~DiscoPiccolo()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QString path(const QString& nome = {}) const { return nome.isEmpty() ? m_dir.path() : m_dir.filePath(nome); }
    // Writes until the disk refuses a byte more.
    void riempi() const
    {
        QFile f(path(QStringLiteral("riempimento")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        const QByteArray blocco(4096, 'x');
        while (f.write(blocco) == blocco.size()) {
        }
        while (f.write("x", 1) == 1) {
        }
    }
    // Fills it until about `byte` bytes are left.
    void riempiLasciando(qint64 byte) const
    {
        QFile f(path(QStringLiteral("riempimento")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        const QByteArray blocco(4096, 'x');
        while (libero() - blocco.size() >= byte && f.write(blocco) == blocco.size()) {
        }
    }
    qint64 libero() const { return QStorageInfo(path()).bytesAvailable(); }
    void libera() const { QFile::remove(path(QStringLiteral("riempimento"))); }
    DiscoPiccolo(const DiscoPiccolo&) = delete;
    DiscoPiccolo& operator=(const DiscoPiccolo&) = delete;

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

#define DISCO_PICCOLO(nome)                                                                                            \
    DiscoPiccolo nome;                                                                                                 \
    if (!nome.ok())                                                                                                    \
    QSKIP("no right to mount a small file system here")
