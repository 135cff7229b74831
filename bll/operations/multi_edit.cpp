/*
 * Edits several records of one table at once. `multiChosen` turns the request's joined keys into a
 * list only when every key names an existing record; that list then feeds both `answerMultiHead`
 * and `writeMultiHead`. The head is one row whose fields keep a value only where all chosen
 * records agree, each paired with a "Specified" flag. The save writes back only the flagged
 * fields, to every key in one UPDATE stamped with the user and time.
 */
#include "bll/operations/multi_edit.h"

#include "bll/service.h"

namespace pelta::bll {

namespace {

// placeholders(3, 5) gives "?5, ?6, ?7"; a count of 0 gives "".
std::string placeholders(size_t count, size_t first) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? ", ?" : "?") + std::to_string(first + i);
    return out;
}

const std::string& columnOf(const std::pair<std::string, std::string>& f) {
    return f.second.empty() ? f.first : f.second;
}

}  // namespace

// Duplicate keys count once in COUNT(*), so keys {a, a} give 1 against 2 and the result is empty,
// as it is for any missing key.
std::vector<std::string> multiChosen(OperationContext& ctx, const char* table) {
    std::vector<std::string> keys = splitKeys(ctx.text("ID"));
    if (keys.empty()) return keys;
    auto st = ctx.db.prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ID IN (" +
                             placeholders(keys.size(), 1) + ")");
    for (size_t i = 0; i < keys.size(); ++i)
        st->bindText(static_cast<int>(i + 1), keys[i]);
    if (!st->step() || st->int64(0) != static_cast<int64_t>(keys.size())) return {};
    return keys;
}

void answerMultiHead(OperationContext& ctx, const MultiEdit& edit,
                     const std::vector<std::string>& keys, const MultiHeadExtra& extra) {
    std::string columns;
    for (const auto& f : edit.fields)
        columns += (columns.empty() ? "" : ", ") + columnOf(f) + " AS " + f.first;
    // The first record's values, aliased to the editor's names; it is read even without keys
    // (bound to "") because the head's field types come from its columns.
    auto first =
        readRecordset(ctx.db, "SELECT " + columns + " FROM " + edit.table + " WHERE ID = ?1",
                      std::vector<Variant>{Variant(keys.empty() ? "" : keys.front())});
    auto head = makeRef<Recordset>();
    head->appendField(FieldDef{"ID", FieldType::Text, 0});
    for (size_t i = 0; i < edit.fields.size(); ++i) {
        head->appendField(first->fieldDef(i));
        head->appendField(FieldDef{edit.fields[i].first + "Specified", FieldType::Boolean});
    }
    if (extra.declare) extra.declare(*head);
    head->appendField(FieldDef{"NumRows", FieldType::Long});
    head->open();
    if (!keys.empty() && first->recordCount() == 1) {
        // How many values each field holds among the chosen records (Null one of them).
        std::string counts;
        for (const auto& f : edit.fields) {
            const std::string c = columnOf(f);
            counts += (counts.empty() ? "" : ", ") + std::string("COUNT(DISTINCT ") + c +
                      ") + MAX(CASE WHEN " + c + " IS NULL THEN 1 ELSE 0 END)";
        }
        auto st = ctx.db.prepare("SELECT " + counts + " FROM " + edit.table + " WHERE ID IN (" +
                                 placeholders(keys.size(), 1) + ")");
        for (size_t i = 0; i < keys.size(); ++i)
            st->bindText(static_cast<int>(i + 1), keys[i]);
        st->step();
        head->addNew();
        std::string joined;
        for (const auto& k : keys)
            joined += (joined.empty() ? "" : "\x01") + k;
        head->setValue("ID", Variant(joined));
        for (size_t i = 0; i < edit.fields.size(); ++i) {
            const bool same = st->int64(static_cast<int>(i)) == 1;
            head->setValue(edit.fields[i].first + "Specified", Variant(same));
            // A field whose records differ is left unset, with only its flag False.
            if (same) head->setValue(edit.fields[i].first, first->value(i));
        }
        if (extra.fill) extra.fill(*head);
        head->setValue("NumRows", Variant(static_cast<int32_t>(keys.size())));
        head->update();
        head->updateBatch();
    }
    ctx.response.writeProperty("Head", Variant(ObjectRef(head)));
}

void writeMultiHead(OperationContext& ctx, const MultiEdit& edit,
                    const std::vector<std::string>& keys) {
    auto head = ctx.recordset("Head");
    // Without keys or a head row the save is refused as lacking rights.
    if (keys.empty() || !head || head->recordCount() == 0) throw Refusal(bllerr::NoRights);
    // The filter is cleared and the cursor moved first so the head's one row is read whatever
    // state the caller left it in.
    head->clearFilter();
    head->moveFirst();
    std::vector<Variant> params;
    std::string set;
    for (const auto& f : edit.fields) {
        const std::string flag = f.first + "Specified";
        if (head->fieldIndex(flag) < 0 || head->fieldIndex(f.first) < 0) continue;
        Variant specified = head->value(flag);
        // A Null, Empty or False flag leaves the field untouched, as does a field or flag missing
        // from the head.
        if (specified.isNull() || specified.isEmpty() || !specified.toBool()) continue;
        params.push_back(head->value(f.first));
        set += (set.empty() ? "" : ", ") + columnOf(f) + " = ?" + std::to_string(params.size());
    }
    // With no field specified nothing is written, not even the user and time stamp.
    if (set.empty()) return;
    params.push_back(Variant(ctx.userId));
    set += ", LU = ?" + std::to_string(params.size());
    params.push_back(Variant(ctx.now));
    set += ", LD = ?" + std::to_string(params.size());
    // Keys are numbered after the set values: two fields take ?1 and ?2, LU ?3, LD ?4, and the
    // keys start at ?5.
    const size_t firstKey = params.size() + 1;
    for (const auto& k : keys)
        params.emplace_back(k);
    auto st = ctx.db.prepare("UPDATE " + std::string(edit.table) + " SET " + set +
                             " WHERE ID IN (" + placeholders(keys.size(), firstKey) + ")");
    for (size_t i = 0; i < params.size(); ++i)
        st->bind(static_cast<int>(i + 1), params[i]);
    st->step();
}

}  // namespace pelta::bll
