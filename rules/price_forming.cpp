/*
 * Forms price list prices with exact decimals. costBase turns a row's source price into the row's
 * currency, formingPrice applies mark-up A and addition B and hands the result to
 * roundFormedPrice, and landedCost adds insurance, freight and duty. CoefficientsInForce looks
 * coefficients up by item and measure, then by dimension value and its parents, then under the
 * empty value.
 */
#include "rules/price_forming.h"

#include <algorithm>

namespace pelta::rules {

namespace {

Decimal pow10(int n) {
    Decimal d(1);
    for (int i = 0; i < n; ++i)
        d *= Decimal(10);
    return d;
}

// truncate cuts towards zero, which is one too high for negatives: -2.3 truncates to -2, above it,
// so -3 is returned.
Decimal floorOf(const Decimal& q) {
    Decimal t = q.truncate();
    return q < t ? t - Decimal(1) : t;
}

Decimal ceilingOf(const Decimal& q) {
    Decimal t = q.truncate();
    return q > t ? t + Decimal(1) : t;
}

const Decimal& tiny() {
    static const Decimal t = Decimal::parse("0.0000000001").value();
    return t;
}

}  // namespace

bool isNearZero(const Decimal& d) {
    return !(d.abs() > tiny());
}

Decimal roundFormedPrice(const Decimal& price, const RoundType& round, const Decimal& vatPercent,
                         int scale) {
    scale = std::clamp(scale, 0, 8);
    const Decimal factor = Decimal(1) + vatPercent / Decimal(100);
    Decimal p = price.round(8);
    if (round.vatIncluded) p = (p * factor).round(8);
    // With scale 2, modulo 5 and reminder 0 the step is 0.05: price 1.23 gives q = 24.6, rounded
    // up to 25, so 1.25. A modulo of -4 gives a step of 0.0025.
    if (round.modulo != 0) {
        const Decimal unit = Decimal(1) / pow10(scale);
        const Decimal step = round.modulo > 0 ? Decimal(round.modulo) * unit
                                              : Decimal(1) / Decimal(-round.modulo) * unit;
        const Decimal offset = Decimal(round.reminder) * unit;
        if (!isNearZero(step)) {
            Decimal q = (p - offset) / step;
            // Any direction other than 2 or 3 takes the ceiling, 1 included.
            q = round.direction == 2   ? floorOf(q)
                : round.direction == 3 ? q.round(0)
                                       : ceilingOf(q);
            p = q * step + offset;
        }
    }
    // The stepped price with VAT is rounded to the price scale before the VAT is divided back out,
    // so the net result can carry up to 8 decimals.
    if (round.vatIncluded) {
        p = p.round(scale);
        if (!factor.isZero()) p = p / factor;
    }
    return p.round(8);
}

std::optional<Decimal> costBase(int formKind, const CostInputs& in) {
    // A missing or near-zero rate gives nothing before the kind is looked at, which keeps the
    // divisions below away from zero.
    if (!in.rate || isNearZero(*in.rate)) return std::nullopt;
    const Decimal& rate = *in.rate;
    // Any kind number other than 2 or 3, 1 included, is formed on the supplier's price.
    switch (static_cast<FormKind>(formKind)) {
        case FormKind::WeightedAverage:
            if (!in.avgPrice || !(*in.avgPrice > Decimal(kNoAverage))) return std::nullopt;
            return (*in.avgPrice / rate).round(8);
        case FormKind::ParentList:
            if (!in.parentPrice) return std::nullopt;
            return (*in.parentPrice * in.parentRate.value_or(Decimal(1)) / rate).round(8);
        default:
            if (!in.supplPrice) return std::nullopt;
            return (*in.supplPrice * in.supplRate.value_or(Decimal(1)) / rate).round(8);
    }
}

std::optional<Decimal> formingPrice(const std::optional<Decimal>& cost,
                                    const std::optional<Decimal>& coefficientA,
                                    const std::optional<Decimal>& coefficientB,
                                    const RoundType& round, const Decimal& vatPercent, int scale) {
    if (!cost || !coefficientA) return std::nullopt;
    // For A = 20, B = 1 and cost 10 the raw price is 1.2 x 10 + 1 = 13; a missing B counts as 0.
    const Decimal raw =
        (*coefficientA / Decimal(100) + Decimal(1)) * *cost + coefficientB.value_or(Decimal(0));
    return roundFormedPrice(raw, round, vatPercent, scale);
}

Decimal vatFactor(bool priceIncludesVat, const Decimal& itemVat) {
    return priceIncludesVat ? Decimal(1) : Decimal(1) + itemVat / Decimal(100);
}

std::optional<Decimal> percentOf(const Decimal& difference, const Decimal& base) {
    if (isNearZero(base)) return std::nullopt;
    return (difference * Decimal(100) / base).round(2);
}

int priceScale(const std::optional<int64_t>& itemScale, int64_t defaultScale) {
    return static_cast<int>(std::clamp<int64_t>(itemScale.value_or(defaultScale), 0, 8));
}

void CoefficientsInForce::addItem(const std::string& item, const std::string& measure,
                                  Coefficients c) {
    // The key joins item and measure with '|', as find builds it; a later call for the same pair
    // replaces the earlier one.
    items_[item + '|' + measure] = std::move(c);
}

void CoefficientsInForce::addValue(const std::string& value, Coefficients c) {
    values_[value] = std::move(c);
}

void CoefficientsInForce::setParent(const std::string& value, const std::string& parent) {
    parents_[value] = parent;
}

std::optional<Coefficients> CoefficientsInForce::byValue(const std::string& value) const {
    std::string v = value;
    // A tree is shallow; the bound only guards against a cycle.
    for (int depth = 0; depth < 64 && !v.empty(); ++depth) {
        if (auto it = values_.find(v); it != values_.end()) return it->second;
        auto up = parents_.find(v);
        if (up == parents_.end()) break;
        v = up->second;
    }
    return std::nullopt;
}

std::optional<Coefficients> CoefficientsInForce::find(const std::string& item,
                                                      const std::string& measure,
                                                      const std::string& listValue,
                                                      const std::string& groupValue) const {
    if (auto it = items_.find(item + '|' + measure); it != items_.end()) return it->second;
    if (auto c = byValue(listValue)) return c;
    if (auto c = byValue(groupValue)) return c;
    if (auto it = values_.find(std::string()); it != values_.end()) return it->second;
    return std::nullopt;
}

Decimal marginOfMarkup(const Decimal& markup) {
    if (markup <= Decimal(-100)) return Decimal(0);
    // For a 25 percent mark-up the margin is 100 - 100/1.25 = 20; markupOfMargin(20) gives 100/0.8
    // - 100 = 25 back.
    return (Decimal(100) - Decimal(100) / (Decimal(1) + markup / Decimal(100))).round(7);
}

Decimal markupOfMargin(const Decimal& margin) {
    if (margin >= Decimal(100)) return Decimal(0);
    return (Decimal(100) / (Decimal(1) - margin / Decimal(100)) - Decimal(100)).round(8);
}

std::optional<Decimal> landedCost(const std::optional<Decimal>& cost,
                                  const LandedCostSettings& settings,
                                  const std::optional<Decimal>& rowRatio,
                                  const std::optional<Decimal>& containerRatio,
                                  const Decimal& dutyPercent) {
    if (!cost) return std::nullopt;
    Decimal landed = *cost;
    // Insurance is charged on the cost before freight is added; duty, applied last, covers cost,
    // insurance and freight together.
    if (!settings.insurancePercent.isZero())
        landed = landed * (Decimal(1) + settings.insurancePercent / Decimal(100));
    const Decimal freight = settings.ocean + settings.land;
    if (settings.byContainer) {
        if (!rowRatio || !containerRatio || isNearZero(*containerRatio)) return std::nullopt;
        // Freight 1000 with row ratio 1 and container ratio 500 adds 2 to the row.
        landed = landed + freight * *rowRatio / *containerRatio;
    } else {
        landed = landed + freight;
    }
    if (settings.applyDuty) landed = landed * (Decimal(1) + dutyPercent / Decimal(100));
    return landed;
}

}  // namespace pelta::rules
