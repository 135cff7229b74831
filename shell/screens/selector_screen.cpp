/*
 * Shows only the chosen grid of a selector's list, refuses every value and row edit, and turns the
 * page's choice into the grid's current row and marks. grids keeps the form's grid whose name
 * matches grid_ regardless of ASCII case. For a list edited in place whose columns are not all
 * plain ticks, grids turns editing off and lays the columns out as the person kept them.
 */
#include "shell/screens/selector_screen.h"

#include <algorithm>

#include "framework/grid_extender.h"
#include "platform/automation/ascii.h"
#include "shell/dialog_broker.h"
#include "shell/screens/framework_session.h"
#include "shell/screens/grid_layouts.h"
#include "shell/screens/values.h"

namespace pelta::shell {

SelectorScreen::SelectorScreen(FrameworkSession& session, pelta::ObjectRef owner,
                               fw::FormExtender* form, std::string grid)
    : FormScreen(session, std::move(owner), form), grid_(std::move(grid)) {}

std::vector<GridInfo> SelectorScreen::grids() {
    std::vector<GridInfo> out;
    for (GridInfo& g : FormScreen::grids()) {
        if (!equalsNoCaseAscii(g.name, grid_)) continue;
        // For example, a grid with a text editor on the field Name is not ticks-only, so it is
        // shown read-only; a grid whose only editor is a check column with no field keeps its
        // editing.
        const bool ticksOnly = std::all_of(g.columns.begin(), g.columns.end(), [](const auto& c) {
            return c.editor.empty() || (c.editor == "check" && c.field.empty());
        });
        // A list edited in place is only chosen in here, laid out as the person laid it out.
        if (g.editable && !ticksOnly) {
            g.editable = false;
            // The owner's type name selects a default set of columns; with no owner it is empty,
            // and no default set matches.
            g.layout = gridLayout(owner_ ? owner_->typeName() : std::string(),
                                  gridNamed(g.name).layoutKey(), session_->user(), g);
        }
        out.push_back(std::move(g));
    }
    return out;
}

void SelectorScreen::setValue(const std::string& control, const Variant&) {
    refuse("The selector has no control " + control);
}

std::string SelectorScreen::addRow(const std::string& grid) {
    refuse("The selector's grid " + grid + " takes no rows");
}

bool SelectorScreen::deleteRow(const std::string& grid, const std::string&) {
    refuse("The selector's grid " + grid + " keeps its rows");
}

bool SelectorScreen::choose(const RowsChoice& choice) {
    if (!alive()) return false;
    fw::GridExtender& g = gridNamed(grid_);
    // Keys that are not bookmarks give Empty.
    Variant current = rowBookmark(choice.current);
    std::vector<Variant> marks;
    for (const std::string& key : choice.selected) {
        Variant bm = rowBookmark(key);
        // Selected keys that are not bookmarks are dropped.
        if (!bm.isEmpty()) marks.push_back(bm);
    }
    // With no current row given, the first mark becomes the current row.
    if (current.isEmpty() && !marks.empty()) current = marks.front();
    // Fails when the grid will not stand on the row, and the marks are then left as they were.
    if (current.isEmpty() || !g.SetCurrentBookmark(current)) return false;
    // Multi-select is switched on only when more than one row is marked, and it is never switched
    // off here.
    if (marks.size() > 1 && !g.MultiSelect()) g.SetMultiSelect(true);
    // The marks are set even when there is one or none, replacing the grid's earlier marks.
    g.SetSelectedBookmarks(marks);
    return true;
}

}  // namespace pelta::shell
