/*
 * Translates SQL written for a file database into the server's dialect, and inspects the
 * translated text. Most functions first cut text into tokens whose texts, joined, give the input
 * back. They then look at neighbours through the indexes of the tokens that are not whitespace or
 * comments, and collect Edits that apply splices into the original text. A script is cut into
 * statements, and each one is translated by rewrite, which also reports declared column types and
 * renamed or dropped tables. The functions after rewrite take that rewritten text, where a
 * parameter reads as a "$" token directly followed by a number.
 */
#include "bll/store/pg_dialect.h"

#include <algorithm>
#include <cctype>

namespace pelta::bll::pg {

namespace {

// Word covers identifiers, keywords and bare words; Quoted is a double-quoted, backquoted or
// bracketed name; String is a single-quoted literal or a $tag$ body; Param is ? with optional
// digits; Punct is one character.
enum class Tok { Word, Quoted, String, Number, Param, Punct, Space };

struct Token {
    Tok kind;
    // A view into the tokenized text, which must outlive the token.
    std::string_view text;
};

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one Word.
bool wordChar(char c) noexcept {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Splits text into tokens; whitespace and comments are Space tokens, so the
// tokens joined give the text back.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    // Each branch advances i past its token before calling push, which takes everything from from
    // to i; an unterminated quote, block comment or dollar body runs to the end of the text.
    auto push = [&](Tok k, size_t from) { out.push_back({k, s.substr(from, i - from)}); };
    while (i < s.size()) {
        size_t from = i;
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            push(Tok::Space, from);
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            // The newline itself is left for the next Space token.
            while (i < s.size() && s[i] != '\n')
                ++i;
            push(Tok::Space, from);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
            push(Tok::Space, from);
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            ++i;
            while (i < s.size()) {
                if (s[i] == close) {
                    // A doubled closing character inside quotes, as in 'it''s', is part of the
                    // text and does not end it; brackets have no such escape.
                    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // Single quotes give a literal; the other three delimiters give a name.
            push(c == '\'' ? Tok::String : Tok::Quoted, from);
        } else if (c == '$' && i + 1 < s.size() &&
                   (s[i + 1] == '$' || std::isalpha(static_cast<unsigned char>(s[i + 1])))) {
            // $tag$ ... $tag$ (a function body)
            size_t close = s.find('$', i + 1);
            // With no second '$', the dollar is a lone Punct and scanning resumes at the next
            // character.
            if (close == std::string_view::npos) {
                ++i;
                push(Tok::Punct, from);
                continue;
            }
            // The tag includes both dollars, as in $$ or $body$, and the body ends after the next
            // occurrence of the same tag.
            std::string_view tag = s.substr(i, close - i + 1);
            size_t end = s.find(tag, close + 1);
            i = end == std::string_view::npos ? s.size() : end + tag.size();
            push(Tok::String, from);
        } else if (c == '?') {
            ++i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
            push(Tok::Param, from);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number runs on through letters and dots, so 1.5 and 0x1F are single tokens, while
            // 1e-5 splits at the minus.
            while (i < s.size() && (wordChar(s[i]) || s[i] == '.'))
                ++i;
            push(Tok::Number, from);
        } else if (wordChar(c)) {
            while (i < s.size() && wordChar(s[i]))
                ++i;
            push(Tok::Word, from);
        } else {
            // Anything else is a one-character Punct, including a '$' before a digit, which is how
            // $2 in rewritten text becomes "$" and a Number.
            ++i;
            push(Tok::Punct, from);
        }
    }
    return out;
}

// Case-insensitive match of a Word against a keyword given in upper case; quoted names never
// match.
bool is(const Token& t, std::string_view word) noexcept {
    if (t.kind != Tok::Word || t.text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != word[i]) return false;
    return true;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Strips the first and last character when the name starts with a quote or bracket; anything else
// is returned as written.
std::string unquoted(std::string_view name) {
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '`' || name.front() == '['))
        return std::string(name.substr(1, name.size() - 2));
    return std::string(name);
}

// Indexes of the tokens that are not Space.
std::vector<size_t> solid(const std::vector<Token>& toks) {
    // Passes find neighbours through these indexes, skipping whitespace and comments, while Edits
    // still use indexes into the full token list.
    std::vector<size_t> idx;
    for (size_t i = 0; i < toks.size(); ++i)
        if (toks[i].kind != Tok::Space) idx.push_back(i);
    return idx;
}

// from == to inserts text before token from; from equal to the token count appends at the end.
struct Edit {
    size_t from, to;  // token range replaced [from, to)
    std::string text;
};

std::string apply(const std::vector<Token>& toks, std::vector<Edit> edits) {
    // The stable sort keeps insertions at the same position in the order they were pushed.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.from < b.from; });
    std::string out;
    size_t e = 0;
    for (size_t i = 0; i < toks.size();) {
        // Edits are kept from overlapping: writing one moves i to its end, so the next can only
        // start at or after it.
        if (e < edits.size() && edits[e].from == i) {
            out += edits[e].text;
            i = edits[e].to;
            ++e;
            continue;
        }
        out += toks[i].text;
        ++i;
    }
    for (; e < edits.size(); ++e)
        out += edits[e].text;  // added after the last token
    return out;
}

// The column definitions of CREATE TABLE: the type after each column name
// is replaced by its storage type, and the declared one is noted.
void rewriteColumnType(const std::vector<Token>& toks, const std::vector<size_t>& sol, size_t k,
                       const std::string& table, std::vector<Edit>& edits,
                       std::vector<DeclaredColumn>& declared) {
    // sol[k] is the column name, sol[k + 1] the type word.
    if (k + 1 >= sol.size() || toks[sol[k + 1]].kind != Tok::Word) return;
    // Only one type word is taken; with a parenthesised argument list the range extends to its
    // matching ')', and an unbalanced list leaves just the word.
    size_t typeFrom = sol[k + 1];
    size_t typeTo = typeFrom + 1;
    std::string decl(toks[typeFrom].text);
    size_t j = k + 2;
    if (j < sol.size() && toks[sol[j]].text == "(") {
        size_t depth = 0;
        for (; j < sol.size(); ++j) {
            std::string_view t = toks[sol[j]].text;
            if (t == "(") ++depth;
            if (t == ")" && --depth == 0) break;
        }
        if (j < sol.size()) {
            decl.clear();
            // Spaces and comments inside the argument list are dropped from the noted type, so
            // VARCHAR ( 20 ) is noted as VARCHAR(20).
            for (size_t i = typeFrom; i <= sol[j]; ++i)
                if (toks[i].kind != Tok::Space) decl += toks[i].text;
            typeTo = sol[j] + 1;
        }
    }
    // Example: price DECIMAL(10, 2) notes price with DECIMAL(10,2) and writes BIGINT in place of
    // the whole type.
    declared.push_back({table, unquoted(toks[sol[k]].text), decl});
    edits.push_back({typeFrom, typeTo, storageType(decl)});
}

// A GLOB pattern as a regular expression matching the whole text.
std::string globRegex(std::string_view literal) {
    // literal is the String token with its quotes; the result is again a quoted literal, anchored
    // with ^ and $. Example: 'a*.txt' becomes '^a.*\.txt$'.
    std::string_view body = literal.substr(1, literal.size() - 2);
    std::string re = "'^";
    bool inSet = false;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        // Inside [...] characters are copied unchanged until the closing bracket, so sets and
        // ranges keep their meaning.
        if (inSet) {
            re += c;
            if (c == ']') inSet = false;
            if (c == '\'') re += '\'';  // a doubled quote stays doubled
            if (c == '\'') ++i;
            continue;
        }
        if (c == '*')
            re += ".*";
        else if (c == '?')
            re += '.';
        else if (c == '[') {
            re += c;
            inSet = true;
        } else if (c == '\'') {
            // A quote inside the literal is always doubled, so both quotes are written and the
            // second is skipped.
            re += "''";
            ++i;
        } else if (std::string_view(".^$+(){}|\\").find(c) != std::string_view::npos) {
            // Characters that are special in a regular expression but plain in a glob are escaped.
            re += '\\';
            re += c;
        } else {
            re += c;
        }
    }
    return re + "$'";
}

// Every REFERENCES clause may be deferred to the end of a transaction, as a
// write that names rows written after it needs.
void deferrableReferences(const std::vector<Token>& toks, const std::vector<size_t>& sol,
                          std::vector<Edit>& edits) {
    // Example: REFERENCES p(id) ON DELETE SET NULL gets DEFERRABLE after NULL. Each ON is followed
    // by DELETE or UPDATE and then an action of one word, or of two words after SET or NO.
    for (size_t k = 0; k < sol.size(); ++k) {
        if (!is(toks[sol[k]], "REFERENCES")) continue;
        size_t last = k + 1;  // the table
        // An optional column list after the table moves last to its ')'.
        if (last + 1 < sol.size() && toks[sol[last + 1]].text == "(") {
            size_t j = last + 1;
            while (j < sol.size() && toks[sol[j]].text != ")")
                ++j;
            last = j;
        }
        while (last + 2 < sol.size() && is(toks[sol[last + 1]], "ON")) {
            size_t a = last + 3;  // the action's first word
            if (a < sol.size() && (is(toks[sol[a]], "SET") || is(toks[sol[a]], "NO"))) ++a;
            last = a;
        }
        // A clause cut off before its action word ends the scan.
        if (last >= sol.size()) return;
        // Inserted right after the clause's last token, before any whitespace.
        edits.push_back({sol[last] + 1, sol[last] + 1, " DEFERRABLE"});
        k = last;
    }
}

}  // namespace

// The part before any '(' decides the type, whatever its case: guid, Decimal(10,2) and INT map to
// VARCHAR(38), BIGINT and INTEGER. A name not listed comes back exactly as declared, arguments and
// case included.
std::string storageType(std::string_view declared) {
    std::string u = upper(declared);
    std::string name = u.substr(0, u.find('('));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name == "GUID") return "VARCHAR(38)";
    if (name == "BOOLEAN") return "SMALLINT";
    if (name == "DATE" || name == "DATETIME" || name == "DOUBLE" || name == "REAL")
        return "DOUBLE PRECISION";
    if (name == "DECIMAL") return "BIGINT";
    if (name == "LONGTEXT") return "TEXT";
    if (name == "BLOB") return "BYTEA";
    if (name == "INT") return "INTEGER";
    return std::string(declared);
}

// Splits at top-level ';' tokens; a ';' inside a string, quoted name or comment belongs to that
// token and never splits. The ';' itself is dropped, and a piece holding only whitespace or
// comments is not returned.
std::vector<std::string> splitStatements(std::string_view sql) {
    std::vector<Token> toks = tokenize(sql);
    std::vector<std::string> out;
    std::string cur;
    bool solidSeen = false;
    int blockDepth = 0;  // BEGIN ... END of a trigger body
    bool inTrigger = false;
    for (const Token& t : toks) {
        // BEGIN and END count only after TRIGGER, so BEGIN TRANSACTION; still ends at its ';',
        // while the statements of a trigger body stay with their CREATE TRIGGER.
        if (is(t, "TRIGGER")) inTrigger = true;
        if (inTrigger && is(t, "BEGIN")) ++blockDepth;
        if (inTrigger && is(t, "END") && blockDepth > 0) --blockDepth;
        if (t.kind == Tok::Punct && t.text == ";" && blockDepth == 0) {
            if (solidSeen) out.push_back(cur);
            cur.clear();
            solidSeen = false;
            inTrigger = false;
            continue;
        }
        if (t.kind != Tok::Space) solidSeen = true;
        cur += t.text;
    }
    if (solidSeen) out.push_back(cur);
    return out;
}

bool isEngineSetting(std::string_view statement) {
    for (const Token& t : tokenize(statement))
        if (t.kind != Tok::Space) return is(t, "PRAGMA");
    return false;
}

bool isSavepointCommand(std::string_view statement) {
    std::vector<Token> toks = tokenize(statement);
    std::vector<size_t> sol = solid(toks);
    if (sol.empty()) return false;
    const Token& first = toks[sol[0]];
    // ROLLBACK alone ends a transaction and is not counted; ROLLBACK TO returns to a savepoint.
    return is(first, "SAVEPOINT") || is(first, "RELEASE") ||
           (is(first, "ROLLBACK") && sol.size() > 1 && is(toks[sol[1]], "TO"));
}

// All passes read the original tokens and only push edits, so none sees another's output; apply
// writes them all at once at the end.
Rewritten rewrite(std::string_view statement) {
    Rewritten r;
    std::vector<Token> toks = tokenize(statement);
    std::vector<size_t> sol = solid(toks);
    std::vector<Edit> edits;

    // Parameters: ?N keeps its number, a bare ? takes the next one.
    int next = 0;
    // Example: ?, ?3, ? become $1, $3, $4. A bare ? continues after the highest number seen so
    // far, and parameters ends as 4.
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::Param) continue;
        int n = toks[i].text.size() > 1 ? std::stoi(std::string(toks[i].text.substr(1))) : ++next;
        next = std::max(next, n);
        r.parameters = std::max(r.parameters, n);
        edits.push_back({i, i + 1, "$" + std::to_string(n)});
    }

    // Bounds-checked keyword test at solid position k.
    auto word = [&](size_t k, std::string_view w) { return k < sol.size() && is(toks[sol[k]], w); };

    // IFNULL(a, b) is COALESCE(a, b).
    for (size_t k = 0; k + 1 < sol.size(); ++k)
        if (is(toks[sol[k]], "IFNULL") && toks[sol[k + 1]].text == "(")
            edits.push_back({sol[k], sol[k] + 1, "COALESCE"});

    // char(n) in an expression builds a character from its code; on the
    // server char(n) is a type, which is what it stays after a column's name.
    for (size_t k = 0; k + 1 < sol.size(); ++k)
        if (is(toks[sol[k]], "CHAR") && toks[sol[k + 1]].text == "(" &&
            (k == 0 || toks[sol[k - 1]].kind != Tok::Word || is(toks[sol[k - 1]], "SELECT") ||
             is(toks[sol[k - 1]], "THEN") || is(toks[sol[k - 1]], "ELSE")))
            edits.push_back({sol[k], sol[k] + 1, "chr"});

    // x [NOT] GLOB 'pattern' -> x ~ / !~ '^regex$'
    for (size_t k = 0; k + 1 < sol.size(); ++k) {
        // Example: name NOT GLOB 'a*' becomes name !~ '^a.*$'; the operator and the literal are
        // two separate edits.
        if (!is(toks[sol[k]], "GLOB") || toks[sol[k + 1]].kind != Tok::String) continue;
        bool negated = k > 0 && is(toks[sol[k - 1]], "NOT");
        size_t from = negated ? sol[k - 1] : sol[k];
        edits.push_back({from, sol[k] + 1, negated ? "!~" : "~"});
        edits.push_back({sol[k + 1], sol[k + 1] + 1, globRegex(toks[sol[k + 1]].text)});
    }

    // a IS b / a IS NOT b between values (not NULL, TRUE, ...) compare
    // with nulls equal to each other.
    for (size_t k = 0; k + 1 < sol.size(); ++k) {
        // a IS b becomes a IS NOT DISTINCT FROM b, and a IS NOT b becomes a IS DISTINCT FROM b.
        // Tests against NULL, TRUE, FALSE or UNKNOWN, and text already in this form, stay as they
        // are.
        if (!is(toks[sol[k]], "IS")) continue;
        bool negated = is(toks[sol[k + 1]], "NOT");
        size_t v = negated ? k + 2 : k + 1;
        if (v >= sol.size()) continue;
        const Token& t = toks[sol[v]];
        if (is(t, "NULL") || is(t, "TRUE") || is(t, "FALSE") || is(t, "UNKNOWN") ||
            is(t, "DISTINCT") || is(t, "NOT"))
            continue;
        // The replaced range ends at IS or at NOT, so the compared value stays in place;
        // withKnownNulls later matches exactly this wording.
        edits.push_back(
            {sol[k], sol[v - 1] + 1, negated ? "IS DISTINCT FROM" : "IS NOT DISTINCT FROM"});
    }

    // A unary + that keeps a file database from using an index on the
    // column means nothing to the server's text keys: it is dropped.
    for (size_t k = 1; k + 1 < sol.size(); ++k) {
        // Example: WHERE +name = ? loses the +. A + after a Word, as in a + b, is an addition and
        // stays.
        if (toks[sol[k]].text != "+" || toks[sol[k + 1]].kind != Tok::Word) continue;
        const Token& before = toks[sol[k - 1]];
        if (is(before, "AND") || is(before, "OR") || is(before, "WHERE") || is(before, "ON") ||
            is(before, "NOT") || before.text == "(" || before.text == "=" || before.text == ",")
            edits.push_back({sol[k], sol[k] + 1, ""});
    }

    // INDEXED BY name tells a file database which index to read a table
    // through; the server chooses its own: dropped.
    for (size_t k = 0; k + 2 < sol.size(); ++k)
        if (is(toks[sol[k]], "INDEXED") && is(toks[sol[k + 1]], "BY") &&
            toks[sol[k + 2]].kind == Tok::Word)
            edits.push_back({sol[k], sol[k + 2] + 1, ""});

    // A subquery in FROM or JOIN gets a name when it has none.
    for (size_t k = 0; k + 2 < sol.size(); ++k) {
        // Example: FROM (SELECT 1) gets AS sub followed by the solid index of FROM, which keeps
        // the names within one statement distinct.
        if (!(is(toks[sol[k]], "FROM") || is(toks[sol[k]], "JOIN")) ||
            toks[sol[k + 1]].text != "(" || !is(toks[sol[k + 2]], "SELECT"))
            continue;
        size_t j = k + 1;
        int depth = 0;
        for (; j < sol.size(); ++j) {
            if (toks[sol[j]].text == "(") ++depth;
            if (toks[sol[j]].text == ")" && --depth == 0) break;
        }
        // An unbalanced parenthesis stops the whole pass.
        if (j >= sol.size()) break;
        bool named = false;
        if (j + 1 < sol.size()) {
            const Token& n = toks[sol[j + 1]];
            static constexpr std::string_view kNotNames[] = {
                "WHERE",  "GROUP",  "ORDER",  "LIMIT", "JOIN",   "LEFT",
                "INNER",  "CROSS",  "ON",     "UNION", "EXCEPT", "INTERSECT",
                "HAVING", "WINDOW", "OFFSET", "RIGHT", "FULL"};
            // A quoted name, or any word other than a clause keyword (AS included), counts as a
            // name.
            named =
                n.kind == Tok::Quoted ||
                (n.kind == Tok::Word && std::none_of(std::begin(kNotNames), std::end(kNotNames),
                                                     [&](std::string_view w) { return is(n, w); }));
        }
        if (!named) edits.push_back({sol[j] + 1, sol[j] + 1, " AS sub" + std::to_string(k)});
    }

    if (word(0, "INSERT") && word(1, "OR") && word(2, "IGNORE")) {
        // Example: INSERT OR IGNORE INTO t VALUES (1) becomes INSERT INTO t VALUES (1) ON CONFLICT
        // DO NOTHING, with the clause appended after the last token.
        edits.push_back({sol[1], sol[2] + 1, ""});
        // Between INSERT and INTO one space is left of the two removed words.
        if (sol[2] + 1 < toks.size() && toks[sol[2] + 1].kind == Tok::Space)
            edits.back().to = sol[2] + 2;
        edits.push_back({toks.size(), toks.size(), " ON CONFLICT DO NOTHING"});
    } else if (word(0, "CREATE") && word(1, "TABLE")) {
        size_t k = 2;
        if (word(k, "IF") && word(k + 1, "NOT") && word(k + 2, "EXISTS")) k += 3;
        // A statement that ends after IF NOT EXISTS still gets its parameter edits; the comma
        // operator assigns sql and then returns r.
        if (k >= sol.size()) return r.sql = apply(toks, edits), r;
        std::string table = unquoted(toks[sol[k]].text);
        ++k;
        // Before the numbering column is added at the same place.
        deferrableReferences(toks, sol, edits);
        if (k < sol.size() && toks[sol[k]].text == "(") {
            ++k;
            int depth = 0;
            bool itemStart = true;
            // depth counts parentheses inside the list, so commas in a type's arguments or in a
            // CHECK do not start a new item.
            for (; k < sol.size(); ++k) {
                const Token& t = toks[sol[k]];
                if (depth == 0 && itemStart) {
                    itemStart = false;
                    // A top-level item that starts with a constraint keyword is not a column; any
                    // other item is a name followed by its type.
                    if (!(is(t, "PRIMARY") || is(t, "UNIQUE") || is(t, "FOREIGN") ||
                          is(t, "CHECK") || is(t, "CONSTRAINT")))
                        rewriteColumnType(toks, sol, k, table, edits, r.declared);
                }
                if (t.text == "(") ++depth;
                if (t.text == ")") {
                    // The ')' at depth 0 closes the column list. Example: CREATE TABLE t (id GUID
                    // PRIMARY KEY, n INT) becomes CREATE TABLE t (id VARCHAR(38) PRIMARY KEY, n
                    // INTEGER, rowid BIGSERIAL).
                    if (depth == 0) {
                        // Rows keep the order they were added in, as a file
                        // database's rowid does.
                        edits.push_back({sol[k], sol[k], ", rowid BIGSERIAL"});
                        break;
                    }
                    --depth;
                }
                if (t.text == "," && depth == 0) itemStart = true;
            }
        }
    } else if (word(0, "ALTER") && word(1, "TABLE") && sol.size() > 3) {
        deferrableReferences(toks, sol, edits);
        std::string table = unquoted(toks[sol[2]].text);
        if (word(3, "ADD")) {
            // Both ADD COLUMN name type and ADD name type put the column name at k.
            size_t k = word(4, "COLUMN") ? 5 : 4;
            rewriteColumnType(toks, sol, k, table, edits, r.declared);
        } else if (word(3, "RENAME") && word(4, "TO") && sol.size() > 5) {
            // Only a table rename is recorded; RENAME COLUMN records nothing.
            r.renamedFrom = table;
            r.renamedTo = unquoted(toks[sol[5]].text);
        }
    } else if (word(0, "DROP") && word(1, "TABLE")) {
        size_t k = word(2, "IF") && word(3, "EXISTS") ? 4 : 2;
        // dropped holds the name without its quotes.
        if (k < sol.size()) r.dropped = unquoted(toks[sol[k]].text);
    }
    r.sql = apply(toks, std::move(edits));
    return r;
}

// Works on rewritten text. Example: WHERE $2 IS NULL OR x = $2 becomes WHERE TRUE OR x = $2; an IS
// NOT NULL test is replaced by TRUE as well.
std::string withoutNullTests(std::string_view rewritten) {
    std::vector<Token> toks = tokenize(rewritten);
    std::vector<size_t> sol = solid(toks);
    std::vector<Edit> edits;
    for (size_t k = 0; k + 3 < sol.size(); ++k) {
        // "$" and its number are two tokens, written together.
        if (toks[sol[k]].text != "$" || toks[sol[k + 1]].kind != Tok::Number ||
            sol[k + 1] != sol[k] + 1 || !is(toks[sol[k + 2]], "IS"))
            continue;
        // last is the NULL word, after an optional NOT.
        size_t last = is(toks[sol[k + 3]], "NOT") ? k + 4 : k + 3;
        if (last >= sol.size() || !is(toks[sol[last]], "NULL")) continue;
        // Only a test standing as a condition of its own.
        if (k > 0) {
            // A test after any other token, such as a comparison operator, is part of a larger
            // expression and stays.
            const Token& b = toks[sol[k - 1]];
            if (!(b.text == "(" || b.text == "," || is(b, "AND") || is(b, "OR") || is(b, "WHERE") ||
                  is(b, "WHEN") || is(b, "ON") || is(b, "NOT") || is(b, "SELECT") ||
                  is(b, "HAVING")))
                continue;
        }
        edits.push_back({sol[k], sol[last] + 1, "TRUE"});
        // Scanning resumes after the replaced test.
        k = last;
    }
    return apply(toks, std::move(edits));
}

namespace {

// Whether the term ending before solid token k stands as a condition of a
// WHERE, ON or HAVING joined only by AND and OR (not inside parentheses,
// where a NOT or a CASE could tell an unknown from a false).
bool plainCondition(const std::vector<Token>& toks, const std::vector<size_t>& sol, size_t k) {
    // Example: in WHERE (a) AND b, walking back from b steps over the closed (a) and reaches
    // WHERE, giving true; in WHERE NOT (b, the unmatched '(' gives false.
    int depth = 0;
    // Walks backward, with depth counting the closed groups being stepped over.
    for (size_t j = k; j-- > 0;) {
        const Token& t = toks[sol[j]];
        if (t.text == ")") {
            ++depth;
        } else if (t.text == "(") {
            if (depth == 0) return false;
            --depth;
        } else if (depth == 0 && (is(t, "WHERE") || is(t, "ON") || is(t, "HAVING"))) {
            return true;
        } else if (depth == 0 && (is(t, "SELECT") || is(t, "WHEN") || is(t, "THEN") ||
                                  is(t, "SET") || is(t, "CASE"))) {
            return false;
        }
    }
    return false;
}

}  // namespace

// nulls[n - 1] tells whether parameter n is null. col IS NOT DISTINCT FROM $n becomes col IS NULL
// when it is, which drops the parameter from the text, and col = $n when it is not.
std::string withKnownNulls(std::string_view rewritten, const std::vector<bool>& nulls) {
    std::vector<Token> toks = tokenize(rewritten);
    std::vector<size_t> sol = solid(toks);
    std::vector<Edit> edits;
    // k starts at 2 so that a keyword and a column can precede IS.
    for (size_t k = 2; k + 5 < sol.size(); ++k) {
        // column IS NOT DISTINCT FROM $n, the column plain or named with
        // its table, after WHERE, ON, AND or OR.
        if (!is(toks[sol[k]], "IS") || !is(toks[sol[k + 1]], "NOT") ||
            !is(toks[sol[k + 2]], "DISTINCT") || !is(toks[sol[k + 3]], "FROM") ||
            toks[sol[k + 4]].text != "$" || toks[sol[k + 5]].kind != Tok::Number ||
            sol[k + 5] != sol[k + 4] + 1)
            continue;
        size_t first = k - 1;
        if (toks[sol[first]].kind != Tok::Word && toks[sol[first]].kind != Tok::Quoted) continue;
        // For a table.column name, first moves back to the table.
        if (first >= 2 && toks[sol[first - 1]].text == ".") first -= 2;
        if (first == 0) continue;
        const Token& before = toks[sol[first - 1]];
        if (!(is(before, "WHERE") || is(before, "ON") || is(before, "AND") || is(before, "OR")))
            continue;
        // After the parameter must come a clause boundary, a closing parenthesis, or the end of
        // the text.
        if (k + 6 < sol.size()) {
            const Token& after = toks[sol[k + 6]];
            if (!(is(after, "AND") || is(after, "OR") || is(after, "ORDER") || is(after, "GROUP") ||
                  is(after, "LIMIT") || is(after, "UNION") || after.text == ")" ||
                  after.text == ";"))
                continue;
        }
        // With $n known not null, col = $n differs only when col is null, giving unknown instead
        // of false, and a plain condition drops the row either way.
        if (!plainCondition(toks, sol, first)) continue;
        int n = 0;
        // A non-digit makes n negative, and later digits keep it negative, so a token like 1.5
        // fails the range check below.
        for (char c : toks[sol[k + 5]].text)
            n = std::isdigit(static_cast<unsigned char>(c)) ? n * 10 + (c - '0') : -1;
        if (n < 1 || n > static_cast<int>(nulls.size())) continue;
        // The non-null edit replaces only IS NOT DISTINCT FROM, keeping $n after the =.
        if (nulls[static_cast<size_t>(n - 1)])
            edits.push_back({sol[k], sol[k + 5] + 1, "IS NULL"});
        else
            edits.push_back({sol[k], sol[k + 3] + 1, "="});
    }
    return apply(toks, std::move(edits));
}

// Marks parameter n when "$" is directly followed by the number n, with no space between. Numbers
// outside 1..count are ignored, and a negative count gives an empty result.
std::vector<bool> parametersUsed(std::string_view rewritten, int count) {
    std::vector<bool> used(static_cast<size_t>(std::max(count, 0)), false);
    std::vector<Token> toks = tokenize(rewritten);
    for (size_t i = 0; i + 1 < toks.size(); ++i) {
        if (toks[i].text != "$" || toks[i + 1].kind != Tok::Number) continue;
        int n = 0;
        for (char c : toks[i + 1].text)
            n = std::isdigit(static_cast<unsigned char>(c)) ? n * 10 + (c - '0') : -1;
        if (n >= 1 && n <= count) used[static_cast<size_t>(n - 1)] = true;
    }
    return used;
}

// Every Word, keywords included, and every quoted name without its quotes, in order and with
// repeats; literals and numbers are left out.
std::vector<std::string> identifiers(std::string_view sql) {
    std::vector<std::string> out;
    for (const Token& t : tokenize(sql))
        if (t.kind == Tok::Word)
            out.emplace_back(t.text);
        else if (t.kind == Tok::Quoted)
            out.push_back(unquoted(t.text));
    return out;
}

}  // namespace pelta::bll::pg
