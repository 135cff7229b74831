// The import of settlements and streets from a courier's service: what the
// database holds of a country for a courier before the import, and the one
// write of what the import merged (new cities, streets and quarters, and
// the courier's codes of them), in one transaction.
#include <string>
#include <vector>

#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

constexpr char kFlatScreen[] = "ctxFlat";

// Request "CourierCg_ID", "Country_ID"; response "Cities", "Streets" (of the
// country) and "CourierCodes" (of the courier).
void getNomImportFromCourierService(OperationContext& ctx) {
    if (ctx.rightsOf(kFlatScreen) == 0) throw Refusal(bllerr::NoRights);
    const Variant courier(ctx.text("CourierCg_ID"));
    const Variant country(ctx.text("Country_ID"));
    const Variant p1[] = {country};
    ctx.response.writeProperty(
        "Cities", Variant(readRecordset(
                      ctx.db,
                      "SELECT ID, Code, EKNM, Name, NamePrefix, SettlementType AS Type, IsActive, "
                      "Country_ID, Municipality, Region, PostalCode, Parent_ID, CU, CD, LU, LD "
                      "FROM nom_cities WHERE Country_ID = ?1",
                      p1)));
    ctx.response.writeProperty(
        "Streets",
        Variant(readRecordset(ctx.db,
                              "SELECT s.ID, s.Code, s.Name, s.NamePrefix, s.StreetType AS Type, "
                              "s.IsActive, s.City_ID, s.CU, s.CD, s.LU, s.LD FROM nom_streets s "
                              "JOIN nom_cities c ON c.ID = s.City_ID WHERE c.Country_ID = ?1",
                              p1)));
    const Variant p2[] = {courier};
    ctx.response.writeProperty(
        "CourierCodes",
        Variant(readRecordset(ctx.db,
                              "SELECT ID, Code, CourierCg_ID, NomType, Nom_ID, CU, CD, LU, LD "
                              "FROM nom_couriercodes WHERE CourierCg_ID = ?1",
                              p2)));
}

// Refuses (20) a written row that repeats another row of its table in the
// columns of `same` (Null and empty text alike), which the table's own
// unique keys let through when a column is Null.
void refuseRepeats(OperationContext& ctx, const std::vector<std::string>& keys,
                   const std::string& table, const std::string& same) {
    auto st = ctx.db.prepare("SELECT o.ID FROM " + table + " n JOIN " + table +
                             " o ON o.ID <> n.ID AND " + same + " WHERE n.ID = ?1 LIMIT 1");
    for (const std::string& key : keys) {
        st->reset();
        st->bindText(1, key);
        if (st->step())
            throw Refusal(bllerr::DuplicateValues)
                .with("BllTable", Variant(table))
                .with("BllRowID", Variant(key));
    }
}

// Request "Cities", "Streets", "CourierCodes" with their pending rows;
// response nothing but a refusal.
void updNomImportFromCourierService(OperationContext& ctx) {
    Ref<Recordset> cities = ctx.recordset("Cities");
    Ref<Recordset> streets = ctx.recordset("Streets");
    Ref<Recordset> codes = ctx.recordset("CourierCodes");
    if (!cities || !streets || !codes)
        raise(errc::InvalidProcedureCall, "Cities, Streets and CourierCodes are expected", "Bll");
    ctx.require(kFlatScreen, rights::Create);
    // Settlements name their parents among rows of the same write.
    ctx.db.deferForeignKeys();
    TableWrite city;
    city.table = "nom_cities";
    city.audit = true;
    city.checkLastChange = true;
    city.columnOf = {{"Type", "SettlementType"}};
    const WriteResult c = writeRows(ctx, *cities, city);
    refuseRepeats(ctx, c.keys, "nom_cities",
                  "o.Country_ID IS n.Country_ID AND o.Name = n.Name AND "
                  "IFNULL(o.NamePrefix, '') = IFNULL(n.NamePrefix, '') AND "
                  "IFNULL(o.Municipality, '') = IFNULL(n.Municipality, '') AND "
                  "IFNULL(o.Region, '') = IFNULL(n.Region, '')");
    TableWrite street;
    street.table = "nom_streets";
    street.audit = true;
    street.checkLastChange = true;
    street.columnOf = {{"Type", "StreetType"}};
    const WriteResult s = writeRows(ctx, *streets, street);
    refuseRepeats(ctx, s.keys, "nom_streets",
                  "o.City_ID IS n.City_ID AND o.Name = n.Name AND "
                  "IFNULL(o.NamePrefix, '') = IFNULL(n.NamePrefix, '')");
    TableWrite code;
    code.table = "nom_couriercodes";
    code.audit = true;
    writeRows(ctx, *codes, code);
}

}  // namespace

void registerCourierOperations(OperationRegistry& r) {
    r.add("GetNomImportFromCourierService", &getNomImportFromCourierService, false);
    r.add("UpdNomImportFromCourierService", &updNomImportFromCourierService, true);
}

}  // namespace pelta::bll
