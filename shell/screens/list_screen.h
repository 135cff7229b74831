// A list control of the library as a screen: its form's caption and menu,
// its grids and trees; no controls of its own.
#pragma once

#include "shell/screens/form_screen.h"

namespace pelta::shell {

class ListScreen final : public FormScreen {
public:
    using FormScreen::FormScreen;

    std::string kind() override { return "list"; }
    std::vector<ControlInfo> controls() override { return {}; }
    void setValue(const std::string& control, const Variant& value) override;
    bool save() override { return false; }

    bool queryTerminate() override { return ownerMayClose(); }
    // Closes the list's detail screens first, then terminates the control.
    void terminate() override;

    // True when what the page draws of the list beside its rows (commands,
    // columns, whether its grids are edited, its trees) changed since the
    // last time it was asked; the first call notes it and answers False.
    bool shapeChanged();

protected:
    // A list edited in place (its grid switched to editing) takes rows and
    // cells as a detail form's grids do.
    bool editableGrids() const override { return true; }

private:
    std::string shape_;
};

}  // namespace pelta::shell
