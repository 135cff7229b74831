// The item reports as a person runs them over the demo database: the
// filter's checks told before anything is read, the rows on screen, the
// PDF read back (title, description, groups, bold totals), and a report
// started by a host with a filter's outer bag. The figures themselves are
// the service's tests'.
#include "framework/form_extender.h"
#include "framework/report/report_extender.h"
#include "library/reports/arBomsCost.h"
#include "library/reports/arItemsMinMaxQuantity.h"
#include "library/reports/arRepItemsReserved.h"
#include "platform/automation/guid.h"
#include "screen_support.h"
#include "tests/pdf_text.h"

namespace screentest {
namespace {

using pelta::Variant;

// Each test opens one report form through the form dispatcher by name and initialises it with the
// test site. The fixture keeps its report extender and a closure that terminates it at teardown.
class ItemReportsTest : public ScreenTest {
protected:
    // R must offer Init, ReportExtender, FormExtender and Terminate. The method returns null after
    // a recorded failure when the dispatcher gives no form. Each call replaces terminate, so only
    // the last report opened is terminated at teardown.
    template <class R>
    pelta::fw::FormExtender* open(const char* name, pelta::Ref<R>& into) {
        auto dispatcher =
            pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
        std::string n = name;
        into = pelta::queryRef<R>(dispatcher->GetForm(n));
        EXPECT_TRUE(into);
        if (!into) return nullptr;
        EXPECT_TRUE(into->Init(site.get(), nullptr, Variant()));
        reportExt = dynamic_cast<pelta::fw::ReportExtender*>(into->ReportExtender());
        // The lambda captures the Ref by value and so keeps the report alive until it runs.
        terminate = [into] { into->Terminate(); };
        return dynamic_cast<pelta::fw::FormExtender*>(into->FormExtender());
    }
    void TearDown() override {
        if (terminate) terminate();
        ScreenTest::TearDown();
    }
    // The agent is primed to answer the save dialog with this path. The print command then writes
    // the PDF there, and its text is extracted for searching.
    std::string print(pelta::fw::FormExtender* f) {
        const fs::path pdf = dir_ / "report.pdf";
        agent->answerSaveFile(pdf);
        f->Execute(cReportScreen::kCmdPrintPdf);
        return pdftest::text(pdf.string());
    }
    // The messages told so far, joined by "|".
    std::string told() {
        // Only message boxes are kept, each followed by "|", with a non-empty caption in brackets:
        // text "A" with caption "B" gives "A [B]|".
        std::string out;
        for (const auto& p : agent->prompts())
            if (p.kind == pelta::fw::PromptKind::MessageBox)
                out += p.text + (p.caption.empty() ? "" : " [" + p.caption + "]") + "|";
        return out;
    }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }

    pelta::fw::ReportExtender* reportExt = nullptr;
    std::function<void()> terminate;
};

TEST_F(ItemReportsTest, TheCostAsksForAPriceListThenPrintsEachBillWithItsBoldTotal) {
    pelta::Ref<arBomsCost> report;
    auto* f = open("arBomsCost", report);
    ASSERT_TRUE(f);
    // With no price list chosen, showing rows is refused by a message and no rows are read.
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_EQ(told(), "Невалидна ценова листа [Себестойност през рецепти]|");
    EXPECT_FALSE(report->Rows());
    const std::string list =
        scalar("SELECT ID FROM nom_pricelisttypes WHERE Code = '1'").toString();
    ASSERT_FALSE(list.empty());
    f->userSetValue("cboPriceList", Variant(list));
    f->userSetValue("dtpTD", Variant(pelta::makeDate(2025, 6, 30)));
    f->Execute(cReportScreen::kCmdShowRows);
    auto rows = report->Rows();
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->recordCount(), 0);
    // The demo's two products: an active bill each, of three rows and a total.
    int totals = 0;
    // Each total row must use the bold style and have a known cost.
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (rows->value("IsTotal").toBool()) {
            ++totals;
            EXPECT_EQ(rows->value("Style").toString(), "Bold");
            // Every component was bought by the day: the cost is known.
            EXPECT_FALSE(rows->value("CostSum").isNull());
        }
    // Two bills of three components and a total each give (3 + 1) × 2 = 8 rows.
    EXPECT_EQ(totals, 2);
    EXPECT_EQ(rows->recordCount(), 8);
    // The printed text holds the chosen date in the header and a single page.
    const std::string t = print(f);
    for (const char* printed :
         {"Себестойност през рецепти", "Рецепта за", "Последни доставни цени към дата:30.06.2025",
          "Тип: Аналитична", "Общо", "Стр. 1 от 1"})
        EXPECT_TRUE(has(t, printed)) << printed << "\n" << t;
    // The synthetic report keeps the totals alone.
    f->userSetValue("cboRepType", Variant(2));
    // Report type 2 keeps only the totals: one per bill, 2 rows.
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_EQ(report->Rows()->recordCount(), 2);
    // An emptied kind is refused as the list was.
    f->userSetValue("cboRepType", Variant());
    // told() keeps every earlier message, so the new one is found by containment between
    // separators.
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_TRUE(has(told(), "|Невалиден тип [Себестойност през рецепти]|")) << told();
}

TEST_F(ItemReportsTest, TheCostsTotalsPrintInBoldAndTheDimensionsAsColumns) {
    pelta::Ref<arBomsCost> report;
    auto* f = open("arBomsCost", report);
    ASSERT_TRUE(f);
    // The query's Variant is passed straight to the combo.
    f->userSetValue("cboPriceList", scalar("SELECT ID FROM nom_pricelisttypes WHERE Code = '1'"));
    f->Execute(cReportScreen::kCmdShowRows);
    ASSERT_TRUE(report->Rows());
    // The grid has a column per dimension of items the service named.
    auto grid = report->ReportExtender()->Grid();
    const auto columns = grid->Columns();
    const auto dims = std::count_if(columns.begin(), columns.end(), [](const ColumnDecl& c) {
        return c.Field.ends_with("_ItmDim");
    });
    EXPECT_EQ(
        dims,
        scalar("SELECT COUNT(*) FROM nom_dimensions WHERE IsActive = 1 AND Type = 2").toLong());
    // A total's controls are bold, a component's not.
    auto rows = report->Rows()->clone();
    rows->moveFirst();
    ASSERT_TRUE(rows->find("IsTotal = True"));
    reportExt->run();
    std::string styles;
    // The existing handler is kept and called first, so formatting still happens. Then each detail
    // section appends the cost control's style name and ";".
    reportExt->Events().SectionFormat =
        [&, inner = reportExt->Events().SectionFormat](const std::string& s) {
            inner(s);
            if (s == "Detail")
                styles += report->ReportExtender()->Control("txtCostSum")->StyleName + ";";
        };
    reportExt->ExportPdf((dir_ / "bold.pdf").string());
    // ";Number;" needs a separator before it, because "BoldNumber;" alone already contains
    // "Number;".
    EXPECT_TRUE(has(styles, "BoldNumber;")) << styles;
    EXPECT_TRUE(has(styles, ";Number;")) << styles;
}

TEST_F(ItemReportsTest, TheMinimumsReachedPrintByGroupUnderTheFiltersDescription) {
    pelta::Ref<arItemsMinMaxQuantity> report;
    auto* f = open("arItemsMinMaxQuantity", report);
    ASSERT_TRUE(f);
    // With the default filter every row has reached its minimum, and the description says so.
    f->Execute(cReportScreen::kCmdShowRows);
    auto rows = report->Rows();
    ASSERT_TRUE(rows);
    // The demo puts every third traded product at its minimum.
    ASSERT_GT(rows->recordCount(), 0);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        EXPECT_EQ(rows->value("Reached").toString(), "Минимално");
    EXPECT_EQ(report->Description(), "Склад: (Всички); Достигнати количества: Минимални");
    // The first row's product and group must both appear in the print.
    rows->moveFirst();
    const std::string product = rows->value("ItmName").toString();
    const std::string group = rows->value("DimValueName").toString();
    const std::string t = print(f);
    for (const std::string& printed :
         {std::string("Достигнати мин/макс количества по складове"),
          std::string("Склад: (Всички); Достигнати количества: Минимални"), product, group})
        EXPECT_TRUE(has(t, printed)) << printed << "\n" << t;
    // Both limits: the products above their maximum come too.
    f->userSetValue("cboReached", Variant(3));
    // Choice 3 covers both limits, so a maximum row appears and the description changes.
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_TRUE(report->Rows()->clone()->find("Reached = 'Максимално'"));
    EXPECT_EQ(report->Description(),
              "Склад: (Всички); Достигнати количества: Минимални и максимални");
}

TEST_F(ItemReportsTest, APeriodEndingBeforeItStartsIsToldAndNothingIsRead) {
    pelta::Ref<arItemsMinMaxQuantity> report;
    auto* f = open("arItemsMinMaxQuantity", report);
    ASSERT_TRUE(f);
    f->userSetValue("dtpFD", Variant(pelta::makeDate(2026, 3, 1)));
    f->userSetValue("dtpTD", Variant(pelta::makeDate(2026, 2, 1)));
    // The service call counter is read before the command and must not change, proving the dates
    // are checked before anything is read.
    const int calls = connection->calls["RepNomItemsMinMaxQuantity"];
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_EQ(told(),
              "Началната дата трябва да предхожда крайната дата. [Невалидни дати на филтъра]|");
    EXPECT_EQ(connection->calls["RepNomItemsMinMaxQuantity"], calls);
}

// A host hands the report its filter's outer bag: the parameters as bytes
// in "Contents" and the description in "Text".
TEST_F(ItemReportsTest, AHostsOuterBagGivesTheParametersAndTheText) {
    pelta::Ref<arItemsMinMaxQuantity> report;
    auto* f = open("arItemsMinMaxQuantity", report);
    ASSERT_TRUE(f);
    // The inner bag holds the parameters. Its bytes go into "Contents" of the outer bag, with the
    // description in "Text". Setting the maximum flag alone gives maximum rows only.
    pelta::PropertyBag params;
    params.writeProperty("Store", Variant(""));
    params.writeProperty("ItmMinQuo", Variant(false));
    params.writeProperty("ItmMaxQuo", Variant(true));
    auto outer = pelta::makeRef<pelta::PropertyBag>();
    outer->writeProperty("Contents", Variant(params.contents()));
    outer->writeProperty("Text", Variant("Склад: (Всички); Достигнати количества: Максимални"));
    ASSERT_TRUE(report->ShowReport(Variant(pelta::ObjectRef(outer))));
    // ShowReport only takes the bag; running the extender reads the rows.
    ASSERT_TRUE(reportExt->run());
    auto rows = report->Rows();
    ASSERT_GT(rows->recordCount(), 0);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        EXPECT_EQ(rows->value("Reached").toString(), "Максимално");
    EXPECT_EQ(report->Description(), "Склад: (Всички); Достигнати количества: Максимални");
}

// The reservations of the demo: every one at first, then only those a
// kind keeps, a product found by its code, a contragent's department, and
// the printed groups under the period.
TEST_F(ItemReportsTest, TheReservationsAreKeptByKindFoundByCodeAndPrintedByProduct) {
    pelta::Ref<arRepItemsReserved> report;
    auto* f = open("arRepItemsReserved", report);
    ASSERT_TRUE(f);
    f->Execute(cReportScreen::kCmdShowRows);
    auto rows = report->Rows();
    ASSERT_TRUE(rows);
    // At least two reservations are needed, so the later filters have something to narrow.
    const int64_t all = scalar("SELECT COUNT(*) FROM nom_itemsreserved").toLong();
    ASSERT_GT(all, 1);
    EXPECT_EQ(rows->recordCount(), all);
    EXPECT_EQ(report->Description(), "Склад: (Всички); Тип: Всички");
    // Only the still reserved: each holds something.
    f->userSetValue("cboRepType", Variant(3));
    // Type 3 keeps only rows with something still reserved, so each Remaining is above zero.
    f->Execute(cReportScreen::kCmdShowRows);
    rows = report->Rows();
    ASSERT_GT(rows->recordCount(), 0);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        EXPECT_GT(rows->value("Remaining").toDouble(), 0) << rows->value("ItmName").toString();
    EXPECT_EQ(report->Description(), "Склад: (Всички); Тип: Само запазени");

    // "/" and a code finds the product by its code on the screen's rows.
    f->userSetValue("cboRepType", Variant(1));
    f->Execute(cReportScreen::kCmdShowRows);
    const std::string code =
        scalar(
            "SELECT i.Code FROM nom_itemsreserved r JOIN nom_items i ON i.ID = r.Itm_ID WHERE "
            "r.Note = 'Поръчка по телефона'")
            .toString();
    ASSERT_FALSE(code.empty());
    // "/" followed by a code filters the screen's rows by product code. Among the first 100
    // visible rows exactly one row must show, with that code.
    report->QuickFilter()->SetText(arRepItemsReserved::kFindItem, "/" + code);
    report->QuickFilter()->Apply();
    auto* grid = dynamic_cast<pelta::fw::GridExtender*>(report->ReportExtender()->Grid().get());
    ASSERT_TRUE(grid);
    std::string shown;
    for (const Variant& b : grid->visibleBookmarks(0, 100))
        shown += grid->cellValue(b, "ItmCode").toString() + ";";
    EXPECT_EQ(shown, code + ";");
    // Clearing the text and applying again restores every row for the next steps.
    report->QuickFilter()->SetText(arRepItemsReserved::kFindItem, "");
    report->QuickFilter()->Apply();

    // A contragent and its department (one without a store: all its rows).
    const std::string partner =
        scalar(
            "SELECT c.Code FROM nom_itemsreserved r JOIN nom_contragents c ON c.ID = r.Cg_ID "
            "WHERE r.Note = 'Поръчка по телефона'")
            .toString();
    // scalar also runs statements. A department is added under the contragent with a new GUID.
    scalar("INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name) SELECT '" +
               pelta::newGuidString() +
               "', ID, 'ЗК-1', 'Склад запазени' FROM nom_contragents WHERE "
               "Code = ?1",
           Variant(partner));
    // The agent answers the selectors in order: first the contragent, then its department, each
    // matched by filter and title.
    agent->answerSelector("Code = '" + partner + "'", "Контрагенти");
    f->userClick("selCg");
    agent->answerSelector("Code = 'ЗК-1'", "Поделения");
    f->userClick("selCgDeps");
    EXPECT_EQ(f->ControlValue("selCgDeps").toString(), "Склад запазени");
    f->Execute(cReportScreen::kCmdShowRows);
    // The department has no store, so every reservation of the contragent is kept.
    EXPECT_EQ(report->Rows()->recordCount(),
              scalar("SELECT COUNT(*) FROM nom_itemsreserved r JOIN nom_contragents c ON c.ID = "
                     "r.Cg_ID WHERE c.Code = ?1",
                     Variant(partner))
                  .toLong());
    // The parameter holds a single department ID, which has the 38-character length of a braced
    // GUID string.
    EXPECT_EQ(report->Params()->readProperty("CgDeps").toString().size(), 38u);

    // The period heads the print; each product is a group.
    f->userSetValue("dtpFD", Variant(pelta::makeDate(2000, 1, 1)));
    f->userSetValue("dtpTD", Variant(pelta::makeDate(2099, 12, 31)));
    // The wide period heads the print, and each product forms a group.
    const std::string t = print(f);
    for (const std::string& printed : {std::string("Справка върху запазените количества"),
                                       std::string("Период: 01.01.2000 - 31.12.2099"),
                                       std::string("Продукт:"), code, std::string("Стр. 1 от 1")})
        EXPECT_TRUE(has(t, printed)) << printed << "\n" << t;
}

TEST_F(ItemReportsTest, TheReservationsRefuseAWrongPeriodAndNoKindBeforeReading) {
    pelta::Ref<arRepItemsReserved> report;
    auto* f = open("arRepItemsReserved", report);
    ASSERT_TRUE(f);
    // The first run has no type, and the second has a reversed period. Both are refused in that
    // order, and the service is never called.
    f->userSetValue("cboRepType", Variant());
    f->Execute(cReportScreen::kCmdShowRows);
    f->userSetValue("cboRepType", Variant(2));
    f->userSetValue("dtpFD", Variant(pelta::makeDate(2026, 3, 1)));
    f->userSetValue("dtpTD", Variant(pelta::makeDate(2026, 2, 1)));
    f->Execute(cReportScreen::kCmdShowRows);
    EXPECT_EQ(told(),
              "Моля изберете тип [Справка върху запазените количества]|"
              "Началната дата трябва да предхожда крайната дата. [Невалидни дати на филтъра]|");
    EXPECT_EQ(connection->calls["RepNomItemsReserved"], 0);
    EXPECT_FALSE(report->Rows());
}

// A preset of a report keeps every field of its filter: chosen again after
// another preset, each field shows what was saved and the report reads
// with it.
class ItemReportPresetsTest : public ItemReportsTest {
protected:
    // LIMIT and OFFSET are appended, so the query must not have its own. The offset picks the nth
    // row: 0 gives the first.
    std::string id(const std::string& sql, int64_t offset = 0) {
        return scalar(sql + " LIMIT 1 OFFSET " + std::to_string(offset)).toString();
    }
    // Null and empty values both read as an empty string, so a cleared control compares equal to
    // "".
    static std::string value(pelta::fw::FormExtender* f, const char* control) {
        Variant v = f->ControlValue(control);
        return v.isNull() || v.isEmpty() ? std::string() : v.toString();
    }
    // The names of the report's parameters in the order they were written.
    static std::string order(const pelta::PropertyBag* params) {
        // A null bag gives an empty string.
        std::string out;
        if (params)
            for (const std::string& n : params->names())
                out += n + ";";
        return out;
    }
    // The agent answers the name prompt. Afterwards the preset combo must show the saved name.
    void save(pelta::fw::FormExtender* f, const char* name) {
        agent->answerInput(Variant(name), "Име на готовия филтър");
        f->Execute(cReportScreen::kCmdSavePreset);
        ASSERT_EQ(value(f, "cboPreset"), name);
    }
};

TEST_F(ItemReportPresetsTest, TheReservationsPresetKeepsEveryField) {
    pelta::Ref<arRepItemsReserved> report;
    auto* f = open("arRepItemsReserved", report);
    ASSERT_TRUE(f);
    // The contragent with the lowest code among those holding reservations.
    const std::string partner = id(
        "SELECT c.Code FROM nom_itemsreserved r JOIN nom_contragents c ON c.ID = r.Cg_ID ORDER BY "
        "c.Code");
    ASSERT_FALSE(partner.empty());
    scalar("INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name) SELECT '" +
               pelta::newGuidString() +
               "', ID, 'ГФ-1', 'Поделение готов' FROM nom_contragents "
               "WHERE Code = ?1",
           Variant(partner));
    const std::string item =
        id("SELECT i.Code FROM nom_itemsreserved r JOIN nom_items i ON i.ID = r.Itm_ID ORDER BY "
           "i.Code");
    const std::string store = id("SELECT ID FROM nom_stores ORDER BY Name");
    // The two first stores by name, joined by the \x01 character. That is the same joined value
    // the parameter is expected to hold.
    const std::string stores = store + "\x01" + id("SELECT ID FROM nom_stores ORDER BY Name", 1);
    const std::vector<std::pair<const char*, Variant>> saved = {
        {"dtpFD", Variant(pelta::makeDate(2025, 1, 1))},
        {"dtpTD", Variant(pelta::makeDate(2030, 12, 31))},
        {"cboStore", Variant(store)},
        {"cboCalcStores", Variant(stores)},
        {"cboRepType", Variant(3)},
        {"cboDimValue", Variant(id("SELECT ID FROM nom_dimvalues ORDER BY FullName"))},
        {"cboItmType", Variant(id("SELECT ID FROM nom_itemtypes ORDER BY Name"))},
        {"cboMeasure", Variant(id("SELECT ID FROM nom_measures ORDER BY Code"))},
        {"cboCgType", Variant(id("SELECT ID FROM nom_cgtypes ORDER BY Name"))},
        {"cboCgDimValue", Variant(id("SELECT ID FROM nom_cgdimvalues ORDER BY Name"))},
    };
    // Each control is set as a person would set it, before the selectors are filled.
    for (const auto& [control, v] : saved)
        f->userSetValue(control, v);
    agent->answerSelector("Code = '" + item + "'", "Продукти");
    f->userClick("selItems");
    agent->answerSelector("Code = '" + partner + "'", "Контрагенти");
    f->userClick("selCg");
    agent->answerSelector("Code = 'ГФ-1'", "Поделения");
    f->userClick("selCgDeps");
    const std::string itemName = value(f, "selItems"), partnerName = value(f, "selCg");
    ASSERT_FALSE(itemName.empty());
    ASSERT_FALSE(partnerName.empty());
    ASSERT_EQ(value(f, "selCgDeps"), "Поделение готов");
    // The preset holds every field; the second preset holds only the type.
    save(f, "Всичко");

    // Another preset of nothing but the kind.
    for (const auto& [control, v] : saved)
        f->userSetValue(control, Variant());
    // The type cannot be left empty, so the second preset keeps type 1 and clears the selectors.
    f->userSetValue("cboRepType", Variant(1));
    f->userSetValue("selItems", Variant(""));
    f->userSetValue("selCg", Variant(""));
    f->userSetValue("selCgDeps", Variant(""));
    save(f, "Празен");

    // Choosing the first preset must bring back each control, compared as strings.
    f->userSetValue("cboPreset", Variant("Всичко"));
    for (const auto& [control, v] : saved)
        EXPECT_EQ(value(f, control), v.toString()) << control;
    EXPECT_EQ(value(f, "selItems"), itemName);
    EXPECT_EQ(value(f, "selCg"), partnerName);
    EXPECT_EQ(value(f, "selCgDeps"), "Поделение готов");
    f->Execute(cReportScreen::kCmdShowRows);
    auto params = report->Params();
    ASSERT_TRUE(params);
    // The parameters are listed in the order the report wrote them, which does not follow the
    // order of the controls.
    EXPECT_EQ(order(params),
              "FD;TD;CgStore;RepType;StoreSaldoCgStore;Items;ItmDimensions;ItmTypes;Measures;"
              "CgList;CgDeps;CgDimensions;CgTypes;");
    EXPECT_EQ(params->readProperty("StoreSaldoCgStore").toString(), stores);
    EXPECT_EQ(params->readProperty("Items").toString(),
              scalar("SELECT ID FROM nom_items WHERE Code = ?1", Variant(item)).toString());
    EXPECT_EQ(
        params->readProperty("CgList").toString(),
        scalar("SELECT ID FROM nom_contragents WHERE Code = ?1", Variant(partner)).toString());
    EXPECT_EQ(params->readProperty("CgDeps").toString(),
              scalar("SELECT ID FROM nom_cgdepartments WHERE Code = 'ГФ-1'").toString());

    // Choosing the second preset clears every control except the type.
    f->userSetValue("cboPreset", Variant("Празен"));
    for (const auto& [control, v] : saved)
        if (std::string(control) != "cboRepType") {
            EXPECT_EQ(value(f, control), "") << control;
        }
    EXPECT_EQ(value(f, "selCgDeps"), "");
    EXPECT_EQ(value(f, "selItems"), "");
}

TEST_F(ItemReportPresetsTest, TheCostAndTheMinimumsPresetsKeepEveryField) {
    {
        // The block scope releases this report once it ends. terminate is called and cleared, so
        // teardown does not terminate it a second time after open() replaces it.
        pelta::Ref<arBomsCost> report;
        auto* f = open("arBomsCost", report);
        ASSERT_TRUE(f);
        const std::vector<std::pair<const char*, Variant>> saved = {
            {"dtpTD", Variant(pelta::makeDate(2025, 6, 30))},
            {"cboPriceList", Variant(id("SELECT ID FROM nom_pricelisttypes ORDER BY Name"))},
            {"cboRepType", Variant(2)},
            {"cboPoolItmDim", Variant(id("SELECT ID FROM nom_dimensions ORDER BY Name"))},
            {"cboDimValue", Variant(id("SELECT ID FROM nom_dimvalues ORDER BY FullName"))},
            {"cboItmType", Variant(id("SELECT ID FROM nom_itemtypes ORDER BY Name"))},
        };
        for (const auto& [control, v] : saved)
            f->userSetValue(control, v);
        save(f, "Себестойност");
        for (const auto& [control, v] : saved)
            f->userSetValue(control, Variant());
        f->userSetValue("cboRepType", Variant(1));
        save(f, "Друга");
        f->userSetValue("cboPreset", Variant("Себестойност"));
        for (const auto& [control, v] : saved)
            EXPECT_EQ(value(f, control), v.toString()) << control;
        f->Execute(cReportScreen::kCmdShowRows);
        // The cost report writes its own parameter set, in its own order.
        EXPECT_EQ(order(report->Params()),
                  "TD;RepType;PriceList;PoolItmDim;Items;ItmDimensions;ItmTypes;");
        terminate();
        terminate = nullptr;
    }
    pelta::Ref<arItemsMinMaxQuantity> report;
    auto* f = open("arItemsMinMaxQuantity", report);
    ASSERT_TRUE(f);
    const std::vector<std::pair<const char*, Variant>> saved = {
        {"cboStore", Variant(id("SELECT ID FROM nom_stores ORDER BY Name"))},
        {"dtpFD", Variant(pelta::makeDate(2025, 2, 1))},
        {"dtpTD", Variant(pelta::makeDate(2025, 2, 28))},
        {"cboReached", Variant(2)},
        {"cboDimValue", Variant(id("SELECT ID FROM nom_dimvalues ORDER BY FullName"))},
        {"cboItmType", Variant(id("SELECT ID FROM nom_itemtypes ORDER BY Name"))},
    };
    for (const auto& [control, v] : saved)
        f->userSetValue(control, v);
    save(f, "Максимални");
    for (const auto& [control, v] : saved)
        f->userSetValue(control, Variant());
    f->userSetValue("cboReached", Variant(1));
    save(f, "Минимални");
    f->userSetValue("cboPreset", Variant("Максимални"));
    for (const auto& [control, v] : saved)
        EXPECT_EQ(value(f, control), v.toString()) << control;
    f->Execute(cReportScreen::kCmdShowRows);
    // The cleared minimum and maximum flags appear as separate parameters.
    EXPECT_EQ(order(report->Params()),
              "Store;FD;TD;ItmMinQuo;ItmMaxQuo;Items;ItmDimensions;ItmTypes;");
    // rfind at position 0 checks that the description starts with the store. The reached limit and
    // the sold period follow later in it.
    EXPECT_EQ(report->Description().rfind("Склад: ", 0), 0u);
    EXPECT_NE(report->Description().find("Достигнати количества: Максимални; Продадено: "
                                         "01.02.2025 - 28.02.2025"),
              std::string::npos)
        << report->Description();
}

}  // namespace
}  // namespace screentest
