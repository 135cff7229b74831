/*
 * Lists the trade discount schemas through the shared list frame, which gets its caption,
 * operations, commands and columns from DiscountsList. pvInitList adds the Categories command and
 * a quick filter with a find field and a category field. Each fetch response carries the
 * categories, which fill the category filter's choices and are what pvCategories offers.
 * pvCategories sends one category value for every marked schema to UpdNomDiscountCategories and
 * refreshes the form once that call succeeds. Terminate clears the filter's handlers before
 * releasing it and ends the base frame last.
 */
#include "library/discounts/ctxDiscounts.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// IDs the quick filter passes to FilterClause, so the callback can tell its two fields apart.
constexpr int32_t kFilterFind = 1;
constexpr int32_t kFilterCategory = 2;

ListDefinition DiscountsList() {
    ListDefinition d;
    d.Caption = "Търговски отстъпки";
    d.ObjectName = "ctxDiscounts";
    d.FormHelpID = 2700;
    d.GridHelpID = 2701;
    d.GridLayoutKey = "{8C1F6A52-3B0D-4E7A-9D21-5F4E7C2B9A10}";
    d.DetailLayoutKey = "{2E9D4B71-6C5A-4F18-8B3E-0A7D1C6F5E22}";
    d.ReadOperation = "GetNomDiscountsList";
    d.DeleteOperation = "DelNomDiscounts";
    d.DetailFormClass = "frmDiscountsDetails";
    d.RemovedCommands = {502, 202, 204, 304, 506, 103, 201};
    d.Commands = {
        {kCmdNew, "Нова схема търговски отстъпки...\tCtrl+N",
         "Нова схема търговски отстъпки (Ctrl+N)"},
        {kCmdOpen, "Редакция схема търговски отстъпки...\tCtrl+O",
         "Редакция на схема търговски отстъпки (Ctrl+O)"},
        {kCmdDeleteInactive, {}, "Изтриване на неактивна схема търговски отстъпки (Del)"},
    };
    d.Columns = {
        Bound("Code", "Код"),
        Bound("Name", "Име"),
        Bound("NotePreview", "Забележка"),
        Bound("IsActive", "Активен"),
        Bound("Categories", "Категории"),
        Bound("ID", "ID", false),
        Bound("Note", "Note", false),
        Bound("CU", "CU", false),
        Bound("CD", "CD", false),
        Bound("LU", "LU", false),
        Bound("LD", "LD", false),
    };
    return d;
}

// Registered at static initialisation under "ctxDiscounts", so the class factory can create the
// list by that name.
const ClassCreator s_oRegistered = RegisterFormClass(
    "ctxDiscounts", [] { return pelta::ObjectRef(pelta::makeRef<ctxDiscounts>()); });

}  // namespace

ctxDiscounts::ctxDiscounts() : cListFrame(DiscountsList()) {}

void ctxDiscounts::pvInitList() {
    m_oForm->AddCommand(kCmdCategories, "Категории...", "tools");
    m_oForm->SetCommandTooltip(kCmdCategories, "Категории на избраните схеми");
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(търсене по име или код)");
    // Without an extender the list still works, but it has no quick filter and no category clause.
    if (!m_oQuickFilterExt) return;
    m_oQuickFilterExt->AddField(kFilterFind, "Търсене", {"Name", "Code"});
    m_oQuickFilterExt->AddField(kFilterCategory, "Категория", {"Categories"});
    m_oQuickFilterExt->Events().FilterClause = [](int32_t FilterID, const std::string& Text,
                                                  std::string& Clause, bool& Handled) {
        // The find field is left unhandled here. Only the category field gets a LIKE clause on
        // Categories, and an empty text gives an empty clause.
        if (FilterID != kFilterCategory) return;
        Handled = true;
        Clause = Text.empty() ? std::string() : FilterLike("Categories", Text);
    };
}

bool ctxDiscounts::pvReadFetchResponse(pelta::PropertyBag& Response) {
    if (!cListFrame::pvReadFetchResponse(Response)) return false;
    // The categories come again with each fetch. With "(Всички)" as the entry for all, they fill
    // the category filter's list, and pvCategories offers the same rows.
    m_rsCategories = RecordsetProperty(&Response, "MiscCategories");
    if (m_oQuickFilterExt && m_rsCategories)
        m_oQuickFilterExt->SetFieldList(kFilterCategory, m_rsCategories, "Name", "Name",
                                        "(Всички)");
    return true;
}

bool ctxDiscounts::pvExecute(int32_t CommandID) {
    // False leaves every other command unhandled here.
    if (CommandID != kCmdCategories) return false;
    try {
        pvCategories();
    } catch (...) {
        // An error is shown, but the command still counts as handled.
        ShowError("pvCategories", m_oDef.ObjectName, m_oDef.Caption);
    }
    return true;
}

// The categories of the marked schemas (or of the current one): the dialog
// offers those of the first, and what the person confirms goes to every
// one of them.
void ctxDiscounts::pvCategories() {
    if (!m_rsList) return;
    std::vector<pelta::Variant> marks = m_oGridExt->SelectedBookmarks();
    // With nothing marked, the current row is the only one taken; with no current row either,
    // nothing happens.
    if (marks.empty() && m_oGridExt->HasCurrentRow())
        marks.push_back(m_oGridExt->CurrentBookmark());
    if (marks.empty()) return;
    auto rows = m_rsList->clone();
    rows->setBookmark(marks.front());
    // The dialog starts from the first marked schema's categories. For example, with A and B
    // marked, A's value is shown, and the confirmed value replaces B's as well.
    std::string value = C2Str(rows->value("Categories"));
    std::vector<std::string> offered;
    if (m_rsCategories) {
        auto c = m_rsCategories->clone();
        for (c->moveFirst(); !c->eof(); c->moveNext())
            offered.push_back(C2Str(c->value("Name")));
    }
    auto services = FrameworkServices();
    // With no services or a cancelled dialog, nothing is sent.
    if (!services || !services->ShowCategories("Категории", offered, value)) return;
    auto request = CreatePropertyBag(m_oForm.get());
    // One row per marked schema: its ID and the confirmed categories text.
    auto result = pelta::makeRef<pelta::Recordset>();
    result->appendField("ID", pelta::FieldType::Guid);
    result->appendField("Categories", pelta::FieldType::Text, 255);
    result->open();
    for (const pelta::Variant& bm : marks) {
        rows->setBookmark(bm);
        result->addNew();
        result->setValue("ID", rows->value("ID"));
        result->setValue("Categories", pelta::Variant(value));
        result->update();
    }
    request->writeProperty("MiscCategories", pelta::Variant(pelta::ObjectRef(result)));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomDiscountCategories", request.get());
    // A missing response ends quietly, and an error code is shown; either way the form is not
    // refreshed.
    if (!response) return;
    if (BllErrorCode(response.get()) != 0) {
        ShowBllError(m_oForm.get(), response.get());
        return;
    }
    m_oForm->Refresh();
}

void ctxDiscounts::Terminate() {
    // Handlers are dropped before the extender is released; the base frame is terminated after its
    // own parts.
    if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
    m_oQuickFilterExt.reset();
    m_rsCategories.reset();
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
