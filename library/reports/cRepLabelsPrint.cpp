/*
 * Registers a report screen that prints product labels and supplies its hooks to the shared report
 * screen base. The filter form's controls are declared here, filled with their lists, and copied
 * to and from the filter's parameters through two tables that pair each control with its
 * parameter. After a fetch each row is repeated by the number of copies. At report start the
 * sheet's label size, column count and skipped positions come from the parameters, and each detail
 * section fills its price, measure, stars, code, period and barcode from the current row. Supplier
 * codes appear only when contragents were chosen.
 */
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

// Registration runs during static initialization, so the screen can be created by its object name
// alone.
const ClassCreator s_oRegistered =
    RegisterFormClass(kObject, [] { return pelta::ObjectRef(pelta::makeRef<cRepLabelsPrint>()); });

ControlDecl inGroup(const char* name, ControlKind kind, const char* caption, const char* group,
                    const char* hint = "") {
    // The control is built with an empty list through the shared helper, and the hint is set
    // afterwards because that helper takes no hint.
    ControlDecl c = Control(name, kind, caption, {}, group);
    c.Hint = hint;
    return c;
}

// Each row as many times as the copies asked, in their order.
RecordsetRef repeated(const RecordsetRef& Rows, int32_t Copies) {
    // No rows, or copies of one or fewer, return the same recordset untouched. Example: rows A, B,
    // C with Copies 2 give A, A, B, B, C, C.
    if (!Rows || Copies <= 1) return Rows;
    auto out = pelta::makeRef<pelta::Recordset>();
    // The output copies the source's field definitions, so the layout binds to the same names.
    for (size_t f = 0; f < Rows->fieldCount(); ++f)
        out->appendField(Rows->fieldDef(f));
    out->open();
    // Walking a clone leaves the cursor of the source recordset where it was.
    auto rows = Rows->clone();
    // With no records the loop is skipped entirely, so moveFirst is never called on an empty set.
    if (rows->recordCount() > 0)
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            for (int32_t copy = 0; copy < Copies; ++copy) {
                out->addNew();
                for (size_t f = 0; f < Rows->fieldCount(); ++f)
                    out->setValue(Rows->fieldDef(f).name, rows->value(Rows->fieldDef(f).name));
                out->update();
            }
    // The added rows are committed in one batch, and the cursor is then put on the first row when
    // there is one, so binding starts at the top.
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

cRepLabelsPrint::cRepLabelsPrint()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = kLayoutKey,
                     .FilterClass = "frmRepLabelsPrint",
                     .Operation = "RepNomLabelsPrint",
                     .Document = "LabelsPrint",
                     .PdfFile = "Етикети.pdf",
                     .HelpID = 6200,
                     .ItemsControl = "selItems",
                     .CgControl = "selCgSuppl"}) {}

frmRepLabelsPrint* cRepLabelsPrint::Filter() {
    return static_cast<frmRepLabelsPrint*>(BaseFilter());
}

void cRepLabelsPrint::pvFetched(pelta::PropertyBag& Response) {
    (void)Response;
    // Copies arrives as a number from the filter and is turned into a whole count; zero or a
    // negative value leaves the rows as they are.
    m_rsReport = repeated(m_rsReport, C2Lng(pvParam("Copies")));
    // The period is worked out once per fetch, from the current time, and every label then prints
    // this same text.
    m_sPeriod = LabelPeriod(pelta::now());
}

// The sheet: the view's layout at the label's size, as many columns as the
// page takes, the used positions of the first sheet left empty.
void cRepLabelsPrint::m_oReport_ReportStart() {
    try {
        // Negative sizes are clamped to zero before they reach the layout.
        const double width = std::max(0.0, C2Dbl(pvParam("LabelWidth")));
        const double height = std::max(0.0, C2Dbl(pvParam("LabelHeight")));
        // RepView is 2 for large labels and 1 otherwise, as pvUpload stores it.
        LabelsSheet labels = LabelsLayout(C2Lng(pvParam("RepView")), width, height);
        // The number of columns is derived from the column width and the layout's margin, and is
        // set on the sheet before the sheet is handed over.
        labels.Sheet.Columns = LabelColumns(labels.Sheet.ColumnWidth, labels.Layout.Margin);
        // The first sheet leaves this many positions empty. For example, Used 5 starts printing at
        // the sixth label, and a negative value becomes 0.
        labels.Sheet.Skip = std::max<int32_t>(0, C2Lng(pvParam("Used")));
        // The sheet is set only when the report supports the sheet extender, but the layout is set
        // in every case.
        if (auto* sheet = pelta::query<IReportSheetExtender>(m_oReport.get()))
            sheet->SetSheet(labels.Sheet);
        m_oReport->SetLayout(labels.Layout);
    } catch (...) {
        // Any exception is reported with the method and object name instead of being passed on.
        PrintError("m_oReport_ReportStart", kObject);
    }
}

void cRepLabelsPrint::m_oReport_FillControls() {
    try {
        m_oReport->SetDataSource(m_rsReport);
        // The supplier code field shows only when the Contragents parameter is not empty.
        if (auto* c = m_oReport->Control("fldSupplCode"))
            c->Visible = !C2Str(pvParam("Contragents")).empty();
    } catch (...) {
        PrintError("m_oReport_FillControls", kObject);
    }
}

void cRepLabelsPrint::m_oReport_SectionFormat(const std::string& Section) {
    try {
        // Only detail sections carry per-label values; every other section is left as laid out.
        if (Section != "Detail") return;
        auto set = [&](const char* name, const std::string& text) {
            if (auto* c = m_oReport->Control(name)) c->Text = text;
        };
        // A null or empty price prints as blank text, not as zero.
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
            // An empty barcode gives a default image, and the control is hidden whenever nothing
            // was drawn.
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
        // Without a grid view there is nothing to declare.
        if (!grid) return;
        std::vector<ColumnDecl> columns = {
            ReportColumn("ItemCode", "Код"),           ReportColumn("ItemName", "Продукт"),
            ReportColumn("Price", "Цена", "#,##0.00"), ReportColumn("Measure", "Мярка"),
            ReportColumn("BarCode", "Баркод"),         ReportColumn("ShelfName", "Стелаж")};
        // The supplier code column is added last, and only when contragents were chosen, matching
        // the printed field.
        if (!C2Str(pvParam("Contragents")).empty())
            columns.push_back(ReportColumn("SupplCode", "Код на доставчика"));
        grid->DeclareColumns(columns);
    } catch (...) {
        PrintError("m_oReport_BeforeBindGrid", kObject);
    }
}

// ---- the screen -------------------------------------------------------------------------

std::vector<ControlDecl> cRepLabelsPrint::pvControls() {
    // These group names place each control in a group on the filter form; the returned list sets
    // the controls' order.
    const char* main = "Основни";
    const char* view = "Визуализация";
    const char* labels = "Етикети";
    const char* items = "Продукти, услуги и материали";
    // The two selectors are built first so that their prompts, shown when nothing is chosen, can
    // be set before they go into the list.
    ControlDecl supplier = inGroup("selCgSuppl", ControlKind::Selector, "Кодове доставчик:", main);
    supplier.Prompt = "Без доставчик";
    ControlDecl products = inGroup("selItems", ControlKind::Selector, "Продукт", items);
    products.Prompt = "Всички продукти";
    return {
        inGroup(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel, main),
        inGroup("selShelf", ControlKind::Combo, "Стелаж", main),
        inGroup("selPriceList", ControlKind::Combo, "Ценова листа:", main),
        supplier,
        inGroup("optType", ControlKind::Combo, "Етикети:", view),
        inGroup("selGrpDimensions", ControlKind::Combo, "Дименсия", view),
        inGroup("txtUsed", ControlKind::Number, "Използвани:", labels, "(на първа страница)"),
        inGroup("txtLabelWidth", ControlKind::Number, "Ширина (мм):", labels),
        inGroup("txtLabelHeight", ControlKind::Number, "Височина (мм):", labels),
        inGroup("txtCopies", ControlKind::Number, "Копия:", labels),
        products,
        inGroup("selItmDimensions", ControlKind::Combo, "Дименсии", items),
        inGroup("selItmType", ControlKind::Combo, "Тип", items),
    };
}

std::string cRepLabelsPrint::pvDescribe() {
    // Only 2 counts as large labels; any other value, including empty, describes small labels, the
    // same test pvUpload uses.
    return C2Lng(m_oForm->ControlValue("optType")) == 2 ? std::string("Големи етикети")
                                                        : std::string("Малки етикети");
}

void cRepLabelsPrint::pvFillControls(cReportFilter& Filter) {
    m_oForm->SetControlList("optType", NumberedList({"Малки етикети", "Големи етикети"}), "ID",
                            {"Name"});
    m_oForm->SetControlList("selShelf", Filter.List("Shelves"), "ID", {"Name"});
    m_oForm->SetControlList("selPriceList", Filter.List("PriceList"), "ID", {"Name"});
    // The group dimension combo lists ItmDimensions, while the item dimension combo lists
    // ItmDimValues shown by FullName.
    m_oForm->SetControlList("selGrpDimensions", Filter.List("ItmDimensions"), "ID", {"Name"});
    m_oForm->SetControlList("selItmDimensions", Filter.List("ItmDimValues"), "ID", {"FullName"});
    m_oForm->SetControlList("selItmType", Filter.List("ItmTypes"), "ID", {"Name"});
    // Defaults are written only into empty controls, so values already present are kept: view 1
    // and one copy.
    if (m_oForm->ControlValue("optType").isEmpty())
        m_oForm->SetControlValue("optType", pelta::Variant(1));
    if (C2Str(m_oForm->ControlValue("txtCopies")).empty())
        m_oForm->SetControlValue("txtCopies", pelta::Variant(1));
}

void cRepLabelsPrint::pvUpload(cReportFilter& Filter) {
    // Any view other than 2 is stored as 1, so the parameter always holds 1 or 2.
    Filter.SetValue("RepView",
                    pelta::Variant(C2Lng(m_oForm->ControlValue("optType")) == 2 ? 2 : 1));
    // Combo values travel as text and numbers as doubles, following the two tables.
    for (const auto& [control, param] : kCombos)
        Filter.SetValue(param, pelta::Variant(C2Str(m_oForm->ControlValue(control))));
    for (const auto& [control, param] : kNumbers)
        Filter.SetValue(param, pelta::Variant(C2Dbl(m_oForm->ControlValue(control))));
}

void cRepLabelsPrint::pvDownload(cReportFilter& Filter) {
    m_oForm->SetControlValue("optType",
                             pelta::Variant(C2Lng(Filter.Value("RepView")) == 2 ? 2 : 1));
    for (const auto& [control, param] : kCombos)
        m_oForm->SetControlValue(control, pelta::Variant(C2Str(Filter.Value(param))));
    for (const auto& [control, param] : kNumbers) {
        const double v = C2Dbl(Filter.Value(param));
        // A zero number clears its control instead of showing 0; for example, Used 0 leaves the
        // field blank.
        m_oForm->SetControlValue(control, v != 0 ? pelta::Variant(v) : pelta::Variant());
    }
}

}  // namespace PeltaNom15
