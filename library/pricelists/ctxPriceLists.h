// The price lists: client price lists and delivery price lists, each kind on
// its tab and tree node with its count, opened in their detail forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxPriceLists final : public cListFrame {
public:
    ctxPriceLists();

    // 0 client price lists, 1 delivery price lists.
    static constexpr int32_t kClient = 0;
    static constexpr int32_t kDelivery = 1;
    static constexpr int32_t kFilterFind = 802;
    static constexpr int32_t kFilterContragent = 804;

    int32_t ListKind() const noexcept { return m_lType; }
    ITabExtender* Tabs() const noexcept { return m_oTabExt.get(); }
    ITreeExtender* Tree() const noexcept { return m_oTreeExt.get(); }
    IQuickFilterExtender* QuickFilter() const noexcept { return m_oQuickFilterExt.get(); }
    void Terminate() override;

private:
    void pvInitList() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    void pvBindList() override;
    bool pvExecute(int32_t CommandID) override;

    void m_oTreeExt_BeforeExecute(int32_t CommandID, bool& Handled);
    void m_oTabExt_BeforeClick(int32_t Tab, bool& Cancel);
    void m_oTreeExt_NodeActivate(const std::string& Key);
    void m_oGridExt_CalcTotals();
    void m_oGridExt_CanShowColumn(const std::string& Column, bool& Show);
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);
    void m_oForm_ApplyFilter(int32_t FilterID, const pelta::Variant& Value);
    // Shows kind `Kind`; False (the previous kind kept) when the re-fetch is refused.
    bool pvShowKind(int32_t Kind);
    void pvBuildTree();
    void pvEnableCommands();

    pelta::Ref<ITabExtender> m_oTabExt;
    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<ISplitterExtender> m_oSplitterExt;
    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    int32_t m_lType = kClient;
    RecordsetRef m_rsCount;
    std::array<std::string, 2> m_sCounts;  // the count text of each kind's node
    std::string m_sOuterFilter;
    bool m_bSwitching = false;
    pelta::Ref<IDetailForm> m_oClientForm;
};

}  // namespace PeltaNom15
