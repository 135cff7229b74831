// One currency-rate record: the bank, the date and a rate per currency.
#pragma once

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

// Each handler and extender below belongs to this form, and the three recordsets are held for its
// whole lifetime.
class frmRatiosDetails final : public cDetailFrame {
public:
    frmRatiosDetails();

    // Hands out the grid's raw pointer without passing ownership, so it is null or dangling unless
    // m_oGridExt holds an extender.
    IGridExtender* RowsGrid() const noexcept { return m_oGridExt.get(); }
    void Terminate() override;

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsModified() override;
    bool pvIsCorrect() override;
    void pvUpload() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    bool pvShowRowError(pelta::PropertyBag& Response, const std::string& RowID) override;

    // The grid calls this before it commits an edit and passes Cancel by reference, so the handler
    // can veto the update.
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oBankExt_Change();

    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFieldExtender> m_oBankExt;
    pelta::Ref<ITabExtender> m_oTabExt;
    pelta::Ref<ISplitterExtender> m_oSplitterAdditionalExt;
    pelta::Ref<ISplitterExtender> m_oSplitterAttribsExt;
    RecordsetRef m_rsRows;
    RecordsetRef m_rsCurrencies;
    RecordsetRef m_rsBanks;
};

}  // namespace PeltaNom15
