// The VAT check's answer as a list of rows, and what is read back from it.
#include <cstdlib>

#include "library/contracts/Framework.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/mdVatCheck.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// This is both the width of the list's two text fields and the cap, in characters, that
// FirstCharacters applies to tags and values.
constexpr uint32_t kValueSize = 1000;

// At most `Count` characters of UTF-8 text, never cutting one in two.
std::string FirstCharacters(const std::string& Text, size_t Count) {
    // Only lead bytes (those not of the form 10xxxxxx) are counted. At the lead byte of character
    // Count+1 the text is cut just before it. Example: Count 2 and "абв" (two bytes each) returns
    // the first four bytes, "аб".
    size_t chars = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == Count) return Text.substr(0, i);
    }
    return Text;
}

bool OnlyDashes(const std::string& Value) {
    // An empty value has no character other than a dash either, so it is left out as well.
    return Value.find_first_not_of('-') == std::string::npos;
}

// The value of the first row whose tag's local name is `Name`.
std::optional<std::string> RowValue(pelta::Recordset& List, const std::string& Name) {
    // Leaves the list's cursor on the found row or at the end. The callers move it back to the
    // first row.
    for (List.moveFirst(); !List.eof(); List.moveNext())
        if (VatLocalName(C2Str(List.value("Name"))) == Name) return C2Str(List.value("Value"));
    return std::nullopt;
}

}  // namespace

std::string VatServiceUrl() {
    // An environment variable that is set but empty counts as unset.
    if (const char* env = std::getenv("PELTA_VAT_SERVICE_URL"); env && *env) return env;
    if (auto host = HostApplication()) {
        const std::string option = C2Str(host->Option("VatServiceUrl"));
        if (!option.empty()) return option;
    }
    return kVatServiceUrl;
}

int32_t VatServiceTimeout() {
    if (auto host = HostApplication()) {
        const int32_t option = C2Lng(host->Option("VatServiceTimeout"));
        // A zero, negative or missing option falls back to 20000 ms.
        if (option > 0) return option;
    }
    return 20000;
}

std::string VatAnswerStatus(const std::vector<VatAnswerEntry>& Entries) {
    // The first deciding entry in answer order wins. A "valid" whose value is neither "true" nor
    // "false" decides nothing, and the search goes on.
    for (const VatAnswerEntry& e : Entries) {
        const std::string local = VatLocalName(e.Key);
        if (local == "valid") {
            if (e.Value == "true") return "Номерът е регистриран.";
            if (e.Value == "false") return "Номерът не е регистриран.";
        }
        if (local == "Fault" || local == "faultstring")
            return "Услугата отказа проверката на номера.";
    }
    return {};
}

std::string VatFailureStatus(int32_t Number) {
    switch (Number) {
        case kHttpErrorTimeout:
            return "Услугата за проверка не отговори навреме.";
        case kHttpErrorCannotConnect:
            return "Няма връзка с услугата за проверка.";
        default:
            return "Проверката не е успешна: услугата не върна отговор.";
    }
}

pelta::Ref<pelta::Recordset> VatAnswerList(const std::vector<VatAnswerEntry>& Entries) {
    // Both fields are appended before open, and rows are added only after it.
    auto list = pelta::makeRef<pelta::Recordset>();
    list->appendField("Name", pelta::FieldType::Text, kValueSize);
    list->appendField("Value", pelta::FieldType::Text, kValueSize);
    list->open();
    for (const VatAnswerEntry& e : Entries) {
        if (OnlyDashes(e.Value)) continue;  // the service's "not available"
        list->addNew();
        list->setValue("Name", pelta::Variant(FirstCharacters(e.Key, kValueSize)));
        list->setValue("Value", pelta::Variant(FirstCharacters(e.Value, kValueSize)));
        list->update();
    }
    // The cursor is left on the first row when there is one.
    if (list->recordCount() > 0) list->moveFirst();
    return list;
}

void VatConfirmName(pelta::Recordset& List) {
    if (List.recordCount() == 0) return;
    // Only the first row whose local name is "name" is looked at. It is written back only when the
    // legal form actually changed.
    for (List.moveFirst(); !List.eof(); List.moveNext()) {
        if (VatLocalName(C2Str(List.value("Name"))) != "name") continue;
        const std::string value = C2Str(List.value("Value"));
        const std::string named = VatNameWithLegalForm(value);
        if (named != value) {
            List.setValue("Value", pelta::Variant(named));
            List.update();
        }
        break;
    }
    // Whatever was found, the cursor goes back to the first row.
    List.moveFirst();
}

VatPartnerData VatPartnerDataOf(pelta::Recordset& List) {
    VatPartnerData data;
    if (List.recordCount() == 0) return data;
    // TaxNo joins the country code and the number, so "BG" and "123456789" give "BG123456789".
    // Without a countryCode row it is the number alone. Without a vatNumber row, both stay unset.
    if (auto number = RowValue(List, "vatNumber")) {
        data.Bulstat = *number;
        data.TaxNo = RowValue(List, "countryCode").value_or(std::string()) + *number;
    }
    data.Name = RowValue(List, "name");
    data.Address = RowValue(List, "address");
    List.moveFirst();
    return data;
}

}  // namespace PeltaNom15
