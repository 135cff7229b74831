// The bills of materials of items for choosing one: the bills with their
// item, and their rows.
#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

constexpr char kScreen[] = "ctxItems";

// The bills of the items "ID" (keys joined by U+0001; none: every item's),
// the active ones first, and their rows in their order.
void getNomItemsBoms(OperationContext& ctx) {
    if (ctx.rightsOf(kScreen) == 0) throw Refusal(bllerr::NoRights);
    const std::vector<std::string> keys = splitKeys(ctx.text("ID"));
    std::vector<Variant> params;
    std::string in;
    for (const std::string& k : keys) {
        params.emplace_back(k);
        in += (in.empty() ? "?" : ", ?") + std::to_string(params.size());
    }
    const std::string where = in.empty() ? std::string() : " WHERE b.Itm_ID IN (" + in + ")";
    ctx.response.writeProperty(
        "List", Variant(readRecordset(
                    ctx.db,
                    "SELECT b.ID, b.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, b.Name, "
                    "b.IsActive, b.IsDefault, b.Quantity, b.NumRows, b.TotalSum, b.TotalWithVat, "
                    "b.Note FROM nom_boms b JOIN nom_items i ON i.ID = b.Itm_ID" +
                        where + " ORDER BY i.Code, b.IsActive DESC, b.Name",
                    params)));
    ctx.response.writeProperty(
        "Rows", Variant(readRecordset(
                    ctx.db,
                    "SELECT d.ID, d.Bom_ID, d.Itm_ID, i.Code AS ItemCode, i.Name AS ItemName, "
                    "d.RowNo, d.Measure_ID, m.Code AS MeasureCode, d.UnitQuantity, d.UnitSum, "
                    "d.Quantity, d.Price, d.TotalSum, d.PriceWithVat, d.TotalWithVat, d.Note, "
                    "d.SupplPriceLastDate FROM nom_bomsdetails d "
                    "JOIN nom_boms b ON b.ID = d.Bom_ID JOIN nom_items i ON i.ID = d.Itm_ID "
                    "LEFT JOIN nom_measures m ON m.ID = d.Measure_ID" +
                        where + " ORDER BY d.Bom_ID, d.RowNo",
                    params)));
}

}  // namespace

void registerItemBomOperations(OperationRegistry& r) {
    r.add("GetNomItemsBoms", &getNomItemsBoms, false);
}

}  // namespace pelta::bll
