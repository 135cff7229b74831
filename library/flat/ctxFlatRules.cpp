// The checks a changed row of a flat reference list passes before the grid
// accepts it, in their order: required values, the currency's gender, the
// kind's uniqueness, the HTML style's JSON; then the settlement type of
// cities and streets is set from the prefix.
#include <nlohmann/json.hpp>

#include "library/flat/ctxFlat.h"
#include "library/flat/mdFlatKinds.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/criteria.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxFlat";
constexpr const char* kGrid = "geCtl";
constexpr const char* kEscapeHint =
    "Използвайте клавиш Escape, за да откажете промените на текущия ред.";

// ASCII and Cyrillic capitals lowered; enough for the prefixes compared.
std::string LowerPrefix(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        // ASCII capitals are shifted by 32, for example "KV" becomes "kv".
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == 0xD0 && i + 1 < Text.size()) {
            // U+0410..U+042F: А..Я -> а..я (U+0430..U+044F).
            const auto d = static_cast<unsigned char>(Text[i + 1]);
            // A D0 lead byte with a second byte of 90..9F keeps D0 and adds 0x20. For example, Г
            // (D0 93) becomes г (D0 B3).
            if (d >= 0x90 && d <= 0x9F) {
                out += "\xD0";
                out.push_back(static_cast<char>(d + 0x20));
            } else if (d >= 0xA0 && d <= 0xAF) {
                out += "\xD1";
                out.push_back(static_cast<char>(d - 0x20));
            } else {
                // Any other D0 pair is copied as it is. The increment below skips the second byte
                // that was already handled.
                out.push_back(static_cast<char>(c));
                out.push_back(static_cast<char>(d));
            }
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// A value as a literal of the filter grammar.
std::string Literal(const pelta::Variant& v) {
    // Empty and Null become NULL, numbers go in as their text, dates are wrapped in '#', and
    // booleans become True or False.
    switch (v.type()) {
        case pelta::VarType::Empty:
        case pelta::VarType::Null:
            return "NULL";
        case pelta::VarType::Boolean:
            return v.toBool() ? "True" : "False";
        case pelta::VarType::Byte:
        case pelta::VarType::Integer:
        case pelta::VarType::Long:
        case pelta::VarType::Double:
        case pelta::VarType::Currency:
        case pelta::VarType::Decimal:
            return v.toString();
        case pelta::VarType::Date:
            return "#" + v.toString() + "#";
        default:
            break;
    }
    const std::string text = v.toString();
    // Any other type becomes text. An empty text is treated as NULL, and any other text is quoted
    // by criteriaLiteral.
    if (text.empty()) return "NULL";
    return pelta::criteriaLiteral(text);
}

}  // namespace

bool ctxFlat::NormaliseJsonMembers(const std::string& Text, std::string& Normalised,
                                   std::string& Error) {
    try {
        // Wrapping the text in braces lets the person type bare members. dump re-serialises
        // compactly and the outer braces are cut, so ` "a" : 1 ` becomes `"a":1`, and an empty
        // text gives an empty result.
        const std::string dumped = nlohmann::json::parse("{" + Text + "}").dump();
        Normalised = dumped.substr(1, dumped.size() - 2);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The position within the person's text (the parser counts the
        // opening brace added before it).
        const size_t at = e.byte > 1 ? e.byte - 1 : 1;
        Error = Printf(
            "Грешка при обработка на JSON.\r\n\r\n%1",
            Printf("Неочакван знак или край на текста на позиция %1.", static_cast<int32_t>(at)));
        return false;
    } catch (const nlohmann::json::exception&) {
        Error = Printf("Грешка при обработка на JSON.\r\n\r\n%1", "Невалидна стойност.");
        return false;
    }
}

int32_t ctxFlat::SettlementType(const std::string& Prefix) {
    return LowerPrefix(Prefix) == "гр." ? 2 : 1;
}

int32_t ctxFlat::StreetType(const std::string& Prefix) {
    const std::string p = LowerPrefix(Prefix);
    return p == "жк" || p == "кв." ? 2 : 1;
}

void ctxFlat::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        // Kind 35 skips the required-values check; every other kind must fill its required cells
        // first.
        if (m_lKind != 35 && !m_oGridExt->CheckRequired()) {
            Cancel = true;
            return;
        }
        // The checks short-circuit in this order, so only the first failing one shows its message.
        if (!pvCheckGender() || !pvCheckUnique() || !pvCheckJson()) {
            Cancel = true;
            return;
        }
        // The derived values are set only after every check has passed.
        pvSetTypes();
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, m_oDef.Caption);
    }
}

bool ctxFlat::pvCheckGender() {
    if (m_lKind != 2) return true;
    const pelta::Variant value = m_oGridExt->CurrentValue("Gender");
    std::string gender = C2Str(value);
    // ASCII is upper-cased, so m, f and n are accepted and written back as capitals. An empty
    // value is allowed.
    for (char& c : gender)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (gender.empty() || gender == "M" || gender == "F" || gender == "N") {
        // The value is written back only when the case actually changed.
        if (!gender.empty() && gender != C2Str(value))
            m_oGridExt->SetCurrentValue("Gender", pelta::Variant(gender));
        return true;
    }
    m_oForm->ShowMessage(kGrid, "Невалидна стойност за род", "Невалидна стойност",
                         "Използвайте падащия списък за избор или въведете коректна стойност в "
                         "полето за редакция.\r\n" +
                             std::string(kEscapeHint));
    return false;
}

// The edited row against the other rows of the kind: a row is never its own
// duplicate, and every text enters the criterion as one quoted literal.
bool ctxFlat::pvCheckUnique() {
    const std::vector<std::string> fields = FlatUniqueFields(m_lKind);
    if (fields.empty() || !m_rsList) return true;
    std::string criterion;
    for (const std::string& f : fields) {
        if (!criterion.empty()) criterion += " AND ";
        // The fields are joined with AND, e.g. "[F1] = <literal> AND [F2] = NULL" when the second
        // cell is empty.
        criterion += "[" + f + "] = " + Literal(m_oGridExt->CurrentValue(f));
    }
    const pelta::Variant current = m_oGridExt->CurrentBookmark();
    // A clone is filtered, so the list's own filter and current row are left alone.
    auto others = m_rsList->clone();
    others->setFilter(criterion);
    bool duplicate = false;
    // Any matching row whose bookmark differs from the edited row is a duplicate; the edited row
    // matching itself does not count.
    if (others->recordCount() > 0)
        for (others->moveFirst(); !others->eof() && !duplicate; others->moveNext())
            duplicate = !(others->bookmark() == current);
    if (!duplicate) return true;
    std::string names;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The captions are joined with commas and a final "и", e.g. 'A', 'B' и 'C'.
        if (i) names += i + 1 == fields.size() ? " и " : ", ";
        names += "'" + FlatFieldCaption(m_lKind, fields[i]) + "'";
    }
    const std::string title = "Дублиране на полета " + names;
    const std::string text =
        m_lKind == 32 ? "За една и съща стойност за поле 'От дата' може да има само една "
                        "осигуровка от даден вид."
                      : "Вече има ред със същите стойности на тези полета.";
    m_oForm->ShowMessage(kGrid, text, title, "Изберете различна стойност за едно от полетата.");
    return false;
}

bool ctxFlat::pvCheckJson() {
    if (m_lKind != 51) return true;
    const std::string text = C2Str(m_oGridExt->CurrentValue("FormatJson"));
    std::string normalised, error;
    if (!NormaliseJsonMembers(text, normalised, error)) {
        m_oForm->ShowMessage(kGrid, error, "Невалиден формат",
                             "Въведете подходяща стойност в полето за редакция.");
        return false;
    }
    // The cell is rewritten only when normalising changed the text, and an empty result is stored
    // as Null.
    if (normalised != text)
        m_oGridExt->SetCurrentValue(
            "FormatJson", normalised.empty() ? pelta::Variant::null() : pelta::Variant(normalised));
    return true;
}

void ctxFlat::pvSetTypes() {
    // A new row is active unless the person says otherwise.
    if (m_rsList && m_rsList->fieldIndex("IsActive") >= 0 &&
        m_oGridExt->CurrentValue("IsActive").isNull())
        m_oGridExt->SetCurrentValue("IsActive", pelta::Variant(true));
    // Kind 52 derives SettlementType and kind 53 derives StreetType from NamePrefix on every
    // accepted row. For example, the prefix "Гр." gives 2.
    if (m_lKind == 52)
        m_oGridExt->SetCurrentValue(
            "SettlementType",
            pelta::Variant(SettlementType(C2Str(m_oGridExt->CurrentValue("NamePrefix")))));
    else if (m_lKind == 53)
        m_oGridExt->SetCurrentValue(
            "StreetType",
            pelta::Variant(StreetType(C2Str(m_oGridExt->CurrentValue("NamePrefix")))));
}

}  // namespace PeltaNom15
