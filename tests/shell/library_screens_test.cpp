// The shell over the real library, framework and service: the currency-rate
// and partner screens driven through the JSON interface as the page drives
// them, on a temporary demo database.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>

#include "../framework/local_http.h"
#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "library/contracts/Constants.h"
#include "library_shell_fixture.h"
#include "platform/automation/registry.h"
#include "shell/api.h"
#include "shell/library_host.h"
#include "shell/screens/adapter.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::nextEvent;

// Fixture for the currency-rate and partner screens. Its helpers open lists, answer questions
// raised while a request waits, fill detail forms cell by cell and apply the list's quick filter
// as the page does.
class LibraryScreensTest : public testing::LibraryShellTest {
protected:
    int64_t openRatios() {
        // The new list's screen id is the base of every path of the list.
        json list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxRatios"})");
        return list["id"];
    }

    // Runs a request that asks a question, answers it with `button` and
    // answers the question's text and the request's response.
    std::pair<std::string, ApiResponse> answering(int32_t button, const std::string& method,
                                                  const std::string& p, const std::string& body) {
        // The sequence is read before the request, so the wait catches only the dialog this
        // request raises.
        uint64_t after = live().events().lastSequence();
        // The request blocks until its question is answered, so it runs on another thread. Copying
        // method, path and body into the lambda keeps them alive for that thread.
        auto pending = std::async(std::launch::async, [=, this] { return call(method, p, body); });
        json dialog = nextEvent(live().events(), "dialog", after);
        json answer = ok("POST", "/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
                         json{{"button", button}}.dump());
        // An answer the shell does not take fails here, before the blocked request is waited on.
        EXPECT_EQ(answer["answered"], true);
        // pending.get() waits until the request finishes after the answer; the question's text
        // comes back with the request's response.
        return {dialog["text"], pending.get()};
    }

    // A new rate through command 101, filled as the page fills it; answers the detail screen.
    int64_t newRate(int64_t list, const std::string& bank, const std::string& date,
                    const std::string& currency, const std::string& rate) {
        uint64_t after = live().events().lastSequence();
        // Command 101 makes a new rate; the form it opens is announced as a screen event, not in
        // the response.
        EXPECT_EQ(ok("POST", path(list, "execute"), R"({"command":101})")["handled"], true);
        json opened = nextEvent(live().events(), "screen", after);
        int64_t detail = opened["screen"];
        // The header values are set first; the bank may be empty, which the refusal test below
        // relies on.
        ok("POST", path(detail, "values"), json{{"control", "cboBank"}, {"value", bank}}.dump());
        ok("POST", path(detail, "values"), json{{"control", "dtpDate"}, {"value", date}}.dump());
        // The rows grid gets one empty row, whose key names the row in every cell request.
        json added = ok("POST", path(detail, "addrow"), R"({"grid":"geRows"})");
        EXPECT_EQ(added["added"], true);
        std::string row = added["key"];
        // Each cell is one request, in the order the page fills them: currency, units, then rate.
        for (auto [column, value] : {std::pair<std::string, std::string>{"Currency_ID", currency},
                                     {"Units", "1"},
                                     {"Rate", rate}}) {
            json cell =
                ok("POST", path(detail, "cells"),
                   json{{"grid", "geRows"}, {"row", row}, {"column", column}, {"value", value}}
                       .dump());
            // The column's name is added to the failure so a refused cell names itself.
            EXPECT_EQ(cell["ok"], true) << column;
        }
        return detail;
    }

    // The first bank by name, so every call answers the same ID; the detail check of cboBank's
    // value relies on that.
    std::string bank() { return scalar("SELECT ID FROM nom_banks ORDER BY Name LIMIT 1"); }
    std::string currency(const std::string& code) {
        // The currency's ID for an ISO code such as USD, EUR or BGN.
        return scalar("SELECT ID FROM nom_currencies WHERE Code = '" + code + "'");
    }

    // ---- partners

    int64_t openPartners() {
        // The partners' list screen id.
        json list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxContragents"})");
        return list["id"];
    }
    // The list's quick-filter text applied; answers the rows it leaves.
    int64_t filter(int64_t list, const std::string& text) {
        // The first grid and its first filter field are used; the partners' list offers exactly
        // one field, as a test below checks.
        json grid = ok("GET", path(list))["grids"][0];
        json r =
            ok("POST", path(list, "filter"),
               json{{"grid", grid["name"]}, {"field", grid["filters"][0]["id"]}, {"text", text}}
                   .dump());
        // The filter's total must agree with a fresh page of rows, so filtering and paging see the
        // same rows.
        EXPECT_EQ(r["total"], ok("GET", path(list, "rows"), {}, {{"count", "1"}})["total"]);
        return r["total"];
    }
    // The position of a list column by its key.
    static size_t column(const json& screen, const std::string& key) {
        // Only the first grid is searched. A missing key fails the test and answers 0, the first
        // column, so later checks read a wrong cell rather than throw.
        const json& columns = screen["grids"][0]["columns"];
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i]["key"] == key) return i;
        ADD_FAILURE() << "no column " << key;
        return 0;
    }
    // A missing control throws instead of answering a default, because the caller gets a reference
    // and there is no object to refer to.
    static const json& control(const json& screen, const std::string& name) {
        for (const json& c : screen["controls"])
            if (c["name"] == name) return c;
        throw std::runtime_error("no control " + name);
    }
    // Runs a command that shows a detail form; answers the form's screen.
    int64_t showing(int64_t list, const json& body) {
        // Read before the command so the wait sees only the screen this command opens.
        uint64_t after = live().events().lastSequence();
        // The command must be handled, or no screen event would come and the wait would not end in
        // a screen.
        EXPECT_EQ(ok("POST", path(list, "execute"), body.dump())["handled"], true);
        return nextEvent(live().events(), "screen", after)["screen"];
    }
    void setValue(int64_t screen, const std::string& name, const json& value) {
        // Sets one control's value as the page does.
        ok("POST", path(screen, "values"), json{{"control", name}, {"value", value}}.dump());
    }
};

// Navigation lists every known list, with a flag telling whether the library can make it.
TEST_F(LibraryScreensTest, NavigationOffersTheListsTheLibraryCanMake) {
    json nav = ok("GET", "/api/navigation");
    bool ratios = false, machines = false;
    for (const json& e : nav["lists"]) {
        // The rates' list is made by the library and so is available.
        if (e["id"] == "PeltaNom15.ctxRatios") {
            ratios = true;
            EXPECT_EQ(e["caption"], "Валутни курсове");
            EXPECT_EQ(e["available"], true);
        }
        if (e["id"] == "PeltaNom15.ctxMachines") {
            machines = true;  // a list the library does not offer yet
            EXPECT_EQ(e["available"], false);
        }
    }
    // Both entries must be present; a missing entry would leave its checks above unrun.
    EXPECT_TRUE(ratios && machines);
    // Lists not made yet are offered under their captions, not their names.
    std::map<std::string, std::string> captions;
    // Every caption must be a human caption, never a list name with its prefixes.
    for (const json& e : nav["lists"]) {
        const std::string caption = e["caption"];
        EXPECT_EQ(caption.find("ctx"), std::string::npos) << caption;
        EXPECT_EQ(caption.find("Pelta"), std::string::npos) << caption;
        captions[e["id"]] = caption;
    }
    // The seventeen lists, the category master lists of items and partners,
    // and the printed reports.
    EXPECT_EQ(captions.size(), 24u);
    EXPECT_EQ(captions["PeltaNom15.ctxLocks"], "Работни периоди");
    EXPECT_EQ(captions["PeltaNom15.frmCategoriesMasterList:1"], "Категории на продукти");
    EXPECT_EQ(captions["PeltaNom15.frmCategoriesMasterList:2"], "Категории на контрагенти");
    EXPECT_EQ(captions["PeltaNom15.cRepPriceListPrint:1"], "Печат на ценови листи");
    EXPECT_EQ(captions["PeltaNom15.cRepLabelsPrint:1"], "Печат на етикети");
    EXPECT_EQ(captions["PeltaNom15.arItemsMinMaxQuantity:1"],
              "Достигнати мин/макс количества по складове");
    EXPECT_EQ(captions["PeltaNom15.arBomsCost:1"], "Себестойност през рецепти");
    EXPECT_EQ(captions["PeltaNom15.arRepItemsReserved:1"], "Справка върху запазените количества");
    EXPECT_EQ(captions["PeltaNom15.ctxFlat"], "Референтни номенклатури");
    EXPECT_EQ(captions["PeltaNom15.ctxBonuses"], "Програми за лоялност");
    // A list marked unavailable is refused with 422, and the body carries the message shown to the
    // person.
    ApiResponse r = call("POST", "/api/lists", R"({"id":"PeltaNom15.ctxMachines"})");
    EXPECT_EQ(r.status, 422);
    EXPECT_NE(r.body.find("още не е наличен"), std::string::npos) << r.body;
}

TEST_F(LibraryScreensTest, TheRatesListShowsItsMenuColumnsAndGroupsAndPagesOnTheServer) {
    int64_t list = openRatios();
    json d = ok("GET", path(list));
    EXPECT_EQ(d["caption"], "Валутни курсове");
    std::map<int, std::string> shortcuts;
    // Each command's shortcut keyed by its id, so a missing command reads as absent from the map.
    for (const json& c : d["commands"])
        shortcuts[c["id"]] = c["shortcut"];
    EXPECT_EQ(shortcuts[101], "Ctrl+N");
    EXPECT_EQ(shortcuts[102], "Ctrl+O");
    EXPECT_EQ(shortcuts[205], "Del");
    EXPECT_EQ(shortcuts[207], "F5");
    EXPECT_FALSE(shortcuts.count(201)) << "the list removes save";

    const json& grid = d["grids"][0];
    EXPECT_EQ(grid["columns"][0]["caption"], "Дата");
    // The list groups by bank name, PrName.
    EXPECT_EQ(grid["groupColumn"], "PrName");
    // The first group is the entry for all rows; groups[1] is a real bank, used for the group
    // filter below.
    EXPECT_EQ(grid["groups"][0], "(Всички)");
    // With no group filter the grid counts every rate in the table.
    const int64_t all = count("SELECT COUNT(*) FROM nom_currratios");
    EXPECT_EQ(grid["rowCount"], all);

    // Pages in the asked order, from a clone: the grid's own order is untouched.
    json first = ok("GET", path(list, "rows"), {}, {{"count", "5"}});
    // A count of 500 asks for more than all rows, so the whole table comes in one page; the assert
    // checks that it did.
    json byBank = ok("GET", path(list, "rows"), {}, {{"count", "500"}, {"sort", "PrName:desc"}});
    EXPECT_EQ(byBank["total"], all);
    ASSERT_EQ(byBank["rows"].size(), static_cast<size_t>(all));
    // Descending is ascending reversed (texts by Bulgarian collation, on the server).
    json ascending = ok("GET", path(list, "rows"), {}, {{"count", "500"}, {"sort", "PrName:asc"}});
    std::vector<std::string> up, down;
    // cells[1] is PrName, the second declared column after Date.
    for (const json& row : ascending["rows"])
        up.push_back(row["cells"][1]);
    for (const json& row : byBank["rows"])
        down.push_back(row["cells"][1]);
    // Reversing the descending list must give the ascending one, so both sorts agree on one order.
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(up, down);
    // A table where every row had the same bank would pass the reversal test trivially; different
    // ends rule that out.
    EXPECT_NE(up.front(), up.back());
    // An unsorted page after sorted ones equals the first page, so sorting never changed the
    // grid's own order.
    EXPECT_EQ(ok("GET", path(list, "rows"), {}, {{"count", "5"}})["rows"], first["rows"]);
    // An unknown sort column is refused with 400 rather than ignored.
    ApiResponse bad = call("GET", path(list, "rows"), {}, {{"sort", "Nope:asc"}});
    EXPECT_EQ(bad.status, 400);

    // A group filter shows one bank's rates.
    std::string bankName = grid["groups"][1];
    ok("POST", path(list, "group"), json{{"grid", "geCtl"}, {"value", bankName}}.dump());
    json one = ok("GET", path(list, "rows"), {}, {{"count", "500"}});
    // Strictly fewer rows shows the group filter took effect; each row left must carry the chosen
    // bank.
    EXPECT_LT(one["total"].get<int64_t>(), all);
    for (const json& row : one["rows"])
        EXPECT_EQ(row["cells"][1], bankName);
    // A group value that is not one of the groups is refused with 400.
    EXPECT_EQ(call("POST", path(list, "group"), R"({"grid":"geCtl","value":"Няма такава"})").status,
              400);
}

// The columns a person shows, in their order and widths, are kept for that
// person: a new session of the same user opens the list as it was left.
TEST_F(LibraryScreensTest, AListsColumnLayoutIsKeptForThePersonInANewSession) {
    int64_t list = openRatios();
    // Each layout entry is flattened to key, + or - for shown, and width, e.g. "Note+120".
    auto layoutOf = [&](int64_t screen) {
        std::vector<std::string> out;
        const json d = ok("GET", path(screen));
        for (const json& l : d["grids"][0]["layout"])
            out.push_back(l["key"].get<std::string>() + (l["shown"] ? "+" : "-") +
                          std::to_string(l["width"].get<int>()));
        return out;
    };
    // The declared columns with captions for people; keys such as "ID" are not offered.
    EXPECT_EQ(layoutOf(list),
              (std::vector<std::string>{"Date+0", "PrName+0", "IsActive+0", "Note+0"}));

    // Only Note and Date are sent. The columns left out follow them, hidden, in their declared
    // order, which gives the kept list below; Date keeps width 0.
    ok("POST", path(list, "layout"),
       R"({"grid":"geCtl","columns":[{"key":"Note","shown":true,"width":120},)"
       R"({"key":"Date","shown":true,"width":0}]})");
    const std::vector<std::string> kept{"Note+120", "Date+0", "PrName-0", "IsActive-0"};
    EXPECT_EQ(layoutOf(list), kept);

    // Refused: a column not offered, one named twice, a width out of range.
    for (
        const char* body :
        {R"({"grid":"geCtl","columns":[{"key":"ID","shown":true,"width":0}]})",
         R"({"grid":"geCtl","columns":[{"key":"Date","shown":true,"width":0},{"key":"Date","shown":false,"width":0}]})",
         R"({"grid":"geCtl","columns":[{"key":"Date","shown":true,"width":5000}]})",
         R"({"grid":"geCtl","columns":[{"key":"Date","shown":"yes","width":0}]})"})
        EXPECT_EQ(call("POST", path(list, "layout"), body).status, 400) << body;
    // Every refused layout left the previous one as it was.
    EXPECT_EQ(layoutOf(list), kept);

    // Another session of the same person.
    session_ = ok("POST", "/api/session", "{}")["session"];
    EXPECT_EQ(layoutOf(openRatios()), kept);
}

TEST_F(LibraryScreensTest, ANewRateIsEnteredSavedAndShownInTheList) {
    int64_t list = openRatios();
    const int64_t before = count("SELECT COUNT(*) FROM nom_currratios");
    // The date is later than the rates the test expects to find, so this rate comes first when the
    // list is sorted newest first.
    int64_t detail = newRate(list, bank(), "2031-05-04", currency("USD"), "1.812345");

    json d = ok("GET", path(detail));
    EXPECT_EQ(d["kind"], "detail");
    bool offered = false;
    for (const json& c : d["controls"]) {
        // Only the bank drop-down is checked: its prompt, the ID newRate set, and non-empty
        // options.
        if (c["name"] != "cboBank") continue;
        EXPECT_EQ(c["prompt"], "Изберете банка");
        EXPECT_EQ(c["value"], bank());
        offered = !c["options"].empty();
    }
    EXPECT_TRUE(offered);
    const json& rowsGrid = d["grids"][0];
    EXPECT_EQ(rowsGrid["editable"], true);
    // The first column of the rows grid is the currency, offered as a list of choices.
    EXPECT_FALSE(rowsGrid["columns"][0]["options"].empty()) << "the currencies are offered";

    json saved = ok("POST", path(detail, "save"), "{}");
    EXPECT_EQ(saved["saved"], true);
    // The first save writes, so it is not reported as unchanged.
    EXPECT_EQ(saved["unchanged"], false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before + 1);
    // Saving again with nothing changed writes nothing and says so.
    json again = ok("POST", path(detail, "save"), "{}");
    EXPECT_EQ(again["unchanged"], true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before + 1);
    // The rate is read back as an integer: the typed 1.812345 is stored as 1812345, a million
    // times its value. The row is found by its stored Date value.
    EXPECT_EQ(count("SELECT Rate FROM nom_currratiosdetails d JOIN nom_currratios r ON "
                    "r.ID = d.CurrRatio_ID WHERE r.Date = 47972"),
              1812345);
    // The list shows it first when sorted by date, newest first.
    json top = ok("GET", path(list, "rows"), {}, {{"count", "1"}, {"sort", "Date:desc"}});
    EXPECT_EQ(top["total"], before + 1);
    // The newest rate's date cell is shown as an ISO date text.
    EXPECT_EQ(top["rows"][0]["cells"][0], "2031-05-04");
}

TEST_F(LibraryScreensTest, SavingWithoutABankIsRefusedWithAMessageAtTheField) {
    int64_t list = openRatios();
    // The bank is left empty, so the save must refuse.
    int64_t detail = newRate(list, "", "2031-05-04", currency("USD"), "1.8");
    // The refusal is a question answered with OK, and the save still returns with saved false.
    auto [text, response] = answering(PeltaNom15::vbOK, "POST", path(detail, "save"), "{}");
    EXPECT_EQ(text, "Моля изберете банка");
    EXPECT_EQ(json::parse(response.body)["saved"], false);
}

TEST_F(LibraryScreensTest, DeleteInactiveAsksAndTheAnswerDecides) {
    int64_t list = openRatios();
    int64_t detail = newRate(list, bank(), "2031-05-04", currency("USD"), "1.8");
    // Unchecking chkIsActive makes the rate inactive, which command 205 deletes only after asking.
    ok("POST", path(detail, "values"), R"({"control":"chkIsActive","value":false})");
    ASSERT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    const int64_t before = count("SELECT COUNT(*) FROM nom_currratios");

    // The inactive rate is the newest by date, so it is the top row.
    json top = ok("GET", path(list, "rows"), {}, {{"count", "1"}, {"sort", "Date:desc"}});
    std::string key = top["rows"][0]["key"];
    // Command 205 gets the row both as current and as the only selected key.
    std::string body = json{{"command", 205}, {"current", key}, {"selected", {key}}}.dump();
    // Answering No is a normal answer: status 200 and no row removed.
    auto [question, no] = answering(PeltaNom15::vbNo, "POST", path(list, "execute"), body);
    EXPECT_EQ(question, "Желаете ли да изтриете избраните неактивни номенклатури?");
    EXPECT_EQ(no.status, 200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before);

    // The same body again, now answered Yes, removes exactly one row.
    auto [again, yes] = answering(PeltaNom15::vbYes, "POST", path(list, "execute"), body);
    EXPECT_EQ(yes.status, 200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before - 1);
}

TEST_F(LibraryScreensTest, DeletingFromTheFormClosesItsScreen) {
    int64_t list = openRatios();
    int64_t detail = newRate(list, bank(), "2031-05-04", currency("EUR"), "1.95583");
    ASSERT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    const int64_t before = count("SELECT COUNT(*) FROM nom_currratios");
    // Command 118 deletes from the detail form itself, after asking.
    auto [question, r] =
        answering(PeltaNom15::vbYes, "POST", path(detail, "execute"), R"({"command":118})");
    EXPECT_EQ(question, "Желаете ли да изтриете номенклатурата?");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before - 1);
    // The form's screen is gone once its record is deleted, so its id answers 404.
    EXPECT_EQ(call("GET", path(detail)).status, 404) << "the detail screen closed";
    // The list's own total follows without being reopened.
    EXPECT_EQ(ok("GET", path(list, "rows"), {}, {{"count", "1"}})["total"], before - 1);
}

TEST_F(LibraryScreensTest, AClosedSessionTerminatesItsScreensAndReleasesTheLibrarysObjects) {
    int64_t list = openRatios();
    // Left unsaved, so closing the session must also release a form holding unsaved changes.
    newRate(list, bank(), "2031-05-04", currency("USD"), "1.8");  // unsaved
    ok("POST", "/api/session/close", "{}");
    // DllCanUnloadNow answers kOk only when the library has no live objects left.
    auto canUnload = reinterpret_cast<pelta::HResult (*)()>(
        pelta::serverEntryPoint(PELTA_LIBRARY_FILE, "DllCanUnloadNow"));
    EXPECT_EQ(canUnload(), pelta::kOk) << "every object of the library was released";
    // The closed session's screens answer 401, the session itself being gone.
    EXPECT_EQ(call("GET", path(list)).status, 401);
}

TEST_F(LibraryScreensTest, ASessionEndingDuringAQuestionUnwindsTheScreen) {
    int64_t list = openRatios();
    json top = ok("GET", path(list, "rows"), {}, {{"count", "1"}});
    std::string key = top["rows"][0]["key"];
    uint64_t after = live().events().lastSequence();
    // The delete asks a question and blocks, so it runs on another thread.
    auto pending = std::async(std::launch::async, [&] {
        return call("POST", path(list, "execute"),
                    json{{"command", 205}, {"current", key}, {"selected", {key}}}.dump());
    });
    // Waits only until the question is up; it is never answered.
    nextEvent(live().events(), "dialog", after);
    // Counted while the question is open and before the release, so the check below compares
    // against the state at the question.
    const int64_t before = count("SELECT COUNT(*) FROM nom_currratios");
    sessions_->release(session_);  // the tab went away mid-question
    // Any status below 500 passes: the request may be refused, but must not fail inside the
    // server.
    EXPECT_LT(pending.get().status, 500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before) << "answered No";
}

TEST_F(LibraryScreensTest, ThePartnersListOffersItsQuickFilterAndFiltersOnTheServer) {
    int64_t list = openPartners();
    json d = ok("GET", path(list));
    EXPECT_EQ(d["caption"], "Контрагенти");
    const json& grid = d["grids"][0];
    const int64_t all = count("SELECT COUNT(*) FROM nom_contragents");
    // More than ten partners, so a filter that removes rows can be told from one that removes
    // none.
    ASSERT_GT(all, 10);
    EXPECT_EQ(grid["rowCount"], all);
    EXPECT_EQ(grid["filterHint"],
              "(префикс '/' за търсене по код, '//' за търсене по адрес и др.)");
    // Only the typed field is offered: the tree's type and group fields are the list's own.
    ASSERT_EQ(grid["filters"].size(), 1u) << grid["filters"].dump();
    EXPECT_EQ(grid["filters"][0]["caption"], "Търсене");
    EXPECT_EQ(grid["filters"][0]["text"], "");

    // A page of rows, then the name search, the code search and the address search.
    EXPECT_EQ(ok("GET", path(list, "rows"), {}, {{"count", "7"}})["rows"].size(), 7u);
    // The name of the partner with code 3 is the search text; instr counts the names holding it
    // anywhere, the rule the list must follow.
    const std::string name = scalar("SELECT Name FROM nom_contragents WHERE Code = '3'");
    EXPECT_EQ(filter(list, name),
              count("SELECT COUNT(*) FROM nom_contragents WHERE instr(Name, '" + name + "') > 0"));
    json rows = ok("GET", path(list, "rows"), {}, {{"count", "100"}});
    // The Name column's position comes from the description, not a fixed index.
    const size_t nameColumn = column(d, "Name");
    for (const json& row : rows["rows"])
        EXPECT_NE(row["cells"][nameColumn].get<std::string>().find(name), std::string::npos);
    // The applied text is echoed back in the description, so the page can show it again.
    EXPECT_EQ(ok("GET", path(list))["grids"][0]["filters"][0]["text"], name) << "the text stays";

    // A leading "/" searches codes: "/1" matches every code holding a 1.
    EXPECT_EQ(filter(list, "/1"),
              count("SELECT COUNT(*) FROM nom_contragents WHERE instr(Code, '1') > 0"));
    const std::string phone = scalar("SELECT Phone FROM nom_contragents WHERE Code = '5'");
    // A leading "//" searches the address fields; the phone of code 5 matches exactly one partner.
    EXPECT_EQ(filter(list, "//" + phone), 1);
    EXPECT_EQ(filter(list, "няма 'такъв' * партньор"), 0) << "quotes and stars are plain text";
    // Empty text clears the filter and every partner shows again.
    EXPECT_EQ(filter(list, ""), all);

    // Only the offered fields may be set.
    EXPECT_EQ(call("POST", path(list, "filter"), R"({"field":803,"text":"x"})").status, 400);
    EXPECT_EQ(call("POST", path(list, "filter"), R"({"field":"1","text":"x"})").status, 400);
    EXPECT_EQ(call("POST", path(list, "filter"), R"({"field":1,"text":5})").status, 400);
}

TEST_F(LibraryScreensTest, APartnerFoundInTheListIsOpenedChangedAndSaved) {
    int64_t list = openPartners();
    const std::string name = scalar("SELECT Name FROM nom_contragents WHERE Code = '2'");
    // The name matches exactly one partner, so the filtered list has one row to open.
    ASSERT_EQ(filter(list, name), 1);
    std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
    // Command 102 on the current row opens its detail form.
    int64_t detail = showing(list, {{"command", 102}, {"current", key}});

    json d = ok("GET", path(detail));
    EXPECT_EQ(d["kind"], "detail");
    EXPECT_EQ(control(d, "txtName")["value"], name);
    // The further fields are attributes in their groups.
    bool phone = false;
    // Phone is looked up among the attribute rows; the last matching row decides, and it must be
    // in group 1.
    for (const json& g : d["attributeGrids"])
        for (const json& r : g["rows"])
            if (r["field"] == "Phone") phone = r["group"] == 1;
    EXPECT_TRUE(phone) << d["attributeGrids"].dump();
    EXPECT_FALSE(control(d, "cboCgType")["options"].empty()) << "the types are offered";
    // Grid names collected into a set so each expected grid is checked by membership.
    std::set<std::string> grids;
    for (const json& g : d["grids"])
        grids.insert(g["name"]);
    for (const char* g : {"gePersons", "geAddresses", "geBankAcc"})
        EXPECT_TRUE(grids.count(g)) << g;
    // The persons grid's total must match the persons joined to code 2.
    json persons = ok("GET", path(detail, "rows"), {}, {{"grid", "gePersons"}});
    EXPECT_EQ(persons["total"], count("SELECT COUNT(*) FROM nom_cgpersons p JOIN nom_contragents "
                                      "c ON c.ID = p.Cg_ID WHERE c.Code = '2'"));

    // Attributes are set through their own endpoint, not through control values.
    ASSERT_EQ(ok("POST", path(detail, "attributes"),
                 json{{"field", "Phone"}, {"value", "+359 2 9876543"}}.dump())["ok"],
              true);
    ASSERT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    EXPECT_EQ(scalar("SELECT Phone FROM nom_contragents WHERE Code = '2'"), "+359 2 9876543");
    // The list shows the saved row, still filtered.
    json rows = ok("GET", path(list, "rows"), {}, {{"count", "5"}});
    ASSERT_EQ(rows["total"], 1);
    // The Phone column is looked up in a fresh description of the list.
    EXPECT_EQ(rows["rows"][0]["cells"][column(ok("GET", path(list)), "Phone")], "+359 2 9876543");
}

TEST_F(LibraryScreensTest, ANewPartnerIsCheckedSavedAndShownInTheList) {
    int64_t list = openPartners();
    const int64_t before = count("SELECT COUNT(*) FROM nom_contragents");
    int64_t detail = showing(list, {{"command", 101}});
    // Only the address is filled, so the save fails on the missing name.
    setValue(detail, "txtAddress", "гр. Варна, ул. Тестова 1");
    // Without a name the form says so at the field.
    auto [refusal, response] = answering(PeltaNom15::vbOK, "POST", path(detail, "save"), "{}");
    EXPECT_EQ(refusal, "Невалидно име");
    EXPECT_EQ(json::parse(response.body)["saved"], false);

    setValue(detail, "txtName", "Браузър Тест ООД");
    setValue(detail, "txtBulstat", "203040500");  // 2+9+20+35 = 66, remainder 0
    json added = ok("POST", path(detail, "addrow"), R"({"grid":"gePersons"})");
    ASSERT_EQ(added["added"], true);
    json cell = ok("POST", path(detail, "cells"),
                   json{{"grid", "gePersons"},
                        {"row", added["key"]},
                        {"column", "Name"},
                        {"value", "Иван Тестов"}}
                       .dump());
    EXPECT_EQ(cell["ok"], true);
    // A second person typed by mistake, then deleted from the grid: the first
    // one, left while edited, is kept.
    json second = ok("POST", path(detail, "addrow"), R"({"grid":"gePersons"})");
    ASSERT_EQ(second["added"], true);
    ok("POST", path(detail, "cells"),
       json{{"grid", "gePersons"}, {"row", second["key"]}, {"column", "Name"}, {"value", "Грешка"}}
           .dump());
    // The second row is deleted before any save, so it is never written.
    json deleted = ok("POST", path(detail, "deleterow"),
                      json{{"grid", "gePersons"}, {"row", second["key"]}}.dump());
    EXPECT_EQ(deleted["deleted"], true);
    // One person is left in the grid after the delete.
    EXPECT_EQ(ok("GET", path(detail, "rows"), {}, {{"grid", "gePersons"}})["total"], 1);
    json saved = ok("POST", path(detail, "save"), "{}");
    ASSERT_EQ(saved["saved"], true);
    // Exactly one person is saved for the new partner, the one kept in the grid.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgpersons p JOIN nom_contragents c ON c.ID = "
                    "p.Cg_ID WHERE c.Name = 'Браузър Тест ООД'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents"), before + 1);
    EXPECT_EQ(scalar("SELECT p.Name FROM nom_cgpersons p JOIN nom_contragents c ON c.ID = "
                     "p.Cg_ID WHERE c.Name = 'Браузър Тест ООД'"),
              "Иван Тестов");
    // The new partner is found by the list's search.
    EXPECT_EQ(filter(list, "Браузър Тест"), 1);
}

// ---- a selector shown in a dialog

class ItemSelectorScreensTest : public LibraryScreensTest {
protected:
    // The item of that code opened from the items' list; answers its screen.
    int64_t openItem(const std::string& code) {
        json list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})");
        // The list id is kept in items_ for the test's later use.
        items_ = list["id"];
        // A leading "/" searches codes; exactly one item is expected.
        EXPECT_EQ(filter(items_, "/" + code), 1);
        std::string key = ok("GET", path(items_, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
        return showing(items_, {{"command", 102}, {"current", key}});
    }
    // The attribute's button pressed; answers the dialog it shows and the
    // request, which waits for the dialog.
    std::pair<json, std::future<ApiResponse>> pressButton(int64_t detail,
                                                          const std::string& field) {
        uint64_t after = live().events().lastSequence();
        // The button shows a selector dialog and its request waits for the answer, so it runs on
        // another thread; the future is handed back for the caller to answer and then get.
        auto pending = std::async(std::launch::async, [=, this] {
            return call("POST", path(detail, "attributebutton"), json{{"field", field}}.dump());
        });
        // The future is moved out since std::future cannot be copied.
        return {nextEvent(live().events(), "dialog", after), std::move(pending)};
    }
    json attribute(int64_t detail, const std::string& field) {
        // The detail screen is read again on each call, so it shows a value set by a selector that
        // closed.
        const json d = ok("GET", path(detail));
        for (const json& g : d["attributeGrids"])
            for (const json& r : g["rows"])
                if (r["field"] == field) return r;
        ADD_FAILURE() << "no attribute " << field;
        return {};
    }
    // Unlike ok, it answers the raw response, so refused answers can be checked by status.
    ApiResponse answer(const json& dialog, const json& body) {
        return call("POST", "/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
                    body.dump());
    }

    int64_t items_ = 0;
};

TEST_F(ItemSelectorScreensTest, TheProducerIsChosenInThePartnersListShownInADialog) {
    int64_t detail = openItem("0000007");
    const std::string name = scalar("SELECT Name FROM nom_contragents WHERE Code = '4'");
    const std::string id = scalar("SELECT ID FROM nom_contragents WHERE Code = '4'");

    auto [dialog, pending] = pressButton(detail, "ProducerCg_ID");
    EXPECT_EQ(dialog["kind"], "selector");
    EXPECT_EQ(dialog["caption"], "Производител");
    // The selector's dialog offers exactly OK and Cancel.
    EXPECT_EQ(dialog["buttons"], json({PeltaNom15::vbOK, PeltaNom15::vbCancel}));
    const int64_t selector = dialog["screen"];

    // While the item's request waits, the list in the dialog is described,
    // paged and filtered on the same session's thread.
    json d = ok("GET", path(selector));
    EXPECT_EQ(d["kind"], "selector");
    EXPECT_EQ(d["caption"], "Контрагенти");
    EXPECT_TRUE(d["commands"].empty());
    ASSERT_EQ(d["grids"].size(), 1u);
    EXPECT_EQ(d["grids"][0]["rowCount"], count("SELECT COUNT(*) FROM nom_contragents"));
    // The filter helper works on the selector's screen id, since the selector describes a list
    // grid like any list.
    EXPECT_EQ(filter(selector, name), 1);
    std::string key = ok("GET", path(selector, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
    EXPECT_EQ(ok("POST", path(selector, "execute"), R"({"command":101})")["handled"], false)
        << "a selector offers no commands";
    // A zero wait shows the button's request still blocked on the dialog.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // Button 1 with the row as current and as selected chooses that partner.
    EXPECT_EQ(answer(dialog, {{"button", 1}, {"current", key}, {"selected", {key}}}).status, 200);
    EXPECT_EQ(pending.get().status, 200);
    json producer = attribute(detail, "ProducerCg_ID");
    EXPECT_EQ(producer["value"], id);
    EXPECT_EQ(producer["text"], name);
    // The selector's screen closes with its dialog, so its id answers 404.
    EXPECT_EQ(call("GET", path(selector)).status, 404) << "gone with its dialog";

    ASSERT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    EXPECT_EQ(scalar("SELECT ProducerCg_ID FROM nom_items WHERE Code = '0000007'"), id);
}

TEST_F(ItemSelectorScreensTest, ACancelledSelectorLeavesTheAttributeAndBadAnswersAreRefused) {
    int64_t detail = openItem("0000007");
    auto [dialog, pending] = pressButton(detail, "SecItm_ID");
    EXPECT_EQ(dialog["caption"], "Продукт");
    const int64_t selector = dialog["screen"];
    EXPECT_EQ(ok("GET", path(selector))["caption"], "Продукти и материали");
    // A string for "selected", an array of numbers, and a button not offered are each refused with
    // 400, and the dialog stays open for the next answer.
    EXPECT_EQ(answer(dialog, {{"button", 1}, {"selected", "x"}}).status, 400);
    EXPECT_EQ(answer(dialog, {{"button", 1}, {"selected", {1}}}).status, 400);
    EXPECT_EQ(answer(dialog, {{"button", 6}}).status, 400);
    // Button 2 cancels: the request returns 200 and the attribute stays null.
    EXPECT_EQ(answer(dialog, {{"button", 2}}).status, 200);
    EXPECT_EQ(pending.get().status, 200);
    EXPECT_TRUE(attribute(detail, "SecItm_ID")["value"].is_null());

    // A row key the list does not have chooses nothing.
    auto [again, waiting] = pressButton(detail, "SecItm_ID");
    // A row key the list does not have is accepted as an answer but chooses nothing.
    EXPECT_EQ(answer(again, {{"button", 1}, {"current", "999999"}}).status, 200);
    EXPECT_EQ(waiting.get().status, 200);
    EXPECT_TRUE(attribute(detail, "SecItm_ID")["value"].is_null());
}

TEST_F(ItemSelectorScreensTest, ASessionEndingDuringASelectorUnwindsAndReleasesEverything) {
    int64_t detail = openItem("0000007");
    auto [dialog, pending] = pressButton(detail, "ImporterCg_ID");
    // The selector's rows are paged before the release, so the selector is in use when the session
    // ends.
    ok("GET", path(dialog["screen"].get<int64_t>(), "rows"), {}, {{"count", "5"}});
    sessions_->release(session_);  // the tab went away with the dialog up
    // Below 500 only: the waiting request may be refused, but not fail inside the server.
    EXPECT_LT(pending.get().status, 500);
    auto canUnload = reinterpret_cast<pelta::HResult (*)()>(
        pelta::serverEntryPoint(PELTA_LIBRARY_FILE, "DllCanUnloadNow"));
    // kOk shows every object of the library was released, the selector included.
    EXPECT_EQ(canUnload(), pelta::kOk) << "the selector went with its form";
}

}  // namespace
}  // namespace pelta::shell

namespace pelta::shell {
namespace {

// The item editor's barcode preview as the page drives it: the preview is an
// SVG value of its control, the row the person stands on is drawn, and the
// saved metafile reaches the page as a download.
TEST_F(LibraryScreensTest, TheItemsPriceColumnsAreFilledForEveryRowOfAPage) {
    json opened = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})");
    const int64_t list = opened["id"];
    const json d = ok("GET", path(list));
    const json rows = ok("GET", path(list, "rows"), {}, {{"count", "100"}});
    // The items must fit in one page of 100, so every item's row is checked.
    ASSERT_EQ(rows["rows"].size(), std::stoul(scalar("SELECT COUNT(*) FROM nom_items")));
    for (const char* key :
         {"BasePrice", "BasePriceWithVat", "MeasureCode", "CurrencyCode", "Rate"}) {
        const size_t at = column(d, key);
        // Every row of the page must have its price, measure, currency and rate cells filled, not
        // only the first.
        for (const json& row : rows["rows"])
            EXPECT_FALSE(row["cells"][at].is_null()) << key << " of row " << row["index"];
    }
}

// Text typed into the items' search is text: "%", "_" and quotes find the
// rows whose name holds them as typed, and only those.
TEST_F(LibraryScreensTest, TheItemsSearchFindsTypedWildcardsAndQuotesAsText) {
    auto db = pelta::bll::openDatabase(db_);
    const char* names[] = {"Сок 100% ябълка",   "Сок 100 ябълка",    "Сок 1000 ябълка",
                           "Нектар 50%_ябълка", "Нектар 50%xябълка", "Сок O'Brien"};
    // The first six items by code are renamed, one name each.
    for (int i = 0; i < 6; ++i) {
        // OFFSET i picks the i-th item by code; the name is bound as a parameter, so its quote and
        // % characters reach the row unchanged.
        auto st = db->prepare(
            "UPDATE nom_items SET Name = ?1 WHERE ID = (SELECT ID FROM "
            "nom_items ORDER BY Code LIMIT 1 OFFSET " +
            std::to_string(i) + ")");
        st->bind(1, pelta::Variant(std::string(names[i])));
        st->step();
    }
    // The database handle is released before the list is opened.
    db.reset();
    int64_t list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})")["id"];
    // Only "Сок 100% ябълка" holds this text; with % as a wildcard "Сок 1000 ябълка" would match
    // too.
    EXPECT_EQ(filter(list, "100% ябълка"), 1);
    // Only "Нектар 50%_ябълка" holds it; with _ as a wildcard "Нектар 50%xябълка" would match too.
    EXPECT_EQ(filter(list, "50%_ябълка"), 1);
    // Read as text, "%_ябълка" appears only in the 50%_ name.
    EXPECT_EQ(filter(list, "%_ябълка"), 1);
    // The quote is searched as a character and finds the one name holding it.
    EXPECT_EQ(filter(list, "O'Brien"), 1);
    // "0 ябълка" is in "Сок 100 ябълка" and "Сок 1000 ябълка"; in "Сок 100% ябълка" a % follows
    // the 0, so 2.
    EXPECT_EQ(filter(list, "0 ябълка"), 2);
}

TEST_F(LibraryScreensTest, TheItemsBarcodePreviewFollowsTheChosenRowAndIsSavedAsADownload) {
    json opened = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})");
    int64_t list = opened["id"];
    std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
    int64_t detail = showing(list, {{"command", 102}, {"current", key}});
    ASSERT_EQ(
        ok("POST", path(detail, "activate"), R"({"tree":"trvLists","key":"Баркодове"})")["ok"],
        true);

    json d = ok("GET", path(detail));
    const json& picture = control(d, "imgBarCode");
    EXPECT_EQ(picture["kind"], "picture");
    EXPECT_EQ(picture["group"], "Баркодове");
    EXPECT_TRUE(picture["readOnly"]);
    ASSERT_TRUE(picture["value"].is_string());
    // rfind from position 0 checks that the value starts with "<svg".
    EXPECT_EQ(picture["value"].get<std::string>().rfind("<svg", 0), 0u);
    // The picture is read only: setting its value is refused with 400.
    EXPECT_EQ(call("POST", path(detail, "values"),
                   R"({"control":"imgBarCode","value":"<svg onload=\"x\"/>"})")
                  .status,
              400)
        << "the page never sets the picture";

    json rows = ok("GET", path(detail, "rows"), {}, {{"grid", "geBarCodes"}});
    // The opened item has two barcodes; the second is chosen so the preview has to change.
    ASSERT_EQ(rows["total"], 2);
    // The Code column's index comes from the detail description and stays 0 if the grid has none.
    size_t codeColumn = 0;
    for (const json& g : d["grids"])
        if (g["name"] == "geBarCodes")
            for (size_t i = 0; i < g["columns"].size(); ++i)
                if (g["columns"][i]["key"] == "Code") codeColumn = i;
    const json& second = rows["rows"][1];
    // Choosing the current row of geBarCodes updates the barcode field and its preview.
    EXPECT_EQ(ok("POST", path(detail, "current"),
                 json{{"grid", "geBarCodes"}, {"row", second["key"]}}.dump())["ok"],
              true);
    d = ok("GET", path(detail));
    const std::string code = second["cells"][codeColumn];
    EXPECT_EQ(control(d, "txtBarCode")["value"], code);
    // Six characters of the code from its second one must appear in the SVG, so a preview still
    // drawn for the first row fails.
    EXPECT_NE(control(d, "imgBarCode")["value"].get<std::string>().find(code.substr(1, 6)),
              std::string::npos);
    // An unknown row key is refused with 422, an unknown grid with 400.
    EXPECT_EQ(
        call("POST", path(detail, "current"), R"({"grid":"geBarCodes","row":"999999"})").status,
        422);
    EXPECT_EQ(call("POST", path(detail, "current"), R"({"grid":"geNone","row":"1"})").status, 400);

    uint64_t after = live().events().lastSequence();
    // Command 10006 saves the preview and offers it as a download event carrying a token.
    EXPECT_EQ(ok("POST", path(detail, "execute"), R"({"command":10006})")["handled"], true);
    json offered = nextEvent(live().events(), "download", after);
    EXPECT_EQ(offered["name"], code + ".wmf");
    // The token is fetched from the downloads endpoint.
    ApiResponse file = call("GET", "/api/downloads/" + offered["token"].get<std::string>());
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
    // The response's disposition carries the file name.
    EXPECT_NE(file.disposition.find(code + ".wmf"), std::string::npos);
}

// Two sessions over the same screens: each form, tree and list belongs to
// its own session, and one session ending leaves the other's forms alone.
TEST_F(LibraryScreensTest, SessionsKeepTheirOwnFormsAndTreesWhenAnotherEnds) {
    const std::string first = session_;
    // An item form open in a session, on the node `node`: answers the form's screen.
    auto openItemOn = [&](const std::string& node) {
        json opened = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})");
        int64_t list = opened["id"];
        std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
        int64_t detail = showing(list, {{"command", 102}, {"current", key}});
        EXPECT_EQ(ok("POST", path(detail, "activate"),
                     json{{"tree", "trvLists"}, {"key", node}}.dump())["ok"],
                  true);
        return detail;
    };
    // Answers the selected node of trvLists, or "(no tree)" when the screen has none.
    auto selectedNode = [&](int64_t detail) -> std::string {
        const json screen = ok("GET", path(detail));
        for (const json& t : screen["trees"])
            if (t["name"] == "trvLists") return t["selected"];
        return "(no tree)";
    };
    const int64_t mine = openItemOn("Баркодове");

    // A second session for the same person; session_ now sends every request under it.
    session_ = ok("POST", "/api/session", "{}")["session"];
    const std::string second = session_;
    const int64_t theirs = openItemOn("Фасети на мерки");
    EXPECT_EQ(selectedNode(theirs), "Фасети на мерки");

    // Back in the first session, its form keeps the node it was moved to.
    session_ = first;
    EXPECT_EQ(selectedNode(mine), "Баркодове") << "the other session's click stays there";

    // The other session ends: its entry object terminates its own forms only.
    session_ = second;
    ok("POST", "/api/session/close", "{}");
    session_ = first;
    EXPECT_EQ(selectedNode(mine), "Баркодове");
    ApiResponse click =
        call("POST", path(mine, "activate"), R"({"tree":"trvLists","key":"Фасети на мерки"})");
    // The first session's form still takes clicks after the other session closed.
    ASSERT_EQ(click.status, 200) << click.body;
    EXPECT_EQ(selectedNode(mine), "Фасети на мерки");
    json barcodes = ok("POST", path(mine, "activate"), R"({"tree":"trvLists","key":"Баркодове"})");
    EXPECT_EQ(barcodes["ok"], true);
    // The form still shows its item's two barcodes.
    EXPECT_EQ(ok("GET", path(mine, "rows"), {}, {{"grid", "geBarCodes"}})["total"], 2)
        << "the form still shows its item";
}

}  // namespace
}  // namespace pelta::shell

namespace pelta::shell {
namespace {

TEST_F(LibraryScreensTest, TheFlatListsShowTheirTreeAndAreEditedInPlaceWhenSwitchedOn) {
    json opened = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxFlat"})");
    const int64_t list = opened["id"];
    json d = ok("GET", path(list));
    ASSERT_EQ(d["trees"].size(), 1u);
    // The tree opens on node "2#".
    EXPECT_EQ(d["trees"][0]["selected"], "2#");
    EXPECT_EQ(d["grids"][0]["editable"], false) << "read-only until switched on";
    // Node "8#" shows three rows; the later total of 4 is those three and the one added.
    ok("POST", path(list, "activate"), R"({"tree":"tvKinds","key":"8#"})");
    EXPECT_EQ(ok("GET", path(list, "rows"))["total"], 3);
    // Switching editing on draws the list anew with an editable grid.
    uint64_t after = live().events().lastSequence();
    // Command 919 switches editing on; the list is redrawn, and the redraw is announced as a
    // screen event naming the same list.
    ok("POST", path(list, "execute"), R"({"command":919})");
    json changed = nextEvent(live().events(), "screen", after);
    EXPECT_EQ(changed["screen"], list);
    d = ok("GET", path(list));
    ASSERT_EQ(d["grids"][0]["editable"], true);
    json added = ok("POST", path(list, "addrow"), R"({"grid":"geCtl"})");
    ASSERT_EQ(added["added"], true);
    const std::string row = added["key"];
    // The new row's code and name are set cell by cell, with no save request.
    ok("POST", path(list, "cells"),
       json{{"grid", "geCtl"}, {"row", row}, {"column", "Code"}, {"value", "7"}}.dump());
    ok("POST", path(list, "cells"),
       json{{"grid", "geCtl"}, {"row", row}, {"column", "Name"}, {"value", "Шофьор"}}.dump());
    // Switching it off saves.
    ok("POST", path(list, "execute"), R"({"command":919})");
    // Switching editing off wrote the new position.
    EXPECT_EQ(scalar("SELECT Name FROM nom_positions WHERE Code = '7'"), "Шофьор");
    d = ok("GET", path(list));
    EXPECT_EQ(d["grids"][0]["editable"], false);
    // The node now shows four rows, the new one included.
    EXPECT_EQ(ok("GET", path(list, "rows"))["total"], 4);
}

// ---- a form shown modally: the check of a VAT number

TEST_F(LibraryScreensTest, TheVatCheckIsAFormDialogDrawnAnewWhenItsAnswerArrives) {
    // A local HTTP service stands in for the VAT check with one canned XML answer; release() below
    // lets it arrive, so the modal can be checked while it waits.
    fwtest::LocalHttp service;
    service.answer({200,
                    "<a:checkVatResponse><a:countryCode>BG</a:countryCode><a:vatNumber>123456786"
                    "</a:vatNumber><a:valid>true</a:valid><a:name>ПРОБА - АД</a:name>"
                    "<a:address>гр. София</a:address></a:checkVatResponse>",
                    "text/xml", true});
    ::setenv("PELTA_VAT_SERVICE_URL", service.url().c_str(), 1);
    int64_t list = openPartners();
    std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
    int64_t detail = showing(list, {{"command", 102}, {"current", key}});
    // The VAT number is typed before its button is pressed.
    setValue(detail, "txtTaxNo", "BG123456786");
    // Pressing a control without a button is refused with 400.
    EXPECT_EQ(call("POST", path(detail, "press"), R"({"control":"txtName"})").status, 400)
        << "a typed field has no button";

    uint64_t after = live().events().lastSequence();
    // Pressing the tax number's button shows a form modally and blocks until it closes, so it runs
    // on another thread.
    auto pending = std::async(std::launch::async, [=, this] {
        return call("POST", path(detail, "press"), R"({"control":"txtTaxNo"})");
    });
    json dialog = nextEvent(live().events(), "dialog", after);
    EXPECT_EQ(dialog["kind"], "form");
    EXPECT_EQ(dialog["caption"], "Проверка на ДДС номер");
    const int64_t modal = dialog["screen"];
    // Waiting: the form is described and answers on the session's thread.
    json d = ok("GET", path(modal));
    // The dialog event says form, while the screen itself describes itself as modal.
    EXPECT_EQ(d["kind"], "modal");
    EXPECT_TRUE(d["commands"].empty());
    EXPECT_EQ(d["footer"]["status"], "Получаване на данни...");
    // Before the answer the confirm button -2 is disabled and only cancel -1 is enabled.
    EXPECT_EQ(d["footer"]["buttons"],
              json::parse(R"([{"id":-2,"caption":"Потвърждаване","enabled":false},)"
                          R"({"id":-1,"caption":"Отказ","enabled":true}])"));
    // Pressing the disabled confirm is not an error; it answers pressed false.
    EXPECT_EQ(ok("POST", path(modal, "footer"), R"({"button":-2})")["pressed"], false);
    EXPECT_EQ(call("POST", path(modal, "footer"), R"({"button":3})").status, 400);
    // A key the footer does not bind is refused with 400.
    EXPECT_EQ(call("POST", path(modal, "key"), R"({"key":"Alt+F4"})").status, 400);
    // The press request still waits on the open form.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    service.release();
    // Waited from the same sequence; this catches the redraw after the answer arrives.
    json changed = nextEvent(live().events(), "modal", after);
    EXPECT_EQ(changed["screen"], modal);
    d = ok("GET", path(modal));
    EXPECT_EQ(d["footer"]["status"], "Номерът е регистриран.");
    EXPECT_EQ(d["footer"]["buttons"][0]["enabled"], true);
    // The answer's fields come as rows of name and value; the fourth is a:name.
    json rows = ok("GET", path(modal, "rows"), {}, {{"count", "10"}});
    ASSERT_EQ(rows["total"], 5);
    EXPECT_EQ(rows["rows"][3]["cells"], json::parse(R"(["a:name","ПРОБА - АД"])"));

    // Alt+S confirms, closing the form so the waiting press returns.
    EXPECT_EQ(ok("POST", path(modal, "key"), R"({"key":"Alt+S"})")["ok"], true);
    EXPECT_EQ(pending.get().status, 200);
    // The dialog's close is announced as its own event.
    nextEvent(live().events(), "dialog-closed", after);
    EXPECT_EQ(call("GET", path(modal)).status, 404) << "gone with its dialog";
    d = ok("GET", path(detail));
    std::map<std::string, json> values;
    for (const json& c : d["controls"])
        values[c["name"]] = c["value"];
    // The name taken into the form has no dash: "ПРОБА - АД" becomes "ПРОБА АД".
    EXPECT_EQ(values["txtName"], "ПРОБА АД");
    EXPECT_EQ(values["txtAddress"], "гр. София");
    // The Bulstat is the VAT number without its "BG" prefix.
    EXPECT_EQ(values["txtBulstat"], "123456786");
    EXPECT_EQ(call("POST", path(detail, "key"), R"({"key":"Alt+S"})").status, 400)
        << "a screen without a footer takes no keys";
    ::unsetenv("PELTA_VAT_SERVICE_URL");
}

TEST_F(LibraryScreensTest, AFormsTabStripIsDescribedAndItsTabsChooseWhatItShows) {
    json list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxPriceLists"})");
    const int64_t id = list["id"];
    json d = ok("GET", path(id));
    // One tab strip with two captions, the first tab current.
    EXPECT_EQ(d["tabs"], json::parse(R"([{"captions":["Клиентски ценови листи",)"
                                     R"("Доставни ценови листи"],"current":0}])"));
    // The second tab shows the delivery price lists: the tree follows, and
    // a new price list is not entered there.
    EXPECT_EQ(ok("POST", path(id, "tab"), R"({"strip":0,"tab":1})")["ok"], true);
    d = ok("GET", path(id));
    EXPECT_EQ(d["tabs"][0]["current"], 1);
    // The tree follows the tab and selects "#1".
    EXPECT_EQ(d["trees"][0]["selected"], "#1");
    // Command 101, which makes a new price list, is disabled on the delivery tab.
    for (const json& c : d["commands"]) {
        if (c["id"] == 101) {
            EXPECT_EQ(c["enabled"], false);
        }
    }
    // And back from the tree: the strip follows.
    EXPECT_EQ(ok("POST", path(id, "activate"), R"({"tree":"trvMenu","key":"#0"})")["ok"], true);
    EXPECT_EQ(ok("GET", path(id))["tabs"][0]["current"], 0);
    // Tab 2 on a two-tab strip and a second strip that does not exist are each refused with 400.
    EXPECT_EQ(call("POST", path(id, "tab"), R"({"strip":0,"tab":2})").status, 400);
    EXPECT_EQ(call("POST", path(id, "tab"), R"({"strip":1,"tab":0})").status, 400);
    EXPECT_EQ(ok("GET", path(openRatios()))["tabs"], json::array()) << "a list without tabs";
}

TEST_F(LibraryScreensTest, RowsDroppedOnATreeNodeAreTakenOnlyWhereTheScreenAllows) {
    json opened = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxDimensions"})");
    const int64_t list = opened["id"];
    json d = ok("GET", path(list));
    ASSERT_EQ(d["trees"].size(), 1u);
    // The tree takes drops and the grid offers its rows for dragging.
    EXPECT_EQ(d["trees"][0]["dropTarget"], true);
    EXPECT_EQ(d["grids"][0]["dragSource"], true);
    // The node shown on opening, where the rows to drag are.
    const std::string from = d["trees"][0]["selected"];
    // A list of the person's own to drop on, named in the input box.
    {
        uint64_t after = live().events().lastSequence();
        // Command 101 asks for a name in an input box and waits for it.
        auto pending = std::async(std::launch::async, [&] {
            return call("POST", path(list, "execute"), R"({"command":101})");
        });
        json dialog = nextEvent(live().events(), "dialog", after);
        EXPECT_EQ(dialog["text"], "Име на нов списък");
        // The typed name travels with the button in the dialog's answer.
        ok("POST", "/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
           json{{"button", PeltaNom15::vbOK}, {"value", "Цветове"}}.dump());
        EXPECT_EQ(pending.get().status, 200);
    }
    d = ok("GET", path(list));
    std::string colours;
    // The new node is found by its text; the screen chooses its key.
    for (const json& n : d["trees"][0]["nodes"])
        if (n["text"] == "Цветове") colours = n["key"];
    ASSERT_FALSE(colours.empty());
    // Back to the first node, so its five rows can be dragged.
    ok("POST", path(list, "activate"), json{{"tree", "tvLists"}, {"key", from}}.dump());
    json rows = ok("GET", path(list, "rows"));
    ASSERT_EQ(rows["total"], 5);
    const std::string first = rows["rows"][0]["key"];
    // The body is parsed without checking the status, so a refusal shows as ok false.
    auto drop = [&](const std::string& key) {
        return json::parse(
            call("POST", path(list, "drop"),
                 json{{"grid", "geCtl"}, {"rows", {first}}, {"tree", "tvLists"}, {"key", key}}
                     .dump())
                .body);
    };
    // Not on the list the rows are in, nor on a kind of record.
    EXPECT_EQ(drop(from)["ok"], false);
    EXPECT_EQ(drop("Type2")["ok"], false);
    // An empty rows array is refused with 400 rather than answered ok false.
    EXPECT_EQ(call("POST", path(list, "drop"),
                   json{{"grid", "geCtl"}, {"rows", json::array()}, {"key", colours}}.dump())
                  .status,
              400);
    EXPECT_EQ(drop(colours)["ok"], true);
    d = ok("GET", path(list));
    // After the drop the tree selects the target list, which holds only the dropped row.
    EXPECT_EQ(d["trees"][0]["selected"], colours);
    EXPECT_EQ(ok("GET", path(list, "rows"))["total"], 1);
}

}  // namespace
}  // namespace pelta::shell
