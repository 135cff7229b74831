// A form the framework shows modally (FormExtender::ShowModal) while the
// screen that asked waits: its controls, its grids (check and list columns
// set in place where the form lets them be edited) and its footer (status
// text and buttons), no commands. The form belongs to the screen that shows
// it, which terminates it, so this screen only lets go of it.
#pragma once

#include "shell/screens/form_screen.h"

namespace pelta::shell {

class ModalFormScreen final : public FormScreen {
public:
    using FormScreen::FormScreen;

    std::string kind() override { return "modal"; }
    std::vector<CommandInfo> commands() override { return {}; }
    std::vector<ControlInfo> controls() override;
    bool execute(int32_t, const CommandTarget&) override { return false; }
    void setValue(const std::string& control, const Variant& value) override;
    bool save() override { return false; }
    std::optional<FooterInfo> footer() override;
    bool pressFooter(int32_t button) override;
    void keyDown(int32_t keyCode, int32_t shift) override;
    bool queryTerminate() override { return true; }
    void terminate() override { release(); }

protected:
    // Grids whose columns have editors take the person's edits.
    bool editableGrids() const override { return true; }
};

}  // namespace pelta::shell
