// Reserved quantities: every reservation for the list, one item's or one
// document's for their forms, and their saves. Each reservation row tells
// whether its item's reservations in its store exceed the store's stock
// ("IsOverReserved"); every save keeps the stores' balances
// (nom_storesaldo.QuantityReserved) equal to the sums of the reservations,
// in the same transaction.
#include <set>

#include "bll/operations/operations.h"
#include "bll/service.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

constexpr char kScreen[] = "ctxItemsReserved";
constexpr char kTable[] = "nom_itemsreserved";

// A reservation with what the screens show of it. "AvaQuantity" is the
// quantity of the item on the reservation's document.
constexpr const char* kRows =
    "SELECT r.ID, r.Itm_ID, i.Name AS ItemName, i.Code AS ItemCode, "
    "(SELECT b.BarCode FROM nom_itemsbarcodes b WHERE b.Itm_ID = r.Itm_ID ORDER BY "
    "COALESCE(b.IsDef, 0) DESC, "
    "b.BarCode LIMIT 1) AS ItemBarCode, "
    "i.Categories AS ItemCategories, v.Name AS DimValueName, m.Code AS MeasureCode, r.Lot, "
    "r.CgStore_ID, s.Name AS StoreName, r.Cg_ID, g.Name AS CgName, r.Doc_ID, d.DocNo AS DocCode, "
    "r.Quantity, (SELECT SUM(dr.Quantity) FROM trd_docrows dr WHERE dr.Doc_ID = r.Doc_ID AND "
    "dr.Itm_ID = r.Itm_ID) AS AvaQuantity, "
    "CASE WHEN (SELECT SUM(o.Quantity) FROM nom_itemsreserved o WHERE o.Itm_ID = r.Itm_ID AND "
    "o.CgStore_ID = r.CgStore_ID) > COALESCE((SELECT ss.Quantity FROM nom_storesaldo ss WHERE "
    "ss.Itm_ID = r.Itm_ID AND ss.Store_ID = r.CgStore_ID), 0) THEN 1 ELSE 0 END AS IsOverReserved, "
    "r.Note, r.CU, r.CD, r.LU, r.LD "
    "FROM nom_itemsreserved r JOIN nom_items i ON i.ID = r.Itm_ID "
    "LEFT JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
    "LEFT JOIN nom_measures m ON m.ID = i.Measure_ID "
    "LEFT JOIN nom_stores s ON s.ID = r.CgStore_ID "
    "LEFT JOIN nom_contragents g ON g.ID = r.Cg_ID "
    "LEFT JOIN trd_documents d ON d.ID = r.Doc_ID ";

const FieldDef kRowFields[] = {
    field("ItemName", FieldType::Text),          field("ItemCode", FieldType::Text),
    field("ItemBarCode", FieldType::Text),       field("ItemCategories", FieldType::Text),
    field("DimValueName", FieldType::Text),      field("MeasureCode", FieldType::Text),
    field("StoreName", FieldType::Text),         field("CgName", FieldType::Text),
    field("DocCode", FieldType::Text),           decimalField("AvaQuantity", 18, 6),
    field("IsOverReserved", FieldType::Boolean),
};

const ReferenceList kStores[] = {
    {.property = "Store",
     .columns = "ID, Code, Name, Name AS FullName",
     .from = "nom_stores",
     .orderBy = "Name",
     .fields = {field("FullName", FieldType::Text)}},
};

const ReferenceList kListReferences[] = {
    kStores[0],
    {.property = "ItmDimensions",
     .columns = "ID, Name, ValueType, IsRequired",
     .from = "nom_dimensions",
     .orderBy = "Name"},
    {.property = "ItmDimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
};

// The lines of a document as its reservations compare with them: per item
// (its key as "ID") in the document's store, without a lot.
constexpr const char* kDocumentItems =
    "SELECT dr.Itm_ID AS ID, i.Code, i.Name, m.Code AS MeasureCode, '' AS Lot, "
    "d.Store_ID AS CgStore_ID, SUM(dr.Quantity) AS AvaQuantity "
    "FROM trd_docrows dr JOIN trd_documents d ON d.ID = dr.Doc_ID "
    "JOIN nom_items i ON i.ID = dr.Itm_ID LEFT JOIN nom_measures m ON m.ID = i.Measure_ID "
    "WHERE dr.Doc_ID = ?1 GROUP BY dr.Itm_ID, i.Code, i.Name, m.Code, d.Store_ID ORDER BY i.Code";

const FieldDef kDocumentItemFields[] = {
    field("ID", FieldType::Guid),       field("MeasureCode", FieldType::Text),
    field("Lot", FieldType::Text),      field("CgStore_ID", FieldType::Guid),
    decimalField("AvaQuantity", 18, 6),
};

// Whose reservations a form shows: an item's or a document's.
struct Scope {
    const char* property;  // "Itm_ID" or "Doc_ID"
    std::string key;
};

Scope formScope(OperationContext& ctx) {
    if (!ctx.text("Doc_ID").empty()) return {"Doc_ID", ctx.text("Doc_ID")};
    return {"Itm_ID", ctx.text("Itm_ID")};
}

Ref<Recordset> readRows(OperationContext& ctx, const Scope* scope) {
    if (!scope)
        return readRecordset(ctx.db, std::string(kRows) + "ORDER BY i.Code, s.Name, r.ID", {},
                             kRowFields);
    Variant key[] = {Variant(scope->key)};
    return readRecordset(
        ctx.db,
        std::string(kRows) + "WHERE r." + scope->property + " = ?1 ORDER BY i.Code, s.Name, r.ID",
        key, kRowFields);
}

// The items whose reservations a save changes: those the changed rows held
// before (as stored) and hold now.
std::set<std::string> touchedItems(OperationContext& ctx, Recordset& rows) {
    std::set<std::string> items;
    auto before = ctx.db.prepare("SELECT Itm_ID FROM nom_itemsreserved WHERE ID = ?1");
    rows.setFilter(FilterGroup::Pending);
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const bool deleted = rows.status() == RowStatus::Deleted;
        const Variant id = deleted ? rows.originalValue("ID") : rows.value("ID");
        if (!isBlank(id)) {
            before->reset();
            before->bind(1, id);
            if (before->step()) items.emplace(before->text(0));
        }
        if (!deleted && !isBlank(rows.value("Itm_ID"))) items.insert(trimmed(rows.value("Itm_ID")));
    }
    rows.clearFilter();
    return items;
}

// The balances of the items' stores take the sums of their reservations; a
// store where an item is reserved without a balance gets one, of no stock.
void refreshReservedBalances(OperationContext& ctx, const std::set<std::string>& items) {
    auto missing = ctx.db.prepare(
        "SELECT DISTINCT r.CgStore_ID FROM nom_itemsreserved r WHERE r.Itm_ID = ?1 AND NOT EXISTS "
        "(SELECT 1 FROM nom_storesaldo s WHERE s.Itm_ID = r.Itm_ID AND s.Store_ID = r.CgStore_ID)");
    auto add = ctx.db.prepare(
        "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, TotalSum) "
        "VALUES (?1, ?2, ?3, 0, 0, 0)");
    auto sums = ctx.db.prepare(
        "UPDATE nom_storesaldo SET QuantityReserved = COALESCE((SELECT SUM(r.Quantity) FROM "
        "nom_itemsreserved r WHERE r.Itm_ID = nom_storesaldo.Itm_ID AND r.CgStore_ID = "
        "nom_storesaldo.Store_ID), 0) WHERE Itm_ID = ?1");
    for (const std::string& item : items) {
        std::vector<std::string> stores;
        missing->reset();
        missing->bindText(1, item);
        while (missing->step())
            stores.emplace_back(missing->text(0));
        for (const std::string& store : stores) {
            add->reset();
            add->bindText(1, newGuidString());
            add->bindText(2, store);
            add->bindText(3, item);
            add->step();
        }
        sums->reset();
        sums->bindText(1, item);
        sums->step();
    }
}

// A reservation is of an item in a store: a new or changed row without
// either (the null key counts as none) is refused naming the row.
void requireItemAndStore(Recordset& rows, bool itemGiven) {
    constexpr std::string_view kNullKey = "{00000000-0000-0000-0000-000000000000}";
    auto none = [](const Variant& v) { return isBlank(v) || trimmed(v) == kNullKey; };
    rows.setFilter(FilterGroup::Pending);
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        if (rows.status() == RowStatus::Deleted) continue;
        const bool noStore = none(rows.value("CgStore_ID"));
        if (noStore || (!itemGiven && none(rows.value("Itm_ID")))) {
            Refusal r(bllerr::ExistingLinks);
            r.with("BllTable", std::string(noStore ? "nom_stores" : "nom_items"))
                .with("BllColumn", std::string(noStore ? "CgStore_ID" : "Itm_ID"));
            if (!isBlank(rows.value("ID"))) r.with("BllRowID", rows.value("ID"));
            rows.clearFilter();
            throw r;
        }
    }
    rows.clearFilter();
}

// Writes the pending reservations (within `scope` for a form) and the
// balances they change.
void writeReservations(OperationContext& ctx, const Scope* scope) {
    Ref<Recordset> rows = ctx.recordset("ItemsReserved");
    if (!rows || !hasPending(*rows)) return;
    const bool itemGiven = scope && std::string_view(scope->property) == "Itm_ID";
    requireItemAndStore(*rows, itemGiven);
    std::set<std::string> items = touchedItems(ctx, *rows);
    if (itemGiven) items.insert(scope->key);
    TableWrite w;
    w.table = kTable;
    w.audit = true;
    if (scope) {
        w.fixed = {{scope->property, Variant(scope->key)}};
        w.scope = std::string(scope->property) + " = {}";
        w.scopeValue = Variant(scope->key);
    }
    writeRows(ctx, *rows, w);
    refreshReservedBalances(ctx, items);
}

// Request: the frame's list request; response "ItemsReserved" and the
// stores and item dimensions the list filters by.
void getNomItemsReservedList(OperationContext& ctx) {
    ctx.response.writeProperty("ItemsReserved", Variant(readRows(ctx, nullptr)));
    answerReferenceLists(ctx, kListReferences);
}

// Request "ItemsReserved", "NeedFetch"; response "ItemsReserved" (every
// reservation again when asked).
void updNomItemsReservedList(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    writeReservations(ctx, nullptr);
    if (ctx.flag("NeedFetch"))
        ctx.response.writeProperty("ItemsReserved", Variant(readRows(ctx, nullptr)));
}

// What the form names its record by: the item's code and name, or the
// document's number and its contragent's name.
void answerHead(OperationContext& ctx, const Scope& scope) {
    const bool document = std::string_view(scope.property) == "Doc_ID";
    auto head = ctx.db.prepare(
        document ? "SELECT d.DocNo, g.Name FROM trd_documents d LEFT JOIN nom_contragents g ON "
                   "g.ID = d.Cg_ID WHERE d.ID = ?1"
                 : "SELECT Code, Name FROM nom_items WHERE ID = ?1");
    head->bindText(1, scope.key);
    const bool found = head->step();
    for (int i = 0; i < 2; ++i)
        ctx.response.writeProperty(i == 0 ? "Code" : "Name",
                                   found ? Variant(head->text(i)) : Variant(""));
}

// Request "Itm_ID" or "Doc_ID", "Referentials"; response "ItemsReserved",
// the record's "Code" and "Name", "Store" and, for a document, its lines
// as "Items".
void getNomItemsReservedDetails(OperationContext& ctx) {
    const Scope scope = formScope(ctx);
    ctx.response.writeProperty("ItemsReserved", Variant(readRows(ctx, &scope)));
    answerHead(ctx, scope);
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kStores);
    if (std::string_view(scope.property) == "Doc_ID") {
        Variant key[] = {Variant(scope.key)};
        ctx.response.writeProperty(
            "Items", Variant(readRecordset(ctx.db, kDocumentItems, key, kDocumentItemFields)));
    }
}

// Request "Itm_ID" or "Doc_ID", "ItemsReserved", "NeedFetch": rows of
// another item or document are not reached.
void updNomItemsReservedDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const Scope scope = formScope(ctx);
    if (scope.key.empty()) throw Refusal(bllerr::ConcurrentChange);
    writeReservations(ctx, &scope);
    if (ctx.flag("NeedFetch"))
        ctx.response.writeProperty("ItemsReserved", Variant(readRows(ctx, &scope)));
}

}  // namespace

void registerReservedOperations(OperationRegistry& r) {
    r.add("GetNomItemsReservedList", &getNomItemsReservedList, false);
    r.add("UpdNomItemsReservedList", &updNomItemsReservedList, true);
    r.add("GetNomItemsReservedDetails", &getNomItemsReservedDetails, false);
    r.add("UpdNomItemsReservedDetails", &updNomItemsReservedDetails, true);
}

}  // namespace pelta::bll
