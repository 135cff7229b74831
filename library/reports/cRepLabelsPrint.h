// The shelf labels ("Печат на етикети"): the report class the shell asks
// for. Fetch reads "RepNomLabelsPrint" (each label as many times as the
// copies asked), ReportStart lays the sheet out (the layout of the view,
// its columns from the label's width, the used positions of the first
// sheet), FillControls binds the rows and SectionFormat writes each
// label's price, measure, stars, codes, period and barcode.
#pragma once

#include <string>

#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

class frmRepLabelsPrint;

class cRepLabelsPrint final : public cReportScreen {
public:
    cRepLabelsPrint();
    frmRepLabelsPrint* Filter();

private:
    std::vector<ControlDecl> pvControls() override;
    void pvFillControls(cReportFilter& Filter) override;
    void pvUpload(cReportFilter& Filter) override;
    void pvDownload(cReportFilter& Filter) override;
    std::string pvDescribe() override;
    void pvFetched(pelta::PropertyBag& Response) override;
    void m_oReport_ReportStart() override;
    void m_oReport_FillControls() override;
    void m_oReport_SectionFormat(const std::string& Section) override;
    void m_oReport_BeforeBindGrid() override;

    std::string m_sPeriod;  // the period the labels print
};

}  // namespace PeltaNom15
