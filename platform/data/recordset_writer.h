// Rows that are not in a recordset written as a recordset's byte form: a
// writer takes the values of each row field by field, straight into the
// columns a recordset keeps, and writes them through the same writer as
// Recordset::save, so a million rows of a query reach a client's recordset
// without a value object per cell on the way, in the bytes a recordset of the
// same rows would write but that a text value repeated is written once.
//
//   RecordsetWriter out(fields);
//   for (each row) { out.appendLong(0, id); out.appendText(1, name); out.endRow(); }
//   out.write(byteWriter);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/automation/decimal.h"
#include "platform/data/bytes.h"
#include "platform/data/recordset.h"

namespace pelta {

namespace rsimpl {
struct Table;
}

class RecordsetWriter {
public:
    // Fields as a recordset appends them (the same checks; a Decimal of
    // precision 0 has 28 digits). Raises as Recordset::appendField does.
    explicit RecordsetWriter(std::span<const FieldDef> fields);
    RecordsetWriter(RecordsetWriter&&) noexcept;
    RecordsetWriter& operator=(RecordsetWriter&&) noexcept;
    ~RecordsetWriter();

    size_t fieldCount() const noexcept;
    // A field as the recordset keeps it.
    const FieldDef& field(size_t f) const;
    // The field named `name` (without regard to case), or -1.
    int fieldIndex(std::string_view name) const noexcept;
    // Rows ended so far.
    size_t rowCount() const noexcept;

    // Room for `rows` rows in every field (their values, not their texts):
    // for rows whose number is known before they are read, so that no
    // column is moved as it grows.
    void reserve(size_t rows);

    // The next value of field `f`, of the kind of its type: Boolean, Long,
    // Double (Double and Date, an OLE Automation date), Currency (scaled by
    // 10,000), Decimal (rounded to the field's scale), Guid (its 16 bytes),
    // Text (Text, LongText and the bytes of Binary). Each field takes one
    // value per row, in field order; endRow closes the row.
    void appendNull(size_t f);
    void appendBoolean(size_t f, bool v);
    void appendLong(size_t f, int32_t v);
    void appendDouble(size_t f, double v);
    void appendCurrency(size_t f, int64_t scaled);
    void appendDecimal(size_t f, const Decimal& v);
    void appendGuid(size_t f, const std::array<uint8_t, 16>& bytes);
    // A text value that repeats an earlier one of the field (the name of a
    // type, a measure's code) is written once and shared by the rows that
    // hold it; a field whose values seldom repeat is soon left alone.
    void appendText(size_t f, std::string_view v);
    void endRow();

    // Takes the rows of `rest`, of the same fields, after these: rows read
    // in parts (on several connections at once) written as one recordset.
    // Raises InvalidProcedureCall for other fields, rows not whole, or
    // either writer sorted or written; `rest` is left empty.
    void append(RecordsetWriter&& rest);

    // The rows of a recordset's byte form `kept`, unmodified and in the
    // order of the bytes of their text field `order`, brought up to date:
    // every row whose Guid field `key` is one of `replaced` taken out, and
    // the rows of `changes` (the same fields, in the same order) each put
    // before the first kept row that comes after it. Raises InvalidData for
    // bytes that are not a recordset and InvalidProcedureCall for other
    // fields or rows with changes of their own; `changes` is left empty.
    static RecordsetWriter merged(std::span<const uint8_t> kept, RecordsetWriter&& changes,
                                  size_t key, size_t order,
                                  std::span<const std::array<uint8_t, 16>> replaced);

    // Writes the rows in the order of the values of `fields`, ascending:
    // Null first, text and bytes by their bytes, keys by theirs, numbers by
    // value; rows of equal values in the order they came. For rows read in
    // another order than they are to be shown in.
    void sortBy(std::span<const size_t> fields);

    // Writes the rows as unmodified rows of a recordset. Once: each column is
    // released as soon as it is written, and a second write raises
    // InvalidProcedureCall, as does a field whose values do not match the
    // rows (a value missing or one too many, or of another kind).
    void write(ByteWriter& out);
    // The bytes write() writes.
    size_t byteSize() const;

private:
    struct Repeats;
    std::unique_ptr<rsimpl::Table> table_;
    // Values of text fields that repeat, written once.
    std::unique_ptr<Repeats> repeats_;
    std::vector<uint32_t> order_;  // empty: as they came
    bool written_ = false;
};

}  // namespace pelta
