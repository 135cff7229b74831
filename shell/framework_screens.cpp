/*
 * Connects the framework's form extenders to the shell's screens. FrameworkSession opens a bll
 * connection for the host's user and registers itself with the host's dialog broker for form
 * requests. It installs the broker as the user agent. It then turns list controls, shown documents
 * and selector picks into ListScreen, DetailScreen and SelectorScreen objects that the ScreenHost
 * shows. All three share FormScreen, which finds menus, grids, trees and quick filters through
 * fw::services by the owning control, and pages rows through GridPager clones. After each command
 * or save, afterAction offers downloads and redraws or closes the live screens; each screen keeps
 * a plain pointer to its session.
 */
#include "shell/framework_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "bll/service.h"
#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "library/contracts/Constants.h"
#include "library/contracts/Public.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"
#include "shell/dialog_broker.h"
#include "shell/downloads.h"

namespace pelta::shell {

using PeltaNom15::ColumnDecl;
using PeltaNom15::ControlKind;
using PeltaNom15::EditorKind;
using PeltaNom15::RecordsetRef;

// An empty or null bookmark gives an empty key, which callers treat as no row. The key must read
// back through rowBookmark into the same double.
std::string rowKey(const Variant& bookmark) {
    if (bookmark.isEmpty() || bookmark.isNull()) return {};
    double d = bookmark.toDouble();
    char buf[40];
    // Whole numbers below 1e15 print without a fraction, and other values print with 17
    // significant digits so that they round-trip. Example: 42.0 gives "42" and 2.5 gives "2.5".
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
        std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

Variant rowBookmark(const std::string& key) {
    // A key that is empty, longer than 32 characters, only partly numeric (as in "12x") or not
    // finite gives an empty Variant. Callers refuse that or skip it.
    if (key.empty() || key.size() > 32) return {};
    char* end = nullptr;
    double d = std::strtod(key.c_str(), &end);
    if (end != key.c_str() + key.size() || !std::isfinite(d)) return {};
    return Variant(d);
}

namespace {

// A conversion that fails gives empty text instead of an error, so one bad value does not stop a
// whole listing.
std::string text(const Variant& v) {
    if (v.isEmpty() || v.isNull()) return {};
    try {
        return v.toString();
    } catch (const pelta::Error&) {
        return {};
    }
}

// Every refusal in this file raises InvalidProcedureCall with the source "pelta.shell". Being
// [[noreturn]] lets functions such as gridNamed end without a return after it.
[[noreturn]] void refuse(const std::string& what) {
    pelta::raise(pelta::errc::InvalidProcedureCall, what, "pelta.shell");
}

// These are the names the page uses for control kinds. A value outside the enum falls back to
// "text".
const char* controlKind(ControlKind k) {
    switch (k) {
        case ControlKind::Label:
            return "label";
        case ControlKind::Text:
            return "text";
        case ControlKind::Number:
            return "number";
        case ControlKind::Date:
            return "date";
        case ControlKind::CheckBox:
            return "check";
        case ControlKind::Combo:
            return "combo";
        case ControlKind::Selector:
            return "selector";
        case ControlKind::Grid:
            return "grid";
        case ControlKind::Tree:
            return "tree";
        case ControlKind::TabStrip:
            return "tabstrip";
        case ControlKind::Splitter:
            return "splitter";
        case ControlKind::Note:
            return "note";
        case ControlKind::RichText:
            return "rich";
        case ControlKind::Button:
            return "button";
        case ControlKind::Picture:
            return "picture";
    }
    return "text";
}

// An empty string means the column has no editor. Values outside the enum give the same.
const char* editorKind(EditorKind e) {
    switch (e) {
        case EditorKind::None:
            return "";
        case EditorKind::Text:
            return "text";
        case EditorKind::Number:
            return "number";
        case EditorKind::Date:
            return "date";
        case EditorKind::CheckBox:
            return "check";
        case EditorKind::Combo:
            return "combo";
        case EditorKind::Selector:
            return "selector";
    }
    return "";
}

// The rows of a drop-down as key and shown text ("USD – Щатски долар").
std::vector<std::pair<std::string, std::string>> optionsOf(const RecordsetRef& rows,
                                                           const std::string& keyField,
                                                           const std::vector<std::string>& shown) {
    // The rows are read from a clone, so the drop-down's own recordset keeps its position.
    std::vector<std::pair<std::string, std::string>> out;
    if (!rows) return out;
    auto c = rows->clone();
    // An empty recordset returns before moveFirst is tried.
    if (c->recordCount() == 0) return out;
    for (c->moveFirst(); !c->eof(); c->moveNext()) {
        std::string key = text(c->value(keyField));
        std::string shownText;
        // At most the first two shown fields are joined, and empty parts are skipped. Example:
        // "USD" and "Щатски долар" give "USD – Щатски долар". When both parts are empty, the key
        // is shown instead.
        for (size_t i = 0; i < shown.size() && i < 2; ++i) {
            std::string part = text(c->value(shown[i]));
            if (part.empty()) continue;
            shownText += (shownText.empty() ? "" : " – ") + part;
        }
        out.emplace_back(key, shownText.empty() ? key : shownText);
    }
    return out;
}

// How the page edits an attribute: an entry by its head field's type.
std::string attribEditor(fw::AttribGridExtender& grid, const PeltaNom15::AttribDecl& a) {
    using PeltaNom15::AttribEditor;
    // An editor named in the declaration wins. Only Entry falls through to the type of the head
    // field.
    switch (a.Editor) {
        case AttribEditor::CheckBox:
            return "check";
        case AttribEditor::List:
            return "list";
        case AttribEditor::FixedList:
            return "fixedlist";
        case AttribEditor::Selector:
            return "selector";
        case AttribEditor::TreeList:
            return "treelist";
        case AttribEditor::Entry:
            break;
    }
    RecordsetRef head = grid.head();
    int index = head ? head->fieldIndex(a.Field) : -1;
    // A field the head recordset lacks is edited as a number when the attribute has a format, and
    // as text otherwise.
    if (index < 0) return a.Format.empty() ? "text" : "number";
    switch (head->fieldDef(static_cast<size_t>(index)).type) {
        case pelta::FieldType::Long:
        case pelta::FieldType::Double:
        case pelta::FieldType::Currency:
        case pelta::FieldType::Decimal:
            return "number";
        case pelta::FieldType::Date:
            return "date";
        default:
            return "text";
    }
}

// A quick-filter field whose caption is a key ("cg-grp") is set by the
// screen's own controls (a filter tree); the person types into the others.
bool typedFilterField(const fw::QuickFilterExtender::Field& f) {
    // A caption made only of lowercase ASCII letters, digits, '-' and '_' counts as a key.
    // Example: "cg-grp" is not typed, while "Код" or "Code" is typed. An empty caption is never
    // typed.
    if (f.caption.empty()) return false;
    return !std::all_of(f.caption.begin(), f.caption.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// A grid's rows one page at a time, read from a clone of the grid's view
// with the view's filter (and, when asked, a sort of its own), so that the
// grid's cursor, marks and the screen's recordset never move. The clone is
// kept between pages until the grid or the order changes.
class GridPager {
public:
    RowsPage page(fw::GridExtender& grid, int64_t offset, int64_t count,
                  const std::vector<SortKey>& sort) {
        RowsPage out;
        out.offset = offset;
        RecordsetRef view = grid.view();
        if (!view) return out;
        std::string order = sortText(grid, sort);
        // The clone is rebuilt on first use, when the grid's view is a different object, or when
        // the sort text differs. Otherwise successive pages reuse it. A filter change on the same
        // view is seen only after invalidate.
        if (!source_ || view.get() != view_ || order != order_) {
            auto source = view->clone();
            source->setFilter(view->filter());
            if (!order.empty()) source->setSort(order);
            source_ = std::move(source);
            view_ = view.get();
            order_ = order;
        }
        // The cells of a row follow the grid's declared columns one to one, hidden ones included.
        auto columns = grid.Columns();
        // Shown columns with no field are computed by the screen, row by row.
        std::vector<bool> computed;
        for (const ColumnDecl& c : columns)
            computed.push_back(c.Field.empty() && grid.columnVisible(c.Key));
        // The total is counted on the clone. An offset at or past it gives no rows, but the total
        // is still set.
        out.total = source_->recordCount();
        if (offset >= out.total) return out;
        // Absolute positions start at 1, hence the +1. Example: offset 100 and count 50 over 120
        // rows starts at position 101, and eof ends the loop after 20 rows with indexes 100 to
        // 119.
        source_->setAbsolutePosition(offset + 1);
        for (int64_t i = 0; i < count && !source_->eof(); ++i, source_->moveNext()) {
            Row row;
            row.index = offset + i;
            row.key = rowKey(source_->bookmark());
            for (size_t c = 0; c < columns.size(); ++c) {
                const std::string& field = columns[c].Field;
                // A field the recordset lacks gives a null cell unless the column is a shown
                // computed one. Hidden computed columns are not fetched.
                if (!field.empty() && source_->fieldIndex(field) >= 0)
                    row.cells.push_back(source_->value(field));
                else if (computed[c])
                    row.cells.push_back(grid.fetchData(source_->bookmark(), columns[c].Key));
                else
                    row.cells.push_back(Variant::null());
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    void invalidate() {
        source_.reset();
        view_ = nullptr;
    }

private:
    // Sort columns are matched by key, ignoring ASCII case. A column must have a field present in
    // the view, or the request is refused. Example: amount descending then code ascending give
    // "<Amount field> DESC, <Code field> ASC", in the order asked. An empty sort gives "", which
    // keeps the view's own order.
    static std::string sortText(fw::GridExtender& grid, const std::vector<SortKey>& sort) {
        std::string out;
        auto columns = grid.Columns();
        RecordsetRef view = grid.view();
        for (const SortKey& k : sort) {
            auto c = std::find_if(columns.begin(), columns.end(), [&](const ColumnDecl& d) {
                return equalsNoCaseAscii(d.Key, k.column);
            });
            if (c == columns.end() || c->Field.empty() || view->fieldIndex(c->Field) < 0)
                refuse("The column " + k.column + " cannot be sorted");
            out += (out.empty() ? "" : ", ") + c->Field + (k.descending ? " DESC" : " ASC");
        }
        return out;
    }

    RecordsetRef source_;
    // Only compared by address to notice a new view; never read through.
    const pelta::Recordset* view_ = nullptr;
    std::string order_;
};

class FrameworkSession;

// What the screens over a form extender share: caption, menu, grids, paging
// and the current and marked rows of a command.
class FormScreen : public Screen {
public:
    // The form must not be null here, since its client site is read at once.
    FormScreen(FrameworkSession& session, pelta::ObjectRef owner, fw::FormExtender* form)
        : session_(&session), owner_(std::move(owner)), form_(form), site_(form->ClientSite()) {}

    fw::FormExtender* form() const noexcept { return form_.get(); }
    PeltaNom15::IClientSite* site() const noexcept { return site_.get(); }
    // False once release has run; most methods check this or form_ and do nothing or refuse.
    bool alive() const noexcept { return form_ != nullptr; }

    std::string caption() override { return form_ ? form_->Caption() : std::string(); }

    // Hidden commands are left out. Disabled ones are listed with enabled false.
    std::vector<CommandInfo> commands() override {
        std::vector<CommandInfo> out;
        if (!form_) return out;
        for (const fw::MenuCommand& c : form_->menu()) {
            if (!c.visible) continue;
            out.push_back(CommandInfo{c.id, c.caption, c.tooltip, c.shortcut, c.enabled});
        }
        return out;
    }

    std::vector<GridInfo> grids() override {
        std::vector<GridInfo> out;
        for (fw::GridExtender* g : gridExtenders()) {
            // A form's grid with nothing bound stands for a choice the
            // record does not make (several values where one is chosen).
            if (editableGrids() && !g->Rows()) continue;
            GridInfo info;
            info.name = g->GridName();
            for (const ColumnDecl& c : g->Columns()) {
                ColumnInfo col;
                col.key = c.Key;
                col.caption = c.Caption;
                col.field = c.Field;
                col.visible = g->columnVisible(c.Key);
                col.format = c.Format;
                col.editor = editorKind(c.Editor);
                col.width = c.Width;
                if (const auto* list = g->columnList(c.Key))
                    col.options = optionsOf(list->rows, list->keyField, list->shownFields);
                info.editable = info.editable || c.Editor != EditorKind::None;
                info.columns.push_back(std::move(col));
            }
            // A grid is editable when some column has an editor and the screen allows editing.
            info.editable = info.editable && editableGrids();
            info.rowCount = g->rowCount();
            if (!g->groupColumn().empty()) {
                info.groupColumn = g->groupColumn();
                for (const Variant& v : g->groupValues())
                    info.groups.push_back(text(v));
                info.group = text(g->groupValue());
                // A grid with groups but no chosen group reports fw::kAllGroups.
                if (info.group.empty()) info.group = fw::kAllGroups;
            }
            // Only fields the person types into are offered. The others stay with the screen's own
            // controls.
            if (fw::QuickFilterExtender* q = quickFilterOf(*g)) {
                info.filterHint = q->hint();
                for (const auto& f : q->fields())
                    if (typedFilterField(f)) info.filters.push_back({f.id, f.caption, f.text});
            }
            out.push_back(std::move(info));
        }
        return out;
    }

    RowsPage rows(const std::string& grid, int64_t offset, int64_t count,
                  const std::vector<SortKey>& sort) override {
        // operator[] makes a pager the first time a grid name is asked for. The name is kept as
        // the page spelled it, so two spellings of one grid get separate pagers.
        return pagers_[grid].page(gridNamed(grid), offset, count, sort);
    }

    bool execute(int32_t command, const CommandTarget& target) override;

    void setGroup(const std::string& grid, const std::string& value) override {
        fw::GridExtender& g = gridNamed(grid);
        // The value is matched against each group's text form. A match sets the group and drops
        // the cut pages.
        for (const Variant& v : g.groupValues()) {
            if (text(v) != value) continue;
            g.setGroupValue(v);
            invalidate();
            return;
        }
        refuse("The grid " + grid + " has no group " + value);
    }

    void setFilter(const std::string& grid, int32_t field, const std::string& value) override {
        fw::GridExtender& g = gridNamed(grid);
        fw::QuickFilterExtender* q = quickFilterOf(g);
        if (!q) refuse("The grid " + grid + " has no quick filter");
        const auto& fields = q->fields();
        auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const auto& x) { return x.id == field && typedFilterField(x); });
        if (f == fields.end())
            refuse("The quick filter of " + grid + " has no field " + std::to_string(field));
        // The reference keeps the filter alive through SetText and Apply. The pages are dropped
        // before Apply runs.
        pelta::Ref<fw::QuickFilterExtender> keep(q);
        keep->SetText(field, value);
        invalidate();
        keep->Apply();
    }

    // The grids' rows may have changed: pages are cut anew.
    void invalidate() {
        for (auto& [name, pager] : pagers_)
            pager.invalidate();
    }

    // Drops every reference: the screen is not used afterwards.
    virtual void release() {
        // Order matters for lifetime: the pagers' clones go first, then the form, the site and the
        // owning control.
        pagers_.clear();
        form_.reset();
        site_.reset();
        owner_.reset();
    }

protected:
    virtual bool editableGrids() const { return false; }

    // Nothing is found once the owner is released.
    std::vector<fw::GridExtender*> gridExtenders() const {
        if (!owner_) return {};
        return fw::services()->gridsOfOwner(owner_.get());
    }

    fw::QuickFilterExtender* quickFilterOf(fw::GridExtender& grid) const {
        if (!owner_) return nullptr;
        for (fw::QuickFilterExtender* q : fw::services()->quickFiltersOfOwner(owner_.get()))
            if (pelta::query<fw::GridExtender>(q->grid()) == &grid) return q;
        return nullptr;
    }

    fw::GridExtender& gridNamed(const std::string& name) {
        for (fw::GridExtender* g : gridExtenders())
            if (name.empty() || equalsNoCaseAscii(g->GridName(), name)) return *g;
        refuse("No grid " + name);
    }

    // The row the page stands on becomes the grid's current row; the rows
    // it marked become the grid's marks.
    void applyTarget(const CommandTarget& target) {
        auto grids = gridExtenders();
        // A screen without grids ignores the target.
        if (grids.empty()) return;
        fw::GridExtender& g = gridNamed(target.grid);
        // A current key that does not parse or is not in the grid refuses the whole command before
        // anything runs.
        if (!target.currentKey.empty()) {
            Variant bm = rowBookmark(target.currentKey);
            if (bm.isEmpty() || !g.SetCurrentBookmark(bm))
                refuse("The row " + target.currentKey + " is not in the grid");
        }
        // Every marked key must parse. Multi-select is switched on when more than one row is
        // marked, and the list, even when empty, is handed to the grid as given.
        std::vector<Variant> marks;
        for (const std::string& key : target.selectedKeys) {
            Variant bm = rowBookmark(key);
            if (bm.isEmpty()) refuse("Bad row key " + key);
            marks.push_back(bm);
        }
        if (marks.size() > 1 && !g.MultiSelect()) g.SetMultiSelect(true);
        g.SetSelectedBookmarks(marks);
    }

    // A plain pointer; the session creates every screen with itself.
    FrameworkSession* session_;
    pelta::ObjectRef owner_;
    pelta::Ref<fw::FormExtender> form_;
    pelta::Ref<PeltaNom15::IClientSite> site_;
    // One pager per grid name, cleared by release and reset by invalidate.
    std::map<std::string, GridPager> pagers_;
};

// A list control of the library.
class ListScreen final : public FormScreen {
public:
    using FormScreen::FormScreen;

    // A list offers commands and grids only. It has no controls to set and nothing to save.
    std::string kind() override { return "list"; }
    std::vector<ControlInfo> controls() override { return {}; }
    void setValue(const std::string& control, const Variant&) override {
        refuse("The list has no control " + control);
    }
    bool save() override { return false; }

    bool queryTerminate() override;
    void terminate() override;
};

// A detail form shown by a list.
class DetailScreen final : public FormScreen {
public:
    using FormScreen::FormScreen;

    std::string kind() override { return "detail"; }

    std::vector<ControlInfo> controls() override {
        std::vector<ControlInfo> out;
        if (!form_) return out;
        for (const PeltaNom15::ControlDecl& d : form_->controls()) {
            ControlInfo c;
            c.name = d.Name;
            c.kind = controlKind(d.Kind);
            c.caption = d.Caption;
            c.field = d.Field;
            c.group = d.Group;
            c.format = d.Format;
            c.hint = d.Hint;
            c.prompt = d.Prompt;
            c.readOnly = d.ReadOnly;
            // Each value is read from the form on every call, so the page sees what the screen
            // code last set.
            c.value = form_->ControlValue(d.Name);
            if (const auto* list = form_->controlList(d.Name))
                c.options = optionsOf(list->rows, list->keyField, list->shownFields);
            out.push_back(std::move(c));
        }
        return out;
    }

    void setValue(const std::string& control, const Variant& value) override {
        if (!form_) refuse("The form is closed");
        form_->userSetValue(control, value);
    }

    bool save() override;
    bool savedNothing() const override { return savedNothing_; }

    std::string addRow(const std::string& grid) override {
        fw::GridExtender& g = gridNamed(grid);
        // When the current row's edit is refused, no row is added and the empty key tells the page
        // so.
        if (!g.commitRow()) return {};  // the row being edited was refused
        g.addRow();
        invalidate();
        // The added row is the grid's current row, so its key is returned.
        return rowKey(g.CurrentBookmark());
    }

    bool editCell(const std::string& grid, const std::string& row, const std::string& column,
                  const Variant& value) override {
        fw::GridExtender& g = gridNamed(grid);
        Variant bm = rowBookmark(row);
        if (bm.isEmpty()) refuse("Bad row key " + row);
        // On the same row the edit continues without a commit.
        if (!(g.CurrentBookmark() == bm)) {
            // Leaving the row being edited ends its edit, which may be refused.
            if (!g.commitRow()) return false;
            if (!g.SetCurrentBookmark(bm)) refuse("The row " + row + " is not in the grid");
        }
        bool ok = g.editCell(column, value);
        invalidate();
        return ok;
    }

    std::vector<AttribGridInfo> attributeGrids() override {
        std::vector<AttribGridInfo> out;
        for (fw::AttribGridExtender* a : attribGridExtenders()) {
            AttribGridInfo info;
            info.name = a->GridName();
            for (const auto& g : a->groups())
                info.groups.push_back(AttribGroupInfo{g.number, g.caption});
            for (const PeltaNom15::AttribDecl& d : a->Attributes()) {
                AttribRowInfo row;
                row.group = d.Group;
                row.field = d.Field;
                row.caption = d.Caption;
                // The editor comes from attribEditor, which may look at the head field's type.
                row.editor = attribEditor(*a, d);
                row.value = a->Value(d.Field);
                fw::AttribGridExtender::ShownRow shown = a->shownRow(d.Field);
                row.text = std::move(shown.text);
                row.style = std::move(shown.style);
                // Choices are listed only for the list editors; others get none.
                if (d.Editor == PeltaNom15::AttribEditor::List ||
                    d.Editor == PeltaNom15::AttribEditor::FixedList ||
                    d.Editor == PeltaNom15::AttribEditor::TreeList)
                    for (auto& c : a->choices(d.Field))
                        row.options.push_back(AttribOption{c.key, c.text, c.parentKey});
                row.help = d.Help;
                info.rows.push_back(std::move(row));
            }
            info.selected = a->SelectedField();
            info.help = a->HelpText();
            out.push_back(std::move(info));
        }
        return out;
    }

    std::vector<TreeInfo> trees() override {
        std::vector<TreeInfo> out;
        if (!owner_) return out;
        for (fw::TreeExtender* t : fw::services()->treesOfOwner(owner_.get())) {
            TreeInfo info;
            info.name = t->treeName();
            for (const fw::TreeNode& n : t->nodes())
                info.nodes.push_back(TreeNodeInfo{n.parentKey, n.key, n.text});
            info.selected = t->SelectedKey();
            out.push_back(std::move(info));
        }
        return out;
    }

    bool setAttribute(const std::string& grid, const std::string& field,
                      const Variant& value) override {
        // The reference keeps the attribute grid alive while its own code runs.
        pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
        bool ok = a->UserSetValue(field, value);
        invalidate();
        return ok;
    }

    void attributeButton(const std::string& grid, const std::string& field) override {
        pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
        a->buttonClick(field);
        invalidate();
    }

    void selectAttribute(const std::string& grid, const std::string& field) override {
        pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
        a->Select(field);
    }

    bool chooseRow(const std::string& grid, const std::string& row) override {
        fw::GridExtender& g = gridNamed(grid);
        Variant bm = rowBookmark(row);
        if (bm.isEmpty()) refuse("Bad row key " + row);
        // Choosing the current row again succeeds without a commit or a refresh.
        if (g.CurrentBookmark() == bm) return true;
        // Leaving the row being edited ends its edit, which may be refused.
        if (!g.commitRow()) return false;
        if (!g.SetCurrentBookmark(bm)) refuse("The row " + row + " is not in the grid");
        invalidate();
        return true;
    }

    bool activateNode(const std::string& tree, const std::string& key) override {
        if (!owner_) refuse("The form is closed");
        for (fw::TreeExtender* t : fw::services()->treesOfOwner(owner_.get())) {
            if (!equalsNoCaseAscii(t->treeName(), tree)) continue;
            pelta::Ref<fw::TreeExtender> keep(t);  // the node's screen code may drop it
            bool ok = keep->SelectNode(key);
            invalidate();
            return ok;
        }
        refuse("No tree " + tree);
    }

    bool queryTerminate() override;
    // Only this screen's references go; the form stays with its list.
    void terminate() override { release(); }

    // Ends the edits of the rows the person is on (false when one is refused).
    bool commitRows() {
        // Stops at the first grid whose edit is refused, leaving later grids uncommitted.
        for (fw::GridExtender* g : gridExtenders())
            if (!g->commitRow()) return false;
        return true;
    }

protected:
    bool editableGrids() const override { return true; }

private:
    // Nothing is found once the owner is released.
    std::vector<fw::AttribGridExtender*> attribGridExtenders() const {
        if (!owner_) return {};
        return fw::services()->attribGridsOfOwner(owner_.get());
    }

    fw::AttribGridExtender& attribGridNamed(const std::string& name) {
        for (fw::AttribGridExtender* a : attribGridExtenders())
            if (name.empty() || equalsNoCaseAscii(a->GridName(), name)) return *a;
        refuse("No attribute grid " + name);
    }

    bool savedNothing_ = false;
};

// A selector's list while a screen waits for the person to choose in it: its
// grid and quick filter only, no commands; the list belongs to the screen
// that shows it, which terminates it, so this screen only lets go of it.
class SelectorScreen final : public FormScreen {
public:
    SelectorScreen(FrameworkSession& session, pelta::ObjectRef owner, fw::FormExtender* form,
                   std::string grid)
        : FormScreen(session, std::move(owner), form), grid_(std::move(grid)) {}

    std::string kind() override { return "selector"; }
    std::vector<CommandInfo> commands() override { return {}; }
    std::vector<ControlInfo> controls() override { return {}; }
    // Only the grid the selector named is shown, matched ignoring ASCII case.
    std::vector<GridInfo> grids() override {
        std::vector<GridInfo> out;
        for (GridInfo& g : FormScreen::grids())
            if (equalsNoCaseAscii(g.name, grid_)) out.push_back(std::move(g));
        return out;
    }
    bool execute(int32_t, const CommandTarget&) override { return false; }
    void setValue(const std::string& control, const Variant&) override {
        refuse("The selector has no control " + control);
    }
    bool save() override { return false; }
    bool queryTerminate() override { return true; }
    void terminate() override { release(); }

    // The rows the person chose become the grid's current row and marks;
    // false when the current row is not one the grid shows.
    bool choose(const RowsChoice& choice) {
        if (!alive()) return false;
        fw::GridExtender& g = gridNamed(grid_);
        Variant current = rowBookmark(choice.current);
        std::vector<Variant> marks;
        // Keys that do not parse are skipped here instead of refused.
        for (const std::string& key : choice.selected) {
            Variant bm = rowBookmark(key);
            if (!bm.isEmpty()) marks.push_back(bm);
        }
        // With no current key, the first mark becomes current. Example: current "" and selected
        // "7" and "9" make row 7 current, switch on multi-select and mark 7 and 9.
        if (current.isEmpty() && !marks.empty()) current = marks.front();
        if (current.isEmpty() || !g.SetCurrentBookmark(current)) return false;
        if (marks.size() > 1 && !g.MultiSelect()) g.SetMultiSelect(true);
        g.SetSelectedBookmarks(marks);
        return true;
    }

private:
    std::string grid_;
};

// The framework's side of a session: the session's dialog broker is the
// agent of its thread, and the documents and lists the broker is asked to
// show become the session's screens.
class FrameworkSession final : public ListAdapter, public FormRequests {
public:
    // The user is the host's user, or the configured default when the host has none. The
    // connection opens first, so a failed open leaves the broker untouched.
    FrameworkSession(ScreenHost& host, const FrameworkOptions& options) : host_(host) {
        std::string user = host.userName().empty() ? options.defaultUser : host.userName();
        connection_ = bll::Connection::open(options.database, user);
        host.dialogs().setFormRequests(this);
        scope_ = std::make_unique<fw::UserAgentScope>(pelta::Ref<fw::UserAgent>(&host.dialogs()));
    }

    // Undone in reverse: the user agent scope ends before the broker forgets this session.
    ~FrameworkSession() override {
        scope_.reset();
        host_.dialogs().setFormRequests(nullptr);
    }

    std::shared_ptr<Screen> openList(pelta::ObjectRef control) override {
        auto list = pelta::query<PeltaNom15::IZonListControl>(control.get());
        if (!list) refuse(control->typeName() + " is not a list control");
        auto site = pelta::makeRef<fw::ClientSite>(connection_);
        // The site carries the session's connection to the list.
        if (!list->InitClientSite(site.get()))
            pelta::raise(pelta::errc::Fail, "The list " + control->typeName() + " could not start",
                         "pelta.shell");
        fw::FormExtender* form = fw::services()->formOfOwner(control.get());
        // A list that started but made no form is terminated before the refusal.
        if (!form) {
            terminateControl(control.get());
            refuse("The list " + control->typeName() + " made no form");
        }
        auto screen = std::make_shared<ListScreen>(*this, control, form);
        // The menu is negotiated before the first Refresh. A failed read also terminates the
        // control.
        form->negotiateMenu();
        if (!form->Refresh()) {
            terminateControl(control.get());
            pelta::raise(pelta::errc::Fail, "The list " + form->Caption() + " could not be read",
                         "pelta.shell");
        }
        // Only a weak pointer is kept here; the caller holds the screen.
        lists_.push_back(screen);
        return screen;
    }

    void documentShown(fw::FormExtender& form) override {
        prune();
        // A document already shown gets fresh pages and is brought forward instead of opening
        // twice.
        for (auto& weak : details_) {
            if (auto d = weak.lock(); d && d->form() == &form) {
                d->invalidate();
                host_.openScreen(d);  // comes forward
                return;
            }
        }
        // A form without an owner gets no screen.
        if (!form.owner()) return;
        auto screen = std::make_shared<DetailScreen>(*this, pelta::ObjectRef(form.owner()), &form);
        details_.push_back(screen);
        host_.openScreen(screen);
    }

    // A selector's list shown in a modal dialog; the choice is left in its grid.
    bool chooseFromList(const fw::ListPick& pick) override {
        // An incomplete pick is refused as no choice.
        if (!pick.selector || !pick.form || !pick.grid) return false;
        auto screen = std::make_shared<SelectorScreen>(*this, pelta::ObjectRef(pick.selector),
                                                       pick.form, pick.grid->GridName());
        const int64_t id = host_.openModalScreen(screen);
        // The destructor closes the modal screen and releases the selector screen on every way
        // out, including an error from chooseRows. The list itself stays with the screen that
        // shows it.
        struct Forget {
            ScreenHost& host;
            SelectorScreen& screen;
            int64_t id;
            ~Forget() {
                host.closeModalScreen(id);
                screen.release();
            }
        } forget{host_, *screen, id};
        std::optional<RowsChoice> choice = host_.dialogs().chooseRows(id, pick.caption);
        // No choice, as when the person cancels, gives false. So does a current row the grid does
        // not show.
        return choice && screen->choose(*choice);
    }

    // After a command or a save: files written go to the page, closed
    // documents leave, the rest is redrawn.
    void afterAction() {
        // Files written by the action are offered to the page before the screens are redrawn.
        if (Downloads* downloads = host_.downloads()) downloads->offer();
        prune();
        // A copy is walked, so changes to details_ during closeScreen do not disturb the loop.
        auto details = details_;
        for (auto& weak : details) {
            auto d = weak.lock();
            if (!d || !d->alive()) continue;
            // A document the action closed leaves the page. Others are redrawn with fresh pages.
            if (d->form()->closed()) {
                host_.closeScreen(*d);
                continue;
            }
            d->invalidate();
            host_.screenChanged(*d);
        }
        for (auto& weak : lists_) {
            auto l = weak.lock();
            if (!l || !l->alive()) continue;
            l->invalidate();
            // Each list's grids are announced one by one after their pages are dropped.
            for (const GridInfo& g : l->grids())
                host_.gridChanged(*l, g.name);
        }
    }

    // The detail screens of the list whose client site is `site` close first.
    void closeDetailsOf(PeltaNom15::IClientSite* site) {
        prune();
        auto details = details_;
        // A detail belongs to the list when its form's client site is the list's own site.
        for (auto& weak : details)
            if (auto d = weak.lock(); d && d->alive() && d->site() == site) host_.closeScreen(*d);
    }

    // Asks the person whether to close a screen with unsaved edits.
    bool confirmDiscard(const std::string& caption) {
        fw::Prompt question;
        question.text = "Промените не са записани. Затваряне без запис?";
        question.style = PeltaNom15::vbYesNo | PeltaNom15::vbQuestion | 256;  // No is the default
        question.caption = caption;
        // Only Yes allows closing; No or any other answer keeps the screen.
        return host_.dialogs().messageBox(question) == PeltaNom15::vbYes;
    }

    static void terminateControl(pelta::Object* control) {
        // A control without the terminate interface is left alone.
        if (auto* t = pelta::query<PeltaNom15::IZonTerminate>(control)) t->Terminate();
    }

private:
    void prune() {
        // Drops the screens the host has already let go.
        auto dead = [](const auto& w) { return w.expired(); };
        details_.erase(std::remove_if(details_.begin(), details_.end(), dead), details_.end());
        lists_.erase(std::remove_if(lists_.begin(), lists_.end(), dead), lists_.end());
    }

    ScreenHost& host_;
    pelta::Ref<bll::Connection> connection_;
    std::unique_ptr<fw::UserAgentScope> scope_;
    std::vector<std::weak_ptr<ListScreen>> lists_;
    std::vector<std::weak_ptr<DetailScreen>> details_;
};

bool FormScreen::execute(int32_t command, const CommandTarget& target) {
    // A released screen, an unknown command, or a hidden or disabled one returns false without
    // running anything.
    if (!form_) return false;
    const fw::MenuCommand* c = form_->command(command);
    if (!c || !c->visible || !c->enabled) return false;
    // The rows being edited are committed first. A refusal counts as handled, so true is returned.
    if (auto* detail = dynamic_cast<DetailScreen*>(this); detail && !detail->commitRows()) {
        return true;  // the row being edited was refused; a message said why
    }
    applyTarget(target);
    // The session pointer is read into a local before Execute, because this screen may be released
    // or destroyed by the command.
    pelta::Ref<fw::FormExtender> keep = form_;  // the command may close this screen
    FrameworkSession& session = *session_;
    keep->Execute(command);
    session.afterAction();
    return true;
}

// A control without the terminate interface may always close. When it cancels, the person is asked
// whether to discard.
bool ListScreen::queryTerminate() {
    auto* t = pelta::query<PeltaNom15::IZonTerminate>(owner_.get());
    if (!t) return true;
    bool cancel = false;
    t->QueryTerminate(cancel);
    return !cancel || session_->confirmDiscard(caption());
}

void ListScreen::terminate() {
    // The control is copied because release drops owner_. Details are closed while site_ still
    // identifies them, and only then is the control terminated.
    pelta::ObjectRef control = owner_;
    session_->closeDetailsOf(site_.get());
    release();
    FrameworkSession::terminateControl(control.get());
}

// The rows are committed, and then the document is written only when it is modified. Example:
// commits succeed and nothing is modified, so the result is true and savedNothing is set. A
// refused commit gives false. In every case the other screens are refreshed.
bool DetailScreen::save() {
    if (!form_) return false;
    pelta::Ref<fw::FormExtender> keep = form_;
    FrameworkSession& session = *session_;
    savedNothing_ = false;
    bool saved = commitRows();
    if (saved && !keep->isModified())
        savedNothing_ = true;  // the framework has nothing to write: say so, not "saved"
    else if (saved)
        saved = keep->SaveDocument();
    session.afterAction();
    return saved;
}

bool DetailScreen::queryTerminate() {
    if (!form_) return true;
    if (auto* t = pelta::query<PeltaNom15::IZonTerminate>(owner_.get())) {
        bool cancel = false;
        t->QueryTerminate(cancel);
        // The person is asked only when the control cancels. A No keeps the screen open.
        if (cancel && !session_->confirmDiscard(caption())) return false;
    }
    // The list keeps the form for its next record; only the document closes.
    pelta::Ref<fw::FormExtender> keep = form_;
    return keep->CloseDocument();
}

}  // namespace

// The framework registers once per process, even when several threads get here together. The
// returned factory keeps its own copy of the options and makes a new session for each host.
ListAdapterFactory frameworkListAdapter(FrameworkOptions options) {
    static std::once_flag registered;
    std::call_once(registered, [] { fw::registerFramework(); });
    return [options = std::move(options)](ScreenHost& host) -> std::unique_ptr<ListAdapter> {
        return std::make_unique<FrameworkSession>(host, options);
    };
}

}  // namespace pelta::shell
