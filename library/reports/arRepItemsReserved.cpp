/*
 * Runs the reserved quantities report screen on top of cReportScreen. pvControls declares the
 * filter form, and pvFillControls fills its lists from the filter. pvUpload and pvDownload move
 * values between the form and the filter parameters. The department ids live in m_sDeps, set
 * through the department selector that the selCgDeps click opens. The printed layout and the
 * grid's columns both come from kColumns. Init adds the department click handler and the grid's
 * quick filter only the first time it runs.
 */
#include "library/reports/arRepItemsReserved.h"

#include "library/contracts/Constants.h"
#include "library/contracts/Public.h"
#include "library/contracts/Report.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/frmRepItemsReservedFilter.h"
#include "library/reports/mdReportLayout.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "arRepItemsReserved";
constexpr const char* kCaption = "Справка върху запазените количества";
constexpr const char* kQuantity = "#,##0.###";
constexpr double kWidth = 277;  // A4 across, less the margins

const ClassCreator s_oRegistered = RegisterFormClass(
    kObject, [] { return pelta::ObjectRef(pelta::makeRef<arRepItemsReserved>()); });

// Each entry gives the caption, field, width and an optional format. The widths sum to exactly
// kWidth (277). The printed columns and the grid's columns are both built from this table.
const std::vector<LayoutColumn> kColumns = {
    {"Партида", "Lot", 16},
    {"Склад", "CgStoreName", 30},
    {"Контрагент", "CgName", 40},
    {"Документ", "DocCode", 18},
    {"Дата", "ResDate", 20},
    {"Запазено", "Quantity", 18, kQuantity},
    {"Неиздължено по док.", "AvaQuantity", 22, kQuantity},
    {"Издължено", "Delivered", 18, kQuantity},
    {"Остава запазено", "Remaining", 20, kQuantity},
    {"Наличност", "StoreQuantity", 18, kQuantity},
    {"Свободно", "StoreAvailable", 18, kQuantity},
    {"Мярка", "MeasureCode", 12},
    {"Забележка", "Note", 27},
};

}  // namespace

report::Layout RepItemsReservedLayout() {
    using report::ControlKind;
    using report::SectionKind;
    report::Layout l = LayoutLandscapeTable(kObject, kCaption);
    std::vector<report::Control> captions, fields;
    double left = 0;
    LayoutColumns(kColumns, left, captions, fields);
    // The product's code and name head each group, from 18 mm to the full width.
    std::vector<report::Control> group = {
        LayoutControl("lblItem", ControlKind::Label, "Продукт:", 0, 18, "Group"),
        LayoutField("txtItmCode", "ItmCode", 18, 30, "Group"),
        LayoutField("txtItmName", "ItmName", 48, kWidth - 48, "Group")};
    for (auto& c : group)
        c.Top = 1;
    // In the report header the heading sits at the top, the period at 9 mm and the criteria at 14
    // mm, inside 21 mm. The group header and group footer share Itm_ID, so rows are grouped by
    // product.
    l.Sections = {
        LayoutSection(
            "ReportHeader", SectionKind::ReportHeader, 21,
            {LayoutControl("lblHeading", ControlKind::Label, kCaption, 0, kWidth, "Heading"),
             LayoutControl("lblPeriod", ControlKind::Label, "Период: %1 - %2", 0, kWidth, "Group",
                           9),
             LayoutControl("lblCriteria", ControlKind::Label, {}, 0, kWidth, "Normal", 14)}),
        LayoutSection("PageHeader", SectionKind::PageHeader, 8, captions),
        LayoutSection("GroupHeader1", SectionKind::GroupHeader, 7, group, "Itm_ID"),
        LayoutSection("Detail", SectionKind::Detail, 5, fields),
        LayoutSection("GroupFooter1", SectionKind::GroupFooter, 2, {}, "Itm_ID"),
        LayoutPageFooter(kCaption, kWidth),
    };
    return l;
}

// ItemsControl and CgControl name selectors that pvControls declares, and CgParam names the filter
// parameter for the chosen contragents.
arRepItemsReserved::arRepItemsReserved()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = "{3E8B1D27-6C4A-4F95-A2D3-7B1E9C5F4A60}",
                     .FilterClass = "frmRepItemsReservedFilter",
                     .Operation = "RepNomItemsReserved",
                     .Document = "RepItemsReserved",
                     .PdfFile = "Запазени количества.pdf",
                     .HelpID = 2102,
                     .ItemsControl = "selItems",
                     .CgControl = "selCg",
                     .CgParam = "CgList",
                     .OpenItem = true}) {}

// The cast holds only while BaseFilter answers the frmRepItemsReservedFilter named as FilterClass.
frmRepItemsReservedFilter* arRepItemsReserved::Filter() {
    return static_cast<frmRepItemsReservedFilter*>(BaseFilter());
}

// The frame's screen, and the quick filter over the rows of its grid.
bool arRepItemsReserved::Init(IClientSite* Site, pelta::Object* Owner,
                              const pelta::Variant& Param) {
    // made records whether the form already existed before the base Init. If it did, the extenders
    // exist as well and are not created a second time.
    const bool made = static_cast<bool>(m_oForm);
    if (!cReportScreen::Init(Site, Owner, Param)) return false;
    if (made) return true;
    try {
        m_oDepFieldExt = CreateFieldExtender(m_oForm.get(), "selCgDeps");
        if (m_oDepFieldExt)
            m_oDepFieldExt->Events().Click = [this] {
                // Errors in the click are caught and shown, so they do not leave the handler.
                try {
                    pvPickDepartment();
                } catch (...) {
                    ShowError("m_oDepFieldExt_Click", kObject, kCaption);
                }
            };
        auto grid = m_oReport->Grid();
        // The quick filter works on the grid's rows. Its hint tells the user about the "/" prefix
        // that the clause handler below checks.
        m_oQuickFilterExt = CreateQuickFilterExtender(this, grid.get(), "(префикс '/' за код)");
        if (m_oQuickFilterExt) {
            m_oQuickFilterExt->AddField(kFindItem, "Продукт", {"ItmName", "ItmCode"});
            m_oQuickFilterExt->AddField(kFindCg, "Контрагент", {"CgName"});
            m_oQuickFilterExt->AddField(kFindStore, "Склад", {"CgStoreName"});
            m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID,
                                                              const std::string& Text,
                                                              std::string& Clause, bool& Handled) {
                m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
            };
        }
        return true;
    } catch (...) {
        ShowError("Init", kObject, kCaption);
        return false;
    }
}

// "/" finds the product by its code from the start.
void arRepItemsReserved::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                        std::string& Clause, bool& Handled) {
    try {
        // Only the product filter is handled, and only when "/" is followed by at least one
        // character. For example, "/AB12" gives a FilterLike clause on ItmCode with "AB12". Every
        // other text leaves Handled as it was.
        if (FilterID != kFindItem || Text.size() < 2 || Text[0] != '/') return;
        Clause = FilterLike("ItmCode", Text.substr(1), false);
        Handled = true;
    } catch (...) {
        PrintError("m_oQuickFilterExt_FilterClause", kObject);
    }
}

std::vector<ControlDecl> arRepItemsReserved::pvControls() {
    const char* main = "Филтър";
    const char* items = "Продукти, услуги и материали";
    const char* partners = "Контрагенти";
    ControlDecl stores =
        ReportControl("cboCalcStores", ControlKind::Combo, "Складове за калкулация на наличност",
                      main, "(Складът на реда)");
    stores.Format = "several";
    // The controls fall into three groups: the main filter, the products and the contragents, with
    // the preset combo first.
    return {
        ReportControl(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel, main),
        ReportControl("dtpFD", ControlKind::Date, "Период от", main),
        ReportControl("dtpTD", ControlKind::Date, "Период до", main),
        ReportControl("cboStore", ControlKind::Combo, "Склад", main, "(Всички)"),
        stores,
        ReportControl("cboRepType", ControlKind::Combo, "Тип на справката", main),
        ReportControl("selItems", ControlKind::Selector, "Продукт", items,
                      "Изберете продукт/материал"),
        ReportControl("cboDimValue", ControlKind::Combo, "Дименсии", items, "Изберете дименсии"),
        ReportControl("cboItmType", ControlKind::Combo, "Тип", items, "(Всички)"),
        ReportControl("cboMeasure", ControlKind::Combo, "Мярка", items, "(Всички)"),
        ReportControl("selCg", ControlKind::Selector, "Контрагент", partners,
                      "Изберете контрагент"),
        ReportControl("selCgDeps", ControlKind::Selector, "Поделение", partners,
                      "Изберете поделение"),
        ReportControl("cboCgType", ControlKind::Combo, "Тип контрагент", partners, "(Всички)"),
        ReportControl("cboCgDimValue", ControlKind::Combo, "Дименсии на контрагента", partners,
                      "(Всички)"),
    };
}

void arRepItemsReserved::pvFillControls(cReportFilter& Filter) {
    m_oForm->SetControlList("cboStore", Filter.List("Store"), "ID", {"Name"});
    m_oForm->SetControlList("cboCalcStores", Filter.List("Store"), "ID", {"Name"});
    m_oForm->SetControlList("cboRepType",
                            NumberedList({std::begin(frmRepItemsReservedFilter::kKinds),
                                          std::end(frmRepItemsReservedFilter::kKinds)}),
                            "ID", {"Name"});
    m_oForm->SetControlList("cboDimValue", Filter.List("ItmDimValues"), "ID", {"Name"});
    m_oForm->SetControlList("cboItmType", Filter.List("ItmTypes"), "ID", {"Name"});
    m_oForm->SetControlList("cboMeasure", Filter.List("Measures"), "ID", {"Name"});
    m_oForm->SetControlList("cboCgType", Filter.List("CgTypes"), "ID", {"Name"});
    m_oForm->SetControlList("cboCgDimValue", Filter.List("CgDimValues"), "ID", {"Name"});
    // The report type defaults to 1 when empty, so the upload always sends a type.
    if (m_oForm->ControlValue("cboRepType").isEmpty())
        m_oForm->SetControlValue("cboRepType", pelta::Variant(1));
}

void arRepItemsReserved::pvUpload(cReportFilter& Filter) {
    // Combos go to the filter as text. A date control that is empty goes as null, and otherwise as
    // a date.
    auto text = [&](const char* control) {
        return pelta::Variant(C2Str(m_oForm->ControlValue(control)));
    };
    auto date = [&](const char* control) {
        const pelta::Variant v = m_oForm->ControlValue(control);
        return C2Str(v).empty() ? pelta::Variant::null() : pelta::Variant(C2Date(v));
    };
    // A department belongs to the contragent chosen: without one it goes.
    if (C2Str(m_oForm->ControlValue("selCgDeps")).empty() ||
        C2Str(m_oForm->ControlValue("selCg")).empty())
        m_sDeps.clear();
    Filter.SetValue("FD", date("dtpFD"));
    Filter.SetValue("TD", date("dtpTD"));
    Filter.SetValue("CgStore", text("cboStore"));
    Filter.SetValue("RepType", pelta::Variant(C2Lng(m_oForm->ControlValue("cboRepType"))));
    Filter.SetValue("StoreSaldoCgStore", text("cboCalcStores"));
    Filter.SetValue("ItmDimensions", text("cboDimValue"));
    Filter.SetValue("ItmTypes", text("cboItmType"));
    Filter.SetValue("Measures", text("cboMeasure"));
    // Departments are sent from m_sDeps, the ids, because selCgDeps shows only their names.
    Filter.SetValue("CgDeps", pelta::Variant(m_sDeps));
    Filter.SetValue("CgDimensions", text("cboCgDimValue"));
    Filter.SetValue("CgTypes", text("cboCgType"));
}

void arRepItemsReserved::pvDownload(cReportFilter& Filter) {
    // A null or empty date parameter clears the date control.
    for (const auto& [control, param] : {std::pair{"dtpFD", "FD"}, {"dtpTD", "TD"}}) {
        const pelta::Variant v = Filter.Value(param);
        m_oForm->SetControlValue(control, v.isNull() || v.isEmpty() ? pelta::Variant() : v);
    }
    m_oForm->SetControlValue("cboRepType", pelta::Variant(C2Lng(Filter.Value("RepType"))));
    for (const auto& [control, param] : {std::pair{"cboStore", "CgStore"},
                                         {"cboCalcStores", "StoreSaldoCgStore"},
                                         {"cboDimValue", "ItmDimensions"},
                                         {"cboItmType", "ItmTypes"},
                                         {"cboMeasure", "Measures"},
                                         {"cboCgDimValue", "CgDimensions"},
                                         {"cboCgType", "CgTypes"}})
        m_oForm->SetControlValue(control, pelta::Variant(C2Str(Filter.Value(param))));
    // Only the ids come back here. The names shown in selCgDeps come back through
    // pvReadPresetTexts.
    m_sDeps = C2Str(Filter.Value("CgDeps"));
}

void arRepItemsReserved::pvWritePresetTexts(pelta::PropertyBag& Params) {
    // Presets keep the department names that are shown, because the parameters hold only ids.
    Params.writeProperty("CgDepsText", pelta::Variant(C2Str(m_oForm->ControlValue("selCgDeps"))));
}

void arRepItemsReserved::pvReadPresetTexts(pelta::PropertyBag& Params) {
    // A preset without CgDepsText clears the control.
    m_oForm->SetControlValue(
        "selCgDeps",
        pelta::Variant(Params.hasProperty("CgDepsText") ? C2Str(Params.readProperty("CgDepsText"))
                                                        : std::string()));
}

// The departments of the contragent chosen (none before one is).
void arRepItemsReserved::pvPickDepartment() {
    // The selector is created once and reused. One whose Init fails is terminated.
    if (!m_oDepSelector) {
        m_oDepSelector = CreateRegisteredClass("frmDepartmentsSelector");
        auto* init = pelta::query<IZonSelectorInit>(m_oDepSelector.get());
        if (!init || !init->Init(m_oSite.get(), {})) TerminateRefs(m_oDepSelector);
    }
    auto* selector = pelta::query<IZonDepartmentSelector>(m_oDepSelector.get());
    // When there is no department selector, the reference is dropped so the next click tries to
    // create it again, and the user is told.
    if (!selector) {
        m_oDepSelector.reset();
        m_oForm->MsgBox(
            Printf("Невъзможно създаване на форма %1", std::string("frmDepartmentsSelector")),
            vbExclamation);
        return;
    }
    // The selector opens on the chosen contragent, with the departments picked so far.
    selector->InitCgAndDep(ChosenContragent(), m_sDeps);
    pelta::Variant id, name;
    // A cancelled choice leaves m_sDeps and the control unchanged.
    if (!ChooseInSelector(m_oDepSelector.get(), "Поделения", id, name)) return;
    m_sDeps = C2Str(id);
    // An empty choice clears the shown text along with the ids.
    m_oForm->SetControlValue("selCgDeps", pelta::Variant(m_sDeps.empty() ? "" : C2Str(name)));
}

void arRepItemsReserved::m_oReport_FillControls() {
    m_oReport->SetLayout(RepItemsReservedLayout());
    m_oReport->SetDataSource(m_rsReport);
    // The criteria line and the period are written after the layout is set, into the report's own
    // controls. The period shows the FD and TD dates.
    m_oReport->Control("lblCriteria")->Text = Description();
    m_oReport->Control("lblPeriod")->Text =
        Printf("Период: %1 - %2", ReportDateText(pvParam("FD")), ReportDateText(pvParam("TD")));
}

void arRepItemsReserved::m_oReport_BeforeBindGrid() {
    auto grid = m_oReport->Grid();
    if (!grid) return;
    // The grid starts with the product's code and name, which the print shows in its group header,
    // then adds every column of kColumns.
    std::vector<ColumnDecl> columns = {ReportColumn("ItmCode", "Код"),
                                       ReportColumn("ItmName", "Продукт")};
    for (const LayoutColumn& c : kColumns)
        columns.push_back(ReportColumn(c.Field, c.Title, c.Format));
    grid->DeclareColumns(columns);
}

void arRepItemsReserved::pvTerminate() {
    // Releases the selector and both extenders made in Init and pvPickDepartment.
    TerminateRefs(m_oDepSelector);
    m_oDepFieldExt.reset();
    m_oQuickFilterExt.reset();
}

}  // namespace PeltaNom15
