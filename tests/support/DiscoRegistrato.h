#pragma once
// What a power cut would leave of the program's work. While it lives it records what reaches the
// disk, as SQLite's own crash tests do: a file's data as they were at its last sync, a folder's
// entries (files made, renamed, removed) as they were at the folder's last sync; anything else is
// lost when the power goes. It sees the program's syncs and renames as its SistemaFile (put in
// place with TestEnv::usaSistemaFile) and SQLite's syncs and deletes as the default SQLite VFS
// (connections opened while it lives; reopen the database after making it). What the watched
// trees hold when it starts counts as on the disk.
#include "core/SistemaFile.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

class DiscoRegistrato final : public SistemaFile
{
public:
    explicit DiscoRegistrato(const QStringList& radici);
    ~DiscoRegistrato() override;

    bool sincronizza(int fd) override;
    bool sincronizzaCartella(const QString& cartella) override;
    bool rinomina(const QString& da, const QString& a) override;

    // The power goes: from now on nothing more reaches the disk (the files themselves go on).
    void taglia();
    // Writes the tree at `radice` (a watched folder, or one inside it that was there when it
    // started) into the new folder `destinazione` as the disk holds it: after the cut, as the cut
    // left it. A file the disk holds no data of is empty.
    void ricostruisci(const QString& radice, const QString& destinazione) const;

    // The next rename onto `verso` fails with `errore`, as on a full folder or a disk turned
    // read-only.
    void rifiutaRinomina(const QString& verso, int errore);

    // What SQLite's VFS reports (the file's path).
    void datiSincronizzati(const char* path);
    void cartellaSincronizzata(const QString& cartella);

    DiscoRegistrato(const DiscoRegistrato&) = delete;
    DiscoRegistrato& operator=(const DiscoRegistrato&) = delete;

    // A file or folder, as the system tells them apart: its inode, and its birth where the file
    // system keeps it (a new file may get the number of one removed before).
    struct Nodo
    {
        quint64 dev = 0;
        quint64 ino = 0;
        qint64 nascita = 0; // ns
        bool operator==(const Nodo& o) const { return dev == o.dev && ino == o.ino && nascita == o.nascita; }
    };
    struct Voce
    {
        Nodo nodo;
        bool cartella = false;
    };

private:
    void registraAlbero(const QString& cartella, int profondita);
    void registraDati(const Nodo& nodo, const QString& leggibile);
    void registraCartella(const QString& cartella);
    void scrivi(const Nodo& cartella, const QString& destinazione, int profondita) const;

    mutable QMutex m_mutex;
    bool m_tagliato = false;
    QString m_rifiutata; // the target of the rename to refuse
    int m_errore = 0;
    QHash<Nodo, QByteArray> m_dati;
    QHash<Nodo, QMap<QByteArray, Voce>> m_voci;
};

size_t qHash(const DiscoRegistrato::Nodo& n, size_t seme = 0);
