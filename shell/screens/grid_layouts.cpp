/*
 * Works out and keeps the order, visibility and width of a grid's columns. gridLayout tries three
 * sources in turn: the text kept in the framework settings under the grid's layout key and a
 * per-user name, then a built-in default set for a few owner and grid pairs, then the grid's
 * declared visibility. In the first two cases every column not yet placed follows, hidden.
 * keepGridLayout checks a layout against the grid, appends the columns it leaves out as hidden,
 * and stores it as text that read parses back. Only columns that forPeople accepts are laid out,
 * and each key at most once.
 */
#include "shell/screens/grid_layouts.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "framework/services.h"
#include "framework/settings_store.h"
#include "shell/screens/values.h"

namespace pelta::shell {

namespace {

// The columns a list opens with before the person chose any: what a person
// reads first in each list, in this order. Lists not named here open with
// their declared columns.
struct DefaultSet {
    const char* owner;
    const char* grid;
    std::vector<const char*> columns;
};

// Built once, on the first call, and shared by every later call.
const std::vector<DefaultSet>& defaultSets() {
    static const std::vector<DefaultSet> sets = {
        {"ctxItems",
         "geCtl",
         {"Code", "Name", "ItemTypeName", "DimValueName", "StoreAvailable", "DefMeasureCode",
          "BasePrice", "BasePriceWithVat", "MeasureCode", "CurrencyCode", "Rate", "IsActive"}},
        {"ctxContragents",
         "geCtl",
         {"Icon", "Code", "Name", "CgTypeName", "TaxNo", "Bulstat", "CityName", "Address", "Phone",
          "Email", "IsActive"}},
    };
    return sets;
}

// A column a person may show: one with a caption of its own (a column
// captioned with its key, or not at all, is the screen's own).
bool forPeople(const ColumnInfo& c) {
    // For example, key "BasePrice" with field "BasePrice" and caption "Price" is offered, while a
    // caption equal to "BasePrice" or an empty caption keeps the column the screen's own.
    return !c.caption.empty() && c.caption != c.key && c.caption != c.field;
}

// Null both for a key the grid lacks and for a screen's own column; place drops both and
// keepGridLayout refuses both.
const ColumnInfo* columnNamed(const GridInfo& grid, const std::string& key) {
    for (const ColumnInfo& c : grid.columns)
        if (c.key == key && forPeople(c)) return &c;
    return nullptr;
}

std::string settingName(const std::string& grid, const std::string& user) {
    // For example, grid "geCtl" and user "admin" give "Columns.geCtl.admin". get and put use the
    // same name, so each user keeps one layout per grid under a layout key.
    return "Columns." + grid + "." + user;
}

// The kept form: "key|shown|width" lines.
std::string written(const std::vector<ColumnLayout>& layout) {
    std::string out;
    for (const ColumnLayout& l : layout)
        out += l.key + "|" + (l.shown ? "1" : "0") + "|" + std::to_string(l.width) + "\n";
    return out;
}

std::vector<ColumnLayout> read(const std::string& text) {
    std::vector<ColumnLayout> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto a = line.find('|');
        // b stays npos when the line has no first bar, so such a line is skipped below.
        auto b = a == std::string::npos ? a : line.find('|', a + 1);
        // Lines with fewer than two bars, empty lines included, are dropped.
        if (b == std::string::npos) continue;
        ColumnLayout l;
        l.key = line.substr(0, a);
        // Any text but "1" reads as hidden.
        l.shown = line.substr(a + 1, b - a - 1) == "1";
        try {
            // Widths are held to 0..2000, the range keepGridLayout accepts. A width that is not a
            // number, or is too large for int, gives 0.
            l.width = std::clamp(std::stoi(line.substr(b + 1)), 0, 2000);
        } catch (const std::exception&) {
            l.width = 0;
        }
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace

std::vector<ColumnLayout> gridLayout(const std::string& owner, const std::string& layoutKey,
                                     const std::string& user, const GridInfo& grid) {
    std::vector<ColumnLayout> out;
    std::set<std::string> placed;
    // The first placement of a key wins, so the kept or default order comes before the later
    // passes that add the other columns.
    auto place = [&](const std::string& key, bool shown, int32_t width) {
        if (!columnNamed(grid, key) || !placed.insert(key).second) return;
        out.push_back(ColumnLayout{key, shown, width});
    };
    std::string kept;
    // Without a layout key nothing kept is looked up, and the grid opens with its default set or
    // its declared columns.
    if (!layoutKey.empty())
        kept = textOf(fw::services()->settings().get(layoutKey, settingName(grid.name, user), {}));
    // No text kept, or a kept value with no text, falls through to the defaults.
    if (!kept.empty()) {
        for (const ColumnLayout& l : read(kept))
            place(l.key, l.shown, l.width);
        // Columns the screen added since: offered, hidden.
        for (const ColumnInfo& c : grid.columns)
            place(c.key, false, 0);
        return out;
    }
    for (const DefaultSet& set : defaultSets()) {
        // Only the first set naming this owner and grid is used.
        if (owner != set.owner || grid.name != set.grid) continue;
        for (const char* key : set.columns)
            place(key, true, 0);
        for (const ColumnInfo& c : grid.columns)
            place(c.key, false, 0);
        return out;
    }
    // Neither kept nor listed among the defaults: the declared visibility stands, with width 0.
    for (const ColumnInfo& c : grid.columns)
        place(c.key, c.visible, 0);
    return out;
}

void keepGridLayout(const std::string& layoutKey, const std::string& user, const GridInfo& grid,
                    const std::vector<ColumnLayout>& layout) {
    std::set<std::string> seen;
    // Every check runs before anything is written, and refuse throws, so a bad layout leaves the
    // kept one as it was.
    for (const ColumnLayout& l : layout) {
        if (!columnNamed(grid, l.key)) refuse("The grid " + grid.name + " has no column " + l.key);
        if (!seen.insert(l.key).second) refuse("The column " + l.key + " is laid out twice");
        if (l.width < 0 || l.width > 2000) refuse("The width of " + l.key + " is out of range");
    }
    // An empty layout key is refused only once the columns have passed their checks.
    if (layoutKey.empty()) refuse("The grid " + grid.name + " keeps no layout");
    std::vector<ColumnLayout> all = layout;
    for (const ColumnInfo& c : grid.columns)
        if (forPeople(c) && !seen.count(c.key)) all.push_back(ColumnLayout{c.key, false, 0});
    fw::services()->settings().put(layoutKey, settingName(grid.name, user), Variant(written(all)));
}

}  // namespace pelta::shell
