// The printed price lists: the choices of their filter and the rows of up to
// three price lists side by side, with the trade discounts applied, the
// availability, delivery and average prices in three stores and the margins.
#include <cmath>
#include <string>
#include <vector>

#include "bll/operations/operations.h"
#include "bll/operations/reports.h"
#include "bll/service.h"
#include "bll/store/reads.h"

namespace pelta::bll {

namespace {

constexpr char kPriceListsScreen[] = "ctxPriceLists";

std::string n(int i) {
    return std::to_string(i);
}

// Decimals are kept as integers scaled by 10^scale: prices by 10^8,
// quantities by 10^6, sums and discounts by 10^4.

// The discount of schema ?n+3 on the item, as a fraction.
std::string discount(int i) {
    return "IFNULL((SELECT d.Discount FROM nom_discountitems d WHERE d.Schema_ID = ?" + n(i + 3) +
           " AND d.Itm_ID = i.ID), 0) / 1e6";
}

// Price n (type ?n, discount schema ?n+3) in the item's base measure, with
// or without VAT (?10), less the schema's discount of the item. With
// promotions (?18) the price of the first promotion of the type (by its
// order) in force on the day ?19 that prices the item comes first; the
// schema's discount applies to it only when the promotion allows it.
std::string price(int i) {
    const std::string amount =
        "CASE WHEN ?10 <> 0 THEN pr.BasePriceWithVat ELSE pr.BasePrice END / 1e8";
    const std::string ofItem =
        " AND pr.Cg_ID IS NULL AND pr.Itm_ID = i.ID AND pr.Measure_ID = "
        "i.Measure_ID";
    return "COALESCE((SELECT " + amount + " * (1 - CASE WHEN pm.IsDiscountActive <> 0 THEN " +
           discount(i) +
           " ELSE 0 END) FROM nom_pricelistpromos pm JOIN nom_prices pr ON pr.PlType_ID = "
           "pm.PromoPlType_ID" +
           ofItem + " WHERE ?18 <> 0 AND pm.PriceListType_ID = ?" + n(i) +
           " AND pm.IsActive = 1 AND (pm.FD IS NULL OR pm.FD <= ?19) AND (pm.TD IS NULL OR "
           "pm.TD >= ?19) ORDER BY pm.SeqNo, pm.ID LIMIT 1), (SELECT " +
           amount + " * (1 - " + discount(i) + ") FROM nom_prices pr WHERE pr.PlType_ID = ?" +
           n(i) + ofItem + " LIMIT 1)) AS Price" + n(i);
}

// Store n (?n+6): available (less reserved), in stock, the weighted average
// cost, and the last delivery price (the supplier price list's) when a
// store is chosen.
std::string store(int i) {
    std::string s = "?" + n(i + 6),
                of = " FROM nom_storesaldo s WHERE s.Store_ID = " + s + " AND s.Itm_ID = i.ID)";
    return "(SELECT (s.Quantity - s.QuantityReserved) / 1e6" + of + " AS AvaQuo" + n(i) +
           ", (SELECT s.Quantity / 1e6" + of + " AS StoAvaQuo" + n(i) +
           ", (SELECT s.TotalSum * 100.0 / NULLIF(s.Quantity, 0)" + of + " AS AvgPrice" + n(i) +
           ", CASE WHEN " + s + " <> '' THEN sp.SupplPrice END AS SupplPrice" + n(i);
}

// The largest of values that may be Null (Null when all are).
// Of two at a time, as both engines take max.
std::string largest(const std::vector<std::string>& values) {
    std::string s = "IFNULL(" + values.back() + ", -1e300)";
    for (size_t k = values.size() - 1; k-- > 0;)
        s = "max(IFNULL(" + values[k] + ", -1e300), " + s + ")";
    return "NULLIF(" + s + ", -1e300)";
}

// The margin of price n on a cost: its share of the price, in percent.
std::string margin(const std::string& cost, int i, const char* name) {
    std::string p = "Price" + n(i);
    return "CASE WHEN " + p + " > 0 AND " + cost + " IS NOT NULL THEN (" + p + " - " + cost +
           ") * 100.0 / " + p + " END AS " + name + n(i);
}

// Parameters: ?1-?3 the price-list types, ?4-?6 their discount schemas, ?7-?9
// the stores, ?10 VAT, ?11 the items, ?12 the dimension values, ?13 the
// supplier price-list type, ?14 the own company, ?15 the contragent, ?16 the
// item types, ?17 only rows whose prices differ, ?18 with promotions, ?19
// today, ?20 and ?21 the purchase period (either may be Null). A contragent
// chosen prints its own codes of the products (the code of the base
// measure, else the code of no measure); a purchase period prints only the
// products bought in it.
std::string priceListPrintSql() {
    std::string sql =
        "WITH r AS (SELECT i.ID AS Itm_ID, CASE WHEN ?15 = '' THEN i.Code ELSE (SELECT k.Code "
        "FROM nom_cgitemscodes k WHERE k.Cg_ID = ?15 AND k.Itm_ID = i.ID AND (k.Measure_ID = "
        "i.Measure_ID OR k.Measure_ID IS NULL) ORDER BY k.Measure_ID IS NULL LIMIT 1) END AS "
        "ItemCode, i.Name AS ItmName, "
        "i.Name2 AS ItmName2, i.Note AS ItemNote, i.Categories AS ItemCategories, i.DimValue_ID, "
        "dv.Name AS DimValueName, m.Code AS MeasureCode, sm.Code AS SecMeasureCode, "
        "im.Ratio / 1e6 AS Ratio, IFNULL((SELECT c.Code FROM nom_prices pr JOIN nom_currencies c "
        "ON c.ID = pr.Currency_ID WHERE pr.Itm_ID = i.ID AND pr.Cg_ID IS NULL AND pr.PlType_ID "
        "IN (?1, ?2, ?3) LIMIT 1), dc.Code) AS CurrencyCode";
    for (int i = 1; i <= 3; ++i)
        sql += ", " + price(i);
    for (int i = 1; i <= 3; ++i)
        sql += ", " + store(i);
    sql +=
        ", NULLIF(substr(i.BarCodes || ',', 1, instr(i.BarCodes || ',', ',') - 1), '') AS BarCode, "
        "sm.Code AS DeliveryUnit, NULL AS Kind, NULL AS Caliber, NULL AS Class, NULL AS Origin, "
        "NULL AS Packing, (SELECT cc.Code FROM nom_cgcodes cc WHERE cc.Cg_ID = ?15 AND "
        "cc.OwnCg_ID = ?14 LIMIT 1) AS OwnVendorNumber, o.Name AS CgOwnName, "
        "o.Address AS CgOwnAddress, o.Phone AS CgOwnPhone, o.Email AS CgOwnEmail "
        "FROM nom_items i JOIN nom_measures m ON m.ID = i.Measure_ID "
        "LEFT JOIN nom_measures sm ON sm.ID = i.SecMeasure_ID "
        "LEFT JOIN nom_itemsmeasures im ON im.Itm_ID = i.ID AND im.Measure_ID = i.SecMeasure_ID "
        "LEFT JOIN nom_dimvalues dv ON dv.ID = i.DimValue_ID "
        "LEFT JOIN nom_currencies dc ON dc.ID = i.DefCurrency_ID "
        "LEFT JOIN nom_contragents o ON o.ID = ?14 "
        "LEFT JOIN (SELECT Itm_ID, max(BasePrice) / 1e8 AS SupplPrice FROM nom_prices "
        "WHERE PlType_ID = ?13 GROUP BY Itm_ID) sp ON sp.Itm_ID = i.ID "
        "WHERE i.IsActive = 1 AND " +
        amongKeys("i.ID", 11) + " AND " + amongKeys("i.DimValue_ID", 12) + " AND " +
        amongKeys("i.ItmType_ID", 16) +
        " AND ((?20 IS NULL AND ?21 IS NULL) OR EXISTS (SELECT 1 FROM trd_docrows dr JOIN "
        "trd_documents d ON d.ID = dr.Doc_ID WHERE dr.Itm_ID = i.ID AND d.ModuleID = 1 AND "
        "(?20 IS NULL OR d.DocDate >= ?20) AND (?21 IS NULL OR d.DocDate < ?21 + 1)))), c AS "
        "(SELECT r.*, " +
        largest({"AvgPrice1", "AvgPrice2", "AvgPrice3"}) + " AS MaxAvg, " +
        largest({"SupplPrice1", "SupplPrice2", "SupplPrice3"}) +
        " AS MaxSuppl FROM r WHERE (?1 = '' AND ?2 = '' AND ?3 = '') OR Price1 IS NOT NULL OR "
        "Price2 IS NOT NULL OR Price3 IS NOT NULL) SELECT c.*, Price1 * Ratio AS SecPrice1";
    for (int i = 1; i <= 3; ++i) {
        sql += ", " + margin("MaxAvg", i, "MarjAvgPrice");
        sql += ", " + margin("MaxSuppl", i, "MarjSupplPrice");
        sql += ", " + margin(largest({"MaxAvg", "MaxSuppl"}), i, "MarjMaxPrice");
    }
    sql +=
        ", 0 AS SeqNo, 0 AS RowNo FROM c WHERE ?17 = 0 OR IFNULL(Price1, Price2) <> IFNULL(Price2, "
        "Price1) OR IFNULL(Price2, Price3) <> IFNULL(Price3, Price2) OR IFNULL(Price1, Price3) <> "
        "IFNULL(Price3, Price1) ORDER BY DimValueName, ItmName, ItemCode";
    return sql;
}

// "CustomFormats": the number format of each kind of field of a price report.
void answerCustomFormats(OperationContext& ctx) {
    auto formats = emptyList({field("Field", FieldType::Text), field("Format", FieldType::Text)});
    for (auto [f, fmt] :
         {std::pair{"Price", "#,##0.00"}, {"Quantity", "#,##0.###"}, {"Margin", "#,##0.00"}}) {
        formats->addNew();
        formats->setValue("Field", Variant(f));
        formats->setValue("Format", Variant(fmt));
        formats->update();
    }
    formats->updateBatch();
    ctx.response.writeProperty("CustomFormats", Variant(formats));
}

// No request; response the value lists of the filter's selectors.
void getNomRepPriceListPrintFilter(OperationContext& ctx) {
    ctx.require(kPriceListsScreen, rights::OpenDetails);
    ctx.response.writeProperty("Store",
                               Variant(readRecordset(ctx.db,
                                                     "SELECT ID, Code, Name FROM nom_stores WHERE "
                                                     "IsActive = 1 ORDER BY Name")));
    ctx.response.writeProperty(
        "PriceList", Variant(readRecordset(ctx.db,
                                           "SELECT ID, Code, Name FROM nom_pricelisttypes WHERE "
                                           "IsActive = 1 ORDER BY Name")));
    ctx.response.writeProperty(
        "TO", Variant(readRecordset(ctx.db,
                                    "SELECT ID, Name FROM nom_discountschemas WHERE "
                                    "IsActive = 1 ORDER BY Name")));
    ctx.response.writeProperty("ItmTypes",
                               Variant(readRecordset(ctx.db,
                                                     "SELECT ID, Name FROM nom_itemtypes WHERE "
                                                     "IsActive = 1 ORDER BY Name")));
    answerItemDimensionLists(ctx);
}

// Request the filter's parameters; response "Report", one row per product,
// with the dimension lists and "CustomFormats" (the number format of each
// kind of field).
void repNomPriceListPrint(OperationContext& ctx) {
    ctx.require(kPriceListsScreen, rights::OpenDetails);
    static const std::string sql = priceListPrintSql();
    std::vector<Variant> params = {Variant(ctx.text("Pricelist1")),
                                   Variant(ctx.text("Pricelist2")),
                                   Variant(ctx.text("Pricelist3")),
                                   Variant(ctx.text("TO1")),
                                   Variant(ctx.text("TO2")),
                                   Variant(ctx.text("TO3")),
                                   Variant(ctx.text("Store1")),
                                   Variant(ctx.text("Store2")),
                                   Variant(ctx.text("Store3")),
                                   Variant(ctx.flag("VAT")),
                                   Variant(ctx.text("Items")),
                                   Variant(ctx.text("ItmDimensions")),
                                   Variant(setting(ctx.db, "SupplPriceList_ID")),
                                   Variant(setting(ctx.db, "OwnCg_ID")),
                                   Variant(ctx.text("Contragents")),
                                   Variant(ctx.text("ItmTypes")),
                                   Variant(ctx.flag("WithDifferences")),
                                   Variant(ctx.flag("Promotions")),
                                   Variant(std::floor(ctx.now.oa)),
                                   ctx.day("FD"),
                                   ctx.day("TD")};
    std::vector<FieldDef> fields;
    for (const char* name : {"Price1",          "Price2",
                             "Price3",          "SecPrice1",
                             "AvgPrice1",       "AvgPrice2",
                             "AvgPrice3",       "SupplPrice1",
                             "SupplPrice2",     "SupplPrice3",
                             "MarjAvgPrice1",   "MarjAvgPrice2",
                             "MarjAvgPrice3",   "MarjSupplPrice1",
                             "MarjSupplPrice2", "MarjSupplPrice3",
                             "MarjMaxPrice1",   "MarjMaxPrice2",
                             "MarjMaxPrice3",   "AvaQuo1",
                             "AvaQuo2",         "AvaQuo3",
                             "StoAvaQuo1",      "StoAvaQuo2",
                             "StoAvaQuo3",      "Ratio"})
        fields.push_back(field(name, FieldType::Double));
    for (const char* name : {"ItemCode",        "ItmName",      "ItmName2",     "ItemNote",
                             "ItemCategories",  "DimValueName", "MeasureCode",  "SecMeasureCode",
                             "CurrencyCode",    "BarCode",      "DeliveryUnit", "Kind",
                             "Caliber",         "Class",        "Origin",       "Packing",
                             "OwnVendorNumber", "CgOwnName",    "CgOwnAddress", "CgOwnPhone",
                             "CgOwnEmail",      "DimValue_ID",  "Itm_ID"})
        fields.push_back(field(name, FieldType::Text));
    fields.push_back(field("SeqNo", FieldType::Long));
    fields.push_back(field("RowNo", FieldType::Long));
    auto rows = readRecordset(ctx.db, sql, params, fields);
    // Rows are numbered in their first order; the group order dialog sorts by it.
    int32_t no = 0;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        ++no;
        rows->setValue("RowNo", Variant(no));
        rows->setValue("SeqNo", Variant(no));
    }
    rows->updateBatch();
    rows->moveFirst();
    ctx.response.writeProperty("Report", Variant(rows));
    answerItemDimensionLists(ctx);
    answerCustomFormats(ctx);
}

// Request "ID" (a price list's head, or a type: a client price list) and
// "PriceList" (the type, when "ID" names no head); response "Report", the
// list's prices by group and product name, "Names" (its "CgName" and
// "PriceListName") and "CustomFormats".
void repNomPriceList(OperationContext& ctx) {
    ctx.require(kPriceListsScreen, rights::OpenDetails);
    std::string type = ctx.text("PriceList"), cg;
    {
        auto st =
            ctx.db.prepare("SELECT PriceListType_ID, Cg_ID FROM nom_pricelists WHERE ID = ?1");
        st->bind(1, Variant(ctx.text("ID")));
        if (st->step()) {
            type = st->value(0).isNull() ? std::string() : st->value(0).toString();
            cg = st->value(1).isNull() ? std::string() : st->value(1).toString();
        } else if (type.empty()) {
            type = ctx.text("ID");
        }
    }
    const Variant key[] = {Variant(type), Variant(cg)};
    const FieldDef fields[] = {
        field("BasePrice", FieldType::Double), field("BasePriceWithVat", FieldType::Double),
        field("CgName", FieldType::Text), field("PriceListName", FieldType::Text)};
    ctx.response.writeProperty(
        "Report",
        Variant(readRecordset(
            ctx.db,
            "SELECT p.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, c.Code AS CurrencyCode, "
            "m.Code AS MeasureCode, p.BasePrice / 1e8 AS BasePrice, p.BasePriceWithVat / 1e8 AS "
            "BasePriceWithVat, i.DimValue_ID, dv.Name AS DimValueName, "
            "(SELECT Name FROM nom_contragents WHERE ID = ?2) AS CgName, t.Name AS PriceListName "
            "FROM nom_prices p JOIN nom_items i ON i.ID = p.Itm_ID "
            "JOIN nom_pricelisttypes t ON t.ID = p.PlType_ID "
            "JOIN nom_currencies c ON c.ID = p.Currency_ID JOIN nom_measures m ON m.ID = "
            "p.Measure_ID "
            "LEFT JOIN nom_dimvalues dv ON dv.ID = i.DimValue_ID "
            "WHERE p.PlType_ID = ?1 AND p.Cg_ID IS NULLIF(?2, '') "
            "ORDER BY dv.Name, i.Name, m.Code",
            key, fields)));
    const Variant typeKey[] = {Variant(type), Variant(cg)};
    ctx.response.writeProperty(
        "Names", Variant(readRecordset(
                     ctx.db,
                     "SELECT (SELECT Name FROM nom_contragents WHERE ID = ?2) AS CgName, "
                     "(SELECT Name FROM nom_pricelisttypes WHERE ID = ?1) AS PriceListName",
                     typeKey, std::span<const FieldDef>(fields + 2, 2))));
    answerCustomFormats(ctx);
}

}  // namespace

std::string amongKeys(const std::string& column, int p) {
    std::string q = "?" + n(p);
    return "(" + q + " = '' OR instr(char(1) || " + q + " || char(1), char(1) || " + column +
           " || char(1)) > 0)";
}

void answerItemDimensionLists(OperationContext& ctx) {
    Variant dim[] = {Variant(setting(ctx.db, "DefItmDimension_ID"))};
    ctx.response.writeProperty(
        "ItmDimensions",
        Variant(readRecordset(ctx.db,
                              "SELECT ID, Name FROM nom_dimensions WHERE IsActive = 1 "
                              "ORDER BY Name")));
    ctx.response.writeProperty(
        "ItmDimValues",
        Variant(readRecordset(ctx.db,
                              "SELECT ID, Name, FullName, Dimension_ID FROM nom_dimvalues WHERE "
                              "IsActive = 1 AND (?1 = '' OR Dimension_ID = ?1) ORDER BY FullName",
                              dim)));
}

void registerReportOperations(OperationRegistry& r) {
    r.add("RepNomPriceList", &repNomPriceList, false);
    r.add("GetNomRepPriceListPrintFilter", &getNomRepPriceListPrintFilter, false);
    r.add("RepNomPriceListPrint", &repNomPriceListPrint, false);
    registerItemReportOperations(r);
}

}  // namespace pelta::bll
