/*
 * Routes the printer functions through whichever StampantiSistema Contesto holds. StampantiCups
 * reads the printer names and the system default through QPrinterInfo, and changes the default by
 * running lpoptions, tracking the process through its own signals. The Printers functions and
 * ImpostaPrinter call only Contesto::stampanti(), so any installed StampantiSistema serves them;
 * printerFor checks a name against the installed list before asking for a job.
 */
#include "core/ui/Printers.h"

#include "core/Wait.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace {

constexpr int kNotStarted = 127;
constexpr int kCrashedOrHung = -1;

QString nonInstallata(const QString& nome)
{
    return QStringLiteral("La stampante \"%1\" non è installata").arg(nome);
}

} // namespace

QStringList StampantiCups::installate()
{
    return QPrinterInfo::availablePrinterNames();
}

QString StampantiCups::predefinita()
{
    return QPrinterInfo::defaultPrinterName();
}

int StampantiCups::impostaPredefinita(const QString& nome)
{
    // lpoptions runs while the windows stay painted; its end is awaited, never blocked on, on the
    // clock whatever the wait scale: the limits are the process's, not the protocol's.
    QProcess p;
    // These flags are set by QProcess's signals and read by the wait predicates; the lambdas
    // capture them by reference, which holds because p and the flags live until the function
    // returns.
    bool avviato = false;
    bool nonAvviato = false;
    bool finito = false;
    QObject::connect(&p, &QProcess::started, [&avviato] { avviato = true; });
    QObject::connect(&p, &QProcess::errorOccurred, [&nonAvviato](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            nonAvviato = true;
    });
    QObject::connect(&p, &QProcess::finished, [&finito] { finito = true; });
    p.start(QStringLiteral("lpoptions"), {QStringLiteral("-d"), nome});
    // The process has up to 5 s to start or fail. A timeout and FailedToStart both give
    // kNotStarted; a process still starting is killed, and its end is awaited for up to 1 s so
    // that QProcess is not destroyed while it runs.
    if (!AttendiFincheEntro([&] { return avviato || nonAvviato; }, 5000, InputUtente::Trattenuto) || nonAvviato) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            AttendiFincheEntro([&] { return finito; }, 1000, InputUtente::Trattenuto);
        }
        return kNotStarted;
    }
    // m_limiteMs is 15000 by default; when the process runs past it, it is killed and reported as
    // -1.
    if (!AttendiFincheEntro([&] { return finito; }, m_limiteMs, InputUtente::Trattenuto)) {
        p.kill();
        AttendiFincheEntro([&] { return finito; }, 1000, InputUtente::Trattenuto);
        return kCrashedOrHung;
    }
    // A crash gives -1; otherwise lpoptions' own exit code is returned, 0 meaning success.
    if (p.exitStatus() != QProcess::NormalExit)
        return kCrashedOrHung;
    return p.exitCode();
}

std::unique_ptr<QPrinter> StampantiCups::lavoro(const QString& nome)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(nome);
    // An unknown name gives a null QPrinterInfo, and so no job.
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

namespace Printers {

QStringList installed()
{
    return Contesto::stampanti().installate();
}

QString systemDefault()
{
    return Contesto::stampanti().predefinita();
}

int setSystemDefault(const QString& name)
{
    return Contesto::stampanti().impostaPredefinita(name);
}

QString current()
{
    const QString c = Contesto::stampanti().corrente();
    return c.isEmpty() ? systemDefault() : c;
}

std::unique_ptr<QPrinter> printerFor(const QString& name, QString* errore)
{
    const QString which = name.isEmpty() ? current() : name;
    // A current printer that has since been removed gives nullptr and its name in the message,
    // never the default in its place.
    if (which.isEmpty() || !installed().contains(which)) {
        if (errore)
            *errore = which.isEmpty() ? QStringLiteral("Nessuna stampante installata") : nonInstallata(which);
        return nullptr;
    }
    std::unique_ptr<QPrinter> p = Contesto::stampanti().lavoro(which);
    if (!p && errore)
        *errore = nonInstallata(which);
    return p;
}

} // namespace Printers

bool ImpostaPrinter(const QString& name)
{
    // Exact, case-sensitive match against the installed names; on no match the current printer
    // keeps its old value.
    if (!Printers::installed().contains(name))
        return false;
    Contesto::stampanti().impostaCorrente(name);
    return true;
}

bool CiSonoStampanti()
{
    return !Printers::installed().isEmpty();
}
