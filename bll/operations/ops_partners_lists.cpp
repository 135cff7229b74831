// A partner's persons and departments as the selectors of other screens
// pick them, the store made for a department of a consignee, the partner's
// price lists and the quantities sold to it.
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

constexpr char kScreen[] = "ctxContragents";

void getNomCgPersons(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    Variant key[] = {Variant(ctx.text("ID"))};
    ctx.response.writeProperty(
        "List", Variant(readRecordset(ctx.db,
                                      "SELECT ID, Code, Name, PhoneMobile, Email, IsMol, IsOsp, "
                                      "IsDefMol, IsDefOsp FROM nom_cgpersons WHERE Cg_ID = ?1 "
                                      "AND COALESCE(IsActive, 1) = 1 ORDER BY Name",
                                      key)));
}

void getNomCgDepartments(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    Variant key[] = {Variant(ctx.text("ID"))};
    ctx.response.writeProperty(
        "List", Variant(readRecordset(ctx.db,
                                      "SELECT ID, Code, Name, Address, GlobalLocationNumber, "
                                      "Bulstat FROM nom_cgdepartments WHERE Cg_ID = ?1 "
                                      "ORDER BY Name",
                                      key)));
}

// Request "ID" (the partner); response "List", the partner's price lists
// with their type and the number of their prices.
void getNomCgPriceLists(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    Variant key[] = {Variant(ctx.text("ID"))};
    const FieldDef fields[] = {field("NumRows", FieldType::Long)};
    ctx.response.writeProperty(
        "List", Variant(readRecordset(
                    ctx.db,
                    "SELECT l.ID, l.PriceListType_ID, t.Code, t.Name, l.Note, l.IsActive, "
                    "(SELECT COUNT(*) FROM nom_prices p WHERE p.PlType_ID = l.PriceListType_ID "
                    "AND p.Cg_ID = l.Cg_ID) AS NumRows FROM nom_pricelists l JOIN "
                    "nom_pricelisttypes t ON t.ID = l.PriceListType_ID WHERE l.Cg_ID = ?1 "
                    "ORDER BY t.Name",
                    key, fields)));
}

// Request "ID" (the partner), "Items" and "Store" (keys joined by U+0001;
// every store when empty), "FD" and "TD" (the period, either may be
// missing); response "List", the quantity of each product sold to the
// partner from each store in the period ("Itm_ID", "Store_ID", "SellQuo").
void getNomItemsStoreSellQuo(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    Variant params[] = {Variant(ctx.text("ID")), Variant(ctx.text("Items")),
                        Variant(ctx.text("Store")), ctx.day("FD"), ctx.day("TD")};
    const FieldDef fields[] = {field("Itm_ID", FieldType::Text), field("Store_ID", FieldType::Text),
                               field("SellQuo", FieldType::Double)};
    ctx.response.writeProperty(
        "List",
        Variant(readRecordset(
            ctx.db,
            "SELECT r.Itm_ID, d.Store_ID, sum(r.Quantity) / 1e6 AS SellQuo FROM trd_docrows r "
            "JOIN trd_documents d ON d.ID = r.Doc_ID WHERE d.ModuleID = 2 AND d.Cg_ID = ?1 AND "
            "instr(char(1) || ?2 || char(1), char(1) || r.Itm_ID || char(1)) > 0 AND (?3 = '' OR "
            "instr(char(1) || ?3 || char(1), char(1) || d.Store_ID || char(1)) > 0) AND (?4 IS "
            "NULL OR d.DocDate >= ?4) AND (?5 IS NULL OR d.DocDate < ?5 + 1) GROUP BY r.Itm_ID, "
            "d.Store_ID ORDER BY r.Itm_ID, d.Store_ID",
            params, fields)));
}

std::string textOf(Database& db, const std::string& sql, const Variant& p1) {
    auto st = db.prepare(sql);
    st->bind(1, p1);
    if (!st->step()) return {};
    Variant v = st->value(0);
    return v.isNull() ? std::string() : v.toString();
}

// A store of its own for a department of a consignee: named after the
// partner and the department, with the next free numeric code. A department
// that has such a store already keeps it.
void generNomCgStoresFromConsigDep(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const Variant dep(ctx.text("ID"));
    auto d = ctx.db.prepare(
        "SELECT d.Cg_ID, d.Name, c.Name, d.CgStore_ID, s.Dep_ID FROM nom_cgdepartments d "
        "JOIN nom_contragents c ON c.ID = d.Cg_ID LEFT JOIN nom_stores s ON s.ID = d.CgStore_ID "
        "WHERE d.ID = ?1");
    d->bind(1, dep);
    // A department not saved (or deleted meanwhile) has no store to get.
    if (!d->step()) throw Refusal(bllerr::ConcurrentChange);
    const std::string partner(d->text(0)), depName(d->text(1)), cgName(d->text(2));
    std::string store = d->value(3).isNull() ? std::string() : d->value(3).toString();
    const bool own = !d->value(4).isNull() && d->value(4).toString() == dep.toString();
    d.reset();
    if (store.empty() || !own) {
        store = newGuidString();
        const std::string code =
            textOf(ctx.db,
                   "SELECT COALESCE(MAX(CAST(Code AS INTEGER)), 0) + 1 FROM nom_stores "
                   "WHERE Code <> '' AND Code NOT GLOB '*[^0-9]*' AND length(Code) <= 18 "
                   "AND ?1 IS NOT NULL",
                   Variant(1));
        // The name is unique among the stores: a number follows a taken one.
        std::string name = cgName + " - " + depName;
        for (int n = 2;
             !textOf(ctx.db, "SELECT ID FROM nom_stores WHERE Name = ?1", Variant(name)).empty();
             ++n)
            name = cgName + " - " + depName + " (" + std::to_string(n) + ")";
        auto ins = ctx.db.prepare(
            "INSERT INTO nom_stores (ID, Code, Name, IsActive, Cg_ID, Dep_ID) "
            "VALUES (?1, ?2, ?3, 1, ?4, ?5)");
        ins->bind(1, Variant(store));
        ins->bind(2, Variant(code));
        ins->bind(3, Variant(name));
        ins->bind(4, Variant(partner));
        ins->bind(5, dep);
        ins->step();
        auto upd = ctx.db.prepare("UPDATE nom_cgdepartments SET CgStore_ID = ?1 WHERE ID = ?2");
        upd->bind(1, Variant(store));
        upd->bind(2, dep);
        upd->step();
    }
    Variant key[] = {Variant(store)};
    ctx.response.writeProperty(
        "Store", Variant(readRecordset(ctx.db,
                                       "SELECT ID, Code, Name, Cg_ID, Dep_ID FROM nom_stores "
                                       "WHERE ID = ?1",
                                       key)));
    const std::string need = "|" + ctx.text("NeedList") + "|";
    if (need.find(std::string("|") + kScreen + "|") != std::string::npos)
        ctx.response.writeProperty("ListResult", Variant(readPartnerListRow(ctx.db, partner)));
}

}  // namespace

void registerPartnerListOperations(OperationRegistry& r) {
    r.add("GetNomCgPersons", &getNomCgPersons, false);
    r.add("GetNomCgDepartments", &getNomCgDepartments, false);
    r.add("GetNomCgPriceLists", &getNomCgPriceLists, false);
    r.add("GetNomItemsStoreSellQuo", &getNomItemsStoreSellQuo, false);
    r.add("GenerNomCgStoresFromConsigDep", &generNomCgStoresFromConsigDep, true);
}

}  // namespace pelta::bll
