// The quantities sold to the partner, shown beside its minimum and maximum
// quantities: the period is asked in the filter (506), and the quantities of
// the grid's products in their stores are read from the service (207) and
// kept until read again; a row without a store counts every store.
#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmCgMinQuoFilter.h"
#include "library/partners/frmContragentsDetails.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kCaption = "Контрагент";

}  // namespace

bool frmContragentsDetails::pvMinQuoCommand(int32_t CommandID) {
    if (CommandID != kCmdFilter && CommandID != kCmdRefresh) return false;
    if (!m_oTreeListsExt || m_oTreeListsExt->SelectedKey() != kMinQuoNode) return false;
    try {
        if (CommandID == kCmdFilter) {
            if (!m_oMinQuoFilter) m_oMinQuoFilter = CreateRegisteredClass("frmCgMinQuoFilter");
            auto* filter = pelta::query<frmCgMinQuoFilter>(m_oMinQuoFilter.get());
            if (!filter || !filter->Choose(m_vSellFD, m_vSellTD)) return true;
        }
        pvFetchSellQuo();
    } catch (...) {
        ShowError("m_oForm_BeforeExecute", kObjectName, kCaption);
    }
    return true;
}

void frmContragentsDetails::pvFetchSellQuo() {
    auto rows = Rows("CgMinQuo");
    if (!rows || rows->recordCount() == 0) {
        m_rsSellQuo.reset();
        return;
    }
    std::string items, stores;
    bool everyStore = false;
    auto r = rows->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext()) {
        if (r->status() == pelta::RowStatus::Deleted) continue;
        const std::string item = C2Str(r->value("Itm_ID")), store = C2Str(r->value("CgStore_ID"));
        if (!item.empty()) items += (items.empty() ? "" : "\x01") + item;
        if (store.empty()) everyStore = true;
        if (!store.empty()) stores += (stores.empty() ? "" : "\x01") + store;
    }
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(Key()));
    request->writeProperty("Items", pelta::Variant(items));
    request->writeProperty("Store", pelta::Variant(everyStore ? std::string() : stores));
    request->writeProperty("FD", m_vSellFD);
    request->writeProperty("TD", m_vSellTD);
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemsStoreSellQuo", request.get());
    if (!response || ShowBllError(m_oForm.get(), response.get()) != 0) return;
    m_rsSellQuo = RecordsetProperty(response.get(), "List");
    m_oGrids["geCgMinQuo"]->Refresh();
}

// The quantity of the row's product sold from the row's store (from every
// store when the row has none); blank before the quantities are read.
pelta::Variant frmContragentsDetails::pvSellQuo(const pelta::Variant& Bookmark) {
    auto rows = Rows("CgMinQuo");
    if (!m_rsSellQuo || !rows || rows->recordCount() == 0) return pelta::Variant::null();
    auto row = rows->clone();
    row->setBookmark(Bookmark);
    if (row->eof()) return pelta::Variant::null();
    const std::string item = C2Str(row->value("Itm_ID")), store = C2Str(row->value("CgStore_ID"));
    double sold = 0;
    if (m_rsSellQuo->recordCount() > 0) {
        auto s = m_rsSellQuo->clone();
        for (s->moveFirst(); !s->eof(); s->moveNext())
            if (C2Str(s->value("Itm_ID")) == item &&
                (store.empty() || C2Str(s->value("Store_ID")) == store))
                sold += C2Dbl(s->value("SellQuo"));
    }
    return pelta::Variant(sold);
}

}  // namespace PeltaNom15
