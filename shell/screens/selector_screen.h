// A selector's list while a screen waits for the person to choose in it: its
// grid and quick filter only, no commands. The list belongs to the screen
// that shows it, which terminates it, so this screen only lets go of it.
#pragma once

#include "shell/screens/form_screen.h"

namespace pelta::shell {

struct RowsChoice;

class SelectorScreen final : public FormScreen {
public:
    SelectorScreen(FrameworkSession& session, pelta::ObjectRef owner, fw::FormExtender* form,
                   std::string grid);

    std::string kind() override { return "selector"; }
    std::vector<CommandInfo> commands() override { return {}; }
    std::vector<ControlInfo> controls() override { return {}; }
    // The grid chosen in only; its cells are edited only where the list
    // keeps ticks of its own (computed check columns).
    std::vector<GridInfo> grids() override;
    bool execute(int32_t, const CommandTarget&) override { return false; }
    void setValue(const std::string& control, const Variant& value) override;
    // Its rows are chosen in, never added or deleted.
    std::string addRow(const std::string& grid) override;
    bool deleteRow(const std::string& grid, const std::string& row) override;
    bool save() override { return false; }
    bool queryTerminate() override { return true; }
    void terminate() override { release(); }

    // The rows the person chose become the grid's current row and marks;
    // false when the current row is not one the grid shows.
    bool choose(const RowsChoice& choice);

protected:
    bool editableGrids() const override { return true; }

private:
    std::string grid_;
};

}  // namespace pelta::shell
