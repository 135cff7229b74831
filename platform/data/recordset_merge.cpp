// Rows kept in their byte form brought up to date: the rows that changed
// taken out and their new versions put in their places by the rows' order,
// column by column, without a value object per cell.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/automation/error.h"
#include "platform/data/recordset_impl.h"
#include "platform/data/recordset_writer.h"

namespace pelta {

using namespace rsimpl;

namespace {

// Where each row of the result comes from: a kept row (>= 0) or a row of
// the changes (-1 - its index).
using Plan = std::vector<int64_t>;

struct KeyHash {
    size_t operator()(const std::array<uint8_t, 16>& k) const noexcept {
        uint64_t a, b;
        std::memcpy(&a, k.data(), 8);
        std::memcpy(&b, k.data() + 8, 8);
        return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

// Text of row `r` of a text column, or nothing for Null.
std::string_view textOf(const Column& c, uint32_t r) {
    return c.isNull(r) ? std::string_view() : c.text(r);
}

template <class T>
void gather(std::vector<T>& out, const std::vector<T>& kept, const std::vector<T>& changes,
            const Plan& plan) {
    out.reserve(plan.size());
    for (int64_t p : plan)
        out.push_back(p >= 0 ? kept[static_cast<size_t>(p)] : changes[static_cast<size_t>(-1 - p)]);
}

// Column `to` of the result, of the kept column `a` and the changes' `b`.
void mergeColumn(Column& to, Column& a, Column& b, const Plan& plan) {
    to.type = a.type;
    to.nulls.assign((plan.size() + 63) / 64, 0);
    auto isNull = [&](int64_t p) {
        return p >= 0 ? a.isNull(static_cast<uint32_t>(p))
                      : b.isNull(static_cast<uint32_t>(-1 - p));
    };
    bool any = false;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (isNull(plan[i]))
            to.setNull(static_cast<uint32_t>(i), true);
        else
            any = true;
    }
    if (!any) {
        to.nullRows = static_cast<uint32_t>(plan.size());
        return;
    }
    a.holdValues();
    b.holdValues();
    if (!isTextType(a.type)) {
        onValues(a.type, [&](auto values) { gather(to.*values, a.*values, b.*values, plan); });
        return;
    }
    to.spans.reserve(plan.size());
    if (a.shared) {
        // Values the kept rows share stay shared: the kept bytes whole, the
        // changes' after them.
        to.shared = true;
        to.arena = std::move(a.arena);
        const auto shift = static_cast<uint32_t>(to.arena.size());
        if (size_t{shift} + b.arena.size() > UINT32_MAX)
            raiseRs(rserr::MultipleStep, "The text storage of the recordset is full");
        to.arena.append(b.arena);
        for (int64_t p : plan) {
            if (p >= 0) {
                to.spans.push_back(a.spans[static_cast<size_t>(p)]);
            } else {
                const TextSpan s = b.spans[static_cast<size_t>(-1 - p)];
                to.spans.push_back(s.length ? TextSpan{s.offset + shift, s.length}
                                            : TextSpan{0, 0});
            }
        }
        return;
    }
    // Each value after the one before, as the rows were read.
    for (int64_t p : plan) {
        const std::string_view v =
            p >= 0 ? a.text(static_cast<uint32_t>(p)) : b.text(static_cast<uint32_t>(-1 - p));
        if (to.arena.size() + v.size() > UINT32_MAX)
            raiseRs(rserr::MultipleStep, "The text storage of the recordset is full");
        to.spans.push_back(
            {static_cast<uint32_t>(to.arena.size()), static_cast<uint32_t>(v.size())});
        to.arena.append(v);
    }
}

}  // namespace

RecordsetWriter RecordsetWriter::merged(std::span<const uint8_t> kept, RecordsetWriter&& changes,
                                        size_t key, size_t order,
                                        std::span<const std::array<uint8_t, 16>> replaced) {
    auto refuse = [](const char* why) {
        raise(errc::InvalidProcedureCall, why, "RecordsetWriter");
    };
    // The kept rows' key and order first; their other columns are read one
    // at a time as they are merged, so that the kept rows are never held
    // whole beside the merged ones.
    ByteReader r(kept);
    uint32_t version = 0;
    std::shared_ptr<Table> was = loadHead(r, version);
    Table& a = *was;
    const ByteReader columns = r;
    const size_t n = a.status.size();
    for (size_t f = 0; f < a.defs.size(); ++f) {
        loadColumn(r, a.cols[f], n, version);
        if (f != key && f != order) release(a.cols[f]);
    }
    loadOriginals(r, a);
    if (!r.atEnd()) r.fail("unexpected bytes after the recordset");
    Table& b = *changes.table_;
    if (changes.written_ || !changes.order_.empty()) refuse("The changes were sorted or written");
    if (!sameFields(a, b)) refuse("The changes are of other fields");
    if (!wholeRows(b)) refuse("The rows are not whole");
    if (key >= a.defs.size() || order >= a.defs.size() || a.defs[key].type != FieldType::Guid ||
        !isTextType(a.defs[order].type))
        refuse("The key or the order is not a field of its kind");
    if (!a.originals.empty() || std::any_of(a.status.begin(), a.status.end(), [](uint8_t s) {
            return s != static_cast<uint8_t>(RowStatus::Unmodified);
        }))
        refuse("The kept rows have changes of their own");

    // The kept rows in order but those replaced, and the changes each
    // before the first kept row that comes after it.
    const std::unordered_set<std::array<uint8_t, 16>, KeyHash> gone(replaced.begin(),
                                                                    replaced.end());
    const Column& keys = a.cols[key];
    const Column& keptOrder = a.cols[order];
    const Column& changedOrder = b.cols[order];
    Plan plan;
    plan.reserve(a.slots() + b.slots());
    uint32_t next = 0;
    for (uint32_t row = 0; row < a.slots(); ++row) {
        if (!keys.isNull(row) && keys.held() && gone.count(keys.guid[row])) continue;
        const std::string_view at = textOf(keptOrder, row);
        while (next < b.slots() && textOf(changedOrder, next) < at)
            plan.push_back(-1 - static_cast<int64_t>(next++));
        plan.push_back(row);
    }
    while (next < b.slots())
        plan.push_back(-1 - static_cast<int64_t>(next++));
    if (plan.size() >= UINT32_MAX) refuse("Too many rows");

    RecordsetWriter out(a.defs);
    Table& t = *out.table_;
    // Each column given back once merged: the kept rows are not held twice.
    ByteReader again = columns;
    for (size_t f = 0; f < a.defs.size(); ++f) {
        Column read;
        read.type = a.cols[f].type;
        loadColumn(again, read, n, version);
        if (f != key && f != order) a.cols[f] = std::move(read);
        mergeColumn(t.cols[f], a.cols[f], b.cols[f], plan);
        release(a.cols[f]);
        release(b.cols[f]);
    }
    t.status.assign(plan.size(), static_cast<uint8_t>(RowStatus::Unmodified));
    changes.table_ = std::make_unique<Table>();
    return out;
}

}  // namespace pelta
