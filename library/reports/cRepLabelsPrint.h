// The shelf labels ("Печат на етикети"): the report class the shell asks
// for. Filter takes the parameters of its filter, Fetch reads
// "RepNomLabelsPrint" (each label as many times as the copies asked),
// ReportStart lays the sheet out (the layout of the view, its columns from
// the label's width, the used positions of the first sheet), FillControls
// binds the rows and SectionFormat writes each label's price, measure,
// stars, codes, period and barcode.
#pragma once

#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/LibObject.h"
#include "library/frame/cPresetControl.h"

namespace PeltaNom15 {

class frmRepLabelsPrint;

class cRepLabelsPrint final : public LibObject,
                              public IZonReport,
                              public IZonModalForm,
                              public IZonTerminate {
public:
    static constexpr int32_t kCmdShowRows = 10101;
    static constexpr int32_t kCmdPrintPdf = 10102;
    static constexpr int32_t kCmdSavePreset = 10103;
    static constexpr int32_t kCmdRenamePreset = 10104;
    static constexpr int32_t kCmdDeletePreset = 10105;

    bool InitClientSite(IClientSite* Site) override;
    // `Params`: a preset's parameter bag, used as the filter's answer.
    bool ShowReport(const pelta::Variant& Params) override;
    // The screen: the filter's fields, the rows and the PDF.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;

    IFormExtender* FormExtender() const { return m_oForm.get(); }
    IReportExtender* ReportExtender() const { return m_oReport.get(); }
    IPresetExtender* Presets() const { return m_oPresets.Presets(); }
    frmRepLabelsPrint* Filter();
    RecordsetRef Rows() const { return m_rsReport; }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    void m_oReport_Filter(bool& Cancel);
    void m_oReport_Fetch(int32_t Step, bool& Cancel);
    void m_oReport_ReportStart();
    void m_oReport_FillControls();
    void m_oReport_SectionFormat(const std::string& Section);
    void m_oReport_BeforeBindGrid();

    void m_oForm_FillControls();
    void m_oForm_BeforeExecute(int32_t CommandID, bool& Handled);
    void pvUploadFilter();
    void pvDownloadFilter();
    pelta::Bytes pvPresetParams();
    void pvReadPreset(const pelta::Bytes& Params);
    void pvPrintPdf();
    pelta::Variant pvParam(const char* Name) const;

    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IReportExtender> m_oReport;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<frmRepLabelsPrint> m_oFilter;
    PropertyBagRef m_oParams;
    RecordsetRef m_rsReport;
    pelta::Ref<IFieldExtender> m_oItemsFieldExt;
    pelta::Ref<IFieldExtender> m_oCgFieldExt;
    pelta::ObjectRef m_oItemsSelector;
    pelta::ObjectRef m_oCgSelector;
    cPresetControl m_oPresets;
    std::string m_sItems;       // the products chosen, keys joined by U+0001
    std::string m_sContragent;  // the supplier whose codes print
    std::string m_sPeriod;      // the period the labels print
};

}  // namespace PeltaNom15
