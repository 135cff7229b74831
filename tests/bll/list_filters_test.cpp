// The extended filters of the items and partners lists: every parameter of
// the filter forms narrows "GetNomItems" and "GetNomContragents" to the rows
// worked out by hand over records of the test's own (new stores, types,
// dimension values ... that no demo record carries), and the choices the
// filter forms offer.
#include <set>

#include "platform/automation/guid.h"
#include "tests/bll/bll_support.h"

namespace bll_test {
namespace {

using pelta::PropertyBag;
using Codes = std::set<std::string>;

class ListFiltersTest : public BllTest {
protected:
    // Runs a statement with bound values; answers a new key for convenience.
    void run(const std::string& sql, const std::vector<Variant>& params) {
        // Each value is bound by position, so the first entry fills ?1, the second ?2, and so on.
        // A statement may repeat a placeholder, as SetUp does with ?4 and ?5, and still needs only
        // one entry for it. The statement is stepped once, which is enough for the INSERT, UPDATE
        // and DELETE statements the fixtures run.
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
    }
    // Every call gives a fresh GUID string. Records the test inserts therefore never collide with
    // existing rows, and a key made only for the call matches nothing.
    static std::string key() { return pelta::newGuidString(); }
    // Joins several keys into one filter value, separated by the "\x01" character and with no
    // separator before the first. For example, keys({a, b}) yields a, then \x01, then b. A single
    // key comes back unchanged.
    static std::string keys(std::initializer_list<std::string> list) {
        std::string out;
        for (const auto& k : list)
            out += (out.empty() ? "" : "\x01") + k;
        return out;
    }

    // The codes of the list's rows under a filter of the given parameters.
    Codes filtered(const char* operation,
                   const std::vector<std::pair<std::string, std::string>>& params,
                   const std::string& prefix = {}) {
        // The parameters are written into a bag whose serialized contents become the single
        // "Filter" property of the request. This mirrors how a filter form hands its fields to the
        // list operation.
        PropertyBag filter;
        for (const auto& [name, value] : params)
            filter.writeProperty(name, Variant(value));
        PropertyBag request;
        request.writeProperty("Filter", Variant(filter.contents()));
        Reply r = call(*admin_, operation, &request);
        // The check is non-fatal. A failed reply is reported but still read, and a missing or
        // empty "List" simply yields no codes.
        EXPECT_TRUE(r.success);
        Codes out;
        auto list = r.rs("List");
        if (!list || list->recordCount() == 0) return out;
        for (list->moveFirst(); !list->eof(); list->moveNext()) {
            std::string code = list->value("Code").toString();
            // The rfind(prefix, 0) == 0 test keeps codes that begin with the prefix. The default
            // empty prefix keeps every row. A prefix such as "ФИ" restricts a check to the test's
            // own records when the filter would also pass records the database already holds.
            if (code.rfind(prefix, 0) == 0) out.insert(code);
        }
        return out;
    }
    // Calls the operation with no request at all, so it counts the rows of the unfiltered list.
    int64_t listCount(const char* operation) {
        Reply r = call(*admin_, operation);
        return r.rs("List")->recordCount();
    }
};

// ---- items ------------------------------------------------------------------------

class ItemsFilterTest : public ListFiltersTest {
protected:
    // The key members are initialised when the fixture is constructed, before SetUp runs. Each
    // test therefore starts with new keys for the dimensions, values, store and other records it
    // inserts.
    void SetUp() override {
        ListFiltersTest::SetUp();
        // The first measure by code serves as the ordinary main measure of the items. The new box
        // measure is the one the measure filter looks for.
        const std::string unit =
            scalar("SELECT ID FROM nom_measures ORDER BY Code LIMIT 1").toString();
        run("INSERT INTO nom_dimensions (ID, Name, Type) VALUES (?1, 'Цвят Ф', 2), "
            "(?2, 'Размер Ф', 2)",
            {Variant(colour), Variant(size)});
        run("INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
            "(?1, ?4, 'Червен', 'Червен'), (?2, ?4, 'Син', 'Син'), (?3, ?5, 'Малък', 'Малък')",
            {Variant(red), Variant(blue), Variant(small), Variant(colour), Variant(size)});
        run("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'СФ', 'Склад Ф')",
            {Variant(store)});
        run("INSERT INTO nom_measures (ID, Code, Name) VALUES (?1, 'кутф', 'Кутия Ф')",
            {Variant(box)});
        run("INSERT INTO nom_currencies (ID, Code, Name) VALUES (?1, 'ФФФ', 'Валута Ф')",
            {Variant(currency)});
        run("INSERT INTO nom_itemtypes (ID, Name) VALUES (?1, 'Тип Ф')", {Variant(type)});
        const std::string cgType = scalar("SELECT ID FROM nom_cgtypes LIMIT 1").toString();
        // This supplier is reached only through ФИ3's supplier code and ФИ4's preferred-supplier
        // row. Nothing else ties it to an item.
        run("INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
            "(?1, 'ДФ1', 'Доставчик Ф', 'Враца', ?2)",
            {Variant(supplier), Variant(cgType)});

        // Inserts an item with the given main measure and returns its new key. A null note is
        // stored as SQL NULL, so only ФИ1 has a note to match.
        auto item = [&](const char* code, const char* name, const char* note,
                        const std::string& measure) {
            const std::string id = key();
            run("INSERT INTO nom_items (ID, Code, Name, Note, Measure_ID, Vat) "
                "VALUES (?1, ?2, ?3, ?4, ?5, 20)",
                {Variant(id), Variant(code), Variant(name), note ? Variant(note) : Variant::null(),
                 Variant(measure)});
            return id;
        };
        // Records one dimension value on an item as a list value. This is distinct from the item's
        // group, which is held in nom_items.DimValue_ID.
        auto carries = [&](const std::string& itm, const std::string& dim,
                           const std::string& value) {
            run("INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) "
                "VALUES (?1, ?2, ?3, ?4)",
                {Variant(key()), Variant(itm), Variant(dim), Variant(value)});
        };
        // Puts five units of the item in the test's store. Only ФИ1, ФИ3 and ФИ5 get this row, so
        // the store filter selects exactly those three.
        auto kept = [&](const std::string& itm) {
            run("INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
                "TotalSum) VALUES (?1, ?2, ?3, 5, 0, 10)",
                {Variant(key()), Variant(store), Variant(itm)});
        };
        // ФИ1: red (a list value), in the store, of the type, with a note.
        const std::string i1 = item("ФИ1", "Ябълкоф червена", "сочна", unit);
        carries(i1, colour, red);
        kept(i1);
        // ФИ1 is the only item given the new type, which makes the Type filter's expected result a
        // single code.
        run("UPDATE nom_items SET ItmType_ID = ?2 WHERE ID = ?1", {Variant(i1), Variant(type)});
        // ФИ2: blue and small, the box as a further measure, in the currency.
        const std::string i2 = item("ФИ2", "Крушоф 500г", nullptr, unit);
        carries(i2, colour, blue);
        carries(i2, size, small);
        run("INSERT INTO nom_itemsmeasures (ID, Itm_ID, Measure_ID, Ratio) VALUES (?1, ?2, ?3, 6)",
            {Variant(key()), Variant(i2), Variant(box)});
        run("UPDATE nom_items SET DefCurrency_ID = ?2 WHERE ID = ?1",
            {Variant(i2), Variant(currency)});
        // ФИ3: red as its group, small, in the store, the supplier's code.
        const std::string i3 = item("ФИ3", "Ябълкоф зелена", nullptr, unit);
        // ФИ3 carries red only as its group, not as a list value. The Dimensions filter still
        // finds it by red, which shows that both places are searched.
        run("UPDATE nom_items SET DimValue_ID = ?2 WHERE ID = ?1", {Variant(i3), Variant(red)});
        carries(i3, size, small);
        kept(i3);
        run("INSERT INTO nom_itemssupplcodes (ID, Itm_ID, Cg_ID, Code) VALUES (?1, ?2, ?3, 'S3')",
            {Variant(key()), Variant(i3), Variant(supplier)});
        // ФИ4: no dimension, the box as its measure, the supplier preferred.
        const std::string i4 = item("ФИ4", "Сливоф 50%", nullptr, box);
        run("INSERT INTO nom_itemsprefsuppl (ID, Itm_ID, Cg_ID, Measure_ID) VALUES (?1, ?2, ?3, "
            "?4)",
            {Variant(key()), Variant(i4), Variant(supplier), Variant(box)});
        // ФИ5: blue, in the store.
        const std::string i5 = item("ФИ5", "Ябълкоф_жълта", nullptr, unit);
        carries(i5, colour, blue);
        kept(i5);
    }
    Codes items(const std::vector<std::pair<std::string, std::string>>& params,
                const std::string& prefix = {}) {
        return filtered("GetNomItems", params, prefix);
    }

    const std::string colour = key(), size = key(), red = key(), blue = key(), small = key();
    const std::string store = key(), box = key(), currency = key(), type = key();
    const std::string supplier = key();
};

TEST_F(ItemsFilterTest, EachTextParameterMatchesAsTypedAndNeverAsAPattern) {
    // All five codes start with "ФИ", so the prefix alone selects every item of the test.
    EXPECT_EQ(items({{"Code", "ФИ"}}), (Codes{"ФИ1", "ФИ2", "ФИ3", "ФИ4", "ФИ5"}));
    // The code matches from its start.
    EXPECT_EQ(items({{"Code", "И3"}}), Codes{});
    EXPECT_EQ(items({{"Name", "Ябълкоф"}}), (Codes{"ФИ1", "ФИ3", "ФИ5"}));
    // "_" and "%" are the characters themselves.
    EXPECT_EQ(items({{"Name", "оф_"}}), Codes{"ФИ5"});
    // As a pattern, "50%" would also match "Крушоф 500г". Only ФИ4's name holds the literal "50%".
    EXPECT_EQ(items({{"Name", "50%"}}), Codes{"ФИ4"});
    EXPECT_EQ(items({{"Note", "сочна"}}), Codes{"ФИ1"});
    // A quote is text like any other.
    EXPECT_EQ(items({{"Name", "O'Neil"}}), Codes{});
}

TEST_F(ItemsFilterTest, EachListParameterNarrowsToTheItemsThatCarryIt) {
    EXPECT_EQ(items({{"Type", type}}), Codes{"ФИ1"});
    EXPECT_EQ(items({{"Store", store}}), (Codes{"ФИ1", "ФИ3", "ФИ5"}));
    // The main measure or a further one.
    EXPECT_EQ(items({{"Measure", box}}), (Codes{"ФИ2", "ФИ4"}));
    EXPECT_EQ(items({{"Currency", currency}}), Codes{"ФИ2"});
    // Supplier codes or the preferred suppliers.
    EXPECT_EQ(items({{"SupplCg_ID", supplier}}), (Codes{"ФИ3", "ФИ4"}));
    // DimMedia blue finds ФИ2 and ФИ5, which carry blue as a list value.
    EXPECT_EQ(items({{"DimMedia", blue}}), (Codes{"ФИ2", "ФИ5"}));
    // Every parameter at once: each must hold.
    EXPECT_EQ(items({{"Store", store}, {"Dimensions", blue}}), Codes{"ФИ5"});
    // ФИ1 has the type and is in the store, but its name says "червена". ФИ3 says "зелена" but has
    // no type. No row meets all three conditions.
    EXPECT_EQ(items({{"Store", store}, {"Type", type}, {"Name", "зелена"}}), Codes{});
}

// Several keys of a list are alternatives, each bound as a value: a key
// nobody holds, or one that reads as SQL, narrows nothing further.
TEST_F(ItemsFilterTest, SeveralKeysOfAListAreAlternatives) {
    // The unknown second key adds no rows, so the result is the same as filtering by the type
    // alone.
    EXPECT_EQ(items({{"Type", keys({type, key()})}}), Codes{"ФИ1"});
    // The currency key is not a measure of any item, so only the box contributes.
    EXPECT_EQ(items({{"Measure", keys({box, currency})}}), (Codes{"ФИ2", "ФИ4"}));
    // The quoted text is bound as a value like any key and matches no store. The result equals the
    // store's own items.
    EXPECT_EQ(items({{"Store", keys({"x') OR 1=1 OR ('", store})}}), (Codes{"ФИ1", "ФИ3", "ФИ5"}));
    // Items in the store are ФИ1, ФИ3 and ФИ5. None of them has the box, and the unknown key adds
    // nothing, so the two lists together leave nothing.
    EXPECT_EQ(items({{"Store", keys({store})}, {"Measure", keys({box, key()})}}), Codes{});
    // Blue and small belong to different dimensions. ФИ3, with only small, and ФИ5, with only
    // blue, both appear. Under DimMedia the values are therefore alternatives, unlike
    // "Dimensions", where values of two dimensions must both be present.
    EXPECT_EQ(items({{"DimMedia", keys({blue, small})}}), (Codes{"ФИ2", "ФИ3", "ФИ5"}));
}

TEST_F(ItemsFilterTest, DimensionValuesPresentAndAbsent) {
    // The group and the list values both count.
    EXPECT_EQ(items({{"Dimensions", red}}), (Codes{"ФИ1", "ФИ3"}));
    // Values of one dimension: any of them; of two dimensions: both.
    EXPECT_EQ(items({{"Dimensions", keys({red, blue})}}), (Codes{"ФИ1", "ФИ2", "ФИ3", "ФИ5"}));
    // Red and small belong to different dimensions, so both must be present. Only ФИ3 has red, as
    // its group, together with small. ФИ1 lacks small and ФИ2 lacks red.
    EXPECT_EQ(items({{"Dimensions", keys({red, small})}}), Codes{"ФИ3"});
    // Absent: none of the values, the group included; the demo's 40 items
    // carry none of them.
    EXPECT_EQ(items({{"NotDimensions", blue}}, "ФИ"), (Codes{"ФИ1", "ФИ3", "ФИ4"}));
    // Red excludes ФИ1 and ФИ3, and small excludes ФИ2 and ФИ3. That leaves ФИ4 and ФИ5.
    EXPECT_EQ(items({{"NotDimensions", keys({red, small})}}, "ФИ"), (Codes{"ФИ4", "ФИ5"}));
    EXPECT_EQ(items({{"NotDimensions", red}}).size(), 40u + 3u);
    // Without a filter (or with an empty one) every item.
    EXPECT_EQ(listCount("GetNomItems"), 45);
    EXPECT_EQ(items({}).size(), 45u);
}

// A partner giving a delivery price (of the delivery type) supplies the
// item, and is offered among the suppliers; a price of another type is not
// a delivery.
TEST_F(ItemsFilterTest, ADeliveryPriceMakesThePartnerASupplier) {
    // Two price-list types are created. The sys_settings row named SupplPriceList_ID is then
    // pointed at the first, which makes it the delivery type for this test.
    const std::string delivery = key(), other = key();
    run("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ФД', 'Доставни Ф'), "
        "(?2, 'ФЛ', 'Листа Ф')",
        {Variant(delivery), Variant(other)});
    run("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'", {Variant(delivery)});
    const std::string cgType = scalar("SELECT ID FROM nom_cgtypes LIMIT 1").toString();
    const std::string second = key();
    run("INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
        "(?1, 'ДФ2', 'Доставчик Ф2', 'Враца', ?2)",
        {Variant(second), Variant(cgType)});
    // Inserts one price of the second partner for the item with the given code. The item's own
    // main measure is copied from nom_items.
    auto price = [&](const char* code, const std::string& plType) {
        run("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
            "BasePrice, BasePriceWithVat) SELECT ?1, ?2, ?3, ID, ?4, Measure_ID, 1, 1.2 FROM "
            "nom_items WHERE Code = ?5",
            {Variant(key()), Variant(plType), Variant(second), Variant(currencyId("BGN")),
             Variant(code)});
    };
    price("ФИ5", delivery);
    price("ФИ1", other);
    // ФИ1 is priced by the same partner, but under the other type, so only ФИ5 is supplied.
    EXPECT_EQ(items({{"SupplCg_ID", second}}), Codes{"ФИ5"});
    // The two suppliers' items are combined: ФИ3 and ФИ4 through the first supplier, and ФИ5
    // through the delivery price.
    EXPECT_EQ(items({{"SupplCg_ID", keys({second, supplier})}}), (Codes{"ФИ3", "ФИ4", "ФИ5"}));
    Reply r = call(*admin_, "GetNomItemsFilter");
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(r.rs("Suppliers")->find("Code = 'ДФ2'"));
}

TEST_F(ItemsFilterTest, TheFilterFormsChoicesComeWithTheNewRecords) {
    Reply r = call(*admin_, "GetNomItemsFilter");
    ASSERT_TRUE(r.success);
    // Checks that each named set is present before any of them is searched. The message names the
    // set that is absent.
    for (const char* set : {"Type", "Store", "Measure", "Currency", "DimValues", "Dimensions"})
        ASSERT_TRUE(r.has(set)) << set;
    EXPECT_TRUE(r.rs("Store")->find("Name = 'Склад Ф'"));
    EXPECT_TRUE(r.rs("DimValues")->find("Name = 'Малък'"));
    EXPECT_TRUE(r.rs("Suppliers")->find("Code = 'ДФ1'"));
}

// ---- partners ---------------------------------------------------------------------

class PartnersFilterTest : public ListFiltersTest {
protected:
    void SetUp() override {
        ListFiltersTest::SetUp();
        // An existing partner type is taken with no ordering. Because demo partners may share it,
        // checks against it pass the "ФК" prefix.
        other = scalar("SELECT ID FROM nom_cgtypes LIMIT 1").toString();
        run("INSERT INTO nom_cgtypes (ID, Code, Name) VALUES (?1, 'ФТ', 'Тип Ф')", {Variant(type)});
        run("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'Ф1', 'Листа Ф1'), "
            "(?2, 'Ф2', 'Листа Ф2')",
            {Variant(list1), Variant(list2)});
        run("INSERT INTO nom_discountschemas (ID, Name) VALUES (?1, 'Схема Ф')", {Variant(schema)});
        run("INSERT INTO nom_cgdimensions (ID, Code, Name) VALUES (?1, 'ФД', 'Регион Ф'), "
            "(?2, 'ФЕ', 'Канал Ф')",
            {Variant(region), Variant(channel)});
        run("INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Name) VALUES (?1, ?4, 'Север'), "
            "(?2, ?4, 'Юг'), (?3, ?5, 'Онлайн')",
            {Variant(north), Variant(south), Variant(online), Variant(region), Variant(channel)});
        run("INSERT INTO nom_positions (ID, Code, Name) VALUES (?1, 'ФП', 'Управител Ф')",
            {Variant(position)});

        // Inserts a partner with the given code, name and type, a fixed address, and returns its
        // new key.
        auto partner = [&](const char* code, const char* name, const std::string& t) {
            const std::string id = key();
            run("INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) "
                "VALUES (?1, ?2, ?3, 'Враца', ?4)",
                {Variant(id), Variant(code), Variant(name), Variant(t)});
            return id;
        };
        // Links a partner to one value of a partner dimension. ФК1 gets north, ФК2 gets south and
        // online, and ФК3 gets none.
        auto link = [&](const std::string& cg, const std::string& dim, const std::string& value) {
            run("INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) "
                "VALUES (?1, ?2, ?3, ?4)",
                {Variant(key()), Variant(cg), Variant(dim), Variant(value)});
        };
        const std::string p1 = partner("ФК1", "Фирмоф Алфа", type);
        // ФК1 alone has a tax number, Bulstat, note, price list (list1) and discount schema. Each
        // of those filters therefore selects only ФК1.
        run("UPDATE nom_contragents SET TaxNo = 'BG987654321', Bulstat = '987654321', "
            "Note = 'ключов клиент', PriceList_ID = ?2, Disc_ID = ?3 WHERE ID = ?1",
            {Variant(p1), Variant(list1), Variant(schema)});
        link(p1, region, north);
        const std::string p2 = partner("ФК2", "Фирмоф Бета", type);
        link(p2, region, south);
        link(p2, channel, online);
        // ФК2 gets two persons. The first has the name, EGN, position and address the person
        // filters search. The second has the dealer key with IsOsp set to 1, and no EGN, position
        // or address.
        run("INSERT INTO nom_cgpersons (ID, Cg_ID, Name, Egn, Position_ID, Address, IsOsp) "
            "VALUES (?1, ?2, 'Иван Петровоф', '8001011234', ?3, 'ул. Роза 5', 0), "
            "(?4, ?2, 'Дилър Ф', NULL, NULL, NULL, 1)",
            {Variant(key()), Variant(p2), Variant(position), Variant(dealer)});
        run("INSERT INTO nom_cgbankaccounts (ID, Cg_ID, Name, AccountCode, BankCode) "
            "VALUES (?1, ?2, 'Сметка Ф', 'BG80XFFB96611020345678', 'XFFB')",
            {Variant(key()), Variant(p2)});
        const std::string p3 = partner("ФК3", "Търговоф Гама", other);
        // The dealer, a person of ФК2, serves ФК3 directly through PrsOsp_ID. It serves ФК1
        // through the nom_cgdealers row below.
        run("UPDATE nom_contragents SET PrsOsp_ID = ?2 WHERE ID = ?1",
            {Variant(p3), Variant(dealer)});
        run("INSERT INTO nom_cgdealers (ID, Cg_ID, Dealer_ID) VALUES (?1, ?2, ?3)",
            {Variant(key()), Variant(p1), Variant(dealer)});
        // The first and last items by code provide two different items. Only the first gets ФК3's
        // price under list2.
        const std::string item =
            scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
        otherItem = scalar("SELECT ID FROM nom_items ORDER BY Code DESC LIMIT 1").toString();
        // The SELECT copies the item's main measure into the price row. Here ?4 is used both as
        // the priced item and in the WHERE clause.
        run("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
            "BasePrice, BasePriceWithVat) SELECT ?1, ?2, ?3, ?4, ?5, Measure_ID, 1, 1.2 "
            "FROM nom_items WHERE ID = ?4",
            {Variant(key()), Variant(list2), Variant(p3), Variant(item),
             Variant(currencyId("BGN"))});
        priceItem = item;
    }
    Codes partners(const std::vector<std::pair<std::string, std::string>>& params,
                   const std::string& prefix = {}) {
        return filtered("GetNomContragents", params, prefix);
    }

    const std::string type = key(), list1 = key(), list2 = key(), schema = key();
    const std::string region = key(), channel = key(), north = key(), south = key(), online = key();
    const std::string position = key(), dealer = key();
    std::string priceItem, otherItem, other;
};

TEST_F(PartnersFilterTest, TheTextsOfThePartnerMatchAsTyped) {
    EXPECT_EQ(partners({{"Name", "Фирмоф"}}), (Codes{"ФК1", "ФК2"}));
    EXPECT_EQ(partners({{"Code", "ФК"}}), (Codes{"ФК1", "ФК2", "ФК3"}));
    EXPECT_EQ(partners({{"TaxNo", "BG987654321"}}), Codes{"ФК1"});
    EXPECT_EQ(partners({{"Bulstat", "987654321"}}), Codes{"ФК1"});
    EXPECT_EQ(partners({{"Note", "ключов"}}), Codes{"ФК1"});
    EXPECT_EQ(partners({{"Name", "Фирмоф%Алфа"}}), Codes{});
}

TEST_F(PartnersFilterTest, TypesListsSchemaAndDealer) {
    EXPECT_EQ(partners({{"Type", type}}), (Codes{"ФК1", "ФК2"}));
    EXPECT_EQ(partners({{"PriceList", list1}}), Codes{"ФК1"});
    EXPECT_EQ(partners({{"DiscountSchema", schema}}), Codes{"ФК1"});
    // The partner's own dealer, or a dealer serving it.
    EXPECT_EQ(partners({{"Osp", dealer}}), (Codes{"ФК1", "ФК3"}));
    // A purchase price with every condition given.
    EXPECT_EQ(partners({{"PriceListType", list2}}), Codes{"ФК3"});
    EXPECT_EQ(partners({{"PriceListType", list2},
                        {"PriceListItem", priceItem},
                        {"PriceListCurrency", currencyId("BGN")}}),
              Codes{"ФК3"});
    // ФК3 has a list2 price, but for a different item. Type and item must hold on the same price,
    // so nothing matches.
    EXPECT_EQ(partners({{"PriceListType", list2}, {"PriceListItem", otherItem}}), Codes{});
}

TEST_F(PartnersFilterTest, SeveralTypesOrListsTakeThePartnersOfAny) {
    // The prefix is needed because the existing type may also cover partners the database already
    // holds.
    EXPECT_EQ(partners({{"Type", keys({other, type})}}, "ФК"), (Codes{"ФК1", "ФК2", "ФК3"}));
    EXPECT_EQ(partners({{"Type", keys({other, key()})}}, "ФК"), Codes{"ФК3"});
    // No partner has list2 as its own price list, since list2 appears only as ФК3's price type.
    // The result is just ФК1.
    EXPECT_EQ(partners({{"PriceList", keys({list2, list1})}}), Codes{"ФК1"});
    EXPECT_EQ(partners({{"Type", keys({other, type})}, {"Name", "Фирмоф"}}, "ФК"),
              (Codes{"ФК1", "ФК2"}));
}

TEST_F(PartnersFilterTest, DimensionValuesPresentAndAbsent) {
    EXPECT_EQ(partners({{"Dimensions", north}}), Codes{"ФК1"});
    // North and south belong to one dimension, so either value suffices.
    EXPECT_EQ(partners({{"Dimensions", keys({north, south})}}), (Codes{"ФК1", "ФК2"}));
    EXPECT_EQ(partners({{"Dimensions", keys({south, online})}}), Codes{"ФК2"});
    // ФК1 has north but no channel value, and ФК2 has online but south. Neither has both values.
    EXPECT_EQ(partners({{"Dimensions", keys({north, online})}}), Codes{});
    EXPECT_EQ(partners({{"NotDimensions", north}}, "ФК"), (Codes{"ФК2", "ФК3"}));
    EXPECT_EQ(partners({{"DimMedia", online}}), Codes{"ФК2"});
}

TEST_F(PartnersFilterTest, OnePersonOrOneBankAccountMustMeetEveryConditionGiven) {
    EXPECT_EQ(partners({{"PersonName", "Петровоф"}}), Codes{"ФК2"});
    EXPECT_EQ(partners({{"PersonPosition", position}}), Codes{"ФК2"});
    // "800101" matches the start of the EGN "8001011234".
    EXPECT_EQ(partners({{"PersonEgn", "800101"}}), Codes{"ФК2"});
    EXPECT_EQ(partners({{"PersonAddress", "Роза"}}), Codes{"ФК2"});
    // The dealer is a person of the same partner, but not the one named.
    EXPECT_EQ(partners({{"PersonName", "Дилър Ф"}, {"PersonEgn", "800101"}}), Codes{});
    // "XFFB9661" matches inside the account code, starting after its first four characters.
    // Account numbers are therefore matched within the text, not only from its start.
    EXPECT_EQ(partners({{"BankAccNo", "XFFB9661"}}), Codes{"ФК2"});
    EXPECT_EQ(partners({{"BankAccBankNo", "XFFB"}}), Codes{"ФК2"});
    EXPECT_EQ(partners({{"BankAccName", "Сметка Ф"}, {"BankAccBankNo", "XFFB"}}), Codes{"ФК2"});
    // The name matches ФК2's account, but the bank code does not. Both conditions must hold on the
    // same account.
    EXPECT_EQ(partners({{"BankAccName", "Сметка Ф"}, {"BankAccBankNo", "NOPE"}}), Codes{});
}

TEST_F(PartnersFilterTest, TheFilterFormsChoices) {
    Reply r = call(*admin_, "GetNomContragentsFilter");
    ASSERT_TRUE(r.success);
    for (const char* set : {"Type", "PriceListType", "PersonPosition", "Currency", "DiscountSchema",
                            "Osp", "CgDimensions", "CgDimValues"})
        ASSERT_TRUE(r.has(set)) << set;
    EXPECT_TRUE(r.rs("Osp")->find("Name = 'Дилър Ф'"));
    EXPECT_TRUE(r.rs("PersonPosition")->find("Name = 'Управител Ф'"));
    // Values are offered under a full name built from the dimension name, ": " and the value, as
    // in "Регион Ф: Север".
    EXPECT_TRUE(r.rs("CgDimValues")->find("FullName = 'Регион Ф: Север'"));
}

// The products offered are those some partner has a purchase price of: a
// product priced only in the general lists is not among them.
TEST_F(PartnersFilterTest, TheProductsOfferedHaveAPartnersPrice) {
    // Only partner-bound prices of the other item are removed; rows with no partner stay.
    // priceItem is still offered through ФК3's list2 price.
    run("DELETE FROM nom_prices WHERE Itm_ID = ?1 AND Cg_ID IS NOT NULL", {Variant(otherItem)});
    Reply r = call(*admin_, "GetNomContragentsFilter");
    ASSERT_TRUE(r.success);
    ASSERT_TRUE(r.has("PriceListItem"));
    // Rows are located by quoting the key into the find expression.
    EXPECT_TRUE(r.rs("PriceListItem")->find("ID = '" + priceItem + "'"));
    EXPECT_FALSE(r.rs("PriceListItem")->find("ID = '" + otherItem + "'"));
}

}  // namespace
}  // namespace bll_test
