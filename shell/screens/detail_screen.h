// A detail form shown by a list, as a screen: the form's declared controls
// with their values, its editable grids, attribute grids and trees.
#pragma once

#include "shell/screens/form_screen.h"

namespace pelta::shell {

class DetailScreen final : public FormScreen {
public:
    using FormScreen::FormScreen;

    std::string kind() override { return "detail"; }
    std::vector<ControlInfo> controls() override;
    void setValue(const std::string& control, const Variant& value) override;
    // Ends the rows' edits and saves the document, unless nothing changed.
    bool save() override;
    bool savedNothing() const override { return savedNothing_; }
    bool modified() override;

    std::vector<AttribGridInfo> attributeGrids() override;
    bool setAttribute(const std::string& grid, const std::string& field,
                      const Variant& value) override;
    void attributeButton(const std::string& grid, const std::string& field) override;
    void selectAttribute(const std::string& grid, const std::string& field) override;
    // A selector field's button: the form's field extenders raise Click.
    void pressControl(const std::string& control) override;

    // Closes the document only: the list keeps the form for its next record.
    bool queryTerminate() override;
    void terminate() override { release(); }

protected:
    bool editableGrids() const override { return true; }
    bool hidesUnboundGrids() const override { return true; }
    bool rowStyles() const override { return true; }

private:
    fw::AttribGridExtender& attribGridNamed(const std::string& name);

    bool savedNothing_ = false;
};

}  // namespace pelta::shell
