/*
 * Lists price lists of two kinds, client and delivery, switched by a tab strip or by a tree whose
 * nodes "#0" and "#1" under "#root" show each kind's row count. Each fetch sends the current kind
 * and asks for counts only until they have arrived once. After that, the count for the shown kind
 * is recomputed from the filtered grid. The columns, enabled commands and quick-filter clauses
 * depend on the kind. Client lists open in a separately registered client details form, while
 * delivery lists are left to the frame. An outer screen can narrow the list to one contragent and
 * type, and the current tab and splitter position are saved on termination.
 */
#include "library/pricelists/ctxPriceLists.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/mdPriceLists.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kCaption = "Ценови листи";
constexpr const char* kObjectName = "ctxPriceLists";
constexpr const char* kClientForm = "frmPriceListsClientDetails";
constexpr const char* kKindCaptions[] = {"Клиентски ценови листи", "Доставни ценови листи"};
constexpr const char* kEmptyKey = "{00000000-0000-0000-0000-000000000000}";

// The definition handed to cListFrame's constructor. Columns tied to one kind are hidden for the
// other by m_oGridExt_CanShowColumn.
ListDefinition PriceListsList() {
    ListDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.FormHelpID = 2400;
    d.GridHelpID = 2401;
    d.GridLayoutKey = "{8D0C56A1-5B7E-4E0B-9C1F-3A2E6D4B7C10}";
    d.DetailLayoutKey = "{8D0C56A1-5B7E-4E0B-9C1F-3A2E6D4B7C11}";
    d.ReadOperation = "GetNomPriceLists";
    d.DeleteOperation = "DelNomPriceLists";
    d.DetailFormClass = "frmPriceListsDetails";
    d.RemovedCommands = {502, 202, 204, 304, 103, 201};
    d.Commands = {
        {kCmdNew, "Нова ценова листа...\tCtrl+N", "Нова ценова листа (Ctrl+N)"},
        {kCmdOpen, "Редакция ценова листа...\tCtrl+O", "Редакция на ценова листа (Ctrl+O)"},
        {kCmdDeleteInactive, {}, "Изтриване на неактивна ценова листа (Del)"},
    };
    d.Columns = {
        Computed("Icon", "Икона"),
        Bound("CgName", "Контрагент"),
        Bound("Code", "Код"),
        Bound("Name", "Име"),
        Bound("ItmCount", "Брой", true, "#,##0"),
        Bound("IsVatCount", "ДДС", true, "#,##0"),
        Bound("IsRetail", "Ритейл цени"),
        Column("PriceFormType", "На база", EditorKind::None),
        Bound("ParentPriceListName", "Осн. ценова листа"),
        Bound("IsAutoGener", "Автоматична генерация"),
        Bound("AutoUpdDate", "Авт. модификация"),
        Bound("Note", "Забележка"),
        Bound("IsActive", "Активна"),
        Bound("CU", "CU", false),
        Bound("CD", "CD", false),
        Bound("LU", "LU", false),
        Bound("LD", "LD", false),
        Bound("ID", "ID", false),
        Bound("Cg_ID", "Cg_ID", false),
        Bound("PlType_ID", "PlType_ID", false),
        Bound("NoteRtf", "NoteRtf", false),
    };
    return d;
}

// Columns of one kind only.
bool IsDeliveryColumn(const std::string& c) {
    return c == "CgName" || c == "AutoUpdDate";
}
bool IsClientColumn(const std::string& c) {
    // The name stays on both: a partner's delivery price lists differ by it.
    return c == "Code" || c == "IsRetail" || c == "PriceFormType" || c == "ParentPriceListName" ||
           c == "IsAutoGener";
}

// Registration runs at static initialization, making the class creatable by kObjectName through
// the class factory.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<ctxPriceLists>()); });

}  // namespace

ctxPriceLists::ctxPriceLists() : cListFrame(PriceListsList()) {}

// Controls are declared and handlers wired before the extenders are created. Then the saved tab is
// restored, the tree is built and selected, and command states are set.
void ctxPriceLists::pvInitList() {
    m_oForm->DeclareControls({
        Control("tabMain", ControlKind::TabStrip),
        Control("fraTreeView", ControlKind::Label),
        Control("trvMenu", ControlKind::Tree, kCaption),
        Control("splSplitterLight1", ControlKind::Splitter),
    });
    // Both detail form classes are registered in one string, separated by '|'.
    m_oForm->RegisterDetailForm("frmPriceListsDetails|frmPriceListsClientDetails");
    m_oGridExt->SetMultiSelect(true);
    m_oGridExt->SetColumnList("PriceFormType", FormKinds(), "ID", {"Name"});
    auto& g = m_oGridExt->Events();
    g.CalcTotals = [this] { m_oGridExt_CalcTotals(); };
    g.CanShowColumn = [this](const std::string& Column, bool& Show) {
        m_oGridExt_CanShowColumn(Column, Show);
    };
    m_oForm->Events().ApplyFilter = [this](int32_t FilterID, const pelta::Variant& Value) {
        m_oForm_ApplyFilter(FilterID, Value);
    };

    m_oTabExt = CreateTabExtender(this, {kKindCaptions[0], kKindCaptions[1]});
    m_oTreeExt = CreateTreeExtender(this, "trvMenu");
    // The splitter restores its position from the SplitterPos setting, with 0.2 as the default,
    // and Terminate saves it back.
    m_oSplitterExt = CreateSplitterExtender(this, "SplitterPos", 0.2);
    m_oQuickFilterExt = CreateQuickFilterExtender(this, m_oGridExt.get(), "(префикс '/' за код)");
    if (m_oQuickFilterExt) {
        m_oQuickFilterExt->AddField(kFilterFind, "Търсене", {"Name", "Code"});
        m_oQuickFilterExt->AddField(kFilterContragent, "Контрагент", {"CgName"});
        m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
            m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
        };
    }
    // A saved tab outside the two kinds is clamped. For example, a setting of 5 becomes 1, the
    // delivery kind.
    m_lType = Clamp(C2Lng(m_oForm->GetSetting("FormCurrentTab", pelta::Variant(0))), 0, 1);
    if (m_oTabExt) {
        // The tab is set before its BeforeClick handler is attached, so restoring it triggers no
        // switch.
        m_oTabExt->SetCurrentTab(m_lType);
        m_oTabExt->Events().BeforeClick = [this](int32_t Tab, bool& Cancel) {
            m_oTabExt_BeforeClick(Tab, Cancel);
        };
    }
    pvBuildTree();
    if (m_oTreeExt) {
        // The node is selected before NodeActivate is wired, so the initial selection does not
        // call pvShowKind.
        m_oTreeExt->SelectNode("#" + std::to_string(m_lType));
        m_oTreeExt->Events().BeforeExecute = [this](int32_t CommandID, bool& Handled) {
            m_oTreeExt_BeforeExecute(CommandID, Handled);
        };
        m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) {
            m_oTreeExt_NodeActivate(Key);
        };
    }
    pvEnableCommands();
}

// Clears and rebuilds the whole tree. Each kind's node text gets its count in parentheses, and no
// count when the text is empty.
void ctxPriceLists::pvBuildTree() {
    if (!m_oTreeExt) return;
    const std::string selected = m_oTreeExt->SelectedKey();
    m_oTreeExt->Clear();
    m_oTreeExt->AddNode({}, "#root", kCaption);
    for (int k = 0; k < 2; ++k) {
        std::string text = kKindCaptions[k];
        if (!m_sCounts[k].empty()) text += " (" + m_sCounts[k] + ")";
        m_oTreeExt->AddNode("#root", "#" + std::to_string(k), text);
    }
    // Rebuilt for its counts: the selection stays, without activating again.
    if (!selected.empty()) {
        // The handler is moved out and moved back, so it survives the reselect without firing.
        auto handler = std::move(m_oTreeExt->Events().NodeActivate);
        m_oTreeExt->Events().NodeActivate = nullptr;
        m_oTreeExt->SelectNode(selected);
        m_oTreeExt->Events().NodeActivate = std::move(handler);
    }
}

void ctxPriceLists::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Type", pelta::Variant(m_lType));
    // Count is true only until m_rsCount has been received, so the counts are requested with the
    // first successful fetch only.
    Request.writeProperty("Count", pelta::Variant(!m_rsCount));
}

bool ctxPriceLists::pvReadFetchResponse(pelta::PropertyBag& Response) {
    // A BLL error is shown and the fetch reports failure, which pvShowKind uses to fall back to
    // the previous kind.
    if (BllErrorCode(&Response) != 0) {
        ShowBllError(m_oForm.get(), &Response);
        return false;
    }
    if (!cListFrame::pvReadFetchResponse(Response)) return false;
    if (!m_rsCount) {
        if (auto count = RecordsetProperty(&Response, "Count")) {
            m_rsCount = count;
            auto rows = count->clone();
            if (rows->recordCount() > 0)
                for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
                    // Only SeqNo 0 and 1 update a count. A count of zero leaves the node without a
                    // number.
                    const int32_t kind = C2Lng(rows->value("SeqNo"));
                    const int32_t n = C2Lng(rows->value("NumRows"));
                    if (kind == 0 || kind == 1) m_sCounts[kind] = n ? FormatCount(n) : "";
                }
            pvBuildTree();
        }
    }
    return true;
}

void ctxPriceLists::pvBindList() {
    if (!m_rsList) return;
    cListFrame::pvBindList();
    // The outer filter is reapplied after every bind. During a switch the quick filter is skipped
    // here, because pvShowKind applies it after the refresh.
    m_oGridExt->SetViewFilter(m_sOuterFilter);
    if (m_oQuickFilterExt && !m_bSwitching) m_oQuickFilterExt->Apply();
    pvEnableCommands();
}

void ctxPriceLists::pvEnableCommands() {
    // New works only for client lists when the client form class is registered. Open works for
    // delivery lists always and for client lists only with that form. Deleting inactive lists is
    // client-only, and the filter command is always off.
    const bool client = m_lType == kClient;
    const bool clientForm = IsClassRegistered(kClientForm);
    m_oForm->EnableCommand(kCmdNew, client && clientForm);
    m_oForm->EnableCommand(kCmdDeleteInactive, client);
    m_oForm->EnableCommand(kCmdOpen, !client || clientForm);
    m_oForm->EnableCommand(kCmdFilter, false);
}

// Returning true means the command is handled here. Returning false leaves it to cListFrame.
bool ctxPriceLists::pvExecute(int32_t CommandID) {
    switch (CommandID) {
        case kCmdFilter:
            return true;
        case kCmdNew:
        case kCmdOpen: {
            if (m_lType == kDelivery && CommandID == kCmdNew) return true;
            if (m_lType == kDelivery) return false;  // the frame opens the row's form
            if (!IsClassRegistered(kClientForm)) return true;
            // The client form is created once and reused while its extender lives. A form that
            // fails frInit is dropped, and the command is swallowed.
            if (!m_oClientForm || !m_oClientForm->FormExtender()) {
                m_oClientForm = pelta::queryRef<IDetailForm>(CreateRegisteredClass(kClientForm));
                if (!m_oClientForm || !m_oClientForm->frInit(m_oSite.get())) {
                    m_oClientForm.reset();
                    return true;
                }
            }
            std::string key;
            if (CommandID == kCmdOpen && m_oGridExt->HasCurrentRow())
                key = C2Str(m_oGridExt->CurrentValue("ID"));
            // Open needs a current row with an ID. New passes an empty key, which asks the form
            // for a new price list.
            if (CommandID == kCmdOpen && key.empty()) return true;
            m_oClientForm->ShowDetails(key);
            return true;
        }
        case kCmdDeleteInactive:
            // Returning true swallows the command for delivery lists. For client lists, false lets
            // the frame delete.
            return m_lType == kDelivery;  // only client price lists are deleted here
        default:
            return false;
    }
}

bool ctxPriceLists::pvShowKind(int32_t Kind) {
    const int32_t previous = m_lType;
    // The kind is set before Refresh because pvWriteFetchRequest sends m_lType. m_bSwitching keeps
    // pvBindList from applying the quick filter mid-switch.
    m_lType = Kind;
    m_bSwitching = true;
    const bool fetched = m_oForm->Refresh();
    m_bSwitching = false;
    // A failed fetch restores the previous kind, tab, tree and command states, so the screen
    // matches the data still shown.
    if (!fetched) {
        m_lType = previous;
        if (m_oTabExt) m_oTabExt->SetCurrentTab(previous);
        pvBuildTree();
        pvEnableCommands();
        return false;
    }
    if (m_oTabExt) m_oTabExt->SetCurrentTab(Kind);
    // The tree follows a tab click without firing NodeActivate, which would start a second switch.
    if (m_oTreeExt && m_oTreeExt->SelectedKey() != "#" + std::to_string(Kind)) {
        auto handler = std::move(m_oTreeExt->Events().NodeActivate);
        m_oTreeExt->Events().NodeActivate = nullptr;
        m_oTreeExt->SelectNode("#" + std::to_string(Kind));
        m_oTreeExt->Events().NodeActivate = std::move(handler);
    }
    if (m_oQuickFilterExt) m_oQuickFilterExt->Apply();
    pvEnableCommands();
    return true;
}

// The grid's own commands (its quick filter's fields 801-899) reach the
// grid even while the tree has the focus; the tree's 201-206 are the
// framework's.
void ctxPriceLists::m_oTreeExt_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        // Commands outside 801 to 899 are left unhandled for the framework.
        if (CommandID >= 801 && CommandID <= 899 && m_oGridExt)
            Handled = m_oGridExt->ExecuteCommand(CommandID);
    } catch (...) {
        Handled = true;
        ShowError("m_oTreeExt_BeforeExecute", kObjectName, kCaption);
    }
}

void ctxPriceLists::m_oTabExt_BeforeClick(int32_t Tab, bool& Cancel) {
    try {
        // Clicking the current tab, or an index outside the two kinds, does nothing. A failed
        // switch cancels the click, so the old tab stays.
        if (Tab == m_lType || Tab < 0 || Tab > 1) return;
        if (!pvShowKind(Tab)) Cancel = true;
    } catch (...) {
        Cancel = true;
        ShowError("m_oTabExt_BeforeClick", kObjectName, kCaption);
    }
}

void ctxPriceLists::m_oTreeExt_NodeActivate(const std::string& Key) {
    try {
        // Only keys of the form "#0" or "#1" switch kinds. "#root" and anything else are ignored.
        if (Key.size() != 2 || Key[0] != '#') return;
        const int32_t kind = Key[1] - '0';
        if (kind == m_lType || (kind != 0 && kind != 1)) return;
        if (!pvShowKind(kind)) pvBuildTree();
    } catch (...) {
        ShowError("m_oTreeExt_NodeActivate", kObjectName, kCaption);
    }
}

// The node of the kind shown counts the rows left after filtering.
void ctxPriceLists::m_oGridExt_CalcTotals() {
    try {
        // A negative shown count falls back to the grid's full record count, or 0 without rows.
        int64_t n = m_oGridExt->ShownRowCount();
        if (n < 0) {
            auto rows = m_oGridExt->Rows();
            n = rows ? rows->recordCount() : 0;
        }
        const std::string text = n ? FormatCount(n) : "";
        // The tree is rebuilt only when the text changes. For example, 1234 rows gives
        // FormatCount(1234), and an unchanged recount skips the rebuild.
        if (text == m_sCounts[m_lType]) return;
        m_sCounts[m_lType] = text;
        pvBuildTree();
    } catch (...) {
        PrintError("m_oGridExt_CalcTotals", kObjectName);
    }
}

void ctxPriceLists::m_oGridExt_CanShowColumn(const std::string& Column, bool& Show) {
    // These checks only narrow Show and never set it to true, so the frame's own hiding still
    // holds.
    if (IsDeliveryColumn(Column)) Show = Show && m_lType == kDelivery;
    if (IsClientColumn(Column)) Show = Show && m_lType == kClient;
}

void ctxPriceLists::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                   std::string& Clause, bool& Handled) {
    try {
        if (FilterID == kFilterFind) {
            Handled = true;
            // Find is handled for both kinds but gives no clause for delivery lists or empty text.
            if (m_lType == kDelivery || Text.empty()) return;
            // A leading '/' searches Code only: "/AB" filters Code like "AB", while "/" alone
            // gives no clause. Without the prefix, "AB" matches Name or Code.
            if (Text[0] == '/') {
                if (Text.size() > 1) Clause = FilterLike("Code", Text.substr(1), false);
            } else {
                Clause = "(" + FilterLike("Name", Text) + " OR " + FilterLike("Code", Text) + ")";
            }
        } else if (FilterID == kFilterContragent) {
            Handled = true;
            // The contragent filter applies only to delivery lists. Empty text and that literal
            // text give no clause.
            if (m_lType == kClient || Text.empty() || Text == "(Всички)") return;
            Clause = FilterLike("CgName", Text);
        }
    } catch (...) {
        PrintError("m_oQuickFilterExt_FilterClause", kObjectName);
    }
}

// An outer screen shows the price list of a contragent and type.
void ctxPriceLists::m_oForm_ApplyFilter(int32_t FilterID, const pelta::Variant& Value) {
    try {
        (void)FilterID;
        // A value that is not an array of at least two entries, the contragent ID and the type ID,
        // clears the outer filter.
        if (!Value.isArray() || Value.array().size() < 2) {
            m_sOuterFilter.clear();
        } else {
            auto key = [](const pelta::Variant& v) {
                const std::string s = C2Str(v);
                // An empty ID is replaced by kEmptyKey, so the clause is always built from two
                // keys.
                return s.empty() ? std::string(kEmptyKey) : s;
            };
            m_sOuterFilter = FilterEquals("Cg_ID", key(Value.array()[0])) + " AND " +
                             FilterEquals("PlType_ID", key(Value.array()[1]));
        }
        // The filter is applied at once, and pvBindList applies it again after each fetch.
        m_oGridExt->SetViewFilter(m_sOuterFilter);
    } catch (...) {
        ShowError("m_oForm_ApplyFilter", kObjectName, kCaption);
    }
}

void ctxPriceLists::Terminate() {
    try {
        // The settings are saved before the extenders are released, since the splitter position is
        // read from its extender.
        if (m_oForm) m_oForm->SaveSetting("FormCurrentTab", pelta::Variant(m_lType));
        if (m_oSplitterExt && m_oForm)
            m_oForm->SaveSetting("SplitterPos", pelta::Variant(m_oSplitterExt->Position()));
        // The handlers are cleared so the extenders no longer call back into this object while
        // being released.
        if (m_oTabExt) m_oTabExt->Events() = {};
        if (m_oTreeExt) m_oTreeExt->Events() = {};
        if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
        TerminateRefs(m_oClientForm);
        m_oTabExt.reset();
        m_oTreeExt.reset();
        m_oSplitterExt.reset();
        m_oQuickFilterExt.reset();
        m_rsCount.reset();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
    // The base Terminate runs outside the try block, so it runs even when this cleanup throws.
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
