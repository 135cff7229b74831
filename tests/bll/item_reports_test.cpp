// The reports of the items in the service, over a small set of products made
// here: the minimum and maximum quantities reached in two stores with the
// sales of a period, and the cost of two products through their bills of
// materials at the last delivery prices, analytic, synthetic and pooled by a
// dimension. Every figure is worked out by hand in the comments.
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

}  // namespace
}  // namespace bll_test
