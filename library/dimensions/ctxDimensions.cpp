/*
 * Runs the user dimensions screen: a tree of lists and kinds of record beside a grid that shows
 * either one list's values or the dimensions of one kind. A fetch fills three recordsets (lists,
 * values, dimensions) plus an optional users recordset. Every edit stays in those recordsets,
 * noticed through m_bChanged, the grid's edit state or pending rows, until Save sends all three to
 * "UpdNomDimensions" and rebinds to the copies that come back. Tree activation, tab clicks and
 * commands all end in pvShowNode, which sets m_lType (0 for values, 1 to 5 for a kind) and
 * m_sListID, rebinds the grid and enables the commands to match. Values change lists by drag and
 * drop or by command through MoveValues.
 */
#include "library/dimensions/ctxDimensions.h"

#include <map>
#include <set>

#include "library/contracts/Constants.h"
#include "library/dimensions/frmDimValuesSelector.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxDimensions";
constexpr const char* kCaption = "Потребителски дименсии";
constexpr const char* kListsCaption = "Списъци";
constexpr const char* kDimsCaption = "Дименсии";
constexpr const char* kDimsRoot = "Dims";
constexpr const char* kNewListName = "Нов списък";
// Indexed by kind minus one: the tree node "Type3" and tab 3 both take their caption from
// kKinds[2].
constexpr const char* kKinds[] = {"Контрагенти", "Продукти и материали", "Договори", "Поделения",
                                  "Машини"};
// The ID of the quick filter's single field; FilterClause handles only this ID and leaves any
// other to the extender.
constexpr int32_t kFilterFind = 802;
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
    "автоматична генерация на пореден уникален номер.";
constexpr const char* kMoveHint =
    "Използвайте форма за редакция на номенклатурата, за да премахнете една от тези стойности, "
    "преди да преместите стойностите на списъка.";
constexpr const char* kMoveTitle = "Преместване в невалиден списък";

// Registers the screen under kObjectName at static initialisation, so the frame can create it by
// that name.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<ctxDimensions>()); });

// Builds the frame's list settings: the fetch operation, the recordset property that holds the
// values, and the command set with the base commands removed and the list commands added.
ListDefinition DimensionsList() {
    ListDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.FormHelpID = 2600;
    d.GridHelpID = 2601;
    d.GridLayoutKey = "{6A2E4C1D-8B3F-4A5E-9C7D-1F2E3D4C5B61}";
    d.DetailLayoutKey = "{6A2E4C1D-8B3F-4A5E-9C7D-1F2E3D4C5B62}";
    d.ReadOperation = "GetNomDimensions";
    d.ListProperty = "DimValues";
    d.RemovedCommands = {kCmdOpen, kCmdCopyRecord, kCmdSaveAs, kCmdPrint,     kCmdExport,
                         kCmdCopy, kCmdDelete,     kCmdFilter, kCmdProperties};
    d.Commands = {{kCmdNew, "Нов списък...\tCtrl+N", "Нов списък (Ctrl+N)"},
                  {kCmdDeleteInactive, "Изтриване на списък", "Изтриване на списък"}};
    return d;
}

// Every lookup by key in this screen goes through this "ID equals" criterion, whether on lists,
// values, dimensions or users.
std::string KeyCriterion(const std::string& Key) {
    return FilterEquals("ID", Key);
}

// A fixed drop-down: "value=text|..." as rows of ID and Name.
RecordsetRef FixedRows(std::initializer_list<std::pair<int32_t, const char*>> Values) {
    // Builds a new in-memory recordset for each call, so each combo column owns its own rows; with
    // an empty initializer list it is opened with no rows.
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField(pelta::FieldDef{"ID", pelta::FieldType::Long, 4});
    rs->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    rs->open();
    for (const auto& [id, name] : Values) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(id));
        rs->setValue("Name", pelta::Variant(name));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

// The grid's columns while a list's values are shown; "Name" must be filled, and "P_ID" picks the
// parent from the same list's values (see pvShowNode).
std::vector<ColumnDecl> ValueColumns() {
    ColumnDecl name = Column("Name", "Име", EditorKind::Text);
    name.Required = true;
    ColumnDecl parent = Column("P_ID", "Родител", EditorKind::Combo);
    return {Column("Code", "Код", EditorKind::Text),
            name,
            parent,
            Bound("Level", "Ниво", true, "#,##0"),
            Column("TextValue", "Текст", EditorKind::Text),
            Bound("NumItems", "Продукти", true, "#,##0"),
            Bound("NumCgs", "Контрагенти", true, "#,##0"),
            Bound("ID", "ID", false),
            Bound("DimList_ID", "Списък", false)};
}

// The grid's columns while one kind's dimensions are shown; "Name" and "ValueType" must be filled,
// and "DefValue" holds the stored default behind the computed "DefValueText".
std::vector<ColumnDecl> DimensionColumns() {
    ColumnDecl name = Column("Name", "Име", EditorKind::Text);
    name.Required = true;
    ColumnDecl type = Column("ValueType", "Тип", EditorKind::Combo);
    type.Required = true;
    // The default value as a person reads and types it (a value's name, a
    // date as dd.mm.yyyy); the row's check keeps it in its canonical form.
    ColumnDecl shownDefault = Computed("DefValueText", "Стойност по подразбиране");
    shownDefault.Editor = EditorKind::Text;
    return {Column("Code", "Код", EditorKind::Text),
            name,
            Column("Description", "Описание", EditorKind::Text),
            Column("AttribGroup", "Група", EditorKind::Text),
            type,
            Column("DimList_ID", "Списък", EditorKind::Combo),
            Column("DefValue", "DefValue", EditorKind::Text, false),
            shownDefault,
            Column("EditMode", "Начин на редакция", EditorKind::Combo),
            Column("IsActive", "Активна", EditorKind::CheckBox),
            Bound("ID", "ID", false),
            Bound("Type", "Вид", false)};
}

}  // namespace

ctxDimensions::ctxDimensions() : cListFrame(DimensionsList()) {}

ctxDimensions::~ctxDimensions() = default;

// Adds the screen's own commands and wires the form, grid, tab, quick filter and tree events to
// this object's handlers; every extender except the grid is optional and is checked before use.
void ctxDimensions::pvInitList() {
    m_oForm->AddCommand(kCmdMoveValues, "Преместване в друг списък...\tCtrl+M", "edit");
    m_oForm->SetCommandTooltip(kCmdMoveValues,
                               "Преместване на избраните стойности в друг списък (Ctrl+M)");
    m_oForm->AddCommand(kCmdDeleteValue, "Изтриване на ред\tCtrl+Del", "edit");
    m_oForm->AddCommand(kCmdInfo, "Информация за списъка", "view");
    m_oForm->AddCommand(kCmdEditValue, "Редакция стойност на дименсия...\tCtrl+O", "edit");
    m_oForm->SetCommandTooltip(kCmdEditValue, "Редакция на стойност на дименсия (Ctrl+O)");
    m_oForm->AddCommand(kCmdPickDefault, "Избор на стойност по подразбиране...", "edit");
    m_oForm->SetCommandTooltip(kCmdPickDefault,
                               "Избор на стойност по подразбиране от стойностите на списъка");
    auto& f = m_oForm->Events();
    f.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
    f.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
    // Left empty: edits stay in the recordsets, and only Save sends them.
    f.Upload = [] {};
    f.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
    auto& g = m_oGridExt->Events();
    g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                         pelta::Variant& Value) { m_oGridExt_FetchData(Bookmark, Column, Value); };
    g.AfterColUpdate = [this](const std::string& Column) {
        // The default typed as a person reads it: checked and made canonical
        // when the row is left.
        if (Column != "DefValueText" || !m_lType) return;
        // An empty text stores null in "DefValue" rather than an empty string.
        const std::string typed = C2Str(m_oGridExt->CurrentValue(Column));
        m_oGridExt->SetCurrentValue("DefValue",
                                    typed.empty() ? pelta::Variant::null() : pelta::Variant(typed));
    };
    m_oGridExt->DeclareColumns(ValueColumns());
    // Remembers the splitter position under "SplitterPos", starting at a quarter of the width.
    m_oSplitterExt = CreateSplitterExtender(this, "SplitterPos", 0.25);
    m_oTabExt = CreateTabExtender(
        this, {kListsCaption, kKinds[0], kKinds[1], kKinds[2], kKinds[3], kKinds[4]});
    if (m_oTabExt)
        m_oTabExt->Events().BeforeClick = [this](int32_t Tab, bool& Cancel) {
            m_oTabExt_BeforeClick(Tab, Cancel);
        };
    // A name or a code of a value or a dimension; after a "/" a dimension's
    // description or a value's text.
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(префикс '/' за описание)");
    if (m_oQuickFilterExt) {
        // One field searched by name or code; FilterClause builds the condition.
        m_oQuickFilterExt->AddField(kFilterFind, "Търсене", {"Name", "Code"});
        m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
            m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
        };
    }
    m_oTreeExt = CreateTreeExtender(this, "tvLists");
    if (m_oTreeExt) {
        auto& t = m_oTreeExt->Events();
        t.NodeActivate = [this](const std::string& Key) { m_oTreeExt_NodeActivate(Key); };
        t.DragOver = [this](const std::string& Key, const DragData& Data, bool& Allow) {
            m_oTreeExt_DragOver(Key, Data, Allow);
        };
        t.DragDrop = [this](const std::string& Key, const DragData& Data) {
            m_oTreeExt_DragDrop(Key, Data);
        };
    }
    // The tab last shown: 0 the lists, else the kind of record.
    m_lType = Clamp(C2Lng(m_oForm->GetSetting("FormCurrentTab", pelta::Variant(0))), 0, 5);
}

// Fails when the service reports an error, when either "DimLists" or "Dimensions" is missing, or
// when the base read fails. "Users" may be absent; pvListInfo then falls back to the current user.
bool ctxDimensions::pvReadFetchResponse(pelta::PropertyBag& Response) {
    if (ShowBllError(m_oForm.get(), &Response)) return false;
    auto lists = RecordsetProperty(&Response, "DimLists");
    auto dims = RecordsetProperty(&Response, "Dimensions");
    if (!lists || !dims || !cListFrame::pvReadFetchResponse(Response)) return false;
    m_rsLists = lists;
    m_rsDims = dims;
    m_rsUsers = RecordsetProperty(&Response, "Users");
    // A fresh read has nothing unsaved.
    m_bChanged = false;
    return true;
}

void ctxDimensions::pvBindList() {
    if (!m_rsList || !m_rsLists) return;
    // Chooses the node to show again. A kind shown before keeps its "TypeN" node. Otherwise the
    // current list is kept if it still exists, else the first list by name, else the lists' root:
    // with lists "A" and "B" and the current list deleted, "A" is chosen.
    std::string select = m_lType ? "Type" + std::to_string(m_lType) : m_sListID;
    if (!m_lType) {
        auto lists = m_rsLists->clone();
        if (select.empty() || !lists->find(KeyCriterion(select))) {
            lists->setSort("Name");
            select = lists->recordCount() ? C2Str(lists->value("ID")) : std::string(kRootLists);
        }
    }
    pvBuildTree(select);
}

// "Списъци" with the lists by name, "Дименсии" with the kinds of record.
void ctxDimensions::pvBuildTree(const std::string& Select) {
    // Without a tree, the node is shown directly.
    if (!m_oTreeExt) {
        pvShowNode(Select);
        return;
    }
    m_oTreeExt->Clear();
    // Rebuilt from scratch each time, so deleted lists drop out and new or renamed lists appear at
    // their place by name.
    m_oTreeExt->AddNode({}, kRootLists, kListsCaption);
    auto lists = m_rsLists->clone();
    lists->setSort("Name");
    for (lists->moveFirst(); !lists->eof(); lists->moveNext())
        m_oTreeExt->AddNode(kRootLists, C2Str(lists->value("ID")), C2Str(lists->value("Name")));
    m_oTreeExt->AddNode({}, kDimsRoot, kDimsCaption);
    // Nodes "Type1" to "Type5", captioned from kKinds.
    for (int32_t t = 1; t <= 5; ++t)
        m_oTreeExt->AddNode(kDimsRoot, "Type" + std::to_string(t), kKinds[t - 1]);
    // The node is shown directly here only when the tree can't select it.
    if (!m_oTreeExt->SelectNode(Select)) pvShowNode(Select);
}

// The grid shows the values of the node's list, or the dimensions of the
// node's kind of record.
void ctxDimensions::pvShowNode(const std::string& Key) {
    if (!m_rsList) return;
    // The condition of the rows shown before names their fields: it goes
    // before other rows are bound.
    m_oGridExt->SetViewFilter({});
    // Only "Type" plus one character, as built in pvBuildTree, counts as a kind; every other key
    // is a list ID or the lists' root.
    if (Key.rfind("Type", 0) == 0 && Key.size() == 5) {
        m_lType = Key[4] - '0';
        m_sListID.clear();
        m_oGridExt->DeclareColumns(DimensionColumns());
        m_oGridExt->SetColumnList("ValueType",
                                  FixedRows({{1, "Списък"},
                                             {2, "Текст"},
                                             {3, "Число"},
                                             {4, "Дата"},
                                             {5, "Час"},
                                             {6, "Да/Не"},
                                             {7, "Множество"},
                                             {8, "RTF"},
                                             {9, "HTML"},
                                             {10, "Медия"}}),
                                  "ID", {"Name"});
        m_oGridExt->SetColumnList(
            "EditMode", FixedRows({{0, "(Автоматично)"}, {1, "Форма за избор"}}), "ID", {"Name"});
        // The "Списък" combo offers all lists, read from a clone so the grid's moves don't disturb
        // m_rsLists.
        m_oGridExt->SetColumnList("DimList_ID", m_rsLists->clone(), "ID", {"Name"});
        m_oGridExt->Bind(m_rsDims);
        // "OR Type = NULL" keeps a row that was just added and has no Type yet inside the view.
        m_oGridExt->SetViewFilter("Type = " + std::to_string(m_lType) + " OR Type = NULL");
    } else {
        m_lType = 0;
        // The lists' root shows no list: m_sListID stays empty, and the filter "ID = NULL" leaves
        // the grid with nothing to edit.
        m_sListID = Key == kRootLists ? std::string() : Key;
        m_oGridExt->DeclareColumns(ValueColumns());
        auto parents = m_rsList->clone();
        // The parent combo offers only the values of the same list; under the root it offers none.
        parents->setFilter(m_sListID.empty() ? std::string("ID = NULL")
                                             : FilterEquals("DimList_ID", m_sListID));
        m_oGridExt->SetColumnList("P_ID", parents, "ID", {"Name"});
        m_oGridExt->Bind(m_rsList);
        m_oGridExt->SetViewFilter(m_sListID.empty() ? std::string("ID = NULL")
                                                    : FilterEquals("DimList_ID", m_sListID) +
                                                          " OR DimList_ID = NULL");
    }
    // Only values are dragged (onto a list's node).
    if (m_lType)
        m_oGridExt->Events().StartDrag = nullptr;
    else
        m_oGridExt->Events().StartDrag = [this](DragData& Data, bool& Cancel) {
            m_oGridExt_StartDrag(Data, Cancel);
        };
    // Editing is allowed on a kind or on a real list, but not on the lists' root.
    m_oGridExt->SetAllowEdit(m_lType != 0 || !m_sListID.empty());
    // Remembered so the lists' tab can come back to this list after a kind was shown.
    if (!m_sListID.empty()) m_sLastList = m_sListID;
    // Changes the tab only when it differs, keeping it in step with the node shown.
    if (m_oTabExt && m_oTabExt->CurrentTab() != m_lType) m_oTabExt->SetCurrentTab(m_lType);
    // Applies the quick filter's text again, now against the rows just bound.
    if (m_oQuickFilterExt) m_oQuickFilterExt->Apply();
    m_oGridExt->Refresh();
    pvUpdateCommands();
}

// The node chosen as the person would choose it in the tree.
void ctxDimensions::pvSelectNode(const std::string& Key) {
    if (!(m_oTreeExt && m_oTreeExt->SelectNode(Key))) pvShowNode(Key);
}

// The lists' tab goes back to the list last shown (else the first by name);
// another tab shows the dimensions of its kind of record.
void ctxDimensions::m_oTabExt_BeforeClick(int32_t Tab, bool& Cancel) {
    try {
        // A tab outside 0 to 5, or a click before any lists were read, is refused.
        if (Tab < 0 || Tab > 5 || !m_rsLists) {
            Cancel = true;
            return;
        }
        // Clicking the tab already shown does nothing, unless it is the lists' tab while only the
        // root is shown; then a list is picked below.
        if (Tab == m_lType && (Tab != 0 || !m_sListID.empty())) return;
        if (Tab) return pvSelectNode("Type" + std::to_string(Tab));
        auto lists = m_rsLists->clone();
        // The remembered list may have been deleted since; the first list by name is used instead,
        // or the root when there are no lists.
        if (m_sLastList.empty() || !lists->find(KeyCriterion(m_sLastList))) {
            lists->setSort("Name");
            m_sLastList = lists->recordCount() ? C2Str(lists->value("ID")) : std::string();
        }
        pvSelectNode(m_sLastList.empty() ? std::string(kRootLists) : m_sLastList);
    } catch (...) {
        Cancel = true;
        ShowError("m_oTabExt_BeforeClick", kObjectName, kCaption);
    }
}

void ctxDimensions::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                   std::string& Clause, bool& Handled) {
    // Other filter IDs are left for the extender to handle.
    if (FilterID != kFilterFind) return;
    Handled = true;
    // An empty text, or a lone "/", is handled without a clause, so no condition is added.
    if (Text.empty()) return;
    if (Text[0] == '/') {
        if (Text.size() > 1)
            Clause = FilterLike(m_lType ? "Description" : "TextValue", Text.substr(1));
        return;
    }
    // "abc" matches either the name or the code.
    Clause = FilterLike("Name", Text) + " OR " + FilterLike("Code", Text);
}

void ctxDimensions::pvUpdateCommands() {
    // The list commands need a real list to be shown, not the root and not a kind.
    const bool list = !m_lType && !m_sListID.empty();
    m_oForm->EnableCommand(kCmdDeleteInactive, list);
    m_oForm->EnableCommand(kCmdInfo, list);
    m_oForm->EnableCommand(kCmdMoveValues, list);
    m_oForm->EnableCommand(kCmdEditValue, list);
    // Picking a default applies only to dimensions; deleting a row works on a kind or on a real
    // list.
    m_oForm->EnableCommand(kCmdPickDefault, m_lType != 0);
    m_oForm->EnableCommand(kCmdDeleteValue, m_lType != 0 || list);
}

void ctxDimensions::m_oTreeExt_NodeActivate(const std::string& Key) {
    try {
        pvShowNode(Key);
    } catch (...) {
        ShowError("m_oTreeExt_NodeActivate", kObjectName, kCaption);
    }
}

// Returns true for each command this screen carries out itself, and false for any other.
bool ctxDimensions::pvExecute(int32_t CommandID) {
    switch (CommandID) {
        case kCmdNew:
            pvNewList();
            return true;
        case kCmdDeleteInactive:
            pvDeleteList();
            return true;
        case kCmdInfo:
            pvListInfo();
            return true;
        case kCmdMoveValues:
            pvMoveByCommand();
            return true;
        case kCmdDeleteValue:
            if (m_oGridExt->HasCurrentRow()) m_oGridExt->DeleteRows();
            return true;
        case kCmdEditValue:
            pvEditValue();
            return true;
        case kCmdPickDefault:
            pvPickDefault();
            return true;
        case kCmdRefresh:
            // Reading again drops the edits not saved, when the person agrees.
            return pvIsModified() && m_oForm->AskYesNo(
                                         "Промените не са записани. Желаете ли да ги откажете и да "
                                         "прочетете дименсиите отново?") != vbYes;
    }
    return false;
}

// The current value in its own editor, which reads it as saved: the edits
// of this screen are saved first, when the person agrees.
void ctxDimensions::pvEditValue() {
    // Only a value of a real list that has an ID can be opened; a new row without an ID is
    // skipped.
    if (m_lType != 0 || m_sListID.empty() || !m_oGridExt->HasCurrentRow()) return;
    const std::string key = C2Str(m_oGridExt->CurrentValue("ID"));
    if (key.empty()) return;
    if (!pvSavedFirst("Промените не са записани. Желаете ли да ги запишете преди редакцията "
                      "на стойността?"))
        return;
    // Saving rebinds the grid, so the row is found again by its key.
    m_oGridExt->MoveToRow(KeyCriterion(key));
    // The details form is created once and reused while it still has its form extender; if its
    // set-up fails it is dropped, and the next call tries again.
    if (!m_oValueForm || !m_oValueForm->FormExtender()) {
        m_oValueForm = pelta::queryRef<IDetailForm>(CreateRegisteredClass("frmDimValuesDetails"));
        if (!m_oValueForm || !m_oValueForm->frInit(m_oSite.get())) {
            m_oValueForm.reset();
            return;
        }
    }
    m_oValueForm->ShowDetails(key);
}

// The screen's edits saved, when there are any and the person agrees.
bool ctxDimensions::pvSavedFirst(const char* Question) {
    // Nothing to save counts as saved. Otherwise both a yes and a successful save are needed; a no
    // or a failed save stops the caller.
    if (!pvIsModified()) return true;
    return m_oForm->AskYesNo(Question) == vbYes && m_oForm->SaveDocument();
}

// The default value of a list or multiple dimension chosen among the values
// of its list as saved; the choice stays with the screen's other edits.
void ctxDimensions::pvPickDefault() {
    // The row's ID and value type are read before any save, because the save replaces m_rsDims.
    if (m_lType == 0 || !m_oGridExt->HasCurrentRow()) return;
    const std::string id = C2Str(m_oGridExt->CurrentValue("ID"));
    const int32_t type = C2Lng(m_oGridExt->CurrentValue("ValueType"));
    // Types 1 and 7 are the "Списък" and "Множество" rows of the "ValueType" combo built in
    // pvShowNode.
    if (type != 1 && type != 7) {
        m_oForm->MsgBox(
            "Стойност по подразбиране се избира само за дименсии от тип Списък или "
            "Множество.",
            vbExclamation, kCaption);
        return;
    }
    if (C2Str(m_oGridExt->CurrentValue("DimList_ID")).empty()) {
        m_oForm->MsgBox("Дименсията няма списък със стойности.", vbExclamation, kCaption);
        return;
    }
    if (!pvSavedFirst("Промените не са записани. Желаете ли да ги запишете преди избора на "
                      "стойност?"))
        return;
    // The row is looked up in the m_rsDims that exists after the save; a dimension that is gone
    // returns without a message.
    auto rows = m_rsDims->clone();
    if (!rows->find(KeyCriterion(id))) return;
    // The selector is made on first use and kept in m_oValueSelector; if it can't be made, the
    // pick stops.
    if (!MakeSelector(m_oSite.get(), m_oValueSelector, [this] {
            pelta::ObjectRef made = CreateRegisteredClass("frmDimValuesSelector");
            if (auto* init = pelta::query<IZonSelectorInit>(made.get())) init->Init(this, {});
            return made;
        }))
        return;
    auto* selector = dynamic_cast<frmDimValuesSelector*>(m_oValueSelector.get());
    if (!selector) return;
    selector->InitDimension(id, type, C2Str(rows->value("Name")));
    // The current default is ticked in advance, so the person starts from what is stored.
    selector->Tick(C2Str(rows->value("DefValue")));
    pelta::Variant keys, names;
    if (!ChooseInSelector(m_oValueSelector.get(), {}, keys, names)) return;
    // The chosen keys are written to the row as a pending edit; pvIsModified sees it until the
    // next save.
    rows->setValue("DefValue", keys);
    rows->update();
    m_oGridExt->Refresh();
    m_oGridExt->MoveToRow(KeyCriterion(id));
    pvUpdateCommands();
}

// Reacts to a save made in the details form. It refreshes only when this screen has no edits of
// its own, so those edits are not lost, and then moves to the saved row, taken from the first row
// of ListRow.
void ctxDimensions::DetailSaved(RecordsetRef ListRow) {
    try {
        if (pvIsModified() || !m_oForm) return;
        std::string key;
        if (ListRow && ListRow->recordCount() > 0) {
            ListRow->moveFirst();
            key = C2Str(ListRow->value("ID"));
        }
        if (!m_oForm->Refresh() || key.empty()) return;
        m_oGridExt->MoveToRow(KeyCriterion(key));
    } catch (...) {
        PrintError("DetailSaved", kObjectName);
    }
}

// Proposes the base name, or the first free numbered one: with "Нов списък" and "Нов списък [2]"
// already taken, it returns "Нов списък [3]". The name is quoted before it goes into the filter.
std::string ctxDimensions::ProposedListName(pelta::Recordset& Lists) {
    auto rows = Lists.clone();
    std::string name = kNewListName;
    for (int n = 2;; ++n) {
        rows->setFilter("Name = '" + SqlQuote(name) + "'");
        if (rows->recordCount() == 0) return name;
        name = std::string(kNewListName) + " [" + std::to_string(n) + "]";
    }
}

void ctxDimensions::pvNewList() {
    if (!m_rsLists) return;
    pelta::Variant name(ProposedListName(*m_rsLists));
    if (!m_oForm->InputBox("Име на нов списък", kCaption, name)) return;
    const std::string typed = C2Str(name);
    // A cancelled input, or a name made only of spaces and tabs, adds nothing.
    if (typed.find_first_not_of(" \t") == std::string::npos) return;
    const std::string id = pelta::newGuidString();
    // Without a connection, the creator and the last editor are recorded as an empty ID.
    const pelta::Variant user(m_oConnection ? m_oConnection->CurrentUserID() : std::string());
    const pelta::Variant now(pelta::now());
    // The list lives only in m_rsLists until Save sends it; m_bChanged marks it as unsaved.
    m_rsLists->addNew();
    m_rsLists->setValue("ID", pelta::Variant(id));
    m_rsLists->setValue("Name", pelta::Variant(typed));
    m_rsLists->setValue("IsActive", pelta::Variant(true));
    for (const char* f : {"CU", "LU"})
        m_rsLists->setValue(f, user);
    for (const char* f : {"CD", "LD"})
        m_rsLists->setValue(f, now);
    m_rsLists->update();
    m_bChanged = true;
    m_lType = 0;
    // The tree is rebuilt so the new list shows at its place by name, already selected.
    pvBuildTree(id);
}

void ctxDimensions::pvDeleteList() {
    if (m_sListID.empty() || !m_rsLists) return;
    auto lists = m_rsLists->clone();
    if (!lists->find(KeyCriterion(m_sListID))) return;
    if (m_oForm->AskYesNo(Printf("Желаете ли да изтриете списък %1?", C2Str(lists->value("Name"))),
                          kCaption) != vbYes)
        return;
    // The node after it, or the one before when it is the last.
    auto sorted = m_rsLists->clone();
    sorted->setSort("Name");
    std::string previous, next;
    bool found = false;
    for (sorted->moveFirst(); !sorted->eof(); sorted->moveNext()) {
        const std::string id = C2Str(sorted->value("ID"));
        if (found) {
            next = id;
            break;
        }
        if (id == m_sListID)
            found = true;
        else
            previous = id;
    }
    auto values = m_rsList->clone();
    values->setFilter(FilterEquals("DimList_ID", m_sListID));
    std::vector<pelta::Variant> marks;
    // The bookmarks of the list's values are collected first; the filter is then cleared and each
    // row is deleted by its bookmark.
    for (values->moveFirst(); !values->eof(); values->moveNext())
        marks.push_back(values->bookmark());
    values->clearFilter();
    for (const pelta::Variant& b : marks) {
        values->setBookmark(b);
        values->deleteRecord();
    }
    // The list row goes last, after its values; the deletions reach the server only with the save.
    lists->deleteRecord();
    m_bChanged = true;
    const std::string select = !next.empty() ? next : (!previous.empty() ? previous : kRootLists);
    // Cleared before the rebuild, so the deleted list's ID is not taken for the current list.
    m_sListID.clear();
    pvBuildTree(select);
}

void ctxDimensions::pvListInfo() {
    auto lists = m_rsLists ? m_rsLists->clone() : RecordsetRef();
    // Does nothing without lists, without a real list shown, or when the current list is no longer
    // found.
    if (!lists || m_sListID.empty() || !lists->find(KeyCriterion(m_sListID))) return;
    // Dates as dd.mm.yyyy hh:nn; users by their full name, else their name.
    auto when = [&](const char* f) {
        const pelta::Variant v = lists->value(f);
        if (v.isNull() || v.isEmpty()) return std::string("-");
        return pelta::formatDate(C2Date(v), "dd.mm.yyyy hh:nn");
    };
    // The key is looked up in the users recordset first; the current user is recognised even
    // without that recordset; any other key shows as an unknown user.
    auto who = [&](const char* f) {
        const std::string key = C2Str(lists->value(f));
        if (key.empty()) return std::string("-");
        if (m_rsUsers) {
            auto users = m_rsUsers->clone();
            if (users->find(KeyCriterion(key))) {
                const std::string full = C2Str(users->value("FullName"));
                return full.empty() ? C2Str(users->value("Name")) : full;
            }
        }
        if (m_oConnection && key == m_oConnection->CurrentUserID())
            return m_oConnection->CurrentUserName();
        return std::string("(неизвестен потребител)");
    };
    m_oForm->MsgBox(
        Printf("Създаден на: %1\r\nСъздаден от: %2\r\nПроменен на: %3\r\nПроменен от: %4",
               when("CD"), who("CU"), when("LD"), who("LU")),
        64, C2Str(lists->value("Name")));
}

// Fails before changing any row when the target is the current list, is not a GUID, or is not a
// known list, or when any key is not found. Otherwise every row changes list in one pass.
bool ctxDimensions::MoveValues(const std::vector<std::string>& Keys, const std::string& ListID) {
    if (!m_rsList || !m_rsLists || Keys.empty() || ListID == m_sListID || !IsGuid(ListID))
        return false;
    if (!m_rsLists->clone()->find(KeyCriterion(ListID))) return false;
    const std::set<std::string> moving(Keys.begin(), Keys.end());
    auto rows = m_rsList->clone();
    std::map<std::string, std::string> parentOf;
    for (const std::string& key : Keys) {
        rows->clearFilter();
        if (!rows->find(KeyCriterion(key))) return false;
        parentOf[key] = C2Str(rows->value("P_ID"));
    }
    for (const std::string& key : Keys) {
        // Its depth below the first of its ancestors that stays behind.
        int32_t depth = 0;
        for (std::string p = parentOf[key]; moving.count(p) && depth <= 1000; p = parentOf[p])
            ++depth;
        rows->clearFilter();
        // The first loop already found every key, so this find is expected to succeed.
        rows->find(KeyCriterion(key));
        rows->setValue("DimList_ID", pelta::Variant(ListID));
        if (!moving.count(parentOf[key])) rows->setValue("P_ID", pelta::Variant::null());
        rows->setValue("Level", pelta::Variant(depth));
        rows->update();
    }
    m_bChanged = true;
    m_lType = 0;
    // Shows the target list through the tree when it can, else directly.
    if (m_oTreeExt && m_oTreeExt->SelectNode(ListID)) return true;
    pvShowNode(ListID);
    return true;
}

void ctxDimensions::m_oGridExt_StartDrag(DragData& Data, bool& Cancel) {
    try {
        // Only a real list's values can be dragged.
        if (m_lType || m_sListID.empty()) {
            Cancel = true;
            return;
        }
        std::vector<pelta::Variant> marks = m_oGridExt->SelectedBookmarks();
        // Without marked rows, the current row is dragged on its own.
        if (marks.empty() && m_oGridExt->HasCurrentRow())
            marks.push_back(m_oGridExt->CurrentBookmark());
        auto rows = m_rsList->clone();
        Data.Format = kDragFormat;
        for (const pelta::Variant& b : marks) {
            rows->setBookmark(b);
            const std::string id = C2Str(rows->value("ID"));
            // Rows without an ID are skipped; when nothing is left, the drag is cancelled.
            if (!id.empty()) Data.Items.emplace_back(id);
        }
        Cancel = Data.Items.empty();
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_StartDrag", kObjectName, kCaption);
    }
}

void ctxDimensions::m_oTreeExt_DragOver(const std::string& Key, const DragData& Data, bool& Allow) {
    // The target must be another list known to m_rsLists. The roots and the "TypeN" nodes are not
    // GUIDs, so they refuse.
    Allow = Data.Format == kDragFormat && !Data.Items.empty() && Key != m_sListID && IsGuid(Key) &&
            m_rsLists && m_rsLists->clone()->find(KeyCriterion(Key));
}

void ctxDimensions::m_oTreeExt_DragDrop(const std::string& Key, const DragData& Data) {
    try {
        bool allow = false;
        // The drop is checked again with the same rules as DragOver, and is ignored when they
        // fail.
        m_oTreeExt_DragOver(Key, Data, allow);
        if (!allow) return;
        std::vector<std::string> keys;
        for (const pelta::Variant& v : Data.Items)
            keys.push_back(C2Str(v));
        MoveValues(keys, Key);
    } catch (...) {
        ShowError("m_oTreeExt_DragDrop", kObjectName, kCaption);
    }
}

// The keyboard's way of a drop: the marked values (or the current one) into
// a list chosen by name.
void ctxDimensions::pvMoveByCommand() {
    // Collects the values with the same rules as a drag, so a cancelled drag also stops the
    // command.
    DragData data;
    bool cancel = false;
    m_oGridExt_StartDrag(data, cancel);
    if (cancel) return;
    std::vector<std::string> names, ids;
    // Offers every other list by name; ids runs in step with names, so a choice indexes both.
    auto lists = m_rsLists->clone();
    lists->setSort("Name");
    for (lists->moveFirst(); !lists->eof(); lists->moveNext()) {
        const std::string id = C2Str(lists->value("ID"));
        if (id == m_sListID) continue;
        ids.push_back(id);
        names.push_back(C2Str(lists->value("Name")));
    }
    if (names.empty()) {
        m_oForm->MsgBox("Няма друг списък, в който да преместите стойностите.", 48, kCaption);
        return;
    }
    int32_t choice = 1;
    // The choice is 1-based: choosing the second name moves the values to ids[1].
    if (!m_oForm->InputList(kCaption, "Преместване в списък", names, choice)) return;
    if (choice < 1 || choice > static_cast<int32_t>(ids.size())) return;
    m_oTreeExt_DragDrop(ids[choice - 1], data);
}

void ctxDimensions::m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                                         pelta::Variant& Value) {
    // Only the computed "DefValueText" column is filled here, from the row's type and its stored
    // default; any failure shows empty text.
    if (Column != "DefValueText" || !m_rsDims) return;
    try {
        auto rows = m_rsDims->clone();
        rows->setBookmark(Bookmark);
        Value = pelta::Variant(
            ShownDefault(C2Lng(rows->value("ValueType")), C2Str(rows->value("DefValue"))));
    } catch (...) {
        Value = pelta::Variant(std::string());
    }
}

bool ctxDimensions::pvIsModified() {
    // Besides the m_bChanged flag, a row being edited in the grid, or a pending row in any of the
    // three recordsets, counts as unsaved.
    if (m_bChanged || (m_oGridExt && m_oGridExt->EditState())) return true;
    for (const RecordsetRef& rs : {m_rsLists, m_rsList, m_rsDims}) {
        if (!rs) continue;
        auto pending = rs->clone();
        pending->setFilter(pelta::FilterGroup::Pending);
        if (pending->recordCount() > 0) return true;
    }
    return false;
}

void ctxDimensions::m_oForm_IsModified(bool& Modified) {
    Modified = pvIsModified();
}

void ctxDimensions::m_oForm_IsCorrect(bool& Cancel) {
    try {
        // A row that fails the grid's checks blocks the save.
        Cancel = !m_oGridExt->ValidateRows();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_IsCorrect", kObjectName, kCaption);
    }
}

void ctxDimensions::m_oForm_Save(bool& Cancel) {
    // Starts as cancelled, so every early return and every failure counts as a failed save.
    Cancel = true;
    try {
        if (!m_rsList || !m_rsLists || !m_rsDims) return;
        auto request = CreatePropertyBag(m_oForm.get());
        if (!request) return;
        request->writeProperty("DimLists", pelta::Variant(pelta::ObjectRef(m_rsLists)));
        request->writeProperty("DimValues", pelta::Variant(pelta::ObjectRef(m_rsList)));
        request->writeProperty("Dimensions", pelta::Variant(pelta::ObjectRef(m_rsDims)));
        // Asks the service to return fresh recordsets, which replace the edited ones below.
        request->writeProperty("NeedFetch", pelta::Variant(true));
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomDimensions", request.get());
        // A refusal has already been shown and located by pvShowSaveRefusal.
        if (!response || pvShowSaveRefusal(*response)) return;
        auto lists = RecordsetProperty(response.get(), "DimLists");
        auto values = RecordsetProperty(response.get(), "DimValues");
        auto dims = RecordsetProperty(response.get(), "Dimensions");
        if (!lists || !values || !dims) return;
        m_rsLists = lists;
        m_rsList = values;
        m_rsDims = dims;
        m_bChanged = false;
        Cancel = false;
        // Rebinds to the returned rows, keeping the current list or kind where it still exists.
        pvBindList();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", kObjectName, kCaption);
    }
}

// A refusal about a value stands on it (showing its list) before it is told;
// one about a dimension on the dimension. True when the save was refused.
bool ctxDimensions::pvShowSaveRefusal(pelta::PropertyBag& Response) {
    // A zero code means no refusal.
    const int32_t code = BllErrorCode(&Response);
    if (!code) return false;
    const std::string name = C2Str(Response.readProperty("BllName"));
    const std::string list = C2Str(Response.readProperty("BllLockName"));
    const std::string value = C2Str(Response.readProperty("BllDimValue_ID"));
    // Switches to the list that holds the refused value and moves to its row; when the value can't
    // be found, it only leaves the view as it is.
    auto standOnValue = [&] {
        auto rows = m_rsList->clone();
        if (value.empty() || !rows->find(KeyCriterion(value))) return;
        const std::string owner = C2Str(rows->value("DimList_ID"));
        m_lType = 0;
        if (owner != m_sListID && !(m_oTreeExt && m_oTreeExt->SelectNode(owner))) pvShowNode(owner);
        m_oGridExt->MoveToRow(KeyCriterion(value));
    };
    switch (code) {
        // Codes 10 and 11 refuse a code or a name that repeats within the list.
        case 10:
            standOnValue();
            m_oForm->ShowMessage(
                "geCtl",
                Printf("Вече съществува стойност '%1' на списък '%2' с този код.", name, list),
                "Дублиране на код", kCodeHint);
            return true;
        case 11:
            standOnValue();
            m_oForm->ShowMessage(
                "geCtl", Printf("Вече съществува стойност '%1' в списък '%2'.", name, list),
                "Дублиране на име", "Използвайте текстовото поле, за да модифицирате името.");
            return true;
        // Codes 8001 to 8003 refuse moving values between lists.
        case 8001:
        case 8002:
            standOnValue();
            m_oForm->ShowMessage(
                "geCtl",
                Printf(code == 8001 ? "При преместване на стойност на списък, за контрагент '%1' "
                                      "липсва свободна дименсии, която да използва стойността."
                                    : "При преместване на стойност на списък, за продукт '%1' "
                                      "липсва свободна дименсии, която да използва стойността.",
                       name),
                kMoveTitle, kMoveHint);
            return true;
        case 8003:
            standOnValue();
            m_oForm->ShowMessage(
                "geCtl", Printf("Стойност '%1' е в друг списък от родителската си стойност.", name),
                kMoveTitle, "Преместете стойността заедно с родителската ѝ стойност.");
            return true;
        // Code 8004 concerns a dimension: the grid goes to its kind and its row.
        case 8004: {
            const std::string dim = C2Str(Response.readProperty("BllDimension_ID"));
            auto rows = m_rsDims->clone();
            if (!dim.empty() && rows->find(KeyCriterion(dim))) {
                const std::string key = "Type" + std::to_string(C2Lng(rows->value("Type")));
                if (!(m_oTreeExt && m_oTreeExt->SelectNode(key))) pvShowNode(key);
                m_oGridExt->MoveToRow(KeyCriterion(dim));
            }
            m_oForm->ShowMessage(
                "geCtl",
                Printf("Стойността по подразбиране на дименсия '%1' не отговаря на типа ѝ.", name),
                "Невалидна стойност по подразбиране");
            return true;
        }
    }
    // Any other code is shown with the general error display, and still counts as refused.
    ShowBllError(m_oForm.get(), &Response);
    return true;
}

void ctxDimensions::m_oGridExt_BeforeDelete(bool& Cancel) {
    // Starts as cancelled, so a value in use stops the deletion.
    Cancel = true;
    if (m_lType) {
        Cancel = false;  // a dimension goes with the save
        return;
    }
    // The same rows as a drag: the marked rows, else the current row.
    std::vector<pelta::Variant> marks = m_oGridExt->SelectedBookmarks();
    if (marks.empty() && m_oGridExt->HasCurrentRow())
        marks.push_back(m_oGridExt->CurrentBookmark());
    auto rows = m_rsList->clone();
    for (const pelta::Variant& b : marks) {
        rows->setBookmark(b);
        const std::string phrases = pvUsagePhrases(*rows);
        // The first value found in use stops the whole deletion, naming where it is used.
        if (phrases.empty()) continue;
        m_oForm->MsgBox(Printf("Стойност '%1' се използва в дименсии на поне %2.\r\n\r\nМожете да "
                               "филтрирате номенклатурите по тази стойност на дименсия и от форма "
                               "за редакция на дименсии да премахнете връзките.",
                               C2Str(rows->value("Name")), phrases),
                        48, "Невъзможно изтриване");
        return;
    }
    Cancel = false;
}

void ctxDimensions::QueryTerminate(bool& Cancel) {
    cListFrame::QueryTerminate(Cancel);
    try {
        // Closing is refused while there are unsaved edits, even if the base agreed.
        if (!Cancel && pvIsModified()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", kObjectName);
    }
}

void ctxDimensions::Terminate() {
    try {
        // Keeps the splitter position and the tab last shown for the next opening.
        if (m_oSplitterExt) m_oSplitterExt->SetPosition(m_oSplitterExt->Position());
        if (m_oForm) m_oForm->SaveSetting("FormCurrentTab", pelta::Variant(m_lType));
        // The event handlers are cleared before the extenders are released, so none of them calls
        // back into this object during teardown.
        if (m_oTreeExt) m_oTreeExt->Events() = {};
        if (m_oTabExt) m_oTabExt->Events() = {};
        if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
        TerminateRefs(m_oValueForm, m_oValueSelector);
        m_oTabExt.reset();
        m_oQuickFilterExt.reset();
        m_oTreeExt.reset();
        m_oSplitterExt.reset();
        m_rsLists.reset();
        m_rsDims.reset();
        m_rsUsers.reset();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
    // The base terminates last, after this screen's own references are released.
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
