// A list control of the library as a screen: its form's caption and menu,
// its grids; no controls of its own.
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
};

}  // namespace pelta::shell
