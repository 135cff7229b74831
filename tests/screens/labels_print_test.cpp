// The shelf labels as a person prints them over the service: the filter's
// fields, the rows on screen, the PDF of the sheet read back (prices,
// measure lines, stars, codes cut for a supplier, the used positions of the
// first sheet and the copies), the presets of the filter, and the lines
// every label prints worked out by hand.
#include "framework/form_extender.h"
#include "framework/report/report_extender.h"
#include "library/reports/cRepLabelsPrint.h"
#include "library/reports/mdLabels.h"
#include "screen_support.h"
#include "tests/pdf_text.h"

namespace screentest {
namespace {

using pelta::Variant;

// IDs of the two shelves and the price-list type inserted in SetUp. All three prices belong to
// kRetail.
constexpr const char* kShelfA = "{00000000-0000-4000-A000-0000000051A1}";
constexpr const char* kShelfB = "{00000000-0000-4000-A000-0000000051B2}";
constexpr const char* kRetail = "{00000000-0000-4000-A000-0000000051C1}";

// Three products: the lamp (1234.50 with VAT, three stars, an EAN-13, on
// shelf A, its supplier's code "ДС-77"), the bulb (0.80, no stars, no
// barcode, on shelf A) and the cable (12.00, on shelf B).
class LabelsPrintTest : public ScreenTest {
protected:
    // Every item and price uses the measure 'бр.' inserted here, which is the "1 бр." printed on
    // the labels.
    void SetUp() override {
        ScreenTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO nom_measures (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-0000000051F1}', 'бр.', 'Брой етикет')",
                 "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-0000000051C1}', 'ЕТД', 'Етикети дребно')",
                 "INSERT INTO nom_shelves (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-0000000051A1}', 'СА', 'Стелаж А')",
                 "INSERT INTO nom_shelves (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-0000000051B2}', 'СБ', 'Стелаж Б')",
                 "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
                 "('{00000000-0000-4000-A000-0000000051D1}', 'ДЕ-1', 'Доставчик Етикет', 'Русе', "
                 "(SELECT ID FROM nom_cgtypes LIMIT 1))",
             })
            execute(sql);
        // Priorities 3, 0 and 1 become the stars. Prices with VAT are scaled by 10^8: 123450000000
        // is 1234.50, 80000000 is 0.80 and 1200000000 is 12.00.
        item("1", "ЛМ1234", "Лампа Етикет", 3, "123450000000");
        item("2", "КР0002", "Крушка Етикет", 0, "80000000");
        item("3", "КБ0003", "Кабел Етикет", 1, "1200000000");
        onShelf("1", kShelfA);
        onShelf("2", kShelfA);
        onShelf("3", kShelfB);
        // Only the lamp (ID suffix E1) gets a barcode.
        execute(
            "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode, Type) VALUES "
            "('{00000000-0000-4000-A000-0000000052E1}', '{00000000-0000-4000-A000-0000000051E1}', "
            "'5901234123457', 1)");
        // The lamp's code for the supplier 'ДЕ-1', which prints only when that supplier is chosen.
        execute(
            "INSERT INTO nom_itemssupplcodes (ID, Itm_ID, Cg_ID, Code) VALUES "
            "('{00000000-0000-4000-A000-0000000053E1}', '{00000000-0000-4000-A000-0000000051E1}', "
            "'{00000000-0000-4000-A000-0000000051D1}', 'ДС-77')");
        // Every print() overwrites this one file, so each page count reads the latest sheet.
        pdf = dir_ / "labels.pdf";
    }
    // `n` is appended to fixed ID prefixes, so it must be one character to keep the IDs the same
    // length. BasePrice is always 1; only the price with VAT varies, and that is the one the
    // labels print.
    void item(const char* n, const char* code, const char* name, int priority,
              const char* priceWithVat) {
        execute(std::string("INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat, Priority) "
                            "VALUES ('{00000000-0000-4000-A000-0000000051E") +
                n + "}', '" + code + "', '" + name +
                "', '{00000000-0000-4000-A000-0000000051F1}', 200000, " + std::to_string(priority) +
                ")");
        execute(std::string("INSERT INTO nom_prices (ID, PlType_ID, Itm_ID, Currency_ID, "
                            "Measure_ID, BasePrice, BasePriceWithVat) VALUES "
                            "('{00000000-0000-4000-A000-0000000054E") +
                n + "}', '" + kRetail + "', '{00000000-0000-4000-A000-0000000051E" + n +
                "}', (SELECT ID FROM nom_currencies LIMIT 1), "
                "'{00000000-0000-4000-A000-0000000051F1}', 1, " +
                priceWithVat + ")");
    }
    // Links item `n` to `shelf`. The row ID is built from `n` the same way item() builds it.
    void onShelf(const char* n, const char* shelf) {
        execute(std::string("INSERT INTO nom_itemsshelves (ID, Itm_ID, Shelf_ID) VALUES "
                            "('{00000000-0000-4000-A000-0000000055E") +
                n + "}', '{00000000-0000-4000-A000-0000000051E" + n + "}', '" + shelf + "')");
    }

    // Opens the report through the form dispatcher by name and initialises it with no argument.
    // Returns null if the extender is not a FormExtender, which callers assert.
    pelta::fw::FormExtender* screen() {
        auto made = pelta::createObject("PeltaNom15.cFormDispatcher");
        auto dispatcher = pelta::queryRef<IZonFormDispatcher>(made);
        std::string name = "cRepLabelsPrint";
        report = pelta::queryRef<cRepLabelsPrint>(dispatcher->GetForm(name));
        EXPECT_TRUE(report);
        EXPECT_TRUE(report->Init(site.get(), nullptr, Variant()));
        return dynamic_cast<pelta::fw::FormExtender*>(report->FormExtender());
    }
    // Joins each grid row's ItemName with ";". An empty set returns early, without moving to the
    // first row.
    std::string shown() {
        std::string names;
        auto rows = report->ReportExtender()->Grid()->Rows();
        if (rows->recordCount() == 0) return names;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("ItemName").toString() + ";";
        return names;
    }
    // The save-file answer must be registered before Execute, which asks where to save. The PDF's
    // text is then read back.
    std::string print(pelta::fw::FormExtender* f) {
        agent->answerSaveFile(pdf);
        f->Execute(cRepLabelsPrint::kCmdPrintPdf);
        return pdftest::text(pdf.string());
    }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }
    pelta::fw::ReportExtender* host() {
        return dynamic_cast<pelta::fw::ReportExtender*>(report->ReportExtender());
    }

    pelta::Ref<cRepLabelsPrint> report;
    fs::path pdf;
};

TEST_F(LabelsPrintTest, AShelfsLabelsPrintTheirPriceMeasureStarsAndBarcode) {
    auto* f = screen();
    ASSERT_TRUE(f);
    f->userSetValue("selPriceList", Variant(kRetail));
    f->userSetValue("selShelf", Variant(kShelfA));
    f->Execute(cRepLabelsPrint::kCmdShowRows);
    // Only shelf A's two items are listed; the cable is on shelf B.
    EXPECT_EQ(shown(), "Крушка Етикет;Лампа Етикет;");
    const std::string t = print(f);
    EXPECT_EQ(pdftest::pages(pdf.string()), 1);
    for (const char* printed : {"Лампа Етикет", "1 234,50 лв.", "Крушка Етикет", "0,80 лв.",
                                "с ДДС за 1 бр.", "***", "ЛМ1234", "5901234123457"})
        EXPECT_TRUE(has(t, printed)) << printed << "\n" << t;
    // Three stars from the lamp and none from the bulb, which also means no other "*" appears in
    // the text.
    EXPECT_EQ(pdftest::count(t, "*"), 3) << "the bulb has no stars";
    // Thousands are grouped with a space and decimals use a comma, so "1,234" must never appear.
    EXPECT_FALSE(has(t, "1,234")) << t;
    EXPECT_FALSE(has(t, "Кабел")) << "on the other shelf";
    EXPECT_FALSE(has(t, "ДС-77")) << "no supplier chosen";
    // "#" only appears in codes cut into groups, and that happens only when a supplier is chosen.
    EXPECT_FALSE(has(t, "#")) << "codes are cut only for a supplier";
    // The period: this year and a week.
    const std::string year = std::to_string(pelta::splitDate(pelta::now()).year);
    EXPECT_TRUE(has(t, year)) << t;
}

TEST_F(LabelsPrintTest, ASuppliersCodesPrintBesideTheOwnCodesCutIntoGroups) {
    auto* f = screen();
    ASSERT_TRUE(f);
    f->userSetValue("selPriceList", Variant(kRetail));
    // Each selector answer is registered before the click that opens the selector. The condition
    // picks the row to return.
    agent->answerSelector("Code = 'ДЕ-1'", "Контрагенти");
    f->userClick("selCgSuppl");
    EXPECT_EQ(f->ControlValue("selCgSuppl").toString(), "Доставчик Етикет");
    agent->answerSelector("Code = 'ЛМ1234'", "Продукти");
    f->userClick("selItems");
    f->Execute(cRepLabelsPrint::kCmdShowRows);
    EXPECT_EQ(shown(), "Лампа Етикет;");
    const std::string t = print(f);
    EXPECT_TRUE(has(t, "ДС-77")) << t;
    // The own code "ЛМ1234" is split into the first two characters, the next two and the rest,
    // joined by "#".
    EXPECT_TRUE(has(t, "ЛМ#12#34")) << t;
}

// Small labels of 48 mm: four side by side on the 200 mm the page prints,
// nine rows of 30 mm on its 287 mm: 36 a page.
TEST_F(LabelsPrintTest, TheUsedPositionsAndTheCopiesFillTheSheetsAsCounted) {
    auto* f = screen();
    ASSERT_TRUE(f);
    f->userSetValue("selPriceList", Variant(kRetail));
    // Three items at 12 copies each make the 36 rows checked below.
    f->userSetValue("txtCopies", Variant(12));
    f->userSetValue("txtUsed", Variant(3));
    f->Execute(cRepLabelsPrint::kCmdShowRows);
    EXPECT_EQ(report->Rows()->recordCount(), 36);
    EXPECT_EQ(host()->sheet().Columns, 4);
    print(f);
    // 3 used plus 36 labels take 39 positions, more than the 36 a sheet holds.
    EXPECT_EQ(pdftest::pages(pdf.string()), 2) << "3 used and 36 labels take 39 positions";
    f->userSetValue("txtUsed", Variant());
    print(f);
    EXPECT_EQ(pdftest::pages(pdf.string()), 1) << "36 labels fill one sheet";
    f->userSetValue("txtCopies", Variant(11));
    f->userSetValue("txtUsed", Variant(4));
    print(f);
    // 3 items × 11 copies = 33, plus 4 used, is 37 positions.
    EXPECT_EQ(pdftest::pages(pdf.string()), 2) << "the 37th position begins a sheet";
    // Labels of 100 by 50 mm: two a row, five rows a page.
    f->userSetValue("txtUsed", Variant(0));
    f->userSetValue("txtCopies", Variant(4));
    f->userSetValue("txtLabelWidth", Variant(100));
    f->userSetValue("txtLabelHeight", Variant(50));
    print(f);
    EXPECT_EQ(host()->sheet().Columns, 2);
    EXPECT_EQ(pdftest::pages(pdf.string()), 2) << "12 labels, 10 a page";
    // The large labels print the shelf.
    f->userSetValue("optType", Variant(2));
    f->userSetValue("txtLabelWidth", Variant());
    f->userSetValue("txtLabelHeight", Variant());
    const std::string t = print(f);
    EXPECT_EQ(host()->layout().Name, "arLabelsLarge");
    EXPECT_EQ(host()->sheet().Columns, 3);
    EXPECT_TRUE(has(t, "Стелаж Б")) << t;
}

TEST_F(LabelsPrintTest, APresetBringsTheFilterBackForThePersonAlone) {
    auto* f = screen();
    ASSERT_TRUE(f);
    f->userSetValue("selPriceList", Variant(kRetail));
    f->userSetValue("selShelf", Variant(kShelfB));
    f->userSetValue("optType", Variant(2));
    f->userSetValue("txtUsed", Variant(5));
    f->userSetValue("txtCopies", Variant(2));
    agent->answerSelector("Code = 'ДЕ-1'", "Контрагенти");
    f->userClick("selCgSuppl");
    // Each input answer gives the name the next preset is saved under.
    agent->answerInput(Variant("Кабели"));
    f->Execute(cRepLabelsPrint::kCmdSavePreset);
    f->userSetValue("selShelf", Variant(kShelfA));
    f->userSetValue("optType", Variant(1));
    f->userSetValue("txtUsed", Variant());
    // The second preset differs in shelf, type, used positions and supplier, so loading "Кабели"
    // afterwards must bring back its own values rather than the current ones.
    f->userSetValue("selCgSuppl", Variant(""));
    agent->answerInput(Variant("Стелаж А"));
    f->Execute(cRepLabelsPrint::kCmdSavePreset);

    f->userSetValue("cboPreset", Variant("Кабели"));
    EXPECT_EQ(f->ControlValue("selShelf").toString(), kShelfB);
    EXPECT_EQ(f->ControlValue("optType").toString(), "2");
    EXPECT_EQ(f->ControlValue("txtUsed").toString(), "5");
    EXPECT_EQ(f->ControlValue("txtCopies").toString(), "2");
    EXPECT_EQ(f->ControlValue("selCgSuppl").toString(), "Доставчик Етикет");
    f->Execute(cRepLabelsPrint::kCmdShowRows);
    // Shelf B holds only the cable, and 2 copies list it twice.
    EXPECT_EQ(shown(), "Кабел Етикет;Кабел Етикет;");
    pelta::Bytes params;
    std::string description;
    // Find fills the stored parameters and the description, which names the large label type
    // chosen.
    ASSERT_TRUE(report->Presets()->Find("Кабели", params, description));
    EXPECT_EQ(description, "Големи етикети");
    report->Terminate();

    execute(
        "INSERT INTO sec_users (ID, Name, FullName, IsActive) VALUES "
        "('{00000000-0000-4000-A000-0000000056A1}', 'ivanova', 'Иванова', 1)");
    // Another user sees none of these presets, because they belong to the person who saved them.
    connect("ivanova");
    f = screen();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->controlList("cboPreset")->rows->recordCount(), 0);
}

// The lines of a label, worked out by hand.
TEST(LabelLines, PriceMeasureStarsCodeAndPeriod) {
    EXPECT_EQ(LabelPrice(1234.5), "1 234,50 лв.");
    EXPECT_EQ(LabelPrice(0.5), "0,50 лв.");
    // Rounding to two decimals carries into the thousands: 999.999 becomes "1 000,00".
    EXPECT_EQ(LabelPrice(999.999), "1 000,00 лв.");
    EXPECT_EQ(LabelPrice(1234567.891), "1 234 567,89 лв.");
    // A negative price keeps its sign in front.
    EXPECT_EQ(LabelPrice(-12.3), "-12,30 лв.");
    EXPECT_EQ(LabelMeasure("кг"), "с ДДС за 1 кг");
    // With no measure, the "за 1 ..." part is left out.
    EXPECT_EQ(LabelMeasure(""), "с ДДС");
    EXPECT_EQ(LabelStars(4), "****");
    EXPECT_EQ(LabelStars(0), "");
    EXPECT_EQ(LabelCutCode("ABCDEFG"), "AB#CD#EFG");
    // When the code runs out, the later groups are empty but still get their "#".
    EXPECT_EQ(LabelCutCode("АБВ"), "АБ#В#");
    // 2027 begins on a Friday: its first days are week 00, 4 January week 01.
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2027, 1, 1)), "202700");
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2027, 1, 3)), "202700");
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2027, 1, 4)), "202701");
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2027, 12, 31)), "202752");
    // 2026 begins on a Thursday: 4 January is in the first week.
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2026, 1, 1)), "202601");
    EXPECT_EQ(LabelPeriod(pelta::makeDate(2026, 12, 8)), "202650");
    EXPECT_EQ(LabelColumns(48, 5), 4);
    EXPECT_EQ(LabelColumns(66, 5), 3);
    EXPECT_EQ(LabelColumns(100, 5), 2);
    // A label wider than the page still gives one column.
    EXPECT_EQ(LabelColumns(250, 5), 1);
}

}  // namespace
}  // namespace screentest
