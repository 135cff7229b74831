// What the saves of detail forms share: the head row and its key and code,
// the head's own write, and whether the rows hold edits.
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/reads.h"
#include "bll/store/writes.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

// Filters the recordset down to its pending rows only to count them, then clears the filter so the
// caller sees every row again; true when at least one row holds an edit.
bool hasPending(Recordset& rs) {
    rs.setFilter(FilterGroup::Pending);
    bool any = rs.recordCount() > 0;
    rs.clearFilter();
    return any;
}

// Finds one more than the largest code made only of digits. The 18-character limit keeps the cast
// within a 64-bit integer, and codes that are empty or hold any other character are ignored. For
// codes "7", "12" and "A3" the answer is "13"; a table with no such code gives "1".
std::string nextNumericCode(Database& db, std::string_view table) {
    auto st =
        db.prepare("SELECT COALESCE(MAX(CAST(Code AS INTEGER)), 0) + 1 FROM " + std::string(table) +
                   " WHERE Code <> '' AND Code NOT GLOB '*[^0-9]*' AND length(Code) <= 18");
    st->step();
    return std::to_string(st->int64(0));
}

// Raises when the request has no Head recordset or it has no rows. Otherwise it stands on the
// first row and requires the Create right for a new head or the Edit right for an existing one.
SaveHead saveHead(OperationContext& ctx, std::string_view operation, std::string_view screen) {
    SaveHead h{ctx.recordset("Head"), false};
    if (!h.rs || h.rs->recordCount() == 0)
        raise(errc::InvalidProcedureCall, std::string(operation) + " needs a Head row", "Bll");
    h.rs->moveFirst();
    h.isNew = h.rs->status() == RowStatus::New;
    ctx.require(screen, h.isNew ? rights::Create : rights::Edit);
    return h;
}

// An ID or code the head already holds is kept. A blank ID gets a new GUID and a blank Code the
// next numeric code of `table`, each followed by update. Returns the key.
std::string keyAndNumber(OperationContext& ctx, Recordset& head, std::string_view table) {
    std::string id = isBlank(head.value("ID")) ? std::string() : head.value("ID").toString();
    if (id.empty()) {
        id = newGuidString();
        head.setValue("ID", Variant(id));
        head.update();
    }
    if (isBlank(head.value("Code"))) {
        head.setValue("Code", Variant(nextNumericCode(ctx.db, table)));
        head.update();
    }
    return id;
}

void writeNamedHead(OperationContext& ctx, Recordset& head, const std::string& table,
                    bool rowsChanged) {
    TableWrite spec;
    spec.table = table;
    spec.audit = true;
    spec.checkLastChange = true;
    // An unmodified head is not written; only when its rows changed is it touched.
    if (head.status() == RowStatus::Unmodified) {
        if (rowsChanged) touchRow(ctx, head, spec);
        return;
    }
    try {
        writeRows(ctx, head, spec);
    } catch (Refusal& r) {
        // For a duplicate code or name, the refusal gets BllName, the name of the row that already
        // holds the same value. Every refusal is then thrown on.
        if (r.code() == bllerr::DuplicateCode || r.code() == bllerr::DuplicateName) {
            const bool code = r.code() == bllerr::DuplicateCode;
            auto st = ctx.db.prepare("SELECT Name FROM " + table + " WHERE " +
                                     (code ? "Code" : "Name") + " = ?1");
            // The value compared is taken from the head's first row.
            head.moveFirst();
            st->bind(1, head.value(code ? "Code" : "Name"));
            if (st->step()) r.with("BllName", Variant(std::string(st->text(0))));
        }
        throw;
    }
}

}  // namespace pelta::bll
