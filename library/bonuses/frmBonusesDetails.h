// One loyalty programme: its type, attributes on two tabs and the lists the
// type uses — coefficients per product group, point ranges leading to trade
// discount schemas, the partners enrolled and the vouchers issued. Lists
// the type does not use leave the tree; their rows stay.
#pragma once

#include <string>
#include <vector>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmBonusesDetails final : public cDetailFrame {
public:
    frmBonusesDetails();

    ITreeExtender* Tree() const noexcept { return m_oTreeExt.get(); }
    // The tree's nodes of the lists in use ("#1" ... "#4"), in order.
    const std::vector<std::string>& ListsInUse() const noexcept { return m_oInUse; }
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

    void pvLockControls();
    bool pvDatesCorrect();
    bool pvPartnerDatesCorrect();
    void pvDimValuesList();
    // The partner cell's selector of an enrolled partner's or a voucher's row.
    void pvPickPartners(const std::string& Grid);
    void pvNodeActivate(const std::string& Key);
    // The row checks of the four grids.
    void pvBeforeUpdate(const std::string& Grid, bool& Cancel);
    bool pvRowCorrect(const std::string& Grid, IGridExtender& Rows);

    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<IFieldExtender> m_oTypeFieldExt;
    std::vector<pelta::Ref<ISplitterExtender>> m_oSplitters;
    pelta::ObjectRef m_oItemsSelector;     // the bonus product's selector
    pelta::ObjectRef m_oPartnersSelector;  // the partners' and the vouchers' selector
    std::vector<std::string> m_oInUse;
    std::string m_sNode;
};

}  // namespace PeltaNom15
