// The extended filters of the items and partners lists: the parameters of the
// filter forms turned into conditions of the list's query. Every value is
// bound; nothing a person typed is ever written into the SQL text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bll/store/database.h"
#include "platform/data/propertybag.h"

namespace pelta::bll {

// Binds a value and answers its placeholder ("?7").
using BindNext = std::function<std::string(Variant)>;

// The filter bag a list sends as "Filter" (the bytes of the form's
// parameter bag, or the bag itself); null when there is none or it is empty.
Ref<PropertyBag> requestFilter(const PropertyBag& request);

// Conditions over nom_items as `i`.
void itemsFilterConditions(Database& db, const PropertyBag& filter, const BindNext& next,
                           std::vector<std::string>& where);
// Conditions over nom_contragents as `c`.
void partnersFilterConditions(Database& db, const PropertyBag& filter, const BindNext& next,
                              std::vector<std::string>& where);

}  // namespace pelta::bll
