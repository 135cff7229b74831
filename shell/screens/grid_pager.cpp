/*
 * page makes the grid hold enough rows and rebuilds its clone only when the view object or the
 * sort text differs from the one the clone was cut for. It then walks the clone from the offset,
 * taking each cell from the clone's field, from the grid's computed value, or as Null. invalidate
 * drops the clone so that the next page rebuilds it. Row keys come from rowKey of the clone's
 * bookmarks, so the page can send them back to choose rows.
 */
#include "shell/screens/grid_pager.h"

#include <algorithm>

#include "framework/grid_extender.h"
#include "platform/automation/ascii.h"
#include "platform/data/recordset.h"
#include "shell/screens/values.h"

namespace pelta::shell {

using PeltaNom15::ColumnDecl;
using PeltaNom15::RecordsetRef;

namespace {

// The view's sort clause for the page's sort keys.
std::string sortText(fw::GridExtender& grid, const std::vector<SortKey>& sort) {
    // Sort keys are matched to column keys without regard to ASCII case. For example, Name
    // descending then Code gives "Name DESC, Code ASC" when those columns' fields have the same
    // names.
    std::string out;
    auto columns = grid.Columns();
    RecordsetRef view = grid.view();
    for (const SortKey& k : sort) {
        auto c = std::find_if(columns.begin(), columns.end(), [&](const ColumnDecl& d) {
            return equalsNoCaseAscii(d.Key, k.column);
        });
        // Refused: an unknown column, a column with no field, or a field the view does not have.
        if (c == columns.end() || c->Field.empty() || view->fieldIndex(c->Field) < 0)
            refuse("The column " + k.column + " cannot be sorted");
        out += (out.empty() ? "" : ", ") + c->Field + (k.descending ? " DESC" : " ASC");
    }
    return out;
}

}  // namespace

RowsPage GridPager::page(fw::GridExtender& grid, int64_t offset, int64_t count,
                         const std::vector<SortKey>& sort, bool styled) {
    RowsPage out;
    out.offset = offset;
    // Sorted rows need the rest of them, as do rows past those the grid holds.
    if (!sort.empty()) grid.completeRows();
    // For example, offset 100 and count 50 ask the grid to hold at least 150 rows.
    grid.wantRows(offset + count);
    RecordsetRef view = grid.view();
    // With no view the page carries only its offset and no rows.
    if (!view) return out;
    // The sort is checked before the kept clone is reused, so a bad sort column is refused on
    // every call.
    std::string order = sortText(grid, sort);
    // view_ is only compared, for identity; the reference to the clone is held in source_.
    if (!source_ || view.get() != view_ || order != order_) {
        auto source = view->clone();
        source->setFilter(view->filter());
        if (!order.empty()) source->setSort(order);
        source_ = std::move(source);
        view_ = view.get();
        order_ = order;
    }
    auto columns = grid.Columns();
    // Shown columns with no field are computed by the screen, row by row.
    std::vector<bool> computed;
    for (const ColumnDecl& c : columns)
        computed.push_back(c.Field.empty() && grid.columnVisible(c.Key));
    // The total counts the clone's rows under the view's filter.
    out.total = source_->recordCount();
    // The row the screen stands on: a selector shows it as the one held.
    if (grid.HasCurrentRow()) out.current = rowKey(grid.CurrentBookmark());
    // An offset at or past the end still reports the total and the current row, with no rows.
    if (offset >= out.total) return out;
    if (std::find(computed.begin(), computed.end(), true) != computed.end()) {
        // The screen reads what the page's computed cells need at once.
        std::vector<Variant> bookmarks;
        // Positions count from 1, so offset 0 is position 1.
        source_->setAbsolutePosition(offset + 1);
        for (int64_t i = 0; i < count && !source_->eof(); ++i, source_->moveNext())
            bookmarks.push_back(source_->bookmark());
        grid.prepareRows(bookmarks);
    }
    // Moved back because the first pass left the cursor past the page.
    source_->setAbsolutePosition(offset + 1);
    for (int64_t i = 0; i < count && !source_->eof(); ++i, source_->moveNext()) {
        Row row;
        row.index = offset + i;
        row.key = rowKey(source_->bookmark());
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string& field = columns[c].Field;
            // A field the clone lacks falls to the computed value or Null, so each row has one
            // cell per column, in the columns' order.
            if (!field.empty() && source_->fieldIndex(field) >= 0)
                row.cells.push_back(source_->value(field));
            else if (computed[c])
                row.cells.push_back(grid.fetchData(source_->bookmark(), columns[c].Key));
            else
                row.cells.push_back(Variant::null());
        }
        // The grid is asked for row formats only when styles were requested.
        if (styled) {
            PeltaNom15::RowFormatArgs format = grid.formatRow(source_->bookmark());
            row.style = std::move(format.RowStyle);
            row.cellStyles = std::move(format.CellStyles);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

void GridPager::invalidate() {
    source_.reset();
    view_ = nullptr;
}

}  // namespace pelta::shell
