// Working periods: a span of dates and rules that allow or forbid document
// operations per functionality (ModuleID), document type, object and user
// group; and the one question document modules ask of them.
//
// Each end of the span is three fields, as the framework's date-offset
// editor keeps them: the type (0 no bound, 1 a date, 2 days, 3 months,
// 4 years), the value (the date, or the count of units, negative into the
// past) and whether the count runs from the current date itself (else from
// the start of the current month or year for the beginning of a span, from
// its end for the end of a span).
#include <cmath>
#include <optional>

#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

constexpr char kLocksScreen[] = "ctxLocks";

const ListDef kLocksList{
    "SELECT l.ID, l.Name, l.IsActive, l.FDOffsetType, l.FDOffsetValue, l.FDOffsetCurrentDate, "
    "l.TDOffsetType, l.TDOffsetValue, l.TDOffsetCurrentDate, l.CU, l.CD, l.LU, l.LD "
    "FROM nom_locks l",
    "l.ID", "l.Name"};

constexpr const char* kLockHead =
    "SELECT ID, Name, IsActive, FDOffsetType, FDOffsetValue, FDOffsetCurrentDate, "
    "TDOffsetType, TDOffsetValue, TDOffsetCurrentDate, CU, CD, LU, LD "
    "FROM nom_locks WHERE ID = ?1";

constexpr const char* kLockRows =
    "SELECT r.ID, r.Lock_ID, r.ModuleID, r.DocType_ID, r.Group_ID, r.AllowPerm, r.DenyPerm, "
    "r.CU, r.CD, r.LU, r.LD, r.Obj_ID FROM nom_lockrules r "
    "LEFT JOIN nom_entities e ON e.ID = r.ModuleID "
    "LEFT JOIN sec_groups g ON g.ID = r.Group_ID "
    "WHERE r.Lock_ID = ?1 ORDER BY g.Name, e.Name, r.ID";

// What the rules choose from.
const ReferenceList kLockReferentials[] = {
    {.property = "Entity", .columns = "ID, Name", .from = "nom_entities", .orderBy = "ID"},
    {.property = "DocTypes",
     .columns = "ID, Code, Name, ModuleID",
     .from = "nom_doctypes",
     .orderBy = "Code"},
    {.property = "Groups",
     .columns = "ID, Name",
     .from = "sec_groups",
     .where = "",
     .orderBy = "Name"},
    {.property = "CashDesks",
     .columns = "ID, Code, Name",
     .from = "nom_cashdesks",
     .orderBy = "Code"},
    {.property = "OwnBankAccs",
     .columns = "ID, AccountCode AS Code, COALESCE(Name, AccountCode) AS Name",
     .from = "nom_cgbankaccounts",
     .where = "Cg_ID = ?1",
     .orderBy = "AccountCode",
     .fields = {field("Code", FieldType::Text), field("Name", FieldType::Text)},
     .param = "OwnCg_ID"},
    {.property = "CgStore", .columns = "ID, Code, Name", .from = "nom_stores", .orderBy = "Name"},
    {.property = "OwnDep",
     .columns = "ID, Code, Name",
     .from = "nom_cgdepartments",
     .where = "Cg_ID = ?1",
     .orderBy = "Name",
     .param = "OwnCg_ID"},
};

void answerLock(OperationContext& ctx, const std::string& id) {
    Variant key[] = {Variant(id)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kLockHead, key)));
    ctx.response.writeProperty("Rows", Variant(readRecordset(ctx.db, kLockRows, key)));
}

void getNomLocksList(OperationContext& ctx) {
    ctx.response.writeProperty("List", Variant(readList(ctx.db, kLocksList)));
}

// Request "ID", "Referentials"; response "Head", "Rows" and, with
// Referentials, the reference sets.
void getNomLocksDetails(OperationContext& ctx) {
    ctx.require(kLocksScreen, rights::OpenDetails);
    answerLock(ctx, ctx.text("ID"));
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kLockReferentials);
}

// Request "ID", "Head", "Rows", "NeedFetch", "NeedList"; response "ID",
// "Head", "Rows", "ListResult". The rules are written only over the
// period's own rows and each takes the period's key.
void updNomLocksDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomLocksDetails", kLocksScreen);
    Ref<Recordset> rows = ctx.recordset("Rows");
    const bool headChanged = head->status() != RowStatus::Unmodified;
    const bool rowsChanged = rows && hasPending(*rows);

    TableWrite headSpec;
    headSpec.table = "nom_locks";
    headSpec.audit = true;
    headSpec.checkLastChange = true;
    std::string id;
    if (headChanged) {
        WriteResult w = writeRows(ctx, *head, headSpec);
        if (!w.keys.empty()) id = w.keys.front();
    } else {
        id = head->value("ID").toString();
        if (rowsChanged) touchRow(ctx, *head, headSpec);
    }
    if (id.empty()) raise(errc::InvalidProcedureCall, "The working period has no key", "Bll");
    if (rowsChanged) {
        TableWrite rowSpec;
        rowSpec.table = "nom_lockrules";
        rowSpec.audit = true;
        rowSpec.fixed = {{"Lock_ID", Variant(id)}};
        rowSpec.scope = "Lock_ID = {}";
        rowSpec.scopeValue = Variant(id);
        writeRows(ctx, *rows, rowSpec);
    }
    ctx.response.writeProperty("ID", Variant(id));
    answerLock(ctx, id);
    answerListResult(ctx, id);
}

void delNomLockedPeriod(OperationContext& ctx) {
    ctx.require(kLocksScreen, rights::Delete);
    deleteByKeys(ctx, "nom_locks", "ID");
}

// ---- the question of the document modules ------------------------------------

int64_t dayOf(Date d) {
    return static_cast<int64_t>(std::floor(d.oa));
}

// One end of a span as a day; nullopt when that end is open (or cannot be
// read, which leaves it open).
std::optional<int64_t> spanEnd(int64_t type, const Variant& value, bool fromToday, bool isEnd,
                               Date today) {
    const DateParts t = splitDate(today);
    auto count = [&]() -> std::optional<int> {
        if (isBlank(value)) return 0;
        try {
            return static_cast<int>(value.toLong());
        } catch (const Error&) {
            return std::nullopt;
        }
    };
    switch (type) {
        case 1: {
            Date d{};
            if (value.type() == VarType::Date) return dayOf(value.toDate());
            if (!parseDate(trimmed(value), d)) return std::nullopt;
            return dayOf(d);
        }
        case 2: {
            auto n = count();
            if (!n) return std::nullopt;
            return dayOf(makeDate(t.year, t.month, t.day + *n));
        }
        case 3: {
            auto n = count();
            if (!n) return std::nullopt;
            if (fromToday) return dayOf(makeDate(t.year, t.month + *n, t.day));
            // The first day of the month, or the last (day 0 of the next).
            return isEnd ? dayOf(makeDate(t.year, t.month + *n + 1, 0))
                         : dayOf(makeDate(t.year, t.month + *n, 1));
        }
        case 4: {
            auto n = count();
            if (!n) return std::nullopt;
            if (fromToday) return dayOf(makeDate(t.year + *n, t.month, t.day));
            return isEnd ? dayOf(makeDate(t.year + *n, 12, 31))
                         : dayOf(makeDate(t.year + *n, 1, 1));
        }
        default:
            return std::nullopt;
    }
}

// Request "Date" (the document's date), "Permission" (the operation's bit),
// "ModuleID", "DocType_ID", "Obj_ID", "Group_ID", optionally "Today" (the
// current date the offsets count from; now when absent). Response
// "Allowed", and when refused "Reason" (1 no allowing period, 2 a
// forbidding one), "BllLockName", "Lock_ID" and the person's "Message".
//
// A rule speaks of the operation when its group is the one asked and each of
// its functionality, document type and object is empty or the one asked.
// Only rules of active periods count. Nobody is restricted where no such
// rule exists in any period; otherwise the operation is allowed on the date
// when a period whose span holds the date allows it and none forbids it.
void getNomLocksPermission(OperationContext& ctx) {
    const Variant date = ctx.request.readProperty("Date");
    const Variant group = ctx.request.readProperty("Group_ID");
    if (isBlank(date) || isBlank(group))
        raise(errc::InvalidProcedureCall, "The question needs a Date and a Group_ID", "Bll");
    const int64_t permission = ctx.request.readProperty("Permission").toLong();
    const int64_t day = dayOf(date.toDate());
    const Variant todayV = ctx.request.readProperty("Today");
    const Date today = isBlank(todayV) ? now() : todayV.toDate();

    auto nullable = [&](std::string_view name) {
        Variant v = ctx.request.readProperty(name);
        return isBlank(v) ? Variant::null() : v;
    };
    const ColumnType guid = ColumnType::parse("GUID").value();
    auto st = ctx.db.prepare(
        "SELECT l.ID, l.Name, l.FDOffsetType, l.FDOffsetValue, l.FDOffsetCurrentDate, "
        "l.TDOffsetType, l.TDOffsetValue, l.TDOffsetCurrentDate, r.AllowPerm, r.DenyPerm "
        "FROM nom_lockrules r JOIN nom_locks l ON l.ID = r.Lock_ID "
        "WHERE l.IsActive = 1 AND r.Group_ID = ?1 "
        "AND (r.ModuleID IS NULL OR r.ModuleID = ?2) "
        "AND (r.DocType_ID IS NULL OR r.DocType_ID = ?3) "
        "AND (r.Obj_ID IS NULL OR r.Obj_ID = ?4) ORDER BY l.Name, l.ID");
    st->bind(1, group, guid);
    st->bind(2, nullable("ModuleID"));
    st->bind(3, nullable("DocType_ID"), guid);
    st->bind(4, nullable("Obj_ID"), guid);
    bool anyRule = false, allowed = false;
    std::string denyingId, denyingName;
    while (st->step()) {
        anyRule = true;
        auto from =
            spanEnd(st->value(2).toLong(), st->value(3), st->value(4).toBool(), false, today);
        auto to = spanEnd(st->value(5).toLong(), st->value(6), st->value(7).toBool(), true, today);
        if ((from && day < *from) || (to && day > *to)) continue;
        if (st->value(9).toLong() & permission) {
            if (denyingId.empty()) {
                denyingId = st->value(0).toString();
                denyingName = st->value(1).toString();
            }
        } else if (st->value(8).toLong() & permission) {
            allowed = true;
        }
    }
    if (!anyRule || (allowed && denyingId.empty()) || permission == 0) {
        ctx.response.writeProperty("Allowed", Variant(true));
        return;
    }
    ctx.response.writeProperty("Allowed", Variant(false));
    if (!denyingId.empty()) {
        ctx.response.writeProperty("Reason", Variant(int32_t{2}));
        ctx.response.writeProperty("Lock_ID", Variant(denyingId));
        ctx.response.writeProperty("BllLockName", Variant(denyingName));
        ctx.response.writeProperty(
            "Message", Variant("Съществува забраняващ Работен период '" + denyingName + "'"));
    } else {
        ctx.response.writeProperty("Reason", Variant(int32_t{1}));
        ctx.response.writeProperty("Message",
                                   Variant(std::string("Липсва разрешаващ Работен период")));
    }
}

}  // namespace

void registerLockOperations(OperationRegistry& r) {
    r.add("GetNomLocksList", &getNomLocksList, false);
    r.add("GetNomLocksDetails", &getNomLocksDetails, false);
    r.add("UpdNomLocksDetails", &updNomLocksDetails, true);
    r.add("DelNomLockedPeriod", &delNomLockedPeriod, true);
    r.add("GetNomLocksPermission", &getNomLocksPermission, false);
    registerList(kLocksScreen, kLocksList);
}

}  // namespace pelta::bll
