// A power cut right after the program said the work was done: what reached the disk must hold it
// all. The disk is recorded (DiscoRegistrato: what was not synced is lost, as in SQLite's own
// crash tests) and rebuilt as the cut left it: a whole-file write, whose refused rename must never
// pass for done.
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "support/DiscoRegistrato.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

namespace {

// The recorded disk of one test, the cut taken when the program shows `fatto` (or by taglia()),
// and the trees rebuilt after it, each in a folder of its own.
class Taglio
{
public:
    Taglio(TestEnv& env, const QStringList& radici, const QString& fatto = {}) : m_env(env), m_disco(radici)
    {
        env.usaSistemaFile(m_disco);
        // The program's connection goes through the recorded disk from now on.
        QVERIFY(Db::ApriDatabase(Paths::databasePath()));
        if (!fatto.isEmpty())
            env.interazione().onShown = [this, fatto](const QString& t) {
                if (t.startsWith(fatto))
                    taglia();
            };
    }
    ~Taglio() { m_env.interazione().onShown = nullptr; }
    void taglia()
    {
        m_disco.taglia();
        m_tagliato = true;
    }
    bool tagliato() const { return m_tagliato; }
    DiscoRegistrato& disco() { return m_disco; }
    // `radice` as the disk holds it after the cut.
    QString dopo(const QString& radice)
    {
        const QString dove = m_dopo.filePath(QString::number(++m_ricostruiti));
        m_disco.ricostruisci(radice, dove);
        return dove;
    }
    Taglio(const Taglio&) = delete;
    Taglio& operator=(const Taglio&) = delete;

private:
    TestEnv& m_env;
    DiscoRegistrato m_disco;
    QTemporaryDir m_dopo;
    int m_ricostruiti = 0;
    bool m_tagliato = false;
};

} // namespace

class TestMancaCorrente : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A whole file written in place of an old one (the settings): the new one after the cut; a
    // rename the disk refuses leaves the old one and says why.
    void fileInteroAlSuoPosto()
    {
        TestEnv env;
        writeRaw(env.setup(), "[Cartelle]\r\nIN=vecchia\r\n");
        Taglio taglio(env, {env.home()});
        QVERIFY(ScriviINI(env.setup(), QStringLiteral("Cartelle"), QStringLiteral("IN"), QStringLiteral("nuova")));
        taglio.taglia();
        const QByteArray scritto = readAll(env.setup());
        QVERIFY(scritto.contains("IN=nuova"));
        QCOMPARE(readAll(taglio.dopo(env.home()) + QStringLiteral("/Setup.ini")), scritto);

        taglio.disco().rifiutaRinomina(env.setup(), EROFS);
        Esito motivo;
        QVERIFY(!TextFile::writeAtomically(env.setup(), "altro", &motivo));
        QCOMPARE(motivo.numero, int(VbErr::PermissionDenied));
        QCOMPARE(readAll(env.setup()), scritto);
        QVERIFY(!QFileInfo::exists(TextFile::temporaneo(env.setup())));
    }
};

QTEST_MAIN(TestMancaCorrente)
#include "tst_mancacorrente.moc"
