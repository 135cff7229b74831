// The frame every printed report of the library follows. As a report class
// (IZonReport) it answers the framework's report host: Filter takes the
// parameters of its filter form (or of a preset given to ShowReport), Fetch
// reads the report's operation ("Report"), and the report's own hooks lay
// the layout out and fill it. As a screen (IZonModalForm, opened by name
// with a parameter) it shows the filter's fields with the presets
// ("Готов филтър:"), the rows on the report host's grid ("Покажи") and the
// PDF the host writes ("Печат в PDF"); the products and the contragent of
// a filter are chosen in their lists shown as selectors. A report says in
// its definition what it is and overrides only what is its own.
#pragma once

#include <string>
#include <vector>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/LibObject.h"
#include "library/frame/cPresetControl.h"
#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

struct ReportScreenDefinition {
    const char* Object = "";     // the class name, the source of its errors
    const char* Caption = "";    // the screen's and the report's title
    const char* LayoutKey = "";  // the screen's settings and presets
    const char* FilterClass = "";
    const char* Operation = "";  // the read of the rows ("Report")
    const char* Document = "";   // the key of the screen's document
    const char* PdfFile = "";    // the name offered for the PDF
    int32_t HelpID = 0;
    // The selector fields of the products and the contragent; none when empty.
    const char* ItemsControl = "";
    const char* CgControl = "";
    // The parameter the contragent chosen goes to.
    const char* CgParam = "Contragents";
    // Command 102 opens the product (`Itm_ID`) of the grid's row.
    bool OpenItem = false;
    // The person's presets of the filter ("Готов филтър:").
    bool Presets = true;
    // The rows are read and shown as soon as the screen is.
    bool RunOnShow = false;
};

class cReportScreen : public LibObject,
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
    // `Params`: a preset's parameter bag, used as the filter's answer, or
    // the outer bag of a filter ("Contents": the parameter bag or its
    // bytes, "Text": its description). Empty leaves the filter to ask.
    bool ShowReport(const pelta::Variant& Params) override;
    // The screen: the filter's fields, the rows and the PDF.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;

    IFormExtender* FormExtender() const { return m_oForm.get(); }
    IReportExtender* ReportExtender() const { return m_oReport.get(); }
    IPresetExtender* Presets() const { return m_oPresets.Presets(); }
    RecordsetRef Rows() const { return m_rsReport; }
    // The parameters of the report shown.
    pelta::PropertyBag* Params() const { return m_oParams.get(); }
    // The description of the parameters shown above the report.
    const std::string& Description() const { return m_sDescription; }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

protected:
    explicit cReportScreen(const ReportScreenDefinition& Definition) : m_tDef(Definition) {}
    // The filter form, made when first asked.
    cReportFilter* BaseFilter();

    // The filter form; by default the class named in the definition.
    virtual pelta::ObjectRef pvCreateFilter();
    // What a report adds. The screen's fields (the preset combo and the
    // rows' grid "grdReport" are the frame's).
    virtual std::vector<ControlDecl> pvControls() = 0;
    // The lists of the screen's combos and their defaults.
    virtual void pvFillControls(cReportFilter& Filter) = 0;
    // The fields into the filter's parameters, and back.
    virtual void pvUpload(cReportFilter& Filter) = 0;
    virtual void pvDownload(cReportFilter& Filter) = 0;
    // The description a preset keeps; the filter's own by default.
    virtual std::string pvDescribe();
    // The report's events beyond Filter and the read of the rows.
    virtual void pvFetched(pelta::PropertyBag& Response) { (void)Response; }
    virtual void m_oReport_ReportStart() {}
    virtual void m_oReport_FillControls() = 0;
    virtual void m_oReport_SectionFormat(const std::string& Section) { (void)Section; }
    virtual void m_oReport_BeforeBindGrid() {}
    virtual void pvTerminate() {}
    // A report's own commands of the screen: added after the frame's, and
    // performed when the frame does not know them (True when handled).
    virtual void pvAddCommands() {}
    virtual bool pvExecute(int32_t CommandID) {
        (void)CommandID;
        return false;
    }
    // What the person chose, into the filter's parameters.
    void pvUploadFilter();
    // The names a preset keeps beside the parameters for the screen's own
    // choices, and back.
    virtual void pvWritePresetTexts(pelta::PropertyBag& Params) { (void)Params; }
    virtual void pvReadPresetTexts(pelta::PropertyBag& Params) { (void)Params; }

    pelta::Variant pvParam(const char* Name) const;
    std::string pvText(const char* Name) const;
    std::string pvAppParameter(const char* Name) const;
    bool pvAnyRowHas(const std::string& Field) const;
    // The selector fields' choices: keys joined by U+0001, and the key.
    const std::string& ChosenItems() const { return m_sItems; }
    const std::string& ChosenContragent() const { return m_sContragent; }

    ReportScreenDefinition m_tDef;
    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IReportExtender> m_oReport;
    pelta::Ref<IFormExtender> m_oForm;
    PropertyBagRef m_oParams;
    RecordsetRef m_rsReport;

private:
    void m_oReport_Filter(bool& Cancel);
    void m_oReport_Fetch(int32_t Step, bool& Cancel);
    void m_oReport_BeforeExecute(int32_t CommandID, bool& Handled);
    void m_oForm_FillControls();
    void m_oForm_BeforeExecute(int32_t CommandID, bool& Handled);
    pelta::Bytes pvPresetParams();
    void pvReadPreset(const pelta::Bytes& Params);
    void pvPrintPdf();
    void pvPickItems();
    void pvPickContragent();

    pelta::Ref<cReportFilter> m_oFilter;
    pelta::ObjectRef m_oItemForm;
    pelta::Ref<IFieldExtender> m_oItemsFieldExt;
    pelta::Ref<IFieldExtender> m_oCgFieldExt;
    pelta::ObjectRef m_oItemsSelector;
    pelta::ObjectRef m_oCgSelector;
    cPresetControl m_oPresets;
    std::string m_sItems;       // the products chosen, keys joined by U+0001
    std::string m_sContragent;  // the contragent chosen
    std::string m_sDescription;
};

// A field of a report's filter, in its group, with the text an empty field
// shows.
ControlDecl ReportControl(const char* Name, ControlKind Kind, const char* Caption,
                          const char* Group, const char* Prompt = "");
// A column of a report's on-screen grid.
ColumnDecl ReportColumn(const std::string& Field, const std::string& Caption,
                        const char* Format = "");
// The rows of a combo whose choices are numbered from 1 ("ID", "Name").
RecordsetRef NumberedList(const std::vector<std::string>& Names);
// A date as dd.mm.yyyy; empty for none.
std::string ReportDateText(const pelta::Variant& Value);
// The refusal of a period that starts after it ends; none otherwise.
cReportFilter::Refusal ReportPeriodRefusal(const pelta::Variant& From, const pelta::Variant& To);
// The "Name" of the row of `Rows` whose "ID" is `Key`; empty when none.
std::string ListName(const RecordsetRef& Rows, const std::string& Key);

}  // namespace PeltaNom15
