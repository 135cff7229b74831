// Items: the list with the sets it computes its columns from, deleting
// items, linking related items and generating cost centres.
#include <algorithm>

#include "bll/operations/items.h"
#include "bll/operations/list_filters.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/columnar.h"
#include "bll/store/list_snapshots.h"
#include "bll/store/media.h"
#include "platform/automation/guid.h"
#include "platform/data/criteria.h"

namespace pelta::bll {

namespace {

constexpr char kItemsScreen[] = "ctxItems";
constexpr char kSep = '\x7F';

// What the list shows of the rows an item points at: a name (a measure's
// code) read by a join, or, when the whole list is read, looked up once per
// key (these tables are small beside the items).
struct ShownName {
    const char* field;   // the list's field
    const char* value;   // the joined value
    const char* key;     // the item's column that points at the row
    const char* join;    // the join that gives the value
    const char* lookup;  // the value of one key
};
constexpr ShownName kShownNames[] = {
    {"ItemTypeName", "t.Name", "i.ItmType_ID", "LEFT JOIN nom_itemtypes t ON t.ID = i.ItmType_ID",
     "SELECT Name FROM nom_itemtypes WHERE ID = ?1"},
    {"DimValueName", "v.Name", "i.DimValue_ID", "LEFT JOIN nom_dimvalues v ON v.ID = i.DimValue_ID",
     "SELECT Name FROM nom_dimvalues WHERE ID = ?1"},
    {"DefMeasureCode", "m.Code", "i.Measure_ID", "LEFT JOIN nom_measures m ON m.ID = i.Measure_ID",
     "SELECT Code FROM nom_measures WHERE ID = ?1"},
    {"SecMeasureCode", "sm.Code", "i.SecMeasure_ID",
     "LEFT JOIN nom_measures sm ON sm.ID = i.SecMeasure_ID",
     "SELECT Code FROM nom_measures WHERE ID = ?1"},
    {"ProjectName", "cc.Name", "i.ProjectCC_ID",
     "LEFT JOIN nom_costcenters cc ON cc.ID = i.ProjectCC_ID",
     "SELECT Name FROM nom_costcenters WHERE ID = ?1"},
    {"CgStoreName", "st.Name", "i.CgStore_ID", "LEFT JOIN nom_stores st ON st.ID = i.CgStore_ID",
     "SELECT Name FROM nom_stores WHERE ID = ?1"},
    {"ProducerCgName", "pc.Name", "i.ProducerCg_ID",
     "LEFT JOIN nom_contragents pc ON pc.ID = i.ProducerCg_ID",
     "SELECT Name FROM nom_contragents WHERE ID = ?1"},
    {"ImporterCgName", "ic.Name", "i.ImporterCg_ID",
     "LEFT JOIN nom_contragents ic ON ic.ID = i.ImporterCg_ID",
     "SELECT Name FROM nom_contragents WHERE ID = ?1"},
    {"StructureName", "cs.Name", "i.CcStruct_ID",
     "LEFT JOIN nom_costcenters cs ON cs.ID = i.CcStruct_ID",
     "SELECT Name FROM nom_costcenters WHERE ID = ?1"},
    {"OtherName", "co.Name", "i.CcOther_ID", "LEFT JOIN nom_costcenters co ON co.ID = i.CcOther_ID",
     "SELECT Name FROM nom_costcenters WHERE ID = ?1"},
    {"FinStructName", "fs.Name", "i.FinStruct_ID",
     "LEFT JOIN nom_finstruct fs ON fs.ID = i.FinStruct_ID",
     "SELECT Name FROM nom_finstruct WHERE ID = ?1"},
};

// The list: every item with the names of what it refers to, every field a
// column of the list shows. The code lists are kept on the item (see
// refreshItemCodeLists). A field most items leave empty costs the list
// nothing per row; the thumbnails of the attachments stay with the detail
// form, which shows them. `lookedUp`: the keys in the names' places, for
// the names to be looked up (kWholeNames).
std::string itemsSelect(bool lookedUp) {
    std::string sql;
    auto name = [&](std::string_view field) {
        for (const ShownName& n : kShownNames)
            if (field == n.field) return std::string(lookedUp ? n.key : n.value) + " AS " + n.field;
        return std::string(field);
    };
    sql +=
        "SELECT i.ID, i.Code, i.Name, i.Name2, i.BarCodes, i.BarPrefixes, i.BarMeasures, "
        "i.SupplCodes, i.SupplMeasures, i.Categories, i.ItmType_ID, " +
        name("ItemTypeName") + ", " + name("DimValueName") + ", i.DefCurrency_ID, i.Measure_ID, " +
        name("DefMeasureCode") + ", " + name("SecMeasureCode") +
        ", i.IsVat, i.IsVatAllowed, i.Vat, i.BomCount, " + name("ProjectName") +
        ", i.IsActive, i.Note, i.CD, i.LD, " + name("CgStoreName") +
        ", i.IsRatePrice, i.RatePrice, "
        // The item's values of the dimensions other than its group.
        "(SELECT group_concat(dv.Name, '; ') FROM nom_itemsdimvalues d "
        "JOIN nom_dimvalues dv ON dv.ID = d.ListValue_ID WHERE d.Itm_ID = i.ID) AS "
        "FltCategories, "
        "si.Name AS SecItmName, i.MinOrderQuo, i.WeightBruto, i.WeightNeto, i.VatPriceScale, "
        "i.Excise, i.DutyTariffPrc, i.DutyTariffCode, i.Priority, i.Intrastat, "
        "i.WarrantyPeriod || CASE i.WarrantyMeasure WHEN 1 THEN ' дни' ELSE ' месеца' END "
        "AS WarrantyPeriodText, "
        "i.LifePeriod || CASE i.LifeMeasure WHEN 1 THEN ' дни' ELSE ' месеца' END AS "
        "LifePeriodText, " +
        name("ProducerCgName") + ", " + name("ImporterCgName") +
        ", i.OperatingDetails, i.IsDma, i.IsAccPr, i.IsAccQuo, "
        "(SELECT COUNT(*) FROM nom_itemsattachments a WHERE a.Itm_ID = i.ID) AS "
        "NumAttachments, "
        "i.Permit, i.Concentration, i.MarginalPriceVat, i.PriceGroup, i.Shelves, "
        "vp.Name AS VariantParentItmName, " +
        name("StructureName") + ", " + name("OtherName") + ", " + name("FinStructName") +
        ", i.CU, i.LU, i.NoteRtf FROM nom_items i";
    if (!lookedUp)
        for (const ShownName& n : kShownNames)
            sql += std::string(" ") + n.join;
    // Items point at items too, as many as there are items: joined.
    return sql +
           " LEFT JOIN nom_items si ON si.ID = i.SecItm_ID"
           " LEFT JOIN nom_items vp ON vp.ID = i.VariantParentItm_ID";
}

const ListDef kItemsList{
    itemsSelect(false),
    "i.ID",
    "i.Code",
    {field("FltCategories", FieldType::Text), field("WarrantyPeriodText", FieldType::Text),
     field("LifePeriodText", FieldType::Text), field("NumAttachments", FieldType::Long)}};

// The whole list read at once: the names looked up.
const std::string kItemsWholeSelect = itemsSelect(true);
const std::vector<NameLookup> kWholeNames = [] {
    std::vector<NameLookup> out;
    for (const ShownName& n : kShownNames)
        out.push_back({n.field, n.lookup});
    return out;
}();

// The list's order: by code, which is the items' own; a million items are
// read in two parts at once.
// The items that show a name (a measure's code) of a row of another table:
// a renamed row has those items read again.
constexpr ListReferrer kItemsReferrers[] = {
    {"nom_itemtypes", "SELECT ID FROM nom_items WHERE ItmType_ID = ?1"},
    // The group, and the values of the other dimensions.
    {"nom_dimvalues",
     "SELECT ID FROM nom_items WHERE DimValue_ID = ?1 "
     "UNION SELECT Itm_ID FROM nom_itemsdimvalues WHERE ListValue_ID = ?1"},
    {"nom_measures", "SELECT ID FROM nom_items WHERE Measure_ID = ?1 OR SecMeasure_ID = ?1"},
    {"nom_costcenters",
     "SELECT ID FROM nom_items WHERE ProjectCC_ID = ?1 OR CcStruct_ID = ?1 OR CcOther_ID = ?1"},
    {"nom_mediafiles", "SELECT Itm_ID FROM nom_itemsdimmedia WHERE MediaFile_ID = ?1"},
    {"nom_stores", "SELECT ID FROM nom_items WHERE CgStore_ID = ?1"},
    {"nom_contragents", "SELECT ID FROM nom_items WHERE ProducerCg_ID = ?1 OR ImporterCg_ID = ?1"},
    {"nom_finstruct", "SELECT ID FROM nom_items WHERE FinStruct_ID = ?1"},
    // The items transformed into an item, and its variants.
    {"nom_items", "SELECT ID FROM nom_items WHERE SecItm_ID = ?1 OR VariantParentItm_ID = ?1"},
};

const ListOrder kItemsListOrder{.orderBy = "i.Code",
                                .table = "nom_items",
                                .column = "Code",
                                .keyExpr = "i.ID",
                                .keyField = "ID",
                                .referrers = kItemsReferrers};

// The dimensions of items with the list's field that holds an item's values
// of each: the group (?1, the default item dimension) is DimValueName, the
// others Dim1, Dim2 ... in the order of their names.
constexpr const char* kDimensionFields =
    "ID, Name, CASE WHEN ID IS ?1 THEN 'DimValueName' ELSE 'Dim' || "
    "row_number() OVER (PARTITION BY ID IS ?1 ORDER BY Name, ID) END AS FieldName";

// Whether the request asks for `set`: "Sets" lists the wanted result
// properties separated by ";"; without it every set is sent.
bool wants(const OperationContext& ctx, std::string_view set) {
    Variant v = ctx.request.readProperty("Sets");
    if (v.isEmpty() || v.isNull()) return true;
    std::string_view all = v.isString() ? std::string_view(v.str()) : std::string_view();
    while (!all.empty()) {
        size_t sep = all.find(';');
        std::string_view name = all.substr(0, sep);
        if (sameName(name, set)) return true;
        if (sep == std::string_view::npos) break;
        all.remove_prefix(sep + 1);
    }
    return false;
}

// The reference sets of the list.
const ReferenceList kListReferentials[] = {
    {.property = "Type", .columns = "ID, Name", .from = "nom_itemtypes", .orderBy = "Name"},
    {.property = "DimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
    {.property = "PriceListType",
     .columns = "ID, Code, Name, IsPromo, IsActive",
     .from = "nom_pricelisttypes",
     .where = "",
     .orderBy = "Name"},
    {.property = "Currencies",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .orderBy = "Code"},
    {.property = "Measures",
     .columns = "ID, Code, Name",
     .from = "nom_measures",
     .orderBy = "Code"},
    {.property = "Store", .columns = "ID, Code, Name", .from = "nom_stores", .orderBy = "Name"},
    {.property = "DiscountSchema",
     .columns = "ID, Name",
     .from = "nom_discountschemas",
     .orderBy = "Name"},
    {.property = "Dimensions",
     .columns = kDimensionFields,
     .from = "nom_dimensions",
     .where = "IsActive = 1 AND Type = 2",
     .orderBy = "Name, ID",
     .param = "DefItmDimension_ID"},
    {.property = "CustomFormats",
     .fields = {field("Name", FieldType::Text), field("Format", FieldType::Text)}},
};

// The most items a request may ask the per-item sets of.
constexpr size_t kMaxItemsAsked = 2000;

// The items whose per-item sets are asked for ("Items", U+0001-joined
// keys), as a list asks for the rows it draws; without it, every item.
struct ItemsAsked {
    bool some = false;
    std::vector<Variant> keys;

    explicit ItemsAsked(const OperationContext& ctx) {
        if (!ctx.request.hasProperty("Items")) return;
        some = true;
        for (std::string& key : splitKeys(ctx.text("Items"))) {
            if (!Guid::parse(key))
                raise(errc::InvalidProcedureCall, "An item's key is not a GUID", "Bll");
            keys.emplace_back(std::move(key));
        }
        if (keys.size() > kMaxItemsAsked)
            raise(errc::InvalidProcedureCall, "Too many items are asked for at once", "Bll");
    }

    // "AND column IN (...)" over the asked items, bound after `params`;
    // nothing when every item is asked for.
    std::string condition(const char* column, std::vector<Variant>& params) const {
        if (!some) return {};
        if (keys.empty()) return " AND 1 = 0";
        std::string sql = std::string(" AND ") + column + " IN (";
        for (size_t n = 0; n < keys.size(); ++n) {
            params.push_back(keys[n]);
            sql += (n ? ", ?" : "?") + std::to_string(params.size());
        }
        return sql + ")";
    }
};

// A set of a row or more per item: straight into the recordset's byte form.
void answerRows(OperationContext& ctx, const char* name, std::string_view sql,
                std::span<const Variant> params = {}, std::span<const FieldDef> fields = {}) {
    if (!wants(ctx, name)) return;
    ctx.response.writeProperty(name,
                               Variant(ObjectRef(ColumnarRows::read(ctx.db, sql, params, fields))));
}

}  // namespace

Ref<Recordset> currencyRatios(Database& db) {
    const FieldDef fields[] = {field("Currency_ID", FieldType::Guid)};
    auto rs =
        readRecordset(db,
                      "SELECT c.ID AS Currency_ID, c.Code AS CurrencyCode, d.Units, d.Rate, d.Date "
                      "FROM nom_currencies c JOIN nom_currratiosdetails d ON d.ID = "
                      "(SELECT d2.ID FROM nom_currratiosdetails d2 WHERE d2.Currency_ID = c.ID "
                      "ORDER BY d2.Date DESC, d2.Pr_ID LIMIT 1) ORDER BY c.Code",
                      {}, fields);
    const std::string national = setting(db, "DefCurrency_ID");
    if (national.empty()) return rs;
    auto probe = rs->clone();
    if (probe->recordCount() > 0 && probe->find(criteriaEquals("Currency_ID", national))) return rs;
    auto code = db.prepare("SELECT Code FROM nom_currencies WHERE ID = ?1");
    code->bindText(1, national);
    if (!code->step()) return rs;
    rs->addNew();
    rs->setValue("Currency_ID", Variant(national));
    rs->setValue("CurrencyCode", Variant(std::string(code->text(0))));
    rs->setValue("Units", Variant(1));
    rs->setValue("Rate", Variant(Decimal(1)));
    rs->update();
    rs->updateBatch();
    rs->moveFirst();
    return rs;
}

namespace {

void getNomItems(OperationContext& ctx) {
    if (ctx.rightsOf(kItemsScreen) == 0) throw Refusal(bllerr::NoRights);

    // A supplier's prices are those of the supplier price-list type unless
    // a type is chosen.
    const std::string owner = ctx.text("CgOwner");
    std::string plType = ctx.text("PriceList");
    if (plType.empty() && !owner.empty()) plType = setting(ctx.db, "SupplPriceList_ID");
    if (plType.empty()) plType = setting(ctx.db, "DefPriceList_ID");
    const std::string store = ctx.text("StoreSaldoCgStore");
    const std::string schema = ctx.text("Discount_ID");
    ctx.response.writeProperty("PriceList_ID", Variant(plType));

    // The extended filter's conditions, bound after the dimension columns'.
    auto filter = requestFilter(ctx.request);
    std::vector<Variant> dims;
    auto where = [&] {
        std::vector<std::string> conditions;
        if (filter)
            itemsFilterConditions(
                ctx.db, *filter,
                [&](Variant v) {
                    dims.push_back(std::move(v));
                    return "?" + std::to_string(dims.size());
                },
                conditions);
        std::string sql;
        for (size_t n = 0; n < conditions.size(); ++n)
            sql += (n ? " AND " : " WHERE ") + conditions[n];
        return sql;
    };
    if (ctx.flag("FetchDimensions") || filter) {
        // A column per dimension other than the group (which is
        // DimValueName), named as "Dimensions" names it, with the names of
        // the item's values of that dimension; of a dimension of media
        // content, the name of the item's file of it.
        std::vector<FieldDef> shapes = kItemsList.fields;
        std::string columns;
        auto st = ctx.db.prepare(
            std::string("SELECT ") + kDimensionFields +
            ", ValueType FROM nom_dimensions WHERE IsActive = 1 AND Type = 2 ORDER BY Name, ID");
        const bool columnsWanted = ctx.flag("FetchDimensions");
        st->bindText(1, setting(ctx.db, "DefItmDimension_ID"));
        while (columnsWanted && st->step()) {
            if (std::string_view(st->text(2)) == "DimValueName") continue;
            dims.emplace_back(std::string(st->text(0)));
            const std::string name(st->text(2));
            const std::string param = "?" + std::to_string(dims.size());
            if (st->int64(3) == kMediaContentValueType)
                columns +=
                    ", (SELECT f.Name FROM nom_itemsdimmedia d JOIN nom_mediafiles f ON f.ID = "
                    "d.MediaFile_ID WHERE d.Itm_ID = i.ID AND d.Dimension_ID = " +
                    param + ") AS " + name;
            else
                columns +=
                    ", (SELECT group_concat(v.Name, '; ') FROM nom_itemsdimvalues d "
                    "JOIN nom_dimvalues v ON v.ID = d.ListValue_ID WHERE d.Itm_ID = i.ID AND "
                    "d.Dimension_ID = " +
                    param + ") AS " + name;
            shapes.push_back(field(name.c_str(), FieldType::Text));
        }
        auto withColumns = [&](std::string select) {
            select.insert(select.find(" FROM nom_items i"), columns);
            return select;
        };
        std::string sql = withColumns(kItemsList.select);
        // The whole list is kept between readings; a filtered one is not,
        // so that it does not push the whole one out.
        // A screen that shows the whole list may ask for its first rows
        // alone, and for the rest once it drew them: "More" says that rows
        // follow. Even a kept list takes longer to hand out whole than its
        // first page to read.
        const int64_t first = ctx.firstRows();
        if (!filter && wants(ctx, "List") && first > 0) {
            auto rows = ColumnarRows::read(
                ctx.db, sql + " ORDER BY " + kItemsList.orderBy + " LIMIT " + std::to_string(first),
                dims, shapes);
            if (rows->rowCount() == static_cast<size_t>(first))
                ctx.response.writeProperty("More", Variant(true));
            ctx.response.writeProperty("List", Variant(ObjectRef(rows)));
        } else if (!filter && wants(ctx, "List")) {
            const std::string whole = withColumns(kItemsWholeSelect);
            ctx.response.writeProperty(
                "List", Variant(ObjectRef(keptListRows(ctx.db, "ItemsList", sql, kItemsListOrder,
                                                       dims, shapes, {whole, kWholeNames}))));
        } else {
            // The filter's values join the parameters first.
            sql += where();
            answerRows(ctx, "List", sql + " ORDER BY " + kItemsList.orderBy, dims, shapes);
        }
    } else {
        answerRows(ctx, "List", kItemsList.select + " ORDER BY " + kItemsList.orderBy, {},
                   kItemsList.fields);
    }

    // The sets of a row or more per item, of the items asked for.
    const ItemsAsked asked(ctx);
    {
        const FieldDef ratioFields[] = {field("ID", FieldType::Guid)};
        std::vector<Variant> params;
        const std::string in = asked.condition("im.Itm_ID", params);
        answerRows(ctx, "MeasureRatios",
                   "SELECT im.Itm_ID AS ID, im.Itm_ID, im.Measure_ID, m.Code AS MeasureCode, "
                   "im.Ratio FROM nom_itemsmeasures im JOIN nom_measures m ON m.ID = im.Measure_ID "
                   "WHERE 1 = 1" +
                       in + " ORDER BY im.Itm_ID, m.Code",
                   params, ratioFields);
    }

    {
        // Prices of the type, ordered by item, currency and measure, so that
        // the rows of one item are together. The codes of currencies and
        // measures and the type's promotion flag are in the reference sets.
        std::vector<Variant> params = {Variant(plType),
                                       owner.empty() ? Variant::null() : Variant(owner)};
        const std::string in = asked.condition("p.Itm_ID", params);
        answerRows(ctx, "PriceList",
                   "SELECT p.Itm_ID, p.Currency_ID, p.Measure_ID, p.BasePrice, "
                   "p.BasePriceWithVat FROM nom_prices p "
                   "WHERE p.PlType_ID = ?1 AND p.Cg_ID IS ?2" +
                       in + " ORDER BY p.Itm_ID, p.Currency_ID, p.Measure_ID",
                   params);
    }

    if (wants(ctx, "StoreSaldo")) {
        const FieldDef fields[] = {
            field("Itm_ID", FieldType::Guid),        decimalField("Quantity", 18, 6),
            decimalField("QuantityReserved", 18, 6), decimalField("QuantitySecMeasure", 18, 6),
            decimalField("TotalSum", 18, 4),         decimalField("MinQuantity", 18, 6),
        };
        std::vector<Variant> params;
        if (store.empty()) {
            // Every store: the sums per item.
            const std::string in = asked.condition("s.Itm_ID", params);
            answerRows(ctx, "StoreSaldo",
                       "SELECT s.Itm_ID AS Itm_ID, SUM(s.Quantity) AS Quantity, "
                       "SUM(s.QuantityReserved) AS QuantityReserved, "
                       "SUM(s.QuantitySecMeasure) AS QuantitySecMeasure, "
                       "SUM(s.TotalSum) AS TotalSum, SUM(s.MinQuantity) AS MinQuantity "
                       "FROM nom_storesaldo s WHERE 1 = 1" +
                           in + " GROUP BY s.Itm_ID ORDER BY s.Itm_ID",
                       params, fields);
        } else {
            params.emplace_back(store);
            const std::string in = asked.condition("s.Itm_ID", params);
            answerRows(ctx, "StoreSaldo",
                       "SELECT s.Itm_ID AS Itm_ID, s.Quantity, s.QuantityReserved, "
                       "s.QuantitySecMeasure, s.TotalSum, s.MinQuantity, s.Store_ID "
                       "FROM nom_storesaldo s WHERE s.Store_ID = ?1" +
                           in + " ORDER BY s.Itm_ID",
                       params, fields);
        }
    }

    {
        std::vector<Variant> params = {Variant(schema)};
        const std::string in = asked.condition("Itm_ID", params);
        answerRows(ctx, "DiscountItems",
                   "SELECT Itm_ID, Discount FROM nom_discountitems WHERE Schema_ID = ?1" + in +
                       " ORDER BY Itm_ID",
                   params);
    }

    if (wants(ctx, "CurrencyRatios"))
        ctx.response.writeProperty("CurrencyRatios", Variant(currencyRatios(ctx.db)));

    answerReferenceLists(ctx, kListReferentials, wants);
}

void delNomItems(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::Delete);
    // The files of the items' attachments and media dimensions go with the
    // last record using them.
    std::vector<std::string> media;
    for (const std::string& id : splitKeys(ctx.text("ID")))
        for (const char* table : {"nom_itemsattachments", "nom_itemsdimmedia"})
            for (std::string& file : mediaOfRows(ctx.db, table, "Itm_ID", id))
                media.push_back(std::move(file));
    deleteByKeys(ctx, "nom_items", "ID");
    releaseMedia(ctx.db, media);
}

// Every selected item becomes related to every other selected item, both
// ways, as "Type" says (1 similar item, 2 sold together).
void updNomItemsSimilar(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::Edit);
    const int32_t type = ctx.request.readProperty("Type", Variant(1)).toLong();
    if (type != 1 && type != 2)
        raise(errc::InvalidProcedureCall, "The relation type must be 1 or 2", "Bll");
    std::vector<std::string> ids = splitKeys(ctx.text("ID"));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto ins = ctx.db.prepare(
        "INSERT INTO nom_itemssimilar (ID, Itm_ID, SimilarItm_ID, Type) "
        "SELECT ?1, ?2, ?3, ?4 WHERE NOT EXISTS (SELECT 1 FROM nom_itemssimilar "
        "WHERE Itm_ID = ?2 AND SimilarItm_ID = ?3 AND Type = ?4)");
    for (const auto& a : ids) {
        for (const auto& b : ids) {
            if (a == b) continue;
            ins->reset();
            ins->bindText(1, newGuidString());
            ins->bindText(2, a);
            ins->bindText(3, b);
            ins->bindInt64(4, type);
            try {
                ins->step();
            } catch (const DbError& e) {
                if (e.failure() != DbFailure::ForeignKey) throw;
                Refusal r(bllerr::ExistingLinks);
                r.with("BllTable", std::string("nom_items"))
                    .with("BllColumn", std::string("Itm_ID"))
                    .with("BllSqlError", std::string(e.description()));
                throw r;
            }
        }
    }
}

// A cost centre of "Type" (1: object/project) for each item, named and coded
// as the item, and the item linked to it; an item that has one keeps it.
void generNomItemsCostCenters(OperationContext& ctx) {
    ctx.require(kItemsScreen, rights::Edit);
    const int32_t type = ctx.request.readProperty("Type", Variant(1)).toLong();
    auto item = ctx.db.prepare("SELECT Code, Name, ProjectCC_ID FROM nom_items WHERE ID = ?1");
    auto existing = ctx.db.prepare("SELECT ID FROM nom_costcenters WHERE Type = ?1 AND Code = ?2");
    auto ins = ctx.db.prepare(
        "INSERT INTO nom_costcenters (ID, Type, Code, Name, Itm_ID, IsActive, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?6, ?7)");
    auto link = ctx.db.prepare("UPDATE nom_items SET ProjectCC_ID = ?2 WHERE ID = ?1");
    for (const std::string& id : splitKeys(ctx.text("Itm_ID"))) {
        item->reset();
        item->bindText(1, id);
        if (!item->step()) continue;
        if (type == 1 && !item->isNull(2)) continue;
        const std::string code(item->text(0));
        const std::string name(item->text(1));
        existing->reset();
        existing->bindInt64(1, type);
        existing->bindText(2, code);
        std::string cc;
        if (existing->step()) {
            cc = std::string(existing->text(0));
        } else {
            cc = newGuidString();
            ins->reset();
            ins->bindText(1, cc);
            ins->bindInt64(2, type);
            ins->bindText(3, code);
            ins->bindText(4, name);
            ins->bindText(5, id);
            ins->bindText(6, ctx.userId);
            ins->bind(7, Variant(ctx.now));
            ins->step();
        }
        if (type == 1) {
            link->reset();
            link->bindText(1, id);
            link->bindText(2, cc);
            link->step();
        }
    }
}

}  // namespace

std::string composeCodeList(const std::vector<std::string>& entries) {
    if (entries.empty()) return {};
    std::string out;
    for (const auto& e : entries) {
        out += kSep;
        out += e;
    }
    out += kSep;
    return out;
}

std::string barcodePrefix(std::string_view barcode) {
    size_t digits = 0;
    while (digits < barcode.size() && barcode[digits] >= '0' && barcode[digits] <= '9')
        ++digits;
    if (digits == barcode.size()) return {};  // an ordinary barcode
    for (char c : barcode.substr(digits))
        if (c != 'w' && c != 'l' && c != 'd' && c != 'c' && c != '.' && (c < '0' || c > '9'))
            return {};  // not a weight template
    return std::string(barcode.substr(0, digits));
}

void refreshItemCodeLists(Database& db, const std::string& itemId) {
    std::vector<std::string> codes, prefixes, measures, suppl, supplMeasures;
    auto bar = db.prepare(
        "SELECT BarCode, COALESCE(Measure_ID, '') FROM nom_itemsbarcodes WHERE Itm_ID = ?1 "
        "ORDER BY rowid");
    bar->bindText(1, itemId);
    while (bar->step()) {
        codes.emplace_back(bar->text(0));
        measures.emplace_back(bar->text(1));
        std::string prefix = barcodePrefix(codes.back());
        if (!prefix.empty() &&
            std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
            prefixes.push_back(std::move(prefix));
    }
    auto sc = db.prepare(
        "SELECT Code, COALESCE(Measure_ID, '') FROM nom_itemssupplcodes WHERE Itm_ID = ?1 "
        "ORDER BY rowid");
    sc->bindText(1, itemId);
    while (sc->step()) {
        suppl.emplace_back(sc->text(0));
        supplMeasures.emplace_back(sc->text(1));
    }
    // The group first, then the values of other dimensions as entered.
    std::vector<std::string> categories;
    auto cat = db.prepare(
        "SELECT DimValue_ID FROM nom_items WHERE ID = ?1 AND DimValue_ID IS NOT NULL "
        "UNION ALL SELECT * FROM (SELECT ListValue_ID FROM nom_itemsdimvalues WHERE Itm_ID = ?1 "
        "ORDER BY rowid)");
    cat->bindText(1, itemId);
    while (cat->step())
        categories.emplace_back(cat->text(0));
    auto upd = db.prepare(
        "UPDATE nom_items SET BarCodes = ?2, BarPrefixes = ?3, BarMeasures = ?4, "
        "SupplCodes = ?5, SupplMeasures = ?6, Categories = ?7 WHERE ID = ?1");
    upd->bindText(1, itemId);
    auto text = [&](int index, const std::vector<std::string>& list) {
        if (list.empty())
            upd->bindNull(index);
        else
            upd->bindText(index, composeCodeList(list));
    };
    text(2, codes);
    text(3, prefixes);
    text(4, measures);
    text(5, suppl);
    text(6, supplMeasures);
    text(7, categories);
    upd->step();
}

void registerItemOperations(OperationRegistry& r) {
    r.add("GetNomItems", &getNomItems, false);
    r.add("DelNomItems", &delNomItems, true);
    r.add("UpdNomItemsSimilar", &updNomItemsSimilar, true);
    r.add("GenerNomItemsCostCenters", &generNomItemsCostCenters, true);
    registerList(kItemsScreen, kItemsList);
    registerItemDetailOperations(r);
}

}  // namespace pelta::bll
