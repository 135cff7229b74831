/*
 * Answers the shell's JSON API. Api::handle passes each ApiRequest to route, which splits the path
 * into segments, matches them against the kRoutes table, finds the caller's session when the route
 * needs one, and reads the {screen} and {dialog} ids and the JSON body into a Call for the route's
 * handler. Handlers check their input first, then do their screen work through onScreen or the
 * session's ui().call, and return a JSON body. Every refusal or failure is thrown, and handle
 * turns it into a status and error body: ApiError keeps its own status, ThreadStopped gives 410,
 * pelta::Error 422, and anything else 500. The LoginThrottle owned by Api is shared by every login
 * attempt that startSession sees.
 */
#include "shell/api.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "library/contracts/Constants.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "shell/api_request.h"
#include "shell/downloads.h"
#include "shell/error_texts.h"
#include "shell/log.h"
#include "shell/screen_json.h"
#include "shell/session.h"

namespace pelta::shell {

using json = nlohmann::json;

namespace {

// Compact output (indent -1) without ensure_ascii, so non-ASCII text stays UTF-8 in the body
// rather than being escaped.
std::string dump(const json& j) {
    // Texts come from screens and the database: invalid UTF-8 is replaced, never thrown.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Wraps a JSON body with a status (200 unless given) and leaves the response's third member
// value-initialised.
ApiResponse ok(const json& body, int status = 200) {
    return ApiResponse{status, dump(body), {}};
}

// Splits on '/' and drops empty segments, so "/api//screens/" gives ["api", "screens"]; both the
// routes' patterns and the request path go through it, so they compare segment by segment.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs while start is at most the size so the last segment, which has no trailing
    // slash, is still taken. For "/a/b": start 0 finds '/' at 0 (nothing taken), start 1 takes
    // "a", start 3 finds no slash so end becomes 4 and "b" is taken, then start 5 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// ---- a request on its route ---------------------------------------------------

// What a handler works with: the request, the session it runs in (none on
// the routes open to anyone) and what its route read from the path and body.
struct Call {
    // The path is split once here. The session, screen, dialog and body members are filled in
    // later by Api::route before the handler runs.
    Call(const ApiRequest& r, SessionManager& s, const ApiOptions& o, LoginThrottle& l)
        : request(r), sessions(s), options(o), logins(l), path(splitPath(r.path)) {}

    // These references are only valid while Api::route runs, and a Call never outlives that call.
    const ApiRequest& request;
    SessionManager& sessions;
    const ApiOptions& options;
    LoginThrottle& logins;
    std::vector<std::string> path;  // the path's segments
    // Null until route looks it up. On every InSession route, route throws 401 before the handler
    // runs when there is no session, so handlers there dereference it without checking.
    std::shared_ptr<Session> session;
    // Stays 0 when the route has no {screen}; a parsed id is at least 1.
    int64_t screen = 0;   // the path's {screen}
    uint64_t dialog = 0;  // the path's {dialog}
    // Stays an empty object on routes whose Body is None, so the upload handler, for example,
    // reads its parameters from the query instead.
    json body = json::object();
};

// Runs `describe(screen)` with the request's screen on the session's thread;
// its JSON answers. A screen that is gone answers 404.
template <class F>
ApiResponse onScreen(Call& c, F describe) {
    // The screen is looked up inside the ui().call lambda, so finding it and working on it happen
    // in the same call on the session's thread. The describe result is turned into json there, and
    // ok wraps it outside the call.
    return ok(c.session->ui().call([&] {
        std::shared_ptr<Screen> screen = c.session->screen(c.screen);
        if (!screen) throw ApiError(404, "No such screen");
        return json(describe(*screen));
    }));
}

// The grid `name` of the screen (the first when none is named).
GridInfo gridNamed(Screen& screen, const std::string& name) {
    // A copy of the screen's grids. The first grid that matches wins, so an empty name picks the
    // first grid, and a screen with no grids refuses every request with 400.
    std::vector<GridInfo> grids = screen.grids();
    auto grid = std::find_if(grids.begin(), grids.end(),
                             [&](const GridInfo& g) { return name.empty() || g.name == name; });
    if (grid == grids.end()) throw ApiError(400, "Unknown grid");
    return *grid;
}

// Like gridNamed, but also refuses, with 400, a grid whose editable flag is false. Row and cell
// edits go through it.
GridInfo editableGrid(Screen& screen, const std::string& name) {
    GridInfo grid = gridNamed(screen, name);
    if (!grid.editable) throw ApiError(400, "The grid cannot be edited");
    return grid;
}

// The attribute grid `gridName` (the first when none is named) and its row
// `field`: the grid's name and the row.
std::pair<std::string, AttribRowInfo> attributeRow(Screen& screen, const std::string& gridName,
                                                   const std::string& field) {
    // An empty gridName takes the first attribute grid. The grid's actual name is returned along
    // with the row, because the caller may have named none and the screen's setters need the real
    // name.
    std::vector<AttribGridInfo> grids = screen.attributeGrids();
    auto grid = std::find_if(grids.begin(), grids.end(), [&](const AttribGridInfo& g) {
        return gridName.empty() || g.name == gridName;
    });
    if (grid == grids.end()) throw ApiError(400, "Unknown attribute grid");
    auto row = std::find_if(grid->rows.begin(), grid->rows.end(),
                            [&](const AttribRowInfo& r) { return r.field == field; });
    if (row == grid->rows.end()) throw ApiError(400, "Unknown attribute");
    return {grid->name, *row};
}

// "Code:asc,Name:desc" against the grid's columns.
std::vector<SortKey> parseSort(const std::string& text, const GridInfo& grid) {
    // Returns no keys for empty text, leaving the order to the screen.
    std::vector<SortKey> keys;
    if (text.empty()) return keys;
    size_t start = 0;
    // Each comma-separated part is "column" or "column:dir". For "Code:asc,Name:desc" the result
    // is [{Code, ascending}, {Name, descending}]. An empty part, such as after a trailing comma,
    // must itself be a column key, or it is refused as an unknown column.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        SortKey key;
        // The direction is everything after the first colon. Only "asc" or "desc" is taken;
        // "Code:" or "Code:up" answers 400.
        if (auto colon = part.find(':'); colon != std::string::npos) {
            std::string dir = part.substr(colon + 1);
            if (dir == "desc")
                key.descending = true;
            else if (dir != "asc")
                throw ApiError(400, "Bad sort direction");
            // Cuts the text back to the column key before checking it against the grid's columns.
            part.resize(colon);
        }
        bool known = std::any_of(grid.columns.begin(), grid.columns.end(),
                                 [&](const ColumnInfo& c) { return c.key == part; });
        if (!known) throw ApiError(400, "Unknown sort column");
        key.column = part;
        keys.push_back(key);
        // Checked after the push, so eight keys pass and the ninth throws.
        if (keys.size() > 8) throw ApiError(400, "Too many sort columns");
        start = end + 1;
    }
    return keys;
}

// ---- the program and sessions -------------------------------------------------

ApiResponse info(Call& c) {
    // Anyone may ask: no file names, no host names.
    return ok(
        {{"program", "pelta"}, {"version", c.options.version}, {"login", c.options.requireLogin}});
}

// When no login is required, user stays empty and any caller gets a session. Otherwise the order
// is: a throttle check, then the password check, then reporting the result to the throttle. Only
// after that is the session created.
ApiResponse startSession(Call& c) {
    std::string user;
    if (c.options.requireLogin) {
        user = stringField(c.body, "user", false);
        std::string password = stringField(c.body, "password", false);
        auto now = LoginThrottle::Clock::now();
        // A positive wait refuses the request before the password is looked at. The wait's count
        // goes into both the message and retryAfter, which handle copies onto the response.
        if (auto wait = c.logins.wait(c.request.client, user, now); wait.count() > 0) {
            ApiError refused(
                429, "Too many failed logins; try again in " + std::to_string(wait.count()) + " s");
            refused.retryAfter = std::to_string(wait.count());
            throw refused;
        }
        // An unknown user takes as long to refuse as a wrong password.
        bool right = !user.empty() && user.size() <= 400 && password.size() <= 1024 &&
                     c.options.checkLogin && c.options.checkLogin(user, password);
        // An empty user, an over-long user or password, or an unset checkLogin all count as a
        // wrong login. Each of these is recorded with the throttle as a failure for this client
        // and user, just like a wrong password.
        if (!right) {
            c.logins.failed(c.request.client, user, now);
            throw ApiError(401, "Wrong user name or password");
        }
        // Reported only after a right password, before the session is made.
        c.logins.succeeded(c.request.client, user);
    }
    // A null session answers 503, after the login has already been counted as a success.
    auto session = c.sessions.create(user, c.request.client);
    if (!session) throw ApiError(503, "Too many sessions");
    ApiResponse resp = ok({{"session", session->id()}}, 201);
    // The cookie has no Max-Age or Expires, so it lasts for the browser session. HttpOnly keeps it
    // from page scripts, and SameSite=Strict keeps it off cross-site requests.
    resp.setCookie = "pelta_session=" + session->id() + "; Path=/; HttpOnly; SameSite=Strict";
    return resp;
}

ApiResponse endSession(Call& c) {
    // Both DELETE /api/session and the POST /api/session/close beacon come here. The answer clears
    // the cookie with Max-Age=0.
    c.sessions.release(c.session->id());
    ApiResponse resp = ok({{"closed", true}});
    resp.setCookie = "pelta_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
    return resp;
}

ApiResponse answerDialog(Call& c) {
    DialogAnswer answer;
    // The button must be from 1 to 7; integerField enforces this. Whether that button exists on
    // this dialog is decided by the broker's answer below.
    answer.button = static_cast<int32_t>(integerField(c.body, "button", 1, 7));
    // The value is read only when the body has it, so an answer without a value leaves
    // answer.value as DialogAnswer built it.
    if (c.body.contains("value")) answer.value = stringField(c.body, "value", false);
    // A selector's answer: the rows chosen in its list.
    answer.rows.current = stringField(c.body, "current", false);
    answer.rows.selected = selectedKeys(c.body);
    // Answered here, not on the session's thread: that thread is waiting for it.
    switch (c.session->dialogs().answer(c.dialog, answer)) {
        case DialogBroker::AnswerResult::Accepted:
            break;
        case DialogBroker::AnswerResult::UnknownDialog:
            throw ApiError(404, "No such dialog is waiting");
        case DialogBroker::AnswerResult::InvalidButton:
            throw ApiError(400, "The dialog has no such button");
    }
    return ok({{"answered", true}});
}

ApiResponse download(Call& c) {
    // The route's pattern "/api/downloads/{token}" guarantees exactly three segments, so path[2]
    // is the token.
    const std::string& token = c.path[2];
    // Tokens are the shell's own 128 random bits; nothing else names a file.
    if (!wellFormedSessionId(token)) throw ApiError(404, "No such download");
    // Looked up only in this session's own downloads, so a token from another session is not found
    // here.
    auto file = c.session->downloads()->take(token);
    if (!file) throw ApiError(404, "No such download");
    // The file's bytes are moved into the response body.
    ApiResponse resp{200, std::move(file->bytes), {}};
    // A printed report is a PDF document; anything else is plain bytes.
    const std::string& name = file->name;
    // The ".pdf" check ignores case: "Report.PDF" is served as application/pdf. A name shorter
    // than four characters is never a PDF.
    bool pdf = name.size() >= 4 && pelta::lowerAscii(name.substr(name.size() - 4)) == ".pdf";
    resp.contentType = pdf ? "application/pdf" : "application/octet-stream";
    // The file's own name goes into the attachment header through attachmentDisposition.
    resp.disposition = attachmentDisposition(file->name);
    return resp;
}

// A file of the media store, for the person's own session only: a picture
// shown as itself, anything else (or any file asked with "download=1") as a
// download under the name it was given. Only a key names it.
ApiResponse mediaFile(Call& c) {
    // The key is path[2], the {media} segment. Only braces, hyphens and hex digits, at most 40 of
    // them, are accepted; any other key answers the same 404 as a missing file.
    const std::string& id = c.path[2];
    if (id.size() > 40 || id.find_first_not_of("{}-0123456789ABCDEFabcdef") != std::string::npos)
        throw ApiError(404, "No such file");
    Session& s = *c.session;
    // The media file is read inside the session's ui().call, as screen work is.
    std::optional<MediaFileInfo> file = s.ui().call([&] { return s.mediaFile(id); });
    if (!file) throw ApiError(404, "No such file");
    const bool picture = file->contentType.starts_with("image/");
    ApiResponse resp{200, std::move(file->bytes), {}};
    // A picture is shown inline unless the query has download exactly "1". Everything else is sent
    // as octet-stream under its stored name.
    if (picture && queryValue(c.request, "download") != "1") {
        resp.contentType = file->contentType;
        resp.disposition = "inline";
    } else {
        resp.contentType = "application/octet-stream";
        resp.disposition = attachmentDisposition(file->name);
    }
    return resp;
}

ApiResponse navigation(Call& c) {
    json lists = json::array();
    // The entries come from the session manager's provider, not from this session, but the route
    // still needs a session.
    for (const NavigationEntry& e : c.sessions.provider().navigation())
        lists.push_back({{"id", e.id}, {"caption", e.caption}, {"available", e.available}});
    return ok({{"lists", lists}});
}

// The id must be 1 to 200 characters. Opening the list and describing the new screen happen in one
// ui().call, so the answer already carries the new screen's id and description.
ApiResponse openList(Call& c) {
    std::string id = stringField(c.body, "id", true);
    if (id.empty() || id.size() > 200) throw ApiError(400, "Bad list id");
    Session& s = *c.session;
    return ok(s.ui().call([&] {
        int64_t screen = s.openList(id);
        return describeScreen(screen, *s.screen(screen));
    }));
}

ApiResponse listScreens(Call& c) {
    Session& s = *c.session;
    // The session's screens are listed on its thread, with each screen's id, kind and caption.
    return ok(s.ui().call([&] {
        json list = json::array();
        for (auto& [id, screen] : s.screens())
            list.push_back({{"id", id}, {"kind", screen->kind()}, {"caption", screen->caption()}});
        return json{{"screens", list}};
    }));
}

// ---- a screen -----------------------------------------------------------------

ApiResponse describe(Call& c) {
    // The screen id from the path goes into the description along with the screen.
    return onScreen(c, [&](Screen& screen) { return describeScreen(c.screen, screen); });
}

ApiResponse closeScreen(Call& c) {
    // Only "force=1" forces; any other value, or no value, means false. The closed flag is
    // whatever closeScreen returns.
    bool force = queryValue(c.request, "force") == "1";
    return onScreen(c, [&](Screen&) {
        return json{{"closed", c.session->closeScreen(c.screen, force)}};
    });
}

// The query is parsed and bounded before the screen is touched. Offset defaults to 0 and is
// limited to 0..INT64_MAX/2; count defaults to 100 and is limited to 1..maxPageRows.
ApiResponse rows(Call& c) {
    std::string offsetText = queryValue(c.request, "offset");
    std::string countText = queryValue(c.request, "count");
    int64_t offset =
        parseInteger(offsetText.empty() ? "0" : offsetText, 0, INT64_MAX / 2, "offset");
    int64_t count =
        parseInteger(countText.empty() ? "100" : countText, 1, c.options.maxPageRows, "count");
    std::string gridName = queryValue(c.request, "grid");
    std::string sortText = queryValue(c.request, "sort");
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = gridNamed(screen, gridName);
        // The sort is parsed inside the call because its columns are checked against the grid that
        // was just chosen.
        RowsPage page = screen.rows(grid.name, offset, count, parseSort(sortText, grid));
        return describeRows(grid.name, page);
    });
}

ApiResponse execute(Call& c) {
    // The command number must be from 1 to 65535. The grid, current key and selected keys are
    // passed to the screen as they are, and the screen reports whether it handled the command.
    auto command = static_cast<int32_t>(integerField(c.body, "command", 1, 65535));
    CommandTarget target;
    target.grid = stringField(c.body, "grid", false);
    target.currentKey = stringField(c.body, "current", false);
    target.selectedKeys = selectedKeys(c.body);
    return onScreen(c, [&](Screen& screen) {
        return json{{"handled", screen.execute(command, target)}};
    });
}

ApiResponse setValue(Call& c) {
    // The control's info is fetched on the screen's thread, and the value is converted by
    // typedValue using the control's kind. Unknown, read-only and upload controls are refused
    // before setValue is called.
    std::string control = stringField(c.body, "control", true);
    const json& value = plainValue(c.body);
    return onScreen(c, [&](Screen& screen) {
        std::vector<ControlInfo> controls = screen.controls();
        auto info = std::find_if(controls.begin(), controls.end(),
                                 [&](const ControlInfo& ci) { return ci.name == control; });
        if (info == controls.end()) throw ApiError(400, "Unknown control");
        if (info->readOnly) throw ApiError(400, "The control is read-only");
        // A file is uploaded, never named by a path on the server.
        if (info->format == "upload") throw ApiError(400, "The control takes an uploaded file");
        screen.setValue(control, typedValue(value, info->kind));
        return json{{"ok", true}};
    });
}

// A file the person uploads into a control that takes one (format
// "upload"): stored in the session's own folder, and that path given to the
// control. Such a control takes no typed value.
ApiResponse upload(Call& c) {
    // The upload route has Body None: the raw request body is the file, and the control, name and
    // grid come from the query.
    const std::string control = queryValue(c.request, "control");
    const std::string name = queryValue(c.request, "name");
    // Files dropped on a grid that takes them: each request one file, or
    // none (a drop that carried no files), which the screen tells the
    // person of.
    if (const std::string grid = queryValue(c.request, "grid"); !grid.empty())
        return onScreen(c, [&](Screen& screen) {
            if (!gridNamed(screen, grid).takesFiles) throw ApiError(400, "The grid takes no files");
            std::vector<std::string> paths;
            // An empty body with a name is refused as an empty file. An empty body without a name
            // is a drop with no files, and dropFiles gets an empty list.
            if (c.request.body.empty() && !name.empty()) throw ApiError(400, "The file is empty");
            if (!c.request.body.empty()) {
                auto path = c.session->uploads().store(name, c.request.body);
                // A null path from the session's upload store answers 413.
                if (!path) throw ApiError(413, "The file is too large");
                paths.push_back(path->string());
            }
            // The grid's name here is the one from the query, already checked by gridNamed.
            screen.dropFiles(grid, paths);
            return json{{"ok", true}};
        });
    return onScreen(c, [&](Screen& screen) {
        std::vector<ControlInfo> controls = screen.controls();
        auto info = std::find_if(controls.begin(), controls.end(),
                                 [&](const ControlInfo& ci) { return ci.name == control; });
        if (info == controls.end()) throw ApiError(400, "Unknown control");
        // Only controls with format "upload" that are not read-only take a file; this is the
        // reverse of the check in setValue.
        if (info->format != "upload" || info->readOnly)
            throw ApiError(400, "The control takes no file");
        auto path = c.session->uploads().store(name, c.request.body);
        // A null path from the store answers 413 here too; unlike the grid drop, there is no
        // separate check for an empty body first.
        if (!path) throw ApiError(413, "The file is empty or too large");
        // The stored file's path on the server becomes the control's value, as text.
        screen.setValue(control, Variant(path->string()));
        return json{{"ok", true}};
    });
}

ApiResponse save(Call& c) {
    return onScreen(c, [&](Screen& screen) {
        // savedNothing is read after save, so "unchanged" tells about the save that was just
        // tried.
        bool saved = screen.save();
        return json{{"saved", saved}, {"unchanged", screen.savedNothing()}};
    });
}

ApiResponse addRow(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    return onScreen(c, [&](Screen& screen) {
        // An empty key from addRow means no row was added; it still comes back as "key".
        std::string key = screen.addRow(editableGrid(screen, gridName).name);
        return json{{"added", !key.empty()}, {"key", key}};
    });
}

// Only grids whose editable flag is set are accepted, and only their columns with an editor. The
// value is typed by the column's editor before editCell sees it.
ApiResponse editCell(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string row = stringField(c.body, "row", true);
    std::string column = stringField(c.body, "column", true);
    const json& value = plainValue(c.body);
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = editableGrid(screen, gridName);
        auto info = std::find_if(grid.columns.begin(), grid.columns.end(),
                                 [&](const ColumnInfo& ci) { return ci.key == column; });
        if (info == grid.columns.end()) throw ApiError(400, "Unknown column");
        if (info->editor.empty()) throw ApiError(400, "The column is read-only");
        Variant typed = typedValue(value, info->editor);
        return json{{"ok", screen.editCell(grid.name, row, column, typed)}};
    });
}

// The text is limited to 1000 characters, and only columns whose editor is "selector" have a
// button to press.
ApiResponse pressCell(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string row = stringField(c.body, "row", true);
    std::string column = stringField(c.body, "column", true);
    std::string text = stringField(c.body, "text", false);
    if (text.size() > 1000) throw ApiError(400, "The text is too long");
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = editableGrid(screen, gridName);
        auto info = std::find_if(grid.columns.begin(), grid.columns.end(),
                                 [&](const ColumnInfo& ci) { return ci.key == column; });
        if (info == grid.columns.end()) throw ApiError(400, "Unknown column");
        if (info->editor != "selector") throw ApiError(400, "The column has no button");
        return json{{"ok", screen.cellButton(grid.name, row, column, text)}};
    });
}

// The row key goes to deleteRow without being looked up here, and the screen answers whether it
// deleted the row.
ApiResponse deleteRow(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string row = stringField(c.body, "row", true);
    return onScreen(c, [&](Screen& screen) {
        return json{{"deleted", screen.deleteRow(editableGrid(screen, gridName).name, row)}};
    });
}

// Unlike most grid routes, the grid must be named here (stringField's third argument is true).
ApiResponse chooseRow(Call& c) {
    std::string gridName = stringField(c.body, "grid", true);
    std::string row = stringField(c.body, "row", true);
    return onScreen(c, [&](Screen& screen) {
        // A modal form's read-only grid is chosen in as well (a pick dialog).
        GridInfo grid =
            screen.kind() == "modal" ? gridNamed(screen, gridName) : editableGrid(screen, gridName);
        return json{{"ok", screen.chooseRow(grid.name, row)}};
    });
}

// The value must be one of the grid's own groups; any other value answers 400 before setGroup is
// called.
ApiResponse setGroup(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string value = stringField(c.body, "value", true);
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = gridNamed(screen, gridName);
        if (std::find(grid.groups.begin(), grid.groups.end(), value) == grid.groups.end())
            throw ApiError(400, "Unknown group");
        screen.setGroup(grid.name, value);
        return json{{"ok", true}};
    });
}

// Any int32 is read as the field; it must then match the id of one of the grid's filter fields.
ApiResponse setFilter(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    auto field = static_cast<int32_t>(integerField(c.body, "field", INT32_MIN, INT32_MAX));
    std::string text = stringField(c.body, "text", false);
    if (text.size() > 1000) throw ApiError(400, "The filter text is too long");
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = gridNamed(screen, gridName);
        if (std::none_of(grid.filters.begin(), grid.filters.end(),
                         [&](const FilterFieldInfo& f) { return f.id == field; }))
            throw ApiError(400, "Unknown filter field");
        screen.setFilter(grid.name, field, text);
        // A one-row page with no sort is read only for its total, so the page can show how many
        // rows the new filter leaves.
        return json{{"ok", true}, {"total", screen.rows(grid.name, 0, 1, {}).total}};
    });
}

// The columns of a list as the person laid them out: [{key, shown, width}],
// kept for the person.
ApiResponse setLayout(Call& c) {
    // The layout is fully checked before the screen is touched: at most 1000 entries, each an
    // object with a key, a boolean "shown" and a width from 0 to 2000. Columns that are not named
    // need not appear.
    std::string gridName = stringField(c.body, "grid", false);
    auto columns = c.body.find("columns");
    if (columns == c.body.end() || !columns->is_array())
        throw ApiError(400, "Field \"columns\" must be a list");
    if (columns->size() > 1000) throw ApiError(400, "Too many columns");
    std::vector<ColumnLayout> layout;
    for (const json& column : *columns) {
        if (!column.is_object()) throw ApiError(400, "A column must be an object");
        ColumnLayout l;
        l.key = stringField(column, "key", true);
        auto shown = column.find("shown");
        if (shown == column.end() || !shown->is_boolean())
            throw ApiError(400, "Field \"shown\" must be true or false");
        l.shown = shown->get<bool>();
        l.width = static_cast<int32_t>(integerField(column, "width", 0, 2000));
        layout.push_back(std::move(l));
    }
    return onScreen(c, [&](Screen& screen) {
        GridInfo grid = gridNamed(screen, gridName);
        std::set<std::string> seen;
        // Each key must be one of the grid's layout columns and may appear only once. For example,
        // [{Code, shown, 120}, {Code, hidden, 0}] answers "A column is named twice".
        for (const ColumnLayout& l : layout) {
            if (std::none_of(grid.layout.begin(), grid.layout.end(),
                             [&](const ColumnLayout& x) { return x.key == l.key; }))
                throw ApiError(400, "Unknown column");
            if (!seen.insert(l.key).second) throw ApiError(400, "A column is named twice");
        }
        screen.setLayout(grid.name, layout);
        return json{{"ok", true}};
    });
}

ApiResponse setAttribute(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string field = stringField(c.body, "field", true);
    const json& value = plainValue(c.body);
    // Only a string value has a length limit here, of 100000 characters.
    if (value.is_string() && value.get_ref<const std::string&>().size() > 100000)
        throw ApiError(400, "The value is too long");
    return onScreen(c, [&](Screen& screen) {
        auto [grid, row] = attributeRow(screen, gridName, field);
        // Selector attributes are set through their button route. A check attribute takes a
        // boolean, while every other editor takes text; booleans sent to those editors are
        // refused.
        if (row.editor == "selector")
            throw ApiError(400, "The attribute is chosen through its button");
        // Numbers stay as typed ("1,5"): the grid reads them.
        if (row.editor != "check" && value.is_boolean())
            throw ApiError(400, "Field \"value\" must be text");
        // Every editor other than "check" is converted as "text", whatever its own name.
        Variant typed = typedValue(value, row.editor == "check" ? "check" : "text");
        return json{{"ok", screen.setAttribute(grid, field, typed)}};
    });
}

ApiResponse pressAttributeButton(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string field = stringField(c.body, "field", true);
    return onScreen(c, [&](Screen& screen) {
        // Only rows whose editor is "selector" have a button. The grid name from attributeRow is
        // passed on, since the request may have named none.
        auto [grid, row] = attributeRow(screen, gridName, field);
        if (row.editor != "selector") throw ApiError(400, "The attribute has no button");
        screen.attributeButton(grid, field);
        return json{{"ok", true}};
    });
}

ApiResponse selectAttribute(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string field = stringField(c.body, "field", true);
    return onScreen(c, [&](Screen& screen) {
        // The attribute row is looked up only to check that it exists and to get the grid's real
        // name.
        screen.selectAttribute(attributeRow(screen, gridName, field).first, field);
        return json{{"ok", true}};
    });
}

// The control is checked by its kind being "selector", whereas setValue and upload look at the
// format. Read-only selectors are refused as well.
ApiResponse pressControl(Call& c) {
    std::string control = stringField(c.body, "control", true);
    return onScreen(c, [&](Screen& screen) {
        std::vector<ControlInfo> controls = screen.controls();
        auto info = std::find_if(controls.begin(), controls.end(),
                                 [&](const ControlInfo& ci) { return ci.name == control; });
        if (info == controls.end()) throw ApiError(400, "Unknown control");
        if (info->kind != "selector") throw ApiError(400, "The control has no button");
        if (info->readOnly) throw ApiError(400, "The control is read-only");
        screen.pressControl(control);
        return json{{"ok", true}};
    });
}

ApiResponse pressFooter(Call& c) {
    // Any button from -2 to 99 is read, but it must match one of the footer's button ids. A screen
    // without a footer refuses every press.
    auto button = static_cast<int32_t>(integerField(c.body, "button", -2, 99));
    return onScreen(c, [&](Screen& screen) {
        std::optional<FooterInfo> footer = screen.footer();
        if (!footer) throw ApiError(400, "The screen has no footer");
        if (std::none_of(footer->buttons.begin(), footer->buttons.end(),
                         [&](const FooterButtonInfo& b) { return b.id == button; }))
            throw ApiError(400, "Unknown button");
        return json{{"pressed", screen.pressFooter(button)}};
    });
}

// "Alt+S": a letter or digit with Shift, Ctrl and Alt as the page names them.
ApiResponse pressKey(Call& c) {
    // Each "Modifier+" prefix is stripped in turn, and its mask is OR-ed into shift. For
    // "Ctrl+Alt+S", "Ctrl" is stripped first, leaving "Alt+S"; then "Alt" is stripped, leaving
    // "S". A trailing '+' stops the loop, so "Ctrl+" and "+" stay whole and fail the letter check.
    std::string key = stringField(c.body, "key", true);
    int32_t shift = 0;
    for (size_t plus; (plus = key.find('+')) != std::string::npos && plus + 1 < key.size();
         key.erase(0, plus + 1)) {
        const std::string part = key.substr(0, plus);
        if (part == "Shift")
            shift |= PeltaNom15::vbShiftMask;
        else if (part == "Ctrl")
            shift |= PeltaNom15::vbCtrlMask;
        else if (part == "Alt")
            shift |= PeltaNom15::vbAltMask;
        else
            throw ApiError(400, "Unknown key");
    }
    // Only one uppercase letter or digit is taken: "s" or "F5" answers 400.
    const bool letter =
        key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'));
    if (!letter) throw ApiError(400, "Unknown key");
    return onScreen(c, [&](Screen& screen) {
        // Keys reach only screens that have a footer.
        if (!screen.footer()) throw ApiError(400, "The screen takes no keys");
        // The character's own code is passed as the key code, together with the modifier mask.
        screen.keyDown(key[0], shift);
        return json{{"ok", true}};
    });
}

// An empty tree name takes the first tree, and the key must be one of that tree's node keys.
ApiResponse activateNode(Call& c) {
    std::string treeName = stringField(c.body, "tree", false);
    std::string key = stringField(c.body, "key", true);
    return onScreen(c, [&](Screen& screen) {
        std::vector<TreeInfo> trees = screen.trees();
        auto tree = std::find_if(trees.begin(), trees.end(), [&](const TreeInfo& t) {
            return treeName.empty() || t.name == treeName;
        });
        if (tree == trees.end()) throw ApiError(400, "Unknown tree");
        if (std::none_of(tree->nodes.begin(), tree->nodes.end(),
                         [&](const TreeNodeInfo& n) { return n.key == key; }))
            throw ApiError(400, "Unknown node");
        return json{{"ok", screen.activateNode(tree->name, key)}};
    });
}

// Both indexes are read as 0..99, then checked against the screen's actual tab strips and that
// strip's captions.
ApiResponse clickTab(Call& c) {
    auto strip = static_cast<int32_t>(integerField(c.body, "strip", 0, 99));
    auto tab = static_cast<int32_t>(integerField(c.body, "tab", 0, 99));
    return onScreen(c, [&](Screen& screen) {
        std::vector<TabStripInfo> strips = screen.tabStrips();
        if (static_cast<size_t>(strip) >= strips.size()) throw ApiError(400, "Unknown tab strip");
        if (static_cast<size_t>(tab) >= strips[static_cast<size_t>(strip)].captions.size())
            throw ApiError(400, "Unknown tab");
        return json{{"ok", screen.clickTab(strip, tab)}};
    });
}

// "rows" must be a list of strings; a missing or non-list "rows", or an empty list, answers "No
// rows". The grid name is passed to dropRows as given, while the tree and node are checked on the
// screen.
ApiResponse dropRows(Call& c) {
    std::string gridName = stringField(c.body, "grid", false);
    std::string treeName = stringField(c.body, "tree", false);
    std::string key = stringField(c.body, "key", true);
    std::vector<std::string> rows;
    if (auto it = c.body.find("rows"); it != c.body.end() && it->is_array())
        for (const auto& r : *it) {
            if (!r.is_string()) throw ApiError(400, "Rows are keys");
            rows.push_back(r.get<std::string>());
        }
    if (rows.empty()) throw ApiError(400, "No rows");
    return onScreen(c, [&](Screen& screen) {
        std::vector<TreeInfo> trees = screen.trees();
        auto tree = std::find_if(trees.begin(), trees.end(), [&](const TreeInfo& t) {
            return treeName.empty() || t.name == treeName;
        });
        if (tree == trees.end()) throw ApiError(400, "Unknown tree");
        if (std::none_of(tree->nodes.begin(), tree->nodes.end(),
                         [&](const TreeNodeInfo& n) { return n.key == key; }))
            throw ApiError(400, "Unknown node");
        return json{{"ok", screen.dropRows(gridName, rows, tree->name, key)}};
    });
}

// ---- the routes ---------------------------------------------------------------

enum class Access { Anyone, InSession };
// Json routes have their body parsed by route before the handler runs; None routes leave
// Call::body empty.
enum class Body { None, Json };  // whether the route reads a JSON object

struct Route {
    const char* method;
    // Segments; "{screen}" and "{dialog}" are ids, "{token}" a download's token.
    const char* pattern;
    Access access;
    Body body;
    // Every handler takes the filled-in Call and returns the response, or throws.
    ApiResponse (*handler)(Call&);
};

using enum Access;
using enum Body;

// route scans every entry, so two entries may share a path as long as their methods differ. Only
// {screen} and {dialog} are read by route; {token} and {media} are read by their handlers as
// path[2].
const Route kRoutes[] = {
    {"GET", "/api/info", Anyone, None, info},
    {"POST", "/api/session", Anyone, Json, startSession},
    {"DELETE", "/api/session", InSession, None, endSession},
    {"POST", "/api/session/close", InSession, None, endSession},  // a closing tab's beacon
    {"POST", "/api/dialog/{dialog}", InSession, Json, answerDialog},
    {"GET", "/api/downloads/{token}", InSession, None, download},
    {"GET", "/api/media/{media}", InSession, None, mediaFile},
    {"GET", "/api/navigation", InSession, None, navigation},
    {"POST", "/api/lists", InSession, Json, openList},
    {"GET", "/api/screens", InSession, None, listScreens},
    {"GET", "/api/screens/{screen}", InSession, None, describe},
    {"DELETE", "/api/screens/{screen}", InSession, None, closeScreen},
    {"GET", "/api/screens/{screen}/rows", InSession, None, rows},
    {"POST", "/api/screens/{screen}/execute", InSession, Json, execute},
    {"POST", "/api/screens/{screen}/values", InSession, Json, setValue},
    {"POST", "/api/screens/{screen}/upload", InSession, None, upload},
    {"POST", "/api/screens/{screen}/save", InSession, Json, save},
    {"POST", "/api/screens/{screen}/addrow", InSession, Json, addRow},
    {"POST", "/api/screens/{screen}/cells", InSession, Json, editCell},
    {"POST", "/api/screens/{screen}/cellbutton", InSession, Json, pressCell},
    {"POST", "/api/screens/{screen}/deleterow", InSession, Json, deleteRow},
    {"POST", "/api/screens/{screen}/current", InSession, Json, chooseRow},
    {"POST", "/api/screens/{screen}/group", InSession, Json, setGroup},
    {"POST", "/api/screens/{screen}/filter", InSession, Json, setFilter},
    {"POST", "/api/screens/{screen}/layout", InSession, Json, setLayout},
    {"POST", "/api/screens/{screen}/attributes", InSession, Json, setAttribute},
    {"POST", "/api/screens/{screen}/attributebutton", InSession, Json, pressAttributeButton},
    {"POST", "/api/screens/{screen}/attributeselect", InSession, Json, selectAttribute},
    {"POST", "/api/screens/{screen}/activate", InSession, Json, activateNode},
    {"POST", "/api/screens/{screen}/tab", InSession, Json, clickTab},
    {"POST", "/api/screens/{screen}/press", InSession, Json, pressControl},
    {"POST", "/api/screens/{screen}/footer", InSession, Json, pressFooter},
    {"POST", "/api/screens/{screen}/key", InSession, Json, pressKey},
    {"POST", "/api/screens/{screen}/drop", InSession, Json, dropRows},
};

// Whether `path` has the segments of the route's pattern, "{...}" matching any one.
bool matches(const Route& route, const std::vector<std::string>& path) {
    // The pattern is split again on every call. A segment starting with '{' matches any one path
    // segment, and the segment counts must be equal.
    std::vector<std::string> segments = splitPath(route.pattern);
    if (segments.size() != path.size()) return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (segments[i].front() != '{' && segments[i] != path[i]) return false;
    return true;
}

// The segment of a path the route matched where its pattern has `name`
// ("{screen}"); null when it has none.
const std::string* parameter(const Route& route, const std::vector<std::string>& path,
                             const std::string& name) {
    // Returns a pointer into the given path at the same index as the pattern's segment, so it is
    // only valid while that path vector lives (Call::path in route).
    std::vector<std::string> segments = splitPath(route.pattern);
    auto it = std::find(segments.begin(), segments.end(), name);
    return it == segments.end() ? nullptr : &path[static_cast<size_t>(it - segments.begin())];
}

}  // namespace

std::string errorBody(int status, const std::string& message) {
    // personError turns the status and message into the code and text that the person sees.
    PersonError e = personError(status, message);
    return dump(json{{"error", {{"status", status}, {"code", e.code}, {"message", e.text}}}});
}

bool wellFormedSessionId(const std::string& id) {
    // Exactly 32 characters, each a digit or a lowercase a–f; uppercase hex is refused.
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Api::Api(SessionManager& sessions, ApiOptions options)
    : sessions_(sessions), options_(std::move(options)) {}

std::shared_ptr<Session> Api::sessionOf(const std::string& sessionId) {
    // A malformed id never reaches the session manager's find.
    if (!wellFormedSessionId(sessionId)) return nullptr;
    return sessions_.find(sessionId);
}

ApiResponse Api::handle(const ApiRequest& request) {
    // The catch clauses are tried in order, so ApiError and ThreadStopped are handled before the
    // wider pelta::Error and std::exception clauses.
    try {
        return route(request);
    } catch (const ApiError& e) {
        ApiResponse refused{e.status, errorBody(e.status, e.what()), {}};
        // retryAfter is set only by the login throttle's 429 in startSession.
        refused.retryAfter = e.retryAfter;
        return refused;
    } catch (const ThreadStopped&) {
        // ThreadStopped means the session's thread has stopped, and the request answers 410.
        return ApiResponse{410, errorBody(410, "The session has ended"), {}};
    } catch (const pelta::Error& e) {
        // A screen's own failure: the page shows it; the session goes on.
        // Texts written for a person pass; the program's own words go to the
        // log, and the person reads what could not be done.
        PersonError shown = personError(422, e.description());
        // The person always gets personError's 422 text and the error's number. The full
        // description and its source go to the log only when bulgarianText is false for the
        // description.
        if (!bulgarianText(e.description()))
            logLine("request " + request.method + " " + request.path +
                    " refused: " + e.description() + " (" + e.source() + ")");
        json body = {{"error",
                      {{"status", 422},
                       {"code", shown.code},
                       {"message", shown.text},
                       {"number", e.number()}}}};
        return ApiResponse{422, dump(body), {}};
    } catch (const std::exception& e) {
        logLine(std::string("request ") + request.method + " " + request.path +
                " failed: " + e.what());
        // The exception's text goes only to the log; the person sees "Internal error".
        return ApiResponse{500, errorBody(500, "Internal error"), {}};
    } catch (...) {
        logLine(std::string("request ") + request.method + " " + request.path + " failed");
        return ApiResponse{500, errorBody(500, "Internal error"), {}};
    }
}

ApiResponse Api::route(const ApiRequest& r) {
    Call c(r, sessions_, options_, logins_);
    // The path needs at least two segments, the first being "api"; otherwise the answer is 404
    // before any session is looked up.
    if (c.path.size() < 2 || c.path[0] != "api") throw ApiError(404, "No such resource");
    const Route* route = nullptr;
    bool known = false;  // some route has this path
    bool open = true;    // and every such route is open to anyone
    // known is set when any route has this path. open stays true only while every such route is
    // Anyone. route ends as the last entry with this path and method.
    for (const Route& candidate : kRoutes) {
        if (!matches(candidate, c.path)) continue;
        known = true;
        open = open && candidate.access == Access::Anyone;
        if (r.method == candidate.method) route = &candidate;
    }
    // A path open to anyone answers without a session, even for a method it
    // does not take; every other request needs its session first.
    if (route ? route->access == Access::InSession : !(known && open)) {
        c.session = sessionOf(r.sessionId);
        if (!c.session)
            throw ApiError(401,
                           options_.requireLogin ? "Log in first" : "No session; start one first");
    }
    // A known path with a wrong method answers 405; a path no route has answers 404.
    if (!route)
        throw known ? ApiError(405, "Method not allowed") : ApiError(404, "No such resource");

    std::optional<UiTaskTag> tag;
    if (const std::string* id = parameter(*route, c.path, "{screen}")) {
        // The screen id must be from 1 to INT64_MAX/2. The tag made from it lives until route
        // returns, which covers the handler's run.
        c.screen = parseInteger(*id, 1, INT64_MAX / 2, "screen id");
        // What is asked of a screen also runs while that screen is shown in
        // a dialog its thread waits for.
        tag.emplace(c.screen);
    }
    if (const std::string* id = parameter(*route, c.path, "{dialog}"))
        c.dialog = static_cast<uint64_t>(parseInteger(*id, 1, INT64_MAX / 2, "dialog id"));
    // The body is parsed only for Json routes, before the handler runs, so a bad body fails before
    // any screen is touched.
    if (route->body == Body::Json) c.body = parseBody(r.body);
    return route->handler(c);
}

}  // namespace pelta::shell
