// A grid's rows one page at a time, read from a clone of the grid's view
// with the view's filter (and, when asked, a sort of its own), so that the
// grid's cursor, marks and the screen's recordset never move. The clone is
// kept between pages until the grid or the order changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "shell/screen.h"

namespace pelta {
class Recordset;
}
namespace pelta::fw {
class GridExtender;
}

namespace pelta::shell {

class GridPager {
public:
    // Raises pelta::Error for a sort column the view has no field for.
    // `styled`: each row carries the styles the screen gives it (RowFormat).
    RowsPage page(fw::GridExtender& grid, int64_t offset, int64_t count,
                  const std::vector<SortKey>& sort, bool styled = false);
    // The grid's rows changed: the next page is cut from a fresh clone.
    void invalidate();

private:
    pelta::Ref<pelta::Recordset> source_;
    const pelta::Recordset* view_ = nullptr;
    std::string order_;
};

}  // namespace pelta::shell
