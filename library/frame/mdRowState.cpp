/*
 * Reports whether a grid row is new or modified by positioning a clone of the grid's rows on the
 * bookmark rather than the rows themselves. An empty bookmark, missing rows, or a position at BOF
 * or EOF give an empty text.
 */
#include "library/frame/mdRowState.h"

#include "platform/data/recordset.h"

namespace PeltaNom15 {

std::string RowStateIcon(IGridExtender& Grid, const pelta::Variant& Bookmark) {
    auto rows = Grid.Rows();
    if (!rows || Bookmark.isEmpty()) return {};
    auto row = rows->clone();
    row->setBookmark(Bookmark);
    if (row->eof() || row->bof()) return {};
    switch (row->status()) {
        case pelta::RowStatus::New:
            return "new";
        case pelta::RowStatus::Modified:
            return "changed";
        default:
            return {};
    }
}

}  // namespace PeltaNom15
