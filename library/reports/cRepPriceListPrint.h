// The printed price lists ("Печат на ценови листи"): the report class the
// shell asks for. It answers the framework's report events: Filter takes the
// parameters from the filter form, Fetch reads "RepNomPriceListPrint",
// FillControls fills the layout of the view chosen, BeforeBindGrid sets the
// on-screen grid's columns, and command 102 opens the product of a row.
#pragma once

#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/LibObject.h"
#include "library/frame/cPresetControl.h"

namespace PeltaNom15 {

class frmRepPriceListPrint;

class cRepPriceListPrint final : public LibObject,
                                 public IZonReport,
                                 public IZonModalForm,
                                 public IZonTerminate {
public:
    static constexpr int32_t kCmdShowRows = 10101;
    static constexpr int32_t kCmdPrintPdf = 10102;
    // The presets of the filter ("Готов филтър:").
    static constexpr int32_t kCmdSavePreset = 10103;
    static constexpr int32_t kCmdRenamePreset = 10104;
    static constexpr int32_t kCmdDeletePreset = 10105;

    bool InitClientSite(IClientSite* Site) override;
    // `Params`: the parameter bag of a preset, used as the filter's answer;
    // Empty leaves the filter form to ask.
    bool ShowReport(const pelta::Variant& Params) override;

    // The screen of the report (cRepPriceListPrintScreen.cpp): the filter's
    // fields, the rows, and the commands that show them and print the PDF.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;
    IFormExtender* FormExtender() const { return m_oForm.get(); }

    IReportExtender* ReportExtender() const { return m_oReport.get(); }
    IPresetExtender* Presets() const { return m_oPresets.Presets(); }
    // The filter form, made when first asked.
    frmRepPriceListPrint* Filter();
    RecordsetRef Rows() const { return m_rsReport; }
    // The parameters of the report shown.
    pelta::PropertyBag* Params() const { return m_oParams.get(); }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    void m_oReport_Filter(bool& Cancel);
    void m_oReport_Fetch(int32_t Step, bool& Cancel);
    void m_oReport_FillControls();
    void m_oReport_BeforeBindGrid();
    void m_oReport_BeforeExecute(int32_t CommandID, bool& Handled);

    void m_oForm_FillControls();
    void m_oForm_BeforeExecute(int32_t CommandID, bool& Handled);
    void pvUploadFilter();
    // The reverse: the controls from the filter form's parameters.
    void pvDownloadFilter();
    pelta::Bytes pvPresetParams();
    void pvReadPreset(const pelta::Bytes& Params);
    void pvPrintPdf();
    // The products and the contragent of the filter, chosen in their lists.
    void pvPickItems();
    void pvPickContragent();

    pelta::Variant pvParam(const char* Name) const;
    std::string pvText(const char* Name) const;
    std::string pvAppParameter(const char* Name) const;
    bool pvAnyRowHas(const std::string& Field) const;
    void pvCaption(const std::string& Control, const std::string& Bulgarian, bool English);

    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IReportExtender> m_oReport;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<frmRepPriceListPrint> m_oFilter;
    PropertyBagRef m_oParams;
    RecordsetRef m_rsReport;
    pelta::ObjectRef m_oItemForm;
    pelta::Ref<IFieldExtender> m_oItemsFieldExt;
    pelta::Ref<IFieldExtender> m_oCgFieldExt;
    cPresetControl m_oPresets;
    pelta::ObjectRef m_oItemsSelector;
    pelta::ObjectRef m_oCgSelector;
    std::string m_sItems;       // the products chosen, keys joined by U+0001
    std::string m_sContragent;  // the contragent chosen
    int32_t m_lView = 1;
};

}  // namespace PeltaNom15
