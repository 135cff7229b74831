/*
 * Builds the six printed price list layouts from a table of views. viewOf describes each view: its
 * name, orientation, which header blocks it shows, and its columns with the bands over them.
 * PriceListPrintLayout places a view's columns side by side in their order, each starting where
 * the one before ends. It then stacks the report header from a running y, puts the bands over the
 * column captions in the page header, and sets each detail field under its caption. Group sections
 * on DimValue_ID are added for every view but the chains view. PriceListPrintEnglish translates
 * the captions by exact match.
 */
#include "library/reports/arPriceListPrint.h"

#include <map>
#include <utility>
#include <vector>

namespace PeltaNom15 {

using report::Align;
using report::ControlKind;
using report::SectionKind;

namespace {

// Prices show two decimals and quantities up to three, both with thousands separators.
constexpr const char* kPriceFormat = "#,##0.00";
constexpr const char* kQuantityFormat = "#,##0.###";

// One column: its caption in the page header over its field in the detail.
struct Column {
    Column(std::string n, std::string c, std::string f, double w, std::string fmt = {})
        : name(std::move(n)),
          caption(std::move(c)),
          field(std::move(f)),
          width(w),
          format(std::move(fmt)) {}
    std::string name;  // lbl<name> the caption, txt<name> the field
    std::string caption;
    std::string field;
    double width;
    std::string format;
};

// Builds a control of the default kind. Callers that need a picture, line, page number or date set
// Kind afterwards.
report::Control label(std::string name, std::string text, double left, double top, double width,
                      double height = 5, const char* style = "Normal") {
    report::Control c;
    c.Name = std::move(name);
    c.Text = std::move(text);
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    c.StyleName = style;
    return c;
}

// A bound control of the standard 5 mm height, laid out like label.
report::Control fieldOf(std::string name, std::string field, double left, double top, double width,
                        const char* style = "Normal") {
    report::Control c = label(std::move(name), {}, left, top, width, 5, style);
    c.Kind = ControlKind::Field;
    c.Field = std::move(field);
    return c;
}

// Starts an empty section. The report and page headers set their height only after their controls
// are placed.
report::Section section(const char* name, SectionKind kind, double height) {
    report::Section s;
    s.Name = name;
    s.Kind = kind;
    s.Height = height;
    return s;
}

// A caption over several columns (a band of the page header), at `top`.
struct Band {
    std::string name;
    std::string caption;
    std::string firstColumn;
    std::string lastColumn;
};

// Each flag switches one block of the report header; columns and bands feed the page header and
// the detail.
struct View {
    const char* name;
    bool landscape;
    bool ownCompany;  // CgOwnName, address, phone, e-mail in the report header
    bool logo;
    bool offer;
    bool chains;  // the supplier and the contragent's store
    std::vector<Column> columns;
    std::vector<Band> bands;
};

const Column kCode{"ItemCode", "Код", "ItemCode", 22};
const Column kName{"ItemName", "Продукт/Материал", "ItmName", 56};
const Column kCurrency{"Currency", "Валута", "CurrencyCode", 14};
const Column kMeasure{"Measure", "Осн. мярка", "MeasureCode", 22};
const Column kSecMeasure{"SecMeasure", "Мярка", "SecMeasureCode", 14};
const Column kRatio{"Ratio", "Единици", "Ratio", 14, kQuantityFormat};
// For example, price(2) gives name and field Price2, caption "Цена 2", width 16 and the price
// format.
Column price(int i, double width = 16) {
    std::string n = std::to_string(i);
    return {"Price" + n, "Цена " + n, "Price" + n, width, kPriceFormat};
}

// View 1 and any number not listed fall to the default client price list.
View viewOf(int32_t v) {
    switch (v) {
        case kViewClientOffer:
            return {"arPriceListPrintOffer",
                    false,
                    true,
                    false,
                    true,
                    false,
                    {kCode,
                     kName,
                     kCurrency,
                     kMeasure,
                     kSecMeasure,
                     kRatio,
                     {"Price1", "Осн. мярка", "Price1", 18, kPriceFormat},
                     {"SecPrice1", "Доп. мярка", "SecPrice1", 18, kPriceFormat}},
                    {{"lblSecMeasureBand", "Доп. мярка", "SecMeasure", "Ratio"},
                     {"lblPrices", "Цени", "Price1", "SecPrice1"}}};
        // The margin view is landscape. Its widths total 40+14+11+45 = 110 for the first columns,
        // 3 × 41 = 123 for the stores and 39 for the margins: 272 mm.
        case kViewMarginPrice: {
            View w{"arPriceListPrintMrjPrice",
                   true,
                   false,
                   false,
                   false,
                   false,
                   {{"ItemName", "Продукт/Материал", "ItmName", 40},
                    kCurrency,
                    {"Measure", "Мярка", "MeasureCode", 11},
                    price(1, 15),
                    price(2, 15),
                    price(3, 15)},
                   {}};
            for (int i = 1; i <= 3; ++i) {
                std::string n = std::to_string(i);
                w.columns.push_back({"AvaQuo" + n, "Налично", "AvaQuo" + n, 15, kQuantityFormat});
                w.columns.push_back(
                    {"SupplPrice" + n, "Посл. дост.", "SupplPrice" + n, 13, kPriceFormat});
                w.columns.push_back(
                    {"AvgPrice" + n, "Средно прет.", "AvgPrice" + n, 13, kPriceFormat});
                // Each store gets a band over its three columns. For example, "Склад 2" spans from
                // the left of AvaQuo2 to the right of AvgPrice2.
                w.bands.push_back({"lblStore" + n, "Склад " + n, "AvaQuo" + n, "AvgPrice" + n});
            }
            // The margins' fields and captions follow the cost chosen (filled in).
            for (int i = 1; i <= 3; ++i) {
                std::string n = std::to_string(i);
                w.columns.push_back(
                    {"Marj" + n, "Ср. прет. " + n, "MarjAvgPrice" + n, 13, kPriceFormat});
            }
            w.bands.push_back({"lblMarj", "Марж по цена", "Marj1", "Marj3"});
            return w;
        }
        case kViewLogo:
            return {"arPriceListPrintLogo",
                    false,
                    false,
                    true,
                    true,
                    false,
                    {kCode, kName, kMeasure, kSecMeasure, kRatio, price(1), price(2), price(3)},
                    {{"lblSecMeasureBand", "Доп. мярка", "SecMeasure", "Ratio"},
                     {"lblPrices", "Цени в основна мярка", "Price1", "Price3"}}};
        case kViewAvailability:
            return {"arPriceListWithAvailability",
                    false,
                    false,
                    false,
                    false,
                    false,
                    {{"ItemName", "Продукт/Материал", "ItmName", 62},
                     kCurrency,
                     {"Measure", "М-ка", "MeasureCode", 12},
                     price(1),
                     price(2),
                     price(3),
                     {"AvaQuo1", "Склад 1", "AvaQuo1", 16, kQuantityFormat},
                     {"AvaQuo2", "Склад 2", "AvaQuo2", 16, kQuantityFormat},
                     {"AvaQuo3", "Склад 3", "AvaQuo3", 16, kQuantityFormat}},
                    {{"lblAvailability", "Налично", "AvaQuo1", "AvaQuo3"}}};
        // The chains view is landscape and shows a logo, and its column widths sum to 274 mm.
        case kViewChains:
            return {"arPriceListPrintBilla",
                    true,
                    false,
                    true,
                    false,
                    true,
                    {{"ItemCode", "Артикулен No.", "ItemCode", 20},
                     {"ItemName", "Описание на артикула", "ItmName", 50},
                     {"Kind", "Сорт", "Kind", 16},
                     {"Caliber", "Калибър", "Caliber", 16},
                     {"Class", "Клас", "Class", 14},
                     {"Origin", "Произход", "Origin", 18},
                     {"Packing", "Опаковка", "Packing", 18},
                     {"BarCode", "Баркод", "BarCode", 28},
                     {"Measure", "Мерна единица бр/кг", "MeasureCode", 22},
                     {"DeliveryUnit", "Дост. единица /коли", "DeliveryUnit", 22},
                     {"Price1", "Текуща цена", "Price1", 25, kPriceFormat},
                     {"Price2", "Нова цена", "Price2", 25, kPriceFormat}},
                    {{"lblNetPrice", "Нето доставна цена за бр/кг", "Price1", "Price2"}}};
        // The default view's widths total 190 mm, which fills a portrait page when the margins are
        // 10 mm.
        default:
            return {"arPriceListPrint",
                    false,
                    true,
                    false,
                    true,
                    false,
                    {kCode, kName, kCurrency, kMeasure, kSecMeasure, kRatio, price(1), price(2),
                     price(3)},
                    {{"lblSecMeasureBand", "Доп. мярка", "SecMeasure", "Ratio"},
                     {"lblPrices", "Цени в основна мярка", "Price1", "Price3"}}};
    }
}

}  // namespace

report::Layout PriceListPrintLayout(int32_t View) {
    const struct View v = viewOf(View);
    report::Layout l;
    l.Name = v.name;
    l.Title = "Печат на ценови листи";
    l.Landscape = v.landscape;
    l.Styles = {{"Normal", 8},
                {"Bold", 8, true},
                {"Number", 8, false, false, Align::Right},
                {"Caption", 7.5, true, false, Align::Center, true},
                {"Heading", 16, true, false, Align::Center},
                {"Group", 9, true},
                {"Small", 7}};
    // l.Margin is not set here, so the width is the paper's width less the layout's own margins on
    // both sides.
    const double width = (v.landscape ? 297 : 210) - 2 * l.Margin;

    report::Section header = section("ReportHeader", SectionKind::ReportHeader, 0);
    // Header trace for the default view: there is no logo, so y = 0. The heading brings y to 10,
    // the own-company lines to 30, the offer line to 35 and validity to 40. The criteria line then
    // brings it to 46, which becomes the header's height.
    double y = 0;
    if (v.logo) {
        report::Control logo = label("imgLogo", {}, 0, 0, 50, 20);
        logo.Kind = ControlKind::Picture;
        header.Controls.push_back(logo);
        // The heading starts just under the 20 mm logo.
        y = 21;
    }
    header.Controls.push_back(label("lblHeading", "ЦЕНОВА ЛИСТА", 0, y, width, 9, "Heading"));
    y += 10;
    if (v.chains) {
        header.Controls.push_back(label("lblSupplier", "Доставчик:", 0, y, 30, 5, "Bold"));
        header.Controls.push_back(fieldOf("txtCgOwnName", "CgOwnName", 30, y, 90));
        header.Controls.push_back(
            label("lblSupplierNo", "No. на доставчик:", 125, y, 35, 5, "Bold"));
        header.Controls.push_back(fieldOf("txtOwnVendorNumber", "OwnVendorNumber", 160, y, 40));
        y += 5;
        for (const char* name :
             {"lblCgStorePerson", "lblCgStoreName", "lblCgStorePhones", "lblCgStoreEmails"}) {
            // The store's person, name, phones and e-mails get one empty 5 mm line each.
            header.Controls.push_back(label(name, {}, 0, y, width));
            y += 5;
        }
    }
    if (v.ownCompany) {
        for (const char* f : {"CgOwnName", "CgOwnAddress", "CgOwnPhone", "CgOwnEmail"}) {
            // Each label is named lbl plus its field, for example lblCgOwnName. Its text is left
            // empty here.
            header.Controls.push_back(label(std::string("lbl") + f, {}, 0, y, width));
            y += 5;
        }
    }
    if (v.offer) {
        header.Controls.push_back(label("lblOfferNo", {}, 0, y, width));
        y += 5;
    }
    header.Controls.push_back(label("lblValidity", {}, 0, y, width));
    y += 5;
    header.Controls.push_back(label("lblCriteria", {}, 0, y, width, 5, "Small"));
    y += 6;
    header.Height = y;
    l.Sections.push_back(header);

    // The page header: bands over their columns, then the columns' captions.
    report::Section page = section("PageHeader", SectionKind::PageHeader, 0);
    // Without bands the captions start at the top and the page header is 10 mm high. With bands
    // everything moves down 5 mm, for 15 mm in all.
    const double bandHeight = v.bands.empty() ? 0 : 5;
    std::map<std::string, std::pair<double, double>> at;  // column: left, width
    double x = 0;
    for (const auto& c : v.columns) {
        at[c.name] = {x, c.width};
        x += c.width;
    }
    for (const auto& b : v.bands) {
        // A name missing from the view's columns is inserted by operator[] as left 0, width 0.
        double left = at[b.firstColumn].first;
        double right = at[b.lastColumn].first + at[b.lastColumn].second;
        page.Controls.push_back(
            label(b.name, b.caption, left, 0, right - left, bandHeight, "Caption"));
    }
    report::Section detail = section("Detail", SectionKind::Detail, 5);
    // Captions and detail fields come from the same loop and positions, so each field lines up
    // under its caption.
    for (const auto& c : v.columns) {
        auto [left, w] = at[c.name];
        page.Controls.push_back(
            label("lbl" + c.name, c.caption, left, bandHeight, w, 9, "Caption"));
        const std::string& format = c.format;
        // Fields sit 0.5 mm inside their column on each side. In the default view, Price1 at 142
        // mm and 16 mm wide gives a field at 142.5 mm, 15 mm wide. Columns with a format use the
        // right-aligned "Number" style.
        report::Control f = fieldOf("txt" + c.name, c.field, left + 0.5, 0, w - 1,
                                    format.empty() ? "Normal" : "Number");
        f.Format = format;
        f.Caption = c.caption;
        detail.Controls.push_back(f);
    }
    page.Height = bandHeight + 10;
    l.Sections.push_back(page);

    // The chains view has no group header or footer, so its rows are not grouped by DimValue_ID.
    if (!v.chains) {
        report::Section group = section("GroupHeader1", SectionKind::GroupHeader, 7);
        group.GroupField = "DimValue_ID";
        group.Controls.push_back(label("lblGroup", {}, 0, 1, 40, 5, "Group"));
        group.Controls.push_back(
            fieldOf("txtDimValueName", "DimValueName", 40, 1, width - 40, "Group"));
        l.Sections.push_back(group);
    }
    l.Sections.push_back(detail);
    if (!v.chains) {
        report::Section foot = section("GroupFooter1", SectionKind::GroupFooter, 2);
        foot.GroupField = "DimValue_ID";
        l.Sections.push_back(foot);
    }

    report::Section footer = section("PageFooter", SectionKind::PageFooter, 8);
    report::Control line = label("lnFooter", {}, 0, 1, width, 0.5);
    line.Kind = ControlKind::Line;
    // The page number sits in the last 40 mm, and the footer text fills the space from 45 mm to 45
    // mm before the right edge.
    report::Control pageNo = label("txtPage", "Стр. %1 от %2", width - 40, 2, 40, 5, "Small");
    pageNo.Kind = ControlKind::PageNumber;
    report::Control date = label("txtDate", "%1", 0, 2, 40, 5, "Small");
    date.Kind = ControlKind::Date;
    footer.Controls = {line, date, label("txtFooter", {}, 45, 2, width - 90, 5, "Small"), pageNo};
    l.Sections.push_back(footer);
    l.Sections.push_back(section("ReportFooter", SectionKind::ReportFooter, 2));
    return l;
}

// Looks up the whole caption exactly. Captions built with a number, such as "Цена 1" from
// price(1), match no key and answer an empty string.
std::string PriceListPrintEnglish(const std::string& Bulgarian) {
    static const std::map<std::string, std::string> kEnglish = {
        {"ЦЕНОВА ЛИСТА", "PRICE LIST"},
        {"Код", "Item Code"},
        {"Код контрагент", "Customer Code"},
        {"Продукт/Материал", "Item Description"},
        {"Цени в основна мярка", "Prices in Basic Measure"},
        {"Осн. мярка", "Basic Measure"},
        {"Доп. мярка", "Add. Measure"},
        {"Единици", "Units"},
        {"Валута", "Currency"},
        {"Мярка", "Measure"},
        {"М-ка", "Measure"},
        {"Артикулен No.", "Item Code"},
        {"Описание на артикула", "Item Description"},
        {"Цена", "Price"},
        {"Доставчик:", "Supplier:"},
        {"No. на доставчик:", "Supplier No."},
        {"Сорт", "Kind"},
        {"Калибър", "Caliber"},
        {"Клас", "Class"},
        {"Произход", "Origin"},
        {"Опаковка", "Packing"},
        {"Баркод", "Barcode"},
        {"Мерна единица бр/кг", "Units Pcs/Kg"},
        {"Дост. единица /коли", "Delivery Unit /Cars"},
        {"Нето доставна цена за бр/кг", "Net Delivery Price For Pcs/Kg"},
        {"Текуща цена", "Current Price"},
        {"Нова цена", "New Price"},
    };
    auto found = kEnglish.find(Bulgarian);
    return found == kEnglish.end() ? std::string() : found->second;
}

}  // namespace PeltaNom15
