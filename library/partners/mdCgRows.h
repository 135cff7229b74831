// What the partner's own lists compute from a row: the delivery address's
// name made of its parts, the IBAN's check digits, the automatic name of a
// bank account, and whether a value repeats among the other rows of a list.
#pragma once

#include <string>
#include <string_view>

#include "library/contracts/Extenders.h"
#include "library/frame/mdFilter.h"

namespace PeltaNom15 {

// The parts of a delivery address, as typed.
struct AddressParts {
    std::string StreetPrefix;  // "ул.", "жк"
    std::string Street;
    std::string StreetNo;
    std::string BlockNo;
    std::string Entrance;
    std::string FloorNo;
    std::string Apartment;
    std::string Place;
};

// "ул. Витоша 12, бл. 3, вх. А, ет. 2, ап. 7, до пазара": each part only when
// given, without a leading ", ".
std::string ComposeAddressName(const AddressParts& Parts);

// The IBAN as checked: without spaces, in upper case.
std::string NormalizedIban(std::string_view Iban);
// Whether the IBAN's check digits hold (ISO 13616, modulo 97) on its
// normalized form; False for what is no IBAN at all.
bool IbanCheckDigitsValid(std::string_view Iban);

// The bank's name without the words of its legal form and country, a space,
// the last four characters of the normalized IBAN, and a space and the
// currency's code when one is given.
std::string AutomaticAccountName(std::string_view BankName, std::string_view Iban,
                                 std::string_view CurrencyCode);

}  // namespace PeltaNom15
