// One trade discount schema: its head and categories, and its discounts in
// a tree of two lists: per value of the discount dimension and per product
// (a row's product is chosen in the items' list shown as its cell's selector).
#pragma once

#include <vector>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmDiscountsDetails final : public cDetailFrame {
public:
    frmDiscountsDetails();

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
    void pvPickItems();
    void m_oGridDimValues_BeforeUpdate(bool& Cancel);
    void m_oGridItems_BeforeUpdate(bool& Cancel);

    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<IQuickFilterExtender> m_oItemsFilterExt;
    std::vector<pelta::Ref<ISplitterExtender>> m_oSplitters;
    pelta::ObjectRef m_oItemsSelector;  // the products' selector, kept while the form lives
};

}  // namespace PeltaNom15
