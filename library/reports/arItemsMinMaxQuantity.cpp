/*
 * Builds and runs the report of minimum and maximum quantities reached per store, grouped by the
 * value of the default item dimension. Registration makes the class creatable by name. pvControls
 * declares the filter controls, and pvFillControls fills their lists and defaults. pvUpload turns
 * the one "reached" combo into two boolean parameters, ItmMinQuo and ItmMaxQuo, and pvDownload
 * folds them back into the combo. m_oReport_FillControls sets the fixed layout, the data and the
 * criteria text, and labels the group with the "DefItmDimensionName" application parameter.
 * m_oReport_BeforeBindGrid gives the grid that group column followed by the printed columns.
 */
#include "library/reports/arItemsMinMaxQuantity.h"

#include "library/contracts/Report.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/frmItemsMinMaxQuantityFilter.h"
#include "library/reports/mdReportLayout.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "arItemsMinMaxQuantity";
constexpr const char* kCaption = "Достигнати мин/макс количества по складове";
constexpr const char* kQuantity = "#,##0.###";

// Runs during static initialisation, and each call of the lambda creates a new report object.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObject, [] { return pelta::ObjectRef(pelta::makeRef<arItemsMinMaxQuantity>()); });

// Which limits: 1 the minimum, 2 the maximum, 3 both.
constexpr const char* kReached[] = {"Минимални", "Максимални", "Минимални и максимални"};

// The widths total exactly 277, the landscape width used by the heading, criteria and footer.
const std::vector<LayoutColumn> kColumns = {
    {"Код", "ItmCode", 20},
    {"Продукт/материал", "ItmName", 62},
    {"Мярка", "MeasureCode", 12},
    {"Склад", "StoreName", 36},
    {"Мин. к-во", "MinQuantity", 17, kQuantity},
    {"Макс. к-во", "MaxQuantity", 17, kQuantity},
    {"Наличност", "Quantity", 17, kQuantity},
    {"Запазено", "QuantityReserved", 17, kQuantity},
    {"Продадено", "SellQuo", 17, kQuantity},
    {"Достигнато", "Reached", 22},
    {"За поръчка", "OrderQuo", 20, kQuantity},
    {"Над максимума", "ExcessQuo", 20, kQuantity},
};

}  // namespace

report::Layout ItemsMinMaxQuantityLayout() {
    using report::ControlKind;
    using report::SectionKind;
    report::Layout l = LayoutLandscapeTable(kObject, kCaption);
    std::vector<report::Control> captions, fields;
    double left = 0;
    LayoutColumns(kColumns, left, captions, fields);
    // Starts at 60, right after the 60-wide lblGroup, and 60 + 217 fills the full 277.
    report::Control groupValue = LayoutField("txtDimValueName", "DimValueName", 60, 217, "Group");
    groupValue.Top = 1;
    // The group header and footer break on DimValueName, so rows are expected to arrive sorted by
    // that value.
    l.Sections = {
        LayoutSection("ReportHeader", SectionKind::ReportHeader, 16,
                      {LayoutControl("lblHeading", ControlKind::Label, kCaption, 0, 277, "Heading"),
                       LayoutControl("lblCriteria", ControlKind::Label, {}, 0, 277, "Normal", 9)}),
        LayoutSection("PageHeader", SectionKind::PageHeader, 8, captions),
        LayoutSection(
            "GroupHeader1", SectionKind::GroupHeader, 7,
            {LayoutControl("lblGroup", ControlKind::Label, {}, 0, 60, "Group", 1), groupValue},
            "DimValueName"),
        LayoutSection("Detail", SectionKind::Detail, 5, fields),
        LayoutSection("GroupFooter1", SectionKind::GroupFooter, 2, {}, "DimValueName"),
        LayoutPageFooter(kCaption, 277),
    };
    return l;
}

arItemsMinMaxQuantity::arItemsMinMaxQuantity()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = "{5B7E2C94-1D3F-4A68-9E20-6C8D4F1A2B37}",
                     .FilterClass = "frmItemsMinMaxQuantityFilter",
                     .Operation = "RepNomItemsMinMaxQuantity",
                     .Document = "ItemsMinMaxQuantity",
                     .PdfFile = "Мин-макс количества.pdf",
                     .HelpID = 2100,
                     .ItemsControl = "selItems",
                     .OpenItem = true}) {}

frmItemsMinMaxQuantityFilter* arItemsMinMaxQuantity::Filter() {
    return static_cast<frmItemsMinMaxQuantityFilter*>(BaseFilter());
}

std::vector<ControlDecl> arItemsMinMaxQuantity::pvControls() {
    const char* main = "Филтър";
    const char* items = "Продукти, услуги и материали";
    return {
        ReportControl(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel, main),
        ReportControl("cboStore", ControlKind::Combo, "Склад", main, "(Всички)"),
        ReportControl("dtpFD", ControlKind::Date, "От дата", main),
        ReportControl("dtpTD", ControlKind::Date, "До дата", main),
        ReportControl("cboReached", ControlKind::Combo, "Достигнати количества", main),
        ReportControl("selItems", ControlKind::Selector, "Продукт", items,
                      "Изберете продукт/материал"),
        ReportControl("cboDimValue", ControlKind::Combo, "Дименсии", items, "Изберете дименсии"),
        ReportControl("cboItmType", ControlKind::Combo, "Тип", items, "(Всички)"),
    };
}

// The lists are filled from the filter, and a default is applied only to an empty cboReached,
// which keeps a value set by pvDownload.
void arItemsMinMaxQuantity::pvFillControls(cReportFilter& Filter) {
    m_oForm->SetControlList("cboStore", Filter.List("CgStore"), "ID", {"Name"});
    m_oForm->SetControlList("cboReached", NumberedList({std::begin(kReached), std::end(kReached)}),
                            "ID", {"Name"});
    m_oForm->SetControlList("cboDimValue", Filter.List("ItmDimValues"), "ID", {"Name"});
    m_oForm->SetControlList("cboItmType", Filter.List("ItemType"), "ID", {"Name"});
    if (m_oForm->ControlValue("cboReached").isEmpty())
        m_oForm->SetControlValue("cboReached", pelta::Variant(1));
}

void arItemsMinMaxQuantity::pvUpload(cReportFilter& Filter) {
    auto text = [&](const char* control) {
        return pelta::Variant(C2Str(m_oForm->ControlValue(control)));
    };
    // An empty picker becomes null rather than a converted zero date.
    auto date = [&](const char* control) {
        const pelta::Variant v = m_oForm->ControlValue(control);
        return C2Str(v).empty() ? pelta::Variant::null() : pelta::Variant(C2Date(v));
    };
    // A missing selection converts to 0 and then behaves like 1, sending the minimum only.
    const int32_t reached = C2Lng(m_oForm->ControlValue("cboReached"));
    Filter.SetValue("Store", text("cboStore"));
    Filter.SetValue("FD", date("dtpFD"));
    Filter.SetValue("TD", date("dtpTD"));
    // 1 sends minimum true and maximum false, 2 sends false and true, and 3 sends true for both.
    Filter.SetValue("ItmMinQuo", pelta::Variant(reached != 2));
    Filter.SetValue("ItmMaxQuo", pelta::Variant(reached >= 2));
    Filter.SetValue("ItmDimensions", text("cboDimValue"));
    Filter.SetValue("ItmTypes", text("cboItmType"));
}

void arItemsMinMaxQuantity::pvDownload(cReportFilter& Filter) {
    // Turns a null or empty stored date into an empty Variant, which clears the picker.
    auto date = [&](const char* param) {
        const pelta::Variant v = Filter.Value(param);
        return v.isNull() || v.isEmpty() ? pelta::Variant() : v;
    };
    const bool min = C2Bool(Filter.Value("ItmMinQuo")), max = C2Bool(Filter.Value("ItmMaxQuo"));
    m_oForm->SetControlValue("cboStore", pelta::Variant(C2Str(Filter.Value("Store"))));
    m_oForm->SetControlValue("dtpFD", date("FD"));
    m_oForm->SetControlValue("dtpTD", date("TD"));
    // Inverts pvUpload: both flags give 3, the maximum alone gives 2, and anything else, even
    // neither flag, gives 1.
    m_oForm->SetControlValue("cboReached", pelta::Variant(min && max ? 3 : max ? 2 : 1));
    m_oForm->SetControlValue("cboDimValue", pelta::Variant(C2Str(Filter.Value("ItmDimensions"))));
    m_oForm->SetControlValue("cboItmType", pelta::Variant(C2Str(Filter.Value("ItmTypes"))));
}

void arItemsMinMaxQuantity::m_oReport_FillControls() {
    m_oReport->SetLayout(ItemsMinMaxQuantityLayout());
    m_oReport->SetDataSource(m_rsReport);
    m_oReport->Control("lblCriteria")->Text = Description();
    // An empty application parameter falls back to "Група", and a colon is appended, so the label
    // reads "Група:".
    const std::string group = pvAppParameter("DefItmDimensionName");
    m_oReport->Control("lblGroup")->Text = (group.empty() ? std::string("Група") : group) + ":";
}

void arItemsMinMaxQuantity::m_oReport_BeforeBindGrid() {
    auto grid = m_oReport->Grid();
    if (!grid) return;
    // The grid's group column uses the same title as the printed group label, but without the
    // colon.
    const std::string group = pvAppParameter("DefItmDimensionName");
    std::vector<ColumnDecl> columns = {
        ReportColumn("DimValueName", group.empty() ? std::string("Група") : group)};
    for (const LayoutColumn& c : kColumns)
        columns.push_back(ReportColumn(c.Field, c.Title, c.Format));
    grid->DeclareColumns(columns);
}

}  // namespace PeltaNom15
