/*
 * Turns a refusal's status and English message into a code and a Bulgarian text the person reads.
 * personError tries the kKnown table in order, taking the first entry whose words equal the
 * message or, for prefix entries, begin it. Next it tries a message ending in " out of range", and
 * last a default by status from byStatus, whose text gives way to the message itself when that
 * already holds Cyrillic letters.
 */
#include "shell/error_texts.h"

#include <string_view>

namespace pelta::shell {

namespace {

// One table entry; several messages share a code and text, as both row entries share
// "unknown-row".
struct Known {
    // Because the first match wins, a prefix entry must follow every entry it would also match:
    // "Bad " comes after "Bad sort direction", "Bad row key" and "Bad list id", and "The grid "
    // after "The grid cannot be edited", so those keep their own codes.
    std::string_view words;  // the server's words, or their start when `prefix`
    // Prefix words that end in a space match only a following word, so "No grid " matches a
    // message such as "No grid 7" but not one starting "No grids".
    bool prefix;
    // Codes are not unique: "bad-sort" comes from three entries with two different texts.
    std::string_view code;
    std::string_view text;
};

// Every refusal the server names, with what the person reads.
constexpr Known kKnown[] = {
    // the session and the login
    {"No session; start one first", false, "no-session",
     "Сесията е приключила. Заредете страницата отново."},
    {"Log in first", false, "login-required", "Влезте с име и парола."},
    {"The session has ended", false, "session-ended",
     "Сесията е приключила. Заредете страницата отново."},
    {"Wrong user name or password", false, "wrong-login", "Грешно име или парола."},
    {"Too many failed logins", true, "login-throttled",
     "Твърде много неуспешни опити за вход. Опитайте отново по-късно."},
    {"Too many sessions", false, "too-many-sessions",
     "Сървърът няма място за още сесии. Опитайте отново по-късно."},
    {"The session is busy", true, "session-busy",
     "Сесията е заета с друго действие. Опитайте отново."},
    {"The server is busy", true, "server-busy", "Сървърът е зает. Опитайте отново."},
    {"Too many event streams", false, "too-many-streams", "Сървърът е зает. Опитайте отново."},
    // what is asked of a screen
    {"No such screen", false, "no-screen", "Екранът вече е затворен."},
    {"The form is closed", false, "form-closed", "Формата вече е затворена."},
    {"Unknown grid", false, "unknown-grid", "Таблицата вече не е на екрана."},
    // files attached to a grid and read back
    {"No such file", false, "no-file", "Файлът не е намерен."},
    {"The grid takes no files", false, "no-files", "Таблицата не приема файлове."},
    {"The file is empty", false, "empty-file", "Файлът е празен и не може да бъде прикачен."},
    {"The file is too large", false, "too-large", "Файлът е по-голям от 64 MB."},
    {"No grid ", true, "unknown-grid", "Таблицата вече не е на екрана."},
    {"The grid cannot be edited", false, "grid-read-only", "Таблицата не може да се редактира."},
    {"Unknown attribute grid", false, "unknown-attributes", "Атрибутите вече не са на екрана."},
    {"No attribute grid ", true, "unknown-attributes", "Атрибутите вече не са на екрана."},
    {"Unknown attribute", false, "unknown-attribute", "Атрибутът вече не е на екрана."},
    {"The attribute has no button", false, "attribute-no-button",
     "Атрибутът не се избира от списък."},
    {"The attribute is chosen through its button", false, "attribute-by-button",
     "Стойността се избира от списъка на атрибута."},
    {"Unknown tree", false, "unknown-tree",
     "Дървото вече не е на екрана. Отворете формата отново."},
    {"No tree ", true, "unknown-tree", "Дървото вече не е на екрана. Отворете формата отново."},
    {"Unknown node", false, "unknown-node", "Този възел вече не е в дървото."},
    {"Unknown control", false, "unknown-control", "Полето вече не е на екрана."},
    {"The control has no button", false, "control-no-button", "Полето не се избира от списък."},
    {"The screen has no footer", false, "no-footer", "Формата вече е затворена."},
    {"Unknown button", false, "unknown-button", "Формата няма такъв бутон."},
    {"Unknown key", false, "unknown-key", "Клавишът не се използва тук."},
    {"The screen takes no keys", false, "unknown-key", "Клавишът не се използва тук."},
    {"The control is read-only", false, "control-read-only", "Полето е само за четене."},
    {"Unknown column", false, "unknown-column", "Колоната вече не е в таблицата."},
    {"The column is read-only", false, "column-read-only", "Колоната е само за четене."},
    {"Unknown sort column", false, "unknown-sort-column", "По тази колона не може да се подрежда."},
    {"Bad sort direction", false, "bad-sort", "По тази колона не може да се подрежда."},
    {"Too many sort columns", false, "bad-sort", "Подреждане по най-много 8 колони."},
    {"The column ", true, "bad-sort", "По тази колона не може да се подрежда."},
    {"Unknown group", false, "unknown-group", "Групата вече не е в списъка."},
    {"The grid ", true, "unknown-group", "Групата вече не е в списъка."},
    {"Unknown filter field", false, "unknown-filter", "Полето за търсене вече не е на екрана."},
    {"The quick filter of ", true, "unknown-filter", "Полето за търсене вече не е на екрана."},
    {"The filter text is too long", false, "filter-too-long", "Текстът за търсене е твърде дълъг."},
    {"The value is too long", false, "value-too-long", "Стойността е твърде дълга."},
    {"The row ", true, "unknown-row", "Редът вече не е в таблицата. Опреснете списъка."},
    {"Bad row key", true, "unknown-row", "Редът вече не е в таблицата. Опреснете списъка."},
    {"Bad list id", false, "unknown-list", "Няма такъв списък."},
    {"The library offers no list ", true, "unknown-list", "Няма такъв списък."},
    {"No list ", true, "unknown-list", "Няма такъв списък."},
    {"Lists cannot be shown", true, "no-framework",
     "Списъците не могат да се покажат в тази програма."},
    {"No such dialog is waiting", false, "no-dialog", "Този диалог вече е затворен."},
    {"The dialog has no such button", false, "bad-button", "Диалогът няма такъв бутон."},
    {"No such download", false, "no-download", "Файлът вече е изтеглен или е изтекъл."},
    // the request itself
    {"Bad ", true, "bad-value", "Заявката не е валидна."},
    {"Missing field", true, "missing-field", "Заявката не е валидна."},
    {"Field \"", true, "bad-field", "Заявката не е валидна."},
    {"The body is not valid JSON", false, "bad-body", "Заявката не е валидна."},
    {"The body must be a JSON object", false, "bad-body", "Заявката не е валидна."},
    {"Selected keys must be text", false, "bad-selection", "Заявката не е валидна."},
    {"Too many selected rows", false, "bad-selection", "Избрани са твърде много редове."},
    {"No such resource", false, "not-found", "Няма такава страница."},
    {"Method not allowed", false, "method-not-allowed", "Заявката не е позволена."},
    {"Unknown host name", false, "unknown-host",
     "Сървърът не отговаря на това име. Отворете го с адреса, който той съобщава."},
    {"Requests from other sites are refused", false, "foreign-site",
     "Заявки от други сайтове не се приемат."},
    {"The body must be JSON", true, "bad-request", "Заявката не е валидна."},
    {"The request is too large", false, "too-large", "Заявката е твърде голяма."},
    {"The request head is too large", false, "too-large", "Заявката е твърде голяма."},
    {"Too many request headers", false, "too-large", "Заявката е твърде голяма."},
    {"The request took too long", false, "timeout",
     "Заявката не пристигна навреме. Опитайте отново."},
    {"Internal error", false, "internal",
     "Вътрешна грешка на сървъра. Подробностите са в дневника му."},
};

// What a status says when the server's words are not among the known.
PersonError byStatus(int status) {
    // Used only for messages no entry matched: 401 and 410 both read as an ended session, 413 and
    // 431 as too large; other statuses fall back by class, e.g. 502 to "internal" and 418 to
    // "bad-request".
    switch (status) {
        case 401:
            return {"no-session", "Сесията е приключила. Заредете страницата отново."};
        case 403:
            return {"forbidden", "Заявката не е позволена."};
        case 404:
            return {"not-found", "Няма такава страница."};
        case 408:
            return {"timeout", "Заявката не пристигна навреме. Опитайте отново."};
        case 410:
            return {"session-ended", "Сесията е приключила. Заредете страницата отново."};
        case 413:
        case 431:
            return {"too-large", "Заявката е твърде голяма."};
        case 422:
            return {"action-failed", "Действието не може да бъде изпълнено."};
        case 429:
            return {"login-throttled",
                    "Твърде много неуспешни опити за вход. Опитайте отново по-късно."};
        case 503:
            return {"server-busy", "Сървърът е зает. Опитайте отново."};
        default:
            // Any status under 500 not named above, 2xx and 3xx included, counts as a bad request.
            if (status >= 500) return {"internal", "Вътрешна грешка на сървъра."};
            return {"bad-request", "Заявката не е валидна."};
    }
}

}  // namespace

// One byte in that lead range is enough; empty text or plain ASCII gives false. UTF-8 continuation
// bytes run 80..BF, so they never fall in the range.
bool bulgarianText(const std::string& text) {
    // Cyrillic letters are U+0400..U+04FF: lead bytes D0..D3 in UTF-8.
    for (unsigned char c : text)
        if (c >= 0xD0 && c <= 0xD3) return true;
    return false;
}

PersonError personError(int status, const std::string& message) {
    // Scans the table in order, so earlier entries take priority over later ones.
    for (const Known& k : kKnown) {
        // rfind from position 0 only looks for the words at the very start, which makes it a
        // starts-with test.
        bool match = k.prefix ? message.rfind(k.words, 0) == 0 : message == k.words;
        if (match) return {std::string(k.code), std::string(k.text)};
    }
    // Checked only after the whole table, so a message such as "Bad index out of range" is caught
    // by the "Bad " prefix as "bad-value", not here.
    constexpr std::string_view kOutOfRange = " out of range";
    // The message must be longer than the suffix: exactly " out of range" gets no match here and
    // falls through to the status default.
    if (message.size() > kOutOfRange.size() &&
        message.compare(message.size() - kOutOfRange.size(), kOutOfRange.size(), kOutOfRange) == 0)
        return {"out-of-range", "Заявката не е валидна."};
    // The status decides only here; a known message keeps its code whatever the status, e.g. "Log
    // in first" stays "login-required" even with a 500.
    PersonError e = byStatus(status);
    // The code stays the status's: a 422 with a Cyrillic message gives "action-failed" with that
    // message as its text.
    if (bulgarianText(message)) e.text = message;  // already written for a person
    return e;
}

}  // namespace pelta::shell
