/*
 * Formats the pieces a shelf label prints around its data fields and works out how many labels fit
 * across an A4 sheet. Each function works only from the values passed in and keeps no state
 * between calls.
 */
#include "library/reports/mdLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace PeltaNom15 {

std::string LabelPrice(double Price) {
    const bool negative = Price < 0;
    // The price is rounded to whole cents before it is split. For -1234.5, cents is 123450, whole
    // is "1234", a space goes in at 1 and the result is "-1 234,50 лв.". A value that rounds to 0
    // cents loses its minus sign, so "-0,00" never appears.
    const long long cents = std::llround(std::fabs(Price) * 100);
    std::string whole = std::to_string(cents / 100);
    // Inserting from the right end leftwards keeps the earlier positions valid: "1234567" gets a
    // space at 4, then at 1, giving "1 234 567".
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<size_t>(at), " ");
    char decimals[4];
    std::snprintf(decimals, sizeof decimals, "%02lld", cents % 100);
    return (negative && cents != 0 ? "-" : "") + whole + "," + decimals + " лв.";
}

std::string LabelMeasure(const std::string& Measure) {
    return Measure.empty() ? "с ДДС" : "с ДДС за 1 " + Measure;
}

std::string LabelStars(int32_t Priority) {
    return Priority > 0 ? std::string(static_cast<size_t>(Priority), '*') : std::string();
}

std::string LabelCutCode(const std::string& Code) {
    // Characters, not bytes: a Cyrillic code is never split inside a letter.
    std::vector<size_t> starts;
    for (size_t i = 0; i < Code.size(); ++i)
        if ((static_cast<unsigned char>(Code[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto at = [&](size_t n) { return n < starts.size() ? starts[n] : Code.size(); };
    // The code is cut after its second and fourth characters. A short code still gets both marks:
    // "12345" becomes "12#34#5" and "1" becomes "1##".
    return Code.substr(0, at(2)) + "#" + Code.substr(at(2), at(4) - at(2)) + "#" +
           Code.substr(at(4));
}

namespace {

// The week of a day, weeks beginning on Monday, the first the one of 1 January.
int WeekOfYear(int Year, pelta::Date Day) {
    const pelta::Date first = pelta::makeDate(Year, 1, 1);
    const int mondayBased = (pelta::splitDate(first).weekday + 5) % 7;  // Monday 0
    const int dayOfYear = static_cast<int>(std::floor(Day.oa) - std::floor(first.oa));
    // Adding the weekday offset of 1 January counts the days from the Monday of its week, so
    // dividing by 7 gives the week index counted from 0.
    return (dayOfYear + mondayBased) / 7 + 1;
}

}  // namespace

std::string LabelPeriod(pelta::Date Day) {
    const int year = pelta::splitDate(Day).year;
    // Subtracting the week that holds 4 January makes that week number 1.
    const int week = WeekOfYear(year, Day) - WeekOfYear(year, pelta::makeDate(year, 1, 4)) + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d%02d", year, week);
    return text;
}

int32_t LabelColumns(double LabelWidthMm, double MarginMm) {
    constexpr double kTwipsPerMm = 1440 / 25.4;
    // With a 10 mm margin and 60 mm labels, printable is 190 × 56.69 = 10771 twips and width is
    // 3401, so 3 labels fit.
    const auto printable = static_cast<int64_t>((210 - 2 * MarginMm) * kTwipsPerMm);
    const auto width = static_cast<int64_t>(LabelWidthMm * kTwipsPerMm);
    // A zero or negative width gives 1 instead of dividing by zero.
    if (width <= 0) return 1;
    return static_cast<int32_t>(std::max<int64_t>(1, printable / width));
}

}  // namespace PeltaNom15
