// Prices the service forms for items: the rounding of formed prices, the
// proposals of generated price lists, bills of materials (their rows, names
// and recalculated prices) and the lots of items in the stores.
#include "bll/operations/operations.h"
#include "bll/operations/pricing.h"
#include "items_support.h"

namespace bll_test {
namespace {

using pelta::Decimal;
using pelta::bll::roundFormedPrice;
using pelta::bll::RoundType;

Decimal D(const char* text) {
    return Decimal::parse(text).value();
}

// The four values of a RoundType are given here in the order of the Modulo, Reminder, Direction
// and IsVatIncluded columns inserted below. The cases show direction 1 rounding up, 2 rounding
// down and 3 rounding to the nearest step. The other arguments are the VAT percent and the count
// of decimals, which sets the step: a modulo of 5 at two decimals steps by 0.05.
TEST(FormedPriceRounding, StepsEndingsDirectionsAndTheVatRoundTrip) {
    // Steps of 0.05, rounded up, on the price without VAT.
    const RoundType fives{5, 0, 1, false};
    // 10.01 is not on a step, so it goes up to the next multiple of 0.05.
    EXPECT_EQ(roundFormedPrice(D("10.01"), fives, D("20"), 2), D("10.05"));
    // Direction 2 goes down to the step below.
    EXPECT_EQ(roundFormedPrice(D("10.01"), {5, 0, 2, false}, D("20"), 2), D("10.00"));
    // Direction 3 takes the nearer step: 10.02 is 0.02 from 10.00 and 0.03 from 10.05, and 10.03
    // is nearer 10.05.
    EXPECT_EQ(roundFormedPrice(D("10.02"), {5, 0, 3, false}, D("20"), 2), D("10.00"));
    EXPECT_EQ(roundFormedPrice(D("10.03"), {5, 0, 3, false}, D("20"), 2), D("10.05"));
    // A price already on a step is left alone in the upward direction, not pushed to the next
    // step.
    EXPECT_EQ(roundFormedPrice(D("10.05"), fives, D("20"), 2), D("10.05")) << "on a step stays";
    // Prices ending in .99.
    EXPECT_EQ(roundFormedPrice(D("12.30"), {100, 99, 1, false}, D("0"), 2), D("12.99"));
    // Rounding down to an ending of .99 gives 11.99, because 12.99 lies above 12.30.
    EXPECT_EQ(roundFormedPrice(D("12.30"), {100, 99, 2, false}, D("0"), 2), D("11.99"));
    // Steps of 0.50 on the price with VAT.
    const RoundType halves{50, 0, 1, true};
    // 10.00 x 1.2 = 12.00 is already a multiple of 0.50, so the price stays.
    EXPECT_EQ(roundFormedPrice(D("10.00"), halves, D("20"), 2), D("10.00"));
    // 10.10 x 1.2 = 12.12 goes up to 12.50, and 12.50 / 1.2 = 10.41666667 at eight decimals.
    EXPECT_EQ(roundFormedPrice(D("10.10"), halves, D("20"), 2), D("10.41666667"));
    // A negative modulo divides the last decimal.
    EXPECT_EQ(roundFormedPrice(D("10.001"), {-2, 0, 1, false}, D("20"), 2), D("10.005"));
    // Without steps only the eight decimals, and the VAT round trip.
    EXPECT_EQ(roundFormedPrice(D("1.234567891"), {}, D("20"), 2), D("1.23456789"));
    // With no step the VAT round trip still rounds the price with VAT to the two decimals: 1.234 x
    // 1.2 = 1.4808 becomes 1.48, and 1.48 / 1.2 = 1.23333333.
    EXPECT_EQ(roundFormedPrice(D("1.234"), {0, 0, 1, true}, D("20"), 2), D("1.23333333"));
    // Negative prices go down and up as numbers do.
    EXPECT_EQ(roundFormedPrice(D("-10.01"), fives, D("20"), 2), D("-10.00"));
    EXPECT_EQ(roundFormedPrice(D("-10.01"), {5, 0, 2, false}, D("20"), 2), D("-10.05"));
}

// Adds helpers to the item details fixture. They write price list types and their mark-ups
// straight into the database, then ask the admin connection for the proposals of
// GetNomItemPlProposal.
class PricingBllTest : public ItemDetailsBllTest {
protected:
    // Inserts a price list type under a fresh GUID and returns that GUID. Here kind is stored as
    // PriceFormType, generated as IsAutoGener, and the type's activity as IsActive.
    std::string addType(const char* code, const char* name, bool generated, int kind,
                        const std::string& parent, const std::string& round, bool active = true) {
        const std::string id = pelta::newGuidString();
        auto st = admin_->database().prepare(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsActive, IsAutoGener, "
            "PriceFormType, ParentPlType_ID, RoundType_ID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
            "?8)");
        st->bindText(1, id);
        st->bindText(2, code);
        st->bindText(3, name);
        st->bindInt64(4, active);
        st->bindInt64(5, generated);
        st->bindInt64(6, kind);
        // An empty parent or round type is stored as NULL, which gives a list with no parent or no
        // rounding.
        st->bind(7, parent.empty() ? Variant::null() : Variant(parent));
        st->bind(8, round.empty() ? Variant::null() : Variant(round));
        st->step();
        return id;
    }
    // Inserts a mark-up row for a price list type. An empty value leaves ListValue_ID NULL, which
    // the tests use as the mark-up for every item.
    void markup(const std::string& type, const std::string& value, const char* a,
                const char* b = "0") {
        auto st = admin_->database().prepare(
            "INSERT INTO nom_pricelistdimvalues (ID, PriceListType_ID, ListValue_ID, "
            "CoefficientA, CoefficientB) VALUES (?1, ?2, ?3, ?4, ?5)");
        // Both coefficients are bound with the DECIMAL(18,8) column type, so the bind converts the
        // Decimal by that column's type and not by a default.
        const pelta::bll::ColumnType price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
        st->bindText(1, pelta::newGuidString());
        st->bindText(2, type);
        st->bind(3, value.empty() ? Variant::null() : Variant(value));
        st->bind(4, Variant(D(a)), price);
        st->bind(5, Variant(D(b)), price);
        st->step();
    }
    // Builds the request the way the form sends it. A Decimal in vat is the VAT percent, while
    // true marks a price that already includes VAT. Dimension values are sent only when a
    // recordset is given.
    Reply propose(const std::string& type, const char* price, const std::string& item,
                  const std::string& measure, const Variant& vat, Ref<pelta::Recordset> dims = {}) {
        pelta::PropertyBag request;
        request.writeProperty("PriceListType", Variant(type));
        request.writeProperty("Price", Variant(D(price)));
        request.writeProperty("Itm_ID", Variant(item));
        request.writeProperty("Measure", Variant(measure));
        request.writeProperty("VAT", vat);
        if (dims) request.writeProperty("ItemsDimensions", Variant(pelta::ObjectRef(dims)));
        return call(*admin_, "GetNomItemPlProposal", &request);
    }
    // The proposed row of a type, or null.
    static Ref<pelta::Recordset> rowOf(const Reply& r, const std::string& type) {
        auto rs = r.rs("List")->clone();
        // The empty case is checked before find, and a missing type gives null, which callers test
        // with ASSERT_TRUE.
        if (rs->recordCount() == 0 || !rs->find("PriceList_ID = '" + type + "'")) return {};
        return rs;
    }
};

// Generated price lists formed on the one whose price was entered propose
// their prices: the mark-up in force (the item's own, its group's or the
// nearest group above, or the one for everything), rounded by their round
// type; lists generated from those follow; others are not proposed.
TEST_F(PricingBllTest, GeneratedPriceListsProposeTheirPrices) {
    // The default price list from the settings serves as the retail list that receives the entered
    // price.
    const std::string retail =
        scalar("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'").toString();
    const std::string tenths = idWhere("nom_roundtypes", "Name", "Нагоре до 0.10");
    const std::string nines = idWhere("nom_roundtypes", "Name", "Цени .99 с ДДС");
    // The online list is generated from retail, while the market list, generated from online, sits
    // one level further down, so its price follows from online's proposed price.
    const std::string online = addType("O", "Онлайн", true, 3, retail, tenths);
    const std::string market = addType("M", "Маркетплейс", true, 3, online, nines);
    // Of these four types, the manual one is not generated and the idle one is inactive. The
    // supplier and delivery types have no parent; the delivery one is generated.
    const std::string manual = addType("R", "Ръчна", false, 3, retail, "");
    const std::string idle = addType("I", "Спряна", true, 3, retail, "", false);
    const std::string supplier = addType("S", "Доставни", false, 1, "", "");
    const std::string fromDelivery = addType("D", "От доставка", true, 1, "", "");
    {
        // Makes the supplier type the supplier price list, so that a price entered on it reaches
        // the lists generated on delivery prices at the end of the test.
        auto st = admin_->database().prepare(
            "UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'");
        st->bindText(1, supplier);
        st->step();
    }
    const std::string drinks = idWhere("nom_dimvalues", "Name", "Напитки");
    const std::string juices = pelta::newGuidString();
    {
        // Copies Dimension_ID from drinks and extends its FullName with a new segment, placing
        // juices under drinks. Juices gets no mark-up of its own.
        auto st = admin_->database().prepare(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName, IsActive) SELECT ?1, "
            "Dimension_ID, 'Сокове', FullName || '\\Сокове', 1 FROM nom_dimvalues WHERE ID = ?2");
        st->bindText(1, juices);
        st->bindText(2, drinks);
        st->step();
    }
    // Gives online, manual and idle a 10% mark-up for everything. Only online's can show in a
    // proposal.
    for (const auto& t : {online, manual, idle})
        markup(t, "", "10");
    // A mark-up for the drinks group on online overrides the one for everything when drinks or a
    // value below it is sent.
    markup(online, drinks, "15");
    markup(fromDelivery, "", "25");
    // Nothing for everything in the market place: only its own mark-up of
    // one item applies.
    const std::string food = idWhere("nom_dimvalues", "Name", "Храни");
    // ORDER BY Code makes the choice of item repeatable. ASSERT_FALSE stops the test if no food
    // item has that VAT.
    const std::string item =
        scalar("SELECT ID FROM nom_items WHERE DimValue_ID = ?1 AND Vat = 200000 ORDER BY Code",
               {Variant(food)})
            .toString();
    ASSERT_FALSE(item.empty());
    const std::string piece =
        scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", {Variant(item)}).toString();
    {
        // Gives the market list a mark-up for this one item and measure. The market list has no
        // mark-up for everything, so this is the only one it can use.
        auto st = admin_->database().prepare(
            "INSERT INTO nom_pricelistitems (ID, PriceListType_ID, Itm_ID, Measure_ID, "
            "CoefficientA, CoefficientB) VALUES (?1, ?2, ?3, ?4, 0, 100000000)");
        st->bindText(1, pelta::newGuidString());
        st->bindText(2, market);
        st->bindText(3, item);
        st->bindText(4, piece);
        st->step();
    }
    const Variant currency =
        scalar("SELECT DefCurrency_ID FROM nom_items WHERE ID = ?1", {Variant(item)});

    auto r = propose(retail, "12.34", item, piece, Variant(D("20")));
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    // Only the online and market lists remain once the non-generated, inactive and delivery-based
    // types are left out.
    EXPECT_EQ(r.rs("List")->recordCount(), 2) << "the manual, idle and delivery lists not";
    auto row = rowOf(r, online);
    ASSERT_TRUE(row);
    // 12.34 x 1.10 = 13.574, up to the next ten stotinki.
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("13.60"));
    // 13.60 x 1.2 = 16.32.
    EXPECT_EQ(row->value("BasePriceWithVat").toDecimal(), D("16.32"));
    EXPECT_TRUE(same(row->value("ParentPlType_ID"), Variant(retail)));
    EXPECT_TRUE(row->value("IsAutoGener").toBool());
    EXPECT_FALSE(row->value("IsVat").toBool());
    EXPECT_TRUE(same(row->value("Measure_ID"), Variant(piece)));
    EXPECT_TRUE(same(row->value("Itm_ID"), Variant(item)));
    EXPECT_TRUE(same(row->value("Currency_ID"), currency));
    // CoefficientA reports the mark-up that was applied, here the 10 for everything.
    EXPECT_EQ(row->value("CoefficientA").toDecimal(), D("10"));
    // From the online price: 13.60 + 1 = 14.60, 17.52 with VAT, up to .99:
    // 17.99 with VAT.
    row = rowOf(r, market);
    ASSERT_TRUE(row);
    // 17.99 / 1.2 = 14.991666..., kept to eight decimals.
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("14.99166667"));
    EXPECT_EQ(row->value("BasePriceWithVat").toDecimal(), D("17.99"));
    EXPECT_TRUE(same(row->value("ParentPlType_ID"), Variant(online)));

    // The form's dimension values stand for the stored ones; a value without
    // a mark-up of its own takes the one of the value above it.
    auto dims = pelta::bll::readRecordset(
        admin_->database(),
        "SELECT ID, ID AS Itm_ID, Dimension_ID, ID AS ListValue_ID FROM nom_dimvalues WHERE ID = "
        "?1",
        std::vector<Variant>{Variant(juices)});
    r = propose(retail, "12.34", item, piece, Variant(D("20")), dims);
    row = rowOf(r, online);
    ASSERT_TRUE(row);
    // 12.34 x 1.15 = 14.191.
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("14.20"));
    EXPECT_EQ(row->value("CoefficientA").toDecimal(), D("15"));

    // A price that includes VAT: no VAT is added or taken away.
    r = propose(retail, "12.34", item, piece, Variant(true));
    row = rowOf(r, online);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("13.60"));
    EXPECT_EQ(row->value("BasePriceWithVat").toDecimal(), D("13.60"));
    EXPECT_TRUE(row->value("IsVat").toBool());
    row = rowOf(r, market);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("14.99"));

    // The supplier's price proposes the lists generated on delivery prices.
    r = propose(supplier, "8", item, piece, Variant(D("20")));
    EXPECT_EQ(r.rs("List")->recordCount(), 1);
    row = rowOf(r, fromDelivery);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("BasePrice").toDecimal(), D("10"));
    EXPECT_EQ(row->value("BasePriceWithVat").toDecimal(), D("12"));

    // Nothing to propose without a price or a type; the operator may not ask.
    EXPECT_EQ(propose(manual, "5", item, piece, Variant(D("20"))).rs("List")->recordCount(), 0);
    pelta::PropertyBag empty;
    auto none = call(*admin_, "GetNomItemPlProposal", &empty);
    ASSERT_TRUE(none.success);
    EXPECT_EQ(none.rs("List")->recordCount(), 0);
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    // The operator's connection is refused with error 24.
    EXPECT_EQ(call(*op, "GetNomItemPlProposal", &empty).bllError(), 24);
}

// Halves met on the way are rounded away from zero: onto the nearest step,
// to eight decimals, and the price with VAT to the item's decimals.
TEST_F(PricingBllTest, HalvesInProposedPricesGoAwayFromZero) {
    const std::string retail =
        scalar("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'").toString();
    // A round type to the nearest 0.05 on the price without VAT, so the halves met below are those
    // of steps.
    admin_->database().execute(
        "INSERT INTO nom_roundtypes (ID, Name, Modulo, Reminder, Direction, IsVatIncluded) VALUES "
        "('{A0A0A0A0-0000-4000-8000-000000000001}', 'Най-близко 0.05', 5, 0, 3, 0)");
    const std::string nearest =
        addType("N", "Най-близка", true, 3, retail, "{A0A0A0A0-0000-4000-8000-000000000001}");
    const std::string plain = addType("P", "Без стъпки", true, 3, retail, "");
    // Mark-ups of 0.25% on the stepped list and 50% on the list with no rounding.
    markup(nearest, "", "0.25");
    markup(plain, "", "50");
    const std::string item = itemId("0000012");
    // VatPriceScale 2 rounds the proposed price with VAT to two decimals.
    admin_->database().execute("UPDATE nom_items SET Vat = 200000, VatPriceScale = 2 WHERE ID = '" +
                               item + "'");
    const std::string piece =
        scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", {Variant(item)}).toString();
    // Proposes a price entered on retail and returns one field of the given list's row. A missing
    // row yields -1, so the comparison fails rather than dereferencing null.
    auto price = [&](const char* entered, const std::string& type, const char* field) {
        auto r = propose(retail, entered, item, piece, Variant(D("20")));
        EXPECT_EQ(r.bllError(), 0);
        auto row = rowOf(r, type);
        EXPECT_TRUE(row) << entered;
        return row ? row->value(field).toDecimal() : D("-1");
    };
    // 10 x 1.0025 = 10.025: 200.5 steps of 0.05, so 201.
    EXPECT_EQ(price("10", nearest, "BasePrice"), D("10.05"));
    // 10.05 x 1.2 = 12.06.
    EXPECT_EQ(price("10", nearest, "BasePriceWithVat"), D("12.06"));
    // 50 x 1.0025 = 50.125: 1002.5 steps, so 1003.
    EXPECT_EQ(price("50", nearest, "BasePrice"), D("50.15"));
    // 10.02 x 1.0025 = 10.04505: 200.901 steps, so 201.
    EXPECT_EQ(price("10.02", nearest, "BasePrice"), D("10.05"));
    // 9.99 x 1.0025 = 10.014975: 200.2995 steps, so 200.
    EXPECT_EQ(price("9.99", nearest, "BasePrice"), D("10"));
    // 0.025 x 1.5 = 0.0375; with VAT 0.045, a half of a stotinka.
    EXPECT_EQ(price("0.025", plain, "BasePrice"), D("0.0375"));
    // 0.0375 x 1.2 = 0.045, which is exactly half a stotinka and goes up to 0.05.
    EXPECT_EQ(price("0.025", plain, "BasePriceWithVat"), D("0.05"));
    // 0.00000003 x 1.5 = 0.000000045, a half of the eighth decimal.
    EXPECT_EQ(price("0.00000003", plain, "BasePrice"), D("0.00000005"));
}

TEST_F(PricingBllTest, LotsAreReadWithTheirStoresQuantities) {
    // The demo keeps two lots of each of the last six items.
    const std::string id = itemId("0000040"), next = itemId("0000039");
    pelta::PropertyBag request;
    request.writeProperty("Itm_ID", Variant(id));
    // The reply's ItemLotsSaldo has one row per lot and store.
    auto r = call(*admin_, "GetNomItemsLotsSaldo", &request);
    ASSERT_EQ(r.bllError(), 0);
    auto lots = r.rs("ItemLotsSaldo");
    ASSERT_EQ(lots->recordCount(), 2);
    for (const char* f :
         {"Lot", "ExpiryDate", "DeliveryDate", "OriginCountryName", "VendorLot", "CgStoreName",
          "LotStoreSaldo", "MeasureCode", "StoreSaldo", "StoreReserved", "StoreAvailable",
          "PriceAvg", "PriceAvgB_DifferentFromZero", "CurrencyCode"})
        EXPECT_GE(lots->fieldIndex(f), 0) << f;
    // Stored quantities are divided by 1000000 to compare them with the reply's decimals.
    const Decimal quantity =
        scalar("SELECT Quantity FROM nom_storesaldo WHERE Itm_ID = ?1", {Variant(id)}).toDecimal() /
        Decimal(1000000);
    const Decimal reserved =
        scalar("SELECT QuantityReserved FROM nom_storesaldo WHERE Itm_ID = ?1", {Variant(id)})
            .toDecimal() /
        Decimal(1000000);
    // Each lot row repeats the item's store totals, where available is quantity minus reserved. It
    // also carries the lot's own stored quantity as LotStoreSaldo.
    for (lots->moveFirst(); !lots->eof(); lots->moveNext()) {
        EXPECT_EQ(lots->value("CgStoreName"), Variant("Централен склад"));
        EXPECT_EQ(lots->value("CurrencyCode"), Variant("BGN"));
        EXPECT_EQ(lots->value("StoreSaldo").toDecimal(), quantity);
        EXPECT_EQ(lots->value("StoreReserved").toDecimal(), reserved);
        EXPECT_EQ(lots->value("StoreAvailable").toDecimal(), quantity - reserved);
        EXPECT_EQ(lots->value("ExpiryDate").type(), pelta::VarType::Date);
        const Variant stored =
            scalar("SELECT Quantity FROM nom_itemlots WHERE Itm_ID = ?1 AND Lot = ?2",
                   {Variant(id), lots->value("Lot")});
        EXPECT_EQ(lots->value("LotStoreSaldo").toDecimal(), stored.toDecimal() / Decimal(1000000));
    }
    lots->moveFirst();
    // The first row is lot L001-1.
    EXPECT_EQ(lots->value("Lot"), Variant("L001-1"));
    // This lot has no earlier price, so PriceAvgB_DifferentFromZero is null.
    EXPECT_TRUE(lots->value("PriceAvgB_DifferentFromZero").isNull()) << "no price before it";
    EXPECT_FALSE(lots->value("PriceAvg").isNull());

    // Several items; one store; the item's details carry them too.
    request.writeProperty("Itm_ID", Variant(id + "\x01" + next));
    EXPECT_EQ(call(*admin_, "GetNomItemsLotsSaldo", &request).rs("ItemLotsSaldo")->recordCount(),
              4);
    // The CgStore filter keeps only the named store, where these lots have no quantities.
    request.writeProperty("CgStore", Variant(idWhere("nom_stores", "Name", "Магазин")));
    EXPECT_EQ(call(*admin_, "GetNomItemsLotsSaldo", &request).rs("ItemLotsSaldo")->recordCount(),
              0);
    // Reading the item's details returns the same lots. An item without lots gets an empty
    // recordset.
    EXPECT_EQ(read(id).rs("ItemLotsSaldo")->recordCount(), 2);
    EXPECT_EQ(read(itemId("0000001")).rs("ItemLotsSaldo")->recordCount(), 0);
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    EXPECT_EQ(call(*op, "GetNomItemsLotsSaldo", &request).bllError(), 24);
}

// Adds a product and three components to the pricing fixture. The parts and base vectors hold the
// components' IDs and base measures in the same order, so Line::part indexes both.
class BomsBllTest : public PricingBllTest {
protected:
    void SetUp() override {
        PricingBllTest::SetUp();
        product = itemId("0000012");
        for (const char* code : {"0000013", "0000014", "0000015"}) {
            parts.push_back(itemId(code));
            base.push_back(
                scalar("SELECT Measure_ID FROM nom_items WHERE Code = ?1", {Variant(code)})
                    .toString());
        }
    }
    // A new bill with rows of {part, measure, quantity, price or ""}.
    struct Line {
        size_t part;
        std::string measure;
        const char* quantity;
        const char* price;
    };
    // Appends the bill and its rows to the recordsets of the read reply and returns the bill's new
    // ID. Nothing is stored until the reply is saved. Rows are numbered from 1 in the order given.
    std::string addBill(const Reply& r, const char* name, const char* quantity,
                        const std::vector<Line>& lines) {
        const std::string bill = addRow(*r.rs("Boms"), {{"Name", Variant(name)},
                                                        {"Quantity", Variant(D(quantity))},
                                                        {"IsActive", Variant(true)},
                                                        {"IsDefault", Variant(true)}});
        int no = 0;
        for (const Line& l : lines) {
            std::vector<std::pair<std::string, Variant>> values = {
                {"Bom_ID", Variant(bill)},
                {"Itm_ID", Variant(parts[l.part])},
                {"RowNo", Variant(++no)},
                {"Measure_ID", Variant(l.measure)},
                {"Quantity", Variant(D(l.quantity))}};
            // Checks the first character, so an empty string means no price.
            if (*l.price) values.emplace_back("Price", Variant(D(l.price)));
            addRow(*r.rs("BomsDetails"), values);
        }
        return bill;
    }

    std::string product;
    std::vector<std::string> parts, base;
};

// A bill's row is priced from its component: the standard price, else the
// stores' weighted average, in the row's measure; a component without either
// keeps the row's price. Totals are exact; halves are rounded away from zero.
TEST_F(BomsBllTest, BillPricesAreRecalculatedExactly) {
    auto& db = admin_->database();
    const std::string box = measureId("каш");
    // The product: 20% VAT, prices with VAT to two decimals. Component 0: a
    // standard price of 1.23456789 and 12 in a box; component 1: 3 in the
    // stores worth 10; component 2: neither.
    db.execute("UPDATE nom_items SET Vat = 200000, VatPriceScale = 2 WHERE ID = '" + product + "'");
    db.execute("UPDATE nom_items SET RatePrice = 123456789 WHERE ID = '" + parts[0] + "'");
    db.execute("UPDATE nom_itemsmeasures SET Ratio = 12000000 WHERE Itm_ID = '" + parts[0] +
               "' AND Measure_ID = '" + box + "'");
    db.execute("UPDATE nom_items SET RatePrice = NULL WHERE ID IN ('" + parts[1] + "', '" +
               parts[2] + "')");
    db.execute("DELETE FROM nom_storesaldo WHERE Itm_ID IN ('" + parts[1] + "', '" + parts[2] +
               "')");
    // Puts component 1 in the first store by code only, with a quantity of 3 and a total of 10.
    db.execute(
        "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, TotalSum) "
        "SELECT "
        "'{B0B0B0B0-0000-4000-8000-000000000001}', ID, '" +
        parts[1] + "', 3000000, 0, 100000 FROM nom_stores ORDER BY Code LIMIT 1");

    auto r = read(product);
    // The bill is for a quantity of 2, so the unit values divide each row by 2. The last row uses
    // component 0 in boxes of 12.
    const std::string bill = addBill(r, "Рецепта 1", "2",
                                     {{0, base[0], "0.333333", ""},
                                      {1, base[1], "1.5", ""},
                                      {2, base[2], "2", "0.0375"},
                                      {0, box, "0.5", ""}});
    auto saved = save(r, product);
    ASSERT_EQ(saved.bllError(), 0);
    auto boms = saved.rs("Boms");
    ASSERT_EQ(boms->recordCount(), 1);
    // The count of rows is worked out and returned by the save.
    EXPECT_EQ(boms->value("NumRows").toLong(), 4) << "kept on save";
    EXPECT_EQ(saved.rs("BomsDetails")->recordCount(), 4);
    // The save also keeps the product's count of bills in nom_items and reports it in ListResult.
    EXPECT_EQ(scalar("SELECT BomCount FROM nom_items WHERE ID = ?1", {Variant(product)}).toLong(),
              1);
    EXPECT_EQ(saved.rs("ListResult")->value("BomCount").toLong(), 1);

    pelta::PropertyBag request;
    // Two items are sent joined by \x01. Only the product is given a bill by this test.
    request.writeProperty("Itm_ID", Variant(product + "\x01" + itemId("0000001")));
    ASSERT_EQ(call(*admin_, "UpdNomItemsBomPrices", &request).bllError(), 0);

    struct Expected {
        const char *price, *withVat, *total, *totalWithVat, *unitQuantity, *unitSum;
    };
    // Totals with VAT multiply the price with VAT after it is rounded to two decimals: 1.48 x
    // 0.333333 = 0.49333284 and 17.78 x 0.5 = 8.89. Unit quantities are kept to six decimals.
    const Expected expected[] = {
        // 1.23456789 x 1.2 = 1.481481468; x 0.333333 = 0.41152221847737;
        // 0.333333 / 2 = 0.1666665, a half.
        {"1.23456789", "1.48", "0.41152222", "0.49333284", "0.166667", "0.20576111"},
        // 10 / 3; x 1.2 = 3.999999996; x 1.5 = 4.999999995, a half.
        {"3.33333333", "4", "5", "6", "0.75", "2.5"},
        // Kept; 0.0375 x 1.2 = 0.045, a half.
        {"0.0375", "0.05", "0.075", "0.1", "1", "0.0375"},
        // 1.23456789 x 12 = 14.81481468; x 1.2 = 17.777777616.
        {"14.81481468", "17.78", "7.40740734", "8.89", "0.25", "3.70370367"},
    };
    auto rows = read(product).rs("BomsDetails");
    ASSERT_EQ(rows->recordCount(), 4);
    // Sorting by RowNo lines the rows up with the expected array.
    rows->setSort("RowNo");
    size_t i = 0;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext(), ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(rows->value("Price").toDecimal(), D(e.price)) << i;
        EXPECT_EQ(rows->value("PriceWithVat").toDecimal(), D(e.withVat)) << i;
        EXPECT_EQ(rows->value("TotalSum").toDecimal(), D(e.total)) << i;
        EXPECT_EQ(rows->value("TotalWithVat").toDecimal(), D(e.totalWithVat)) << i;
        EXPECT_EQ(rows->value("UnitQuantity").toDecimal(), D(e.unitQuantity)) << i;
        EXPECT_EQ(rows->value("UnitSum").toDecimal(), D(e.unitSum)) << i;
    }
    boms = read(product).rs("Boms");
    EXPECT_TRUE(same(boms->value("ID"), Variant(bill)));
    // 0.41152222 + 5 + 0.075 + 7.40740734; 0.49333284 + 6 + 0.1 + 8.89.
    EXPECT_EQ(boms->value("TotalSum").toDecimal(), D("12.89392956"));
    // The bill's totals are the sums of the rows' rounded totals.
    EXPECT_EQ(boms->value("TotalWithVat").toDecimal(), D("15.48333284"));
    EXPECT_EQ(boms->value("NumRows").toLong(), 4);

    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    // Recalculating is refused to the operator with error 24.
    EXPECT_EQ(call(*op, "UpdNomItemsBomPrices", &request).bllError(), 24);
}

TEST_F(BomsBllTest, BillNamesAreUniquePerItemAndRowsBelongToTheItemsBills) {
    auto r = read(product);
    addBill(r, "Рецепта 1", "1", {{0, base[0], "1", "2"}});
    ASSERT_EQ(save(r, product).bllError(), 0);

    // The same name again, spaces around it or not.
    for (const char* name : {"Рецепта 1", "  Рецепта 1 "}) {
        auto again = read(product);
        addBill(again, name, "1", {{1, base[1], "1", "3"}});
        // The whole database is dumped before each save, so a refused save can be checked to leave
        // it unchanged.
        const std::string before = dump(path_);
        auto refused = save(again, product);
        // Error 11 names the duplicate as the trimmed name and nom_boms as the table.
        EXPECT_EQ(refused.bllError(), 11) << name;
        EXPECT_EQ(refused.get("BllItem"), Variant("Рецепта 1"));
        EXPECT_EQ(refused.get("BllTable"), Variant("nom_boms"));
        EXPECT_EQ(dump(path_), before);
    }
    // Another item may name its bill so.
    const std::string other = itemId("0000016");
    auto theirs = read(other);
    // Another item's bill with the same name saves, so the names are unique only within one item.
    const std::string theirBill = addBill(theirs, "Рецепта 1", "1", {{2, base[2], "1", "4"}});
    ASSERT_EQ(save(theirs, other).bllError(), 0);

    // A row may not go into another item's bill.
    auto forged = read(product);
    // A row of the product's save that points to the other item's bill is refused with error 19,
    // and nothing changes.
    addRow(*forged.rs("BomsDetails"), {{"Bom_ID", Variant(theirBill)},
                                       {"Itm_ID", Variant(parts[1])},
                                       {"Quantity", Variant(D("1"))}});
    const std::string before = dump(path_);
    auto refused = save(forged, product);
    EXPECT_EQ(refused.bllError(), 19);
    EXPECT_EQ(refused.get("BllTable"), Variant("nom_boms"));
    EXPECT_EQ(dump(path_), before);
    // Nor can another item's bill be changed from here.
    auto sneaky = read(product);
    auto bills = read(other).rs("Boms");
    bills->moveFirst();
    bills->setValue("Name", Variant("Чужда"));
    bills->update();
    auto request = saveOf(sneaky, product);
    request->writeProperty("Boms", Variant(pelta::ObjectRef(bills)));
    EXPECT_EQ(call(*admin_, "UpdNomItemsDetails", request.get()).bllError(), 18);
    EXPECT_EQ(dump(path_), before);
}

// The rows of other items' bills in which an item is a component are edited
// from the component; a bill goes with its rows in one save.
TEST_F(BomsBllTest, MaterialRowsAreEditedFromTheComponentAndABillGoesWithItsRows) {
    auto r = read(product);
    const std::string bill =
        addBill(r, "Рецепта 1", "1", {{0, base[0], "1", "2"}, {1, base[1], "3", "4"}});
    ASSERT_EQ(save(r, product).bllError(), 0);

    // Reading the component lists the bill rows in which it is used, together with their bill and
    // that bill's item.
    auto part = read(parts[1]);
    auto material = part.rs("ItemMaterialBoms");
    ASSERT_EQ(material->recordCount(), 1);
    material->moveFirst();
    EXPECT_EQ(material->value("BomName"), Variant("Рецепта 1"));
    EXPECT_TRUE(same(material->value("BomItm_ID"), Variant(product)));
    EXPECT_EQ(material->value("BomItmName"),
              scalar("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(product)}));
    // A row edited from the component is stored in the product's bill and changes that bill's
    // total.
    material->setValue("Quantity", Variant(D("5")));
    material->setValue("TotalSum", Variant(D("20")));
    material->update();
    ASSERT_EQ(save(part, parts[1]).bllError(), 0);
    auto rows = read(product).rs("BomsDetails");
    ASSERT_TRUE(rows->find("Itm_ID = '" + parts[1] + "'"));
    EXPECT_EQ(rows->value("Quantity").toDecimal(), D("5"));
    auto boms = read(product).rs("Boms");
    EXPECT_EQ(boms->value("NumRows").toLong(), 2);
    EXPECT_EQ(boms->value("TotalSum").toDecimal(), D("20")) << "the only row with a total";

    // The bill and its rows deleted together.
    auto all = read(product);
    // The rows are deleted before their bill, and both go in the same save.
    for (auto* rs : {all.rs("BomsDetails").get(), all.rs("Boms").get()})
        for (rs->moveFirst(); !rs->eof();) {
            rs->deleteRecord();
            rs->moveNext();
        }
    ASSERT_EQ(save(all, product).bllError(), 0);
    // No rows of the deleted bill remain, and the product's count of bills goes back to 0.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_bomsdetails WHERE Bom_ID = ?1", {Variant(bill)}).toLong(),
        0);
    EXPECT_EQ(scalar("SELECT BomCount FROM nom_items WHERE ID = ?1", {Variant(product)}).toLong(),
              0);
}

}  // namespace
}  // namespace bll_test
