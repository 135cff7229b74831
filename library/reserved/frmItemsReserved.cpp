/*
 * Form for the reservations of one item, built on cReservedForm with Itm_ID as the key column.
 * Init splits Param into the item's key, a store and a measure. pvRowDefaults fills new rows with
 * these, and pvRowCorrect refuses a row without a store.
 */
#include "library/reserved/frmItemsReserved.h"

#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reserved/mdReserved.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsReserved";

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsReserved>()); });

// The parts of a text joined by U+0001.
std::vector<std::string> Parts(const std::string& Text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t sep = Text.find('\x01', start);
        // "A\x01\x01kg" gives "A", "" and "kg"; text with no separator gives one part, so the
        // result is never empty.
        parts.push_back(Text.substr(start, sep == std::string::npos ? sep : sep - start));
        if (sep == std::string::npos) return parts;
        start = sep + 1;
    }
}

}  // namespace

frmItemsReserved::frmItemsReserved()
    : cReservedForm(kObjectName, "Itm_ID", "Код", "Продукт/материал") {}

bool frmItemsReserved::Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) {
    (void)Owner;
    try {
        const std::vector<std::string> parts = Parts(C2Str(Param));
        // A store part that is not a GUID counts as none, which leaves the site's default store to
        // pvRowDefaults.
        m_sStore = parts.size() > 1 && IsGuid(parts[1]) ? parts[1] : std::string();
        m_sMeasure = parts.size() > 2 ? parts[2] : std::string();
        // parts[0] always exists, because Parts returns at least one part.
        return pvStart(Site, parts[0], "{6A2E4C1B-9D3F-4B7A-8E5C-1F0D2B3A4C63}", 2510);
    } catch (...) {
        ShowError("Init", kObjectName, "Редакция");
        return false;
    }
}

std::vector<ColumnDecl> frmItemsReserved::pvColumns() {
    return ReservedColumns(false);
}

// A row added is of the form's item, in its store, in its measure.
void frmItemsReserved::pvRowDefaults() {
    // The item is always the form's own key; the item column is not editable here.
    if (NoKey(m_oGridExt->CurrentValue("Itm_ID")))
        m_oGridExt->SetCurrentValue("Itm_ID", pelta::Variant(m_sKey));
    if (NoKey(m_oGridExt->CurrentValue("CgStore_ID"))) {
        // The store given in Param wins; otherwise the site's default store is used, and only when
        // it is a GUID.
        const std::string store = m_sStore.empty() ? DefaultStore(m_oConnection.get()) : m_sStore;
        if (IsGuid(store)) m_oGridExt->SetCurrentValue("CgStore_ID", pelta::Variant(store));
    }
    if (C2Str(m_oGridExt->CurrentValue("MeasureCode")).empty() && !m_sMeasure.empty())
        m_oGridExt->SetCurrentValue("MeasureCode", pelta::Variant(m_sMeasure));
}

bool frmItemsReserved::pvRowCorrect() {
    if (!NoKey(m_oGridExt->CurrentValue("CgStore_ID"))) return true;
    m_oForm->ShowMessage("geReserved", "Невалиден склад");
    return false;
}

}  // namespace PeltaNom15
