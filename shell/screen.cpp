/*
 * Default bodies for the optional Screen members: each member defined here raises pelta::Error
 * with InvalidProcedureCall, naming the grid, tree, control, strip or button it was asked about,
 * so a screen without a feature refuses calls to it. The grid-editing members addRow, editCell,
 * deleteRow, chooseRow and cellButton share notEditable, and the three attribute members share
 * noAttributes.
 */
#include "shell/screen.h"

#include "platform/automation/error.h"

namespace pelta::shell {

namespace {
// [[noreturn]] lets the members that answer a value end on this call with no return statement.
[[noreturn]] void notEditable(const std::string& grid) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "The grid " + grid + " cannot be edited",
                 "pelta.shell");
}
}  // namespace

std::string Screen::addRow(const std::string& grid) {
    notEditable(grid);
}

bool Screen::editCell(const std::string& grid, const std::string&, const std::string&,
                      const Variant&) {
    notEditable(grid);
}

bool Screen::deleteRow(const std::string& grid, const std::string&) {
    notEditable(grid);
}

void Screen::setGroup(const std::string& grid, const std::string&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "The grid " + grid + " has no groups",
                 "pelta.shell");
}

// The field id is not part of the message; only the grid is named.
void Screen::setFilter(const std::string& grid, int32_t, const std::string&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "The grid " + grid + " has no quick filter",
                 "pelta.shell");
}

void Screen::setLayout(const std::string& grid, const std::vector<ColumnLayout>&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "The grid " + grid + " has no layout",
                 "pelta.shell");
}

namespace {
[[noreturn]] void noAttributes(const std::string& grid) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "No attribute grid " + grid, "pelta.shell");
}
}  // namespace

// setAttribute, attributeButton and selectAttribute all report the same missing attribute grid.
bool Screen::setAttribute(const std::string& grid, const std::string&, const Variant&) {
    noAttributes(grid);
}

void Screen::attributeButton(const std::string& grid, const std::string&) {
    noAttributes(grid);
}

void Screen::selectAttribute(const std::string& grid, const std::string&) {
    noAttributes(grid);
}

bool Screen::pressFooter(int32_t button) {
    pelta::raise(pelta::errc::InvalidProcedureCall,
                 "The screen has no footer button " + std::to_string(button), "pelta.shell");
}

void Screen::pressControl(const std::string& control) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "The control " + control + " has no button",
                 "pelta.shell");
}

// Standing on a row counts as editing here, so it raises the same "cannot be edited" error.
bool Screen::chooseRow(const std::string& grid, const std::string&) {
    notEditable(grid);
}

bool Screen::clickTab(int32_t strip, int32_t) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "No tab strip " + std::to_string(strip),
                 "pelta.shell");
}

bool Screen::cellButton(const std::string& grid, const std::string&, const std::string&,
                        const std::string&) {
    notEditable(grid);
}

bool Screen::activateNode(const std::string& tree, const std::string&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "No tree " + tree, "pelta.shell");
}

// The message names the tree, not the grid the rows were dragged from.
bool Screen::dropRows(const std::string&, const std::vector<std::string>&, const std::string& tree,
                      const std::string&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "No tree " + tree, "pelta.shell");
}

void Screen::dropFiles(const std::string& grid, const std::vector<std::string>&) {
    pelta::raise(pelta::errc::InvalidProcedureCall, "No grid " + grid + " takes files",
                 "pelta.shell");
}

}  // namespace pelta::shell
