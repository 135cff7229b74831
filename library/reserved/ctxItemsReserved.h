// The reserved quantities of every item: one list edited in place, filtered
// by what the person types, by item group, by store (the site's default
// store at first) and to the over-reserved rows; reservations of a document
// become the partner's alone with command 335.
#pragma once

#include <cstdint>
#include <string>

#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxItemsReserved final : public cListFrame {
public:
    ctxItemsReserved();
    ~ctxItemsReserved() override;

    static constexpr int32_t kCmdPartnerOnly = 335;
    static constexpr int32_t kFltCategory = 809;
    static constexpr int32_t kFltFind = 824;
    static constexpr int32_t kFltFrame = 899;
    static constexpr int32_t kFltStore = 807;
    static constexpr int32_t kFltState = 826;

    // Refused while edits of the grid are not saved.
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;

    // What hosts drive and show.
    IQuickFilterExtender* QuickFilter() const noexcept { return m_oQuickFilterExt.get(); }
    IFilterBandExtender* FilterBand() const noexcept { return m_oBandExt.get(); }
    const std::string& Store() const noexcept { return m_sStore; }
    bool OnlyOverReserved() const noexcept { return m_bOver; }

private:
    void pvInitList() override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    void pvBindList() override;
    bool pvExecute(int32_t CommandID) override;
    void m_oGridExt_BeforeDelete(bool& Cancel) override { Cancel = false; }

    void pvApplyView();
    void pvPartnerOnly();
    void m_oForm_IsModified(bool& Modified);
    void m_oForm_IsCorrect(bool& Cancel);
    void m_oForm_Save(bool& Cancel);
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel);
    void m_oBandExt_Change(int32_t FilterID, const pelta::Variant& Value);
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    pelta::Ref<IFilterBandExtender> m_oBandExt;
    RecordsetRef m_rsStores;
    RecordsetRef m_rsDimValues;
    RecordsetRef m_rsStates;
    std::string m_sStore;
    bool m_bOver = false;
    pelta::ObjectRef m_oItemsSelector;
    pelta::ObjectRef m_oPartnersSelector;
};

}  // namespace PeltaNom15
