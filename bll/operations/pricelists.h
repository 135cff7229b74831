// Generation of child price lists: re-pricing, adding and removing the rows
// of the price lists formed on a parent price list, by the same forming and
// rounding rules the price list screens show (rules/price_forming.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/decimal.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

class Database;

// What a generation does: the sum of these.
namespace generation {
inline constexpr int Reprice = 1;
inline constexpr int AddMissing = 2;
inline constexpr int RemoveLacking = 4;
}  // namespace generation

// Generates, from the price list `parentId` (a head of nom_pricelists), the
// price lists of its contragent in each type of `childTypes` (types formed on
// the parent's type): `operations` says which of the three. A child's head
// is made when it has none. Stamps what it writes with `userId` and `now`.
void generateChildPriceLists(Database& db, const std::string& parentId,
                             const std::vector<std::string>& childTypes, int operations,
                             const std::string& userId, Date now,
                             const std::function<std::string()>& newKey = {});

// Regenerates, after the price list `parentId` changed, the price lists of
// its partner whose types are formed on its type and marked for automatic
// generation: re-priced, completed and cleared of products it lacks; then
// those formed on them, and so on, each once. Returns how many types were
// regenerated.
int regenerateAutomaticChildren(Database& db, const std::string& parentId,
                                const std::string& userId, Date now);

// The rows from which a price list of a file database is read in two parts
// at once, on two connections (20,000; tests set fewer).
void setPriceListPartsFrom(int64_t rows);

}  // namespace pelta::bll
