// The choices a report's filter makes in the library's lists: products (any
// number, their keys joined by U+0001 and their names by ", ") and one
// contragent. The selector is made on first use and kept in `Selector`.
#pragma once

#include <string>

#include "library/contracts/Extenders.h"

namespace PeltaNom15 {

// False when nothing was chosen (the person was told when the list could
// not be made).
bool PickReportItems(IClientSite* Site, IFormExtender* Form, pelta::Object* Owner,
                     pelta::ObjectRef& Selector, std::string& Keys, std::string& Names);
bool PickReportContragent(IClientSite* Site, IFormExtender* Form, pelta::Object* Owner,
                          pelta::ObjectRef& Selector, std::string& Key, std::string& Name);

}  // namespace PeltaNom15
