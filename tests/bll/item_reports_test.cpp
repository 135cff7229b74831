// The reports of the items in the service, over a small set of products made
// here: the minimum and maximum quantities reached in two stores with the
// sales of a period, and the cost of two products through their bills of
// materials at the last delivery prices, analytic, synthetic and pooled by a
// dimension, and the reservations with what their orders delivered and the
// stock beside them. Every figure is worked out by hand in the comments.
#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

using pelta::Decimal;

constexpr int64_t kQ = 1000000;    // a quantity's scale
constexpr int64_t kP = 100000000;  // a price's scale

// A stored decimal: its digits scaled by the column's scale.
Variant raw(int64_t scaled) {
    return Variant(static_cast<double>(scaled));
}

class ItemReportsBllTest : public BllTest {
protected:
    // Runs an insert whose ?1 is a new key, the other parameters after it;
    // answers the key.
    std::string insertKeyed(const std::string& sql, std::vector<Variant> params = {}) {
        std::string id = pelta::newGuidString();
        params.insert(params.begin(), Variant(id));
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
        return id;
    }
    void SetUp() override {
        BllTest::SetUp();
        dim = insertKeyed("INSERT INTO nom_dimensions (ID, Name) VALUES (?1, 'Отчети група')");
        group = insertKeyed(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES (?1, ?2, "
            "'Група отчети', 'Група отчети')",
            {Variant(dim)});
        pcs =
            insertKeyed("INSERT INTO nom_measures (ID, Code, Name) VALUES (?1, 'ОБР', 'Отч брой')");
        cur = currencyId("BGN");
        kind = insertKeyed("INSERT INTO nom_itemtypes (ID, Name) VALUES (?1, 'Отчетен тип')");
    }

    std::string item(const char* code, const char* name, const std::string& type = {}) {
        return insertKeyed(
            "INSERT INTO nom_items (ID, Code, Name, DimValue_ID, Measure_ID, ItmType_ID, Vat) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 200000)",
            {Variant(code), Variant(name), Variant(group), Variant(pcs),
             type.empty() ? Variant::null() : Variant(type)});
    }
    std::string store(const char* code, const char* name) {
        return insertKeyed("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, ?2, ?3)",
                           {Variant(code), Variant(name)});
    }
    void stock(const std::string& st, const std::string& itm, int64_t qty, int64_t reserved = 0) {
        insertKeyed(
            "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
            "TotalSum) VALUES (?1, ?2, ?3, ?4, ?5, 0)",
            {Variant(st), Variant(itm), raw(qty * kQ), raw(reserved * kQ)});
    }
    void limits(const std::string& itm, const std::string& st, int64_t min, int64_t max) {
        insertKeyed(
            "INSERT INTO nom_itemsminquo (ID, Itm_ID, CgStore_ID, MinQuantity, MaxQuantity) "
            "VALUES (?1, ?2, ?3, ?4, ?5)",
            {Variant(itm), Variant(st), raw(min * kQ), raw(max * kQ)});
    }
    // A document of `module` on `date` in `st` with one row.
    void document(int module, pelta::Date date, const std::string& st, const std::string& itm,
                  int64_t qty, std::optional<int64_t> cents = std::nullopt) {
        std::string doc = insertKeyed(
            "INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate, Store_ID) VALUES (?1, ?2, "
            "'О-1', ?3, ?4)",
            {Variant(module), Variant(date), Variant(st)});
        insertKeyed(
            "INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity, Price) VALUES (?1, ?2, ?3, ?4, "
            "?5)",
            {Variant(doc), Variant(itm), raw(qty * kQ),
             cents ? raw(*cents * (kP / 100)) : Variant::null()});
    }
    void price(const std::string& type, const std::string& itm, int64_t cents) {
        insertKeyed(
            "INSERT INTO nom_prices (ID, PlType_ID, Itm_ID, Currency_ID, Measure_ID, BasePrice, "
            "BasePriceWithVat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
            {Variant(type), Variant(itm), Variant(cur), Variant(pcs), raw(cents * (kP / 100))});
    }

    Ref<pelta::Recordset> report(const char* op, const Ref<pelta::PropertyBag>& req,
                                 Ref<pelta::Recordset>* dims = nullptr) {
        Reply r = call(*admin_, op, req.get());
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.bllError(), 0);
        if (dims) *dims = r.rs("Dimensions");
        return r.rs("Report");
    }
    static std::string text(const Ref<pelta::Recordset>& rs, const char* f) {
        Variant v = rs->value(f);
        return v.isNull() ? "-" : v.toString();
    }
    // A decimal field as written ("2.3"), "-" for Null.
    static std::string num(const Ref<pelta::Recordset>& rs, const char* f) {
        Variant v = rs->value(f);
        if (v.isNull()) return "-";
        std::string s = v.toDecimal().toString();
        if (s.find('.') != std::string::npos) {
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
        }
        return s;
    }

    std::string dim, group, pcs, cur, kind;
};

// ---- reached minimum and maximum quantities ---------------------------------------------

// Two stores; the amper below its minimum in the north and above its
// maximum in the south, the bolt between its limits in the north and with
// no stock (0) under its minimum in the south, the key exactly at its
// maximum in the north. Sales in February and March, and a purchase that
// never counts as sold.
class MinMaxBllTest : public ItemReportsBllTest {
protected:
    void SetUp() override {
        ItemReportsBllTest::SetUp();
        north = store("ОС1", "Отч склад Север");
        south = store("ОС2", "Отч склад Юг");
        amper = item("ОМ-1", "Ампер отчет");
        bolt = item("ОМ-2", "Болт отчет");
        key = item("ОМ-3", "Ключ отчет", kind);
        stock(north, amper, 3, 1);
        stock(south, amper, 40);
        stock(north, bolt, 10);
        stock(north, key, 25);
        limits(amper, north, 5, 20);  // 3 <= 5: minimum, 17 to order
        limits(amper, south, 5, 30);  // 40 >= 30: maximum, 10 above
        limits(bolt, north, 2, 15);   // 10: neither
        limits(bolt, south, 1, 8);    // 0 <= 1: minimum, 8 to order
        limits(key, north, 10, 25);   // 25 >= 25: maximum, 0 above
        document(2, pelta::makeDate(2026, 2, 10), north, amper, 4);
        document(2, pelta::makeDate(2026, 2, 10), north, bolt, 2);
        document(2, pelta::makeDate(2026, 3, 5), north, amper, 1);
        document(2, pelta::makeDate(2026, 2, 20), south, amper, 7);
        document(1, pelta::makeDate(2026, 2, 11), north, amper, 100);
    }
    Ref<pelta::PropertyBag> request(bool min, bool max) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Store", Variant(""));
        req->writeProperty("FD", Variant(pelta::makeDate(2026, 2, 1)));
        req->writeProperty("TD", Variant(pelta::makeDate(2026, 2, 28)));
        req->writeProperty("ItmMinQuo", Variant(min));
        req->writeProperty("ItmMaxQuo", Variant(max));
        req->writeProperty("Items", Variant(amper + "\x01" + bolt + "\x01" + key));
        req->writeProperty("ItmDimensions", Variant(group));
        req->writeProperty("ItmTypes", Variant(""));
        return req;
    }
    // "name@store reached" of every row.
    static std::string rows(const Ref<pelta::Recordset>& rs) {
        std::string out;
        if (rs->recordCount() == 0) return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out +=
                text(rs, "ItmName") + "@" + text(rs, "StoreName") + " " + text(rs, "Reached") + ";";
        return out;
    }

    std::string north, south, amper, bolt, key;
};

TEST_F(MinMaxBllTest, TheMinimumReachedShowsStockLimitsOrderAndTheSalesOfThePeriod) {
    auto rs = report("RepNomItemsMinMaxQuantity", request(true, false));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rows(rs), "Ампер отчет@Отч склад Север Минимално;Болт отчет@Отч склад Юг Минимално;");
    rs->moveFirst();
    EXPECT_EQ(text(rs, "ItmCode"), "ОМ-1");
    EXPECT_EQ(text(rs, "MeasureCode"), "ОБР");
    EXPECT_EQ(text(rs, "DimValueName"), "Група отчети");
    EXPECT_EQ(text(rs, "Store_ID"), north);
    EXPECT_EQ(num(rs, "Quantity"), "3");
    EXPECT_EQ(num(rs, "QuantityReserved"), "1");
    EXPECT_EQ(num(rs, "MinQuantity"), "5");
    EXPECT_EQ(num(rs, "MaxQuantity"), "20");
    EXPECT_EQ(num(rs, "OrderQuo"), "17");  // up to the maximum: 20 - 3
    EXPECT_EQ(num(rs, "ExcessQuo"), "-");
    EXPECT_EQ(num(rs, "SellQuo"), "4");  // February's sale; March's and the purchase not
    rs->moveNext();
    EXPECT_EQ(num(rs, "Quantity"), "0");  // nothing in stock
    EXPECT_EQ(num(rs, "OrderQuo"), "8");
    EXPECT_EQ(num(rs, "SellQuo"), "0");  // its sale was in the north
}

TEST_F(MinMaxBllTest, TheMaximumReachedShowsTheQuantityAboveIt) {
    auto rs = report("RepNomItemsMinMaxQuantity", request(false, true));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rows(rs),
              "Ампер отчет@Отч склад Юг Максимално;Ключ отчет@Отч склад Север Максимално;");
    rs->moveFirst();
    EXPECT_EQ(num(rs, "ExcessQuo"), "10");  // 40 - 30
    EXPECT_EQ(num(rs, "OrderQuo"), "-");
    EXPECT_EQ(num(rs, "SellQuo"), "7");
    rs->moveNext();
    EXPECT_EQ(num(rs, "ExcessQuo"), "0");  // exactly at the maximum
}

TEST_F(MinMaxBllTest, StoreTypeProductsAndTheLastDayNarrowTheRows) {
    // Both limits in the north.
    auto req = request(true, true);
    req->writeProperty("Store", Variant(north));
    EXPECT_EQ(rows(report("RepNomItemsMinMaxQuantity", req)),
              "Ампер отчет@Отч склад Север Минимално;Ключ отчет@Отч склад Север Максимално;");
    // Only the key is of the type.
    req->writeProperty("ItmTypes", Variant(kind));
    EXPECT_EQ(rows(report("RepNomItemsMinMaxQuantity", req)),
              "Ключ отчет@Отч склад Север Максимално;");
    // No limit asked: every limit of the product, reached or not.
    auto all = request(false, false);
    all->writeProperty("Items", Variant(bolt));
    EXPECT_EQ(rows(report("RepNomItemsMinMaxQuantity", all)),
              "Болт отчет@Отч склад Север -;Болт отчет@Отч склад Юг Минимално;");
    // The last day of the period counts whole: March 5th's sale with it.
    auto march = request(true, false);
    march->writeProperty("FD", Variant::null());
    march->writeProperty("TD", Variant(pelta::makeDate(2026, 3, 5)));
    auto rs = report("RepNomItemsMinMaxQuantity", march);
    rs->moveFirst();
    EXPECT_EQ(num(rs, "SellQuo"), "5");
}

TEST_F(MinMaxBllTest, TheFilterOffersStoresTypesAndDimensions) {
    Reply r = call(*admin_, "GetNomItmMinMaxQuantityFilter");
    ASSERT_TRUE(r.success);
    for (const char* list : {"CgStore", "ItemType", "ItmDimensions", "ItmDimValues"})
        EXPECT_TRUE(r.rs(list)) << list;
    auto stores = r.rs("CgStore");
    EXPECT_TRUE(stores->find("Name = 'Отч склад Юг'"));
    EXPECT_TRUE(r.rs("ItemType")->find("Name = 'Отчетен тип'"));
}

// ---- cost through bills of materials ----------------------------------------------------

// The cake is made two at a time of 0.5 flour, 0.25 sugar and 4 eggs; the
// banitsa one at a time of 1 flour. Flour was bought at 1.20 in January and
// 1.60 in March, sugar at 2.00 in January, the eggs never (their supplier
// price is 0.30). In the sales list flour is 1.50, sugar 2.40, eggs 0.50
// and the cake 5.00; the banitsa has no price there. Flour and eggs are
// local, sugar imported.
class BomsCostBllTest : public ItemReportsBllTest {
protected:
    void SetUp() override {
        ItemReportsBllTest::SetUp();
        origin = insertKeyed(
            "INSERT INTO nom_dimensions (ID, Name, Type) VALUES (?1, 'Отч произход', 2)");
        local = value(origin, "Местно");
        imported = value(origin, "Внос");
        sales = insertKeyed(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ОПР', 'Отч продажни')");
        supplier = insertKeyed(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ОДС', 'Отч доставни')");
        scalar("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'",
               {Variant(supplier)});
        cake = item("ОР-1", "Торта отчет");
        banitsa = item("ОР-2", "Баница отчет", kind);
        flour = item("ОС-1", "Брашно отчет");
        sugar = item("ОС-2", "Захар отчет");
        eggs = item("ОС-3", "Яйца отчет");
        of(flour, local);
        of(sugar, imported);
        of(eggs, local);
        std::string main = bill(cake, "Основна", 2, true);
        row(main, 1, flour, "0.5");
        row(main, 2, sugar, "0.25");
        row(main, 3, eggs, "4");
        row(bill(cake, "Стара", 1, false), 1, sugar, "9");  // inactive: never costed
        row(bill(banitsa, "Баница", 1, true), 1, flour, "1");
        const std::string st = store("ОС9", "Отч склад цех");
        document(1, pelta::makeDate(2026, 1, 10), st, flour, 50, 120);
        document(1, pelta::makeDate(2026, 3, 1), st, flour, 50, 160);
        document(1, pelta::makeDate(2026, 1, 15), st, sugar, 20, 200);
        document(2, pelta::makeDate(2026, 2, 1), st, sugar, 1, 999);  // a sale: not a delivery
        price(supplier, eggs, 30);
        price(sales, flour, 150);
        price(sales, sugar, 240);
        price(sales, eggs, 50);
        price(sales, cake, 500);
    }
    std::string value(const std::string& d, const char* name) {
        return insertKeyed(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES (?1, ?2, ?3, ?3)",
            {Variant(d), Variant(name)});
    }
    void of(const std::string& itm, const std::string& v) {
        insertKeyed(
            "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) VALUES (?1, "
            "?2, ?3, ?4)",
            {Variant(itm), Variant(origin), Variant(v)});
    }
    std::string bill(const std::string& fg, const char* name, int64_t qty, bool active) {
        return insertKeyed(
            "INSERT INTO nom_boms (ID, Itm_ID, Name, Quantity, IsActive) VALUES (?1, ?2, ?3, ?4, "
            "?5)",
            {Variant(fg), Variant(name), raw(qty * kQ), Variant(active)});
    }
    void row(const std::string& bom, int no, const std::string& itm, const char* qty) {
        insertKeyed(
            "INSERT INTO nom_bomsdetails (ID, Bom_ID, Itm_ID, RowNo, Quantity) VALUES (?1, ?2, ?3, "
            "?4, ?5)",
            {Variant(bom), Variant(itm), Variant(no),
             raw(static_cast<int64_t>(std::stod(qty) * kQ))});
    }
    Ref<pelta::PropertyBag> request(int type) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("TD", Variant(pelta::makeDate(2026, 2, 28)));
        req->writeProperty("RepType", Variant(type));
        req->writeProperty("PriceList", Variant(sales));
        req->writeProperty("PoolItmDim", Variant(""));
        req->writeProperty("Items", Variant(cake + "\x01" + banitsa));
        req->writeProperty("ItmDimensions", Variant(""));
        req->writeProperty("ItmTypes", Variant(""));
        return req;
    }
    // "SeqNo.RowNo name cost/list" of every line.
    static std::string lines(const Ref<pelta::Recordset>& rs) {
        std::string out;
        if (rs->recordCount() == 0) return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out += text(rs, "SeqNo") + "." + text(rs, "RowNo") + " " + text(rs, "ItmName") + " " +
                   num(rs, "CostSum") + "/" + num(rs, "PriceSum") + ";";
        return out;
    }
    // Shows only the rows that meet `criteria`, the first current.
    static bool seek(const Ref<pelta::Recordset>& rs, const std::string& criteria) {
        rs->setFilter(criteria);
        if (rs->recordCount() == 0) return false;
        rs->moveFirst();
        return true;
    }

    std::string origin, local, imported, sales, supplier, cake, banitsa, flour, sugar, eggs;
};

TEST_F(BomsCostBllTest, AnalyticCostsEveryRowAtTheLastDeliveryPriceOfTheDay) {
    Ref<pelta::Recordset> dims;
    auto rs = report("RepNomBomsCost", request(1), &dims);
    ASSERT_TRUE(rs);
    // The banitsa first by name; the cake's rows in their order: flour
    // 0.5 x 1.20 = 0.6 (list 0.5 x 1.50 = 0.75), sugar 0.25 x 2.00 = 0.5
    // (0.6), eggs 4 x 0.30 = 1.2 (2), together 2.3; the two cakes are
    // worth 2 x 5.00 = 10 in the list.
    EXPECT_EQ(lines(rs),
              "1.1 Брашно отчет 1.2/1.5;1.- Общо 1.2/-;"
              "2.1 Брашно отчет 0.6/0.75;2.2 Захар отчет 0.5/0.6;2.3 Яйца отчет 1.2/2;"
              "2.- Общо 2.3/10;");
    ASSERT_TRUE(seek(rs, "ItmName = 'Брашно отчет' AND SeqNo = 2"));
    EXPECT_EQ(num(rs, "SupplPrice"), "1.2");  // January's purchase, not March's
    EXPECT_EQ(num(rs, "Price"), "1.5");
    EXPECT_EQ(num(rs, "Quantity"), "0.5");
    EXPECT_EQ(text(rs, "FgName"), "Торта отчет");
    EXPECT_EQ(text(rs, "BomName"), "Основна");
    EXPECT_EQ(text(rs, "Style"), "");
    ASSERT_TRUE(seek(rs, "ItmName = 'Яйца отчет'"));
    EXPECT_EQ(num(rs, "SupplPrice"), "0.3");  // never bought: the supplier price
    // The cake's total: one cake costs 2.3 / 2 = 1.15; its margin in the
    // list (5 - 1.15) / 5 = 77 %.
    ASSERT_TRUE(seek(rs, "IsTotal = True AND SeqNo = 2"));
    EXPECT_EQ(text(rs, "Style"), "Bold");
    EXPECT_EQ(text(rs, "ItmCode"), "ОР-1");
    EXPECT_EQ(num(rs, "Quantity"), "2");
    EXPECT_EQ(num(rs, "SupplPrice"), "1.15");
    EXPECT_EQ(num(rs, "Price"), "5");
    EXPECT_EQ(num(rs, "Margin"), "77");
    // The banitsa has no price in the list: no value and no margin.
    ASSERT_TRUE(seek(rs, "IsTotal = True AND SeqNo = 1"));
    EXPECT_EQ(num(rs, "Margin"), "-");
    // Each dimension of items is a column; the rows carry their values.
    ASSERT_TRUE(dims);
    ASSERT_TRUE(seek(dims, "Name = 'Отч произход'"));
    const std::string column = dims->value("Field").toString();
    EXPECT_EQ(column.substr(column.size() - 7), "_ItmDim");
    ASSERT_TRUE(seek(rs, "ItmName = 'Захар отчет'"));
    EXPECT_EQ(text(rs, column.c_str()), "Внос");
}

TEST_F(BomsCostBllTest, WithoutADayTheLastPurchaseCountsAndSyntheticKeepsTheTotals) {
    auto req = request(2);
    req->writeProperty("TD", Variant::null());
    req->writeProperty("Items", Variant(cake));
    auto rs = report("RepNomBomsCost", req);
    // March's flour: 0.5 x 1.60 = 0.8, with 0.5 and 1.2: 2.5, 1.25 a cake,
    // a margin of (5 - 1.25) / 5 = 75 %.
    EXPECT_EQ(lines(rs), "1.- Общо 2.5/10;");
    rs->moveFirst();
    EXPECT_EQ(num(rs, "SupplPrice"), "1.25");
    EXPECT_EQ(num(rs, "Margin"), "75");
    // The products of a type only.
    auto typed = request(2);
    typed->writeProperty("Items", Variant(""));
    typed->writeProperty("ItmTypes", Variant(kind));
    EXPECT_EQ(lines(report("RepNomBomsCost", typed)), "1.- Общо 1.2/-;");
}

TEST_F(BomsCostBllTest, PoolingByADimensionSumsTheRowsOfOneValue) {
    auto req = request(1);
    req->writeProperty("PoolItmDim", Variant(origin));
    req->writeProperty("Items", Variant(cake));
    auto rs = report("RepNomBomsCost", req);
    // Local: flour 0.6 + eggs 1.2 = 1.8 (list 0.75 + 2 = 2.75); imported:
    // sugar 0.5 (0.6). The total is the same 2.3.
    EXPECT_EQ(lines(rs), "1.1 Местно 1.8/2.75;1.2 Внос 0.5/0.6;1.- Общо 2.3/10;");
    rs->moveFirst();
    EXPECT_EQ(num(rs, "Quantity"), "-");  // a flour and eggs together have no quantity
}

TEST_F(BomsCostBllTest, TheFilterOffersPriceListsTypesAndDimensions) {
    Reply r = call(*admin_, "GetNomBomsCostFilter");
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(r.rs("PriceListType")->find("Name = 'Отч продажни'"));
    EXPECT_TRUE(r.rs("ItmTypes")->find("Name = 'Отчетен тип'"));
    EXPECT_TRUE(r.rs("ItmDimensions")->find("Name = 'Отч произход'"));
    EXPECT_TRUE(r.rs("ItmDimValues"));
}

// ---- reserved quantities ----------------------------------------------------------------

// Two stores, two partners and three products. Alfa (of the first type and
// the dimension value "Север") ordered 4 amperes on order О-7 of February
// 10th and has 6 reserved on it in the north: 2 of them delivered, 4 still
// held. Beta (the second type) has 3 amperes in the north entered on
// February 15th in the afternoon, and 2 bolts on Alfa's order, which holds
// no bolt (all delivered). Alfa has 5 amperes in the south from March 2nd;
// Beta 2 keys (measured in kilograms) in the south from February 20th. Alfa
// has a department with the southern store and one without a store.
// Balances: amperes 10 in the north (9 reserved) and 4 in the south (5),
// bolts 1 in the north (2), keys 8 in the south (2).
class ReservedReportBllTest : public ItemReportsBllTest {
protected:
    void SetUp() override {
        ItemReportsBllTest::SetUp();
        north = store("ОС1", "Отч склад Север");
        south = store("ОС2", "Отч склад Юг");
        kg = insertKeyed("INSERT INTO nom_measures (ID, Code, Name) VALUES (?1, 'ОКГ', 'Отч кг')");
        amper = item("ОЗ-1", "Ампер отчет");
        bolt = item("ОЗ-2", "Болт отчет", kind);
        key = item("ОЗ-3", "Ключ отчет");
        scalar("UPDATE nom_items SET Measure_ID = ?1 WHERE ID = ?2", {Variant(kg), Variant(key)});
        typeA =
            insertKeyed("INSERT INTO nom_cgtypes (ID, Code, Name) VALUES (?1, 'ОТ1', 'Отч вид 1')");
        typeB =
            insertKeyed("INSERT INTO nom_cgtypes (ID, Code, Name) VALUES (?1, 'ОТ2', 'Отч вид 2')");
        alfa = partner("ОК1", "Алфа отчет", typeA);
        beta = partner("ОК2", "Бета отчет", typeB);
        const std::string region = insertKeyed(
            "INSERT INTO nom_cgdimensions (ID, Code, Name) VALUES (?1, 'ОРЕГ', 'Отч регион')");
        northValue = insertKeyed(
            "INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Code, Name) VALUES (?1, ?2, 'С', "
            "'Север')",
            {Variant(region)});
        insertKeyed(
            "INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) VALUES (?1, ?2, ?3, "
            "?4)",
            {Variant(alfa), Variant(region), Variant(northValue)});
        depSouth = insertKeyed(
            "INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name, CgStore_ID) VALUES (?1, ?2, "
            "'ОП1', 'Алфа юг', ?3)",
            {Variant(alfa), Variant(south)});
        depAll = insertKeyed(
            "INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name) VALUES (?1, ?2, 'ОП2', 'Алфа "
            "офис')",
            {Variant(alfa)});
        order = insertKeyed(
            "INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate, Cg_ID, Store_ID) VALUES (?1, "
            "3, 'О-7', ?2, ?3, ?4)",
            {Variant(pelta::makeDate(2026, 2, 10)), Variant(alfa), Variant(north)});
        insertKeyed(
            "INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES (?1, ?2, ?3, ?4)",
            {Variant(order), Variant(amper), raw(4 * kQ)});
        reserve(amper, north, alfa, order, 6, pelta::makeDate(2026, 2, 1));
        reserve(amper, north, beta, {}, 3, pelta::Date{pelta::makeDate(2026, 2, 15).oa + 0.6});
        reserve(bolt, north, beta, order, 2, pelta::makeDate(2026, 1, 20));
        reserve(amper, south, alfa, {}, 5, pelta::makeDate(2026, 3, 2));
        reserve(key, south, beta, {}, 2, pelta::makeDate(2026, 2, 20));
        stock(north, amper, 10, 9);
        stock(south, amper, 4, 5);
        stock(north, bolt, 1, 2);
        stock(south, key, 8, 2);
    }
    std::string partner(const char* code, const char* name, const std::string& type) {
        return insertKeyed(
            "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES (?1, ?2, ?3, "
            "'-', ?4)",
            {Variant(code), Variant(name), Variant(type)});
    }
    void reserve(const std::string& itm, const std::string& st, const std::string& cg,
                 const std::string& doc, int64_t qty, pelta::Date entered) {
        insertKeyed(
            "INSERT INTO nom_itemsreserved (ID, Itm_ID, CgStore_ID, Cg_ID, Doc_ID, Quantity, CD) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {Variant(itm), Variant(st), Variant(cg), doc.empty() ? Variant::null() : Variant(doc),
             raw(qty * kQ), Variant(entered)});
    }
    // February, every kind of row, no other condition.
    Ref<pelta::PropertyBag> request(int kind = 1) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("FD", Variant(pelta::makeDate(2026, 2, 1)));
        req->writeProperty("TD", Variant(pelta::makeDate(2026, 2, 28)));
        req->writeProperty("CgStore", Variant(""));
        req->writeProperty("RepType", Variant(kind));
        req->writeProperty("StoreSaldoCgStore", Variant(""));
        for (const char* name : {"Items", "ItmDimensions", "ItmTypes", "Measures", "CgList",
                                 "CgDeps", "CgDimensions", "CgTypes"})
            req->writeProperty(name, Variant(""));
        return req;
    }
    // Any day, this test's products only (the demo has reservations too).
    Ref<pelta::PropertyBag> anyDay() {
        auto req = request();
        req->writeProperty("FD", Variant::null());
        req->writeProperty("TD", Variant::null());
        req->writeProperty("Items", Variant(amper + "\x01" + bolt + "\x01" + key));
        return req;
    }
    // "product@store partner quantity" of every row.
    std::string rows(const Ref<pelta::PropertyBag>& req) {
        auto rs = report("RepNomItemsReserved", req);
        std::string out;
        if (!rs || rs->recordCount() == 0) return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out += text(rs, "ItmName").substr(0, text(rs, "ItmName").find(' ')) + "@" +
                   text(rs, "CgStoreName").substr(text(rs, "CgStoreName").rfind(' ') + 1) + " " +
                   text(rs, "CgName").substr(0, text(rs, "CgName").find(' ')) + " " +
                   num(rs, "Quantity") + ";";
        return out;
    }
    // "reserved owed delivered remaining stock available" of the current row.
    static std::string figures(const Ref<pelta::Recordset>& rs) {
        std::string out;
        for (const char* f : {"Quantity", "AvaQuantity", "Delivered", "Remaining", "StoreQuantity",
                              "StoreAvailable"})
            out += (out.empty() ? "" : " ") + num(rs, f);
        return out;
    }

    std::string north, south, kg, amper, bolt, key, typeA, typeB, alfa, beta, northValue, depSouth,
        depAll, order;
};

TEST_F(ReservedReportBllTest, FebruarysReservationsWithWhatTheOrderDeliveredAndTheStock) {
    auto rs = report("RepNomItemsReserved", request());
    ASSERT_TRUE(rs);
    // March's amperes are out; the bolts count on their order's day.
    ASSERT_EQ(rs->recordCount(), 4);
    rs->moveFirst();
    // Alfa's 6 on the order that owes 4: 2 delivered, 4 held; the northern
    // stock 10 of which 10 - 9 = 1 is not reserved.
    EXPECT_EQ(text(rs, "ItmCode"), "ОЗ-1");
    EXPECT_EQ(text(rs, "CgName"), "Алфа отчет");
    EXPECT_EQ(text(rs, "DocCode"), "О-7");
    EXPECT_EQ(text(rs, "MeasureCode"), "ОБР");
    EXPECT_EQ(text(rs, "Doc_ID"), order);
    EXPECT_EQ(rs->value("ResDate").toDate().oa, pelta::makeDate(2026, 2, 10).oa);
    EXPECT_EQ(figures(rs), "6 4 2 4 10 1");
    rs->moveNext();
    // Beta's 3 without a document: nothing delivered.
    EXPECT_EQ(text(rs, "CgName"), "Бета отчет");
    EXPECT_EQ(figures(rs), "3 - 0 3 10 1");
    rs->moveNext();
    // The bolts on an order that owes none: all delivered; 1 in stock, 2
    // reserved: -1 free.
    EXPECT_EQ(text(rs, "ItmName"), "Болт отчет");
    EXPECT_EQ(figures(rs), "2 - 2 0 1 -1");
    rs->moveNext();
    EXPECT_EQ(text(rs, "ItmName"), "Ключ отчет");
    EXPECT_EQ(text(rs, "MeasureCode"), "ОКГ");
    EXPECT_EQ(figures(rs), "2 - 0 2 8 6");
}

TEST_F(ReservedReportBllTest, TheKindOfRowsKeepsTheDeliveredOrTheStillReserved) {
    EXPECT_EQ(rows(request(2)), "Ампер@Север Алфа 6;Болт@Север Бета 2;");
    EXPECT_EQ(rows(request(3)), "Ампер@Север Алфа 6;Ампер@Север Бета 3;Ключ@Юг Бета 2;");
}

TEST_F(ReservedReportBllTest, TheStockIsSummedOverTheStoresOfTheCalculation) {
    auto req = request();
    req->writeProperty("StoreSaldoCgStore", Variant(north + "\x01" + south));
    auto rs = report("RepNomItemsReserved", req);
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 4);
    rs->moveFirst();
    // Amperes: 10 + 4 in stock, 9 + 5 reserved.
    EXPECT_EQ(figures(rs), "6 4 2 4 14 0");
    rs->moveLast();
    EXPECT_EQ(figures(rs), "2 - 0 2 8 6");
    // The south alone: the northern bolts have no stock there.
    req->writeProperty("StoreSaldoCgStore", Variant(south));
    rs = report("RepNomItemsReserved", req);
    rs->moveFirst();
    EXPECT_EQ(figures(rs), "6 4 2 4 4 -1");
    ASSERT_TRUE(rs->find("ItmName = 'Болт отчет'"));
    EXPECT_EQ(figures(rs), "2 - 2 0 0 0");
}

TEST_F(ReservedReportBllTest, StoresProductsAndPartnersNarrowTheRows) {
    auto with = [&](const char* name, const std::string& value) {
        auto req = anyDay();
        req->writeProperty(name, Variant(value));
        return rows(req);
    };
    EXPECT_EQ(with("CgStore", south), "Ампер@Юг Алфа 5;Ключ@Юг Бета 2;");
    EXPECT_EQ(with("Items", bolt + "\x01" + key), "Болт@Север Бета 2;Ключ@Юг Бета 2;");
    EXPECT_EQ(with("ItmTypes", kind), "Болт@Север Бета 2;");
    EXPECT_EQ(with("Measures", kg), "Ключ@Юг Бета 2;");
    EXPECT_EQ(with("CgList", alfa), "Ампер@Север Алфа 6;Ампер@Юг Алфа 5;");
    EXPECT_EQ(with("CgTypes", typeB), "Ампер@Север Бета 3;Болт@Север Бета 2;Ключ@Юг Бета 2;");
    EXPECT_EQ(with("CgDimensions", northValue), "Ампер@Север Алфа 6;Ампер@Юг Алфа 5;");
    // A department with a store of its own: its partner's reservations
    // there; one without: all its partner's.
    EXPECT_EQ(with("CgDeps", depSouth), "Ампер@Юг Алфа 5;");
    EXPECT_EQ(with("CgDeps", depAll), "Ампер@Север Алфа 6;Ампер@Юг Алфа 5;");
    EXPECT_EQ(with("ItmDimensions", group), rows(anyDay()));
    // The last day counts whole: the afternoon of February 15th with it.
    auto req = anyDay();
    req->writeProperty("TD", Variant(pelta::makeDate(2026, 2, 15)));
    EXPECT_EQ(rows(req), "Ампер@Север Алфа 6;Ампер@Север Бета 3;Болт@Север Бета 2;");
    req->writeProperty("FD", Variant(pelta::makeDate(2026, 2, 11)));
    EXPECT_EQ(rows(req), "Ампер@Север Бета 3;");
}

TEST_F(ReservedReportBllTest, TheFilterOffersStoresTypesMeasuresAndThePartnersLists) {
    Reply r = call(*admin_, "GetNomRepItemsReservedFilter");
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(r.rs("Store")->find("Name = 'Отч склад Юг'"));
    EXPECT_TRUE(r.rs("ItmTypes")->find("Name = 'Отчетен тип'"));
    EXPECT_TRUE(r.rs("Measures")->find("Code = 'ОКГ'"));
    EXPECT_TRUE(r.rs("CgTypes")->find("Name = 'Отч вид 2'"));
    EXPECT_TRUE(r.rs("CgDimensions")->find("Name = 'Отч регион'"));
    EXPECT_TRUE(r.rs("CgDimValues")->find("Name = 'Отч регион: Север'"));
    EXPECT_TRUE(r.rs("ItmDimensions"));
    EXPECT_TRUE(r.rs("ItmDimValues"));
}

}  // namespace
}  // namespace bll_test
