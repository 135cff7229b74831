// The lots of items with their stock per store, to choose from ("Избор"):
// the items and the store are given by the caller (InitFilter); the store
// may be changed in the band, where two values stand for the own stores and
// for every store with the consignment holders'. Only lots in stock are
// offered. The choice is walked as item and lot.
#pragma once

#include <string>
#include <vector>

#include "library/contracts/Public.h"
#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class frmItemsLotsSelector final : public cListFrame,
                                   public IZonSelector,
                                   public IZonSelectorInit,
                                   public IZonLotsSelector {
public:
    frmItemsLotsSelector();

    // The two store values that stand for several stores.
    static constexpr const char* kAllStores = "{00000000-0000-0000-0000-000000000000}";
    static constexpr const char* kAllConsigStores = "{00000000-0000-0000-0000-000000000001}";
    static constexpr int32_t kFilterLot = 802;
    static constexpr int32_t kFilterItem = 803;
    static constexpr int32_t kFilterStore = 807;

    // IZonSelectorInit: the owner's site; `Param` the items (keys joined by
    // U+0001).
    bool Init(pelta::Object* Owner, const std::string& Param) override;
    // IZonLotsSelector: the items and the store shown next.
    void InitFilter(const std::string& ItemIDs, const std::string& StoreID) override;
    // IZonSelector: the rows the person chose (marked, else the current).
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    // Each chosen row in turn: its item as ID, its lot as Name, the row.
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    // `Text` is "<item key>|<lot>": stands on that lot.
    bool QuickFind(const std::string& Text, pelta::Variant& Result) override;
    bool Reset() override;

    IQuickFilterExtender* QuickFilter() const { return m_oQuickFilterExt.get(); }
    IFilterBandExtender* StoreBand() const { return m_oStoreExt.get(); }
    const std::string& Store() const noexcept { return m_sStore; }

private:
    void pvInitList() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    bool pvEnsureList();
    void pvFillStores();
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    pelta::Ref<IFilterBandExtender> m_oStoreExt;
    RecordsetRef m_rsStores;   // the band's rows, the two special values first
    RecordsetRef m_rsCgTypes;  // the partner types
    std::string m_sItems;      // keys joined by U+0001
    std::string m_sStore;
    std::string m_sFetched;  // items and store of the rows shown
    std::vector<pelta::Variant> m_vChosen;
    size_t m_lNext = 0;
};

}  // namespace PeltaNom15
