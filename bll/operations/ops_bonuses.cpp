// Loyalty programmes: the list, a programme's head with its coefficients per
// product group, point ranges, enrolled partners and vouchers, its save (an
// empty code takes the next number) and delete.
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

constexpr char kBonusesScreen[] = "ctxBonuses";
constexpr char kTable[] = "nom_bonuses";

// Expands by literal concatenation to an alias's four audit columns: PELTA_AUDIT("b") gives "b.CU,
// b.CD, b.LU, b.LD", appended to each select below.
#define PELTA_AUDIT(t) t ".CU, " t ".CD, " t ".LU, " t ".LD"

// The programme list for readList, with b.ID as the row key and b.Name as the order.
const ListDef kBonusesList{
    "SELECT b.ID, b.Code, b.Name, b.IsActive, b.BonusType, " PELTA_AUDIT("b") " FROM nom_bonuses b",
    "b.ID", "b.Name"};

// The LEFT JOIN keeps a programme without a bonus item in the answer, its BonusItmName then Null.
constexpr const char* kHead =
    "SELECT b.ID, b.Code, b.Name, b.IsActive, b.BonusType, b.Note, b.NoteRtf, b.GrpDocType_ID, "
    "b.BonusItm_ID, i.Name AS BonusItmName, b.IsActiveWhenConsumed, b.Dimension_ID, b.FD, b.TD, "
    "b.PointsValidDate, " PELTA_AUDIT("b") " FROM nom_bonuses b "
    "LEFT JOIN nom_items i ON i.ID = b.BonusItm_ID WHERE b.ID = ?1";

// Shapes given to readRecordset for columns that come from a join: BonusItmName in the head,
// CgName in the lists, where only BonusCgs and BonusVouchers select it.
const FieldDef kHeadFields[] = {field("BonusItmName", FieldType::Text)};
const FieldDef kPartnerFields[] = {field("CgName", FieldType::Text)};

// One child list of a programme: the request and response property, the table its pending rows go
// to, and the select reading it by Bonus_ID (?1).
struct BonusList {
    const char* property;
    const char* table;
    const char* select;
};

// Read and written in this order. Each ORDER BY ends in the row ID, so rows equal in the sort keys
// come back in a fixed order; vouchers join their partner with LEFT JOIN, so one without a partner
// is still listed.
const BonusList kLists[] = {
    {"BonusDimValues", "nom_bonusdimvalues",
     "SELECT d.ID, d.Bonus_ID, d.ListValue_ID, d.Quotient, d.IsActive, " PELTA_AUDIT(
         "d") " "
              "FROM nom_bonusdimvalues d JOIN nom_dimvalues v ON v.ID = d.ListValue_ID "
              "WHERE d.Bonus_ID = ?1 ORDER BY v.FullName, d.ID"},
    {"Rows", "nom_bonusranges",
     "SELECT r.ID, r.Bonus_ID, r.SeqNo, r.FromPoints, r.ToPoints, r.Discount_ID, " PELTA_AUDIT(
         "r") " FROM nom_bonusranges r WHERE r.Bonus_ID = ?1 ORDER BY r.SeqNo, r.ID"},
    {"BonusCgs", "nom_bonuscgs",
     "SELECT c.ID, c.Bonus_ID, c.Cg_ID, g.Name AS CgName, c.FD, c.TD, " PELTA_AUDIT(
         "c") " "
              "FROM nom_bonuscgs c JOIN nom_contragents g ON g.ID = c.Cg_ID WHERE c.Bonus_ID = ?1 "
              "ORDER BY g.Name, c.ID"},
    {"BonusVouchers", "nom_bonusvouchers",
     "SELECT v.ID, v.Bonus_ID, v.Code, v.Cg_ID, g.Name AS CgName, v.IsMultiUse, v.Note, "
     "v.DocText, v.IsActive, " PELTA_AUDIT("v") " FROM nom_bonusvouchers v "
                                                "LEFT JOIN nom_contragents g ON g.ID = v.Cg_ID "
                                                "WHERE v.Bonus_ID = ?1 ORDER BY v.Code, v.ID"},
};

const ReferenceList kReferentials[] = {
    {.property = "DocTypes",
     .columns = "ID, Code, Name",
     .from = "nom_doctypes",
     .orderBy = "Code"},
    {.property = "DiscountSchema",
     .columns = "ID, Code, Name",
     .from = "nom_discountschemas",
     .orderBy = "Name"},
    {.property = "ItmDimensions",
     .columns = "ID, Name, ValueType, IsRequired",
     .from = "nom_dimensions",
     .orderBy = "Name"},
    {.property = "ItmDimValues",
     .columns = "ID, Dimension_ID, Name, FullName",
     .from = "nom_dimvalues",
     .orderBy = "FullName"},
};

// Answers the head and each child list of one programme under the same single key; the save calls
// it too, so the client gets back what was stored.
void answerProgramme(OperationContext& ctx, const std::string& id) {
    Variant key[] = {Variant(id)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kHead, key, kHeadFields)));
    for (const BonusList& l : kLists)
        ctx.response.writeProperty(l.property,
                                   Variant(readRecordset(ctx.db, l.select, key, kPartnerFields)));
}

void getNomBonusesList(OperationContext& ctx) {
    ctx.response.writeProperty("List", Variant(readList(ctx.db, kBonusesList)));
}

// Removes nom_bonuses rows by the request's keys once the Delete right is held.
void delNomBonuses(OperationContext& ctx) {
    ctx.require(kBonusesScreen, rights::Delete);
    deleteByKeys(ctx, kTable, "ID");
}

// Request "ID", "Referentials"; response "Head", "BonusDimValues", "Rows",
// "BonusCgs", "BonusVouchers" and, with Referentials, "DocTypes",
// "DiscountSchema", "ItmDimensions", "ItmDimValues".
void getNomBonusesDetails(OperationContext& ctx) {
    ctx.require(kBonusesScreen, rights::OpenDetails);
    answerProgramme(ctx, ctx.text("ID"));
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kReferentials);
}

// Request "ID", "Head", the four lists, "NeedFetch", "NeedList". A duplicate
// code or name is refused naming the programme that holds it ("BllName");
// a voucher repeated for one partner names the row ("BllRowID").
void updNomBonusesDetails(OperationContext& ctx) {
    // isNew tells a new programme; keyAndNumber then yields the key the child rows are tied to.
    auto [head, isNew] = saveHead(ctx, "UpdNomBonusesDetails", kBonusesScreen);
    const std::string id = keyAndNumber(ctx, *head, kTable);
    bool rowsChanged = false;
    // Checked before the head is written, so writeNamedHead learns whether any list has pending
    // rows; once one has, the short-circuit skips hasPending for the rest.
    for (const BonusList& l : kLists)
        if (auto rows = ctx.recordset(l.property)) rowsChanged = rowsChanged || hasPending(*rows);

    writeNamedHead(ctx, *head, kTable, rowsChanged);
    for (const BonusList& l : kLists) {
        Ref<Recordset> rows = ctx.recordset(l.property);
        // A list the request omits, or one with nothing pending, stays as stored.
        if (!rows || !hasPending(*rows)) continue;
        TableWrite w;
        w.table = l.table;
        w.audit = true;
        // Every written row takes this programme's key, and the scope limits the write to rows
        // whose Bonus_ID is it.
        w.fixed = {{"Bonus_ID", Variant(id)}};
        w.scope = "Bonus_ID = {}";
        w.scopeValue = Variant(id);
        writeRows(ctx, *rows, w);
    }
    ctx.response.writeProperty("ID", Variant(id));
    answerProgramme(ctx, id);
    answerListResult(ctx, id);
}

}  // namespace

// The save and the delete are added with true, the reads with false.
void registerBonusOperations(OperationRegistry& r) {
    r.add("GetNomBonusesList", &getNomBonusesList, false);
    r.add("DelNomBonuses", &delNomBonuses, true);
    r.add("GetNomBonusesDetails", &getNomBonusesDetails, false);
    r.add("UpdNomBonusesDetails", &updNomBonusesDetails, true);
    registerList(kBonusesScreen, kBonusesList);
}

}  // namespace pelta::bll
