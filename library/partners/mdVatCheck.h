// The VAT number check's exchange with the service: the request it sends, the
// scanner that reads the answer's elements, and the rules applied to what it
// found (the legal form in the registered name, tags read by local name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace pelta {
class Recordset;
}

namespace PeltaNom15 {

// The service's address unless the application or the environment names another.
inline constexpr const char* kVatServiceUrl =
    "https://ec.europa.eu/taxation_customs/vies/services/checkVatService";

// The address the check asks: the environment's PELTA_VAT_SERVICE_URL (a
// test's own server), else the application's option "VatServiceUrl", else
// the service's own address.
std::string VatServiceUrl();
// The longest the check waits for the service, in milliseconds: the
// application's option "VatServiceTimeout", else 20 seconds.
int32_t VatServiceTimeout();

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

// The footer's status after an answer: whether the service found the number
// registered ("valid"), or refused the check (a fault); empty otherwise.
std::string VatAnswerStatus(const std::vector<VatAnswerEntry>& Entries);
// The footer's status after a failure of the exchange (the downloader's number).
std::string VatFailureStatus(int32_t Number);

// The tag without its namespace prefix ("ns2:name" -> "name").
std::string VatLocalName(const std::string& Tag);

// A registered name written "ФИРМА - ЕООД" becomes "ФИРМА ЕООД" for the six
// legal forms; any other name is returned unchanged.
std::string VatNameWithLegalForm(const std::string& Name);

// The answer as the check shows and hands it back (mdVatList.cpp): rows
// `Name` and `Value` (text of up to 1000 characters, longer values cut), one
// per element in order, leaving out values that are empty or only dashes.
pelta::Ref<pelta::Recordset> VatAnswerList(const std::vector<VatAnswerEntry>& Entries);

// On confirming: the `name` row takes its legal form without the dash.
void VatConfirmName(pelta::Recordset& List);

// What a partner takes from a confirmed answer; a datum the answer lacks stays unset.
struct VatPartnerData {
    std::optional<std::string> Bulstat;  // the number without its country
    std::optional<std::string> TaxNo;    // the country code and the number
    std::optional<std::string> Name;
    std::optional<std::string> Address;
};
// Rows are found by their tag's local name, so "ns2:name" is the name.
VatPartnerData VatPartnerDataOf(pelta::Recordset& List);

}  // namespace PeltaNom15
