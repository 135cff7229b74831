// The partner editor's side tree of lists: built from its definition, each
// list node shows one grid over one of the partner's lists (the node's key
// is "#" and its number, the group "Списъци" being the persons' own list),
// and the document nodes open the list controls of the suite's other
// libraries restricted to the partner.
#include <string_view>

#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsDetails.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kCaption = "Контрагент";

// A group is a name with its children between angle brackets, the children
// separated by "|"; an empty child is the group's own list.
constexpr const char* kLists =
    "Списъци<|Адреси на доставка|Банкови сметки|Поделения|Доставни цени|Кодове на %1 в ИС на "
    "контрагенти|Вендор кодове на продукти|Вендор кодове на контрагенти|Бонус точки|Мин/Макс "
    "количества|Дилъри и поделения|Прикачени файлове>Търговска система<Документи за "
    "продажба|Документи за покупка|Документи за заявка|Складови документи|Протоколи за "
    "инвентаризация|Касови документи|Банкови документи|Гаранционни карти|Куриерски "
    "товарителници>Счетоводна система<Счетоводни документи>Организация<Работни карти|Договори>";

struct DocumentNode {
    const char* Key;
    const char* ProgID;
    int32_t Module;  // the module whose documents the node counts
};

const DocumentNode kDocumentNodes[] = {
    {"#12", "PeltaTrade15.ctxInvDocuments", 2},    {"#13", "PeltaTrade15.ctxSupDocuments", 1},
    {"#14", "PeltaCrm15.ctxReqDocuments", 3},      {"#15", "PeltaTrade15.ctxStoDocuments", 6},
    {"#16", "PeltaTrade15.ctxStoRevDocuments", 7}, {"#17", "PeltaTrade15.ctxCasDocuments", 8},
    {"#18", "PeltaTrade15.ctxBnkDocuments", 9},    {"#19", "PeltaTrade15.ctxWcaDocuments", 12},
    {"#20", "PeltaTrade15.ctxBolDocuments", 13},   {"#21", "PeltaAcc15.ctxAccDocuments", 4},
    {"#22", "PeltaCrm15.ctxWshDocuments", 14},     {"#23", "PeltaCrm15.ctxConDocuments", 15},
};

constexpr EditorKind kText = EditorKind::Text;
constexpr EditorKind kCombo = EditorKind::Combo;
constexpr EditorKind kCheck = EditorKind::CheckBox;

ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}
// A row of the partner's own, chosen in a selector and shown by its name.
ColumnDecl OwnPick(const char* Key, const char* Caption) {
    ColumnDecl c = Computed(Key, Caption);
    c.Editor = EditorKind::Selector;
    return c;
}
ColumnDecl Required(ColumnDecl Column) {
    Column.Required = true;
    return Column;
}
ColumnDecl Default(ColumnDecl Column) {
    Column.SingleCheck = true;
    return Column;
}

}  // namespace

// Fixed lists of grid cells: "value|text|value|text...".
RecordsetRef FixedRows(std::string_view Values);

std::vector<ControlDecl> frmContragentsDetails::ListControls() {
    std::vector<ControlDecl> controls = {
        Control("tvLists", ControlKind::Tree, "Списъци", {}),
        Control("gePersons", ControlKind::Grid, "Персони", {}, kPersonsNode),
        Control("geAddresses", ControlKind::Grid, "Адреси на доставка", {}, kAddressesNode),
        Control("geBankAcc", ControlKind::Grid, "Банкови сметки", {}, kBankAccNode),
        Control("geDepartments", ControlKind::Grid, "Поделения", {}, kDepartmentsNode),
    };
    for (ControlDecl& c : TradeControls())
        controls.push_back(std::move(c));
    return controls;
}

bool frmContragentsDetails::pvCreateLists() {
    const GridDecl grids[] = {
        {"gePersons",
         2211,
         {Column("Code", "Код", kText), Required(Column("Name", "Име", kText)),
          Column("IsActive", "Активен", kCheck), Column("IsMol", "МОЛ", kCheck),
          Column("IsOsp", "Получател", kCheck),
          Default(Column("IsDefMol", "МОЛ по подразбиране", kCheck)),
          Default(Column("IsDefOsp", "Получател по подразбиране", kCheck)),
          Column("IsContact", "Лице за контакт", kCheck),
          Column("PhoneMobile", "Мобилен телефон", kText), Column("Email", "Ел. поща", kText),
          Column("EmailMode", "Изпращане", kCombo), Column("PosCard", "Карта", kText), Hidden("ID"),
          Hidden("Cg_ID")}},
        {"geAddresses",
         2212,
         {Column("Name", "Имe", kText), Default(Column("IsDefault", "По подразбиране", kCheck)),
          Column("Country_ID", "Държава", kCombo), Column("City_ID", "Населено място", kCombo),
          Column("PostalCode", "Пощ. код", kText), Column("Street_ID", "Улица / Квартал", kCombo),
          Column("StreetNo", "Номер", kText), Column("BlockNo", "Блок", kText),
          Column("Entrance", "Вход", kText), Column("FloorNo", "Етаж", kText),
          Column("Apartment", "Апартамент", kText), Column("Place", "Пояснение", kText),
          Hidden("ID"), Hidden("Cg_ID")}},
        {"geBankAcc",
         2213,
         {Column("Name", "Сметка", kText), Required(Column("AccountCode", "IBAN", kText)),
          Column("BankCode", "BIC", kText), Column("CurrencyCode", "Валута", kCombo), Hidden("ID"),
          Hidden("Cg_ID")}},
        {"geDepartments",
         2214,
         {Column("Code", "Код", kText), Required(Column("Name", "Име", kText)),
          Column("Bulstat", "Идент. No.", kText), Column("Address", "Адрес", kText),
          Column("GlobalLocationNumber", "GLN", kText),
          Column("DeliveryAddress_ID", "Адрес на доставка", kCombo),
          Column("BankAcc_ID", "Банкова сметка", kCombo), OwnPick("PrsMolName", "МОЛ"),
          Column("CgStore_ID", "Склад", kCombo), Column("Note", "Забележка", kText),
          Hidden("PrsMol_ID"), Hidden("ID"), Hidden("Cg_ID")}},
        {"geCgDimension",
         2215,
         {Column("Checked", "", kCheck), Column("Name", "Име", EditorKind::None), Hidden("ID")}},
    };
    if (!pvCreateGrids(grids) || !pvCreateTradeLists()) return false;

    m_oTreeListsExt = CreateTreeExtender(this, "tvLists");
    if (!m_oTreeListsExt) return false;
    pvBuildTree();
    m_oTreeListsExt->Events().NodeActivate = [this](const std::string& Key) {
        pvNodeActivate(Key);
    };
    m_oSplitterTreeExt = CreateSplitterExtender(this, "#1", 0.25);
    return m_oSplitterTreeExt != nullptr && pvCreateRowRules();
}

// List nodes are numbered in the order of the definition from 0, the
// group's own list taking the number of its empty child; a group without a
// list of its own is known by its caption.
void frmContragentsDetails::pvBuildTree() {
    m_oTreeListsExt->Clear();
    const std::string lists = Printf(kLists, "продукти");
    std::vector<std::string> path;
    std::string name;
    int number = 0;
    bool inGroup = false;
    // A group opens: its own list, when it has one, is its first child.
    auto openGroup = [&](size_t at) {
        const bool own = at + 1 < lists.size() && lists[at + 1] == '|';
        const std::string parent = path.empty() ? std::string() : path.back();
        const std::string key = own ? "#" + std::to_string(number++) : name;
        m_oTreeListsExt->AddNode(parent, key, name);
        path.push_back(key);
        return own;
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        const char c = lists[i];
        if (c == '<') {
            // The empty first child is the group node itself: skip its "|".
            if (openGroup(i)) ++i;
            inGroup = true;
            name.clear();
        } else if (c == '|' || c == '>') {
            if (inGroup && !name.empty()) {
                const std::string key = "#" + std::to_string(number++);
                auto count = m_oDocCounts.find(key);
                m_oTreeListsExt->AddNode(
                    path.back(), key,
                    count == m_oDocCounts.end() ? name : name + " (" + count->second + ")");
            }
            name.clear();
            if (c == '>' && !path.empty()) path.pop_back();
            inGroup = !path.empty();
        } else {
            name += c;
        }
    }
    const std::string kept = C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant()));
    if (kept.empty() || !m_oTreeListsExt->SelectNode(kept))
        m_oTreeListsExt->SelectNode(kPersonsNode);
}

// A node shows the number of its documents, blank when there are none; the
// tree is built again only when a number changed, and keeps its selection
// without activating it again.
void frmContragentsDetails::pvTakeDocumentCounts(const RecordsetRef& Counts) {
    std::map<std::string, std::string> counts;
    if (Counts && Counts->fieldIndex("ModuleID") >= 0 && Counts->recordCount() > 0) {
        auto rows = Counts->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const int32_t n = C2Lng(rows->value("NumRows"));
            for (const DocumentNode& d : kDocumentNodes)
                if (n > 0 && d.Module == C2Lng(rows->value("ModuleID")))
                    counts[d.Key] = FormatCount(n);
        }
    }
    if (counts == m_oDocCounts || !m_oTreeListsExt) {
        m_oDocCounts = std::move(counts);
        return;
    }
    m_oDocCounts = std::move(counts);
    const std::string selected = m_oTreeListsExt->SelectedKey();
    auto handler = std::move(m_oTreeListsExt->Events().NodeActivate);
    m_oTreeListsExt->Events().NodeActivate = nullptr;
    pvBuildTree();
    if (!selected.empty()) m_oTreeListsExt->SelectNode(selected);
    m_oTreeListsExt->Events().NodeActivate = std::move(handler);
}

void frmContragentsDetails::pvNodeActivate(const std::string& Key) {
    try {
        if (m_oForm) m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
        pvEnableListCommands();
        pvOpenDocuments(Key);
    } catch (...) {
        ShowError("m_oTreeListsExt_NodeActivate", kObjectName, kCaption);
    }
}

// The grids show the lists of the record; their drop-downs offer the
// reference lists and the partner's own rows.
void frmContragentsDetails::pvBindLists() {
    for (const auto& [control, rows] :
         std::map<std::string, std::string>{{"gePersons", "Person"},
                                            {"geAddresses", "CgAddresses"},
                                            {"geBankAcc", "BankAcc"},
                                            {"geDepartments", "Departments"}})
        if (auto rs = Rows(rows)) m_oGrids[control]->Bind(rs);
    auto list = [&](const char* grid, const char* column, const RecordsetRef& rows, const char* key,
                    std::vector<std::string> shown) {
        if (!rows || rows->fieldIndex(key) < 0) return;
        for (const std::string& f : shown)
            if (rows->fieldIndex(f) < 0) return;
        m_oGrids[grid]->SetColumnList(column, rows, key, shown);
    };
    list("gePersons", "EmailMode", FixedRows("0|To|1|Cc|2|Bcc"), "ID", {"Name"});
    list("geAddresses", "Country_ID", Reference("Countries"), "ID", {"Name"});
    list("geBankAcc", "CurrencyCode", Reference("Currency"), "Code", {"Code"});
    list("geDepartments", "DeliveryAddress_ID", Rows("CgAddresses"), "ID", {"Name"});
    list("geDepartments", "BankAcc_ID", Rows("BankAcc"), "ID", {"Name"});
    list("geDepartments", "CgStore_ID", Reference("CgStore"), "ID", {"Name"});
    pvBindTradeLists();
    pvAddressLists();
    pvEnableListCommands();
}

bool frmContragentsDetails::pvDocumentCommand(int32_t CommandID) {
    if (CommandID < 801 || CommandID > 899 || !m_oTreeListsExt) return false;
    pelta::ObjectRef list = DocumentList(m_oTreeListsExt->SelectedKey());
    if (!list) return false;
    pelta::Variant args[] = {pelta::Variant(CommandID)};
    list->invoke("Execute", pelta::CallKind::Method, args);
    return true;
}

pelta::ObjectRef frmContragentsDetails::DocumentList(const std::string& NodeKey) const {
    auto it = m_oDocs.find(NodeKey);
    return it == m_oDocs.end() ? pelta::ObjectRef() : it->second;
}

// A document node shows the list control of another library, made once and
// restricted to the partner each time the node is chosen.
void frmContragentsDetails::pvOpenDocuments(const std::string& NodeKey) {
    const DocumentNode* node = nullptr;
    for (const DocumentNode& d : kDocumentNodes)
        if (NodeKey == d.Key) node = &d;
    if (!node || Key().empty()) return;
    pelta::ObjectRef list = DocumentList(NodeKey);
    if (!list) {
        // The host reports a list that cannot be made; the pane stays empty.
        list = CreateFrameworkObject(node->ProgID);
        if (!list) return;
        if (auto* control = pelta::query<IZonListControl>(list.get()))
            if (!control->InitClientSite(m_oSite.get())) return;
        m_oDocs[NodeKey] = list;
    }
    pelta::Variant args[] = {pelta::Variant("Cg_ID=" + pelta::criteriaLiteral(Key()))};
    list->invoke("InitFilter", pelta::CallKind::Method, args);
}

}  // namespace PeltaNom15
