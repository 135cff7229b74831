// What the screens over a framework form extender share: caption, menu,
// grids with their columns, groups and quick filters, rows paged and sorted,
// commands run on the rows the page stands on and marked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/contracts/Framework.h"
#include "platform/automation/object.h"
#include "shell/screen.h"
#include "shell/screens/grid_pager.h"

namespace pelta::fw {
class AttribGridExtender;
class FormExtender;
class FilterBandExtender;
class GridExtender;
class QuickFilterExtender;
class TreeExtender;
}  // namespace pelta::fw

namespace pelta::shell {

class FrameworkSession;

class FormScreen : public Screen {
public:
    // `owner`: the control whose extenders the form and its grids are.
    FormScreen(FrameworkSession& session, pelta::ObjectRef owner, fw::FormExtender* form);
    ~FormScreen() override;

    fw::FormExtender* form() const noexcept;
    PeltaNom15::IClientSite* site() const noexcept { return site_.get(); }
    bool alive() const noexcept { return form() != nullptr; }

    std::string caption() override;
    std::vector<CommandInfo> commands() override;
    std::vector<GridInfo> grids() override;
    RowsPage rows(const std::string& grid, int64_t offset, int64_t count,
                  const std::vector<SortKey>& sort) override;
    bool execute(int32_t command, const CommandTarget& target) override;
    void setGroup(const std::string& grid, const std::string& value) override;
    void setFilter(const std::string& grid, int32_t field, const std::string& value) override;
    void setLayout(const std::string& grid, const std::vector<ColumnLayout>& layout) override;
    // The screen's trees (a list's filter tree, a form's sections); a click
    // on a node raises the tree's NodeActivate.
    std::vector<TreeInfo> trees() override;
    bool activateNode(const std::string& tree, const std::string& key) override;
    void dropFiles(const std::string& grid, const std::vector<std::string>& paths) override;
    bool dropRows(const std::string& grid, const std::vector<std::string>& rows,
                  const std::string& tree, const std::string& key) override;

    // Editable grids (a detail form's, a list's switched to editing in
    // place) and trees, shared by detail and list screens.
    std::string addRow(const std::string& grid) override;
    bool editCell(const std::string& grid, const std::string& row, const std::string& column,
                  const Variant& value) override;
    bool deleteRow(const std::string& grid, const std::string& row) override;
    bool chooseRow(const std::string& grid, const std::string& row) override;
    // Stands on the row (ending the edit of the row left) and raises the
    // column's BeforeShowSelector with what was typed.
    bool cellButton(const std::string& grid, const std::string& row, const std::string& column,
                    const std::string& text) override;

    // The form's tab strips; a click on a tab raises the strip's BeforeClick
    // and Click.
    std::vector<TabStripInfo> tabStrips() override;
    bool clickTab(int32_t strip, int32_t tab) override;

    // The grids' rows may have changed: pages are cut anew.
    void invalidate();
    // Drops every reference: the screen is not used afterwards.
    void release();
    // The kind of screen, for what is learnt about all screens of a kind
    // ("ctxItems/list").
    std::string screenClass();

protected:
    // Whether rows may be added and cells edited, in grids with editors whose
    // editing is on.
    virtual bool editableGrids() const { return false; }
    // Whether a grid with nothing bound is left out (a detail form's choice
    // the record does not make).
    virtual bool hidesUnboundGrids() const { return false; }
    // Whether the rows carry the styles the screen gives them.
    virtual bool rowStyles() const { return false; }
    // The form's declared controls with their values, as a detail form or
    // a modal form shows them.
    std::vector<ControlInfo> declaredControls();
    // Ends the edits of the rows the person is on in editable grids (false
    // when one is refused; a message said why).
    bool commitRows();
    // Asks the owner whether it may close; with unsaved edits the person decides.
    bool ownerMayClose();

    // The owner's extenders, as the framework registers them.
    std::vector<fw::GridExtender*> gridExtenders() const;
    std::vector<fw::AttribGridExtender*> attribGridExtenders() const;
    std::vector<fw::TreeExtender*> treeExtenders() const;
    std::vector<fw::FilterBandExtender*> bandExtenders() const;
    fw::QuickFilterExtender* quickFilterOf(fw::GridExtender& grid) const;
    // The grid `name` (the first when empty); raises when there is none.
    fw::GridExtender& gridNamed(const std::string& name);

    FrameworkSession* session_;
    pelta::ObjectRef owner_;

private:
    void applyTarget(const CommandTarget& target);

    pelta::Ref<fw::FormExtender> form_;
    pelta::Ref<PeltaNom15::IClientSite> site_;
    std::map<std::string, GridPager> pagers_;
    // Work posted for later runs only while the screen lives.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pelta::shell
