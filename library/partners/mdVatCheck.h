// The VAT number check's exchange with the service: the request it sends, the
// scanner that reads the answer's elements, and the rules applied to what it
// found (the legal form in the registered name, tags read by local name).
#pragma once

#include <string>
#include <vector>

namespace PeltaNom15 {

// The service's address unless the application or the environment names another.
inline constexpr const char* kVatServiceUrl =
    "https://ec.europa.eu/taxation_customs/vies/services/checkVatService";

// The country code and number a typed VAT number is checked as: spaces
// removed, "BG" put in front of a number typed without its country.
struct VatNumberParts {
    std::string CountryCode;
    std::string VatNumber;
};
VatNumberParts SplitVatNumber(const std::string& Typed);

// The request text: the SOAP envelope asking checkVat for the parts, with
// both escaped for XML.
std::string VatRequestText(const VatNumberParts& Parts);

// One element of the answer: its text with entities decoded and its tag as written.
struct VatAnswerEntry {
    std::string Value;
    std::string Key;
};
// Every element of the answer in document order, the first of each tag only.
std::vector<VatAnswerEntry> ScanVatAnswer(const std::string& Answer);

// The tag without its namespace prefix ("ns2:name" -> "name").
std::string VatLocalName(const std::string& Tag);

// A registered name written "ФИРМА - ЕООД" becomes "ФИРМА ЕООД" for the six
// legal forms; any other name is returned unchanged.
std::string VatNameWithLegalForm(const std::string& Name);

}  // namespace PeltaNom15
