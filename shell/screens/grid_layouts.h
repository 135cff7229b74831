// The layouts of a list's columns: which columns a person shows, in which
// order and how wide. A person's layout is kept through the framework's
// settings under the grid's layout key, per user; a grid without one opens
// with its screen's default set of columns.
#pragma once

#include <string>
#include <vector>

#include "shell/screen.h"

namespace pelta::shell {

// The columns of `grid` (as described, with the declared visibility) in the
// layout `owner`'s grid opens with for `user`. Only columns with a caption
// for people are laid out.
std::vector<ColumnLayout> gridLayout(const std::string& owner, const std::string& layoutKey,
                                     const std::string& user, const GridInfo& grid);

// Keeps `layout` for `user`: every column named must be one of `grid`'s
// columns for people, each once; the columns it leaves out are hidden.
// Raises pelta::Error otherwise.
void keepGridLayout(const std::string& layoutKey, const std::string& user, const GridInfo& grid,
                    const std::vector<ColumnLayout>& layout);

}  // namespace pelta::shell
