/*
 * Builds the client price list detail form on top of cPriceListForm: the definition from
 * ClientDetails names the controls, the attribute groups and the read, update and delete
 * operations, and is handed to the base constructor. pvInitForm adds the tabs, a tree of three
 * lists with their grids, and hooks the attribute events. pvTakeResponse fills the attribute pick
 * lists from reference recordsets. Before a save, pvIsCorrect checks the entries in a fixed order,
 * pvUpload stamps the lists' pending rows with the price list type, and pvSaveRefused turns server
 * refusals into messages on the field or list concerned. pvFormedOn hands the head's landed cost
 * settings to the rules library.
 */
#include "library/pricelists/frmPriceListsClientDetails.h"

#include <cmath>
#include <string>
#include <vector>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/mdPriceLists.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {
namespace rules = pelta::rules;

namespace {

using pelta::Decimal;

// Used to register the factory, as the definition's object name and as the source name in every
// error report of this file.
constexpr const char* kObjectName = "frmPriceListsClientDetails";
// Key of the tree's root node; activating it saves no setting, so the saved node is always one of
// the list keys.
constexpr const char* kRoot = "#0";
// The tabs of the attributes: each shows the group of its caption.
const std::vector<std::string> kTabs = {"Основни", "Ценообразуване", "Транспорт", "Други"};
// Text shown in the auto-generation note when the store or parent list is blank or cannot be
// found.
constexpr const char* kNone = "(Няма)";
// Extra text of the refusal with BllError 10, which points at the code field.
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
    "автоматична генерация на пореден уникален номер.";

// The lists by tree node and their grids.
struct ClientList {
    // Tree key the list's grid is placed under. The keys are also written out literally in
    // pvFillControls and pvSaveRefused, so a change here must be made there too.
    const char* Node;
    const char* Caption;
    // Grid control name; pvIsCorrect uses it to look up the grid in m_oGrids.
    const char* Grid;
};
constexpr ClientList kLists[] = {
    {"#1", "Промоции", "gePromos"},
    {"#2", "Ценообразуване по групи", "geDimValues"},
    {"#3", "Ценообразуване по продукти", "geItems"},
};

// Returns a new definition on each call; the constructor calls it once per form.
DetailDefinition ClientDetails() {
    DetailDefinition d;
    d.Caption = "Ценова листа";
    d.ObjectName = kObjectName;
    d.HelpID = 2420;
    d.LayoutKey = "{8D0C56A1-5B7E-4E0B-9C1F-3A2E6D4B7C12}";
    d.ListName = "ctxPriceLists";
    d.ReadOperation = "GetNomPriceListsClientDetails";
    d.UpdateOperation = "UpdNomPriceListsClientDetails";
    d.DeleteOperation = "DelNomPriceLists";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код", "Code"),
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("chkIsActive", ControlKind::CheckBox, "Активна", "IsActive"),
        Control("tabAttribs", ControlKind::TabStrip),
        Control("rchNoteRtf", ControlKind::RichText, "Забележка", "NoteRtf", "Други"),
        Control("infAutoGener", ControlKind::Label),
        Control("geCtl", ControlKind::Grid, "Цени"),
        Control("trvLists", ControlKind::Tree, "Списъци", {}, "Списъци"),
    };
    // The three list grids are appended after the fixed controls, each placed under its tree node
    // key.
    for (const ClientList& l : kLists)
        d.Controls.push_back(Control(l.Grid, ControlKind::Grid, l.Caption, {}, l.Node));
    d.AttribGrid = "geAttribs";
    // Pairs of group number and caption. Group numbers 1, 2 and 3 are the first argument of the
    // entries below, and group 9 has no entry. The captions follow the order of kTabs.
    d.AttribGroups = "1|Основни|2|Ценообразуване|3|Транспорт|9|Други";
    // Only each entry's Decl is kept in the definition.
    for (const AttributeDef& a : {
             attrib::Entry(1, "Допълнително име", "Name2",
                           "Име на ценова листа на чужд език. Използва се при печат на валутни "
                           "документи в търговската подсистема."),
             attrib::Entry(1, "Категории", "Categories",
                           "Ползват се от за система за сигурност за ограничаване на достъп до "
                           "ценови листи."),
             attrib::Check(1, "Ритейл", "IsRetail",
                           "Указва, че цени с ДДС са водещи при формиране на тотали в "
                           "[i]Документи за продажба[/i]."),
             attrib::Fixed(2, "На база", "PriceFormType",
                           "1|Последни доставни цени|2|Среднопретеглени цени|3|Основна ценова "
                           "листа",
                           "Указва начин на ръчно или автоматично ценообразуване."),
             attrib::List(2, "Среднопретеглени от склад", "CgStore_ID", "Store",
                          "Само ако [i]На база[/i] е по [i]Среднопретеглени цени[/i] указва "
                          "склад, от който се взимат среднопретеглените цени."),
             attrib::List(2, "Основна ценова листа", "ParentPlType_ID", "PriceListType",
                          "Само ако [i]На база[/i] е по [i]Основна ценова листа[/i] указва "
                          "родителска ценова листа, от която се взимат цени."),
             attrib::Check(2, "Автоматична генерация", "IsAutoGener",
                           "ВНИМАНИЕ: Опцията може да бъде активирана само ако в списък с цени "
                           "на продукти в раздел [i]Основни[/i] няма записи. Тогава цените на "
                           "ценовата листа се генерират автоматично: при промяна на основната "
                           "ценова листа, при приключване на складови документи и при "
                           "приключване на документи за покупка."),
             attrib::List(2, "Закръгляване", "RoundType_ID", "RoundTypes",
                          "Указва начин на закръгляване на цени от [b]Референтни номенклатури | "
                          "Закръглявания на цени[/b], което се използва при ръчно или "
                          "автоматично ценообразуване."),
             attrib::List(2, "Дименсия групи", "Dimension_ID", "ItmDimensions",
                          "Указва дименсия, по която се настройва [i]Ценообразуване по "
                          "групи[/i] в раздел [i]Списъци[/i]. Ако е празна се използва "
                          "[i]Дименсия за групи[/i] на продукти от [b]Администрация | "
                          "Настройки[/b]."),
             attrib::Check(2, "Превалутиране в лв.", "IsDefCurrency",
                           "Указва дали да конвертира валутни цени (от покупки) в национална "
                           "валута при ценообразуване."),
             attrib::List(3, "Контейнер", "ContainerMeasure_ID", "Measures",
                          "Указва мярка на контейнер, за която трябва да има настроени фасети на "
                          "продуктите, за които ще се разпределят транспортни разходи."),
             attrib::Entry(3, "Застраховка%", "ContainerInsurancePrc",
                           "Указва процент застраховка спрямо FOB цена.", "#,##0.00##"),
             attrib::Entry(3, "Морски транспорт", "ContainerOcean",
                           "Указва цена на морски транспорт (ocean freight) за контейнер.",
                           "#,##0.00##"),
             attrib::Entry(3, "Сухопътен транспорт", "ContainerLand",
                           "Указва цена на сухопътен транспорт (land transport) за контейнер.",
                           "#,##0.00##"),
             attrib::Check(3, "Обмитяване", "ContainerApplyDutyTariff",
                           "Указва дали да се начисли мито спрямо настроени митнически тарифи на "
                           "продуктите."),
         })
        d.Attributes.push_back(a.Decl);
    return d;
}

// The forming settings and the landed cost change every forming price.
bool FormsPrices(const std::string& Field) {
    // The rfind(..., 0) == 0 test is a prefix match, so every field starting with "Container"
    // counts, e.g. ContainerOcean and ContainerMeasure_ID. IsAutoGener, Dimension_ID,
    // IsDefCurrency and IsRetail do not change forming prices here.
    return Field == "PriceFormType" || Field == "CgStore_ID" || Field == "ParentPlType_ID" ||
           Field == "RoundType_ID" || Field.rfind("Container", 0) == 0;
}

// Registered during static initialisation; each call of the factory creates a new form.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmPriceListsClientDetails>()); });

}  // namespace

// The definition is built before the base constructor runs, so the base gets it complete.
frmPriceListsClientDetails::frmPriceListsClientDetails() : cPriceListForm(ClientDetails(), true) {}

bool frmPriceListsClientDetails::pvInitForm() {
    // If the lists cannot be set up, the form setup stops with false before any extender is
    // created.
    if (!pvInitLists()) return false;
    m_oForm->AddCommand(kCmdUpdateRequests, "Актуализиране цени на неизпълнени заявки", "tools");
    m_oTabExt = CreateTabExtender(this, kTabs);
    m_oTreeExt = CreateTreeExtender(this, "trvLists", 2421);
    m_oSplitterExt = CreateSplitterExtender(this, "SplitterLists", 0.3);
    // A missing extender fails the setup. The tree nodes and event handlers below assume all three
    // exist.
    if (!m_oTabExt || !m_oTreeExt || !m_oSplitterExt) return false;
    // The root is added first because the three list nodes are children of kRoot.
    m_oTreeExt->AddNode({}, kRoot, "Списъци");
    for (const ClientList& l : kLists)
        m_oTreeExt->AddNode(kRoot, l.Node, l.Caption);
    m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) { pvNodeActivate(Key); };
    auto& a = m_oAttribExt->Events();
    // The switch is cancelled only when IsAutoGener is being turned on while m_rsRows holds rows.
    // Turning it off, or turning it on with no rows or no rows recordset, passes through.
    a.BeforeUpdate = [this](const std::string& Field, pelta::Variant& Value, bool& Cancel) {
        // Generated prices replace the rows: only a list without rows is generated.
        if (Field != "IsAutoGener" || !C2Bool(Value) || !m_rsRows || m_rsRows->recordCount() == 0)
            return;
        Cancel = true;
        // Tab 1 is brought forward so that the message shown on the attribute grid can be seen.
        m_oTabExt->SetCurrentTab(1);
        m_oForm->ShowMessage(m_oDef.AttribGrid,
                             "Автоматичната генерация може да бъде активирана само ако списъкът "
                             "с цени на продукти няма записи.",
                             "Автоматична генерация");
    };
    // Runs after an attribute has been stored. pvAttribChanged reads the new value through pvHead.
    a.AfterUpdate = [this](const std::string& Field) { pvAttribChanged(Field); };
    return true;
}

std::string frmPriceListsClientDetails::pvType() {
    // With no head row yet, the form key stands in as the type. Otherwise the ID of the head's
    // first row is used, which for a new record is the GUID set in pvNewRecord.
    if (!m_rsHead || m_rsHead->recordCount() == 0) return m_sKey;
    m_rsHead->moveFirst();
    return C2Str(m_rsHead->value("ID"));
}

pelta::Variant frmPriceListsClientDetails::pvHead(const char* Field) {
    // Returns null when there is no head, no head row, or no such field, so callers read blank,
    // false or zero instead of failing.
    if (!m_rsHead || m_rsHead->recordCount() == 0 || m_rsHead->fieldIndex(Field) < 0)
        return pelta::Variant::null();
    m_rsHead->moveFirst();
    return m_rsHead->value(Field);
}

// The price list's own key among the price lists: its rows carry it.
std::string frmPriceListsClientDetails::pvPriceListID() {
    // Returns the first non-empty PriceList_ID that differs from m_sKey, or empty when there are
    // no rows or none differs. The scan runs on a clone, so the rows' own cursor does not move.
    if (!m_rsRows || m_rsRows->recordCount() == 0) return {};
    auto rows = m_rsRows->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (const std::string id = C2Str(rows->value("PriceList_ID")); !id.empty() && id != m_sKey)
            return id;
    return {};
}

void frmPriceListsClientDetails::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    // The base writes its fields first. The price list key and the optional supplier are added
    // after.
    cPriceListForm::pvWriteFetchRequest(Request);
    Request.writeProperty("Contragents", pelta::Variant(std::string()));
    Request.writeProperty("PriceList", pelta::Variant(m_sKey));
    // SupplCg_ID is sent only when a supplier is set; otherwise the property is left out.
    if (!Supplier().empty()) Request.writeProperty("SupplCg_ID", pelta::Variant(Supplier()));
}

void frmPriceListsClientDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    pvTakeLists(Response, Fetched);
    // Each reference recordset that exists is bound to its attribute field: Store to CgStore_ID,
    // RoundTypes to RoundType_ID, ItmDimensions to Dimension_ID and Measures to
    // ContainerMeasure_ID. Measures show their Code, the others their Name. A missing reference
    // leaves its list unset.
    for (const char* name : {"Store", "RoundTypes", "ItmDimensions", "Measures"})
        if (auto rs = Reference(name))
            m_oAttribExt->SetList(name == std::string("Store")           ? "CgStore_ID"
                                  : name == std::string("RoundTypes")    ? "RoundType_ID"
                                  : name == std::string("ItmDimensions") ? "Dimension_ID"
                                                                         : "ContainerMeasure_ID",
                                  rs, "ID", name == std::string("Measures") ? "Code" : "Name");
    // Rebuilt after the lists are taken, so it can exclude this price list's own type.
    pvParentList();
    // Controls are filled here only for a response that was not fetched.
    if (!Fetched) pvFillControls();
}

// A price list is formed on another one, never on itself.
void frmPriceListsClientDetails::pvParentList() {
    // Without the types recordset the parent list is left as it was.
    if (!m_rsTypes) return;
    const std::string self = pvType();
    // For a type "abc" the list is filtered by ID <> 'abc', with the ID quoted by SqlQuote. With
    // no type yet, every type is offered.
    m_oAttribExt->SetList(
        "ParentPlType_ID",
        self.empty() ? m_rsTypes : RowsWhere(m_rsTypes, "ID <> '" + SqlQuote(self) + "'"), "ID",
        "Name");
}

// A new price list: retail as the default price list is, formed on the last
// delivery prices with the default rounding; a copy starts with the head
// and rows of the one copied, under a code and a name of its own.
void frmPriceListsClientDetails::pvNewRecord() {
    // The new head always gets a fresh GUID, also when it is a copy. pvType then returns it and
    // pvUpload stamps it on the list rows.
    const std::string id = pelta::newGuidString();
    m_rsHead->setValue("ID", pelta::Variant(id));
    if (m_oCopy) {
        // Every head field except Code, Name and IsAutoGener is copied, and only if the new head
        // has that field. A copy therefore starts without auto-generation, which keeps the
        // BeforeUpdate rule that only a list without rows is generated.
        for (const auto& [field, value] : m_oCopy->Head)
            if (field != "Code" && field != "Name" && field != "IsAutoGener" &&
                m_rsHead->fieldIndex(field) >= 0)
                m_rsHead->setValue(field, value);
        pvTakeCopiedRows(id, true);
        // The rows take the coefficients in force among the copied ones.
        pvApplyCoefficients();
        // A copy returns here, so the retail and forming defaults below apply only to a blank new
        // record.
        return;
    }
    // Retail stays false when no default price list is set, when the types recordset is empty, or
    // when the default cannot be found there. The lookup runs on a clone, so the cursor of
    // m_rsTypes is kept.
    const std::string def = C2Str(pvParameter("DefPriceList_ID"));
    bool retail = false;
    if (!def.empty() && m_rsTypes && m_rsTypes->recordCount() > 0) {
        auto type = m_rsTypes->clone();
        if (type->find(FilterEquals("ID", def))) retail = C2Bool(type->value("IsRetail"));
    }
    m_rsHead->setValue("IsRetail", pelta::Variant(retail));
    // Type 1 is the first option of PriceFormType, the one pvShowAutoGener handles in its default
    // branch.
    m_rsHead->setValue("PriceFormType", pelta::Variant(int32_t{1}));
    if (auto rounds = Reference("RoundTypes"); rounds && rounds->recordCount() > 0) {
        auto round = rounds->clone();
        // The first rounding row with IsDefault set is taken. Without one, RoundType_ID is left
        // unset.
        if (round->find("IsDefault=True")) m_rsHead->setValue("RoundType_ID", round->value("ID"));
    }
}

void frmPriceListsClientDetails::pvFillControls() {
    pvBindGrids();
    pvParentList();
    pvShowAutoGener();
    // The last list node used is restored. Any saved value other than the three list keys, the
    // root included, falls back to "#1".
    std::string node = C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant("#1")));
    if (node != "#1" && node != "#2" && node != "#3") node = "#1";
    m_oTreeExt->SelectNode(node);
    // Delete, copy, generate and the request update need a saved record, so all four are enabled
    // only when the form has a key.
    const bool saved = !m_sKey.empty();
    m_oForm->EnableCommand(kCmdDelete, saved);
    m_oForm->EnableCommand(kCmdCopy, saved);
    m_oForm->EnableCommand(kCmdGenerate, saved);
    m_oForm->EnableCommand(kCmdUpdateRequests, saved);
}

void frmPriceListsClientDetails::pvNodeActivate(const std::string& Key) {
    try {
        // The root shows no list, so it is not saved as the node to restore.
        if (Key == kRoot) return;
        m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
    } catch (...) {
        // The error is reported under the tree event's name rather than this method's.
        PrintError("m_oTreeExt_NodeActivate", kObjectName);
    }
}

void frmPriceListsClientDetails::pvAttribChanged(const std::string& Field) {
    try {
        // These four fields change the auto-generation note. The fields in FormsPrices change the
        // grid prices. ContainerLand only refreshes the grid, and IsAutoGener only updates the
        // note.
        if (Field == "IsAutoGener" || Field == "PriceFormType" || Field == "CgStore_ID" ||
            Field == "ParentPlType_ID")
            pvShowAutoGener();
        if (!FormsPrices(Field)) return;
        // Clearing m_oNoAverage before the refresh makes the grid work out its values again under
        // the new settings.
        m_oNoAverage.clear();
        m_oGridExt->Refresh();
    } catch (...) {
        ShowError("m_oAttribExt_AfterUpdate", kObjectName, m_oDef.Caption);
    }
}

// The note says what the generated prices are formed on.
void frmPriceListsClientDetails::pvShowAutoGener() {
    // An empty note, when auto-generation is off, hides the label below.
    std::string note;
    if (C2Bool(pvHead("IsAutoGener"))) {
        // Returns kNone for a blank ID, a missing or empty recordset, or an ID not found. The
        // search runs on a clone, so the recordset's cursor stays put.
        auto nameIn = [](const RecordsetRef& Rows, const pelta::Variant& ID) {
            if (IsBlank(ID) || !Rows || Rows->recordCount() == 0) return std::string(kNone);
            auto row = Rows->clone();
            return row->find(FilterEquals("ID", C2Str(ID))) ? C2Str(row->value("Name"))
                                                            : std::string(kNone);
        };
        std::string source;
        // Type 2 names the store of the average prices, type 3 names the parent price list. Type
        // 1, a blank type and any other value give the last delivery prices.
        switch (C2Lng(pvHead("PriceFormType"))) {
            case 2:
                source = Printf("средно-претеглени цени в склад '%1'",
                                nameIn(Reference("Store"), pvHead("CgStore_ID")));
                break;
            case 3:
                source = Printf("основна ценова листа '%1'",
                                nameIn(m_rsTypes, pvHead("ParentPlType_ID")));
                break;
            default:
                source = "последни доставни цени";
        }
        note = Printf(
            "Автоматична генерация на база на %1. Използвайте Ценообразуване по групи и "
            "Ценообразуване по продукти в раздел Списъци.",
            source);
    }
    m_oForm->SetControlValue("infAutoGener", pelta::Variant(note));
    m_oForm->ShowControl("infAutoGener", !note.empty());
}

// The landed cost: the cost with insurance, the freight (a container's
// spread over the units by the measures' ratios) and the product's duty.
std::optional<Decimal> frmPriceListsClientDetails::pvFormedOn(pelta::Recordset& Row,
                                                              const std::optional<Decimal>& Cost) {
    // A missing cost stays missing; no settings are read for it.
    if (!Cost) return Cost;
    rules::LandedCostSettings s;
    const std::string container = C2Str(pvHead("ContainerMeasure_ID"));
    // Prices are spread by container only when a container measure is set. Blank amounts below
    // count as zero.
    s.byContainer = !container.empty();
    s.insurancePercent = OptDecimal(pvHead("ContainerInsurancePrc")).value_or(Decimal(0));
    s.ocean = OptDecimal(pvHead("ContainerOcean")).value_or(Decimal(0));
    s.land = OptDecimal(pvHead("ContainerLand")).value_or(Decimal(0));
    s.applyDuty = C2Bool(pvHead("ContainerApplyDutyTariff"));
    const std::string item = C2Str(Row.value("Itm_ID"));
    const std::string base = C2Str(Row.value("ItemMeasure_ID"));
    // The row's base measure has ratio 1. Any other measure is looked up through pvRatio, which
    // may return no value.
    auto ratio = [&](const std::string& Measure) -> std::optional<Decimal> {
        if (Measure == base) return Decimal(1);
        return pvRatio(item, Measure);
    };
    // Both ratios stay empty unless the prices are spread by container, so landedCost gets empty
    // ratios in the plain case.
    std::optional<Decimal> rowRatio, containerRatio;
    if (s.byContainer) {
        rowRatio = ratio(C2Str(Row.value("Measure_ID")));
        containerRatio = ratio(container);
    }
    // The duty is read only when the row has a DutyTariffPrc field; a missing field and a blank
    // value both give 0.
    const Decimal duty = Row.fieldIndex("DutyTariffPrc") >= 0
                             ? OptDecimal(Row.value("DutyTariffPrc")).value_or(Decimal(0))
                             : Decimal(0);
    return rules::landedCost(Cost, s, rowRatio, containerRatio, duty);
}

bool frmPriceListsClientDetails::pvIsModified() {
    // Only the lists' pending edits count as changes.
    return pvListsModified();
}

// In this order: the name, the forming kind, the lists' pending edits, a
// row without a product, a product twice in one measure.
bool frmPriceListsClientDetails::pvIsCorrect() {
    // A name that is empty or made only of spaces is refused, e.g. "   " has no other character so
    // find_first_not_of gives npos. Only the space character is counted as blank.
    if (pvText("txtName").find_first_not_of(' ') == std::string::npos) {
        m_oForm->ShowMessage("txtName", "Невалидно име");
        m_oForm->SetFocus("txtName");
        return false;
    }
    if (IsBlank(pvHead("PriceFormType"))) {
        // Tab 1 is brought forward before the message is shown on the PriceFormType attribute.
        m_oTabExt->SetCurrentTab(1);
        pvShowAttribMessage("PriceFormType", "Моля изберете тип");
        return false;
    }
    if (!m_oGridExt->ValidateRows()) return false;
    // The first list grid whose rows fail has its tree node selected, so that grid is the one on
    // view.
    for (const ClientList& l : kLists)
        if (!m_oGrids[l.Grid]->ValidateRows()) {
            m_oTreeExt->SelectNode(l.Node);
            return false;
        }
    if (m_rsRows && m_rsRows->recordCount() > 0) {
        auto rows = m_rsRows->clone();
        // The first row whose Itm_ID is empty or equals the key compared on the next line is
        // selected in the main grid and the save is refused.
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string item = C2Str(rows->value("Itm_ID"));
            if (!item.empty() && item != "{00000000-0000-0000-0000-000000000000}") continue;
            m_oGridExt->SetCurrentBookmark(rows->bookmark());
            m_oForm->ShowMessage("geCtl", "Невалиден продукт");
            return false;
        }
    }
    return pvRowsCorrect();
}

// The lists' rows belong to this price list type; every changed one is stamped.
void frmPriceListsClientDetails::pvUpload() {
    // pvType gives the head's ID, so the rows of a new record get its new GUID.
    const pelta::Variant type(pvType());
    for (const auto& rs : {m_rsItems, m_rsDimValues, m_rsPromos}) {
        // A list that is missing or has no PriceListType_ID field is skipped.
        if (!rs || rs->fieldIndex("PriceListType_ID") < 0) continue;
        auto view = rs->clone();
        // Only rows with pending changes are visited. Deleted rows and rows already carrying the
        // type are left alone, so no row is changed twice.
        view->setFilter(pelta::FilterGroup::Pending);
        if (view->recordCount() == 0) continue;
        for (view->moveFirst(); !view->eof(); view->moveNext()) {
            if (view->status() == pelta::RowStatus::Deleted ||
                SameValue(view->value("PriceListType_ID"), type))
                continue;
            view->setValue("PriceListType_ID", type);
            view->update();
        }
    }
    // Runs after the type stamping, so the stamped rows are included.
    pvStampLists();
}

void frmPriceListsClientDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Contragents", pelta::Variant(std::string()));
    // The save sends pvType(), while the fetch sends m_sKey. For a new record only the head's new
    // ID is available.
    Request.writeProperty("PriceList", pelta::Variant(pvType()));
    pvWriteLists(Request);
}

frmPriceListsClientDetails::SaveRefusal frmPriceListsClientDetails::pvSaveRefused(
    pelta::PropertyBag& Response, pelta::PropertyBag&, int32_t) {
    // BllError 10 is shown on the code field and 11 on the name field, each with focus moved
    // there. Any other value goes on to the duplicate rows check.
    switch (C2Lng(Response.readProperty("BllError"))) {
        case 10:
            m_oForm->ShowMessage("txtCode",
                                 Printf("Вече съществува ценова листа '%1' с този код",
                                        C2Str(Response.readProperty("BllName"))),
                                 "Дублиране на код", kCodeHint);
            m_oForm->SetFocus("txtCode");
            return SaveRefusal::Handled;
        case 11:
            m_oForm->ShowMessage("txtName", "Вече съществува ценова листа с това име.",
                                 "Дублиране на име",
                                 "Използвайте текстовото поле, за да модифицирате името.");
            m_oForm->SetFocus("txtName");
            return SaveRefusal::Handled;
        default:
            break;
    }
    // When the refusal is handled, the list holding the named row is shown. DupValues rows select
    // the groups list "#2", otherwise DupItems rows select the products list "#3".
    const SaveRefusal r = pvDuplicatesRefused(Response);
    if (r == SaveRefusal::Handled) {
        // The row named stands in its list: that list is shown.
        if (auto dup = RecordsetProperty(&Response, "DupValues"); dup && dup->recordCount() > 0)
            m_oTreeExt->SelectNode("#2");
        else if (auto items = RecordsetProperty(&Response, "DupItems");
                 items && items->recordCount() > 0)
            m_oTreeExt->SelectNode("#3");
    }
    return r;
}

// 311: the open requests due after today of the partners of this price list
// or of those formed on it take its prices.
void frmPriceListsClientDetails::pvUpdateRequests() {
    // An unsaved price list has nothing to update, so nothing is asked or called.
    if (m_sKey.empty()) return;
    if (m_oForm->AskYesNo(
            "Цените на всички неизпълнени заявки, с дата на изпълнение след текущата "
            "дата,\r\nна контрагенти свързани с ценовата листа или нейни подчинени ценови "
            "листи\r\nще бъдат актуализирани спрямо текущите.\r\n\r\nЖелаете ли да продължите?") !=
        vbYes)
        return;
    auto request = CreatePropertyBag(m_oForm.get());
    // std::floor drops the fraction of the current .oa value, e.g. 45000.75 becomes 45000, so the
    // date carries no time part.
    request->writeProperty("DeliveryFD", pelta::Variant(pelta::Date{std::floor(pelta::now().oa)}));
    request->writeProperty("PriceList", pelta::Variant(m_sKey));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomReqPriceList", request.get());
    // With no response, no message is shown.
    if (!response) return;
    // A response without a Count row counts as 0 documents, which shows the "no documents found"
    // message.
    int32_t docs = 0;
    if (auto count = RecordsetProperty(response.get(), "Count");
        count && count->recordCount() > 0) {
        count->moveFirst();
        docs = C2Lng(count->value("DocCount"));
    }
    // The wording depends on the count: one message for 0, one for exactly 1, and a formatted
    // count for 2 or more.
    if (docs == 0)
        m_oForm->MsgBox(
            "Не са открити документи, които удовлетворяват критерия за актуализиране на цените.",
            vbInformation);
    else if (docs == 1)
        m_oForm->MsgBox("Цените в 1 документ бяха актуализирани.", vbInformation);
    else
        m_oForm->MsgBox(Printf("Цените в %1 документа бяха актуализирани.", FormatCount(docs)),
                        vbInformation);
}

bool frmPriceListsClientDetails::pvExecute(int32_t CommandID) {
    if (CommandID == kCmdUpdateRequests) {
        try {
            pvUpdateRequests();
        } catch (...) {
            ShowError("pvUpdateRequests", kObjectName, m_oDef.Caption);
        }
        // The command counts as handled even when the update failed, after its error has been
        // shown.
        return true;
    }
    // Every other command goes to the shared price list handling.
    return pvExecuteShared(CommandID);
}

void frmPriceListsClientDetails::Terminate() {
    // The event handlers capture this, so they are cleared before the extenders are released and
    // before the base terminates.
    if (m_oTreeExt) m_oTreeExt->Events() = {};
    if (m_oAttribExt) m_oAttribExt->Events() = {};
    m_oTabExt.reset();
    m_oTreeExt.reset();
    m_oSplitterExt.reset();
    cPriceListForm::Terminate();
}

}  // namespace PeltaNom15
