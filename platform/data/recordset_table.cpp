// The columns and rows a recordset keeps (recordset_impl.h): a column's
// values and Null bits, text held in an arena, fields found by name without
// regard to case, values read and stored by their field's type, and the
// bookmarks of rows.
#include <algorithm>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/collation.h"
#include "platform/data/recordset.h"
#include "platform/data/recordset_impl.h"
#include "platform/data/variant_bytes.h"

namespace pelta::rsimpl {

// Every recordset error is thrown as an Error whose source is "Recordset"; Table::set tells its
// own failures from a conversion's by the number, since those are rethrown unchanged.
void raiseRs(int32_t number, std::string description) {
    throw Error(number, "Recordset", std::move(description));
}

// Binary counts as text here because its bytes live in the arena under a span, just as Text and
// LongText do.
bool isTextType(FieldType t) noexcept {
    return t == FieldType::Text || t == FieldType::LongText || t == FieldType::Binary;
}

// One 64-bit word of Null bits per 64 rows, so 130 rows reserve 3 words; only the value vector
// that matches the column's type is reserved.
void Column::reserve(size_t rows) {
    nulls.reserve((rows + 63) / 64);
    onValues(type, [&](auto values) { (this->*values).reserve(rows); });
}

// Rows are appended one at a time, so the row index comes either from the Null counter or from the
// position of the default value just pushed, and never skips ahead.
void Column::appendNull() {
    size_t row;
    if (held() == 0) {
        // No values held: the row is counted, not stored.
        if (nullRows == std::numeric_limits<uint32_t>::max())
            raiseRs(rserr::IllegalOperation, "The recordset cannot hold more rows");
        row = nullRows++;
    } else {
        row = onValues(type, [&](auto values) {
            (this->*values).emplace_back();
            return (this->*values).size() - 1;
        });
    }
    // row >> 6 is the word that holds the row's Null bit, and at most one word can be missing: row
    // 64 is the first row that needs word 1.
    if ((row >> 6) >= nulls.size()) nulls.push_back(0);
    setNull(static_cast<uint32_t>(row), true);
}

// The size of the value vector for the column's type; it is 0 while every row so far is only
// counted in nullRows.
size_t Column::held() const noexcept {
    return onValues(type, [&](auto values) { return (this->*values).size(); });
}

// Turns counted Null rows into stored default values so that a write by row index finds its slot:
// 5 counted rows become 5 zero values and nullRows drops to 0, with their Null bits still set.
void Column::holdValues() {
    if (nullRows == 0) return;
    // Zero values, the rows still Null.
    onValues(type, [&](auto values) { (this->*values).resize(nullRows); });
    nullRows = 0;
}

// Swaps in an empty column of the same type, which frees the values and the arena but keeps the
// type so the column can be loaded or appended to again.
void release(Column& c) {
    Column spent;
    spent.type = c.type;
    c = std::move(spent);
}

// A new value can be written over the old one only when the arena is not shared and the old span
// is non-empty and at least as long; otherwise it is appended. For example, 6 bytes over a 10-byte
// span reuse its offset and add 4 to garbage.
void Column::setText(uint32_t row, std::string_view v) {
    TextSpan& s = spans[row];
    if (!shared && v.size() <= s.length && s.length > 0) {
        // Overwrite in place; the tail becomes garbage.
        std::copy(v.begin(), v.end(), arena.data() + s.offset);
        garbage += s.length - v.size();
        s.length = static_cast<uint32_t>(v.size());
        return;
    }
    // Offsets and lengths are 32-bit, so the arena must stay within UINT32_MAX bytes.
    if (arena.size() + v.size() > std::numeric_limits<uint32_t>::max())
        raiseRs(rserr::MultipleStep, "The text storage of the recordset is full");
    // Once the span points at the appended copy, the whole of the old value becomes garbage.
    garbage += s.length;
    s.offset = static_cast<uint32_t>(arena.size());
    s.length = static_cast<uint32_t>(v.size());
    arena.append(v);
}

size_t FieldNameHash::operator()(std::string_view name) const {
    // FNV-1a over the folded bytes: ASCII folds in place, the rest by the
    // collation's folding, so names equal without regard to case hash alike.
    auto hash = [](std::string_view bytes, bool lower) {
        uint64_t h = 1469598103934665603ull;
        for (char c : bytes) {
            auto b = static_cast<uint8_t>(c);
            if (lower && b >= 'A' && b <= 'Z') b += 32;
            h = (h ^ b) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    };
    // A single byte of 0x80 or above sends the whole name through foldCase; a name that is pure
    // ASCII is lowered while it is hashed, with no copy.
    for (char c : name)
        if (static_cast<uint8_t>(c) & 0x80) return hash(foldCase(name), false);
    return hash(name, true);
}

bool FieldNameEqual::operator()(std::string_view a, std::string_view b) const {
    return equalsIgnoreCase(a, b);
}

// Returns -1 for an unknown name, and also when hashing or folding throws, which keeps the
// noexcept promise.
int Table::find(std::string_view name) const noexcept {
    try {
        auto it = byName.find(name);
        return it == byName.end() ? -1 : static_cast<int>(it->second);
    } catch (...) {
        return -1;
    }
}

// Fields can be added only before the table opens, and names must be unique without regard to
// case. Any type past Binary is refused. A Decimal of precision 0 gets kMaxScale, and its scale
// may not exceed its precision. Other types get precision and scale 0, so that sameFields can
// compare scale.
void Table::addField(FieldDef def) {
    if (open) raiseRs(rserr::ObjectOpen, "Fields cannot be appended to an open recordset");
    if (def.name.empty()) raiseRs(rserr::InvalidArgument, "A field needs a name");
    if (find(def.name) >= 0)
        raiseRs(rserr::ObjectInCollection, "The recordset already has a field '" + def.name + "'");
    if (static_cast<uint8_t>(def.type) > static_cast<uint8_t>(FieldType::Binary))
        raiseRs(rserr::InvalidArgument, "Unknown field type for '" + def.name + "'");
    if (def.type == FieldType::Decimal) {
        if (def.precision == 0) def.precision = Decimal::kMaxScale;
        if (def.precision > Decimal::kMaxScale || def.scale > def.precision)
            raiseRs(rserr::InvalidArgument,
                    "Invalid precision or scale of the decimal field '" + def.name + "'");
    } else {
        def.precision = 0;
        def.scale = 0;
    }
    Column c;
    c.type = def.type;
    // The index is defs.size() before the push, which is the position the definition and its
    // column are about to take.
    byName.emplace(def.name, defs.size());
    defs.push_back(std::move(def));
    cols.push_back(std::move(c));
}

void Table::openEmpty() {
    if (open) raiseRs(rserr::ObjectOpen, "The recordset is already open");
    // decimalLimit holds one entry per field, 10^(precision − scale). With precision 5 and scale 2
    // the limit is "1000", so set refuses any value whose magnitude is 1000 or more. Non-decimal
    // fields keep Decimal().
    decimalLimit.assign(defs.size(), Decimal());
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].type != FieldType::Decimal) continue;
        int digits = defs[i].precision - defs[i].scale;
        auto limit = Decimal::parse("1" + std::string(static_cast<size_t>(digits), '0'));
        decimalLimit[i] = limit ? *limit : Decimal();
    }
    open = true;
}

uint32_t Table::appendRow() {
    // Appending a row gives every column a Null and marks the row New; the count stays below
    // UINT32_MAX − 1.
    if (status.size() >= std::numeric_limits<uint32_t>::max() - 1)
        raiseRs(rserr::IllegalOperation, "The recordset cannot hold more rows");
    for (auto& c : cols)
        c.appendNull();
    status.push_back(static_cast<uint8_t>(RowStatus::New));
    return static_cast<uint32_t>(status.size() - 1);
}

Variant Table::get(size_t field, uint32_t row) const {
    const Column& c = cols[field];
    // The Null bit is checked first, because a Null row may have no stored value at all.
    if (c.isNull(row)) return Variant::null();
    switch (c.type) {
        case FieldType::Boolean:
            return Variant(c.b[row] != 0);
        case FieldType::Long:
            return Variant(c.i32[row]);
        case FieldType::Double:
            return Variant(c.f64[row]);
        case FieldType::Currency:
            return Variant(Currency{c.i64[row]});
        case FieldType::Decimal:
            return Variant(c.dec[row]);
        case FieldType::Date:
            return Variant(Date{c.f64[row]});
        case FieldType::Guid:
            // A Guid is returned as its string form, and Binary as a Bytes copied from the arena
            // span.
            return Variant(Guid{c.guid[row]}.toString());
        case FieldType::Text:
        case FieldType::LongText:
            return Variant(std::string(c.text(row)));
        case FieldType::Binary: {
            auto t = c.text(row);
            return Variant(Bytes(t.begin(), t.end()));
        }
    }
    return Variant::null();
}

void Table::set(size_t field, uint32_t row, const Variant& v) {
    Column& c = cols[field];
    const FieldDef& d = defs[field];
    auto fail = [&](const std::string& why) -> void {
        raiseRs(rserr::MultipleStep, "Field '" + d.name + "': " + why);
    };
    // Null and Empty both set the Null bit, but only on a nullable field.
    if (v.isNull() || v.isEmpty()) {
        if (!d.nullable) fail("the field cannot be Null");
        c.setNull(row, true);
        return;
    }
    // The row's slot must exist before it is written. The Null bit is cleared only after the value
    // has been stored, so a failed conversion leaves the row as it was.
    c.holdValues();
    try {
        switch (c.type) {
            case FieldType::Boolean:
                c.b[row] = v.toBool() ? 1 : 0;
                break;
            case FieldType::Long:
                c.i32[row] = v.toLong();
                break;
            case FieldType::Double:
                c.f64[row] = v.toDouble();
                break;
            case FieldType::Currency:
                c.i64[row] = v.toCurrency().scaled;
                break;
            case FieldType::Decimal: {
                // Rounding comes before the limit check. With precision 5 and scale 2, 999.996
                // rounds to 1000.00 and is refused. A field of precision kMaxScale is not checked.
                Decimal x = v.toDecimal().round(d.scale);
                if (d.precision < Decimal::kMaxScale && x.abs() >= decimalLimit[field])
                    fail("the value " + x.toString() + " exceeds the precision " +
                         std::to_string(d.precision) + "," + std::to_string(d.scale));
                c.dec[row] = x;
                break;
            }
            case FieldType::Date:
                c.f64[row] = v.toDate().oa;
                break;
            case FieldType::Guid: {
                std::optional<Guid> g;
                if (v.isString()) g = Guid::parse(v.str());
                if (!g) fail("not a GUID");
                c.guid[row] = g->bytes;
                break;
            }
            case FieldType::Text:
            case FieldType::LongText: {
                std::string s = v.toString();
                // The byte length is checked first; characters are counted only when the bytes
                // exceed the size. With definedSize 3, "äöü" is 6 bytes but 3 characters, so it is
                // accepted.
                if (c.type == FieldType::Text && d.definedSize && s.size() > d.definedSize &&
                    utf8Length(s) > d.definedSize)
                    fail("the text is longer than " + std::to_string(d.definedSize) +
                         " characters");
                c.setText(row, s);
                break;
            }
            case FieldType::Binary: {
                if (v.isBytes()) {
                    const Bytes& b = v.bytes();
                    if (d.definedSize && b.size() > d.definedSize)
                        fail("more than " + std::to_string(d.definedSize) + " bytes");
                    c.setText(row, {reinterpret_cast<const char*>(b.data()), b.size()});
                } else {
                    fail("not a byte array");
                }
                break;
            }
        }
    } catch (const Error& e) {
        // Failures raised by fail are rethrown as they are; errors from the Variant conversions
        // are raised again as MultipleStep, with the field's name in front.
        if (e.number() == rserr::MultipleStep) throw;
        fail(e.description());
    }
    c.setNull(row, false);
}

Variant Table::original(size_t field, uint32_t row, const KeptValues* pending) const {
    // A New row has no original value. Otherwise the kept originals come first, then the pending
    // edit's backup for a Modified row, and failing both the current value.
    if (status[row] == static_cast<uint8_t>(RowStatus::New)) return Variant::null();
    auto it = originals.find(row);
    if (it != originals.end())
        for (const auto& [f, value] : it->second)
            if (f == field) return value;
    if (pending && status[row] == static_cast<uint8_t>(RowStatus::Modified))
        for (const auto& [f, value] : *pending)
            if (f == field) return value;
    return get(field, row);
}

const KeptValues* pendingEdit(const View& v, uint32_t row) noexcept {
    // The backup counts only while an edit is in progress on this very row of the view.
    return v.edit == EditMode::InProgress && v.editRow == row ? &v.editBackup : nullptr;
}

void Table::restoreRow(uint32_t row, const KeptValues& values) {
    for (const auto& [f, value] : values) {
        // Indexes beyond the table's fields are skipped. Non-Null values go through set and its
        // checks.
        if (f >= defs.size()) continue;
        if (value.isNull()) {
            cols[f].setNull(row, true);  // as it was, even where Null is not allowed
        } else {
            set(f, row, value);
        }
    }
}

// Type, exact name and scale are compared; precision, nullability and defined size are not.
bool sameFields(const Table& a, const Table& b) noexcept {
    if (a.defs.size() != b.defs.size()) return false;
    for (size_t f = 0; f < a.defs.size(); ++f)
        if (a.defs[f].type != b.defs[f].type || a.defs[f].name != b.defs[f].name ||
            a.defs[f].scale != b.defs[f].scale)
            return false;
    return true;
}

// Every column must have exactly one value or Null per slot.
bool wholeRows(const Table& t) noexcept {
    for (const Column& c : t.cols)
        if (c.rows() != t.slots()) return false;
    return true;
}

// A bookmark is the row plus one, as a double, so row 0 is bookmark 1 and no bookmark is 0.
Variant makeBookmark(uint32_t row) {
    return Variant(static_cast<double>(row) + 1.0);
}

bool bookmarkRow(const Table& t, const Variant& bm, uint32_t& row) {
    double d;
    if (bm.type() == VarType::Double)
        d = bm.rawDouble();
    else if (bm.type() == VarType::Long)
        d = bm.rawLong();
    else
        return false;
    if (!(d >= 1.0) || d > static_cast<double>(t.slots()) || d != static_cast<double>(int64_t(d)))
        return false;
    row = static_cast<uint32_t>(d) - 1;
    return t.status[row] != kRemoved;
}

}  // namespace pelta::rsimpl
