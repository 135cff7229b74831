// Several records of one table edited at once: one head of the fields they
// share, each with its "Specified" flag (True when every chosen record holds
// the same value), and the save that writes to all of them only the fields
// whose flag the editor sent as True.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bll/operations/operations.h"

namespace pelta::bll {

struct MultiEdit {
    const char* table = nullptr;
    // The fields as the editor names them, each with its column in the
    // table (empty: the same name).
    std::vector<std::pair<std::string, std::string>> fields;
};

// The chosen records (the request's "ID", keys joined by U+0001); empty when
// one of them is not there.
std::vector<std::string> multiChosen(OperationContext& ctx, const char* table);
// Further fields of the head an editor adds after the shared ones (the
// names of what a field picks, values kept in other tables): declared
// before the head opens, and filled in its one row.
struct MultiHeadExtra {
    std::function<void(Recordset& head)> declare;
    std::function<void(Recordset& head)> fill;
};

// Puts "Head" into the response: one row of the fields, their flags, the
// extra fields and "NumRows" (no row without keys).
void answerMultiHead(OperationContext& ctx, const MultiEdit& edit,
                     const std::vector<std::string>& keys, const MultiHeadExtra& extra = {});
// Writes the fields the request's "Head" marks as specified to every chosen
// record, stamped with the user and time; refuses without keys or head.
void writeMultiHead(OperationContext& ctx, const MultiEdit& edit,
                    const std::vector<std::string>& keys);

}  // namespace pelta::bll
