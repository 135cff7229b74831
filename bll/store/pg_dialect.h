// The service's SQL as a PostgreSQL server takes it. Operations and
// migrations write one dialect; what the server spells differently is turned
// here, once per statement text:
//   ?N and ?           -> $N
//   INSERT OR IGNORE   -> INSERT ... ON CONFLICT DO NOTHING
//   IFNULL(a, b)       -> COALESCE(a, b)
//   x GLOB 'p*'        -> x ~ '^p.*$'
//   a IS b, a IS NOT b -> a IS [NOT] DISTINCT FROM b (values, not NULL)
//   AND +a.Col         -> AND a.Col (the file engine's hint, no index)
//   t INDEXED BY ix    -> t (the file engine's choice of an index)
//   FROM (SELECT ...)  -> FROM (SELECT ...) AS subN when it has no name
//   CREATE TABLE       -> with a last column rowid BIGSERIAL, numbering rows
//                         in the order they were added as SQLite's rowid
//                         does; results hide it unless the SQL names it
//   declared types     -> the server's storage types, the declared ones kept
//                         aside so that recordsets get the same fields
// Pure text work: no connection needed, so it is tested on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelta::bll::pg {

// A column declared by CREATE TABLE or ALTER TABLE ... ADD COLUMN.
struct DeclaredColumn {
    std::string table;
    std::string column;
    std::string declared;  // as written: "GUID", "DECIMAL(18,4)", ...
};

struct Rewritten {
    std::string sql;
    int parameters = 0;  // the highest $N
    std::vector<DeclaredColumn> declared;
    // ALTER TABLE a RENAME TO b / DROP TABLE a: the kept types follow.
    std::string renamedFrom, renamedTo, dropped;
};

// The storage type of a declared column type ("GUID" -> "VARCHAR(38)").
std::string storageType(std::string_view declared);

// Splits SQL text into statements at top-level semicolons (quotes, comments
// and BEGIN ... END bodies of triggers kept whole). Empty ones are dropped.
std::vector<std::string> splitStatements(std::string_view sql);

// A PRAGMA: a setting of the file engine, meaningless to a server.
bool isEngineSetting(std::string_view statement);

// SAVEPOINT, RELEASE or ROLLBACK TO: a savepoint of the operation's own.
bool isSavepointCommand(std::string_view statement);

// Rewrites one statement.
Rewritten rewrite(std::string_view statement);

// A rewritten statement with its parameters' tests for NULL ("$1 IS NULL",
// "$1 IS NOT NULL") taken for TRUE, so that preparing it tells the types
// the parameters' other uses give them. Not for running.
std::string withoutNullTests(std::string_view rewritten);

// A rewritten statement with each condition "column IS NOT DISTINCT FROM
// $n" of its WHERE, ON or HAVING spelled for the value bound: "column IS
// NULL" when $n is bound NULL (nulls[n - 1]), else "column = $n". Both let
// the server use an index on the column, which the comparison with nulls
// equal does not; a condition that joins only by AND and OR filters alike.
std::string withKnownNulls(std::string_view rewritten, const std::vector<bool>& nulls);

// Which of the parameters $1..$count a rewritten statement uses: the file
// engine lets a statement leave one out, the server cannot type it.
std::vector<bool> parametersUsed(std::string_view rewritten, int count);

// Every identifier of the text as spelled (outside quotes and comments), so
// that a result column the server reports folded to lower case ("cnt") gets
// its spelling back ("Cnt").
std::vector<std::string> identifiers(std::string_view sql);

}  // namespace pelta::bll::pg
