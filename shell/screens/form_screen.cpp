#include "shell/screens/form_screen.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/list_extenders.h"
#include "framework/permissions_dialog.h"
#include "framework/services.h"
#include "framework/thread_tasks.h"
#include "library/contracts/Constants.h"
#include "library/contracts/IZonTerminate.h"
#include "platform/automation/ascii.h"
#include "shell/screens/framework_session.h"
#include "shell/screens/grid_layouts.h"
#include "shell/screens/values.h"

namespace pelta::shell {

using PeltaNom15::ColumnDecl;
using PeltaNom15::EditorKind;

namespace {

// A grid whose control is declared of format "files" takes files the person
// drops on it.
bool takesFiles(fw::FormExtender* form, const std::string& grid) {
    if (!form) return false;
    for (const PeltaNom15::ControlDecl& d : form->controls())
        if (d.Name == grid) return d.Kind == PeltaNom15::ControlKind::Grid && d.Format == "files";
    return false;
}

// The keys of a combo column's list its drop-down does not offer: the rows
// outside the condition the screen set (a condition the rows cannot take
// withholds nothing).
std::vector<std::string> withheldKeys(const fw::GridExtender::ColumnList& list,
                                      const std::string& offer) {
    std::vector<std::string> out;
    if (offer.empty() || !list.rows) return out;
    std::set<std::string> offered;
    try {
        auto rows = list.rows->clone();
        rows->setFilter(offer);
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            offered.insert(textOf(rows->value(list.keyField)));
    } catch (const std::exception&) {
        return out;
    }
    auto all = list.rows->clone();
    for (all->moveFirst(); !all->eof(); all->moveNext())
        if (std::string key = textOf(all->value(list.keyField)); !offered.contains(key))
            out.push_back(std::move(key));
    return out;
}

// Whether a column is bound to a field holding numbers that are not whole.
bool numericField(const pelta::Ref<pelta::Recordset>& rows, const std::string& field) {
    if (!rows || field.empty()) return false;
    const int i = rows->fieldIndex(field);
    if (i < 0) return false;
    const pelta::FieldType t = rows->fieldDef(static_cast<size_t>(i)).type;
    return t == pelta::FieldType::Double || t == pelta::FieldType::Currency ||
           t == pelta::FieldType::Decimal;
}

const char* controlKindName(PeltaNom15::ControlKind k) {
    switch (k) {
        case PeltaNom15::ControlKind::Label:
            return "label";
        case PeltaNom15::ControlKind::Text:
            return "text";
        case PeltaNom15::ControlKind::Number:
            return "number";
        case PeltaNom15::ControlKind::Date:
            return "date";
        case PeltaNom15::ControlKind::CheckBox:
            return "check";
        case PeltaNom15::ControlKind::Combo:
            return "combo";
        case PeltaNom15::ControlKind::Selector:
            return "selector";
        case PeltaNom15::ControlKind::Grid:
            return "grid";
        case PeltaNom15::ControlKind::Tree:
            return "tree";
        case PeltaNom15::ControlKind::TabStrip:
            return "tabstrip";
        case PeltaNom15::ControlKind::Splitter:
            return "splitter";
        case PeltaNom15::ControlKind::Note:
            return "note";
        case PeltaNom15::ControlKind::RichText:
            return "rich";
        case PeltaNom15::ControlKind::Button:
            return "button";
        case PeltaNom15::ControlKind::Picture:
            return "picture";
    }
    return "text";
}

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

// A quick-filter field whose caption is a key ("cg-grp") is set by the
// screen's own controls (a filter tree); the person types into the others.
bool typedFilterField(const fw::QuickFilterExtender::Field& f) {
    if (f.caption.empty()) return false;
    return !std::all_of(f.caption.begin(), f.caption.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Commands no screen performs in this shell: they need a printer, files of
// the computer, a report or property pages that the shell does not have.
bool inertEverywhere(int32_t id) {
    switch (id) {
        case PeltaNom15::kCmdCopyRecord:
        case PeltaNom15::kCmdSaveAs:
        case PeltaNom15::kCmdPrint:
        case PeltaNom15::kCmdExport:
        case PeltaNom15::kCmdProperties:
            return true;
    }
    return false;
}

// The commands a kind of screen was found not to perform (nothing handled
// them when run), by the screen's class: hidden from then on.
std::mutex inertMutex;
std::map<std::string, std::set<int32_t>>& inertCommands() {
    static std::map<std::string, std::set<int32_t>> inert;
    return inert;
}

}  // namespace

FormScreen::FormScreen(FrameworkSession& session, pelta::ObjectRef owner, fw::FormExtender* form)
    : session_(&session), owner_(std::move(owner)), form_(form), site_(form->ClientSite()) {}

FormScreen::~FormScreen() = default;

fw::FormExtender* FormScreen::form() const noexcept {
    return form_.get();
}

std::string FormScreen::caption() {
    return form_ ? form_->Caption() : std::string();
}

std::vector<CommandInfo> FormScreen::commands() {
    std::vector<CommandInfo> out;
    if (!form_) return out;
    std::set<int32_t> inert;
    {
        std::lock_guard lock(inertMutex);
        inert = inertCommands()[screenClass()];
    }
    for (const fw::MenuCommand& c : form_->menu()) {
        if (!c.visible || inertEverywhere(c.id) || inert.count(c.id)) continue;
        // A list deletes with 205 and a form with 118; a form filters no
        // record, and opens one only when it made 102 a command of its own
        // band (a report's row opening its product), not the menu's "file"
        // one; likewise it filters only with a 506 of its own band (the
        // period of a list of the record), not the menu's "view" one.
        const bool list = kind() == "list";
        if (list && c.id == PeltaNom15::kCmdDelete) continue;
        if (!list && (c.id == PeltaNom15::kCmdDeleteInactive ||
                      (c.id == PeltaNom15::kCmdFilter && c.band == "view") ||
                      (c.id == PeltaNom15::kCmdOpen && c.band == "file")))
            continue;
        // A command with neither caption nor tooltip cannot be offered to a person.
        if (c.caption.empty() && c.tooltip.empty()) continue;
        out.push_back(CommandInfo{c.id, c.caption, c.tooltip, c.shortcut, c.enabled});
    }
    return out;
}

std::vector<GridInfo> FormScreen::grids() {
    std::vector<GridInfo> out;
    bool bandsShown = false;
    for (fw::GridExtender* g : gridExtenders()) {
        // A form's grid with nothing bound stands for a choice the
        // record does not make (several values where one is chosen).
        if (hidesUnboundGrids() && !g->Rows()) continue;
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
            if (const auto* list = g->columnList(c.Key)) {
                col.options = optionsOf(list->rows, list->keyField, list->shownFields);
                col.withheld = withheldKeys(*list, g->columnOffer(c.Key));
            } else {
                col.numeric = numericField(g->Rows(), c.Field);
            }
            info.editable = info.editable || c.Editor != EditorKind::None;
            info.columns.push_back(std::move(col));
        }
        info.editable = info.editable && editableGrids() && g->AllowEdit();
        info.rowCount = g->rowCount();
        info.dragSource = g->dragSource();
        info.takesFiles = takesFiles(form_.get(), info.name);
        info.visible = !form_ || !form_->hasControl(info.name) || form_->controlVisible(info.name);
        if (!g->groupColumn().empty()) {
            info.groupColumn = g->groupColumn();
            for (const Variant& v : g->groupValues())
                info.groups.push_back(textOf(v));
            info.group = textOf(g->groupValue());
            if (info.group.empty()) info.group = fw::kAllGroups;
        }
        if (fw::QuickFilterExtender* q = quickFilterOf(*g)) {
            info.filterHint = q->hint();
            for (const auto& f : q->fields()) {
                if (!typedFilterField(f)) continue;
                FilterFieldInfo field;
                field.id = f.id;
                field.caption = f.caption;
                field.text = f.text;
                // A field chosen from rows: its rows and the entry of every row.
                if (f.listRows) {
                    field.list = true;
                    std::vector<std::string> shown;
                    if (!f.listShown.empty()) shown.push_back(f.listShown);
                    field.options = optionsOf(f.listRows, f.listKey, shown);
                    field.allEntry = f.listFirst.empty() ? fw::kAllGroups : f.listFirst;
                }
                info.filters.push_back(std::move(field));
            }
            // The list's filter bands ("Цени", "Наличност", ...) narrow the
            // grid with the quick filter: their lists are drop-downs beside it.
            if (!bandsShown) {
                bandsShown = true;
                for (fw::FilterBandExtender* band : bandExtenders())
                    for (const auto& f : band->filters()) {
                        if (f.button) continue;
                        FilterFieldInfo field;
                        field.id = f.id;
                        field.caption = f.caption;
                        field.text = textOf(f.value);
                        field.list = true;
                        field.allEntry = f.firstEntry.empty() ? "(Подразбиране)" : f.firstEntry;
                        for (const auto& [key, text] : band->entries(f.id))
                            if (!key.isEmpty()) field.options.emplace_back(textOf(key), text);
                        info.filters.push_back(std::move(field));
                    }
            }
        }
        // A person lays out the columns of a read-only list grid.
        if (!info.editable)
            info.layout = gridLayout(owner_ ? owner_->typeName() : std::string(), g->layoutKey(),
                                     session_->user(), info);
        out.push_back(std::move(info));
    }
    return out;
}

RowsPage FormScreen::rows(const std::string& grid, int64_t offset, int64_t count,
                          const std::vector<SortKey>& sort) {
    fw::GridExtender& g = gridNamed(grid);
    RowsPage page = pagers_[grid].page(g, offset, count, sort, rowStyles());
    // The grid holds the first rows only: once they are drawn, the rest is
    // read on this thread, after this answer, and the page draws them.
    page.more = g.moreRows();
    if (page.more) {
        std::weak_ptr<char> alive = alive_;
        pelta::Ref<fw::GridExtender> rest(&g);
        fw::currentThreadPoster()([this, alive, rest] {
            if (alive.expired() || !form_ || !rest->moreRows()) return;
            rest->completeRows();
            invalidate();
            session_->rowsCompleted(*this, rest->GridName());
        });
    }
    return page;
}

bool FormScreen::execute(int32_t command, const CommandTarget& target) {
    if (!form_) return false;
    const fw::MenuCommand* c = form_->command(command);
    if (!c || !c->visible || !c->enabled) return false;
    if (!commitRows()) return true;  // the row being edited was refused; a message said why
    applyTarget(target);
    pelta::Ref<fw::FormExtender> keep = form_;  // the command may close this screen
    FrameworkSession& session = *session_;
    const std::string kind = screenClass();
    keep->Execute(command);
    if (!keep->lastExecuteHandled()) {
        std::lock_guard lock(inertMutex);
        inertCommands()[kind].insert(command);
    }
    session.afterAction();
    return keep->lastExecuteHandled();
}

void FormScreen::setGroup(const std::string& grid, const std::string& value) {
    fw::GridExtender& g = gridNamed(grid);
    for (const Variant& v : g.groupValues()) {
        if (textOf(v) != value) continue;
        g.setGroupValue(v);
        invalidate();
        return;
    }
    refuse("The grid " + grid + " has no group " + value);
}

void FormScreen::setFilter(const std::string& grid, int32_t field, const std::string& value) {
    fw::GridExtender& g = gridNamed(grid);
    fw::QuickFilterExtender* q = quickFilterOf(g);
    if (!q) refuse("The grid " + grid + " has no quick filter");
    for (fw::FilterBandExtender* band : bandExtenders()) {
        const auto& filters = band->filters();
        if (std::none_of(filters.begin(), filters.end(),
                         [&](const auto& f) { return f.id == field && !f.button; }))
            continue;
        // The value chosen among the band's entries; empty: its first entry.
        Variant chosen;
        if (!value.empty()) {
            bool offered = false;
            for (const auto& [key, text] : band->entries(field))
                if (!key.isEmpty() && textOf(key) == value) {
                    chosen = key;
                    offered = true;
                    break;
                }
            if (!offered) refuse("The filter " + std::to_string(field) + " offers no " + value);
        }
        pelta::Ref<fw::FilterBandExtender> keep(band);
        invalidate();
        keep->select(field, chosen);
        invalidate();
        return;
    }
    const auto& fields = q->fields();
    auto f = std::find_if(fields.begin(), fields.end(),
                          [&](const auto& x) { return x.id == field && typedFilterField(x); });
    if (f == fields.end())
        refuse("The quick filter of " + grid + " has no field " + std::to_string(field));
    pelta::Ref<fw::QuickFilterExtender> keep(q);
    keep->SetText(field, value);
    invalidate();
    keep->Apply();
}

std::vector<TreeInfo> FormScreen::trees() {
    std::vector<TreeInfo> out;
    for (fw::TreeExtender* t : treeExtenders()) {
        TreeInfo info;
        info.name = t->treeName();
        for (const fw::TreeNode& n : t->nodes())
            info.nodes.push_back(TreeNodeInfo{n.parentKey, n.key, n.text});
        info.selected = t->SelectedKey();
        info.dropTarget = t->dropTarget();
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<TabStripInfo> FormScreen::tabStrips() {
    std::vector<TabStripInfo> out;
    if (!owner_) return out;
    for (fw::TabExtender* t : fw::services()->tabsOfOwner(owner_.get()))
        out.push_back(TabStripInfo{t->captions(), t->CurrentTab()});
    return out;
}

bool FormScreen::clickTab(int32_t strip, int32_t tab) {
    if (!owner_) refuse("The form is closed");
    auto strips = fw::services()->tabsOfOwner(owner_.get());
    if (strip < 0 || static_cast<size_t>(strip) >= strips.size())
        refuse("No tab strip " + std::to_string(strip));
    pelta::Ref<fw::TabExtender> keep(strips[static_cast<size_t>(strip)]);
    if (tab < 0 || static_cast<size_t>(tab) >= keep->captions().size())
        refuse("No tab " + std::to_string(tab));
    if (keep->CurrentTab() == tab) return true;
    // Leaving a tab ends the edit of the row on it, which may be refused.
    if (!commitRows()) return false;
    bool ok = keep->click(tab);
    invalidate();
    return ok;
}

bool FormScreen::activateNode(const std::string& tree, const std::string& key) {
    if (!owner_) refuse("The form is closed");
    // Leaving a list ends the edit of its row, which may be refused.
    if (!commitRows()) return false;
    for (fw::TreeExtender* t : treeExtenders()) {
        if (!equalsNoCaseAscii(t->treeName(), tree)) continue;
        pelta::Ref<fw::TreeExtender> keep(t);  // the node's screen code may drop it
        bool ok = keep->SelectNode(key);
        invalidate();
        return ok;
    }
    refuse("No tree " + tree);
}

// The rows dragged become the grid's marks (the first its current row), the
// grid gives what they carry, and the tree's node takes it or refuses.
bool FormScreen::dropRows(const std::string& grid, const std::vector<std::string>& rows,
                          const std::string& tree, const std::string& key) {
    if (!owner_) refuse("The form is closed");
    if (rows.empty()) return false;
    fw::TreeExtender* target = nullptr;
    for (fw::TreeExtender* t : treeExtenders())
        if (equalsNoCaseAscii(t->treeName(), tree)) target = t;
    if (!target) refuse("No tree " + tree);
    if (!commitRows()) return false;  // the row being edited was refused
    applyTarget(CommandTarget{grid, rows, rows.front()});
    pelta::Ref<fw::GridExtender> source(&gridNamed(grid));
    pelta::Ref<fw::TreeExtender> keep(target);  // the drop may rebuild the tree
    PeltaNom15::DragData data;
    const bool taken = source->startDrag(data) && keep->drop(key, data);
    invalidate();
    session_->afterAction();
    return taken;
}

// Files dropped on a grid: the row being edited ends first, then the grid
// is handed their paths as its selection, as a file chooser would.
void FormScreen::dropFiles(const std::string& grid, const std::vector<std::string>& paths) {
    if (!owner_) refuse("The form is closed");
    pelta::Ref<fw::GridExtender> target(&gridNamed(grid));
    if (!takesFiles(form_.get(), target->GridName())) refuse("The grid takes no files");
    if (!commitRows()) return;
    std::vector<Variant> list;
    for (const std::string& p : paths)
        list.emplace_back(p);
    target->addFromSelector(Variant(std::move(list)));
    invalidate();
    session_->afterAction();
}

void FormScreen::setLayout(const std::string& grid, const std::vector<ColumnLayout>& layout) {
    fw::GridExtender& g = gridNamed(grid);
    for (const GridInfo& info : grids())
        if (info.name == g.GridName()) {
            keepGridLayout(g.layoutKey(), session_->user(), info, layout);
            return;
        }
    refuse("No grid " + grid);
}

std::string FormScreen::screenClass() {
    return (owner_ ? owner_->typeName() : std::string()) + "/" + kind();
}

void FormScreen::invalidate() {
    for (auto& [name, pager] : pagers_)
        pager.invalidate();
}

void FormScreen::release() {
    pagers_.clear();
    form_.reset();
    site_.reset();
    owner_.reset();
}

std::string FormScreen::addRow(const std::string& grid) {
    fw::GridExtender& g = gridNamed(grid);
    if (!g.commitRow()) return {};  // the row being edited was refused
    g.addRow();
    invalidate();
    return rowKey(g.CurrentBookmark());
}

bool FormScreen::editCell(const std::string& grid, const std::string& row,
                          const std::string& column, const Variant& value) {
    fw::GridExtender& g = gridNamed(grid);
    Variant bm = rowBookmark(row);
    if (bm.isEmpty()) refuse("Bad row key " + row);
    if (!(g.CurrentBookmark() == bm)) {
        // Leaving the row being edited ends its edit, which may be refused.
        if (!g.commitRow()) return false;
        if (!g.SetCurrentBookmark(bm)) refuse("The row " + row + " is not in the grid");
    }
    bool ok = g.editCell(column, value);
    invalidate();
    return ok;
}

bool FormScreen::deleteRow(const std::string& grid, const std::string& row) {
    fw::GridExtender& g = gridNamed(grid);
    if (!chooseRow(grid, row)) return false;
    // The grid asks the form first (a row still in use is refused).
    bool deleted = g.DeleteRows();
    invalidate();
    return deleted;
}

bool FormScreen::chooseRow(const std::string& grid, const std::string& row) {
    fw::GridExtender& g = gridNamed(grid);
    Variant bm = rowBookmark(row);
    if (bm.isEmpty()) refuse("Bad row key " + row);
    if (g.CurrentBookmark() == bm) return true;
    // Leaving the row being edited ends its edit, which may be refused.
    if (!g.commitRow()) return false;
    if (!g.SetCurrentBookmark(bm)) refuse("The row " + row + " is not in the grid");
    invalidate();
    return true;
}

bool FormScreen::cellButton(const std::string& grid, const std::string& row,
                            const std::string& column, const std::string& text) {
    pelta::Ref<fw::GridExtender> g(&gridNamed(grid));
    if (!chooseRow(grid, row)) return false;
    // The screen picks the record itself, or starts a selector of the
    // framework's (the permission selector) that is shown here.
    fw::pressSelectorButton(*g, column, text);
    invalidate();
    return true;
}

bool FormScreen::commitRows() {
    if (!editableGrids()) return true;
    for (fw::GridExtender* g : gridExtenders())
        if (!g->commitRow()) return false;
    return true;
}

bool FormScreen::ownerMayClose() {
    auto* t = pelta::query<PeltaNom15::IZonTerminate>(owner_.get());
    if (!t) return true;
    bool cancel = false;
    t->QueryTerminate(cancel);
    return !cancel || session_->confirmDiscard(caption());
}

std::vector<fw::GridExtender*> FormScreen::gridExtenders() const {
    if (!owner_) return {};
    return fw::services()->gridsOfOwner(owner_.get());
}

std::vector<fw::AttribGridExtender*> FormScreen::attribGridExtenders() const {
    if (!owner_) return {};
    return fw::services()->attribGridsOfOwner(owner_.get());
}

std::vector<fw::FilterBandExtender*> FormScreen::bandExtenders() const {
    if (!owner_) return {};
    return fw::services()->bandsOfOwner(owner_.get());
}

std::vector<fw::TreeExtender*> FormScreen::treeExtenders() const {
    if (!owner_) return {};
    return fw::services()->treesOfOwner(owner_.get());
}

fw::QuickFilterExtender* FormScreen::quickFilterOf(fw::GridExtender& grid) const {
    if (!owner_) return nullptr;
    for (fw::QuickFilterExtender* q : fw::services()->quickFiltersOfOwner(owner_.get()))
        if (pelta::query<fw::GridExtender>(q->grid()) == &grid) return q;
    return nullptr;
}

fw::GridExtender& FormScreen::gridNamed(const std::string& name) {
    for (fw::GridExtender* g : gridExtenders())
        if (name.empty() || equalsNoCaseAscii(g->GridName(), name)) return *g;
    refuse("No grid " + name);
}

// The row the page stands on becomes the grid's current row; the rows it
// marked become the grid's marks.
void FormScreen::applyTarget(const CommandTarget& target) {
    auto grids = gridExtenders();
    if (grids.empty()) return;
    fw::GridExtender& g = gridNamed(target.grid);
    if (!target.currentKey.empty()) {
        Variant bm = rowBookmark(target.currentKey);
        if (bm.isEmpty() || !g.SetCurrentBookmark(bm))
            refuse("The row " + target.currentKey + " is not in the grid");
    }
    std::vector<Variant> marks;
    for (const std::string& key : target.selectedKeys) {
        Variant bm = rowBookmark(key);
        if (bm.isEmpty()) refuse("Bad row key " + key);
        marks.push_back(bm);
    }
    if (marks.size() > 1 && !g.MultiSelect()) g.SetMultiSelect(true);
    g.SetSelectedBookmarks(marks);
}

std::vector<ControlInfo> FormScreen::declaredControls() {
    std::vector<ControlInfo> out;
    fw::FormExtender* f = form();
    if (!f) return out;
    for (const PeltaNom15::ControlDecl& d : f->controls()) {
        ControlInfo c;
        c.name = d.Name;
        c.kind = controlKindName(d.Kind);
        c.caption = d.Caption;
        c.field = d.Field;
        c.group = d.Group;
        c.format = d.Format;
        c.hint = d.Hint;
        c.prompt = d.Prompt;
        c.readOnly = d.ReadOnly;
        c.visible = f->controlVisible(d.Name);
        c.value = f->ControlValue(d.Name);
        if (const auto* list = f->controlList(d.Name))
            c.options = optionsOf(list->rows, list->keyField, list->shownFields);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace pelta::shell
