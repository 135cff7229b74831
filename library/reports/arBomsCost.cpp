/*
 * Builds and runs the report of cost through bills of materials, with one row group per bill and
 * an optional column per item dimension. Registration makes the shell able to create the class by
 * name. pvControls declares the filter controls, and pvFillControls fills their lists and
 * defaults. pvUpload copies control values into the filter, and pvDownload copies them back.
 * pvFetched keeps the "Dimensions" recordset from the response. m_oReport_FillControls and
 * m_oReport_BeforeBindGrid then use it for the printed layout and the grid, so both show no
 * dimension columns unless a fetch has run first. m_oReport_SectionFormat restyles each detail row
 * so that bill totals print bold.
 */
#include "library/reports/arBomsCost.h"

#include <algorithm>
#include <cmath>

#include "library/contracts/Report.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/frmRepBomsCostFilter.h"
#include "library/reports/mdReportLayout.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "arBomsCost";
constexpr const char* kCaption = "Себестойност през рецепти";
constexpr const char* kQuantity = "#,##0.###";
constexpr const char* kMoney = "#,##0.00";
constexpr const char* kPrice = "#,##0.00###";
constexpr double kWidth = 277;  // A4 across, less the margins

// Runs during static initialisation, and each call of the factory lambda makes a new arBomsCost.
const ClassCreator s_oRegistered =
    RegisterFormClass(kObject, [] { return pelta::ObjectRef(pelta::makeRef<arBomsCost>()); });

// Shown in cboRepType, where pvFillControls selects ID 1 whenever the combo is empty.
constexpr const char* kTypes[] = {"Аналитична", "Синтетична"};

// These widths total 224 of kWidth's 277, which leaves 53 for dimension columns if LayoutColumns
// advances left by each width.
const std::vector<LayoutColumn> kColumns = {
    {"No.", "RowNo", 10},
    {"Код", "ItmCode", 22},
    {"Продукт/материал", "ItmName", 60},
    {"Мярка", "MeasureCode", 12},
    {"Количество", "Quantity", 20, kQuantity},
    {"Доставна цена", "SupplPrice", 20, kPrice},
    {"Себестойност", "CostSum", 22, kMoney},
    {"Цена по листа", "Price", 20, kPrice},
    {"Стойност по листа", "PriceSum", 22, kMoney},
    {"Марж %", "Margin", 16, kMoney},
};

}  // namespace

report::Layout BomsCostLayout(const RecordsetRef& Dimensions) {
    using report::ControlKind;
    using report::SectionKind;
    report::Layout l = LayoutLandscapeTable(kObject, kCaption);
    std::vector<report::Control> captions = {LayoutControl("lblPrices", ControlKind::Label,
                                                           "Последни доставни цени към дата:%1", 0,
                                                           kWidth, "Normal")};
    std::vector<report::Control> fields;
    double left = 0;
    LayoutColumns(kColumns, left, captions, fields, 6);
    // The dimensions share what is left, none narrower than 13 mm.
    if (Dimensions && Dimensions->recordCount() > 0) {
        // With left at 224, 3 dimensions give 53/3 = 17.67 each, inside the 13 to 30 clamp, so all
        // fit. With 5 dimensions, 53/5 = 10.6 is raised to 13, so only 4 fit: 237, 250, 263, 276,
        // and a fifth would reach 289.
        const double room = kWidth - left;
        const auto count = static_cast<double>(Dimensions->recordCount());
        const double width = std::min(30.0, std::max(13.0, room / count));
        // Iterates a clone rather than the shared recordset that m_oReport_BeforeBindGrid also
        // walks.
        auto dims = Dimensions->clone();
        // The 0.01 allowance lets equal shares that exactly fill the row pass despite rounding, as
        // with three widths of 53/3.
        for (dims->moveFirst(); !dims->eof() && left + width <= kWidth + 0.01; dims->moveNext()) {
            // These strings must outlive the LayoutColumns call, because only their c_str pointers
            // go into the column entry.
            const std::string f = C2Str(dims->value("Field")), name = C2Str(dims->value("Name"));
            LayoutColumns({{name.c_str(), f.c_str(), width}}, left, captions, fields, 6);
        }
    }
    // A bill's number, "Рецепта за", its product and its name.
    std::vector<report::Control> group = {
        LayoutField("txtSeqNo", "SeqNo", 0, 8, "Group"),
        LayoutControl("lblBom", ControlKind::Label, "Рецепта за", 8, 24, "Group"),
        LayoutField("txtFgName", "FgName", 32, 120, "Group"),
        LayoutField("txtBomName", "BomName", 152, 125, "Group")};
    // Moves every group control down 1 inside the 7-high group header.
    for (auto& c : group)
        c.Top = 1;
    // The group header and footer both break on Bom_ID, so each bill's rows print under their own
    // heading line.
    l.Sections = {
        LayoutSection(
            "ReportHeader", SectionKind::ReportHeader, 16,
            {LayoutControl("lblHeading", ControlKind::Label, kCaption, 0, kWidth, "Heading"),
             LayoutControl("lblCriteria", ControlKind::Label, {}, 0, kWidth, "Normal", 9)}),
        LayoutSection("PageHeader", SectionKind::PageHeader, 13, captions),
        LayoutSection("GroupHeader1", SectionKind::GroupHeader, 7, group, "Bom_ID"),
        LayoutSection("Detail", SectionKind::Detail, 5, fields),
        LayoutSection("GroupFooter1", SectionKind::GroupFooter, 3, {}, "Bom_ID"),
        LayoutPageFooter(kCaption, kWidth),
    };
    return l;
}

arBomsCost::arBomsCost()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = "{9A3C6E81-4F2B-4D57-8B19-3E7F5A2C6D48}",
                     .FilterClass = "frmRepBomsCostFilter",
                     .Operation = "RepNomBomsCost",
                     .Document = "BomsCost",
                     .PdfFile = "Себестойност през рецепти.pdf",
                     .HelpID = 2101,
                     .ItemsControl = "selItems",
                     .OpenItem = true}) {}

// The static_cast depends on BaseFilter holding the FilterClass given to the constructor,
// frmRepBomsCostFilter.
frmRepBomsCostFilter* arBomsCost::Filter() {
    return static_cast<frmRepBomsCostFilter*>(BaseFilter());
}

// Declares the controls in two groups, the main filter and the item selection, with the preset
// combo first.
std::vector<ControlDecl> arBomsCost::pvControls() {
    const char* main = "Филтър";
    const char* items = "Продукти, услуги и материали";
    return {
        ReportControl(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel, main),
        ReportControl("dtpTD", ControlKind::Date, "Последни доставни цени към дата", main),
        ReportControl("cboPriceList", ControlKind::Combo, "Ценова листа", main),
        ReportControl("cboRepType", ControlKind::Combo, "Тип", main),
        ReportControl("cboPoolItmDim", ControlKind::Combo, "Обединяване по дименсия", main,
                      "(Без обединяване)"),
        ReportControl("selItems", ControlKind::Selector, "Продукт", items,
                      "Изберете продукт/материал"),
        ReportControl("cboDimValue", ControlKind::Combo, "Дименсии", items, "Изберете дименсии"),
        ReportControl("cboItmType", ControlKind::Combo, "Тип на продукта", items, "(Всички)"),
    };
}

// The lists come from the filter, and defaults are set only on empty controls, so values already
// loaded by pvDownload are kept.
void arBomsCost::pvFillControls(cReportFilter& Filter) {
    m_oForm->SetControlList("cboPriceList", Filter.List("PriceListType"), "ID", {"Name"});
    m_oForm->SetControlList("cboRepType", NumberedList({std::begin(kTypes), std::end(kTypes)}),
                            "ID", {"Name"});
    m_oForm->SetControlList("cboPoolItmDim", Filter.List("ItmDimensions"), "ID", {"Name"});
    m_oForm->SetControlList("cboDimValue", Filter.List("ItmDimValues"), "ID", {"Name"});
    m_oForm->SetControlList("cboItmType", Filter.List("ItmTypes"), "ID", {"Name"});
    if (m_oForm->ControlValue("cboRepType").isEmpty())
        m_oForm->SetControlValue("cboRepType", pelta::Variant(1));
    if (C2Str(m_oForm->ControlValue("dtpTD")).empty())
        m_oForm->SetControlValue("dtpTD", pelta::Variant(pelta::Date{std::floor(pelta::now().oa)}));
}

// Combo selections are sent as text, and an empty date is sent as null.
void arBomsCost::pvUpload(cReportFilter& Filter) {
    auto text = [&](const char* control) {
        return pelta::Variant(C2Str(m_oForm->ControlValue(control)));
    };
    const pelta::Variant day = m_oForm->ControlValue("dtpTD");
    // An empty picker gives null, never a converted zero date.
    Filter.SetValue("TD",
                    C2Str(day).empty() ? pelta::Variant::null() : pelta::Variant(C2Date(day)));
    Filter.SetValue("RepType", pelta::Variant(C2Lng(m_oForm->ControlValue("cboRepType"))));
    Filter.SetValue("PriceList", text("cboPriceList"));
    Filter.SetValue("PoolItmDim", text("cboPoolItmDim"));
    Filter.SetValue("ItmDimensions", text("cboDimValue"));
    Filter.SetValue("ItmTypes", text("cboItmType"));
}

void arBomsCost::pvDownload(cReportFilter& Filter) {
    const pelta::Variant day = Filter.Value("TD");
    // A null or empty TD clears the picker instead of setting a date.
    m_oForm->SetControlValue("dtpTD", day.isNull() || day.isEmpty() ? pelta::Variant() : day);
    m_oForm->SetControlValue("cboRepType", pelta::Variant(C2Lng(Filter.Value("RepType"))));
    // Each pair maps a combo to the filter parameter it was uploaded under in pvUpload.
    for (const auto& [control, param] : {std::pair{"cboPriceList", "PriceList"},
                                         {"cboPoolItmDim", "PoolItmDim"},
                                         {"cboDimValue", "ItmDimensions"},
                                         {"cboItmType", "ItmTypes"}})
        m_oForm->SetControlValue(control, pelta::Variant(C2Str(Filter.Value(param))));
}

void arBomsCost::pvFetched(pelta::PropertyBag& Response) {
    // Kept for the later layout and grid builds, and cleared by pvTerminate.
    m_rsDimensions = RecordsetProperty(&Response, "Dimensions");
}

void arBomsCost::m_oReport_FillControls() {
    // The layout is rebuilt on each fill so that it matches the dimensions of the latest fetch.
    m_oReport->SetLayout(BomsCostLayout(m_rsDimensions));
    m_oReport->SetDataSource(m_rsReport);
    m_oReport->Control("lblCriteria")->Text = Description();
    // Replaces the layout's placeholder text with the formatted TD parameter.
    m_oReport->Control("lblPrices")->Text =
        Printf("Последни доставни цени към дата:%1", ReportDateText(pvParam("TD")));
}

// A bill's total prints in bold.
void arBomsCost::m_oReport_SectionFormat(const std::string& Section) {
    // The Detail section's controls keep their styles from one row to the next, so every row must
    // reset them either way.
    if (Section != "Detail") return;
    const bool total = C2Bool(m_oReport->FieldValue("IsTotal"));
    auto* section = m_oReport->Section("Detail");
    if (!section) return;
    for (auto& c : section->Controls) {
        // BoldNumber also counts as numeric, so a control left bold by a total row returns to
        // "Number" on the next ordinary row, not to "Normal".
        const bool number = c.StyleName == "Number" || c.StyleName == "BoldNumber";
        c.StyleName = total ? (number ? "BoldNumber" : "Bold") : (number ? "Number" : "Normal");
    }
}

void arBomsCost::m_oReport_BeforeBindGrid() {
    auto grid = m_oReport->Grid();
    if (!grid) return;
    std::vector<ColumnDecl> columns = {ReportColumn("SeqNo", "No. рецепта"),
                                       ReportColumn("FgName", "Рецепта за"),
                                       ReportColumn("BomName", "Рецепта")};
    // The grid gets the three bill columns first, then the fixed columns, then every dimension,
    // including those the printed layout dropped for lack of room.
    for (const LayoutColumn& c : kColumns)
        columns.push_back(ReportColumn(c.Field, c.Title, c.Format));
    if (m_rsDimensions && m_rsDimensions->recordCount() > 0) {
        auto dims = m_rsDimensions->clone();
        for (dims->moveFirst(); !dims->eof(); dims->moveNext())
            columns.push_back(
                ReportColumn(C2Str(dims->value("Field")), C2Str(dims->value("Name"))));
    }
    grid->DeclareColumns(columns);
}

}  // namespace PeltaNom15
