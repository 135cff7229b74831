#include "library/reports/cRepLabelsPrint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/items/mdBarcodeImage.h"
#include "library/reports/arLabels.h"
#include "library/reports/frmRepLabelsPrint.h"
#include "library/reports/mdLabels.h"
#include "library/reports/mdReportPickers.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "cRepLabelsPrint";
constexpr const char* kCaption = "Печат на етикети";
// The screen's settings and the person's presets of its filter.
constexpr const char* kLayoutKey = "{3C5A7E19-2B4D-4F60-8A1C-9D2E4B6F8A13}";

const ClassCreator s_oRegistered =
    RegisterFormClass(kObject, [] { return pelta::ObjectRef(pelta::makeRef<cRepLabelsPrint>()); });

ColumnDecl column(const std::string& Field, const std::string& Caption, const char* Format = "") {
    ColumnDecl c;
    c.Key = c.Field = Field;
    c.Caption = Caption;
    c.Format = Format;
    return c;
}

RecordsetRef kinds() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Long);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    int32_t id = 0;
    for (const char* name : {"Малки етикети", "Големи етикети"}) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(++id));
        rs->setValue("Name", pelta::Variant(std::string(name)));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

ControlDecl inGroup(const char* name, ControlKind kind, const char* caption, const char* group,
                    const char* hint = "") {
    ControlDecl c = Control(name, kind, caption, {}, group);
    c.Hint = hint;
    return c;
}

// Each row as many times as the copies asked, in their order.
RecordsetRef repeated(const RecordsetRef& Rows, int32_t Copies) {
    if (!Rows || Copies <= 1) return Rows;
    auto out = pelta::makeRef<pelta::Recordset>();
    for (size_t f = 0; f < Rows->fieldCount(); ++f)
        out->appendField(Rows->fieldDef(f));
    out->open();
    auto rows = Rows->clone();
    if (rows->recordCount() > 0)
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            for (int32_t copy = 0; copy < Copies; ++copy) {
                out->addNew();
                for (size_t f = 0; f < Rows->fieldCount(); ++f)
                    out->setValue(Rows->fieldDef(f).name, rows->value(Rows->fieldDef(f).name));
                out->update();
            }
    out->updateBatch();
    if (out->recordCount() > 0) out->moveFirst();
    return out;
}

// The filter's combos, each with the parameter it travels in.
constexpr std::pair<const char*, const char*> kCombos[] = {
    {"selShelf", "Shelves"},
    {"selPriceList", "PriceList"},
    {"selGrpDimensions", "GrpDimension"},
    {"selItmDimensions", "ItmDimensions"},
    {"selItmType", "ItmTypes"},
};
// Its numbers, each with its parameter.
constexpr std::pair<const char*, const char*> kNumbers[] = {
    {"txtUsed", "Used"},
    {"txtLabelWidth", "LabelWidth"},
    {"txtLabelHeight", "LabelHeight"},
    {"txtCopies", "Copies"},
};

}  // namespace

bool cRepLabelsPrint::InitClientSite(IClientSite* Site) {
    try {
        m_oSite = Site;
        m_oConnection = Site ? Site->Connection() : nullptr;
        m_oReport = CreateReportExtender(this, kCaption, kObject);
        if (!m_oReport) return false;
        auto& e = m_oReport->Events();
        e.Filter = [this](bool& Cancel) { m_oReport_Filter(Cancel); };
        e.Fetch = [this](int32_t Step, bool& Cancel) { m_oReport_Fetch(Step, Cancel); };
        e.ReportStart = [this] { m_oReport_ReportStart(); };
        e.FillControls = [this] { m_oReport_FillControls(); };
        e.SectionFormat = [this](const std::string& Section) { m_oReport_SectionFormat(Section); };
        e.BeforeBindGrid = [this] { m_oReport_BeforeBindGrid(); };
        return true;
    } catch (...) {
        PrintError("InitClientSite", kObject);
    }
    return false;
}

bool cRepLabelsPrint::ShowReport(const pelta::Variant& Params) {
    try {
        if (Params.type() == pelta::VarType::Object)
            if (PropertyBagRef bag{pelta::query<pelta::PropertyBag>(Params.object())})
                Filter()->ReadParams(*bag);
        return true;
    } catch (...) {
        PrintError("ShowReport", kObject);
    }
    return false;
}

frmRepLabelsPrint* cRepLabelsPrint::Filter() {
    if (!m_oFilter) {
        m_oFilter = pelta::queryRef<frmRepLabelsPrint>(CreateRegisteredClass("frmRepLabelsPrint"));
        if (m_oFilter) m_oFilter->Init(m_oConnection.get());
    }
    return m_oFilter.get();
}

pelta::Variant cRepLabelsPrint::pvParam(const char* Name) const {
    if (!m_oParams || !m_oParams->hasProperty(Name)) return {};
    return m_oParams->readProperty(Name);
}

void cRepLabelsPrint::m_oReport_Filter(bool& Cancel) {
    try {
        auto* filter = Filter();
        if (!filter) {
            Cancel = true;
            return;
        }
        m_oParams = pelta::makeRef<pelta::PropertyBag>();
        filter->WriteParams(*m_oParams);
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Filter", kObject);
    }
}

void cRepLabelsPrint::m_oReport_Fetch(int32_t Step, bool& Cancel) {
    try {
        if (Step != 1) return;
        auto response = CallBll(nullptr, m_oConnection.get(), "RepNomLabelsPrint", m_oParams.get());
        RecordsetRef rows = response ? RecordsetProperty(response.get(), "Report") : nullptr;
        if (!rows) {
            Cancel = true;
            return;
        }
        m_rsReport = repeated(rows, C2Lng(pvParam("Copies")));
        m_sPeriod = LabelPeriod(pelta::now());
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Fetch", kObject);
    }
}

// The sheet: the view's layout at the label's size, as many columns as the
// page takes, the used positions of the first sheet left empty.
void cRepLabelsPrint::m_oReport_ReportStart() {
    try {
        const double width = std::max(0.0, C2Dbl(pvParam("LabelWidth")));
        const double height = std::max(0.0, C2Dbl(pvParam("LabelHeight")));
        LabelsSheet labels = LabelsLayout(C2Lng(pvParam("RepView")), width, height);
        labels.Sheet.Columns = LabelColumns(labels.Sheet.ColumnWidth, labels.Layout.Margin);
        labels.Sheet.Skip = std::max<int32_t>(0, C2Lng(pvParam("Used")));
        if (auto* sheet = pelta::query<IReportSheetExtender>(m_oReport.get()))
            sheet->SetSheet(labels.Sheet);
        m_oReport->SetLayout(labels.Layout);
    } catch (...) {
        PrintError("m_oReport_ReportStart", kObject);
    }
}

void cRepLabelsPrint::m_oReport_FillControls() {
    try {
        m_oReport->SetDataSource(m_rsReport);
        if (auto* c = m_oReport->Control("fldSupplCode"))
            c->Visible = !C2Str(pvParam("Contragents")).empty();
    } catch (...) {
        PrintError("m_oReport_FillControls", kObject);
    }
}

void cRepLabelsPrint::m_oReport_SectionFormat(const std::string& Section) {
    try {
        if (Section != "Detail") return;
        auto set = [&](const char* name, const std::string& text) {
            if (auto* c = m_oReport->Control(name)) c->Text = text;
        };
        const pelta::Variant price = m_oReport->FieldValue("Price");
        set("fldPrice",
            price.isNull() || price.isEmpty() ? std::string() : LabelPrice(C2Dbl(price)));
        set("fldMeasure", LabelMeasure(C2Str(m_oReport->FieldValue("Measure"))));
        set("fldStars", LabelStars(C2Lng(m_oReport->FieldValue("Priority"))));
        const std::string code = C2Str(m_oReport->FieldValue("ItemCode"));
        set("fldCode", C2Str(pvParam("Contragents")).empty() ? code : LabelCutCode(code));
        set("fldPeriod", m_sPeriod);
        // The bars in the symbology of the barcode's type; none without a barcode.
        if (auto* c = m_oReport->Control("imgBarCode")) {
            const std::string barcode = C2Str(m_oReport->FieldValue("BarCode"));
            BarcodeImageOptions options;
            options.Type = C2Lng(m_oReport->FieldValue("BarCodeType"));
            BarcodeImage image =
                barcode.empty() ? BarcodeImage() : DrawBarcodeImage(barcode, options);
            c->Visible = image.Drawn();
            c->Format = image.Symbology;
        }
    } catch (...) {
        PrintError("m_oReport_SectionFormat", kObject);
    }
}

void cRepLabelsPrint::m_oReport_BeforeBindGrid() {
    try {
        auto grid = m_oReport->Grid();
        if (!grid) return;
        std::vector<ColumnDecl> columns = {
            column("ItemCode", "Код"),           column("ItemName", "Продукт"),
            column("Price", "Цена", "#,##0.00"), column("Measure", "Мярка"),
            column("BarCode", "Баркод"),         column("ShelfName", "Стелаж")};
        if (!C2Str(pvParam("Contragents")).empty())
            columns.push_back(column("SupplCode", "Код на доставчика"));
        grid->DeclareColumns(columns);
    } catch (...) {
        PrintError("m_oReport_BeforeBindGrid", kObject);
    }
}

// ---- the screen -------------------------------------------------------------------------

bool cRepLabelsPrint::Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) {
    (void)Owner, (void)Param;
    try {
        if (!Site) return false;
        if (!m_oForm) {
            if (!InitClientSite(Site)) return false;
            m_oForm = CreateFormExtender(this, kCaption, kObject, 6200);
            if (!m_oForm) return false;
            m_oForm->SetClientSite(Site);
            m_oForm->SetLayoutKey(kLayoutKey);
            const char* main = "Основни";
            const char* view = "Визуализация";
            const char* labels = "Етикети";
            const char* items = "Продукти, услуги и материали";
            ControlDecl supplier =
                inGroup("selCgSuppl", ControlKind::Selector, "Кодове доставчик:", main);
            supplier.Prompt = "Без доставчик";
            ControlDecl products = inGroup("selItems", ControlKind::Selector, "Продукт", items);
            products.Prompt = "Всички продукти";
            m_oForm->DeclareControls({
                inGroup(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel, main),
                inGroup("selShelf", ControlKind::Combo, "Стелаж", main),
                inGroup("selPriceList", ControlKind::Combo, "Ценова листа:", main),
                supplier,
                inGroup("optType", ControlKind::Combo, "Етикети:", view),
                inGroup("selGrpDimensions", ControlKind::Combo, "Дименсия", view),
                inGroup("txtUsed", ControlKind::Number, "Използвани:", labels,
                        "(на първа страница)"),
                inGroup("txtLabelWidth", ControlKind::Number, "Ширина (мм):", labels),
                inGroup("txtLabelHeight", ControlKind::Number, "Височина (мм):", labels),
                inGroup("txtCopies", ControlKind::Number, "Копия:", labels),
                products,
                inGroup("selItmDimensions", ControlKind::Combo, "Дименсии", items),
                inGroup("selItmType", ControlKind::Combo, "Тип", items),
                Control("grdReport", ControlKind::Grid, "Редове"),
            });
            m_oForm->RemoveCommands({kCmdNew, kCmdSave, kCmdSaveAs, kCmdPrint, kCmdExport,
                                     kCmdCopyRecord, kCmdCopy, kCmdDelete, kCmdDeleteInactive,
                                     kCmdFilter, kCmdProperties, kCmdOpen});
            m_oForm->AddCommand(kCmdShowRows, "Покажи", "tools");
            m_oForm->AddCommand(kCmdPrintPdf, "Печат в PDF", "tools");
            m_oForm->AddCommand(kCmdSavePreset, "Запис като готов", "tools");
            m_oForm->AddCommand(kCmdRenamePreset, "Преименуване на готов", "tools");
            m_oForm->AddCommand(kCmdDeletePreset, "Изтриване на готов", "tools");
            m_oItemsFieldExt = CreateFieldExtender(m_oForm.get(), "selItems");
            m_oCgFieldExt = CreateFieldExtender(m_oForm.get(), "selCgSuppl");
            if (!m_oItemsFieldExt || !m_oCgFieldExt) return false;
            m_oItemsFieldExt->Events().Click = [this] {
                try {
                    std::string names;
                    if (PickReportItems(m_oSite.get(), m_oForm.get(), this, m_oItemsSelector,
                                        m_sItems, names))
                        m_oForm->SetControlValue("selItems", pelta::Variant(names));
                } catch (...) {
                    ShowError("m_oItemsFieldExt_Click", kObject, kCaption);
                }
            };
            m_oCgFieldExt->Events().Click = [this] {
                try {
                    std::string name;
                    if (PickReportContragent(m_oSite.get(), m_oForm.get(), this, m_oCgSelector,
                                             m_sContragent, name))
                        m_oForm->SetControlValue("selCgSuppl", pelta::Variant(name));
                } catch (...) {
                    ShowError("m_oCgFieldExt_Click", kObject, kCaption);
                }
            };
            cPresetControl::Handlers presets;
            presets.Write = [this] { return pvPresetParams(); };
            presets.Read = [this](const pelta::Bytes& Params) { pvReadPreset(Params); };
            presets.Describe = [this] {
                return C2Lng(m_oForm->ControlValue("optType")) == 2 ? std::string("Големи етикети")
                                                                    : std::string("Малки етикети");
            };
            if (!m_oPresets.Init(this, m_oForm.get(), kLayoutKey, kObject, kCaption,
                                 std::move(presets)))
                return false;
            auto& e = m_oForm->Events();
            e.Fetch = [this](int32_t Step, bool& Cancel) {
                if (Step == 1 && !Filter()) Cancel = true;
            };
            e.FillControls = [this] { m_oForm_FillControls(); };
            e.IsModified = [](bool& Modified) { Modified = false; };
            e.BeforeExecute = [this](int32_t Id, bool& Handled) {
                m_oForm_BeforeExecute(Id, Handled);
            };
            m_oReport->Grid();
        }
        return m_oForm->ShowDocument("LabelsPrint");
    } catch (...) {
        ShowError("Init", kObject, kCaption);
        return false;
    }
}

void cRepLabelsPrint::m_oForm_FillControls() {
    try {
        auto* filter = Filter();
        if (!filter) return;
        m_oForm->SetControlList("optType", kinds(), "ID", {"Name"});
        m_oForm->SetControlList("selShelf", filter->List("Shelves"), "ID", {"Name"});
        m_oForm->SetControlList("selPriceList", filter->List("PriceList"), "ID", {"Name"});
        m_oForm->SetControlList("selGrpDimensions", filter->List("ItmDimensions"), "ID", {"Name"});
        m_oForm->SetControlList("selItmDimensions", filter->List("ItmDimValues"), "ID",
                                {"FullName"});
        m_oForm->SetControlList("selItmType", filter->List("ItmTypes"), "ID", {"Name"});
        if (m_oForm->ControlValue("optType").isEmpty())
            m_oForm->SetControlValue("optType", pelta::Variant(1));
        if (C2Str(m_oForm->ControlValue("txtCopies")).empty())
            m_oForm->SetControlValue("txtCopies", pelta::Variant(1));
    } catch (...) {
        ShowError("m_oForm_FillControls", kObject, kCaption);
    }
}

void cRepLabelsPrint::pvUploadFilter() {
    auto* filter = Filter();
    if (!filter) return;
    filter->SetValue("RepView",
                     pelta::Variant(C2Lng(m_oForm->ControlValue("optType")) == 2 ? 2 : 1));
    for (const auto& [control, param] : kCombos)
        filter->SetValue(param, pelta::Variant(C2Str(m_oForm->ControlValue(control))));
    for (const auto& [control, param] : kNumbers)
        filter->SetValue(param, pelta::Variant(C2Dbl(m_oForm->ControlValue(control))));
    if (C2Str(m_oForm->ControlValue("selItems")).empty()) m_sItems.clear();
    if (C2Str(m_oForm->ControlValue("selCgSuppl")).empty()) m_sContragent.clear();
    filter->SetValue("Items", pelta::Variant(m_sItems));
    filter->SetValue("Contragents", pelta::Variant(m_sContragent));
}

void cRepLabelsPrint::pvDownloadFilter() {
    auto* filter = Filter();
    if (!filter) return;
    m_oForm->SetControlValue("optType",
                             pelta::Variant(C2Lng(filter->Value("RepView")) == 2 ? 2 : 1));
    for (const auto& [control, param] : kCombos)
        m_oForm->SetControlValue(control, pelta::Variant(C2Str(filter->Value(param))));
    for (const auto& [control, param] : kNumbers) {
        const double v = C2Dbl(filter->Value(param));
        m_oForm->SetControlValue(control, v != 0 ? pelta::Variant(v) : pelta::Variant());
    }
    m_sItems = C2Str(filter->Value("Items"));
    m_sContragent = C2Str(filter->Value("Contragents"));
}

// A preset keeps the filter's parameters and the names its choices show.
pelta::Bytes cRepLabelsPrint::pvPresetParams() {
    pvUploadFilter();
    pelta::PropertyBag params;
    Filter()->WriteParams(params);
    params.writeProperty("ItemsText", pelta::Variant(C2Str(m_oForm->ControlValue("selItems"))));
    params.writeProperty("ContragentsText",
                         pelta::Variant(C2Str(m_oForm->ControlValue("selCgSuppl"))));
    return params.contents();
}

void cRepLabelsPrint::pvReadPreset(const pelta::Bytes& Params) {
    auto bag = pelta::PropertyBag::fromContents(Params);
    Filter()->ReadParams(*bag);
    pvDownloadFilter();
    m_oForm->SetControlValue("selItems", pelta::Variant(C2Str(bag->readProperty("ItemsText"))));
    m_oForm->SetControlValue("selCgSuppl",
                             pelta::Variant(C2Str(bag->readProperty("ContragentsText"))));
}

void cRepLabelsPrint::pvPrintPdf() {
    pvUploadFilter();
    if (!m_oReport->Run()) return;
    std::string file = "Етикети.pdf";
    if (!m_oForm->SaveFileDialog(kCaption, "PDF документ|*.pdf", {}, file)) return;
    m_oReport->ExportPdf(file);
}

void cRepLabelsPrint::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        switch (CommandID) {
            case kCmdShowRows:
            case kCmdRefresh:
                Handled = true;
                pvUploadFilter();
                m_oReport->Run();
                break;
            case kCmdPrintPdf:
                Handled = true;
                pvPrintPdf();
                break;
            case kCmdSavePreset:
                Handled = true;
                m_oPresets.Save();
                break;
            case kCmdRenamePreset:
                Handled = true;
                m_oPresets.Rename();
                break;
            case kCmdDeletePreset:
                Handled = true;
                m_oPresets.Delete();
                break;
            default:
                break;
        }
    } catch (...) {
        ShowError("m_oForm_BeforeExecute", kObject, kCaption);
    }
}

void cRepLabelsPrint::Terminate() {
    try {
        TerminateRefs(m_oItemsSelector, m_oCgSelector);
        m_oItemsFieldExt.reset();
        m_oCgFieldExt.reset();
        m_oPresets.Terminate();
        if (m_oFilter) m_oFilter->Terminate();
        m_oFilter.reset();
        m_oReport.reset();
        m_oForm.reset();
        m_rsReport.reset();
        m_oParams.reset();
        m_oConnection.reset();
        m_oSite.reset();
    } catch (...) {
        PrintError("Terminate", kObject);
    }
}

}  // namespace PeltaNom15
