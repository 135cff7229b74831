/*
 * Turns the shell's screen descriptions into nlohmann JSON for the page. Each to_json overload
 * handles one description type, and nlohmann finds these overloads when it converts the vectors
 * and optionals inside other descriptions, so a GridInfo's columns and filters go through their
 * own overloads. Variant values go through toJson. describeScreen assembles a whole screen from
 * its accessors, and describeRows wraps one page of a grid's rows. Several keys (withheld,
 * numeric, style, cellStyles, footer, current, more) are written only when set, so the page must
 * read a missing key as empty or false.
 */
#include "shell/screen_json.h"

#include <nlohmann/json.hpp>

#include "library/contracts/Constants.h"
#include "shell/variant_json.h"

namespace pelta::shell {

using json = nlohmann::json;

namespace {

// A command's shortcut: its own, else the text after the caption's tab,
// else the one the standard commands have.
std::string shortcutOf(const CommandInfo& c) {
    // A shortcut the command declares itself wins over any other source.
    if (!c.shortcut.empty()) return c.shortcut;
    // A caption such as "Save\tCtrl+S" yields "Ctrl+S", the text after the first tab.
    if (auto tab = c.caption.find('\t'); tab != std::string::npos) return c.caption.substr(tab + 1);
    // The last fallback is by command id; ids not listed here get an empty shortcut.
    switch (c.id) {
        case PeltaNom15::kCmdNew:
            return "Ctrl+N";
        case PeltaNom15::kCmdOpen:
            return "Ctrl+O";
        case PeltaNom15::kCmdDeleteInactive:
            return "Del";
        case PeltaNom15::kCmdRefresh:
            return "F5";
        case PeltaNom15::kCmdSave:
            return "Ctrl+S";
    }
    return {};
}

// The rows a combo offers.
json describeOptions(const std::vector<std::pair<std::string, std::string>>& options) {
    // Starting from an explicit array makes an empty option list serialize as [] rather than null.
    json out = json::array();
    for (const auto& [key, text] : options)
        out.push_back({{"key", key}, {"text", text}});
    return out;
}

}  // namespace

// find returns npos when the caption has no tab, and substr(0, npos) then keeps the whole caption;
// "Open\tCtrl+O" gives caption "Open" and shortcut "Ctrl+O".
void to_json(json& j, const CommandInfo& c) {
    j = {{"id", c.id},
         {"caption", c.caption.substr(0, c.caption.find('\t'))},
         {"tooltip", c.tooltip},
         {"shortcut", shortcutOf(c)},
         {"enabled", c.enabled}};
}

// "options" is always present, as [] for controls without a list.
void to_json(json& j, const ControlInfo& c) {
    j = {{"name", c.name},           {"kind", c.kind},
         {"caption", c.caption},     {"field", c.field},
         {"group", c.group},         {"format", c.format},
         {"hint", c.hint},           {"prompt", c.prompt},
         {"readOnly", c.readOnly},   {"visible", c.visible},
         {"value", toJson(c.value)}, {"options", describeOptions(c.options)}};
}

void to_json(json& j, const ColumnInfo& c) {
    j = {{"key", c.key},       {"caption", c.caption},
         {"field", c.field},   {"visible", c.visible},
         {"format", c.format}, {"editor", c.editor},
         {"width", c.width},   {"options", describeOptions(c.options)}};
    // Both keys are left out when empty or false, so the page treats their absence as nothing
    // withheld and a non-numeric column.
    if (!c.withheld.empty()) j["withheld"] = c.withheld;
    if (c.numeric) j["numeric"] = true;
}

void to_json(json& j, const FilterFieldInfo& f) {
    j = {{"id", f.id}, {"caption", f.caption}, {"text", f.text}};
    // Only fields chosen from a list carry options and the text of the entry that stands for every
    // row.
    if (f.list) {
        j["options"] = describeOptions(f.options);
        j["allEntry"] = f.allEntry;
    }
}

void to_json(json& j, const ColumnLayout& l) {
    j = {{"key", l.key}, {"shown", l.shown}, {"width", l.width}};
}

void to_json(json& j, const GridInfo& g) {
    j = {{"name", g.name},
         {"columns", g.columns},
         {"rowCount", g.rowCount},
         {"editable", g.editable},
         {"groupColumn", g.groupColumn},
         {"groups", g.groups},
         {"group", g.group},
         {"filters", g.filters},
         {"filterHint", g.filterHint},
         {"layout", g.layout},
         {"visible", g.visible},
         {"dragSource", g.dragSource},
         {"takesFiles", g.takesFiles}};
}

void to_json(json& j, const AttribOption& o) {
    j = {{"key", o.key}, {"text", o.text}, {"parent", o.parentKey}};
}

void to_json(json& j, const AttribRowInfo& r) {
    j = {{"group", r.group},   {"field", r.field},         {"caption", r.caption},
         {"editor", r.editor}, {"value", toJson(r.value)}, {"text", r.text},
         {"style", r.style},   {"options", r.options},     {"help", r.help}};
}

void to_json(json& j, const AttribGroupInfo& g) {
    j = {{"number", g.number}, {"caption", g.caption}};
}

void to_json(json& j, const AttribGridInfo& g) {
    j = {{"name", g.name},
         {"groups", g.groups},
         {"rows", g.rows},
         {"selected", g.selected},
         {"help", g.help}};
}

void to_json(json& j, const TreeNodeInfo& n) {
    j = {{"parent", n.parentKey}, {"key", n.key}, {"text", n.text}};
}

void to_json(json& j, const TreeInfo& t) {
    j = {{"name", t.name},
         {"nodes", t.nodes},
         {"selected", t.selected},
         {"dropTarget", t.dropTarget}};
}

void to_json(json& j, const TabStripInfo& t) {
    j = {{"captions", t.captions}, {"current", t.current}};
}

// Cells are converted one by one through toJson, so an empty row still has "cells": [].
void to_json(json& j, const Row& row) {
    json cells = json::array();
    for (const Variant& v : row.cells)
        cells.push_back(toJson(v));
    j = {{"index", row.index}, {"key", row.key}, {"cells", cells}};
    if (!row.style.empty()) j["style"] = row.style;
    // Cell styles become an object keyed by column; if a column repeats, the later style
    // overwrites the earlier one.
    if (!row.cellStyles.empty()) {
        json styles = json::object();
        for (const auto& [column, style] : row.cellStyles)
            styles[column] = style;
        j["cellStyles"] = styles;
    }
}

void to_json(json& j, const FooterButtonInfo& b) {
    j = {{"id", b.id}, {"caption", b.caption}, {"enabled", b.enabled}};
}

void to_json(json& j, const FooterInfo& f) {
    j = {{"status", f.status}, {"buttons", f.buttons}};
}

// Each accessor of the screen is called once, in the order listed, to build one snapshot.
json describeScreen(int64_t id, Screen& s) {
    json out = {{"id", id},
                {"kind", s.kind()},
                {"caption", s.caption()},
                {"modified", s.modified()},
                {"commands", s.commands()},
                {"controls", s.controls()},
                {"grids", s.grids()},
                {"attributeGrids", s.attributeGrids()},
                {"trees", s.trees()},
                {"tabs", s.tabStrips()}};
    // A screen without a footer yields no "footer" key at all, rather than null.
    if (std::optional<FooterInfo> footer = s.footer()) out["footer"] = *footer;
    return out;
}

json describeRows(const std::string& grid, const RowsPage& page) {
    // "current" is omitted when no row is current, and "more" is written only when true.
    json j = {{"grid", grid}, {"total", page.total}, {"offset", page.offset}, {"rows", page.rows}};
    if (!page.current.empty()) j["current"] = page.current;
    if (page.more) j["more"] = true;
    return j;
}

}  // namespace pelta::shell
