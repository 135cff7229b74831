// The master lists of categories, one list per kind ("Type"): names the
// system supplies (IsSystem) and the users' own. A system row is never
// deleted: the list hides it (IsHidden) and may show it again.
#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

constexpr char kCategoriesScreen[] = "frmCategoriesMasterList";

Variant typeOf(const OperationContext& ctx) {
    Variant v = ctx.request.readProperty("Type");
    if (v.isEmpty() || v.isNull())
        raise(errc::InvalidProcedureCall, "A category list needs its Type", "Bll");
    return Variant(static_cast<int32_t>(v.toLong()));
}

Ref<Recordset> readCategories(OperationContext& ctx, const Variant& type) {
    Variant params[] = {type};
    return readRecordset(ctx.db,
                         "SELECT ID, Name, IsSystem, IsHidden, Type, CU, CD, LU, LD "
                         "FROM nom_categories WHERE Type = ?1 ORDER BY IsSystem DESC, Name",
                         params);
}

// The rights a batch of pending rows needs: create, edit, delete.
int32_t rightsFor(Recordset& rs) {
    int32_t need = 0;
    rs.setFilter(FilterGroup::Pending);
    if (rs.recordCount() > 0)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (rs.status() == RowStatus::New) need |= rights::Create;
            if (rs.status() == RowStatus::Modified) need |= rights::Edit;
            if (rs.status() == RowStatus::Deleted) need |= rights::Delete;
        }
    rs.clearFilter();
    return need;
}

// Request "Type"; response "List", hidden rows included.
void getNomCategories(OperationContext& ctx) {
    const Variant type = typeOf(ctx);
    if (ctx.rightsOf(kCategoriesScreen) == 0) throw Refusal(bllerr::NoRights);
    ctx.response.writeProperty("List", Variant(readCategories(ctx, type)));
}

// Request "Type", "List" with pending rows, "NeedFetch"; response the saved
// "List". Every row is written into the kind sent; whether a row is the
// system's is the service's own column. Deletes come first, so that a name
// freed by a deleted row may be taken in the same save; a delete of a system
// row finds no row it may delete and is refused as a row that is gone.
void updNomCategories(OperationContext& ctx) {
    const Variant type = typeOf(ctx);
    Ref<Recordset> list = ctx.recordset("List");
    if (!list) raise(errc::InvalidProcedureCall, "A List recordset is expected", "Bll");
    if (int32_t need = rightsFor(*list)) {
        ctx.require(kCategoriesScreen, need);
        TableWrite spec;
        spec.table = "nom_categories";
        spec.audit = true;
        spec.checkLastChange = true;
        spec.readOnly = {"IsSystem"};
        spec.fixed = {{"Type", type}};
        spec.scope = "Type = {} AND IsSystem = 0";
        spec.scopeValue = type;
        spec.updates = spec.inserts = false;
        writeRows(ctx, *list, spec);
        spec.scope = "Type = {}";
        spec.deletes = false;
        spec.updates = spec.inserts = true;
        writeRows(ctx, *list, spec);
    }
    ctx.response.writeProperty("List", Variant(readCategories(ctx, type)));
}

}  // namespace

void registerCategoryOperations(OperationRegistry& r) {
    r.add("GetNomCategories", &getNomCategories, false);
    r.add("UpdNomCategories", &updNomCategories, true);
}

}  // namespace pelta::bll
