/*
 * Copies the linked external database into the local archive in two stages. CollegaTabelle reads
 * the source's Reparti and MAGAZZINO through SorgenteEsterna::leggiTabella and writes the chosen
 * columns into RepartiEsterno and MAGAZZINOEsterno, which are dropped and made again in one
 * transaction. GestisciTabelleCollegate does this only when linking is on and the configured file
 * exists. ImportaDaDatabaseEsterno then runs copia, which in a second transaction resets every
 * local department, maps external departments onto them by position, empties the article archive
 * and inserts the snapshot's articles under new consecutive codes. The rows go into each snapshot
 * in the source's order and are read back ORDER BY Riga, so that order carries through both
 * stages.
 */
#include "import/SorgenteEsterna.h"

#include "core/AppState.h"
#include "core/Articoli.h"
#include "core/ArticoliLotto.h"
#include "core/Database.h"
#include "core/ProgressSink.h"
#include "core/VbConvert.h"
#include "core/Wait.h"
#include "core/config/DatabaseEsterno.h"
#include "core/config/TabCollegate.h"
#include "import/Cedi.h"
#include "import/SorgenteMdb.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {

// The first codMateriale given: codes go up by one per inserted row, so the n-th copied article,
// counting from 0, gets 51 + n.
constexpr int kPrimoCodice = 51;
// Progress is reported, and events let through, once every 256 inserted rows, that is after rows
// 256, 512 and so on.
constexpr int kRigheTraEventi = 256;

// Every failure of this file is returned as a DatabaseError that carries the message `e`.
Esito dbFallito(const QString& e)
{
    return Esito::fallito(VbErr::DatabaseError, e);
}

// The columns each snapshot keeps, as the copy reads them.
const QStringList kColonneReparti = {QStringLiteral("IDReparto"), QStringLiteral("NomeReparto")};
// This order is the order of the columns in CREATE TABLE and INSERT, and of the bound
// placeholders.
const QStringList kColonneMagazzino = {QStringLiteral("Modificato"), QStringLiteral("Descrizione"),
                                       QStringLiteral("PrezzoVendita"), QStringLiteral("CodiceEAN"),
                                       QStringLiteral("Reparto")};

// Makes `tabella` again with `colonne` (no declared type: values are kept as the source gives
// them) and fills it from the external table.
Esito copiaIstantanea(SorgenteEsterna& sorgente, const QString& esterna, const QString& tabella,
                      const QStringList& colonne)
{
    // The source table is read whole into memory before anything local is touched.
    TabellaEsterna t;
    Esito e = sorgente.leggiTabella(esterna, t);
    if (!e)
        return e;
    // Each wanted column is mapped to its position in the read table, matched without regard to
    // case. A missing column fails before the DROP, so the old snapshot is not removed.
    QList<int> indici;
    for (const QString& c : colonne) {
        const int i = t.colonna(c);
        if (i < 0)
            return dbFallito(QStringLiteral("colonna %1 mancante in %2").arg(c, esterna));
        indici << i;
    }
    QString err;
    // The `||` runs CREATE only after DROP has succeeded, and `err` holds the message of whichever
    // exec failed. Dropping first means a changed column list never meets an old table.
    if (!Db::exec(QStringLiteral("DROP TABLE IF EXISTS ") + tabella, {}, &err) ||
        !Db::exec(QStringLiteral("CREATE TABLE ") + tabella + QStringLiteral(" (Riga INTEGER PRIMARY KEY, ") +
                      colonne.join(QStringLiteral(", ")) + QLatin1Char(')'),
                  {}, &err))
        return dbFallito(err);
    QSqlQuery q(Db::dbNegozio());
    // One "?" then ", ?" repeated size-1 times: for the five MAGAZZINO columns this gives "(?, ?,
    // ?, ?, ?)". Both column lists here are non-empty, so the repeat count is never negative.
    if (!q.prepare(QStringLiteral("INSERT INTO ") + tabella + QLatin1String(" (") + colonne.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(colonne.size() - 1) +
                   QLatin1Char(')')))
        return dbFallito(q.lastError().text());
    for (const QVariantList& riga : std::as_const(t.righe)) {
        for (int i = 0; i < indici.size(); ++i) {
            // QList::value gives a null QVariant when a row is shorter than the index, so a short
            // row stores Null rather than failing.
            QVariant v = riga.value(indici.at(i));
            // Booleans are stored as 1 or 0, the form the later "Modificato <> 0" tests compare
            // against.
            if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? 1 : 0;
            q.bindValue(i, v);
        }
        // The first failed insert returns at once. The caller's transaction is then never
        // committed.
        if (!q.exec())
            return dbFallito(q.lastError().text());
    }
    return Esito::riuscito();
}

// A value read as a number the way Jet converted it; nullopt for Null or text that is none.
std::optional<double> numero(const QVariant& v)
{
    // Null gives nullopt. Text that does not convert gives nullopt too, and so does a value that
    // converts but is not finite, such as infinity or NaN.
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A local department as the copy leaves it: only its name and VAT, no fixed price, discount,
// non-fiscal flag or icon.
Esito scriviReparto(Reparto r, const QString& descrizione, double iva)
{
    // `r` is taken by value, so the caller's list is left untouched. Only these fields are
    // overwritten before the whole record is written back.
    r.descrizione = descrizione;
    r.iva = iva;
    r.prezzoPrefissato = 0;
    r.sconto = 0;
    r.noFiscale = false;
    r.percorsoIcon = QString(QLatin1String(""));
    r.icon = QString(QLatin1String(""));
    return Articoli::aggiornaReparto(r);
}

// The four MAGAZZINOEsterno values that copia uses, kept as raw variants so that a Null stays
// different from an empty text.
struct RigaEsterna
{
    QVariant descrizione, prezzo, ean, reparto;
};

Esito copia(ProgressSink& progresso)
{
    // Every write below, to departments and to articles, is inside this transaction. Any early
    // return leaves it uncommitted.
    Db::Transaction t;
    if (!t.ok())
        return dbFallito(QStringLiteral("transaction"));

    // Departments: every one reset, then the n-th external one (by IDReparto) onto the n-th local
    // one (by Cod); the local codes stay.
    const Letto<QList<Reparto>> locali = Articoli::reparti();
    if (!locali.ok)
        return dbFallito(locali.errore);
    Esito e;
    // First pass: every local department becomes "Reparto<cod>" with VAT 0. For example, cod 3
    // becomes "Reparto3". Local departments with no external counterpart keep this reset form.
    for (const Reparto& r : *locali.valore) {
        if (!(e = scriviReparto(r, QStringLiteral("Reparto") + QString::number(r.cod), 0)))
            return e;
    }
    QSqlQuery q(Db::dbNegozio());
    q.setForwardOnly(true);
    // Ordered by id, then by snapshot order for equal ids. This decides which external department
    // lands on which local one.
    if (!q.exec(QStringLiteral("SELECT IDReparto, NomeReparto FROM RepartiEsterno ORDER BY IDReparto, Riga")))
        return dbFallito(q.lastError().text());
    QList<std::pair<QVariant, QString>> esterni;
    while (q.next())
        esterni.append({q.value(0), q.value(1).toString()});
    if (q.lastError().isValid())
        return dbFallito(q.lastError().text());
    // Releases the result set before `q` is reused for the next query.
    q.finish();
    // Example: with 5 external and 8 local departments, locals 0..4 take the external names (cut
    // to 16 characters) and VAT 20, and locals 5..7 keep the reset. With 8 external and 5 local,
    // external 5..7 are each logged with one line.
    const qsizetype copiati = std::min(esterni.size(), locali.valore->size());
    for (qsizetype i = 0; i < copiati; ++i) {
        if (!(e = scriviReparto(locali.valore->at(i), esterni.at(i).second.left(16), 20)))
            return e;
    }
    for (qsizetype i = copiati; i < esterni.size(); ++i)
        ScriviErrore(QStringLiteral("frmSplash"), QStringLiteral("ImportaDaDatabaseEsterno"),
                     QStringLiteral("Reparto esterno %1 \"%2\" senza reparto locale: non copiato")
                         .arg(esterni.at(i).first.toString(), esterni.at(i).second),
                     QStringLiteral("0"));

    // TrovaDescrizioneRep: the first external department of an id, else "Reparto41".
    QHash<qint64, QString> nomi;
    // Ordered by Riga only, so "first" here means first in snapshot order, not lowest id. Ids that
    // are not numbers are skipped, and fractional ids are cut to qint64.
    if (!q.exec(QStringLiteral("SELECT IDReparto, NomeReparto FROM RepartiEsterno ORDER BY Riga")))
        return dbFallito(q.lastError().text());
    while (q.next()) {
        const auto id = numero(q.value(0));
        if (id && !nomi.contains(qint64(*id)))
            nomi.insert(qint64(*id), q.value(1).toString());
    }
    if (q.lastError().isValid())
        return dbFallito(q.lastError().text());
    q.finish();

    // Articles: only the externally changed ones (marked changed), else all (marked unchanged).
    const Letto<QVariant> cambiati =
        Db::valore(QStringLiteral("SELECT COUNT(*) FROM MAGAZZINOEsterno WHERE Modificato <> 0"));
    if (!cambiati.ok)
        return dbFallito(cambiati.errore);
    // True only when the count was found and is above 0. In that case only the changed rows are
    // read and each inserted article is marked modified. Otherwise every row is read and marked
    // unchanged.
    const bool soloModificati = cambiati.trovatoValore() && cambiati.valore->toLongLong() > 0;
    if (!q.exec(QStringLiteral("SELECT Descrizione, PrezzoVendita, CodiceEAN, Reparto FROM MAGAZZINOEsterno ") +
                (soloModificati ? QStringLiteral("WHERE Modificato <> 0 ") : QString()) +
                QStringLiteral("ORDER BY Riga")))
        return dbFallito(q.lastError().text());
    // All rows are read into memory and the query is finished before the archive is emptied and
    // written.
    QList<RigaEsterna> righe;
    while (q.next())
        righe.append({q.value(0), q.value(1), q.value(2), q.value(3)});
    if (q.lastError().isValid())
        return dbFallito(q.lastError().text());
    q.finish();

    // The archive is emptied inside the same transaction, so a failed insert leaves the old
    // articles in place.
    if (!(e = Articoli::svuotaArchivio()))
        return e;
    Articoli::Lotto articoli;
    progresso.setRange(0, int(righe.size()));
    qint64 codice = kPrimoCodice;
    for (const RigaEsterna& r : std::as_const(righe)) {
        Articolo a;
        a.codMateriale = codice++;
        // A Null description becomes an empty text. Otherwise it is cut to 50 characters.
        a.descrizione = r.descrizione.isNull() ? QString() : r.descrizione.toString().left(50);
        // The external sale price is stored in `costo`. A Null or non-numeric price becomes 0.
        a.costo = numero(r.prezzo).value_or(0);
        a.barCode = r.ean.isNull() ? QString() : r.ean.toString();
        a.quantita = 1000;
        a.unitaMisura = QStringLiteral("Pz");
        a.fornitore = QStringLiteral("***");
        // A Null or non-numeric department is "no department".
        QString genere = QStringLiteral("Reparto41");
        // Example: a department value of 3 that Vb::clng accepts, where nomi maps 3 to "Frutta",
        // gives "Frutta". An id with no entry in nomi keeps "Reparto41".
        if (const auto id = numero(r.reparto))
            if (const auto cod = Vb::clng(*id))
                genere = nomi.value(*cod, genere);
        // The article's department name is cut to 16 characters, the same cut applied to the
        // department names above.
        a.genere = genere.left(16);
        a.modificato = soloModificati;
        if (!(e = articoli.inserisci(a)))
            return e;
        // `codice` has already been incremented, so codice - 51 is the number of rows inserted so
        // far. After the 256th row it is 256.
        if ((codice - kPrimoCodice) % kRigheTraEventi == 0) {
            progresso.setValue(int(codice - kPrimoCodice));
            LasciaScorrereEventi(InputUtente::Trattenuto);
        }
    }
    // The progress bar is set to full only after the commit has succeeded.
    if (!t.commit())
        return dbFallito(QStringLiteral("commit"));
    progresso.setValue(int(righe.size()));
    return Esito::riuscito();
}

} // namespace

int TabellaEsterna::colonna(const QString& n) const
{
    // A linear scan that returns the first name matching without regard to case.
    for (int i = 0; i < colonne.size(); ++i)
        if (colonne.at(i).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Esito CollegaTabelle(SorgenteEsterna& sorgente)
{
    // Both snapshots share one transaction. If MAGAZZINO fails, the new Reparti snapshot is not
    // committed either.
    Db::Transaction t;
    if (!t.ok())
        return dbFallito(QStringLiteral("transaction"));
    Esito e = copiaIstantanea(sorgente, QStringLiteral("Reparti"), QStringLiteral("RepartiEsterno"), kColonneReparti);
    if (e)
        e = copiaIstantanea(sorgente, QStringLiteral("MAGAZZINO"), QStringLiteral("MAGAZZINOEsterno"),
                            kColonneMagazzino);
    if (e && !t.commit())
        e = dbFallito(QStringLiteral("commit"));
    return e;
}

Esito GestisciTabelleCollegate(const ApriSorgente& apri, bool& collegate)
{
    // Reset first, so every early return reports the tables as not linked.
    collegate = false;
    if (!app().tabCollegate)
        return Esito::riuscito();
    const Config::DatabaseEsterno esterno = Config::DatabaseEsterno::leggi();
    // A missing configuration or file is a success with `collegate` left false.
    if (!esterno.configurato() || !QFileInfo(esterno.quale).isFile())
        return Esito::riuscito();
    Esito e;
    // On failure apri returns null and sets `e`, so that failure is what gets returned.
    std::unique_ptr<SorgenteEsterna> sorgente = apri(esterno.quale, e);
    if (sorgente)
        e = CollegaTabelle(*sorgente);
    collegate = e.ok;
    return e;
}

Esito GestisciTabelleCollegate(ProgressSink&, bool& collegate)
{
    // Binds the Access reader. The progress sink is not used on this path.
    return GestisciTabelleCollegate(
        [](const QString& percorso, Esito& e) -> std::unique_ptr<SorgenteEsterna> {
            return SorgenteMdb::apri(percorso, e);
        },
        collegate);
}

Esito ImportaDaDatabaseEsterno(ProgressSink& progresso)
{
    // The guard object lives for exactly as long as copia runs.
    Cedi::ImportazioneInCorso inCorso;
    return copia(progresso);
}
