// Business partners: the list with its restrictions, one partner with its
// persons, delivery addresses, bank accounts, departments and dimension
// values, the save with its duplicate checks, and the delete.
#include <algorithm>
#include <optional>

#include "bll/operations/items.h"
#include "bll/operations/list_filters.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/media.h"
#include "platform/automation/ascii.h"
#include "platform/automation/guid.h"
#include "platform/data/criteria.h"

namespace pelta::bll {

namespace {

// Name of the screen whose rights every operation here checks. The save also looks for it among
// the lists named in "NeedList" to decide whether to answer the refreshed list row.
constexpr char kScreen[] = "ctxContragents";
// Table of the partner heads. The save writes to it through headSpec, and the delete removes rows
// from it by key.
constexpr char kTable[] = "nom_contragents";

// Refusals of partners beyond the common ones.
constexpr int32_t kDuplicateBulstat = 8108;
// Thrown by checkDuplicates with the other partner's name attached as "BllContragent".
constexpr int32_t kDuplicateTaxNo = 8109;

// At most this many partner types restrict a list.
constexpr size_t kMaxTypes = 200;

// A key kept as an application parameter; Null when there is none.
Variant settingKey(Database& db, const char* name) {
    // An empty parameter counts as no key. The list query then gets Null, so "c.CgType_ID IS ?1"
    // is false for every listed partner, because the inner join on types drops Null types.
    // "l.Dimension_ID = ?2" then never matches, which leaves DimValueName Null.
    const std::string key = setting(db, name);
    return key.empty() ? Variant::null() : Variant(key);
}

// --- The list -----------------------------------------------------------------

struct Restrictions {
    std::vector<std::string> types;   // partner types, any of them
    std::vector<std::string> types2;  // a second set the type must also be in
    std::string dimension;            // a dimension value the partner has
    // Only a non-empty dimValue makes this pair restrict the list. A dimension given without a
    // value is ignored; see the loop over the two pairs in readPartners.
    std::string dimValue;
    std::string media;  // a value of a dimension of media the partner has
    // Same pairing as dimension and dimValue: mediaValue alone decides whether the media
    // restriction applies.
    std::string mediaValue;
    Ref<PropertyBag> filter;  // the extended filter's parameters
};

// Splits on \x01, comma or semicolon, trims each piece and drops empty ones. It keeps the first
// kMaxTypes pieces and silently ignores the rest. Duplicates are kept. For example, " A;;B ,C"
// gives A, B and C, and empty text gives an empty vector, which means no restriction.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        std::string t = trimmed(Variant(cur));
        if (!t.empty() && out.size() < kMaxTypes) out.push_back(t);
        cur.clear();
    };
    for (char c : text) {
        if (c == '\x01' || c == ',' || c == ';')
            flush();
        else
            cur.push_back(c);
    }
    // The last piece has no separator after it, so it is flushed here. Otherwise "A,B" would yield
    // only A.
    flush();
    return out;
}

// Each value comes straight from the request. An empty string or empty vector means that
// restriction is not applied.
Restrictions readRestrictions(const OperationContext& ctx) {
    Restrictions r;
    r.types = splitList(ctx.text("CgTypes"));
    r.types2 = splitList(ctx.text("CgTypes2"));
    r.dimension = ctx.text("Dimension_ID");
    r.dimValue = ctx.text("DimValue_ID");
    r.media = ctx.text("Media");
    r.mediaValue = ctx.text("MediaValue");
    // May be null when the request carries no extended filter; readPartners then adds no filter
    // conditions.
    r.filter = requestFilter(ctx.request);
    return r;
}

// ?1 and ?2 are fixed positions that match the first two entries readPartners puts in params. Any
// placeholder added later must be numbered from ?3 on. FltCategories concatenates from an ordered
// inner select so the names follow link order rather than whatever order group_concat meets them
// in.
constexpr const char* kListSelect =
    "SELECT c.ID, c.Code, c.Name, c.CgType_ID, t.Name AS CgTypeName, c.TaxNo, c.Bulstat, "
    "c.DvskNo, c.Address, c.CorrespAddress, co.Name AS CountryName, ci.Name AS CityName, "
    "c.PostalCode, a.Name AS DeliveryAddress, c.CreditLimitation, c.InvDaysPostponePmt, "
    "c.SupDaysPostponePmt, c.Phone, c.Fax, c.Email, c.WebAddress, po.Name AS PrsOspName, "
    "pl.Name AS PriceListName, ds.Name AS DiscountName, bo.Name AS BonusName, "
    // The values in the order they were linked, on either engine.
    "(SELECT group_concat(Name, '; ') FROM (SELECT v.Name FROM nom_cgdimlinks l "
    "JOIN nom_cgdimvalues v ON v.ID = l.DimValue_ID WHERE l.Cg_ID = c.ID ORDER BY l.rowid) "
    "AS linked) AS FltCategories, "
    "io.Name AS InvCgOwnName, dm.Name AS DefMolName, dm.Egn AS DefMolEgn, "
    "(c.CgType_ID IS ?1) AS IsEmployee, c.WayOfPayment, ct.Name AS ContactName, "
    "ct.Email AS ContactEmail, ct.PhoneWork AS ContactPhoneWork, "
    "ct.PhoneMobile AS ContactPhoneMobile, "
    "(SELECT COUNT(*) FROM nom_cgattachments at WHERE at.Cg_ID = c.ID) AS NumAttachments, "
    "c.MaxDaysInArrears, c.License, c.LicenseMi, c.PosCards, c.Name2, c.Note, c.IsActive, "
    "(SELECT group_concat(v.Name, '; ') FROM nom_cgdimlinks l "
    "JOIN nom_cgdimvalues v ON v.ID = l.DimValue_ID "
    "WHERE l.Cg_ID = c.ID AND l.Dimension_ID = ?2) AS DimValueName, "
    "c.CU, c.CD, c.LU, c.LD, c.NoteRtf, "
    "(SELECT at.MediaThumbData FROM nom_cgattachments at WHERE at.Cg_ID = c.ID "
    "ORDER BY at.IsDef DESC, at.SeqNo, at.rowid LIMIT 1) AS MediaThumbData";

// The inner join on types leaves out partners whose type row is missing. The default MOL and the
// contact are each the first flagged person by name, picked through a LIMIT 1 subquery. Either
// join therefore adds at most one row per partner, so the list never repeats a partner.
constexpr const char* kListFrom =
    " FROM nom_contragents c JOIN nom_cgtypes t ON t.ID = c.CgType_ID "
    "LEFT JOIN nom_cgaddresses a ON a.ID = c.DeliveryAddress_ID "
    "LEFT JOIN nom_cgpersons po ON po.ID = c.PrsOsp_ID "
    "LEFT JOIN nom_contragents io ON io.ID = c.InvCgOwn_ID "
    "LEFT JOIN nom_countries co ON co.ID = c.Country_ID "
    "LEFT JOIN nom_cities ci ON ci.ID = c.City_ID "
    "LEFT JOIN nom_pricelisttypes pl ON pl.ID = c.PriceList_ID "
    "LEFT JOIN nom_discountschemas ds ON ds.ID = c.Disc_ID "
    "LEFT JOIN nom_bonuses bo ON bo.ID = c.Bonus_ID "
    "LEFT JOIN nom_cgpersons dm ON dm.ID = (SELECT p.ID FROM nom_cgpersons p "
    "WHERE p.Cg_ID = c.ID AND p.IsDefMol = 1 ORDER BY p.Name LIMIT 1) "
    "LEFT JOIN nom_cgpersons ct ON ct.ID = (SELECT p.ID FROM nom_cgpersons p "
    "WHERE p.Cg_ID = c.ID AND p.IsContact = 1 ORDER BY p.Name LIMIT 1)";

// id is bound as a parameter of the dimension's column subquery; code becomes that column's alias.
struct Dimension {
    std::string id;
    std::string code;
};

// Only active dimensions, ordered by code. Between two codes that differ only in case, this order
// decides which one readPartners keeps.
std::vector<Dimension> activeDimensions(Database& db) {
    std::vector<Dimension> out;
    auto st = db.prepare("SELECT ID, Code FROM nom_cgdimensions WHERE IsActive = 1 ORDER BY Code");
    while (st->step())
        out.push_back({std::string(st->text(0)), std::string(st->text(1))});
    return out;
}

// The partners' list: every partner the restrictions allow, or the one of
// `key`. Each active dimension adds a column named by its code holding the
// partner's value names joined by "; ".
Ref<Recordset> readPartners(Database& db, const Restrictions& r, const std::string& key = {}) {
    // The two settings occupy ?1 and ?2 in the order kListSelect expects. Every later value goes
    // through next so its placeholder number stays in step with its position.
    std::vector<Variant> params{settingKey(db, "CgTypeEmployee_ID"),
                                settingKey(db, "DefCgDimension_ID")};
    // Appends the value and returns a placeholder numbered by the new size. With the two fixed
    // values already present, the first call returns "?3" and the next "?4".
    auto next = [&](Variant v) {
        params.push_back(std::move(v));
        return "?" + std::to_string(params.size());
    };
    std::string sql = kListSelect;
    // Codes already given a column, so a later dimension whose code differs only in case is
    // skipped.
    std::vector<std::string> taken;
    for (const Dimension& d : activeDimensions(db)) {
        // A code that repeats a column of the list would hide it.
        auto same = [&](const std::string& name) { return equalsNoCaseAscii(name, d.code); };
        static const char* const kFixed[] = {"ID",
                                             "Code",
                                             "Name",
                                             "CgType_ID",
                                             "CgTypeName",
                                             "TaxNo",
                                             "Bulstat",
                                             "DvskNo",
                                             "Address",
                                             "CorrespAddress",
                                             "CountryName",
                                             "CityName",
                                             "PostalCode",
                                             "DeliveryAddress",
                                             "CreditLimitation",
                                             "InvDaysPostponePmt",
                                             "SupDaysPostponePmt",
                                             "Phone",
                                             "Fax",
                                             "Email",
                                             "WebAddress",
                                             "PrsOspName",
                                             "PriceListName",
                                             "DiscountName",
                                             "BonusName",
                                             "FltCategories",
                                             "InvCgOwnName",
                                             "DefMolName",
                                             "DefMolEgn",
                                             "IsEmployee",
                                             "WayOfPayment",
                                             "ContactName",
                                             "ContactEmail",
                                             "ContactPhoneWork",
                                             "ContactPhoneMobile",
                                             "NumAttachments",
                                             "MaxDaysInArrears",
                                             "License",
                                             "LicenseMi",
                                             "PosCards",
                                             "Name2",
                                             "Note",
                                             "IsActive",
                                             "DimValueName",
                                             "CU",
                                             "CD",
                                             "LU",
                                             "LD",
                                             "NoteRtf",
                                             "MediaThumbData"};
        // An empty code cannot serve as an alias, and a code equal to a fixed column name ignoring
        // case would shadow it. For example, a dimension coded "name" gets no column.
        bool clash = d.code.empty() || std::any_of(std::begin(kFixed), std::end(kFixed),
                                                   [&](const char* f) { return same(f); });
        // With "Region" already taken, a later "REGION" is skipped too, so each dimension column
        // name appears once.
        clash = clash || std::any_of(taken.begin(), taken.end(), same);
        if (clash) continue;
        taken.push_back(d.code);
        // The dimension's key is bound rather than written into the text. Its code only appears as
        // an alias, quoted by the database.
        sql +=
            ", (SELECT group_concat(v.Name, '; ') FROM nom_cgdimlinks l "
            "JOIN nom_cgdimvalues v ON v.ID = l.DimValue_ID WHERE l.Cg_ID = c.ID AND "
            "l.Dimension_ID = " +
            next(Variant(d.id)) + ") AS " + db.quote(d.code);
    }
    sql += kListFrom;
    std::vector<std::string> where;
    // A key narrows the list to that one partner. The restrictions still apply on top of it,
    // though the callers in this file pass empty ones.
    if (!key.empty()) where.push_back("c.ID = " + next(Variant(key)));
    // Each non-empty set becomes its own IN condition, and the conditions are joined by AND. With
    // both sets given, a partner's type must be in both: types {A,B} and types2 {B,C} leave only
    // partners of type B.
    for (const auto* types : {&r.types, &r.types2}) {
        if (types->empty()) continue;
        std::string in;
        for (const std::string& t : *types)
            in += (in.empty() ? "" : ", ") + next(Variant(t));
        where.push_back("c.CgType_ID IN (" + in + ")");
    }
    // A dimension's value, and a media dimension's value, the partner has.
    for (const auto& [dimension, value] :
         {std::pair{&r.dimension, &r.dimValue}, std::pair{&r.media, &r.mediaValue}}) {
        // Skipped when no value is given, even if a dimension is.
        if (value->empty()) continue;
        std::string cond =
            "EXISTS (SELECT 1 FROM nom_cgdimlinks l WHERE l.Cg_ID = c.ID AND "
            "l.DimValue_ID = " +
            next(Variant(*value));
        // Without a dimension, a link to the value under any dimension satisfies the condition.
        if (!dimension->empty()) cond += " AND l.Dimension_ID = " + next(Variant(*dimension));
        where.push_back(cond + ")");
    }
    // The filter's conditions take their parameters through the same next, so their placeholders
    // continue the numbering and land in params.
    if (r.filter) partnersFilterConditions(db, *r.filter, next, where);
    // The first condition opens the WHERE clause and the rest are joined by AND; with no
    // conditions every partner is listed.
    for (size_t i = 0; i < where.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + where[i];
    sql += " ORDER BY c.Name";
    // Passed to readRecordset as the types of these computed and joined columns.
    const FieldDef shapes[] = {
        field("IsEmployee", FieldType::Boolean), field("NumAttachments", FieldType::Long),
        field("CountryName", FieldType::Text),   field("CityName", FieldType::Text),
        field("PriceListName", FieldType::Text), field("DiscountName", FieldType::Text),
        field("BonusName", FieldType::Text),     field("FltCategories", FieldType::Text),
        field("DimValueName", FieldType::Text),  field("MediaThumbData", FieldType::Binary)};
    return readRecordset(db, sql, params, shapes);
}

// The reference sets of the list.
const ReferenceList kListReferentials[] = {
    {.property = "Type",
     .columns = "ID, Code, Name, IsDef",
     .from = "nom_cgtypes",
     .orderBy = "Name"},
    {.property = "Dimensions",
     .columns = "ID, Code, Name, ValueType, IsRequired",
     .from = "nom_cgdimensions",
     .orderBy = "Code"},
    {.property = "DimValues",
     .columns = "v.ID, v.Dimension_ID, v.Code, v.Name",
     .from = "nom_cgdimvalues v JOIN nom_cgdimensions d ON d.ID = v.Dimension_ID",
     .where = "v.IsActive = 1",
     .orderBy = "d.Code, v.Name"},
    {.property = "CustomFormats",
     .fields = {field("ID", FieldType::Guid), field("Name", FieldType::Text),
                field("Format", FieldType::Text)}},
    // Dimensions whose values are media: partners' dimensions are lists only.
    {.property = "DimMedia"},
};

// Any rights at all on the screen allow the list; zero refuses it before any query runs. The
// reference sets are answered after the list.
void getNomContragents(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    ctx.response.writeProperty("List", Variant(readPartners(ctx.db, readRestrictions(ctx))));
    answerReferenceLists(ctx, kListReferentials);
}

// --- One partner --------------------------------------------------------------

#define PELTA_AUDIT(t) t ".CU, " t ".CD, " t ".LU, " t ".LD"

// A list kept with the partner: read by `select` (?1 the partner), written
// into `table` with the partner's key, only over the partner's own rows.
struct SubList {
    // Name of the response and request property the sub-list travels in.
    const char* property;
    const char* table;
    const char* select;
    // Whether the sub-list's writes maintain the CU, CD, LU and LD columns, passed on as
    // TableWrite::audit.
    bool audit;
    // Maps a recordset column to the table column it is written to. PriceList_ID goes to
    // PlType_ID, undoing the alias in the price select.
    std::vector<std::pair<std::string, std::string>> columnOf = {};
};

// Built once and shared by the read and the save. The save writes the sub-lists in this order, so
// Departments is written before DealersDeps, whose deletes are done ahead of everything in a
// separate pass.
const std::vector<SubList>& subLists() {
    static const std::vector<SubList> lists = {
        // Purchase prices: the price table's rows with the partner as Cg_ID.
        {"PriceList",
         "nom_prices",
         "SELECT p.ID, p.Cg_ID, p.PlType_ID AS PriceList_ID, p.Itm_ID, i.Name AS ItemName, "
         "i.Code, (SELECT b.BarCode FROM nom_itemsbarcodes b WHERE b.Itm_ID = i.ID "
         "ORDER BY b.rowid LIMIT 1) AS BarCode1, v.Name AS DimValueName, i.Categories, "
         "p.Measure_ID, p.Currency_ID, p.BasePrice, p.BasePriceWithVat, p.IsVat, "
         "i.Vat AS ItemVat, p.Note, " PELTA_AUDIT("p") " FROM nom_prices p "
                                                       "JOIN nom_items i ON i.ID = p.Itm_ID "
                                                       "LEFT JOIN nom_dimvalues v ON v.ID = "
                                                       "i.DimValue_ID WHERE p.Cg_ID = ?1 "
                                                       "ORDER BY i.Name, p.rowid",
         true,
         {{"PriceList_ID", "PlType_ID"}}},
        {"Person", "nom_cgpersons", "SELECT * FROM nom_cgpersons WHERE Cg_ID = ?1 ORDER BY Name",
         true},
        {"BankAcc", "nom_cgbankaccounts",
         "SELECT * FROM nom_cgbankaccounts WHERE Cg_ID = ?1 ORDER BY Name", false},
        {"Departments", "nom_cgdepartments",
         "SELECT * FROM nom_cgdepartments WHERE Cg_ID = ?1 ORDER BY Name", false},
        {"ItemsCodes", "nom_cgitemscodes",
         "SELECT c.ID, c.Cg_ID, c.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, c.Measure_ID, "
         "c.Code, c.Name, " PELTA_AUDIT("c") " FROM nom_cgitemscodes c JOIN nom_items i ON i.ID "
                                             "= c.Itm_ID WHERE c.Cg_ID = ?1 ORDER BY i.Name",
         true},
        // Its vendor codes of items: the items' supplier codes.
        {"SupplCodes", "nom_itemssupplcodes",
         "SELECT s.ID, s.Cg_ID, s.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, s.Code, "
         "s.Name, s.Measure_ID, s.IsDef, " PELTA_AUDIT("s") " FROM nom_itemssupplcodes s JOIN "
                                                            "nom_items i ON i.ID = s.Itm_ID WHERE "
                                                            "s.Cg_ID = ?1 ORDER BY i.Name, s.rowid",
         true},
        {"CgBonuses", "nom_cgbonuses",
         "SELECT b.ID, b.Cg_ID, b.Bonus_ID, p.Name AS BonusName, b.Points, b.Note, " PELTA_AUDIT(
             "b") " FROM nom_cgbonuses b JOIN nom_bonuses p ON p.ID = b.Bonus_ID "
                  "WHERE b.Cg_ID = ?1 ORDER BY p.Name",
         true},
        {"CgMinQuo", "nom_cgminquo",
         "SELECT q.ID, q.Cg_ID, q.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, q.CgStore_ID, "
         "q.MinQuantity, q.MaxQuantity, " PELTA_AUDIT("q") " FROM nom_cgminquo q JOIN nom_items "
                                                           "i ON i.ID = q.Itm_ID WHERE q.Cg_ID = "
                                                           "?1 ORDER BY i.Name, q.rowid",
         true},
        {"DealersDeps", "nom_cgdealers",
         "SELECT d.ID, d.Cg_ID, d.Dealer_ID, p.Name AS DealerName, d.Dep_ID, dp.Name AS DepName, "
         "" PELTA_AUDIT("d") " FROM nom_cgdealers d JOIN nom_cgpersons p ON p.ID = d.Dealer_ID "
                             "LEFT JOIN nom_cgdepartments dp ON dp.ID = d.Dep_ID "
                             "WHERE d.Cg_ID = ?1 ORDER BY p.Name, d.rowid",
         true},
        {"CgCodes", "nom_cgcodes",
         "SELECT c.ID, c.Cg_ID, c.OwnCg_ID, o.Name AS OwnCgName, c.Code, c.IsDef, " PELTA_AUDIT(
             "c") " FROM nom_cgcodes c JOIN nom_contragents o ON o.ID = c.OwnCg_ID "
                  "WHERE c.Cg_ID = ?1 ORDER BY o.Name, c.rowid",
         true},
        // A dimension's values in the order they were linked: the order the
        // person chose them in.
        {"CgDimensions", "nom_cgdimlinks",
         "SELECT l.ID, l.Cg_ID, l.Dimension_ID, l.DimValue_ID, v.Name AS DimValueName "
         "FROM nom_cgdimlinks l JOIN nom_cgdimvalues v ON v.ID = l.DimValue_ID "
         "WHERE l.Cg_ID = ?1 ORDER BY l.rowid",
         false},
        {"CgAttachments", "nom_cgattachments",
         "SELECT a.ID, a.Cg_ID, a.SeqNo, a.MediaFileUrl, a.MediaFile_ID, a.MediaFileName, "
         "a.FolderName, a.MediaThumbData, a.Note, a.IsDef, " PELTA_MEDIA_COLUMNS ", " PELTA_AUDIT(
             "a") " FROM nom_cgattachments a " PELTA_MEDIA_JOIN("a") " WHERE a.Cg_ID = ?1 "
                                                                     "ORDER BY a.SeqNo, a.rowid",
         true},
        {"CgAddresses", "nom_cgaddresses",
         "SELECT * FROM nom_cgaddresses WHERE Cg_ID = ?1 ORDER BY IsDefault DESC, Name", false},
    };
    // The reference points to the static vector, which lives for the whole run, so the save may
    // keep pointers to its entries.
    return lists;
}

// The head with the names its links are shown by.
constexpr const char* kHead =
    "SELECT c.*, co.Name AS CountryName, ci.Name AS CityName, "
    "trim(COALESCE(st.NamePrefix || ' ', '') || st.Name) AS StreetName, "
    "io.Name AS InvCgOwnName, fi.Name AS CgForInvoiceName, cs.Name AS StructureName, "
    "cp.Name AS ProjectName, cx.Name AS OtherName "
    "FROM nom_contragents c LEFT JOIN nom_countries co ON co.ID = c.Country_ID "
    "LEFT JOIN nom_cities ci ON ci.ID = c.City_ID "
    "LEFT JOIN nom_streets st ON st.ID = c.Street_ID "
    "LEFT JOIN nom_contragents io ON io.ID = c.InvCgOwn_ID "
    "LEFT JOIN nom_contragents fi ON fi.ID = c.CgForInvoice_ID "
    "LEFT JOIN nom_costcenters cs ON cs.ID = c.CcStruct_ID "
    "LEFT JOIN nom_costcenters cp ON cp.ID = c.CcProject_ID "
    "LEFT JOIN nom_costcenters cx ON cx.ID = c.CcOther_ID WHERE c.ID = ?1";

// Reads the head through kHead, then every sub-list with the same single key as ?1, then the
// partner's document count per module. An unknown or empty id yields an empty head and empty
// sub-lists rather than a refusal.
void answerPartner(OperationContext& ctx, const std::string& id) {
    // One key array shared by every query here, since each takes the partner as ?1.
    Variant key[] = {Variant(id)};
    const FieldDef shapes[] = {field("StreetName", FieldType::Text)};
    auto head = readRecordset(ctx.db, kHead, key, shapes);
    ctx.response.writeProperty("Head", Variant(head));
    for (const SubList& s : subLists())
        ctx.response.writeProperty(s.property, Variant(readRecordset(ctx.db, s.select, key)));
    // The partner's documents in each module of the suite.
    const FieldDef counts[] = {field("ModuleID", FieldType::Long),
                               field("NumRows", FieldType::Long)};
    // Only modules that have documents of the partner appear; a partner without documents gets an
    // empty Count.
    ctx.response.writeProperty(
        "Count", Variant(readRecordset(ctx.db,
                                       "SELECT ModuleID, COUNT(*) AS NumRows FROM trd_documents "
                                       "WHERE Cg_ID = ?1 GROUP BY ModuleID ORDER BY ModuleID",
                                       key, counts)));
}

// What the partner's form chooses from. Lists kept by other parts of the
// system (accounts, object types, custom formats, pay reasons) are answered
// empty.
const ReferenceList kReferentials[] = {
    {.property = "ContragentType",
     .columns = "ID, Code, Name, IsDef",
     .from = "nom_cgtypes",
     .orderBy = "Name"},
    {.property = "PriceListType",
     .columns = "ID, Code, Name, IsPromo, IsActive",
     .from = "nom_pricelisttypes",
     .orderBy = "Name"},
    {.property = "Currency",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .where = "",
     .orderBy = "Code"},
    {.property = "PersonPosition",
     .columns = "ID, Code, Name",
     .from = "nom_positions",
     .orderBy = "Name"},
    {.property = "Measures",
     .columns = "ID, Code, Name",
     .from = "nom_measures",
     .orderBy = "Code"},
    {.property = "DiscountSchema",
     .columns = "ID, Code, Name",
     .from = "nom_discountschemas",
     .orderBy = "Name"},
    // Persons of the own company: receiving persons (dealers) and all of them.
    {.property = "Osp",
     .columns = "ID, Code, Name",
     .from = "nom_cgpersons",
     .where = "Cg_ID = ?1 AND IsActive = 1 AND IsOsp = 1",
     .orderBy = "Name",
     .param = "OwnCg_ID"},
    {.property = "OwnPersons",
     .columns = "ID, Code, Name, IsMol, IsOsp",
     .from = "nom_cgpersons",
     .where = "Cg_ID = ?1 AND IsActive = 1",
     .orderBy = "Name",
     .param = "OwnCg_ID"},
    {.property = "Accounts"},
    {.property = "ItmDimensions",
     .columns = "ID, Name, ValueType, IsRequired",
     .from = "nom_dimensions",
     .where = "IsActive = 1 AND Type = 2",
     .orderBy = "Name"},
    {.property = "ItmDimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
    {.property = "Countries",
     .columns = "ID, Code, Name, IsEuMember, IsDef",
     .from = "nom_countries",
     .orderBy = "Name"},
    // Every programme: the form offers the current one even when inactive.
    {.property = "Bonuses",
     .columns = "ID, Code, Name, BonusType, IsActive",
     .from = "nom_bonuses",
     .where = "",
     .orderBy = "Name"},
    {.property = "ObjectType"},
    {.property = "Dimensions",
     .columns = "ID, Code, Name, ValueType, IsRequired",
     .from = "nom_cgdimensions",
     .orderBy = "Code"},
    {.property = "DimValues",
     .columns = "ID, Dimension_ID, Code, Name",
     .from = "nom_cgdimvalues",
     .orderBy = "Name"},
    {.property = "CgStore",
     .columns = "ID, Code, Name, Cg_ID, Dep_ID",
     .from = "nom_stores",
     .orderBy = "Name"},
    {.property = "CustomFormats"},
    {.property = "Cities",
     .columns = "ID, Country_ID, NamePrefix, Name, Name || CASE WHEN PostalCode IS NULL THEN '' "
                "ELSE ' [' || PostalCode || ']' END AS NameAndPostalCode, Municipality, Region, "
                "PostalCode",
     .from = "nom_cities",
     .orderBy = "Name, Municipality",
     .fields = {field("NameAndPostalCode", FieldType::Text)}},
    {.property = "PayReasons"},
    // What the attributes picked by code or name look among.
    {.property = "Streets",
     .columns = "ID, City_ID, Code, NamePrefix, Name",
     .from = "nom_streets",
     .orderBy = "Name"},
    {.property = "CostCenter",
     .columns = "ID, Type, Code, Name",
     .from = "nom_costcenters",
     .orderBy = "Code"},
    // The banks by their BIC: an account's automatic name is its bank's.
    {.property = "Banks", .columns = "ID, Name, BankCode", .from = "nom_banks", .orderBy = "Name"},
};

// Requires the OpenDetails right. The reference lists are answered only when the request sets
// "Referentials".
void getNomContragentsDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    answerPartner(ctx, ctx.text("ID"));
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kReferentials);
}

// --- Saving -------------------------------------------------------------------

// Empty codes are kept as Null, so that any number of rows may lack one.
void nullBlankCodes(Recordset& rs) {
    // A sub-list without a Code column is left as it is.
    if (rs.fieldIndex("Code") < 0) return;
    // Only pending rows are visited, so rows already stored keep their values.
    rs.setFilter(FilterGroup::Pending);
    if (rs.recordCount() > 0) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // Deleted rows are skipped; their values are not written.
            if (rs.status() == RowStatus::Deleted) continue;
            Variant v = rs.value("Code");
            // Only a non-Null blank value changes. For example, codes "" and "  " on two new
            // persons both become Null, while Null stays as it is.
            if (!v.isNull() && isBlank(v)) {
                rs.setValue("Code", Variant::null());
                rs.update();
            }
        }
    }
    // Clears the filter so writeRows afterwards sees every row, not just the pending ones.
    rs.clearFilter();
}

// Another partner holding the same identification or VAT number.
void checkDuplicates(OperationContext& ctx, Recordset& head, const std::string& id) {
    // Compares case- and space-insensitively against the trimmed value and excludes the partner
    // being saved. When several partners match, the first by name is returned.
    auto other = [&](const char* column, const std::string& value) -> std::optional<std::string> {
        auto st = ctx.db.prepare(std::string("SELECT Name FROM nom_contragents WHERE ID IS NOT ?1 "
                                             "AND upper(trim(") +
                                 column + ")) = upper(?2) ORDER BY Name LIMIT 1");
        st->bindText(1, id);
        st->bindText(2, value);
        if (!st->step()) return std::nullopt;
        return std::string(st->text(0));
    };
    // Placeholders carry no number: only nines, or letters alone ("BG").
    const std::string bulstat = trimmed(head.value("Bulstat"));
    // Empty values and values made only of nines, such as "999999999", are not checked. Anything
    // else is checked, letters included.
    if (!bulstat.empty() && bulstat.find_first_not_of('9') != std::string::npos) {
        if (auto name = other("Bulstat", bulstat))
            throw Refusal(kDuplicateBulstat).with("BllContragent", Variant(*name));
    }
    const std::string taxNo = trimmed(head.value("TaxNo"));
    // A tax number without any digit, such as "BG", is not checked. "BG123" is checked.
    if (taxNo.find_first_of("0123456789") != std::string::npos) {
        if (auto name = other("TaxNo", taxNo))
            throw Refusal(kDuplicateTaxNo).with("BllContragent", Variant(*name));
    }
}

// The items the partner has supplier codes of.
std::vector<std::string> itemsWithSupplCodes(Database& db, const std::string& id) {
    // Keys of items, each listed once, that currently have supplier codes with this partner.
    std::vector<std::string> out;
    auto st = db.prepare("SELECT DISTINCT Itm_ID FROM nom_itemssupplcodes WHERE Cg_ID = ?1");
    st->bindText(1, id);
    while (st->step())
        out.emplace_back(st->text(0));
    return out;
}

// Empty when no partner has this key.
std::string partnerName(Database& db, const std::string& id) {
    auto st = db.prepare("SELECT Name FROM nom_contragents WHERE ID = ?1");
    st->bindText(1, id);
    return st->step() ? std::string(st->text(0)) : std::string();
}

// A duplicate in a sub-list told by its owner: the row that holds the value
// already, and the partner it belongs to.
Refusal ownedDuplicate(OperationContext& ctx, const SubList& s, const Refusal& r, Recordset& rows) {
    // Turns a refusal from writing a sub-list into DuplicateCode carrying the original properties
    // plus the row that already holds the value and its partner. When no known case applies or no
    // holder is found, r is returned unchanged.
    const std::string table = s.table;
    auto find = [&](const std::string& sql, const std::vector<Variant>& params)
        -> std::optional<std::pair<std::string, std::string>> {
        auto st = ctx.db.prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        if (!st->step()) return std::nullopt;
        return std::pair{std::string(st->text(0)), std::string(st->text(1))};
    };
    // For persons and departments rowIdField is "Code", so BllRowID holds the repeated code, and
    // the lookups below search by it.
    std::string rowId;
    for (const auto& [name, value] : r.properties())
        if (name == "BllRowID") rowId = value.toString();
    Refusal out(bllerr::DuplicateCode);
    for (const auto& p : r.properties())
        out.with(p.first, p.second);
    // The holder's Cg_ID is read to name the partner it belongs to, which may differ from the one
    // being saved.
    if (table == "nom_cgpersons" && r.code() == bllerr::DuplicateCode) {
        if (auto hit = find("SELECT ID, Name FROM nom_cgpersons WHERE Code = ?1 LIMIT 1",
                            {Variant(rowId)})) {
            auto st = ctx.db.prepare("SELECT Cg_ID FROM nom_cgpersons WHERE ID = ?1");
            st->bindText(1, hit->first);
            st->step();
            out.with("BllPrs_ID", Variant(hit->first))
                .with("BllPerson", Variant(hit->second))
                .with("BllContragent", Variant(partnerName(ctx.db, std::string(st->text(0)))));
            return out;
        }
    }
    if (table == "nom_cgdepartments" && r.code() == bllerr::DuplicateCode) {
        if (auto hit = find("SELECT ID, Name FROM nom_cgdepartments WHERE Code = ?1 LIMIT 1",
                            {Variant(rowId)})) {
            auto st = ctx.db.prepare("SELECT Cg_ID FROM nom_cgdepartments WHERE ID = ?1");
            st->bindText(1, hit->first);
            st->step();
            out.with("BllDep_ID", Variant(hit->first))
                .with("BllDepartment", Variant(hit->second))
                .with("BllContragent", Variant(partnerName(ctx.db, std::string(st->text(0)))));
            return out;
        }
    }
    // The refused row is found in a clone by its ID, so the caller's cursor and filter stay put.
    // "BankCode IS ?2" lets Null bank codes match each other, and "ID <> ?3" excludes the row
    // itself.
    if (table == "nom_cgbankaccounts" && r.code() == bllerr::DuplicateValues) {
        auto row = rows.clone();
        row->clearFilter();
        if (!rowId.empty() && row->find(criteriaEquals("ID", rowId))) {
            if (auto hit =
                    find("SELECT ID, Name FROM nom_cgbankaccounts WHERE AccountCode = ?1 "
                         "AND BankCode IS ?2 AND ID <> ?3 LIMIT 1",
                         {row->value("AccountCode"), row->value("BankCode"), Variant(rowId)})) {
                auto st = ctx.db.prepare("SELECT Cg_ID FROM nom_cgbankaccounts WHERE ID = ?1");
                st->bindText(1, hit->first);
                st->step();
                out.with("BllBankAcc_ID", Variant(hit->first))
                    .with("BllBankAccount", Variant(hit->second))
                    .with("BllContragent", Variant(partnerName(ctx.db, std::string(st->text(0)))));
                return out;
            }
        }
    }
    // Falls through with the original refusal and its code when the table or code is not handled
    // or no holder was found.
    return r;
}

// The steps run in a fixed order: head, duplicate checks, head write, dealer deletes, the
// sub-lists in list order, media release, then the answer. Each later step relies on the id
// settled first.
void updNomContragentsDetails(OperationContext& ctx) {
    // saveHead yields the head recordset and whether it is a new partner.
    auto [head, isNew] = saveHead(ctx, "UpdNomContragentsDetails", kScreen);

    std::string id = isBlank(head->value("ID")) ? std::string() : head->value("ID").toString();
    // A new partner without a key gets a GUID here, before the sub-lists are written, so their
    // rows can carry it as Cg_ID.
    if (isNew && id.empty()) {
        id = newGuidString();
        head->setValue("ID", Variant(id));
        head->update();
    }
    // A blank code is replaced by the next numeric code of the table before any duplicate check or
    // write.
    if (head->fieldIndex("Code") >= 0 && isBlank(head->value("Code"))) {
        head->setValue("Code", Variant(nextNumericCode(ctx.db, "nom_contragents")));
        head->update();
    }
    // A repeated call after the user agreed to a duplicate skips the checks.
    const Variant check = ctx.request.readProperty("CheckBulstat");
    // The checks run when the property is absent, Null or true; only an explicit false skips them.
    if (check.isEmpty() || check.isNull() || check.toBool()) checkDuplicates(ctx, *head, id);

    // checkLastChange is set only for the head; the sub-list specs built below leave it as
    // TableWrite has it.
    TableWrite headSpec;
    headSpec.table = kTable;
    headSpec.audit = true;
    headSpec.checkLastChange = true;

    // Gathered before anything is written, since writing may clear the pending rows.
    bool subChanged = false;
    for (const SubList& s : subLists())
        if (auto rows = ctx.recordset(s.property)) subChanged = subChanged || hasPending(*rows);

    // When only sub-lists changed, the unchanged head is passed to touchRow with the same spec
    // instead of being written.
    if (head->status() != RowStatus::Unmodified) {
        try {
            writeRows(ctx, *head, headSpec);
        } catch (Refusal& r) {
            // Adds the name of the partner already holding the code or name. The head is moved to
            // its first row so the value read is the one that was written.
            if (r.code() == bllerr::DuplicateCode || r.code() == bllerr::DuplicateName) {
                auto st = ctx.db.prepare(r.code() == bllerr::DuplicateCode
                                             ? "SELECT Name FROM nom_contragents WHERE Code = ?1"
                                             : "SELECT Name FROM nom_contragents WHERE Name = ?1");
                head->moveFirst();
                st->bind(1, head->value(r.code() == bllerr::DuplicateCode ? "Code" : "Name"));
                if (st->step()) r.with("BllContragent", Variant(std::string(st->text(0))));
            }
            // Rethrows the same refusal object, now carrying BllContragent when found.
            throw;
        }
    } else if (subChanged) {
        touchRow(ctx, *head, headSpec);
    }

    // Dealers of departments leave before their departments do (which would
    // take them along) and come after new departments.
    auto spec = [&](const SubList& s, const Recordset& rows) {
        // The fixed Cg_ID and the scope tie every written row to this partner, so no sub-list can
        // touch another partner's rows.
        TableWrite w;
        w.table = s.table;
        w.audit = s.audit;
        w.columnOf = s.columnOf;
        w.fixed = {{"Cg_ID", Variant(id)}};
        w.scope = "Cg_ID = {}";
        w.scopeValue = Variant(id);
        // Persons and departments are told by their code when it repeats.
        if (s.table == std::string_view("nom_cgpersons") ||
            s.table == std::string_view("nom_cgdepartments"))
            w.rowIdField = rows.fieldIndex("Code") >= 0 ? "Code" : "";
        return w;
    };
    // Always found, because subLists holds a "DealersDeps" entry.
    const SubList* dealers = nullptr;
    for (const SubList& s : subLists())
        if (s.property == std::string_view("DealersDeps")) dealers = &s;
    // First pass over dealers: deletes only, before departments are written.
    if (Ref<Recordset> rows = ctx.recordset("DealersDeps"); rows && hasPending(*rows)) {
        TableWrite w = spec(*dealers, *rows);
        w.updates = w.inserts = false;
        writeRows(ctx, *rows, w);
    }
    // The files the partner's attachments referred to before: those no
    // record refers to once it is written go from the media store.
    std::vector<std::string> media;
    // Read before the writes, so the files referred to until now are known. Only pending
    // attachments trigger it, and with none pending no file is released.
    if (auto rows = ctx.recordset("CgAttachments"); rows && hasPending(*rows))
        media = mediaOfRows(ctx.db, "nom_cgattachments", "Cg_ID", id);
    // The items whose supplier codes change have their code lists refreshed.
    std::vector<std::string> codedItems = itemsWithSupplCodes(ctx.db, id);
    for (const SubList& s : subLists()) {
        Ref<Recordset> rows = ctx.recordset(s.property);
        if (!rows || !hasPending(*rows)) continue;
        TableWrite w = spec(s, *rows);
        // Blank codes become Null only where codes identify rows.
        if (!w.rowIdField.empty()) nullBlankCodes(*rows);
        // The dealers' deletes were written in the first pass, so this pass writes only their
        // inserts and updates.
        if (&s == dealers) w.deletes = false;
        try {
            writeRows(ctx, *rows, w);
        } catch (const Refusal& r) {
            // Every refusal from a sub-list goes through ownedDuplicate, which passes on those it
            // does not recognise unchanged.
            throw ownedDuplicate(ctx, s, r, *rows);
        }
        if (s.property == std::string_view("SupplCodes")) {
            for (std::string& item : itemsWithSupplCodes(ctx.db, id))
                codedItems.push_back(std::move(item));
            std::sort(codedItems.begin(), codedItems.end());
            codedItems.erase(std::unique(codedItems.begin(), codedItems.end()), codedItems.end());
            for (const std::string& item : codedItems)
                refreshItemCodeLists(ctx.db, item);
        }
    }
    // Runs only after every write succeeded; any refusal above leaves before it, so no file is
    // released.
    releaseMedia(ctx.db, media);

    // The key is answered first, so a new partner's GUID reaches the caller with the refreshed
    // details.
    ctx.response.writeProperty("ID", Variant(id));
    answerPartner(ctx, id);
    // "NeedList" names the lists to refresh, joined by "|".
    const std::string need = "|" + ctx.text("NeedList") + "|";
    if (need.find(std::string("|") + kScreen + "|") != std::string::npos)
        ctx.response.writeProperty("ListResult", Variant(readPartners(ctx.db, {}, id)));
}

// Requires the Delete right before anything is read.
void delNomContragents(OperationContext& ctx) {
    ctx.require(kScreen, rights::Delete);
    // The files of the partners' attachments go with the last record using them.
    std::vector<std::string> media;
    // Each partner's attachment files are gathered before the delete, while the rows still point
    // to them.
    for (const std::string& id : splitKeys(ctx.text("ID")))
        for (std::string& file : mediaOfRows(ctx.db, "nom_cgattachments", "Cg_ID", id))
            media.push_back(std::move(file));
    // Releasing comes after this succeeds; if the delete fails, it leaves before any file goes.
    deleteByKeys(ctx, kTable, "ID");
    releaseMedia(ctx.db, media);
}

}  // namespace

// The saved partner's row in the list's shape, for callers outside this file; an unknown id gives
// an empty recordset.
Ref<Recordset> readPartnerListRow(Database& db, const std::string& id) {
    return readPartners(db, {}, id);
}

// Answers only the form's reference lists that wanted accepts.
void answerPartnerReferenceLists(OperationContext& ctx, bool (*wanted)(const OperationContext& ctx,
                                                                       std::string_view property)) {
    answerReferenceLists(ctx, kReferentials, wanted);
}

// The flag is true for the three operations that change data and false for the two that only read.
void registerPartnerOperations(OperationRegistry& r) {
    r.add("GetNomContragents", &getNomContragents, false);
    r.add("GetNomContragentsDetails", &getNomContragentsDetails, false);
    r.add("UpdNomContragentsDetails", &updNomContragentsDetails, true);
    r.add("DelNomContragents", &delNomContragents, true);
}

}  // namespace pelta::bll
