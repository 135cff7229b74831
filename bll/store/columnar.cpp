#include "bll/store/columnar.h"

#include <array>
#include <string>
#include <vector>

#include "bll/store/reads.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// The last key text of a column and its bytes: keys of few values (measures,
// currencies, groups) repeat row after row and are decoded once per run.
struct LastKey {
    std::string text;
    std::array<uint8_t, 16> bytes{};
};

// The value of column `c` of the current row into field `f` of `out`, of
// the kind of the field's type.
void appendValue(RecordsetWriter& out, size_t f, const Statement& st, int c, const ColumnType& as,
                 LastKey& last) {
    if (st.isNull(c)) {
        out.appendNull(f);
        return;
    }
    switch (as.field) {
        case FieldType::Boolean:
            out.appendBoolean(f, st.int64(c) != 0);
            break;
        case FieldType::Long:
            out.appendLong(f, static_cast<int32_t>(st.int64(c)));
            break;
        case FieldType::Double:
            out.appendDouble(f, st.real(c));
            break;
        case FieldType::Date:
            out.appendDouble(f, st.value(c, as).toDate().oa);
            break;
        case FieldType::Currency:
            out.appendCurrency(f, st.value(c, as).toCurrency().scaled);
            break;
        case FieldType::Decimal:
            out.appendDecimal(f, st.value(c, as).toDecimal());
            break;
        case FieldType::Guid: {
            const std::string_view text = st.text(c);
            if (last.text.empty() || text != last.text) {
                auto g = Guid::parse(text);
                if (!g)
                    raise(errc::InvalidData,
                          "The column " + out.field(f).name + " holds a key that is not a GUID",
                          "Database");
                last.text.assign(text);
                last.bytes = g->bytes;
            }
            out.appendGuid(f, last.bytes);
            break;
        }
        case FieldType::Text:
        case FieldType::LongText:
        case FieldType::Binary:
            out.appendText(f, st.text(c));
            break;
    }
}

}  // namespace

Ref<ColumnarRows> ColumnarRows::read(Database& db, std::string_view sql,
                                     std::span<const Variant> params,
                                     std::span<const FieldDef> fields) {
    auto st = prepareBound(db, sql, params);
    const int n = st->columnCount();
    bool hasRow = st->step();
    std::vector<FieldDef> defs;
    std::vector<ColumnType> types;
    for (int c = 0; c < n; ++c) {
        if (auto shape = resultShape(*st, c, fields)) {
            defs.push_back(std::move(shape->field));
            types.push_back(shape->type);
        } else {
            // An expression of no declared type: text.
            defs.push_back(field(st->columnName(c).c_str(), FieldType::Text));
            types.emplace_back();
        }
    }
    RecordsetWriter out(defs);
    std::vector<LastKey> keys(static_cast<size_t>(n));
    while (hasRow) {
        for (int c = 0; c < n; ++c) {
            const auto i = static_cast<size_t>(c);
            appendValue(out, i, *st, c, types[i], keys[i]);
        }
        out.endRow();
        hasRow = st->step();
    }
    return makeRef<ColumnarRows>(std::move(out));
}

}  // namespace pelta::bll
