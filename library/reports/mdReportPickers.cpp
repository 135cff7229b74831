/*
 * Lets a report filter pick products or one contragent through the library's selectors. Each
 * selector is made once into the caller's Selector, and the choice is read back as keys and names.
 * The output strings are written only when something was chosen, so a cancel leaves the previous
 * choice as it was.
 */
#include "library/reports/mdReportPickers.h"

#include "library/contracts/Constants.h"
#include "library/contracts/Public.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kCannotMake = "Невъзможно създаване на форма %1";

}  // namespace

bool PickReportItems(IClientSite* Site, IFormExtender* Form, pelta::Object* Owner,
                     pelta::ObjectRef& Selector, std::string& Keys, std::string& Names) {
    if (!MakeSelector(Site, Selector, [Owner] { return CreateItemsSelector(Owner); })) {
        Form->MsgBox(Printf(kCannotMake, std::string("ctxItems")), vbExclamation);
        return false;
    }
    pelta::Variant result;
    auto* selector = pelta::query<IZonSelector>(Selector.get());
    // A selector without IZonSelector, or a dialog that returns false, ends with false and shows
    // no message.
    if (!selector || !ShowSelector(Selector.get(), "Продукти", result)) return false;
    std::string keys, names;
    pelta::Variant id, name, item;
    // Ids 5 and 7 named A and B give Keys "5\x017" and Names "A, B". This is the U+0001 separator
    // that ListNames splits on.
    while (selector->GetNextItem(id, name, item)) {
        keys += (keys.empty() ? "" : "\x01") + C2Str(id);
        names += (names.empty() ? "" : ", ") + C2Str(name);
    }
    // An empty choice counts as nothing chosen, so Keys and Names keep their old values.
    if (keys.empty()) return false;
    Keys = keys;
    Names = names;
    return true;
}

bool PickReportContragent(IClientSite* Site, IFormExtender* Form, pelta::Object* Owner,
                          pelta::ObjectRef& Selector, std::string& Key, std::string& Name) {
    if (!MakeSelector(Site, Selector, [Owner] { return CreateContragentsSelector(Owner); })) {
        Form->MsgBox(Printf(kCannotMake, std::string("ctxContragents")), vbExclamation);
        return false;
    }
    pelta::Variant id, name;
    if (!ChooseInSelector(Selector.get(), "Контрагенти", id, name)) return false;
    Key = C2Str(id);
    Name = C2Str(name);
    return true;
}

}  // namespace PeltaNom15
