// The rows of a loyalty programme's lists: their checks, and the partners
// chosen in the partners' list for the enrolled partners and the vouchers.
#include <string_view>

#include "library/bonuses/frmBonusesDetails.h"
#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmBonusesDetails";

bool IsBlank(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() ||
           (v.isString() && v.str().find_first_not_of(' ') == std::string::npos);
}

// A criterion's comparison of a key that may be empty (then NULL).
std::string KeyEquals(std::string_view Field, const pelta::Variant& Value) {
    // Example: a blank Cg_ID gives "Cg_ID=NULL", so vouchers without a partner are compared with
    // each other; a set key is compared through FilterEquals.
    return IsBlank(Value) ? std::string(Field) + "=NULL" : FilterEquals(Field, C2Str(Value));
}

// Whether a row of `Rows` other than the grid's current one meets `Criteria`.
bool AnotherRow(IGridExtender& Grid, const RecordsetRef& Rows, const std::string& Criteria) {
    if (!Rows) return false;
    // Works on a filtered clone, so the grid's recordset keeps its position and its filter.
    auto others = Rows->clone();
    others->setFilter(Criteria);
    const pelta::Variant self = Grid.CurrentBookmark();
    for (others->moveFirst(); !others->eof(); others->moveNext())
        if (self.isEmpty() || others->compareBookmarks(others->bookmark(), self) != 0) return true;
    return false;
}

// Maps a grid to its rows' name as in Lists. Any name other than the first three falls to the
// vouchers.
const char* RowsOf(const std::string& Grid) {
    if (Grid == "geDimValues") return "BonusDimValues";
    if (Grid == "geRanges") return "Rows";
    if (Grid == "geCgs") return "BonusCgs";
    return "BonusVouchers";
}

}  // namespace

void frmBonusesDetails::pvBeforeUpdate(const std::string& Grid, bool& Cancel) {
    try {
        IGridExtender& rows = *m_oGrids[Grid];
        if (!pvRowCorrect(Grid, rows)) {
            Cancel = true;
            return;
        }
        // A new row gets a GUID key once; an existing key is kept.
        if (IsBlank(rows.CurrentValue("ID")))
            rows.SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
        m_rsHead->moveFirst();
        // The owner key is set on every commit from the head's first row, the key pvNewRecord
        // gives a new programme.
        rows.SetCurrentValue("Bonus_ID", m_rsHead->value("ID"));
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, m_oDef.Caption);
    }
}

bool frmBonusesDetails::pvRowCorrect(const std::string& Grid, IGridExtender& Rows) {
    // Shows the text on the grid being checked and returns false, so each failed check is a single
    // return.
    auto refuse = [&](const std::string& Text, const std::string& Title = {}) {
        m_oForm->ShowMessage(Grid, Text, Title);
        return false;
    };
    auto value = [&](const char* Field) { return Rows.CurrentValue(Field); };
    // All rows of the grid's list, used for the duplicate search and for the next sequence number.
    const RecordsetRef all = this->Rows(RowsOf(Grid));
    if (Grid == "geDimValues") {
        if (IsBlank(value("ListValue_ID"))) return refuse("Моля изберете стойност на дименсия");
        if (IsBlank(value("Quotient"))) return refuse("Моля въведете коефициент");
        // A dimension value may appear only once in the coefficients.
        if (AnotherRow(Rows, all, KeyEquals("ListValue_ID", value("ListValue_ID"))))
            return refuse("Стойността вече е в списъка", "Дублиране на стойност");
        if (IsBlank(value("IsActive"))) Rows.SetCurrentValue("IsActive", pelta::Variant(true));
    } else if (Grid == "geRanges") {
        if (IsBlank(value("FromPoints"))) return refuse("Моля въведете начални точки");
        // ToPoints may stay blank. When it is given, From 100 with To 50 is refused, while 100
        // with 100 passes.
        if (!IsBlank(value("ToPoints")) && C2Dec(value("ToPoints")) < C2Dec(value("FromPoints")))
            return refuse("Крайните точки трябва да са повече или равни на началните");
        if (IsBlank(value("Discount_ID"))) return refuse("Моля изберете схема ТО");
        // A blank number becomes one more than the highest in the list. With rows 1, 2 and 5 the
        // new row gets 6, and with no rows it gets 1.
        if (IsBlank(value("SeqNo"))) {
            int32_t last = 0;
            auto r = all->clone();
            for (r->moveFirst(); !r->eof(); r->moveNext())
                last = std::max(last, C2Lng(r->value("SeqNo")));
            Rows.SetCurrentValue("SeqNo", pelta::Variant(last + 1));
        }
    } else if (Grid == "geCgs") {
        if (IsBlank(value("Cg_ID"))) return refuse("Моля изберете контрагент");
        // Either date may be blank; the order is checked only when both are given.
        if (!IsBlank(value("FD")) && !IsBlank(value("TD")) &&
            C2Date(value("TD")).oa < C2Date(value("FD")).oa)
            return refuse("Крайната дата трябва да е по-голяма или равна на началната дата.",
                          "Невалидна дата");
    } else {
        const std::string code = C2Str(value("Code"));
        if (code.find_first_not_of(' ') == std::string::npos)
            return refuse("Моля въведете код на ваучер");
        // The same code for the same partner (or for no partner) once; the
        // row being checked is no repeat of itself.
        if (AnotherRow(Rows, all,
                       FilterEquals("Code", code) + " AND " + KeyEquals("Cg_ID", value("Cg_ID"))))
            return refuse(Printf("Вече има ваучер '%1' за този контрагент", code),
                          "Дублиране на ваучер");
        // Blank flags are written as defaults: active and single-use.
        if (IsBlank(value("IsActive"))) Rows.SetCurrentValue("IsActive", pelta::Variant(true));
        if (IsBlank(value("IsMultiUse"))) Rows.SetCurrentValue("IsMultiUse", pelta::Variant(false));
    }
    return true;
}

// Partners chosen for a row's partner cell: the first becomes the row's
// partner; of enrolled partners each further one not enrolled yet is added.
void frmBonusesDetails::pvPickPartners(const std::string& Grid) {
    const bool enrol = Grid == "geCgs";
    IGridExtender& grid = *m_oGrids[Grid];
    // Nothing opens without a current row and a loaded programme, whose key the added partners'
    // rows need.
    if (!grid.HasCurrentRow() || !m_rsHead || m_rsHead->recordCount() == 0) return;
    if (!MakeSelector(m_oSite.get(), m_oPartnersSelector,
                      [this] { return CreateContragentsSelector(this); })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", std::string("ctxContragents")),
                        vbExclamation);
        return;
    }
    // Several partners may be chosen only for enrolment; a voucher takes a single partner.
    if (auto* partners = pelta::query<cListFrame>(m_oPartnersSelector.get()))
        if (partners->GridExtender()) partners->GridExtender()->SetMultiSelect(enrol);
    const std::vector<CellChoice> chosen =
        ChooseForCell(grid, m_oPartnersSelector.get(), "Контрагенти");
    if (chosen.empty()) return;
    // The first choice replaces the current row's partner, both the key and the shown name.
    grid.SetCurrentValue("Cg_ID", chosen.front().ID);
    grid.SetCurrentValue("CgName", chosen.front().Name);
    if (!enrol || chosen.size() < 2) return;
    auto rows = Rows("BonusCgs");
    if (!rows) return;
    m_rsHead->moveFirst();
    const pelta::Variant programme = m_rsHead->value("ID");
    const pelta::Variant current = grid.CurrentBookmark();
    // Each further choice becomes a new enrolment row with its own key and the programme's key. A
    // partner already listed is skipped, so choosing it again adds nothing.
    for (size_t i = 1; i < chosen.size(); ++i) {
        auto present = rows->clone();
        present->setFilter(FilterEquals("Cg_ID", C2Str(chosen[i].ID)));
        if (present->recordCount() > 0) continue;
        rows->addNew();
        rows->setValue("ID", pelta::Variant(pelta::newGuidString()));
        rows->setValue("Bonus_ID", programme);
        rows->setValue("Cg_ID", chosen[i].ID);
        rows->setValue("CgName", chosen[i].Name);
        rows->update();
    }
    // Refreshes the grid to show the added rows, then returns to the row for which the selector
    // was opened.
    grid.Refresh();
    grid.SetCurrentBookmark(current);
}

void frmBonusesDetails::Terminate() {
    // Handlers are emptied before the extenders are released, so no later event calls into a form
    // being torn down; the base class is terminated last.
    if (m_oTreeExt) m_oTreeExt->Events() = {};
    if (m_oTypeFieldExt) m_oTypeFieldExt->Events() = {};
    m_oTreeExt.reset();
    m_oTypeFieldExt.reset();
    m_oSplitters.clear();
    TerminateRefs(m_oItemsSelector, m_oPartnersSelector);
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
