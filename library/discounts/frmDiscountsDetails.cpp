/*
 * Edits one trade discount schema: its head fields, two grids of discount rows (by dimension value
 * and by product), a tree that switches between them, attributes and a PDF print. pvInitForm
 * builds the grids, tree, splitters and products filter. pvTakeResponse keeps the row sets and
 * reference sets, and pvFillControls binds them. Each grid's BeforeUpdate checks a row and stamps
 * a row ID and the head's ID as Disc_ID, so the head needs an ID before any row is committed;
 * pvNewRecord gives one. Saving runs pvIsCorrect, then pvWriteSaveRequest, and pvSaveRefused turns
 * code 10 or 11 into a message on the field concerned.
 */
#include "library/discounts/frmDiscountsDetails.h"

#include "library/reports/arDiscounts.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmDiscountsDetails";
constexpr const char* kPercent = "#,##0.0#######";
// Tree node keys. The same keys are passed to the grid controls and stored in the TreeLists
// setting.
constexpr const char* kRoot = "#0";
constexpr const char* kDimValuesNode = "#1";
constexpr const char* kItemsNode = "#2";
constexpr int32_t kFilterItems = 1;
constexpr int32_t kFilterCategory = 2;
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
    "автоматична генерация на пореден уникален номер.";

DetailDefinition DiscountsDetails() {
    DetailDefinition d;
    d.Caption = "Схема търговски отстъпки";
    d.ObjectName = kObjectName;
    d.HelpID = 2702;
    d.LayoutKey = "{2E9D4B71-6C5A-4F18-8B3E-0A7D1C6F5E22}";
    d.ListName = "ctxDiscounts";
    d.ReadOperation = "GetNomDiscountsDetails";
    d.UpdateOperation = "UpdNomDiscountsDetails";
    d.DeleteOperation = "DelNomDiscounts";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код", "Code"),
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
        Control("rchNote", ControlKind::Note, "Забележка", "Note"),
        Control("trvLists", ControlKind::Tree, "Списъци", {}, "Списъци"),
        Control("geDimValues", ControlKind::Grid, "По дименсия за отстъпки", {}, kDimValuesNode),
        Control("geItems", ControlKind::Grid, "По продукти", {}, kItemsNode),
    };
    d.AttribGrid = "geAttribs";
    d.AttribGroups = "1|Основни";
    d.Attributes = {
        attrib::Entry(1, "Категории", "Categories",
                      "Ползват се от за система за сигурност за ограничаване на достъп до "
                      "ценови листи.")
            .Decl,
    };
    return d;
}

// A column captioned with its own field name and given no editor.
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}

// Empty, null, or a string of nothing but spaces; "" counts too, because find_first_not_of gives
// npos. Zero and " 0" are not blank.
bool IsBlank(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() ||
           (v.isString() && v.str().find_first_not_of(' ') == std::string::npos);
}

// Whether another row of `Rows` than the grid's current one holds `Value`
// in `Field`.
bool Repeated(IGridExtender& Grid, const RecordsetRef& Rows, const char* Field,
              const pelta::Variant& Value) {
    if (!Rows) return false;
    auto others = Rows->clone();
    // The filter compares the value's string form.
    others->setFilter(FilterEquals(Field, C2Str(Value)));
    const pelta::Variant self = Grid.CurrentBookmark();
    for (others->moveFirst(); !others->eof(); others->moveNext())
        if (self.isEmpty() || others->compareBookmarks(others->bookmark(), self) != 0) return true;
    return false;
}

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmDiscountsDetails>()); });

}  // namespace

frmDiscountsDetails::frmDiscountsDetails() : cDetailFrame(DiscountsDetails()) {}

bool frmDiscountsDetails::pvInitForm() {
    const GridDecl grids[] = {
        {"geDimValues",
         2703,
         {Column("ListValue_ID", "Стойност от дименсия", EditorKind::Combo),
          Column("Discount", "Отстъпка %", EditorKind::Number, true, kPercent), Hidden("ID"),
          Hidden("Disc_ID"), Hidden("CU"), Hidden("CD"), Hidden("LU"), Hidden("LD")}},
        {"geItems",
         2704,
         {Column("ItemName", "Продукт/материал", EditorKind::Selector),
          Column("Discount", "Отстъпка %", EditorKind::Number, true, kPercent),
          Column("DimValueName", "Група", EditorKind::None),
          Column("ItemCode", "Код продукт/материал", EditorKind::None),
          Column("ItemBarCode", "Баркод продукт/материал", EditorKind::None), Hidden("ID"),
          Hidden("Disc_ID"), Hidden("Itm_ID"), Hidden("ItemCategories"), Hidden("CU"), Hidden("CD"),
          Hidden("LU"), Hidden("LD")}},
    };
    // Everything below looks grids up in m_oGrids by name, so init stops if they cannot be made.
    if (!pvCreateGrids(grids)) return false;
    m_oGrids["geDimValues"]->Events().BeforeUpdate = [this](bool& Cancel) {
        m_oGridDimValues_BeforeUpdate(Cancel);
    };
    m_oGrids["geItems"]->Events().BeforeUpdate = [this](bool& Cancel) {
        m_oGridItems_BeforeUpdate(Cancel);
    };
    m_oGrids["geItems"]->Events().BeforeShowSelector = [this](const std::string& Column,
                                                              bool& Cancel) {
        // Cancel is always set, so the grid's own selector never opens. Only the ItemName column
        // gets pvPickItems; other columns get nothing.
        Cancel = true;
        if (Column != "ItemName") return;
        try {
            pvPickItems();
        } catch (...) {
            ShowError("m_oGridItems_BeforeShowSelector", kObjectName, m_oDef.Caption);
        }
    };
    // One root with two children; activating a node records it in pvNodeActivate.
    m_oTreeExt = CreateTreeExtender(this, "trvLists", 2705);
    if (!m_oTreeExt) return false;
    m_oTreeExt->AddNode({}, kRoot, "Списъци");
    m_oTreeExt->AddNode(kRoot, kDimValuesNode, "По дименсия за отстъпки");
    m_oTreeExt->AddNode(kRoot, kItemsNode, "По продукти");
    m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) { pvNodeActivate(Key); };
    // Three splitters, each at 0.5; if any one cannot be made, init fails.
    for (const char* setting : {"SplitterAdditional", "SplitterAttrib", "SplitterLists"})
        if (auto splitter = CreateSplitterExtender(this, setting, 0.5))
            m_oSplitters.push_back(splitter);
        else
            return false;
    // The products' rows searched by name, "/" code or "//" barcode, and by category.
    m_oItemsFilterExt = CreateQuickFilterExtender(this, m_oGrids["geItems"].get(),
                                                  "(префикс '/' за код, '//' за баркод)");
    if (!m_oItemsFilterExt) return false;
    m_oItemsFilterExt->AddField(kFilterItems, "Търсене", {"ItemName", "ItemCode", "ItemBarCode"});
    m_oItemsFilterExt->AddField(kFilterCategory, "Категория", {"ItemCategories"});
    m_oItemsFilterExt->Events().FilterClause = [](int32_t FilterID, const std::string& Text,
                                                  std::string& Clause, bool& Handled) {
        // Every text is handled here, the find field included. "//" is tested before "/", because
        // "//380" also begins with "/" and would otherwise search codes for "/380". For example,
        // "//380" searches barcodes for "380", "/A1" searches codes for "A1" (with false as the
        // last argument), and other text searches names.
        Handled = true;
        if (Text.empty()) {
            Clause.clear();
        } else if (FilterID == kFilterCategory) {
            Clause = FilterLike("ItemCategories", Text);
        } else if (Text.rfind("//", 0) == 0) {
            Clause = FilterLike("ItemBarCode", Text.substr(2));
        } else if (Text.rfind('/', 0) == 0) {
            Clause = FilterLike("ItemCode", Text.substr(1), false);
        } else {
            Clause = FilterLike("ItemName", Text);
        }
    };
    m_oForm->AddCommand(kCmdPrintPdf, "Печат в PDF", "tools");
    return true;
}

void frmDiscountsDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    (void)Fetched;
    // Row sets are always replaced, even by null when absent. Reference sets keep an earlier
    // response's set when a response lacks one.
    for (const char* name : {"DiscountItems", "DiscountDimValues"})
        m_oRows[name] = RecordsetProperty(&Response, name);
    for (const char* name : {"DimValues", "ItmDimensions", "ItmDimValues"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    // The dimension-value cell offers DimValues rows by ID, showing FullName.
    if (auto values = Reference("DimValues"))
        m_oGrids["geDimValues"]->SetColumnList("ListValue_ID", values, "ID", {"FullName"});
}

// A new schema has its key at once: its rows carry it.
void frmDiscountsDetails::pvNewRecord() {
    m_rsHead->setValue("ID", pelta::Variant(pelta::newGuidString()));
}

void frmDiscountsDetails::pvFillControls() {
    if (auto rows = Rows("DiscountDimValues")) m_oGrids["geDimValues"]->Bind(rows);
    if (auto rows = Rows("DiscountItems")) m_oGrids["geItems"]->Bind(rows);
    // Any saved value other than the products node, an empty or unknown one included, falls back
    // to the dimension-values node.
    std::string node = C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant(kDimValuesNode)));
    if (node != kItemsNode) node = kDimValuesNode;
    m_oTreeExt->SelectNode(node);
    // Delete is enabled only when m_sKey is set.
    m_oForm->EnableCommand(kCmdDelete, !m_sKey.empty());
}

void frmDiscountsDetails::pvNodeActivate(const std::string& Key) {
    try {
        // The root is not saved; only a grid's node becomes the TreeLists setting. Errors here are
        // printed, not shown.
        if (Key != kDimValuesNode && Key != kItemsNode) return;
        m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
    } catch (...) {
        PrintError("m_oTreeExt_NodeActivate", kObjectName);
    }
}

bool frmDiscountsDetails::pvIsModified() {
    // An edit state in either grid counts as a change.
    return m_oGrids["geDimValues"]->EditState() || m_oGrids["geItems"]->EditState();
}

bool frmDiscountsDetails::pvIsCorrect() {
    // An empty name, or one of spaces only, is refused.
    if (pvText("txtName").find_first_not_of(' ') == std::string::npos) {
        m_oForm->ShowMessage("txtName", "Невалидно име за търговска отстъпка");
        m_oForm->SetFocus("txtName");
        return false;
    }
    // The grids are checked in order; the first that fails gets its node selected, so its rows are
    // shown.
    for (const char* grid : {"geDimValues", "geItems"})
        if (!m_oGrids[grid]->ValidateRows()) {
            m_oTreeExt->SelectNode(std::string(grid) == "geItems" ? kItemsNode : kDimValuesNode);
            return false;
        }
    return true;
}

void frmDiscountsDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // The head ID goes as a string, each row set as a whole; a missing row set is left out.
    Request.writeProperty("ID", pelta::Variant(C2Str(m_rsHead->value("ID"))));
    for (const char* name : {"DiscountDimValues", "DiscountItems"})
        if (auto rs = Rows(name)) Request.writeProperty(name, pelta::Variant(pelta::ObjectRef(rs)));
}

frmDiscountsDetails::SaveRefusal frmDiscountsDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                                    pelta::PropertyBag&, int32_t) {
    const std::string name = C2Str(Response.readProperty("BllName"));
    // BllName names the schema that already has the code or name. Code 10 also carries the hint
    // about leaving the code empty; other codes return Show.
    switch (C2Lng(Response.readProperty("BllError"))) {
        case 10:
            m_oForm->ShowMessage("txtCode",
                                 Printf("Вече съществува търговска отстъпка '%1' с този код", name),
                                 "Дублиране на код", kCodeHint);
            m_oForm->SetFocus("txtCode");
            return SaveRefusal::Handled;
        case 11:
            m_oForm->ShowMessage("txtName",
                                 Printf("Вече съществува търговска отстъпка '%1' с това име", name),
                                 "Дублиране на име");
            m_oForm->SetFocus("txtName");
            return SaveRefusal::Handled;
        default:
            return SaveRefusal::Show;
    }
}

bool frmDiscountsDetails::pvExecute(int32_t CommandID) {
    if (CommandID == kCmdPrintPdf) {
        try {
            pvPrintPdf();
        } catch (...) {
            ShowError("pvPrintPdf", kObjectName, m_oDef.Caption);
        }
        return true;
    }
    return false;
}

// The saved schema printed (arDiscounts) to a file the person chooses.
void frmDiscountsDetails::pvPrintPdf() {
    if (!m_rsHead || m_rsHead->recordCount() == 0) return;
    m_rsHead->moveFirst();
    std::string file = "Търговски отстъпки.pdf";
    // A cancelled dialog prints nothing; `file` starts as the suggested name and comes back as the
    // chosen path.
    if (!m_oForm->SaveFileDialog("Търговски отстъпки", "PDF документ|*.pdf", {}, file)) return;
    PrintDiscounts(m_oForm.get(), m_oConnection.get(), C2Str(m_rsHead->value("ID")),
                   C2Str(m_rsHead->value("Name")), file);
}

// The products chosen in the items' list for the product cell of a row: the
// first goes into the row, each further one that the schema lacks becomes a
// row of its own; their discounts are the person's to enter.
void frmDiscountsDetails::pvPickItems() {
    auto rows = Rows("DiscountItems");
    // A row set, a head row and a current grid row are all needed.
    if (!rows || !m_rsHead || m_rsHead->recordCount() == 0) return;
    IGridExtender& grid = *m_oGrids["geItems"];
    if (!grid.HasCurrentRow()) return;
    // The items selector is made once, kept in m_oItemsSelector, and reused on later picks.
    if (!MakeSelector(m_oSite.get(), m_oItemsSelector,
                      [this] { return CreateItemsSelector(this); })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", std::string("ctxItems")),
                        vbExclamation);
        return;
    }
    // Several products are chosen at once.
    if (auto* items = pelta::query<cListFrame>(m_oItemsSelector.get()))
        if (items->GridExtender()) items->GridExtender()->SetMultiSelect(true);
    const std::vector<CellChoice> chosen = ChooseForCell(grid, m_oItemsSelector.get(), "Продукти");
    // An empty choice leaves the row untouched.
    if (chosen.empty()) return;
    m_rsHead->moveFirst();
    const pelta::Variant schema = m_rsHead->value("ID");
    // The current row's bookmark is taken before any rows are added, to return to it afterwards.
    const pelta::Variant current = grid.CurrentBookmark();
    auto set = [](const CellChoice& c, auto&& put) {
        auto field = [&](const char* f) {
            // A field the chosen row lacks gives an empty value, so the other fields are still
            // filled.
            return c.Row && c.Row->fieldIndex(f) >= 0 ? c.Row->value(f) : pelta::Variant();
        };
        std::string barcode = C2Str(field("BarCodes"));
        // The list keeps an item's barcodes each after U+007F.
        while (!barcode.empty() && barcode.front() == '\x7f')
            barcode.erase(0, 1);
        // The first barcode is kept; for example "\x7fA\x7fB" loses its leading mark to "A\x7fB",
        // then is cut at the next mark to "A".
        if (const size_t end = barcode.find('\x7f'); end != std::string::npos) barcode.resize(end);
        put("Itm_ID", c.ID);
        put("ItemName", c.Name);
        put("ItemCode", field("Code"));
        put("ItemBarCode", pelta::Variant(barcode));
        put("DimValueName", field("DimValueName"));
        put("ItemCategories", field("Categories"));
    };
    // The first product goes into the row the person is on.
    set(chosen.front(),
        [&](const char* f, const pelta::Variant& v) { grid.SetCurrentValue(f, v); });
    // Stays empty unless a row is added, which decides below whether the grid is refreshed.
    std::string last;
    for (size_t i = 1; i < chosen.size(); ++i) {
        auto present = rows->clone();
        present->setFilter(FilterEquals("Itm_ID", C2Str(chosen[i].ID)));
        // A product that already has a row in the row set is skipped. For example, with A, B and C
        // chosen and B already present, A goes into the current row, C gets a row, and B gets
        // none.
        if (present->recordCount() > 0) continue;
        rows->addNew();
        last = pelta::newGuidString();
        rows->setValue("ID", pelta::Variant(last));
        // A new row gets a fresh ID and the head's ID as Disc_ID; its Discount stays empty.
        rows->setValue("Disc_ID", schema);
        set(chosen[i], [&](const char* f, const pelta::Variant& v) { rows->setValue(f, v); });
        rows->update();
    }
    // The rows added are shown, the person stays on the row picked for.
    if (last.empty()) return;
    grid.Refresh();
    // After the refresh, the person is brought back to the row the pick was made for.
    grid.SetCurrentBookmark(current);
}

void frmDiscountsDetails::m_oGridDimValues_BeforeUpdate(bool& Cancel) {
    try {
        IGridExtender& grid = *m_oGrids["geDimValues"];
        const pelta::Variant value = grid.CurrentValue("ListValue_ID");
        // Checks run in order: value, discount, then repetition; the first failure cancels the
        // update with its own message.
        if (IsBlank(value)) {
            m_oForm->ShowMessage("geDimValues", "Моля изберете стойност от дименсия");
            Cancel = true;
            return;
        }
        if (IsBlank(grid.CurrentValue("Discount"))) {
            m_oForm->ShowMessage("geDimValues", "Моля въведете отстъпка");
            Cancel = true;
            return;
        }
        if (Repeated(grid, Rows("DiscountDimValues"), "ListValue_ID", value)) {
            m_oForm->ShowMessage("geDimValues", "Стойността вече има отстъпка в схемата",
                                 "Дублиране на стойност");
            Cancel = true;
            return;
        }
        // A new row gets its ID here, and every row is stamped with the head's ID. Any exception
        // cancels the update.
        if (IsBlank(grid.CurrentValue("ID")))
            grid.SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
        m_rsHead->moveFirst();
        grid.SetCurrentValue("Disc_ID", m_rsHead->value("ID"));
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridDimValues_BeforeUpdate", kObjectName, m_oDef.Caption);
    }
}

void frmDiscountsDetails::m_oGridItems_BeforeUpdate(bool& Cancel) {
    try {
        IGridExtender& grid = *m_oGrids["geItems"];
        // The product is tested by Itm_ID, which pvPickItems fills, not by the shown name.
        if (IsBlank(grid.CurrentValue("Itm_ID"))) {
            m_oForm->ShowMessage("geItems", "Моля изберете продукт/материал");
            Cancel = true;
            return;
        }
        if (IsBlank(grid.CurrentValue("Discount"))) {
            m_oForm->ShowMessage("geItems", "Моля въведете отстъпка");
            Cancel = true;
            return;
        }
        // A product repeated in another row is refused, as values are in the dimension grid.
        if (Repeated(grid, Rows("DiscountItems"), "Itm_ID", grid.CurrentValue("Itm_ID"))) {
            m_oForm->ShowMessage("geItems", "Продуктът вече има отстъпка в схемата",
                                 "Дублиране на продукт");
            Cancel = true;
            return;
        }
        if (IsBlank(grid.CurrentValue("ID")))
            grid.SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
        m_rsHead->moveFirst();
        grid.SetCurrentValue("Disc_ID", m_rsHead->value("ID"));
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridItems_BeforeUpdate", kObjectName, m_oDef.Caption);
    }
}

void frmDiscountsDetails::Terminate() {
    // Handlers are cleared before their extenders are released; the selector's references go last,
    // before the base frame terminates.
    if (m_oTreeExt) m_oTreeExt->Events() = {};
    m_oTreeExt.reset();
    if (m_oItemsFilterExt) m_oItemsFilterExt->Events() = {};
    m_oItemsFilterExt.reset();
    m_oSplitters.clear();
    TerminateRefs(m_oItemsSelector);
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
