// How a price list forms its prices, the same for the price list screens and
// for the service that generates child price lists: the cost base a row is
// formed on, the forming formula, the rounding of a formed price and the
// columns derived from them. Exact decimals throughout; "rounding to n
// decimals" rounds half away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/automation/decimal.h"

namespace pelta::rules {

// A rounding of formed prices (a row of the price roundings).
struct RoundType {
    int64_t modulo = 0;    // 0: no steps
    int64_t reminder = 0;  // where a step ends, in units of the last decimal
    int direction = 1;     // 1 up, 2 down, 3 to the nearest
    bool vatIncluded = false;
};

// The weighted average that stands for "none known".
inline constexpr int64_t kNoAverage = -999999999999;

// What a price list forms its prices on.
enum class FormKind { LastDelivery = 1, WeightedAverage = 2, ParentList = 3 };

// Rounds a formed price: to 8 decimals; then, with steps, onto the nearest
// step of `modulo` units of the price scale's last decimal (1/-modulo of a
// unit when negative) plus `reminder` units, taken as `direction` says. With
// `vatIncluded` the steps apply to the price with `vatPercent` added, which
// is rounded to `scale` decimals and taken back without VAT.
Decimal roundFormedPrice(const Decimal& price, const RoundType& round, const Decimal& vatPercent,
                         int scale);

// The prices a row may be formed on, each in its own currency's rate.
struct CostInputs {
    std::optional<Decimal> rate;  // the row's currency rate
    std::optional<Decimal> supplPrice, supplRate;
    std::optional<Decimal> parentPrice, parentRate;
    std::optional<Decimal> avgPrice;  // kNoAverage or empty: none known
};

// The cost base of a row in the row's currency, rounded to 8 decimals;
// nothing when the kind's price is not known or the row's rate is zero or
// missing. A missing rate of the source price counts as 1.
std::optional<Decimal> costBase(int formKind, const CostInputs& in);

// The forming price: (A/100 + 1) x cost + B, rounded by `round` with the
// row's VAT percent (0 when its price includes VAT) at `scale`; nothing
// without a mark-up or a cost base.
std::optional<Decimal> formingPrice(const std::optional<Decimal>& cost,
                                    const std::optional<Decimal>& coefficientA,
                                    const std::optional<Decimal>& coefficientB,
                                    const RoundType& round, const Decimal& vatPercent, int scale);

// The factor of the VAT a price lacks: 1 when it includes VAT.
Decimal vatFactor(bool priceIncludesVat, const Decimal& itemVat);

// A difference in percent of `base`, rounded to 2 decimals; nothing ("N/A")
// when the base counts as zero.
std::optional<Decimal> percentOf(const Decimal& difference, const Decimal& base);

// Whether a divisor counts as zero (not above 1e-10 in magnitude).
bool isNearZero(const Decimal& d);

// The price scale of a row: its item's, else the site's default, within 0..8.
int priceScale(const std::optional<int64_t>& itemScale, int64_t defaultScale);

// The margin a mark-up gives, in percent of the price: 100 - 100 / (1 +
// A/100) to 7 decimals; 0 for a mark-up of -100 or less.
Decimal marginOfMarkup(const Decimal& markup);
// The mark-up that gives a margin: 100 / (1 - M/100) - 100 to 8 decimals; 0
// for a margin of 100 or more.
Decimal markupOfMargin(const Decimal& margin);

// What a client price list adds to the cost of imported goods.
struct LandedCostSettings {
    Decimal insurancePercent;  // of the cost (FOB)
    bool byContainer = false;  // the freight is a container's, spread over its units
    Decimal ocean, land;       // the freight
    bool applyDuty = false;
};

// The landed cost of a row: the cost with insurance, with the freight (a
// container's spread by the row measure's ratio over the container measure's
// ratio for the product) and with the product's duty. Nothing without a cost,
// or when a container's freight is spread and either ratio is unknown.
std::optional<Decimal> landedCost(const std::optional<Decimal>& cost,
                                  const LandedCostSettings& settings,
                                  const std::optional<Decimal>& rowRatio,
                                  const std::optional<Decimal>& containerRatio,
                                  const Decimal& dutyPercent);

// The mark-up (A, percent) and addition (B) a row is formed with.
struct Coefficients {
    Decimal a, b;
};

// Which coefficients are in force for a row: the product's own (by measure);
// else those of its value in the price list's dimension; else those of its
// group value; else those without a value, which apply to everything. A
// value without its own takes its parent's, and so on up.
class CoefficientsInForce {
public:
    void addItem(const std::string& item, const std::string& measure, Coefficients c);
    // An empty value: the coefficients for everything.
    void addValue(const std::string& value, Coefficients c);
    void setParent(const std::string& value, const std::string& parent);
    std::optional<Coefficients> find(const std::string& item, const std::string& measure,
                                     const std::string& listValue,
                                     const std::string& groupValue) const;

private:
    std::optional<Coefficients> byValue(const std::string& value) const;

    std::unordered_map<std::string, Coefficients> items_;  // item + '|' + measure
    std::unordered_map<std::string, Coefficients> values_;
    std::unordered_map<std::string, std::string> parents_;
};

}  // namespace pelta::rules
