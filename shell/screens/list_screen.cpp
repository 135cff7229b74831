/*
 * Defines ListScreen's members: setValue always refuses, shapeChanged compares a text fingerprint
 * of the commands, grids and trees with the one it noted last, and terminate closes the list's
 * detail screens before terminating the control.
 */
#include "shell/screens/list_screen.h"

#include "shell/screens/framework_session.h"
#include "shell/screens/values.h"

namespace pelta::shell {

void ListScreen::setValue(const std::string& control, const Variant&) {
    refuse("The list has no control " + control);
}

bool ListScreen::shapeChanged() {
    std::string shape;
    for (const CommandInfo& c : commands())
        shape += std::to_string(c.id) + c.caption + (c.enabled ? "+" : "-") + "|";
    for (const GridInfo& g : grids()) {
        shape += g.name + (g.editable ? "E" : "R");
        for (const ColumnInfo& c : g.columns)
            shape += c.key + (c.visible ? "+" : "-") + c.caption + ";";
    }
    for (const TreeInfo& t : trees())
        shape += t.name + ":" + t.selected + ":" + std::to_string(t.nodes.size());
    // On the first call shape_ is still empty, so that call only notes the shape.
    const bool changed = !shape_.empty() && shape != shape_;
    shape_ = std::move(shape);
    return changed;
}

void ListScreen::terminate() {
    // The control is copied into a reference of its own before release, so terminateControl gets
    // it whatever release does to owner_.
    pelta::ObjectRef control = owner_;
    // The details are closed while the list still holds its control and client site.
    session_->closeDetailsOf(site());
    release();
    FrameworkSession::terminateControl(control.get());
}

}  // namespace pelta::shell
