// The open requests of the sales module whose prices follow a client price
// list: a request of a partner of the price list, or of a price list formed
// on it, not fulfilled and due after a day, takes the list's current prices.
#include <cmath>

#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

// The lines whose prices differ from their partner's price list (?1 the
// price list and those formed on it, at any depth; ?2 the day after which
// requests are due), with the price they take.
constexpr const char* kChanged =
    "WITH RECURSIVE lists(ID) AS (SELECT ID FROM nom_pricelisttypes WHERE ID = ?1 UNION SELECT "
    "t.ID FROM nom_pricelisttypes t JOIN "
    "lists l ON t.ParentPlType_ID = l.ID), "
    "lines AS (SELECT l.ID, l.Request_ID, (SELECT p.ID FROM nom_prices p WHERE p.PlType_ID = "
    "c.PriceList_ID AND p.Cg_ID IS NULL AND p.Itm_ID = l.Itm_ID AND p.Measure_ID = l.Measure_ID "
    "ORDER BY p.ID LIMIT 1) AS Price_ID FROM doc_requestlines l JOIN doc_requests r ON r.ID = "
    "l.Request_ID JOIN nom_contragents c ON c.ID = r.Cg_ID WHERE r.IsCompleted = 0 AND "
    "r.DeliveryDate > ?2 AND c.PriceList_ID IN (SELECT ID FROM lists)), "
    "changed AS (SELECT x.ID, x.Request_ID, p.BasePrice, p.BasePriceWithVat FROM lines x JOIN "
    "nom_prices p ON p.ID = x.Price_ID JOIN doc_requestlines l ON l.ID = x.ID WHERE l.Price <> "
    "p.BasePrice OR l.PriceWithVat <> p.BasePriceWithVat) ";

// Request "PriceList" (the type of a client price list, or a head of it),
// "DeliveryFD" (today); response "Count" with the field DocCount: how many
// requests changed.
void updNomReqPriceList(OperationContext& ctx) {
    ctx.require("ctxPriceLists", rights::Edit);
    std::string list = ctx.text("PriceList");
    {
        auto head = ctx.db.prepare("SELECT PriceListType_ID FROM nom_pricelists WHERE ID = ?1");
        head->bindText(1, list);
        if (head->step()) list = std::string(head->text(0));
    }
    Variant day = ctx.request.readProperty("DeliveryFD");
    const Date today{std::floor(isBlank(day) ? ctx.now.oa : day.toDate().oa)};
    const ColumnType date = ColumnType::parse("DATE").value();
    auto count =
        ctx.db.prepare(std::string(kChanged) + "SELECT COUNT(DISTINCT Request_ID) FROM changed");
    count->bindText(1, list);
    count->bind(2, Variant(today), date);
    count->step();
    const int64_t docs = count->int64(0);
    count.reset();
    if (docs > 0) {
        auto upd = ctx.db.prepare(std::string(kChanged) +
                                  "UPDATE doc_requestlines SET (Price, PriceWithVat) = (SELECT "
                                  "BasePrice, BasePriceWithVat FROM changed WHERE changed.ID = "
                                  "doc_requestlines.ID) WHERE ID IN (SELECT ID FROM changed)");
        upd->bindText(1, list);
        upd->bind(2, Variant(today), date);
        upd->step();
    }
    auto out = emptyList({field("DocCount", FieldType::Long)});
    out->addNew();
    out->setValue("DocCount", Variant(static_cast<int32_t>(docs)));
    out->update();
    out->updateBatch();
    ctx.response.writeProperty("Count", Variant(out));
}

}  // namespace

void registerRequestOperations(OperationRegistry& r) {
    r.add("UpdNomReqPriceList", &updNomReqPriceList, true);
}

}  // namespace pelta::bll
