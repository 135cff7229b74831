// The checks of a value and of a dimension before the grid takes the row,
// the phrases of a value's use, and the default value's canonical form.
#include <cmath>

#include "library/dimensions/ctxDimensions.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// The name and caption under which an error raised in these checks is reported.
constexpr const char* kObjectName = "ctxDimensions";
constexpr const char* kCaption = "Потребителски дименсии";
// Indexed by the kind of record minus one, so kind 1 gives the first entry; the duplicate-code
// message uses it and shows nothing for a kind outside 1 to 5.
constexpr const char* kKindsLower[] = {"контрагенти", "продукти и материали", "договори",
                                       "поделения", "машини"};

// Strips only spaces and tabs, and only at the two ends: "  a b\t" gives "a b", and text of
// nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Null, empty, or text made only of spaces and tabs all count as no value, so such a key or list
// is filled in by the checks below.
bool Blank(const pelta::Variant& v) {
    return v.isNull() || v.isEmpty() || Trim(C2Str(v)).empty();
}

// "един продукт" for 1, "12 продукта" (the count as "#,##0") for more,
// nothing for none.
std::string CountPhrase(int64_t Count, std::string_view Forms) {
    // Forms holds the phrase for one before the '|' and the pattern for more after it, with %1
    // taking the formatted count: 12 with "един продукт|%1 продукта" gives "12 продукта".
    if (Count <= 0) return {};
    const size_t bar = Forms.find('|');
    if (Count == 1) return std::string(Forms.substr(0, bar));
    return Printf(Forms.substr(bar + 1), FormatCount(Count));
}

// Splits at ';', trims each part and drops empty parts, so "a; ;b;" gives {"a", "b"}. The loop
// test start <= size lets the part after a final ';' be looked at; it is empty and so dropped.
std::vector<std::string> SplitParts(const std::string& Text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= Text.size()) {
        const size_t sep = Text.find(';', start);
        const std::string part =
            Trim(Text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (!part.empty()) out.push_back(part);
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return out;
}

}  // namespace

// A nonzero m_lType means the grid shows the dimensions of one kind, zero means the values of a
// list. Any exception cancels the update, so a failing check never lets the row through.
void ctxDimensions::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        Cancel = m_lType ? !pvCheckDimension() : !pvCheckValue();
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
    }
}

// A new value joins the list shown; its depth follows its parent. Its name
// must not be taken by another value under the same parent, in any list.
bool ctxDimensions::pvCheckValue() {
    // The key is filled in before self and parent are compared; otherwise a new top-level value,
    // with both ID and P_ID empty, would be refused as its own parent.
    if (Blank(m_oGridExt->CurrentValue("ID")))
        m_oGridExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
    if (Blank(m_oGridExt->CurrentValue("DimList_ID")))
        m_oGridExt->SetCurrentValue("DimList_ID", pelta::Variant(m_sListID));
    const std::string self = C2Str(m_oGridExt->CurrentValue("ID"));
    const std::string parent = C2Str(m_oGridExt->CurrentValue("P_ID"));
    if (parent == self) {
        m_oForm->ShowMessage("geCtl", "Стойността не може да бъде родител на себе си.");
        return false;
    }
    int32_t level = 0;
    // The depth is the parent's Level plus one (a parent at Level 2 gives 3); with no parent, or a
    // parent not found among the values, it is 0.
    auto rows = m_rsList->clone();
    if (!parent.empty() && rows->find(FilterEquals("ID", parent)))
        level = C2Lng(rows->value("Level")) + 1;
    // The null test writes the level even when a missing Level converts to the same number as the
    // level worked out.
    if (C2Lng(m_oGridExt->CurrentValue("Level")) != level ||
        m_oGridExt->CurrentValue("Level").isNull())
        m_oGridExt->SetCurrentValue("Level", pelta::Variant(level));

    const std::string name = Trim(C2Str(m_oGridExt->CurrentValue("Name")));
    // The clash search takes every value with the same parent (P_ID=NULL for a top-level value)
    // and the same trimmed name, without limiting it to one list. A new top-level value "Red"
    // gives "P_ID=NULL AND Name='Red'".
    rows->setFilter(Printf("P_ID=%1 AND Name='%2'",
                           parent.empty() ? std::string("NULL") : "'" + SqlQuote(parent) + "'",
                           SqlQuote(name)));
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        if (C2Str(rows->value("ID")) == self) continue;  // the row edited is no clash
        // This name is shown when the clashing value's list is not among the lists read; the first
        // clash found refuses the row.
        std::string list = "Неизвестен";
        auto lists = m_rsLists->clone();
        if (lists->find(FilterEquals("ID", C2Str(rows->value("DimList_ID")))))
            list = C2Str(lists->value("Name"));
        m_oForm->ShowMessage("geCtl",
                             Printf("Стойност с това име вече е въведена в списък '%1'.", list),
                             "Дублиране на стойност");
        return false;
    }
    return true;
}

// A new dimension is of the kind shown; a code is used by one dimension at
// most; the default value is kept in the canonical form of its type.
bool ctxDimensions::pvCheckDimension() {
    // A new dimension takes a fresh key and the kind shown; IsActive becomes true and EditMode 0
    // only when they are null.
    if (Blank(m_oGridExt->CurrentValue("ID")))
        m_oGridExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
    if (Blank(m_oGridExt->CurrentValue("Type")))
        m_oGridExt->SetCurrentValue("Type", pelta::Variant(m_lType));
    if (m_oGridExt->CurrentValue("IsActive").isNull())
        m_oGridExt->SetCurrentValue("IsActive", pelta::Variant(true));
    if (m_oGridExt->CurrentValue("EditMode").isNull())
        m_oGridExt->SetCurrentValue("EditMode", pelta::Variant(0));
    const std::string self = C2Str(m_oGridExt->CurrentValue("ID"));
    const std::string code = Trim(C2Str(m_oGridExt->CurrentValue("Code")));
    // An empty code is never checked. Any other dimension with the same code, of whatever kind,
    // refuses the row, and the message names the first one found and its kind.
    if (!code.empty()) {
        auto others = m_rsDims->clone();
        others->setFilter(
            Printf("Code<>'' AND Code='%1' AND ID<>'%2'", SqlQuote(code), SqlQuote(self)));
        if (others->recordCount() > 0) {
            others->moveFirst();
            const int32_t type = C2Lng(others->value("Type"));
            m_oForm->ShowMessage(
                "geCtl",
                Printf("Този код вече е указан на дименсия '%1' на %2.",
                       C2Str(others->value("Name")),
                       type >= 1 && type <= 5 ? kKindsLower[type - 1] : ""),
                "Дублиране на код",
                "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
                "автоматична генерация на пореден уникален номер.");
            return false;
        }
    }
    // The row's own list is passed so that a default of a list type can be resolved among that
    // list's values.
    const int32_t valueType = C2Lng(m_oGridExt->CurrentValue("ValueType"));
    std::string canonical;
    if (!CanonicalDefault(valueType, C2Str(m_oGridExt->CurrentValue("DimList_ID")),
                          C2Str(m_oGridExt->CurrentValue("DefValue")), canonical)) {
        m_oForm->ShowMessage("geCtl",
                             "Стойността по подразбиране не отговаря на типа на дименсията.",
                             "Невалидна стойност по подразбиране");
        return false;
    }
    // The value is written back only when it differs, and an empty canonical form is stored as
    // null: "12,5" typed for a number becomes "12.5".
    if (canonical != C2Str(m_oGridExt->CurrentValue("DefValue")))
        m_oGridExt->SetCurrentValue(
            "DefValue", canonical.empty() ? pelta::Variant::null() : pelta::Variant(canonical));
    return true;
}

// A count field missing from the recordset is skipped and a zero count adds nothing. The phrases
// are joined with ", ": NumItems 1 and NumCgs 3 give "един продукт, 3 контрагента".
std::string ctxDimensions::pvUsagePhrases(pelta::Recordset& Value) {
    static constexpr std::pair<const char*, const char*> kForms[] = {
        {"NumItems", "един продукт|%1 продукта"},
        {"NumCgs", "един контрагент|%1 контрагента"},
        {"NumConDocs", "един док. за договор|%1 док. за договор"},
        {"NumMachines", "една машина|%1 машини"},
    };
    std::string out;
    for (const auto& [field, forms] : kForms) {
        if (Value.fieldIndex(field) < 0) continue;
        const std::string phrase = CountPhrase(C2Lng(Value.value(field)), forms);
        if (phrase.empty()) continue;
        if (!out.empty()) out += ", ";
        out += phrase;
    }
    return out;
}

// Blank input is accepted and gives an empty canonical form; Canonical is cleared first, so a
// refusal leaves it empty or partly built.
bool ctxDimensions::CanonicalDefault(int32_t ValueType, const std::string& ListID,
                                     const std::string& Typed, std::string& Canonical) {
    const std::string text = Trim(Typed);
    Canonical.clear();
    if (text.empty()) return true;
    // A value of the list by its key or its name.
    auto valueKey = [&](const std::string& part, std::string& key) {
        if (!m_rsList || ListID.empty()) return false;
        auto rows = m_rsList->clone();
        rows->setFilter(FilterEquals("DimList_ID", ListID));
        if (!IsGuid(part) || !rows->find(FilterEquals("ID", part))) {
            rows->moveFirst();
            if (!rows->find(FilterEquals("Name", part))) return false;
        }
        key = C2Str(rows->value("ID"));
        return true;
    };
    switch (ValueType) {
        // Type 1 takes one value. Type 7 takes several values separated by ';', each resolved
        // alone and joined by "; " as keys, and one part that does not resolve refuses the whole
        // text.
        case 1:
            return valueKey(text, Canonical);
        case 7:
            for (const std::string& part : SplitParts(text)) {
                std::string key;
                if (!valueKey(part, key)) return false;
                Canonical += (Canonical.empty() ? "" : "; ") + key;
            }
            return true;
        // Spaces are dropped, a comma becomes a dot and a leading plus is removed. What is left
        // must be an optional minus, then digits with at most one dot and digits on both sides of
        // it. "+1 234,5" gives "1234.5", while "-.5" and "1." are refused.
        case 3: {
            std::string n;
            for (char c : text)
                if (c != ' ') n += c == ',' ? '.' : c;
            if (!n.empty() && n[0] == '+') n.erase(0, 1);
            const std::string digits = n[0] == '-' ? n.substr(1) : n;
            const size_t dot = digits.find('.');
            auto allDigits = [](const std::string& s) {
                return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
            };
            if (!(dot == std::string::npos
                      ? allDigits(digits)
                      : allDigits(digits.substr(0, dot)) && allDigits(digits.substr(dot + 1))))
                return false;
            Canonical = n;
            return true;
        }
        // Eight plain digits are read as year, month and day, and rearranged into day.month.year
        // before parsing. A value that carries a time of day is refused, and the date is stored as
        // yyyymmdd.
        case 4: {
            pelta::Date d{};
            std::string probe = text;
            if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos)
                probe = text.substr(6, 2) + "." + text.substr(4, 2) + "." + text.substr(0, 4);
            if (!pelta::parseDate(probe, d)) return false;
            const pelta::DateParts p = pelta::splitDate(d);
            if (p.hour || p.minute || p.second) return false;
            Canonical = pelta::formatDate(d, "yyyymmdd");
            return true;
        }
        // A time must contain ':'; it is stored as hh:nn:ss.
        case 5: {
            pelta::Date d{};
            if (text.find(':') == std::string::npos || !pelta::parseDate(text, d)) return false;
            Canonical = pelta::formatDate(d, "hh:nn:ss");
            return true;
        }
        // "1", "-1", "Да", "да", "True" and "true" are stored as "1"; "0", "Не", "не", "False" and
        // "false" are stored as "0"; any other text is refused.
        case 6:
            if (text == "1" || text == "-1" || text == "Да" || text == "да" || text == "True" ||
                text == "true") {
                Canonical = "1";
                return true;
            }
            if (text == "0" || text == "Не" || text == "не" || text == "False" || text == "false") {
                Canonical = "0";
                return true;
            }
            return false;
        // Other types keep Typed exactly as given, surrounding blanks included.
        default:
            Canonical = Typed;
            return true;
    }
}

// Reverses CanonicalDefault for display. A key becomes its value's name and stays as it is when it
// is not a key or is not found. Eight characters of type 4 become day.month.year, type 6 shows
// "Да" only for "1" and "Не" for anything else, and other types show what is stored.
std::string ctxDimensions::ShownDefault(int32_t ValueType, const std::string& Value) {
    if (Value.empty()) return {};
    auto nameOf = [&](const std::string& key) {
        auto rows = m_rsList ? m_rsList->clone() : RecordsetRef();
        return rows && IsGuid(key) && rows->find(FilterEquals("ID", key))
                   ? C2Str(rows->value("Name"))
                   : key;
    };
    switch (ValueType) {
        case 1:
            return nameOf(Value);
        case 7: {
            std::string out;
            for (const std::string& key : SplitParts(Value))
                out += (out.empty() ? "" : "; ") + nameOf(key);
            return out;
        }
        case 4:
            return Value.size() == 8
                       ? Value.substr(6, 2) + "." + Value.substr(4, 2) + "." + Value.substr(0, 4)
                       : Value;
        case 6:
            return Value == "1" ? "Да" : "Не";
    }
    return Value;
}

}  // namespace PeltaNom15
