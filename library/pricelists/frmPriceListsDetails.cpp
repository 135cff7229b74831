/*
 * Implements the delivery price list detail form on top of cPriceListForm. It registers a declared
 * layout of partner and type combos, four forming combos and four grids, and lets the base drive
 * reading, filling, checking and saving through the pv overrides. The forming combos hold no head
 * field: they show and edit fields of the chosen type's row in m_rsTypes, found by pvTypeRow.
 * m_bFilling is raised whenever the code itself sets control values, so the Change handlers ignore
 * those writes. Choosing another type for an unsaved list re-reads its rows from the service,
 * while a saved list snaps back to its stored type.
 */
#include "library/pricelists/frmPriceListsDetails.h"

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

namespace {

constexpr const char* kObjectName = "frmPriceListsDetails";

// Static description of the form: its captions, its read, update and delete operations, and its
// controls. The four forming combos carry no head field and sit on the forming tab, so only this
// class's own code fills and reads them.
DetailDefinition PriceListDetails() {
    DetailDefinition d;
    d.Caption = "Ценова листа";
    d.ObjectName = kObjectName;
    d.HelpID = 2410;
    d.LayoutKey = "{8D0C56A1-5B7E-4E0B-9C1F-3A2E6D4B7C11}";
    d.ListName = "ctxPriceLists";
    d.ReadOperation = "GetNomPriceListsDetails";
    d.UpdateOperation = "UpdNomPriceListsDetails";
    d.DeleteOperation = "DelNomPriceLists";
    d.Controls = {
        [] {
            // The partner combo binds to Cg_ID and also needs a prompt, so it is built in an
            // immediately invoked lambda to set that extra member inside the initializer list.
            ControlDecl c = Control("selContragents", ControlKind::Combo, "Контрагент:", "Cg_ID");
            c.Prompt = "Изберете контрагент";
            return c;
        }(),
        Control("cobPriceListType", ControlKind::Combo, "Ценова листа:", "PriceListType_ID"),
        Control("cobPriceFormType", ControlKind::Combo, "На база:", {}, "Ценообразуване"),
        Control("cobCgStore", ControlKind::Combo, "Среднопрет. от склад:", {}, "Ценообразуване"),
        Control("cobParentPlType", ControlKind::Combo, "Осн. ценова листа:", {}, "Ценообразуване"),
        Control("cobRoundType", ControlKind::Combo, "Закръгляване:", {}, "Ценообразуване"),
        Control("geCtl", ControlKind::Grid, "Цени"),
        Control("geItems", ControlKind::Grid, "Ценообразуване по продукти"),
        Control("geDimValues", ControlKind::Grid, "Ценообразуване по групи"),
        Control("gePromos", ControlKind::Grid, "Промоции"),
    };
    return d;
}

// Registering at static initialisation lets the class factory create this form by kObjectName.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmPriceListsDetails>()); });

}  // namespace

frmPriceListsDetails::frmPriceListsDetails() : cPriceListForm(PriceListDetails(), false) {}

bool frmPriceListsDetails::pvInitForm() {
    m_oForm->SetCaption("Ценови листи");
    // The shared lists are set up first; if that fails, the form does not initialise.
    if (!pvInitLists()) return false;

    // The forming kinds come from the fixed local list of FormKinds, while the other combos get
    // their lists from each service response.
    m_oForm->SetControlList("cobPriceFormType", FormKinds(), "ID", {"Name"});
    m_oPriceListTypeExt = CreateFieldExtender(m_oForm.get(), "cobPriceListType");
    m_oPriceFormTypeExt = CreateFieldExtender(m_oForm.get(), "cobPriceFormType");
    m_oCgStoreExt = CreateFieldExtender(m_oForm.get(), "cobCgStore");
    m_oParentPlTypeExt = CreateFieldExtender(m_oForm.get(), "cobParentPlType");
    m_oRoundTypeExt = CreateFieldExtender(m_oForm.get(), "cobRoundType");
    // All five extenders are required; a missing one fails init rather than leaving a combo
    // without its Change handler.
    if (!m_oPriceListTypeExt || !m_oPriceFormTypeExt || !m_oCgStoreExt || !m_oParentPlTypeExt ||
        !m_oRoundTypeExt)
        return false;
    // Type changes made by the code itself under m_bFilling are ignored here; the forming handlers
    // make the same test inside pvFormingChanged.
    m_oPriceListTypeExt->Events().Change = [this] {
        if (!m_bFilling) pvTypeChanged();
    };
    m_oPriceFormTypeExt->Events().Change = [this] {
        pvFormingChanged("PriceFormType", "cobPriceFormType");
    };
    m_oCgStoreExt->Events().Change = [this] { pvFormingChanged("CgStore_ID", "cobCgStore"); };
    m_oParentPlTypeExt->Events().Change = [this] {
        pvFormingChanged("ParentPlType_ID", "cobParentPlType");
    };
    m_oRoundTypeExt->Events().Change = [this] { pvFormingChanged("RoundType_ID", "cobRoundType"); };
    return true;
}

// A combo's choices are replaced only when the response carries that list, so a response without
// Store, for example, leaves the earlier store list in place. The type list fills both the type
// combo and the parent-type combo.
void frmPriceListsDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    pvTakeLists(Response, Fetched);
    if (auto r = Reference("Contragents"))
        m_oForm->SetControlList("selContragents", r, "ID", {"Name"});
    if (m_rsTypes) {
        m_oForm->SetControlList("cobPriceListType", m_rsTypes, "ID", {"Name"});
        m_oForm->SetControlList("cobParentPlType", m_rsTypes, "ID", {"Name"});
    }
    if (auto r = Reference("Store")) m_oForm->SetControlList("cobCgStore", r, "ID", {"Name"});
    if (auto r = Reference("RoundTypes"))
        m_oForm->SetControlList("cobRoundType", r, "ID", {"Name"});
    if (!Fetched) pvFillControls();
}

// A new record always gets a fresh GUID as ID. When started as a copy, only the partner and type
// are taken from the copied head, and the copied rows are taken with the new ID.
void frmPriceListsDetails::pvNewRecord() {
    const std::string id = pelta::newGuidString();
    m_rsHead->setValue("ID", pelta::Variant(id));
    if (!m_oCopy) return;
    for (const auto& [field, value] : m_oCopy->Head)
        if (field == "Cg_ID" || field == "PriceListType_ID") m_rsHead->setValue(field, value);
    pvTakeCopiedRows(id);
}

void frmPriceListsDetails::pvFillControls() {
    // m_bFilling keeps the type combo's Change handler from treating this display as a choice of
    // another type.
    m_bFilling = true;
    if (m_rsHead && m_rsHead->recordCount() > 0) {
        m_rsHead->moveFirst();
        m_oForm->SetControlValue("selContragents", m_rsHead->value("Cg_ID"));
        m_oForm->SetControlValue("cobPriceListType", m_rsHead->value("PriceListType_ID"));
    }
    m_bFilling = false;
    // The forming combos follow the type just shown, and only then are the grids bound.
    pvShowForming();
    pvBindGrids();
    // A record with no key yet cannot be deleted, copied or generated from.
    const bool saved = !m_sKey.empty();
    m_oForm->EnableCommand(kCmdDelete, saved);
    m_oForm->EnableCommand(kCmdCopy, saved);
    m_oForm->EnableCommand(kCmdGenerate, saved);
}

// The forming controls show the settings of the type chosen.
void frmPriceListsDetails::pvShowForming() {
    // With no type row found, every forming combo is set to Null rather than keeping the previous
    // type's values.
    m_bFilling = true;
    auto type = pvTypeRow();
    auto value = [&](const char* f) { return type ? type->value(f) : pelta::Variant::null(); };
    m_oForm->SetControlValue("cobPriceFormType", value("PriceFormType"));
    m_oForm->SetControlValue("cobCgStore", value("CgStore_ID"));
    m_oForm->SetControlValue("cobParentPlType", value("ParentPlType_ID"));
    m_oForm->SetControlValue("cobRoundType", value("RoundType_ID"));
    m_bFilling = false;
}

// The search runs on a clone rather than on m_rsTypes itself, and that clone is returned
// positioned on the type's row. Nothing is returned when there is no type, no list, no rows or no
// match.
RecordsetRef frmPriceListsDetails::pvTypeRow() {
    const std::string type = pvType();
    if (!m_rsTypes || type.empty()) return {};
    auto row = m_rsTypes->clone();
    if (row->recordCount() == 0 || !row->find(FilterEquals("ID", type))) return {};
    return row;
}

bool frmPriceListsDetails::pvIsModified() {
    // Only the lists' pending changes count; the partner and type combos are not compared with the
    // head here.
    return pvListsModified();
}

// Checks stop at the first failure, in this order: type, partner, price and product grids, forming
// kind, group and promotion grids, and last the shared row rules. So a missing type is reported
// even when the partner is missing too.
bool frmPriceListsDetails::pvIsCorrect() {
    if (pvType().empty()) {
        m_oForm->ShowMessage("cobPriceListType", "Невалидна ценова листа");
        return false;
    }
    if (pvContragent().empty()) {
        m_oForm->ShowMessage("selContragents", "Моля изберете контрагент");
        return false;
    }
    if (!m_oGridExt->ValidateRows() || !m_oItemsExt->ValidateRows()) return false;
    // Empty, Null and text of only spaces or tabs all count as no forming kind.
    if (IsBlank(m_oForm->ControlValue("cobPriceFormType"))) {
        m_oForm->ShowMessage("cobPriceFormType", "Моля изберете тип");
        return false;
    }
    if (!m_oDimValuesExt->ValidateRows() || !m_oPromosExt->ValidateRows()) return false;
    return pvRowsCorrect();
}

// Every changed row of every list is stamped.
void frmPriceListsDetails::pvUpload() {
    pvStampLists();
}

// The type recordset goes whole with the save, so settings written into its rows by
// pvFormingChanged are saved with the price list.
void frmPriceListsDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Contragents", pelta::Variant(pvContragent()));
    Request.writeProperty("PriceList", pelta::Variant(pvType()));
    pvWriteLists(Request);
    if (m_rsTypes)
        Request.writeProperty("PriceListType", pelta::Variant(pelta::ObjectRef(m_rsTypes)));
}

// The service names the row that repeats a product, a product's
// coefficients or a value's coefficients.
cDetailFrame::SaveRefusal frmPriceListsDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                              pelta::PropertyBag&, int32_t) {
    return pvDuplicatesRefused(Response);
}

bool frmPriceListsDetails::pvExecute(int32_t CommandID) {
    return pvExecuteShared(CommandID);
}

// Handlers are cleared before each reference is dropped, so no lambda capturing this runs on a
// form being torn down; the base terminates last.
void frmPriceListsDetails::Terminate() {
    for (auto* f : {&m_oPriceListTypeExt, &m_oPriceFormTypeExt, &m_oCgStoreExt, &m_oParentPlTypeExt,
                    &m_oRoundTypeExt}) {
        if (*f) (*f)->Events() = {};
        f->reset();
    }
    cPriceListForm::Terminate();
}

// Each forming field is read from its combo, so the shared forming code sees the value on screen.
// An unknown field gives an empty Variant.
pelta::Variant frmPriceListsDetails::pvFormingSetting(const char* Field) {
    const std::string f = Field;
    if (f == "PriceFormType") return m_oForm->ControlValue("cobPriceFormType");
    if (f == "CgStore_ID") return m_oForm->ControlValue("cobCgStore");
    if (f == "ParentPlType_ID") return m_oForm->ControlValue("cobParentPlType");
    if (f == "RoundType_ID") return m_oForm->ControlValue("cobRoundType");
    return {};
}

// Partner is checked before type here, the reverse of pvIsCorrect, so a missing partner is
// reported first.
bool frmPriceListsDetails::pvHeadComplete() {
    if (pvContragent().empty()) {
        m_oForm->ShowMessage("selContragents", "Моля изберете контрагент");
        return false;
    }
    if (pvType().empty()) {
        m_oForm->ShowMessage("cobPriceListType", "Невалидна ценова листа");
        return false;
    }
    return true;
}

// A forming setting goes into the type's row; the computed columns follow.
void frmPriceListsDetails::pvFormingChanged(const char* Field, const std::string& Control) {
    // Values set by pvShowForming or pvFillControls are not taken as edits.
    if (m_bFilling) return;
    try {
        auto type = pvTypeRow();
        // Without a listed type there is no row to hold the setting, and the change is dropped.
        if (!type) return;
        const pelta::Variant value = pvControlField(Control);
        // An unchanged value costs no update and no grid refresh.
        if (SameValue(value, type->value(Field))) return;
        type->setValue(Field, value);
        type->update();
        // m_oNoAverage is emptied and the price grid refreshed, so the computed columns are worked
        // out again with the new setting.
        m_oNoAverage.clear();
        m_oGridExt->Refresh();
    } catch (...) {
        ShowError("pvFormingChanged", kObjectName, m_oDef.Caption);
    }
}

// Another type: its forming settings, coefficients and promotions (they
// belong to the type) are read for it.
void frmPriceListsDetails::pvTypeChanged() {
    try {
        // A saved price list keeps its type: its rows are the type's.
        if (!m_sKey.empty()) {
            // The combo is set back under m_bFilling so this reset does not re-enter
            // pvTypeChanged.
            m_bFilling = true;
            m_oForm->SetControlValue("cobPriceListType", m_rsHead->value("PriceListType_ID"));
            m_bFilling = false;
            return;
        }
        // The read is made with an empty ID and the chosen type and partner, and its response
        // brings the type's items, group values, promotions and type rows.
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty("ID", pelta::Variant(std::string()));
        request->writeProperty("PriceList", pelta::Variant(pvType()));
        request->writeProperty("Contragents", pelta::Variant(pvContragent()));
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.ReadOperation, request.get());
        // A failed call leaves the form as it was.
        if (!response) return;
        // Each recordset present in the response replaces both the member and its named entry in
        // m_oRows. One absent from the response keeps its previous rows.
        for (const auto& [name, target] :
             {std::pair{"PriceListItem", &m_rsItems},
              std::pair{"PriceListDimValues", &m_rsDimValues},
              std::pair{"PriceListPromos", &m_rsPromos}, std::pair{"PriceListType", &m_rsTypes}})
            if (auto rs = RecordsetProperty(response.get(), name)) {
                *target = rs;
                m_oRows[name] = rs;
            }
        // The combo lists are rebuilt under m_bFilling, so any Change raised by replacing the type
        // combo's list is ignored.
        pvBindLists();
        if (m_rsTypes) {
            m_bFilling = true;
            m_oForm->SetControlList("cobPriceListType", m_rsTypes, "ID", {"Name"});
            m_oForm->SetControlList("cobParentPlType", m_rsTypes, "ID", {"Name"});
            m_bFilling = false;
        }
        pvShowForming();
        // The three grids are bound to the new rows and the coefficients applied; the price grid
        // is refreshed last so it shows prices worked out with them.
        m_oItemsExt->Bind(m_rsItems);
        m_oDimValuesExt->Bind(m_rsDimValues);
        m_oPromosExt->Bind(m_rsPromos);
        pvApplyCoefficients();
        m_oGridExt->Refresh();
    } catch (...) {
        ShowError("m_oPriceListTypeExt_Change", kObjectName, m_oDef.Caption);
    }
}

}  // namespace PeltaNom15
