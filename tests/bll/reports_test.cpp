// The printed price lists in the service: three price lists side by side
// with the trade discount, a store's availability and costs, the margins,
// and the choices of the filter, over a small set of products made here.
#include <cmath>

#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

// Fixture for the price-list print reports. SetUp gives Ампер a box of 12 as its secondary
// measure. Бобина is priced the same in both lists. Винт has no price at all. A 10 % schema covers
// only Ампер, and one store holds Ампер and an empty Бобина. Every key is a fresh GUID kept in the
// members below, so each test reads them rather than fixed ids.
class PriceListPrintBllTest : public BllTest {
protected:
    void SetUp() override {
        BllTest::SetUp();
        // The inserts run in this order because later rows point back to earlier keys: group needs
        // dim, and item() reads group, pcs and cur from the members.
        dim = add("INSERT INTO nom_dimensions (ID, Name) VALUES (?1, 'Печат')");
        group =
            add("INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) "
                "VALUES (?1, ?2, 'Група печат', 'Група печат')",
                {Variant(dim)});
        pcs = add("INSERT INTO nom_measures (ID, Code, Name) VALUES (?1, 'ТБР', 'Тест брой')");
        box = add("INSERT INTO nom_measures (ID, Code, Name) VALUES (?1, 'ТКШ', 'Тест кашон')");
        cur = add("INSERT INTO nom_currencies (ID, Code, Name) VALUES (?1, 'TST', 'Тестова')");
        // The nom_itemsmeasures Ratio of 12000000 is the box's size at a scale of 1e6, which is
        // 12. That is why SecPrice1 is 9 × 12 = 108.
        amper = item("Т-001", "Ампер", "Amper", box);
        add("INSERT INTO nom_itemsmeasures (ID, Itm_ID, Measure_ID, Ratio) VALUES (?1, ?2, ?3, "
            "12000000)",
            {Variant(amper), Variant(box)});
        // An empty secondary measure makes item() store NULL, so these two rows have no
        // SecMeasureCode.
        bobina = item("Т-002", "Бобина", "Bobbin", "");
        vint = item("Т-003", "Винт", "Screw", "");
        pl1 =
            add("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ТД', 'Тест дребно')");
        pl2 = add("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ТЕ', 'Тест едро')");
        supplier = add(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ТДС', 'Тест доставни')");
        // Naming this list in sys_settings makes its Ампер price of 7 show as SupplPrice1 and feed
        // the supplier margins. Its Cg_ID is a fresh GUID.
        exec("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'",
             {Variant(supplier)});
        // Ампер costs 10/12 in list 1 and 8/9.6 in list 2. Бобина costs 5 in both, so
        // WithDifferences drops it. Винт gets no row here.
        price(pl1, amper, "10", "12", "");
        price(pl2, amper, "8", "9.6", "");
        price(pl1, bobina, "5", "6", "");
        price(pl2, bobina, "5", "6", "");
        price(supplier, amper, "7", "8.4", pelta::newGuidString());
        schema = add("INSERT INTO nom_discountschemas (ID, Name) VALUES (?1, 'Тест ТО')");
        // A Discount of 100000 is read as 10 %, so list 1's 10 for Ампер prints as 9. Бобина is
        // not on the schema and keeps 5.
        add("INSERT INTO nom_discountitems (ID, Schema_ID, Itm_ID, Discount) VALUES (?1, ?2, ?3, "
            "100000)",
            {Variant(schema), Variant(amper)});
        store = add("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'ТС', 'Тест склад')");
        // Quantities use a 1e6 scale: 20 on hand and 5 reserved give AvaQuo1 = 15. TotalSum
        // 1200000 stands for 120, so the average is 120 / 20 = 6.
        add("INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
            "TotalSum) "
            "VALUES (?1, ?2, ?3, 20000000, 5000000, 1200000)",
            {Variant(store), Variant(amper)});
        // Zero quantity leaves no average to divide out, so Бобина's AvgPrice1 and its margin come
        // back null rather than zero.
        add("INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
            "TotalSum) "
            "VALUES (?1, ?2, ?3, 0, 0, 0)",
            {Variant(store), Variant(bobina)});
    }

    // The parameters bind in order to ?1, ?2 and so on. The statement is stepped once and its
    // result is not checked, so this only suits inserts and updates.
    void exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
    }
    // Runs an insert whose ?1 is a new key; answers the key.
    std::string add(const std::string& sql, std::vector<Variant> params = {}) {
        // params is taken by value, so putting the key in front changes only the local copy. The
        // caller's values become ?2 onward.
        std::string id = pelta::newGuidString();
        params.insert(params.begin(), Variant(id));
        exec(sql, params);
        return id;
    }
    // Every item is created in the fixture's group with pcs as its base measure and cur as its
    // currency, all with the same Vat of 200000. An empty sec gives a NULL secondary measure.
    std::string item(const char* code, const char* name, const char* name2,
                     const std::string& sec) {
        return add(
            "INSERT INTO nom_items (ID, Code, Name, Name2, DimValue_ID, Measure_ID, "
            "SecMeasure_ID, DefCurrency_ID, Vat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 200000)",
            {Variant(code), Variant(name), Variant(name2), Variant(group), Variant(pcs),
             sec.empty() ? Variant::null() : Variant(sec), Variant(cur)});
    }
    // Each price is parsed with stod and scaled by 1e8, then rounded. For example "9.6" becomes
    // 960000000 even though 9.6 × 1e8 is not exact in floating point. All prices are per pcs in
    // cur.
    void price(const std::string& type, const std::string& itm, const char* p, const char* pv,
               const std::string& cg) {
        add("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
            "BasePrice, "
            "BasePriceWithVat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            {Variant(type), cg.empty() ? Variant::null() : Variant(cg), Variant(itm), Variant(cur),
             Variant(pcs), Variant(std::round(std::stod(p) * 1e8)),
             Variant(std::round(std::stod(pv) * 1e8))});
    }
    // This is the baseline request: lists 1 and 2, the schema as TO1, the test store, prices
    // without VAT and the fixture's group. Tests change single properties on a fresh copy.
    Ref<pelta::PropertyBag> request() {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Pricelist1", Variant(pl1));
        req->writeProperty("Pricelist2", Variant(pl2));
        req->writeProperty("TO1", Variant(schema));
        req->writeProperty("Store1", Variant(store));
        req->writeProperty("VAT", Variant(false));
        req->writeProperty("ItmDimensions", Variant(group));
        return req;
    }
    // EXPECT_TRUE rather than ASSERT_TRUE lets a failed call still return whatever "Report" holds.
    // The first test then asserts on that recordset.
    Ref<pelta::Recordset> report(const Ref<pelta::PropertyBag>& req) {
        Reply r = call(*admin_, "RepNomPriceListPrint", req.get());
        EXPECT_TRUE(r.success);
        return r.rs("Report");
    }
    static double num(const Ref<pelta::Recordset>& rs, const char* f) {
        Variant v = rs->value(f);
        // Null maps to -999, so an unexpected null fails the numeric checks instead of passing as
        // 0.
        return v.isNull() ? -999 : v.toDouble();
    }

    std::string dim, group, pcs, box, cur, amper, bobina, vint, pl1, pl2, supplier, schema, store;
};

TEST_F(PriceListPrintBllTest, PutsTheListsSideBySideWithTheDiscountStoreAndMargins) {
    auto rs = report(request());
    ASSERT_TRUE(rs);
    // The screw has no price in either list and is left out.
    ASSERT_EQ(rs->recordCount(), 2);
    // Rows come back as Ампер, then Бобина, and RowNo numbers them from 1.
    rs->moveFirst();
    EXPECT_EQ(rs->value("ItmName").toString(), "Ампер");
    EXPECT_EQ(rs->value("ItmName2").toString(), "Amper");
    EXPECT_EQ(rs->value("ItemCode").toString(), "Т-001");
    EXPECT_EQ(rs->value("DimValueName").toString(), "Група печат");
    EXPECT_EQ(rs->value("MeasureCode").toString(), "ТБР");
    EXPECT_EQ(rs->value("SecMeasureCode").toString(), "ТКШ");
    EXPECT_EQ(rs->value("CurrencyCode").toString(), "TST");
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 9.0);  // 10 less 10 %
    EXPECT_DOUBLE_EQ(num(rs, "Price2"), 8.0);  // no schema on list 2
    EXPECT_TRUE(rs->value("Price3").isNull());
    EXPECT_DOUBLE_EQ(num(rs, "SecPrice1"), 108.0);  // a box of 12
    EXPECT_DOUBLE_EQ(num(rs, "AvaQuo1"), 15.0);     // 20 less 5 reserved
    EXPECT_DOUBLE_EQ(num(rs, "StoAvaQuo1"), 20.0);
    EXPECT_TRUE(rs->value("AvaQuo2").isNull());
    EXPECT_DOUBLE_EQ(num(rs, "AvgPrice1"), 6.0);  // 120 / 20
    EXPECT_DOUBLE_EQ(num(rs, "SupplPrice1"), 7.0);
    EXPECT_TRUE(rs->value("SupplPrice2").isNull());            // no second store
    // Each margin is the selling price minus the cost, as a percent of the selling price: (9 − 6)
    // / 9 × 100 ≈ 33.33.
    EXPECT_NEAR(num(rs, "MarjAvgPrice1"), 100.0 / 3, 1e-9);    // (9 - 6) / 9
    EXPECT_NEAR(num(rs, "MarjAvgPrice2"), 25.0, 1e-9);         // (8 - 6) / 8
    EXPECT_NEAR(num(rs, "MarjSupplPrice1"), 200.0 / 9, 1e-9);  // (9 - 7) / 9
    EXPECT_NEAR(num(rs, "MarjMaxPrice2"), 12.5, 1e-9);         // (8 - 7) / 8
    // No third list was asked for, so the third column's margins stay null.
    EXPECT_TRUE(rs->value("MarjAvgPrice3").isNull());
    EXPECT_EQ(rs->value("RowNo").toLong(), 1);
    rs->moveNext();
    EXPECT_EQ(rs->value("ItmName").toString(), "Бобина");
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 5.0);
    EXPECT_TRUE(rs->value("SecMeasureCode").isNull());
    EXPECT_TRUE(rs->value("AvgPrice1").isNull());  // nothing in stock: no average
    EXPECT_TRUE(rs->value("MarjAvgPrice1").isNull());
    EXPECT_EQ(rs->value("RowNo").toLong(), 2);
}

TEST_F(PriceListPrintBllTest, VatDifferencesAndTheProductSelectionNarrowTheRows) {
    auto req = request();
    // With VAT the WithVat prices are used and then discounted: 12 × 0.9 = 10.8.
    req->writeProperty("VAT", Variant(true));
    auto rs = report(req);
    rs->moveFirst();
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 10.8);  // 12 less 10 %

    req = request();
    req->writeProperty("WithDifferences", Variant(true));
    rs = report(req);
    ASSERT_EQ(rs->recordCount(), 1);  // the bobbin costs 5 in both
    EXPECT_EQ(rs->value("ItmName").toString(), "Ампер");

    req = request();
    // Several item keys are joined by \x01. Винт has no price in either list, so only Бобина
    // remains.
    req->writeProperty("Items", Variant(vint + "\x01" + bobina));
    rs = report(req);
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value("ItmName").toString(), "Бобина");

    // With no price list every product of the selection is printed.
    req = request();
    // Empty list keys remove the price-list condition. All three items of the group print, Винт
    // included.
    req->writeProperty("Pricelist1", Variant(""));
    req->writeProperty("Pricelist2", Variant(""));
    EXPECT_EQ(report(req)->recordCount(), 3);
}

TEST_F(PriceListPrintBllTest, TheFilterOffersStoresListsSchemasTypesAndGroups) {
    // The filter call takes no request and answers one recordset per choice; the loop checks that
    // all six are present.
    Reply r = call(*admin_, "GetNomRepPriceListPrintFilter");
    ASSERT_TRUE(r.success);
    for (const char* p : {"Store", "PriceList", "TO", "ItmTypes", "ItmDimensions", "ItmDimValues"})
        ASSERT_TRUE(r.rs(p)) << p;
    EXPECT_TRUE(r.rs("Store")->find("Name = 'Тест склад'"));
    EXPECT_TRUE(r.rs("PriceList")->find("Name = 'Тест едро'"));
    EXPECT_TRUE(r.rs("TO")->find("Name = 'Тест ТО'"));
    EXPECT_TRUE(r.rs("ItmDimensions")->find("Name = 'Печат'"));
}

TEST_F(PriceListPrintBllTest, ThePriceListReportHasTheListsPricesByGroupAndName) {
    auto req = pelta::makeRef<pelta::PropertyBag>();
    // For RepNomPriceList, ID is a price list type. Its rows carry the list's own prices with no
    // schema applied.
    req->writeProperty("ID", Variant(pl1));  // a client price list: its type
    Reply r = call(*admin_, "RepNomPriceList", req.get());
    ASSERT_TRUE(r.success);
    auto rs = r.rs("Report");
    ASSERT_EQ(rs->recordCount(), 2);
    rs->moveFirst();
    EXPECT_EQ(rs->value("ItemName").toString(), "Ампер");
    EXPECT_DOUBLE_EQ(num(rs, "BasePrice"), 10.0);  // no discount here
    EXPECT_DOUBLE_EQ(num(rs, "BasePriceWithVat"), 12.0);
    EXPECT_EQ(rs->value("MeasureCode").toString(), "ТБР");
    EXPECT_EQ(rs->value("CurrencyCode").toString(), "TST");
    EXPECT_EQ(rs->value("DimValueName").toString(), "Група печат");
    rs->moveNext();
    EXPECT_EQ(rs->value("ItemName").toString(), "Бобина");
    auto names = r.rs("Names");
    EXPECT_EQ(names->value("PriceListName").toString(), "Тест дребно");
    // The price list has no contragent, so CgName is null in the Names header.
    EXPECT_TRUE(names->value("CgName").isNull());
}

// Promotions, the purchase period and the codes of the contragent the list
// is printed for.
TEST_F(PriceListPrintBllTest, PromotionsPurchasesAndCustomerCodesAreApplied) {
    // The floor of the OA date drops the time of day, so today ± n are whole days. The promotion
    // in force spans yesterday to tomorrow.
    const double today = std::floor(pelta::now().oa);
    const std::string promo =
        add("INSERT INTO nom_pricelisttypes (ID, Code, Name, IsPromo) VALUES (?1, 'ТП', 'Тест "
            "промо', 1)");
    const std::string old =
        add("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ТСП', 'Тест стара')");
    price(promo, amper, "7", "8.4", "");
    price(old, amper, "1", "1.2", "");
    // The expired promotion comes first in order, the one in force second.
    add("INSERT INTO nom_pricelistpromos (ID, PriceListType_ID, SeqNo, PromoPlType_ID, FD, TD) "
        "VALUES (?1, ?2, 0, ?3, ?4, ?5)",
        {Variant(pl1), Variant(old), Variant(today - 10), Variant(today - 2)});
    // The key is kept so that later updates can switch this promotion's discount on and its active
    // flag off.
    const std::string inForce =
        add("INSERT INTO nom_pricelistpromos (ID, PriceListType_ID, SeqNo, PromoPlType_ID, FD, "
            "TD) VALUES (?1, ?2, 1, ?3, ?4, ?5)",
            {Variant(pl1), Variant(promo), Variant(today - 1), Variant(today + 1)});

    auto req = request();
    auto rs = report(req);
    rs->moveFirst();
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 9.0) << "no promotions asked for";
    req->writeProperty("Promotions", Variant(true));
    rs = report(req);
    rs->moveFirst();
    EXPECT_EQ(rs->value("ItmName").toString(), "Ампер");
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 7.0) << "the promotional price, not discounted";
    EXPECT_DOUBLE_EQ(num(rs, "Price2"), 8.0) << "list 2 has no promotion";
    rs->moveNext();
    EXPECT_DOUBLE_EQ(num(rs, "Price1"), 5.0) << "the bobbin has no promotional price";
    // With IsDiscountActive set, the schema's 10 % also applies to the promotional price. With VAT
    // that is 8.40 × 0.9 = 7.56.
    exec("UPDATE nom_pricelistpromos SET IsDiscountActive = 1 WHERE ID = ?1", {Variant(inForce)});
    req->writeProperty("VAT", Variant(true));
    rs = report(req);
    rs->moveFirst();
    EXPECT_NEAR(num(rs, "Price1"), 7.56, 1e-9) << "8.40 less the schema's 10 %";
    // Once the promotion is inactive, list 1 goes back to 12 with VAT less 10 %, which is 10.8.
    exec("UPDATE nom_pricelistpromos SET IsActive = 0 WHERE ID = ?1", {Variant(inForce)});
    rs = report(req);
    rs->moveFirst();
    EXPECT_NEAR(num(rs, "Price1"), 10.8, 1e-9) << "an inactive promotion is not applied";

    // The bobbin was bought on 10.03.2025; the ampere was only sold that day.
    auto doc = [&](int module, const std::string& itm) {
        // This builds a document of the given module dated 10.03.2025 with one row of the item at
        // quantity 1, on the same 1e6 scale.
        const std::string d =
            add("INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate) VALUES (?1, ?2, '1', "
                "?3)",
                {Variant(module), Variant(pelta::makeDate(2025, 3, 10))});
        add("INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES (?1, ?2, ?3, 1000000)",
            {Variant(d), Variant(itm)});
    };
    doc(1, bobina);
    doc(2, amper);
    auto period = [&](Variant fd, Variant td) {
        auto r = request();
        r->writeProperty("FD", fd);
        r->writeProperty("TD", td);
        // Item names are joined with ";" in report order, so an empty string means no rows at all.
        std::string names;
        auto rows = report(r);
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            names += rows->value("ItmName").toString() + ";";
        return names;
    };
    EXPECT_EQ(period(Variant(pelta::makeDate(2025, 3, 1)), Variant(pelta::makeDate(2025, 3, 10))),
              "Бобина;")
        << "the last day is in the period";
    EXPECT_EQ(period(Variant(pelta::makeDate(2025, 3, 10)), Variant()), "Бобина;");
    // The period ends before the purchase, so nothing qualifies and no row prints.
    EXPECT_EQ(period(Variant(), Variant(pelta::makeDate(2025, 3, 9))), "");
    EXPECT_EQ(period(Variant(pelta::makeDate(2025, 3, 11)), Variant()), "");
    // With no dates there is no purchase condition, and both priced items print again.
    EXPECT_EQ(period(Variant(), Variant()), "Ампер;Бобина;");

    const std::string type =
        add("INSERT INTO nom_cgtypes (ID, Code, Name) VALUES (?1, 'ТТ', 'Тест тип')");
    const std::string client =
        add("INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES (?1, "
            "'ТК-1', 'Тест клиент', 'София', ?2)",
            {Variant(type)});
    // The client has two codes for Ампер: one with no measure and one for pcs. The report shows
    // the pcs code.
    add("INSERT INTO nom_cgitemscodes (ID, Cg_ID, Itm_ID, Measure_ID, Code) VALUES (?1, ?2, ?3, "
        "NULL, 'К-А0')",
        {Variant(client), Variant(amper)});
    add("INSERT INTO nom_cgitemscodes (ID, Cg_ID, Itm_ID, Measure_ID, Code) VALUES (?1, ?2, ?3, "
        "?4, 'К-А1')",
        {Variant(client), Variant(amper), Variant(pcs)});
    req = request();
    // Naming a contragent replaces ItemCode with that client's codes. The row count stays at the
    // two priced items.
    req->writeProperty("Contragents", Variant(client));
    rs = report(req);
    ASSERT_EQ(rs->recordCount(), 2);
    rs->moveFirst();
    EXPECT_EQ(rs->value("ItemCode").toString(), "К-А1") << "the code of the base measure";
    rs->moveNext();
    EXPECT_TRUE(rs->value("ItemCode").isNull()) << "the client has no code of the bobbin";
}

}  // namespace
}  // namespace bll_test
