// The context of a call, the registry of operations and of the lists
// screens show, and the answers operations share.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "bll/operations/operations.h"

namespace pelta::bll {

namespace {

// The transparent comparator lets lookups take a string_view without building a std::string; the
// map is constructed on its first use.
std::map<std::string, ListDef, std::less<>>& listTable() {
    static std::map<std::string, ListDef, std::less<>> lists;
    return lists;
}

}  // namespace

// Every bit of `flag` must be present: rights 3 pass flag 2, rights 1 do not.
void OperationContext::require(std::string_view screen, int32_t flag) const {
    if ((rightsOf(screen) & flag) != flag) throw Refusal(bllerr::NoRights);
}

// A property that is missing or Null reads as an empty text.
std::string OperationContext::text(std::string_view name) const {
    Variant v = request.readProperty(name);
    if (v.isEmpty() || v.isNull()) return {};
    return v.toString();
}

// A property that is missing or Null reads as false.
bool OperationContext::flag(std::string_view name) const {
    Variant v = request.readProperty(name);
    if (v.isEmpty() || v.isNull()) return false;
    return v.toBool();
}

// A missing "First" counts as 0; values are held to 0..10000, so 25000 becomes 10000 and -5
// becomes 0.
int64_t OperationContext::firstRows() const {
    return std::clamp<int64_t>(request.readProperty("First", Variant(0)).toLong(), 0, 10000);
}

// An empty text counts as no day; a date keeps only its whole day, so an OA value of 2.75 becomes
// 2.
Variant OperationContext::day(std::string_view name) const {
    Variant v = request.readProperty(name);
    if (v.isEmpty() || v.isNull() || (v.type() == VarType::String && v.toString().empty()))
        return Variant::null();
    return Variant(std::floor(v.toDate().oa));
}

Ref<Recordset> OperationContext::recordset(std::string_view name) const {
    Variant v = request.readProperty(name);
    // Anything that is not an object gives an empty reference.
    if (!v.isObject()) return {};
    return Ref<Recordset>(query<Recordset>(v.object()));
}

// Adding a name again replaces its earlier operation.
void OperationRegistry::add(std::string name, OperationFn fn, bool writes) {
    ops_[std::move(name)] = OperationDef{fn, writes};
}

const OperationDef* OperationRegistry::find(std::string_view name) const {
    auto it = ops_.find(std::string(name));
    // A name that is not registered gives nullptr.
    return it == ops_.end() ? nullptr : &it->second;
}

// The registry is built once, on the first call; the register functions also register the screens'
// lists, which findList relies on.
const OperationRegistry& operations() {
    static const OperationRegistry registry = [] {
        OperationRegistry r;
        registerSecurityOperations(r);
        registerCurrencyOperations(r);
        registerPartnerOperations(r);
        registerPartnerListOperations(r);
        registerItemOperations(r);
        registerListFilterOperations(r);
        registerPartnerMultiOperations(r);
        registerFlatOperations(r);
        registerCategoryOperations(r);
        registerLockOperations(r);
        registerDiscountOperations(r);
        registerBonusOperations(r);
        registerReservedOperations(r);
        registerDimensionOperations(r);
        registerPriceListOperations(r);
        registerRequestOperations(r);
        registerCourierOperations(r);
        registerItemImportOperations(r);
        registerReportOperations(r);
        registerLabelOperations(r);
        registerMediaOperations(r);
        return r;
    }();
    return registry;
}

// --- Lists ------------------------------------------------------------------

void registerList(std::string screen, ListDef def) {
    // Registering a screen again replaces its earlier list.
    listTable()[std::move(screen)] = std::move(def);
}

const ListDef* findList(std::string_view screen) {
    operations();  // lists are registered with the operations
    auto& lists = listTable();
    auto it = lists.find(screen);
    return it == lists.end() ? nullptr : &it->second;
}

namespace {

// The screens "NeedList" names, in its order.
std::vector<std::string_view> neededLists(std::string_view screens) {
    std::vector<std::string_view> out;
    // Looping while `from <= size` keeps empty names: "" gives one empty name, and "a||b" gives
    // "a", "", "b". The views point into `screens`, which must outlive the result.
    for (size_t from = 0; from <= screens.size();) {
        size_t bar = screens.find('|', from);
        if (bar == std::string_view::npos) bar = screens.size();
        out.push_back(screens.substr(from, bar - from));
        from = bar + 1;
    }
    return out;
}

}  // namespace

bool needsList(const OperationContext& ctx, std::string_view screen) {
    // The text is kept in a local because the views returned by neededLists point into it.
    const std::string screens = ctx.text("NeedList");
    for (std::string_view named : neededLists(screens))
        if (named == screen) return true;
    return false;
}

void answerListResult(OperationContext& ctx, const std::string& key) {
    // Several lists are joined by "|": the row is the first known one's.
    const std::string screens = ctx.text("NeedList");
    // Names with no registered list are skipped; when none is known, no "ListResult" is written.
    for (std::string_view screen : neededLists(screens))
        if (const ListDef* list = findList(screen)) {
            ctx.response.writeProperty("ListResult", Variant(readListRow(ctx.db, *list, key)));
            return;
        }
}

void answerReferenceLists(OperationContext& ctx, std::span<const ReferenceList> lists,
                          bool (*wanted)(const OperationContext& ctx, std::string_view property)) {
    // Without `wanted`, every list is answered.
    for (const ReferenceList& list : lists)
        if (!wanted || wanted(ctx, list.property))
            ctx.response.writeProperty(list.property, Variant(readReferenceList(ctx.db, list)));
}

void deleteByKeys(OperationContext& ctx, const std::string& table, const std::string& keyField) {
    // The keys are read from the request property that has the same name as the key column.
    deleteRecords(ctx.db, table, keyField, splitKeys(ctx.text(keyField)));
}

}  // namespace pelta::bll
