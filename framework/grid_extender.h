// The grid extender: a grid over a recordset. The grid works on its own clone
// of the bound recordset, so that its cursor, its group filter and the quick
// filter never disturb the screen's recordset; edits made through the grid
// change the shared rows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/extender_base.h"
#include "library/contracts/Extenders.h"

namespace pelta::fw {

using PeltaNom15::PropertyBagRef;
using PeltaNom15::RecordsetRef;

// The group value that shows every group.
inline constexpr const char* kAllGroups = "(Всички)";

// Enters LiveRegistry<GridExtender> while it lives, so that a host finds the
// grids of a screen it did not make (FrameworkServices::gridsOfOwner).
class GridExtender : public PeltaNom15::IGridExtender, public ExtenderBase {
public:
    GridExtender();
    ~GridExtender() override;

    PeltaNom15::GridEvents& Events() override { return events_; }

    void Init(pelta::Object* Owner, const std::string& GridName, int32_t HelpID,
              const std::string& LayoutKey) override;
    std::string GridName() override { return gridName_; }
    void DeclareColumns(const std::vector<PeltaNom15::ColumnDecl>& Columns) override;
    std::vector<PeltaNom15::ColumnDecl> Columns() override { return columns_; }
    // Raises InvalidProcedureCall for an undeclared column or a field the
    // rows lack; null rows take the list away.
    void SetColumnList(const std::string& Column, RecordsetRef Rows, const std::string& KeyField,
                       const std::vector<std::string>& ShownFields) override;
    // Raises InvalidProcedureCall for an undeclared column.
    void SetColumnOffer(const std::string& Column, const std::string& Criteria) override;

    // Empty or "(Всички)" shows every group; another value shows that group.
    // The grid stands on its first row; the marks are cleared.
    void Bind(RecordsetRef Rows, const std::string& GroupColumn = {},
              const pelta::Variant& GroupValue = {}) override;
    RecordsetRef Rows() override;
    // Applies the filters again over the current rows, keeps the current row
    // when it is still shown, and raises CalcTotals.
    void Refresh() override;

    bool HasCurrentRow() override;
    // A column key (a declared column's field) or a field name; a column with
    // no field in the rows is asked of FetchData. Empty without a current row.
    pelta::Variant CurrentValue(const std::string& Column) override;
    pelta::Variant CurrentBookmark() override;
    // Raises RowColChange when the row changes.
    bool SetCurrentBookmark(const pelta::Variant& Bookmark) override;
    // Searches the grid's rows from the first; stays put when nothing matches.
    bool MoveToRow(const std::string& Criterion) override;
    bool SetCurrentValue(const std::string& Column, const pelta::Variant& Value) override;

    bool MultiSelect() override { return multiSelect_; }
    void SetMultiSelect(bool MultiSelect) override;
    std::vector<pelta::Variant> SelectedBookmarks() override { return selected_; }
    // Raises SelectionChange when the marks change. A single-select grid
    // keeps the last bookmark only.
    void SetSelectedBookmarks(const std::vector<pelta::Variant>& Bookmarks) override;

    bool EditState() override;
    bool ValidateRows() override;
    bool DeleteRows() override;

    void SetAllowEdit(bool Allow) override { allowEdit_ = Allow; }
    bool AllowEdit() override { return allowEdit_; }
    // Blank: Empty, Null or text of spaces. The message goes to the calling
    // thread's user agent, anchored at the grid.
    bool CheckRequired() override;
    void SetSingleCheckScope(const std::string& Scope) override { singleCheckScope_ = Scope; }

    // ---- For hosts and renderers ----------------------------------------------

    // The rows a combo column offers, as the screen set them; null when none.
    struct ColumnList {
        RecordsetRef rows;
        std::string keyField;
        std::vector<std::string> shownFields;
    };
    const ColumnList* columnList(const std::string& column) const;
    // The condition on the list's rows the drop-down offers; empty: all.
    std::string columnOffer(const std::string& column) const;

    int32_t helpID() const noexcept { return helpID_; }
    const std::string& layoutKey() const noexcept { return layoutKey_; }
    // The grid's own view of the rows (its clone), null before binding.
    RecordsetRef view() const;
    int64_t rowCount();
    const std::string& groupColumn() const noexcept { return groupColumn_; }
    const pelta::Variant& groupValue() const noexcept { return groupValue_; }
    // The distinct values of the group column, in order of first appearance,
    // after "(Всички)".
    std::vector<pelta::Variant> groupValues();
    // The user picks another group.
    void setGroupValue(const pelta::Variant& value);
    // A further row filter (the quick filter's clause); empty clears it.
    void setRowFilter(const std::string& criteria);
    const std::string& rowFilter() const noexcept { return rowFilter_; }
    void SetViewFilter(const std::string& Criteria) override;
    int64_t ShownRowCount() override { return rowCount(); }
    void SetMoreRows(bool More) override { moreRows_ = More; }
    // More rows follow those bound (SetMoreRows) until completeRows.
    bool moreRows() const noexcept { return moreRows_; }
    // The rest of the rows, when more follow: CompleteRows, once.
    void completeRows();
    // The shown rows before `end` are wanted: the rest is read when they
    // reach past those the grid holds.
    void wantRows(int64_t end);
    // The rest of the rows of every grid of the screen that owns `owner`'s
    // grids: a person changes data only once a screen holds all of it.
    static void completeScreenRows(const pelta::Object* owner);
    void SetSelectorValue(const pelta::Variant& Value) override { selectorValue_ = Value; }
    std::string SelectorText() override { return selectorText_; }
    // The user presses a selector column's button (or types `text` into its
    // cell): BeforeShowSelector, in which the screen may pick the record
    // itself and fill the row; then what the selector starts from
    // (SetSelectorValue) is answered for the host to show; Empty when
    // cancelled. The choice comes back through addFromSelector.
    pelta::Variant showSelector(const std::string& column, const std::string& text = {});

    // The value of a cell as the grid draws it: the bound field, or for a
    // computed column what FetchData answers. Raises InvalidProcedureCall for
    // an unknown column or a bookmark that is not a row.
    pelta::Variant cellValue(const pelta::Variant& bookmark, const std::string& column);
    // The bookmarks of the shown rows from `first` (0-based), at most `count`.
    std::vector<pelta::Variant> visibleBookmarks(int64_t first, int64_t count);
    // A barcode scanner delivers a code.
    void scannerReceive(const std::string& code);

    // Whether a column is shown: declared visible and CanShowColumn agrees.
    bool columnVisible(const std::string& column);
    // The value a host paints in a column with no field in the rows (an
    // icon, a computed text): FetchData is asked for the row `bookmark`.
    pelta::Variant fetchData(const pelta::Variant& bookmark, const std::string& column);
    // Tells the screen which rows' computed columns a host is about to ask
    // for (PrepareRows), so that it reads what they need at once.
    void prepareRows(const std::vector<pelta::Variant>& bookmarks);
    // The formatting of the row at `bookmark` (RowFormat).
    PeltaNom15::RowFormatArgs formatRow(const pelta::Variant& bookmark);

    // The user edits the current row: BeforeColUpdate, the value, AfterColUpdate.
    // False when refused, and when editing is switched off. A computed
    // column with an editor (a tick the screen keeps) raises the two events
    // and writes nothing: the screen takes the value (CurrentValue answers
    // it while they are raised; OldValue is what FetchData answers).
    bool editCell(const std::string& column, const pelta::Variant& value);
    // The user adds a row (it becomes current; commitRow ends it).
    void addRow();
    // The user leaves the edited row: BeforeUpdate, then the row is updated,
    // a checked single-check column cleared in the other rows of its scope
    // (BeforeFixSingleCheck may narrow or cancel that), and AfterUpdate
    // raised. False when refused (the edit stays pending).
    bool commitRow();
    // The user starts dragging the marked (or current) rows: StartDrag fills
    // the data. False when the grid drags nothing or the screen cancels.
    bool startDrag(PeltaNom15::DragData& data);
    bool dragSource() const noexcept { return static_cast<bool>(events_.StartDrag); }
    // The user presses a command in the grid, double-clicks, or opens a row.
    bool execute(int32_t commandID);  // True when handled
    bool ExecuteCommand(int32_t CommandID) override { return execute(CommandID); }
    void doubleClick();
    bool canOpen();
    void negotiateMenu();
    void addFromSelector(const pelta::Variant& selection);

private:
    std::string fieldOf(const std::string& column) const;
    bool computedEditor(const std::string& column) const;  // no field, an editor
    std::string filterText() const;
    void applyFilter();
    bool standOn(const pelta::Variant& bookmark);  // False when the row is not shown
    std::set<double> pendingRows() const;          // bookmarks of rows with pending changes
    void fixSingleChecks();

    PeltaNom15::GridEvents events_;
    std::string gridName_;
    int32_t helpID_ = 0;
    std::string layoutKey_;
    std::vector<PeltaNom15::ColumnDecl> columns_;
    std::map<std::string, ColumnList> lists_;    // by column key
    std::map<std::string, std::string> offers_;  // by column key
    RecordsetRef rows_;
    RecordsetRef view_;
    std::string groupColumn_;
    pelta::Variant groupValue_;
    std::string rowFilter_;
    std::string viewFilter_;  // the screen's own condition (SetViewFilter)
    pelta::Variant selectorValue_;
    std::string selectorText_;  // typed into the cell whose selector is raised
    std::string typedColumn_;   // a computed column being edited, and its value
    pelta::Variant typedValue_;
    bool multiSelect_ = false;
    std::vector<pelta::Variant> selected_;
    std::set<double> baseline_;  // rows already pending when bound
    RecordsetRef reader_;        // reads cells by bookmark without moving the grid
    bool allowEdit_ = true;
    bool moreRows_ = false;
    std::string singleCheckScope_;
};

}  // namespace pelta::fw
