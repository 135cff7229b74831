/*
 * Deletes list records through a service call and also offers lookups of live forms and a cached
 * rights check. DeleteRecords gathers keys from the grid's selected rows, or from its current row
 * when none are selected. send joins the keys into one request property and reads the BllError in
 * the answer. Each deletion's keys and any refusal go into a per-thread map keyed by the service
 * object; lastKeys, lastRefusal and LastRefusal read that map and the destructor erases the entry.
 * FindDetailForm and FindLists scan the calling thread's live form extenders, and DetailOpener
 * fetches the user's rights for its screen once and answers flag queries from the cached value.
 */
#include "framework/record_deletion.h"

#include <algorithm>

#include <map>

#include "framework/form_extender.h"
#include "framework/live_registry.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

using namespace PeltaNom15;

namespace {

std::string textOf(const pelta::Variant& v) {
    // Empty, null and object values give an empty string, and callers treat an empty text as no
    // key at all.
    if (v.isEmpty() || v.isNull() || v.isObject()) return {};
    return v.toString();
}

// Calls `operation` with `request`; the response bag, or null when the call failed.
pelta::Ref<pelta::PropertyBag> call(IBllConnection* connection, int32_t callKind,
                                    const std::string& operation,
                                    const pelta::PropertyBag& request) {
    pelta::Bytes response;
    pelta::ObjectRef context;
    bool ok = false;
    // The response bytes are turned into a bag only when the connection reports ok; any failure
    // gives null.
    connection->Call(callKind, operation, request.contents(), response, 0, context, {}, ok);
    if (!ok) return nullptr;
    return pelta::PropertyBag::fromContents(response);
}

}  // namespace

// ---- RecordDeletion -----------------------------------------------------------------

bool RecordDeletion::DeleteRecords(IBllConnection* Connection, IGridExtender* Grid,
                                   IFormExtender* Form, int32_t CallKind,
                                   const std::string& Operation, const std::string& KeyField,
                                   bool OnlyInactive) {
    // Resets the outcome first, so a previous refusal or earlier keys never show after this call,
    // even on an early return.
    outcome() = {};
    if (!Connection || !Grid) return false;
    auto rows = Grid->Rows();
    if (!rows) return false;

    auto marked = Grid->SelectedBookmarks();
    // With no selection, the current row alone is deleted.
    if (marked.empty() && Grid->HasCurrentRow()) marked.push_back(Grid->CurrentBookmark());

    auto reader = rows->clone();
    // The reader's filter is cleared, so marked rows are read from the whole set and not only from
    // what the grid's filter passes.
    reader->clearFilter();
    bool hasActive = reader->fieldIndex("IsActive") >= 0;
    std::vector<std::string> keys;
    for (const auto& bookmark : marked) {
        try {
            reader->setBookmark(bookmark);
        } catch (const pelta::Error&) {
            continue;  // the row is gone
        }
        // With OnlyInactive, a row is sent only when IsActive is an explicit false. A missing
        // IsActive column, a null or empty value, or a true value skips the row, so a set without
        // the column deletes nothing.
        if (OnlyInactive) {
            if (!hasActive) continue;
            auto active = reader->value("IsActive");
            if (active.isNull() || active.isEmpty() || active.toBool()) continue;
        }
        auto key = textOf(reader->value(KeyField));
        if (!key.empty()) keys.push_back(std::move(key));
    }
    // When nothing is sent, lastKeys stays empty because of the reset above.
    if (keys.empty()) return false;
    if (!send(Connection, CallKind, Operation, KeyField, keys)) return false;
    // The list form refreshes only after a deletion that was not refused.
    if (Form) Form->Refresh();
    return true;
}

bool RecordDeletion::DeleteRecord(IBllConnection* Connection, IFormExtender* Form, int32_t CallKind,
                                  const std::string& Operation, const std::string& KeyField,
                                  const std::string& Key) {
    outcome() = {};
    if (!Connection || Key.empty()) return false;
    return send(Connection, CallKind, Operation, KeyField, {Key});
}

bool RecordDeletion::send(IBllConnection* connection, int32_t callKind,
                          const std::string& operation, const std::string& keyField,
                          const std::vector<std::string>& keys) {
    std::string joined;
    for (const auto& k : keys) {
        // The keys are joined with kKeySeparator between them; e.g. {"7", "9"} gives 7, the
        // separator, then 9, with no separator at the ends.
        if (!joined.empty()) joined += kKeySeparator;
        joined += k;
    }
    // The keys are recorded before the call, so lastKeys reports them even when the call fails or
    // is refused.
    outcome().lastKeys = keys;
    pelta::PropertyBag request;
    request.writeProperty(keyField, pelta::Variant(joined));
    auto response = call(connection, callKind, operation, request);
    if (!response) return false;
    // A code of 0 (or none) is no refusal.
    auto error = response->readProperty("BllError");
    // A non-numeric, non-empty BllError counts as a refusal and gets code -1 below.
    if (error.isEmpty() || error.isNull() || (error.isNumeric() && error.toLong() == 0))
        return true;
    DeletionRefusal r;
    r.code = error.isNumeric() ? error.toLong() : -1;
    r.table = textOf(response->readProperty("BllTable"));
    r.column = textOf(response->readProperty("BllColumn"));
    r.sqlError = textOf(response->readProperty("BllSqlError"));
    r.rowID = textOf(response->readProperty("BllRowID"));
    outcome().refusal = std::move(r);
    // The whole answer bag is kept so LastRefusal can hand over fields beyond the five copied into
    // DeletionRefusal.
    outcome().refusalBag = std::move(response);
    return false;
}

RecordDeletion::~RecordDeletion() {
    outcomes().erase(this);
}

std::map<const RecordDeletion*, RecordDeletion::Outcome>& RecordDeletion::outcomes() {
    // thread_local gives each thread its own map, so a thread sees only the outcomes of the
    // deletions it ran itself.
    thread_local std::map<const RecordDeletion*, Outcome> all;
    return all;
}

RecordDeletion::Outcome& RecordDeletion::outcome() const {
    // operator[] creates an empty outcome on first use, so asking before any deletion yields no
    // refusal and no keys.
    return outcomes()[this];
}

pelta::ObjectRef RecordDeletion::FindDetailForm(IFormExtender* ListForm) {
    if (!ListForm) return nullptr;
    auto detailClass = ListForm->DetailFormClass();
    if (detailClass.empty()) return nullptr;
    auto site = ListForm->ClientSite();
    for (auto* form : LiveRegistry<FormExtender>::shared().ofThread()) {
        // Skips the list form itself, closed forms and forms that have no owner.
        if (form == ListForm || form->closed() || !form->owner()) continue;
        // A list may name several detail forms: "frmA|frmB".
        bool named = false;
        // Splits the class list on '|'. E.g. "frmA|frmB": from 0 finds bar 4 and tests "frmA";
        // from 5 reaches the end (9) and tests "frmB"; from becomes 10 and the loop stops.
        // Comparison ignores case.
        for (size_t from = 0; from <= detailClass.size() && !named;) {
            const size_t bar = std::min(detailClass.find('|', from), detailClass.size());
            named = equalsNoCaseAscii(form->ObjectName(), detailClass.substr(from, bar - from));
            from = bar + 1;
        }
        if (!named) continue;
        // The detail form must belong to the same client site object as the list.
        if (form->ClientSite().get() != site.get()) continue;
        // The first matching form in registry order is returned.
        return pelta::ObjectRef(form->owner());
    }
    return nullptr;
}

pelta::Ref<pelta::PropertyBag> RecordDeletion::LastRefusal() {
    return outcome().refusalBag;
}

std::vector<pelta::ObjectRef> RecordDeletion::FindLists(const std::string& ListName) {
    std::vector<pelta::ObjectRef> out;
    if (ListName.empty()) return out;
    for (auto* form : LiveRegistry<FormExtender>::shared().ofThread()) {
        // Forms that show a document are excluded, and so are closed forms and forms without an
        // owner.
        if (!form->owner() || form->documentShown() || form->closed()) continue;
        if (!equalsNoCaseAscii(form->ObjectName(), ListName)) continue;
        out.emplace_back(form->owner());
    }
    return out;
}

std::optional<DeletionRefusal> RecordDeletion::lastRefusal() const {
    return outcome().refusal;
}

std::vector<std::string> RecordDeletion::lastKeys() const {
    return outcome().lastKeys;
}

// ---- DetailOpener -------------------------------------------------------------------

void DetailOpener::Init(IClientSite* Site, const std::string& LayoutKey,
                        const std::string& ScreenName) {
    site_ = Site;
    layoutKey_ = LayoutKey;
    screenName_ = ScreenName;
    // Clears the cached rights so the next HasRight asks again for the new screen.
    rights_.reset();
}

bool DetailOpener::HasRight(int32_t RightFlag) {
    if (!rights_) {
        if (!site_) return false;
        auto connection = site_->Connection();
        if (!connection) return false;
        pelta::PropertyBag request;
        request.writeProperty("Screen", pelta::Variant(screenName_));
        auto response = call(connection.get(), kBllCallKind, "GetUserRights", request);
        if (!response) return false;
        auto error = response->readProperty("BllError");
        // Any BllError that is present, even 0, counts as failure and nothing is cached, so the
        // next call asks again.
        if (!error.isEmpty() && !error.isNull()) return false;
        auto rights = response->readProperty("Rights");
        // A missing or non-numeric Rights value is cached as 0, so later queries answer false
        // without asking again.
        rights_ = rights.isNumeric() && !rights.isEmpty() ? rights.toLong() : 0;
    }
    // All bits of the flag are required; e.g. rights 6 grants flag 2 but not flag 3, and flag 0 is
    // always refused.
    return RightFlag != 0 && (*rights_ & RightFlag) == RightFlag;
}

}  // namespace pelta::fw
