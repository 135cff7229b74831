// One item with the lists kept with it: reading it for the detail form and
// saving the head and every sub-list together, by row status; and the lots
// of items in the stores.
#include <algorithm>
#include <optional>
#include <set>

#include "bll/operations/items.h"
#include "bll/operations/operations.h"
#include "bll/operations/pricing.h"
#include "bll/service.h"
#include "bll/store/media.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// Rights for every operation here are checked against this screen name, and "NeedList" is matched
// against it to decide whether the list row is sent back after a save.
constexpr char kScreen[] = "ctxItems";
// The head select reads this table's columns, and the head is written to it.
constexpr char kTable[] = "nom_items";

// Head fields the items list keeps under other column names: {field, column}.
const std::vector<std::pair<std::string, std::string>>& headRenames() {
    // Each pair is {form field, stored column}; the same pairs serve reading (as aliases) and
    // writing (as headSpec.columnOf), so both directions stay in step.
    static const std::vector<std::pair<std::string, std::string>> renames = {
        {"Currency_ID", "DefCurrency_ID"},
        {"DefRatePrice", "RatePrice"},
        {"CcProject_ID", "ProjectCC_ID"},
    };
    return renames;
}

// Columns of an item that the service composes itself.
const std::vector<std::string>& headKept() {
    // These columns are passed as readOnly when the head is written, so values the form sends for
    // them are not stored; refreshItemCodeLists and the BomCount update after the save recompute
    // them.
    static const std::vector<std::string> kept = {"BomCount",     "Categories",  "BarCodes",
                                                  "BarPrefixes",  "BarMeasures", "SupplCodes",
                                                  "SupplMeasures"};
    return kept;
}

// The head: every column of the item (those of the list under the form's
// names) and the names of what the selectors point to.
std::string headSelect(Database& db) {
    // The column list is built from the table's current columns rather than fixed, so a column
    // added to nom_items is read without changing this code.
    std::string columns;
    for (const TableColumn& c : db.columns(kTable)) {
        // Each name is quoted by the database, then aliased when it is a renamed column, e.g.
        // i."DefCurrency_ID" AS "Currency_ID".
        std::string expr = "i." + db.quote(c.name);
        for (const auto& [field, column] : headRenames())
            if (column == c.name) expr += " AS " + db.quote(field);
        // A comma goes before every column but the first.
        columns += (columns.empty() ? "" : ", ") + expr;
    }
    // Every selector is a LEFT JOIN, so an item whose selectors are null still yields its row,
    // with null names; only ?1 is bound, to the item's key.
    return "SELECT " + columns +
           ", si.Name AS SecItmName, ai.Name AS AccItmName, pc.Name AS ProducerCgName, "
           "ic.Name AS ImporterCgName, cs.Name AS StructureName, cp.Name AS ProjectName, "
           "co.Name AS OtherName, vp.Name AS VariantParentItmName "
           "FROM nom_items i "
           "LEFT JOIN nom_items si ON si.ID = i.SecItm_ID "
           "LEFT JOIN nom_items ai ON ai.ID = i.AccItm_ID "
           "LEFT JOIN nom_contragents pc ON pc.ID = i.ProducerCg_ID "
           "LEFT JOIN nom_contragents ic ON ic.ID = i.ImporterCg_ID "
           "LEFT JOIN nom_costcenters cs ON cs.ID = i.CcStruct_ID "
           "LEFT JOIN nom_costcenters cp ON cp.ID = i.ProjectCC_ID "
           "LEFT JOIN nom_costcenters co ON co.ID = i.CcOther_ID "
           "LEFT JOIN nom_items vp ON vp.ID = i.VariantParentItm_ID "
           "WHERE i.ID = ?1";
}

// Expands by string-literal concatenation to the four audit columns of an alias, e.g.
// PELTA_AUDIT("p") gives "p.CU, p.CD, p.LU, p.LD"; it is undefined again right after the table of
// sub-lists.
#define PELTA_AUDIT(t) t ".CU, " t ".CD, " t ".LU, " t ".LD"

// A sub-list of the item. The select reads the item's rows (?1 the item, ?2
// the supplier price-list type); `table` null: read only here. Rows are
// written with the item's key and only over the item's own rows.
struct SubList {
    // Name of the response property the rows are written to, and of the request recordset they are
    // read back from on save.
    const char* property;
    // Target table of the write; null for lists that updNomItemsDetails writes through their own
    // code (dimensions, bills) or not at all.
    const char* table;
    // A query with ?1 and optionally ?2; answerItem decides whether to bind ?2 by searching this
    // text for "?2".
    const char* select;
    // Pairs {form field, stored column} handed to the write, e.g. PartItm_ID is stored in
    // Component_ID and Code in BarCode.
    std::vector<std::pair<std::string, std::string>> columnOf = {};
};

// The order of this table is the order in which lists are answered and written back.
const std::vector<SubList>& subLists() {
    // Built once on first call and shared by reading and saving.
    static const std::vector<SubList> lists = {
        {"PriceList",
         "nom_prices",
         "SELECT p.ID, p.Itm_ID, p.PlType_ID AS PriceList_ID, p.Cg_ID, c.Name AS CgName, "
         "p.Measure_ID, p.BasePrice, p.BasePriceWithVat, p.Currency_ID, p.Rate, p.IsVat, p.Note, "
         "p.IsAutoGener, " PELTA_AUDIT("p") " FROM nom_prices p "
                                            "JOIN nom_pricelisttypes t ON t.ID = p.PlType_ID "
                                            "LEFT JOIN nom_contragents c ON c.ID = p.Cg_ID "
                                            "WHERE p.Itm_ID = ?1 AND p.PlType_ID IS NOT ?2 "
                                            "ORDER BY t.Name, c.Name, p.Measure_ID, p.Currency_ID",
         {{"PriceList_ID", "PlType_ID"}}},
        {"SupplPrice", "nom_prices",
         "SELECT p.ID, p.Itm_ID, p.PlType_ID AS PriceList_ID, p.Cg_ID, c.Name AS CgName, "
         "p.Measure_ID, p.BasePrice, p.BasePriceWithVat, p.Currency_ID, p.Rate, p.IsVat, p.Note, "
         "p.IsAutoGener, " PELTA_AUDIT("p") " FROM nom_prices p "
                                            "LEFT JOIN nom_contragents c ON c.ID = p.Cg_ID "
                                            "WHERE p.Itm_ID = ?1 AND p.PlType_ID = ?2 "
                                            "ORDER BY c.Name, p.Measure_ID, p.Currency_ID"},
        {"ItemsMeasures", "nom_itemsmeasures",
         "SELECT im.ID, im.Itm_ID, COALESCE(im.RatioPerUnits, 1000000) AS RatioPerUnits, "
         "im.Measure_ID, COALESCE(im.RatioCoeff, im.Ratio) AS RatioCoeff, "
         "i.Measure_ID AS DefMeasure_ID, im.Note, m.Code AS MeasureCode, im.Ratio, " PELTA_AUDIT(
             "im") " FROM nom_itemsmeasures im JOIN nom_measures m ON m.ID = im.Measure_ID "
                   "JOIN nom_items i ON i.ID = im.Itm_ID WHERE im.Itm_ID = ?1 ORDER BY m.Code"},
        {"ItemsParts",
         "nom_itemsboms",
         "SELECT b.ID, b.Itm_ID, b.SeqNo, b.Component_ID AS PartItm_ID, c.Code AS ItemCode, "
         "c.Name AS ItemName, b.Quantity, b.Measure_ID, b.GroupName, " PELTA_AUDIT(
             "b") " FROM nom_itemsboms b JOIN nom_items c ON c.ID = b.Component_ID "
                  "WHERE b.Itm_ID = ?1 ORDER BY b.SeqNo, c.Code",
         {{"PartItm_ID", "Component_ID"}}},
        {"RatePrices", "nom_itemsrateprices",
         "SELECT r.ID, r.Itm_ID, r.Cg_ID, c.Name AS CgName, r.RatePrice, " PELTA_AUDIT(
             "r") " FROM nom_itemsrateprices r LEFT JOIN nom_contragents c ON c.ID = r.Cg_ID "
                  "WHERE r.Itm_ID = ?1 ORDER BY c.Name, r.rowid"},
        // The group (the item's DimValue_ID) comes as the row keyed by the
        // item itself; the values of other dimensions are rows of their own.
        {"ItemsDimensions", nullptr,
         "SELECT i.ID, i.ID AS Itm_ID, v.Dimension_ID, i.DimValue_ID AS ListValue_ID, "
         "v.Name AS ListValueName, " PELTA_AUDIT(
             "i") " FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                  "WHERE i.ID = ?1 UNION ALL "
                  "SELECT d.ID, d.Itm_ID, d.Dimension_ID, d.ListValue_ID, v.Name, " PELTA_AUDIT(
                      "d") " FROM nom_itemsdimvalues d JOIN nom_dimvalues v ON v.ID = "
                           "d.ListValue_ID WHERE d.Itm_ID = ?1"},
        {"BarCodes",
         "nom_itemsbarcodes",
         "SELECT ID, Itm_ID, BarCode AS Code, Measure_ID, Note, IsDef, Type, CU, CD, LU, LD "
         "FROM nom_itemsbarcodes WHERE Itm_ID = ?1 ORDER BY rowid",
         {{"Code", "BarCode"}}},
        {"ItemsCodes", "nom_itemssupplcodes",
         "SELECT s.ID, s.Itm_ID, s.Cg_ID, c.Name AS CgName, s.Code, s.Name, "
         "s.Measure_ID, " PELTA_AUDIT(
             "s") " FROM nom_itemssupplcodes s LEFT JOIN nom_contragents c ON c.ID = s.Cg_ID "
                  "WHERE s.Itm_ID = ?1 ORDER BY s.rowid"},
        {"ItmMinQuo", "nom_itemsminquo",
         "SELECT q.ID, q.Itm_ID, q.CgStore_ID, q.MinQuantity, q.MaxQuantity, " PELTA_AUDIT(
             "q") " FROM nom_itemsminquo q JOIN nom_stores s ON s.ID = q.CgStore_ID "
                  "WHERE q.Itm_ID = ?1 ORDER BY s.Name"},
        {"ItemsShelves", "nom_itemsshelves",
         "SELECT ID, Itm_ID, Shelf_ID, SeqNo, Note, CU, CD, LU, LD FROM nom_itemsshelves "
         "WHERE Itm_ID = ?1 ORDER BY SeqNo, rowid"},
        {"ItemsAttachments", "nom_itemsattachments",
         "SELECT a.ID, a.Itm_ID, a.SeqNo, a.MediaFileUrl, a.MediaFile_ID, a.MediaFileName, "
         "a.Note, a.FolderName, a.IsDef, a.MediaThumbData, " PELTA_MEDIA_COLUMNS
         ", " PELTA_AUDIT("a") " FROM nom_itemsattachments a " PELTA_MEDIA_JOIN(
             "a") " WHERE a.Itm_ID = ?1 "
                  "ORDER BY a.SeqNo, a.rowid"},
        {"ItemsSimilar",
         "nom_itemssimilar",
         "SELECT s.ID, s.Itm_ID, o.Code AS ItemCode, (SELECT b.BarCode FROM nom_itemsbarcodes b "
         "WHERE b.Itm_ID = o.ID ORDER BY b.rowid LIMIT 1) AS ItemBarcode, "
         "s.SimilarItm_ID AS LnkItm_ID, o.Name AS ItemName, s.Type AS LnkType, s.LnkWeight, "
         "s.Note, v.Name AS DimValueName, s.IsActive, o.Categories AS ItemCategories, " PELTA_AUDIT(
             "s") " FROM nom_itemssimilar s JOIN nom_items o ON o.ID = s.SimilarItm_ID "
                  "LEFT JOIN nom_dimvalues v ON v.ID = o.DimValue_ID "
                  "WHERE s.Itm_ID = ?1 ORDER BY s.Type, o.Code",
         {{"LnkItm_ID", "SimilarItm_ID"}, {"LnkType", "Type"}}},
        {"ItemsPermissions", "nom_itemspermissions",
         "SELECT p.ID, p.Itm_ID, p.Group_ID, g.Name AS GroupName, p.AllowPerm, "
         "p.DenyPerm, " PELTA_AUDIT(
             "p") " FROM nom_itemspermissions p JOIN sec_groups g ON g.ID = p.Group_ID "
                  "WHERE p.Itm_ID = ?1 ORDER BY g.Name"},
        // The rows of other items' bills in which this item is a component;
        // written apart (see writeBoms).
        {"ItemMaterialBoms", nullptr,
         "SELECT d.ID, d.Bom_ID, d.Itm_ID, p.Name AS BomItmName, b.Name AS BomName, d.RowNo, "
         "d.Measure_ID, d.Quantity, d.Price, d.TotalSum, d.PriceWithVat, d.TotalWithVat, d.Note, "
         "b.Itm_ID AS BomItm_ID, d.SupplPriceLastDate, b.Quantity AS BomQuantity, "
         "b.IsActive AS BomIsActive, b.IsDefault AS BomIsDefault, p.BomCount, " PELTA_AUDIT(
             "d") " FROM nom_bomsdetails d JOIN nom_boms b ON b.ID = d.Bom_ID "
                  "JOIN nom_items p ON p.ID = b.Itm_ID WHERE d.Itm_ID = ?1 "
                  "ORDER BY p.Code, b.Name, d.RowNo"},
        {"Boms", nullptr,
         "SELECT ID, Itm_ID, Name, IsActive, IsDefault, Quantity, NumRows, TotalSum, "
         "TotalWithVat, Note, CU, CD, LU, LD FROM nom_boms WHERE Itm_ID = ?1 "
         "ORDER BY IsActive DESC, Name"},
        {"BomsDetails", nullptr,
         "SELECT d.ID, d.Bom_ID, d.RowNo, d.Itm_ID, c.Name AS ItemName, c.Code AS ItemCode, "
         "d.Measure_ID, d.UnitQuantity, d.UnitSum, d.Quantity, d.Price, d.TotalSum, "
         "d.PriceWithVat, d.TotalWithVat, d.Note, d.SupplPriceLastDate, " PELTA_AUDIT(
             "d") " FROM nom_bomsdetails d JOIN nom_boms b ON b.ID = d.Bom_ID "
                  "JOIN nom_items c ON c.ID = d.Itm_ID WHERE b.Itm_ID = ?1 "
                  "ORDER BY b.Name, d.RowNo, d.rowid"},
        {"Activities", "nom_itemsactivities",
         "SELECT ID, Itm_ID, RowNo, Process, Activity_ID, Description, PlanTime, Price, "
         "CcStruct_ID, CU, CD, LU, LD FROM nom_itemsactivities WHERE Itm_ID = ?1 "
         "ORDER BY RowNo, rowid"},
        {"ItemsPrefSuppl", "nom_itemsprefsuppl",
         "SELECT p.ID, p.Itm_ID, p.SeqNo, p.Cg_ID, c.Name AS CgName, p.MinQuantity, "
         "p.StepQuantity, p.Measure_ID, p.Note, " PELTA_AUDIT(
             "p") " FROM nom_itemsprefsuppl p JOIN nom_contragents c ON c.ID = p.Cg_ID "
                  "WHERE p.Itm_ID = ?1 ORDER BY p.SeqNo, c.Name"},
        {"ItemsVariantDef", "nom_itemsvariantdef",
         "SELECT ID, Itm_ID, SeqNo, Dimension_ID, DimensionView, Note, CU, CD, LU, LD "
         "FROM nom_itemsvariantdef WHERE Itm_ID = ?1 ORDER BY SeqNo, rowid"},
    };
    // PriceList and SupplPrice both read nom_prices and split it by ?2: PriceList takes every type
    // but the supplier one (IS NOT also keeps rows whose type is null), SupplPrice takes only rows
    // of that type.
    return lists;
}

#undef PELTA_AUDIT

// The lots of items in the stores with the stores' quantities of the item.
// Quantities and prices are the stored scaled decimals; the expressions get
// their shape here.
// The two store values that stand for several stores: the own stores, and
// every store with those of the consignment holders.
constexpr char kOwnStores[] = "{00000000-0000-0000-0000-000000000000}";
// kOwnStores and kEveryStore are compared against the "CgStore" text sent by the caller; lotsSaldo
// treats any other non-empty value as one store's key.
constexpr char kEveryStore[] = "{00000000-0000-0000-0000-000000000001}";

// Lots of the given items, one row per lot and store, each carrying that store's total, reserved
// and available quantity of the item.
Ref<Recordset> lotsSaldo(Database& db, const std::vector<std::string>& items,
                         const std::string& store) {
    // Keys are bound as numbered parameters ?1, ?2, …, e.g. three keys give "?1, ?2, ?3".
    std::string in;
    std::vector<Variant> params;
    for (const std::string& id : items) {
        params.emplace_back(id);
        in += (in.empty() ? "?" : ", ?") + std::to_string(params.size());
    }
    // With no keys the condition becomes IN (NULL), which no row meets, so the result is an empty
    // recordset rather than a syntax error.
    if (in.empty()) in = "NULL";
    // Available is quantity minus reserved, with a missing saldo row counted as zero; a lot
    // without its own currency shows the default currency from sys_settings.
    std::string sql =
        "SELECT l.Lot, l.ExpiryDate, l.DeliveryDate, l.OriginCountryName, l.VendorLot, "
        "s.Name AS CgStoreName, l.Quantity AS LotStoreSaldo, m.Code AS MeasureCode, "
        "COALESCE(ss.Quantity, 0) AS StoreSaldo, COALESCE(ss.QuantityReserved, 0) AS "
        "StoreReserved, COALESCE(ss.Quantity, 0) - COALESCE(ss.QuantityReserved, 0) AS "
        "StoreAvailable, l.PriceAvg, l.PriceAvgPrev AS PriceAvgB_DifferentFromZero, "
        "c.Code AS CurrencyCode, l.Itm_ID, l.Store_ID AS CgStore_ID, i.Code AS ItemCode, "
        "i.Name AS ItemName, l.SerialNo, i.Categories AS ItemCategories, "
        "(SELECT b.BarCode FROM nom_itemsbarcodes b WHERE b.Itm_ID = l.Itm_ID "
        "ORDER BY b.rowid LIMIT 1) AS ItemBarCode "
        "FROM nom_itemlots l JOIN nom_items i ON i.ID = l.Itm_ID "
        "JOIN nom_stores s ON s.ID = l.Store_ID "
        "JOIN nom_measures m ON m.ID = i.Measure_ID "
        "LEFT JOIN nom_storesaldo ss ON ss.Store_ID = l.Store_ID AND ss.Itm_ID = l.Itm_ID "
        "LEFT JOIN nom_currencies c ON c.ID = COALESCE(l.Currency_ID, "
        "(SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID')) "
        "WHERE l.Itm_ID IN (" +
        in + ")";
    // Own stores are every store whose partner is not of the consignment type; a store with no
    // partner is kept, since NOT EXISTS is then true.
    if (store == kOwnStores) {
        // The stores of the consignment holders are left out.
        sql +=
            " AND NOT EXISTS (SELECT 1 FROM nom_contragents h WHERE h.ID = s.Cg_ID AND "
            "h.CgType_ID = (SELECT Value FROM sys_settings WHERE Name = 'CgTypeConsig_ID'))";
    } else if (!store.empty() && store != kEveryStore) {
        // A single store is bound after the item keys, so its parameter number is one past them,
        // e.g. ?4 after three items.
        params.emplace_back(store);
        // An empty store and kEveryStore both add no store condition.
        sql += " AND l.Store_ID = ?" + std::to_string(params.size());
    }
    sql += " ORDER BY i.Code, s.Name, l.ExpiryDate, l.Lot";
    // Shapes for computed and COALESCE columns whose type the query alone does not give.
    const FieldDef fields[] = {
        decimalField("StoreSaldo", 18, 6), decimalField("StoreReserved", 18, 6),
        decimalField("StoreAvailable", 18, 6), field("CurrencyCode", FieldType::Text)};
    // Ordered by item code, store name, expiry and lot, so a caller can group by item, then store.
    return readRecordset(db, sql, params, fields);
}

// Writes the whole detail answer for one item: its head, every sub-list, its lots and Count; both
// getNomItemsDetails and updNomItemsDetails end with it.
void answerItem(OperationContext& ctx, const std::string& id) {
    // The second parameter is the supplier price-list type, needed only by the price lists.
    const Variant params[] = {Variant(id), Variant(setting(ctx.db, "SupplPriceList_ID"))};
    // The head select uses ?1 only, so just the first parameter is passed.
    auto head = readRecordset(ctx.db, headSelect(ctx.db), std::span(params, 1));
    ctx.response.writeProperty("Head", Variant(head));
    // The shapes of the sub-lists' expressions.
    const FieldDef shapes[] = {field("ItemBarcode", FieldType::Text),
                               decimalField("RatioPerUnits", 18, 6),
                               decimalField("RatioCoeff", 18, 6)};
    // Lists are answered whether or not their table is written, including the bill lists read
    // through their own select.
    for (const SubList& s : subLists()) {
        // A list whose select has no ?2 gets only ?1, so no unused parameter is bound.
        const bool usesType = std::string_view(s.select).find("?2") != std::string_view::npos;
        Ref<Recordset> rows =
            readRecordset(ctx.db, s.select, std::span(params, usesType ? 2 : 1), shapes);
        // Every list is answered even when empty, so the form always finds each property.
        ctx.response.writeProperty(s.property, Variant(rows));
    }
    // An empty store text means no store condition, so the lots of every store come.
    ctx.response.writeProperty("ItemLotsSaldo", Variant(lotsSaldo(ctx.db, {id}, {})));
    // Count is the number of head rows: 1 for an existing item, 0 when the key matches none.
    ctx.response.writeProperty("Count", Variant(static_cast<int32_t>(head->recordCount())));
}

// What the item's form chooses from; the defaults marked by IsDef and
// IsDefault.
const ReferenceList kReferentials[] = {
    {.property = "ItemType",
     .columns = "ID, Name, IsDef, IsService",
     .from = "nom_itemtypes",
     .orderBy = "Name"},
    {.property = "Measure",
     .columns = "ID, Code, Name, IsDef",
     .from = "nom_measures",
     .orderBy = "Code"},
    {.property = "PriceListType",
     .columns = "ID, Code, Name, IsPromo, IsAutoGener, PriceFormType, ParentPlType_ID",
     .from = "nom_pricelisttypes",
     .orderBy = "Name"},
    {.property = "Currency",
     .columns = "c.ID, c.Code, c.Name, CASE WHEN c.ID = (SELECT Value FROM sys_settings WHERE "
                "Name = 'DefCurrency_ID') THEN 1 ELSE 0 END AS IsDef",
     .from = "nom_currencies c",
     .where = "c.IsActive = 1",
     .orderBy = "c.Code",
     .fields = {field("IsDef", FieldType::Boolean)}},
    {.property = "Store", .columns = "ID, Code, Name", .from = "nom_stores", .orderBy = "Name"},
    {.property = "Dimensions",
     .columns = "ID, Name, ValueType, IsRequired",
     .from = "nom_dimensions",
     .where = "IsActive = 1 AND Type = 2",
     .orderBy = "Name"},
    {.property = "DimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
    {.property = "Shelves",
     .columns = "ID, Code, Name, Store_ID",
     .from = "nom_shelves",
     .orderBy = "Code"},
    {.property = "Groups",
     .columns = "ID, Name",
     .from = "sec_groups",
     .where = "",
     .orderBy = "Name"},
    {.property = "Items"},  // chosen through the item selector, not listed here
    {.property = "StateActive"},
    {.property = "CostCenter",
     .columns = "ID, Type, Code, Name",
     .from = "nom_costcenters",
     .orderBy = "Type, Code"},
    {.property = "DutyTariffs",
     .columns = "ID, Code, Name, DutyTariffPrc",
     .from = "nom_dutytariffs",
     .orderBy = "Code"},
    {.property = "FinStruct",
     .columns = "ID, P_ID, Code, Name",
     .from = "nom_finstruct",
     .orderBy = "Code"},
    {.property = "Intrastat",
     .columns = "ID, Code, Name, IsDefault",
     .from = "nom_intrastat",
     .orderBy = "Code"},
};

// Reads one item for its detail form; reference lists come only when the request sets
// "Referentials".
void getNomItemsDetails(OperationContext& ctx) {
    // Unlike the list reads, which accept any right on the screen, this needs the right to open
    // details.
    ctx.require(kScreen, rights::OpenDetails);
    answerItem(ctx, ctx.text("ID"));
    // The lists come after the item, in the order of kReferentials.
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kReferentials);
}

// The lots of the items "Itm_ID" (keys joined by U+0001), of the store
// "CgStore" when given.
void getNomItemsLotsSaldo(OperationContext& ctx) {
    // Any non-zero right on the screen allows reading lots.
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    // Keys come joined by U+0001 and the store from "CgStore"; see lotsSaldo for the store values.
    ctx.response.writeProperty(
        "ItemLotsSaldo",
        Variant(lotsSaldo(ctx.db, splitKeys(ctx.text("Itm_ID")), ctx.text("CgStore"))));
    // Without "Referentials" only the lots are answered.
    if (!ctx.flag("Referentials")) return;
    // The stores to choose among (each marked when a consignment holder's),
    // and the partner types, the consignment holders' marked.
    const char* consig = "(SELECT Value FROM sys_settings WHERE Name = 'CgTypeConsig_ID')";
    // Only active stores are offered; a store with no partner gets IsConsig 0 because the LEFT
    // JOIN gives a null type.
    ctx.response.writeProperty(
        "Store", Variant(readRecordset(
                     ctx.db,
                     std::string("SELECT s.ID, s.Code, s.Name, s.Name AS FullName, s.Cg_ID, "
                                 "CASE WHEN h.CgType_ID = ") +
                         consig +
                         " THEN 1 ELSE 0 END AS IsConsig FROM nom_stores s "
                         "LEFT JOIN nom_contragents h ON h.ID = s.Cg_ID "
                         "WHERE s.IsActive = 1 ORDER BY s.Name",
                     {}, std::vector<FieldDef>{field("IsConsig", FieldType::Boolean)})));
    // Every partner type is listed, the consignment one with IsConsig 1.
    ctx.response.writeProperty(
        "CgTypes",
        Variant(readRecordset(ctx.db,
                              std::string("SELECT ID, Code, Name, NamePlural, "
                                          "CASE WHEN ID = ") +
                                  consig +
                                  " THEN 1 ELSE 0 END AS IsConsig FROM nom_cgtypes "
                                  "ORDER BY Name",
                              {}, std::vector<FieldDef>{field("IsConsig", FieldType::Boolean)})));
}

// --- Saving -------------------------------------------------------------------

std::optional<std::string> itemName(Database& db, const char* where, const Variant& value,
                                    const std::string& except) {
    // `where` must compare against ?1; ?2 leaves out the item being saved so it does not clash
    // with itself, and the first match by code is named.
    auto st = db.prepare(std::string("SELECT Name FROM nom_items WHERE ") + where +
                         " AND ID IS NOT ?2 ORDER BY Code LIMIT 1");
    // The value is bound with its own type, so a code or a name can be compared.
    st->bind(1, value);
    st->bindText(2, except);
    // No other item matches: nothing to refuse.
    if (!st->step()) return std::nullopt;
    return std::string(st->text(0));
}

// Scales are decimals of quantities and prices: kept inside what rounding
// can use.
void clampScale(Recordset& head, const char* name, int64_t high) {
    // A head that does not carry the field is left alone.
    if (head.fieldIndex(name) < 0) return;
    // Blank values are left for the defaults filled earlier.
    const Variant v = head.value(name);
    if (v.isNull() || v.isEmpty()) return;
    // Values above `high` fall to it and negatives to 0, e.g. PriceScale 12 becomes 8 and -1
    // becomes 0.
    const int64_t n = std::clamp<int64_t>(v.toLong(), 0, high);
    // Only an out-of-range value is rewritten, so an unchanged row is not marked as edited.
    if (n != v.toLong()) head.setValue(name, Variant(static_cast<int32_t>(n)));
}

// The barcode field of a barcode set (the form's name, or the stored one).
const char* barcodeField(Recordset& rows) {
    // "Code" is the name the form reads barcodes under (see the BarCodes sub-list); "BarCode" the
    // stored one.
    if (rows.fieldIndex("Code") >= 0) return "Code";
    if (rows.fieldIndex("BarCode") >= 0) return "BarCode";
    // A set with neither column has no barcodes to check.
    return nullptr;
}

// A barcode of the item's new or changed rows that another item holds.
void checkBarcodes(OperationContext& ctx, Recordset& rows, const std::string& id) {
    // Run before anything is written, so a clash refuses the whole save.
    const char* code = barcodeField(rows);
    if (!code) return;
    // The filter is set on a clone, not on `rows`, which writeRows reads later.
    auto r = rows.clone();
    // Only pending rows (new, changed, deleted) are seen; rows read and left untouched are not
    // rechecked.
    r->setFilter(FilterGroup::Pending);
    if (r->recordCount() == 0) return;
    auto st = ctx.db.prepare(
        "SELECT b.ID, i.Name FROM nom_itemsbarcodes b JOIN nom_items i ON i.ID = b.Itm_ID "
        "WHERE b.BarCode = ?1 AND b.Itm_ID <> ?2 LIMIT 1");
    for (r->moveFirst(); !r->eof(); r->moveNext()) {
        // Deleted rows and empty codes are never checked.
        if (r->status() == RowStatus::Deleted || isBlank(r->value(code))) continue;
        st->reset();
        // The code is trimmed before comparing, so " 123" finds a stored "123".
        st->bindText(1, trimmed(r->value(code)));
        st->bindText(2, id);
        // The refusal names the other item's barcode row and the item, and the form's row that
        // clashed.
        if (st->step())
            throw Refusal(bllerr::DuplicateCode)
                .with("BllBarCode_ID", Variant(std::string(st->text(0))))
                .with("BllItem", Variant(std::string(st->text(1))))
                .with("BllRowID", r->value("ID"));
    }
}

// Blank (null or empty) gives no value instead of a zero, so a missing figure can be told from 0.
std::optional<Decimal> decimalOf(const Variant& v) {
    // Callers use nullopt to mean "not given".
    if (isBlank(v)) return std::nullopt;
    return v.toDecimal();
}

// A facet: `RatioPerUnits` of the measure equal `RatioCoeff` of the base
// measure; the list's `Ratio` follows from them. A row that changes only
// `Ratio` (or carries nothing else) stands for RatioPerUnits 1.
std::vector<Variant> facetValues(Recordset& row) {
    // A field the row lacks counts as not given.
    auto get = [&](const char* name) -> std::optional<Decimal> {
        return row.fieldIndex(name) >= 0 ? decimalOf(row.value(name)) : std::nullopt;
    };
    // Every field of a new row counts as changed; a stored row compares its value with the one
    // read.
    auto changed = [&](const char* name) {
        return row.fieldIndex(name) >= 0 &&
               (row.status() == RowStatus::New || !(row.value(name) == row.originalValue(name)));
    };
    // Each of the three is present only when the row carries it and it is not blank.
    std::optional<Decimal> perUnits = get("RatioPerUnits"), coeff = get("RatioCoeff"),
                           ratio = get("Ratio");
    // The ratio alone rules when either of the other two is missing, or when only Ratio was
    // edited.
    const bool byRatio =
        ratio && (!perUnits || !coeff ||
                  (changed("Ratio") && !changed("RatioPerUnits") && !changed("RatioCoeff")));
    if (byRatio) {
        // Example: Ratio 12 with no RatioPerUnits gives RatioPerUnits 1 and RatioCoeff 12, and
        // Ratio 12 again.
        perUnits = Decimal(1);
        coeff = ratio;
    }
    // With neither pair nor ratio, all three stored columns are written null.
    if (!perUnits || !coeff) return {Variant::null(), Variant::null(), Variant::null()};
    // Ratio = RatioCoeff / RatioPerUnits to 6 places, e.g. 2500 / 1000 gives 2.5; a zero
    // RatioPerUnits gives a null Ratio instead of dividing by zero.
    Variant derived = perUnits->isZero() ? Variant::null() : Variant((*coeff / *perUnits).round(6));
    // The order matches spec.derived in subListWrite: Ratio, RatioPerUnits, RatioCoeff.
    return {derived, Variant(*perUnits), Variant(*coeff)};
}

// How the rows of a sub-list are written.
TableWrite subListWrite(const SubList& s, const std::string& id, const std::string& supplType) {
    // Every sub-list row is stored with this item's key whatever the form sends, and changes reach
    // only rows whose Itm_ID is the item.
    TableWrite spec;
    spec.table = s.table;
    spec.audit = true;
    spec.fixed = {{"Itm_ID", Variant(id)}};
    spec.columnOf = s.columnOf;
    // "{}" stands for scopeValue, so the write is bounded by Itm_ID equal to the item.
    spec.scope = "Itm_ID = {}";
    spec.scopeValue = Variant(id);
    const std::string_view name(s.property);
    // Only two lists have derived columns; the others are written as they come, through columnOf.
    if (name == "SupplPrice") {
        // Supplier prices are prices of the supplier type unless a row says
        // otherwise.
        spec.derived = {"PlType_ID"};
        // The supplier type is captured by value, since the lambda is called during writeRows
        // after this function returns.
        spec.derive = [supplType](Recordset& row) {
            // SupplPrice has no columnOf, so the form's PriceList_ID is read here to set
            // PlType_ID.
            const int f = row.fieldIndex("PriceList_ID");
            Variant type = f >= 0 ? row.value(static_cast<size_t>(f)) : Variant::null();
            // A blank type falls back to the supplier setting, or null when the setting gives
            // none.
            if (isBlank(type)) type = supplType.empty() ? Variant::null() : Variant(supplType);
            return std::vector<Variant>{type};
        };
    } else if (name == "ItemsMeasures") {
        // These columns are written from facetValues, whatever the form sent in them.
        spec.derived = {"Ratio", "RatioPerUnits", "RatioCoeff"};
        spec.derive = facetValues;
    }
    return spec;
}

// Raised when an update or delete of a row reaches no row.
Refusal goneRefusal(const char* table, const Variant& rowId) {
    Refusal r(bllerr::ConcurrentChange);
    // The row's key is added only when one is known.
    r.with("BllTable", std::string(table))
        .with("BllSqlError", std::string("The row was changed or deleted by another user"));
    if (!isBlank(rowId)) r.with("BllRowID", rowId);
    return r;
}

// Raised when a row names a value that does not exist or does not belong where it is written.
Refusal nowhereRefusal(const char* table, const char* column, const Variant& rowId) {
    Refusal r(bllerr::ExistingLinks);
    r.with("BllTable", std::string(table)).with("BllColumn", std::string(column));
    if (!isBlank(rowId)) r.with("BllRowID", rowId);
    return r;
}

// The item's dimension values. The row keyed by the item is its group
// (nom_items.DimValue_ID); a new row of the group's dimension becomes the
// group while the item has none; every other value is a row of
// nom_itemsdimvalues. Dimensions follow the values.
void writeItemDimensions(OperationContext& ctx, Recordset& rows, const std::string& id) {
    // A set without keys or values carries nothing to write.
    if (rows.fieldIndex("ListValue_ID") < 0 || rows.fieldIndex("ID") < 0) return;
    Database& db = ctx.db;
    std::optional<std::string> group;
    {
        // The group as stored before this save; `before` keeps it to decide at the end whether
        // nom_items needs an update.
        auto st = db.prepare("SELECT DimValue_ID FROM nom_items WHERE ID = ?1");
        st->bindText(1, id);
        if (st->step() && !st->isNull(0)) group = std::string(st->text(0));
    }
    const std::optional<std::string> before = group;
    auto dimensionOf = [&](const std::string& value) -> std::string {
        auto st = db.prepare("SELECT Dimension_ID FROM nom_dimvalues WHERE ID = ?1");
        st->bindText(1, value);
        return st->step() ? std::string(st->text(0)) : std::string();
    };
    // The group's dimension is the DefItmDimension_ID setting, or else the dimension of the item's
    // current group.
    std::string groupDimension = setting(db, "DefItmDimension_ID");
    if (groupDimension.empty() && group) groupDimension = dimensionOf(*group);

    // Types used when binding keys as GUIDs and times as DATETIME.
    const ColumnType guid = ColumnType::parse("GUID").value();
    const ColumnType stamp = ColumnType::parse("DATETIME").value();
    // Deleting by both key and item means a key of another item's row deletes nothing and is
    // refused as gone.
    auto del = db.prepare("DELETE FROM nom_itemsdimvalues WHERE ID = ?1 AND Itm_ID = ?2");
    // A delete that removes no row means the row was changed or removed meanwhile.
    auto removeRow = [&](const Variant& key) {
        del->reset();
        del->bind(1, key, guid);
        del->bindText(2, id);
        del->step();
        if (db.changes() == 0) throw goneRefusal("nom_itemsdimvalues", key);
    };
    // Only unique violations (a value given twice for the item) become DuplicateValues naming the
    // row; every other database error passes on unchanged.
    auto run = [&](Statement& st, const Variant& key) {
        try {
            st.step();
        } catch (const DbError& e) {
            if (e.failure() != DbFailure::Unique) throw;
            throw Refusal(bllerr::DuplicateValues)
                .with("BllTable", std::string("nom_itemsdimvalues"))
                .with("BllColumn", std::string("Itm_ID, ListValue_ID"))
                .with("BllSqlError", std::string(e.description()))
                .with("BllRowID", key);
        }
    };
    // Both statements are prepared once and rebound for each row.
    auto upd = db.prepare(
        "UPDATE nom_itemsdimvalues SET Dimension_ID = ?3, ListValue_ID = ?4, LU = ?5, LD = ?6 "
        "WHERE ID = ?1 AND Itm_ID = ?2");
    // ?5 and ?6 fill both the creation and the last-change audit columns.
    auto ins = db.prepare(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)");

    // The filter is set on `rows` itself and cleared after the loop.
    rows.setFilter(FilterGroup::Pending);
    // Deletions come first, so a value or the group freed by a deleted row can be taken by a
    // changed or new row without a unique clash; then changes, then new rows.
    for (RowStatus wanted : {RowStatus::Deleted, RowStatus::Modified, RowStatus::New}) {
        // An empty pending set ends all passes at once.
        if (rows.recordCount() == 0) break;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            if (rows.status() != wanted) continue;
            const bool deleted = wanted == RowStatus::Deleted;
            // A deleted row's current values are not used; its key is the one it was read with.
            Variant key = deleted ? rows.originalValue("ID") : rows.value("ID");
            // The group row is the one the select keys by the item's own ID.
            const bool isGroupRow = !isBlank(key) && key.toString() == id;
            if (deleted) {
                // Deleting the group row clears the group rather than a nom_itemsdimvalues row.
                if (isGroupRow)
                    group.reset();
                else
                    removeRow(key);
                continue;
            }
            const Variant valueField = rows.value("ListValue_ID");
            // A blank value clears the group when on the group row and is refused on any other
            // row.
            if (isBlank(valueField)) {
                if (!isGroupRow) throw nowhereRefusal("nom_dimvalues", "ListValue_ID", key);
                group.reset();
                continue;
            }
            const std::string value = valueField.toString();
            const std::string dimension = dimensionOf(value);
            // A value not found in nom_dimvalues is refused.
            if (dimension.empty()) throw nowhereRefusal("nom_dimvalues", "ListValue_ID", key);
            // A value becomes the group when it is on the group row, or when the item has no group
            // now and the value is of the group's dimension (any dimension when none is known).
            const bool toGroup =
                isGroupRow || (!group && (groupDimension.empty() || dimension == groupDimension));
            if (toGroup) {
                group = value;
                // A stored row whose value moves into the group no longer needs its own row, so it
                // is deleted.
                if (!isGroupRow && wanted == RowStatus::Modified) removeRow(key);
                continue;
            }
            // The same value as the group is not stored twice: a changed row is deleted, a new one
            // dropped.
            if (group && *group == value) {
                // The group already holds it.
                if (wanted == RowStatus::Modified && !isGroupRow) removeRow(key);
                continue;
            }
            // New rows are inserted, with a fresh GUID when they came without a key; changed rows
            // are updated in place.
            if (isGroupRow || wanted == RowStatus::New) {
                if (isGroupRow) group.reset();
                if (isGroupRow || isBlank(key)) key = Variant(newGuidString());
                ins->reset();
                ins->bind(1, key, guid);
                ins->bindText(2, id);
                ins->bindText(3, dimension);
                ins->bindText(4, value);
                ins->bind(5, Variant(ctx.userId), guid);
                ins->bind(6, Variant(ctx.now), stamp);
                run(*ins, key);
            } else {
                upd->reset();
                upd->bind(1, key, guid);
                upd->bindText(2, id);
                upd->bindText(3, dimension);
                upd->bindText(4, value);
                upd->bind(5, Variant(ctx.userId), guid);
                upd->bind(6, Variant(ctx.now), stamp);
                run(*upd, key);
                // An update that reaches no row means the row is gone.
                if (db.changes() == 0) throw goneRefusal("nom_itemsdimvalues", key);
            }
        }
    }
    rows.clearFilter();
    // nom_items is written only when the group ended differently from how it began.
    if (group != before) {
        auto st = db.prepare("UPDATE nom_items SET DimValue_ID = ?2 WHERE ID = ?1");
        st->bindText(1, id);
        if (group)
            st->bindText(2, *group);
        else
            st->bindNull(2);
        try {
            st->step();
        } catch (const DbError& e) {
            // A group that names no existing value (foreign key) is refused on the item; other
            // errors pass on.
            if (e.failure() != DbFailure::ForeignKey) throw;
            throw nowhereRefusal("nom_dimvalues", "DimValue_ID", Variant(id));
        }
    }
}

// The bills of materials touched by the pending rows of `rows` (now and as
// read).
void collectBills(Recordset& rows, std::set<std::string>& bills) {
    // A set without Bom_ID touches no bill.
    if (rows.fieldIndex("Bom_ID") < 0) return;
    auto r = rows.clone();
    r->setFilter(FilterGroup::Pending);
    if (r->recordCount() == 0) return;
    for (r->moveFirst(); !r->eof(); r->moveNext()) {
        // Both the bill a row was read with and the one it now names are kept, so moving a row
        // from bill A to bill B refreshes the totals of both.
        const Variant was = r->originalValue("Bom_ID");
        if (!isBlank(was)) bills.insert(was.toString());
        // A deleted row adds only its original bill.
        if (r->status() != RowStatus::Deleted && !isBlank(r->value("Bom_ID")))
            bills.insert(r->value("Bom_ID").toString());
    }
}

// Bills of materials, their rows, and the item's rows in other items' bills.
// Rows go first where bills go, bills are written, then the rows that stay
// or come; a row may name only a bill of the item; a bill's name is unique
// for the item (refused as a duplicate name naming the bill); the bills'
// counts of rows and totals follow.
void writeBoms(OperationContext& ctx, const std::string& id, Ref<Recordset> boms,
               Ref<Recordset> details, Ref<Recordset> material) {
    // Bill rows are bounded by the item's own bills, not by their Itm_ID, which is the component.
    TableWrite detailSpec;
    detailSpec.table = "nom_bomsdetails";
    detailSpec.audit = true;
    detailSpec.scope = "Bom_ID IN (SELECT ID FROM nom_boms WHERE Itm_ID = {})";
    detailSpec.scopeValue = Variant(id);
    // Rows where this item is the component are stored with the item as Itm_ID, whatever bill they
    // belong to.
    TableWrite materialSpec;
    materialSpec.table = "nom_bomsdetails";
    materialSpec.audit = true;
    materialSpec.fixed = {{"Itm_ID", Variant(id)}};
    materialSpec.scope = "Itm_ID = {}";
    materialSpec.scopeValue = Variant(id);

    // Collected before any write, while the rows still hold their original values.
    std::set<std::string> bills;
    for (auto* rows : {details.get(), material.get()})
        if (rows) collectBills(*rows, bills);

    // Takes a copy of the spec and turns on either only deletes or only updates and inserts, so
    // one spec serves both passes.
    auto only = [](TableWrite spec, bool deletes) {
        spec.deletes = deletes;
        spec.updates = !deletes;
        spec.inserts = !deletes;
        return spec;
    };
    // Deletions of rows first, so bills deleted next have no rows left in them.
    if (details) writeRows(ctx, *details, only(detailSpec, true));
    if (material) writeRows(ctx, *material, only(materialSpec, true));

    // A bill set lacking ID is not written.
    if (boms && boms->fieldIndex("ID") >= 0) {
        TableWrite spec;
        spec.table = "nom_boms";
        spec.audit = true;
        spec.fixed = {{"Itm_ID", Variant(id)}};
        spec.scope = "Itm_ID = {}";
        spec.scopeValue = Variant(id);
        // Counts and totals are left to refreshBomTotals and never taken from the form.
        spec.readOnly = {"NumRows", "TotalSum", "TotalWithVat"};
        const bool named = boms->fieldIndex("Name") >= 0;
        if (named) {
            // Names are stored trimmed, so "Main " and "Main" clash as one name.
            spec.derived = {"Name"};
            spec.derive = [](Recordset& row) {
                return std::vector<Variant>{Variant(trimmed(row.value("Name")))};
            };
        }
        try {
            WriteResult written = writeRows(ctx, *boms, spec);
            // The bills written are added so their counts and totals are refreshed.
            bills.insert(written.keys.begin(), written.keys.end());
        } catch (Refusal& r) {
            const auto& props = r.properties();
            auto prop = [&](const char* name) {
                for (const auto& [n, v] : props)
                    if (n == name) return v;
                return Variant();
            };
            // Only a duplicate on a column containing "Name" is turned into DuplicateName; any
            // other refusal passes on unchanged.
            if (r.code() != bllerr::DuplicateValues || !named ||
                prop("BllColumn").toString().find("Name") == std::string::npos)
                throw;
            Refusal dup(bllerr::DuplicateName);
            dup.with("BllTable", std::string("nom_boms")).with("BllColumn", std::string("Name"));
            const Variant rowId = prop("BllRowID");
            if (!isBlank(rowId)) {
                // The name of the clashing bill is found by its key among the rows still present,
                // so the refusal can show it.
                auto row = boms->clone();
                for (row->moveFirst(); !row->eof(); row->moveNext()) {
                    if (row->status() != RowStatus::Deleted &&
                        row->value("ID").toString() == rowId.toString()) {
                        dup.with("BllItem", Variant(trimmed(row->value("Name"))));
                        break;
                    }
                }
                dup.with("BllRowID", rowId);
            }
            throw dup;
        }
    }

    // Checked after the bills are written, so a row may name a bill created in this same save.
    if (details && details->fieldIndex("Bom_ID") >= 0) {
        // Never a row of a bill of another item.
        auto owned = ctx.db.prepare("SELECT 1 FROM nom_boms WHERE ID = ?1 AND Itm_ID = ?2");
        auto r = details->clone();
        r->setFilter(FilterGroup::Pending);
        if (r->recordCount() > 0) {
            for (r->moveFirst(); !r->eof(); r->moveNext()) {
                if (r->status() == RowStatus::Deleted) continue;
                const Variant bill = r->value("Bom_ID");
                owned->reset();
                // A blank bill binds null, which matches no bill, so the row is refused.
                owned->bind(1, isBlank(bill) ? Variant::null() : Variant(bill.toString()));
                owned->bindText(2, id);
                // The refusal carries the row's key.
                if (!owned->step()) throw nowhereRefusal("nom_boms", "Bom_ID", r->value("ID"));
            }
        }
    }
    // Then updates and inserts of rows, now that every bill they name exists.
    if (details) writeRows(ctx, *details, only(detailSpec, false));
    if (material) writeRows(ctx, *material, only(materialSpec, false));
    // Each bill touched by a row or written gets its counts and totals recomputed once, since the
    // set holds every key only once.
    refreshBomTotals(ctx.db, std::vector<std::string>(bills.begin(), bills.end()));
}

// Saves the item in one request: head, sub-lists, dimensions and bills, then recomputed lists,
// then the fresh item as answer.
void updNomItemsDetails(OperationContext& ctx) {
    // saveHead gives the head recordset and whether the item is new.
    auto [head, isNew] = saveHead(ctx, "UpdNomItemsDetails", kScreen);

    // A blank key stays empty here and is given a GUID just below when the item is new.
    std::string id = isBlank(head->value("ID")) ? std::string() : head->value("ID").toString();
    // A new item gets its key before any sub-list is written, since every sub-list row is stored
    // with it.
    if (isNew && id.empty()) {
        id = newGuidString();
        head->setValue("ID", Variant(id));
    }
    // Defaults, code, name checks and scales touch only a head that changed.
    if (head->status() != RowStatus::Unmodified) {
        // What a row leaves empty takes the table's defaults.
        const std::pair<const char*, int32_t> defaults[] = {{"IsActive", 1},
                                                            {"IsVat", 1},
                                                            {"IsVatAllowed", 1},
                                                            {"IsRatePrice", 0},
                                                            {"IsDma", 0},
                                                            {"IsAccPr", 0},
                                                            {"IsAccQuo", 0},
                                                            {"IsService", 0},
                                                            {"VatPriceScale", 2},
                                                            {"PriceScale", 2},
                                                            {"BasicMeasureScale", 0},
                                                            {"TaxGroup", 2},
                                                            {"PriceMake", 0},
                                                            {"WarrantyMeasure", 0},
                                                            {"LifeMeasure", 0},
                                                            {"RowsumPrintOnly", 0},
                                                            {"IsLotRequired", 0},
                                                            {"IsPacking", 0}};
        // Only fields the head carries and leaves blank are filled; a given value, including 0, is
        // kept.
        for (const auto& [name, value] : defaults)
            if (head->fieldIndex(name) >= 0 && isBlank(head->value(name)))
                head->setValue(name, Variant(value));
        // The VAT rate comes from the "Vat" setting; a setting that does not parse leaves a
        // default-constructed Decimal.
        if (head->fieldIndex("Vat") >= 0 && isBlank(head->value("Vat"))) {
            Decimal vat;
            if (auto d = Decimal::parse(setting(ctx.db, "Vat"))) vat = *d;
            head->setValue("Vat", Variant(vat));
        }
        // A blank code takes the next numeric code of nom_items.
        if (head->fieldIndex("Code") >= 0 && isBlank(head->value("Code")))
            head->setValue("Code", Variant(nextNumericCode(ctx.db, "nom_items")));
        const std::string name = trimmed(head->value("Name"));
        // The trimmed name must not belong to another item; the refusal names that item.
        if (auto other = itemName(ctx.db, "Name = ?1", Variant(name), id))
            throw Refusal(bllerr::DuplicateName).with("BllItem", Variant(*other));
        // The service flag follows the type.
        if (head->fieldIndex("IsService") >= 0 && !isBlank(head->value("ItmType_ID"))) {
            auto st = ctx.db.prepare("SELECT IsService FROM nom_itemtypes WHERE ID = ?1");
            st->bind(1, head->value("ItmType_ID"));
            if (st->step()) head->setValue("IsService", Variant(st->int64(0) != 0));
        }
        // Price scales are held to 0..8 and the measure scale to 0..4.
        clampScale(*head, "VatPriceScale", 8);
        clampScale(*head, "PriceScale", 8);
        clampScale(*head, "BasicMeasureScale", 4);
        // Commits the values set on the head before it is written.
        head->update();
    }
    // Barcodes are checked before the head or any list is written.
    if (auto barcodes = ctx.recordset("BarCodes")) checkBarcodes(ctx, *barcodes, id);

    TableWrite headSpec;
    headSpec.table = kTable;
    headSpec.audit = true;
    // With checkLastChange the head write detects a change made by someone else since it was read.
    headSpec.checkLastChange = true;
    headSpec.columnOf = headRenames();
    headSpec.readOnly = headKept();

    // Noted before any write, while every list still shows its pending rows.
    bool subChanged = false;
    for (const SubList& s : subLists())
        if (auto rows = ctx.recordset(s.property)) subChanged = subChanged || hasPending(*rows);

    if (head->status() != RowStatus::Unmodified) {
        try {
            writeRows(ctx, *head, headSpec);
        } catch (Refusal& r) {
            // A duplicate code is extended with the name of the item that holds the code.
            if (r.code() == bllerr::DuplicateCode) {
                head->moveFirst();
                if (auto other = itemName(ctx.db, "Code = ?1", head->value("Code"), id))
                    r.with("BllItem", Variant(*other));
            }
            throw;
        }
    } else if (subChanged) {
        // The head is unchanged but some list changed, so touchRow runs with the same spec,
        // including checkLastChange.
        touchRow(ctx, *head, headSpec);
    }

    // The files the item's attachments referred to before: those no record
    // refers to once it is written go from the media store.
    std::vector<std::string> media;
    // The attachments' files are listed before they are written, so files no longer referred to
    // can be released at the end.
    if (auto rows = ctx.recordset("ItemsAttachments"); rows && hasPending(*rows))
        media = mediaOfRows(ctx.db, "nom_itemsattachments", "Itm_ID", id);
    const std::string supplType = setting(ctx.db, "SupplPriceList_ID");
    for (const SubList& s : subLists()) {
        // Lists without a table are read-only here or written below through their own code.
        if (!s.table) continue;
        Ref<Recordset> rows = ctx.recordset(s.property);
        // A list the request lacks or leaves untouched is skipped.
        if (!rows || !hasPending(*rows)) continue;
        writeRows(ctx, *rows, subListWrite(s, id, supplType));
    }
    // Dimensions are written by writeItemDimensions because the group row lives in nom_items.
    if (auto dims = ctx.recordset("ItemsDimensions"); dims && hasPending(*dims))
        writeItemDimensions(ctx, *dims, id);
    {
        Ref<Recordset> boms = ctx.recordset("Boms"), details = ctx.recordset("BomsDetails"),
                       material = ctx.recordset("ItemMaterialBoms");
        auto pending = [](const Ref<Recordset>& rs) { return rs && hasPending(*rs); };
        // Sets without pending rows are passed as empty references, so writeBoms skips them.
        if (pending(boms) || pending(details) || pending(material))
            writeBoms(ctx, id, pending(boms) ? boms : Ref<Recordset>(),
                      pending(details) ? details : Ref<Recordset>(),
                      pending(material) ? material : Ref<Recordset>());
    }
    // Released only after every list has been written.
    releaseMedia(ctx.db, media);
    // What the item keeps of its lists: codes, categories and bills.
    refreshItemCodeLists(ctx.db, id);
    {
        // BomCount is recomputed on every save, whether or not bills changed.
        auto st = ctx.db.prepare(
            "UPDATE nom_items SET BomCount = (SELECT COUNT(*) FROM nom_boms WHERE Itm_ID = ?1) "
            "WHERE ID = ?1");
        st->bindText(1, id);
        st->step();
    }

    // The key is answered before the item, so a new item's caller learns its GUID.
    ctx.response.writeProperty("ID", Variant(id));
    // The answer is read from the database after the writes, so it shows defaults and recomputed
    // values.
    answerItem(ctx, id);
    // "NeedList" names the lists to refresh, joined by "|".
    const std::string need = "|" + ctx.text("NeedList") + "|";
    // The list row is sent only when asked for and a list is defined for the screen.
    if (need.find(std::string("|") + kScreen + "|") != std::string::npos)
        if (const ListDef* list = findList(kScreen))
            ctx.response.writeProperty("ListResult", Variant(readListRow(ctx.db, *list, id)));
}

}  // namespace

// The detail, save and lots operations are added here, together with the pricing, multi-item and
// bill operations.
void registerItemDetailOperations(OperationRegistry& r) {
    r.add("GetNomItemsDetails", &getNomItemsDetails, false);
    // Only the save is registered with true as the third argument.
    r.add("UpdNomItemsDetails", &updNomItemsDetails, true);
    r.add("GetNomItemsLotsSaldo", &getNomItemsLotsSaldo, false);
    registerItemPricingOperations(r);
    registerItemMultiOperations(r);
    registerItemBomOperations(r);
}

// Lets other code answer the item form's reference lists, each only when `wanted` accepts its
// property name.
void answerItemReferenceLists(OperationContext& ctx, bool (*wanted)(const OperationContext& ctx,
                                                                    std::string_view property)) {
    answerReferenceLists(ctx, kReferentials, wanted);
}

}  // namespace pelta::bll
