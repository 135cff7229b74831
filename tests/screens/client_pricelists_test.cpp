// The client price lists over the real service: a new one made from the
// list with its defaults, filled, saved and read again; the margin typed
// and the mark-up it gives, and the other way round; the forming price on
// the landed cost of imported goods worked out by hand; the note of the
// automatic generation; every refusal on its field or row; the open
// requests taking the prices; the price list printed.
#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "library/contracts/Constants.h"
#include "library/pricelists/ctxPriceLists.h"
#include "library/pricelists/frmPriceListsClientDetails.h"
#include "platform/data/recordset.h"
#include "screen_support.h"
#include "tests/pdf_text.h"

namespace screentest {
namespace {

using pelta::Decimal;
using pelta::Variant;

// Parses an expected amount into a Decimal, so it compares exactly with cells read through
// toDecimal(); every literal passed here is well formed, so the parse result is used without a
// check.
Decimal D(const char* text) {
    return Decimal::parse(text).value();
}

// Opens the price lists' list and takes each details form it opens. The helpers below drive the
// form through its three grids and its attribute grid, and check the result against the database.
class ClientPriceListsTest : public ListAndDetailTest<frmPriceListsClientDetails, ctxPriceLists> {
protected:
    ClientPriceListsTest() : ListAndDetailTest("PeltaNom15.ctxPriceLists") {}
    // Seeds the demo database with its price lists. Every test here relies on the named ones:
    // 'Дребно', 'Едро', 'Дистрибутори' and 'Доставни цени'.
    pelta::bll::DemoOptions demoOptions() const override {
        auto o = ListAndDetailTest::demoOptions();
        o.priceLists = true;
        return o;
    }
    pelta::fw::FormExtender* f() { return form(details->FormExtender()); }
    pelta::fw::AttribGridExtender* a() {
        return dynamic_cast<pelta::fw::AttribGridExtender*>(details->Attributes());
    }
    // The grid of the price rows; the two grids below hold the coefficients by dimension value and
    // by product. A refused save selects tree node #2 for the first and #3 for the second.
    pelta::fw::GridExtender* rows() { return grid(details->RowsGrid()); }
    pelta::fw::GridExtender* values() { return grid(details->DimValuesGrid()); }
    pelta::fw::GridExtender* items() { return grid(details->ItemsGrid()); }
    // Finds a record's ID by one field, with the value bound as a parameter rather than spliced
    // into the SQL.
    std::string id(const char* table, const char* field, const std::string& value) {
        return scalar(std::string("SELECT ID FROM ") + table + " WHERE " + field + " = ?1",
                      Variant(value))
            .toString();
    }
    // The product with the lowest code; most tests price this one product.
    std::string firstItem() {
        return scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
    }
    std::string measure(const char* code) { return id("nom_measures", "Code", code); }
    // A new client price list, from the list's command on the client kind.
    frmPriceListsClientDetails* create() {
        // New is only meant for the client kind of list, so the kind is checked before the command
        // runs.
        EXPECT_EQ(list->ListKind(), ctxPriceLists::kClient);
        list->FormExtender()->Execute(kCmdNew);
        return take();
    }
    // The client price list of that name, opened from the list.
    frmPriceListsClientDetails* open(const std::string& name) {
        auto* g = grid(list->GridExtender());
        auto view = g->view();
        for (view->moveFirst(); !view->eof(); view->moveNext())
            if (view->value("Name").toString() == name) break;
        if (view->eof() || !g->SetCurrentBookmark(view->bookmark())) return nullptr;
        list->FormExtender()->Execute(kCmdOpen);
        return take();
    }
    // The first product as the items selector gives it, in `measure`.
    void addFirstItem(const std::string& measureId = {}) {
        auto chosen = pelta::makeRef<pelta::Recordset>();
        chosen->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
        chosen->appendField(pelta::FieldDef{"Measure_ID", pelta::FieldType::Guid});
        chosen->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
        chosen->appendField(pelta::FieldDef{"Code", pelta::FieldType::Text, 50});
        chosen->appendField(pelta::FieldDef{"Vat", pelta::FieldType::Long});
        chosen->open();
        chosen->addNew();
        chosen->setValue("ID", Variant(firstItem()));
        chosen->setValue(
            "Measure_ID",
            measureId.empty()
                ? scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", Variant(firstItem()))
                : Variant(measureId));
        chosen->setValue("Name",
                         scalar("SELECT Name FROM nom_items WHERE ID = ?1", Variant(firstItem())));
        chosen->setValue("Code",
                         scalar("SELECT Code FROM nom_items WHERE ID = ?1", Variant(firstItem())));
        chosen->setValue("Vat", Variant(20));
        chosen->update();
        details->AddItems(chosen);
    }
    // The bookmark of the row in `measure`.
    Variant rowIn(const std::string& measureId) {
        auto view = rows()->view();
        view->moveFirst();
        EXPECT_TRUE(view->find("Measure_ID = '" + measureId + "'"));
        return view->bookmark();
    }
    Variant cell(const std::string& measureId, const std::string& column) {
        return rows()->cellValue(rowIn(measureId), column);
    }
    // A coefficients' row for everything, with the margin typed.
    void marginForEverything(const Variant& margin) {
        values()->addRow();
        ASSERT_TRUE(values()->editCell("CoefficientMarge", margin));
        ASSERT_TRUE(values()->commitRow());
    }
    // A null or empty control value reads as "", so blank fields compare as empty strings.
    std::string text(const char* control) {
        const Variant v = f()->ControlValue(control);
        return v.isNull() || v.isEmpty() ? std::string() : v.toString();
    }
    // Reads the margin of the current row, so callers set the current bookmark first.
    Decimal shownMargin(pelta::fw::GridExtender* g) {
        return g->cellValue(g->CurrentBookmark(), "CoefficientMarge").toDecimal();
    }
};

TEST_F(ClientPriceListsTest, ANewPriceListHasItsDefaultsAndIsKeptWhenReadAgain) {
    // The default price list is a retail one; the rounding marked default
    // is the one up to ten stotinki.
    execute("UPDATE nom_pricelisttypes SET IsRetail = 1 WHERE Name = 'Дребно'");
    // The comparison gives 1 only for the row with that name and 0 for all others, so exactly one
    // rounding is the default.
    execute("UPDATE nom_roundtypes SET IsDefault = (Name = 'Нагоре до 0.10')");
    EXPECT_TRUE(form(list->FormExtender())->command(kCmdNew)->enabled);
    ASSERT_TRUE(create());
    EXPECT_TRUE(details->Key().empty());
    // A new list starts with forming kind 1.
    EXPECT_EQ(a()->Value("PriceFormType").toLong(), 1);
    EXPECT_TRUE(a()->Value("IsRetail").toBool());
    EXPECT_EQ(a()->Value("RoundType_ID").toString(),
              id("nom_roundtypes", "Name", "Нагоре до 0.10"));
    EXPECT_TRUE(f()->ControlValue("chkIsActive").toBool());
    EXPECT_EQ(text("txtCode"), "");
    // The automatic-generation note is hidden on a new list, which is not generated.
    EXPECT_FALSE(f()->controlVisible("infAutoGener"));
    EXPECT_FALSE(f()->command(frmPriceListsClientDetails::kCmdUpdateRequests)->enabled)
        << "a price list not saved has no requests";

    // Named, a product in its base measure, a margin of 20 for everything;
    // saved with an empty code, it is numbered after the greatest code (3).
    f()->userSetValue("txtName", Variant("Клиенти север"));
    addFirstItem();
    ASSERT_EQ(rows()->rowCount(), 1);
    marginForEverything(Variant(20));
    // Saving with an empty code is what triggers the numbering checked two steps below.
    ASSERT_TRUE(f()->SaveDocument());
    const std::string key = details->Key();
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(scalar("SELECT Code FROM nom_pricelisttypes WHERE ID = ?1", Variant(key)).toString(),
              "4");
    EXPECT_EQ(scalar("SELECT Name FROM nom_pricelisttypes WHERE ID = ?1", Variant(key)).toString(),
              "Клиенти север");
    // One price row for the list as a whole: the product in its base measure, not tied to any
    // partner.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL",
                    Variant(key)),
              1);
    // The mark-up of a margin of 20: 100 / 0.8 - 100 = 25.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelistdimvalues WHERE PriceListType_ID = ?1 AND "
                    "CoefficientA = 2500000000 AND ListValue_ID IS NULL",
                    Variant(key)),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE ID = ?1 AND PriceFormType = 1 "
                    "AND IsRetail = 1 AND RoundType_ID = (SELECT ID FROM nom_roundtypes WHERE "
                    "Name = 'Нагоре до 0.10')",
                    Variant(key)),
              1);
    // The list shows it.
    auto listed = grid(list->GridExtender())->view();
    // The saved list appears in the list's view without a refresh.
    EXPECT_TRUE(listed->find("Name = 'Клиенти север'"));

    // Read again: as saved, nothing to save.
    ASSERT_TRUE(details->ShowDetails(key));
    EXPECT_EQ(text("txtName"), "Клиенти север");
    EXPECT_EQ(text("txtCode"), "4");
    EXPECT_EQ(rows()->rowCount(), 1);
    ASSERT_EQ(values()->rowCount(), 1);
    // Makes the single coefficients row current so shownMargin reads it.
    values()->SetCurrentBookmark(values()->view()->bookmark());
    EXPECT_EQ(shownMargin(values()), D("20"));
    // The price row shows the mark-up in force for it: the group-wide 25.
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientA").toDecimal(), D("25"));
    EXPECT_FALSE(f()->isModified());
    // The requests command is enabled once the list has a key.
    EXPECT_TRUE(f()->command(frmPriceListsClientDetails::kCmdUpdateRequests)->enabled);

    // A copy: a new price list with this one's settings, rows and
    // coefficients, under a name and a code of its own.
    f()->Execute(kCmdCopy);
    EXPECT_TRUE(details->Key().empty());
    EXPECT_EQ(text("txtName"), "");
    EXPECT_EQ(text("txtCode"), "");
    EXPECT_TRUE(a()->Value("IsRetail").toBool());
    EXPECT_EQ(rows()->rowCount(), 1);
    EXPECT_EQ(values()->rowCount(), 1);
    f()->userSetValue("txtName", Variant("Клиенти юг"));
    ASSERT_TRUE(f()->SaveDocument());
    // Saved under a new key; with the code left empty it takes the next number, 5, after the 4
    // above.
    EXPECT_NE(details->Key(), key);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE Name = 'Клиенти юг' AND Code = "
                    "'5' AND IsRetail = 1"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelistdimvalues d JOIN nom_pricelisttypes t ON "
                    "t.ID = d.PriceListType_ID WHERE t.Name = 'Клиенти юг' AND d.CoefficientA = "
                    "2500000000"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices p JOIN nom_pricelisttypes t ON t.ID = "
                    "p.PlType_ID WHERE t.Name = 'Клиенти юг' AND p.Cg_ID IS NULL"),
              1);
    // The copy made rows of its own, so the original still has exactly its one coefficients row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelistdimvalues WHERE PriceListType_ID = ?1",
                    Variant(key)),
              1)
        << "the one copied keeps its own";

    // The copy deleted with everything of it; the one copied stays.
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    // The delete confirmation was queued above, so the command runs without stopping at the
    // prompt.
    f()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE Name = 'Клиенти юг'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE ID = ?1", Variant(key)), 1);
}

TEST_F(ClientPriceListsTest, AMarginTypedGivesItsMarkupAndAMarkupShowsItsMargin) {
    ASSERT_TRUE(create());
    f()->userSetValue("txtName", Variant("Маржове"));
    addFirstItem();
    // 20 % of the price is 25 % on the cost.
    marginForEverything(Variant(std::string("20")));
    // The mark-up is worked out as soon as the margin is typed: 100 / (1 - 0.20) - 100 = 125 - 100
    // = 25.
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("25"));
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientMarge").toDecimal(),
              D("20"));
    // 10 %: 100 / 0.9 - 100, to eight decimals; a decimal comma is read as a point.
    ASSERT_TRUE(values()->editCell("CoefficientMarge", Variant(std::string("10"))));
    // 100 / 0.9 = 111.111111..., less 100, kept to eight decimals: 11.11111111.
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("11.11111111"));
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientA").toDecimal(),
              D("11.11111111"))
        << "the rows follow the coefficients as they are typed";
    ASSERT_TRUE(values()->editCell("CoefficientMarge", Variant(std::string("37,5"))));
    // "37,5" is read as 37.5: 100 / 0.625 - 100 = 160 - 100 = 60.
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("60"));
    // A margin of 100 or more gives no mark-up.
    ASSERT_TRUE(values()->editCell("CoefficientMarge", Variant(100)));
    // At a margin of exactly 100 the divisor 1 - 1 would be zero; no mark-up is given instead.
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("0"));
    ASSERT_TRUE(values()->editCell("CoefficientMarge", Variant(150)));
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("0"));

    // The mark-up typed: 50 % is a margin of 100 - 100 / 1.5, to seven decimals.
    ASSERT_TRUE(values()->editCell("CoefficientA", Variant(50)));
    // The reverse direction: 100 - 100 / (1 + 0.50) = 100 - 66.6666666... = 33.3333333, kept to
    // seven decimals.
    EXPECT_EQ(shownMargin(values()), D("33.3333333"));
    ASSERT_TRUE(values()->commitRow());
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientMarge").toDecimal(),
              D("33.3333333"));
    // -100 or less has no margin.
    ASSERT_TRUE(values()->editCell("CoefficientA", Variant(-100)));
    // At -100 the divisor 1 + (-1) is zero, so the margin is shown as 0; below that it stays 0.
    EXPECT_EQ(shownMargin(values()), D("0"));
    ASSERT_TRUE(values()->editCell("CoefficientA", Variant(-150)));
    EXPECT_EQ(shownMargin(values()), D("0"));

    // The product's own coefficients take a margin too, and win over the group's.
    items()->addRow();
    // Chooses the same product the price row holds, so this product coefficient covers that row.
    ASSERT_TRUE(items()->editCell("Itm_ID", Variant(firstItem())));
    ASSERT_TRUE(items()->editCell("CoefficientMarge", Variant(std::string("50"))));
    // 100 / (1 - 0.50) - 100 = 100.
    EXPECT_EQ(items()->CurrentValue("CoefficientA").toDecimal(), D("100"));
    ASSERT_TRUE(items()->commitRow());
    // The row now shows the product's 100 rather than the group row's mark-up, which was left at
    // -150.
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientA").toDecimal(), D("100"));
    EXPECT_EQ(rows()->cellValue(rows()->view()->bookmark(), "CoefficientMarge").toDecimal(),
              D("50"));
}

// The first product priced 10.00 a piece and 100.00 a box of ten in the
// retail list, its duty 10 %, VAT 20 %, a container ("м") of 2,000 pieces.
// Formed on the retail list at 25 % without rounding, with 2 % insurance
// and freight of 1,500 + 500 a container:
//   a piece: 10 x 1.02 = 10.20; + 2,000 x 1 / 2,000 = 11.20; x 1.10 = 12.32;
//            x 1.25 = 15.40, with VAT 18.48;
//   a box:   100 x 1.02 = 102; + 2,000 x 10 / 2,000 = 112; x 1.10 = 123.20;
//            x 1.25 = 154.
TEST_F(ClientPriceListsTest, TheFormingPriceIsFormedOnTheLandedCost) {
    const std::string item = firstItem();
    const std::string piece = measure("бр"), box = measure("каш"), container = measure("м");
    // The worked example assumes the product's base measure is the piece.
    ASSERT_EQ(scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", Variant(item)).toString(),
              piece);
    // Replaces the product's measures with a box and a container only. Ratios are stored times a
    // million: 10000000 is 10 pieces a box, 2000000000 is 2,000 a container. The duty 100000 is
    // shown as 10 %, and the prices 1000000000 and 10000000000 are 10.00 and 100.00.
    execute("DELETE FROM nom_itemsmeasures WHERE Itm_ID = '" + item + "'");
    execute(
        "INSERT INTO nom_itemsmeasures (ID, Itm_ID, Measure_ID, Ratio) VALUES "
        "('{0C1E0000-0000-4000-8000-000000000001}', '" +
        item + "', '" + box + "', 10000000), ('{0C1E0000-0000-4000-8000-000000000002}', '" + item +
        "', '" + container + "', 2000000000)");
    execute("UPDATE nom_items SET DutyTariffPrc = 100000 WHERE ID = '" + item + "'");
    const std::string retail = id("nom_pricelisttypes", "Name", "Дребно");
    execute("UPDATE nom_prices SET BasePrice = 1000000000 WHERE PlType_ID = '" + retail +
            "' AND Itm_ID = '" + item + "' AND Measure_ID = '" + piece + "'");
    execute("UPDATE nom_prices SET BasePrice = 10000000000 WHERE PlType_ID = '" + retail +
            "' AND Itm_ID = '" + item + "' AND Measure_ID = '" + box + "'");

    ASSERT_TRUE(create());
    f()->userSetValue("txtName", Variant("Внос"));
    // Kind 3 forms prices on a parent list, here the retail one; with no rounding the expected
    // prices stay exact.
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(3)));
    ASSERT_TRUE(a()->UserSetValue("ParentPlType_ID", Variant(retail)));
    ASSERT_TRUE(a()->UserSetValue("RoundType_ID",
                                  Variant(id("nom_roundtypes", "Name", "Без закръгляване"))));
    // The box row is added first and the piece row second, so the rows are later found by measure
    // rather than by position.
    addFirstItem(box);
    addFirstItem();
    ASSERT_EQ(rows()->rowCount(), 2);
    values()->addRow();
    ASSERT_TRUE(values()->editCell("CoefficientA", Variant(25)));
    ASSERT_TRUE(values()->commitRow());
    // Saved and read back, so the rows carry the retail prices they are formed on.
    ASSERT_TRUE(f()->SaveDocument());
    // Read again: the rows know the retail prices they are formed on.
    ASSERT_TRUE(details->ShowDetails(details->Key()));
    // The row takes the product's duty, stored as 100000 above.
    EXPECT_EQ(cell(piece, "DutyTariffPrc").toDecimal(), D("10"));
    // Without landed cost: 10 x 1.25.
    EXPECT_EQ(cell(piece, "FinalPrice").toDecimal(), D("12.5"));

    // Each attribute set reprices the rows at once, with no save in between; the asserts just
    // below read the recalculated cells.
    ASSERT_TRUE(a()->UserSetValue("ContainerMeasure_ID", Variant(container)));
    ASSERT_TRUE(a()->UserSetValue("ContainerInsurancePrc", Variant(std::string("2"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerOcean", Variant(std::string("1500"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerLand", Variant(std::string("500"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerApplyDutyTariff", Variant(true)));
    EXPECT_EQ(cell(piece, "FinalPrice").toDecimal(), D("15.4"));
    // 15.40 x 1.20 VAT = 18.48.
    EXPECT_EQ(cell(piece, "FinalPriceWithVat").toDecimal(), D("18.48"));
    EXPECT_EQ(cell(box, "FinalPrice").toDecimal(), D("154"));
    // The differences against the cost base stay on the cost base (10 and 100).
    EXPECT_EQ(cell(piece, "ParentDiffSum").toDecimal(), D("5.4"));
    EXPECT_EQ(cell(piece, "ParentDiffPrc").toDecimal(), D("54"));
    // The row's own price is 0, so DiffSum is 0 - 100.
    EXPECT_EQ(cell(box, "DiffSum").toDecimal(), D("-100")) << "the rows' own price is 0";
    EXPECT_TRUE(f()->isModified());

    // Without duty: 11.20 x 1.25 = 14; 112 x 1.25 = 140.
    ASSERT_TRUE(a()->UserSetValue("ContainerApplyDutyTariff", Variant(false)));
    EXPECT_EQ(cell(piece, "FinalPrice").toDecimal(), D("14"));
    EXPECT_EQ(cell(box, "FinalPrice").toDecimal(), D("140"));
    ASSERT_TRUE(a()->UserSetValue("ContainerApplyDutyTariff", Variant(true)));

    // Without a container the whole freight goes on each unit:
    // (10.20 + 2,000) x 1.10 x 1.25 = 2,764.025; (102 + 2,000) x 1.10 x 1.25 = 2,890.25.
    ASSERT_TRUE(a()->UserSetValue("ContainerMeasure_ID", Variant()));
    // (10.20 + 2,000) x 1.375 = 2,764.025, where 1.375 = 1.10 x 1.25; (102 + 2,000) x 1.375 =
    // 2,890.25.
    EXPECT_EQ(cell(piece, "FinalPrice").toDecimal(), D("2764.025"));
    EXPECT_EQ(cell(box, "FinalPrice").toDecimal(), D("2890.25"));

    // A container the product has no ratio for: no forming price at all.
    ASSERT_TRUE(a()->UserSetValue("ContainerMeasure_ID", Variant(measure("кг"))));
    EXPECT_TRUE(cell(piece, "FinalPrice").isNull());
    EXPECT_TRUE(cell(box, "FinalPrice").isNull());
    EXPECT_TRUE(cell(piece, "ParentDiffSum").isNull());
    // With no forming price the difference falls back to the row's own price of 0 less the
    // parent's 10.
    EXPECT_EQ(cell(piece, "DiffSum").toDecimal(), D("-10"));

    // Saved and read again: the settings are kept and form the same prices.
    ASSERT_TRUE(a()->UserSetValue("ContainerMeasure_ID", Variant(container)));
    ASSERT_TRUE(f()->SaveDocument());
    ASSERT_TRUE(details->ShowDetails(details->Key()));
    EXPECT_EQ(a()->Value("ContainerOcean").toDecimal(), D("1500"));
    EXPECT_EQ(a()->Value("ContainerInsurancePrc").toDecimal(), D("2"));
    EXPECT_EQ(a()->Value("ContainerMeasure_ID").toString(), container);
    EXPECT_EQ(cell(piece, "FinalPrice").toDecimal(), D("15.4"));
    EXPECT_EQ(cell(box, "FinalPrice").toDecimal(), D("154"));
    EXPECT_FALSE(f()->isModified());
}

TEST_F(ClientPriceListsTest, TheNoteOfAutomaticGenerationNamesItsSource) {
    // The distributors' price list generated from the delivery prices.
    execute("UPDATE nom_pricelisttypes SET IsAutoGener = 1 WHERE Name = 'Дистрибутори'");
    // Refreshes the list so it reads the flag changed directly in the database before the list is
    // opened.
    ASSERT_TRUE(form(list->FormExtender())->Refresh());
    ASSERT_TRUE(open("Дистрибутори"));
    EXPECT_TRUE(f()->controlVisible("infAutoGener"));
    // With kind 3 the note names the parent list.
    EXPECT_EQ(text("infAutoGener"),
              "Автоматична генерация на база на основна ценова листа 'Доставни цени'. Използвайте "
              "Ценообразуване по групи и Ценообразуване по продукти в раздел Списъци.");
    const std::string store =
        scalar("SELECT Name FROM nom_stores ORDER BY Name LIMIT 1").toString();
    // Kind 2 names the store its average prices come from, so the store must be set after the
    // kind.
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(2)));
    ASSERT_TRUE(a()->UserSetValue("CgStore_ID", Variant(id("nom_stores", "Name", store))));
    EXPECT_EQ(text("infAutoGener"),
              "Автоматична генерация на база на средно-претеглени цени в склад '" + store +
                  "'. Използвайте Ценообразуване по групи и Ценообразуване по продукти в "
                  "раздел Списъци.");
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(1)));
    EXPECT_EQ(text("infAutoGener"),
              "Автоматична генерация на база на последни доставни цени. Използвайте "
              "Ценообразуване по групи и Ценообразуване по продукти в раздел Списъци.");
    // A kind-3 list with no parent names it as '(Няма)'.
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(3)));
    ASSERT_TRUE(a()->UserSetValue("ParentPlType_ID", Variant()));
    EXPECT_EQ(text("infAutoGener"),
              "Автоматична генерация на база на основна ценова листа '(Няма)'. Използвайте "
              "Ценообразуване по групи и Ценообразуване по продукти в раздел Списъци.");
    // Clearing the flag hides the note at once.
    ASSERT_TRUE(a()->UserSetValue("IsAutoGener", Variant(false)));
    EXPECT_FALSE(f()->controlVisible("infAutoGener"));
    // The answer is queued before the next open, so it is there when the unsaved edits are asked
    // about.
    agent->answer(vbNo);  // leaving the edits unsaved

    // A price list with prices of its own is not generated.
    ASSERT_TRUE(open("Дребно"));
    // The change is refused; the flag stays false and the person is told under that title.
    EXPECT_FALSE(a()->UserSetValue("IsAutoGener", Variant(true)));
    EXPECT_FALSE(a()->Value("IsAutoGener").toBool());
    EXPECT_EQ(agent->last().title, "Автоматична генерация");
    EXPECT_FALSE(f()->controlVisible("infAutoGener"));
}

TEST_F(ClientPriceListsTest, EachRefusalIsToldOnItsFieldOrRow) {
    ASSERT_TRUE(create());
    addFirstItem();
    // No name.
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидно име");
    EXPECT_EQ(agent->last().control, "txtName");
    // No forming kind: told at its attribute.
    f()->userSetValue("txtName", Variant("Отказани"));
    // A cleared forming kind is reported at the attribute grid, with that field selected and its
    // tab shown.
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant()));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Моля изберете тип");
    EXPECT_EQ(agent->last().control, "geAttribs");
    EXPECT_EQ(a()->SelectedField(), "PriceFormType");
    EXPECT_EQ(details->Tabs()->CurrentTab(), 1) << "the tab of the forming attributes";
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(1)));
    // A row that lost its product.
    auto view = rows()->view();
    view->moveFirst();
    view->setValue("Itm_ID", Variant());
    view->update();
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалиден продукт");
    EXPECT_EQ(agent->last().control, "geCtl");
    // The product is put back so the later checks are reached.
    view->moveFirst();
    view->setValue("Itm_ID", Variant(firstItem()));
    view->update();

    // A code another price list holds: named by the service.
    f()->userSetValue("txtCode", Variant("2"));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува ценова листа 'Едро' с този код");
    EXPECT_EQ(agent->last().title, "Дублиране на код");
    EXPECT_EQ(agent->last().hint,
              "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
              "автоматична генерация на пореден уникален номер.");
    EXPECT_EQ(agent->last().control, "txtCode");
    // A name another holds.
    f()->userSetValue("txtCode", Variant(""));
    f()->userSetValue("txtName", Variant("Едро"));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува ценова листа с това име.");
    EXPECT_EQ(agent->last().title, "Дублиране на име");
    EXPECT_EQ(agent->last().hint, "Използвайте текстовото поле, за да модифицирате името.");
    EXPECT_EQ(agent->last().control, "txtName");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE Name = 'Отказани'"), 0);

    // One group's coefficients twice: the second row is shown.
    f()->userSetValue("txtName", Variant("Отказани"));
    const std::string group =
        scalar("SELECT DimValue_ID FROM nom_items WHERE ID = ?1", Variant(firstItem())).toString();
    const std::string groupName =
        scalar("SELECT Name FROM nom_dimvalues WHERE ID = ?1", Variant(group)).toString();
    // Two rows for the same group, with coefficients 10 and 11.
    for (int n = 0; n < 2; ++n) {
        values()->addRow();
        ASSERT_TRUE(values()->editCell("ListValue_ID", Variant(group)));
        ASSERT_TRUE(values()->editCell("CoefficientA", Variant(10 + n)));
        ASSERT_TRUE(values()->commitRow());
    }
    // Makes the first row current; the refused save moves to the second, 11, and selects tree node
    // #2.
    values()->SetCurrentBookmark(values()->view()->bookmark());  // on the first
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text,
              "За стойност '" + groupName + "' вече има дефиниция в тази ценова листа.");
    EXPECT_EQ(agent->last().title, "Дублиране на стойност");
    EXPECT_EQ(agent->last().control, "geDimValues");
    EXPECT_EQ(values()->CurrentValue("CoefficientA").toDecimal(), D("11"));
    EXPECT_EQ(dynamic_cast<pelta::fw::TreeExtender*>(details->Tree())->SelectedKey(), "#2");
    // Deletes the duplicate the save made current, which clears the refusal.
    ASSERT_TRUE(values()->DeleteRows());

    // One product's coefficients twice in one measure.
    const std::string itemName =
        scalar("SELECT Name FROM nom_items WHERE ID = ?1", Variant(firstItem())).toString();
    for (int n = 0; n < 2; ++n) {
        items()->addRow();
        ASSERT_TRUE(items()->editCell("Itm_ID", Variant(firstItem())));
        ASSERT_TRUE(items()->editCell("CoefficientA", Variant(20 + n)));
        ASSERT_TRUE(items()->commitRow());
    }
    // As with the groups, the refusal moves from the first row to the second, the one with
    // coefficient 21.
    items()->SetCurrentBookmark(items()->view()->bookmark());
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text,
              "За продукт '" + itemName + "' в мярка 'бр' вече има дефиниция в тази ценова листа.");
    EXPECT_EQ(agent->last().title, "Дублиране на продукт");
    EXPECT_EQ(agent->last().control, "geItems");
    EXPECT_EQ(items()->CurrentValue("CoefficientA").toDecimal(), D("21"));
    EXPECT_EQ(dynamic_cast<pelta::fw::TreeExtender*>(details->Tree())->SelectedKey(), "#3");
    ASSERT_TRUE(items()->DeleteRows());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelisttypes WHERE Name = 'Отказани'"), 0)
        << "nothing of a refused save is written";

    // The price list saved; meanwhile another user prices the same product
    // in it; the form's own row of it is refused and shown.
    ASSERT_TRUE(f()->SaveDocument());
    // The price row is deleted and the list saved empty, so the row inserted next is the only one
    // in the database.
    ASSERT_TRUE(rows()->SetCurrentBookmark(rows()->view()->bookmark()));
    ASSERT_TRUE(rows()->DeleteRows());
    ASSERT_TRUE(f()->SaveDocument());
    // Stands in for another user: a price row for the same product and measure, written straight
    // into the table under a fixed ID.
    execute(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, LD) SELECT '{0C1E0000-0000-4000-8000-0000000000AA}', "
        "'" +
        details->Key() +
        "', NULL, ID, (SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'), "
        "Measure_ID, 0, 0, 1000000, 43831 FROM nom_items WHERE ID = '" +
        firstItem() + "'");
    // The form's own new row for that product conflicts only with the stored row.
    addFirstItem();
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text,
              "За продукт '" + itemName + "' в мярка 'бр' вече има ред в тази ценова листа.");
    EXPECT_EQ(agent->last().title, "Дублиране на продукт");
    EXPECT_EQ(agent->last().control, "geCtl");
    // The refusal keeps the form's single row current, not the stored one.
    EXPECT_EQ(rows()->rowCount(), 1);
    EXPECT_NE(rows()->CurrentValue("ID").toString(), "{0C1E0000-0000-4000-8000-0000000000AA}");
}

TEST_F(ClientPriceListsTest, TheOpenRequestsTakeThePricesOfTheList) {
    ASSERT_TRUE(open("Дребно"));
    // Refused: nothing is asked of the service.
    agent->answer(vbNo,
                  "Цените на всички неизпълнени заявки, с дата на изпълнение след текущата "
                  "дата,\r\nна контрагенти свързани с ценовата листа или нейни подчинени "
                  "ценови листи\r\nще бъдат актуализирани спрямо текущите.\r\n\r\nЖелаете "
                  "ли да продължите?");
    f()->Execute(frmPriceListsClientDetails::kCmdUpdateRequests);
    EXPECT_EQ(connection->calls["UpdNomReqPriceList"], 0);

    // The three partners' open requests due in 2030 take the prices; the
    // fulfilled ones and those due already keep theirs.
    const char* stale =
        "SELECT COUNT(*) FROM doc_requestlines l JOIN doc_requests r ON r.ID = l.Request_ID "
        "WHERE r.IsCompleted = ?1 AND r.DeliveryDate > 47119 AND l.Price <> (SELECT "
        "p.BasePrice FROM nom_prices p JOIN nom_contragents c ON c.PriceList_ID = p.PlType_ID "
        "WHERE c.ID = r.Cg_ID AND p.Cg_ID IS NULL AND p.Itm_ID = l.Itm_ID AND p.Measure_ID = "
        "l.Measure_ID ORDER BY p.ID LIMIT 1)";
    // Nine open lines in the demo differ before the update.
    ASSERT_EQ(count(stale, Variant(0)), 9);
    // The completed requests' count is kept, to show the update leaves them alone.
    const int64_t kept = count(stale, Variant(1));
    agent->answer(vbYes, "Желаете ли да продължите?");
    f()->Execute(frmPriceListsClientDetails::kCmdUpdateRequests);
    // The nine lines belong to three documents, and the message counts documents.
    EXPECT_EQ(agent->last().text, "Цените в 3 документа бяха актуализирани.");
    EXPECT_EQ(count(stale, Variant(0)), 0);
    EXPECT_EQ(count(stale, Variant(1)), kept);

    // Again: none left.
    agent->answer(vbYes, "Желаете ли да продължите?");
    f()->Execute(frmPriceListsClientDetails::kCmdUpdateRequests);
    EXPECT_EQ(agent->last().text,
              "Не са открити документи, които удовлетворяват критерия за актуализиране на "
              "цените.");
    // One line of one request changed meanwhile.
    execute(
        "UPDATE doc_requestlines SET Price = 0 WHERE ID = (SELECT l.ID FROM doc_requestlines l "
        "JOIN doc_requests r ON r.ID = l.Request_ID WHERE r.IsCompleted = 0 AND "
        "r.DeliveryDate > 47119 ORDER BY l.ID LIMIT 1)");
    agent->answer(vbYes, "Желаете ли да продължите?");
    f()->Execute(frmPriceListsClientDetails::kCmdUpdateRequests);
    // A single document gets the singular wording.
    EXPECT_EQ(agent->last().text, "Цените в 1 документ бяха актуализирани.");

    // The price list printed to a file the person names.
    const std::string pdf = (dir_ / "retail.pdf").string();
    // Queues the path for the save dialog; the printed file is then read back as text.
    agent->answerSaveFile(pdf);
    f()->Execute(frmPriceListsClientDetails::kCmdPrintList);
    const std::string printed = pdftest::text(pdf);
    EXPECT_NE(printed.find("Ценова листа: Дребно"), std::string::npos) << printed.substr(0, 300);
    // The first product by name must appear in the printed list.
    EXPECT_NE(printed.find(scalar("SELECT Name FROM nom_items ORDER BY Name LIMIT 1").toString()),
              std::string::npos);
}

// Every attribute and the note, set by the person, saved and read again.
TEST_F(ClientPriceListsTest, EveryAttributeAndTheNoteAreKeptWhenReadAgain) {
    const std::string store = id("nom_stores", "Name", "Магазин");
    const std::string dimension = id("nom_dimensions", "Name", "Групи продукти");
    ASSERT_TRUE(create());
    f()->userSetValue("txtName", Variant("Всички полета"));
    f()->userSetValue("rchNoteRtf", Variant("Само за вносни стоки"));
    // Attribute values arrive as typed text; "1,25" and "350,5" below are read with a decimal
    // comma.
    ASSERT_TRUE(a()->UserSetValue("Name2", Variant(std::string("Import prices"))));
    ASSERT_TRUE(a()->UserSetValue("Categories", Variant(std::string("Внос"))));
    ASSERT_TRUE(a()->UserSetValue("IsRetail", Variant(true)));
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(2)));
    ASSERT_TRUE(a()->UserSetValue("CgStore_ID", Variant(store)));
    ASSERT_TRUE(a()->UserSetValue("Dimension_ID", Variant(dimension)));
    ASSERT_TRUE(a()->UserSetValue("IsDefCurrency", Variant(true)));
    ASSERT_TRUE(a()->UserSetValue("ContainerMeasure_ID", Variant(measure("м"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerInsurancePrc", Variant(std::string("1,25"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerOcean", Variant(std::string("2400"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerLand", Variant(std::string("350,5"))));
    ASSERT_TRUE(a()->UserSetValue("ContainerApplyDutyTariff", Variant(true)));
    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    const std::string key = details->Key();

    // Another record shown meanwhile, then this one again.
    ASSERT_TRUE(details->ShowDetails(id("nom_pricelisttypes", "Name", "Едро")));
    EXPECT_EQ(text("txtName"), "Едро");
    ASSERT_TRUE(details->ShowDetails(key));
    EXPECT_EQ(text("txtName"), "Всички полета");
    EXPECT_EQ(text("rchNoteRtf"), "Само за вносни стоки");
    // The note is stored as the plain text typed.
    EXPECT_EQ(scalar("SELECT Note FROM nom_pricelisttypes WHERE ID = ?1", Variant(key)).toString(),
              "Само за вносни стоки");
    EXPECT_EQ(a()->Value("Name2").toString(), "Import prices");
    EXPECT_EQ(a()->Value("Categories").toString(), "Внос");
    EXPECT_TRUE(a()->Value("IsRetail").toBool());
    EXPECT_EQ(a()->Value("PriceFormType").toLong(), 2);
    EXPECT_EQ(a()->Value("CgStore_ID").toString(), store);
    EXPECT_EQ(a()->Value("Dimension_ID").toString(), dimension);
    EXPECT_TRUE(a()->Value("IsDefCurrency").toBool());
    EXPECT_EQ(a()->Value("ContainerMeasure_ID").toString(), measure("м"));
    EXPECT_EQ(a()->Value("ContainerInsurancePrc").toDecimal(), D("1.25"));
    EXPECT_EQ(a()->Value("ContainerOcean").toDecimal(), D("2400"));
    EXPECT_EQ(a()->Value("ContainerLand").toDecimal(), D("350.5"));
    EXPECT_TRUE(a()->Value("ContainerApplyDutyTariff").toBool());
    EXPECT_FALSE(f()->isModified());

    // Deleted by another user meanwhile: read again, it is not found.
    execute("DELETE FROM nom_pricelisttypes WHERE ID = ?1", Variant(key));
    EXPECT_FALSE(details->ShowDetails(key));
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
}

// A row in another currency takes the latest rate of it, and is formed on
// the parent's price in that currency: 19.5583 leva at 1.95583 is 10 euro.
TEST_F(ClientPriceListsTest, ARowInAnotherCurrencyTakesItsRate) {
    const std::string eur = id("nom_currencies", "Code", "EUR");
    // Fixes the euro's latest rate at 1.95583 per unit (stored as 1955830) and the parent's price
    // at 19.5583 leva, with no rate on those rows.
    execute("UPDATE nom_currratiosdetails SET Rate = 1955830, Units = 1 WHERE Currency_ID = ?1",
            Variant(eur));
    const std::string retail = id("nom_pricelisttypes", "Name", "Дребно");
    execute("UPDATE nom_prices SET BasePrice = 1955830000, Rate = NULL WHERE PlType_ID = '" +
            retail + "' AND Itm_ID = '" + firstItem() + "'");
    ASSERT_TRUE(create());
    f()->userSetValue("txtName", Variant("Евро"));
    ASSERT_TRUE(a()->UserSetValue("PriceFormType", Variant(3)));
    ASSERT_TRUE(a()->UserSetValue("ParentPlType_ID", Variant(retail)));
    ASSERT_TRUE(a()->UserSetValue("RoundType_ID",
                                  Variant(id("nom_roundtypes", "Name", "Без закръгляване"))));
    addFirstItem();
    values()->addRow();
    // A mark-up of 0 makes the formed price equal the parent's price in the row's currency.
    ASSERT_TRUE(values()->editCell("CoefficientA", Variant(0)));
    ASSERT_TRUE(values()->commitRow());
    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    ASSERT_TRUE(details->ShowDetails(details->Key()));
    const Variant row = rows()->view()->bookmark();
    EXPECT_EQ(rows()->cellValue(row, "Rate").toDecimal(), D("1")) << "the national currency";
    EXPECT_EQ(rows()->cellValue(row, "FinalPrice").toDecimal(), D("19.5583"));

    ASSERT_TRUE(rows()->SetCurrentBookmark(row));
    // Choosing the currency fills the rate from its latest value; the formed price becomes 19.5583
    // / 1.95583 = 10.
    ASSERT_TRUE(rows()->editCell("Currency_ID", Variant(eur)));
    EXPECT_EQ(rows()->CurrentValue("Rate").toDecimal(), D("1.95583"));
    ASSERT_TRUE(rows()->commitRow());
    EXPECT_EQ(rows()->cellValue(row, "FinalPrice").toDecimal(), D("10"));
    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    // The saved row keeps the rate in the same scaled form as the currency table, 1955830.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = ?1 AND Rate = 1955830",
                    Variant(details->Key())),
              1);
}

// Uses the same fixture as the tests above; only the rights given in the test differ.
class ClientPriceListsViewerTest : public ClientPriceListsTest {};

// A user who may open price lists but not create them.
TEST_F(ClientPriceListsViewerTest, AUserWhoMayNotCreateIsToldSo) {
    // Gives the operators' group rights on the price lists screen with the value 4; the comment
    // above says it lets them open but not create.
    execute(
        "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) SELECT ID, 'ctxPriceLists', 4 "
        "FROM sec_groups WHERE Name = 'Operators'");
    // Reconnects as the operator, so a list opened from now on works under that user's rights.
    connect("operator");
    pelta::ObjectRef other = openList("PeltaNom15.ctxPriceLists");
    pelta::Ref<ctxPriceLists> viewer(pelta::query<ctxPriceLists>(other.get()));
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->FormExtender()->Refresh());
    // New is refused before any form opens, and the service is never asked to save.
    viewer->FormExtender()->Execute(kCmdNew);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за създаване на Ценова листа");
    EXPECT_EQ(connection->calls["UpdNomPriceListsClientDetails"], 0);
    bool cancel = false;
    // Closes the operator's list as the framework does: first asked whether it may close, then
    // terminated.
    viewer->QueryTerminate(cancel);
    viewer->Terminate();
}

}  // namespace
}  // namespace screentest
