// One delivery price list: a partner's prices in one price list type, with
// the forming settings of its type chosen in its own controls. What it
// shares with the client price lists is cPriceListForm.
#pragma once

#include <string>

#include "library/pricelists/cPriceListForm.h"

namespace PeltaNom15 {

class frmPriceListsDetails final : public cPriceListForm {
public:
    frmPriceListsDetails();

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
    SaveRefusal pvSaveRefused(pelta::PropertyBag& Response, pelta::PropertyBag& Request,
                              int32_t Attempt) override;
    bool pvExecute(int32_t CommandID) override;

    std::string pvType() override { return pvText("cobPriceListType"); }
    std::string pvContragent() override { return pvText("selContragents"); }
    pelta::Variant pvFormingSetting(const char* Field) override;
    bool pvHeadComplete() override;

    void pvTypeChanged();
    void pvShowForming();
    void pvFormingChanged(const char* Field, const std::string& Control);
    RecordsetRef pvTypeRow();

    pelta::Ref<IFieldExtender> m_oPriceListTypeExt, m_oPriceFormTypeExt, m_oCgStoreExt,
        m_oParentPlTypeExt, m_oRoundTypeExt;
};

}  // namespace PeltaNom15
