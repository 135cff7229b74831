// Price lists: the list of client price lists (the price-list types) and of
// delivery price lists (a type with a partner), a price list's rows with the
// prices they are formed on, its forming settings and coefficients, the
// weighted averages of a store, the partners' vendor codes, and the
// generation of child price lists.
#include <atomic>
#include <functional>
#include <map>
#include <set>

#include "bll/operations/operations.h"
#include "bll/operations/pricelists.h"
#include "bll/operations/pricelists_values.h"
#include "bll/service.h"
#include "bll/store/columnar.h"
#include "bll/store/list_snapshots.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

using namespace pricelists;

namespace {

constexpr char kScreen[] = "ctxPriceLists";

constexpr const char* kListColumns =
    "t.Code, t.Name, t.IsRetail, t.PriceFormType, pt.Name AS ParentPriceListName, "
    "t.IsAutoGener, ";

// Delivery price lists: a type with a partner; the list that a save refreshes.
const ListDef kDeliveryList{
    "SELECT h.ID, h.Cg_ID, h.PriceListType_ID AS PlType_ID, c.Name AS CgName, t.Code, t.Name, "
    "(SELECT COUNT(*) FROM nom_prices p WHERE p.PlType_ID = h.PriceListType_ID AND p.Cg_ID = "
    "h.Cg_ID) AS ItmCount, (SELECT COUNT(*) FROM nom_prices p WHERE p.PlType_ID = "
    "h.PriceListType_ID AND p.Cg_ID = h.Cg_ID AND p.IsVat = 1) AS IsVatCount, t.IsRetail, "
    "t.PriceFormType, pt.Name AS ParentPriceListName, t.IsAutoGener, h.AutoUpdDate, h.Note, "
    "h.NoteRtf, h.IsActive, h.CU, h.CD, h.LU, h.LD "
    "FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ID = h.PriceListType_ID "
    "JOIN nom_contragents c ON c.ID = h.Cg_ID "
    "LEFT JOIN nom_pricelisttypes pt ON pt.ID = t.ParentPlType_ID",
    "h.ID", "c.Name, t.Name"};

// Client price lists: the types themselves and the prices of no partner.
const ListDef kClientList{
    "SELECT t.ID, NULL AS Cg_ID, t.ID AS PlType_ID, NULL AS CgName, t.Code, t.Name, "
    "(SELECT COUNT(*) FROM nom_prices p WHERE p.PlType_ID = t.ID AND p.Cg_ID IS NULL) AS "
    "ItmCount, (SELECT COUNT(*) FROM nom_prices p WHERE p.PlType_ID = t.ID AND p.Cg_ID IS NULL "
    "AND p.IsVat = 1) AS IsVatCount, t.IsRetail, t.PriceFormType, pt.Name AS "
    "ParentPriceListName, t.IsAutoGener, NULL AS AutoUpdDate, t.Note, NULL AS NoteRtf, "
    "t.IsActive, t.CU, t.CD, t.LU, t.LD "
    "FROM nom_pricelisttypes t LEFT JOIN nom_pricelisttypes pt ON pt.ID = t.ParentPlType_ID",
    "t.ID", "t.Name"};

const FieldDef kListFields[] = {field("Cg_ID", FieldType::Guid),
                                field("CgName", FieldType::Text),
                                field("ItmCount", FieldType::Long),
                                field("IsVatCount", FieldType::Long),
                                field("AutoUpdDate", FieldType::Date),
                                field("NoteRtf", FieldType::LongText),
                                field("ParentPriceListName", FieldType::Text)};

// The list kind 0 (client) or 1 (delivery) and the count of each.
void getNomPriceLists(OperationContext& ctx) {
    const int kind = static_cast<int>(ctx.request.readProperty("Type").toLong());
    const ListDef& def = kind == 1 ? kDeliveryList : kClientList;
    std::string sql = def.select + (kind == 1 ? " ORDER BY " : " ORDER BY ") + def.orderBy;
    ctx.response.writeProperty("List", Variant(readRecordset(ctx.db, sql, {}, kListFields)));
    if (ctx.flag("Count")) {
        const FieldDef fields[] = {field("SeqNo", FieldType::Long),
                                   field("NumRows", FieldType::Long)};
        ctx.response.writeProperty(
            "Count",
            Variant(readRecordset(
                ctx.db,
                "SELECT 0 AS SeqNo, (SELECT COUNT(*) FROM nom_pricelisttypes) AS NumRows UNION ALL "
                "SELECT 1, (SELECT COUNT(*) FROM nom_pricelists WHERE Cg_ID IS NOT NULL)",
                {}, fields)));
    }
}

// A key names a delivery price list (its rows go with it) or a client one (a
// type, with everything of it).
void delNomPriceLists(OperationContext& ctx) {
    ctx.require(kScreen, rights::Delete);
    for (const std::string& key : splitKeys(ctx.text("ID"))) {
        auto head =
            ctx.db.prepare("SELECT PriceListType_ID, Cg_ID FROM nom_pricelists WHERE ID = ?1");
        head->bind(1, Variant(key), guidType());
        if (head->step()) {
            const std::string type = textAt(*head, 0), cg = textAt(*head, 1);
            head.reset();
            auto rows =
                ctx.db.prepare("DELETE FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2");
            rows->bindText(1, type);
            if (cg.empty())
                rows->bindNull(2);
            else
                rows->bindText(2, cg);
            rows->step();
            deleteRecords(ctx.db, "nom_pricelists", "ID", {key});
        } else {
            deleteRecords(ctx.db, "nom_pricelisttypes", "ID", {key});
        }
    }
}

// ---- one price list ---------------------------------------------------------

constexpr const char* kHead =
    "SELECT h.ID, h.PriceListType_ID AS PriceList_ID, h.Cg_ID, h.PriceListType_ID, h.Note, "
    "h.IsActive, h.CU, h.CD, h.LU, h.LD FROM nom_pricelists h WHERE h.ID = ?1";

constexpr const char* kTypes =
    "SELECT ID, Code, Name, PriceFormType, CgStore_ID, ParentPlType_ID, RoundType_ID, "
    "Dimension_ID AS PriceListDimension_ID, IsRetail, IsAutoGener, IsActive, LU, LD "
    "FROM nom_pricelisttypes ORDER BY Name";

// The rows of one price list (?1 type, ?2 partner), read in the order of
// their products and measures, as the price list's index keeps them, and
// shown by product code. What they are formed on and the product's group
// are filled by the side reads below; their columns are Null here. What a
// row shows of its product comes from the index that holds it, in the
// products' order, not from a seek into the items for each row.
constexpr const char* kRows =
    "SELECT i.Code AS ItemCode, NULL AS ItemBarCode, NULL AS SupplItemCode, NULL AS "
    "SupplItemName, p.Itm_ID, p.Measure_ID, p.BasePrice, p.BasePriceWithVat, p.Currency_ID, "
    "p.Rate, p.IsVat, p.Note, NULL AS DimValueName, NULL AS PltDimValueName, NULL AS "
    "SupplPlPrice, NULL AS SupplPlRate, NULL AS SupplPlCurrency_ID, p.AvgPrice, NULL AS "
    "ParentPlPrice, NULL AS ParentPlRate, NULL AS ParentPlPriceWithVat, NULL AS "
    "ParentPlCurrency_ID, NULL AS CoefficientA, NULL AS CoefficientB, i.Vat AS ItemVat, "
    "i.VatPriceScale AS ItemVatPriceScale, p.CU, p.CD, p.LU, p.LD, p.ID, i.DimValue_ID, "
    "i.Measure_ID AS ItemMeasure_ID, NULL AS PltDimValue_ID, ?3 AS PriceList_ID, p.Cg_ID, i.Name "
    "AS ItemName, NULL AS ItemCategories, i.DutyTariffPrc FROM nom_prices p JOIN nom_items i "
    "INDEXED BY ix_nom_items_rows ON i.ID = p.Itm_ID WHERE p.PlType_ID = ?1 AND p.Cg_ID IS ?2 "
    "ORDER BY p.Itm_ID, p.Measure_ID";
const std::string_view kRowsShownBy[] = {"ItemCode", "ID"};

// What the rows are formed on, each read once for the whole price list, in
// the order of the products (and measures) as the rows are, and best first
// for each: a side read's first row of a key fills the rows of that key. Those of tables of every
// product read only the products of the price list (?1 type, ?2 partner).
#define PRICE_LIST_ITEMS "(SELECT Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2)"
// The product's group (a small table, read whole), its value in the price
// list's dimension (?1) where it is of that dimension.
constexpr const char* kRowGroups =
    "SELECT g.ID, g.Name AS DimValueName, g.Name AS ItemCategories, CASE WHEN g.Dimension_ID = "
    "?1 THEN g.Name END AS PltDimValueName, CASE WHEN g.Dimension_ID = ?1 THEN g.ID END AS "
    "PltDimValue_ID FROM nom_dimvalues g";
// A side of a table of every product, read for the products of the price
// list, or for every product where the list holds most of them (cheaper
// than looking each of its products up; the rows of the others are passed
// over as the rows are read along). Each is written once, with the place
// of the condition on the list's products left to fill.
struct ProductSide {
    const char* ofList;
    const char* whole;
};
// `ON(keyword, column)`: the condition on the list's products, or nothing.
#define OF_LIST(KEYWORD, COLUMN) " " KEYWORD " " COLUMN " IN " PRICE_LIST_ITEMS
#define OF_EVERY(KEYWORD, COLUMN) ""
#define PRODUCT_SIDE(SQL) \
    { SQL(OF_LIST), SQL(OF_EVERY) }
// The default barcode, else the first.
#define ROW_BARCODES(ON)                                                     \
    "SELECT b.Itm_ID, b.BarCode AS ItemBarCode FROM nom_itemsbarcodes b" ON( \
        "WHERE", "b.Itm_ID") " ORDER BY b.Itm_ID, b.IsDef DESC NULLS LAST, b.BarCode"
constexpr ProductSide kRowBarcodes PRODUCT_SIDE(ROW_BARCODES);
// The product's own value in the price list's dimension (?3), which takes
// the place of its group's.
#define ROW_DIM_VALUES(ON)                                                                       \
    "SELECT d.Itm_ID, lv.Name AS PltDimValueName, lv.ID AS PltDimValue_ID FROM "                 \
    "nom_itemsdimvalues d JOIN nom_dimvalues lv ON lv.ID = d.ListValue_ID WHERE d.Dimension_ID " \
    "= ?3" ON("AND", "d.Itm_ID") " ORDER BY d.Itm_ID, d.ListValue_ID"
constexpr ProductSide kRowDimValues PRODUCT_SIDE(ROW_DIM_VALUES);
// The latest delivery price of the supplier type (?3) in the row's measure,
// of any partner.
#define ROW_DELIVERIES(ON)                                                                \
    "SELECT x.Itm_ID, x.Measure_ID, x.BasePrice AS SupplPlPrice, x.Rate AS SupplPlRate, " \
    "x.Currency_ID AS SupplPlCurrency_ID FROM nom_prices x WHERE x.PlType_ID = ?3" ON(    \
        "AND", "x.Itm_ID") " ORDER BY x.Itm_ID, x.Measure_ID, x.LD DESC NULLS LAST, x.ID"
constexpr ProductSide kRowDeliveries PRODUCT_SIDE(ROW_DELIVERIES);
// The measures of the products with their ratios. The base measure's ratio
// is 1, written as the ratios are kept: scaled by 10^6.
#define RATIOS(ON) \
    "SELECT i.ID AS Itm_ID, i.Measure_ID, 1000000 AS Ratio FROM nom_items i INDEXED BY "    \
    "ix_nom_items_rows" ON("WHERE", "i.ID") " UNION ALL SELECT m.Itm_ID, m.Measure_ID, "    \
    "m.Ratio FROM nom_itemsmeasures m" ON("WHERE", "m.Itm_ID")
constexpr ProductSide kRatios PRODUCT_SIDE(RATIOS);
// The same of some products: a condition on Itm_ID to add.
constexpr const char* kSomeRatios = "SELECT Itm_ID, Measure_ID, Ratio FROM (" RATIOS(OF_EVERY) ")";
#undef RATIOS
#undef ROW_DELIVERIES
#undef ROW_DIM_VALUES
#undef ROW_BARCODES
#undef PRODUCT_SIDE
#undef OF_EVERY
#undef OF_LIST
#undef PRICE_LIST_ITEMS
// The price of the parent type (?1) of the same partner (?2) in the row's
// measure: the first of its currencies.
constexpr const char* kRowParentPrices =
    "SELECT x.Itm_ID, x.Measure_ID, x.BasePrice AS ParentPlPrice, x.Rate AS ParentPlRate, "
    "x.BasePriceWithVat AS ParentPlPriceWithVat, x.Currency_ID AS ParentPlCurrency_ID FROM "
    "nom_prices x WHERE x.PlType_ID = ?1 AND x.Cg_ID IS ?2 ORDER BY x.Itm_ID, x.Measure_ID, x.ID";
// The vendor codes of the supplier ?1: the default one, else the first.
constexpr const char* kRowVendorCodes =
    "SELECT x.Itm_ID, x.Code AS SupplItemCode, x.Name AS SupplItemName FROM nom_itemssupplcodes "
    "x WHERE x.Cg_ID = ?1 ORDER BY x.Itm_ID, x.IsDef DESC, x.Code";

const FieldDef kRowFields[] = {field("ItemBarCode", FieldType::Text),
                               field("SupplItemCode", FieldType::Text),
                               field("SupplItemName", FieldType::Text),
                               field("DimValueName", FieldType::Text),
                               field("PltDimValueName", FieldType::Text),
                               decimalField("SupplPlPrice", 18, 8),
                               decimalField("SupplPlRate", 18, 6),
                               field("SupplPlCurrency_ID", FieldType::Guid),
                               decimalField("ParentPlPrice", 18, 8),
                               decimalField("ParentPlRate", 18, 6),
                               decimalField("ParentPlPriceWithVat", 18, 8),
                               field("ParentPlCurrency_ID", FieldType::Guid),
                               decimalField("CoefficientA", 18, 8),
                               decimalField("CoefficientB", 18, 8),
                               field("PltDimValue_ID", FieldType::Guid),
                               field("PriceList_ID", FieldType::Guid),
                               field("ItemCategories", FieldType::Text),
                               field("ItemMeasure_ID", FieldType::Guid),
                               decimalField("ItemVat", 9, 4),
                               field("ItemVatPriceScale", FieldType::Long)};

constexpr const char* kItems =
    "SELECT li.ID, li.PriceListType_ID, li.Itm_ID, li.Measure_ID, li.CoefficientA, "
    "li.CoefficientB, g.Name AS DimValueName, i.Code AS ItemCode, i.Name AS ItemName, g.Name AS "
    "ItemCategories, li.CU, li.CD, li.LU, li.LD FROM nom_pricelistitems li JOIN nom_items i ON "
    "i.ID = li.Itm_ID LEFT JOIN nom_dimvalues g ON g.ID = i.DimValue_ID WHERE "
    "li.PriceListType_ID = ?1 ORDER BY i.Code, li.ID";
const FieldDef kItemFields[] = {field("DimValueName", FieldType::Text),
                                field("ItemCategories", FieldType::Text)};

constexpr const char* kDimValues =
    "SELECT d.ID, d.PriceListType_ID, d.ListValue_ID, d.CoefficientA, d.CoefficientB, "
    "v.FullName AS ParentFullName, d.IsActive, d.CU, d.CD, d.LU, d.LD FROM "
    "nom_pricelistdimvalues d LEFT JOIN nom_dimvalues v ON v.ID = d.ListValue_ID WHERE "
    "d.PriceListType_ID = ?1 ORDER BY v.FullName, d.ID";
const FieldDef kDimValueFields[] = {field("ParentFullName", FieldType::Text)};

constexpr const char* kPromos =
    "SELECT ID, PriceListType_ID, SeqNo, PromoPlType_ID, FD, TD, IsDiscountActive, IsActive, "
    "CU, CD, LU, LD FROM nom_pricelistpromos WHERE PriceListType_ID = ?1 ORDER BY SeqNo, ID";

const FieldDef kRatioFields[] = {decimalField("Ratio", 18, 6)};

const ReferenceList kReferentials[] = {
    {.property = "Measures",
     .columns = "ID, Code, Name",
     .from = "nom_measures",
     .orderBy = "Code"},
    {.property = "Currencies",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .orderBy = "Code"},
    {.property = "ItmDimensions",
     .columns = "ID, Name",
     .from = "nom_dimensions",
     .where = "",
     .orderBy = "Name"},
    {.property = "ItmDimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
    {.property = "Store",
     .columns = "ID, Code, Name, IsRetail",
     .from = "nom_stores",
     .orderBy = "Name"},
    {.property = "RoundTypes",
     .columns = "ID, Name, Modulo, Reminder, Direction, IsVatIncluded, IsDefault",
     .from = "nom_roundtypes",
     .orderBy = "Name"},
    {.property = "Contragents",
     .columns = "ID, Code, Name",
     .from = "nom_contragents",
     .orderBy = "Name"},
};

struct ListKey {
    std::string id, type, cg;
};

// The head's type and partner, or those the request names.
ListKey listKey(OperationContext& ctx, const std::string& id) {
    ListKey k{id, ctx.text("PriceList"), ctx.text("Contragents")};
    if (!id.empty()) {
        auto st =
            ctx.db.prepare("SELECT PriceListType_ID, Cg_ID FROM nom_pricelists WHERE ID = ?1");
        st->bind(1, Variant(id), guidType());
        if (st->step()) {
            k.type = textAt(*st, 0);
            k.cg = textAt(*st, 1);
        }
    }
    return k;
}

// The dimension of the type's forming by groups: its own, else the products'
// group dimension.
std::string formingDimension(Database& db, const std::string& type) {
    auto st = db.prepare("SELECT Dimension_ID FROM nom_pricelisttypes WHERE ID = ?1");
    st->bindText(1, type);
    if (st->step() && !st->isNull(0)) return std::string(st->text(0));
    return setting(db, "DefItmDimension_ID");
}

std::string parentType(Database& db, const std::string& type) {
    auto st = db.prepare("SELECT ParentPlType_ID FROM nom_pricelisttypes WHERE ID = ?1");
    st->bindText(1, type);
    return st->step() ? textAt(*st, 0) : std::string();
}

// The number of rows of the price list (?1 type, ?2 partner).
int64_t rowCount(Database& db, const Variant& list, const Variant& cg) {
    auto rows = db.prepare("SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2");
    rows->bind(1, list);
    rows->bind(2, cg);
    return rows->step() ? rows->int64(0) : 0;
}

// Whether a price list of `rows` holds at least half of the products, so
// that its sides are read for every product. A server joins the list's
// products itself: there they are always read for the list (and its rows
// are not counted).
bool readsEveryProduct(Database& db, int64_t rows) {
    if (db.onServer()) return false;
    // The largest row number is at least the number of products, found
    // without counting them.
    auto products = db.prepare("SELECT MAX(rowid) FROM nom_items");
    if (!products->step() || products->isNull(0)) return false;
    return rows * 2 >= products->int64(0);
}

// The rows from which a price list is read in two parts at once, on two
// connections, each with its half of the products.
std::atomic<int64_t> g_partsFrom{20000};

// The price list's rows (kRows) with their sides: of a large price list of
// a file database, in two parts at once. `meanwhile` reads on `db` what
// else the answer holds: while the second part is read, or after the rows.
Ref<ColumnarRows> readPriceRows(Database& db, int64_t count, std::span<const Variant> params,
                                std::span<const SideColumns> sides,
                                const std::function<void()>& meanwhile) {
    if (count >= g_partsFrom && !db.onServer()) {
        auto middle = db.prepare(
            "SELECT Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2 ORDER BY Itm_ID "
            "LIMIT 1 OFFSET ?3");
        middle->bind(1, params[0]);
        middle->bind(2, params[1]);
        middle->bindInt64(3, count / 2);
        if (middle->step() && !middle->isNull(0)) {
            const Variant at(std::string(middle->text(0)));
            middle.reset();
            const std::string_view revisions[] = {"ItemsList", "PriceListRows"};
            if (auto other = openAlike(db, revisions))
                return ColumnarRows::readInTwo(db, *other, "p.Itm_ID", at, kRows, params,
                                               kRowFields, sides, kRowsShownBy,
                                               static_cast<size_t>(count), meanwhile);
        }
    }
    auto rows = ColumnarRows::read(db, kRows, params, kRowFields, sides, kRowsShownBy,
                                   static_cast<size_t>(count));
    meanwhile();
    return rows;
}

// The products of the first `first` rows of a price list (?1 type, ?2
// partner) of `count` rows in the order they are shown, by product code;
// none when every row is among them. A file database walks the products in
// code order up to a few times those the rows should take, and finds none
// when they do not reach so many rows (the list's products lie far apart).
std::vector<Variant> firstProducts(Database& db, const Variant& list, const Variant& cg,
                                   int64_t first, int64_t count) {
    if (count <= first) return {};
    std::unique_ptr<Statement> st;
    if (db.onServer()) {
        st = db.prepare(
            "SELECT p.Itm_ID FROM nom_prices p JOIN nom_items i ON i.ID = p.Itm_ID WHERE "
            "p.PlType_ID = ?1 AND p.Cg_ID IS ?2 ORDER BY i.Code, p.ID LIMIT ?3");
        st->bindInt64(3, first);
    } else {
        auto products = db.prepare("SELECT MAX(rowid) FROM nom_items");
        if (!products->step() || products->isNull(0)) return {};
        const int64_t walk = std::max<int64_t>(1000, first * 4 * products->int64(0) / count);
        products.reset();
        st = db.prepare(
            "SELECT p.Itm_ID FROM (SELECT ID, Code FROM nom_items ORDER BY Code LIMIT ?3) i "
            "CROSS JOIN nom_prices p ON p.PlType_ID = ?1 AND p.Cg_ID IS ?2 AND p.Itm_ID = i.ID "
            "ORDER BY i.Code, p.ID LIMIT ?4");
        st->bindInt64(3, walk);
        st->bindInt64(4, first);
    }
    st->bind(1, list);
    st->bind(2, cg);
    std::vector<Variant> keys;
    int64_t rows = 0;
    for (; st->step(); ++rows) {
        const std::string_view id = st->text(0);
        if (keys.empty() || keys.back().str() != id) keys.emplace_back(std::string(id));
    }
    if (rows < first) keys.clear();
    return keys;
}

void answerPriceList(OperationContext& ctx, const ListKey& k) {
    Variant headKey[] = {Variant(k.id)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kHead, headKey)));
    const std::string parent = parentType(ctx.db, k.type), supplier = ctx.text("SupplCg_ID");
    const Variant list = Variant(k.type), cg = nullable(k.cg),
                  dimension = nullable(formingDimension(ctx.db, k.type)),
                  deliveries = nullable(setting(ctx.db, "SupplPriceList_ID"));
    const Variant params[] = {list, cg, nullable(k.id)};
    // A form that shows the price list may ask for its first rows alone,
    // and for the rest once it drew them: "More" says that rows follow. The
    // sides of those rows read their products alone.
    const int64_t first = ctx.firstRows();
    // A side of no type, dimension or supplier finds nothing: not read.
    const int64_t count = ctx.db.onServer() && first == 0 ? 0 : rowCount(ctx.db, list, cg);
    const std::vector<Variant> firstKeys =
        first > 0 ? firstProducts(ctx.db, list, cg, first, count) : std::vector<Variant>();
    const bool every = !firstKeys.empty() || readsEveryProduct(ctx.db, count);
    auto side = [every](const ProductSide& s) { return every ? s.whole : s.ofList; };
    std::vector<SideColumns> sides{{kRowGroups, {dimension}, {"DimValue_ID"}}};
    if (every)
        sides.push_back({kRowBarcodes.whole, {}, {"Itm_ID"}, true, "b.Itm_ID"});
    else
        sides.push_back({kRowBarcodes.ofList, {list, cg}, {"Itm_ID"}, true, "b.Itm_ID"});
    if (!supplier.empty())
        sides.push_back({kRowVendorCodes, {Variant(supplier)}, {"Itm_ID"}, true, "x.Itm_ID"});
    // After the groups: a product's own value takes the place of its group's.
    if (!dimension.isNull())
        sides.push_back({side(kRowDimValues), {list, cg, dimension}, {"Itm_ID"}, true, "d.Itm_ID"});
    if (!deliveries.isNull())
        sides.push_back({side(kRowDeliveries),
                         {list, cg, deliveries},
                         {"Itm_ID", "Measure_ID"},
                         true,
                         "x.Itm_ID"});
    if (!parent.empty())
        sides.push_back(
            {kRowParentPrices, {Variant(parent), cg}, {"Itm_ID", "Measure_ID"}, true, "x.Itm_ID"});
    // A row or more per product of the list, read while the second part of
    // the rows may still be: straight into the byte form too.
    const Variant pair[] = {Variant(k.type), nullable(k.cg)};
    Ref<ColumnarRows> ratios;
    if (!firstKeys.empty()) {
        // The first rows: their products' rows, and those products' measures.
        auto rows = ColumnarRows::readOf(ctx.db, "p.Itm_ID", firstKeys, kRows, params, kRowFields,
                                         sides, kRowsShownBy);
        if (static_cast<int64_t>(rows->rowCount()) < count)
            ctx.response.writeProperty("More", Variant(true));
        ctx.response.writeProperty("Rows", Variant(ObjectRef(std::move(rows))));
        ratios = ColumnarRows::readOf(ctx.db, "Itm_ID", firstKeys, kSomeRatios, {}, kRatioFields);
    } else {
        auto readRatios = [&] {
            ratios = every ? ColumnarRows::read(ctx.db, kRatios.whole, {}, kRatioFields)
                           : ColumnarRows::read(ctx.db, kRatios.ofList, pair, kRatioFields);
        };
        // Straight into the byte form: no value object per cell on the way.
        ctx.response.writeProperty(
            "Rows", Variant(ObjectRef(readPriceRows(ctx.db, count, params, sides, readRatios))));
    }
    Variant type[] = {Variant(k.type)};
    ctx.response.writeProperty("PriceListType", Variant(readRecordset(ctx.db, kTypes)));
    ctx.response.writeProperty("PriceListItem",
                               Variant(readRecordset(ctx.db, kItems, type, kItemFields)));
    ctx.response.writeProperty("PriceListDimValues",
                               Variant(readRecordset(ctx.db, kDimValues, type, kDimValueFields)));
    ctx.response.writeProperty("PriceListPromos", Variant(readRecordset(ctx.db, kPromos, type)));
    ctx.response.writeProperty("ValidMeaRatios", Variant(ObjectRef(std::move(ratios))));
}

// Request "ID" (the head; empty for a new price list), "Contragents",
// "PriceList" (the type) for a price list without a head yet, "SupplCg_ID"
// (whose vendor codes the rows show), "Referentials".
void getNomPriceListsDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    answerPriceList(ctx, listKey(ctx, ctx.text("ID")));
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kReferentials);
}

bool hasPending(Recordset* rs) {
    if (!rs) return false;
    rs->setFilter(FilterGroup::Pending);
    bool any = rs->recordCount() > 0;
    rs->clearFilter();
    return any;
}

// A refused duplicate: the property names the offending row of the form's list.
[[noreturn]] void refuseDuplicate(const char* property, Ref<Recordset> rows) {
    throw Refusal(bllerr::DuplicateValues).with(property, Variant(std::move(rows)));
}

// Rows of one product, measure and currency twice in the price list, after
// the write. A product may be priced in two currencies (in leva and in euro)
// in one list, as the item's own price grid allows.
void checkDuplicateRows(OperationContext& ctx, const ListKey& k) {
    const Variant pair[] = {Variant(k.type), nullable(k.cg)};
    auto dups = readRecordset(
        ctx.db,
        "SELECT p.ID, i.Name AS ItemName, m.Code AS MeasureCode FROM nom_prices p JOIN nom_items "
        "i ON i.ID = p.Itm_ID JOIN nom_measures m ON m.ID = p.Measure_ID WHERE p.PlType_ID = ?1 "
        "AND p.Cg_ID IS ?2 AND EXISTS (SELECT 1 FROM nom_prices o WHERE o.PlType_ID = p.PlType_ID "
        "AND o.Cg_ID IS p.Cg_ID AND o.Itm_ID = p.Itm_ID AND o.Measure_ID = p.Measure_ID AND "
        "o.Currency_ID IS p.Currency_ID AND o.ID <> p.ID) ORDER BY p.LD DESC, p.ID LIMIT 1",
        pair);
    if (dups->recordCount() > 0) refuseDuplicate("DupRows", dups);
}

// The row a unique refusal named, described for the form's message.
Ref<Recordset> describeRow(OperationContext& ctx, const char* sql, const Variant& rowId) {
    Variant key[] = {rowId};
    return readRecordset(ctx.db, sql, key);
}

// Writes one sub-list; a duplicate it holds is refused under `dupProperty`
// with the row described by `describe` (the row's ID and names).
void writeSubList(OperationContext& ctx, Recordset* rs, TableWrite spec, const char* dupProperty,
                  const char* describe) {
    if (!rs || !hasPending(rs)) return;
    try {
        writeRows(ctx, *rs, spec);
    } catch (const Refusal& r) {
        if (r.code() != bllerr::DuplicateValues) throw;
        Variant rowId;
        for (const auto& [name, value] : r.properties())
            if (name == "BllRowID") rowId = value;
        // The row is not in the table (the insert failed): described from the form's row.
        auto row = rs->clone();
        Ref<Recordset> dup = emptyList(
            {field("ID", FieldType::Guid), field("ItemName", FieldType::Text),
             field("MeasureCode", FieldType::Text), field("ListValueName", FieldType::Text)});
        if (!isBlank(rowId) && row->find("ID='" + rowId.toString() + "'")) {
            dup->addNew();
            dup->setValue("ID", rowId);
            auto names = describeRow(
                ctx, describe,
                row->value(spec.table == "nom_pricelistdimvalues" ? "ListValue_ID" : "Itm_ID"));
            if (names->recordCount() > 0) {
                names->moveFirst();
                for (size_t i = 0; i < names->fieldCount(); ++i)
                    if (dup->fieldIndex(names->fieldDef(i).name) >= 0)
                        dup->setValue(names->fieldDef(i).name, names->value(i));
            }
            if (row->fieldIndex("Measure_ID") >= 0 && !isBlank(row->value("Measure_ID"))) {
                auto m = describeRow(ctx, "SELECT Code FROM nom_measures WHERE ID = ?1",
                                     row->value("Measure_ID"));
                if (m->recordCount() > 0) {
                    m->moveFirst();
                    dup->setValue("MeasureCode", m->value(0));
                }
            }
            dup->update();
            dup->updateBatch();
        }
        refuseDuplicate(dupProperty, dup);
    }
}

// Writes the rows of a price list and the coefficients and promotions of its
// type, refusing duplicates on the offending row; the price lists generated
// from it follow in the same transaction.
void saveLists(OperationContext& ctx, const ListKey& k) {
    TableWrite rows;
    rows.table = "nom_prices";
    rows.audit = true;
    rows.fixed = {{"PlType_ID", Variant(k.type)}, {"Cg_ID", nullable(k.cg)}};
    rows.scope = "PlType_ID || '|' || IFNULL(Cg_ID, '') = {}";
    rows.scopeValue = Variant(k.type + "|" + k.cg);
    rows.readOnly = {"IsAutoGener"};
    writeSubList(ctx, ctx.recordset("Rows").get(), rows, "DupRows",
                 "SELECT Name AS ItemName FROM nom_items WHERE ID = ?1");
    checkDuplicateRows(ctx, k);

    auto ofType = [&](const char* table) {
        TableWrite t;
        t.table = table;
        t.audit = true;
        t.fixed = {{"PriceListType_ID", Variant(k.type)}};
        t.scope = "PriceListType_ID = {}";
        t.scopeValue = Variant(k.type);
        return t;
    };
    writeSubList(ctx, ctx.recordset("PriceListItem").get(), ofType("nom_pricelistitems"),
                 "DupItems", "SELECT Name AS ItemName FROM nom_items WHERE ID = ?1");
    writeSubList(ctx, ctx.recordset("PriceListDimValues").get(), ofType("nom_pricelistdimvalues"),
                 "DupValues", "SELECT Name AS ListValueName FROM nom_dimvalues WHERE ID = ?1");
    writeSubList(ctx, ctx.recordset("PriceListPromos").get(), ofType("nom_pricelistpromos"),
                 "DupValues", "SELECT NULL AS ListValueName WHERE ?1 IS NOT NULL");
    // The price lists generated from this one follow it in the same transaction.
    regenerateAutomaticChildren(ctx.db, k.id, ctx.userId, ctx.now);
}

// Request "Head" (ID, Cg_ID, PriceListType_ID ...), "Contragents", "PriceList",
// "Rows", "PriceListDimValues", "PriceListItem", "PriceListType" (the forming
// settings of the type), "PriceListPromos", "NeedFetch", "NeedList". A
// product and measure twice refuses 20 with "DupRows", "DupItems" (its
// coefficients twice) or "DupValues" (a value's coefficients twice) naming
// the row.
void updNomPriceListsDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomPriceListsDetails", kScreen);
    ListKey k{head->value("ID").toString(), ctx.text("PriceList"), ctx.text("Contragents")};
    if (k.type.empty())
        k.type = isBlank(head->value("PriceListType_ID"))
                     ? ""
                     : head->value("PriceListType_ID").toString();
    if (k.cg.empty() && !isBlank(head->value("Cg_ID"))) k.cg = head->value("Cg_ID").toString();
    if (k.type.empty()) raise(errc::InvalidProcedureCall, "The price list has no type", "Bll");
    head->setValue("PriceListType_ID", Variant(k.type));
    head->setValue("Cg_ID", nullable(k.cg));
    head->update();

    TableWrite headSpec;
    headSpec.table = "nom_pricelists";
    headSpec.audit = true;
    headSpec.readOnly = {"PriceList_ID"};
    if (head->status() != RowStatus::Unmodified) {
        WriteResult w = writeRows(ctx, *head, headSpec);
        if (!w.keys.empty()) k.id = w.keys.front();
    }
    if (k.id.empty()) raise(errc::InvalidProcedureCall, "The price list has no key", "Bll");

    if (Ref<Recordset> types = ctx.recordset("PriceListType"); hasPending(types.get())) {
        TableWrite spec;
        spec.table = "nom_pricelisttypes";
        spec.audit = true;
        spec.inserts = false;
        spec.deletes = false;
        spec.columnOf = {{"PriceListDimension_ID", "Dimension_ID"}};
        spec.readOnly = {"Code", "Name", "IsActive", "IsPromo", "IsRetail", "IsAutoGener", "Note"};
        writeRows(ctx, *types, spec);
    }
    saveLists(ctx, k);

    ctx.response.writeProperty("ID", Variant(k.id));
    answerPriceList(ctx, k);
    answerListResult(ctx, k.id);
}

// ---- client price lists --------------------------------------------------

// A client price list is its type with every attribute; the head among the
// price lists holds its rows.
constexpr const char* kClientHead =
    "SELECT ID, Code, Name, Name2, Categories, IsActive, IsPromo, IsRetail, Note, NoteRtf, "
    "PriceFormType, CgStore_ID, ParentPlType_ID, IsAutoGener, RoundType_ID, Dimension_ID, "
    "IsDefCurrency, ContainerMeasure_ID, ContainerInsurancePrc, ContainerOcean, ContainerLand, "
    "ContainerApplyDutyTariff, CU, CD, LU, LD FROM nom_pricelisttypes WHERE ID = ?1";

std::string clientHeadId(Database& db, const std::string& type) {
    auto st =
        db.prepare("SELECT ID FROM nom_pricelists WHERE PriceListType_ID = ?1 AND Cg_ID IS NULL");
    st->bindText(1, type);
    return st->step() ? textAt(*st, 0) : std::string();
}

void answerClientPriceList(OperationContext& ctx, const ListKey& k) {
    answerPriceList(ctx, k);
    Variant key[] = {Variant(k.type)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kClientHead, key)));
}

// Request "PriceList" (the type; empty for a new price list), "SupplCg_ID",
// "Referentials" (with it the reference lists and "CurrencyRatios").
void getNomPriceListsClientDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    const std::string type = ctx.text("PriceList");
    answerClientPriceList(ctx, ListKey{clientHeadId(ctx.db, type), type, ""});
    if (!ctx.flag("Referentials")) return;
    answerReferenceLists(ctx, kReferentials);
    // The rate a row in another currency takes.
    ctx.response.writeProperty("CurrencyRatios", Variant(currencyRatios(ctx.db)));
}

// Request "Head" (the type with its attributes; its code numbered when
// empty), "Rows", "PriceListPromos", "PriceListDimValues", "PriceListItem",
// "NeedList". A duplicate code or name is refused naming the price list that
// holds it ("BllName"); duplicate rows as the price list details refuse them.
void updNomPriceListsClientDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomPriceListsClientDetails", kScreen);
    ListKey k{std::string(), keyAndNumber(ctx, *head, "nom_pricelisttypes"), std::string()};
    bool rowsChanged = false;
    for (const char* list : {"Rows", "PriceListPromos", "PriceListDimValues", "PriceListItem"})
        rowsChanged = rowsChanged || hasPending(ctx.recordset(list).get());
    writeNamedHead(ctx, *head, "nom_pricelisttypes", rowsChanged);
    k.id = clientHeadId(ctx.db, k.type);
    if (k.id.empty()) {
        k.id = newGuidString();
        auto ins = ctx.db.prepare(
            "INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, IsActive, CU, CD, LU, LD) "
            "VALUES (?1, ?2, NULL, 1, ?3, ?4, ?3, ?4)");
        ins->bindText(1, k.id);
        ins->bindText(2, k.type);
        ins->bindText(3, ctx.userId);
        ins->bind(4, Variant(ctx.now), ColumnType::parse("DATETIME").value());
        ins->step();
    }
    saveLists(ctx, k);
    ctx.response.writeProperty("ID", Variant(k.type));
    answerClientPriceList(ctx, k);
    // The list's row is a client price list's, not a delivery one's.
    if (ctx.text("NeedList").find(kScreen) != std::string::npos) {
        Variant key[] = {Variant(k.type)};
        ctx.response.writeProperty(
            "ListResult", Variant(readRecordset(ctx.db, kClientList.select + " WHERE t.ID = ?1",
                                                key, kListFields)));
    }
}

// Request "PriceList", "Contragents", "CgStore"; response "Price" (Itm_ID,
// Measure_ID the product's base measure, AvgPrice): the weighted average of
// the lots of the products of the price list held in the store.
void getNomPriceListsAvgPrice(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    auto st = ctx.db.prepare(
        "SELECT l.Itm_ID, i.Measure_ID, l.Quantity, l.PriceAvg FROM nom_itemlots l JOIN nom_items "
        "i ON i.ID = l.Itm_ID WHERE l.Store_ID = ?3 AND l.PriceAvg IS NOT NULL AND l.Itm_ID IN "
        "(SELECT Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2) ORDER BY l.Itm_ID");
    st->bind(1, Variant(ctx.text("PriceList")));
    st->bind(2, nullable(ctx.text("Contragents")));
    st->bind(3, nullable(ctx.text("CgStore")));
    static const ColumnType quantity = ColumnType::parse("DECIMAL(18,6)").value();
    struct Sum {
        std::string measure;
        Decimal value, quantity;
    };
    std::map<std::string, Sum> sums;
    while (st->step()) {
        Sum& s = sums[textAt(*st, 0)];
        s.measure = textAt(*st, 1);
        const Decimal q = st->value(2, quantity).toDecimal();
        s.value += q * decimalAt(*st, 3).value_or(Decimal(0));
        s.quantity += q;
    }
    auto out = emptyList({field("Itm_ID", FieldType::Guid), field("Measure_ID", FieldType::Guid),
                          decimalField("AvgPrice", 18, 8)});
    for (const auto& [item, s] : sums) {
        if (!(s.quantity > Decimal(0))) continue;
        out->addNew();
        out->setValue("Itm_ID", Variant(item));
        out->setValue("Measure_ID", Variant(s.measure));
        out->setValue("AvgPrice", Variant((s.value / s.quantity).round(8)));
        out->update();
    }
    out->updateBatch();
    ctx.response.writeProperty("Price", Variant(out));
}

// Request "SupplCg_ID", "Itm_ID" (keys joined by U+0001; none: every
// product); response "SupplCodes" (Itm_ID, Code, Name) of that supplier.
void getNomItemsSupplCodes(OperationContext& ctx) {
    const std::vector<std::string> items = splitKeys(ctx.text("Itm_ID"));
    auto rs = readRecordset(ctx.db,
                            "SELECT Itm_ID, Code, Name, Measure_ID, IsDef FROM nom_itemssupplcodes "
                            "WHERE Cg_ID = ?1 ORDER BY Itm_ID, IsDef DESC, Code",
                            std::vector<Variant>{nullable(ctx.text("SupplCg_ID"))});
    if (!items.empty()) {
        std::set<std::string> wanted(items.begin(), items.end());
        auto out = emptyList({field("Itm_ID", FieldType::Guid), field("Code", FieldType::Text),
                              field("Name", FieldType::Text), field("Measure_ID", FieldType::Guid),
                              field("IsDef", FieldType::Boolean)});
        if (rs->recordCount() > 0)
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
                if (!wanted.count(rs->value("Itm_ID").toString())) continue;
                out->addNew();
                for (size_t i = 0; i < rs->fieldCount(); ++i)
                    out->setValue(rs->fieldDef(i).name, rs->value(i));
                out->update();
            }
        out->updateBatch();
        rs = out;
    }
    ctx.response.writeProperty("SupplCodes", Variant(rs));
}

// Request "ID" (the parent price list), "PriceListType" (child types joined
// by U+0001), "Type" (1 re-price, 2 add missing products, 4 remove products
// the parent lacks, summed).
void generNomPriceListsChildren(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const int ops = static_cast<int>(ctx.request.readProperty("Type").toLong());
    if (ops < 1 || ops > 7)
        raise(errc::InvalidProcedureCall, "Unknown generation operations", "Bll");
    generateChildPriceLists(ctx.db, ctx.text("ID"), splitKeys(ctx.text("PriceListType")), ops,
                            ctx.userId, ctx.now);
}

}  // namespace

void setPriceListPartsFrom(int64_t rows) {
    g_partsFrom = rows;
}

void registerPriceListOperations(OperationRegistry& r) {
    r.add("GetNomPriceLists", &getNomPriceLists, false);
    r.add("DelNomPriceLists", &delNomPriceLists, true);
    r.add("GetNomPriceListsDetails", &getNomPriceListsDetails, false);
    r.add("UpdNomPriceListsDetails", &updNomPriceListsDetails, true);
    r.add("GetNomPriceListsAvgPrice", &getNomPriceListsAvgPrice, false);
    r.add("GetNomItemsSupplCodes", &getNomItemsSupplCodes, false);
    r.add("GenerNomPriceListsChildren", &generNomPriceListsChildren, true);
    r.add("GetNomPriceListsClientDetails", &getNomPriceListsClientDetails, false);
    r.add("UpdNomPriceListsClientDetails", &updNomPriceListsClientDetails, true);
    registerList(kScreen, kDeliveryList);
}

}  // namespace pelta::bll
