// One client price list: the selling price list itself with its code, name
// and attributes (forming, landed cost of imported goods), its price rows,
// coefficients and promotions. Its rows are formed on the landed cost: the
// cost base with insurance, freight and duty. What it shares with the
// delivery price lists is cPriceListForm.
#pragma once

#include <string>

#include "library/pricelists/cPriceListForm.h"

namespace PeltaNom15 {

class frmPriceListsClientDetails final : public cPriceListForm {
public:
    frmPriceListsClientDetails();

    // The open requests of the price list's partners take its prices.
    static constexpr int32_t kCmdUpdateRequests = 311;

    ITreeExtender* Tree() const noexcept { return m_oTreeExt.get(); }
    ITabExtender* Tabs() const noexcept { return m_oTabExt.get(); }
    void Terminate() override;

private:
    bool pvInitForm() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsModified() override;
    bool pvIsCorrect() override;
    void pvUpload() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    SaveRefusal pvSaveRefused(pelta::PropertyBag& Response, pelta::PropertyBag& Request,
                              int32_t Attempt) override;
    bool pvExecute(int32_t CommandID) override;

    std::string pvType() override;
    std::string pvContragent() override { return {}; }
    pelta::Variant pvFormingSetting(const char* Field) override { return pvHead(Field); }
    bool pvHeadComplete() override { return true; }
    std::optional<pelta::Decimal> pvFormedOn(pelta::Recordset& Row,
                                             const std::optional<pelta::Decimal>& Cost) override;
    std::string pvPriceListID() override;

    pelta::Variant pvHead(const char* Field);
    void pvAttribChanged(const std::string& Field);
    void pvShowAutoGener();
    void pvParentList();
    void pvUpdateRequests();
    void pvNodeActivate(const std::string& Key);

    pelta::Ref<ITabExtender> m_oTabExt;
    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<ISplitterExtender> m_oSplitterExt;
};

}  // namespace PeltaNom15
