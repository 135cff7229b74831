// The cost through bills of materials ("Себестойност през рецепти"): the
// report class the shell asks for by name. Its filter is
// frmRepBomsCostFilter; the rows come from "RepNomBomsCost", a group per
// bill headed by its finished product, a column per dimension of items the
// service names in "Dimensions", and each bill's total in bold.
#pragma once

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmRepBomsCostFilter;

// The layout, with a column per dimension ("Name" and "Field" of each row
// of `Dimensions`) in the room the fixed columns leave.
report::Layout BomsCostLayout(const RecordsetRef& Dimensions);

class arBomsCost final : public cReportScreen {
public:
    arBomsCost();
    frmRepBomsCostFilter* Filter();

private:
    std::vector<ControlDecl> pvControls() override;
    void pvFillControls(cReportFilter& Filter) override;
    void pvUpload(cReportFilter& Filter) override;
    void pvDownload(cReportFilter& Filter) override;
    void pvFetched(pelta::PropertyBag& Response) override;
    void m_oReport_FillControls() override;
    void m_oReport_SectionFormat(const std::string& Section) override;
    void m_oReport_BeforeBindGrid() override;
    void pvTerminate() override { m_rsDimensions.reset(); }

    RecordsetRef m_rsDimensions;
};

}  // namespace PeltaNom15
