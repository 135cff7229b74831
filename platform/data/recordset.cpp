/*
 * Implements the recordset's cursor, editing, batch, filter, sort and find operations over a Table
 * that several recordsets can share through table_, each with its own View. The View lists visible
 * table rows in ids, and pos is the cursor within it: -1 is BOF and ids.size() is EOF. The ghost
 * flag means the cursor sits on a row that vanished, with pos already indexing the row that took
 * its place. Before reading the view, operations call sync, which compares the table's slot count,
 * epoch and resetEpoch with the values the view last saw; compactView then drops invisible rows.
 * Edits keep each field's earlier value in editBackup; update moves those values into the table's
 * originals and cancelUpdate restores them.
 */
#include "platform/data/recordset.h"

#include <algorithm>

#include "platform/automation/error.h"
#include "platform/data/filter.h"
#include "platform/data/recordset_impl.h"

namespace pelta {

namespace rsimpl {

namespace {

// An edit keeps a field's value from before it the first time it sets it.
void keepBefore(Table& t, View& v, size_t field, uint32_t row) {
    // Only an InProgress edit keeps values, since an added row has none from before. The loop
    // keeps the first earlier value only: setting field 2 to 5 and then to 7 still keeps the value
    // that stood before the 5.
    if (v.edit != EditMode::InProgress) return;
    for (const auto& kept : v.editBackup)
        if (kept.first == field) return;
    v.editBackup.emplace_back(static_cast<uint32_t>(field), t.get(field, row));
}

}  // namespace

// Sorting lives in recordset_sort.cpp.
std::vector<uint32_t> sortRows(const Table& t, std::vector<uint32_t> rows,
                               const std::vector<SortKeySpec>& keys);

}  // namespace rsimpl

using namespace rsimpl;

namespace {

// Row status bytes spelled as RowStatus values, so they compare directly with Table::status.
constexpr uint8_t kUnmodified = static_cast<uint8_t>(RowStatus::Unmodified);
constexpr uint8_t kNew = static_cast<uint8_t>(RowStatus::New);
constexpr uint8_t kModified = static_cast<uint8_t>(RowStatus::Modified);
constexpr uint8_t kDeleted = static_cast<uint8_t>(RowStatus::Deleted);

// Removed rows never show. Under the Pending filter, only rows with a pending change show (New,
// Modified or Deleted); otherwise only Deleted rows are hidden.
bool visible(const Table& t, const View& v, uint32_t r) {
    uint8_t st = t.status[r];
    if (st == kRemoved) return false;
    if (v.kind == FilterKind::Pending) return st != kUnmodified;
    return st != kDeleted;
}

// Rebuilds the view from its filter and sort; the cursor on the first row.
void rebuild(const Table& t, View& v) {
    // Visible rows in sort order when a sort is set, else in slot order; the filter then narrows
    // them.
    std::vector<uint32_t> base;
    base.reserve(t.slots());
    if (v.sorted) {
        for (uint32_t r : v.sortOrder)
            if (visible(t, v, r)) base.push_back(r);
    } else {
        for (uint32_t r = 0; r < t.slots(); ++r)
            if (visible(t, v, r)) base.push_back(r);
    }
    std::vector<uint32_t> ids;
    switch (v.kind) {
        case FilterKind::None:
        case FilterKind::Pending:
            ids.swap(base);
            break;
        case FilterKind::Criteria:
            ids.reserve(base.size() / 4);
            v.compiled->select(t, base, ids);
            break;
        case FilterKind::Bookmarks: {
            // One flag per slot, so a bookmark listed twice gives its row once, and rows come out
            // in view order rather than list order. Bookmarks that no longer resolve are skipped.
            std::vector<uint8_t> want(t.slots());
            for (const Variant& bm : v.bookmarkList) {
                uint32_t r;
                if (bookmarkRow(t, bm, r)) want[r] = 1;
            }
            for (uint32_t r : base)
                if (want[r]) ids.push_back(r);
            break;
        }
    }
    // Records the table counters seen so sync can notice later changes; posValid is cleared
    // because posOf no longer matches ids. pos 0 is the first row, or EOF when ids is empty.
    v.ids.swap(ids);
    v.slotsSeen = t.slots();
    v.epochSeen = t.epoch;
    v.resetSeen = t.resetEpoch;
    v.compact = true;
    v.posValid = false;
    v.ghost = false;
    v.pos = 0;
}

// sync needs it, and it calls compactView, which calls sync.
int64_t positionOf(const Table& t, View& v, uint32_t row);

// Takes in rows added through other recordsets over the same table, and
// notes removals; after rows came back, rebuilds keeping the current row.
void sync(const Table& t, View& v) {
    // Only cancelBatch bumps resetEpoch, and it can bring deleted rows back. Appending and
    // compacting never re-add a row, so a full rebuild is needed; the cursor returns to its row
    // when that row is still visible, else it stays on the first row.
    if (v.resetSeen != t.resetEpoch) {
        const bool onRow = !v.ghost && v.pos >= 0 && v.pos < static_cast<int64_t>(v.ids.size());
        const uint32_t row = onRow ? v.ids[static_cast<size_t>(v.pos)] : 0;
        rebuild(t, v);
        if (onRow && visible(t, v, row)) {
            int64_t p = positionOf(t, v, row);
            if (p >= 0) v.pos = p;
        }
        return;
    }
    // Slots appended since the view last looked, e.g. through a clone. They go to the end of
    // sortOrder without being sorted into place, a bookmark filter never takes them, and a
    // criteria filter tests each one.
    if (v.slotsSeen < t.slots()) {
        const bool atEof = v.pos >= static_cast<int64_t>(v.ids.size());
        for (uint32_t r = v.slotsSeen; r < t.slots(); ++r) {
            if (t.status[r] == kRemoved) continue;
            if (v.sorted) v.sortOrder.push_back(r);
            bool take = true;
            if (v.kind == FilterKind::Criteria)
                take = v.compiled->matches(t, r);
            else if (v.kind == FilterKind::Bookmarks)
                take = false;
            if (take) v.ids.push_back(r);
        }
        // Appending does not shift earlier positions, so only a cursor at EOF has to move, to the
        // new end.
        if (atEof) v.pos = static_cast<int64_t>(v.ids.size());
        v.slotsSeen = t.slots();
        v.posValid = false;
    }
    // A status change (delete, batch, cancelled add) only marks the view as needing compaction;
    // until then ids may hold invisible rows, which the cursor moves step over.
    if (v.epochSeen != t.epoch) {
        v.epochSeen = t.epoch;
        v.compact = false;
    }
}

// Drops rows that are no longer visible, keeping the cursor where it was.
void compactView(const Table& t, View& v) {
    sync(t, v);
    if (v.compact) return;
    std::vector<uint32_t> ids;
    ids.reserve(v.ids.size());
    const int64_t size = static_cast<int64_t>(v.ids.size());
    // -1 keeps BOF; -2 means the cursor row was not met and becomes the new size (EOF). Example:
    // ids [4,7,9], pos 1, row 7 now deleted: newPos is 1, ghost is set and ids become [4,9].
    // moveNext then lands on 9 without advancing, and movePrevious lands on 4.
    int64_t newPos = v.pos < 0 ? -1 : -2;
    for (int64_t i = 0; i < size; ++i) {
        uint32_t r = v.ids[static_cast<size_t>(i)];
        if (i == v.pos) {
            newPos = static_cast<int64_t>(ids.size());
            if (!visible(t, v, r)) v.ghost = true;
        }
        if (visible(t, v, r)) ids.push_back(r);
    }
    if (newPos == -2) newPos = static_cast<int64_t>(ids.size());
    v.ids.swap(ids);
    v.pos = newPos;
    v.compact = true;
    v.posValid = false;
}

// Stops at the first visible row or at EOF (size).
void skipForward(const Table& t, View& v) {
    const int64_t size = static_cast<int64_t>(v.ids.size());
    while (v.pos < size && !visible(t, v, v.ids[static_cast<size_t>(v.pos)]))
        ++v.pos;
}

// Stops at the last visible row before the cursor or at BOF (-1).
void skipBackward(const Table& t, View& v) {
    while (v.pos >= 0 && !visible(t, v, v.ids[static_cast<size_t>(v.pos)]))
        --v.pos;
}

// When no row is visible, compaction empties ids and the cursor goes to 0, where bof and eof both
// hold.
void toFirst(const Table& t, View& v) {
    v.ghost = false;
    v.pos = 0;
    skipForward(t, v);
    if (v.pos >= static_cast<int64_t>(v.ids.size())) {
        compactView(t, v);
        v.pos = static_cast<int64_t>(v.ids.size());
    }
}

// Position of `row` in the view, or -1.
int64_t positionOf(const Table& t, View& v, uint32_t row) {
    // posOf maps a slot to its position + 1, with 0 meaning absent. It is rebuilt only after ids
    // changed. Example: ids [4,9] give posOf[4]=1 and posOf[9]=2, so positionOf(9) returns 1.
    compactView(t, v);
    if (!v.posValid) {
        v.posOf.assign(t.slots(), 0);
        for (size_t i = 0; i < v.ids.size(); ++i)
            v.posOf[v.ids[i]] = static_cast<uint32_t>(i + 1);
        v.posValid = true;
    }
    // Rows past the end of the map or absent from the view both give -1.
    if (row >= v.posOf.size() || v.posOf[row] == 0) return -1;
    return static_cast<int64_t>(v.posOf[row]) - 1;
}

void requireOpen(const Table& t) {
    if (!t.open)
        raiseRs(rserr::ObjectClosed, "Operation is not allowed when the recordset is closed");
}

}  // namespace

// ---------------------------------------------------------------------------

const FieldDef& FieldAccess::def() const {
    // FieldAccess holds only the recordset and a field index, and each call resolves the current
    // row afresh.
    return rs_->fieldDef(index_);
}
Variant FieldAccess::value() const {
    return rs_->value(index_);
}
void FieldAccess::setValue(const Variant& v) const {
    rs_->setValue(index_, v);
}
Variant FieldAccess::originalValue() const {
    return rs_->originalValue(index_);
}
bool FieldAccess::isNull() const {
    // Reads the column's null flag directly at the current row, raising as currentRow does at BOF
    // or EOF.
    return rs_->table_->cols[index_].isNull(rs_->currentRow());
}

// A recordset has its own table; the second constructor shares one (as clone does) with a fresh
// view.
Recordset::Recordset() : table_(std::make_shared<Table>()), view_(std::make_unique<View>()) {}
Recordset::Recordset(std::shared_ptr<Table> table)
    : table_(std::move(table)), view_(std::make_unique<View>()) {}
Recordset::~Recordset() = default;

void Recordset::appendField(FieldDef def) {
    table_->addField(std::move(def));
}

void Recordset::appendField(std::string name, FieldType type, uint32_t definedSize, bool nullable) {
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    d.definedSize = definedSize;
    d.nullable = nullable;
    table_->addField(std::move(d));
}

void Recordset::appendDecimalField(std::string name, uint8_t precision, uint8_t scale,
                                   bool nullable) {
    FieldDef d;
    d.name = std::move(name);
    d.type = FieldType::Decimal;
    d.precision = precision;
    d.scale = scale;
    d.nullable = nullable;
    table_->addField(std::move(d));
}

void Recordset::open() {
    // Rebuilding after openEmpty puts the cursor at 0, which is both BOF and EOF while there are
    // no rows.
    table_->openEmpty();
    rebuildView();
}

bool Recordset::isOpen() const noexcept {
    return table_->open;
}
size_t Recordset::fieldCount() const noexcept {
    return table_->defs.size();
}

const FieldDef& Recordset::fieldDef(size_t index) const {
    if (index >= table_->defs.size())
        raiseRs(rserr::ItemNotFound, "No field at index " + std::to_string(index));
    return table_->defs[index];
}

int Recordset::fieldIndex(std::string_view name) const noexcept {
    // A negative result means no such field; requireField turns that into ItemNotFound.
    return table_->find(name);
}

namespace {
size_t requireField(const Table& t, std::string_view name) {
    int i = t.find(name);
    if (i < 0)
        raiseRs(rserr::ItemNotFound,
                "Item cannot be found in the collection: field '" + std::string(name) + "'");
    return static_cast<size_t>(i);
}
size_t requireIndex(const Table& t, size_t index) {
    if (index >= t.defs.size())
        raiseRs(rserr::ItemNotFound, "No field at index " + std::to_string(index));
    return index;
}
}  // namespace

FieldAccess Recordset::field(std::string_view name) {
    return FieldAccess(*this, requireField(*table_, name));
}
FieldAccess Recordset::field(size_t index) {
    return FieldAccess(*this, requireIndex(*table_, index));
}

uint32_t Recordset::currentRow() const {
    requireOpen(*table_);
    View& v = *view_;
    // sync first, so rows added through another recordset count and a removal is seen.
    sync(*table_, v);
    if (v.ghost || v.pos < 0 || v.pos >= static_cast<int64_t>(v.ids.size()))
        raiseRs(rserr::NoCurrentRecord,
                "Either BOF or EOF is True, or the current record has been deleted");
    uint32_t r = v.ids[static_cast<size_t>(v.pos)];
    // A row deleted but not yet compacted away is still returned, so status() can report Deleted;
    // only a removed row raises here.
    if (table_->status[r] == kRemoved)
        raiseRs(rserr::NoCurrentRecord, "The current record has been deleted");
    return r;
}

Variant Recordset::value(size_t field) const {
    // The index check comes first, so a bad index raises ItemNotFound even at BOF or EOF.
    requireIndex(*table_, field);
    return table_->get(field, currentRow());
}
Variant Recordset::value(std::string_view field) const {
    return table_->get(requireField(*table_, field), currentRow());
}

Variant Recordset::originalValue(size_t field) const {
    requireIndex(*table_, field);
    const uint32_t r = currentRow();
    return table_->original(field, r, pendingEdit(*view_, r));
}
Variant Recordset::originalValue(std::string_view field) const {
    const size_t f = requireField(*table_, field);
    const uint32_t r = currentRow();
    return table_->original(f, r, pendingEdit(*view_, r));
}

uint32_t Recordset::editableRow() {
    uint32_t r = currentRow();
    View& v = *view_;
    // Further sets on the row being edited continue that edit, an Add included, so keepBefore
    // stays inactive for added rows.
    if (v.edit != EditMode::None && v.editRow == r) return r;
    // Editing another row first commits the pending edit.
    if (v.edit != EditMode::None) finishPendingEdit();
    if (table_->status[r] == kDeleted)
        raiseRs(rserr::IllegalOperation, "The current record is deleted");
    v.edit = EditMode::InProgress;
    v.editRow = r;
    v.editBackup.clear();
    return r;
}

void Recordset::setValue(size_t field, const Variant& val) {
    requireIndex(*table_, field);
    // editableRow may commit another row's edit, and keepBefore must run before set so the backup
    // holds the earlier value.
    const uint32_t r = editableRow();
    keepBefore(*table_, *view_, field, r);
    table_->set(field, r, val);
}
void Recordset::setValue(std::string_view field, const Variant& val) {
    size_t f = requireField(*table_, field);
    const uint32_t r = editableRow();
    keepBefore(*table_, *view_, f, r);
    table_->set(f, r, val);
}

// --- Cursor ------------------------------------------------------------------

bool Recordset::bof() const noexcept {
    const View& v = *view_;
    // These are noexcept: a failing sync is ignored and the answer comes from the view as it
    // stands. An empty view is both BOF and EOF.
    try {
        sync(*table_, *view_);
    } catch (...) {
    }
    return v.pos < 0 || v.ids.empty();
}

bool Recordset::eof() const noexcept {
    const View& v = *view_;
    try {
        sync(*table_, *view_);
    } catch (...) {
    }
    // A ghost at pos == size is on a vanished last row, not at EOF, until moveNext.
    return (v.pos >= static_cast<int64_t>(v.ids.size()) && !v.ghost) || v.ids.empty();
}

void Recordset::finishPendingEdit() {
    // Every cursor move and filter or sort change commits a pending edit first.
    if (view_->edit != EditMode::None) update();
}

void Recordset::moveFirst() {
    requireOpen(*table_);
    finishPendingEdit();
    sync(*table_, *view_);
    toFirst(*table_, *view_);
}

void Recordset::moveLast() {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    sync(*table_, v);
    v.ghost = false;
    // From the last entry, step back over rows that are no longer visible.
    v.pos = static_cast<int64_t>(v.ids.size()) - 1;
    skipBackward(*table_, v);
    if (v.pos < 0) {
        compactView(*table_, v);
        // When no row is visible, an empty view gets the cursor at 0 (BOF and EOF at once);
        // otherwise the cursor goes to BOF.
        v.pos = v.ids.empty() ? 0 : -1;
    }
}

void Recordset::moveNext() {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    sync(*table_, v);
    // Raises only at EOF. From a ghost, clearing the flag is the move, because pos already indexes
    // the row that took the vanished one's place.
    if (v.pos >= static_cast<int64_t>(v.ids.size()) && !v.ghost)
        raiseRs(rserr::NoCurrentRecord, "MoveNext: the recordset is at EOF");
    if (v.ghost)
        v.ghost = false;
    else
        ++v.pos;
    skipForward(*table_, v);
}

void Recordset::movePrevious() {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    sync(*table_, v);
    // A ghost's pos indexes the following row, so a single decrement reaches the row before the
    // vanished one.
    if (v.pos < 0) raiseRs(rserr::NoCurrentRecord, "MovePrevious: the recordset is at BOF");
    v.ghost = false;
    --v.pos;
    skipBackward(*table_, v);
}

void Recordset::move(int64_t n, const Variant& start) {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    // Compaction first, so n counts visible rows only.
    compactView(*table_, v);
    const int64_t size = static_cast<int64_t>(v.ids.size());
    int64_t target;
    if (!start.isEmpty() && !start.isMissing()) {
        uint32_t row;
        int64_t p = bookmarkRow(*table_, start, row) ? positionOf(*table_, v, row) : -1;
        if (p < 0) raiseRs(rserr::InvalidArgument, "Move: the start bookmark is not valid");
        target = p + n;
    } else {
        // n == 0 never raises and leaves the cursor where it is.
        if (!v.ghost && ((n > 0 && v.pos >= size) || (n < 0 && v.pos < 0)))
            raiseRs(rserr::NoCurrentRecord, "Move: the recordset is at BOF or EOF");
        // From a ghost, forward counts start at the vanished row. Example: ghost at pos 1: move(1)
        // goes to 1 and move(-1) goes to 0.
        if (v.ghost)
            target = n > 0 ? v.pos + n - 1 : v.pos + n;
        else
            target = v.pos + n;
    }
    // Moving past either end stops at BOF or EOF instead of raising.
    v.ghost = false;
    if (target < 0)
        v.pos = -1;
    else if (target >= size)
        v.pos = size;
    else
        v.pos = target;
}

int64_t Recordset::absolutePosition() const {
    requireOpen(*table_);
    View& v = *view_;
    compactView(*table_, v);
    // Positions are 1-based; a ghost, BOF and EOF give their own constants.
    if (v.ghost) return kPosUnknown;
    if (v.pos < 0) return kPosBof;
    if (v.pos >= static_cast<int64_t>(v.ids.size())) return kPosEof;
    return v.pos + 1;
}

void Recordset::setAbsolutePosition(int64_t position) {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    compactView(*table_, v);
    // Every position raises on an empty view.
    if (position < 1 || position > static_cast<int64_t>(v.ids.size()))
        raiseRs(rserr::InvalidArgument,
                "AbsolutePosition " + std::to_string(position) + " is out of range");
    v.ghost = false;
    v.pos = position - 1;
}

int64_t Recordset::recordCount() const {
    requireOpen(*table_);
    compactView(*table_, *view_);
    return static_cast<int64_t>(view_->ids.size());
}

Variant Recordset::bookmark() const {
    // The bookmark names the row's table slot, not its position, so it survives sorting and
    // refiltering.
    return makeBookmark(currentRow());
}

void Recordset::setBookmark(const Variant& bm) {
    requireOpen(*table_);
    finishPendingEdit();
    uint32_t row;
    if (!bookmarkRow(*table_, bm, row))
        raiseRs(rserr::InvalidArgument, "The bookmark is not valid for this recordset");
    int64_t p = positionOf(*table_, *view_, row);
    // A valid bookmark still fails when its row is filtered out or removed.
    if (p < 0) raiseRs(rserr::InvalidArgument, "The bookmark's row is not in the current view");
    view_->ghost = false;
    view_->pos = p;
}

int Recordset::compareBookmarks(const Variant& a, const Variant& b) const {
    requireOpen(*table_);
    uint32_t ra, rb;
    int64_t pa = -1, pb = -1;
    if (bookmarkRow(*table_, a, ra)) pa = positionOf(*table_, *view_, ra);
    if (bookmarkRow(*table_, b, rb)) pb = positionOf(*table_, *view_, rb);
    if (pa < 0 || pb < 0)
        raiseRs(rserr::InvalidArgument, "The bookmarks cannot be compared in the current view");
    // Compares positions in this view, so under a sort the order can differ from slot order.
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// --- Editing -----------------------------------------------------------------

void Recordset::addNew() {
    requireOpen(*table_);
    finishPendingEdit();
    View& v = *view_;
    sync(*table_, v);
    // The new row goes to the end of ids and sortOrder whatever the filter or sort, and slotsSeen
    // is advanced so sync does not add it a second time.
    uint32_t r = table_->appendRow();
    v.ids.push_back(r);
    if (v.sorted) v.sortOrder.push_back(r);
    v.slotsSeen = table_->slots();
    v.posValid = false;
    v.ghost = false;
    v.pos = static_cast<int64_t>(v.ids.size()) - 1;
    v.edit = EditMode::Add;
    v.editRow = r;
    v.editBackup.clear();
}

void Recordset::update() {
    requireOpen(*table_);
    View& v = *view_;
    if (v.edit == EditMode::None) return;
    const uint32_t r = v.editRow;
    // The first edit of an unmodified row marks it Modified, and its backup becomes the row's
    // originals. An Add only ends here; the row keeps the status appendRow gave it.
    if (v.edit == EditMode::InProgress && table_->status[r] == kUnmodified) {
        table_->status[r] = kModified;
        table_->originals.insert_or_assign(r, std::move(v.editBackup));
    } else if (v.edit == EditMode::InProgress && table_->status[r] == kModified) {
        // A field this edit changed first keeps its value from before the
        // row's first change.
        KeptValues& kept = table_->originals[r];
        for (auto& before : v.editBackup) {
            bool known = false;
            for (const auto& k : kept)
                known = known || k.first == before.first;
            if (!known) kept.push_back(std::move(before));
        }
    }
    v.edit = EditMode::None;
    v.editBackup.clear();
}

void Recordset::cancelUpdate() {
    requireOpen(*table_);
    View& v = *view_;
    const uint32_t r = v.editRow;
    // Kept values are restored unless the row was removed in the meantime, e.g. by cancelBatch
    // through another recordset.
    if (v.edit == EditMode::InProgress) {
        if (table_->status[r] != kRemoved) table_->restoreRow(r, v.editBackup);
    } else if (v.edit == EditMode::Add) {
        if (table_->status[r] != kRemoved) {
            // Removing the added row and bumping epoch lets every view compact it away. edit is
            // cleared before moveLast, so moveLast's finishPendingEdit does not commit the
            // abandoned add.
            table_->status[r] = kRemoved;
            ++table_->epoch;
        }
        v.edit = EditMode::None;
        moveLast();
        return;
    }
    v.edit = EditMode::None;
    v.editBackup.clear();
}

void Recordset::deleteRecord() {
    requireOpen(*table_);
    View& v = *view_;
    // An in-progress edit is undone first; an Add just ends, and its New row is removed below.
    if (v.edit == EditMode::InProgress) cancelUpdate();
    uint32_t r = currentRow();
    v.edit = EditMode::None;
    uint8_t& st = table_->status[r];
    // A New row was never stored, so it is removed outright. Deleting twice changes nothing and
    // does not bump epoch. Other rows wait as Deleted for updateBatch or cancelBatch.
    if (st == kNew) {
        st = kRemoved;
    } else if (st == kDeleted) {
        return;
    } else {
        st = kDeleted;
    }
    // Views compact on next use; this view's cursor becomes a ghost on the deleted row.
    ++table_->epoch;
}

EditMode Recordset::editMode() const noexcept {
    return view_->edit;
}

RowStatus Recordset::status() const {
    return static_cast<RowStatus>(table_->status[currentRow()]);
}

void Recordset::updateBatch() {
    requireOpen(*table_);
    finishPendingEdit();
    // Accepts every change: Deleted rows become Removed, all other live rows Unmodified, and the
    // earlier values are dropped.
    for (auto& st : table_->status) {
        if (st == kDeleted)
            st = kRemoved;
        else if (st != kRemoved)
            st = kUnmodified;
    }
    table_->originals.clear();
    ++table_->epoch;
}

void Recordset::cancelBatch() {
    requireOpen(*table_);
    if (view_->edit != EditMode::None) cancelUpdate();
    Table& t = *table_;
    for (uint32_t r = 0; r < t.slots(); ++r) {
        uint8_t& st = t.status[r];
        // New rows are removed. Modified and Deleted rows get their earlier values back and become
        // Unmodified again, so deleted rows reappear, which is why resetEpoch is bumped.
        if (st == kNew) {
            st = kRemoved;
        } else if (st == kModified || st == kDeleted) {
            auto it = t.originals.find(r);
            if (it != t.originals.end()) t.restoreRow(r, it->second);
            st = kUnmodified;
        }
    }
    t.originals.clear();
    ++t.epoch;
    ++t.resetEpoch;
}

// --- Filter, sort, find, clone ----------------------------------------------

void Recordset::rebuildView() {
    rebuild(*table_, *view_);
}

void Recordset::setFilter(std::string_view criteria) {
    requireOpen(*table_);
    size_t b = criteria.find_first_not_of(" \t\r\n");
    // Blank or whitespace-only criteria clear the filter.
    if (b == std::string_view::npos) {
        setFilter(FilterGroup::None);
        return;
    }
    // Compiling first means a bad criterion raises with the pending edit and the view untouched.
    auto compiled = Filter::compile(*table_, criteria, false, "Filter");
    finishPendingEdit();
    sync(*table_, *view_);
    view_->kind = FilterKind::Criteria;
    view_->criteria.assign(criteria);
    view_->compiled = std::move(compiled);
    view_->bookmarkList.clear();
    rebuildView();
}

void Recordset::setFilter(FilterGroup group) {
    requireOpen(*table_);
    finishPendingEdit();
    sync(*table_, *view_);
    // Any group other than Pending clears the filter.
    view_->kind = group == FilterGroup::Pending ? FilterKind::Pending : FilterKind::None;
    view_->criteria.clear();
    view_->compiled.reset();
    view_->bookmarkList.clear();
    rebuildView();
}

void Recordset::setFilter(std::span<const Variant> bookmarks) {
    requireOpen(*table_);
    // Every bookmark is checked before anything changes, so one bad element keeps the previous
    // filter.
    for (size_t i = 0; i < bookmarks.size(); ++i) {
        uint32_t r;
        if (!bookmarkRow(*table_, bookmarks[i], r))
            raiseRs(rserr::InvalidArgument,
                    "Filter: element " + std::to_string(i) + " is not a valid bookmark");
    }
    finishPendingEdit();
    sync(*table_, *view_);
    view_->kind = FilterKind::Bookmarks;
    view_->criteria.clear();
    view_->compiled.reset();
    view_->bookmarkList.assign(bookmarks.begin(), bookmarks.end());
    rebuildView();
}

void Recordset::setFilter(const Variant& filter) {
    switch (filter.type()) {
        case VarType::Empty:
        case VarType::Null:
            setFilter(FilterGroup::None);
            return;
        case VarType::String:
            setFilter(std::string_view(filter.str()));
            return;
        case VarType::Array:
            setFilter(std::span<const Variant>(filter.array()));
            return;
        default:
            break;
    }
    // Numbers fall through the type switch to here: 0 and 3 clear the filter, 1 selects pending
    // rows, and any other number or type raises.
    if (filter.isNumber()) {
        double g = filter.toDouble();
        if (g == 0 || g == 3) return setFilter(FilterGroup::None);
        if (g == 1) return setFilter(FilterGroup::Pending);
    }
    raiseRs(rserr::InvalidArgument, "Filter: unsupported filter value");
}

Variant Recordset::filter() const {
    // Returns the forms setFilter(const Variant&) accepts, so the value can be set back.
    switch (view_->kind) {
        case FilterKind::Criteria:
            return Variant(view_->criteria);
        case FilterKind::Pending:
            return Variant(int32_t{1});
        case FilterKind::Bookmarks:
            return Variant(view_->bookmarkList);
        case FilterKind::None:
            break;
    }
    return Variant(int32_t{0});
}

void Recordset::setSort(std::string_view sort) {
    requireOpen(*table_);
    // Parsing before the commit keeps a bad sort from changing anything.
    auto keys = parseSort(*table_, sort);
    finishPendingEdit();
    View& v = *view_;
    sync(*table_, v);
    if (keys.empty()) {
        v.sorted = false;
        v.sortOrder.clear();
        // An empty sort frees the order's memory.
        v.sortOrder.shrink_to_fit();
        v.sortText.clear();
    } else {
        std::vector<uint32_t> rows;
        rows.reserve(table_->slots());
        // All live rows are sorted, including rows the filter hides, so a later filter change
        // reuses this order without sorting again.
        for (uint32_t r = 0; r < table_->slots(); ++r)
            if (table_->status[r] != kRemoved) rows.push_back(r);
        v.sortOrder = sortRows(*table_, std::move(rows), keys);
        v.sorted = true;
        v.sortText.assign(sort);
    }
    rebuildView();
}

const std::string& Recordset::sort() const noexcept {
    return view_->sortText;
}

bool Recordset::find(std::string_view criterion, int64_t skip, SearchDirection direction,
                     const Variant& start) {
    requireOpen(*table_);
    // Compiling first means a bad criterion raises with the cursor unmoved.
    auto f = Filter::compile(*table_, criterion, true, "Find");
    finishPendingEdit();
    View& v = *view_;
    compactView(*table_, v);
    const int64_t size = static_cast<int64_t>(v.ids.size());
    const int64_t step = direction == SearchDirection::Backward ? -1 : 1;
    int64_t base;
    if (!start.isEmpty() && !start.isMissing()) {
        uint32_t row;
        base = bookmarkRow(*table_, start, row) ? positionOf(*table_, v, row) : -1;
        if (base < 0) raiseRs(rserr::InvalidArgument, "Find: the start bookmark is not valid");
    } else if (v.ghost) {
        // From a ghost, a forward search starts at the row that took the vanished one's place, and
        // a backward search at the row before it.
        base = step > 0 ? v.pos : v.pos - 1;
    } else {
        base = v.pos;
        // From BOF a forward search starts at the first row; from EOF a backward search starts at
        // the last row.
        if (step > 0 && base < 0) base = 0;
        if (step < 0 && base >= size) base = size - 1;
    }
    v.ghost = false;
    // skip 0 tests the start row itself. Example: pos 2, skip 1, forward: rows 3, 4 and onward are
    // tested.
    for (int64_t i = base + skip * step; i >= 0 && i < size; i += step) {
        if (f->matches(*table_, v.ids[static_cast<size_t>(i)])) {
            v.pos = i;
            return true;
        }
    }
    // With no match the cursor ends at EOF going forward or at BOF going backward.
    v.pos = step > 0 ? size : -1;
    return false;
}

Ref<Recordset> Recordset::clone() {
    requireOpen(*table_);
    // The clone shares the table, so changes made through either one reach the other through sync.
    // Its own view starts with no filter or sort, on the first row.
    Ref<Recordset> c(new Recordset(table_));
    c->rebuildView();
    return c;
}

}  // namespace pelta
