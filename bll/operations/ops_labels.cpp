// The shelf labels: the choices of their filter and one row per product to
// label, with its price in the chosen price list (VAT included), its first
// barcode and type, its shelf, and the chosen supplier's code of it.
#include <string>
#include <vector>

#include "bll/operations/operations.h"
#include "bll/operations/reports.h"
#include "bll/service.h"
#include "bll/store/reads.h"

namespace pelta::bll {

namespace {

constexpr char kItemsScreen[] = "ctxItems";

// ?1 price list, ?2 shelves, ?3 supplier, ?4 items, ?5 group values, ?6 types,
// ?7 the dimension the labels are grouped by.
std::string labelsSql() {
    return "WITH s AS (SELECT x.Itm_ID, min(sh.Name) AS ShelfName FROM nom_itemsshelves x JOIN "
           "nom_shelves sh ON sh.ID = x.Shelf_ID WHERE " +
           amongKeys("x.Shelf_ID", 2) +
           " GROUP BY x.Itm_ID), b AS (SELECT Itm_ID, BarCode, Type FROM (SELECT Itm_ID, BarCode, "
           "Type, row_number() OVER (PARTITION BY Itm_ID ORDER BY rowid) AS n FROM "
           "nom_itemsbarcodes) WHERE n = 1) "
           "SELECT i.ID AS Itm_ID, i.Name AS ItemName, i.Code AS ItemCode, i.LabelText AS "
           "LabelText, "
           "(SELECT pr.BasePriceWithVat / 1e8 FROM nom_prices pr WHERE pr.PlType_ID = ?1 AND "
           "pr.Cg_ID IS NULL AND pr.Itm_ID = i.ID AND pr.Measure_ID = i.Measure_ID LIMIT 1) AS "
           "Price, b.BarCode, IFNULL(b.Type, 0) AS BarCodeType, IFNULL(i.Priority, 0) AS Priority, "
           "s.ShelfName, i.MinOrderQuo / 1e6 AS MinOrderQuo, m.Code AS Measure, "
           "(SELECT c.Code FROM nom_itemssupplcodes c WHERE c.Itm_ID = i.ID AND c.Cg_ID = ?3 "
           "ORDER BY c.Measure_ID IS NOT NULL LIMIT 1) AS SupplCode, "
           "(SELECT v.Name FROM nom_itemsdimvalues d JOIN nom_dimvalues v ON v.ID = "
           "d.ListValue_ID WHERE d.Itm_ID = i.ID AND d.Dimension_ID = ?7 LIMIT 1) AS GroupName "
           "FROM nom_items i JOIN nom_measures m ON m.ID = i.Measure_ID "
           "LEFT JOIN s ON s.Itm_ID = i.ID LEFT JOIN b ON b.Itm_ID = i.ID "
           "WHERE i.IsActive = 1 AND (?2 = '' OR s.Itm_ID IS NOT NULL) AND " +
           amongKeys("i.ID", 4) + " AND " + amongKeys("i.DimValue_ID", 5) + " AND " +
           amongKeys("i.ItmType_ID", 6) +
           " AND (?1 = '' OR EXISTS (SELECT 1 FROM nom_prices pr WHERE pr.PlType_ID = ?1 AND "
           "pr.Cg_ID IS NULL AND pr.Itm_ID = i.ID)) "
           "ORDER BY s.ShelfName, GroupName, i.Name, i.Code";
}

// No request; response the value lists of the filter's selectors.
void getNomRepLabelsPrintFilter(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    const std::pair<const char*, const char*> lists[] = {
        {"Shelves", "SELECT ID, Code, Name FROM nom_shelves WHERE IsActive = 1 ORDER BY Name"},
        {"PriceList",
         "SELECT ID, Code, Name FROM nom_pricelisttypes WHERE IsActive = 1 ORDER BY Name"},
        {"ItmTypes", "SELECT ID, Name FROM nom_itemtypes WHERE IsActive = 1 ORDER BY Name"},
        {"ItmDimensions", "SELECT ID, Name FROM nom_dimensions WHERE IsActive = 1 ORDER BY Name"},
        {"ItmDimValues",
         "SELECT ID, Name, FullName, Dimension_ID FROM nom_dimvalues WHERE IsActive = 1 ORDER BY "
         "FullName"},
    };
    for (const auto& [name, sql] : lists)
        ctx.response.writeProperty(name, Variant(readRecordset(ctx.db, sql)));
}

// Request the filter's parameters; response "Report", one row per product.
void repNomLabelsPrint(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    static const std::string sql = labelsSql();
    std::vector<Variant> params = {
        Variant(ctx.text("PriceList")),     Variant(ctx.text("Shelves")),
        Variant(ctx.text("Contragents")),   Variant(ctx.text("Items")),
        Variant(ctx.text("ItmDimensions")), Variant(ctx.text("ItmTypes")),
        Variant(ctx.text("GrpDimension"))};
    std::vector<FieldDef> fields;
    for (const char* name : {"Price", "MinOrderQuo"})
        fields.push_back(field(name, FieldType::Double));
    for (const char* name : {"BarCodeType", "Priority"})
        fields.push_back(field(name, FieldType::Long));
    for (const char* name : {"Itm_ID", "ItemName", "ItemCode", "LabelText", "BarCode", "ShelfName",
                             "Measure", "SupplCode", "GroupName"})
        fields.push_back(field(name, FieldType::Text));
    ctx.response.writeProperty("Report", Variant(readRecordset(ctx.db, sql, params, fields)));
}

// Request "ID", a product; response "Item", what its label printer label
// prints: the name, the producer with its country and address, the importer
// with its address and phone, the warranty with its measure and the
// operating details.
void getNomItemsPrintLabel(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::OpenDetails);
    const Variant key[] = {Variant(ctx.text("ID"))};
    const FieldDef fields[] = {field("WarrantyPeriod", FieldType::Text)};
    ctx.response.writeProperty(
        "Item",
        Variant(readRecordset(
            ctx.db,
            "SELECT i.ID, i.Name AS ItemName, pc.Name AS ProducerCountry, p.Name AS "
            "ProducerCgName, p.Address AS ProducerAddress, im.Name AS ImporterCgName, im.Address "
            "AS ImporterAddress, im.Phone AS ImporterPhone, CAST(i.WarrantyPeriod AS TEXT) AS "
            "WarrantyPeriod, CASE WHEN i.WarrantyPeriod IS NULL THEN NULL WHEN i.WarrantyMeasure "
            "= 1 THEN 'дни' ELSE 'месеца' END AS WarrantyMeasure, i.OperatingDetails "
            "FROM nom_items i LEFT JOIN nom_contragents p ON p.ID = i.ProducerCg_ID "
            "LEFT JOIN nom_countries pc ON pc.ID = p.Country_ID "
            "LEFT JOIN nom_contragents im ON im.ID = i.ImporterCg_ID WHERE i.ID = ?1",
            key, fields)));
}

}  // namespace

void registerLabelOperations(OperationRegistry& r) {
    r.add("GetNomRepLabelsPrintFilter", &getNomRepLabelsPrintFilter, false);
    r.add("RepNomLabelsPrint", &repNomLabelsPrint, false);
    r.add("GetNomItemsPrintLabel", &getNomItemsPrintLabel, false);
}

}  // namespace pelta::bll
