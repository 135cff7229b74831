// Inside the service: the context an operation runs in, the registry of
// operations by name and of the lists screens show, and the answers most
// operations share; with the store's reads and writes (bll/store) they keep
// most operations a few lines long.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bll/store/database.h"
#include "bll/store/reads.h"
#include "bll/store/refusal.h"
#include "bll/store/writes.h"
#include "platform/automation/variant.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace pelta::bll {

// A call of an operation: the store and the stamps of its writes, the
// request and the response.
struct OperationContext : WriteContext {
    const PropertyBag& request;
    PropertyBag& response;
    // The rights flags of the current user on a screen.
    std::function<int32_t(std::string_view screen)> rightsOf;
    // Told how far a long operation has come (rows done of the total);
    // may be empty.
    std::function<void(int64_t done, int64_t total)> progress;

    void reportProgress(int64_t done, int64_t total) const {
        if (progress) progress(done, total);
    }
    // Raises Refusal 24 unless the user holds `flag` on `screen`.
    void require(std::string_view screen, int32_t flag) const;
    // A request property as text ("" when missing or Null).
    std::string text(std::string_view name) const;
    bool flag(std::string_view name) const;
    // The rows a screen asks for first ("First", at most 10,000), the rest
    // once it drew them; 0 when it asks for every row.
    int64_t firstRows() const;
    // A date of the request as its day (the number of its midnight), Null
    // when not given.
    Variant day(std::string_view name) const;
    // A recordset-valued request property, or null.
    Ref<Recordset> recordset(std::string_view name) const;
};

using OperationFn = void (*)(OperationContext&);

struct OperationDef {
    OperationFn fn = nullptr;
    bool writes = false;  // runs in a writing transaction
};

// Operations by name (compared exactly, as the callers spell them).
class OperationRegistry {
public:
    void add(std::string name, OperationFn fn, bool writes);
    const OperationDef* find(std::string_view name) const;

private:
    std::unordered_map<std::string, OperationDef> ops_;
};

// Every operation of the service.
const OperationRegistry& operations();

// Registration by area (one function per source file).
void registerSecurityOperations(OperationRegistry& r);
void registerCurrencyOperations(OperationRegistry& r);
void registerPartnerOperations(OperationRegistry& r);
void registerPartnerListOperations(OperationRegistry& r);
void registerItemOperations(OperationRegistry& r);
void registerListFilterOperations(OperationRegistry& r);
void registerPartnerMultiOperations(OperationRegistry& r);
void registerItemDetailOperations(OperationRegistry& r);
void registerItemPricingOperations(OperationRegistry& r);
void registerItemMultiOperations(OperationRegistry& r);
void registerItemBomOperations(OperationRegistry& r);
// The lists the item editor chooses from; with `wanted`, only those it wants.
void answerItemReferenceLists(OperationContext& ctx,
                              bool (*wanted)(const OperationContext& ctx,
                                             std::string_view property) = nullptr);
void registerFlatOperations(OperationRegistry& r);
void registerCategoryOperations(OperationRegistry& r);
void registerLockOperations(OperationRegistry& r);
void registerDiscountOperations(OperationRegistry& r);
void registerBonusOperations(OperationRegistry& r);
void registerReservedOperations(OperationRegistry& r);

// The partners' list row of one partner, as "ListResult" carries it.
Ref<Recordset> readPartnerListRow(Database& db, const std::string& id);
// The latest rate of every currency (Currency_ID, CurrencyCode, Units, Rate,
// Date), the national currency (the default one) at 1 per 1 unless it has
// rates of its own.
Ref<Recordset> currencyRatios(Database& db);
// The lists the partner editor chooses from; with `wanted`, only those it wants.
void answerPartnerReferenceLists(OperationContext& ctx,
                                 bool (*wanted)(const OperationContext& ctx,
                                                std::string_view property) = nullptr);
void registerDimensionOperations(OperationRegistry& r);
void registerPriceListOperations(OperationRegistry& r);
void registerRequestOperations(OperationRegistry& r);
void registerCourierOperations(OperationRegistry& r);
void registerItemImportOperations(OperationRegistry& r);
void registerReportOperations(OperationRegistry& r);
void registerLabelOperations(OperationRegistry& r);
void registerMediaOperations(OperationRegistry& r);

// --- Lists ---------------------------------------------------------------

// Lists by screen name ("ctxRatios"), for "NeedList".
void registerList(std::string screen, ListDef def);
const ListDef* findList(std::string_view screen);

// Whether the request's "NeedList" (screens joined by "|") names `screen`.
bool needsList(const OperationContext& ctx, std::string_view screen);
// Puts "ListResult" into the response when the request's "NeedList" names a
// known list.
void answerListResult(OperationContext& ctx, const std::string& key);

// Puts each reference list into the response under its property name; with
// `wanted`, only the lists it wants.
void answerReferenceLists(OperationContext& ctx, std::span<const ReferenceList> lists,
                          bool (*wanted)(const OperationContext& ctx,
                                         std::string_view property) = nullptr);

// Deletes the records whose keys the request property `keyField` holds (one
// key, or several joined by U+0001). Keys no longer there are skipped.
void deleteByKeys(OperationContext& ctx, const std::string& table, const std::string& keyField);

// --- Saving ----------------------------------------------------------------

// Whether a recordset of a save holds rows added, changed or deleted.
bool hasPending(Recordset& rs);
// The next free number among the numeric codes of `table` (a table of the
// schema, never outside text): one past the greatest.
std::string nextNumericCode(Database& db, std::string_view table);

// The "Head" row of a detail save, stood on, once the right to create or
// edit it on `screen` is checked; raises when the request has none.
struct SaveHead {
    Ref<Recordset> rs;
    bool isNew = false;
};
SaveHead saveHead(OperationContext& ctx, std::string_view operation, std::string_view screen);
// The head's key, made for a new record, and its code numbered among those
// of `table` when empty.
std::string keyAndNumber(OperationContext& ctx, Recordset& head, std::string_view table);
// Writes the head into `table` (audited, its last change checked) when it
// changed, or marks it changed when only its rows did. A duplicate code or
// name is refused naming the record that holds it ("BllName").
void writeNamedHead(OperationContext& ctx, Recordset& head, const std::string& table,
                    bool rowsChanged);

}  // namespace pelta::bll
