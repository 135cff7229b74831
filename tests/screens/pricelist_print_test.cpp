// The printed price lists as the framework drives them over the service: the
// filter's parameters, the rows on screen, the PDF of each view read back,
// and a row's product opened with 102.
#include <filesystem>
#include <tuple>

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/live_registry.h"
#include "framework/report/report_extender.h"
#include "library/contracts/Constants.h"
#include "library/frame/mdGlobals.h"
#include "library/frame/mdNomGlobals.h"
#include "library/reports/arPriceList.h"
#include "library/reports/cRepPriceListPrint.h"
#include "library/reports/frmPrintSortOrder.h"
#include "library/reports/frmRepPriceListPrint.h"
#include "platform/data/propertybag.h"
#include "screen_support.h"
#include "tests/pdf_text.h"

namespace screentest {
namespace {

using pelta::Variant;

// A small fixed set (decimals as the store keeps them, scaled by 10^scale):
// the group "Група печат" with the amper (a box of 12 as
// its secondary measure, 10 in the retail list less 10 % of the schema, 8 in
// the wholesale list, 20 in store of which 5 reserved, 120 of value, delivered
// at 7) and the bobbin (5 in both lists, no secondary measure).
constexpr const char* kGroup = "{00000000-0000-4000-A000-00000000D001}";
constexpr const char* kAmper = "{00000000-0000-4000-A000-00000000A001}";
constexpr const char* kBobina = "{00000000-0000-4000-A000-00000000A002}";
// The two price lists printed. The third type inserted in SetUp has no constant here: it is the
// supplier list that sys_settings names, and it holds the amper's delivery price.
constexpr const char* kRetail = "{00000000-0000-4000-A000-00000000B001}";
constexpr const char* kWholesale = "{00000000-0000-4000-A000-00000000B002}";
constexpr const char* kSchema = "{00000000-0000-4000-A000-00000000C001}";
constexpr const char* kStore = "{00000000-0000-4000-A000-00000000E001}";

// Fixture with a small fixed set of items, prices, a discount schema and a store. open() builds
// the report with its filter filled, and print() runs it and answers the text of its PDF.
class PriceListPrintTest : public ScreenTest {
protected:
    // The screen closed as the shell closes it, so that none of it outlives
    // the test.
    void TearDown() override {
        // The report is closed before the base TearDown.
        closeScreen(report);
        ScreenTest::TearDown();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        // Inserted in dependency order: the dimension before its value, measures and currency
        // before items, price list types before the setting that names one. The store row's
        // 20000000 and 5000000 are 20 and 5 at the 10^6 scale, which leaves the 15 available that
        // the margin test expects.
        for (const char* sql : {
                 "INSERT INTO nom_dimensions (ID, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000D000}', 'Печат')",
                 "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
                 "('{00000000-0000-4000-A000-00000000D001}', "
                 "'{00000000-0000-4000-A000-00000000D000}', "
                 "'Група печат', 'Група печат')",
                 "INSERT INTO nom_measures (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000F001}', 'ТБР', 'Тест брой')",
                 "INSERT INTO nom_measures (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000F002}', 'ТКШ', 'Тест кашон')",
                 "INSERT INTO nom_currencies (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000F003}', 'TST', 'Тестова')",
                 "INSERT INTO nom_items (ID, Code, Name, Name2, DimValue_ID, Measure_ID, "
                 "SecMeasure_ID, "
                 "DefCurrency_ID, Vat) VALUES ('{00000000-0000-4000-A000-00000000A001}', 'Т-001', "
                 "'Ампер', "
                 "'Amper', '{00000000-0000-4000-A000-00000000D001}', "
                 "'{00000000-0000-4000-A000-00000000F001}', "
                 "'{00000000-0000-4000-A000-00000000F002}', "
                 "'{00000000-0000-4000-A000-00000000F003}', 200000)",
                 "INSERT INTO nom_items (ID, Code, Name, Name2, DimValue_ID, Measure_ID, "
                 "DefCurrency_ID, Vat) "
                 "VALUES ('{00000000-0000-4000-A000-00000000A002}', 'Т-002', 'Бобина', 'Bobbin', "
                 "'{00000000-0000-4000-A000-00000000D001}', "
                 "'{00000000-0000-4000-A000-00000000F001}', "
                 "'{00000000-0000-4000-A000-00000000F003}', 200000)",
                 "INSERT INTO nom_itemsmeasures (ID, Itm_ID, Measure_ID, Ratio) VALUES "
                 "('{00000000-0000-4000-A000-00000000F010}', "
                 "'{00000000-0000-4000-A000-00000000A001}', "
                 "'{00000000-0000-4000-A000-00000000F002}', 12000000)",
                 "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000B001}', 'ТД', 'Тест дребно')",
                 "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000B002}', 'ТЕ', 'Тест едро')",
                 "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000B003}', 'ТДС', 'Тест доставни')",
                 "UPDATE sys_settings SET Value = '{00000000-0000-4000-A000-00000000B003}' WHERE "
                 "Name = 'SupplPriceList_ID'",
                 "UPDATE sys_settings SET Value = 'Група' WHERE Name = 'DefItmDimensionName'",
                 "INSERT INTO nom_discountschemas (ID, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000C001}', 'Тест ТО')",
                 "INSERT INTO nom_discountitems (ID, Schema_ID, Itm_ID, Discount) VALUES "
                 "('{00000000-0000-4000-A000-00000000C002}', "
                 "'{00000000-0000-4000-A000-00000000C001}', "
                 "'{00000000-0000-4000-A000-00000000A001}', 100000)",
                 "INSERT INTO nom_stores (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-00000000E001}', 'ТС', 'Тест склад')",
                 "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
                 "TotalSum) VALUES "
                 "('{00000000-0000-4000-A000-00000000E002}', "
                 "'{00000000-0000-4000-A000-00000000E001}', "
                 "'{00000000-0000-4000-A000-00000000A001}', 20000000, 5000000, 1200000)",
             })
            execute(sql);
        // Prices are kept scaled by 10^8: 10.00 is 1000000000.
        price("E101", kRetail, kAmper, "1000000000", "1200000000", "NULL");
        // Wholesale 8.00 and 9.60 with VAT for the amper; the bobbin costs 5.00 in both lists.
        price("E102", kWholesale, kAmper, "800000000", "960000000", "NULL");
        price("E103", kRetail, kBobina, "500000000", "600000000", "NULL");
        price("E104", kWholesale, kBobina, "500000000", "600000000", "NULL");
        // The delivery price of 7.00 on the supplier list, bound to a contragent key. `cg` is
        // pasted in as it stands, so it has to come quoted, while the others pass the bare NULL.
        price("E105", "{00000000-0000-4000-A000-00000000B003}", kAmper, "700000000", "840000000",
              "'{00000000-0000-4000-A000-00000000E0FF}'");
        // Every print() call writes to this one path, overwriting the PDF before.
        pdf = dir_ / "report.pdf";
    }
    // `id` is the last four hex digits of the row key. Every price is in the test currency and the
    // base measure.
    void price(const char* id, const char* type, const char* item, const char* p, const char* pv,
               const char* cg) {
        execute(std::string("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, "
                            "Measure_ID, BasePrice, BasePriceWithVat) VALUES "
                            "('{00000000-0000-4000-A000-00000000") +
                id + "}', '" + type + "', " + cg + ", '" + item +
                "', '{00000000-0000-4000-A000-00000000F003}', "
                "'{00000000-0000-4000-A000-00000000F001}', " +
                p + ", " + pv + ")");
    }

    // The report as the shell makes it: by name, with the client site; the
    // person fills the filter.
    cRepPriceListPrint* open() {
        // Created by name through the dispatcher, as the shell creates it.
        auto made = pelta::createObject("PeltaNom15.cFormDispatcher");
        auto dispatcher = pelta::queryRef<IZonFormDispatcher>(made);
        EXPECT_TRUE(dispatcher);
        std::string name = "cRepPriceListPrint";
        report = pelta::queryRef<cRepPriceListPrint>(dispatcher->GetForm(name));
        EXPECT_TRUE(report);
        // The filter is read only after the client site is set.
        EXPECT_TRUE(report->InitClientSite(site.get()));
        auto* filter = report->Filter();
        EXPECT_TRUE(filter);
        // The defaults every test starts from: the group, the retail list as price 1 with the
        // schema as its discount, and "Дребно" as its caption.
        filter->SetValue("ItmDimensions", Variant(kGroup));
        filter->SetValue("Pricelist1", Variant(kRetail));
        filter->SetValue("TO1", Variant(kSchema));
        filter->SetValue("PriceListName1", Variant("Дребно"));
        return report.get();
    }
    pelta::fw::ReportExtender* host() {
        // Null when the report's extender is not a ReportExtender.
        return dynamic_cast<pelta::fw::ReportExtender*>(report->ReportExtender());
    }
    // Runs the report and writes its PDF; answers the PDF's text.
    std::string print() {
        // The report runs before the print date is set, and the date is fixed so the page shows a
        // known day. ExportPdf is expected to answer 1.
        EXPECT_TRUE(host()->run());
        host()->setPrintDate(pelta::makeDate(2026, 3, 9));
        EXPECT_EQ(report->ReportExtender()->ExportPdf(pdf.string()), 1);
        return pdftest::text(pdf.string());
    }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }

    pelta::Ref<cRepPriceListPrint> report;
    fs::path pdf;
};

TEST_F(PriceListPrintTest, TheClientPriceListPrintsOnlyTheChosenListsColumns) {
    open();
    std::string t = print();
    EXPECT_EQ(pdftest::pages(pdf.string()), 1);
    // "9.00" is 10 less the schema's 10 %, and "12" is the box ratio of the secondary measure.
    for (const char* shown : {"ЦЕНОВА ЛИСТА", "Всички цени в български лева без включен ДДС",
                              "Дребно", "Група печат", "Т-001", "Ампер", "9.00", "Т-002", "Бобина",
                              "5.00", "Стр. 1 от 1", "09.03.2026", "Доп. мярка", "ТКШ", "12"})
        EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    // Only price list 1 was chosen: no second and third price, nor captions.
    EXPECT_FALSE(has(t, "Цена 2"));
    EXPECT_FALSE(has(t, "Цена 3"));
    // 8.00 is the wholesale price, which appears only if a second list is chosen.
    EXPECT_FALSE(has(t, "8.00"));
    // The group's caption is the application's name of the dimension.
    EXPECT_TRUE(has(t, "Група Група печат")) << t;
    // The prices after code 22, name 56, currency 14, measure 22, secondary
    // measure 14 and units 14 mm.
    report::Layout l = host()->layout();
    // 22 + 56 + 14 + 22 + 14 + 14 = 142.
    EXPECT_DOUBLE_EQ(l.Find("lblPrice1")->Left, 142);
    EXPECT_FALSE(l.Find("txtPrice2")->Visible);
}

TEST_F(PriceListPrintTest, WithoutSecondaryMeasuresTheirColumnsAreNotPrinted) {
    // Only the bobbin is chosen, and it has no secondary measure.
    open()->Filter()->SetValue("Items", Variant(kBobina));
    std::string t = print();
    EXPECT_TRUE(has(t, "Бобина"));
    EXPECT_FALSE(has(t, "Ампер"));
    EXPECT_FALSE(has(t, "Доп. мярка"));
    EXPECT_FALSE(has(t, "Единици"));
    EXPECT_FALSE(has(t, "Мярка ")) << t;
    EXPECT_TRUE(has(t, "Осн. мярка"));
    // The prices move left into the place of the measure's columns.
    report::Layout l = host()->layout();
    // 142 less the secondary measure's 14 and the units' 14 is 114. The price field starts half a
    // millimetre inside its caption.
    EXPECT_DOUBLE_EQ(l.Find("lblPrice1")->Left, 114);
    EXPECT_DOUBLE_EQ(l.Find("txtPrice1")->Left, 114.5);
    EXPECT_DOUBLE_EQ(l.Find("lblPrices")->Left, 114);
    EXPECT_DOUBLE_EQ(l.Find("lblPrices")->Width, 48) << "room for its caption";
    EXPECT_FALSE(l.Find("lblSecMeasureBand")->Visible);
}

TEST_F(PriceListPrintTest, EnglishCaptionsReplaceTheBulgarianAndNamesComeFromTheAdditionalNames) {
    auto* r = open();
    // Labels switches the captions to English. The caption of price 1 is emptied so the default
    // "Price 1" prints.
    r->Filter()->SetValue("Labels", Variant(true));
    r->Filter()->SetValue("PriceListName1", Variant(""));
    r->Filter()->SetValue("Pricelist2", Variant(kWholesale));
    std::string t = print();
    for (const char* shown : {"PRICE LIST", "Item Code", "Item Description", "Currency",
                              "Basic Measure", "Add. Measure", "Units", "Prices in Basic Measure",
                              "Price 1", "Price 2", "Amper", "Bobbin"})
        EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    // The Bulgarian names disappear too, because the names are taken from Name2.
    for (const char* gone :
         {"ЦЕНОВА ЛИСТА", "Продукт/Материал", "Валута", "Ампер", "Бобина", "Цена 1"})
        EXPECT_FALSE(has(t, gone)) << gone;
}

// The chains' view in English: every caption of its own in English, the
// contragent's store and its phones too; a client list in English with a
// contragent titles the codes as the customer's.
TEST_F(PriceListPrintTest, TheChainsViewAndTheCustomersCodesInEnglish) {
    // The contragent takes the first contragent type there is.
    execute(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
        "('{00000000-0000-4000-A000-00000000CC01}', 'ТК-1', 'Тест клиент', 'София', "
        "(SELECT ID FROM nom_cgtypes LIMIT 1))");
    auto* r = open();
    r->Filter()->SetValue("Labels", Variant(true));
    r->Filter()->SetValue("Pricelist2", Variant(kWholesale));
    // obRWBillaPL selects the chains' view, number 6 in the view test below.
    r->Filter()->SetOption("obRWBillaPL", true);
    r->Filter()->SetValue("PersonAddress", Variant("0888123456"));
    std::string t = print();
    // Captions are wrapped in their boxes: compared without spaces.
    auto words = [](std::string text) {
        // Spaces and newlines are dropped from both the text and the wanted captions, so a caption
        // wrapped over lines still matches.
        std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
        return text;
    };
    t = words(t);
    for (const char* shown : {"PRICE LIST", "Supplier:", "Supplier No.", "Kind", "Caliber", "Class",
                              "Origin", "Packing", "Barcode", "Units Pcs/Kg", "Delivery Unit /Cars",
                              "Net Delivery Price For Pcs/Kg", "Current Price", "New Price",
                              "Phone: 0888123456", "Amper", "Bobbin"})
        EXPECT_TRUE(has(t, words(shown))) << shown << "\n" << t;
    // The supplier is the own company, from the rows.
    EXPECT_TRUE(has(t, "Supplier:АлфаТрейдЕООД")) << t;
    for (const char* gone : {"Доставчик", "Сорт", "Калибър", "Баркод", "Текущацена",
                             "Тел:", "Ампер", "Артикулен", "Описаниенаартикула"})
        EXPECT_FALSE(has(t, gone)) << gone << "\n" << t;

    // Without the chains' option, and with a contragent chosen, the client list titles the code
    // column for the customer.
    r->Filter()->SetOption("obRWBillaPL", false);
    r->Filter()->SetValue("Contragents", Variant("{00000000-0000-4000-A000-00000000CC01}"));
    t = words(print());
    EXPECT_TRUE(has(t, "CustomerCode")) << t;
    EXPECT_FALSE(has(t, "ItemCode")) << t;
}

// A view that is none of the six (a preset of another version) prints the
// client price list.
TEST_F(PriceListPrintTest, AnUnknownViewPrintsTheClientPriceList) {
    auto* r = open();
    // Both a view past the six and view 0 end as view 1.
    for (int32_t view : {9, 0}) {
        auto preset = pelta::makeRef<pelta::PropertyBag>();
        preset->writeProperty("RepView", Variant(view));
        preset->writeProperty("Pricelist1", Variant(kRetail));
        preset->writeProperty("ItmDimensions", Variant(kGroup));
        // The preset bag is handed over as an object inside a Variant.
        ASSERT_TRUE(r->ShowReport(Variant(pelta::ObjectRef(preset))));
        EXPECT_EQ(r->Filter()->RepView(), 1);
        std::string t = print();
        // The layout itself switches to the client price list, not just its captions.
        EXPECT_EQ(host()->layout().Name, "arPriceListPrint");
        EXPECT_TRUE(has(t, "ЦЕНОВА ЛИСТА")) << t;
        EXPECT_TRUE(has(t, "Цени в основна мярка")) << t;
        EXPECT_TRUE(has(t, "Доп. мярка")) << t;
    }
}

// Options are added one at a time, and each time RepView follows the earliest set option in the
// name's order. Client and chains give 6, then availability 5, logo 4, offer 2, and finally margin
// 3.
TEST_F(PriceListPrintTest, TheViewIsTheFirstOptionSetInTheOrderMarginOfferLogoAvailabilityChains) {
    auto* r = open();
    auto* filter = r->Filter();
    EXPECT_EQ(filter->RepView(), 1);
    filter->SetOption("obRWClientPL", true);
    filter->SetOption("obRWBillaPL", true);
    EXPECT_EQ(filter->RepView(), 6);
    filter->SetOption("obWithAvailability", true);
    EXPECT_EQ(filter->RepView(), 5);
    filter->SetOption("obRWClientLogo", true);
    EXPECT_EQ(filter->RepView(), 4);
    filter->SetOption("obRWClientOF", true);
    EXPECT_EQ(filter->RepView(), 2);
    // Printed halfway, while the offer is the view in force.
    EXPECT_TRUE(has(print(), "ОФЕРТА"));
    filter->SetOption("obMarjPrice", true);
    EXPECT_EQ(filter->RepView(), 3);
    // A caption typed replaces the view's heading.
    filter->SetValue("Head", Variant("Есенна листа"));
    std::string t = print();
    EXPECT_TRUE(has(t, "Есенна листа"));
    EXPECT_FALSE(has(t, "ЦЕНООБРАЗУВАНЕ"));
}

// The amper's price of 9, available 15, delivery 7, and average 6 from 120 over 20 give a margin
// on delivery of (9 - 7) / 9 = 22.22 %. The average would give (9 - 6) / 9 = 33.33 %.
TEST_F(PriceListPrintTest, ThePriceFormingSheetPrintsTheMarginOnTheCostChosen) {
    auto* r = open();
    r->Filter()->SetOption("obMarjPrice", true);
    r->Filter()->SetValue("Store1", Variant(kStore));
    r->Filter()->SetValue("MarjVisualization", Variant(1));  // the last delivery price
    r->Filter()->SetValue("Items", Variant(kAmper));
    std::string t = print();
    EXPECT_TRUE(has(t, "ЦЕНООБРАЗУВАНЕ"));
    EXPECT_TRUE(has(t, "Марж по цена"));
    // The margins' captions and fields follow the cost chosen.
    EXPECT_EQ(r->ReportExtender()->Control("lblMarj1")->Text, "Посл. дост. 1");
    EXPECT_EQ(r->ReportExtender()->Control("txtMarj1")->Field, "MarjSupplPrice1");
    EXPECT_FALSE(has(t, "Ср. прет."));
    // Price 9 (10 less 10 %), available 15, delivered at 7, average 6:
    // the margin on the delivery price is (9 - 7) / 9 = 22.22 %.
    for (const char* shown : {"9.00", "15", "7.00", "6.00", "22.22"})
        EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    EXPECT_FALSE(has(t, "33.33"));  // the margin on the average
}

TEST_F(PriceListPrintTest, TheRowsAreOnScreenAndOpeningOneOpensItsProduct) {
    auto* r = open();
    r->Filter()->SetValue("Store1", Variant(kStore));
    // run() alone fills the grid; no PDF is written here.
    ASSERT_TRUE(host()->run());
    auto grid = r->ReportExtender()->Grid();
    ASSERT_TRUE(grid && grid->Rows());
    // One row each for the amper and the bobbin.
    EXPECT_EQ(grid->Rows()->recordCount(), 2);
    std::vector<std::string> captions;
    for (const auto& c : grid->Columns())
        captions.push_back(c.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Група", "Код продукт/материал", "Продукт/Материал", "Допълнително име",
                            "Мярка", "Валута", "Дребно", "Разполагаемо 1", "Забележка"}));
    ASSERT_TRUE(grid->MoveToRow("ItemCode = 'Т-002'"));
    // The open command works on the grid's current row, which MoveToRow just set.
    EXPECT_TRUE(host()->execute(kCmdOpen));
    // The product's form shows the bobbin.
    bool found = false;
    // Every live form extender on this thread is searched, because execute() does not return the
    // form it opened.
    for (auto* f : pelta::fw::LiveRegistry<pelta::fw::FormExtender>::shared().ofThread())
        if (f->ObjectName() == "frmItemsDetails") {
            found = true;
            EXPECT_EQ(f->ControlValue("txtCode").toString(), "Т-002");
        }
    EXPECT_TRUE(found);
}

TEST_F(PriceListPrintTest, APresetGivesTheFilterItsParametersBack) {
    auto* r = open();
    auto preset = pelta::makeRef<pelta::PropertyBag>();
    preset->writeProperty("RepView", Variant(5));
    preset->writeProperty("Pricelist1", Variant(kWholesale));
    preset->writeProperty("ItmDimensions", Variant(kGroup));
    preset->writeProperty("Store1", Variant(kStore));
    ASSERT_TRUE(r->ShowReport(Variant(pelta::ObjectRef(preset))));
    EXPECT_EQ(r->Filter()->RepView(), 5);
    std::string t = print();
    EXPECT_TRUE(has(t, "Налично"));
    EXPECT_TRUE(has(t, "8.00"));
    EXPECT_FALSE(has(t, "9.00"));
}

// The screen as the person fills it: the products and the contragent chosen
// in their lists, the purchase period, the contragent's store and the logo
// reach the report.
TEST_F(PriceListPrintTest, TheScreensFieldsChooseProductsClientPeriodStoreTextsAndLogo) {
    execute(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
        "('{00000000-0000-4000-A000-00000000CC01}', 'ТК-1', 'Тест клиент', 'София', "
        "(SELECT ID FROM nom_cgtypes LIMIT 1))");
    // The contragent's own code for the bobbin, expected later in place of the own code.
    execute(
        "INSERT INTO nom_cgitemscodes (ID, Cg_ID, Itm_ID, Measure_ID, Code) VALUES "
        "('{00000000-0000-4000-A000-00000000CC02}', '{00000000-0000-4000-A000-00000000CC01}', "
        "'{00000000-0000-4000-A000-00000000A002}', NULL, 'КЛ-Б')");
    // The bobbin was bought on 02.02.2025, the ampere a year before.
    for (auto [doc, item, day] :
         {std::tuple{"CD01", kBobina, "45690"}, std::tuple{"CD02", kAmper, "45325"}}) {
        execute(std::string("INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate) VALUES "
                            "('{00000000-0000-4000-A000-00000000") +
                doc + "}', 1, '1', " + day + ")");
        // The row key is built from the same four-character suffix as its document.
        execute(std::string("INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES "
                            "('{00000000-0000-4000-A000-0000000001") +
                doc + "}', '{00000000-0000-4000-A000-00000000" + doc + "}', '" + item +
                "', 1000000)");
    }
    auto made = pelta::createObject("PeltaNom15.cFormDispatcher");
    auto dispatcher = pelta::queryRef<IZonFormDispatcher>(made);
    std::string name = "cRepPriceListPrint";
    report = pelta::queryRef<cRepPriceListPrint>(dispatcher->GetForm(name));
    ASSERT_TRUE(report);
    // Init with the site opens the screen itself, unlike open(), which only sets the client site
    // and works through the filter.
    ASSERT_TRUE(report->Init(site.get(), nullptr, Variant()));
    auto* form = dynamic_cast<pelta::fw::FormExtender*>(report->FormExtender());
    ASSERT_TRUE(form);
    // The screen has to offer each of these controls before they are filled below.
    for (const char* control :
         {"selItems", "cboItmType", "dtpFD", "dtpTD", "selContragents", "chkWithPromotions",
          "dtpValidFrom", "dtpValidTo", "txtCgStoreName", "txtCgStorePerson", "txtCgStorePhones",
          "txtCgStoreEmails", "selLogo", "txtLogoDPI"})
        EXPECT_TRUE(form->hasControl(control)) << control;
    form->userSetValue("cboPriceList1", Variant(kRetail));
    form->userSetValue("cboDimValue", Variant(kGroup));
    auto shownNames = [&] {
        std::string names;
        auto rows = report->ReportExtender()->Grid()->Rows();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("ItmName").toString() + ";";
        return names;
    };
    // Both rows go to the next selector titled "Продукти".
    agent->answerSelectorRows({"Code = 'Т-001'", "Code = 'Т-002'"}, "Продукти");
    form->userClick("selItems");
    // The field shows the chosen names joined by ", ".
    EXPECT_EQ(form->ControlValue("selItems").toString(), "Ампер, Бобина");
    // Rows are read back only after kCmdShowRows has refreshed the grid.
    form->Execute(cRepPriceListPrint::kCmdShowRows);
    EXPECT_EQ(shownNames(), "Ампер;Бобина;");
    // Bought in 2025: the bobbin only.
    form->userSetValue("dtpFD", Variant(pelta::makeDate(2025, 1, 1)));
    form->Execute(cRepPriceListPrint::kCmdShowRows);
    EXPECT_EQ(shownNames(), "Бобина;");
    // Cleared so the period does not filter the steps after it.
    form->userSetValue("dtpFD", Variant());
    // The products' field emptied: every product of the group again.
    agent->answerSelector("Code = 'Т-002'", "Продукти");
    form->userClick("selItems");
    // The selector's choice of the bobbin is overwritten by an empty value, which leaves no
    // product chosen.
    form->userSetValue("selItems", Variant(""));
    form->Execute(cRepPriceListPrint::kCmdShowRows);
    EXPECT_EQ(shownNames(), "Ампер;Бобина;");

    agent->answerSelector("Code = 'ТК-1'", "Контрагенти");
    form->userClick("selContragents");
    EXPECT_EQ(form->ControlValue("selContragents").toString(), "Тест клиент");
    // View 6, so the contragent's store texts and codes print.
    form->userSetValue("cboView", Variant(6));
    form->userSetValue("txtCgStoreName", Variant("Склад Запад"));
    form->userSetValue("txtCgStorePerson", Variant("Иван Петров"));
    form->userSetValue("txtCgStorePhones", Variant("0888123456"));
    form->userSetValue("txtCgStoreEmails", Variant("zapad@test.bg"));
    form->userSetValue("dtpValidFrom", Variant(pelta::makeDate(2026, 3, 1)));
    form->userSetValue("dtpValidTo", Variant(pelta::makeDate(2026, 3, 31)));
    form->userSetValue("txtLogoDPI", Variant(300));
    // A path with no file in the test directory.
    form->userSetValue("selLogo", Variant((dir_ / "missing.png").string()));
    // The next save dialog is answered with the fixture's PDF path.
    agent->answerSaveFile(pdf);
    form->Execute(cRepPriceListPrint::kCmdPrintPdf);
    const std::string t = pdftest::text(pdf.string());
    for (const char* shown :
         {"Склад Запад", "Иван Петров", "Тел: 0888123456", "E-mail: zapad@test.bg", "КЛ-Б",
          "Валидност на цените от 01.03.2026 до 31.03.2026"})
        EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    EXPECT_FALSE(has(t, "Т-001")) << "the client's codes, not the own ones";
    // A logo that cannot be read leaves the picture empty; it is still asked for.
    EXPECT_EQ(report->ReportExtender()->Control("imgLogo")->Picture,
              (dir_ / "missing.png").string());
    EXPECT_EQ(report->ReportExtender()->Control("imgLogo")->Dpi, 300);
}

// The group order dialog from the screen: the groups of the rows shown,
// titled by the application's name of the dimension; the order given there
// and the rows within a group by their code, on screen and in the PDF, and
// kept for the next run; a cancelled dialog changes nothing.
TEST_F(PriceListPrintTest, TheGroupOrderChosenInItsDialogPrintsAndIsKept) {
    // A second group, so that the order of groups can change.
    execute(
        "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
        "('{00000000-0000-4000-A000-00000000D002}', '{00000000-0000-4000-A000-00000000D000}', "
        "'Аксесоари', 'Аксесоари')");
    for (auto [id, code, name] :
         {std::tuple{"A003", "Т-003", "Щипка"}, std::tuple{"A004", "Т-004", "Адаптер"}}) {
        execute(std::string("INSERT INTO nom_items (ID, Code, Name, DimValue_ID, Measure_ID, "
                            "DefCurrency_ID, Vat) VALUES ('{00000000-0000-4000-A000-00000000") +
                id + "}', '" + code + "', '" + name +
                "', '{00000000-0000-4000-A000-00000000D002}', "
                "'{00000000-0000-4000-A000-00000000F001}', "
                "'{00000000-0000-4000-A000-00000000F003}', 200000)");
        // id[3] is the last digit of "A003" or "A004" and picks the price row key E106 or E107.
        price(id[3] == '3' ? "E106" : "E107", kRetail,
              (std::string("{00000000-0000-4000-A000-00000000") + id + "}").c_str(), "300000000",
              "360000000", "NULL");
    }
    auto made = pelta::createObject("PeltaNom15.cFormDispatcher");
    auto dispatcher = pelta::queryRef<IZonFormDispatcher>(made);
    std::string name = "cRepPriceListPrint";
    report = pelta::queryRef<cRepPriceListPrint>(dispatcher->GetForm(name));
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->Init(site.get(), nullptr, Variant()));
    auto* form = dynamic_cast<pelta::fw::FormExtender*>(report->FormExtender());
    ASSERT_TRUE(form);
    // Only price list 1 is chosen, and no group, so all four items of both groups are eligible.
    form->userSetValue("cboPriceList1", Variant(kRetail));
    agent->answerSelectorRows(
        {"Code = 'Т-001'", "Code = 'Т-002'", "Code = 'Т-003'", "Code = 'Т-004'"}, "Продукти");
    form->userClick("selItems");
    auto shown = [&] {
        std::string names;
        // Sorted by SeqNo, so the order is the one the dialog assigned and not the order of
        // storage.
        auto rows = report->ReportExtender()->Grid()->Rows()->clone();
        rows->setSort("SeqNo");
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("ItmName").toString() + ";";
        return names;
    };
    // Not yet shown: the dialog reads the rows first. By group, then name.
    std::string groups, title, order;
    // Finds the dialog's grid named grdGroups, appends its group names, and takes the caption of
    // its first column. It returns null when there is no such grid.
    auto groupsOf = [](pelta::fw::FormExtender& g, std::string& names, std::string& caption) {
        for (auto* grid : pelta::fw::services()->gridsOfOwner(g.owner())) {
            if (grid->GridName() != "grdGroups") continue;
            caption = grid->Columns().front().Caption;
            auto view = grid->view();
            for (view->moveFirst(); !view->eof(); view->moveNext())
                names += view->value("DimValueName").toString() + ";";
            return grid;
        }
        return static_cast<pelta::fw::GridExtender*>(nullptr);
    };
    // Answers the modal dialog titled "Подредба" when kCmdSortOrder opens it.
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& g) {
            auto* grid = groupsOf(g, groups, title);
            ASSERT_NE(grid, nullptr);
            order = g.ControlValue("cboRowOrder").toString();
            // "Група печат" put first: the other group moves after it. The
            // rows of a group by their code.
            auto view = grid->view();
            for (view->moveFirst(); !view->eof(); view->moveNext())
                if (view->value("DimValueName").toString() == "Група печат") break;
            ASSERT_FALSE(view->eof());
            // The row is made current before editCell and commitRow, as when a person types into
            // it.
            ASSERT_TRUE(grid->SetCurrentBookmark(view->bookmark()));
            ASSERT_TRUE(grid->editCell("SeqNo", Variant(1)));
            ASSERT_TRUE(grid->commitRow());
            std::string placed;
            auto sorted = grid->Rows()->clone();
            sorted->setSort("SeqNo");
            for (sorted->moveFirst(); !sorted->eof(); sorted->moveNext())
                placed += sorted->value("DimValueName").toString() + " " +
                          sorted->value("SeqNo").toString() + ";";
            // Giving one group SeqNo 1 renumbered the other to 2.
            EXPECT_EQ(placed, "Група печат 1;Аксесоари 2;");
            // The rows within each group are then ordered by code.
            g.userSetValue("cboRowOrder", Variant(frmPrintSortOrder::kByItemCode));
            auto footers = pelta::fw::services()->footersOfOwner(g.owner());
            ASSERT_FALSE(footers.empty());
            footers.front()->click(kFooterConfirm);
        },
        "Подредба");
    form->Execute(cRepPriceListPrint::kCmdSortOrder);
    EXPECT_EQ(groups, "Аксесоари;Група печат;");
    EXPECT_EQ(title, "Група");
    EXPECT_EQ(order, "1") << "the rows' own order at first";
    // By code, Щипка (Т-003) comes before Адаптер (Т-004), although by name Адаптер would come
    // first.
    EXPECT_EQ(shown(), "Ампер;Бобина;Щипка;Адаптер;");
    // Read again for the PDF: the order is kept.
    agent->answerSaveFile(pdf);
    form->Execute(cRepPriceListPrint::kCmdPrintPdf);
    std::string t = pdftest::text(pdf.string());
    ASSERT_NE(t.find("Аксесоари"), std::string::npos) << t;
    // The PDF reads the rows again and keeps the same order.
    EXPECT_LT(t.find("Група печат"), t.find("Аксесоари")) << t;
    EXPECT_LT(t.find("Бобина"), t.find("Щипка")) << t;
    EXPECT_LT(t.find("Щипка"), t.find("Адаптер")) << t;

    // Cancelled: the order stays; the dialog offers the groups as they print.
    groups.clear();
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& g) {
            groupsOf(g, groups, title);
            order = g.ControlValue("cboRowOrder").toString();
            // Changed and then cancelled, so the change must not stick.
            g.userSetValue("cboRowOrder", Variant(frmPrintSortOrder::kByItemName));
            auto footers = pelta::fw::services()->footersOfOwner(g.owner());
            ASSERT_FALSE(footers.empty());
            footers.front()->click(kFooterCancel);
        },
        "Подредба");
    form->Execute(cRepPriceListPrint::kCmdSortOrder);
    // The dialog now lists the groups in the order chosen before.
    EXPECT_EQ(groups, "Група печат;Аксесоари;");
    // The row order chosen earlier is what the dialog shows on reopening.
    EXPECT_EQ(order, "2");
    form->Execute(cRepPriceListPrint::kCmdShowRows);
    // Cancelling left the earlier order in place.
    EXPECT_EQ(shown(), "Ампер;Бобина;Щипка;Адаптер;");
}

TEST_F(PriceListPrintTest, ThePriceListPrintsItsPricesWithAndWithoutVatByGroup) {
    const std::string file = (dir_ / "list.pdf").string();
    // A client price list: its type is its key.
    ASSERT_EQ(PrintPriceList(nullptr, connection.get(), kRetail, "", file), 1);
    std::string t = pdftest::text(file);
    for (const char* shown :
         {"ЦЕНОВА ЛИСТА", "Контрагент: Ценова листа: Тест дребно", "Продукт/материал", "Цена ДДС",
          "Група Група печат", "Ампер TST ТБР 10.00 12.00", "Бобина TST ТБР 5.00 6.00",
          "Ценови листи", "Стр. 1 от 1"})
        EXPECT_NE(t.find(shown), std::string::npos) << shown << "\n" << t;
    // Within the group, the amper is printed before the bobbin.
    EXPECT_LT(t.find("Ампер"), t.find("Бобина"));
}

// The price list on screen, as 107 of the price list forms shows it: its
// rows by group, 102 opening a row's product, and printed from there.
TEST_F(PriceListPrintTest, ThePriceListShownOnScreenOpensAProductAndPrints) {
    pelta::ObjectRef screen = ShowPriceList(site.get(), kRetail, "");
    auto* shown = dynamic_cast<arPriceList*>(screen.get());
    ASSERT_TRUE(shown);
    auto* form = dynamic_cast<pelta::fw::FormExtender*>(shown->FormExtender());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->documentShown());
    EXPECT_EQ(form->Caption(), "Ценова листа: Тест дребно");
    EXPECT_FALSE(form->hasControl("cboPreset")) << "nothing of its own to keep";
    auto grid = shown->ReportExtender()->Grid();
    ASSERT_TRUE(grid && grid->Rows());
    std::string rows;
    auto r = grid->Rows()->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext())
        rows += r->value("ItemName").toString() + " " + r->value("BasePrice").toString() + ";";
    // The grid holds plain prices, 10 and 5, not the stored scaled values.
    EXPECT_EQ(rows, "Ампер 10;Бобина 5;");
    std::vector<std::string> captions;
    for (const auto& c : grid->Columns())
        captions.push_back(c.Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Група", "Код продукт/материал", "Продукт/материал",
                                        "Валута", "Мярка", "Цена", "Цена ДДС"}));
    ASSERT_TRUE(grid->MoveToRow("ItemCode = 'Т-001'"));
    form->Execute(kCmdOpen);
    bool opened = false;
    for (auto* f : pelta::fw::LiveRegistry<pelta::fw::FormExtender>::shared().ofThread())
        opened = opened || (f->ObjectName() == "frmItemsDetails" &&
                            f->ControlValue("txtCode").toString() == "Т-001");
    EXPECT_TRUE(opened);
    agent->answerSaveFile(pdf);
    // Printed with the report screen's own PDF command.
    form->Execute(cReportScreen::kCmdPrintPdf);
    const std::string t = pdftest::text(pdf.string());
    for (const char* printed : {"Контрагент: Ценова листа: Тест дребно", "Група Група печат",
                                "Ампер TST ТБР 10.00 12.00", "Бобина TST ТБР 5.00 6.00"})
        EXPECT_NE(t.find(printed), std::string::npos) << printed << "\n" << t;
    // The shown screen is terminated by the test itself.
    TerminateRefs(screen);
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

using pelta::Variant;

// The group order dialog over rows of two groups.
TEST(PrintSortOrder, GroupsPrintInTheOrderGivenAndRowsByTheColumnChosen) {
    // Only the fields the dialog reads and writes are built, in memory.
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField("DimValueName", pelta::FieldType::Text);
    rows->appendField("ItemCode", pelta::FieldType::Text);
    rows->appendField("ItmName", pelta::FieldType::Text);
    rows->appendField("RowNo", pelta::FieldType::Long);
    rows->appendField("SeqNo", pelta::FieldType::Long);
    rows->open();
    int no = 0;
    for (auto [g, code, name] : {std::tuple{"Напитки", "3", "Вода"},
                                 {"Напитки", "1", "Сок"},
                                 {"Храни", "2", "Хляб"},
                                 {"Храни", "4", "Бисквити"}}) {
        rows->addNew();
        rows->setValue("DimValueName", Variant(g));
        rows->setValue("ItemCode", Variant(code));
        rows->setValue("ItmName", Variant(name));
        // RowNo and SeqNo both start as the entry order 1 to 4.
        rows->setValue("RowNo", Variant(++no));
        rows->setValue("SeqNo", Variant(no));
        rows->update();
    }
    // The rows are committed before the dialog reads them.
    rows->updateBatch();
    auto made = PeltaNom15::FormDispatcherGetForm("frmPrintSortOrder");
    auto form = pelta::queryRef<frmPrintSortOrder>(made);
    ASSERT_TRUE(form);
    form->Init(rows);
    // Four rows fall into two distinct groups.
    ASSERT_EQ(form->Groups()->recordCount(), 2);
    form->SetGroupOrder("Храни", 1);
    form->SetGroupOrder("Напитки", 2);
    form->SetRowOrder(frmPrintSortOrder::kByItemName);
    // OK writes the new positions into SeqNo of the caller's rows.
    ASSERT_TRUE(form->OK());
    auto read = rows->clone();
    read->setSort("SeqNo");
    std::vector<std::string> order;
    for (read->moveFirst(); !read->eof(); read->moveNext())
        order.push_back(read->value("ItmName").toString());
    // Храни comes first and its rows are sorted by name: Бисквити, Хляб. Напитки follows: Вода,
    // Сок.
    EXPECT_EQ(order, (std::vector<std::string>{"Бисквити", "Хляб", "Вода", "Сок"}));
    form->SetRowOrder(frmPrintSortOrder::kByItemCode);
    // A second OK on the same form renumbers the same rows again.
    ASSERT_TRUE(form->OK());
    order.clear();
    read->setSort("SeqNo");
    for (read->moveFirst(); !read->eof(); read->moveNext())
        order.push_back(read->value("ItemCode").toString());
    // By code, Храни gives 2, 4 and Напитки gives 1, 3.
    EXPECT_EQ(order, (std::vector<std::string>{"2", "4", "1", "3"}));
    form->Terminate();
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

// The screen's presets: the whole filter saved under a name, another chosen,
// the first chosen back with every control as it was; renamed, deleted; a
// person's presets are theirs alone.
class PriceListPresetsTest : public PriceListPrintTest {
protected:
    // Stores the report in the fixture, so TearDown closes it whatever the test does.
    pelta::fw::FormExtender* screen() {
        auto made = pelta::createObject("PeltaNom15.cFormDispatcher");
        auto dispatcher = pelta::queryRef<IZonFormDispatcher>(made);
        std::string name = "cRepPriceListPrint";
        report = pelta::queryRef<cRepPriceListPrint>(dispatcher->GetForm(name));
        EXPECT_TRUE(report);
        EXPECT_TRUE(report->Init(site.get(), nullptr, Variant()));
        return dynamic_cast<pelta::fw::FormExtender*>(report->FormExtender());
    }
    static std::string value(pelta::fw::FormExtender* f, const char* control) {
        Variant v = f->ControlValue(control);
        // Null and empty both read as "", so cleared controls compare with "".
        return v.isNull() || v.isEmpty() ? std::string() : v.toString();
    }
    static std::string presets(pelta::fw::FormExtender* f) {
        std::string names;
        // The rows of the preset combo's list are cloned before they are walked.
        auto rows = f->controlList("cboPreset")->rows->clone();
        if (rows->recordCount() == 0) return names;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("Name").toString() + ";";
        return names;
    }
    std::string shownNames() {
        std::string names;
        auto rows = report->ReportExtender()->Grid()->Rows();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("ItmName").toString() + ";";
        return names;
    }
};

TEST_F(PriceListPresetsTest, APresetChosenBackRestoresEveryControl) {
    auto* f = screen();
    ASSERT_TRUE(f);
    // Admin starts with no presets.
    EXPECT_EQ(presets(f), "");
    // The chains' view over the retail list, the amper alone, and every option.
    const std::pair<const char*, Variant> chains[] = {
        {"cboView", Variant(6)},
        {"cboPriceList1", Variant(kRetail)},
        {"txtPriceListName1", Variant("Дребно")},
        {"cboTO1", Variant(kSchema)},
        {"cboPriceList2", Variant(kWholesale)},
        {"txtPriceListName2", Variant("Едро")},
        {"cboStore1", Variant(kStore)},
        {"cboDimValue", Variant(kGroup)},
        {"chkVat", Variant(true)},
        {"chkWithPromotions", Variant(true)},
        {"chkWithDiffs", Variant(true)},
        {"chkAddNames", Variant(true)},
        {"cobMarj", Variant(2)},
        {"txtCaption", Variant("Заглавие А")},
        {"txtOfferNo", Variant("17")},
        {"dtpFD", Variant(pelta::makeDate(2025, 1, 1))},
        {"dtpValidTo", Variant(pelta::makeDate(2026, 3, 31))},
        {"txtCgStoreName", Variant("Склад Запад")},
        {"txtCgStorePerson", Variant("Иван Петров")},
        {"txtCgStorePhones", Variant("0888123456")},
        {"txtCgStoreEmails", Variant("zapad@test.bg")},
        {"txtLogoDPI", Variant(300)},
    };
    for (const auto& [control, v] : chains)
        f->userSetValue(control, v);
    agent->answerSelector("Code = 'Т-001'", "Продукти");
    f->userClick("selItems");
    ASSERT_EQ(value(f, "selItems"), "Ампер");
    // The name prompt titled "Име на готовия филтър" is answered with the name.
    agent->answerInput(Variant("Вериги"), "Име на готовия филтър");
    f->Execute(cRepPriceListPrint::kCmdSavePreset);
    EXPECT_EQ(value(f, "cboPreset"), "Вериги");

    // Another filter: the client list over the wholesale prices, nothing else.
    for (const auto& [control, v] : chains)
        f->userSetValue(control, Variant());
    f->userSetValue("selItems", Variant(""));
    f->userSetValue("cboView", Variant(1));
    f->userSetValue("cboPriceList1", Variant(kWholesale));
    f->userSetValue("cboDimValue", Variant(kGroup));
    agent->answerInput(Variant("Едро"));
    f->Execute(cRepPriceListPrint::kCmdSavePreset);
    EXPECT_EQ(presets(f), "Вериги;Едро;");
    f->Execute(cRepPriceListPrint::kCmdShowRows);
    // The product field is empty, so both items of the group show.
    EXPECT_EQ(shownNames(), "Ампер;Бобина;");

    f->userSetValue("cboPreset", Variant("Вериги"));
    // Choosing the preset sets every control back, compared through toString.
    for (const auto& [control, v] : chains)
        EXPECT_EQ(value(f, control), v.toString()) << control;
    EXPECT_EQ(value(f, "selItems"), "Ампер");
    // A control the preset never set stays empty.
    EXPECT_EQ(value(f, "txtPriceListName3"), "");
    // The amper alone is what the filter chooses again, not only what it shows.
    f->userSetValue("dtpFD", Variant());
    f->Execute(cRepPriceListPrint::kCmdShowRows);
    EXPECT_EQ(shownNames(), "Ампер;");
    pelta::Bytes params;
    std::string description;
    // The stored description joins the view's title with the two price captions.
    ASSERT_TRUE(report->Presets()->Find("Вериги", params, description));
    EXPECT_EQ(description, "Ценова листа за търговски вериги; Дребно; Едро");

    f->userSetValue("cboPreset", Variant("Едро"));
    EXPECT_EQ(value(f, "cboView"), "1");
    EXPECT_EQ(value(f, "cboPriceList1"), kWholesale);
    EXPECT_EQ(value(f, "cboPriceList2"), "");
    // A cleared checkbox reads back as the text "False".
    EXPECT_EQ(value(f, "chkVat"), "False");
    EXPECT_EQ(value(f, "selItems"), "");
    f->Execute(cRepPriceListPrint::kCmdShowRows);
    EXPECT_EQ(shownNames(), "Ампер;Бобина;");
}

TEST_F(PriceListPresetsTest, PresetsAreRenamedDeletedAndThePersonsOwn) {
    auto* f = screen();
    ASSERT_TRUE(f);
    f->userSetValue("cboPriceList1", Variant(kRetail));
    agent->answerInput(Variant("Първи"));
    f->Execute(cRepPriceListPrint::kCmdSavePreset);
    agent->answerInput(Variant("Втори"));
    f->Execute(cRepPriceListPrint::kCmdSavePreset);
    // A name taken is said; the preset keeps its name.
    agent->answerInput(Variant("Първи"));
    // Renaming to a name that is already taken shows this message and keeps the old name.
    f->Execute(cRepPriceListPrint::kCmdRenamePreset);
    EXPECT_EQ(agent->last().text, "Готов филтър с името 'Първи' вече има.");
    agent->answerInput(Variant("Трети"));
    f->Execute(cRepPriceListPrint::kCmdRenamePreset);
    EXPECT_EQ(presets(f), "Първи;Трети;");
    EXPECT_EQ(value(f, "cboPreset"), "Трети");
    // The confirmation titled "Трети" is answered No, so nothing is deleted.
    agent->answer(vbNo, "Трети");
    f->Execute(cRepPriceListPrint::kCmdDeletePreset);
    EXPECT_EQ(presets(f), "Първи;Трети;");
    agent->answer(vbYes, "Трети");
    f->Execute(cRepPriceListPrint::kCmdDeletePreset);
    EXPECT_EQ(presets(f), "Първи;");
    EXPECT_EQ(value(f, "cboPreset"), "");
    // With no preset chosen, delete only asks for one.
    f->Execute(cRepPriceListPrint::kCmdDeletePreset);
    EXPECT_EQ(agent->last().text, "Изберете готов филтър.");
    // Terminated before the connection switches to another person.
    report->Terminate();

    // Another person sees none of them; the same person, reopening, sees theirs.
    execute(
        "INSERT INTO sec_users (ID, Name, FullName, IsActive) VALUES "
        "('{00000000-0000-4000-A000-00000000AA01}', 'petrov', 'Петров', 1)");
    // A second person, who has no presets of their own.
    connect("petrov");
    f = screen();
    ASSERT_TRUE(f);
    EXPECT_EQ(presets(f), "");
    report->Terminate();
    connect("admin");
    f = screen();
    ASSERT_TRUE(f);
    EXPECT_EQ(presets(f), "Първи;");
    f->userSetValue("cboPreset", Variant("Първи"));
    EXPECT_EQ(value(f, "cboPriceList1"), kRetail);
}

}  // namespace
}  // namespace screentest
