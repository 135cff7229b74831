/*
 * Prints the list of a trade discount schema straight to a PDF, with no report screen or filter.
 * DiscountsLayout builds a portrait layout 190 wide with a name and discount column and styles in
 * 9 point. PrintDiscounts asks "RepNomDiscounts" for the schema's rows, creates a report extender
 * and sets the layout with the schema name as criteria. It then binds the rows, hooks
 * SectionFormat so that dimension-value lines print bold, exports, and unhooks the handler before
 * returning the page count.
 */
#include "library/reports/arDiscounts.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Builds a control with Kind left at its default, and callers switch Kind when they need a field,
// line, date or page number.
report::Control label(const char* name, std::string text, double left, double top, double width,
                      const char* style) {
    report::Control c;
    c.Name = name;
    c.Text = std::move(text);
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.StyleName = style;
    return c;
}

report::Section section(const char* name, report::SectionKind kind, double height,
                        std::vector<report::Control> controls) {
    report::Section s;
    s.Name = name;
    s.Kind = kind;
    s.Height = height;
    s.Controls = std::move(controls);
    return s;
}

}  // namespace

report::Layout DiscountsLayout() {
    using report::Align;
    using report::ControlKind;
    using report::SectionKind;
    report::Layout l;
    l.Name = "arDiscounts";
    l.Title = "Търговски отстъпки";
    // Only a dimension value's line is bold.
    l.Styles = {{"Normal", 9},
                {"Bold", 9, true},
                {"Number", 9, false, false, Align::Right},
                {"BoldNumber", 9, true, false, Align::Right},
                {"Heading", 16, false, false, Align::Center},
                {"Caption", 9, false, true, Align::Left, true},
                {"Small", 7}};
    // Name (0 to 150) and discount (150 to 190) line up under the page-header captions of the same
    // positions and widths.
    report::Control name = label("txtName", {}, 0, 0, 150, "Normal");
    name.Kind = ControlKind::Field;
    name.Field = "Name";
    name.Caption = "Име";
    report::Control discount = label("txtDiscount", {}, 150, 0, 40, "Number");
    discount.Kind = ControlKind::Field;
    discount.Field = "Discount";
    discount.Format = "#,##0.00";
    discount.Caption = "ТО %";
    report::Control line = label("lnFooter", {}, 0, 1, 190, "Small");
    line.Kind = ControlKind::Line;
    // The %1 and %2 placeholders are left for the report extender to fill with the print date and
    // page numbers.
    report::Control date = label("txtDate", "%1", 0, 2, 40, "Small");
    date.Kind = ControlKind::Date;
    report::Control page = label("txtPage", "Стр. %1 от %2", 150, 2, 40, "Small");
    page.Kind = ControlKind::PageNumber;
    l.Sections = {
        section("ReportHeader", SectionKind::ReportHeader, 18,
                {label("lblHeading", "ТЪРГОВСКИ ОТСТЪПКИ", 0, 0, 190, "Heading"),
                 label("lblCriteria", {}, 0, 11, 190, "Normal")}),
        section("PageHeader", SectionKind::PageHeader, 7,
                {label("lblName", "Име", 0, 0, 150, "Caption"),
                 label("lblDiscount", "ТО %", 150, 0, 40, "Caption")}),
        section("Detail", SectionKind::Detail, 5, {name, discount}),
        section("PageFooter", SectionKind::PageFooter, 8, {line, date, page}),
        section("ReportFooter", SectionKind::ReportFooter, 8,
                {label("lblFooter", "Търговски отстъпки", 0, 2, 190, "Small")}),
    };
    return l;
}

int32_t PrintDiscounts(IFormExtender* Form, IBllConnection* Connection, const std::string& SchemaID,
                       const std::string& SchemaName, const std::string& Path) {
    auto request = CreatePropertyBag(Form);
    request->writeProperty("ID", pelta::Variant(SchemaID));
    auto response = CallBll(Form, Connection, "RepNomDiscounts", request.get());
    // Both a refused call and a failed extender creation return 0 pages.
    if (!response) return 0;
    auto rows = RecordsetProperty(response.get(), "Report");
    auto report = CreateReportExtender(nullptr, "Търговски отстъпки", "arDiscounts");
    if (!report) return 0;
    report::Layout layout = DiscountsLayout();
    // Find is dereferenced directly, which relies on DiscountsLayout always containing
    // lblCriteria.
    layout.Find("lblCriteria")->Text = "Схема: " + SchemaName;
    report->SetLayout(layout);
    report->SetDataSource(rows);
    // The handler captures a raw pointer, and it is cleared after export so that nothing uses r
    // once report is released.
    IReportExtender* r = report.get();
    // A dimension value's line (Source 1) is bold, a product's regular.
    report->Events().SectionFormat = [r](const std::string& Section) {
        // Rows whose Source is not 1, and every non-Detail section, leave the styles as they are.
        if (Section != "Detail" || C2Lng(r->FieldValue("Source")) != 1) return;
        r->Control("txtName")->StyleName = "Bold";
        r->Control("txtDiscount")->StyleName = "BoldNumber";
    };
    int32_t pages = report->ExportPdf(Path);
    // Resetting the handler drops the lambda holding r before this function returns and releases
    // the report.
    report->Events().SectionFormat = nullptr;
    return pages;
}

}  // namespace PeltaNom15
