/*
 * Form for the reservations of one document, built on cReservedForm with Doc_ID as the key column.
 * Init hands the document's key, as text, to pvStart. pvTakeResponse keeps the document's lines
 * ("Items") from the service answer, and pvRowDefaults reads them to fill a row's store, measure
 * and undelivered quantity. pvRowCorrect refuses a row without a store, and a row that repeats
 * another row's item, lot and store.
 */
#include "library/reserved/frmDocItemsReserved.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/reserved/mdReserved.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmDocItemsReserved";

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmDocItemsReserved>()); });

}  // namespace

frmDocItemsReserved::frmDocItemsReserved()
    : cReservedForm(kObjectName, "Doc_ID", "Документ", "Контрагент") {}

bool frmDocItemsReserved::Init(IClientSite* Site, pelta::Object* Owner,
                               const pelta::Variant& Param) {
    (void)Owner;
    try {
        return pvStart(Site, C2Str(Param), "{6A2E4C1B-9D3F-4B7A-8E5C-1F0D2B3A4C64}", 2520);
    } catch (...) {
        // Any failure while starting is shown, and the form reports that it did not start.
        ShowError("Init", kObjectName, "Редакция");
        return false;
    }
}

std::vector<ColumnDecl> frmDocItemsReserved::pvColumns() {
    return ReservedColumns(true);
}

void frmDocItemsReserved::pvTakeResponse(pelta::PropertyBag& Response) {
    // A response without Items leaves the lines read before in place.
    if (auto items = RecordsetProperty(&Response, "Items")) m_rsItems = items;
}

// A row added is in the document's store unless another is chosen (a row
// read keeps what it has, so a store taken away is refused); what the document has not delivered of
// the item's lot in the row's store and the item's measure come from the document's lines.
void frmDocItemsReserved::pvRowDefaults() {
    auto value = [this](const char* c) { return m_oGridExt->CurrentValue(c); };
    // Only a new row (no ID) with no store takes the store of the document's first line, and only
    // when that line has one.
    if (NoKey(value("ID")) && NoKey(value("CgStore_ID")) && m_rsItems &&
        m_rsItems->recordCount() > 0) {
        auto first = m_rsItems->clone();
        first->moveFirst();
        if (!NoKey(first->value("CgStore_ID")))
            m_oGridExt->SetCurrentValue("CgStore_ID", first->value("CgStore_ID"));
    }
    if (!m_rsItems || NoKey(value("Itm_ID"))) return;
    auto line = m_rsItems->clone();
    // For item I, lot L and store S, only the line with ID 'I', Lot 'L' and CgStore_ID 'S' stays;
    // criteriaQuote escapes quotes inside the values.
    line->setFilter(Printf("ID='%1' AND Lot='%2' AND CgStore_ID='%3'",
                           pelta::criteriaQuote(C2Str(value("Itm_ID"))),
                           pelta::criteriaQuote(C2Str(value("Lot"))),
                           pelta::criteriaQuote(C2Str(value("CgStore_ID")))));
    const bool found = line->recordCount() > 0;
    if (found) line->moveFirst();
    // With no matching line AvaQuantity is cleared, so an amount from an earlier item, lot or
    // store does not stay.
    m_oGridExt->SetCurrentValue("AvaQuantity",
                                found ? line->value("AvaQuantity") : pelta::Variant::null());
    // The line's measure fills only an empty measure cell; a measure already typed is kept.
    if (found && C2Str(value("MeasureCode")).empty())
        m_oGridExt->SetCurrentValue("MeasureCode", line->value("MeasureCode"));
}

bool frmDocItemsReserved::pvRowCorrect() {
    auto value = [this](const char* c) { return m_oGridExt->CurrentValue(c); };
    if (NoKey(value("CgStore_ID"))) {
        m_oForm->ShowMessage("geReserved", "Невалиден склад");
        return false;
    }
    const std::string same = CellEquals("Itm_ID", value("Itm_ID")) + " AND " +
                             CellEquals("Lot", value("Lot")) + " AND " +
                             CellEquals("CgStore_ID", value("CgStore_ID"));
    // The current row is passed by bookmark, so a row is never found as its own duplicate.
    if (OtherRowMeets(m_rsRows, same, m_oGridExt->CurrentBookmark())) {
        m_oForm->ShowMessage("geReserved", "Дублиране на запис по продукт, партида и склад");
        return false;
    }
    return true;
}

}  // namespace PeltaNom15
