// The forming rules the price list screens and the service share, with
// values worked out by hand.
#include <gtest/gtest.h>

#include "rules/price_forming.h"

namespace {

using pelta::Decimal;
using namespace pelta::rules;

Decimal D(const char* text) {
    return Decimal::parse(text).value();
}

TEST(CostBase, EachKindTakesItsPriceInTheRowsCurrency) {
    CostInputs in;
    in.rate = D("1.95583");
    in.supplPrice = D("10");
    in.supplRate = D("1.95583");
    in.parentPrice = D("12.50");
    in.avgPrice = D("19.5583");
    // A delivery price of 10 in the row's own currency.
    EXPECT_EQ(costBase(1, in), D("10"));
    // 12.50 of the national currency (no rate: 1) over 1.95583: 6.391148508...
    EXPECT_EQ(costBase(3, in), D("6.39114851"));
    EXPECT_EQ(costBase(2, in), D("10"));
    // Any other kind is the last delivery price.
    EXPECT_EQ(costBase(0, in), D("10"));

    in.avgPrice = Decimal(kNoAverage);
    EXPECT_FALSE(costBase(2, in)) << "the marker is no average";
    in.avgPrice.reset();
    EXPECT_FALSE(costBase(2, in));
    in.parentPrice.reset();
    EXPECT_FALSE(costBase(3, in));
}

TEST(CostBase, AZeroOrMissingRateLeavesNoCostBase) {
    CostInputs in;
    in.supplPrice = D("10");
    EXPECT_FALSE(costBase(1, in));
    in.rate = D("0");
    EXPECT_FALSE(costBase(1, in));
    in.rate = D("0.0000000001");
    EXPECT_FALSE(costBase(1, in)) << "1e-10 counts as zero";
    in.rate = D("0.0000001");
    EXPECT_EQ(costBase(1, in), D("100000000"));
}

TEST(FormingPrice, MarkUpAdditionAndRounding) {
    const RoundType none;
    // (20/100 + 1) x 10 + 0.50
    EXPECT_EQ(formingPrice(D("10"), D("20"), D("0.50"), none, D("20"), 2), D("12.50"));
    // 10 x 1.23 = 12.30, up to a price ending in .99.
    EXPECT_EQ(formingPrice(D("10"), D("23"), std::nullopt, {100, 99, 1, false}, D("0"), 2),
              D("12.99"));
    // Without a mark-up or a cost base there is none.
    EXPECT_FALSE(formingPrice(D("10"), std::nullopt, D("1"), none, D("20"), 2));
    EXPECT_FALSE(formingPrice(std::nullopt, D("10"), D("1"), none, D("20"), 2));
    // A mark-up of 0 forms the cost itself.
    EXPECT_EQ(formingPrice(D("3.333333333"), D("0"), std::nullopt, none, D("0"), 2),
              D("3.33333333"));
}

TEST(Rounding, StepsDirectionsAndTheVatRoundTrip) {
    const RoundType fives{5, 0, 1, false};
    EXPECT_EQ(roundFormedPrice(D("10.01"), fives, D("20"), 2), D("10.05"));
    EXPECT_EQ(roundFormedPrice(D("10.01"), {5, 0, 2, false}, D("20"), 2), D("10.00"));
    EXPECT_EQ(roundFormedPrice(D("10.02"), {5, 0, 3, false}, D("20"), 2), D("10.00"));
    EXPECT_EQ(roundFormedPrice(D("10.03"), {5, 0, 3, false}, D("20"), 2), D("10.05"));
    // Modulo 0: only the eight decimals.
    EXPECT_EQ(roundFormedPrice(D("1.123456789"), {}, D("20"), 2), D("1.12345679"));
    // A negative modulo steps by 1/2 of a unit of the last decimal: 0.005.
    EXPECT_EQ(roundFormedPrice(D("10.001"), {-2, 0, 1, false}, D("0"), 2), D("10.005"));
    EXPECT_EQ(roundFormedPrice(D("10.006"), {-2, 0, 2, false}, D("0"), 2), D("10.005"));
    // Steps of 0.50 on the price with 20% VAT: 12.12 goes up to 12.50.
    const RoundType halves{50, 0, 1, true};
    EXPECT_EQ(roundFormedPrice(D("10.10"), halves, D("20"), 2), D("10.41666667"));
    EXPECT_EQ(roundFormedPrice(D("10.00"), halves, D("20"), 2), D("10.00"));
    // A price that includes VAT rounds without it (percent 0): 10.10 up to 10.50.
    EXPECT_EQ(roundFormedPrice(D("10.10"), halves, D("0"), 2), D("10.50"));
    // Three decimals of the price scale: .99 is then 0.099.
    EXPECT_EQ(roundFormedPrice(D("1.2"), {100, 99, 1, false}, D("0"), 3), D("1.299"));
}

TEST(Columns, PercentsScalesAndFactors) {
    EXPECT_EQ(percentOf(D("2"), D("10")), D("20.00"));
    EXPECT_EQ(percentOf(D("1"), D("3")), D("33.33"));
    EXPECT_EQ(percentOf(D("-2"), D("3")), D("-66.67"));
    EXPECT_FALSE(percentOf(D("2"), D("0")));
    EXPECT_EQ(vatFactor(false, D("20")), D("1.2"));
    EXPECT_EQ(vatFactor(true, D("20")), D("1"));
    EXPECT_EQ(priceScale(std::nullopt, 3), 3);
    EXPECT_EQ(priceScale(4, 3), 4);
    EXPECT_EQ(priceScale(12, 3), 8);
}

TEST(CoefficientsInForce, ProductThenListValueThenGroupThenEverything) {
    CoefficientsInForce c;
    c.addValue("", {D("5"), D("0")});
    c.addValue("drinks", {D("15"), D("0.10")});
    c.addValue("list-a", {D("30"), D("0")});
    c.addItem("cola", "piece", {D("50"), D("1")});
    c.setParent("juices", "drinks");
    c.setParent("apple", "juices");

    EXPECT_EQ(c.find("cola", "piece", "list-a", "drinks")->a, D("50"));
    EXPECT_EQ(c.find("cola", "box", "list-a", "drinks")->a, D("30")) << "another measure";
    EXPECT_EQ(c.find("cola", "box", "", "drinks")->a, D("15"));
    // A value without its own takes its parent's, and that one's parent's.
    auto apple = c.find("juice", "piece", "", "apple");
    EXPECT_EQ(apple->a, D("15"));
    EXPECT_EQ(apple->b, D("0.10"));
    EXPECT_EQ(c.find("bread", "piece", "", "bakery")->a, D("5"));
    EXPECT_EQ(c.find("bread", "piece", "", "")->a, D("5"));

    CoefficientsInForce none;
    none.addValue("drinks", {D("15"), D("0")});
    EXPECT_FALSE(none.find("bread", "piece", "", "bakery"));
    // A cycle of parents ends.
    none.setParent("a", "b");
    none.setParent("b", "a");
    EXPECT_FALSE(none.find("x", "piece", "a", ""));
}

TEST(Margin, MarkUpAndMarginConvertBothWays) {
    // A mark-up of 25 %: a price of 125 on a cost of 100 keeps 25 of 125.
    EXPECT_EQ(marginOfMarkup(D("25")), D("20"));
    EXPECT_EQ(markupOfMargin(D("20")), D("25"));
    // 100 - 100 / 1.5 = 33.333333333...: 7 decimals.
    EXPECT_EQ(marginOfMarkup(D("50")), D("33.3333333"));
    // 100 / 0.9 - 100 = 11.111111111...: 8 decimals.
    EXPECT_EQ(markupOfMargin(D("10")), D("11.11111111"));
    EXPECT_EQ(markupOfMargin(D("50")), D("100"));
    // Selling under cost: half the cost is a margin of -100; a margin of -25
    // is a mark-up of -20.
    EXPECT_EQ(marginOfMarkup(D("-50")), D("-100"));
    EXPECT_EQ(markupOfMargin(D("-25")), D("-20"));
    // Out of range: a mark-up that gives the goods away, a margin of the whole
    // price or more.
    EXPECT_EQ(marginOfMarkup(D("-100")), D("0"));
    EXPECT_EQ(marginOfMarkup(D("-250")), D("0"));
    EXPECT_EQ(markupOfMargin(D("100")), D("0"));
    EXPECT_EQ(markupOfMargin(D("130")), D("0"));
    EXPECT_EQ(marginOfMarkup(D("0")), D("0"));
}

TEST(LandedCost, InsuranceFreightAndDutyInThatOrder) {
    LandedCostSettings s;
    s.insurancePercent = D("1");
    s.ocean = D("3");
    s.land = D("2");
    // 100 insured at 1 % = 101, with 5 of freight 106, duty 10 % 116.6.
    EXPECT_EQ(landedCost(D("100"), s, std::nullopt, std::nullopt, D("10")), D("106"));
    s.applyDuty = true;
    EXPECT_EQ(landedCost(D("100"), s, std::nullopt, std::nullopt, D("10")), D("116.6"));
    EXPECT_EQ(landedCost(std::nullopt, s, std::nullopt, std::nullopt, D("10")), std::nullopt);

    // A container of 1,000 units carried for 1,500 + 500: 2 on each unit;
    // a box of 12 units carries 24.
    LandedCostSettings c;
    c.byContainer = true;
    c.ocean = D("1500");
    c.land = D("500");
    EXPECT_EQ(landedCost(D("10"), c, D("1"), D("1000"), D("0")), D("12"));
    EXPECT_EQ(landedCost(D("10"), c, D("12"), D("1000"), D("0")), D("34"));
    // A product without the container's ratio, or its measure's, has none.
    EXPECT_EQ(landedCost(D("10"), c, D("1"), std::nullopt, D("0")), std::nullopt);
    EXPECT_EQ(landedCost(D("10"), c, std::nullopt, D("1000"), D("0")), std::nullopt);
    // All three: 200 insured at 2.5 % = 205, a 400-unit container carried
    // for 1,000 adds 2.5 = 207.5, duty 8 % = 224.1.
    c.insurancePercent = D("2.5");
    c.ocean = D("1000");
    c.land = D("0");
    c.applyDuty = true;
    EXPECT_EQ(landedCost(D("200"), c, D("1"), D("400"), D("8")), D("224.1"));
}

}  // namespace
