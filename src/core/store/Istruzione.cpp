/*
 * Wraps one SQLite statement prepared straight on the handle behind the shop's Qt connection, and
 * keeps every prepared instance in a static set so that liberaTutte can finalize them all before
 * the connection closes. prepara compiles a statement and registers it. The lega overloads bind
 * values: each first resets a statement that is still stepping, and only the first failed bind is
 * kept, which the next passo reports instead of stepping. passo resets after Fine or Errore and
 * turns SQLite's failures into QSqlError in the driver's words. The column readers work only on
 * the row the last passo returned as Riga, and a move carries the registration to the new object.
 */
#include "core/store/Istruzione.h"

#include "core/Database.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <algorithm>
#include <sqlite3.h>
#include <unordered_set>
#include <utility>

namespace Db {

namespace {

// The shop connection's own handle; nullptr when no database is open.
sqlite3* connessione()
{
    if (!isOpen())
        return nullptr;
    // The driver hands its handle over as a QVariant, which is read only when its type name is
    // exactly "sqlite3*"; any other driver gives nullptr instead of a cast of the wrong type.
    const QVariant h = dbNegozio().driver()->handle();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.constData())
                                                                 : nullptr;
}

// A failure in the words and with the code Qt's SQLite driver gives it.
QSqlError erroreDi(sqlite3* db, const char* cosa, QSqlError::ErrorType tipo, int codice)
{
    // The message is the connection's latest error, read as UTF-16; with no handle the driver text
    // stays empty.
    const QString testo = db ? QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))) : QString();
    // The context "QSQLiteResult" makes the translated text the one Qt's driver would use, and the
    // code is written as its decimal number.
    return QSqlError(QCoreApplication::translate("QSQLiteResult", cosa), testo, tipo, QString::number(codice));
}

// The statements prepared and not yet finalized. The shop connection is used from the window
// thread only, and so are they.
std::unordered_set<Istruzione*>& vive()
{
    static std::unordered_set<Istruzione*> s;
    return s;
}

} // namespace

void Istruzione::liberaTutte()
{
    // The set is swapped out before the loop because libera erases each statement from vive(), and
    // erasing from the set being walked would break the loop; on the emptied set that erase does
    // nothing.
    const std::unordered_set<Istruzione*> tutte = std::exchange(vive(), {});
    for (Istruzione* i : tutte)
        i->libera();
}

Istruzione::~Istruzione()
{
    libera();
}

// The source gives up its handle, so its destructor finalizes nothing, and the registration moves
// to this address; otherwise liberaTutte would reach the moved-from object and miss this one.
Istruzione::Istruzione(Istruzione&& altra) noexcept
    : m_s(std::exchange(altra.m_s, nullptr)), m_inCorso(altra.m_inCorso), m_erroreLegame(altra.m_erroreLegame),
      m_testi(std::move(altra.m_testi)), m_errore(std::move(altra.m_errore))
{
    if (m_s) {
        vive().erase(&altra);
        vive().insert(this);
    }
}

Istruzione& Istruzione::operator=(Istruzione&& altra) noexcept
{
    if (this != &altra) {
        // This object's own statement is finalized and unregistered first, so its handle is never
        // lost when it is overwritten.
        libera();
        m_s = std::exchange(altra.m_s, nullptr);
        m_inCorso = altra.m_inCorso;
        m_erroreLegame = altra.m_erroreLegame;
        m_testi = std::move(altra.m_testi);
        m_errore = std::move(altra.m_errore);
        if (m_s) {
            vive().erase(&altra);
            vive().insert(this);
        }
    }
    return *this;
}

void Istruzione::libera()
{
    if (m_s) {
        sqlite3_finalize(m_s);
        vive().erase(this);
    }
    m_s = nullptr;
    m_inCorso = false;
    m_erroreLegame = 0;
    m_testi.clear();
}

bool Istruzione::prepara(const QString& sql)
{
    libera();
    m_errore = QSqlError();
    sqlite3* db = connessione();
    if (!db) {
        m_errore = QSqlError(QStringLiteral("Driver not loaded"), QStringLiteral("Driver not loaded"),
                             QSqlError::ConnectionError);
        return false;
    }
    const QByteArray testo = sql.toUtf8();
    // The text goes in with its byte length, and since the tail pointer is nullptr only the first
    // statement in `sql` is compiled and the rest is ignored.
    const int rc = sqlite3_prepare_v2(db, testo.constData(), int(testo.size()), &m_s, nullptr);
    if (rc != SQLITE_OK) {
        m_errore = erroreDi(db, "Unable to execute statement", QSqlError::StatementError, rc);
        // Finalizing a null statement does nothing, so this holds whatever SQLite left in m_s.
        sqlite3_finalize(m_s);
        m_s = nullptr;
        return false;
    }
    // There is one buffer per placeholder, indexed from 0: "VALUES (?, ?, ?)" gives three slots,
    // and positions 0 to 2 are bound as SQLite's parameters 1 to 3.
    m_testi.resize(size_t(sqlite3_bind_parameter_count(m_s)));
    vive().insert(this);
    return true;
}

void Istruzione::lasciaInCorso()
{
    if (m_inCorso) {
        // The reset keeps the values already bound, so a single lega after a read leaves the
        // others in place.
        sqlite3_reset(m_s);
        m_inCorso = false;
    }
}

void Istruzione::legato(int rc)
{
    if (rc != SQLITE_OK && m_erroreLegame == 0) {
        m_erroreLegame = rc;
        // No text of an earlier row may stay bound to a buffer already given back.
        sqlite3_clear_bindings(m_s);
    }
}

void Istruzione::lega(int posizione, qint64 valore)
{
    if (!m_s)
        return;
    lasciaInCorso();
    // The +1 is needed because SQLite numbers its parameters from 1.
    legato(sqlite3_bind_int64(m_s, posizione + 1, valore));
}

void Istruzione::lega(int posizione, double valore)
{
    if (!m_s)
        return;
    lasciaInCorso();
    legato(sqlite3_bind_double(m_s, posizione + 1, valore));
}

void Istruzione::lega(int posizione, const QString& valore)
{
    if (!m_s)
        return;
    if (valore.isNull()) {
        legaNullo(posizione);
        return;
    }
    lasciaInCorso();
    // Texts need their slot in m_testi, so the range is checked here; the numeric binds leave that
    // check to SQLite, which returns SQLITE_RANGE itself.
    if (posizione < 0 || size_t(posizione) >= m_testi.size()) {
        legato(SQLITE_RANGE);
        return;
    }
    // The UTF-8 stays here until the place is bound again: SQLite reads it without a copy.
    QByteArray& b = m_testi[size_t(posizione)];
    b = valore.toUtf8();
    legato(sqlite3_bind_text(m_s, posizione + 1, b.constData(), int(b.size()), SQLITE_STATIC));
}

void Istruzione::lega(int posizione, const std::optional<double>& valore)
{
    if (valore)
        lega(posizione, *valore);
    else
        legaNullo(posizione);
}

void Istruzione::legaNullo(int posizione)
{
    if (!m_s)
        return;
    lasciaInCorso();
    legato(sqlite3_bind_null(m_s, posizione + 1));
}

Istruzione::Passo Istruzione::passo()
{
    if (!m_s) {
        if (!m_errore.isValid())
            m_errore = QSqlError(QStringLiteral("Driver not loaded"), QStringLiteral("Driver not loaded"),
                                 QSqlError::ConnectionError);
        return Passo::Errore;
    }
    sqlite3* db = sqlite3_db_handle(m_s);
    // A pending bind failure is reported in place of the step, with SQLite's own description of
    // the code, and it is cleared so that the next passo steps normally.
    if (m_erroreLegame != 0) {
        const int rc = std::exchange(m_erroreLegame, 0);
        m_errore = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to bind parameters"),
                             QString::fromUtf8(sqlite3_errstr(rc)), QSqlError::StatementError, QString::number(rc));
        lasciaInCorso();
        return Passo::Errore;
    }
    // The flag is set before the step so that a Riga leaves it true and the next lega or azzera
    // resets the statement first.
    m_inCorso = true;
    int rc = sqlite3_step(m_s);
    if (rc == SQLITE_ROW)
        return Passo::Riga;
    m_inCorso = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_s);
        return Passo::Fine;
    }
    // As the driver does: the generic codes get their precise one from the reset.
    const int primario = rc & 0xFF;
    if (primario == SQLITE_CONSTRAINT || primario == SQLITE_ERROR)
        rc = sqlite3_reset(m_s);
    else
        sqlite3_reset(m_s);
    // The message is read after the reset, from the connection the statement belongs to.
    m_errore = erroreDi(db, "Unable to fetch row", QSqlError::ConnectionError, rc);
    return Passo::Errore;
}

bool Istruzione::esegui()
{
    // Any rows are stepped over and dropped, so a statement that returns rows also ends at Fine;
    // passo has already reset it on Fine or Errore.
    Passo p = passo();
    while (p == Passo::Riga)
        p = passo();
    return p == Passo::Fine;
}

void Istruzione::azzera()
{
    if (m_s)
        lasciaInCorso();
}

int Istruzione::cambiate() const
{
    // This is the connection's count for its latest write, so a write by another statement on the
    // same connection after this one changes the answer.
    return m_s ? sqlite3_changes(sqlite3_db_handle(m_s)) : 0;
}

bool Istruzione::nullo(int colonna) const
{
    return sqlite3_column_type(m_s, colonna) == SQLITE_NULL;
}

qint64 Istruzione::intero(int colonna) const
{
    return sqlite3_column_int64(m_s, colonna);
}

double Istruzione::reale(int colonna) const
{
    return sqlite3_column_double(m_s, colonna);
}

QString Istruzione::testo(int colonna) const
{
    switch (sqlite3_column_type(m_s, colonna)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT: {
        // Plain ASCII, the usual text, straight from SQLite's own UTF-8, without its conversion to
        // UTF-16; any other as the driver reads it, through that conversion. An empty text stays
        // empty, not null, as the driver builds it.
        const unsigned char* u = sqlite3_column_text(m_s, colonna);
        const int n = sqlite3_column_bytes(m_s, colonna);
        // "abc" has every byte below 0x80 and is copied byte for byte as Latin-1; "città" has a
        // byte at or above it and goes through text16. bytes16 is asked after text16 so that the
        // length is that of the converted text.
        if (u && std::all_of(u, u + n, [](unsigned char c) { return c < 0x80; }))
            return QString::fromLatin1(reinterpret_cast<const char*>(u), n);
        const auto* t = static_cast<const QChar*>(sqlite3_column_text16(m_s, colonna));
        return QString(t, sqlite3_column_bytes16(m_s, colonna) / qsizetype(sizeof(QChar)));
    }
    default:
        // Integers, reals and blobs go through valore, so a number reads as QVariant::toString
        // writes it.
        return valore(colonna).toString();
    }
}

QVariant Istruzione::valore(int colonna) const
{
    switch (sqlite3_column_type(m_s, colonna)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_s, colonna)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_s, colonna));
    case SQLITE_NULL:
        // A null variant of type QString: isNull() holds and toString() gives a null QString.
        return QVariant(QMetaType(QMetaType::QString));
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(m_s, colonna));
        return QVariant(QByteArray(b, sqlite3_column_bytes(m_s, colonna)));
    }
    default:
        // Only SQLITE_TEXT gets here, and testo sends only non-text types back to valore, so the
        // two functions cannot loop.
        return QVariant(testo(colonna));
    }
}

} // namespace Db
