#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SQLite database in the data folder. Each thread gets its own connection, opened
// on first use; WAL mode lets readers run beside the one writer, and a busy time-out
// makes concurrent writers wait for each other instead of failing.
namespace Database {

// Opens (creating when needed) the database file and its tables. Call once, before
// any other thread uses the database.
void open(const std::string &path);

// This thread's connection.
sqlite3 *connection();

} // namespace Database

// One prepared statement. Every value reaches SQL through bind(), never through the
// statement text.
class Statement {
public:
    explicit Statement(const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const QByteArray &blob);
    Statement &bindNull(int index);

    template<typename... Values>
    Statement &bindAll(const Values &...values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row; false when there is none.
    bool next();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    std::int64_t int64(int column) const;
    int integer(int column) const { return static_cast<int>(int64(column)); }
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// A write transaction taken at once (BEGIN IMMEDIATE), so that read-then-write
// sequences of concurrent requests cannot interleave. Rolled back unless committed.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    bool m_done = false;
};

// Rowid of the last insertion on this thread's connection.
std::int64_t lastInsertId();
// Rows changed by the last statement on this thread's connection.
int changedRows();
