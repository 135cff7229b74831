/*
 * Lets a person pick the values of one dimension, one at a time or several at once. The dimension
 * comes from InitDimension or from Init's parameter, and the fetch asks for that dimension's
 * values. When several may be chosen, ticks are kept as keys in m_vTicked in the order ticked, and
 * the grid draws the tick column from them through FetchData and RowFormat. QuickFind and
 * ShowSelect collect the choice as bookmarks in m_vChosen; GetNextItem then hands it over once, as
 * keys and names joined together, until Reset allows it again. The New and Open commands open the
 * value editor on the same dimension.
 */
#include "library/dimensions/frmDimValuesSelector.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/dimensions/frmDimValuesDetails.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/IDetailForm.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdDimValues.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmDimValuesSelector";
// The key of the quick find field, which FilterClause recognises.
constexpr int32_t kFilterFind = 802;
// The key codes of Space and Insert, which tick a row.
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyInsert = 45;

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmDimValuesSelector>()); });

ListDefinition DimValuesSelector() {
    ListDefinition d;
    d.Caption = "Стойности на дименсия";
    d.ObjectName = kObjectName;
    d.FormHelpID = 2652;
    d.GridHelpID = 2653;
    d.GridLayoutKey = "{2E8C4A61-7D3B-4F95-B1A6-3C9E5D7F0B24}";
    d.DetailLayoutKey = "{2E8C4A61-7D3B-4F95-B1A6-3C9E5D7F0B25}";
    d.ReadOperation = "GetNomDimValuesDetails";
    d.ListProperty = "DimValues";
    d.DetailFormClass = "frmDimValuesDetails";
    d.RemovedCommands = {kCmdCopyRecord, kCmdSaveAs, kCmdPrint,      kCmdExport,
                         kCmdCopy,       kCmdFilter, kCmdProperties, kCmdDeleteInactive};
    d.Commands = {
        {kCmdNew, "Нова стойност на дименсия...\tCtrl+N", "Нова стойност на дименсия (Ctrl+N)"},
        {kCmdOpen, "Редакция стойност на дименсия...\tCtrl+O",
         "Редакция на стойност на дименсия (Ctrl+O)"}};
    // Code is declared as the third column, with false as its last argument.
    d.Columns = {Bound("FullName", "Стойност"), Bound("Note", "Забележка"),
                 Bound("Code", "Код", false)};
    return d;
}

}  // namespace

frmDimValuesSelector::frmDimValuesSelector() : cListFrame(DimValuesSelector()) {}

// The choice and all ticks are cleared. Before the form exists only the dimension is stored. The
// columns are declared again because the tick column depends on the mode, and the list is read
// again only when the dimension changed and a list was already read; the first read is left to
// pvEnsureList.
void frmDimValuesSelector::InitDimension(const std::string& DimensionID, int32_t ValueType,
                                         const std::string& Name) {
    const bool changed = DimensionID != m_sDimID;
    m_sDimID = DimensionID;
    m_eValueType = ValueType;
    m_vChosen.clear();
    m_bGiven = false;
    m_vTicked.clear();
    m_bTicking = false;
    if (!m_oForm) return;
    m_oForm->SetCaption(Printf(Multiple() ? "Стойности на %1" : "Стойност на %1", Name));
    pvDeclareColumns();
    m_oGridExt->SetMultiSelect(Multiple());
    m_oGridExt->SetSelectedBookmarks({});
    if (changed && m_rsList) m_oForm->Refresh();
}

// Several values are ticked in a column of their own, before the others.
void frmDimValuesSelector::pvDeclareColumns() {
    std::vector<ColumnDecl> columns;
    if (Multiple()) {
        ColumnDecl tick = Computed(kTickColumn, "Избор");
        tick.Editor = EditorKind::CheckBox;
        columns.push_back(tick);
    }
    columns.insert(columns.end(), m_oDef.Columns.begin(), m_oDef.Columns.end());
    m_oGridExt->DeclareColumns(columns);
}

// Finds the key of a grid row through a clone; a bookmark that no longer resolves gives an empty
// key.
std::string frmDimValuesSelector::pvKeyAt(const pelta::Variant& Bookmark) {
    if (!m_rsList || Bookmark.isEmpty()) return {};
    auto row = m_rsList->clone();
    try {
        row->setBookmark(Bookmark);
    } catch (const pelta::Error&) {
        return {};
    }
    return C2Str(row->value("ID"));
}

// A key ticked goes to the end of the order; one unticked leaves it.
void frmDimValuesSelector::pvSetTick(const std::string& Key, bool Ticked) {
    // m_bTicking stays set after a tick even if every tick is later removed, which lets ShowSelect
    // tell a choice of none from no ticking at all. Ticking A and B and then unticking A leaves
    // {B}.
    if (Key.empty() || !Multiple()) return;
    auto at = std::find(m_vTicked.begin(), m_vTicked.end(), Key);
    if (Ticked) m_bTicking = true;
    if (Ticked && at == m_vTicked.end()) m_vTicked.push_back(Key);
    if (!Ticked && at != m_vTicked.end()) m_vTicked.erase(at);
}

// Space (without shift keys) or Insert ticks the current row, or unticks it.
void frmDimValuesSelector::m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift) {
    try {
        if (!Multiple() || !m_oGridExt->HasCurrentRow()) return;
        // Space counts only without shift keys, Insert with any; zeroing KeyCode consumes the key.
        if (!((KeyCode == kKeySpace && Shift == 0) || KeyCode == kKeyInsert)) return;
        const std::string key = C2Str(m_oGridExt->CurrentValue("ID"));
        pvSetTick(key, std::find(m_vTicked.begin(), m_vTicked.end(), key) == m_vTicked.end());
        KeyCode = 0;
    } catch (...) {
        PrintError("m_oForm_KeyDown", kObjectName);
    }
}

// A click in the tick column: the row takes the tick given.
void frmDimValuesSelector::m_oGridExt_AfterColUpdate(const std::string& Column) {
    try {
        // Only the tick column is handled; the row takes the tick state the grid holds for that
        // cell.
        if (Column != kTickColumn) return;
        pvSetTick(C2Str(m_oGridExt->CurrentValue("ID")),
                  C2Bool(m_oGridExt->CurrentValue(kTickColumn)));
    } catch (...) {
        PrintError("m_oGridExt_AfterColUpdate", kObjectName);
    }
}

void frmDimValuesSelector::m_oGridExt_FetchData(const pelta::Variant& Bookmark,
                                                const std::string& Column, pelta::Variant& Value) {
    // Only the tick column is computed, from m_vTicked; the other columns are left to the grid.
    if (Column != kTickColumn) return;
    const std::string key = pvKeyAt(Bookmark);
    Value = pelta::Variant(!key.empty() &&
                           std::find(m_vTicked.begin(), m_vTicked.end(), key) != m_vTicked.end());
}

void frmDimValuesSelector::m_oGridExt_RowFormat(RowFormatArgs& Args) {
    if (!Multiple()) return;
    pelta::Variant ticked;
    m_oGridExt_FetchData(Args.Bookmark, kTickColumn, ticked);
    // Each row's tick cell is styled Checked or Unchecked from the same lookup.
    Args.CellStyles.emplace_back(kTickColumn, C2Bool(ticked) ? "Checked" : "Unchecked");
}

bool frmDimValuesSelector::Init(pelta::Object* Owner, const std::string& Param) {
    m_oOwner = Owner;
    std::string owner;
    // A detail form's extender name is taken over a list frame's object name, and the instance
    // name becomes "owner.frmDimValuesSelector", or the bare name without an owner.
    if (auto* list = dynamic_cast<cListFrame*>(Owner)) owner = list->Definition().ObjectName;
    if (auto* form = pelta::query<IDetailForm>(Owner); form && form->FormExtender())
        owner = form->FormExtender()->ObjectName();
    m_sInstanceName = (owner.empty() ? std::string() : owner + ".") + kObjectName;
    // Screens that know the selector only by name give the dimension in the
    // parameter: "key|value type|the keys held, joined by "; "|name".
    if (Param.empty()) return true;
    // With "K|7|a; b|Colour", the positions a, b and c are the first three bars. The type comes
    // from between the first two, the keys held from between the second and third, and the name
    // from everything after the third, bars included. Fewer than three bars, or a first part that
    // is not a key, make Init fail.
    const size_t a = Param.find('|');
    const size_t b = a == std::string::npos ? a : Param.find('|', a + 1);
    const size_t c = b == std::string::npos ? b : Param.find('|', b + 1);
    if (c == std::string::npos || !IsGuid(Param.substr(0, a))) return false;
    InitDimension(Param.substr(0, a), C2Lng(pelta::Variant(Param.substr(a + 1, b - a - 1))),
                  Param.substr(c + 1));
    Tick(Param.substr(b + 1, c - b - 1));
    return true;
}

// The quick find: the full name, or the note after a "/".
void frmDimValuesSelector::pvInitList() {
    m_oForm->Events().KeyDown = [this](int32_t& KeyCode, int32_t Shift) {
        m_oForm_KeyDown(KeyCode, Shift);
    };
    auto& g = m_oGridExt->Events();
    g.AfterColUpdate = [this](const std::string& Column) { m_oGridExt_AfterColUpdate(Column); };
    g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                         pelta::Variant& Value) { m_oGridExt_FetchData(Bookmark, Column, Value); };
    g.RowFormat = [this](RowFormatArgs& Args) { m_oGridExt_RowFormat(Args); };
    pvDeclareColumns();
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(префикс '/' за забележка)");
    if (!m_oQuickFilterExt) return;
    m_oQuickFilterExt->AddField(kFilterFind, "Търсене", {"FullName"});
    // A leading "/" searches the note, and "/" alone gives no clause; any other text is matched
    // against the full name. An empty text is handled and adds no clause.
    m_oQuickFilterExt->Events().FilterClause = [](int32_t FilterID, const std::string& Text,
                                                  std::string& Clause, bool& Handled) {
        if (FilterID != kFilterFind) return;
        Handled = true;
        if (Text.empty()) return;
        Clause = Text[0] == '/' ? (Text.size() > 1 ? FilterLike("Note", Text.substr(1)) : "")
                                : FilterLike("FullName", Text);
    };
}

void frmDimValuesSelector::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("ID", pelta::Variant(std::string()));
    Request.writeProperty("Dimensions", pelta::Variant(m_sDimID));
}

bool frmDimValuesSelector::pvEnsureList() {
    // The list is read once, by refreshing the form, and only when it is not yet read; the result
    // is false without a form or when the refresh brings no list.
    return m_oForm && (m_rsList || (m_oForm->Refresh() && m_rsList));
}

// All or nothing: one key not found, or an empty list, gives no bookmarks at all. {"A", "Z"} with
// Z missing gives an empty result.
std::vector<pelta::Variant> frmDimValuesSelector::pvBookmarksOf(
    const std::vector<std::string>& Keys, const char* Field) {
    std::vector<pelta::Variant> marks;
    if (!m_rsList || m_rsList->recordCount() == 0) return marks;
    for (const std::string& key : Keys) {
        auto row = m_rsList->clone();
        row->moveFirst();
        if (!row->find(FilterEquals(Field, key))) return {};
        marks.push_back(row->bookmark());
    }
    return marks;
}

void frmDimValuesSelector::Tick(const std::string& Keys) {
    try {
        if (!pvEnsureList()) return;
        std::vector<pelta::Variant> marks;
        // Each key is looked up alone, so a missing key is dropped instead of emptying the whole
        // set.
        for (const std::string& key : SplitDimValues(Keys)) {
            auto one = pvBookmarksOf({key}, "ID");
            if (!one.empty()) marks.push_back(one.front());
        }
        // A single choice keeps only the first value held. The current row moves to the first
        // value, and when several may be chosen the ticks are replaced in the order given.
        if (!Multiple() && marks.size() > 1) marks.resize(1);
        if (!marks.empty()) m_oGridExt->SetCurrentBookmark(marks.front());
        if (!Multiple()) return;
        m_vTicked.clear();
        for (const pelta::Variant& mark : marks)
            pvSetTick(pvKeyAt(mark), true);
    } catch (...) {
        PrintError("Tick", kObjectName);
    }
}

bool frmDimValuesSelector::QuickFind(const std::string& Text, pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        if (Text.empty() || !pvEnsureList()) return false;
        // When several may be chosen the text is split into names, and every name must match;
        // otherwise the result is false and the earlier choice is kept. m_bGiven is cleared so
        // that GetNextItem gives the new choice.
        std::vector<std::string> names = Multiple() ? SplitDimValues(Text) : std::vector{Text};
        std::vector<pelta::Variant> found = pvBookmarksOf(names, "Name");
        if (found.empty()) return false;
        m_vChosen = std::move(found);
        m_bGiven = false;
        Result = m_vChosen.front();
        return true;
    } catch (...) {
        PrintError("IZonSelector_QuickFind", kObjectName);
        return false;
    }
}

bool frmDimValuesSelector::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                                      pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        if (!pvEnsureList()) return false;
        pelta::Variant found;
        // A search text that matches wins over the value held.
        if (!C2Str(SearchText).empty() && QuickFind(C2Str(SearchText), found)) {
            Result = pelta::Variant(true);
            return true;
        }
        if (!C2Str(CurrentValue).empty()) Tick(C2Str(CurrentValue));
        // What the person ticked, in the order ticked (else marked); else the
        // row the person chose. Values held or ticked and then all unticked
        // are a choice of none: GetNextItem gives nothing.
        m_vChosen.clear();
        // Tick sets m_bTicking, so holding "a; b" and unticking both leaves m_vTicked empty. The
        // result is then true with nothing chosen, and GetNextItem gives nothing.
        const bool none = Multiple() && m_bTicking && m_vTicked.empty();
        if (Multiple()) {
            for (const std::string& key : m_vTicked) {
                auto one = pvBookmarksOf({key}, "ID");
                if (!one.empty()) m_vChosen.push_back(one.front());
            }
            // When nothing was ever ticked, the rows marked in the grid are taken, and otherwise
            // the current row.
            if (m_vChosen.empty() && !none) m_vChosen = m_oGridExt->SelectedBookmarks();
        }
        if (m_vChosen.empty() && !none && m_oGridExt->HasCurrentRow())
            m_vChosen = {m_oGridExt->CurrentBookmark()};
        m_bGiven = false;
        if (m_vChosen.empty() && !none) return false;
        Result = pelta::Variant(true);
        return true;
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, m_oDef.Caption);
        return false;
    }
}

bool frmDimValuesSelector::GetNextItem(pelta::Variant& ID, pelta::Variant& Name,
                                       pelta::Variant& Item) {
    try {
        // The choice is given only once, until Reset or a new choice.
        if (m_bGiven || m_vChosen.empty() || !m_rsList) return false;
        std::string keys, names;
        for (const pelta::Variant& bookmark : m_vChosen) {
            auto row = m_rsList->clone();
            try {
                row->setBookmark(bookmark);
            } catch (const pelta::Error&) {
                continue;  // the row went with a later fetch
            }
            keys += (keys.empty() ? "" : kDimValuesJoin) + C2Str(row->value("ID"));
            names += (names.empty() ? "" : kDimValuesJoin) + C2Str(row->value("Name"));
        }
        if (keys.empty()) return false;
        m_bGiven = true;
        ID = pelta::Variant(keys);
        Name = pelta::Variant(names);
        Item = pelta::Variant();
        return true;
    } catch (...) {
        PrintError("IZonSelector_GetNextItem", kObjectName);
        return false;
    }
}

// Only the given flag is cleared; the choice stays for the next GetNextItem.
bool frmDimValuesSelector::Reset() {
    m_bGiven = false;
    return true;
}

// New and edit open the value editor on this dimension.
bool frmDimValuesSelector::pvExecute(int32_t CommandID) {
    // Other commands are reported as not handled.
    if (CommandID != kCmdNew && CommandID != kCmdOpen) return false;
    std::string key;
    if (CommandID == kCmdOpen) {
        // With no current row, Open is treated as handled without opening anything.
        if (!m_oGridExt->HasCurrentRow()) return true;
        key = C2Str(m_oGridExt->CurrentValue("ID"));
    }
    auto form = pvGetDetailForm();
    if (!form) return true;
    // The dimension is set before showing because the editor's fetch and save send it; an empty
    // key opens a new value.
    if (auto* editor = dynamic_cast<frmDimValuesDetails*>(form.get()))
        editor->SetDimension(m_sDimID);
    form->ShowDetails(key);
    return true;
}

}  // namespace PeltaNom15
