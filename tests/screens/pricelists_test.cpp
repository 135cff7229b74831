// The price lists' list and detail form over the real service: the two kinds
// on their tree nodes with counts, the columns and filters of each kind, a
// refused re-fetch; a price list formed on its parent with every computed
// column worked out by hand, coefficients changed and followed, forming
// prices copied into prices, saved and read again; the checks and the
// duplicate messages; the weighted averages; a copy and the generation of
// the children. The demo's first supplier gives eight products at 1.20,
// 1.57, 1.94 ...; "Дилъри" are formed on them with 20% up to the next ten
// stotinki, "Дистрибутори" with 10% and five stotinki.
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "library/contracts/Constants.h"
#include "library/pricelists/ctxPriceLists.h"
#include "library/pricelists/frmPriceListsDetails.h"
#include "platform/data/recordset.h"
#include "screen_support.h"

namespace screentest {
namespace {

using pelta::Decimal;
using pelta::Variant;

Decimal D(const char* text) {
    return Decimal::parse(text).value();
}

using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;

class PriceListsTest : public ListAndDetailTest<frmPriceListsDetails, ctxPriceLists> {
protected:
    // The generation dialog as the person sees it: its footer, its list.
    static FooterExtender* footerOf(FormExtender& f) {
        auto footers = pelta::fw::services()->footersOfOwner(f.owner());
        return footers.empty() ? nullptr : footers.front();
    }
    static pelta::fw::GridExtender* grid(FormExtender& f, const std::string& name) {
        for (auto* g : pelta::fw::services()->gridsOfOwner(f.owner()))
            if (g->GridName() == name) return g;
        return nullptr;
    }
    using ListAndDetailTest::grid;
    static std::vector<std::string> typesOffered(FormExtender& f) {
        std::vector<std::string> names;
        auto* g = grid(f, "lstPriceLists");
        if (!g || !g->Rows()) return names;
        auto view = g->view();
        for (view->moveFirst(); !view->eof(); view->moveNext())
            names.push_back(view->value("Name").toString());
        return names;
    }
    PriceListsTest() : ListAndDetailTest("PeltaNom15.ctxPriceLists") {}
    pelta::bll::DemoOptions demoOptions() const override {
        auto o = ListAndDetailTest::demoOptions();
        o.priceLists = true;
        return o;
    }
    pelta::fw::TreeExtender* tree() { return dynamic_cast<pelta::fw::TreeExtender*>(list->Tree()); }
    std::string nodeText(const std::string& key) {
        for (const auto& n : tree()->nodes())
            if (n.key == key) return n.text;
        return "?";
    }
    bool enabled(IFormExtender* f, int32_t id) {
        const auto* c = form(f)->command(id);
        return c && c->enabled;
    }
    // The delivery price list of `type` of the first supplier, opened.
    frmPriceListsDetails* open(const std::string& type) {
        if (list->ListKind() != ctxPriceLists::kDelivery) tree()->SelectNode("#1");
        auto* g = grid(list->GridExtender());
        auto view = g->view();
        for (view->moveFirst(); !view->eof(); view->moveNext())
            if (view->value("Name").toString() == type &&
                view->value("CgName").toString() == firstSupplier())
                break;
        if (view->eof() || !g->SetCurrentBookmark(view->bookmark())) return nullptr;
        list->FormExtender()->Execute(kCmdOpen);
        return take();
    }
    std::string firstSupplier() {
        return scalar("SELECT Name FROM nom_contragents ORDER BY Code LIMIT 1").toString();
    }
    std::string id(const char* table, const char* field, const std::string& value) {
        return scalar(std::string("SELECT ID FROM ") + table + " WHERE " + field + " = ?1",
                      Variant(value))
            .toString();
    }
    std::string itemCode(int n) {
        return scalar("SELECT Code FROM nom_items ORDER BY Code LIMIT 1 OFFSET " +
                      std::to_string(n))
            .toString();
    }
    pelta::fw::FormExtender* f() { return form(details->FormExtender()); }
    pelta::fw::GridExtender* rows() { return grid(details->RowsGrid()); }
    // The bookmark of the row of the n-th product.
    Variant row(int n) {
        auto view = rows()->view();
        view->moveFirst();
        EXPECT_TRUE(view->find("ItemCode = '" + itemCode(n) + "'"));
        return view->bookmark();
    }
    Variant cell(int n, const std::string& column) { return rows()->cellValue(row(n), column); }
    Decimal dec(int n, const std::string& column) { return cell(n, column).toDecimal(); }
    // A price of the database: the list of `type` and the first supplier.
    Variant stored(const std::string& type, int n, const char* field) {
        return scalar(std::string("SELECT p.") + field +
                          " FROM nom_prices p JOIN nom_items i ON i.ID = p.Itm_ID JOIN "
                          "nom_pricelisttypes t ON t.ID = p.PlType_ID JOIN nom_contragents c ON "
                          "c.ID = p.Cg_ID WHERE t.Name = ?1 AND c.Name = '" +
                          firstSupplier() + "' AND i.Code = '" + itemCode(n) + "'",
                      Variant(type));
    }
};

TEST_F(PriceListsTest, TheKindsAreShownWithTheirCountsColumnsAndFilters) {
    const int64_t types = count("SELECT COUNT(*) FROM nom_pricelisttypes");
    auto* g = grid(list->GridExtender());
    EXPECT_EQ(list->ListKind(), ctxPriceLists::kClient);
    EXPECT_EQ(g->rowCount(), types);
    EXPECT_EQ(nodeText("#1"), "Доставни ценови листи (4)");
    EXPECT_EQ(nodeText("#0"), "Клиентски ценови листи (" + std::to_string(types) + ")");
    EXPECT_TRUE(g->columnVisible("Code"));
    EXPECT_FALSE(g->columnVisible("CgName"));
    EXPECT_TRUE(enabled(list->FormExtender(), kCmdDeleteInactive));

    // The delivery price lists: their own columns, no new or delete.
    ASSERT_TRUE(tree()->SelectNode("#1"));
    EXPECT_EQ(list->ListKind(), ctxPriceLists::kDelivery);
    EXPECT_EQ(g->rowCount(), 4);
    EXPECT_TRUE(g->columnVisible("CgName"));
    EXPECT_TRUE(g->columnVisible("AutoUpdDate"));
    EXPECT_FALSE(g->columnVisible("Code"));
    EXPECT_FALSE(g->columnVisible("PriceFormType"));
    EXPECT_FALSE(enabled(list->FormExtender(), kCmdNew));
    EXPECT_FALSE(enabled(list->FormExtender(), kCmdDeleteInactive));

    // The name filter does nothing here; the partner filter does, and the
    // node counts what is left.
    auto* quick = dynamic_cast<pelta::fw::QuickFilterExtender*>(list->QuickFilter());
    quick->SetText(ctxPriceLists::kFilterFind, "Дилъри");
    quick->Apply();
    EXPECT_EQ(g->rowCount(), 4);
    quick->SetText(ctxPriceLists::kFilterContragent, firstSupplier());
    quick->Apply();
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(nodeText("#1"), "Доставни ценови листи (3)");
    quick->SetText(ctxPriceLists::kFilterContragent, "(Всички)");
    quick->Apply();
    EXPECT_EQ(g->rowCount(), 4);

    // An outer screen asks for one partner's price list of one type.
    const std::string cg = id("nom_contragents", "Name", firstSupplier());
    const std::string dealers = id("nom_pricelisttypes", "Name", "Дилъри");
    form(list->FormExtender())
        ->applyFilter(0, Variant(std::vector<Variant>{Variant(cg), Variant(dealers)}));
    EXPECT_EQ(g->rowCount(), 1);
    form(list->FormExtender())->applyFilter(0, Variant());
    EXPECT_EQ(g->rowCount(), 4);

    // Back on the client price lists: the name filter works, by code with '/'.
    auto* tabs = dynamic_cast<pelta::fw::TabExtender*>(list->Tabs());
    ASSERT_TRUE(tabs->click(0));
    EXPECT_EQ(list->ListKind(), ctxPriceLists::kClient);
    quick->SetText(ctxPriceLists::kFilterFind, "дилъ");
    quick->Apply();
    EXPECT_EQ(g->rowCount(), 1);
    quick->SetText(ctxPriceLists::kFilterFind, "/D");
    quick->Apply();
    EXPECT_EQ(g->rowCount(), 2);
}

TEST_F(PriceListsTest, ARefusedRefetchKeepsTheKindShown) {
    auto* g = grid(list->GridExtender());
    const int64_t shown = g->rowCount();
    agent->answer(vbOK);
    execute("DROP TABLE nom_pricelists");
    auto* tabs = dynamic_cast<pelta::fw::TabExtender*>(list->Tabs());
    EXPECT_FALSE(tabs->click(1));
    EXPECT_EQ(list->ListKind(), ctxPriceLists::kClient);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_EQ(g->rowCount(), shown);
    EXPECT_EQ(nodeText("#1"), "Доставни ценови листи (4)");
    EXPECT_TRUE(enabled(list->FormExtender(), kCmdDeleteInactive));
}

TEST_F(PriceListsTest, TheFormingColumnsFollowTheCoefficientsAndAreSaved) {
    ASSERT_TRUE(open("Дилъри"));
    // 1.20 x 1.2 = 1.44, up to 1.50; the price is 1.50 as generated.
    EXPECT_EQ(dec(0, "CoefficientA"), D("20"));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.5"));
    EXPECT_EQ(dec(0, "FinalPriceWithVat"), D("1.8"));
    EXPECT_EQ(dec(0, "DiffSum"), D("0.3"));
    EXPECT_EQ(dec(0, "DiffPrc"), D("25"));
    EXPECT_EQ(dec(0, "CurrentDiffSum"), D("0"));
    EXPECT_EQ(dec(0, "CurrentDiffPrc"), D("0"));
    EXPECT_EQ(dec(0, "ParentDiffSum"), D("0.3"));
    EXPECT_EQ(dec(0, "ParentDiffPrc"), D("25"));
    EXPECT_FALSE(f()->isModified());

    // No rounding: 1.44.
    f()->userSetValue("cobRoundType", Variant(id("nom_roundtypes", "Name", "Без закръгляване")));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.44"));
    EXPECT_EQ(dec(0, "CurrentDiffSum"), D("0.06"));
    EXPECT_EQ(dec(0, "CurrentDiffPrc"), D("4.17"));  // 0.06 / 1.44

    // 30% for everything: 1.20 x 1.3 = 1.56, 1.57 x 1.3 = 2.041.
    auto* values = grid(details->DimValuesGrid());
    ASSERT_TRUE(values->SetCurrentBookmark(values->view()->bookmark()));
    ASSERT_TRUE(values->editCell("CoefficientA", Variant(30)));
    ASSERT_TRUE(values->commitRow());
    EXPECT_EQ(dec(1, "CoefficientA"), D("30"));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.56"));
    EXPECT_EQ(dec(1, "FinalPrice"), D("2.041"));

    // 50% and 0.10 for the first product alone: 1.20 x 1.5 + 0.10 = 1.90.
    auto* items = grid(details->ItemsGrid());
    items->addRow();
    ASSERT_TRUE(items->editCell("Itm_ID", Variant(id("nom_items", "Code", itemCode(0)))));
    ASSERT_TRUE(items->editCell("CoefficientA", Variant(50)));
    ASSERT_TRUE(items->editCell("CoefficientB", Variant(D("0.10"))));
    ASSERT_TRUE(items->commitRow());
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.9"));
    EXPECT_EQ(dec(1, "FinalPrice"), D("2.041"));

    // The forming price into the price of the first row; the price with VAT
    // follows (1.90 x 1.2, the store not a retail one: eight decimals).
    rows()->SetSelectedBookmarks({row(0)});
    agent->answer(vbYes, "Желаете ли за избраните редове да копирате");
    f()->Execute(frmPriceListsDetails::kCmdCopyForming);
    EXPECT_EQ(dec(0, "BasePrice"), D("1.9"));
    EXPECT_EQ(dec(0, "BasePriceWithVat"), D("2.28"));
    EXPECT_EQ(dec(1, "BasePrice"), D("1.9")) << "1.57 x 1.2 up to 1.90 as generated";
    EXPECT_TRUE(f()->isModified());

    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(stored("Дилъри", 0, "BasePrice").toInt64(), 190000000);
    EXPECT_EQ(stored("Дилъри", 0, "BasePriceWithVat").toInt64(), 228000000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelistitems WHERE CoefficientA = 5000000000 AND "
                    "CoefficientB = 10000000"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_pricelistdimvalues d JOIN nom_pricelisttypes t ON "
                    "t.ID = d.PriceListType_ID WHERE t.Name = 'Дилъри' AND d.CoefficientA = "
                    "3000000000"),
              1);
    EXPECT_EQ(scalar("SELECT r.Name FROM nom_pricelisttypes t JOIN nom_roundtypes r ON r.ID = "
                     "t.RoundType_ID WHERE t.Name = 'Дилъри'")
                  .toString(),
              "Без закръгляване");

    // Read again: the same columns.
    ASSERT_TRUE(details->ShowDetails(details->Key()));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.9"));
    EXPECT_EQ(dec(0, "CurrentDiffPrc"), D("0"));
    EXPECT_EQ(dec(1, "FinalPrice"), D("2.041"));
    EXPECT_FALSE(f()->isModified());
}

// A price list of more rows than a screen shows opens with its first rows,
// their computed columns there; the rest come when the grid wants them, or
// before anything changes on the form, and take the coefficients in force.
TEST_F(PriceListsTest, ALargePriceListOpensWithItsFirstRowsAndTheRestFollow) {
    // 120 products after the demo's eight (codes Z000 to Z119), priced by
    // the dealers' list of the first supplier: 128 rows.
    execute(
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 119) "
        "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat) "
        "SELECT printf('{6A1E0C5B-0000-4000-8000-%012d}', k), printf('Z%03d', k), "
        "'Пирон ' || k, (SELECT Measure_ID FROM nom_items ORDER BY Code LIMIT 1), 2000 FROM n");
    execute(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT printf('{6A1E0C5B-0001-4000-8000-%s}', "
        "substr(i.ID, 26, 12)), p.PlType_ID, p.Cg_ID, i.ID, p.Currency_ID, i.Measure_ID, "
        "200000000, 240000000, 1000000, 0 FROM nom_items i JOIN (SELECT p.PlType_ID, p.Cg_ID, "
        "p.Currency_ID FROM nom_prices p JOIN nom_pricelisttypes t ON t.ID = p.PlType_ID JOIN "
        "nom_contragents c ON c.ID = p.Cg_ID WHERE t.Name = 'Дилъри' AND c.Name = '" +
        firstSupplier() + "' LIMIT 1) p WHERE i.Code LIKE 'Z%'");
    ASSERT_TRUE(open("Дилъри"));
    EXPECT_TRUE(rows()->moreRows());
    ASSERT_EQ(rows()->rowCount(), 100);
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.5"));
    EXPECT_EQ(dec(0, "CoefficientA"), D("20"));
    ASSERT_TRUE(rows()->SetCurrentBookmark(row(1)));
    EXPECT_TRUE(rows()->moreRows());

    // The host drew the page: the rest, with the coefficients in force,
    // the grid on the row it stood on, nothing changed.
    rows()->completeRows();
    EXPECT_FALSE(rows()->moreRows());
    ASSERT_EQ(rows()->rowCount(), 128);
    EXPECT_EQ(rows()->CurrentValue("ItemCode").toString(), itemCode(1));
    EXPECT_EQ(dec(127, "CoefficientA"), D("20"));
    EXPECT_EQ(cell(127, "BasePrice").toDecimal(), D("2"));
    EXPECT_FALSE(f()->isModified());

    // Opened again, a coefficient changed first brings the rest, and every
    // row follows it.
    ASSERT_TRUE(details->ShowDetails(details->Key()));
    ASSERT_TRUE(rows()->moreRows());
    auto* values = grid(details->DimValuesGrid());
    ASSERT_TRUE(values->SetCurrentBookmark(values->view()->bookmark()));
    ASSERT_TRUE(values->editCell("CoefficientA", Variant(30)));
    ASSERT_TRUE(values->commitRow());
    EXPECT_FALSE(rows()->moreRows());
    ASSERT_EQ(rows()->rowCount(), 128);
    EXPECT_EQ(dec(127, "CoefficientA"), D("30"));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.6")) << "1.20 x 1.3 = 1.56, up to the next ten stotinki";
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID LIKE '{6A1E0C5B-%'"), 120);
}

// A price list opened and left as it was is not changed (it closes without
// asking to save): the coefficients in force found for its rows are what it
// holds, whatever it is formed on.
TEST_F(PriceListsTest, APriceListOpenedUntouchedIsNotChanged) {
    for (const auto& [type, markup] :
         {std::pair{"Доставни цени", -1}, std::pair{"Дистрибутори", 10}, std::pair{"Дилъри", 20}}) {
        ASSERT_TRUE(open(type)) << type;
        ASSERT_EQ(rows()->rowCount(), 8) << type;
        if (markup < 0)
            EXPECT_TRUE(cell(1, "CoefficientA").isNull()) << type;
        else
            EXPECT_EQ(dec(1, "CoefficientA"), Decimal(markup)) << type;
        EXPECT_FALSE(f()->isModified()) << type;
    }
}

// The products a coefficient row may name are those of the price list,
// each once by its name, also one priced in two measures.
TEST_F(PriceListsTest, TheCoefficientsOfferTheProductsOfThePriceListEachOnce) {
    execute(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT '{D1000000-0000-4000-8000-"
        "000000000001}', p.PlType_ID, p.Cg_ID, p.Itm_ID, p.Currency_ID, (SELECT m.ID FROM "
        "nom_measures m WHERE m.ID <> p.Measure_ID ORDER BY m.Code LIMIT 1), 500000000, "
        "600000000, 1000000, 0 FROM nom_prices p JOIN nom_pricelisttypes t ON t.ID = p.PlType_ID "
        "JOIN nom_contragents c ON c.ID = p.Cg_ID JOIN nom_items i ON i.ID = p.Itm_ID WHERE "
        "t.Name = 'Дилъри' AND c.Name = '" +
        firstSupplier() + "' AND i.Code = '" + itemCode(0) + "'");
    ASSERT_TRUE(open("Дилъри"));
    ASSERT_EQ(rows()->rowCount(), 9);
    const auto* products = grid(details->ItemsGrid())->columnList("Itm_ID");
    ASSERT_TRUE(products && products->rows);
    auto list = products->rows->clone();
    ASSERT_EQ(list->recordCount(), 8);
    int first = 0;
    for (list->moveFirst(); !list->eof(); list->moveNext())
        if (list->value("ID").toString() == id("nom_items", "Code", itemCode(0))) {
            ++first;
            EXPECT_EQ(list->value("Name").toString(),
                      scalar("SELECT Name FROM nom_items WHERE Code = ?1", Variant(itemCode(0)))
                          .toString());
        }
    EXPECT_EQ(first, 1);
}

TEST_F(PriceListsTest, RatesNaAndThePriceWithVatEnteredEitherWay) {
    ASSERT_TRUE(open("Дилъри"));
    // Without a rate there is no cost base: the forming columns are empty.
    ASSERT_TRUE(rows()->SetCurrentBookmark(row(0)));
    ASSERT_TRUE(rows()->editCell("Rate", Variant(0)));
    for (const char* c : {"DiffSum", "DiffPrc", "FinalPrice", "FinalPriceWithVat", "CurrentDiffPrc",
                          "ParentDiffPrc"})
        EXPECT_TRUE(cell(0, c).isNull()) << c;
    ASSERT_TRUE(rows()->editCell("Rate", Variant(1)));
    EXPECT_EQ(dec(0, "FinalPrice"), D("1.5"));

    // A parent price of 0: the percents of it are "N/A", and empty to a caller.
    auto view = rows()->view();
    view->setBookmark(row(0));
    view->setValue("ParentPlPrice", Variant(D("0")));
    view->update();
    EXPECT_EQ(cell(0, "DiffPrc").toString(), "N/A");
    EXPECT_EQ(cell(0, "ParentDiffPrc").toString(), "N/A");
    EXPECT_EQ(dec(0, "DiffSum"), D("1.5"));
    EXPECT_TRUE(details->RawValue(row(0), "DiffPrc").isNull());
    // The forming price of 0 (the mark-up of -100) gives "N/A" against it.
    EXPECT_EQ(dec(0, "FinalPrice"), D("0"));
    EXPECT_EQ(cell(0, "CurrentDiffPrc").toString(), "N/A");

    // The price with VAT: entered, the price follows (2.40 / 1.2); the price
    // entered, the price with VAT follows.
    ASSERT_TRUE(rows()->SetCurrentBookmark(row(2)));
    ASSERT_TRUE(rows()->editCell("BasePriceWithVat", Variant(D("2.40"))));
    EXPECT_EQ(dec(2, "BasePrice"), D("2"));
    ASSERT_TRUE(rows()->editCell("BasePrice", Variant(D("3.333"))));
    EXPECT_EQ(dec(2, "BasePriceWithVat"), D("3.9996"));
    // A price that includes VAT is its own price with VAT.
    ASSERT_TRUE(rows()->editCell("IsVat", Variant(true)));
    EXPECT_EQ(dec(2, "BasePriceWithVat"), D("3.333"));
}

TEST_F(PriceListsTest, ChecksAndDuplicatesAreToldOnTheirRows) {
    ASSERT_TRUE(open("Дилъри"));
    // A new price list: its type first, then its partner.
    f()->Execute(kCmdNew);
    f()->userSetValue("selContragents", Variant(id("nom_contragents", "Name", firstSupplier())));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидна ценова листа");
    f()->userSetValue("cobPriceListType", Variant(id("nom_pricelisttypes", "Name", "Дилъри")));
    f()->userSetValue("selContragents", Variant());
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Моля изберете контрагент");
    ASSERT_TRUE(open("Дилъри"));
    // A product already in the list, added again.
    auto chosen = pelta::makeRef<pelta::Recordset>();
    chosen->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
    chosen->appendField(pelta::FieldDef{"Measure_ID", pelta::FieldType::Guid});
    chosen->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    chosen->appendField(pelta::FieldDef{"Code", pelta::FieldType::Text, 50});
    chosen->appendField(pelta::FieldDef{"Vat", pelta::FieldType::Long});
    chosen->open();
    chosen->addNew();
    chosen->setValue("ID",
                     scalar("SELECT ID FROM nom_items WHERE Code = ?1", Variant(itemCode(0))));
    chosen->setValue("Measure_ID", scalar("SELECT Measure_ID FROM nom_items WHERE Code = ?1",
                                          Variant(itemCode(0))));
    chosen->update();
    details->AddItems(chosen);
    EXPECT_EQ(agent->last().title, "Дублиране на продукт/материал");
    EXPECT_EQ(agent->last().text,
              "Този продукт/материал, в тази мерна единица вече са въведени в списъка.");
    EXPECT_EQ(rows()->rowCount(), 8);
    // A new product is added with its names, VAT and the coefficients in force.
    chosen->moveFirst();
    chosen->setValue("Code", Variant(itemCode(9)));
    chosen->setValue("Vat", Variant(20));
    chosen->setValue("ID",
                     scalar("SELECT ID FROM nom_items WHERE Code = ?1", Variant(itemCode(9))));
    chosen->setValue("Measure_ID", scalar("SELECT Measure_ID FROM nom_items WHERE Code = ?1",
                                          Variant(itemCode(9))));
    chosen->update();
    details->AddItems(chosen);
    EXPECT_EQ(rows()->rowCount(), 9);
    EXPECT_EQ(dec(9, "CoefficientA"), D("20"));
    EXPECT_TRUE(cell(9, "FinalPrice").isNull()) << "no delivery price to form it on";

    // The same value's coefficients twice: refused by the service on the second.
    const std::string drinks = id("nom_dimvalues", "Name", "Напитки");
    auto* values = grid(details->DimValuesGrid());
    for (int i = 0; i < 2; ++i) {
        values->addRow();
        ASSERT_TRUE(values->editCell("ListValue_ID", Variant(drinks)));
        ASSERT_TRUE(values->editCell("CoefficientA", Variant(15 + i)));
        ASSERT_TRUE(values->commitRow());
    }
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().title, "Дублиране на стойност");
    EXPECT_EQ(agent->last().text, "За стойност 'Напитки' вече има дефиниция в тази ценова листа.");
    EXPECT_EQ(values->CurrentValue("CoefficientA").toLong(), 16);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID = (SELECT ID FROM nom_items "
                    "WHERE Code = ?1) AND Cg_ID IS NOT NULL",
                    Variant(itemCode(9))),
              0)
        << "nothing saved";
}

TEST_F(PriceListsTest, WeightedAveragesFormThePricesAndAnUnknownOneIsSavedEmpty) {
    const std::string store = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1").toString();
    // Lots of the first product: (10 x 2.00 + 30 x 3.00) / 40 = 2.75.
    int n = 0;
    for (const auto& [q, p] : {std::pair{10000000, 200000000}, std::pair{30000000, 300000000}}) {
        ++n;
        execute(
            "INSERT INTO nom_itemlots (ID, Itm_ID, Store_ID, Lot, Quantity, PriceAvg) SELECT "
            "'{AAAAAAAA-0000-4000-8000-00000000000" +
            std::to_string(n) + "}', i.ID, '" + store + "', 'L" + std::to_string(n) + "', " +
            std::to_string(q) + ", " + std::to_string(p) + " FROM nom_items i WHERE i.Code = '" +
            itemCode(0) + "'");
    }
    ASSERT_TRUE(open("Дилъри"));
    f()->userSetValue("cobPriceFormType", Variant(2));
    f()->userSetValue("cobCgStore", Variant(store));
    EXPECT_TRUE(cell(0, "FinalPrice").isNull()) << "no average before it is loaded";
    f()->Execute(frmPriceListsDetails::kCmdAverages);
    EXPECT_EQ(dec(0, "AvgPriceShown"), D("2.75"));
    // 2.75 x 1.2 = 3.30.
    EXPECT_EQ(dec(0, "FinalPrice"), D("3.3"));
    EXPECT_TRUE(cell(1, "AvgPriceShown").isNull());
    EXPECT_TRUE(cell(1, "FinalPrice").isNull());
    rows()->SetSelectedBookmarks({row(0), row(1)});
    agent->answer(vbYes);
    f()->Execute(frmPriceListsDetails::kCmdCopyForming);
    EXPECT_EQ(dec(0, "BasePrice"), D("3.3"));
    EXPECT_EQ(dec(1, "BasePrice"), D("1.9")) << "no forming price: kept";
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(stored("Дилъри", 0, "AvgPrice").toInt64(), 275000000);
    EXPECT_TRUE(stored("Дилъри", 1, "AvgPrice").isNull()) << "no average known is saved empty";
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE AvgPrice < 0"), 0);
    EXPECT_EQ(scalar("SELECT PriceFormType FROM nom_pricelisttypes WHERE Name = 'Дилъри'").toLong(),
              2);
}

TEST_F(PriceListsTest, ACopyTakesNewKeysAndTheChildrenAreGenerated) {
    ASSERT_TRUE(open("Дилъри"));
    const std::string original = details->Key();
    f()->Execute(kCmdCopy);
    EXPECT_TRUE(details->Key().empty());
    EXPECT_EQ(rows()->rowCount(), 8);
    const std::string second =
        scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1 OFFSET 1").toString();
    f()->userSetValue("selContragents", Variant(second));
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_NE(details->Key(), original);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices p JOIN nom_pricelisttypes t ON t.ID = "
                    "p.PlType_ID WHERE t.Name = 'Дилъри' AND p.Cg_ID = ?1",
                    Variant(second)),
              8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices a JOIN nom_prices b ON a.ID = b.ID AND "
                    "a.Cg_ID <> b.Cg_ID"),
              0);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_pricelists WHERE ID = ?1 AND Cg_ID = '" + second + "'",
              Variant(details->Key())),
        1);

    // Without children the dialog offers none, and OK stays refused.
    std::vector<std::string> offered{"?"};
    std::string refusal;
    agent->answerModalForm(
        [&](FormExtender& g) {
            offered = typesOffered(g);
            FooterExtender* footer = footerOf(g);
            ASSERT_NE(footer, nullptr);
            footer->click(kFooterConfirm);
            refusal = footer->StatusText();
            EXPECT_FALSE(g.modalEnded()) << "the dialog stays open";
            footer->click(kFooterCancel);
        },
        "Генерация");
    f()->Execute(frmPriceListsDetails::kCmdGenerate);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(refusal, "Невалидни ценови листи");

    // The supplier's list, dearer in its first product; the dealers regenerated.
    ASSERT_TRUE(open("Доставни цени"));
    ASSERT_TRUE(rows()->SetCurrentBookmark(row(0)));
    ASSERT_TRUE(rows()->editCell("BasePrice", Variant(D("2.03"))));
    ASSERT_TRUE(rows()->commitRow());
    agent->answerModalForm(
        [&](FormExtender& g) {
            offered = typesOffered(g);
            FooterExtender* footer = footerOf(g);
            ASSERT_NE(footer, nullptr);
            // No operation: refused, and said so.
            g.userSetValue("chkOperUpdate", Variant(false));
            g.userSetValue("chkOperInsert", Variant(false));
            footer->click(kFooterConfirm);
            EXPECT_EQ(footer->StatusText(), "Невалидна операция");
            EXPECT_FALSE(g.modalEnded());
            // Only the dealers, with all three operations.
            auto* list = grid(g, "lstPriceLists");
            ASSERT_NE(list, nullptr);
            auto view = list->view();
            for (view->moveFirst(); !view->eof(); view->moveNext())
                if (view->value("Name").toString() == "Дистрибутори") break;
            ASSERT_FALSE(view->eof());
            ASSERT_TRUE(list->SetCurrentBookmark(view->bookmark()));
            ASSERT_TRUE(list->editCell("Chosen", Variant(false)));
            for (const char* c : {"chkOperUpdate", "chkOperInsert", "chkOperDelete"})
                g.userSetValue(c, Variant(true));
            footer->click(kFooterConfirm);
            EXPECT_TRUE(g.modalEnded());
        },
        "Генерация");
    f()->Execute(frmPriceListsDetails::kCmdGenerate);
    EXPECT_EQ(offered, (std::vector<std::string>{"Дилъри", "Дистрибутори"}));
    EXPECT_EQ(stored("Доставни цени", 0, "BasePrice").toInt64(), 203000000) << "saved first";
    // 2.03 x 1.2 = 2.436, up to 2.50.
    EXPECT_EQ(stored("Дилъри", 0, "BasePrice").toInt64(), 250000000);
    EXPECT_EQ(stored("Дистрибутори", 0, "BasePrice").toInt64(), 137000000) << "not chosen";
}

// The grid's own commands reach it while the tree has the focus; the tree's
// and the others are not the grid's.
TEST_F(PriceListsTest, TheGridsCommandsReachItFromTheTree) {
    std::vector<int32_t> seen;
    grid(list->GridExtender())->Events().BeforeExecute = [&](int32_t id, bool& handled) {
        seen.push_back(id);
        handled = true;
    };
    EXPECT_TRUE(tree()->execute(801));
    EXPECT_TRUE(tree()->execute(899));
    EXPECT_FALSE(tree()->execute(203));
    EXPECT_FALSE(tree()->execute(800));
    EXPECT_FALSE(tree()->execute(900));
    EXPECT_EQ(seen, (std::vector<int32_t>{801, 899}));
}

}  // namespace
}  // namespace screentest
