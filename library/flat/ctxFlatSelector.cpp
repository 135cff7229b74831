// The flat reference lists as a selector of one kind's value: shown for
// picking under the kind's caption, searched by code or name (settlements
// and streets also with their prefix), narrowed to a country or a
// settlement when the caller names one.
#include "library/flat/ctxFlat.h"
#include "library/flat/mdFlatKinds.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Lets a caller pick one or more rows of a flat reference list of one kind. Init takes the kind
// and an optional scope key. pvInitSelector sets the caption and a quick filter with a search
// field and a scope field, whose text m_oQuickFilterExt_FilterClause turns into filter clauses.
// QuickFind and ShowSelect both fill m_vChosen with bookmarks of m_rsList and reset m_lNextItem,
// and GetNextItem walks that list, so chosen items are read only after one of those calls; Reset
// clears them. Single-row lookups filter clones of m_rsList rather than m_rsList itself.
constexpr const char* kObjectName = "ctxFlat";
constexpr const char* kSelectTitle = "Изберете стойност от референтна номенклатура '%1'";
constexpr const char* kFindHint = "(префикс '/' за търсене по код)";

// Only kinds 52 and 53 are treated as having a NamePrefix field, which QuickFind matches and
// GetNextItem puts before the name; they are also the only kinds pvScopeField can narrow.
bool HasPrefixes(int32_t Kind) {
    return Kind == 52 || Kind == 53;
}

}  // namespace

// The caption names the kind. The scope field lists no columns, so its clause comes only from the
// FilterClause handler. The stored scope is put into that field at once, so the first list is
// already narrowed. When the extender can't be created the selector runs without quick filtering,
// and Init and Reset skip their filter steps.
void ctxFlat::pvInitSelector() {
    m_oForm->SetCaption(Printf(kSelectTitle, FlatKindCaption(m_lKind)));
    m_oQuickFilterExt = CreateQuickFilterExtender(this, m_oGridExt.get(), kFindHint);
    if (!m_oQuickFilterExt) return;
    m_oQuickFilterExt->AddField(kFilterFind, "Търсене", {"Code", "Name"});
    m_oQuickFilterExt->AddField(kFilterScope, "flat-scope", {});
    m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                      std::string& Clause, bool& Handled) {
        m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
    };
    m_oQuickFilterExt->SetText(kFilterScope, m_sScope);
}

// Param is the kind, optionally followed by '|' and a scope key. "53|{guid}" gives kind 53
// narrowed to that key. With "53" alone, find() returns npos, so substr takes the whole text as
// the kind and the scope stays empty. An unknown kind returns False and leaves the state
// unchanged, and a scope that is not a GUID is dropped.
bool ctxFlat::Init(pelta::Object* Owner, const std::string& Param) {
    (void)Owner;
    try {
        const size_t bar = Param.find('|');
        const int32_t kind = C2Lng(pelta::Variant(Param.substr(0, bar)));
        if (!FindFlatKind(kind)) return false;
        const std::string scope = bar == std::string::npos ? std::string() : Param.substr(bar + 1);
        m_bSelector = true;
        // Only a change of kind marks the list for refetching, so calling Init again with the same
        // kind keeps the loaded rows.
        if (kind != m_lKind) {
            m_lKind = kind;
            m_bRefetch = true;
        }
        m_sScope = IsGuid(scope) ? scope : std::string();
        if (m_oForm) m_oForm->SetCaption(Printf(kSelectTitle, FlatKindCaption(m_lKind)));
        // Shown again, the selector shows the new kind's rows.
        if (m_oForm && m_bRefetch) m_oForm->Refresh();
        if (m_oQuickFilterExt) {
            m_oQuickFilterExt->SetText(kFilterScope, m_sScope);
            // With no refetch pending the rows stay loaded, so the filter is applied again for the
            // new scope to take effect; with a refetch pending, the Refresh above takes its place.
            if (!m_bRefetch) m_oQuickFilterExt->Apply();
        }
        return true;
    } catch (...) {
        PrintError("IZonSelectorInit_Init", kObjectName);
        return false;
    }
}

// Names the column that the scope key is compared with. An empty result means the kind can't be
// narrowed, and FilterClause and pvSingleRow then ignore the scope.
std::string ctxFlat::pvScopeField() const {
    if (m_lKind == 52) return "Country_ID";
    if (m_lKind == 53) return "City_ID";
    return {};
}

void ctxFlat::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                             std::string& Clause, bool& Handled) {
    try {
        // Handled starts True and Clause starts empty, so a scope text that isn't a GUID, or a
        // kind without a scope column, yields no clause but still counts as handled.
        Handled = true;
        Clause.clear();
        if (FilterID == kFilterScope) {
            if (IsGuid(Text) && !pvScopeField().empty())
                Clause = FilterEquals(pvScopeField(), Text);
        } else if (FilterID == kFilterFind && !Text.empty()) {
            // A leading '/' searches the code only, so "/12" becomes a Code match on "12". Any
            // other text matches either Code or Name.
            if (Text.rfind("/", 0) == 0)
                Clause = FilterLike("Code", Text.substr(1), false);
            else
                Clause = "(" + FilterLike("Code", Text, false) + ") OR (" +
                         FilterLike("Name", Text) + ")";
        } else {
            // Reached by an empty search text, which stays handled with no clause, and by any
            // other filter ID, which is left unhandled for the extender's own rule.
            Handled = FilterID == kFilterFind;
        }
    } catch (...) {
        // A failure leaves Handled True with no clause, so this field then doesn't narrow the
        // list.
        Clause.clear();
        PrintError("m_oQuickFilterExt_FilterClause", kObjectName);
    }
}

// Loads the list on first use or after a change of kind. Returns False when there is no form or
// when the refresh leaves no recordset.
bool ctxFlat::pvEnsureList() {
    if (!m_oForm) return false;
    if (m_rsList && !m_bRefetch) return true;
    return m_oForm->Refresh() && m_rsList;
}

// Returns the bookmark of the only row that matches Criterion, AND-ed with the scope when one is
// set. Zero or several matches give an empty Variant, so ambiguous text never picks a row.
pelta::Variant ctxFlat::pvSingleRow(const std::string& Criterion) {
    if (Criterion.empty() || !m_rsList) return {};
    std::string criterion = Criterion;
    if (!m_sScope.empty() && !pvScopeField().empty())
        criterion = "(" + FilterEquals(pvScopeField(), m_sScope) + ") AND (" + Criterion + ")";
    auto rows = m_rsList->clone();
    rows->setFilter(criterion);
    if (rows->recordCount() != 1) return {};
    rows->moveFirst();
    return rows->bookmark();
}

// Tries criteria from strict to loose and takes the first that matches exactly one row. A GUID is
// looked up by ID only. '/' plus a code tries an exact Code match, then a Code like. '/' alone
// builds no steps and returns False. Other text tries the prefix forms first, then Name equal,
// Code equal, Code like and Name like, each only where its column exists.
bool ctxFlat::QuickFind(const std::string& Text, pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        if (Text.empty() || !pvEnsureList()) return false;
        const bool hasCode = m_rsList->fieldIndex("Code") >= 0;
        std::vector<std::string> steps;
        if (IsGuid(Text)) {
            steps.push_back(FilterEquals("ID", Text));
        } else if (Text.rfind("/", 0) == 0) {
            if (hasCode && Text.size() > 1) {
                steps.push_back(FilterEquals("Code", Text.substr(1)));
                steps.push_back(FilterLike("Code", Text.substr(1), false));
            }
        } else {
            // "гр. Пловдив", "ул. Шипка": the prefix and the name.
            const size_t space = Text.find(' ');
            // "гр.  Пловдив" splits at the first space into prefix "гр." and, after the extra
            // spaces are dropped, name "Пловдив". Text that ends in that space leaves an empty
            // name, and these steps are skipped.
            if (HasPrefixes(m_lKind) && space != std::string::npos) {
                const std::string prefix = Text.substr(0, space);
                std::string name = Text.substr(space + 1);
                while (!name.empty() && name.front() == ' ')
                    name.erase(name.begin());
                if (!name.empty()) {
                    steps.push_back("(" + FilterEquals("NamePrefix", prefix) + ") AND (" +
                                    FilterEquals("Name", name) + ")");
                    steps.push_back("(" + FilterEquals("NamePrefix", prefix) + ") AND (" +
                                    FilterLike("Name", name, false) + ")");
                }
            }
            if (m_rsList->fieldIndex("Name") >= 0) steps.push_back(FilterEquals("Name", Text));
            if (hasCode) steps.push_back(FilterEquals("Code", Text));
            if (hasCode) steps.push_back(FilterLike("Code", Text, false));
            if (m_rsList->fieldIndex("Name") >= 0) steps.push_back(FilterLike("Name", Text, false));
        }
        for (const std::string& step : steps) {
            pelta::Variant row = pvSingleRow(step);
            if (row.isEmpty()) continue;
            // The found row becomes the only chosen item, so the next GetNextItem returns it.
            m_vChosen = {row};
            m_lNextItem = 0;
            Result = row;
            return true;
        }
        return false;
    } catch (...) {
        ShowError("IZonSelector_QuickFind", kObjectName, m_oDef.Caption);
        return false;
    }
}

// A search text that QuickFind resolves to one row returns that row's ID at once, without touching
// the grid.
bool ctxFlat::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                         pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        if (!pvEnsureList()) return false;
        const std::string search = C2Str(SearchText);
        pelta::Variant found;
        if (!search.empty() && QuickFind(search, found)) {
            auto row = m_rsList->clone();
            row->setBookmark(found);
            Result = pelta::Variant(C2Str(row->value("ID")));
            return true;
        }
        // Otherwise the search text goes into the find field, which is reapplied only when its
        // text differs from what is already there.
        if (m_oQuickFilterExt && !SearchText.isEmpty() &&
            m_oQuickFilterExt->Text(kFilterFind) != search) {
            m_oQuickFilterExt->SetText(kFilterFind, search);
            m_oQuickFilterExt->Apply();
        }
        const std::string current = C2Str(CurrentValue);
        // A GUID current value becomes the grid's current row. The chosen items are the selected
        // rows, or the current row when none is selected.
        if (IsGuid(current)) m_oGridExt->MoveToRow(FilterEquals("ID", current));
        m_vChosen = m_oGridExt->SelectedBookmarks();
        if (m_vChosen.empty() && m_oGridExt->HasCurrentRow())
            m_vChosen.push_back(m_oGridExt->CurrentBookmark());
        m_lNextItem = 0;
        std::vector<std::string> keys;
        auto row = m_rsList->clone();
        for (const auto& b : m_vChosen) {
            row->setBookmark(b);
            keys.push_back(C2Str(row->value("ID")));
        }
        // The keys are joined with the \x01 character, so two rows give "key1\x01key2". Returns
        // False when nothing was chosen.
        Result = pelta::Variant(JoinTexts(keys, "\x01"));
        return !keys.empty();
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, m_oDef.Caption);
        return false;
    }
}

// The key and the name (settlements and streets with their prefix).
bool ctxFlat::GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) {
    try {
        // Each call returns the next chosen row and advances m_lNextItem. A bookmark that can no
        // longer be set on the list is skipped and doesn't end the walk. Returns False once every
        // item has been read or when there is no list.
        while (m_rsList && m_lNextItem < m_vChosen.size()) {
            const pelta::Variant bookmark = m_vChosen[m_lNextItem++];
            auto row = m_rsList->clone();
            try {
                row->setBookmark(bookmark);
            } catch (const pelta::Error&) {
                continue;
            }
            ID = row->value("ID");
            std::string name = row->fieldIndex("Name") >= 0 ? C2Str(row->value("Name")) : "";
            if (HasPrefixes(m_lKind)) {
                const std::string prefix = C2Str(row->value("NamePrefix"));
                // An empty prefix leaves the name alone, so no leading space is added; prefix
                // "ул." and name "Шипка" give "ул. Шипка".
                if (!prefix.empty()) name = prefix + " " + name;
            }
            Name = pelta::Variant(name);
            Item = bookmark;
            return true;
        }
        return false;
    } catch (...) {
        PrintError("IZonSelector_GetNextItem", kObjectName);
        return false;
    }
}

// Clears the chosen items. Only when a search text is set does it empty and reapply the find
// filter, leaving the scope as it is. Always returns True.
bool ctxFlat::Reset() {
    m_lNextItem = 0;
    m_vChosen.clear();
    if (m_oQuickFilterExt && !m_oQuickFilterExt->Text(kFilterFind).empty()) {
        m_oQuickFilterExt->SetText(kFilterFind, {});
        m_oQuickFilterExt->Apply();
    }
    return true;
}

}  // namespace PeltaNom15
