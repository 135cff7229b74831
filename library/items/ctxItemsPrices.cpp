/*
 * Computes each items-list row's price, store quantities, discount and text of other prices from
 * result sets kept in a shared cache. Per-item sets are reached through cItemIndex: cPositions
 * binary-searches a set cached whole, and cItemPages holds pages a loader read for the items being
 * drawn. Rows gives an item's opaque positions and At moves the index's reader onto one. Indexes,
 * memos and list keys live in the cache under their own slot names and are made on first use by
 * Derived. Row reads an item's keys by bookmark and then calls Price, Stock, Discount and
 * AdditionalPrices; Prepare lets pages be read in batches before drawing.
 */
#include "library/items/ctxItemsPrices.h"

#include <algorithm>
#include <unordered_set>

#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

using pelta::Decimal;

// Where an item's rows of a per-item set stand, as opaque positions, and
// the set standing on such a position.
class cItemIndex : public pelta::Object {
public:
    // The reference is owned by the index; ItemRows copies it, so a later Forget erasing the entry
    // does not touch the caller's rows.
    virtual const std::vector<int64_t>& Rows(const std::string& Item) = 0;
    // Each index has one reader, so the returned set stands on Position only until the next call
    // that moves that reader.
    virtual pelta::Recordset& At(int64_t Position) = 0;
};

// What the list row of an item gives the computations.
struct cItemKeys {
    // Read from the list's "ID", "DefCurrency_ID" and "Measure_ID" columns; Measure is passed on
    // as the item's base measure, and Vat is zero when the column is empty.
    std::string ID, DefCurrency, Measure;
    Decimal Vat;
};

namespace {

// Stands before every entry and after the last one in a stored code list; SplitCodeList drops the
// empty pieces this leaves.
constexpr char kSep = '\x7F';
// Decimals kept by computed prices and by stock quantities converted to another measure.
constexpr int kPriceScale = 8;

// A memo of values by key, kept in the cache as a derived index.
template <class K, class V>
class cMemo final : public pelta::Object {
public:
    // Entries stay until the whole slot is dropped or Forget erases one item's entry.
    std::unordered_map<K, V> Map;
};

// The rows of a whole set ordered by "Itm_ID", found by binary search and
// remembered per item.
class cPositions final : public cItemIndex {
public:
    // m_lField is negative when the set has no "Itm_ID" column, and then Rows treats the set as
    // having no records.
    explicit cPositions(const RecordsetRef& Set)
        : m_rs(Set->clone()), m_lField(Set->fieldIndex("Itm_ID")) {}

    // Every search result is memoised, empty ones included, so each item is searched for at most
    // once per index.
    const std::vector<int64_t>& Rows(const std::string& Item) override {
        auto it = m_oMemo.find(Item);
        if (it != m_oMemo.end()) return it->second;
        std::vector<int64_t> rows;
        const int64_t n = m_lField < 0 ? 0 : m_rs->recordCount();
        // Positions are 1-based and hi = n + 1 stands past the end. Keys A, B, B, C and Item B:
        // mid 2 is not below, so hi = 2; mid 1 (A) is below, so lo = 2. The loop on the next lines
        // then collects 2 and 3 and stops at C. The search relies on the set being in the same
        // byte-wise order as std::string comparison.
        int64_t lo = 1, hi = n + 1;  // first position whose key is not below Item
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (Key(mid) < Item)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int64_t p = lo; p <= n && Key(p) == Item; ++p)
            rows.push_back(p);
        // unordered_map keeps element references valid across later inserts, so the returned
        // reference outlives further searches.
        return m_oMemo.emplace(Item, std::move(rows)).first->second;
    }

    pelta::Recordset& At(int64_t Position) override {
        m_rs->setAbsolutePosition(Position);
        return *m_rs;
    }

private:
    // Moves the same reader At hands out, so a set taken from At no longer stands where it was
    // after a Rows call.
    std::string Key(int64_t Position) {
        m_rs->setAbsolutePosition(Position);
        return C2Str(m_rs->value(static_cast<size_t>(m_lField)));
    }

    RecordsetRef m_rs;
    int m_lField;
    std::unordered_map<std::string, std::vector<int64_t>> m_oMemo;
};

// The rows of a per-item set read for some items only, a page at a time as
// the list draws them: which items were read and where each one's rows are
// (the page in the high bits of a position, the row in the low ones).
class cItemPages final : public cItemIndex {
public:
    // Also true for items whose read found no rows or failed, so they are not asked for again
    // until Forget.
    bool Knows(const std::string& Item) const { return m_oRows.count(Item) != 0; }

    // A page read for `Items`; rows of an item read before are left out, and
    // an item without rows (or a page that could not be read) has none.
    void Add(const RecordsetRef& Page, const std::vector<std::string>& Items) {
        // Every item is marked as read before the page is checked, so an item of a failed or empty
        // read keeps an empty row list.
        std::vector<std::string> fresh;
        for (const auto& item : Items)
            if (m_oRows.emplace(item, std::vector<int64_t>()).second) fresh.push_back(item);
        if (!Page || fresh.empty()) return;
        auto rs = Page->clone();
        // The first page read is kept as a template, so ItemSet can give a set with the right
        // columns for an item that has no rows.
        if (!m_rsShape) m_rsShape = Page->clone();
        const int field = rs->fieldIndex("Itm_ID");
        if (field < 0 || rs->recordCount() == 0) return;
        // The page's index goes in the upper 32 bits: the third page read (index 2), row 7,
        // becomes (2 << 32) | 7, and At splits it back.
        const int64_t page = static_cast<int64_t>(m_vPages.size()) << kPageShift;
        // Sorted for the binary search below; rows of items not in `fresh` are skipped, so an item
        // read earlier never gets duplicate rows.
        std::sort(fresh.begin(), fresh.end());
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            const std::string item = C2Str(rs->value(static_cast<size_t>(field)));
            if (!std::binary_search(fresh.begin(), fresh.end(), item)) continue;
            m_oRows[item].push_back(page | rs->absolutePosition());
        }
        // The page is kept even when none of its rows matched, so page indexes stay in step with
        // m_vPages.
        m_vPages.push_back(std::move(rs));
    }

    const std::vector<int64_t>& Rows(const std::string& Item) override {
        // A static empty vector gives unknown items a reference that stays valid.
        static const std::vector<int64_t> none;
        auto it = m_oRows.find(Item);
        return it == m_oRows.end() ? none : it->second;
    }

    // The rows of an item as a set of their own (none when nothing was read).
    RecordsetRef ItemSet(const std::string& Item) {
        const auto& rows = Rows(Item);
        // An item's rows all come from the one Add that read it, so its first row names the page
        // holding all of them.
        const RecordsetRef& from =
            rows.empty() ? m_rsShape : m_vPages.at(static_cast<size_t>(rows.front() >> kPageShift));
        if (!from) return {};
        auto rs = from->clone();
        // A clone of the whole page filtered to the item, so the page's own reader is left where
        // it was.
        rs->setFilter(FilterEquals("Itm_ID", Item));
        return rs;
    }

    // Only the row list is dropped; the old page stays in m_vPages, and the item is read again the
    // next time IndexOf or Load sees it.
    void Forget(const std::string& Item) { m_oRows.erase(Item); }

    pelta::Recordset& At(int64_t Position) override {
        auto& rs = *m_vPages.at(static_cast<size_t>(Position >> kPageShift));
        // The low 32 bits are the row's 1-based position within its page.
        rs.setAbsolutePosition(Position & ((int64_t{1} << kPageShift) - 1));
        return rs;
    }

private:
    static constexpr int kPageShift = 32;
    std::vector<RecordsetRef> m_vPages;
    RecordsetRef m_rsShape;
    std::unordered_map<std::string, std::vector<int64_t>> m_oRows;
};

// A reader of the list that stays for as long as the list, with the keys
// read through it by bookmark.
class cListKeys final : public pelta::Object {
public:
    // The reader is a clone of the list, moved by Keys on each bookmark not seen yet; Map is keyed
    // by the bookmark as an integer.
    explicit cListKeys(const RecordsetRef& List) : Reader(List->clone()) {}
    RecordsetRef Reader;
    std::unordered_map<int64_t, cItemKeys> Map;
};

// Returns the T already in slot Name; if the slot is empty or holds another type, it makes a T
// from Args and puts it there. Args are used only on creation, so an index keeps the set it was
// first built from until its slot is dropped.
template <class T, class... A>
T& Derived(ICacheDefExtender* Cache, const char* Name, A&&... Args) {
    pelta::Variant v = Cache->Item(Name);
    if (auto* t = dynamic_cast<T*>(v.object())) return *t;
    auto made = pelta::makeRef<T>(std::forward<A>(Args)...);
    Cache->SetItem(Name, pelta::Variant(pelta::ObjectRef(made)));
    // The cache's variant holds a reference to the object, so it outlives `made`.
    return *made;  // the cache holds it
}

// Null when the slot holds nothing or something other than a Recordset.
RecordsetRef CachedSet(ICacheDefExtender* Cache, const char* Name) {
    pelta::Variant v = Cache->Item(Name);
    return pelta::Ref<pelta::Recordset>(pelta::query<pelta::Recordset>(v.object()));
}

// Null, empty and unconvertible values all give no value, so callers treat bad data like missing
// data.
std::optional<Decimal> DecimalOf(const pelta::Variant& v) {
    if (v.isNull() || v.isEmpty()) return std::nullopt;
    try {
        return v.toDecimal();
    } catch (const pelta::Error&) {
        return std::nullopt;
    }
}

}  // namespace

// ---- texts -----------------------------------------------------------------------------

// The Bulgarian way: thousands parted by a no-break space, a decimal comma
// ("2 884,32").
std::string FormatNumber(const Decimal& Value, int MinDecimals, int MaxDecimals) {
    // Rounds first so that trimming and grouping work on the digits shown, and takes the sign
    // apart. -2884.3200 with 2 and 8 gives whole "2884" and frac "32"; the separator goes before
    // the "8" (3 digits remain), giving "-2 884,32".
    const Decimal r = Value.round(MaxDecimals);
    std::string plain = r.abs().toString();
    std::string whole = plain, frac;
    if (auto dot = plain.find('.'); dot != std::string::npos) {
        whole = plain.substr(0, dot);
        frac = plain.substr(dot + 1);
    }
    // Strips trailing zeros down to MinDecimals, then pads up to it, so 1.5 with 2..8 gives "50"
    // and 1.123 gives "123".
    while (static_cast<int>(frac.size()) > MinDecimals && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    while (static_cast<int>(frac.size()) < MinDecimals)
        frac.push_back('0');
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += "\u00a0";
        grouped.push_back(whole[i]);
    }
    // A value that rounds to zero, such as -0.001 at 2 decimals, shows no minus sign: "0,00".
    std::string out = (r.negative() && !r.isZero()) ? "-" : "";
    out += grouped;
    if (!frac.empty()) out += "," + frac;
    return out;
}

// Empty pieces are dropped, so a list made as separator, A, separator, B, separator gives {A, B},
// and consecutive separators give nothing.
std::vector<std::string> SplitCodeList(const std::string& List) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < List.size()) {
        size_t sep = List.find(kSep, start);
        if (sep == std::string::npos) sep = List.size();
        if (sep > start) out.push_back(List.substr(start, sep - start));
        start = sep + 1;
    }
    return out;
}

std::string ShowCodeList(const std::string& List) {
    std::string out;
    for (const auto& e : SplitCodeList(List))
        out += (out.empty() ? "" : "; ") + e;
    return out;
}

// ---- pricing ---------------------------------------------------------------------------

cItemsPricing::cItemsPricing(ICacheDefExtender* Cache, const cItemsSelection& Selection)
    : m_oCache(Cache), m_oSel(Selection) {}

// Without a loader, per-item sets must be cached whole, or every item has no rows.
void cItemsPricing::SetLoader(cItemSetsLoader Loader) {
    m_fLoader = std::move(Loader);
}

// A set cached whole wins, with its cPositions kept in the Index slot. Otherwise the pages live in
// the Set's own slot, and an item they do not know triggers a Load of that item alone for every
// per-item set missing it. Null when there is neither a cached set nor a loader.
cItemIndex* cItemsPricing::IndexOf(const char* Set, const char* Index, const std::string& ItemID) {
    if (auto set = CachedSet(m_oCache, Set)) return &Derived<cPositions>(m_oCache, Index, set);
    if (!m_fLoader) return nullptr;
    if (!Derived<cItemPages>(m_oCache, Set).Knows(ItemID)) Load({ItemID});
    return &Derived<cItemPages>(m_oCache, Set);
}

std::vector<int64_t> cItemsPricing::ItemRows(const char* Set, const char* Index,
                                             const std::string& ItemID) {
    // An empty ID gives no rows and never starts a read.
    if (ItemID.empty()) return {};
    auto* index = IndexOf(Set, Index, ItemID);
    return index ? index->Rows(ItemID) : std::vector<int64_t>();
}

RecordsetRef cItemsPricing::ItemSet(const char* Set, const char* Index, const std::string& ItemID) {
    if (auto set = CachedSet(m_oCache, Set)) {
        auto rs = set->clone();
        rs->setFilter(FilterEquals("Itm_ID", ItemID));
        return rs;
    }
    if (!m_fLoader || ItemID.empty()) return {};
    // Called only so the item's page is read if it is not read yet.
    IndexOf(Set, Index, ItemID);
    return Derived<cItemPages>(m_oCache, Set).ItemSet(ItemID);
}

// `sets` lists each per-item set missing at least one of the items, and `wanted` is the union of
// those items without duplicates. Every read asks all of them for all those sets, and Add then
// skips items a set already knows.
void cItemsPricing::Load(const std::vector<std::string>& Items) {
    // The sets some of the items were not read in yet, and those items.
    std::vector<std::string> sets, wanted;
    std::unordered_set<std::string> seen;
    for (const char* set : itemsets::PerItem) {
        if (CachedSet(m_oCache, set)) continue;
        auto& pages = Derived<cItemPages>(m_oCache, set);
        bool some = false;
        for (const auto& item : Items) {
            if (item.empty() || pages.Knows(item)) continue;
            some = true;
            if (seen.insert(item).second) wanted.push_back(item);
        }
        if (some) sets.emplace_back(set);
    }
    // Reads in parts of kItemsPerRead: 1200 wanted items give reads of 500, 500 and 200.
    for (size_t from = 0; from < wanted.size(); from += kItemsPerRead) {
        const std::vector<std::string> part(
            wanted.begin() + static_cast<std::ptrdiff_t>(from),
            wanted.begin() +
                static_cast<std::ptrdiff_t>(std::min(wanted.size(), from + kItemsPerRead)));
        const auto answered = m_fLoader(part, sets);
        // A set not answered leaves its items without rows until read anew.
        for (const std::string& set : sets) {
            RecordsetRef page;
            // If a name is answered twice, the last answer is used; a set not answered gives a
            // null page, which Add records as no rows for the part's items.
            for (const auto& [name, rs] : answered)
                if (name == set) page = rs;
            Derived<cItemPages>(m_oCache, set.c_str()).Add(page, part);
        }
    }
}

// Bookmarks give no keys when the list is not cached. Load skips empty IDs and items already read,
// so preparing the same page twice reads nothing the second time.
void cItemsPricing::Prepare(const std::vector<pelta::Variant>& Bookmarks) {
    if (!m_fLoader) return;
    std::vector<std::string> items;
    items.reserve(Bookmarks.size());
    for (const auto& bookmark : Bookmarks)
        if (const cItemKeys* k = Keys(bookmark)) items.push_back(k->ID);
    Load(items);
}

// Drops the item from the page indexes and from the price and additional-price memos. Sets cached
// whole, their cPositions indexes and the list keys are left as they are.
void cItemsPricing::Forget(const std::string& ItemID) {
    for (const char* set : itemsets::PerItem)
        if (auto* pages = dynamic_cast<cItemPages*>(m_oCache->Item(set).object()))
            pages->Forget(ItemID);
    if (auto* prices = dynamic_cast<cMemo<std::string, cItemPrice>*>(
            m_oCache->Item(itemsets::ItemsPrices).object()))
        prices->Map.erase(ItemID);
    if (auto* additional = dynamic_cast<cMemo<std::string, std::string>*>(
            m_oCache->Item(itemsets::PriceAdditional).object()))
        additional->Map.erase(ItemID);
}

// Uses the first row whose "ID" matches; empty when the set is missing or empty, the ID is empty,
// or no row matches.
std::string cItemsPricing::CodeOf(const char* Set, const std::string& ID) {
    auto rs = CachedSet(m_oCache, Set);
    if (!rs || ID.empty()) return {};
    auto c = rs->clone();
    if (c->recordCount() == 0 || !c->find(FilterEquals("ID", ID))) return {};
    return C2Str(c->value("Code"));
}

pelta::Recordset* cItemsPricing::SetAt(const char* Set, const char* Index, int64_t Position) {
    // A set cached whole is read through its index; pages read for some
    // items are kept in the set's own slot.
    pelta::Variant v = m_oCache->Item(CachedSet(m_oCache, Set) ? Index : Set);
    auto* index = dynamic_cast<cItemIndex*>(v.object());
    return index ? &index->At(Position) : nullptr;
}

// "Rate" divided by "Units", with Units taken as 1 when the column is absent: Rate 2.5 with Units
// 100 gives 0.025.
std::optional<Decimal> cItemsPricing::CurrencyRate(const std::string& Currency) {
    auto rates = CachedSet(m_oCache, itemsets::CurrencyRatios);
    if (!rates || Currency.empty()) return std::nullopt;
    auto rs = rates->clone();
    if (rs->recordCount() == 0 || !rs->find(FilterEquals("Currency_ID", Currency)))
        return std::nullopt;
    auto rate = DecimalOf(rs->value("Rate"));
    Decimal units(1);
    if (rs->fieldIndex("Units") >= 0) {
        auto u = DecimalOf(rs->value("Units"));
        // A Units column that is present but empty gives no rate, rather than a default of 1.
        if (!u) return std::nullopt;
        units = *u;
    }
    if (!rate || rate->isZero() || units.isZero()) return std::nullopt;
    return *rate / units;
}

// The first ratio row whose Measure_ID matches (ASCII case-insensitive) decides; if its ratio is
// zero or empty, no later row is tried.
std::optional<Decimal> cItemsPricing::MeasureRatio(const std::string& ItemID,
                                                   const std::string& BaseMeasure,
                                                   const std::string& Measure) {
    if (Measure.empty() || pelta::equalsNoCaseAscii(Measure, BaseMeasure)) return Decimal(1);
    for (int64_t p : ItemRows(itemsets::MeasureRatios, itemsets::MeasureRatiosBmks, ItemID)) {
        auto rs = SetAt(itemsets::MeasureRatios, itemsets::MeasureRatiosBmks, p);
        if (!pelta::equalsNoCaseAscii(C2Str(rs->value("Measure_ID")), Measure)) continue;
        auto ratio = DecimalOf(rs->value("Ratio"));
        if (!ratio || ratio->isZero()) return std::nullopt;
        return ratio;
    }
    return std::nullopt;
}

// Memoised per item only when no Measure override is given. The memo key is the item alone, so a
// change to the selection shows only after the ItemsPrices slot is dropped.
cItemPrice cItemsPricing::Price(const std::string& ItemID, const std::string& DefCurrency,
                                const std::string& BaseMeasure, const Decimal& Vat,
                                const std::string& Measure) {
    auto& memo = Derived<cMemo<std::string, cItemPrice>>(m_oCache, itemsets::ItemsPrices);
    if (Measure.empty())
        if (auto it = memo.Map.find(ItemID); it != memo.Map.end()) return it->second;

    // The selection's currency overrides the item's default. The measure comes from the argument,
    // else the selection, else the item's base measure.
    const std::string wantCur = m_oSel.Currency.empty() ? DefCurrency : m_oSel.Currency;
    const std::string& measure = Measure.empty() ? m_oSel.Measure : Measure;
    const std::string wantMeas = measure.empty() ? BaseMeasure : measure;
    cItemPrice out;
    out.CurrencyID = wantCur;
    out.MeasureID = wantMeas;
    out.Rate = CurrencyRate(wantCur);

    struct Candidate {
        int64_t position;
        std::string currency, measure;
    };
    std::vector<Candidate> rows;
    // Candidates are gathered first because SetAt moves the shared reader; their positions are
    // kept so the chosen row can be revisited.
    for (int64_t p : ItemRows(itemsets::PriceList, itemsets::PriceListBmks, ItemID)) {
        auto rs = SetAt(itemsets::PriceList, itemsets::PriceListBmks, p);
        rows.push_back({p, C2Str(rs->value("Currency_ID")), C2Str(rs->value("Measure_ID"))});
    }
    // The row in the wanted currency and measure; else the nearest one to
    // convert from: same currency, same measure, the item's own, any.
    const Candidate* source = nullptr;
    int best = 0;
    for (const auto& c : rows) {
        const bool cur = pelta::equalsNoCaseAscii(c.currency, wantCur),
                   meas = pelta::equalsNoCaseAscii(c.measure, wantMeas);
        // Wanted EUR and kg: a row in BGN and kg scores 3 and one in EUR and pcs scores 4, so the
        // EUR row is used and only its measure is converted. On a tie the first row stays, since
        // only a higher score replaces it.
        const int score = cur && meas ? 5
                          : cur       ? 4
                          : meas      ? 3
                          : pelta::equalsNoCaseAscii(c.currency, DefCurrency) &&
                                  pelta::equalsNoCaseAscii(c.measure, BaseMeasure)
                              ? 2
                              : 1;
        if (score > best) best = score, source = &c;
    }
    if (source) {
        // Repositions the reader, which the candidate loop left on the last row.
        auto rs = SetAt(itemsets::PriceList, itemsets::PriceListBmks, source->position);
        auto price = DecimalOf(rs->value("BasePrice"));
        auto withVat = DecimalOf(rs->value("BasePriceWithVat"));
        bool ok = price.has_value();
        Decimal factor(1);
        if (ok && !pelta::equalsNoCaseAscii(source->measure, wantMeas)) {
            // Per wanted measure: per source measure times their ratio.
            auto to = MeasureRatio(ItemID, BaseMeasure, wantMeas);
            auto from = MeasureRatio(ItemID, BaseMeasure, source->measure);
            ok = to && from;
            // Multiplies by wanted ratio over source ratio: a box of ratio 12 from pcs of ratio 1
            // gives factor 12, so 0.5 per piece becomes 6 per box.
            if (ok) factor = factor * *to / *from;
        }
        if (ok && !pelta::equalsNoCaseAscii(source->currency, wantCur)) {
            // Through the national currency: both rates and their units.
            auto from = CurrencyRate(source->currency);
            ok = from && out.Rate;
            // Multiplies by source rate over wanted rate: a row at rate 1.95583, shown in a
            // currency of rate 1, gives factor 1.95583.
            if (ok) factor = factor * *from / *out.Rate;
        }
        // When any ratio or rate is missing, Available stays false and the price stays unset,
        // while the IDs and codes below are still filled in.
        if (ok) {
            out.Available = true;
            out.Price = (*price * factor).round(kPriceScale);
            // The row's own price with VAT gets the same factor; without one, VAT is applied as a
            // percentage, so 10 at Vat 20 gives 12.
            out.PriceWithVat =
                withVat ? (*withVat * factor).round(kPriceScale)
                        : (out.Price * (Decimal(1) + Vat / Decimal(100))).round(kPriceScale);
        }
    }
    out.MeasureCode = CodeOf("Measures", wantMeas);
    out.CurrencyCode = CodeOf("Currencies", wantCur);
    // A promotional type marks its prices.
    if (auto types = CachedSet(m_oCache, "PriceListType");
        types && !m_oSel.PriceListInUse.empty()) {
        auto t = types->clone();
        if (t->recordCount() > 0 && t->find(FilterEquals("ID", m_oSel.PriceListInUse)) &&
            C2Bool(t->value("IsPromo"))) {
            out.IsPromo = true;
            out.PromoType = m_oSel.PriceListInUse;
        }
    }
    // emplace never overwrites an entry, and only results without an override are stored.
    if (Measure.empty()) memo.Map.emplace(ItemID, out);
    return out;
}

// Only the item's first StoreSaldo row is used, and nothing is memoised. Missing values count as
// zero, while MinQuantity stays empty.
cItemStock cItemsPricing::Stock(const std::string& ItemID, const std::string& BaseMeasure,
                                const std::string& Measure) {
    const std::string& measure = Measure.empty() ? m_oSel.Measure : Measure;
    cItemStock out;
    auto rows = ItemRows(itemsets::StoreSaldo, itemsets::StoreSaldoBmks, ItemID);
    if (rows.empty()) return out;
    auto rs = SetAt(itemsets::StoreSaldo, itemsets::StoreSaldoBmks, rows.front());
    out.Found = true;
    out.Quantity = DecimalOf(rs->value("Quantity")).value_or(Decimal());
    out.Reserved = DecimalOf(rs->value("QuantityReserved")).value_or(Decimal());
    out.SecMeasure = DecimalOf(rs->value("QuantitySecMeasure")).value_or(Decimal());
    out.TotalSum = DecimalOf(rs->value("TotalSum")).value_or(Decimal());
    out.MinQuantity = DecimalOf(rs->value("MinQuantity"));
    out.MeasureID = BaseMeasure;
    // Quantity, Reserved and MinQuantity are divided by the ratio (24 pieces in boxes of ratio 12
    // give 2), while SecMeasure and TotalSum stay as read. With no ratio, the base quantities stay
    // under the other MeasureID, flagged as RatioMissing.
    if (!measure.empty() && !pelta::equalsNoCaseAscii(measure, BaseMeasure)) {
        out.OtherMeasure = true;
        out.MeasureID = measure;
        auto ratio = MeasureRatio(ItemID, BaseMeasure, measure);
        if (!ratio) {
            out.RatioMissing = true;
        } else {
            out.Quantity = (out.Quantity / *ratio).round(kPriceScale);
            out.Reserved = (out.Reserved / *ratio).round(kPriceScale);
            if (out.MinQuantity) out.MinQuantity = (*out.MinQuantity / *ratio).round(kPriceScale);
        }
    }
    return out;
}

// Reads the first DiscountItems row of the item, whose index slot is named Discounts; an empty or
// unreadable discount gives no value.
std::optional<Decimal> cItemsPricing::Discount(const std::string& ItemID) {
    const auto rows = ItemRows(itemsets::DiscountItems, itemsets::Discounts, ItemID);
    if (rows.empty()) return std::nullopt;
    return DecimalOf(
        SetAt(itemsets::DiscountItems, itemsets::Discounts, rows.front())->value("Discount"));
}

// Memoised per item, so Shown matters only on the first call. The shown currency and measure are
// left out, and rows without BasePriceWithVat are skipped, unconverted. Rows kg/EUR 12, kg/BGN
// 23.47 and pcs/EUR 1.5, with kg/EUR shown, give "kg: 23,47 BGN; pcs: 1,50 EUR".
std::string cItemsPricing::AdditionalPrices(const std::string& ItemID, const cItemPrice& Shown) {
    auto& memo = Derived<cMemo<std::string, std::string>>(m_oCache, itemsets::PriceAdditional);
    if (auto it = memo.Map.find(ItemID); it != memo.Map.end()) return it->second;
    // Measures in the order of their first price row; within a measure the
    // currencies, each price with VAT and its currency code.
    std::vector<std::pair<std::string, std::string>> measures;  // code, text
    for (int64_t p : ItemRows(itemsets::PriceList, itemsets::PriceListBmks, ItemID)) {
        auto rs = SetAt(itemsets::PriceList, itemsets::PriceListBmks, p);
        const std::string cur = C2Str(rs->value("Currency_ID"));
        const std::string meas = C2Str(rs->value("Measure_ID"));
        if (Shown.Available && pelta::equalsNoCaseAscii(cur, Shown.CurrencyID) &&
            pelta::equalsNoCaseAscii(meas, Shown.MeasureID))
            continue;
        auto price = DecimalOf(rs->value("BasePriceWithVat"));
        if (!price) continue;
        const std::string code = CodeOf("Measures", meas);
        const std::string entry = FormatNumber(*price, 2, 8) + " " + CodeOf("Currencies", cur);
        // Grouped by measure code, so measures sharing a code, or both lacking one, merge into one
        // entry.
        auto it = std::find_if(measures.begin(), measures.end(),
                               [&](const auto& m) { return m.first == code; });
        if (it == measures.end())
            measures.emplace_back(code, code + ": " + entry);
        else
            it->second += ", " + entry;
    }
    std::string text;
    for (const auto& m : measures)
        text += (text.empty() ? "" : "; ") + m.second;
    memo.Map.emplace(ItemID, text);
    return text;
}

const cItemKeys* cItemsPricing::Keys(const pelta::Variant& Bookmark) {
    auto list = CachedSet(m_oCache, itemsets::List);
    if (!list) return nullptr;
    auto& keys = Derived<cListKeys>(m_oCache, itemsets::ItemsCurrencyMeasure, list);
    // The bookmark, converted through double, keys the map; the reader moves only for bookmarks
    // not seen before.
    const int64_t mark = static_cast<int64_t>(Bookmark.toDouble());
    auto it = keys.Map.find(mark);
    if (it == keys.Map.end()) {
        auto& rs = keys.Reader;
        rs->setBookmark(Bookmark);
        cItemKeys k;
        k.ID = C2Str(rs->value("ID"));
        k.DefCurrency = C2Str(rs->value("DefCurrency_ID"));
        k.Measure = C2Str(rs->value("Measure_ID"));
        k.Vat = DecimalOf(rs->value("Vat")).value_or(Decimal());
        it = keys.Map.emplace(mark, std::move(k)).first;
    }
    return &it->second;
}

// Without a cached list, the row is the default one with an empty ID.
cItemRow cItemsPricing::Row(const pelta::Variant& Bookmark) {
    const cItemKeys* found = Keys(Bookmark);
    if (!found) return {};
    const cItemKeys k = *found;
    cItemRow row;
    row.ID = k.ID;
    // k.Measure is the item's base measure; the selection's measure is applied inside Price and
    // Stock.
    row.Price = Price(k.ID, k.DefCurrency, k.Measure, k.Vat);
    row.Stock = Stock(k.ID, k.Measure);
    row.Discount = Discount(k.ID);
    // Comes after Price because it leaves out the currency and measure that price is shown in.
    row.AdditionalPrices = AdditionalPrices(k.ID, row.Price);
    return row;
}

}  // namespace PeltaNom15
