/*
 * Keeps one SQLite connection per thread and wraps prepared statements and write transactions
 * around it. open() stores the path, opens the calling thread's connection and brings the tables
 * up to date; later, connection() opens one for a further thread when that thread first asks.
 * Statement and Transaction fetch the connection themselves, so callers do not pass a handle, and
 * they must stay on the thread that made them. Failures become DatabaseError, except during
 * rollback and clean-up.
 */
#include "database.h"

#include <sqlite3.h>


namespace Database {
namespace {

// Written by open() and read without a lock by openConnection() on other threads, so it must be
// set before they start.
std::string databasePath;

// IF NOT EXISTS makes this harmless to run at each start, but it also leaves an existing table as
// it is: a column added here needs an ALTER TABLE in open() too.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS categories(
  type INTEGER PRIMARY KEY,
  type_name TEXT NOT NULL,
  group_key TEXT NOT NULL,
  position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS models(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  studio TEXT NOT NULL,
  head_image_url TEXT NOT NULL,
  position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS albums(
  image_id INTEGER PRIMARY KEY,
  type INTEGER NOT NULL REFERENCES categories(type),
  model_id INTEGER REFERENCES models(id),
  title TEXT NOT NULL,
  image_count INTEGER NOT NULL,
  published TEXT NOT NULL,
  listed INTEGER NOT NULL DEFAULT 1,
  restricted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS albums_by_type ON albums(type, image_id);
CREATE INDEX IF NOT EXISTS albums_by_model ON albums(model_id, image_id);
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account TEXT NOT NULL UNIQUE,
  email TEXT UNIQUE COLLATE NOCASE,
  nick_name TEXT NOT NULL,
  sex INTEGER NOT NULL DEFAULT 0,
  password_salt BLOB NOT NULL,
  password_hash BLOB NOT NULL,
  password_iterations INTEGER NOT NULL,
  register_time TEXT NOT NULL,
  udid TEXT NOT NULL DEFAULT '',
  platform TEXT NOT NULL DEFAULT '',
  app_version TEXT NOT NULL DEFAULT '',
  session_address TEXT NOT NULL DEFAULT '',
  session_until INTEGER NOT NULL DEFAULT 0,
  session_started INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS login_secrets(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  secret_hash TEXT NOT NULL,
  one_time INTEGER NOT NULL,
  expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS login_secrets_by_user ON login_secrets(user_id);
CREATE TABLE IF NOT EXISTS favourites(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  item_id TEXT NOT NULL,
  collect TEXT NOT NULL,
  UNIQUE(user_id, kind, item_id));
CREATE TABLE IF NOT EXISTS notes(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account TEXT NOT NULL,
  name TEXT NOT NULL,
  text TEXT NOT NULL,
  created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS replies(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  note_id INTEGER NOT NULL REFERENCES notes(id),
  account TEXT NOT NULL,
  name TEXT NOT NULL,
  text TEXT NOT NULL,
  created TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS replies_by_note ON replies(note_id, id);
)sql";

// Runs one or more statements separated by semicolons and discards any rows.
void execute(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the buffer is freed, because the exception needs the text afterwards.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("SQLite: " + message);
    }
}

// Closes the connection when its thread ends, through the destructor of the thread_local in
// connection().
struct ThreadConnection {
    sqlite3 *db = nullptr;
    ~ThreadConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

sqlite3 *openConnection()
{
    sqlite3 *db = nullptr;
    // NOMUTEX drops SQLite's own locking of the connection, which relies on one thread using each
    // handle.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(databasePath.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle; it carries the message and has to be
        // closed.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw DatabaseError("cannot open database: " + message);
    }
    sqlite3_busy_timeout(db, 15000);
    // Foreign key checks are a setting of the connection, not of the file, so each new connection
    // turns them on.
    execute(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    return db;
}

} // namespace

void open(const std::string &path)
{
    // Must come before connection(), which reads the path when it opens the file.
    databasePath = path;
    sqlite3 *db = connection();
    // WAL mode is recorded in the database file, so later connections get it without asking.
    execute(db, "PRAGMA journal_mode=WAL;");
    execute(db, kSchema);
    // Data folders from before sessions had a start: their sessions count as ended.
    sqlite3_stmt *columns = nullptr;
    // A new database has the column from kSchema already; only an older users table lacks it and
    // gets the ALTER TABLE below.
    bool hasStart = false;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(users)", -1, &columns, nullptr) == SQLITE_OK) {
        while (sqlite3_step(columns) == SQLITE_ROW)
            if (std::string(reinterpret_cast<const char *>(sqlite3_column_text(columns, 1))) == "session_started")
                hasStart = true;
    }
    // Finalised first, so that no statement is still reading the schema when the table is altered.
    sqlite3_finalize(columns);
    if (!hasStart)
        execute(db, "ALTER TABLE users ADD COLUMN session_started INTEGER NOT NULL DEFAULT 0;");
    // Codes live in memory now (LoginGuard).
    execute(db, "DROP TABLE IF EXISTS auth_codes;");
}

// When opening throws, the handle stays null and the thread's next call tries again.
sqlite3 *connection()
{
    thread_local ThreadConnection local;
    if (!local.db)
        local.db = openConnection();
    return local.db;
}

} // namespace Database

namespace {

// Call it straight after the failing call: another SQLite call on this connection may replace the
// message.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw DatabaseError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db));
}

} // namespace

Statement::Statement(const char *sql)
    : m_db(Database::connection())
{
    // Only the first statement in sql is compiled. If this throws, no destructor runs, but a
    // failed prepare leaves no statement to free.
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(m_db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// Parameter indexes start at 1. A statement that has been stepped needs reset() before it can be
// bound again.
Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone on return. A null QString
    // is stored as empty text; SQL NULL needs bindNull().
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT)
        != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    if (sqlite3_bind_blob(m_stmt, index, blob.constData(), static_cast<int>(blob.size()),
                          SQLITE_TRANSIENT)
        != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

// Waiting longer than the busy time-out for a lock ends up here too, as an exception.
bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void Statement::run()
{
    while (next()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() keeps the old bindings; clearing them turns a parameter that is not bound
    // again into NULL.
    sqlite3_clear_bindings(m_stmt);
}

// Columns count from 0, and NULL reads as 0; use isNull() to tell them apart.
std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    // Fetched before the size, because this call may convert the value to UTF-8 and so change its
    // length.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray Statement::blob(int column) const
{
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both give an empty
    // array.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(data, size) : QByteArray();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// SQLite does not nest BEGIN: a second Transaction on the same thread throws while the first is
// open.
Transaction::Transaction()
{
    Statement("BEGIN IMMEDIATE").run();
}

Transaction::~Transaction()
{
    // Calls SQLite directly and ignores the result, because an exception leaving a destructor
    // would end the program.
    if (!m_done)
        sqlite3_exec(Database::connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    Statement("COMMIT").run();
    // Set only after COMMIT succeeded, so a commit that throws is still rolled back by the
    // destructor.
    m_done = true;
}

std::int64_t lastInsertId()
{
    return sqlite3_last_insert_rowid(Database::connection());
}

// Counts INSERT, UPDATE and DELETE; a SELECT in between leaves the number unchanged.
int changedRows()
{
    return sqlite3_changes(Database::connection());
}
