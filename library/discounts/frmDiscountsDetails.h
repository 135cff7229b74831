// One trade discount schema: its head and categories, and its discounts in
// a tree of two lists: per value of the discount dimension and per product
// (products come from the items' list shown as a selector).
#pragma once

#include <vector>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmDiscountsDetails final : public cDetailFrame {
public:
    frmDiscountsDetails();

    // The form's command that adds products chosen in the items' list.
    static constexpr int32_t kCmdAddItems = 4711;
    static constexpr int32_t kCmdPrintPdf = 10110;

    ITreeExtender* Tree() const noexcept { return m_oTreeExt.get(); }
    IQuickFilterExtender* ItemsFilter() const noexcept { return m_oItemsFilterExt.get(); }
    void Terminate() override;

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsModified() override;
    bool pvIsCorrect() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    SaveRefusal pvSaveRefused(pelta::PropertyBag& Response, pelta::PropertyBag& Request,
                              int32_t Attempt) override;
    bool pvExecute(int32_t CommandID) override;
    void pvPrintPdf();

    void pvNodeActivate(const std::string& Key);
    void pvAddItems();
    void m_oGridDimValues_BeforeUpdate(bool& Cancel);
    void m_oGridItems_BeforeUpdate(bool& Cancel);

    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<IQuickFilterExtender> m_oItemsFilterExt;
    std::vector<pelta::Ref<ISplitterExtender>> m_oSplitters;
    pelta::ObjectRef m_oItemsSelector;  // the products' selector, kept while the form lives
};

}  // namespace PeltaNom15
