/*
 * Implements the grid extender. When the screen binds a recordset, the grid makes two clones of
 * it. The view carries the grid's cursor and the combined group, screen and quick filters. The
 * reader looks up cells by bookmark without moving that cursor. Filter changes rebuild the filter
 * text and reapply it to the view, while edits, deletes and adds go through the view and so change
 * the shared rows. Most user actions first call completeScreenRows, so every grid of the owning
 * screen has read its remaining rows before data changes. The screen takes part through events
 * raised on events_, whose out-parameters supply values or refuse the action.
 */
#include "framework/grid_extender.h"

#include <algorithm>

#include "framework/live_registry.h"
#include "framework/user_agent.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

using namespace PeltaNom15;

namespace {

// A value written as a literal of the filter grammar.
std::string literal(const pelta::Variant& v) {
    // Booleans and whole numbers are written bare: true gives True and 42 gives 42. Every other
    // type, doubles included, goes through criteriaLiteral on its string form.
    switch (v.type()) {
        case pelta::VarType::Boolean:
            return v.rawBool() ? "True" : "False";
        case pelta::VarType::Byte:
        case pelta::VarType::Integer:
        case pelta::VarType::Long:
            return std::to_string(v.toLong());
        default:
            break;
    }
    return pelta::criteriaLiteral(v.toString());
}

// Empty, Null or the kAllGroups text all mean no group clause in filterText. addRow uses the same
// test to decide whether to stamp the group value on a new row.
bool showsAllGroups(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() || (v.isString() && v.str() == kAllGroups);
}

}  // namespace

// Registration lets completeScreenRows and hosts find this grid by its owner. The destructor
// removes it, so the registry does not keep a pointer to a destroyed grid.
GridExtender::GridExtender() {
    LiveRegistry<GridExtender>::shared().add(this);
}

GridExtender::~GridExtender() {
    LiveRegistry<GridExtender>::shared().remove(this);
}

RecordsetRef GridExtender::Rows() {
    return rows_;
}
RecordsetRef GridExtender::view() const {
    return view_;
}

void GridExtender::Init(pelta::Object* Owner, const std::string& GridName, int32_t HelpID,
                        const std::string& LayoutKey) {
    setOwner(Owner);
    gridName_ = GridName;
    helpID_ = HelpID;
    layoutKey_ = LayoutKey;
}

// Each key is compared case-insensitively with every earlier one. A duplicate raises before
// columns_ is replaced, so a failed call leaves the previous declaration in place.
void GridExtender::DeclareColumns(const std::vector<ColumnDecl>& Columns) {
    for (size_t i = 0; i < Columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (Columns[i].Key.empty() || equalsNoCaseAscii(Columns[i].Key, Columns[j].Key))
                pelta::raise(pelta::errc::InvalidProcedureCall,
                             "The grid " + gridName_ + " declares the column \"" + Columns[i].Key +
                                 "\" twice or without a key",
                             "GridExtender.DeclareColumns");
    columns_ = Columns;
}

void GridExtender::SetColumnList(const std::string& Column, RecordsetRef Rows,
                                 const std::string& KeyField,
                                 const std::vector<std::string>& ShownFields) {
    // The lookup ignores case, but the map is keyed by the declared key (it->Key), so columnList
    // finds the list whatever case its caller uses.
    auto it = std::find_if(columns_.begin(), columns_.end(),
                           [&](const ColumnDecl& c) { return equalsNoCaseAscii(c.Key, Column); });
    if (it == columns_.end())
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The grid " + gridName_ + " has no column " + Column,
                     "GridExtender.SetColumnList");
    // Null rows remove the list instead of storing an empty one.
    if (!Rows) {
        lists_.erase(it->Key);
        return;
    }
    // Every named field must exist in the offered rows. All are checked before anything is stored,
    // so a failure leaves an earlier list for the column untouched.
    auto check = [&](const std::string& field) {
        if (Rows->fieldIndex(field) < 0)
            pelta::raise(pelta::errc::InvalidProcedureCall,
                         "The rows offered in " + it->Key + " have no field " + field,
                         "GridExtender.SetColumnList");
    };
    check(KeyField);
    for (const auto& f : ShownFields)
        check(f);
    lists_[it->Key] = ColumnList{std::move(Rows), KeyField, ShownFields};
}

void GridExtender::SetColumnOffer(const std::string& Column, const std::string& Criteria) {
    auto it = std::find_if(columns_.begin(), columns_.end(),
                           [&](const ColumnDecl& c) { return equalsNoCaseAscii(c.Key, Column); });
    if (it == columns_.end())
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The grid " + gridName_ + " has no column " + Column,
                     "GridExtender.SetColumnOffer");
    // An empty criteria removes the offer; columnOffer then answers empty, meaning all rows.
    if (Criteria.empty())
        offers_.erase(it->Key);
    else
        offers_[it->Key] = Criteria;
}

// A linear scan ignoring case, because the map's own lookup is case-sensitive.
std::string GridExtender::columnOffer(const std::string& column) const {
    for (const auto& [key, criteria] : offers_)
        if (equalsNoCaseAscii(key, column)) return criteria;
    return {};
}

// The pointer refers into lists_ and stays meaningful only until the column's list is replaced or
// removed.
const GridExtender::ColumnList* GridExtender::columnList(const std::string& column) const {
    for (const auto& [key, list] : lists_)
        if (equalsNoCaseAscii(key, column)) return &list;
    return nullptr;
}

// ---- binding and filters ------------------------------------------------------------

void GridExtender::Bind(RecordsetRef Rows, const std::string& GroupColumn,
                        const pelta::Variant& GroupValue) {
    // The group column is checked only when both rows and a column are given. Binding null rows
    // leaves view_ and reader_ null.
    if (Rows && !GroupColumn.empty() && Rows->fieldIndex(GroupColumn) < 0)
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The rows bound to " + gridName_ + " have no group column " + GroupColumn,
                     "GridExtender.Bind");
    rows_ = std::move(Rows);
    moreRows_ = false;
    groupColumn_ = GroupColumn;
    groupValue_ = GroupValue;
    // Marks belong to the previous rows, so they are dropped.
    selected_.clear();
    // The view is the grid's own cursor and filter carrier, independent of rows_ and its position.
    view_ = rows_ ? rows_->clone() : nullptr;
    // Shown in the order the rows are sorted in, as a grid over the rows would.
    if (view_ && !rows_->sort().empty()) view_->setSort(rows_->sort());
    // One unfiltered, unsorted reader per binding: it stands on any live row
    // by bookmark, and its position map is built once, not for every cell.
    reader_ = rows_ ? rows_->clone() : nullptr;
    // Rows already pending at binding are recorded, so EditState reports only changes made
    // afterwards.
    applyFilter();
    baseline_ = pendingRows();
}

// Joins the non-empty parts with AND, each in parentheses; a single part is returned bare. For
// example, group Store = 3 with row filter Qty > 0 gives (Store = 3) AND (Qty > 0). With no parts,
// the result is an empty string.
std::string GridExtender::filterText() const {
    std::vector<std::string> parts;
    if (!groupColumn_.empty() && !showsAllGroups(groupValue_))
        parts.push_back(groupColumn_ + " = " + literal(groupValue_));
    if (!viewFilter_.empty()) parts.push_back(viewFilter_);
    if (!rowFilter_.empty()) parts.push_back(rowFilter_);
    if (parts.size() == 1) return parts[0];
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "(" : " AND (") + p + ")";
    return out;
}

// After refiltering, the view stands on its first row when any row is shown. Callers that must
// keep the current row (Refresh, ValidateRows) restore it themselves.
void GridExtender::applyFilter() {
    if (!view_) return;
    auto text = filterText();
    if (text.empty())
        view_->clearFilter();
    else
        view_->setFilter(std::string_view(text));
    if (view_->recordCount() > 0) view_->moveFirst();
}

// The bookmark is read before refiltering because applyFilter moves to the first row. If the old
// row is now hidden, standOn leaves the grid on the first row. CalcTotals is raised even with
// nothing bound.
void GridExtender::Refresh() {
    if (view_) {
        pelta::Variant current = CurrentBookmark();
        applyFilter();
        if (!current.isEmpty()) standOn(current);
    }
    raise(events_.CalcTotals);
}

// moreRows_ is cleared before raising, so a handler that re-enters completeRows does not raise
// CompleteRows a second time.
void GridExtender::completeRows() {
    if (!moreRows_) return;
    moreRows_ = false;
    raise(events_.CompleteRows);
}

// For example, with 50 rows held and more to come, wanting rows up to 60 reads the rest; wanting
// rows up to 50 does not.
void GridExtender::wantRows(int64_t end) {
    if (moreRows_ && end > rowCount()) completeRows();
}

// Static: completes each live grid registered under the given owner.
void GridExtender::completeScreenRows(const pelta::Object* owner) {
    for (GridExtender* grid : LiveRegistry<GridExtender>::shared().ofOwner(owner))
        grid->completeRows();
}

// Rows are completed first so that the new group is chosen over all rows. Marks are cleared
// because the new group may hide the rows they name.
void GridExtender::setGroupValue(const pelta::Variant& value) {
    completeRows();
    groupValue_ = value;
    selected_.clear();
    applyFilter();
    raise(events_.CalcTotals);
}

// Unlike setRowFilter and setGroupValue, this neither completes rows nor raises CalcTotals.
void GridExtender::SetViewFilter(const std::string& Criteria) {
    viewFilter_ = Criteria;
    selected_.clear();
    applyFilter();
}

void GridExtender::setRowFilter(const std::string& criteria) {
    completeRows();
    rowFilter_ = criteria;
    selected_.clear();
    applyFilter();
    raise(events_.CalcTotals);
}

// Values come from an unfiltered clone of rows_, so groups hidden by the current filters still
// appear. Null and Empty values are skipped, and duplicates are dropped by a linear search.
std::vector<pelta::Variant> GridExtender::groupValues() {
    std::vector<pelta::Variant> out{pelta::Variant(kAllGroups)};
    if (!rows_ || groupColumn_.empty()) return out;
    completeRows();
    auto all = rows_->clone();
    all->clearFilter();
    if (all->recordCount() == 0) return out;
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        auto v = all->value(groupColumn_);
        if (v.isNull() || v.isEmpty()) continue;
        if (std::find(out.begin() + 1, out.end(), v) == out.end()) out.push_back(std::move(v));
    }
    return out;
}

int64_t GridExtender::rowCount() {
    return view_ ? view_->recordCount() : 0;
}

// ---- the current row ----------------------------------------------------------------

bool GridExtender::HasCurrentRow() {
    // A deleted row still under the cursor does not count as current.
    if (!view_ || view_->bof() || view_->eof()) return false;
    return view_->status() != pelta::RowStatus::Deleted;
}

// True for a declared column with no field but an editor. editCell then keeps the typed value
// instead of writing it to the rows.
bool GridExtender::computedEditor(const std::string& column) const {
    for (const auto& c : columns_)
        if (equalsNoCaseAscii(c.Key, column))
            return c.Field.empty() && c.Editor != PeltaNom15::EditorKind::None;
    return false;
}

// An undeclared name is taken as a field name itself. A declared column with no field yields
// empty.
std::string GridExtender::fieldOf(const std::string& column) const {
    for (const auto& c : columns_)
        if (equalsNoCaseAscii(c.Key, column)) return c.Field;
    return column;
}

// Answers the bound field when the view has it. For a declared column without one, it answers the
// value being typed during editCell, or else asks FetchData for the current row. An undeclared
// name that is no field raises.
pelta::Variant GridExtender::CurrentValue(const std::string& Column) {
    if (!HasCurrentRow()) return {};
    auto field = fieldOf(Column);
    if (!field.empty() && view_->fieldIndex(field) >= 0) return view_->value(field);
    bool declared = std::any_of(columns_.begin(), columns_.end(), [&](const ColumnDecl& c) {
        return equalsNoCaseAscii(c.Key, Column);
    });
    if (!declared)
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The grid " + gridName_ + " has no column " + Column,
                     "GridExtender.CurrentValue");
    // While editCell raises its events, this answers the new value rather than what FetchData
    // would give.
    if (!typedColumn_.empty() && equalsNoCaseAscii(typedColumn_, Column)) return typedValue_;
    pelta::Variant value;
    raise(events_.FetchData, view_->bookmark(), Column, value);
    return value;
}

pelta::Variant GridExtender::CurrentBookmark() {
    if (!HasCurrentRow()) return {};
    return view_->bookmark();
}

// If setting the bookmark fails or lands outside the shown rows, the view goes back to the
// previous row, or to the first row when there was none. Recordset errors are swallowed in both
// steps.
bool GridExtender::standOn(const pelta::Variant& bookmark) {
    if (!view_ || bookmark.isEmpty()) return false;
    pelta::Variant before = CurrentBookmark();
    try {
        view_->setBookmark(bookmark);
        if (!view_->bof() && !view_->eof()) return true;
    } catch (const pelta::Error&) {
    }
    // Not a row of the grid: stay where the grid stood.
    try {
        if (!before.isEmpty())
            view_->setBookmark(before);
        else if (view_->recordCount() > 0)
            view_->moveFirst();
    } catch (const pelta::Error&) {
    }
    return false;
}

// RowColChange carries the previous bookmark and an empty column name. It is skipped when the grid
// already stood on that row.
bool GridExtender::SetCurrentBookmark(const pelta::Variant& Bookmark) {
    pelta::Variant before = CurrentBookmark();
    if (!standOn(Bookmark)) return false;
    if (!(before == Bookmark)) raise(events_.RowColChange, before, std::string());
    return true;
}

// Rows are completed first so the search covers all of them. If find throws, the grid returns to
// where it stood and the error propagates. If nothing matches, it returns there, or to the first
// row when the old row cannot be reached.
bool GridExtender::MoveToRow(const std::string& Criterion) {
    completeRows();
    if (!view_ || view_->recordCount() == 0) return false;
    pelta::Variant before = CurrentBookmark();
    bool found = false;
    try {
        view_->moveFirst();
        found = view_->find(Criterion);
    } catch (...) {
        standOn(before);
        throw;
    }
    if (!found) {
        if (!standOn(before)) view_->moveFirst();
        return false;
    }
    if (!(before == view_->bookmark())) raise(events_.RowColChange, before, std::string());
    return true;
}

// ---- marked rows --------------------------------------------------------------------

void GridExtender::SetMultiSelect(bool MultiSelect) {
    // Switching to single-select keeps only the last mark, as SetSelectedBookmarks does.
    multiSelect_ = MultiSelect;
    if (!multiSelect_ && selected_.size() > 1)
        selected_.erase(selected_.begin(), selected_.end() - 1);
}

// No event fires when the marks are unchanged. Comparison is element by element and in order, so
// the same bookmarks in another order count as a change.
void GridExtender::SetSelectedBookmarks(const std::vector<pelta::Variant>& Bookmarks) {
    std::vector<pelta::Variant> marks;
    if (multiSelect_)
        marks = Bookmarks;
    else if (!Bookmarks.empty())
        marks.push_back(Bookmarks.back());
    if (marks == selected_) return;
    selected_ = std::move(marks);
    raise(events_.SelectionChange);
}

// ---- edits --------------------------------------------------------------------------

std::set<double> GridExtender::pendingRows() const {
    std::set<double> out;
    if (!rows_) return out;
    auto pending = rows_->clone();
    // Bookmarks are stored as doubles so they can be kept in a set and compared with baseline_.
    // The pending group may include deleted rows, which ValidateRows skips.
    pending->setFilter(pelta::FilterGroup::Pending);
    if (pending->recordCount() == 0) return out;
    for (pending->moveFirst(); !pending->eof(); pending->moveNext())
        out.insert(pending->bookmark().toDouble());
    return out;
}

// True while the view is mid-edit, or when any pending row was not already pending at binding.
bool GridExtender::EditState() {
    if (view_ && view_->editMode() != pelta::EditMode::None) return true;
    for (double row : pendingRows())
        if (!baseline_.count(row)) return true;
    return false;
}

// Commits an open edit, then raises BeforeUpdate on each non-deleted pending row in turn. Rows
// hidden by the group or quick filter are reached by widening the filters temporarily. On success,
// the original filters and the current row are restored; a refusal returns false at once.
bool GridExtender::ValidateRows() {
    if (!view_) return true;
    if (view_->editMode() != pelta::EditMode::None) view_->update();
    pelta::Variant before = CurrentBookmark();

    // Bookmarks are collected first because standOn and update move cursors while the loop runs.
    std::vector<pelta::Variant> changed;
    auto pending = rows_->clone();
    pending->setFilter(pelta::FilterGroup::Pending);
    if (pending->recordCount() > 0)
        for (pending->moveFirst(); !pending->eof(); pending->moveNext())
            if (pending->status() != pelta::RowStatus::Deleted)
                changed.push_back(pending->bookmark());

    // Saved so that the temporary widening below can be undone.
    const pelta::Variant group = groupValue_;
    const std::string rowFilter = rowFilter_;
    for (const auto& row : changed) {
        if (!standOn(row)) {
            // The row is hidden by the group or the quick filter: show every
            // row so that the grid can stand on it.
            groupValue_ = pelta::Variant(kAllGroups);
            rowFilter_.clear();
            applyFilter();
            // A row the view cannot reach even unfiltered is skipped without a check.
            if (!standOn(row)) continue;
        }
        bool cancel = false;
        raise(events_.BeforeUpdate, cancel);
        if (cancel) return false;  // the grid stands on the refused row
        // What the check changed in the row (a value it normalised) is kept.
        if (view_->editMode() != pelta::EditMode::None) view_->update();
    }
    // The filters are reapplied only if some row forced them wide.
    if (!(group == groupValue_) || rowFilter != rowFilter_) {
        groupValue_ = group;
        rowFilter_ = rowFilter;
        applyFilter();
    }
    standOn(before);
    return true;
}

// Completes every grid of the screen, then deletes the marked rows, or the current row when none
// are marked. BeforeDeleteEX sees the target list, and BeforeDelete is raised only if that was not
// cancelled. Targets the view cannot reach are skipped.
bool GridExtender::DeleteRows() {
    completeScreenRows(owner());
    if (!view_) return false;
    std::vector<pelta::Variant> targets = selected_;
    if (targets.empty() && HasCurrentRow()) targets.push_back(CurrentBookmark());
    if (targets.empty()) return false;
    bool cancel = false;
    raise(events_.BeforeDeleteEX, targets, cancel);
    if (!cancel) raise(events_.BeforeDelete, cancel);
    if (cancel) return false;
    for (const auto& row : targets)
        if (standOn(row)) view_->deleteRecord();
    // Marks are cleared because they named deleted rows, and refiltering puts the grid on its
    // first shown row.
    selected_.clear();
    applyFilter();
    raise(events_.AfterDelete);
    return true;
}

// Answers false with no current row or with editing off, before any event is raised.
bool GridExtender::editCell(const std::string& column, const pelta::Variant& value) {
    completeScreenRows(owner());
    if (!HasCurrentRow() || !allowEdit_) return false;
    auto field = fieldOf(column);
    if (field.empty() && computedEditor(column)) {
        // A computed column the screen keeps itself (a tick): it is told
        // of the value (CurrentValue answers it meanwhile) and keeps it;
        // nothing is written to the rows.
        struct Typed {
            GridExtender& grid;
            // Clears typedColumn_ on every way out, a handler's exception included, so
            // CurrentValue stops answering the typed value.
            ~Typed() { grid.typedColumn_.clear(); }
        } typed{*this};
        // Read before typedColumn_ is set, so a handler that calls CurrentValue during FetchData
        // sees the kept value, not the new one.
        const pelta::Variant old = fetchData(view_->bookmark(), column);
        typedColumn_ = column;
        typedValue_ = value;
        bool cancel = false;
        raise(events_.BeforeColUpdate, column, old, cancel);
        if (cancel) return false;
        raise(events_.AfterColUpdate, column);
        return true;
    }
    // A field missing from the rows, or a fieldless column without an editor, cannot be edited and
    // raises.
    if (field.empty() || view_->fieldIndex(field) < 0)
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The column " + column + " of " + gridName_ + " cannot be edited",
                     "GridExtender.editCell");
    pelta::Variant old = view_->value(field);
    bool cancel = false;
    raise(events_.BeforeColUpdate, column, old, cancel);
    if (cancel) return false;
    // The value is written only after BeforeColUpdate lets it through.
    view_->setValue(field, value);
    raise(events_.AfterColUpdate, column);
    return true;
}

// Writes straight to the view: no events, no allowEdit_ check and no row completion. Answers false
// with no current row or when the field is not in the rows.
bool GridExtender::SetCurrentValue(const std::string& Column, const pelta::Variant& Value) {
    if (!HasCurrentRow()) return false;
    std::string field = fieldOf(Column);
    // A declared column with no field falls back to its key as the field name.
    if (field.empty()) field = Column;
    if (view_->fieldIndex(field) < 0) return false;
    view_->setValue(field, Value);
    return true;
}

// Throws rather than answering false: ObjectVariableNotSet without bound rows, and
// InvalidProcedureCall when the grid is read-only.
void GridExtender::addRow() {
    completeScreenRows(owner());
    if (!view_)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "No rows are bound to " + gridName_);
    if (!allowEdit_)
        pelta::raise(pelta::errc::InvalidProcedureCall, "The grid " + gridName_ + " is read-only",
                     "GridExtender.addRow");
    view_->addNew();
    // A row added while one group is shown belongs to that group.
    if (!groupColumn_.empty() && !showsAllGroups(groupValue_))
        view_->setValue(groupColumn_, groupValue_);
}

// Nothing to commit counts as success. A refused BeforeUpdate leaves the row in edit mode so the
// user can correct it.
bool GridExtender::commitRow() {
    if (!view_ || view_->editMode() == pelta::EditMode::None) return true;
    bool cancel = false;
    raise(events_.BeforeUpdate, cancel);
    if (cancel) return false;
    view_->update();
    fixSingleChecks();
    raise(events_.AfterUpdate);
    return true;
}

// For each single-check column ticked in the committed row, unticks it in every other ticked row
// within the scope. BeforeFixSingleCheck may set singleCheckScope_, a clause appended to the
// filter, or cancel for that column. For example, field Main with scope " AND Store = 3" gives the
// filter Main = True AND Store = 3.
void GridExtender::fixSingleChecks() {
    if (!rows_ || !HasCurrentRow()) return;
    const pelta::Variant current = view_->bookmark();
    for (const auto& c : columns_) {
        if (!c.SingleCheck || c.Field.empty() || view_->fieldIndex(c.Field) < 0) continue;
        const pelta::Variant mark = view_->value(c.Field);
        if (mark.isEmpty() || mark.isNull() || !mark.toBool()) continue;
        // Reset before each event, so a scope set for one column does not carry over to the next.
        singleCheckScope_.clear();
        bool cancel = false;
        raise(events_.BeforeFixSingleCheck, c.Key, cancel);
        if (cancel) continue;
        // The other checked rows of the scope, gathered before any changes.
        auto checked = rows_->clone();
        checked->setFilter(std::string_view(c.Field + " = True" + singleCheckScope_));
        std::vector<pelta::Variant> others;
        if (checked->recordCount() > 0)
            for (checked->moveFirst(); !checked->eof(); checked->moveNext())
                if (!(checked->bookmark() == current)) others.push_back(checked->bookmark());
        // An unfiltered clone can stand on every collected bookmark, and writing through it leaves
        // the view's cursor where it is.
        auto writer = rows_->clone();
        writer->clearFilter();
        for (const auto& row : others) {
            writer->setBookmark(row);
            writer->setValue(c.Field, pelta::Variant(false));
            writer->update();
        }
    }
    singleCheckScope_.clear();
}

// Checks required columns of the current row in declaration order and stops at the first blank
// one. It shows a single anchored message when the thread has a user agent, and answers false even
// when it has none.
bool GridExtender::CheckRequired() {
    if (!HasCurrentRow()) return true;
    for (const auto& c : columns_) {
        if (!c.Required || c.Field.empty() || view_->fieldIndex(c.Field) < 0) continue;
        const pelta::Variant v = view_->value(c.Field);
        bool blank = v.isEmpty() || v.isNull();
        // For a string, only spaces and tabs count as blank, so a string holding a newline is not
        // blank.
        if (v.isString()) blank = v.str().find_first_not_of(" \t") == std::string::npos;
        if (!blank) continue;
        if (auto agent = currentUserAgent()) {
            Prompt p;
            p.kind = PromptKind::Anchored;
            p.control = gridName_;
            p.title = "Задължително поле";
            p.text =
                "Полето '" + (c.Caption.empty() ? c.Key : c.Caption) + "' трябва да има стойност.";
            p.hint =
                "Въведете стойност в полето или използвайте клавиш Escape, за да откажете "
                "промените на текущия ред.";
            agent->anchoredMessage(p);
        }
        return false;
    }
    return true;
}

// ---- user actions -------------------------------------------------------------------

bool GridExtender::columnVisible(const std::string& column) {
    // Starts from the declared visibility, which is true for an undeclared column; CanShowColumn
    // may overrule it either way.
    bool show = true;
    for (const auto& c : columns_)
        if (equalsNoCaseAscii(c.Key, column)) show = c.Visible;
    raise(events_.CanShowColumn, column, show);
    return show;
}

// Unlike CurrentValue, this asks FetchData for any column, even one with a bound field.
pelta::Variant GridExtender::fetchData(const pelta::Variant& bookmark, const std::string& column) {
    pelta::Variant value;
    raise(events_.FetchData, bookmark, column, value);
    return value;
}

void GridExtender::prepareRows(const std::vector<pelta::Variant>& bookmarks) {
    // No event is raised for an empty batch.
    if (!bookmarks.empty()) raise(events_.PrepareRows, bookmarks);
}

RowFormatArgs GridExtender::formatRow(const pelta::Variant& bookmark) {
    RowFormatArgs args;
    args.Bookmark = bookmark;
    raise(events_.RowFormat, args);
    return args;
}

// Reads through reader_, so drawing cells neither moves the grid's current row nor is limited by
// its filters. A bookmark the reader cannot stand on raises InvalidProcedureCall.
pelta::Variant GridExtender::cellValue(const pelta::Variant& bookmark, const std::string& column) {
    if (!view_)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "No rows are bound to " + gridName_,
                     "GridExtender.cellValue");
    // reader_ is made in Bind; this rebuilds it if it is missing.
    if (!reader_) reader_ = rows_->clone();
    try {
        reader_->setBookmark(bookmark);
    } catch (const pelta::Error&) {
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The grid " + gridName_ + " has no row at that bookmark",
                     "GridExtender.cellValue");
    }
    auto field = fieldOf(column);
    if (!field.empty() && reader_->fieldIndex(field) >= 0) return reader_->value(field);
    bool declared = std::any_of(columns_.begin(), columns_.end(), [&](const ColumnDecl& c) {
        return equalsNoCaseAscii(c.Key, column);
    });
    if (!declared)
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The grid " + gridName_ + " has no column " + column,
                     "GridExtender.cellValue");
    pelta::Variant value;
    raise(events_.FetchData, bookmark, column, value);
    return value;
}

// wantRows runs first, so a page past the held rows triggers reading the rest. first is 0-based
// while setAbsolutePosition is 1-based, hence first + 1. For example, first 20 and count 10 give
// shown rows 21 to 30, fewer at the end.
std::vector<pelta::Variant> GridExtender::visibleBookmarks(int64_t first, int64_t count) {
    std::vector<pelta::Variant> out;
    wantRows(first + count);
    if (!view_ || first < 0 || count <= 0 || first >= view_->recordCount()) return out;
    // Walks the grid's own view and stands on the current row again.
    const pelta::Variant current = CurrentBookmark();
    view_->setAbsolutePosition(first + 1);
    for (int64_t i = 0; i < count && !view_->eof(); ++i, view_->moveNext())
        out.push_back(view_->bookmark());
    // With no prior current row, the view goes to its first row.
    if (!current.isEmpty())
        standOn(current);
    else
        view_->moveFirst();
    return out;
}

// Every grid of the screen holds all its rows before ScannerReceive is raised.
void GridExtender::scannerReceive(const std::string& code) {
    completeScreenRows(owner());
    raise(events_.ScannerReceive, code);
}

// False unless a BeforeExecute handler sets handled.
bool GridExtender::execute(int32_t commandID) {
    bool handled = false;
    raise(events_.BeforeExecute, commandID, handled);
    return handled;
}

void GridExtender::doubleClick() {
    raise(events_.DblClick);
}

// data is reset first so an earlier drag's items cannot remain. With no StartDrag handler, the
// grid is no drag source (see dragSource). The call succeeds only when not cancelled and at least
// one item was filled.
bool GridExtender::startDrag(PeltaNom15::DragData& data) {
    data = {};
    if (!events_.StartDrag) return false;
    bool cancel = false;
    raise(events_.StartDrag, data, cancel);
    return !cancel && !data.Items.empty();
}

// True unless a CanOpen handler cancels.
bool GridExtender::canOpen() {
    bool cancel = false;
    raise(events_.CanOpen, cancel);
    return !cancel;
}

void GridExtender::negotiateMenu() {
    raise(events_.MenuNegotiateEx);
}

// The Forget guard clears selectorText_ on every exit, so SelectorText answers the typed text only
// while BeforeShowSelector runs. selectorValue_ is cleared before and after, so a value set during
// the event is answered once, and Empty is answered when cancelled.
pelta::Variant GridExtender::showSelector(const std::string& column, const std::string& text) {
    completeScreenRows(owner());
    selectorValue_ = {};
    selectorText_ = text;
    bool cancel = false;
    struct Forget {
        std::string& text;
        ~Forget() { text.clear(); }
    } forget{selectorText_};
    raise(events_.BeforeShowSelector, column, cancel);
    pelta::Variant value = std::move(selectorValue_);
    selectorValue_ = {};
    return cancel ? pelta::Variant() : value;
}

// Completes the screen's rows, then passes the selector's choice on through AddFromSelector.
void GridExtender::addFromSelector(const pelta::Variant& selection) {
    completeScreenRows(owner());
    raise(events_.AddFromSelector, selection);
}

}  // namespace pelta::fw
