/*
 * Detail form for one set of currency rates of a bank on a date. The head binds the date, bank,
 * active flag and note, and the geRows grid holds one row per currency with its units and rate.
 * The response supplies the rows, the currency list for the grid's combo column and the bank list
 * for the bank combo, and the save sends the rows back with the currencies. Before saving,
 * pvUpload copies the head's bank into every row, and a refusal of a currency already rated that
 * day is reported over the offending row.
 */
#include "library/rates/frmRatiosDetails.h"

#include <cmath>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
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

DetailDefinition RatiosDetails() {
    DetailDefinition d;
    d.Caption = "Валутни курсове";
    d.ObjectName = "frmRatiosDetails";
    d.HelpID = 2122;
    d.LayoutKey = "{687449F9-346A-40D3-B676-908472759566}";
    d.ListName = "ctxRatios";
    d.ReadOperation = "GetNomCurrRatiosDetails";
    d.UpdateOperation = "UpdNomCurrRatiosDetails";
    d.DeleteOperation = "DelNomCurrRatios";
    // Text typed into the bank combo is searched by m_oBankExt_Change; the hint tells of the '/'
    // prefix for searching descriptions.
    ControlDecl bank = Control("cboBank", ControlKind::Combo, "Банка", "Pr_ID");
    bank.Prompt = "Изберете банка";
    bank.Hint = "(префикс '/' за описание)";
    d.Controls = {
        Control("dtpDate", ControlKind::Date, "Дата", "Date"),
        bank,
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
        Control("tabMain", ControlKind::TabStrip, {}, {}),
        Control("geRows", ControlKind::Grid, "Курсове", {}, "Курсове"),
        Control("rchNoteRtf", ControlKind::RichText, "Забележка", "NoteRtf", "Допълнителни"),
    };
    return d;
}

// The refusal of a rate the bank already has for the currency on that day.
constexpr int32_t kDuplicateRate = 20;

// Unlike the price list helper, this test counts only an empty string as blank text, so a string
// of spaces is not blank.
bool IsBlank(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() || (v.isString() && v.str().empty());
}

const ClassCreator s_oReplaced = RegisterFormClass(
    "frmRatiosDetails", [] { return pelta::ObjectRef(pelta::makeRef<frmRatiosDetails>()); });

}  // namespace

frmRatiosDetails::frmRatiosDetails() : cDetailFrame(RatiosDetails()) {}

bool frmRatiosDetails::pvInitForm() {
    m_oGridExt = CreateGridExtender(this, "geRows", {}, 2124);
    if (!m_oGridExt) return false;
    m_oGridExt->DeclareColumns({
        Column("Currency_ID", "Валута", EditorKind::Combo),
        Column("CurrencyCode", "Код", EditorKind::None),
        Column("Units", "Единици", EditorKind::Number, true, "#,##0"),
        Column("Rate", "Курс", EditorKind::Number, true, "#,##0.000000"),
        Column("ID", "ID", EditorKind::None, false),
        Column("CurrRatio_ID", "CurrRatio_ID", EditorKind::None, false),
    });
    // Units and Rate are checked before a grid row is committed.
    m_oGridExt->Events().BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    m_oBankExt = CreateFieldExtender(m_oForm.get(), "cboBank");
    if (!m_oBankExt) return false;
    m_oBankExt->Events().Change = [this] { m_oBankExt_Change(); };
    m_oTabExt = CreateTabExtender(this, {"Курсове", "Допълнителни"});
    m_oSplitterAdditionalExt = CreateSplitterExtender(this, "SplitterAdditional", 0.7);
    m_oSplitterAttribsExt = CreateSplitterExtender(this, "SplitterAttrib", 0.5);
    return m_oTabExt && m_oSplitterAdditionalExt && m_oSplitterAttribsExt;
}

void frmRatiosDetails::pvTakeResponse(pelta::PropertyBag& Response, bool) {
    // Rows are replaced on every response, by null if the response has none. The currency and bank
    // lists keep their earlier values when the response lacks them.
    m_rsRows = RecordsetProperty(&Response, "Rows");
    if (auto currencies = RecordsetProperty(&Response, "Currencies")) {
        m_rsCurrencies = currencies;
        m_oGridExt->SetColumnList("Currency_ID", m_rsCurrencies, "ID", {"Code", "Name"});
    }
    if (auto banks = RecordsetProperty(&Response, "Banks")) {
        m_rsBanks = banks;
        // Bank choices show name, description and group.
        m_oForm->SetControlList("cboBank", m_rsBanks, "ID", {"Name", "Description", "GroupName"});
    }
}

void frmRatiosDetails::pvNewRecord() {
    // Today's date with the time cut off: the floor drops the fractional day, so 45000.75 becomes
    // 45000.
    m_rsHead->setValue("Date", pelta::Variant(pelta::Date{std::floor(pelta::now().oa)}));
}

void frmRatiosDetails::pvFillControls() {
    if (m_rsRows) m_oGridExt->Bind(m_rsRows);
}

bool frmRatiosDetails::pvIsModified() {
    // pvIsModified looks only at the grid's edit state.
    return m_oGridExt->EditState();
}

bool frmRatiosDetails::pvIsCorrect() {
    // The grid rows are validated only once a bank is chosen.
    if (IsBlank(m_oForm->ControlValue("cboBank"))) {
        m_oForm->ShowMessage("cboBank", "Моля изберете банка");
        return false;
    }
    return m_oGridExt->ValidateRows();
}

void frmRatiosDetails::pvUpload() {
    // Does nothing when there are no rows, or when the rows have no Pr_ID field.
    if (!m_rsRows || m_rsRows->fieldIndex("Pr_ID") < 0) return;
    // Each row carries the bank of its head.
    const pelta::Variant bank = m_rsHead->value("Pr_ID");
    // Only rows whose bank differs are set and updated; the loop runs over a clone.
    auto rows = m_rsRows->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        if (!SameValue(rows->value("Pr_ID"), bank)) {
            rows->setValue("Pr_ID", bank);
            rows->update();
        }
    }
}

void frmRatiosDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Rows", pelta::Variant(pelta::ObjectRef(m_rsRows)));
    if (m_rsCurrencies)
        Request.writeProperty("Currencies", pelta::Variant(pelta::ObjectRef(m_rsCurrencies)));
}

bool frmRatiosDetails::pvShowRowError(pelta::PropertyBag& Response, const std::string& RowID) {
    // The refused row is looked up first by currency key, then by row ID; if neither is found, the
    // refusal is not handled here.
    if (!m_oGridExt->MoveToRow(FilterEquals("Currency_ID", RowID)) &&
        !m_oGridExt->MoveToRow(FilterEquals("ID", RowID)))
        return false;
    // Only a second rate of the currency on the bank's day is told here; any
    // other refusal of the row is the business logic's message, the grid
    // standing on the row.
    if (BllErrorCode(&Response) != kDuplicateRate) return false;
    std::string currency = C2Str(m_oGridExt->CurrentValue("CurrencyCode"));
    // When the grid's code cell is empty, the code is looked up in the currencies list with RowID
    // taken as a currency key.
    if (currency.empty() && m_rsCurrencies) {
        auto c = m_rsCurrencies->clone();
        if (c->find(FilterEquals("ID", RowID))) currency = C2Str(c->value("Code"));
    }
    const std::string date = C2Str(m_oForm->ControlValue("dtpDate"));
    // %1 takes the form's date text and %2 the currency code.
    m_oForm->MsgBox("Дублиране на валута.\r\n\r\n" +
                        Printf("За дата %1 вече има дефиниран курс за валута %2.", date, currency),
                    vbExclamation, m_oDef.Caption);
    return true;
}

// Text typed into the bank field finds the bank: by its name, or, after
// the prefix "/", by its description; the first bank in the list's order
// that holds the text is chosen, none leaves the field empty.
void frmRatiosDetails::m_oBankExt_Change() {
    try {
        const std::string typed = C2Str(m_oBankExt->Value());
        // Empty text, or no banks to search, leaves the field as typed.
        if (typed.empty() || !m_rsBanks || m_rsBanks->recordCount() == 0) return;
        auto banks = m_rsBanks->clone();
        // A value that is a listed bank's GUID came from choosing in the list and needs no search.
        if (IsGuid(typed) && banks->find(FilterEquals("ID", typed)))
            return;  // chosen from the list
        // For "/abc" the search is on Description for "abc", and for "abc" it is on Name. A lone
        // "/" leaves the text empty and clears the field.
        const bool byDescription = typed[0] == '/';
        const std::string text = byDescription ? typed.substr(1) : typed;
        pelta::Variant found = pelta::Variant::null();
        if (!text.empty()) {
            banks->setFilter(FilterLike(byDescription ? "Description" : "Name", text));
            if (banks->recordCount() > 0) {
                banks->moveFirst();
                found = banks->value("ID");
            }
        }
        // Writes the found ID, or Null when nothing matched. If this write raises Change again,
        // the GUID test above ends it at once.
        m_oBankExt->SetValue(found);
    } catch (...) {
        ShowError("m_oBankExt_Change", m_oDef.ObjectName, m_oDef.Caption);
    }
}

void frmRatiosDetails::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        // Units is checked before Rate, so only the first missing value is reported; Cancel stops
        // the row from being committed.
        if (IsBlank(m_oGridExt->CurrentValue("Units"))) {
            m_oForm->ShowMessage("geRows", "Моля въведете единица валута");
            Cancel = true;
        } else if (IsBlank(m_oGridExt->CurrentValue("Rate"))) {
            m_oForm->ShowMessage("geRows", "Моля въведете курс");
            Cancel = true;
        }
    } catch (...) {
        // An error while checking also cancels the update, so the row is not committed unchecked.
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", m_oDef.ObjectName, m_oDef.Caption);
    }
}

// Each extender's handlers are cleared before it is released; the base terminates last.
void frmRatiosDetails::Terminate() {
    if (m_oGridExt) m_oGridExt->Events() = {};
    m_oGridExt.reset();
    if (m_oBankExt) m_oBankExt->Events() = {};
    m_oBankExt.reset();
    m_oTabExt.reset();
    m_oSplitterAdditionalExt.reset();
    m_oSplitterAttribsExt.reset();
    m_rsRows.reset();
    m_rsCurrencies.reset();
    m_rsBanks.reset();
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
