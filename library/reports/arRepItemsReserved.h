// The reserved quantities ("Справка върху запазените количества"): the
// report class the shell asks for by name. Its filter is
// frmRepItemsReservedFilter; the rows come from "RepNomItemsReserved", a
// group per product with its reservations, the period in the header, and a
// quick filter on the screen's rows by product, contragent and store.
#pragma once

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmRepItemsReservedFilter;

// The layout: a row per reservation, grouped by product ("Itm_ID").
report::Layout RepItemsReservedLayout();

class arRepItemsReserved final : public cReportScreen {
public:
    // The quick filter's fields.
    static constexpr int32_t kFindItem = 1;
    static constexpr int32_t kFindCg = 2;
    static constexpr int32_t kFindStore = 3;

    arRepItemsReserved();
    frmRepItemsReservedFilter* Filter();
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;
    IQuickFilterExtender* QuickFilter() const { return m_oQuickFilterExt.get(); }

private:
    std::vector<ControlDecl> pvControls() override;
    void pvFillControls(cReportFilter& Filter) override;
    void pvUpload(cReportFilter& Filter) override;
    void pvDownload(cReportFilter& Filter) override;
    void pvWritePresetTexts(pelta::PropertyBag& Params) override;
    void pvReadPresetTexts(pelta::PropertyBag& Params) override;
    void m_oReport_FillControls() override;
    void m_oReport_BeforeBindGrid() override;
    void pvTerminate() override;
    void pvPickDepartment();
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    pelta::Ref<IFieldExtender> m_oDepFieldExt;
    pelta::ObjectRef m_oDepSelector;
    std::string m_sDeps;  // the department chosen
};

}  // namespace PeltaNom15
