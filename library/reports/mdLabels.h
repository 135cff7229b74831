// What a shelf label prints besides its fields: the price line, the measure
// line, the stars of the priority, the code cut for the supplier, the period
// (year and week) and the columns a sheet takes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace PeltaNom15 {

// "1 234,50 лв.": two decimals after a decimal comma, the thousands set apart
// by a space whatever the locale.
std::string LabelPrice(double Price);
// "с ДДС за 1 кг", or "с ДДС" without a measure.
std::string LabelMeasure(const std::string& Measure);
// As many "*" as the priority (none for 0 or less).
std::string LabelStars(int32_t Priority);
// The code cut into groups for the supplier's labels: "12#34#567".
std::string LabelCutCode(const std::string& Code);
// The year and the two-digit week of the date: the week (weeks begin on
// Monday, the first holding 1 January) less the week of 4 January, plus 1;
// the first days of a year can so be week "00".
std::string LabelPeriod(pelta::Date Day);
// The labels side by side on an A4 page with `MarginMm` on either side:
// the printable width over the label's, both in twips, as a whole number
// (at least 1).
int32_t LabelColumns(double LabelWidthMm, double MarginMm);

}  // namespace PeltaNom15
