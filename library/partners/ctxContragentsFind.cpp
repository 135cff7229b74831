// The partners' list as a selector, and the row filters built from typed
// text: the quick filter of the grid, the tree's dimension values and the
// selector's quick find.
#include "library/contracts/Constants.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/ctxContragents.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxContragents";
constexpr const char* kCaption = "Контрагенти";

// Fields an address search ("//") looks in, in order.
constexpr const char* kAddressFields[] = {
    "Address", "CountryName", "CityName",   "DeliveryAddress", "CorrespAddress",
    "Phone",   "Fax",         "Email",      "WebAddress",      "Bulstat",
    "TaxNo",   "DvskNo",      "DefMolName", "DefMolEgn",       "ContactName",
    "Note",    "Name2",       "PosCards"};

// Numbers are searched from their start, every other field anywhere.
bool FromStart(std::string_view Field) {
    return Field == "Bulstat" || Field == "TaxNo" || Field == "DvskNo";
}

// Empty parts are dropped and the separator goes only between kept parts, so Join({"a", "", "b"},
// ", ") gives "a, b". An all-empty list gives an empty string, which callers treat as no filter.
std::string Join(const std::vector<std::string>& Parts, const char* Separator) {
    std::string out;
    for (const auto& p : Parts)
        if (!p.empty()) out += (out.empty() ? "" : Separator) + p;
    return out;
}

// Every separator splits and empty pieces are kept, including a leading or a trailing one:
// "a\x01\x01b" gives "a", "", "b", and an empty Text gives one empty piece. Setting at to the size
// when no separator is left pushes from past the end and ends the loop.
std::vector<std::string> Split(const std::string& Text, char Separator) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= Text.size()) {
        size_t at = Text.find(Separator, from);
        if (at == std::string::npos) at = Text.size();
        out.push_back(Text.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

}  // namespace

// One alternative is built for each address field, and the alternatives are ORed. Once a list is
// loaded, fields that m_rsList lacks are skipped, so the filter does not name a column that is
// missing from the fetched rows.
std::string ctxContragents::pvAddressClause(const std::string& Text) {
    std::vector<std::string> parts;
    for (const char* field : kAddressFields) {
        if (m_rsList && m_rsList->fieldIndex(field) < 0) continue;
        const std::string_view f = field;
        // A leading asterisk on PosCards matches one whole stored card. Each stored number has
        // U+007F on both sides, so "*5678" needs U+007F right before and after 5678 and does not
        // hit 15678 or 56789. The size check keeps at least one character after the asterisk.
        if (f == "PosCards" && Text.size() >= 2 && Text[0] == '*') {
            // "*number": one whole card, between its separators.
            parts.push_back("[PosCards] LIKE '*\x7F" + pelta::likeEscape(Text.substr(1)) +
                            "\x7F*'");
            continue;
        }
        parts.push_back(FilterLike(field, Text, !FromStart(field)));
    }
    return Join(parts, " OR ");
}

// The prefix chooses the search: "//text" searches the address fields, "/text" searches Code, and
// anything else searches Name. For example, "/12" gives FilterLike on Code with "12", while a bare
// "/" or "//" gives an empty clause, so no filter is applied.
std::string ctxContragents::FindClause(const std::string& Text) {
    if (Text.rfind("//", 0) == 0) {
        if (CharCount(Text) < 3) return {};
        return pvAddressClause(Text.substr(2));
    }
    if (Text.rfind("/", 0) == 0) {
        if (Text.size() < 2) return {};
        return FilterLike("Code", Text.substr(1));
    }
    return FilterLike("Name", Text);
}

// Each value is looked up by Name among the dimension values, then its dimension is looked up by
// ID, and that dimension's Code names the list column to test. A value whose name, dimension or
// column is not found is dropped without a message. m_sGroupCaption is rebuilt from the kept
// values only, so it is empty when nothing matched.
std::string ctxContragents::GroupClause(const std::string& Values) {
    std::vector<std::string> parts, captions;
    for (std::string value : Split(Values, '\x01')) {
        // A path names its last part.
        if (auto slash = value.rfind('\\'); slash != std::string::npos)
            value = value.substr(slash + 1);
        if (value.empty() || !m_rsDimValues || !m_rsDimensions) continue;
        auto v = m_rsDimValues->clone();
        if (v->recordCount() == 0 || !v->find(FilterEquals("Name", value))) continue;
        auto d = m_rsDimensions->clone();
        if (d->recordCount() == 0 || !d->find(FilterEquals("ID", C2Str(v->value("Dimension_ID")))))
            continue;
        const std::string code = C2Str(d->value("Code"));
        if (code.empty() || !m_rsList || m_rsList->fieldIndex(code) < 0) continue;
        // The column holds the partner's values joined by "; ".
        const std::string e = pelta::likeEscape(value), f = "[" + code + "]";
        // The value can sit four ways in a "; "-joined cell: as the whole cell, first, last or in
        // the middle. With value V, the cell "V; W" matches the second test, "U; V" the third and
        // "U; V; W" the fourth, while "VW" matches none.
        parts.push_back("(" + FilterEquals(code, value) + " OR " + f + " LIKE '" + e + "; *' OR " +
                        f + " LIKE '*; " + e + "' OR " + f + " LIKE '*; " + e + "; *')");
        captions.push_back(value + " (" + code + ")");
    }
    m_sGroupCaption = Join(captions, ", ");
    return Join(parts, " OR ");
}

void ctxContragents::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                    std::string& Clause, bool& Handled) {
    try {
        // Handled tells the quick filter whether this frame built the clause. Unknown filter IDs
        // fall to the default branch and are left to the filter with Handled false. A partner type
        // that is not a GUID gives an empty clause, so no type filter is applied.
        Handled = true;
        switch (FilterID) {
            case kFilterFind:
                Clause = FindClause(Text);
                break;
            case kFilterGroup:
                Clause = GroupClause(Text);
                break;
            case kFilterType:
                Clause = IsGuid(Text) ? FilterEquals("CgType_ID", Text) : std::string();
                break;
            default:
                Handled = false;
                break;
        }
    } catch (...) {
        // On an exception the clause is emptied so that a partly built filter is not applied.
        // Handled keeps the value it was set to, which is true for the three known IDs.
        Clause.clear();
        PrintError("m_oQuickFilterExt_FilterClause", kObjectName);
    }
}

// ---- the selector ---------------------------------------------------------------

bool ctxContragents::pvEnsureList() {
    // The fetched list is reused unless a selector restriction changed since it was fetched.
    // Otherwise the form refreshes, and the call succeeds only if that refresh left a list.
    // Without a form there is no list.
    if (!m_oForm) return false;
    if (m_rsList && !m_bRefetch) return true;
    return m_oForm->Refresh() && m_rsList;
}

// A bookmark comes back only for a unique match; zero rows or several rows give Empty, so an
// ambiguous text never picks one row at random. The criterion is set on a clone, not on m_rsList
// itself.
pelta::Variant ctxContragents::pvSingleRow(const std::string& Criterion) {
    if (Criterion.empty() || !m_rsList) return {};
    auto rows = m_rsList->clone();
    rows->setFilter(Criterion);
    if (rows->recordCount() != 1) return {};
    rows->moveFirst();
    return rows->bookmark();
}

// Criteria are tried from strictest to loosest, stopping at the first that matches exactly one
// row. For plain "AB" the order is exact Name, exact Code, Code LIKE with false, then Name LIKE.
// If two partners are named "AB", the exact-Name step fails and the next steps are tried. A hit
// becomes the only chosen item, so GetNextItem returns just that row.
bool ctxContragents::QuickFind(const std::string& Text, pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        if (Text.empty() || !pvEnsureList()) return false;
        std::vector<std::string> steps;
        // A GUID is taken as the partner ID and is tried on its own.
        if (IsGuid(Text)) {
            steps.push_back(FilterEquals("ID", Text));
        } else if (Text.rfind("//", 0) == 0) {
            if (CharCount(Text) >= 3) steps.push_back(pvAddressClause(Text.substr(2)));
        } else if (Text.rfind("/", 0) == 0) {
            // A bare "/" adds no steps, so the call returns false.
            if (CharCount(Text) >= 2) {
                const std::string code = Text.substr(1);
                steps.push_back(FilterEquals("Code", code));
                steps.push_back(FilterLike("Code", code, false));
            }
        } else {
            steps.push_back(FilterEquals("Name", Text));
            steps.push_back(FilterEquals("Code", Text));
            steps.push_back(FilterLike("Code", Text, false));
            steps.push_back(FilterLike("Name", Text));
        }
        for (const auto& step : steps) {
            pelta::Variant row = pvSingleRow(step);
            if (row.isEmpty()) continue;
            m_vChosen = {row};
            m_lNextItem = 0;
            Result = row;
            return true;
        }
        return false;
    } catch (...) {
        ShowError("IZonSelector_QuickFind", kObjectName, kCaption);
        return false;
    }
}

// A unique QuickFind settles the search text first and returns that row's ID. Otherwise the text
// goes into the find field and the grid moves to CurrentValue when that is a GUID. The IDs of the
// marked rows are then returned joined by U+0001, and the call gives false when no row is chosen.
bool ctxContragents::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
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
        // The list is shown: filtered by the text, standing on the current value.
        // (A filter applied anew would clear the rows the person marked.) No
        // text at all leaves the list as the person filtered it.
        if (m_oQuickFilterExt && !SearchText.isEmpty() &&
            m_oQuickFilterExt->Text(kFilterFind) != search) {
            m_oQuickFilterExt->SetText(kFilterFind, search);
            m_oQuickFilterExt->Apply();
        }
        const std::string current = C2Str(CurrentValue);
        // Only a GUID moves the grid; any other current value leaves the grid where it stands.
        if (IsGuid(current)) m_oGridExt->MoveToRow(FilterEquals("ID", current));
        // The rows the person marked (else the one the grid stands on) are chosen.
        m_vChosen = m_oGridExt->SelectedBookmarks();
        if (m_vChosen.empty() && m_oGridExt->HasCurrentRow())
            m_vChosen.push_back(m_oGridExt->CurrentBookmark());
        m_lNextItem = 0;
        std::vector<std::string> keys;
        auto row = m_rsList->clone();
        // The keys keep the order of m_vChosen, which is also the order GetNextItem walks.
        for (const auto& b : m_vChosen) {
            row->setBookmark(b);
            keys.push_back(C2Str(row->value("ID")));
        }
        Result = pelta::Variant(Join(keys, "\x01"));
        return !keys.empty();
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, kCaption);
        return false;
    }
}

bool ctxContragents::GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) {
    try {
        // The cursor advances before each read, so a bookmark that no longer resolves is skipped
        // instead of being tried again. The call returns false once the chosen rows run out or
        // when there is no list.
        while (m_rsList && m_lNextItem < m_vChosen.size()) {
            const pelta::Variant bookmark = m_vChosen[m_lNextItem++];
            auto row = m_rsList->clone();
            try {
                row->setBookmark(bookmark);
            } catch (const pelta::Error&) {
                continue;  // the row went with a later fetch
            }
            ID = row->value("ID");
            Name = row->value("Name");
            Item = bookmark;
            return true;
        }
        return false;
    } catch (...) {
        PrintError("IZonSelector_GetNextItem", kObjectName);
        return false;
    }
}

// Only the cursor is rewound; the chosen rows stay, so GetNextItem starts from the first of them
// again.
bool ctxContragents::Reset() {
    m_lNextItem = 0;
    return true;
}

bool ctxContragents::InitCgType(const std::string& Types, const std::string& SecondRestriction) {
    // Setting the same pair again changes nothing, so repeated calls do not force a refetch. Any
    // change sets m_bRefetch, which pvEnsureList checks. InitDimValue and InitMedia follow the
    // same rule.
    if (Types != m_sCgTypes || SecondRestriction != m_sCgTypes2) {
        m_sCgTypes = Types;
        m_sCgTypes2 = SecondRestriction;
        m_bRefetch = true;
    }
    return true;
}

bool ctxContragents::InitDimValue(const std::string& Dimension, const std::string& Value) {
    if (Dimension != m_sDimension || Value != m_sDimValue) {
        m_sDimension = Dimension;
        m_sDimValue = Value;
        m_bRefetch = true;
    }
    return true;
}

bool ctxContragents::InitMedia(const std::string& Media, const std::string& Value) {
    if (Media != m_sMedia || Value != m_sMediaValue) {
        m_sMedia = Media;
        m_sMediaValue = Value;
        m_bRefetch = true;
    }
    return true;
}

}  // namespace PeltaNom15
