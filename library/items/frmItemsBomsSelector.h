// The bills of materials of items, to choose one ("Избор"): each bill with
// its item, the active ones first; the person finds the item by name, code
// (prefix "/") or the bill by name. `Init` may narrow it to one item's
// bills. GetInfo hands the chosen bill and its rows to the caller.
#pragma once

#include <string>

#include "library/contracts/Public.h"
#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class frmItemsBomsSelector final : public cListFrame, public IZonSelector, public IZonSelectorInit {
public:
    frmItemsBomsSelector();

    static constexpr int32_t kFilterItem = 802;
    static constexpr int32_t kFilterBom = 803;

    // IZonSelectorInit: the owner's site; `Param` an item whose bills alone
    // are shown (empty: every item's).
    bool Init(pelta::Object* Owner, const std::string& Param) override;
    // IZonSelector: the bill the person stands on (CurrentValue a bill's
    // key: stood on first).
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    // The chosen bill once: its key, its name, the bill's row.
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    // A bill's key: stands on it.
    bool QuickFind(const std::string& Text, pelta::Variant& Result) override;
    bool Reset() override;
    // The chosen bill (one row) and its rows in their order; False when
    // none was chosen.
    bool GetInfo(RecordsetRef& Bom, RecordsetRef& Rows);

    IQuickFilterExtender* QuickFilter() const { return m_oQuickFilterExt.get(); }

private:
    void pvInitList() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    bool pvEnsureList();

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    RecordsetRef m_rsRows;  // the rows of every bill listed
    std::string m_sItem;
    std::string m_sFetched;
    std::string m_sChosen;  // the chosen bill's key
    bool m_bFetched = false;
    bool m_bGiven = false;
};

}  // namespace PeltaNom15
