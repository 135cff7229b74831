// Screens as the page reads them: each description of screen.h as JSON, and
// a screen's whole description as GET /api/screens/N answers it.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "shell/screen.h"

namespace pelta::shell {

void to_json(nlohmann::json& j, const CommandInfo& command);  // caption without its shortcut
void to_json(nlohmann::json& j, const ControlInfo& control);
void to_json(nlohmann::json& j, const ColumnInfo& column);
void to_json(nlohmann::json& j, const FilterFieldInfo& field);
void to_json(nlohmann::json& j, const ColumnLayout& layout);
void to_json(nlohmann::json& j, const GridInfo& grid);
void to_json(nlohmann::json& j, const AttribOption& option);
void to_json(nlohmann::json& j, const AttribRowInfo& row);
void to_json(nlohmann::json& j, const AttribGroupInfo& group);
void to_json(nlohmann::json& j, const AttribGridInfo& grid);
void to_json(nlohmann::json& j, const TreeNodeInfo& node);
void to_json(nlohmann::json& j, const TreeInfo& tree);
void to_json(nlohmann::json& j, const Row& row);
void to_json(nlohmann::json& j, const FooterButtonInfo& button);
void to_json(nlohmann::json& j, const FooterInfo& footer);

// Caption, kind, commands, controls, grids, attribute grids and trees.
nlohmann::json describeScreen(int64_t id, Screen& screen);
// A page of rows of `grid`.
nlohmann::json describeRows(const std::string& grid, const RowsPage& page);

}  // namespace pelta::shell
