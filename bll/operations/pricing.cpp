// Rounding of formed prices and the prices of bills of materials.
#include "bll/operations/pricing.h"

#include <algorithm>

#include "bll/store/database.h"

namespace pelta::bll {

namespace {

// The column types of this file, parsed once.
struct Types {
    // Each scale matches its stored column: prices keep 8 decimals, quantities 6, sums 4, percents
    // 4.
    ColumnType price = ColumnType::parse("DECIMAL(18,8)").value();
    ColumnType quantity = ColumnType::parse("DECIMAL(18,6)").value();
    ColumnType sum = ColumnType::parse("DECIMAL(18,4)").value();
    ColumnType percent = ColumnType::parse("DECIMAL(9,4)").value();
    ColumnType stamp = ColumnType::parse("DATETIME").value();
    ColumnType guid = ColumnType::parse("GUID").value();
};

// The types are parsed on the first call only and shared by every later call.
const Types& types() {
    static const Types t;
    return t;
}

// A Null column gives no value instead of zero, so callers can tell an unset price from a price of
// 0.
std::optional<Decimal> decimalAt(Statement& st, int column, const ColumnType& as) {
    if (st.isNull(column)) return std::nullopt;
    return st.value(column, as).toDecimal();
}

}  // namespace

std::optional<Decimal> componentPrice(Database& db, const std::string& itemId,
                                      const std::string& measureId) {
    auto item = db.prepare("SELECT Measure_ID, RatePrice FROM nom_items WHERE ID = ?1");
    item->bindText(1, itemId);
    if (!item->step()) return std::nullopt;
    // The ratio stays 1 when no measure is asked for or the asked one is the item's own base
    // measure (column 0 of the item row).
    Decimal ratio(1);
    if (!measureId.empty() && measureId != item->text(0)) {
        auto facet =
            db.prepare("SELECT Ratio FROM nom_itemsmeasures WHERE Itm_ID = ?1 AND Measure_ID = ?2");
        facet->bindText(1, itemId);
        facet->bindText(2, measureId);
        // A foreign measure without a row in nom_itemsmeasures gives no price at all, rather than
        // falling back to ratio 1.
        if (!facet->step()) return std::nullopt;
        ratio = facet->value(0, types().quantity).toDecimal();
    }
    // Only a standard price above zero is used; for example RatePrice 2.5 with ratio 12 gives 30.
    if (auto standard = decimalAt(*item, 1, types().price); standard && *standard > Decimal(0))
        return (*standard * ratio).round(8);
    auto saldo =
        db.prepare("SELECT SUM(Quantity), SUM(TotalSum) FROM nom_storesaldo WHERE Itm_ID = ?1");
    saldo->bindText(1, itemId);
    // SUM over no rows still yields one row of Nulls, so the item's lack of balances is caught by
    // the checks below, not by this step.
    if (!saldo->step()) return std::nullopt;
    auto quantity = decimalAt(*saldo, 0, types().quantity);
    auto total = decimalAt(*saldo, 1, types().sum);
    // A total quantity of zero or below gives no price, which also keeps the division from
    // dividing by zero.
    if (!quantity || !total || *quantity <= Decimal(0)) return std::nullopt;
    // For example TotalSum 100 over Quantity 40 with ratio 1 gives 2.5.
    return (*total * ratio / *quantity).round(8);
}

void recalcBomPrices(Database& db, const std::string& itemId, const std::string& userId, Date now,
                     const std::string& bomId, bool fromComponents) {
    auto item = db.prepare("SELECT Vat, VatPriceScale FROM nom_items WHERE ID = ?1");
    item->bindText(1, itemId);
    // An unknown item changes nothing, not even the bills' totals or stamps.
    if (!item->step()) return;
    // A Vat of 20 gives the factor 1.2.
    const Decimal factor = Decimal(1) + item->value(0, types().percent).toDecimal() / Decimal(100);
    // The scale is clamped to 0..8 so the rounding below always gets a valid scale.
    const int vatScale = std::clamp(static_cast<int>(item->int64(1)), 0, 8);

    struct Bill {
        std::string id;
        Decimal quantity;
    };
    std::vector<Bill> bills;
    auto bomSt = db.prepare("SELECT ID, Quantity FROM nom_boms WHERE Itm_ID = ?1");
    bomSt->bindText(1, itemId);
    // An empty bomId takes every bill of the item; otherwise only the matching one.
    while (bomSt->step())
        if (bomId.empty() || bomSt->text(0) == bomId)
            bills.push_back(
                {std::string(bomSt->text(0)), bomSt->value(1, types().quantity).toDecimal()});

    struct Row {
        std::string id, component, measure;
        std::optional<Decimal> quantity, price;
    };
    auto rowsSt = db.prepare(
        "SELECT ID, Itm_ID, COALESCE(Measure_ID, ''), Quantity, Price FROM nom_bomsdetails "
        "WHERE Bom_ID = ?1");
    auto upd = db.prepare(
        "UPDATE nom_bomsdetails SET Price = ?2, PriceWithVat = ?3, TotalSum = ?4, "
        "TotalWithVat = ?5, UnitQuantity = ?6, UnitSum = ?7, LU = ?8, LD = ?9 WHERE ID = ?1");
    // A missing value is written as Null, so a recomputed row never keeps a stale stored total.
    auto bind = [&](int index, const std::optional<Decimal>& v, const ColumnType& as) {
        if (v)
            upd->bind(index, Variant(*v), as);
        else
            upd->bindNull(index);
    };
    std::vector<std::string> ids;
    for (const Bill& bill : bills) {
        ids.push_back(bill.id);
        std::vector<Row> rows;
        rowsSt->reset();
        rowsSt->bindText(1, bill.id);
        // All rows of the bill are read before any update, so no update runs while this select is
        // still stepping over nom_bomsdetails.
        while (rowsSt->step())
            rows.push_back({std::string(rowsSt->text(0)), std::string(rowsSt->text(1)),
                            std::string(rowsSt->text(2)), decimalAt(*rowsSt, 3, types().quantity),
                            decimalAt(*rowsSt, 4, types().price)});
        for (Row& r : rows) {
            // A row whose component has no current price keeps its stored price.
            if (fromComponents)
                if (auto current = componentPrice(db, r.component, r.measure)) r.price = current;
            std::optional<Decimal> withVat, total, totalWithVat, unitQuantity, unitSum;
            // For example a price of 10.125 with factor 1.2 and scale 2 gives 12.15.
            if (r.price) withVat = (*r.price * factor).round(vatScale);
            // withVat always exists here, since it is set whenever a price is.
            if (r.quantity && r.price) {
                total = (*r.quantity * *r.price).round(8);
                totalWithVat = (*r.quantity * *withVat).round(8);
            }
            // Per-unit values need a bill quantity above zero; for example row quantity 3 in a
            // bill of 2 gives 1.5, and a total of 30 gives 15.
            if (bill.quantity > Decimal(0)) {
                if (r.quantity) unitQuantity = (*r.quantity / bill.quantity).round(6);
                if (total) unitSum = (*total / bill.quantity).round(8);
            }
            upd->reset();
            upd->bindText(1, r.id);
            bind(2, r.price, types().price);
            bind(3, withVat, types().price);
            bind(4, total, types().price);
            bind(5, totalWithVat, types().price);
            bind(6, unitQuantity, types().quantity);
            bind(7, unitSum, types().price);
            upd->bind(8, Variant(userId), types().guid);
            upd->bind(9, Variant(now), types().stamp);
            upd->step();
        }
    }
    // The totals are summed only after every row of every bill is written.
    refreshBomTotals(db, ids);
    auto stamp = db.prepare("UPDATE nom_boms SET LU = ?2, LD = ?3 WHERE ID = ?1");
    for (const std::string& id : ids) {
        stamp->reset();
        stamp->bindText(1, id);
        stamp->bind(2, Variant(userId), types().guid);
        stamp->bind(3, Variant(now), types().stamp);
        stamp->step();
    }
}

// A bill without rows gets NumRows 0 and Null totals, since SUM over no rows is Null; an unknown
// key updates nothing.
void refreshBomTotals(Database& db, const std::vector<std::string>& bomIds) {
    // Sums of the stored (scaled) values: exact.
    auto st = db.prepare(
        "UPDATE nom_boms SET NumRows = (SELECT COUNT(*) FROM nom_bomsdetails d "
        "WHERE d.Bom_ID = nom_boms.ID), TotalSum = (SELECT SUM(d.TotalSum) FROM nom_bomsdetails "
        "d WHERE d.Bom_ID = nom_boms.ID), TotalWithVat = (SELECT SUM(d.TotalWithVat) FROM "
        "nom_bomsdetails d WHERE d.Bom_ID = nom_boms.ID) WHERE ID = ?1");
    for (const std::string& id : bomIds) {
        st->reset();
        st->bindText(1, id);
        st->step();
    }
}

}  // namespace pelta::bll
