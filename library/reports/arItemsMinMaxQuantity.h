// The minimum and maximum quantities reached by store ("Достигнати мин/макс
// количества по складове"): the report class the shell asks for by name.
// Its filter is frmItemsMinMaxQuantityFilter; the rows come from
// "RepNomItemsMinMaxQuantity", grouped by the value of the default item
// dimension.
#pragma once

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmItemsMinMaxQuantityFilter;

// The layout: a row per product and store, grouped by "DimValueName".
report::Layout ItemsMinMaxQuantityLayout();

class arItemsMinMaxQuantity final : public cReportScreen {
public:
    arItemsMinMaxQuantity();
    frmItemsMinMaxQuantityFilter* Filter();

private:
    std::vector<ControlDecl> pvControls() override;
    void pvFillControls(cReportFilter& Filter) override;
    void pvUpload(cReportFilter& Filter) override;
    void pvDownload(cReportFilter& Filter) override;
    void m_oReport_FillControls() override;
    void m_oReport_BeforeBindGrid() override;
};

}  // namespace PeltaNom15
