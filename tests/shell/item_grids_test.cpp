// The item editor's grids as the page receives them: the sale prices' type
// drop-down offers only the types priced by hand while every row still shows
// its own, a type the drop-down withholds is refused when sent anyway, and
// the number columns read only are told as numbers.
#include <algorithm>
#include <future>

#include "library/contracts/Constants.h"
#include "library_shell_fixture.h"

namespace pelta::shell {
namespace {

using json = nlohmann::json;
using testing::nextEvent;

// Fixture for the item editor's grids. Each test opens one item's detail screen and reads the
// column descriptions the page receives for the grids of a chosen tree node.
class ItemGridsScreenTest : public testing::LibraryShellTest {
protected:
    // The first item of the list, opened on the node `node`.
    int64_t openItem(const std::string& node) {
        // Opening the items' list answers its screen id, which every later path of the list is
        // built from.
        int64_t list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxItems"})")["id"];
        // Only one row is asked for, and its key becomes the current row of command 102, so the
        // first item of the list is the one opened.
        std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
        // The sequence is read before the command so that nextEvent waits only for the screen
        // event this command raises, not one left over from earlier requests.
        uint64_t after = live().events().lastSequence();
        EXPECT_EQ(ok("POST", path(list, "execute"),
                     json{{"command", 102}, {"current", key}}.dump())["handled"],
                  true);
        // Command 102 opens the detail form as a new screen, and that screen is announced as an
        // event rather than in the execute response.
        int64_t detail = nextEvent(live().events(), "screen", after)["screen"];
        // Activating the node switches the form to that page of the item, so the grids read
        // afterwards are the node's grids.
        EXPECT_EQ(ok("POST", path(detail, "activate"),
                     json{{"tree", "trvLists"}, {"key", node}}.dump())["ok"],
                  true);
        return detail;
    }
    // Grids are searched by name, then their columns by key. A missing column records a failure
    // and answers an empty object, so the caller's later checks fail instead of throwing.
    static json column(const json& screen, const std::string& grid, const std::string& key) {
        for (const json& g : screen["grids"])
            if (g["name"] == grid)
                for (const json& c : g["columns"])
                    if (c["key"] == key) return c;
        ADD_FAILURE() << "no column " << key << " in " << grid;
        return json::object();
    }
    // An entry may be a plain string or an object with a "key"; both are read as keys. A missing
    // list reads as an empty array, giving an empty result. Sorting lets callers compare whole
    // vectors and use binary_search.
    static std::vector<std::string> keys(const json& c, const char* what) {
        std::vector<std::string> out;
        for (const json& k : c.value(what, json::array()))
            out.push_back(k.is_string() ? k.get<std::string>() : k["key"].get<std::string>());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads one setting's value from sys_settings as text.
    std::string setting(const std::string& name) {
        return scalar("SELECT Value FROM sys_settings WHERE Name = '" + name + "'");
    }
};

TEST_F(ItemGridsScreenTest, TheSalePriceTypesOfferedLeaveOutTheSupplierAndTheGeneratedTypes) {
    // The default price list setting names the retail type, which the whole test depends on, so
    // the test stops when it is empty.
    const std::string retail = setting("DefPriceList_ID");
    ASSERT_FALSE(retail.empty());
    // The supplier prices' type and a type generated from the retail one.
    const std::string supplier = "{5B1E7C2A-3D4F-4A6B-8C9D-0E1F2A3B4C5D}";
    const std::string generated = "{0C4F2D8E-6A1B-4C3D-9E5F-7A8B9C0D1E2F}";
    {
        // The two types are written straight into the database before the item screen opens, so
        // the screen finds them when it builds its grids.
        auto db = pelta::bll::openDatabase(db_);
        // The first type has IsAutoGener 0 and becomes the supplier type through the setting
        // updated below. The second has IsAutoGener 1 and the retail type as its parent. These are
        // the two kinds the sale drop-down must leave out.
        db->execute(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsPromo, IsActive, IsAutoGener, "
            "PriceFormType, ParentPlType_ID) VALUES ('" +
            supplier + "', 'S', 'Доставни цени', 0, 1, 0, 1, NULL), ('" + generated +
            "', 'GEN', 'Генерирана', 0, 1, 1, 3, '" + retail + "')");
        db->execute("UPDATE sys_settings SET Value = '" + supplier +
                    "' WHERE Name = 'SupplPriceList_ID'");
    }
    // Sorted so it compares equal to keys(), which also sorts its result.
    std::vector<std::string> withheld{supplier, generated};
    std::sort(withheld.begin(), withheld.end());

    int64_t detail = openItem("PriceList");
    json d = ok("GET", path(detail));
    const json sale = column(d, "gePriceList", "PriceList_ID");
    const auto all = keys(sale, "options");
    // Every type stays among the options, so a row already of that type can still show its name;
    // withholding only removes the type from the choices.
    for (const std::string& k : withheld)
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), k))
            << "a row of type " << k << " still shows its name";
    EXPECT_EQ(keys(sale, "withheld"), withheld);
    // On the supplier prices' node the same column withholds nothing.
    ok("POST", path(detail, "activate"), R"({"tree":"trvLists","key":"Доставни цени"})");
    EXPECT_TRUE(
        keys(column(ok("GET", path(detail)), "geSupplPrice", "PriceList_ID"), "withheld").empty())
        << "the supplier prices offer every type";
    // Back on the sale prices' node, so the row added next lands in gePriceList.
    ok("POST", path(detail, "activate"), R"({"tree":"trvLists","key":"PriceList"})");

    // A withheld type sent anyway is no choice: the row is refused on saving.
    json added = ok("POST", path(detail, "addrow"), R"({"grid":"gePriceList"})");
    ASSERT_EQ(added["added"], true);
    // A measure no retail price is in yet: the row is no duplicate.
    const std::string measure = scalar(
        "SELECT ID FROM nom_measures WHERE ID NOT IN (SELECT Measure_ID FROM nom_prices WHERE "
        "PlType_ID = '" +
        retail + "') ORDER BY Code LIMIT 1");
    const std::string currency = scalar("SELECT ID FROM nom_currencies WHERE Code = 'BGN'");
    // The supplier type is sent as the cell value although the drop-down withholds it. The
    // measure, currency and price are filled with valid values, so only the type can make the save
    // fail.
    for (auto [c, v] : {std::pair<std::string, std::string>{"PriceList_ID", supplier},
                        {"Measure_ID", measure},
                        {"Currency_ID", currency},
                        {"BasePrice", "4.5"}})
        ok("POST", path(detail, "cells"),
           json{{"grid", "gePriceList"}, {"row", added["key"]}, {"column", c}, {"value", v}}
               .dump());
    // Counted before the save, so the check after the refusal shows that no price row was written.
    const int64_t before = count("SELECT COUNT(*) FROM nom_prices");
    uint64_t after = live().events().lastSequence();
    // The save shows a dialog and waits for it to be answered, so it runs on another thread while
    // this one answers.
    auto saving =
        std::async(std::launch::async, [&] { return call("POST", path(detail, "save"), "{}"); });
    json dialog = nextEvent(live().events(), "dialog", after);
    EXPECT_EQ(dialog["text"], "Моля изберете тип ценова листа");
    // Answering OK lets the waiting save return its response.
    ok("POST", "/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
       json{{"button", PeltaNom15::vbOK}}.dump());
    EXPECT_EQ(json::parse(saving.get().body)["saved"], false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices"), before);

    // The retail type, offered, is taken.
    ok("POST", path(detail, "cells"),
       json{{"grid", "gePriceList"},
            {"row", added["key"]},
            {"column", "PriceList_ID"},
            {"value", retail}}
           .dump());
    // The same row with the retail type saves. The measure was picked with no retail price, so
    // exactly one retail row of that measure exists afterwards.
    EXPECT_EQ(ok("POST", path(detail, "save"), "{}")["saved"], true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = '" + retail +
                    "' AND Measure_ID = '" + measure + "'"),
              1);
}

TEST_F(ItemGridsScreenTest, NumberColumnsAreToldAsNumbersWithTheirFormats) {
    json d = ok("GET", path(openItem("PriceList")));
    // value() reads a missing "numeric" as false, so a column is numeric here only when the
    // description says so.
    EXPECT_EQ(column(d, "gePriceList", "BasePrice").value("numeric", false), true);
    EXPECT_EQ(column(d, "gePriceList", "BasePrice")["format"], "#,##0.00######");
    // Note is text and Currency_ID a choice list; neither may be described as a number.
    EXPECT_EQ(column(d, "gePriceList", "Note").value("numeric", false), false);
    EXPECT_EQ(column(d, "gePriceList", "Currency_ID").value("numeric", false), false);
}

}  // namespace
}  // namespace pelta::shell
