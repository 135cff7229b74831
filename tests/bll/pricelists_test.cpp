// Price lists in the service: the two kinds listed with their counts, a
// price list read with what its rows are formed on, saved with duplicates
// refused on the offending row, deleted, its store's weighted averages, and
// the generation of its children with prices worked out by hand. The demo's
// first supplier gives eight products at 1.20, 1.57, 1.94 ... (37 stotinki
// apart); "Дилъри" add 20% up to the next ten stotinki, "Дистрибутори" 10%
// and five stotinki.
#include "bll/operations/pricelists.h"
#include "bll/demo/demo_pricelists.h"
#include "bll/store/list_snapshots.h"
#include "bll_support.h"

#include <algorithm>
#include <map>
#include <set>

namespace bll_test {
namespace {

// Fixture for the price list tests. Each test starts from a database seeded with the price list
// demo, and the helpers below read or change it directly through SQL or through the service's
// calls.
class PriceListsTest : public BllTest {
protected:
    // The base fixture is set up first so that admin_ exists. The demo is then generated inside
    // one transaction and committed before any test body runs.
    void SetUp() override {
        BllTest::SetUp();
        pelta::bll::Transaction tx(admin_->database(), true);
        pelta::bll::generatePriceListsDemo(admin_->database(), 20240101);
        tx.commit();
    }
    // Asks GetNomPriceLists for one kind of list. The first test reads kind 0 as the price list
    // types, listed one per type, and kind 1 as the delivery lists. Count asks for the extra
    // "Count" recordset, which is absent when it is false.
    Reply list(int32_t kind, bool count) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Type", Variant(kind));
        req->writeProperty("Count", Variant(count));
        return call(*admin_, "GetNomPriceLists", req.get());
    }
    // The head of the price list of `type` (by name) of the first supplier.
    std::string head(const std::string& type, int supplier = 0) {
        // Lists are ordered by their supplier's code, so an offset of 0 gives the first supplier's
        // list of that type and 1 the second's. When nothing matches, the scalar's text is what
        // the callers get back.
        return scalar(
                   "SELECT h.ID FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ID = "
                   "h.PriceListType_ID JOIN nom_contragents c ON c.ID = h.Cg_ID WHERE t.Name = ?1 "
                   "ORDER BY c.Code LIMIT 1 OFFSET ?2",
                   {Variant(type), Variant(supplier)})
            .toString();
    }
    // Referentials set to true asks for the reference recordsets as well. The details test checks
    // for them by name: types, measures, currencies, stores and the rest.
    Reply details(const std::string& id) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(id));
        req->writeProperty("Referentials", Variant(true));
        return call(*admin_, "GetNomPriceListsDetails", req.get());
    }
    // The prices of a list by product code: "code=price/with VAT;".
    std::string prices(const std::string& id) {
        // A price belongs to a list through the list's type and supplier together, not through the
        // list's ID. That is why the join matches both PriceListType_ID and Cg_ID.
        auto st = admin_->database().prepare(
            "SELECT i.Code, p.BasePrice, p.BasePriceWithVat FROM nom_prices p JOIN nom_items i ON "
            "i.ID = p.Itm_ID JOIN nom_pricelists h ON h.PriceListType_ID = p.PlType_ID AND "
            "h.Cg_ID = p.Cg_ID WHERE h.ID = ?1 ORDER BY i.Code");
        st->bind(1, Variant(id));
        // Prices are stored as scaled integers. Reading them with a DECIMAL(18,8) column type
        // turns them back into decimals whose text drops trailing zeros, so 1.50 reads as "1.5".
        const auto type = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
        std::string out;
        // Every entry ends in ";". A search for "code=2.5/3;" therefore cannot match a longer
        // price such as 2.5/3.05.
        while (st->step())
            out += st->value(0).toString() + "=" + st->value(1, type).toDecimal().toString() + "/" +
                   st->value(2, type).toDecimal().toString() + ";";
        return out;
    }
    // Changes the first supplier's delivery price for one product code, leaving the service out of
    // it. The generation tests use this to move the parent's price before generating.
    void setParentPrice(const std::string& code, const char* price) {
        auto st = admin_->database().prepare(
            "UPDATE nom_prices SET BasePrice = ?1 WHERE ID = (SELECT p.ID FROM nom_prices p JOIN "
            "nom_items i ON i.ID = p.Itm_ID JOIN nom_pricelists h ON h.PriceListType_ID = "
            "p.PlType_ID AND h.Cg_ID = p.Cg_ID WHERE h.ID = ?2 AND i.Code = ?3)");
        // The price is bound with the eight-decimal column type, so "2.03" is stored scaled in the
        // same way the service stores it.
        st->bind(1, Variant(pelta::Decimal::parse(price).value()),
                 pelta::bll::ColumnType::parse("DECIMAL(18,8)").value());
        st->bind(2, Variant(head("Доставни цени")));
        st->bind(3, Variant(code));
        // A single step runs the update. If the code has no row in the parent list, the subquery
        // is empty and nothing is changed.
        st->step();
    }
    // Removes the parent list's row for one product. The tests use this to see a child row with no
    // parent price, and generation removing a child's row.
    void deleteParentRow(const std::string& code) {
        auto st = admin_->database().prepare(
            "DELETE FROM nom_prices WHERE ID = (SELECT p.ID FROM nom_prices p JOIN nom_items i ON "
            "i.ID = p.Itm_ID JOIN nom_pricelists h ON h.PriceListType_ID = p.PlType_ID AND h.Cg_ID "
            "= p.Cg_ID WHERE h.ID = ?1 AND i.Code = ?2)");
        st->bind(1, Variant(head("Доставни цени")));
        st->bind(2, Variant(code));
        st->step();
    }
    std::string setting(const std::string& name) {
        return scalar("SELECT Value FROM sys_settings WHERE Name = ?1", {Variant(name)}).toString();
    }
    // Product codes are taken in code order. Code n is therefore the n-th product in the same
    // order as the prices() string and the details rows.
    std::string code(int n) {
        return scalar("SELECT Code FROM nom_items ORDER BY Code LIMIT 1 OFFSET ?1", {Variant(n)})
            .toString();
    }
    // Generates the parent delivery list's children of the named types. In the tests, ops 1 asks
    // for re-pricing alone and 7 for re-pricing, adding and removing.
    Reply generate(const std::vector<std::string>& types, int32_t ops) {
        std::string keys;
        for (const auto& t : types) {
            // Type IDs are joined with the 0x01 character between them, never before the first, to
            // send several types in one property.
            if (!keys.empty()) keys += '\x01';
            keys += scalar("SELECT ID FROM nom_pricelisttypes WHERE Name = ?1", {Variant(t)})
                        .toString();
        }
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(head("Доставни цени")));
        req->writeProperty("PriceListType", Variant(keys));
        req->writeProperty("Type", Variant(ops));
        return call(*admin_, "GenerNomPriceListsChildren", req.get());
    }
};

// The types' count is read from the table, so the test does not depend on how many types the demo
// makes.
TEST_F(PriceListsTest, BothKindsAreListedWithTheirCounts) {
    const int64_t types = scalar("SELECT COUNT(*) FROM nom_pricelisttypes").toInt64();
    Reply clients = list(0, true);
    ASSERT_TRUE(clients.success);
    EXPECT_EQ(clients.rs("List")->recordCount(), types);
    auto counts = clients.rs("Count");
    ASSERT_TRUE(counts);
    // Two count rows come back. The first, SeqNo 0, counts the client lists and equals the number
    // of types; the second counts the four delivery lists.
    ASSERT_EQ(counts->recordCount(), 2);
    counts->moveFirst();
    EXPECT_EQ(counts->value("SeqNo").toLong(), 0);
    EXPECT_EQ(counts->value("NumRows").toInt64(), types);
    counts->moveNext();
    EXPECT_EQ(counts->value("NumRows").toLong(), 4);

    // The delivery kind is asked for without counts, so the reply holds only the list.
    Reply delivery = list(1, false);
    EXPECT_FALSE(delivery.has("Count"));
    auto rows = delivery.rs("List");
    ASSERT_EQ(rows->recordCount(), 4);  // two suppliers, and two lists formed for the first
    ASSERT_TRUE(rows->find("ID = '" + head("Доставни цени") + "'"));
    // The first supplier's delivery list holds the demo's eight products.
    EXPECT_EQ(rows->value("ItmCount").toLong(), 8);
    EXPECT_EQ(rows->value("Name").toString(), "Доставни цени");
    EXPECT_FALSE(rows->value("CgName").toString().empty());
}

TEST_F(PriceListsTest, ARowComesWithWhatItIsFormedOn) {
    // The dealers' list of the first supplier. Its rows are formed on the delivery list, which
    // acts as its parent.
    Reply r = details(head("Дилъри"));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.rs("Head")->recordCount(), 1);
    auto rows = r.rs("Rows");
    ASSERT_EQ(rows->recordCount(), 8);
    // Shown by product code, whatever the order the rows are read in.
    std::vector<std::string> codes;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        codes.push_back(rows->value("ItemCode").toString());
    // The codes are compared as strings. On failure the first and last codes are printed to show
    // which way the order went.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end())) << codes.front() << " " << codes.back();
    rows->moveFirst();
    EXPECT_EQ(rows->value("ItemCode").toString(), code(0));
    // 1.20 x 1.2 = 1.44, taken up to the next ten stotinki, gives 1.50.
    EXPECT_EQ(rows->value("BasePrice").toDecimal(), pelta::Decimal::parse("1.5").value());
    EXPECT_EQ(rows->value("ParentPlPrice").toDecimal(), pelta::Decimal::parse("1.2").value());
    EXPECT_EQ(rows->value("ItemVat").toDecimal(), pelta::Decimal(20));
    // A row with no coefficients of its own reads as null. The list-wide 20 % comes in the
    // dimension values recordset instead.
    EXPECT_TRUE(rows->value("CoefficientA").isNull()) << "the form finds the coefficients";
    auto values = r.rs("PriceListDimValues");
    ASSERT_EQ(values->recordCount(), 1);
    values->moveFirst();
    // A dimension value row with no ListValue_ID carries the coefficient for the whole list, here
    // the dealers' 20 %.
    EXPECT_TRUE(values->value("ListValue_ID").isNull());
    EXPECT_EQ(values->value("CoefficientA").toDecimal(), pelta::Decimal(20));
    for (const char* name : {"PriceListType", "PriceListItem", "PriceListPromos", "ValidMeaRatios",
                             "Measures", "Currencies", "Store", "RoundTypes", "ItmDimValues"})
        EXPECT_TRUE(r.rs(name)) << name;
}

// What a row is formed on when a product has several barcodes, vendor codes
// and deliveries or no parent price: the default barcode (else the first),
// the named supplier's default code, the latest delivery of any supplier in
// the row's measure (one of no date counts last), the product's own value
// in the forming dimension before its group's.
TEST_F(PriceListsTest, ARowTakesTheBestOfSeveralBarcodesCodesAndDeliveries) {
    // The IDs of the first two products by code, as the barcode, code and delivery rows below
    // refer to products by ID.
    const std::string
        item0 = scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code(0))}).toString(),
        item1 = scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code(1))}).toString();
    const std::string first = scalar("SELECT Cg_ID FROM nom_pricelists WHERE ID = ?1",
                                     {Variant(head("Доставни цени"))})
                                  .toString(),
                      second = scalar("SELECT Cg_ID FROM nom_pricelists WHERE ID = ?1",
                                      {Variant(head("Доставни цени", 1))})
                                   .toString();
    // The delivery price list type, as set in the settings. Deliveries of every supplier are rows
    // of this type.
    const std::string type = setting("SupplPriceList_ID");
    auto exec = [&](const std::string& sql) { admin_->database().execute(sql); };
    // The demo's barcodes of both products are removed first, so that only the barcodes inserted
    // next compete.
    exec("DELETE FROM nom_itemsbarcodes WHERE Itm_ID IN ('" + item0 + "', '" + item1 + "')");
    // The first product gets one barcode each with IsDef 0, 1 and NULL, and only the IsDef 1
    // barcode may win. The second product has no default barcode. Its expected 2000000000008 is
    // the lower of its two codes, although it is inserted second.
    exec(
        "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode, IsDef) VALUES "
        "('{B0000000-0000-0000-0000-000000000001}', '" +
        item0 +
        "', '3800000000003', 0), "
        "('{B0000000-0000-0000-0000-000000000002}', '" +
        item0 +
        "', '3800000000002', 1), "
        "('{B0000000-0000-0000-0000-000000000003}', '" +
        item0 +
        "', '3800000000001', NULL), "
        "('{B0000000-0000-0000-0000-000000000004}', '" +
        item1 +
        "', '2000000000009', 0), "
        "('{B0000000-0000-0000-0000-000000000005}', '" +
        item1 + "', '2000000000008', 0)");
    // The first product has two codes of the first supplier, only V-2 being the default, plus a
    // default code of the second supplier. The second product has a code of the second supplier
    // only, so asking for the first supplier's code gives nothing.
    exec(
        "INSERT INTO nom_itemssupplcodes (ID, Itm_ID, Cg_ID, Code, Name, IsDef) VALUES "
        "('{C0000000-0000-0000-0000-000000000001}', '" +
        item0 + "', '" + first +
        "', 'V-1', 'Първи', 0), ('{C0000000-0000-0000-0000-000000000002}', '" + item0 + "', '" +
        first + "', 'V-2', 'Втори', 1), ('{C0000000-0000-0000-0000-000000000003}', '" + item0 +
        "', '" + second + "', 'V-0', 'Чужд', 1), ('{C0000000-0000-0000-0000-000000000004}', '" +
        item1 + "', '" + second + "', 'W-1', 'Само чужд', 1)");
    // The first product: the first supplier's 1.20 on 1 May 2024 (45413),
    // the second's 1.35 on 1 March; the second's 9.99 in euro undated and
    // 5 in another measure on 1 December are not the latest in the measure.
    // The second product: the second supplier's 1.72 on 1 June over the
    // first's 1.57 on 1 May.
    exec("UPDATE nom_prices SET LD = CASE WHEN Cg_ID = '" + first + "' THEN 45413 ELSE 45352 END " +
         "WHERE PlType_ID = '" + type + "' AND Itm_ID = '" + item0 + "'");
    // For the second product, the second supplier's 1 June (45444) is later than the first
    // supplier's 1 May, so its 1.72 should be chosen over the parent's 1.57.
    exec("UPDATE nom_prices SET LD = CASE WHEN Cg_ID = '" + first + "' THEN 45413 ELSE 45444 END " +
         "WHERE PlType_ID = '" + type + "' AND Itm_ID = '" + item1 + "'");
    const std::string measure =
        scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", {Variant(item0)}).toString();
    // Any measure other than the first product's own, taken by code order. It receives a later
    // delivery that should not count.
    const std::string otherMeasure =
        scalar("SELECT ID FROM nom_measures WHERE ID <> ?1 ORDER BY Code LIMIT 1",
               {Variant(measure)})
            .toString();
    // Prices are scaled to eight decimals: 999000000 is 9.99 and 500000000 is 5, with a rate of 1
    // at six decimals. The undated euro row must not count as latest, and neither must the later
    // row in another measure.
    exec(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, IsVat, LD) VALUES "
        "('{D0000000-0000-0000-0000-000000000001}', '" +
        type + "', '" + second + "', '" + item0 + "', '" + currencyId("EUR") + "', '" + measure +
        "', 999000000, 1198800000, 1000000, 0, "
        "NULL), ('{D0000000-0000-0000-0000-000000000002}', '" +
        type + "', '" + second + "', '" + item0 + "', '" + currencyId("BGN") + "', '" +
        otherMeasure + "', 500000000, 600000000, 1000000, 0, 45627)");
    // The second product's value in the forming dimension (the groups').
    const std::string dimension = setting("DefItmDimension_ID");
    // A value of the default product dimension that is not the second product's group value.
    // Giving it to the product lets the product's own value be seen beating its group's.
    const std::string value =
        scalar(
            "SELECT v.ID FROM nom_dimvalues v JOIN nom_items i ON i.ID = ?2 WHERE "
            "v.Dimension_ID = ?1 AND v.ID <> i.DimValue_ID ORDER BY v.FullName LIMIT 1",
            {Variant(dimension), Variant(item1)})
            .toString();
    // The demo must hold at least two values in that dimension, or the own-value check below would
    // prove nothing.
    ASSERT_FALSE(value.empty());
    exec(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) VALUES "
        "('{E0000000-0000-0000-0000-000000000001}', '" +
        item1 + "', '" + dimension + "', '" + value + "')");
    // The third product loses its parent price, so its row has nothing to be formed on from the
    // parent.
    deleteParentRow(code(2));

    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(head("Дилъри")));
    // SupplCg_ID names the supplier whose product codes are shown on the rows.
    req->writeProperty("SupplCg_ID", Variant(first));
    // Reads the details once per call against the state at that moment. count is the number of
    // rows expected and more says whether a "More" flag must be present. The same checks run for
    // the small list, the full list and the list read in parts.
    auto check = [&](const std::string& how, int64_t count, bool more = false) {
        SCOPED_TRACE(how);
        Reply r = call(*admin_, "GetNomPriceListsDetails", req.get());
        ASSERT_TRUE(r.success);
        EXPECT_EQ(r.has("More"), more);
        auto rows = r.rs("Rows");
        ASSERT_EQ(rows->recordCount(), count);
        // Null fields read as "-". This lets a whole set of null fields be compared as one string,
        // as with the third product.
        auto dec = [&](const char* f) {
            return rows->value(f).isNull() ? std::string("-")
                                           : rows->value(f).toDecimal().toString();
        };
        auto txt = [&](const char* f) {
            return rows->value(f).isNull() ? std::string("-") : rows->value(f).toString();
        };
        // The cursor is moved back to the first row before each find, so a lookup never starts
        // from where the previous one left off.
        auto product = [&](int n) {
            rows->moveFirst();
            return rows->find("ItemCode = '" + code(n) + "'");
        };
        ASSERT_TRUE(product(0));
        EXPECT_EQ(txt("ItemBarCode"), "3800000000002");
        EXPECT_EQ(txt("SupplItemCode") + " " + txt("SupplItemName"), "V-2 Втори");
        EXPECT_EQ(dec("SupplPlPrice"), "1.2");
        EXPECT_EQ(txt("SupplPlCurrency_ID"), currencyId("BGN"));
        EXPECT_EQ(dec("ParentPlPrice"), "1.2");
        EXPECT_EQ(
            txt("PltDimValue_ID"),
            scalar("SELECT DimValue_ID FROM nom_items WHERE ID = ?1", {Variant(item0)}).toString());
        ASSERT_TRUE(product(1));
        EXPECT_EQ(txt("ItemBarCode"), "2000000000008");
        EXPECT_EQ(txt("SupplItemCode") + " " + txt("SupplItemName"), "- -");
        EXPECT_EQ(dec("SupplPlPrice"), "1.72");
        EXPECT_EQ(dec("ParentPlPrice"), "1.57");
        EXPECT_EQ(txt("PltDimValue_ID"), value);
        EXPECT_EQ(
            txt("PltDimValueName"),
            scalar("SELECT Name FROM nom_dimvalues WHERE ID = ?1", {Variant(value)}).toString());
        // The third product lost its parent price; the second supplier's
        // delivery (1.20 + 2 x 0.37 + 0.15) is left.
        ASSERT_TRUE(product(2));
        EXPECT_EQ(dec("ParentPlPrice") + " " + dec("ParentPlRate") + " " +
                      dec("ParentPlPriceWithVat") + " " + txt("ParentPlCurrency_ID"),
                  "- - - -");
        EXPECT_EQ(dec("SupplPlPrice"), "2.09");
        // The dealers' own price is untouched by the loss of the parent row: 1.94 x 1.2 = 2.328,
        // up to 2.40.
        EXPECT_EQ(dec("BasePrice"), "2.4");
        // The first product's measures: its own at 1, and the others of it.
        std::map<std::string, std::string> measures;
        auto ratios = r.rs("ValidMeaRatios");
        for (ratios->moveFirst(); !ratios->eof(); ratios->moveNext())
            if (ratios->value("Itm_ID").toString() == item0)
                measures[ratios->value("Measure_ID").toString()] =
                    ratios->value("Ratio").toDecimal().toString();
        // The product's base measure is expected at ratio 1 without a nom_itemsmeasures row. Its
        // other ratios are stored in six decimals, hence the division by 1000000.
        std::map<std::string, std::string> expected{{measure, "1"}};
        auto own = admin_->database().prepare(
            "SELECT Measure_ID, Ratio FROM nom_itemsmeasures WHERE Itm_ID = ?1");
        own->bindText(1, item0);
        while (own->step())
            expected[std::string(own->text(0))] =
                (pelta::Decimal(own->int64(1)) / pelta::Decimal(1000000)).toString();
        EXPECT_EQ(measures, expected);
    };
    // The dealers' list holds only the eight demo products here.
    check("a list of few of the products", 8);

    // The list holding every product: what its rows are formed on is read
    // for every product then, and is the same.
    const std::string dealers = head("Дилъри");
    // Gives the dealers' list a row at 1.00 (1.20 with VAT) for every product it lacks, so that it
    // covers all products. The IDs are random GUID-shaped texts. "IS" compares the supplier even
    // when it is null.
    exec(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT '{' || upper(hex(randomblob(4))) || "
        "'-0000-4000-8000-' || upper(hex(randomblob(6))) || '}', h.PriceListType_ID, h.Cg_ID, "
        "i.ID, '" +
        currencyId("BGN") +
        "', i.Measure_ID, 100000000, 120000000, 1000000, 0 FROM nom_items i JOIN "
        "nom_pricelists h ON h.ID = '" +
        dealers +
        "' WHERE NOT EXISTS (SELECT 1 FROM nom_prices p WHERE p.PlType_ID = h.PriceListType_ID "
        "AND p.Cg_ID IS h.Cg_ID AND p.Itm_ID = i.ID)");
    // Every product now has a row, so the count is read from the products table.
    check("a list of every product", scalar("SELECT COUNT(*) FROM nom_items").toLong());

    // The first rows alone, as a form asks for them before the rest: those
    // of the first three products by code, each as the whole list has it,
    // with those products' measures only; more rows follow.
    req->writeProperty("First", Variant(3));
    check("the first rows of a list of every product", 3, true);
    {
        Reply r = call(*admin_, "GetNomPriceListsDetails", req.get());
        auto rows = r.rs("Rows");
        std::string codes;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            codes += rows->value("ItemCode").toString() + ";";
        EXPECT_EQ(codes, code(0) + ";" + code(1) + ";" + code(2) + ";");
        const std::string item2 =
            scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code(2))}).toString();
        auto ratios = r.rs("ValidMeaRatios");
        std::set<std::string> products;
        for (ratios->moveFirst(); !ratios->eof(); ratios->moveNext())
            products.insert(ratios->value("Itm_ID").toString());
        // The measure ratios are cut down to the same three products, not sent for the whole list.
        EXPECT_EQ(products, (std::set<std::string>{item0, item1, item2}));
    }
    // A product's rows come together: the first row's product in another
    // measure too.
    exec(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT "
        "'{D0000000-0000-0000-0000-000000000003}', h.PriceListType_ID, h.Cg_ID, '" +
        item0 + "', '" + currencyId("BGN") + "', '" + otherMeasure +
        "', 500000000, 600000000, 1000000, 0 FROM nom_pricelists h WHERE h.ID = '" + dealers + "'");
    req->writeProperty("First", Variant(1));
    {
        Reply r = call(*admin_, "GetNomPriceListsDetails", req.get());
        auto rows = r.rs("Rows");
        ASSERT_EQ(rows->recordCount(), 2);
        EXPECT_EQ(r.get("More"), Variant(true));
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            EXPECT_EQ(rows->value("Itm_ID").toString(), item0);
    }
    // The extra row is removed so the later check sees the list as before. First is set back to 0,
    // which the later check reads as the whole list.
    exec("DELETE FROM nom_prices WHERE ID = '{D0000000-0000-0000-0000-000000000003}'");
    req->writeProperty("First", Variant(0));

    // A large list is read in two parts at once, each of half of the
    // products with what they are formed on: the same.
    struct InParts {
        InParts() { pelta::bll::setPriceListPartsFrom(2); }
        ~InParts() { pelta::bll::setPriceListPartsFrom(20000); }
    } inParts;
    check("a list of every product read in two parts",
          scalar("SELECT COUNT(*) FROM nom_items").toLong());
}

// A price list is read in two parts only by a second connection that sees
// the data as the reading does: none once another program changed a price,
// a barcode or a product since the reading began, and a kept connection to
// a database since made again at the same path is not taken for one.
TEST_F(PriceListsTest, APartOfAReadingSeesTheDataTheReadingSees) {
    auto& db = admin_->database();
    // A server database is read on one connection, so there is no second connection to compare.
    if (db.onServer()) GTEST_SKIP() << "a server's database is read on one connection";
    // The names of the kept lists handed to openAlike. A second connection opened for a reading
    // must hold them too.
    const std::string_view lists[] = {"ItemsList", "PriceListRows"};
    auto count = [](pelta::bll::Database& on) {
        auto st = on.prepare("SELECT COUNT(*) FROM nom_prices");
        // Returns -1 if the count yields no row, which can never equal a real count.
        return st->step() ? st->int64(0) : -1;
    };
    // A separate connection to the same file, standing in for another program writing while a
    // reading is open.
    auto writer = pelta::bll::openSqlite(path_);
    const char* changes[] = {
        "DELETE FROM nom_prices WHERE rowid = (SELECT MIN(rowid) FROM nom_prices)",
        "UPDATE nom_itemsbarcodes SET BarCode = '2999999999990' WHERE rowid = (SELECT "
        "MIN(rowid) FROM nom_itemsbarcodes)",
        "UPDATE nom_items SET Name = 'Друго име' WHERE rowid = (SELECT MIN(rowid) FROM "
        "nom_items)"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // Each change is tried inside a fresh read transaction, so the count and the second
        // connection are both taken within one reading.
        pelta::bll::Transaction reading(db, false);
        const int64_t seen = count(db);
        {
            auto other = pelta::bll::openAlike(db, lists);
            ASSERT_TRUE(other);
            // Before any outside change, the second connection sees exactly as many prices as the
            // reading.
            EXPECT_EQ(count(*other), seen);
        }
        writer->execute(change);
        // Once the file changed after the reading began, no second connection may be given at all,
        // rather than one that sees the new data.
        EXPECT_FALSE(pelta::bll::openAlike(db, lists));
    }
    // The database made again at its path: a connection to the old file,
    // kept from a reading of it, is not the one given.
    {
        pelta::bll::Transaction reading(db, false);
        // A reading that takes a second connection, so one is kept for this path.
        ASSERT_TRUE(pelta::bll::openAlike(db, lists));
    }
    // The checkpoint moves all of the write-ahead log into the main file. The copy made below then
    // holds every change.
    writer->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    writer.reset();
    // Both connections are closed so the file can be copied, removed and replaced.
    admin_.reset();
    const std::string copy = path_ + ".copy";
    std::filesystem::copy_file(path_, copy);
    // Three prices are removed in the copy only. The count of the new file then differs from the
    // old one, and a connection kept to the old file would be caught.
    pelta::bll::openSqlite(copy)->execute(
        "DELETE FROM nom_prices WHERE rowid IN (SELECT rowid FROM nom_prices LIMIT 3)");
    // The old file and its log and shared-memory files are removed before the copy takes its place
    // at the same path.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path_ + suffix);
    std::filesystem::rename(copy, path_);
    admin_ = pelta::bll::Connection::open(path_, "admin", logger_);
    pelta::bll::Transaction reading(admin_->database(), false);
    const int64_t seen = count(admin_->database());
    auto other = pelta::bll::openAlike(admin_->database(), lists);
    ASSERT_TRUE(other);
    // The second connection counts the new file's prices, so it is not the connection kept from
    // the old file.
    EXPECT_EQ(count(*other), seen);
    other.reset();
    // Drops the lists kept for the path, so no connection to it outlives the test.
    pelta::bll::forgetKeptLists(path_);
}

TEST_F(PriceListsTest, ASaveWritesEveryListAndARepeatedProductNamesItsRow) {
    const std::string id = head("Дилъри");
    Reply r = details(id);
    auto headRs = r.rs("Head");
    auto rows = r.rs("Rows");
    auto values = r.rs("PriceListDimValues");
    rows->moveFirst();
    // The first row's price is changed in the recordset and the change is applied with update
    // before the save sends it.
    rows->setValue("BasePrice", Variant(pelta::Decimal::parse("1.75").value()));
    rows->update();
    values->moveFirst();
    values->setValue("CoefficientA", Variant(pelta::Decimal(30)));
    values->update();
    // values and headRs are captured by reference. Reassigning them below changes what the next
    // save sends, while the rows are passed in per call.
    auto save = [&](const Ref<pelta::Recordset>& rowsToSend) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Head", Variant(pelta::ObjectRef(headRs)));
        req->writeProperty("Rows", Variant(pelta::ObjectRef(rowsToSend)));
        req->writeProperty("PriceListDimValues", Variant(pelta::ObjectRef(values)));
        // NeedList asks for the changed list back in the reply, which the test finds as one
        // ListResult record.
        req->writeProperty("NeedList", Variant("ctxPriceLists"));
        return call(*admin_, "UpdNomPriceListsDetails", req.get());
    };
    Reply saved = save(rows);
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    // Position 0 shows that the first product in code order now carries 1.75.
    EXPECT_EQ(prices(id).find(code(0) + "=1.75/"), 0u) << prices(id);
    EXPECT_EQ(scalar("SELECT CoefficientA FROM nom_pricelistdimvalues WHERE PriceListType_ID = "
                     "(SELECT PriceListType_ID FROM nom_pricelists WHERE ID = ?1)",
                     {Variant(id)})
                  .toInt64(),
              3000000000)
        << "30 in eight decimals";
    EXPECT_EQ(saved.rs("ListResult")->recordCount(), 1);

    // The first product again in another currency is a price of its own; in
    // the same currency it is refused on that row.
    rows = saved.rs("Rows");
    rows->moveFirst();
    const Variant item = rows->value("Itm_ID"), measure = rows->value("Measure_ID");
    const Variant currency = rows->value("Currency_ID");
    // Whichever of EUR and BGN the first row is not in, so the new row differs only in currency.
    const std::string other =
        currency.toString() == currencyId("EUR") ? currencyId("BGN") : currencyId("EUR");
    ASSERT_FALSE(other.empty());
    rows->addNew();
    rows->setValue("ID", Variant("{0E0E0E0E-1111-4222-8333-444455556666}"));
    rows->setValue("Itm_ID", item);
    rows->setValue("Measure_ID", measure);
    rows->setValue("Currency_ID", Variant(other));
    rows->setValue("BasePrice", Variant(pelta::Decimal(1)));
    rows->setValue("BasePriceWithVat", Variant(pelta::Decimal(1)));
    rows->update();
    // The head and dimension values are taken from the reply too, for the next save to send.
    values = saved.rs("PriceListDimValues");
    headRs = saved.rs("Head");
    Reply inEuro = save(rows);
    ASSERT_TRUE(inEuro.success);
    ASSERT_EQ(inEuro.bllError(), 0);
    // Both prices are kept for the same product, measure and list type, one per currency.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID = ?1 AND Measure_ID = ?2 AND "
                     "PlType_ID = (SELECT PriceListType_ID FROM nom_pricelists WHERE ID = ?3)",
                     {item, measure, Variant(id)})
                  .toInt64(),
              2);
    rows = inEuro.rs("Rows");
    rows->addNew();
    // A fixed ID for the duplicate row, so the refusal can be matched to that row.
    const std::string dupId = "{0D0D0D0D-1111-4222-8333-444455556666}";
    rows->setValue("ID", Variant(dupId));
    rows->setValue("Itm_ID", item);
    rows->setValue("Measure_ID", measure);
    rows->setValue("Currency_ID", currency);
    rows->setValue("BasePrice", Variant(pelta::Decimal(1)));
    rows->setValue("BasePriceWithVat", Variant(pelta::Decimal(1)));
    rows->update();
    values = inEuro.rs("PriceListDimValues");
    headRs = inEuro.rs("Head");
    // A dump of the whole database, taken to compare against after the refused save.
    const std::string before = dump(path_);
    Reply refused = save(rows);
    // A repeated product in the same measure and currency is refused with error 20.
    EXPECT_EQ(refused.bllError(), 20);
    // DupRows names the offending row by its ID, with the product's name and the measure's code,
    // so the form can point the user at it.
    auto dup = refused.rs("DupRows");
    ASSERT_TRUE(dup);
    ASSERT_EQ(dup->recordCount(), 1);
    dup->moveFirst();
    EXPECT_EQ(dup->value("ID").toString(), dupId);
    EXPECT_FALSE(dup->value("ItemName").toString().empty());
    EXPECT_FALSE(dup->value("MeasureCode").toString().empty());
    EXPECT_EQ(dump(path_), before) << "nothing written";
}

TEST_F(PriceListsTest, ADeliveryPriceListIsDeletedWithItsRows) {
    // The second supplier's delivery list. Its rows are its supplier's prices in the delivery
    // type.
    const std::string id = head("Доставни цени", 1);
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(id));
    Reply r = call(*admin_, "DelNomPriceLists", req.get());
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_pricelists WHERE ID = ?1", {Variant(id)}).toInt64(),
              0);
    // The first supplier's rows stay, the second one's five are gone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_prices WHERE Cg_ID IS NOT NULL").toInt64(), 8 * 3);
}

TEST_F(PriceListsTest, TheWeightedAverageOfAStoreIsItsLotsValueOverTheirQuantity) {
    // The first store by code holds the lots.
    const std::string store = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1").toString();
    const std::string item =
        scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code(0))}).toString();
    auto lot = admin_->database().prepare(
        "INSERT INTO nom_itemlots (ID, Itm_ID, Store_ID, Lot, Quantity, PriceAvg) VALUES (?1, ?2, "
        "?3, ?4, ?5, ?6)");
    // Quantities are bound at six decimals and prices at eight, the scales these columns are read
    // at.
    const auto qty = pelta::bll::ColumnType::parse("DECIMAL(18,6)").value();
    const auto price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
    int n = 0;
    // Two lots, 10 at 2.00 and 30 at 3.00. Their average is 2.75, which the plain mean of the two
    // prices (2.50) would not give.
    for (const auto& [q, p] : {std::pair{10, "2.00"}, std::pair{30, "3.00"}}) {
        // The prepared insert is reset before being bound and stepped again for the second lot.
        lot->reset();
        // The IDs end in 1 and 2, one per lot, and so do the lot names L1 and L2.
        lot->bind(1, Variant("{AAAAAAAA-0000-4000-8000-00000000000" + std::to_string(++n) + "}"));
        lot->bind(2, Variant(item));
        lot->bind(3, Variant(store));
        lot->bind(4, Variant("L" + std::to_string(n)));
        lot->bind(5, Variant(pelta::Decimal(q)), qty);
        lot->bind(6, Variant(pelta::Decimal::parse(p).value()), price);
        lot->step();
    }
    auto req = pelta::makeRef<pelta::PropertyBag>();
    // The average is asked for the delivery price list type, for the first supplier and the store
    // holding the lots.
    req->writeProperty("PriceList", Variant(setting("SupplPriceList_ID")));
    req->writeProperty("Contragents",
                       Variant(scalar("SELECT Cg_ID FROM nom_pricelists WHERE ID = ?1",
                                      {Variant(head("Доставни цени"))})
                                   .toString()));
    req->writeProperty("CgStore", Variant(store));
    Reply r = call(*admin_, "GetNomPriceListsAvgPrice", req.get());
    auto avg = r.rs("Price");
    ASSERT_TRUE(avg);
    ASSERT_TRUE(avg->find("Itm_ID = '" + item + "'"));
    // (10 x 2.00 + 30 x 3.00) / 40
    EXPECT_EQ(avg->value("AvgPrice").toDecimal(), pelta::Decimal::parse("2.75").value());
}

TEST_F(PriceListsTest, GenerationRepricesAddsAndRemovesTheChildrensRows) {
    // The parent's first product dearer, its last gone, a ninth one added.
    setParentPrice(code(0), "2.03");
    // Read after the price change, which does not alter the list's ID.
    const std::string parent = head("Доставни цени");
    deleteParentRow(code(7));
    // A ninth product is added to the parent at 5, with and without VAT, in the default currency
    // and the product's own measure, with a rate of 1.
    auto add = admin_->database().prepare(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, BasePrice, "
        "BasePriceWithVat, Rate, IsVat) SELECT '{BBBBBBBB-0000-4000-8000-000000000001}', "
        "h.PriceListType_ID, h.Cg_ID, i.ID, ?2, i.Measure_ID, ?3, ?3, 1000000, 0 FROM "
        "nom_pricelists h, "
        "nom_items i WHERE h.ID = ?1 AND i.Code = ?4");
    add->bind(1, Variant(parent));
    add->bind(2, Variant(setting("DefCurrency_ID")));
    add->bind(3, Variant(pelta::Decimal(5)),
              pelta::bll::ColumnType::parse("DECIMAL(18,8)").value());
    add->bind(4, Variant(code(8)));
    add->step();

    // The parent row is checked first, so a wrong child price cannot come from a missed parent
    // change.
    EXPECT_EQ(prices(parent).substr(0, 13), code(0) + "=2.03/") << prices(parent);
    // Re-pricing alone: the first product follows, nothing is added or removed.
    ASSERT_EQ(generate({"Дилъри"}, 1).bllError(), 0);
    const std::string dealers = head("Дилъри");
    std::string p = prices(dealers);
    // 2.03 x 1.2 = 2.436, up to 2.50; with VAT 3.00.
    EXPECT_NE(p.find(code(0) + "=2.5/3;"), std::string::npos) << p;
    // The eighth product's row stays, because removal was not asked for, and the ninth is not
    // added.
    EXPECT_NE(p.find(code(7) + "="), std::string::npos);
    EXPECT_EQ(p.find(code(8) + "="), std::string::npos);
    // Had the distributors been re-priced, 2.03 x 1.1 + 0.05 would make their first price start
    // with 2.2.
    EXPECT_EQ(prices(head("Дистрибутори")).find(code(0) + "=2.2"), std::string::npos)
        << "a type not chosen is left alone";

    // All three on both: 2.03 x 1.1 + 0.05 = 2.283 (not rounded; with VAT
    // 2.7396 to the cent); 5 x 1.1 + 0.05 = 5.55 added; the eighth removed.
    ASSERT_EQ(generate({"Дилъри", "Дистрибутори"}, 7).bllError(), 0);
    // Distributors add five stotinki and are not taken up to a step, so the 2.283 stays as is.
    p = prices(head("Дистрибутори"));
    EXPECT_NE(p.find(code(0) + "=2.283/2.74;"), std::string::npos) << p;
    EXPECT_NE(p.find(code(8) + "=5.55/6.66;"), std::string::npos) << p;
    EXPECT_EQ(p.find(code(7) + "="), std::string::npos) << p;
    p = prices(dealers);
    // The dealers' new row: 5 x 1.2 = 6.00, already on a ten-stotinki step; with VAT 7.20.
    EXPECT_NE(p.find(code(8) + "=6/7.2;"), std::string::npos) << p;
    // Eight rows again: the ninth product added and the eighth removed.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_prices p JOIN nom_pricelists h ON h.PriceListType_ID "
               "= p.PlType_ID AND h.Cg_ID = p.Cg_ID WHERE h.ID = ?1",
               {Variant(dealers)})
            .toInt64(),
        8);

    // A type not formed on the parent is refused, nothing written.
    const std::string before = dump(path_);
    // The delivery type is the parent's own, not one formed on it, so generating it fails.
    EXPECT_NE(generate({"Доставни цени"}, 1).bllError(), 0);
    EXPECT_EQ(dump(path_), before);
}

TEST_F(PriceListsTest, GenerationFormsEachProductByItsOwnCoefficientsVatAndScale) {
    // Distributors: the second product's group at +50 %, the third product on
    // its own +0.10, with 9 % VAT and three decimals of its own.
    const std::string type =
        scalar("SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дистрибутори'").toString();
    const auto price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
    // The group coefficient is keyed on the second product's DimValue_ID. It has CoefficientA 50
    // and CoefficientB 0, so no five stotinki are added on top.
    auto group = admin_->database().prepare(
        "INSERT INTO nom_pricelistdimvalues (ID, PriceListType_ID, ListValue_ID, CoefficientA, "
        "CoefficientB, IsActive) SELECT '{BBBBBBBB-0000-4000-8000-000000000002}', ?1, DimValue_ID, "
        "?2, 0, 1 FROM nom_items WHERE Code = ?3");
    group->bind(1, Variant(type));
    group->bind(2, Variant(pelta::Decimal(50)), price);
    group->bind(3, Variant(code(1)));
    group->step();
    // A coefficient for the third product alone in its own measure: no percentage (A = 0) and 0.10
    // added (B).
    auto item = admin_->database().prepare(
        "INSERT INTO nom_pricelistitems (ID, PriceListType_ID, Itm_ID, Measure_ID, CoefficientA, "
        "CoefficientB) SELECT '{BBBBBBBB-0000-4000-8000-000000000003}', ?1, ID, Measure_ID, 0, ?2 "
        "FROM nom_items WHERE Code = ?3");
    item->bind(1, Variant(type));
    item->bind(2, Variant(pelta::Decimal::parse("0.1").value()), price);
    item->bind(3, Variant(code(2)));
    item->step();
    // Vat 90000 is 9 % at four decimals. VatPriceScale 3 rounds its price with VAT to three
    // decimals, not to the cent.
    auto vat = admin_->database().prepare(
        "UPDATE nom_items SET Vat = 90000, VatPriceScale = 3 WHERE Code = ?1");
    vat->bind(1, Variant(code(2)));
    vat->step();

    ASSERT_EQ(generate({"Дистрибутори"}, 1).bllError(), 0);
    const std::string p = prices(head("Дистрибутори"));
    // 1.57 x 1.5 = 2.355, with 20 % VAT 2.826 to the cent.
    EXPECT_NE(p.find(code(1) + "=2.355/2.83;"), std::string::npos) << p;
    // 1.94 + 0.10 = 2.04, with 9 % VAT 2.2236 to three decimals.
    EXPECT_NE(p.find(code(2) + "=2.04/2.224;"), std::string::npos) << p;
    // The first keeps the whole list's 10 % and five stotinki: 1.2 x 1.1 + 0.05.
    EXPECT_NE(p.find(code(0) + "=1.37/1.64;"), std::string::npos) << p;
}

TEST_F(PriceListsTest, SavingAParentRegeneratesItsAutomaticChildrenOnceInTheSameTransaction) {
    // Dealers are generated automatically; distributors are not.
    admin_->database().execute(
        "UPDATE nom_pricelisttypes SET IsAutoGener = 1 WHERE Name = 'Дилъри'");
    // Triggers of the dealers' rows: as each engine writes them.
    auto trigger = [&](const char* name, const char* when, const char* action,
                       const char* serverAction) {
        const std::string dealers = "(SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дилъри')";
        if (!admin_->database().onServer()) {
            admin_->database().execute(std::string("CREATE TRIGGER ") + name + " " + when +
                                       " UPDATE OF BasePrice ON nom_prices WHEN NEW.PlType_ID = " +
                                       dealers + " BEGIN " + action + "; END");
            return;
        }
        admin_->database().execute(
            std::string("CREATE FUNCTION ") + name +
            "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.PlType_ID = " + dealers +
            " THEN " + serverAction + "; END IF; RETURN NEW; END $$; CREATE TRIGGER " + name + " " +
            when + " UPDATE OF BasePrice ON nom_prices FOR EACH ROW EXECUTE FUNCTION " + name +
            "()");
    };
    // A serial key, BIGSERIAL on a server and INTEGER on SQLite, so each trigger firing inserts
    // its own row.
    admin_->database().execute(std::string("CREATE TABLE t_repriced (ID ") +
                               (admin_->database().onServer() ? "BIGSERIAL" : "INTEGER") +
                               " PRIMARY KEY, n INTEGER)");
    // Counts each update of a dealers' row's BasePrice, to show that saving the parent re-prices
    // each child row once.
    trigger("t_count", "AFTER", "INSERT INTO t_repriced (n) VALUES (1)",
            "INSERT INTO t_repriced (n) VALUES (1)");
    const std::string parent = head("Доставни цени");
    // Reads the parent list, changes its first row's price and saves the head and rows back, as a
    // form would. This lets the automatic generation run inside the save.
    auto saveFirstPrice = [&](const char* price) {
        Reply r = details(parent);
        auto rows = r.rs("Rows");
        rows->moveFirst();
        rows->setValue("BasePrice", Variant(pelta::Decimal::parse(price).value()));
        rows->update();
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Head", Variant(pelta::ObjectRef(r.rs("Head"))));
        req->writeProperty("Rows", Variant(pelta::ObjectRef(rows)));
        return call(*admin_, "UpdNomPriceListsDetails", req.get());
    };
    Reply saved = saveFirstPrice("2.03");
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    // 2.03 x 1.2 = 2.436, up to 2.50; with VAT 3.00.
    EXPECT_EQ(prices(head("Дилъри")).find(code(0) + "=2.5/3;"), 0u) << prices(head("Дилъри"));
    EXPECT_EQ(prices(head("Дистрибутори")).find(code(0) + "=1.37/"), 0u)
        << "a child not generated automatically keeps its prices";
    // Eight firings, one per dealers' row. A second regeneration in the same save would double the
    // count.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_repriced").toInt64(), 8)
        << "each of the dealers' eight rows re-priced once";

    // A child that cannot be written: the parent's change is rolled back too.
    trigger("t_refuse", "BEFORE", "SELECT RAISE(ABORT, 'refused')", "RAISE EXCEPTION 'refused'");
    const std::string before = dump(path_);
    Reply failed = saveFirstPrice("3.10");
    // The failure may show as a failed call or as a business error. Either is accepted.
    EXPECT_TRUE(!failed.success || failed.bllError() != 0);
    EXPECT_EQ(dump(path_), before) << "neither the parent nor its child written";
    // The parent keeps the 2.03 saved before, so the 3.10 was rolled back together with the child.
    EXPECT_EQ(prices(parent).find(code(0) + "=2.03/"), 0u) << prices(parent);
}

TEST_F(PriceListsTest, GenerationFormsOnTheLandedCostOfTheChildsType) {
    // Dealers: 0.50 of freight on every unit, no container.
    admin_->database().execute(
        "UPDATE nom_pricelisttypes SET ContainerOcean = 3000, ContainerLand = 2000 WHERE Name = "
        "'Дилъри'");
    // Distributors: a container of 1,000 of the second product's units,
    // carried for 1,500 + 500; the first product has no such measure.
    const std::string second =
        scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code(1))}).toString();
    // A measure that is neither the first nor the second product's own, to serve as the container.
    const std::string container =
        scalar(
            "SELECT ID FROM nom_measures WHERE ID NOT IN (SELECT Measure_ID FROM nom_items "
            "WHERE Code IN (?1, ?2)) ORDER BY Code LIMIT 1",
            {Variant(code(0)), Variant(code(1))})
            .toString();
    // Any existing ratio of the second product in that measure is removed before one of 1,000 is
    // inserted (1000000000 at six decimals), so that it cannot be there twice.
    for (const char* sql : {"DELETE FROM nom_itemsmeasures WHERE Itm_ID = ?1 AND Measure_ID = ?2",
                            "INSERT INTO nom_itemsmeasures (ID, Itm_ID, Measure_ID, Ratio) VALUES "
                            "('{BBBBBBBB-0000-4000-8000-000000000004}', ?1, ?2, 1000000000)"}) {
        auto facet = admin_->database().prepare(sql);
        facet->bind(1, Variant(second));
        facet->bind(2, Variant(container));
        facet->step();
    }
    // Every other product loses the container measure, so only the second product can be charged
    // per container.
    admin_->database().execute("DELETE FROM nom_itemsmeasures WHERE Measure_ID = '" + container +
                               "' AND Itm_ID <> '" + second + "'");
    // 15000000 and 5000000 at four decimals are 1,500 and 500, so one container costs 2,000 in
    // all.
    auto type = admin_->database().prepare(
        "UPDATE nom_pricelisttypes SET ContainerMeasure_ID = ?1, ContainerOcean = 15000000, "
        "ContainerLand = 5000000 WHERE Name = 'Дистрибутори'");
    type->bind(1, Variant(container));
    type->step();

    ASSERT_EQ(generate({"Дилъри", "Дистрибутори"}, 1).bllError(), 0);
    // (1.20 + 0.50) x 1.2 = 2.04, up to 2.10; with VAT 2.52.
    std::string p = prices(head("Дилъри"));
    EXPECT_NE(p.find(code(0) + "=2.1/2.52;"), std::string::npos) << p;
    // (1.57 + 2,000 / 1,000) x 1.1 + 0.05 = 3.977; with VAT 4.7724 to the cent.
    p = prices(head("Дистрибутори"));
    // 2,000 / 1,000 = 2.00 per unit, and (1.57 + 2.00) x 1.1 = 3.927, plus 0.05.
    EXPECT_NE(p.find(code(1) + "=3.977/4.77;"), std::string::npos) << p;
    // 1.20 x 1.1 + 0.05 = 1.37, with VAT 1.644 to the cent 1.64, with no freight added.
    EXPECT_NE(p.find(code(0) + "=1.37/1.64;"), std::string::npos)
        << "without the container's ratio the row keeps its price: " << p;
}

}  // namespace
}  // namespace bll_test
