// What the items list shows beyond its rows: the computed columns a host
// fills for every row, the columns of the dimensions, the supplier's price
// list, the preview pane and the item card's presets.
#include "items_support.h"

namespace screentest {
namespace {

using pelta::Variant;

// Builds on ItemsTest and adds helpers that read a cell the way a host does, read one field of an
// item, and write dimensions and their values straight into the tables.
class ItemsColumnsTest : public ItemsTest {
protected:
    // A cell as a host fills it: from the list's field when the column is
    // bound to one the list has, asked of the list when the column has no
    // field, else empty.
    Variant hostCell(pelta::Recordset& Row, const std::string& Key) {
        // The first column whose Key matches decides the result. Any later column with the same
        // key is never looked at.
        for (const ColumnDecl& c : g()->Columns()) {
            if (c.Key != Key) continue;
            if (!c.Field.empty())
                return Row.fieldIndex(c.Field) >= 0 ? Row.value(c.Field) : Variant::null();
            // An unbound column is computed by the grid itself, asked with the row's bookmark, so
            // the row passed in must stand on the row being checked.
            return g()->fetchData(Row.bookmark(), Key);
        }
        // An unknown key records a non-fatal failure, and the default Variant lets the caller's
        // comparison go on.
        ADD_FAILURE() << "no column " << Key;
        return {};
    }
    std::string itemField(const std::string& code, const std::string& field) {
        // The field name is spliced into the statement as a column name while the code is bound as
        // ?1, so field must name a column of nom_items.
        return scalar("SELECT " + field + " FROM nom_items WHERE Code = ?1", Variant(code))
            .toString();
    }
    // A dimension of items and a value of it given to an item.
    std::string addDimension(const std::string& name) {
        // A fresh GUID is made on each call, so two dimensions can share a name without a key
        // clash. The id is returned for giveValue.
        const std::string id = pelta::newGuidString();
        exec("INSERT INTO nom_dimensions (ID, Name, IsActive) VALUES (?1, ?2, 1)", Variant(id),
             Variant(name));
        return id;
    }
    void giveValue(const std::string& dimension, const std::string& code,
                   const std::string& value) {
        const std::string valueId = pelta::newGuidString();
        // The value text is written into the statement as a literal for both Name and FullName;
        // only the two ids are bound.
        exec(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName, IsActive) "
            "SELECT ?1, ?2, '" +
                value + "', '" + value + "', 1",
            Variant(valueId), Variant(dimension));
        // The link row takes its Dimension_ID from the value row just inserted, so the item is
        // tied to that value's own dimension.
        exec(
            "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) "
            "SELECT '" +
                pelta::newGuidString() + "', ?1, Dimension_ID, ID FROM nom_dimvalues WHERE ID = ?2",
            Variant(itemId(code)), Variant(valueId));
    }
};

TEST_F(ItemsColumnsTest, ThePriceColumnsComeForEveryRowAsAHostAsksForThem) {
    const std::string bgn = currency("BGN");
    // Every row of the list is walked, and shown counts them, so the end can check that the list
    // holds as many rows as there are items in nom_items.
    auto rows = items->ListRecordset();
    int64_t shown = 0;
    auto r = rows->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext(), ++shown) {
        const Variant bookmark = r->bookmark();
        const std::string code = r->value("Code").toString();
        // In the item's own currency and base measure.
        const std::string base = itemField(code, "Measure_ID");
        const std::string own = itemField(code, "DefCurrency_ID");
        // Both price columns must equal what RetailPrice gives for the item's own currency and
        // base measure. Both sides pass through norm before they are compared.
        for (const char* column : {"BasePrice", "BasePriceWithVat"})
            EXPECT_EQ(norm(hostCell(*r, column)), norm(RetailPrice(code, own, base, column)))
                << code << " " << column;
        // The code columns show the Code of the item's base measure and of its own currency,
        // looked up by id.
        EXPECT_EQ(hostCell(*r, "MeasureCode"),
                  scalar("SELECT Code FROM nom_measures WHERE ID = ?1", Variant(base)));
        EXPECT_EQ(hostCell(*r, "CurrencyCode"),
                  scalar("SELECT Code FROM nom_currencies WHERE ID = ?1", Variant(own)));
        // Only BGN is checked for an exact rate of 1. For any other currency only the type is
        // checked, because the rate depends on the data.
        if (own == bgn)
            EXPECT_EQ(norm(hostCell(*r, "Rate")), norm(pelta::Decimal(1)));
        else
            EXPECT_TRUE(hostCell(*r, "Rate").type() == pelta::VarType::Decimal) << code;
        // The average store price must be filled for every row, never left null.
        EXPECT_FALSE(hostCell(*r, "StoreAvgPrice").isNull()) << code;
    }
    // The number of rows walked must equal the number of items in the table.
    EXPECT_EQ(shown, count("SELECT COUNT(*) FROM nom_items"));
    // Discounts of the schema chosen: every fourth item has one.
    band(items->DiscountsBand())
        ->select(819, Variant(idOf("nom_discountschemas", "Name", "Лоялни клиенти")));
    // The first discounted item by code gives a known row to check, and its Discount column must
    // then carry that item's stored discount.
    const std::string discounted =
        scalar(
            "SELECT i.Code FROM nom_discountitems d JOIN nom_items i ON i.ID = d.Itm_ID "
            "ORDER BY i.Code LIMIT 1")
            .toString();
    auto d = rows->clone();
    // find moves the clone onto that item, and hostCell then reads the discount from that
    // position.
    ASSERT_TRUE(d->find("Code = '" + discounted + "'"));
    EXPECT_EQ(norm(hostCell(*d, "Discount")),
              norm(dec("SELECT Discount FROM nom_discountitems WHERE Itm_ID = ?1", 4,
                       Variant(itemId(discounted)))));
}

TEST_F(ItemsColumnsTest, EachDimensionOfItemsIsAColumnNamedByItsField) {
    // "Аромат" comes before "Цвят": the fields follow the dimensions' order.
    const std::string colour = addDimension("Цвят");
    const std::string flavour = addDimension("Аромат");
    giveValue(colour, "0000004", "Червен");
    giveValue(flavour, "0000004", "Мента");
    giveValue(colour, "0000005", "Син");
    // refresh rebuilds the list so the new dimensions become columns.
    refresh();

    // Column 0 carries the group's name and the dimension columns follow as Dim1 and Dim2. A
    // position past the last dimension gives an empty name.
    EXPECT_EQ(items->GetColumnName(0), "DimValueName") << "the group's column";
    EXPECT_EQ(items->GetColumnName(1), "Dim1");
    EXPECT_EQ(items->GetColumnName(2), "Dim2");
    EXPECT_EQ(items->GetColumnName(3), "");
    std::map<std::string, std::string> captions;
    for (const ColumnDecl& c : g()->Columns())
        captions[c.Key] = c.Caption;
    // The captions carry the dimension names. Аромат sorts first, so it is Dim1 and Цвят is Dim2,
    // the reverse of the order in which they were added.
    EXPECT_EQ(captions["Dim1"], "Аромат");
    EXPECT_EQ(captions["Dim2"], "Цвят");
    EXPECT_EQ(cell("0000004", "Dim1"), Variant("Мента"));
    EXPECT_EQ(cell("0000004", "Dim2"), Variant("Червен"));
    EXPECT_EQ(cell("0000005", "Dim2"), Variant("Син"));
    // An item with no value in a dimension shows null in that column. 0000005 got no flavour, and
    // 0000006 got no values at all.
    EXPECT_TRUE(cell("0000005", "Dim1").isNull());
    EXPECT_TRUE(cell("0000006", "Dim2").isNull());
}

TEST_F(ItemsColumnsTest, TheSupplierIsChosenInThePartnersListAndItsPricesShown) {
    // The new price list type becomes the supplier list once its id is written into the
    // SupplPriceList_ID setting.
    const std::string supplierType = pelta::newGuidString();
    exec("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'SUP', 'Доставни')",
         Variant(supplierType));
    exec("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'",
         Variant(supplierType));
    // Partner code 3 is the supplier whose prices are inserted below and whose row the selector is
    // told to pick.
    const std::string supplier =
        scalar("SELECT ID FROM nom_contragents WHERE Code = '3'").toString();
    // 1.23 and 1.48 with VAT, kept as integers of hundred-millionths.
    exec(
        "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
        "BasePrice, BasePriceWithVat) SELECT '" +
            pelta::newGuidString() +
            "', ?1, ?2, ID, DefCurrency_ID, Measure_ID, 123000000, 148000000 FROM nom_items "
            "WHERE Code = '0000003'",
        Variant(supplierType), Variant(supplier));

    // The queued answer picks the partner of code 3 in the selector titled Доставчик when the
    // command below asks for it.
    agent->answerSelector("Code = '3'", "Доставчик");
    f()->Execute(342);
    // The command must have asked through a selector, not through any other kind of prompt.
    EXPECT_EQ(agent->last().kind, pelta::fw::PromptKind::Selector);
    EXPECT_EQ(items->Selection().Supplier, supplier);
    EXPECT_EQ(cell("0000003", "BasePrice"), norm(D("1.23")));
    EXPECT_EQ(cell("0000003", "BasePriceWithVat"), norm(D("1.48")));
    // An item with no supplier price shows the text N/A in place of a number.
    EXPECT_EQ(cell("0000004", "BasePrice"), Variant("N/A")) << "the supplier sells no other";

    // Cancelling keeps the supplier.
    agent->cancelSelector("Доставчик");
    f()->Execute(342);
    EXPECT_EQ(items->Selection().Supplier, supplier);
    // No queued answer is left over, so the cancelled selector was shown and its answer consumed.
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(ItemsColumnsTest, TheItemCardGetsTheItemsOwnMeasureAndCurrency) {
    // Prices shown in euro per box.
    band(items->PricesBand())->select(812, Variant(currency("EUR")));
    band(items->PricesBand())->select(813, Variant(measure("каш")));
    row("0000011");
    // Sibling calls are cleared first so that only those made by the command below are collected.
    pelta::fw::clearSiblingCalls();
    f()->Execute(323);
    std::map<std::string, Variant> presets;
    for (const auto& c : pelta::fw::siblingCalls())
        if (c.member == "PresetFilter") presets[c.args.at(1).toString()] = c.args.at(2);
    // The presets ignore the euro and box chosen above. They carry the item's own Measure_ID and
    // DefCurrency_ID, and its id.
    EXPECT_EQ(presets["Measures"], Variant(itemField("0000011", "Measure_ID")));
    EXPECT_EQ(presets["Currencies"], Variant(itemField("0000011", "DefCurrency_ID")));
    EXPECT_EQ(presets["Items"], Variant(itemId("0000011")));
}

TEST_F(ItemsColumnsTest, ThePreviewPaneIsToggledAndKeptForTheNextOpening) {
    // The pane starts out shown.
    EXPECT_TRUE(items->PreviewPane());
    EXPECT_TRUE(f()->controlVisible("nvPreview"));
    // The command flips the pane. Hiding it also hides its subtitle, while the grid stays visible.
    f()->Execute(1110);
    EXPECT_FALSE(items->PreviewPane());
    EXPECT_FALSE(f()->controlVisible("nvPreview"));
    EXPECT_FALSE(f()->controlVisible("lblPreviewSubtitle"));
    EXPECT_TRUE(f()->controlVisible("geCtl"));
    // Closing and reopening the screen reads the pane's state back, so the hidden pane stays
    // hidden. A second toggle is then remembered as shown.
    close();
    open();
    EXPECT_FALSE(items->PreviewPane()) << "read back from the setting";
    EXPECT_FALSE(f()->controlVisible("nvPreview"));
    f()->Execute(1110);
    close();
    open();
    EXPECT_TRUE(items->PreviewPane());
}

}  // namespace
}  // namespace screentest
