// Generation of child price lists (pricelists.h): each child's rows
// re-priced, added and removed by the forming and rounding rules of
// rules/price_forming.h, and the automatic children regenerated after a
// save.
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "bll/operations/operations.h"
#include "bll/operations/pricelists.h"
#include "bll/operations/pricelists_values.h"
#include "platform/automation/guid.h"
#include "rules/price_forming.h"

namespace pelta::bll {

using namespace pricelists;

namespace {

// One row of the parent list, kept in a map keyed by (product, measure); isVat is true only when
// the IsVat column is non-Null and non-zero.
struct ParentRow {
    std::string currency;
    Decimal price;
    std::optional<Decimal> rate;
    bool isVat = false;
};

// Per-product data for forming one child type; a default-constructed instance (VAT and duty 0,
// scale 2, empty group, value and measure) stands in for products that nom_items does not return.
struct ItemInfo {
    Decimal vat, duty;
    int scale = 2;
    std::string group, listValue, measure;
};

// A decimal column, 0 when empty.
Decimal decimalOf(Statement& st, int column, const ColumnType& as) {
    return st.isNull(column) ? Decimal(0) : st.value(column, as).toDecimal();
}

// Collects the (A, B) coefficient pairs of a type: per product and measure, per active list value,
// and the parent of each dimension value. Any Null coefficient counts as 0.
rules::CoefficientsInForce coefficientsOf(Database& db, const std::string& type) {
    rules::CoefficientsInForce c;
    auto items = db.prepare(
        "SELECT Itm_ID, Measure_ID, CoefficientA, CoefficientB FROM nom_pricelistitems WHERE "
        "PriceListType_ID = ?1");
    items->bindText(1, type);
    while (items->step())
        c.addItem(
            textAt(*items, 0), textAt(*items, 1),
            {decimalAt(*items, 2).value_or(Decimal(0)), decimalAt(*items, 3).value_or(Decimal(0))});
    auto values = db.prepare(
        "SELECT ListValue_ID, CoefficientA, CoefficientB FROM nom_pricelistdimvalues WHERE "
        "PriceListType_ID = ?1 AND IsActive = 1");
    values->bindText(1, type);
    while (values->step())
        c.addValue(textAt(*values, 0), {decimalAt(*values, 1).value_or(Decimal(0)),
                                        decimalAt(*values, 2).value_or(Decimal(0))});
    // A value's parent is the value of the same dimension whose FullName, followed by a backslash
    // and the child's Name, equals the child's FullName. For example, "Food\Fruit" named "Fruit"
    // gets "Food" as its parent.
    auto parents = db.prepare(
        "SELECT v.ID, p.ID FROM nom_dimvalues v JOIN nom_dimvalues p ON p.Dimension_ID = "
        "v.Dimension_ID AND v.FullName = p.FullName || '\\' || v.Name");
    while (parents->step())
        c.setParent(textAt(*parents, 0), textAt(*parents, 1));
    return c;
}

}  // namespace

// For each child type in turn, the type is checked against the parent's type and its settings are
// loaded. A head with the parent's contragent is ensured, and the bits of operations are applied
// in the order remove, reprice, add. Any Refusal stops the loop, and the types handled before it
// stay written.
void generateChildPriceLists(Database& db, const std::string& parentId,
                             const std::vector<std::string>& childTypes, int operations,
                             const std::string& userId, Date now,
                             const std::function<std::string()>& newKey) {
    // An empty newKey falls back to a new GUID string for each inserted row.
    auto makeKey = [&] { return newKey ? newKey() : newGuidString(); };
    auto head = db.prepare("SELECT PriceListType_ID, Cg_ID FROM nom_pricelists WHERE ID = ?1");
    head->bindText(1, parentId);
    if (!head->step())
        throw Refusal(bllerr::ConcurrentChange).with("BllTable", Variant("nom_pricelists"));
    const std::string parentType = textAt(*head, 0), cg = textAt(*head, 1);
    head.reset();
    // The queries below compare contragents with IS, which also matches when both sides are Null.
    const Variant cgValue = nullable(cg);
    const ColumnType vatType = ColumnType::parse("DECIMAL(9,4)").value();
    const ColumnType sumType = ColumnType::parse("DECIMAL(18,4)").value();
    const ColumnType ratioType = ColumnType::parse("DECIMAL(18,6)").value();
    // When the setting does not parse as a decimal, the default scale is 2.
    const int64_t defaultScale = [&] {
        auto d = Decimal::parse(setting(db, "DefVatPriceScale"));
        return d ? d->toInt64() : 2;
    }();

    // The parent's rows by product and measure.
    std::map<std::pair<std::string, std::string>, ParentRow> parent;
    {
        auto st = db.prepare(
            "SELECT Itm_ID, Measure_ID, Currency_ID, BasePrice, Rate, IsVat FROM nom_prices "
            "WHERE PlType_ID = ?1 AND Cg_ID IS ?2 ORDER BY ID");
        st->bindText(1, parentType);
        st->bind(2, cgValue);
        // emplace keeps the first row of a pair, so with ORDER BY ID the parent row with the
        // lowest ID wins when a product and measure repeat.
        while (st->step())
            parent.emplace(std::pair{textAt(*st, 0), textAt(*st, 1)},
                           ParentRow{textAt(*st, 2), decimalAt(*st, 3).value_or(Decimal(0)),
                                     rateAt(*st, 4), !st->isNull(5) && st->int64(5) != 0});
    }
    for (const std::string& type : childTypes) {
        // Only a type of PriceFormType 3 whose ParentPlType_ID is the parent's type qualifies. Its
        // dimension falls back to the DefItmDimension_ID setting when it has none.
        auto check = db.prepare(
            "SELECT RoundType_ID, IFNULL(Dimension_ID, ?3), ContainerMeasure_ID, "
            "ContainerInsurancePrc, ContainerOcean, ContainerLand, ContainerApplyDutyTariff FROM "
            "nom_pricelisttypes WHERE ID = ?1 AND PriceFormType = 3 AND ParentPlType_ID = ?2");
        check->bindText(1, type);
        check->bindText(2, parentType);
        check->bind(3, nullable(setting(db, "DefItmDimension_ID")));
        // This is thrown for a type that does not qualify; child types earlier in childTypes have
        // already been written.
        if (!check->step())
            throw Refusal(bllerr::ExistingLinks).with("BllTable", Variant("nom_pricelisttypes"));
        const std::string roundId = textAt(*check, 0), dimension = textAt(*check, 1),
                          container = textAt(*check, 2);
        // The landed cost of imported goods, when the type adds any.
        rules::LandedCostSettings landing;
        landing.byContainer = !container.empty();
        landing.insurancePercent = decimalOf(*check, 3, vatType);
        landing.ocean = decimalOf(*check, 4, sumType);
        landing.land = decimalOf(*check, 5, sumType);
        landing.applyDuty = !check->isNull(6) && check->int64(6) != 0;
        // The landed cost is applied only when some setting can add to the cost: a container, an
        // insurance percent, freight, or duty. Otherwise the parent-based cost is used as it is.
        const bool landed = landing.byContainer || !landing.insurancePercent.isZero() ||
                            !(landing.ocean + landing.land).isZero() || landing.applyDuty;
        check.reset();
        // The products' ratios of their measures, for a container's freight.
        std::unordered_map<std::string, Decimal> ratios;
        // The ratios are keyed "product|measure". They are read only for container freight, and
        // only for products of the parent list.
        if (landing.byContainer) {
            auto st = db.prepare(
                "SELECT Itm_ID, Measure_ID, Ratio FROM nom_itemsmeasures WHERE Itm_ID IN (SELECT "
                "Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2)");
            st->bindText(1, parentType);
            st->bind(2, cgValue);
            while (st->step())
                ratios.emplace(textAt(*st, 0) + '|' + textAt(*st, 1),
                               st->value(2, ratioType).toDecimal());
        }
        // With no round type, or an ID not found in nom_roundtypes, round stays
        // default-constructed.
        rules::RoundType round;
        if (!roundId.empty()) {
            auto r = db.prepare(
                "SELECT Modulo, Reminder, Direction, IsVatIncluded FROM nom_roundtypes WHERE ID = "
                "?1");
            r->bindText(1, roundId);
            if (r->step())
                round = {r->int64(0), r->int64(1), static_cast<int>(r->int64(2)), r->int64(3) != 0};
        }
        const rules::CoefficientsInForce coefficients = coefficientsOf(db, type);

        // The child's head.
        auto has =
            db.prepare("SELECT 1 FROM nom_pricelists WHERE PriceListType_ID = ?1 AND Cg_ID IS ?2");
        has->bindText(1, type);
        has->bind(2, cgValue);
        // A missing head is created active, with the creating and last-update user and time set to
        // the same values.
        if (!has->step()) {
            has.reset();
            auto ins = db.prepare(
                "INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, IsActive, CU, CD, LU, "
                "LD) "
                "VALUES (?1, ?2, ?3, 1, ?4, ?5, ?4, ?5)");
            ins->bindText(1, makeKey());
            ins->bindText(2, type);
            ins->bind(3, cgValue);
            ins->bindText(4, userId);
            ins->bind(5, Variant(now), ColumnType::parse("DATETIME").value());
            ins->step();
        }

        // What the products of the parent need: VAT, scale, group and value in
        // the dimension, read in one pass (a product the parent lacks is never
        // formed).
        std::unordered_map<std::string, ItemInfo> info;
        info.reserve(parent.size());
        {
            // The list value is the product's value in the type's dimension from
            // nom_itemsdimvalues. When there is none, the product's own DimValue_ID is used, but
            // only if it belongs to that dimension; otherwise the value is Null.
            auto st = db.prepare(
                "SELECT i.ID, i.Vat, i.VatPriceScale, i.DimValue_ID, i.Measure_ID, "
                "i.DutyTariffPrc, COALESCE((SELECT "
                "d.ListValue_ID FROM nom_itemsdimvalues d WHERE d.Itm_ID = i.ID AND "
                "+d.Dimension_ID = ?3 LIMIT 1), (SELECT v.ID FROM nom_dimvalues v WHERE v.ID = "
                "i.DimValue_ID AND v.Dimension_ID = ?3)) FROM nom_items i WHERE i.ID IN (SELECT "
                "Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS ?2)");
            st->bindText(1, parentType);
            st->bind(2, cgValue);
            st->bind(3, nullable(dimension));
            while (st->step()) {
                ItemInfo f;
                f.vat = st->value(1, vatType).toDecimal();
                // A Null VatPriceScale lets priceScale fall back to defaultScale.
                f.scale = rules::priceScale(
                    st->isNull(2) ? std::nullopt : std::optional<int64_t>(st->int64(2)),
                    defaultScale);
                f.group = textAt(*st, 3);
                f.measure = textAt(*st, 4);
                f.duty = decimalOf(*st, 5, vatType);
                f.listValue = textAt(*st, 6);
                info.emplace(textAt(*st, 0), std::move(f));
            }
        }
        const ItemInfo missing;
        auto infoOf = [&](const std::string& item) -> const ItemInfo& {
            auto it = info.find(item);
            return it != info.end() ? it->second : missing;
        };
        // Returns (price, price with VAT), or nothing when no coefficient matches the product,
        // measure, list value or group, or when formingPrice yields none. The cost starts from the
        // parent price, with the row's rate (1 when it has none) and the parent's rate.
        auto form = [&](const std::string& item, const std::string& measure, const ParentRow& p,
                        const std::optional<Decimal>& rate,
                        bool isVat) -> std::optional<std::pair<Decimal, Decimal>> {
            const ItemInfo& f = infoOf(item);
            auto k = coefficients.find(item, measure, f.listValue, f.group);
            if (!k) return std::nullopt;
            rules::CostInputs in;
            in.rate = rate.value_or(Decimal(1));
            in.parentPrice = p.price;
            in.parentRate = p.rate;
            auto cost = rules::costBase(static_cast<int>(rules::FormKind::ParentList), in);
            if (landed) {
                // The product's base measure has ratio 1; any other measure is looked up in
                // ratios, and one not found gives no ratio.
                auto ratio = [&](const std::string& m) -> std::optional<Decimal> {
                    if (m == f.measure) return Decimal(1);
                    auto it = ratios.find(item + '|' + m);
                    return it == ratios.end() ? std::nullopt : std::optional<Decimal>(it->second);
                };
                cost = rules::landedCost(cost, landing, ratio(measure), ratio(container), f.duty);
            }
            // A row whose price already includes VAT is formed with zero VAT; otherwise the
            // product's VAT goes in.
            const Decimal vat = isVat ? Decimal(0) : f.vat;
            auto price = rules::formingPrice(cost, k->a, k->b, round, vat, f.scale);
            if (!price) return std::nullopt;
            // The price with VAT is rounded to the product's scale; with scale 2, a product of
            // 12.3456 is stored as 12.35 under half-up rounding.
            const Decimal withVat = (*price * rules::vatFactor(isVat, f.vat)).round(f.scale);
            return std::pair{*price, withVat};
        };

        // The child's rows.
        struct ChildRow {
            std::string id, item, measure;
            std::optional<Decimal> rate;
            bool isVat;
        };
        std::vector<ChildRow> child;
        // present holds the child's (product, measure) pairs, so AddMissing skips them. Pairs
        // deleted by RemoveLacking stay in it, but they are never in the parent, so AddMissing
        // does not reach them.
        std::set<std::pair<std::string, std::string>> present;
        {
            auto st = db.prepare(
                "SELECT ID, Itm_ID, Measure_ID, Rate, IsVat FROM nom_prices WHERE PlType_ID = ?1 "
                "AND Cg_ID IS ?2");
            st->bindText(1, type);
            st->bind(2, cgValue);
            while (st->step()) {
                child.push_back({textAt(*st, 0), textAt(*st, 1), textAt(*st, 2), rateAt(*st, 3),
                                 !st->isNull(4) && st->int64(4) != 0});
                present.emplace(child.back().item, child.back().measure);
            }
        }
        const ColumnType stamp = ColumnType::parse("DATETIME").value();
        // This deletes each child row whose pair has no parent row. Reprice then skips the same
        // rows, because their parent lookup fails.
        if (operations & generation::RemoveLacking) {
            auto del = db.prepare("DELETE FROM nom_prices WHERE ID = ?1");
            for (const ChildRow& r : child)
                if (!parent.count({r.item, r.measure})) {
                    del->reset();
                    del->bindText(1, r.id);
                    del->step();
                }
        }
        // Rows without a parent row, or for which form yields nothing, keep their old prices.
        // Repriced rows are marked IsAutoGener = 1 and stamped with the user and time.
        if (operations & generation::Reprice) {
            auto upd = db.prepare(
                "UPDATE nom_prices SET BasePrice = ?2, BasePriceWithVat = ?3, IsAutoGener = 1, LU "
                "= ?4, LD = ?5 WHERE ID = ?1");
            for (const ChildRow& r : child) {
                auto p = parent.find({r.item, r.measure});
                if (p == parent.end()) continue;
                auto formed = form(r.item, r.measure, p->second, r.rate, r.isVat);
                if (!formed) continue;
                upd->reset();
                upd->bindText(1, r.id);
                upd->bind(2, Variant(formed->first), priceType());
                upd->bind(3, Variant(formed->second), priceType());
                upd->bindText(4, userId);
                upd->bind(5, Variant(now), stamp);
                upd->step();
            }
        }
        // Each parent pair missing from the child is inserted with the parent's currency, rate and
        // VAT flag. A pair that gets no formed price is left out.
        if (operations & generation::AddMissing) {
            auto ins = db.prepare(
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
                "BasePrice, BasePriceWithVat, Rate, IsVat, IsAutoGener, CU, CD, LU, LD) VALUES "
                "(?1, "
                "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12, ?11, ?12)");
            for (const auto& [key, p] : parent) {
                if (present.count(key)) continue;
                auto formed = form(key.first, key.second, p, p.rate, p.isVat);
                if (!formed) continue;
                ins->reset();
                ins->bindText(1, makeKey());
                ins->bindText(2, type);
                ins->bind(3, cgValue);
                ins->bindText(4, key.first);
                ins->bindText(5, p.currency);
                ins->bindText(6, key.second);
                ins->bind(7, Variant(formed->first), priceType());
                ins->bind(8, Variant(formed->second), priceType());
                // A parent without a rate gives a Null rate.
                if (p.rate)
                    ins->bind(9, Variant(*p.rate), rateType());
                else
                    ins->bindNull(9);
                ins->bindInt64(10, p.isVat ? 1 : 0);
                ins->bindText(11, userId);
                ins->bind(12, Variant(now), stamp);
                ins->step();
            }
        }
    }
}

// Returns how many child types were generated, or 0 when the parent head is not found. Every head
// reached is regenerated with all three operations, using the root head's contragent.
int regenerateAutomaticChildren(Database& db, const std::string& parentId,
                                const std::string& userId, Date now) {
    auto head = db.prepare("SELECT PriceListType_ID, Cg_ID FROM nom_pricelists WHERE ID = ?1");
    head->bindText(1, parentId);
    if (!head->step()) return 0;
    const std::string rootType = textAt(*head, 0);
    // The child heads are looked up with this same contragent, where Null matches Null through IS.
    const Variant cg = head->isNull(1) ? Variant::null() : Variant(textAt(*head, 1));
    head.reset();
    // A generated price list changed too: the lists formed on it follow, each
    // once, parents before children; a type met again (a circle of parents)
    // is not generated twice.
    std::set<std::string> done{rootType};
    std::vector<std::string> heads{parentId};
    int regenerated = 0;
    // Takes the automatic child types (IsAutoGener 1, PriceFormType 3) of a head's type, except a
    // type that is its own parent, ordered by Code.
    auto children = db.prepare(
        "SELECT t.ID FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ParentPlType_ID = "
        "h.PriceListType_ID WHERE h.ID = ?1 AND t.IsAutoGener = 1 AND t.PriceFormType = 3 AND "
        "t.ID <> h.PriceListType_ID ORDER BY t.Code");
    auto childHead =
        db.prepare("SELECT ID FROM nom_pricelists WHERE PriceListType_ID = ?1 AND Cg_ID IS ?2");
    while (!heads.empty()) {
        // Taking heads from the front makes the walk breadth first: every type on one level is
        // generated before the lists formed on them.
        const std::string parent = heads.front();
        heads.erase(heads.begin());
        std::vector<std::string> types;
        children->reset();
        children->bindText(1, parent);
        while (children->step())
            if (std::string type = textAt(*children, 0); done.insert(type).second)
                types.push_back(std::move(type));
        // A head whose child types were all generated earlier is not regenerated.
        if (types.empty()) continue;
        generateChildPriceLists(
            db, parent, types,
            generation::Reprice | generation::AddMissing | generation::RemoveLacking, userId, now);
        regenerated += static_cast<int>(types.size());
        for (const std::string& type : types) {
            childHead->reset();
            childHead->bindText(1, type);
            childHead->bind(2, cg);
            // generateChildPriceLists has just ensured this head exists. Its ID queues the child
            // as the parent of the next level.
            if (childHead->step()) heads.push_back(textAt(*childHead, 0));
        }
    }
    return regenerated;
}

}  // namespace pelta::bll
