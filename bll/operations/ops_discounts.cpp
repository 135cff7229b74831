// Trade discount schemas: the list with its categories, a schema's head, its
// discounts per value of the discount dimension and per product, its save
// (an empty code takes the next number), delete, and the rows of its report.
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// Screen key for the rights checks below, and the key under which the list is registered.
constexpr char kDiscountsScreen[] = "ctxDiscounts";
constexpr char kTable[] = "nom_discountschemas";

// Expands to the four audit columns of alias t, so PELTA_AUDIT("d") gives "d.CU, d.CD, d.LU,
// d.LD"; it works by literal concatenation, so t must be a string literal.
#define PELTA_AUDIT(t) t ".CU, " t ".CD, " t ".LU, " t ".LD"

// NotePreview drops carriage returns, turns line feeds into spaces and keeps at most 200
// characters, so a note "a\r\nb" previews as "a b"; a null note previews as an empty string.
const ListDef kDiscountsList{
    "SELECT d.ID, d.Code, d.Name, "
    "substr(replace(replace(COALESCE(d.Note, ''), char(13), ''), char(10), ' '), 1, 200) "
    "AS NotePreview, d.IsActive, d.Note, d.Categories, " PELTA_AUDIT(
        "d") " FROM nom_discountschemas d",
    "d.ID", "d.Name"};

// Yields no row when the ID matches no schema.
constexpr const char* kHead =
    "SELECT ID, Code, Name, IsActive, Note, NoteRtf, Categories, CU, CD, LU, LD "
    "FROM nom_discountschemas WHERE ID = ?1";

// The inner join on nom_items drops discount rows whose product is gone, while the LEFT JOIN keeps
// products with no dimension value. ItemBarCode is the product's first barcode by rowid, or null
// when it has none.
constexpr const char* kItems =
    "SELECT di.ID, di.Schema_ID AS Disc_ID, di.Itm_ID, di.Discount, v.Name AS DimValueName, "
    "i.Name AS ItemName, i.Code AS ItemCode, (SELECT b.BarCode FROM nom_itemsbarcodes b "
    "WHERE b.Itm_ID = i.ID ORDER BY b.rowid LIMIT 1) AS ItemBarCode, "
    "i.Categories AS ItemCategories, " PELTA_AUDIT("di") " FROM nom_discountitems di "
    "JOIN nom_items i ON i.ID = di.Itm_ID LEFT JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
    "WHERE di.Schema_ID = ?1 ORDER BY i.Name, di.ID";

// The inner join drops discounts whose dimension value no longer exists; rows come ordered by the
// value's full name.
constexpr const char* kDimValues =
    "SELECT d.ID, d.Disc_ID, d.ListValue_ID, d.Discount, " PELTA_AUDIT("d") " "
    "FROM nom_discountdimvalues d JOIN nom_dimvalues v ON v.ID = d.ListValue_ID "
    "WHERE d.Disc_ID = ?1 ORDER BY v.FullName, d.ID";

// Types for the joined columns of kItems, which are not in the discount table itself.
const FieldDef kItemFields[] = {
    field("DimValueName", FieldType::Text), field("ItemName", FieldType::Text),
    field("ItemCode", FieldType::Text), field("ItemBarCode", FieldType::Text),
    field("ItemCategories", FieldType::Text)};

// Sent only when a details request sets "Referentials".
const ReferenceList kReferentials[] = {
    {.property = "ItmDimensions",
     .columns = "ID, Name, ValueType, IsRequired",
     .from = "nom_dimensions",
     .orderBy = "Name"},
    {.property = "ItmDimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
};

// The values of the discount dimension: the one set for discounts, else the
// dimension of the products' groups.
Ref<Recordset> discountDimValues(Database& db) {
    // An empty discount setting falls back to the default product dimension. If both are empty,
    // null is bound, and since Dimension_ID = NULL never matches, the recordset comes back empty.
    std::string dimension = setting(db, "DiscountDimension_ID");
    if (dimension.empty()) dimension = setting(db, "DefItmDimension_ID");
    Variant p[] = {dimension.empty() ? Variant::null() : Variant(dimension)};
    return readRecordset(db,
                         "SELECT ID, Name, IsActive, FullName FROM nom_dimvalues "
                         "WHERE Dimension_ID = ?1 ORDER BY FullName",
                         p);
}

// Shared by details and save so both answer with the same four properties; every query binds the
// same key.
void answerSchema(OperationContext& ctx, const std::string& id) {
    Variant key[] = {Variant(id)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kHead, key)));
    ctx.response.writeProperty("DiscountItems",
                               Variant(readRecordset(ctx.db, kItems, key, kItemFields)));
    ctx.response.writeProperty("DiscountDimValues",
                               Variant(readRecordset(ctx.db, kDimValues, key)));
    ctx.response.writeProperty("DimValues", Variant(discountDimValues(ctx.db)));
}

void getNomDiscountsList(OperationContext& ctx) {
    ctx.response.writeProperty("List", Variant(readList(ctx.db, kDiscountsList)));
    // Only visible categories of Type 3, ordered by name.
    ctx.response.writeProperty(
        "MiscCategories",
        Variant(readRecordset(ctx.db,
                              "SELECT ID, Name FROM nom_categories WHERE Type = 3 "
                              "AND IsHidden = 0 ORDER BY Name")));
}

void delNomDiscounts(OperationContext& ctx) {
    ctx.require(kDiscountsScreen, rights::Delete);
    deleteByKeys(ctx, kTable, "ID");
}

// Request "MiscCategories": rows of ID and Categories; each schema named
// takes its categories.
void updNomDiscountCategories(OperationContext& ctx) {
    ctx.require(kDiscountsScreen, rights::Edit);
    Ref<Recordset> rows = ctx.recordset("MiscCategories");
    // A missing or empty recordset returns without error and changes nothing.
    if (!rows || rows->recordCount() == 0) return;
    // Prepared once and reset per row; all four parameters are rebound each time, so no value
    // carries over from the previous row.
    auto st = ctx.db.prepare(
        "UPDATE nom_discountschemas SET Categories = ?1, LU = ?2, LD = ?3 WHERE ID = ?4");
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        const Variant categories = rows->value("Categories");
        st->reset();
        // Blank categories are stored as null, others trimmed, so " 3,5 " is saved as "3,5".
        st->bind(1, isBlank(categories) ? Variant::null() : Variant(trimmed(categories)));
        // LU and LD stamp who changed the row and when.
        st->bindText(2, ctx.userId);
        st->bind(3, Variant(ctx.now));
        // A row whose ID matches no schema updates nothing.
        st->bind(4, Variant(rows->value("ID").toString()));
        st->step();
    }
}

// Request "ID", "Referentials"; response "Head", "DiscountItems",
// "DiscountDimValues", "DimValues" and, with Referentials, "ItmDimensions"
// and "ItmDimValues".
void getNomDiscountsDetails(OperationContext& ctx) {
    ctx.require(kDiscountsScreen, rights::OpenDetails);
    answerSchema(ctx, ctx.text("ID"));
    // Reference lists are sent only when the request sets "Referentials".
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kReferentials);
}

// Request "ID", "Head", "DiscountDimValues", "DiscountItems", "NeedFetch",
// "NeedList". A duplicate code or name is refused naming the schema that
// holds it ("BllName").
void updNomDiscountsDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomDiscountsDetails", kDiscountsScreen);
    // This key becomes the owner of every detail row written below and the ID sent back.
    const std::string id = keyAndNumber(ctx, *head, kTable);
    Ref<Recordset> values = ctx.recordset("DiscountDimValues");
    Ref<Recordset> items = ctx.recordset("DiscountItems");
    // Worked out before the head is written, because writeNamedHead takes it as an argument.
    const bool rowsChanged = (values && hasPending(*values)) || (items && hasPending(*items));

    writeNamedHead(ctx, *head, kTable, rowsChanged);
    // Each row takes the schema's key (the products' table keeps it as Schema_ID).
    auto rowSpec = [&](const char* table, const char* owner) {
        TableWrite w;
        w.table = table;
        w.audit = true;
        w.fixed = {{owner, Variant(id)}};
        // The scope with its value limits the writes to this schema's rows, e.g. "Disc_ID = {}"
        // bound to the key.
        w.scope = std::string(owner) + " = {}";
        w.scopeValue = Variant(id);
        return w;
    };
    // Only recordsets with pending rows are written; a missing one leaves the stored rows as they
    // are.
    if (values && hasPending(*values))
        writeRows(ctx, *values, rowSpec("nom_discountdimvalues", "Disc_ID"));
    if (items && hasPending(*items)) {
        TableWrite w = rowSpec("nom_discountitems", "Schema_ID");
        // The request carries the owner as Disc_ID, the alias kItems gives it, so it is mapped
        // onto the table's Schema_ID.
        w.columnOf = {{"Disc_ID", "Schema_ID"}};
        w.rowIdField = "Itm_ID";
        writeRows(ctx, *items, w);
    }
    // The response returns the key together with the schema as now stored, including any code
    // assigned on save.
    ctx.response.writeProperty("ID", Variant(id));
    answerSchema(ctx, id);
    answerListResult(ctx, id);
}

// Request "ID"; response "Report": the dimension values (Source 1) and then
// the products (Source 2) of the schema, each with its discount.
void repNomDiscounts(OperationContext& ctx) {
    ctx.require(kDiscountsScreen, rights::OpenDetails);
    Variant key[] = {Variant(ctx.text("ID"))};
    // Discount goes out as a decimal with precision 18 and scale 4.
    const FieldDef fields[] = {field("Name", FieldType::Text), decimalField("Discount", 18, 4),
                               field("Source", FieldType::Long)};
    // Ordering by Source puts every dimension value before any product, and within each part rows
    // sort by K, the full name or the product name. UNION ALL keeps rows with the same name.
    ctx.response.writeProperty(
        "Report",
        Variant(readRecordset(
            ctx.db,
            "SELECT Name, Discount, Source FROM ("
            "SELECT v.FullName AS Name, d.Discount AS Discount, 1 AS Source, v.FullName AS K "
            "FROM nom_discountdimvalues d JOIN nom_dimvalues v ON v.ID = d.ListValue_ID "
            "WHERE d.Disc_ID = ?1 "
            "UNION ALL SELECT i.Name, di.Discount, 2, i.Name FROM nom_discountitems di "
            "JOIN nom_items i ON i.ID = di.Itm_ID WHERE di.Schema_ID = ?1) "
            "ORDER BY Source, K",
            key, fields)));
}

}  // namespace

void registerDiscountOperations(OperationRegistry& r) {
    // The third argument is true for the delete and the two updates and false for the reads.
    r.add("GetNomDiscountsList", &getNomDiscountsList, false);
    r.add("DelNomDiscounts", &delNomDiscounts, true);
    r.add("UpdNomDiscountCategories", &updNomDiscountCategories, true);
    r.add("GetNomDiscountsDetails", &getNomDiscountsDetails, false);
    r.add("UpdNomDiscountsDetails", &updNomDiscountsDetails, true);
    r.add("RepNomDiscounts", &repNomDiscounts, false);
    // Registers the list definition under the screen key.
    registerList(kDiscountsScreen, kDiscountsList);
}

}  // namespace pelta::bll
