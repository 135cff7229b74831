// A grid cell's selector and the categories check-list through the JSON
// interface, as the page drives them, over the real library, framework and
// service on a temporary demo database: the product of a discount row is
// chosen in the items' list shown in a dialog or found from what was typed,
// and the categories of a discount schema are ticked in a form dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>

#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "library_shell_fixture.h"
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

class GridDialogsTest : public testing::LibraryShellTest {
protected:
    // A request that shows a dialog: the dialog, and the request waiting for it.
    std::pair<json, std::future<ApiResponse>> showing(const std::string& p, const json& body) {
        uint64_t after = live().events().lastSequence();
        auto pending =
            std::async(std::launch::async, [=, this] { return call("POST", p, body.dump()); });
        return {nextEvent(live().events(), "dialog", after), std::move(pending)};
    }
    ApiResponse answer(const json& dialog, const json& body) {
        return call("POST", "/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
                    body.dump());
    }
    // The cell `column` of the row `row` of a detail grid, as the page reads it.
    json cell(int64_t detail, const std::string& grid, const std::string& row,
              const std::string& column) {
        const json d = ok("GET", path(detail));
        size_t index = 0;
        for (const json& g : d["grids"])
            if (g["name"] == grid)
                for (size_t i = 0; i < g["columns"].size(); ++i)
                    if (g["columns"][i]["key"] == column) index = i;
        const json page = ok("GET", path(detail, "rows"), {}, {{"grid", grid}, {"count", "100"}});
        for (const json& r : page["rows"])
            if (r["key"] == row) return r["cells"][index];
        ADD_FAILURE() << "no row " << row;
        return {};
    }

    // The discount schemas' list and a new schema from it; answers both screens.
    std::pair<int64_t, int64_t> newSchema() {
        int64_t list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxDiscounts"})")["id"];
        uint64_t after = live().events().lastSequence();
        ok("POST", path(list, "execute"), R"({"command":101})");
        int64_t detail = nextEvent(live().events(), "screen", after)["screen"];
        ok("POST", path(detail, "values"), R"({"control":"txtName","value":"Клетки"})");
        return {list, detail};
    }
};

TEST_F(GridDialogsTest, AProductCellChoosesInTheItemsListOrFindsWhatWasTyped) {
    auto [list, detail] = newSchema();
    const json d = ok("GET", path(detail));
    for (const json& g : d["grids"])
        if (g["name"] == "geItems")
            for (const json& c : g["columns"])
                if (c["key"] == "ItemName") {
                    EXPECT_EQ(c["editor"], "selector");
                }
    std::string row = ok("POST", path(detail, "addrow"), R"({"grid":"geItems"})")["key"];

    // A code typed into the cell finds the product: no dialog.
    const std::string body = json{
        {"grid", "geItems"},
        {"row", row},
        {"column", "ItemName"},
        {"text", "/0000006"}}.dump();
    auto typed = std::async(std::launch::async,
                            [&] { return call("POST", path(detail, "cellbutton"), body); });
    ASSERT_EQ(typed.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the request waits for a dialog";
    EXPECT_EQ(json::parse(typed.get().body)["ok"], true);
    EXPECT_EQ(cell(detail, "geItems", row, "ItemCode"), "0000006");
    ok("POST", path(detail, "cells"),
       json{{"grid", "geItems"}, {"row", row}, {"column", "Discount"}, {"value", "6"}}.dump());
    std::string second = ok("POST", path(detail, "addrow"), R"({"grid":"geItems"})")["key"];

    // The button shows the items' list in a dialog while the request waits;
    // the row chosen there fills the cell.
    auto [dialog, pending] = showing(
        path(detail, "cellbutton"), {{"grid", "geItems"}, {"row", second}, {"column", "ItemName"}});
    EXPECT_EQ(dialog["kind"], "selector");
    EXPECT_EQ(dialog["caption"], "Продукти");
    const int64_t selector = dialog["screen"];
    ok("POST", path(selector, "filter"), R"({"field":802,"text":"/0000005"})");
    json rows = ok("GET", path(selector, "rows"), {}, {{"count", "5"}});
    ASSERT_EQ(rows["total"], 1);
    const std::string key = rows["rows"][0]["key"];
    EXPECT_EQ(answer(dialog, {{"button", 1}, {"current", key}, {"selected", {key}}}).status, 200);
    EXPECT_EQ(json::parse(pending.get().body)["ok"], true);
    EXPECT_EQ(cell(detail, "geItems", second, "ItemName"),
              scalar("SELECT Name FROM nom_items WHERE Code = '0000005'"));
    EXPECT_EQ(cell(detail, "geItems", second, "ItemCode"), "0000005");
    ok("POST", path(detail, "cells"),
       json{{"grid", "geItems"}, {"row", second}, {"column", "Discount"}, {"value", "4"}}.dump());
    ASSERT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    EXPECT_EQ(scalar("SELECT group_concat(i.Code, ',') FROM (SELECT i.Code FROM nom_discountitems "
                     "d JOIN nom_items i ON i.ID = d.Itm_ID JOIN nom_discountschemas s ON s.ID = "
                     "d.Schema_ID WHERE s.Name = 'Клетки' ORDER BY i.Code) i"),
              "0000005,0000006");

    // Only a selector column has a button.
    EXPECT_EQ(call("POST", path(detail, "cellbutton"),
                   json{{"grid", "geItems"}, {"row", second}, {"column", "Discount"}}.dump())
                  .status,
              400);
    EXPECT_EQ(call("POST", path(detail, "cellbutton"),
                   json{{"grid", "geItems"}, {"row", second}, {"column", "Нищо"}}.dump())
                  .status,
              400);
    (void)list;
}

TEST_F(GridDialogsTest, TheCategoriesAreTickedInAFormDialogAndWrittenOnConfirmation) {
    int64_t list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxDiscounts"})")["id"];
    std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
    auto [dialog, pending] = showing(path(list, "execute"), {{"command", 511}, {"current", key}});
    EXPECT_EQ(dialog["kind"], "form");
    EXPECT_EQ(dialog["caption"], "Категории");
    const int64_t form = dialog["screen"];
    json d = ok("GET", path(form));
    ASSERT_EQ(d["grids"].size(), 1u);
    const json& grid = d["grids"][0];
    EXPECT_EQ(grid["editable"], true);
    // The demo's discount categories, in their order, none ticked.
    json rows = ok("GET", path(form, "rows"), {}, {{"grid", grid["name"]}, {"count", "10"}});
    ASSERT_EQ(rows["total"], 2);
    EXPECT_EQ(rows["rows"][0]["cells"], json({false, "Ключови"}));
    EXPECT_EQ(rows["rows"][1]["cells"], json({false, "Търговци"}));
    // The second one ticked; the footer's confirm ends the dialog.
    ok("POST", path(form, "cells"),
       json{{"grid", grid["name"]},
            {"row", rows["rows"][1]["key"]},
            {"column", "Checked"},
            {"value", true}}
           .dump());
    EXPECT_EQ(ok("POST", path(form, "footer"), R"({"button":-2})")["pressed"], true);
    EXPECT_EQ(pending.get().status, 200);
    EXPECT_EQ(scalar("SELECT Categories FROM nom_discountschemas WHERE Name = 'Лоялни клиенти'"),
              "Търговци");
}

}  // namespace
}  // namespace pelta::shell
