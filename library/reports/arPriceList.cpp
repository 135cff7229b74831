#include "library/reports/arPriceList.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

using report::SectionKind;

report::Control control(const char* name, report::ControlKind kind, std::string text, double left,
                        double width, const char* style, double top = 0) {
    report::Control c;
    c.Name = name;
    c.Kind = kind;
    c.Text = std::move(text);
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.StyleName = style;
    return c;
}

report::Control field(const char* name, const char* fieldName, double left, double width,
                      const char* style, const char* format = "", const char* caption = "") {
    report::Control c = control(name, report::ControlKind::Field, {}, left, width, style);
    c.Field = fieldName;
    c.Format = format;
    c.Caption = caption;
    return c;
}

report::Section section(const char* name, SectionKind kind, double height,
                        std::vector<report::Control> controls, const char* group = "") {
    report::Section s;
    s.Name = name;
    s.Kind = kind;
    s.Height = height;
    s.Controls = std::move(controls);
    s.GroupField = group;
    return s;
}

}  // namespace

report::Layout PriceListLayout() {
    using report::Align;
    report::Layout l;
    l.Name = "arPriceList";
    l.Title = "Ценови листи";
    l.Styles = {{"Normal", 8},
                {"Number", 8, false, false, Align::Right},
                {"Heading", 16, true, false, Align::Center},
                {"Caption", 8, true, false, Align::Center, true},
                {"Group", 9, true},
                {"Small", 7}};
    const char* price = "#,##0.00";
    l.Sections = {
        section(
            "ReportHeader", SectionKind::ReportHeader, 18,
            {control("lblHeading", report::ControlKind::Label, "ЦЕНОВА ЛИСТА", 0, 190, "Heading"),
             control("lblCriteria", report::ControlKind::Label, {}, 0, 190, "Normal", 11)}),
        section(
            "PageHeader", SectionKind::PageHeader, 7,
            {control("lblItemName", report::ControlKind::Label, "Продукт/материал", 0, 90,
                     "Caption"),
             control("lblCurrency", report::ControlKind::Label, "Валута", 90, 20, "Caption"),
             control("lblMeasure", report::ControlKind::Label, "Мярка", 110, 20, "Caption"),
             control("lblPrice", report::ControlKind::Label, "Цена", 130, 30, "Caption"),
             control("lblPriceVat", report::ControlKind::Label, "Цена ДДС", 160, 30, "Caption")}),
        section("GroupHeader1", SectionKind::GroupHeader, 7,
                {control("lblGroup", report::ControlKind::Label, {}, 0, 40, "Group", 1),
                 field("txtDimValueName", "DimValueName", 40, 150, "Group")},
                "DimValue_ID"),
        section("Detail", SectionKind::Detail, 5,
                {field("txtItemName", "ItemName", 0, 90, "Normal", "", "Продукт/материал"),
                 field("txtCurrency", "CurrencyCode", 91, 19, "Normal", "", "Валута"),
                 field("txtMeasure", "MeasureCode", 111, 19, "Normal", "", "Мярка"),
                 field("txtPrice", "BasePrice", 130, 29, "Number", price, "Цена"),
                 field("txtPriceVat", "BasePriceWithVat", 160, 29, "Number", price, "Цена ДДС")}),
        section("GroupFooter1", SectionKind::GroupFooter, 2, {}, "DimValue_ID"),
        section(
            "PageFooter", SectionKind::PageFooter, 8,
            {control("lnFooter", report::ControlKind::Line, {}, 0, 190, "Small", 1),
             control("txtDate", report::ControlKind::Date, "%1", 0, 40, "Small", 2),
             control("txtFooter", report::ControlKind::Label, "Ценови листи", 45, 100, "Small", 2),
             control("txtPage", report::ControlKind::PageNumber, "Стр. %1 от %2", 150, 40, "Small",
                     2)}),
    };
    return l;
}

int32_t PrintPriceList(IFormExtender* Form, IBllConnection* Connection, const std::string& ID,
                       const std::string& PriceList, const std::string& Path) {
    auto request = CreatePropertyBag(Form);
    request->writeProperty("ID", pelta::Variant(ID));
    request->writeProperty("PriceList", pelta::Variant(PriceList));
    auto response = CallBll(Form, Connection, "RepNomPriceList", request.get());
    if (!response) return 0;
    auto rows = RecordsetProperty(response.get(), "Report");
    auto names = RecordsetProperty(response.get(), "Names");
    auto report = CreateReportExtender(nullptr, "Ценови листи", "arPriceList");
    if (!report) return 0;
    report::Layout layout = PriceListLayout();
    std::string cg, list;
    if (names && names->recordCount() > 0) {
        names->moveFirst();
        cg = C2Str(names->value("CgName"));
        list = C2Str(names->value("PriceListName"));
    }
    layout.Find("lblCriteria")->Text = Printf("Контрагент: %1 Ценова листа: %2", cg, list);
    if (Connection)
        if (auto params = Connection->AppParameters())
            if (auto p = params->Item("DefItmDimensionName"))
                layout.Find("lblGroup")->Text = C2Str(p->Value());
    report->SetLayout(layout);
    report->SetDataSource(rows);
    return report->ExportPdf(Path);
}

}  // namespace PeltaNom15
