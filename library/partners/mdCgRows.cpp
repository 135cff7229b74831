/*
 * Builds display strings and checks for partner rows: an address name joined from its trimmed
 * parts, an IBAN normalized and tested by its modulo-97 check digits, and an automatic
 * bank-account name. The helpers in the unnamed namespace serve these three: one trims spaces and
 * tabs, one removes every occurrence of a text, and one takes the last UTF-8 characters. None of
 * the functions keeps state, so they can be called in any order.
 */
#include "library/partners/mdCgRows.h"

#include <cstdint>

#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Only spaces and tabs are cut. A text made of nothing else gives an empty string.
std::string Trim(std::string_view Text) {
    const auto b = Text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(Text.substr(b, Text.find_last_not_of(" \t") - b + 1));
}

// Removes rather than replaces, and each search starts from the beginning again, so a removal that
// joins two halves into a new occurrence removes that too. Example: "ААДД" without "АД" becomes
// "АД", then "".
void ReplaceAll(std::string& Text, std::string_view What) {
    if (What.empty()) return;
    for (size_t at; (at = Text.find(What)) != std::string::npos;)
        Text.erase(at, What.size());
}

// The last `N` characters (not bytes) of a UTF-8 text.
std::string LastChars(const std::string& Text, size_t N) {
    // Walks back from the end and counts a character at each byte that is not a UTF-8 continuation
    // byte (10xxxxxx). A text shorter than N characters comes back whole.
    size_t at = Text.size();
    for (size_t n = 0; n < N && at > 0;) {
        --at;
        if ((static_cast<unsigned char>(Text[at]) & 0xC0) != 0x80) ++n;
    }
    return Text.substr(at);
}

}  // namespace

// The prefix, name and number are joined by single spaces. The other parts follow with their
// markers, for example "ул. Витоша 12, до пазара" when only Place is added.
std::string ComposeAddressName(const AddressParts& Parts) {
    std::string street = Trim(Parts.StreetPrefix);
    const std::string name = Trim(Parts.Street);
    if (!name.empty()) street += (street.empty() ? "" : " ") + name;
    const std::string number = Trim(Parts.StreetNo);
    if (!number.empty()) street += (street.empty() ? "" : " ") + number;
    std::string out = street;
    for (const auto& [marker, part] :
         {std::pair{", бл. ", &Parts.BlockNo}, std::pair{", вх. ", &Parts.Entrance},
          std::pair{", ет. ", &Parts.FloorNo}, std::pair{", ап. ", &Parts.Apartment},
          std::pair{", ", &Parts.Place}}) {
        const std::string value = Trim(*part);
        if (!value.empty()) out += marker + value;
    }
    // When no street part is given, the first present part's marker leads, so ", бл. 3" becomes
    // "бл. 3".
    if (out.rfind(", ", 0) == 0) out.erase(0, 2);
    return Trim(out);
}

std::string NormalizedIban(std::string_view Iban) {
    std::string out;
    for (char c : Iban) {
        if (c == ' ' || c == '\t') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

bool IbanCheckDigitsValid(std::string_view Iban) {
    const std::string iban = NormalizedIban(Iban);
    // The length is checked after normalizing. Fewer than 5 or more than 34 characters is rejected
    // before any digit is read.
    if (iban.size() < 5 || iban.size() > 34) return false;
    // Country letters, then two check digits.
    for (size_t i = 0; i < 4; ++i) {
        const char c = iban[i];
        const bool letter = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
        if (i < 2 ? !letter : !digit) return false;
    }
    // The first four characters go to the end; letters count 10 to 35.
    const std::string moved = iban.substr(4) + iban.substr(0, 4);
    // The long number is reduced modulo 97 piece by piece. A digit shifts the rest by 10; a letter
    // stands for two decimal digits (10 to 35) and shifts it by 100. The rest stays below 97, so
    // rest*100+35 fits easily in 32 bits. Example: "A1" gives 10, then 101 % 97 = 4.
    uint32_t rest = 0;
    for (char c : moved) {
        if (c >= '0' && c <= '9') {
            rest = (rest * 10 + static_cast<uint32_t>(c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            rest = (rest * 100 + static_cast<uint32_t>(c - 'A' + 10)) % 97;
        } else {
            // Any character other than a Latin letter or a digit, such as a dash, makes the IBAN
            // invalid.
            return false;
        }
    }
    return rest == 1;
}

std::string AutomaticAccountName(std::string_view BankName, std::string_view Iban,
                                 std::string_view CurrencyCode) {
    std::string bank(BankName);
    // The words of the legal form and the country, as the list splits them.
    const std::string_view words = "ЕАД| АД| Банка| Банк| България| Булбанк| Н.А.|Банка ";
    size_t start = 0;
    // Splits the list at each '|'. The last piece sets bar to the size, and that moves start past
    // the end, which ends the loop. Each piece is removed wherever it occurs, in list order. The
    // final "Банка " catches the word at the start of a name, where no space comes before it.
    // Example: "Банка ДСК ЕАД" trims to "ДСК"; with an IBAN ending "5678" and "BGN" the result is
    // "ДСК 5678 BGN".
    for (size_t bar; start <= words.size(); start = bar + 1) {
        bar = words.find('|', start);
        if (bar == std::string_view::npos) bar = words.size();
        ReplaceAll(bank, words.substr(start, bar - start));
    }
    std::string out = Trim(bank);
    const std::string tail = LastChars(NormalizedIban(Iban), 4);
    // The tail and the currency are each added only when not empty, with a space only between
    // present parts, so an empty bank name gives "5678 BGN".
    if (!tail.empty()) out += (out.empty() ? "" : " ") + tail;
    const std::string currency = Trim(CurrencyCode);
    if (!currency.empty()) out += (out.empty() ? "" : " ") + currency;
    return out;
}

}  // namespace PeltaNom15
