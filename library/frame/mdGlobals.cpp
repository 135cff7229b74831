/*
 * Supplies the suite's shared helpers: Variant conversions that swallow pelta::Error and return
 * the type's empty value, text formatting and placeholder filling, a diagnostic dump of any
 * Variant, and termination over IZonTerminate. QueryTerminateObjects and TerminateObjects walk the
 * same nested shape of Variants, which are objects or arrays of them, and they walk nested arrays
 * from last to first. The first of these only asks; the second terminates and clears.
 * TerminateObject runs both steps for one object and, when it refuses, either shows the given
 * message or asks the person whether to go on.
 */
#include "library/frame/mdGlobals.h"

#include <cstdio>

#include "library/contracts/Constants.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/mdClassFactory.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"

namespace PeltaNom15 {

namespace {

// Stands in for "%" inside arguments while the template is filled.
constexpr std::string_view kPercentStandIn = "\xEE\x86\xB6";  // U+E1B6

constexpr const char* kForceTerminate =
    "Обект ще бъде терминиран, въпреки потребителски отказ или грешка при приключване\r\n\r\n%1";

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // Each replacement is stepped over (pos += to.size()), so inserted text is never searched
    // again; e.g. replacing "'" by "''" in "a'b" gives "a''b" and stops. An empty `from` would
    // match at every position, hence the early return.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos)) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Returns 0 when there are no framework services or the call throws, so a box that could not be
// shown never counts as an answer.
int32_t msgBox(const std::string& text, int32_t style) {
    try {
        if (auto services = FrameworkServices()) return services->MsgBox(text, style, {}, {});
    } catch (...) {
    }
    return 0;
}

// Shares cancel, agreed and stop with its recursive calls, so a refusal inside a nested array also
// ends every enclosing loop. The refusing object is not added to agreed and is therefore not asked
// again.
void queryWalk(bool& cancel, std::vector<pelta::Variant>& items, bool reverse,
               std::vector<IZonTerminate*>& agreed, bool& stop) {
    const size_t n = items.size();
    for (size_t k = 0; k < n && !stop; ++k) {
        pelta::Variant& item = items[reverse ? n - 1 - k : k];
        if (item.isArray()) {
            queryWalk(cancel, item.array(), true, agreed, stop);
            continue;
        }
        auto* term = pelta::query<IZonTerminate>(item.object());
        if (!term) continue;
        if (cancel) {
            // Termination was abandoned: every object is told so.
            bool c = true;
            term->QueryTerminate(c);
            continue;
        }
        bool c = false;
        term->QueryTerminate(c);
        if (c) {
            cancel = true;
            stop = true;
        } else {
            agreed.push_back(term);
        }
    }
}

// Every element is replaced by nothing, whether or not it implements IZonTerminate. Nested arrays
// are terminated from last to first and then emptied.
void terminateWalk(std::vector<pelta::Variant>& items, bool reverse) {
    const size_t n = items.size();
    for (size_t k = 0; k < n; ++k) {
        pelta::Variant& item = items[reverse ? n - 1 - k : k];
        if (item.isArray()) {
            terminateWalk(item.array(), true);
            item.array().clear();
            continue;
        }
        if (auto* term = pelta::query<IZonTerminate>(item.object())) term->Terminate();
        item = pelta::Variant::nothing();
    }
}

}  // namespace

// A string value is returned as it is; any other value goes through toString, and a conversion
// error gives an empty text.
std::string C2Str(const pelta::Variant& Value) {
    if (Value.isString()) return Value.str();
    try {
        return Value.toString();
    } catch (const pelta::Error&) {
        return {};
    }
}

int32_t C2Lng(const pelta::Variant& Value) {
    try {
        return Value.toLong();
    } catch (const pelta::Error&) {
        return 0;
    }
}

double C2Dbl(const pelta::Variant& Value) {
    try {
        return Value.toDouble();
    } catch (const pelta::Error&) {
        return 0.0;
    }
}

pelta::Decimal C2Dec(const pelta::Variant& Value) {
    // Null and Empty are answered without calling toDecimal.
    if (Value.isNull() || Value.isEmpty()) return {};
    try {
        return Value.toDecimal();
    } catch (const pelta::Error&) {
        return {};
    }
}

pelta::Date C2Date(const pelta::Variant& Value) {
    try {
        return Value.toDate();
    } catch (const pelta::Error&) {
        return {};
    }
}

bool C2Bool(const pelta::Variant& Value) {
    try {
        return Value.toBool();
    } catch (const pelta::Error&) {
        return false;
    }
}

pelta::ObjectRef C2Obj(const pelta::Variant& Value) {
    if (Value.isObject()) return pelta::ObjectRef(Value.object());
    return {};
}

// An array is converted element by element. One element that is not a byte value makes the whole
// result empty rather than partial.
pelta::Bytes C2Bytes(const pelta::Variant& Value) {
    if (Value.isBytes()) return Value.bytes();
    if (Value.isArray()) {
        pelta::Bytes r;
        try {
            for (const auto& v : Value.array())
                r.push_back(v.toByte());
        } catch (const pelta::Error&) {
            return {};
        }
        return r;
    }
    return {};
}

std::string PrintfArgs(std::string_view Template, std::span<const pelta::Variant> Args) {
    std::string r(Template);
    // Placeholders are filled from the highest number down, so "%10" is replaced before "%1" could
    // match its first two characters: with ten arguments, i = 9 handles "%10" first.
    for (size_t i = Args.size(); i-- > 0;) {
        std::string arg = C2Str(Args[i]);
        // A "%" inside an argument is masked so that a later, lower placeholder pass cannot match
        // it; e.g. an argument 3 of "%2" stays literal when "%2" is filled next.
        replaceAll(arg, "%", kPercentStandIn);
        replaceAll(r, "%" + std::to_string(i + 1), arg);
    }
    // The masks turn back into "%" only after every placeholder has been filled; a "%n" that has
    // no argument stays in the text.
    replaceAll(r, kPercentStandIn, "%");
    return r;
}

std::string SqlQuote(std::string_view Text) {
    return pelta::criteriaQuote(Text);
}

bool IsGuid(std::string_view Text) {
    constexpr std::string_view kPattern = "{00000000-0000-0000-0000-000000000000}";
    if (Text.size() != kPattern.size()) return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        // Positions holding '0' in the pattern accept any hexadecimal digit, the braces and
        // hyphens must match exactly, and the length must be 38.
        if (kPattern[i] == '0' ? !isHex(Text[i]) : Text[i] != kPattern[i]) return false;
    }
    return true;
}

// Only an empty text is replaced; a text of blanks is kept.
std::string Nz(std::string_view Text, std::string_view Default) {
    return std::string(Text.empty() ? Default : Text);
}

std::string JoinTexts(const std::vector<std::string>& Parts, std::string_view Separator) {
    std::string out;
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (i > 0) out += Separator;
        out += Parts[i];
    }
    return out;
}

std::string FormatCount(int64_t N) {
    if (N == 0) return {};
    const bool negative = N < 0;
    // Negating in unsigned arithmetic keeps the most negative int64_t from overflowing.
    uint64_t u = negative ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
    std::string digits = std::to_string(u);
    std::string r;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // (7 digits) gets commas before i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return negative ? "-" + r : r;
}

std::string FormatTime(pelta::Date T) {
    const pelta::DateParts p = pelta::splitDate(T);
    char buf[16];
    // 16 bytes hold "hh:nn:ss" and its terminator.
    if (p.second == 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

std::string DumpValue(const pelta::Variant& Value) {
    using pelta::VarType;
    switch (Value.type()) {
        case VarType::Empty:
            return "Empty";
        case VarType::Null:
            return "Null";
        case VarType::Missing:
            return "Missing";
        case VarType::String: {
            std::string s = Value.str();
            // Inner quotes are doubled, so a dumped string reads back as the literal it was: a"b
            // becomes "a""b".
            replaceAll(s, "\"", "\"\"");
            return "\"" + s + "\"";
        }
        case VarType::Bytes: {
            const auto& b = Value.bytes();
            if (b.empty()) return "Array(0 bytes)";
            std::string r = "Array(" + std::to_string(b.size()) + " bytes, ";
            char hex[4];
            for (size_t i = 0; i < b.size(); ++i) {
                // Each byte is written as two upper-case hex digits with spaces between them, e.g.
                // "Array(2 bytes, 0A FF)".
                std::snprintf(hex, sizeof hex, "%02X", b[i]);
                if (i) r += ' ';
                r += hex;
            }
            return r + ")";
        }
        case VarType::Array: {
            std::string r = "Array(";
            bool first = true;
            for (const auto& v : Value.array()) {
                if (!first) r += ", ";
                first = false;
                r += DumpValue(v);
            }
            return r + ")";
        }
        case VarType::Error:
            return "Error " + std::to_string(Value.errorCode());
        case VarType::Object: {
            pelta::Object* o = Value.object();
            if (!o) return "Nothing";
            const std::string type = o->typeName();
            // A Field object is shown by its Name, Value, Type and DefinedSize. If reading any of
            // them throws, it falls back to the type name like any other object.
            if (type == "Field") {
                try {
                    return "(Name: " + C2Str(pelta::getProperty(o, "Name")) +
                           ", Value: " + DumpValue(pelta::getProperty(o, "Value")) +
                           ", Type: " + C2Str(pelta::getProperty(o, "Type")) +
                           ", DefinedSize: " + C2Str(pelta::getProperty(o, "DefinedSize")) + ")";
                } catch (...) {
                }
            }
            return "Object(" + type + ")";
        }
        default:
            return C2Str(Value);
    }
}

void QueryTerminateObjects(bool& Cancel, std::vector<pelta::Variant>& Objects) {
    std::vector<IZonTerminate*> agreed;
    bool stop = false;
    // Remembers whether Cancel was already set, so that only a refusal during this walk calls the
    // agreed objects back.
    const bool abandoned = Cancel;
    queryWalk(Cancel, Objects, false, agreed, stop);
    // The objects that had agreed are told, with Cancel True, that termination is off; the
    // refusing object is not called again.
    if (!abandoned && Cancel) {
        for (IZonTerminate* term : agreed) {
            bool c = true;
            term->QueryTerminate(c);
        }
    }
}

void TerminateObjects(std::vector<pelta::Variant>& Objects) {
    terminateWalk(Objects, false);
}

// An object without IZonTerminate counts as terminated.
bool TerminateObject(pelta::Object* Object, const std::string& Message) {
    auto* term = pelta::query<IZonTerminate>(Object);
    if (!term) return true;
    // Holds a reference for the whole call, so the object stays alive through QueryTerminate and
    // Terminate.
    pelta::ObjectRef keep(Object);
    bool cancel = false;
    term->QueryTerminate(cancel);
    if (cancel) {
        if (!Message.empty()) {
            msgBox(Message, vbExclamation);
            return false;
        }
        // msgBox returns 0 when it cannot show the box, and 0 is not vbOK, so that case also
        // raises kTerminationCanceled; only OK goes on to Terminate.
        if (msgBox(Printf(kForceTerminate, Object->typeName()), vbExclamation | vbOKCancel) != vbOK)
            pelta::raise(kTerminationCanceled, "Termination canceled");
    }
    term->Terminate();
    return true;
}

}  // namespace PeltaNom15
