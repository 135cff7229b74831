// Currencies, the banks that publish rates, and the currency rates.
#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

// Rights screens of the rate, currency and bank editors, each also naming its registered list.
constexpr char kRatiosScreen[] = "ctxRatios";
constexpr char kCurrenciesScreen[] = "ctxCurrencies";
constexpr char kBanksScreen[] = "ctxBanks";
// Named arrays because Flat takes them, with the screens, as template arguments.
constexpr char kCurrenciesTable[] = "nom_currencies";
constexpr char kBanksTable[] = "nom_banks";

// The inner join lists a rate record only while its bank exists; newest date first, then bank
// name.
const ListDef kRatiosList{
    "SELECT r.ID, r.Date, r.IsActive, r.Pr_ID, b.Name AS PrName, r.Note, r.CU, r.CD, r.LU, r.LD "
    "FROM nom_currratios r JOIN nom_banks b ON b.ID = r.Pr_ID",
    "r.ID", "r.Date DESC, b.Name"};

const ListDef kCurrenciesList{
    "SELECT c.ID, c.Code, c.Name, c.IsActive, c.Note, c.CU, c.CD, c.LU, c.LD "
    "FROM nom_currencies c",
    "c.ID", "c.Code"};

const ListDef kBanksList{
    "SELECT b.ID, b.Name, b.Description, b.GroupName, b.IsActive, b.CU, b.CD, b.LU, b.LD "
    "FROM nom_banks b",
    "b.ID", "b.Name"};

// The LEFT JOIN still answers a head whose bank is gone, its PrName then Null.
constexpr const char* kRatioHead =
    "SELECT r.ID, r.Date, r.IsActive, r.Pr_ID, b.Name AS PrName, r.Note, r.NoteRtf, "
    "r.CU, r.CD, r.LU, r.LD "
    "FROM nom_currratios r LEFT JOIN nom_banks b ON b.ID = r.Pr_ID WHERE r.ID = ?1";

// Each row repeats the head's Pr_ID and Date; the save writes them from the head and followHead
// keeps them in step.
constexpr const char* kRatioRows =
    "SELECT d.ID, d.CurrRatio_ID, d.Currency_ID, c.Code AS CurrencyCode, "
    "c.Name AS CurrencyName, d.Units, d.Rate, d.Pr_ID, d.Date "
    "FROM nom_currratiosdetails d JOIN nom_currencies c ON c.ID = d.Currency_ID "
    "WHERE d.CurrRatio_ID = ?1 ORDER BY c.Code";

// What the rate's form chooses from: every currency, the active banks.
const ReferenceList kRatioReferentials[] = {
    {.property = "Currencies",
     .columns = "ID, Code, Name, IsActive",
     .from = "nom_currencies",
     .where = "",
     .orderBy = "Code"},
    {.property = "Banks",
     .columns = "ID, Name, Description, GroupName",
     .from = "nom_banks",
     .orderBy = "Name"},
};

// The rights a batch of pending rows needs: create, edit, delete.
int32_t rightsForPending(Recordset& rs) {
    // Only pending rows are visited; a batch with one new and one deleted row needs Create |
    // Delete, and one with none needs 0, for which the callers ask no right.
    int32_t need = 0;
    rs.setFilter(FilterGroup::Pending);
    if (rs.recordCount() > 0) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            switch (rs.status()) {
                case RowStatus::New:
                    need |= rights::Create;
                    break;
                case RowStatus::Modified:
                    need |= rights::Edit;
                    break;
                case RowStatus::Deleted:
                    need |= rights::Delete;
                    break;
                default:
                    break;
            }
        }
    }
    // The filter is cleared so the caller's later reads and writes see every row again.
    rs.clearFilter();
    return need;
}

// Answers the record's head and rows under one key; details and save both use it.
void answerRatio(OperationContext& ctx, const std::string& id) {
    Variant key[] = {Variant(id)};
    ctx.response.writeProperty("Head", Variant(readRecordset(ctx.db, kRatioHead, key)));
    ctx.response.writeProperty("Rows", Variant(readRecordset(ctx.db, kRatioRows, key)));
}

// --- Currency rates ---

void getNomCurrRatios(OperationContext& ctx) {
    ctx.response.writeProperty("List", Variant(readList(ctx.db, kRatiosList)));
}

void getNomCurrRatiosDetails(OperationContext& ctx) {
    // OpenDetails is required before anything is read; the lookups follow only when Referentials
    // is set.
    ctx.require(kRatiosScreen, rights::OpenDetails);
    answerRatio(ctx, ctx.text("ID"));
    if (ctx.flag("Referentials")) answerReferenceLists(ctx, kRatioReferentials);
}

// After the head moved to another bank or date, its unchanged rows follow; a
// currency the bank already has a rate for on that date is refused.
void followHead(OperationContext& ctx, const std::string& id, const Variant& bank,
                const Variant& date) {
    // The bank and the record key bind as GUID, the date as DATE, in both statements.
    const ColumnType guid = ColumnType::parse("GUID").value();
    const ColumnType day = ColumnType::parse("DATE").value();
    // IS NOT compares Null as a value, so only rows whose bank or date differs from the head's are
    // rewritten.
    auto st = ctx.db.prepare(
        "UPDATE nom_currratiosdetails SET Pr_ID = ?1, Date = ?2 "
        "WHERE CurrRatio_ID = ?3 AND (Pr_ID IS NOT ?1 OR Date IS NOT ?2)");
    st->bind(1, bank, guid);
    st->bind(2, date, day);
    st->bind(3, Variant(id), guid);
    try {
        st->step();
    } catch (const DbError& e) {
        // Any failure but a unique-key one passes on unchanged.
        if (e.failure() != DbFailure::Unique) throw;
        Refusal r(bllerr::DuplicateValues);
        r.with("BllTable", e.table()).with("BllColumn", std::string("Pr_ID, Date, Currency_ID"));
        r.with("BllSqlError", std::string(e.description()));
        // Finds one currency of this record that another record already rates for the same bank
        // and date, to name it as BllRowID; when none is found the refusal goes without it.
        auto q = ctx.db.prepare(
            "SELECT d.Currency_ID FROM nom_currratiosdetails d WHERE d.CurrRatio_ID = ?1 AND "
            "EXISTS (SELECT 1 FROM nom_currratiosdetails o WHERE o.Pr_ID = ?2 AND o.Date = ?3 "
            "AND o.Currency_ID = d.Currency_ID AND o.CurrRatio_ID <> ?1) LIMIT 1");
        q->bind(1, Variant(id), guid);
        q->bind(2, bank, guid);
        q->bind(3, date, day);
        if (q->step()) r.with("BllRowID", std::string(q->text(0)));
        throw r;
    }
}

void updNomCurrRatiosDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomCurrRatiosDetails", kRatiosScreen);
    Ref<Recordset> rows = ctx.recordset("Rows");

    // Any status but Unmodified counts as a change of the head.
    const bool headChanged = head->status() != RowStatus::Unmodified;
    const bool rowsChanged = rows && hasPending(*rows);

    TableWrite headSpec;
    headSpec.table = "nom_currratios";
    headSpec.audit = true;
    headSpec.checkLastChange = true;

    std::string id;
    // A changed head is written and its key is the first key written; an unchanged one keeps its
    // ID and is only touched when its rows change.
    if (headChanged) {
        WriteResult w = writeRows(ctx, *head, headSpec);
        if (!w.keys.empty()) id = w.keys.front();
    } else {
        id = head->value("ID").toString();
        if (rowsChanged) touchRow(ctx, *head, headSpec);
    }
    // Neither path yielded a key, so no row could be tied to the record.
    if (id.empty()) raise(errc::InvalidProcedureCall, "The rate record has no key", "Bll");

    // The bank and date are read from the head's first row, after the write.
    head->moveFirst();
    Variant bank = head->value("Pr_ID");
    Variant date = head->value("Date");
    if (rows && rowsChanged) {
        TableWrite rowSpec;
        rowSpec.table = "nom_currratiosdetails";
        rowSpec.rowIdField = "Currency_ID";
        // Rows are told apart by currency and carry the record's key, bank and date from the head.
        rowSpec.fixed = {{"CurrRatio_ID", Variant(id)}, {"Pr_ID", bank}, {"Date", date}};
        writeRows(ctx, *rows, rowSpec);
    }
    // Only for an existing record: a new one's rows were all just written with the head's bank and
    // date.
    if (headChanged && !isNew) followHead(ctx, id, bank, date);

    ctx.response.writeProperty("ID", Variant(id));
    answerRatio(ctx, id);
    answerListResult(ctx, id);
}

void delNomCurrRatios(OperationContext& ctx) {
    ctx.require(kRatiosScreen, rights::Delete);
    deleteByKeys(ctx, "nom_currratios", "ID");
}

// --- Currencies and banks: flat lists written as a batch ---

template <const ListDef& List, const char* Screen, const char* Table>
struct Flat {
    static void get(OperationContext& ctx) {
        ctx.response.writeProperty("List", Variant(readList(ctx.db, List)));
    }
    // Request "List" with pending rows; response the refreshed "List".
    static void upd(OperationContext& ctx) {
        Ref<Recordset> list = ctx.recordset("List");
        if (!list) raise(errc::InvalidProcedureCall, "A List recordset is expected", "Bll");
        // A batch with nothing pending asks no right before the write.
        if (int32_t need = rightsForPending(*list)) ctx.require(Screen, need);
        TableWrite spec;
        spec.table = Table;
        spec.audit = true;
        spec.checkLastChange = true;
        writeRows(ctx, *list, spec);
        get(ctx);
    }
    static void del(OperationContext& ctx) {
        ctx.require(Screen, rights::Delete);
        deleteByKeys(ctx, Table, "ID");
    }
};

using Currencies = Flat<kCurrenciesList, kCurrenciesScreen, kCurrenciesTable>;
using Banks = Flat<kBanksList, kBanksScreen, kBanksTable>;

}  // namespace

// Writes and deletes are added with true, reads with false; each list is then registered under its
// screen.
void registerCurrencyOperations(OperationRegistry& r) {
    r.add("GetNomCurrRatios", &getNomCurrRatios, false);
    r.add("GetNomCurrRatiosDetails", &getNomCurrRatiosDetails, false);
    r.add("UpdNomCurrRatiosDetails", &updNomCurrRatiosDetails, true);
    r.add("DelNomCurrRatios", &delNomCurrRatios, true);

    r.add("GetNomCurrencies", &Currencies::get, false);
    r.add("UpdNomCurrencies", &Currencies::upd, true);
    r.add("DelNomCurrencies", &Currencies::del, true);
    r.add("GetNomBanks", &Banks::get, false);
    r.add("UpdNomBanks", &Banks::upd, true);
    r.add("DelNomBanks", &Banks::del, true);

    registerList(kRatiosScreen, kRatiosList);
    registerList(kCurrenciesScreen, kCurrenciesList);
    registerList(kBanksScreen, kBanksList);
}

}  // namespace pelta::bll
