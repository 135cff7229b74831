/*
 * Defines the partner editor as a detail frame: ContragentsDetails declares its service
 * operations, head controls, sub-list controls and attribute grid, and the constructor hands that
 * definition to cDetailFrame. pvTakeResponse keeps the sub-lists and reference lists of a response
 * and fills the combos and attribute lists. pvNewRecord seeds a new head, or takes over a captured
 * copy, and pvUpload gives new sub-list rows their keys and the partner before they are sent.
 * pvSaveRefused turns the service's refusal codes into questions or messages, retrying once a
 * duplicate is accepted. Field extenders react to type, name and VAT-number changes, and Terminate
 * saves the tree's selection and releases every selector it made.
 */
#include "library/partners/frmContragentsDetails.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdAttachments.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsAttribs.h"
#include "library/partners/mdVatCheck.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// The registered class name, also the source named in error reports.
constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kLayoutKey = "{8A2D6C14-0F3E-4B7A-B5D9-1E7C3F64A922}";
// The flat nomenclature of streets, and the kind of loyalty programme of
// bonus points a partner takes part in.
constexpr int32_t kStreetsKind = 53;
constexpr int32_t kPointsProgramme = 1;
// The fixed head controls come first, followed by the controls of the sub-lists. The attribute
// grid receives each attribute's Decl, while its Reference stays in ContragentsAttributes for
// pvTakeResponse.
DetailDefinition ContragentsDetails() {
    DetailDefinition d;
    d.Caption = "Контрагент";
    d.ObjectName = kObjectName;
    d.HelpID = 2202;
    d.LayoutKey = kLayoutKey;
    d.ListName = "ctxContragents";
    d.NeedList = "ctxPr|ctxContragents";
    d.ReadOperation = "GetNomContragentsDetails";
    d.UpdateOperation = "UpdNomContragentsDetails";
    d.DeleteOperation = "DelNomContragents";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код", "Code"),
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("txtAddress", ControlKind::Text, "Адрес", "Address"),
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
        Control("txtTaxNo", ControlKind::Selector, "ДДС No.", "TaxNo"),
        Control("txtBulstat", ControlKind::Text, "Идент. No.", "Bulstat"),
        Control("cboCgType", ControlKind::Combo, "Тип", "CgType_ID"),
        Control("cboPrsOsp", ControlKind::Combo, "Получател", "PrsOsp_ID"),
        Control("cboCgDimension", ControlKind::Combo, "Дименсия", {}),
        Control("geCgDimension", ControlKind::Grid, "Дименсия", {}),
        Control("rchNoteRtf", ControlKind::RichText, "Забележка", "NoteRtf"),
    };
    for (ControlDecl& c : frmContragentsDetails::ListControls())
        d.Controls.push_back(std::move(c));
    d.AttribGrid = "geAttribs";
    d.AttribGroups = kCgAttribGroups;
    for (const CgAttribute& a : ContragentAttributes())
        d.Attributes.push_back(a.Decl);
    return d;
}

// Lets the class factory create the editor by its object name.
const ClassCreator s_oReplaced = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmContragentsDetails>()); });

}  // namespace

frmContragentsDetails::frmContragentsDetails() : cDetailFrame(ContragentsDetails()) {}

// The property names of the sub-lists. Each is read from the response into m_oRows, given keys in
// pvUpload and written to the save request, so a name added here takes part in all three.
const std::vector<std::string>& frmContragentsDetails::SubLists() {
    static const std::vector<std::string> names = {
        "PriceList",    "Person",        "BankAcc",    "Departments", "ItemsCodes",
        "SupplCodes",   "CgBonuses",     "CgMinQuo",   "DealersDeps", "CgCodes",
        "CgDimensions", "CgAttachments", "CgAddresses"};
    return names;
}

// Returns false when the lists or any of the three field extenders cannot be created.
bool frmContragentsDetails::pvInitForm() {
    if (!pvCreateLists()) return false;

    m_oForm->AddCommand(kCmdPickDimension, "Избор на стойност на дименсия...\tCtrl+G", "edit");
    m_oForm->SetCommandTooltip(kCmdPickDimension,
                               "Избор на стойност на дименсия на контрагента (Ctrl+G)");
    // Only an edit of the Checked column changes the dimension choice.
    m_oGrids["geCgDimension"]->Events().AfterColUpdate = [this](const std::string& Column) {
        try {
            if (Column == "Checked") pvDimensionTicked();
        } catch (...) {
            ShowError("m_oGridCgDimension_AfterColUpdate", kObjectName, m_oDef.Caption);
        }
    };

    m_oAttribExt->Events().ButtonClick = [this](const std::string& Field) {
        try {
            pvPickAttribute(Field);
        } catch (...) {
            ShowError("m_oAttribExt_ButtonClick", kObjectName, m_oDef.Caption);
        }
    };
    m_oTypeFieldExt = CreateFieldExtender(m_oForm.get(), "cboCgType");
    m_oNameFieldExt = CreateFieldExtender(m_oForm.get(), "txtName");
    if (!m_oTypeFieldExt || !m_oNameFieldExt) return false;
    m_oTaxNoFieldExt = CreateFieldExtender(m_oForm.get(), "txtTaxNo");
    if (!m_oTaxNoFieldExt) return false;
    m_oTaxNoFieldExt->Events().Click = [this] {
        try {
            pvCheckVatNumber();
        } catch (...) {
            ShowError("m_oTaxNoFieldExt_Click", kObjectName, m_oDef.Caption);
        }
    };
    // A type change re-syncs the default person and re-enables the list commands; a name change
    // only re-syncs the person.
    m_oTypeFieldExt->Events().Change = [this] {
        pvSyncDefaultPerson();
        pvEnableListCommands();
    };
    m_oNameFieldExt->Events().Change = [this] { pvSyncDefaultPerson(); };
    return true;
}

void frmContragentsDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    for (const std::string& name : SubLists())
        m_oRows[name] = RecordsetProperty(&Response, name);
    static const char* const kReferences[] = {
        "ContragentType", "PriceListType", "Currency",      "PersonPosition", "Measures",
        "DiscountSchema", "Osp",           "OwnPersons",    "Accounts",       "ItmDimensions",
        "ItmDimValues",   "Countries",     "Bonuses",       "ObjectType",     "Dimensions",
        "DimValues",      "CgStore",       "CustomFormats", "Cities",         "PayReasons",
        "Streets",        "CostCenter",    "Banks"};
    bool any = false;
    // A reference absent from the response keeps the one held before; the combos and attribute
    // lists are refilled only when at least one reference arrived.
    for (const char* name : kReferences)
        if (auto rs = RecordsetProperty(&Response, name)) {
            m_oRefs[name] = rs;
            any = true;
        }
    if (any) {
        auto list = [&](const char* control, const char* reference) {
            auto rs = Reference(reference);
            // A list is bound only when its reference has both an ID and a Name field.
            if (rs && rs->fieldIndex("ID") >= 0 && rs->fieldIndex("Name") >= 0)
                m_oForm->SetControlList(control, rs, "ID", {"Name"});
        };
        list("cboCgType", "ContragentType");
        for (const CgAttribute& a : ContragentAttributes()) {
            // Attributes with an empty Reference get no list here.
            auto rs = *a.Reference ? Reference(a.Reference) : RecordsetRef();
            if (!rs || rs->fieldIndex("ID") < 0 || rs->fieldIndex("Name") < 0) continue;
            // The person responsible for the store is one of the own persons
            // who may be.
            if (a.Decl.Field == "OwnPrsMol_ID") rs = RowsWhere(rs, "IsMol = True");
            m_oAttribExt->SetList(a.Decl.Field, rs, "ID", "Name");
        }
    }
    // The recipient combo lists the partner's persons, refilled from the current Person rows on
    // every response.
    if (auto persons = Rows("Person"))
        if (persons->fieldIndex("Name") >= 0)
            m_oForm->SetControlList("cboPrsOsp", persons, "ID", {"Name"});
    // Fetched responses end the copy state and drop the sold quantities; other responses keep
    // both.
    if (Fetched) m_bFromCopy = false;
    // Sold quantities belong to the rows they were read for.
    if (Fetched) m_rsSellQuo.reset();
    pvTakeDocumentCounts(RecordsetProperty(&Response, "Count"));
}

void frmContragentsDetails::pvNewRecord() {
    // A pending copy supplies the record instead of the defaults below.
    if (m_oCopy) {
        pvTakeCopy();
        return;
    }
    // A new record carries a key of its own until the service keeps it.
    m_rsHead->setValue("ID", pelta::Variant(pelta::newGuidString()));
    // The VAT number starts with the prefix "BG".
    m_rsHead->setValue("TaxNo", pelta::Variant("BG"));
    // The type whose IsDef is true, when one exists; otherwise the type stays empty.
    if (auto types = Reference("ContragentType"); types && types->recordCount() > 0) {
        auto t = types->clone();
        if (t->find("IsDef = True")) m_rsHead->setValue("CgType_ID", t->value("ID"));
    }
    // The price list from the system parameter, when it is not empty.
    const pelta::Variant priceList = pvParameter("DefPriceList_ID");
    if (!C2Str(priceList).empty()) m_rsHead->setValue("PriceList_ID", priceList);
}

void frmContragentsDetails::pvFillControls() {
    pvBonusList();
    pvBindLists();
    pvBindDimension();
    FillAttachments(m_oForm.get(), Rows("CgAttachments"), "attPreview");
}

bool frmContragentsDetails::pvIsModified() {
    // A new record made from a copy counts as modified before any edit, so it can be saved as it
    // stands.
    if (m_sKey.empty() && m_bFromCopy) return true;
    // The dimension grid is left out of this scan and judged by pvDimensionModified instead.
    for (const auto& [name, grid] : m_oGrids)
        if (name != "geCgDimension" && grid->EditState()) return true;
    return pvDimensionModified();
}

void frmContragentsDetails::pvUpload() {
    const std::string id = C2Str(m_rsHead->value("ID"));
    const pelta::Variant user(m_oConnection->CurrentUserID());
    const pelta::Variant now(pelta::now());
    // New rows of the sub-lists carry their own key and the partner's.
    for (const std::string& name : SubLists()) {
        auto rows = Rows(name);
        if (!rows || rows->fieldIndex("ID") < 0) continue;
        auto r = rows->clone();
        // The Pending filter limits the walk to changed rows; only the new ones among them are
        // stamped.
        r->setFilter(pelta::FilterGroup::Pending);
        if (r->recordCount() == 0) continue;
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            if (r->status() != pelta::RowStatus::New) continue;
            // An ID a row already has, such as one taken from a copy, is kept.
            if (C2Str(r->value("ID")).empty())
                r->setValue("ID", pelta::Variant(pelta::newGuidString()));
            // Cg_ID of every new row is set to the head's ID.
            if (r->fieldIndex("Cg_ID") >= 0) r->setValue("Cg_ID", pelta::Variant(id));
            // CU and CD are set together, and only when CU is empty.
            if (r->fieldIndex("CU") >= 0 && r->value("CU").isNull()) {
                r->setValue("CU", user);
                r->setValue("CD", now);
            }
            r->update();
        }
    }
    // The head points to the default delivery address.
    if (auto addresses = Rows("CgAddresses"); addresses && addresses->recordCount() > 0) {
        auto a = addresses->clone();
        pelta::Variant address = pelta::Variant::null();
        if (a->find("IsDefault = True")) address = a->value("ID");
        if (!SameValue(address, m_rsHead->value("DeliveryAddress_ID")))
            m_rsHead->setValue("DeliveryAddress_ID", address);
    }
    pvUploadDimension();
}

void frmContragentsDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // A new save: no duplicate agreed to yet.
    m_bAgreedBulstat = false;
    m_bAgreedTaxNo = false;
    Request.writeProperty("ID", pelta::Variant(m_sKey));
    for (const std::string& name : SubLists())
        if (auto rs = Rows(name)) Request.writeProperty(name, pelta::Variant(pelta::ObjectRef(rs)));
}

frmContragentsDetails::SaveRefusal frmContragentsDetails::pvSaveRefused(
    pelta::PropertyBag& Response, pelta::PropertyBag& Request, int32_t) {
    const int32_t code = C2Lng(Response.readProperty("BllError"));
    const std::string partner = C2Str(Response.readProperty("BllContragent"));
    // BllContragent fills '%1': the other partner for 8108 and 8109, the category for 8103 and
    // 8104.
    switch (code) {
        case 8108:
        case 8109: {
            // 8108 and 8109 share one path and differ only in the flag and the message. For
            // example, 8109 on a fresh save asks; Yes sets m_bAgreedTaxNo, writes CheckBulstat
            // false and returns Retry; 8109 again on that save only shows the message and returns
            // Handled.
            bool& agreed = code == 8108 ? m_bAgreedBulstat : m_bAgreedTaxNo;
            const std::string what =
                Printf(code == 8108 ? "Дублиране на Идент. No. с контрагент '%1'"
                                    : "Дублиране на ДДС No. с контрагент '%1'",
                       partner);
            // Asked once per save: the same refusal after Yes is an error.
            if (agreed) {
                m_oForm->MsgBox(what, vbExclamation);
                return SaveRefusal::Handled;
            }
            if (m_oForm->MsgBox(what + "\r\n\r\nЖелаете ли да продължите?", vbYesNo | vbQuestion) !=
                vbYes)
                return SaveRefusal::Handled;
            agreed = true;
            Request.writeProperty("CheckBulstat", pelta::Variant(false));
            return SaveRefusal::Retry;
        }
        case 10:
            // Show leaves the refusal to the frame's own display.
            return pvDuplicateCode(Response) ? SaveRefusal::Handled : SaveRefusal::Show;
        case 11:
            m_oForm->ShowMessage("txtName", "Вече съществува контрагент с това име.",
                                 "Дублиране на име",
                                 "Използвайте текстовото поле, за да модифицирате името.");
            return SaveRefusal::Handled;
        case 8103:
            m_oForm->MsgBox(Printf("Дублиране на код на признак от категория '%1'", partner),
                            vbExclamation);
            return SaveRefusal::Handled;
        case 8104:
            m_oForm->MsgBox(Printf("Дублиране на име на признак от категория '%1'", partner) +
                                "\r\n\r\nИзползвайте текстовото поле, за да модифицирате името.",
                            vbExclamation);
            return SaveRefusal::Handled;
        default:
            return SaveRefusal::Show;
    }
}

// The programmes of bonus points offered, and the partner's own programme
// whatever it is.
void frmContragentsDetails::pvBonusList() {
    auto bonuses = Reference("Bonuses");
    // Needs a BonusType field and a head row; otherwise the list stays as bound from the
    // reference.
    if (!bonuses || bonuses->fieldIndex("BonusType") < 0 || !m_rsHead ||
        m_rsHead->recordCount() == 0)
        return;
    m_rsHead->moveFirst();
    const std::string current = C2Str(m_rsHead->value("Bonus_ID"));
    std::string criteria = "BonusType = " + std::to_string(kPointsProgramme);
    // For example, a Bonus_ID of another type of programme gives "BonusType = 1 OR" the equality
    // on its ID, so the current value still appears in the list.
    if (IsGuid(current)) criteria += " OR " + FilterEquals("ID", current);
    m_oAttribExt->SetList("Bonus_ID", RowsWhere(bonuses, criteria), "ID", "Name");
}

// The button of a selector attribute: partners are chosen in the partners'
// list; a street and the cost centres in their lists when the system has
// them, else by a code or a name typed (a street among those of the chosen
// settlement).
void frmContragentsDetails::pvPickAttribute(const std::string& Field) {
    // Both partner fields use one selector of the partners' list; a message is shown when
    // pvPickInSelector returns false.
    if (Field == "InvCgOwn_ID" || Field == "CgForInvoice_ID") {
        if (!pvPickInSelector(Field, m_oPartnersSelector,
                              [this] { return CreateContragentsSelector(this); }))
            m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", "ctxContragents"),
                            vbExclamation);
        return;
    }
    if (Field == "Street_ID") {
        // The streets of the chosen settlement.
        const std::string city = C2Str(m_oAttribExt->Value("City_ID"));
        // The selector gets the kind and, with a chosen city, "|" and the city's key, for example
        // "53|" followed by the key; without a city only "53".
        if (MakeSelector(m_oSite.get(), m_oStreetsSelector,
                         [this] { return CreateFlatSelector(this, kStreetsKind); })) {
            if (auto* init = pelta::query<IZonSelectorInit>(m_oStreetsSelector.get()))
                init->Init(this, std::to_string(kStreetsKind) + (IsGuid(city) ? "|" + city : ""));
            pvPickInSelector(Field, m_oStreetsSelector, {}, true);
            return;
        }
        // Without the selector, the text typed is looked up among the streets, limited to the
        // chosen city when there is one.
        pvPickByCodeOrName(Field, Reference("Streets"),
                           IsGuid(city) ? FilterEquals("City_ID", city) : std::string(),
                           "Не е намерена улица '%1'.");
        return;
    }
    // Per cost-centre field: the filter name passed to its selector and the Type used by the
    // fallback lookup.
    static const std::tuple<const char*, const char*, int32_t> kCentres[] = {
        {"CcStruct_ID", "StructureCC_ID", 0},
        {"CcProject_ID", "ProjectCC_ID", 1},
        {"CcOther_ID", "OtherCC_ID", 2}};
    for (size_t i = 0; i < std::size(kCentres); ++i) {
        const auto& [field, filter, type] = kCentres[i];
        if (Field != field) continue;
        const std::string by = filter;
        // Each field keeps its own selector in m_oCentresSelectors at the same index. When
        // pvPickInSelector returns false, the text is looked up among the CostCenter rows of that
        // Type, for example "Type = 1" for CcProject_ID.
        if (pvPickInSelector(Field, m_oCentresSelectors[i],
                             [this, by] { return CreateCostCentersSelector(this, by); }))
            return;
        pvPickByCodeOrName(Field, Reference("CostCenter"), "Type = " + std::to_string(type),
                           "Не е намерен център на себестойност '%1'.");
    }
}

// What the service knows of the number typed: the partner takes the
// number, the name and the address the person confirmed.
void frmContragentsDetails::pvCheckVatNumber() {
    // The checker is created and initialised once, then reused on each click.
    if (!m_oVatChecker) {
        m_oVatChecker = CreateRegisteredClass("frmVatChecker");
        if (auto* init = pelta::query<IZonSelectorInit>(m_oVatChecker.get())) init->Init(this, {});
    }
    auto* selector = pelta::query<IZonSelector>(m_oVatChecker.get());
    if (!selector) return;
    pelta::Variant current = m_oForm->ControlValue("txtTaxNo"), search, result;
    // A cancelled check changes nothing.
    if (!selector->ShowSelect(current, search, result)) return;
    pelta::Variant id, name, item;
    // The item of the first row holds the recordset of the data the service returned.
    selector->GetNextItem(id, name, item);
    auto list = pelta::Ref<pelta::Recordset>(pelta::query<pelta::Recordset>(C2Obj(item).get()));
    if (!list || !m_oForm) return;
    const VatPartnerData data = VatPartnerDataOf(*list);
    if (data.Bulstat) m_oForm->SetControlValue("txtBulstat", pelta::Variant(*data.Bulstat));
    if (data.TaxNo) m_oForm->SetControlValue("txtTaxNo", pelta::Variant(*data.TaxNo));
    // A new name re-syncs the default person, as typing it does.
    if (data.Name) {
        m_oForm->SetControlValue("txtName", pelta::Variant(*data.Name));
        pvSyncDefaultPerson();
    }
    if (data.Address) m_oForm->SetControlValue("txtAddress", pelta::Variant(*data.Address));
}

bool frmContragentsDetails::pvExecute(int32_t CommandID) {
    // List and document commands are tried first; a command either claims is not seen below.
    if (pvListCommand(CommandID) || pvDocumentCommand(CommandID)) return true;
    if (CommandID == kCmdPickDimension) {
        pvPickDimension();
        return true;
    }
    if (CommandID != kCmdCopy) return false;
    // The copy is captured before New, so a pvNewRecord run by that command can take it over. It
    // is dropped afterwards, so a later New starts from the defaults.
    pvCaptureCopy();
    // A new document that takes over the captured partner.
    m_oForm->Execute(kCmdNew);
    m_oCopy.reset();
    return true;
}

void frmContragentsDetails::Terminate() {
    // The selected tree node is saved before the extenders are released.
    if (m_oForm && m_oTreeListsExt)
        m_oForm->SaveSetting("TreeLists", pelta::Variant(m_oTreeListsExt->SelectedKey()));
    if (m_oSplitterTreeExt) m_oSplitterTreeExt->SetPosition(m_oSplitterTreeExt->Position());
    if (m_oTreeListsExt) m_oTreeListsExt->Events() = {};
    if (m_oTypeFieldExt) m_oTypeFieldExt->Events() = {};
    if (m_oNameFieldExt) m_oNameFieldExt->Events() = {};
    if (m_oTaxNoFieldExt) m_oTaxNoFieldExt->Events() = {};
    // Event handlers are cleared before the references go, so none can run against a half-released
    // form.
    for (auto& q : m_oQuickFilters)
        q->Events() = {};
    m_oQuickFilters.clear();
    for (auto& [node, list] : m_oDocs)
        TerminateRefs(list);
    m_oDocs.clear();
    m_oTreeListsExt.reset();
    m_oSplitterTreeExt.reset();
    m_oTypeFieldExt.reset();
    m_oNameFieldExt.reset();
    m_oTaxNoFieldExt.reset();
    m_rsDimChoice.reset();
    m_oCopy.reset();
    if (m_oGrids.count("geCgDimension")) m_oGrids["geCgDimension"]->Events().AfterColUpdate = {};
    // The selectors made on demand are terminated and released before the base frame ends.
    TerminateRefs(m_oDimSelector, m_oMinQuoFilter, m_oPartnersSelector, m_oItemsSelector,
                  m_oPersonsSelector, m_oDepartmentsSelector, m_oStreetsSelector,
                  m_oCentresSelectors[0], m_oCentresSelectors[1], m_oCentresSelectors[2],
                  m_oVatChecker);
    // The base frame ends last, after this class's own extenders and selectors have been released.
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
