#include "bll/store/columnar.h"

#include <vector>

#include "bll/store/reads.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// The value of column `c` of the current row into field `f` of `out`, of
// the kind of the field's type.
void appendValue(RecordsetWriter& out, size_t f, const Statement& st, int c, const ColumnType& as) {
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
            auto g = Guid::parse(st.text(c));
            if (!g)
                raise(errc::InvalidData,
                      "The column " + out.field(f).name + " holds a key that is not a GUID",
                      "Database");
            out.appendGuid(f, g->bytes);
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
    while (hasRow) {
        for (int c = 0; c < n; ++c)
            appendValue(out, static_cast<size_t>(c), *st, c, types[static_cast<size_t>(c)]);
        out.endRow();
        hasRow = st->step();
    }
    return makeRef<ColumnarRows>(std::move(out));
}

}  // namespace pelta::bll
