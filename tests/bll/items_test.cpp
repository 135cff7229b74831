// The item operations of the service: the sets of "GetNomItems", deleting
// items, related items, cost centres, the code lists kept on each item and
// the demo catalogue.
#include <fstream>
#include <set>

#include "bll/operations/items.h"
#include "bll/operations/operations.h"
#include "bll/store/columnar.h"
#include "bll/store/list_snapshots.h"
#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

class ItemsBllTest : public BllTest {
protected:
    std::string itemId(const std::string& code) {
        return scalar("SELECT ID FROM nom_items WHERE Code = ?1", {Variant(code)}).toString();
    }
    std::string idOf(const std::string& table, const std::string& name) {
        return scalar("SELECT ID FROM " + table + " WHERE Name = ?1", {Variant(name)}).toString();
    }
    Reply get(pelta::PropertyBag& request) { return call(*admin_, "GetNomItems", &request); }
    // The whole list, as the screen asks for it.
    Ref<pelta::Recordset> wholeList() {
        pelta::PropertyBag request;
        request.writeProperty("FetchDimensions", Variant(true));
        request.writeProperty("Sets", Variant("List"));
        auto r = get(request);
        EXPECT_TRUE(r.success);
        return r.rs("List");
    }
    // The items list's order by code, of rows named by their key; past
    // `mostChanged` changed items a kept list is read whole, as is one whose
    // rows show a renamed row of another table.
    static pelta::bll::ListOrder itemsOrder(size_t mostChanged = 20000) {
        return {.orderBy = "i.Code",
                .table = "nom_items",
                .column = "Code",
                .keyExpr = "i.ID",
                .keyField = "ID",
                .mostChanged = mostChanged};
    }
    // The revision of the items list, as text to write back.
    std::string listRevision() {
        return scalar("SELECT CAST(Revision AS TEXT) FROM sys_revisions WHERE Name = 'ItemsList'")
            .toString();
    }
};

TEST_F(ItemsBllTest, GetNomItemsAnswersTheSetsAskedForOrderedByItem) {
    pelta::PropertyBag request;
    auto all = get(request);
    ASSERT_TRUE(all.success);
    for (const char* set : {"List", "MeasureRatios", "PriceList", "StoreSaldo", "DiscountItems",
                            "CurrencyRatios", "Type", "DimValues", "PriceListType", "Currencies",
                            "Measures", "Store", "DiscountSchema", "Dimensions", "CustomFormats"})
        EXPECT_TRUE(all.has(set)) << set;
    EXPECT_EQ(all.rs("List")->recordCount(), 40);
    // Without a type, the default one: four prices per item.
    EXPECT_EQ(all.get("PriceList_ID"),
              scalar("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'"));
    auto prices = all.rs("PriceList");
    EXPECT_EQ(prices->recordCount(), 160);
    std::string last;
    for (prices->moveFirst(); !prices->eof(); prices->moveNext()) {
        const std::string item = prices->value("Itm_ID").toString();
        EXPECT_LE(last, item);
        last = item;
    }
    // The national currency is at 1 per 1.
    auto rates = all.rs("CurrencyRatios");
    ASSERT_TRUE(rates->find("Currency_ID = '" + currencyId("BGN") + "'"));
    EXPECT_EQ(rates->value("Rate").toDecimal(), pelta::Decimal(1));
    // The code lists: U+007F before every entry and after the last.
    auto list = all.rs("List");
    ASSERT_TRUE(list->find("Code = '0000002'"));
    const std::string codes = list->value("BarCodes").toString();
    EXPECT_EQ(codes.front(), '\x7F');
    EXPECT_EQ(codes.back(), '\x7F');

    // Only the sets named in "Sets".
    request.writeProperty("Sets", Variant("StoreSaldo;discountitems"));
    request.writeProperty("StoreSaldoCgStore", Variant(idOf("nom_stores", "Магазин")));
    auto some = get(request);
    EXPECT_FALSE(some.has("List"));
    EXPECT_FALSE(some.has("PriceList"));
    EXPECT_EQ(some.rs("StoreSaldo")->recordCount(), 0) << "the shop has no stock";
    EXPECT_EQ(some.rs("DiscountItems")->recordCount(), 0) << "no schema asked for";
    request.writeProperty("Discount_ID", Variant(idOf("nom_discountschemas", "Лоялни клиенти")));
    EXPECT_EQ(get(request).rs("DiscountItems")->recordCount(), 10);
}

TEST_F(ItemsBllTest, ThePerItemSetsOfTheItemsAskedForAloneAsAListDrawsThem) {
    const std::string six = itemId("0000006"), ten = itemId("0000010");
    pelta::PropertyBag request;
    request.writeProperty("Sets", Variant("PriceList;MeasureRatios;StoreSaldo;DiscountItems"));
    request.writeProperty("Discount_ID", Variant(idOf("nom_discountschemas", "Лоялни клиенти")));
    request.writeProperty("Items", Variant(six + "\x01" + ten));
    auto page = get(request);
    ASSERT_TRUE(page.success);
    EXPECT_FALSE(page.has("List"));
    auto itemsOf = [](const Ref<pelta::Recordset>& rs) {
        std::multiset<std::string> out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out.insert(rs->value("Itm_ID").toString());
        return out;
    };
    // Two currencies by two measures each; one stock row per item over
    // every store.
    EXPECT_EQ(itemsOf(page.rs("PriceList")),
              (std::multiset<std::string>{six, six, six, six, ten, ten, ten, ten}));
    EXPECT_EQ(itemsOf(page.rs("StoreSaldo")), (std::multiset<std::string>{six, ten}));
    for (const char* set : {"MeasureRatios", "DiscountItems"})
        for (const auto& item : itemsOf(page.rs(set)))
            EXPECT_TRUE(item == six || item == ten) << set;
    // The discounts of the two alone, of every schema's items.
    std::multiset<std::string> discounted;
    for (const auto& item : {six, ten})
        if (scalar("SELECT COUNT(*) FROM nom_discountitems WHERE Itm_ID = ?1", {Variant(item)})
                .toLong() > 0)
            discounted.insert(item);
    EXPECT_EQ(itemsOf(page.rs("DiscountItems")), discounted);

    // A key that is not one is refused; none asked for reads no rows.
    request.writeProperty("Items", Variant(six + "\x01' OR 1 = 1 --"));
    EXPECT_FALSE(get(request).success);
    request.writeProperty("Items", Variant(""));
    auto none = get(request);
    ASSERT_TRUE(none.success);
    EXPECT_EQ(none.rs("PriceList")->recordCount(), 0);
    EXPECT_EQ(none.rs("StoreSaldo")->recordCount(), 0);
}

// The whole list, as the screen asks for it, is read again whenever
// anything it shows has changed, whoever wrote it; while nothing has, the
// rows read before are handed out again.
TEST_F(ItemsBllTest, TheWholeListShowsEveryChangeOfWhatItShows) {
    auto cell = [&](const char* field) {
        auto rows = wholeList();
        if (!rows->find("Code = '0000002'")) return std::string("<no row>");
        const Variant v = rows->value(field);
        return v.isNull() ? std::string("<null>") : v.toString();
    };
    const std::string name = cell("Name");
    EXPECT_EQ(cell("Name"), name);
    EXPECT_EQ(wholeList()->recordCount(), 40);

    // Another writer, as another program would be.
    auto other = pelta::bll::openDatabase(path_);
    other->execute("UPDATE nom_items SET Name = 'Болт М8x40' WHERE Code = '0000002'");
    EXPECT_EQ(cell("Name"), "Болт М8x40");
    other->execute(
        "UPDATE nom_dimvalues SET Name = 'Крепежи' WHERE ID = "
        "(SELECT DimValue_ID FROM nom_items WHERE Code = '0000002')");
    EXPECT_EQ(cell("DimValueName"), "Крепежи");
    other->execute(
        "UPDATE nom_measures SET Code = 'к-т' WHERE ID = "
        "(SELECT Measure_ID FROM nom_items WHERE Code = '0000002')");
    EXPECT_EQ(cell("DefMeasureCode"), "к-т");
    other->execute(
        "UPDATE nom_itemtypes SET Name = 'Резервна част' WHERE ID = "
        "(SELECT ItmType_ID FROM nom_items WHERE Code = '0000002')");
    EXPECT_EQ(cell("ItemTypeName"), "Резервна част");

    // A second dimension of items is a column of its own; then a value of
    // it given to the item.
    const std::string colour = "{5B1D0A61-0C55-4E61-9C1A-3F0D2A6B7C01}";
    const std::string red = "{5B1D0A61-0C55-4E61-9C1A-3F0D2A6B7C02}";
    other->execute("INSERT INTO nom_dimlists (ID, Name, IsActive) VALUES ('" + colour +
                   "', 'Цвят', 1)");
    other->execute(
        "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, Code, DimList_ID) VALUES ('" +
        colour + "', 'Цвят', 1, 2, 'CLR', '" + colour + "')");
    other->execute(
        "INSERT INTO nom_dimvalues (ID, Dimension_ID, DimList_ID, Name, FullName, IsActive) "
        "VALUES ('" +
        red + "', '" + colour + "', '" + colour + "', 'Червен', 'Цвят\\Червен', 1)");
    EXPECT_EQ(cell("Dim1"), "<null>");
    other->execute(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) "
        "SELECT '{5B1D0A61-0C55-4E61-9C1A-3F0D2A6B7C03}', ID, '" +
        colour + "', '" + red + "' FROM nom_items WHERE Code = '0000002'");
    EXPECT_EQ(cell("Dim1"), "Червен");
    other->execute("UPDATE nom_dimvalues SET Name = 'Алено' WHERE ID = '" + red + "'");
    EXPECT_EQ(cell("Dim1"), "Алено");

    // An item gone is gone from the list.
    other->execute("DELETE FROM nom_itemsdimvalues WHERE ListValue_ID = '" + red + "'");
    other->execute(
        "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat) SELECT "
        "'{5B1D0A61-0C55-4E61-9C1A-3F0D2A6B7C04}', '0000041', 'Нов', Measure_ID, Vat "
        "FROM nom_items WHERE Code = '0000002'");
    EXPECT_EQ(wholeList()->recordCount(), 41);
    other->execute("DELETE FROM nom_items WHERE Code = '0000041'");
    EXPECT_EQ(wholeList()->recordCount(), 40);
    EXPECT_EQ(cell("Dim1"), "<null>");

    // The rows kept are handed out while the revision they were read at
    // stands: a change whose revision is put back is not read. A server
    // database keeps no revisions and reads the list each time.
    if (admin_->database().onServer()) return;
    const std::string read = listRevision();
    other->execute("UPDATE nom_items SET Name = 'Болт М10' WHERE Code = '0000002'");
    EXPECT_NE(listRevision(), read);
    other->execute("UPDATE sys_revisions SET Revision = " + read + " WHERE Name = 'ItemsList'");
    EXPECT_EQ(cell("Name"), "Болт М8x40");
    // They are kept in a file beside the database, and a program started
    // again takes them from there; a file cut short is read afresh.
    pelta::bll::forgetKeptLists();
    EXPECT_EQ(cell("Name"), "Болт М8x40");
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(path_ + "-lists"))
        files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    std::filesystem::resize_file(files[0], std::filesystem::file_size(files[0]) - 1);
    pelta::bll::forgetKeptLists();
    EXPECT_EQ(cell("Name"), "Болт М10");
    // A database made anew at the same path is not taken for the old one.
    other.reset();
    admin_.reset();
    for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(path_ + end);
    pelta::bll::DemoOptions o;
    o.banks = 2;
    o.rateDays = 3;
    o.currenciesPerRate = 3;
    path_ = demoDatabase(dir_, o, server_);
    admin_ = pelta::bll::Connection::open(path_, "admin", logger_);
    EXPECT_EQ(cell("Name"), name);
}

// Every column of the list shows what the item holds: its own fields and
// the names of the store, partners, items, centres and direction it points
// at. A renamed partner shows at once; a partner added changes nothing
// shown, and the rows kept are handed out still.
TEST_F(ItemsBllTest, EveryColumnOfTheListShowsWhatTheItemHolds) {
    auto other = pelta::bll::openDatabase(path_);
    auto first = [&](const std::string& sql) { return scalar(sql).toString(); };
    const std::string producer = first("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1");
    const std::string importer = first("SELECT ID FROM nom_contragents ORDER BY Code DESC LIMIT 1");
    const std::string store = first("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1");
    const std::string centre = "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D05}";
    other->execute("INSERT INTO nom_costcenters (ID, Type, Code, Name) VALUES ('" + centre +
                   "', 1, 'ЦС-1', 'Склад Русе')");
    other->execute(
        "INSERT INTO nom_finstruct (ID, Code, Name) VALUES "
        "('{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D01}', 'FS-T', 'Търговия на едро')");
    other->execute(
        // Decimals as the database keeps them: scaled to whole numbers.
        "UPDATE nom_items SET WeightBruto = 1250000, Shelves = 'А-12', Permit = 'Р-7/2026', "
        "Priority = 3, WarrantyPeriod = 24, WarrantyMeasure = 0, LifePeriod = 30, "
        "LifeMeasure = 1, IsDma = 1, Excise = 500000, ProducerCg_ID = '" +
        producer + "', ImporterCg_ID = '" + importer + "', CgStore_ID = '" + store +
        "', CcStruct_ID = '" + centre + "', CcOther_ID = '" + centre +
        "', FinStruct_ID = '{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D01}', "
        "SecItm_ID = (SELECT ID FROM nom_items WHERE Code = '0000003'), "
        "VariantParentItm_ID = (SELECT ID FROM nom_items WHERE Code = '0000004') "
        "WHERE Code = '0000002'");
    for (const char* id :
         {"{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D02}", "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D03}"})
        other->execute(
            std::string("INSERT INTO nom_itemsattachments (ID, Itm_ID, SeqNo) SELECT '") + id +
            "', ID, 1 FROM nom_items WHERE Code = '0000002'");

    auto rows = wholeList();
    auto text = [&](const char* field) {
        const Variant v = rows->value(field);
        return v.isNull() ? std::string("<null>") : v.toString();
    };
    ASSERT_TRUE(rows->find("Code = '0000002'"));
    EXPECT_EQ(rows->value("WeightBruto").toDecimal(), *pelta::Decimal::parse("1.25"));
    EXPECT_EQ(rows->value("Excise").toDecimal(), *pelta::Decimal::parse("0.5"));
    EXPECT_EQ(text("Shelves"), "А-12");
    EXPECT_EQ(text("Permit"), "Р-7/2026");
    EXPECT_EQ(rows->value("Priority").toLong(), 3);
    EXPECT_EQ(text("WarrantyPeriodText"), "24 месеца");
    EXPECT_EQ(text("LifePeriodText"), "30 дни");
    EXPECT_TRUE(rows->value("IsDma").toBool());
    EXPECT_EQ(text("ProducerCgName"),
              first("SELECT Name FROM nom_contragents ORDER BY Code LIMIT 1"));
    EXPECT_EQ(text("ImporterCgName"),
              first("SELECT Name FROM nom_contragents ORDER BY Code DESC LIMIT 1"));
    EXPECT_EQ(text("CgStoreName"), first("SELECT Name FROM nom_stores ORDER BY Code LIMIT 1"));
    EXPECT_EQ(text("StructureName"), "Склад Русе");
    EXPECT_EQ(text("OtherName"), "Склад Русе");
    EXPECT_EQ(text("FinStructName"), "Търговия на едро");
    EXPECT_EQ(text("SecItmName"), first("SELECT Name FROM nom_items WHERE Code = '0000003'"));
    EXPECT_EQ(text("VariantParentItmName"),
              first("SELECT Name FROM nom_items WHERE Code = '0000004'"));
    EXPECT_EQ(rows->fieldDef(rows->fieldIndex("NumAttachments")).type, pelta::FieldType::Long);
    EXPECT_EQ(rows->value("NumAttachments").toLong(), 2);
    // An item that holds none of them shows them empty, and no attachments.
    ASSERT_TRUE(rows->find("Code = '0000005'"));
    for (const char* field : {"Permit", "Shelves", "WarrantyPeriodText", "ProducerCgName",
                              "ImporterCgName", "FinStructName", "SecItmName"})
        EXPECT_EQ(text(field), "<null>") << field;
    EXPECT_EQ(rows->value("NumAttachments").toLong(), 0);

    // The whole list looks up the names once per key; its first rows, read
    // by themselves, join them: the same fields, of the same types, and the
    // same values. A direction that is no longer there names nothing, and
    // items of other types and measures come one after another.
    other->execute(
        "UPDATE nom_items SET FinStruct_ID = '{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D0F}' "
        "WHERE Code = '0000005'");
    other->execute(
        "UPDATE nom_items SET ItmType_ID = (SELECT ID FROM nom_itemtypes ORDER BY Name DESC "
        "LIMIT 1), Measure_ID = (SELECT ID FROM nom_measures ORDER BY Code DESC LIMIT 1) "
        "WHERE Code IN ('0000006', '0000008')");
    pelta::bll::forgetKeptLists(path_);
    rows = wholeList();
    pelta::PropertyBag firstRows;
    firstRows.writeProperty("FetchDimensions", Variant(true));
    firstRows.writeProperty("Sets", Variant("List"));
    firstRows.writeProperty("First", Variant(1000));
    auto joined = get(firstRows).rs("List");
    ASSERT_EQ(joined->fieldCount(), rows->fieldCount());
    ASSERT_EQ(joined->recordCount(), rows->recordCount());
    for (size_t f = 0; f < rows->fieldCount(); ++f) {
        const auto& a = rows->fieldDef(f);
        const auto& b = joined->fieldDef(f);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.type, b.type) << a.name;
        EXPECT_EQ(a.definedSize, b.definedSize) << a.name;
    }
    std::set<std::string> types, measures;
    for (rows->moveFirst(), joined->moveFirst(); !rows->eof(); rows->moveNext(), joined->moveNext())
        for (size_t f = 0; f < rows->fieldCount(); ++f) {
            const Variant a = rows->value(f), b = joined->value(f);
            EXPECT_EQ(a.isNull(), b.isNull()) << rows->fieldDef(f).name;
            if (!a.isNull() && !b.isNull()) {
                EXPECT_EQ(a.toString(), b.toString()) << rows->fieldDef(f).name;
            }
            if (rows->fieldDef(f).name == "ItemTypeName") types.insert(a.toString());
            if (rows->fieldDef(f).name == "DefMeasureCode") measures.insert(a.toString());
        }
    EXPECT_GE(types.size(), 2u);
    EXPECT_GE(measures.size(), 2u);
    rows->moveFirst();
    ASSERT_TRUE(rows->find("Code = '0000005'"));
    EXPECT_EQ(text("FinStructName"), "<null>");

    // One row read by itself, as a saved item is shown again, has the
    // fields of the whole list.
    auto one = pelta::bll::readListRow(admin_->database(), *pelta::bll::findList("ctxItems"),
                                       itemId("0000002"));
    EXPECT_EQ(one->fieldDef(one->fieldIndex("NumAttachments")).type, pelta::FieldType::Long);
    EXPECT_EQ(one->value("NumAttachments").toLong(), 2);

    auto cell = [&](const char* field) {
        rows = wholeList();
        return rows->find("Code = '0000002'") ? text(field) : std::string("<no row>");
    };
    other->execute("UPDATE nom_contragents SET Name = 'Мелница Дунав АД' WHERE ID = '" + producer +
                   "'");
    EXPECT_EQ(cell("ProducerCgName"), "Мелница Дунав АД");
    other->execute("UPDATE nom_finstruct SET Name = 'Търговия' WHERE Code = 'FS-T'");
    EXPECT_EQ(cell("FinStructName"), "Търговия");
    other->execute(
        "DELETE FROM nom_itemsattachments WHERE ID = "
        "'{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D03}'");
    EXPECT_EQ(cell("NumAttachments"), "1");
    if (admin_->database().onServer()) return;
    const std::string read = listRevision();
    other->execute(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) SELECT "
        "'{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D04}', 'NEW-1', 'Нов доставчик', 'София', "
        "CgType_ID FROM nom_contragents WHERE ID = '" +
        producer + "'");
    EXPECT_EQ(listRevision(), read);
}

// What the list shows of the rows it points at is a name or a code: a row
// added, or saved with that as it was (a partner's address edited, a
// measure's long name), leaves the rows kept to be handed out again, while
// a store renamed or a measure given another code shows at once.
TEST_F(ItemsBllTest, OnlyANameOrCodeTheListShowsMakesItReadAgain) {
    if (admin_->database().onServer()) GTEST_SKIP() << "a server database keeps no lists";
    auto other = pelta::bll::openDatabase(path_);
    auto rows = wholeList();
    ASSERT_TRUE(rows->find("Code = '0000002'"));
    const std::string measure = rows->value("DefMeasureCode").toString();
    const std::string read = listRevision();
    auto wholeReads = [&] {
        return scalar("SELECT COUNT(*) FROM sys_revisionrows WHERE Row_ID IS NULL").toLong();
    };
    const long before = wholeReads();

    const std::string producer =
        scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1").toString();
    other->execute("UPDATE nom_items SET ProducerCg_ID = '" + producer +
                   "', CgStore_ID = (SELECT ID FROM nom_stores ORDER BY Code LIMIT 1), "
                   "SecItm_ID = (SELECT ID FROM nom_items WHERE Code = '0000003') "
                   "WHERE Code = '0000002'");
    // The item it is transformed into saved with its name as it was: that
    // item's own row is read again, the list is not read whole.
    other->execute(
        "UPDATE nom_items SET Name = Name, Note = 'без промяна в името' WHERE Code = '0000003'");
    const std::string keyed = listRevision();
    EXPECT_NE(keyed, read) << "the items themselves changed";
    // Saved as a form saves: every column written back, the name as it was.
    other->execute(
        "UPDATE nom_contragents SET Name = Name, Address = 'гр. Русе, ул. Дунав 5' "
        "WHERE ID = '" +
        producer + "'");
    other->execute("UPDATE nom_stores SET Name = Name, Code = Code");
    other->execute(
        "UPDATE nom_measures SET Name = 'Комплект от части', Code = Code WHERE ID = "
        "(SELECT Measure_ID FROM nom_items WHERE Code = '0000002')");
    // Rows added that no item points at yet.
    other->execute(
        "INSERT INTO nom_measures (ID, Code, Name) VALUES "
        "('{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E01}', 'пал.', 'Палет')");
    other->execute(
        "INSERT INTO nom_itemtypes (ID, Name) VALUES "
        "('{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E02}', 'Опаковка')");
    other->execute(
        "INSERT INTO nom_dimvalues (ID, Dimension_ID, DimList_ID, Name, FullName, IsActive) "
        "SELECT '{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E03}', Dimension_ID, DimList_ID, "
        "'Нова група', 'Нова група', 1 FROM nom_dimvalues LIMIT 1");
    other->execute(
        "INSERT INTO nom_costcenters (ID, Type, Code, Name) VALUES "
        "('{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E04}', 1, 'ЦС-9', 'Обект Варна')");
    other->execute(
        "INSERT INTO nom_mediafiles (ID, Name, StoredName, Size, ContentType, Checksum) VALUES "
        "('{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E05}', 'снимка.png', 'x1.png', 3, 'image/png', "
        "'abc')");
    EXPECT_EQ(listRevision(), keyed);
    EXPECT_EQ(wholeReads(), before);
    rows = wholeList();
    ASSERT_TRUE(rows->find("Code = '0000002'"));
    EXPECT_EQ(rows->value("DefMeasureCode").toString(), measure);
    const std::string store = rows->value("CgStoreName").toString();
    EXPECT_FALSE(store.empty());

    // Another name or code than it was: the store is logged, for the items
    // that show it to be read again.
    other->execute("UPDATE nom_stores SET Name = 'Склад Север' WHERE Name = '" + store + "'");
    EXPECT_NE(listRevision(), keyed);
    EXPECT_EQ(wholeReads(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys_revisionrows WHERE Ref = 'nom_stores' AND Row_ID = "
                     "(SELECT ID FROM nom_stores WHERE Name = 'Склад Север')")
                  .toLong(),
              1);
    rows = wholeList();
    ASSERT_TRUE(rows->find("Code = '0000002'"));
    EXPECT_EQ(rows->value("CgStoreName").toString(), "Склад Север");
    other->execute(
        "UPDATE nom_measures SET Code = 'компл.' WHERE ID = "
        "(SELECT Measure_ID FROM nom_items WHERE Code = '0000002')");
    rows = wholeList();
    ASSERT_TRUE(rows->find("Code = '0000002'"));
    EXPECT_EQ(rows->value("DefMeasureCode").toString(), "компл.");
}

// A row the list names renamed (a partner, a centre, a type, a measure's
// code, a group, an item others are transformed into) has the items that
// show it read again, and the rest of the list comes from the kept rows.
TEST_F(ItemsBllTest, ARenamedRowReadsAgainOnlyTheItemsThatShowIt) {
    if (admin_->database().onServer()) GTEST_SKIP() << "a server database keeps no lists";
    auto other = pelta::bll::openDatabase(path_);
    auto first = [&](const std::string& sql) { return scalar(sql).toString(); };
    // Each renamed row shown by one item alone.
    const std::string producer = first(
        "SELECT ID FROM nom_contragents c WHERE NOT EXISTS (SELECT 1 FROM nom_items WHERE "
        "ProducerCg_ID = c.ID OR ImporterCg_ID = c.ID) ORDER BY Code LIMIT 1");
    ASSERT_FALSE(producer.empty());
    const std::string centre = "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D15}";
    const std::string value = "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D17}";
    const std::string measure = "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D18}";
    const std::string type = "{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D19}";
    other->execute("INSERT INTO nom_costcenters (ID, Type, Code, Name) VALUES ('" + centre +
                   "', 1, 'ЦС-5', 'Обект Русе')");
    other->execute(
        "INSERT INTO nom_dimvalues (ID, Dimension_ID, DimList_ID, Name, FullName, "
        "IsActive) SELECT '" +
        value +
        "', Dimension_ID, DimList_ID, 'Стойност', 'Стойност', 1 "
        "FROM nom_dimvalues ORDER BY Name LIMIT 1");
    other->execute("INSERT INTO nom_measures (ID, Code, Name) VALUES ('" + measure +
                   "', 'кг.', 'Килограм нето')");
    other->execute("INSERT INTO nom_itemtypes (ID, Name) VALUES ('" + type + "', 'Вид')");
    other->execute("UPDATE nom_items SET ProducerCg_ID = '" + producer +
                   "' WHERE Code = '0000002'");
    other->execute("UPDATE nom_items SET CcOther_ID = '" + centre + "' WHERE Code = '0000004'");
    other->execute(
        "UPDATE nom_items SET SecItm_ID = (SELECT ID FROM nom_items WHERE Code = '0000003') "
        "WHERE Code = '0000006'");
    other->execute(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) SELECT "
        "'{6C2E0B72-1D66-4F72-8D2B-4A1E3B7C8D16}', i.ID, v.Dimension_ID, v.ID FROM nom_items i, "
        "nom_dimvalues v WHERE i.Code = '0000005' AND v.ID = '" +
        value + "'");
    other->execute("UPDATE nom_items SET Measure_ID = '" + measure + "' WHERE Code = '0000007'");
    other->execute("UPDATE nom_items SET ItmType_ID = '" + type + "' WHERE Code = '0000008'");
    const std::string unlogged = first(
        "SELECT Code FROM nom_items WHERE Code > '0000008' AND SecItm_ID IS NULL AND "
        "VariantParentItm_ID IS NULL ORDER BY Code LIMIT 1");
    ASSERT_FALSE(unlogged.empty());
    auto rows = wholeList();
    ASSERT_TRUE(rows->find("Code = '" + unlogged + "'"));
    const std::string kept = rows->value("Name").toString();
    auto wholeReads = [&] {
        return scalar("SELECT COUNT(*) FROM sys_revisionrows WHERE Row_ID IS NULL").toLong();
    };
    const long before = wholeReads();

    // An item renamed with its log taken out: it shows only if the list is
    // read whole.
    const std::string last =
        first("SELECT CAST(COALESCE(MAX(Seq), 0) AS TEXT) FROM sys_revisionrows");
    other->execute("UPDATE nom_items SET Name = 'Без запис' WHERE Code = '" + unlogged + "'");
    other->execute("DELETE FROM sys_revisionrows WHERE Seq > " + last);
    other->execute("UPDATE nom_contragents SET Name = 'Производител Нов' WHERE ID = '" + producer +
                   "'");
    other->execute("UPDATE nom_costcenters SET Name = 'Обект Бургас' WHERE ID = '" + centre + "'");
    other->execute("UPDATE nom_items SET Name = 'Съставка нова' WHERE Code = '0000003'");
    other->execute("UPDATE nom_dimvalues SET Name = 'Стойност нова' WHERE ID = '" + value + "'");
    other->execute("UPDATE nom_measures SET Code = 'кут.' WHERE ID = '" + measure + "'");
    other->execute("UPDATE nom_itemtypes SET Name = 'Вид нов' WHERE ID = '" + type + "'");
    EXPECT_EQ(wholeReads(), before);

    rows = wholeList();
    auto text = [&](const std::string& code, const char* field) {
        rows->moveFirst();
        if (!rows->find("Code = '" + code + "'")) return std::string("<no row>");
        const Variant v = rows->value(field);
        return v.isNull() ? std::string("<null>") : v.toString();
    };
    EXPECT_EQ(text("0000002", "ProducerCgName"), "Производител Нов");
    EXPECT_EQ(text("0000004", "OtherName"), "Обект Бургас");
    EXPECT_EQ(text("0000006", "SecItmName"), "Съставка нова");
    EXPECT_EQ(text("0000003", "Name"), "Съставка нова");
    EXPECT_EQ(text("0000005", "FltCategories"), "Стойност нова");
    EXPECT_EQ(text("0000007", "DefMeasureCode"), "кут.");
    EXPECT_EQ(text("0000008", "ItemTypeName"), "Вид нов");
    EXPECT_EQ(rows->recordCount(), 40);
    // Read by themselves: the item whose log was taken out is as it was kept.
    EXPECT_EQ(text(unlogged, "Name"), kept);

    // A deleted centre is a change of everything.
    other->execute("UPDATE nom_items SET CcOther_ID = NULL WHERE Code = '0000004'");
    other->execute("DELETE FROM nom_costcenters WHERE ID = '" + centre + "'");
    EXPECT_EQ(wholeReads(), before + 1);
    rows = wholeList();
    EXPECT_EQ(text(unlogged, "Name"), "Без запис");
    EXPECT_EQ(text("0000004", "OtherName"), "<null>");
}

// Where no file can be written beside the database, the list is kept in
// memory: still handed out while unchanged, and read again once changed.
TEST_F(ItemsBllTest, AListThatCannotBeKeptInAFileIsKeptInMemory) {
    if (admin_->database().onServer()) GTEST_SKIP() << "a server database keeps no lists";
    {
        // A file where the folder would be.
        std::ofstream blocker(path_ + "-lists");
        blocker << "not a folder";
    }
    pelta::bll::forgetKeptLists();
    auto name = [&] {
        auto rows = wholeList();
        EXPECT_EQ(rows->recordCount(), 40);
        return rows->find("Code = '0000003'") ? rows->value("Name").toString() : "<no row>";
    };
    const std::string before = name();
    auto other = pelta::bll::openDatabase(path_);
    other->execute("UPDATE nom_items SET Name = 'Лампа LED' WHERE Code = '0000003'");
    EXPECT_EQ(name(), "Лампа LED");
    // Kept: a change whose revision is put back is not read.
    const std::string read = listRevision();
    other->execute("UPDATE nom_items SET Name = 'Лампа' WHERE Code = '0000003'");
    other->execute("UPDATE sys_revisions SET Revision = " + read + " WHERE Name = 'ItemsList'");
    EXPECT_EQ(name(), "Лампа LED");
    EXPECT_TRUE(std::filesystem::is_regular_file(path_ + "-lists"));
    EXPECT_NE(before, "Лампа LED");
}

TEST_F(ItemsBllTest, AUserWithoutRightsToItemsIsRefused) {
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    pelta::PropertyBag request;
    auto r = call(*op, "GetNomItems", &request);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 24);
    pelta::PropertyBag del;
    del.writeProperty("ID", Variant(itemId("0000001")));
    EXPECT_EQ(call(*op, "DelNomItems", &del).bllError(), 24);
}

TEST_F(ItemsBllTest, DeletingItemsTakesTheirRowsAndStopsAtComponents) {
    const std::string product = itemId("0000001"), part = itemId("0000002");
    auto ins = admin_->database().prepare(
        "INSERT INTO nom_itemsboms (ID, Itm_ID, Component_ID, Quantity) VALUES (?1, ?2, ?3, 1)");
    ins->bindText(1, pelta::newGuidString());
    ins->bindText(2, product);
    ins->bindText(3, part);
    ins->step();
    const std::string before = dump(path_);
    pelta::PropertyBag request;
    request.writeProperty("ID", Variant(itemId("0000003") + "\x01" + part));
    auto refused = call(*admin_, "DelNomItems", &request);
    EXPECT_EQ(refused.bllError(), 19);
    EXPECT_EQ(refused.get("BllTable"), Variant("nom_itemsboms"));
    EXPECT_EQ(dump(path_), before) << "nothing of a refused delete stays";

    const std::string gone = itemId("0000003");
    request.writeProperty("ID", Variant(gone));
    EXPECT_EQ(call(*admin_, "DelNomItems", &request).bllError(), 0);
    EXPECT_TRUE(scalar("SELECT ID FROM nom_items WHERE Code = '0000003'").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID = ?1", {Variant(gone)}).toLong(),
              0);
}

TEST_F(ItemsBllTest, RelatedItemsAreLinkedBothWaysOnce) {
    pelta::PropertyBag request;
    request.writeProperty(
        "ID", Variant(itemId("0000001") + "\x01" + itemId("0000002") + "\x01" + itemId("0000001")));
    request.writeProperty("Type", Variant(1));
    EXPECT_EQ(call(*admin_, "UpdNomItemsSimilar", &request).bllError(), 0);
    EXPECT_EQ(call(*admin_, "UpdNomItemsSimilar", &request).bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_itemssimilar").toLong(), 2);
    request.writeProperty("Type", Variant(3));
    EXPECT_FALSE(call(*admin_, "UpdNomItemsSimilar", &request).success);
    request.writeProperty("Type", Variant(2));
    request.writeProperty(
        "ID", Variant(itemId("0000001") + "\x01{00000000-0000-0000-0000-00000000000F}"));
    EXPECT_EQ(call(*admin_, "UpdNomItemsSimilar", &request).bllError(), 19);
}

TEST_F(ItemsBllTest, CostCentresAreMadeOncePerItem) {
    pelta::PropertyBag request;
    request.writeProperty("Itm_ID", Variant(itemId("0000001") + "\x01" + itemId("0000002")));
    request.writeProperty("Type", Variant(1));
    EXPECT_EQ(call(*admin_, "GenerNomItemsCostCenters", &request).bllError(), 0);
    EXPECT_EQ(call(*admin_, "GenerNomItemsCostCenters", &request).bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_costcenters WHERE Type = 1").toLong(), 2);
    EXPECT_EQ(scalar("SELECT c.Code FROM nom_items i JOIN nom_costcenters c ON c.ID = "
                     "i.ProjectCC_ID WHERE i.Code = '0000002'"),
              Variant("0000002"));
}

TEST_F(ItemsBllTest, CodeListsAreComposedFromBarcodesAndSupplierCodes) {
    EXPECT_EQ(pelta::bll::composeCodeList({}), "");
    EXPECT_EQ(pelta::bll::composeCodeList({"a", "b"}),
              "\x7F"
              "a\x7F"
              "b\x7F");
    EXPECT_EQ(pelta::bll::barcodePrefix("21ww.wwwc"), "21");
    EXPECT_EQ(pelta::bll::barcodePrefix("3800000000017"), "");
    EXPECT_EQ(pelta::bll::barcodePrefix("21ab"), "");
    const std::string id = itemId("0000005");
    std::vector<std::string> entries;
    auto bar = admin_->database().prepare(
        "SELECT BarCode FROM nom_itemsbarcodes WHERE Itm_ID = ?1 ORDER BY rowid");
    bar->bindText(1, id);
    while (bar->step())
        entries.emplace_back(bar->text(0));
    ASSERT_EQ(entries.size(), 2u);
    entries.push_back("2912345ww.wwwc");
    auto ins = admin_->database().prepare(
        "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode) VALUES (?1, ?2, ?3)");
    ins->bindText(1, pelta::newGuidString());
    ins->bindText(2, id);
    ins->bindText(3, "2912345ww.wwwc");
    ins->step();
    pelta::bll::refreshItemCodeLists(admin_->database(), id);
    const std::string codes =
        scalar("SELECT BarCodes FROM nom_items WHERE ID = ?1", {Variant(id)}).toString();
    EXPECT_EQ(pelta::bll::composeCodeList(entries), codes);
    EXPECT_EQ(scalar("SELECT BarPrefixes FROM nom_items WHERE ID = ?1", {Variant(id)}),
              Variant(pelta::bll::composeCodeList({"2912345"})));
}

TEST_F(ItemsBllTest, TheDemoCatalogueIsTheSameForTheSameSeed) {
    const std::string other = (dir_ / "again.db").string();
    pelta::bll::DemoOptions o;
    o.banks = 2;
    o.rateDays = 3;
    o.currenciesPerRate = 3;
    pelta::bll::createDemoDatabase(other, o);
    auto checksum = [](const std::string& path) {
        auto db = pelta::bll::openDatabase(path);
        auto st = db->prepare(
            "SELECT group_concat(ID || Code || Name || COALESCE(BarCodes, ''), ',') FROM "
            "(SELECT * FROM nom_items ORDER BY Code)");
        st->step();
        auto p = db->prepare("SELECT SUM(BasePrice), COUNT(*) FROM nom_prices");
        p->step();
        return std::string(st->text(0)) + "|" + std::to_string(p->int64(0)) + "|" +
               std::to_string(p->int64(1));
    };
    EXPECT_EQ(checksum(path_), checksum(other));
}

}  // namespace
}  // namespace bll_test

namespace bll_test {
namespace {

// Rows written into a bag's bytes and read back are `expected`: every
// field's shape and every value, in order.
void expectSameRows(pelta::Persistable& rows, pelta::Recordset& expected) {
    pelta::PropertyBag bag;
    bag.writeProperty("List", Variant(pelta::ObjectRef(&rows)));
    auto back = pelta::PropertyBag::fromContents(bag.contents());
    auto* got = pelta::query<pelta::Recordset>(back->readProperty("List").object());
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->fieldCount(), expected.fieldCount());
    ASSERT_EQ(got->recordCount(), expected.recordCount());
    for (size_t f = 0; f < got->fieldCount(); ++f) {
        EXPECT_EQ(got->fieldDef(f).name, expected.fieldDef(f).name);
        EXPECT_EQ(got->fieldDef(f).type, expected.fieldDef(f).type) << got->fieldDef(f).name;
    }
    expected.moveFirst();
    for (got->moveFirst(); !got->eof(); got->moveNext(), expected.moveNext())
        for (size_t f = 0; f < got->fieldCount(); ++f)
            ASSERT_TRUE(got->value(f) == expected.value(f)) << got->fieldDef(f).name;
}

// The rows written straight into the byte form read back as the recordset
// the ordinary reader makes: every field's shape and every value.
TEST_F(ItemsBllTest, ColumnarRowsLoadAsTheSameRecordset) {
    const pelta::bll::ListDef& list = *pelta::bll::findList("ctxItems");
    const std::string sql = list.select + " ORDER BY i.Code";
    auto expected = pelta::bll::readRecordset(admin_->database(), sql, {}, list.fields);
    expectSameRows(*pelta::bll::ColumnarRows::read(admin_->database(), sql, {}, list.fields),
                   *expected);
    // A second write of the same rows is refused rather than empty.
    auto once = pelta::bll::ColumnarRows::read(admin_->database(), "SELECT ID FROM nom_items");
    pelta::Bytes first;
    pelta::ByteWriter w(first);
    once->persist(w);
    EXPECT_THROW(once->persist(w), pelta::Error);
}

// A large list is read in two halves on two connections at once: the rows
// are those of one reading, in their order.
TEST_F(ItemsBllTest, AListReadInTwoPartsIsTheListReadWhole) {
    const pelta::bll::ListDef& list = *pelta::bll::findList("ctxItems");
    const pelta::bll::ListOrder order{
        .orderBy = "i.Code", .table = "nom_items", .column = "Code", .partsFrom = 1};
    auto expected = pelta::bll::readRecordset(admin_->database(), list.select + " ORDER BY i.Code",
                                              {}, list.fields);
    ASSERT_EQ(expected->recordCount(), 40);
    pelta::bll::forgetKeptLists(path_);
    expectSameRows(*pelta::bll::keptListRows(admin_->database(), "ItemsList", list.select, order,
                                             {}, list.fields),
                   *expected);
}

// A kept list whose items changed reads only those items and puts them in
// their places: the rows are those of a reading of the whole list. A change
// of anything else the list shows has it read whole.
TEST_F(ItemsBllTest, AKeptListReadsOnlyTheItemsThatChanged) {
    if (admin_->database().onServer()) GTEST_SKIP() << "a server database keeps no lists";
    const pelta::bll::ListDef& list = *pelta::bll::findList("ctxItems");
    const pelta::bll::ListOrder order = itemsOrder();
    auto& db = admin_->database();
    auto kept = [&] {
        return pelta::bll::keptListRows(db, "ItemsList", list.select, order, {}, list.fields);
    };
    auto whole = [&] {
        return pelta::bll::readRecordset(db, list.select + " ORDER BY i.Code", {}, list.fields);
    };
    expectSameRows(*kept(), *whole());

    auto other = pelta::bll::openDatabase(path_);
    const std::string item =
        "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat) SELECT "
        "'{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E0";
    other->execute("UPDATE nom_items SET Name = 'Винт М6' WHERE Code = '0000002'");
    other->execute("UPDATE nom_items SET Code = '0000999' WHERE Code = '0000005'");
    for (const char* code : {"0000020A", "0000030A", "0000000"})
        other->execute(item + std::string(1, code[5]) + "}', '" + code + "', 'Нов " + code +
                       "', Measure_ID, Vat FROM nom_items WHERE Code = '0000001'");
    other->execute(
        "INSERT INTO nom_itemsattachments (ID, Itm_ID, SeqNo) SELECT "
        "'{7D3F1C83-2E77-4A83-9E3C-5B2F4C8D9E10}', ID, 1 FROM nom_items WHERE Code = '0000009'");
    other->execute("DELETE FROM nom_items WHERE Code = '0000030A'");
    expectSameRows(*kept(), *whole());
    EXPECT_EQ(whole()->recordCount(), 42);

    // A change whose entry is taken out of the log is not read: the other
    // rows came from the kept ones.
    const std::string before =
        scalar("SELECT CAST(COALESCE(MAX(Seq), 0) AS TEXT) FROM sys_revisionrows").toString();
    other->execute("UPDATE nom_items SET Name = 'Шайба' WHERE Code = '0000003'");
    other->execute("UPDATE nom_items SET Name = 'Гайка М6' WHERE Code = '0000004'");
    other->execute("DELETE FROM sys_revisionrows WHERE Seq > " + before + " AND Seq <= " + before +
                   " + 2");
    auto name = [&](const char* code) {
        auto rows = pelta::Recordset::load([&] {
            pelta::Bytes b;
            pelta::ByteWriter w(b);
            kept()->persist(w);
            return b;
        }());
        return rows->find(std::string("Code = '") + code + "'") ? rows->value("Name").toString()
                                                                : std::string("<no row>");
    };
    EXPECT_EQ(name("0000004"), "Гайка М6");
    EXPECT_NE(name("0000003"), "Шайба");
    // A type renamed, for a list that does not say which of its rows show
    // a type: it is read whole.
    other->execute(
        "UPDATE nom_itemtypes SET Name = 'Резервна част' WHERE ID = "
        "(SELECT ItmType_ID FROM nom_items WHERE Code = '0000002')");
    EXPECT_EQ(name("0000003"), "Шайба");
    expectSameRows(*kept(), *whole());
    // The log keeps only its last entries: a list kept from before them is
    // read whole.
    other->execute("UPDATE nom_items SET Name = 'Дюбел' WHERE Code = '0000006'");
    other->execute("DELETE FROM sys_revisionrows");
    other->execute("UPDATE nom_items SET Name = 'Анкер' WHERE Code = '0000008'");
    EXPECT_EQ(name("0000006"), "Дюбел");
    EXPECT_EQ(name("0000008"), "Анкер");
}

// An item saved logs its key twice (before and after): the kept list counts
// the items that changed, each once, against the most it reads by itself.
TEST_F(ItemsBllTest, AKeptListCountsEachChangedItemOnce) {
    if (admin_->database().onServer()) GTEST_SKIP() << "a server database keeps no lists";
    const pelta::bll::ListDef& list = *pelta::bll::findList("ctxItems");
    const pelta::bll::ListOrder order = itemsOrder(3);
    auto& db = admin_->database();
    auto nameIn = [&](const char* code) {
        auto rows = pelta::Recordset::load([&] {
            pelta::Bytes b;
            pelta::ByteWriter w(b);
            pelta::bll::keptListRows(db, "ItemsList", list.select, order, {}, list.fields)
                ->persist(w);
            return b;
        }());
        return rows->find(std::string("Code = '") + code + "'") ? rows->value("Name").toString()
                                                                : std::string("<no row>");
    };
    const std::string was = nameIn("0000004");
    ASSERT_EQ(was, scalar("SELECT Name FROM nom_items WHERE Code = '0000004'").toString());
    auto other = pelta::bll::openDatabase(path_);
    // Renamed with its log taken out: it shows only when the list is read
    // whole.
    auto renamedUnlogged = [&](const char* code, const char* name) {
        const std::string last =
            scalar("SELECT CAST(COALESCE(MAX(Seq), 0) AS TEXT) FROM sys_revisionrows").toString();
        other->execute(std::string("UPDATE nom_items SET Name = '") + name + "' WHERE Code = '" +
                       code + "'");
        other->execute("DELETE FROM sys_revisionrows WHERE Seq > " + last);
    };
    auto rename = [&](const char* code, const char* name) {
        other->execute(std::string("UPDATE nom_items SET Name = '") + name + "' WHERE Code = '" +
                       code + "'");
    };
    // Three items saved, six entries in the log: read by themselves.
    rename("0000002", "Винт М5");
    rename("0000003", "Шайба М5");
    rename("0000005", "Гайка М5");
    renamedUnlogged("0000004", "Болт М10");
    EXPECT_EQ(nameIn("0000002"), "Винт М5");
    EXPECT_EQ(nameIn("0000005"), "Гайка М5");
    EXPECT_EQ(nameIn("0000004"), was);
    // Four items saved: more than the list reads by itself, so it is read
    // whole and shows the one whose log is gone too.
    for (const char* code : {"0000006", "0000007", "0000008", "0000009"})
        rename(code, "Преименуван");
    renamedUnlogged("0000010", "Дюбел");
    EXPECT_EQ(nameIn("0000004"), "Болт М10");
    EXPECT_EQ(nameIn("0000010"), "Дюбел");
    EXPECT_EQ(nameIn("0000009"), "Преименуван");
}

// A screen asks for the list's first rows alone and gets the rest when it
// asks again, the list kept or not; a filtered list comes whole.
TEST_F(ItemsBllTest, TheFirstRowsOfTheListComeAloneWhenAskedFor) {
    pelta::bll::forgetKeptLists(path_);
    auto firstRows = [&](int32_t first) {
        pelta::PropertyBag request;
        request.writeProperty("FetchDimensions", Variant(true));
        request.writeProperty("Sets", Variant("List"));
        request.writeProperty("First", Variant(first));
        return get(request);
    };
    auto r = firstRows(3);
    ASSERT_TRUE(r.success);
    auto rows = r.rs("List");
    ASSERT_EQ(rows->recordCount(), 3);
    std::vector<std::string> codes;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        codes.push_back(rows->value("Code").toString());
    EXPECT_EQ(codes, (std::vector<std::string>{"0000001", "0000002", "0000003"}));
    EXPECT_EQ(r.get("More"), Variant(true));
    // Every column is there, the dimensions' too.
    EXPECT_EQ(rows->fieldCount(), wholeList()->fieldCount());

    // Asking for more rows than there are: all of them, and none follow.
    auto all = firstRows(50);
    EXPECT_EQ(all.rs("List")->recordCount(), 40);
    EXPECT_FALSE(all.has("More"));

    // The whole list was read (and kept) above; an item changed since shows
    // in the first rows.
    auto other = pelta::bll::openDatabase(path_);
    other->execute("UPDATE nom_items SET Name = 'Болт М8' WHERE Code = '0000002'");
    auto changed = firstRows(3);
    EXPECT_EQ(changed.get("More"), Variant(true));
    auto first = changed.rs("List");
    ASSERT_EQ(first->recordCount(), 3);
    ASSERT_TRUE(first->find("Code = '0000002'"));
    EXPECT_EQ(first->value("Name").toString(), "Болт М8");

    // Codes 0000030 to 0000039 at least.
    pelta::PropertyBag filter;
    filter.writeProperty("Code", Variant("000003"));
    pelta::PropertyBag filtered;
    filtered.writeProperty("Sets", Variant("List"));
    filtered.writeProperty("First", Variant(3));
    filtered.writeProperty("Filter", Variant(filter.contents()));
    auto narrowed = get(filtered);
    EXPECT_GE(narrowed.rs("List")->recordCount(), 10);
    EXPECT_FALSE(narrowed.has("More"));
}

}  // namespace
}  // namespace bll_test
