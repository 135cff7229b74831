// The trade discount schemas' list: the quick filter by name and code, the
// filter by category, and the categories of the selected schemas (511).
#pragma once

#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxDiscounts final : public cListFrame {
public:
    ctxDiscounts();

    static constexpr int32_t kCmdCategories = 511;
    IQuickFilterExtender* QuickFilter() const noexcept { return m_oQuickFilterExt.get(); }
    void Terminate() override;

private:
    void pvInitList() override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    bool pvExecute(int32_t CommandID) override;
    void pvCategories();

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    RecordsetRef m_rsCategories;
};

}  // namespace PeltaNom15
