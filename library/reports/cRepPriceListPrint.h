// The printed price lists ("Печат на ценови листи"): the report class the
// shell asks for. Fetch reads "RepNomPriceListPrint", FillControls fills
// the layout of the view chosen, BeforeBindGrid sets the on-screen grid's
// columns, and command 102 opens the product of a row. Its screen's fields
// are in cRepPriceListPrintScreen.cpp.
#pragma once

#include <string>
#include <vector>

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmRepPriceListPrint;

class cRepPriceListPrint final : public cReportScreen {
public:
    // The group order dialog over the rows ("Подредба на групите...").
    static constexpr int32_t kCmdSortOrder = 10106;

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
    void pvFetched(pelta::PropertyBag& Response) override;
    void pvAddCommands() override;
    bool pvExecute(int32_t CommandID) override;
    void pvSortOrder();

    // The order chosen in the group order dialog, given to the rows of every
    // run; none until it is chosen.
    std::vector<std::string> m_oGroupOrder;
    int32_t m_lRowOrder = 0;
};

}  // namespace PeltaNom15
