#pragma once
// The file system's calls that put a file in its place and make a change last: a file's data
// synced, a folder's entries synced, a rename. What the program says is saved must survive a
// power cut, and it is only once these calls succeeded. The program uses the system's own; a test
// installs one that records what reached the disk (Contesto::installaSistemaFile).
#include <QString>

class SistemaFile
{
public:
    virtual ~SistemaFile() = default;
    // The file's data on the disk (fsync); false with errno set when it failed.
    virtual bool sincronizza(int fd) = 0;
    // The folder's entries on the disk: a file made, renamed or removed in it stays so after a
    // power cut only once its folder was synced. False with errno set.
    virtual bool sincronizzaCartella(const QString& cartella) = 0;
    // rename(): the new name in one step, never following a link; false with errno set.
    virtual bool rinomina(const QString& da, const QString& a) = 0;
};

// The system's calls.
class SistemaFileDiSistema final : public SistemaFile
{
public:
    bool sincronizza(int fd) override;
    bool sincronizzaCartella(const QString& cartella) override;
    bool rinomina(const QString& da, const QString& a) override;
};
