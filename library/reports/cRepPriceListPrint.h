// The printed price lists ("Печат на ценови листи"): the report class the
// shell asks for. Fetch reads "RepNomPriceListPrint", FillControls fills
// the layout of the view chosen, BeforeBindGrid sets the on-screen grid's
// columns, and command 102 opens the product of a row. Its screen's fields
// are in cRepPriceListPrintScreen.cpp.
#pragma once

#include <string>

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmRepPriceListPrint;

class cRepPriceListPrint final : public cReportScreen {
public:
    cRepPriceListPrint();
    // The filter form, made when first asked.
    frmRepPriceListPrint* Filter();

private:
    void m_oReport_FillControls() override;
    void m_oReport_BeforeBindGrid() override;

    std::vector<ControlDecl> pvControls() override;
    void pvFillControls(cReportFilter& Filter) override;
    void pvUpload(cReportFilter& Filter) override;
    void pvDownload(cReportFilter& Filter) override;
    std::string pvDescribe() override;
    void pvCaption(const std::string& Control, const std::string& Bulgarian, bool English);
};

}  // namespace PeltaNom15
