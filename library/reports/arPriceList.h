// The printed price list of the price list forms ("Ценови листи"): the
// list's prices by product group, with and without VAT. Printed straight to
// a PDF (command 106 of the forms), or shown on screen (107): the rows in a
// grid, where 102 opens a row's product, and printed from there.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/Report.h"
#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

report::Layout PriceListLayout();

// Reads "RepNomPriceList" for the price list (`ID`, `PriceList`) and writes
// its PDF to `Path`; answers the pages written, 0 when the service refused.
int32_t PrintPriceList(IFormExtender* Form, IBllConnection* Connection, const std::string& ID,
                       const std::string& PriceList, const std::string& Path);

// The price list on screen.
class arPriceList final : public cReportScreen {
public:
    arPriceList();

private:
    pelta::ObjectRef pvCreateFilter() override;
    std::vector<ControlDecl> pvControls() override { return {}; }
    void pvFillControls(cReportFilter& Filter) override { (void)Filter; }
    void pvUpload(cReportFilter& Filter) override { (void)Filter; }
    void pvDownload(cReportFilter& Filter) override { (void)Filter; }
    void pvFetched(pelta::PropertyBag& Response) override;
    void m_oReport_FillControls() override;
    void m_oReport_BeforeBindGrid() override;
    void pvTerminate() override;

    PropertyBagRef m_oResponse;
};

// Shows the price list (`ID`, `PriceList`) on screen; answers the screen,
// which its opener keeps and terminates.
pelta::ObjectRef ShowPriceList(IClientSite* Site, const std::string& ID,
                               const std::string& PriceList);

}  // namespace PeltaNom15
