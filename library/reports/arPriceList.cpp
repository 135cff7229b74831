/*
 * Builds the price list report and drives it two ways: straight to a PDF through PrintPriceList,
 * or on screen through the arPriceList screen class, which ShowPriceList creates by its registered
 * name. Both paths start from the fixed layout of PriceListLayout. FillPriceList then writes into
 * it the criteria line, the group caption and any custom price format from the "RepNomPriceList"
 * response. Only after that do they hand the layout and the "Report" rows to the report host. The
 * screen keeps the response it gets in pvFetched in m_oResponse and uses it in
 * m_oReport_FillControls; pvTerminate releases it.
 */
#include "library/reports/arPriceList.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

using report::SectionKind;

// Builds one control at a left, width and optional top in millimetres. The height is not set here
// and keeps report::Control's default.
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

// Builds a bound control. Format and Caption default to empty strings, and Caption holds the
// column title.
report::Control field(const char* name, const char* fieldName, double left, double width,
                      const char* style, const char* format = "", const char* caption = "") {
    report::Control c = control(name, report::ControlKind::Field, {}, left, width, style);
    c.Field = fieldName;
    c.Format = format;
    c.Caption = caption;
    return c;
}

// The group field names the value whose change opens a new group. It is left empty for sections
// that are neither group headers nor group footers.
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
    // Prices show two decimals with thousands separators. FillPriceList can replace this on both
    // price fields.
    const char* price = "#,##0.00";
    // The columns start at 0, 90, 110, 130 and 160 and span 190 mm. The detail fields sit about 1
    // mm inside their captions. The group header and group footer share DimValue_ID, so rows are
    // grouped by dimension value.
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

namespace {

// The criteria line, the group's caption and the prices' format of the
// answer of "RepNomPriceList"; answers the price list's name.
std::string FillPriceList(report::Layout& Layout, pelta::PropertyBag* Response,
                          IBllConnection* Connection) {
    // cg and list stay empty when there is no response or "Names" has no rows, so the criteria
    // line still prints with its captions and blanks. Only the first "Names" row is read.
    std::string cg, list;
    auto names = Response ? RecordsetProperty(Response, "Names") : RecordsetRef();
    if (names && names->recordCount() > 0) {
        names->moveFirst();
        cg = C2Str(names->value("CgName"));
        list = C2Str(names->value("PriceListName"));
    }
    Layout.Find("lblCriteria")->Text = Printf("Контрагент: %1 Ценова листа: %2", cg, list);
    // lblGroup gets a caption only when a connection is given and its application parameters hold
    // DefItmDimensionName. Otherwise its text stays empty.
    if (Connection)
        if (auto params = Connection->AppParameters())
            if (auto p = params->Item("DefItmDimensionName"))
                Layout.Find("lblGroup")->Text = C2Str(p->Value());
    // Each "CustomFormats" row whose Field is "Price" and whose Format is not empty sets the
    // format of both price fields. If several rows match, the last one wins.
    auto formats = Response ? RecordsetProperty(Response, "CustomFormats") : RecordsetRef();
    if (formats && formats->recordCount() > 0)
        for (formats->moveFirst(); !formats->eof(); formats->moveNext())
            if (C2Str(formats->value("Field")) == "Price" &&
                !C2Str(formats->value("Format")).empty())
                for (const char* name : {"txtPrice", "txtPriceVat"})
                    Layout.Find(name)->Format = C2Str(formats->value("Format"));
    // The screen uses the returned list name for its caption; PrintPriceList ignores it.
    return list;
}

constexpr const char* kObject = "arPriceList";
constexpr const char* kCaption = "Ценови листи";

// The parameters the price list form gives: the price list and its type.
class cPriceListParams final : public cReportFilter {
public:
    // The filter carries the parameters ID and PriceList, the same names ShowPriceList writes into
    // its Init bag.
    cPriceListParams() : cReportFilter(kObject, "", {"ID", "PriceList"}) {}
};

// Registers the screen's factory under kObject, the name ShowPriceList passes to
// CreateRegisteredClass.
const ClassCreator s_oRegistered =
    RegisterFormClass(kObject, [] { return pelta::ObjectRef(pelta::makeRef<arPriceList>()); });

}  // namespace

// Sends ID and PriceList to "RepNomPriceList" and answers ExportPdf's result. It answers 0 when
// the call gives no response or no report extender can be created.
int32_t PrintPriceList(IFormExtender* Form, IBllConnection* Connection, const std::string& ID,
                       const std::string& PriceList, const std::string& Path) {
    auto request = CreatePropertyBag(Form);
    request->writeProperty("ID", pelta::Variant(ID));
    request->writeProperty("PriceList", pelta::Variant(PriceList));
    auto response = CallBll(Form, Connection, "RepNomPriceList", request.get());
    if (!response) return 0;
    auto rows = RecordsetProperty(response.get(), "Report");
    auto report = CreateReportExtender(nullptr, kCaption, kObject);
    if (!report) return 0;
    report::Layout layout = PriceListLayout();
    // The criteria, group caption and formats go into the local layout before SetLayout passes it
    // on.
    FillPriceList(layout, response.get(), Connection);
    report->SetLayout(layout);
    report->SetDataSource(rows);
    return report->ExportPdf(Path);
}

// Declares the screen to its base. It uses the same operation as PrintPriceList, runs as soon as
// it is shown, offers no presets and has OpenItem on.
arPriceList::arPriceList()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = "{4A7C2E95-1B3D-4F68-8E20-9C5D7B1A3F46}",
                     .Operation = "RepNomPriceList",
                     .Document = "PriceList",
                     .PdfFile = "Ценова листа.pdf",
                     .HelpID = 4400,
                     .OpenItem = true,
                     .Presets = false,
                     .RunOnShow = true}) {}

pelta::ObjectRef arPriceList::pvCreateFilter() {
    return pelta::ObjectRef(pelta::makeRef<cPriceListParams>());
}

void arPriceList::pvFetched(pelta::PropertyBag& Response) {
    // Keeps the response for m_oReport_FillControls until pvTerminate resets it.
    m_oResponse = PropertyBagRef(&Response);
}

void arPriceList::m_oReport_FillControls() {
    // The layout is rebuilt on each fill, so a custom format from an earlier response never
    // carries over.
    report::Layout layout = PriceListLayout();
    const std::string list = FillPriceList(layout, m_oResponse.get(), m_oConnection.get());
    // The screen is named by its price list, beside the price lists' own list.
    if (m_oForm && !list.empty()) m_oForm->SetCaption(Printf("Ценова листа: %1", list));
    m_oReport->SetLayout(layout);
    m_oReport->SetDataSource(m_rsReport);
}

void arPriceList::m_oReport_BeforeBindGrid() {
    auto grid = m_oReport->Grid();
    if (!grid) return;
    std::string group = pvAppParameter("DefItmDimensionName");
    // The group column takes its caption from DefItmDimensionName, falling back to "Група" when
    // that is empty. The grid also shows ItemCode, which the printed layout leaves out. Its price
    // formats are fixed here, not read from CustomFormats.
    grid->DeclareColumns(
        {ReportColumn("DimValueName", group.empty() ? "Група" : group),
         ReportColumn("ItemCode", "Код продукт/материал"),
         ReportColumn("ItemName", "Продукт/материал"), ReportColumn("CurrencyCode", "Валута"),
         ReportColumn("MeasureCode", "Мярка"), ReportColumn("BasePrice", "Цена", "#,##0.00"),
         ReportColumn("BasePriceWithVat", "Цена ДДС", "#,##0.00")});
}

void arPriceList::pvTerminate() {
    m_oResponse.reset();
}

pelta::ObjectRef ShowPriceList(IClientSite* Site, const std::string& ID,
                               const std::string& PriceList) {
    // Answers an empty reference when the registered object is not an IZonModalForm.
    auto made = CreateRegisteredClass(kObject);
    auto screen = pelta::queryRef<IZonModalForm>(made);
    if (!screen) return {};
    auto params = pelta::makeRef<pelta::PropertyBag>();
    params->writeProperty("ID", pelta::Variant(ID));
    params->writeProperty("PriceList", pelta::Variant(PriceList));
    // If Init refuses, the screen is terminated before the empty reference is returned. On success
    // the caller owns the screen.
    if (!screen->Init(Site, nullptr, pelta::Variant(pelta::ObjectRef(params)))) {
        TerminateRefs(made);
        return {};
    }
    return made;
}

}  // namespace PeltaNom15
