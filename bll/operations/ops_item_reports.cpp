// The reports of the items: the minimum and maximum quantities reached in
// the stores, the cost of the finished products through their bills of
// materials, and the reserved quantities.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bll/operations/operations.h"
#include "bll/operations/reports.h"
#include "bll/service.h"
#include "bll/store/reads.h"

namespace pelta::bll {

namespace {

constexpr char kItemsScreen[] = "ctxItems";

std::string p(int i) {
    return "?" + std::to_string(i);
}

// Among the dimension values joined by U+0001 in ?i: the item's group
// value or any of its values of other dimensions; every item when empty.
std::string amongDimValues(const std::string& item, int i) {
    return "(" + amongKeys(item + ".DimValue_ID", i) +
           " OR EXISTS (SELECT 1 FROM nom_itemsdimvalues x WHERE x.Itm_ID = " + item + ".ID AND " +
           amongKeys("x.ListValue_ID", i) + "))";
}

// ---- reached minimum and maximum quantities ---------------------------------------------

// No request; response the value lists of the filter.
void getNomItmMinMaxQuantityFilter(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    ctx.response.writeProperty(
        "CgStore", Variant(readRecordset(ctx.db,
                                         "SELECT ID, Code, Name FROM nom_stores WHERE IsActive = 1 "
                                         "ORDER BY Name")));
    ctx.response.writeProperty(
        "ItemType", Variant(readRecordset(ctx.db,
                                          "SELECT ID, Name FROM nom_itemtypes WHERE IsActive = 1 "
                                          "ORDER BY Name")));
    answerItemDimensionLists(ctx);
}

// ?1 the store (every store when empty), ?2 and ?3 the period of the sales
// (either may be Null), ?4 the minimum reached, ?5 the maximum reached
// (neither: every limit), ?6 the items, ?7 the dimension values, ?8 the
// item types. A store's quantity is its stock (none: 0); the minimum is
// reached at or below it, the maximum at or above.
std::string minMaxSql() {
    return "WITH r AS (SELECT i.ID AS Itm_ID, i.Code AS ItmCode, i.Name AS ItmName, m.Code AS "
           "MeasureCode, i.DimValue_ID, dv.Name AS DimValueName, q.CgStore_ID AS Store_ID, "
           "st.Name AS StoreName, q.MinQuantity AS MinQ, q.MaxQuantity AS MaxQ, "
           "IFNULL(s.Quantity, 0) AS Qty, IFNULL(s.QuantityReserved, 0) AS Reserved, "
           "IFNULL((SELECT SUM(dr.Quantity) FROM trd_docrows dr JOIN trd_documents d ON d.ID = "
           "dr.Doc_ID WHERE d.ModuleID = 2 AND d.Store_ID = q.CgStore_ID AND dr.Itm_ID = i.ID AND "
           "(?2 IS NULL OR d.DocDate >= ?2) AND (?3 IS NULL OR d.DocDate < ?3 + 1)), 0) AS Sold "
           "FROM nom_itemsminquo q JOIN nom_items i ON i.ID = q.Itm_ID "
           "JOIN nom_stores st ON st.ID = q.CgStore_ID "
           "JOIN nom_measures m ON m.ID = i.Measure_ID "
           "LEFT JOIN nom_dimvalues dv ON dv.ID = i.DimValue_ID "
           "LEFT JOIN nom_storesaldo s ON s.Store_ID = q.CgStore_ID AND s.Itm_ID = i.ID "
           "WHERE i.IsActive = 1 AND (?1 = '' OR q.CgStore_ID = ?1) AND " +
           amongKeys("i.ID", 6) + " AND " + amongDimValues("i", 7) + " AND " +
           amongKeys("i.ItmType_ID", 8) +
           ") SELECT Itm_ID, ItmCode, ItmName, MeasureCode, DimValue_ID, DimValueName, Store_ID, "
           "StoreName, MinQ AS MinQuantity, MaxQ AS MaxQuantity, Qty AS Quantity, Reserved AS "
           "QuantityReserved, Sold AS SellQuo, CASE WHEN Qty <= MinQ THEN 'Минимално' WHEN Qty >= "
           "MaxQ THEN 'Максимално' END AS Reached, CASE WHEN Qty <= MinQ THEN MaxQ - Qty END AS "
           "OrderQuo, CASE WHEN Qty >= MaxQ THEN Qty - MaxQ END AS ExcessQuo FROM r WHERE (?4 <> 0 "
           "AND Qty <= MinQ) OR (?5 <> 0 AND Qty >= MaxQ) OR (?4 = 0 AND ?5 = 0) "
           "ORDER BY DimValueName, ItmName, ItmCode, StoreName";
}

// Request the filter's parameters; response "Report", one row per product
// and store whose limit was reached: the limits, the stock, the reserved
// and the sold quantities, which limit ("Reached"), the quantity to order
// up to the maximum and the quantity above it.
void repNomItemsMinMaxQuantity(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    static const std::string sql = minMaxSql();
    const Variant params[] = {Variant(ctx.text("Store")),
                              ctx.day("FD"),
                              ctx.day("TD"),
                              Variant(ctx.flag("ItmMinQuo")),
                              Variant(ctx.flag("ItmMaxQuo")),
                              Variant(ctx.text("Items")),
                              Variant(ctx.text("ItmDimensions")),
                              Variant(ctx.text("ItmTypes"))};
    std::vector<FieldDef> fields;
    for (const char* name : {"MinQuantity", "MaxQuantity", "Quantity", "QuantityReserved",
                             "SellQuo", "OrderQuo", "ExcessQuo"})
        fields.push_back(decimalField(name, 18, 6));
    for (const char* name : {"DimValueName", "Reached"})
        fields.push_back(field(name, FieldType::Text));
    ctx.response.writeProperty("Report", Variant(readRecordset(ctx.db, sql, params, fields)));
}

// ---- cost through bills of materials ----------------------------------------------------

// No request; response the value lists of the filter.
void getNomBomsCostFilter(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    ctx.response.writeProperty(
        "PriceListType", Variant(readRecordset(ctx.db,
                                               "SELECT ID, Code, Name FROM nom_pricelisttypes "
                                               "WHERE IsActive = 1 ORDER BY Name")));
    ctx.response.writeProperty(
        "ItmTypes", Variant(readRecordset(ctx.db,
                                          "SELECT ID, Name FROM nom_itemtypes WHERE IsActive = 1 "
                                          "ORDER BY Name")));
    answerItemDimensionLists(ctx);
}

struct ItemDimension {
    std::string id, name, field;
};

// The active dimensions of items, each with the field of the report that
// carries its value ("Dim1_ItmDim" ...).
std::vector<ItemDimension> itemDimensions(Database& db) {
    std::vector<ItemDimension> dims;
    auto st = db.prepare(
        "SELECT ID, Name FROM nom_dimensions WHERE IsActive = 1 AND Type = 2 ORDER BY "
        "Name, ID");
    while (st->step()) {
        std::string field = "Dim" + std::to_string(dims.size() + 1) + "_ItmDim";
        dims.push_back({std::string(st->text(0)), std::string(st->text(1)), std::move(field)});
    }
    return dims;
}

// A price of type ?t of the item `item` in its base measure (raw).
std::string priceOf(const std::string& item, int t) {
    return "(SELECT pr.BasePrice FROM nom_prices pr WHERE pr.PlType_ID = " + p(t) +
           " AND pr.Cg_ID IS NULL AND pr.Itm_ID = " + item + ".ID AND pr.Measure_ID = " + item +
           ".Measure_ID LIMIT 1)";
}

// Every row of the active bills of the finished products chosen. ?1 the
// price list type, ?2 the day of the last delivery prices (Null: the last
// ones), ?3 the supplier price list type, ?4 the products, ?5 the dimension
// values, ?6 the item types, ?7 the default item dimension, then from ?8
// each dimension's key. A component's delivery price is the price of its
// last purchase on or before the day, else its supplier price.
std::string bomsCostSql(const std::vector<ItemDimension>& dims) {
    std::string sql =
        "SELECT b.ID AS Bom_ID, b.Name AS BomName, fg.ID AS Fg_ID, fg.Code AS FgCode, fg.Name AS "
        "FgName, b.Quantity AS BomQuantity, " +
        priceOf("fg", 1) +
        " AS FgPrice, r.RowNo AS BomRowNo, c.ID AS Itm_ID, c.Code AS ItmCode, c.Name AS ItmName, "
        "m.Code AS MeasureCode, r.Quantity AS Quantity, COALESCE((SELECT dr.Price FROM trd_docrows "
        "dr JOIN trd_documents d ON d.ID = dr.Doc_ID WHERE d.ModuleID = 1 AND dr.Itm_ID = c.ID AND "
        "dr.Price IS NOT NULL AND (?2 IS NULL OR d.DocDate < ?2 + 1) ORDER BY d.DocDate DESC, "
        "d.DocNo DESC, d.ID DESC LIMIT 1), " +
        priceOf("c", 3) + ") AS SupplPrice, " + priceOf("c", 1) + " AS Price";
    for (size_t k = 0; k < dims.size(); ++k) {
        const std::string key = p(static_cast<int>(k) + 8);
        sql +=
            ", COALESCE((SELECT v.Name FROM nom_itemsdimvalues x JOIN nom_dimvalues v ON v.ID = "
            "x.ListValue_ID WHERE x.Itm_ID = c.ID AND x.Dimension_ID = " +
            key +
            " ORDER BY v.Name LIMIT 1), (SELECT v.Name FROM nom_dimvalues v WHERE v.ID = "
            "c.DimValue_ID AND " +
            key + " = ?7)) AS " + dims[k].field;
    }
    sql +=
        " FROM nom_boms b JOIN nom_items fg ON fg.ID = b.Itm_ID JOIN nom_bomsdetails r ON "
        "r.Bom_ID = b.ID JOIN nom_items c ON c.ID = r.Itm_ID LEFT JOIN nom_measures m ON m.ID = "
        "IFNULL(r.Measure_ID, c.Measure_ID) WHERE b.IsActive = 1 AND fg.IsActive = 1 AND " +
        amongKeys("fg.ID", 4) + " AND " + amongDimValues("fg", 5) + " AND " +
        amongKeys("fg.ItmType_ID", 6) + " ORDER BY fg.Name, fg.Code, b.Name, b.ID, r.RowNo, r.ID";
    return sql;
}

std::optional<Decimal> decimalOf(const Variant& v) {
    if (v.isNull() || v.isEmpty()) return std::nullopt;
    return v.toDecimal();
}

Variant value(const std::optional<Decimal>& d) {
    return d ? Variant(d->round(8)) : Variant::null();
}

// One line of the report: a component (or the components pooled under one
// value of a dimension), or a bill's total.
struct CostLine {
    std::string itmId, code, name, measure;
    std::optional<Decimal> quantity, supplPrice, cost, price, priceSum, margin;
    std::vector<std::string> dims;
    bool total = false;
};

// Request "TD", "RepType" (1 analytic: every row of each bill and its
// total; 2 synthetic: the totals only), "PriceList", "PoolItmDim" (a
// dimension: a bill's components of one value of it are pooled into one
// line named after the value), "Items", "ItmDimensions", "ItmTypes".
// Response "Report" and "Dimensions" (ID, Name and Field of each dimension
// whose values the lines carry). A bill's total line holds the bill's
// quantity of the product, the cost of its components, the cost of one
// unit, the product's price in the list, the value of the quantity at that
// price and the margin of the price over the cost, in percent of the price.
void repNomBomsCost(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    const std::vector<ItemDimension> dims = itemDimensions(ctx.db);
    std::vector<Variant> params = {Variant(ctx.text("PriceList")),
                                   ctx.day("TD"),
                                   Variant(setting(ctx.db, "SupplPriceList_ID")),
                                   Variant(ctx.text("Items")),
                                   Variant(ctx.text("ItmDimensions")),
                                   Variant(ctx.text("ItmTypes")),
                                   Variant(setting(ctx.db, "DefItmDimension_ID"))};
    for (const ItemDimension& d : dims)
        params.push_back(Variant(d.id));
    std::vector<FieldDef> shapes = {decimalField("BomQuantity", 18, 6),
                                    decimalField("Quantity", 18, 6), decimalField("FgPrice", 18, 8),
                                    decimalField("SupplPrice", 18, 8),
                                    decimalField("Price", 18, 8)};
    for (const ItemDimension& d : dims)
        shapes.push_back(field(d.field.c_str(), FieldType::Text));
    auto rows = readRecordset(ctx.db, bomsCostSql(dims), params, shapes);

    const bool synthetic = ctx.text("RepType") == "2";
    const std::string pool = ctx.text("PoolItmDim");
    int poolField = -1;
    for (size_t k = 0; k < dims.size(); ++k)
        if (dims[k].id == pool) poolField = static_cast<int>(k);

    std::vector<FieldDef> out = {
        field("Bom_ID", FieldType::Text),      field("BomName", FieldType::Text),
        field("Fg_ID", FieldType::Text),       field("FgCode", FieldType::Text),
        field("FgName", FieldType::Text),      field("SeqNo", FieldType::Long),
        field("RowNo", FieldType::Long),       field("Itm_ID", FieldType::Text),
        field("ItmCode", FieldType::Text),     field("ItmName", FieldType::Text),
        field("MeasureCode", FieldType::Text), decimalField("Quantity", 18, 6),
        decimalField("SupplPrice", 18, 8),     decimalField("CostSum", 18, 8),
        decimalField("Price", 18, 8),          decimalField("PriceSum", 18, 8),
        decimalField("Margin", 18, 8),         field("IsTotal", FieldType::Boolean),
        field("Style", FieldType::Text)};
    for (const ItemDimension& d : dims)
        out.push_back(field(d.field.c_str(), FieldType::Text));
    auto report = emptyList(out);

    struct Bill {
        std::string id, name, fgId, fgCode, fgName;
        Decimal quantity;
        std::optional<Decimal> fgPrice;
        std::vector<CostLine> lines;
    };
    auto writeBill = [&](const Bill& bill, int32_t seqNo) {
        auto put = [&](const CostLine& line, std::optional<int32_t> rowNo) {
            report->addNew();
            report->setValue("Bom_ID", Variant(bill.id));
            report->setValue("BomName", Variant(bill.name));
            report->setValue("Fg_ID", Variant(bill.fgId));
            report->setValue("FgCode", Variant(bill.fgCode));
            report->setValue("FgName", Variant(bill.fgName));
            report->setValue("SeqNo", Variant(seqNo));
            report->setValue("RowNo", rowNo ? Variant(*rowNo) : Variant::null());
            report->setValue("Itm_ID", line.itmId.empty() ? Variant::null() : Variant(line.itmId));
            report->setValue("ItmCode", Variant(line.code));
            report->setValue("ItmName", Variant(line.name));
            report->setValue("MeasureCode", Variant(line.measure));
            report->setValue("Quantity",
                             line.quantity ? Variant(line.quantity->round(6)) : Variant::null());
            report->setValue("SupplPrice", value(line.supplPrice));
            report->setValue("CostSum", value(line.cost));
            report->setValue("Price", value(line.price));
            report->setValue("PriceSum", value(line.priceSum));
            report->setValue("Margin", value(line.margin));
            report->setValue("IsTotal", Variant(line.total));
            report->setValue("Style", Variant(std::string(line.total ? "Bold" : "")));
            for (size_t k = 0; k < dims.size() && k < line.dims.size(); ++k)
                report->setValue(dims[k].field,
                                 line.dims[k].empty() ? Variant::null() : Variant(line.dims[k]));
            report->update();
        };
        // Components of one value of the pooled dimension become one line.
        std::vector<CostLine> lines;
        std::map<std::string, size_t> pooled;
        Decimal cost;
        for (const CostLine& line : bill.lines) {
            if (line.cost) cost += *line.cost;
            const std::string key = poolField >= 0 ? line.dims[poolField] : std::string();
            if (key.empty()) {
                lines.push_back(line);
                continue;
            }
            auto [at, added] = pooled.try_emplace(key, lines.size());
            if (added) {
                CostLine p;
                p.name = key;
                p.cost = line.cost;
                p.priceSum = line.priceSum;
                p.dims.assign(dims.size(), std::string());
                p.dims[poolField] = key;
                lines.push_back(std::move(p));
                continue;
            }
            CostLine& p = lines[at->second];
            if (line.cost) p.cost = p.cost.value_or(Decimal()) + *line.cost;
            if (line.priceSum) p.priceSum = p.priceSum.value_or(Decimal()) + *line.priceSum;
        }
        if (!synthetic) {
            int32_t rowNo = 0;
            for (const CostLine& line : lines)
                put(line, ++rowNo);
        }
        CostLine total;
        total.total = true;
        total.code = bill.fgCode;
        total.name = "Общо";
        total.quantity = bill.quantity;
        total.cost = cost;
        total.supplPrice = cost / bill.quantity;
        total.price = bill.fgPrice;
        if (bill.fgPrice) {
            total.priceSum = *bill.fgPrice * bill.quantity;
            if (*bill.fgPrice != Decimal())
                total.margin = (*bill.fgPrice - *total.supplPrice) * Decimal(100) / *bill.fgPrice;
        }
        put(total, std::nullopt);
    };

    std::optional<Bill> bill;
    int32_t seqNo = 0;
    if (rows->recordCount() > 0)
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string bomId = rows->value("Bom_ID").toString();
            if (!bill || bill->id != bomId) {
                if (bill) writeBill(*bill, ++seqNo);
                bill = Bill{bomId,
                            rows->value("BomName").toString(),
                            rows->value("Fg_ID").toString(),
                            rows->value("FgCode").toString(),
                            rows->value("FgName").toString(),
                            rows->value("BomQuantity").toDecimal(),
                            decimalOf(rows->value("FgPrice")),
                            {}};
            }
            CostLine line;
            line.itmId = rows->value("Itm_ID").toString();
            line.code = rows->value("ItmCode").toString();
            line.name = rows->value("ItmName").toString();
            const Variant measure = rows->value("MeasureCode");
            line.measure = measure.isNull() ? std::string() : measure.toString();
            line.quantity = decimalOf(rows->value("Quantity"));
            line.supplPrice = decimalOf(rows->value("SupplPrice"));
            line.price = decimalOf(rows->value("Price"));
            if (line.quantity && line.supplPrice) line.cost = *line.quantity * *line.supplPrice;
            if (line.quantity && line.price) line.priceSum = *line.quantity * *line.price;
            for (const ItemDimension& d : dims) {
                const Variant v = rows->value(d.field);
                line.dims.push_back(v.isNull() ? std::string() : v.toString());
            }
            bill->lines.push_back(std::move(line));
        }
    if (bill) writeBill(*bill, ++seqNo);
    report->updateBatch();
    if (report->recordCount() > 0) report->moveFirst();
    ctx.response.writeProperty("Report", Variant(report));

    auto dimensions = emptyList({field("ID", FieldType::Text), field("Name", FieldType::Text),
                                 field("Field", FieldType::Text)});
    for (const ItemDimension& d : dims) {
        dimensions->addNew();
        dimensions->setValue("ID", Variant(d.id));
        dimensions->setValue("Name", Variant(d.name));
        dimensions->setValue("Field", Variant(d.field));
        dimensions->update();
    }
    dimensions->updateBatch();
    ctx.response.writeProperty("Dimensions", Variant(dimensions));
}

// ---- reserved quantities ----------------------------------------------------------------

// No request; response the value lists of the filter.
void getNomRepItemsReservedFilter(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    auto list = [&](const char* property, const char* sql) {
        ctx.response.writeProperty(property, Variant(readRecordset(ctx.db, sql)));
    };
    list("Store", "SELECT ID, Code, Name FROM nom_stores WHERE IsActive = 1 ORDER BY Name");
    list("ItmTypes", "SELECT ID, Name FROM nom_itemtypes WHERE IsActive = 1 ORDER BY Name");
    answerItemDimensionLists(ctx);
    list("Measures", "SELECT ID, Code, Name FROM nom_measures WHERE IsActive = 1 ORDER BY Code");
    list("CgTypes", "SELECT ID, Code, Name FROM nom_cgtypes WHERE IsActive = 1 ORDER BY Name");
    list("CgDimensions",
         "SELECT ID, Code, Name FROM nom_cgdimensions WHERE IsActive = 1 ORDER BY Code");
    list("CgDimValues",
         "SELECT v.ID, v.Dimension_ID, v.Code, d.Name || ': ' || v.Name AS Name FROM "
         "nom_cgdimvalues v JOIN nom_cgdimensions d ON d.ID = v.Dimension_ID WHERE v.IsActive = 1 "
         "ORDER BY d.Code, v.Name");
}

// A balance of the item of reservation `r` summed over the stores of ?5
// (none: the reservation's own store).
std::string storeSum(const char* column) {
    return std::string("(SELECT SUM(s.") + column +
           ") FROM nom_storesaldo s WHERE s.Itm_ID = r.Itm_ID AND ((?5 = '' AND s.Store_ID = "
           "r.CgStore_ID) OR (?5 <> '' AND " +
           amongKeys("s.Store_ID", 5) + ")))";
}

// Every reservation the filter lets through. ?1 and ?2 the first and last
// day of the reservation's date (its document's date, else the day it was
// entered), ?3 the stores, ?4 the kind of rows (2 only those
// the document delivered some of, 3 only those still holding a quantity,
// else all), ?5 the stores whose stock is shown, ?6 the items, ?7 the
// dimension values, ?8 the item types, ?9 the measures, ?10 the
// contragents, ?11 the departments (a department with a store of its own
// stands for its contragent's reservations there, one without for all its
// contragent's), ?12 the contragents' dimension values, ?13 their types.
// The document owes "AvaQuantity" of the item; what the reservation holds
// beyond that was delivered ("Delivered"), the rest is still reserved
// ("Remaining").
std::string reservedSql() {
    return "WITH q AS (SELECT r.ID, r.Itm_ID, i.Code AS ItmCode, i.Name AS ItmName, m.Code AS "
           "MeasureCode, r.Lot, r.CgStore_ID, st.Name AS CgStoreName, r.Cg_ID, g.Name AS CgName, "
           "r.Doc_ID, d.DocNo AS DocCode, COALESCE(d.DocDate, r.CD) AS ResDate, r.Quantity, "
           "(SELECT SUM(dr.Quantity) FROM trd_docrows dr WHERE dr.Doc_ID = r.Doc_ID AND dr.Itm_ID "
           "= r.Itm_ID) AS AvaQuantity, " +
           storeSum("Quantity") + " AS StoreQuantity, " + storeSum("QuantityReserved") +
           " AS StoreReserved, r.Note FROM nom_itemsreserved r JOIN nom_items i ON i.ID = "
           "r.Itm_ID LEFT JOIN nom_measures m ON m.ID = i.Measure_ID LEFT JOIN nom_stores st ON "
           "st.ID = r.CgStore_ID LEFT JOIN nom_contragents g ON g.ID = r.Cg_ID LEFT JOIN "
           "trd_documents d ON d.ID = r.Doc_ID WHERE " +
           amongKeys("r.CgStore_ID", 3) + " AND " + amongKeys("r.Itm_ID", 6) + " AND " +
           amongDimValues("i", 7) + " AND " + amongKeys("i.ItmType_ID", 8) + " AND " +
           amongKeys("i.Measure_ID", 9) + " AND " + amongKeys("r.Cg_ID", 10) +
           " AND (?11 = '' OR EXISTS (SELECT 1 FROM nom_cgdepartments dp WHERE dp.Cg_ID = r.Cg_ID "
           "AND (dp.CgStore_ID IS NULL OR dp.CgStore_ID = r.CgStore_ID) AND " +
           amongKeys("dp.ID", 11) +
           ")) AND (?12 = '' OR EXISTS (SELECT 1 FROM nom_cgdimlinks l WHERE l.Cg_ID = r.Cg_ID "
           "AND " +
           amongKeys("l.DimValue_ID", 12) + ")) AND " + amongKeys("g.CgType_ID", 13) +
           "), e AS (SELECT q.*, CASE WHEN Doc_ID IS NULL OR Quantity <= IFNULL(AvaQuantity, 0) "
           "THEN 0 ELSE Quantity - IFNULL(AvaQuantity, 0) END AS Delivered FROM q WHERE ResDate >= "
           "?1 AND ResDate < ?2 + 1) SELECT ID, Itm_ID, "
           "ItmCode, ItmName, MeasureCode, Lot, CgStore_ID, CgStoreName, Cg_ID, CgName, Doc_ID, "
           "DocCode, ResDate, Quantity, AvaQuantity, Delivered, Quantity - Delivered AS "
           "Remaining, IFNULL(StoreQuantity, 0) AS StoreQuantity, IFNULL(StoreQuantity, 0) - "
           "IFNULL(StoreReserved, 0) AS StoreAvailable, Note FROM e WHERE (?4 <> 2 OR Delivered > "
           "0) AND (?4 <> 3 OR Quantity > Delivered) ORDER BY ItmName, ItmCode, Itm_ID, "
           "CgStoreName, CgName, ResDate, ID";
}

// Request the filter's parameters; response "Report", one row per
// reservation: the product, store, contragent and document, the quantity
// reserved, the document's quantity not delivered, the delivered and the
// still reserved parts, and the stock of the product in the stores of the
// calculation with what of it is not reserved.
void repNomItemsReserved(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    static const std::string sql = reservedSql();
    const std::string kind = ctx.text("RepType");
    const int32_t rows = kind == "2" ? 2 : kind == "3" ? 3 : 1;
    // A period open at an end reaches the first or last day there is.
    const Variant from = ctx.day("FD"), to = ctx.day("TD");
    const Variant params[] = {from.isNull() ? Variant(pelta::Date{-657434}) : from,
                              to.isNull() ? Variant(pelta::Date{2958465}) : to,
                              Variant(ctx.text("CgStore")),
                              Variant(rows),
                              Variant(ctx.text("StoreSaldoCgStore")),
                              Variant(ctx.text("Items")),
                              Variant(ctx.text("ItmDimensions")),
                              Variant(ctx.text("ItmTypes")),
                              Variant(ctx.text("Measures")),
                              Variant(ctx.text("CgList")),
                              Variant(ctx.text("CgDeps")),
                              Variant(ctx.text("CgDimensions")),
                              Variant(ctx.text("CgTypes"))};
    std::vector<FieldDef> fields = {field("ResDate", FieldType::Date)};
    for (const char* name :
         {"Quantity", "AvaQuantity", "Delivered", "Remaining", "StoreQuantity", "StoreAvailable"})
        fields.push_back(decimalField(name, 18, 6));
    ctx.response.writeProperty("Report", Variant(readRecordset(ctx.db, sql, params, fields)));
}

}  // namespace

void registerItemReportOperations(OperationRegistry& r) {
    r.add("GetNomItmMinMaxQuantityFilter", &getNomItmMinMaxQuantityFilter, false);
    r.add("RepNomItemsMinMaxQuantity", &repNomItemsMinMaxQuantity, false);
    r.add("GetNomBomsCostFilter", &getNomBomsCostFilter, false);
    r.add("RepNomBomsCost", &repNomBomsCost, false);
    r.add("GetNomRepItemsReservedFilter", &getNomRepItemsReservedFilter, false);
    r.add("RepNomItemsReserved", &repNomItemsReserved, false);
}

}  // namespace pelta::bll
