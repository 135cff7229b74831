// The items list's commands: what each does, and when each is enabled.
#include "library/items/ctxItems.h"
#include "library/items/frmItemsPrintLabel.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/items/ctxItemsIds.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

using namespace ctxItemsIds;

namespace {

// The question put before deleting; any answer other than Yes leaves pvDeleteInactiveItems without
// reading the selection or calling the service.
constexpr const char* kAskDeleteInactive =
    "Желаете ли да изтриете избраните неактивни номенклатури?";
// %1 is filled by Printf with the class that could not be made, as pvChooseSupplier does with
// "ctxContragents".
constexpr const char* kCannotCreateForm = "Невъзможно създаване на форма %1";
// The registered form that pvDmaDetails opens through ShowSiblingDocument, either empty or on the
// current item.
constexpr const char* kDmaDetails = "PeltaDma15.frmDmaDetails";

}  // namespace

// Runs a command of the list and returns true when it was handled here; false means not handled,
// both for unknown IDs and for kCmdOpen with fewer than two items. Most handled commands return
// true even when they did nothing, for example without a current row.
bool ctxItems::pvExecute(int32_t CommandID) {
    switch (CommandID) {
        case kCmdOpen: {
            // Several items chosen are edited together.
            const auto ids = pvSelectedIDs(false);
            // With one item or none there is no multi-edit, so false is returned.
            if (ids.size() < 2) return false;
            pvShowMultiDetails("frmItemsMultiDetails", ids);
            return true;
        }
        case kCmdRefresh:
            pvRefresh(true);
            return true;
        case kCmdFilter:
            // The callback passed to the filter form reads the whole list again.
            m_oFilter.Show("frmItemsFilter", m_oSite.get(), true, [this] { pvRefresh(true); });
            return true;
        case kCmdDeleteInactive:
            pvDeleteInactiveItems();
            return true;
        case kCmdNewDma:
            pvDmaDetails(false);
            return true;
        case kCmdOpenDma:
            pvDmaDetails(true);
            return true;
        case kCmdSimilar:
            pvLinkSimilar();
            return true;
        case kCmdItemCard:
            pvItemCard();
            return true;
        case kCmdSupplier:
            pvChooseSupplier();
            return true;
        case kCmdBomPrices:
            pvBomPrices();
            return true;
        case kCmdCostCenters:
            pvCostCenters();
            return true;
        case kCmdImport:
            pvImport();
            return true;
        // The form gets one Variant: item ID, store and default measure code joined by '\x01'.
        // With no store set the middle part is empty, e.g. "id\x01\x01code".
        case kCmdReserved:
            // The current item's reservations, in the store the list shows.
            if (m_oGridExt->HasCurrentRow())
                if (auto form =
                        pelta::queryRef<IZonModalForm>(CreateRegisteredClass("frmItemsReserved")))
                    form->Init(m_oSite.get(), this,
                               pelta::Variant(C2Str(m_oGridExt->CurrentValue("ID")) + '\x01' +
                                              m_oSel.Store + '\x01' +
                                              C2Str(m_oGridExt->CurrentValue("DefMeasureCode"))));
            return true;
        case kCmdPrintLabel:
            if (m_oGridExt->HasCurrentRow())
                PrintItemLabel(m_oSite.get(), this, C2Str(m_oGridExt->CurrentValue("ID")));
            return true;
        // Only the cached stock is dropped, so prices and discounts stay cached through a refresh
        // without Full.
        case kCmdRefreshStock:
            pvDropStore();
            pvRefresh(false);
            return true;
        // The toggled state is kept as 1 or 0 under "PreviewPane". Passing m_bListAllowed keeps
        // both panes hidden for a user without the right to the list.
        case kCmdPreview:
            m_bPreviewPane = !m_bPreviewPane;
            m_oForm->SaveSetting("PreviewPane", pelta::Variant(m_bPreviewPane ? 1 : 0));
            pvShowPanes(m_bListAllowed);
            return true;
        default:
            return false;
    }
}

// The list is kept between refreshes: a deleted item is read away.
void ctxItems::pvDetailDeleted() {
    pvRefresh(true);
}

// Uses the marked rows, or the current row when none are marked. A bookmark the reader can no
// longer reach is skipped, as are rows with an empty ID. For example, three marked rows with one
// active and one unreachable give one ID when OnlyInactive is true.
std::vector<std::string> ctxItems::pvSelectedIDs(bool OnlyInactive) {
    std::vector<std::string> ids;
    // Before a list has been read there is nothing to select.
    if (!m_rsList) return ids;
    auto marked = m_oGridExt->SelectedBookmarks();
    if (marked.empty() && m_oGridExt->HasCurrentRow())
        marked.push_back(m_oGridExt->CurrentBookmark());
    auto* rs = &pvReader();
    for (const auto& bookmark : marked) {
        try {
            rs->setBookmark(bookmark);
        } catch (const pelta::Error&) {
            continue;
        }
        // With OnlyInactive, rows whose IsActive is true are left out.
        if (OnlyInactive && C2Bool(rs->value("IsActive"))) continue;
        std::string id = C2Str(rs->value("ID"));
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

// The IDs are joined with '\x01', e.g. {"a","b"} gives "a\x01b", the form the write operations
// below send in "ID" or "Itm_ID".
std::string ctxItems::pvSelectedIDsText(bool OnlyInactive) {
    return JoinTexts(pvSelectedIDs(OnlyInactive), "\x01");
}

// Succeeds only when a response came back and ShowBllError returns 0 for it; a null response gives
// false without showing anything.
bool ctxItems::pvCallWrite(const std::string& Operation, pelta::PropertyBag& Request) {
    auto response = CallBll(m_oForm.get(), m_oConnection.get(), Operation, &Request);
    if (!response) return false;
    return ShowBllError(m_oForm.get(), response.get()) == 0;
}

void ctxItems::pvDeleteInactiveItems() {
    // The question is asked before the selection is read, so it is shown even when every selected
    // item is active.
    if (m_oForm->MsgBox(kAskDeleteInactive, vbYesNo | vbQuestion) != vbYes) return;
    const std::string ids = pvSelectedIDsText(true);
    // When only active items are selected, no request is sent.
    if (ids.empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(ids));
    if (pvCallWrite("DelNomItems", *request)) pvRefresh(true);
}

void ctxItems::pvLinkSimilar() {
    const std::string ids = pvSelectedIDsText();
    if (ids.empty()) return;
    // The kept type is forced into 1..2, so a stored 5 becomes 2 and a stored 0 becomes 1. It is
    // saved again only when the user confirms.
    int32_t choice = Clamp(C2Lng(m_oForm->GetSetting("SimilarType", pelta::Variant(1))), 1, 2);
    if (!m_oForm->InputList("Свързване на избрани", "Тип", {"Подобен продукт", "Продавани заедно"},
                            choice))
        return;
    m_oForm->SaveSetting("SimilarType", pelta::Variant(choice));
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(ids));
    request->writeProperty("Type", pelta::Variant(choice));
    // The result is not checked and no refresh follows.
    pvCallWrite("UpdNomItemsSimilar", *request);
}

void ctxItems::pvBomPrices() {
    const std::string ids = pvSelectedIDsText();
    if (ids.empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("Itm_ID", pelta::Variant(ids));
    request->writeProperty("PriceList", pelta::Variant(m_oSel.PriceListType));
    // Only on success are cached prices dropped and the list refreshed without Full, so the price
    // columns are computed again for the price list in use.
    if (!pvCallWrite("UpdNomItemsBomPrices", *request)) return;
    pvDropPrices();
    pvRefresh(false);
}

void ctxItems::pvCostCenters() {
    const std::string ids = pvSelectedIDsText();
    if (ids.empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("Itm_ID", pelta::Variant(ids));
    request->writeProperty("Type", pelta::Variant(1));
    if (pvCallWrite("GenerNomItemsCostCenters", *request)) pvRefresh(true);
}

// The import wizard, modal; the list reads itself again after an import.
void ctxItems::pvImport() {
    // The wizard is terminated whether or not Init reports an import. The list is reloaded only
    // when Init returned true.
    auto wizard = CreateRegisteredClass("frmItemsImport");
    auto modal = pelta::queryRef<IZonModalForm>(wizard);
    if (!modal) return;
    const bool imported = modal->Init(m_oSite.get(), this, pelta::Variant());
    TerminateObject(wizard.get());
    if (imported) pvRefresh(true);
}

// With Current false the criterion stays empty; with Current true the criterion selects the
// current row's ID, quoted through criteriaLiteral. Without a current row nothing opens.
void ctxItems::pvDmaDetails(bool Current) {
    std::string criterion;
    if (Current) {
        if (!m_oGridExt->HasCurrentRow()) return;
        criterion = "ID=" + pelta::criteriaLiteral(C2Str(m_oGridExt->CurrentValue("ID")));
    }
    ShowSiblingDocument(m_oForm.get(), m_oSite.get(), kDmaDetails, criterion);
}

void ctxItems::pvItemCard() {
    if (!m_oGridExt->HasCurrentRow()) return;
    auto report = pelta::queryRef<IZonReport>(CreateStoLedgerItemReport(m_oSite.get()));
    if (!report) return;
    // Each preset passes three arguments to the report's "PresetFilter": caption, filter name and
    // value.
    auto preset = [&](const char* caption, const char* name, const pelta::Variant& value) {
        pelta::Variant args[] = {pelta::Variant(caption), pelta::Variant(name), value};
        report->invoke("PresetFilter", pelta::CallKind::Method, args);
    };
    // The item's own base measure and default currency, not those its
    // price is shown in.
    auto& item = pvReader();
    // Unlike pvSelectedIDs, a bookmark the reader rejects is not caught here.
    item.setBookmark(m_oGridExt->CurrentBookmark());
    preset("Мярка", "Measures", item.value("Measure_ID"));
    preset("Валута", "Currencies", item.value("DefCurrency_ID"));
    preset("Продукт", "Items", item.value("ID"));
    preset("Склад", "Store", pelta::Variant(m_oSel.Store));
    // One choice, "Type", whose two captions map to the values 0 and 2 in the same order.
    pelta::Variant choices[] = {
        pelta::Variant("Type"),
        pelta::Variant(std::vector<pelta::Variant>{pelta::Variant("Стойностен"),
                                                   pelta::Variant("Количествен")}),
        pelta::Variant(std::vector<pelta::Variant>{pelta::Variant(0), pelta::Variant(2)})};
    report->invoke("PresetChoices", pelta::CallKind::Method, choices);
    report->ShowReport(pelta::Variant(pelta::ObjectRef(m_oSite)));
}

// The partners' list shown as a selector (made once, kept while the list
// lives); the chosen partner's price list is shown in the price columns.
void ctxItems::pvChooseSupplier() {
    // The selector is made only while m_oSupplierSelector holds none; if that fails, a message
    // names the class and nothing changes.
    if (!MakeSelector(m_oSite.get(), m_oSupplierSelector,
                      [this] { return CreateContragentsSelector(this); })) {
        m_oForm->MsgBox(Printf(kCannotCreateForm, "ctxContragents"), vbExclamation);
        return;
    }
    pelta::Variant id, name;
    if (!ChooseInSelector(m_oSupplierSelector.get(), "Доставчик", id, name)) return;
    const std::string chosen = C2Str(id);
    // An ID that is not a GUID, or the supplier already set, leaves the cached prices and the list
    // as they are.
    if (!IsGuid(chosen) || chosen == m_oSel.Supplier) return;
    m_oSel.Supplier = chosen;
    pvDropPrices();
    pvRefresh(false);
}

// Command 352 needs a selected row with a bill of materials.
void ctxItems::pvUpdateCommands() {
    // Called before the form, grid or list exist, it leaves the command state untouched.
    if (!m_oForm || !m_oGridExt || !m_rsList) return;
    auto marked = m_oGridExt->SelectedBookmarks();
    if (marked.empty() && m_oGridExt->HasCurrentRow())
        marked.push_back(m_oGridExt->CurrentBookmark());
    bool bom = false;
    auto* rs = &pvReader();
    // Stops at the first reachable row with BomCount above 0; rows whose bookmark fails count as
    // having none. For example, BomCount values 0 and 3 enable the command.
    for (const auto& b : marked) {
        try {
            rs->setBookmark(b);
            if (C2Lng(rs->value("BomCount")) > 0) bom = true;
        } catch (const pelta::Error&) {
        }
        if (bom) break;
    }
    m_oForm->EnableCommand(kCmdBomPrices, bom);
}

}  // namespace PeltaNom15
