/*
 * Helpers shared by the reserved-quantities list and both of its forms. They test for an empty
 * key, build the column set of a reservation grid, bind the store choices and read the site's
 * default store. They also fill an item or partner cell from that nomenclature's selector list,
 * reusing the selector the caller keeps.
 */
#include "library/reserved/mdReserved.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdBarCodes.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

bool NoKey(const pelta::Variant& Key) {
    const std::string text = C2Str(Key);
    // Compared as text, so the null GUID counts only in this braced form.
    return text.empty() || text == "{00000000-0000-0000-0000-000000000000}";
}

std::vector<ColumnDecl> ReservedColumns(bool ItemEditable) {
    // With ItemEditable false the item name has no selector and is not editable or required; code,
    // barcode and group follow the same flag.
    ColumnDecl item = Column("ItemName", "Продукт/материал",
                             ItemEditable ? EditorKind::Selector : EditorKind::None, ItemEditable);
    item.Required = ItemEditable;
    ColumnDecl store = Column("CgStore_ID", "Склад", EditorKind::Combo);
    // Store and quantity are required in every grid that uses these columns.
    store.Required = true;
    ColumnDecl quantity =
        Column("Quantity", "Количество", EditorKind::Number, true, kReservedQuantityFormat);
    quantity.Required = true;
    return {
        Column("ID", "ID", EditorKind::None, false),
        Column("Itm_ID", "Itm_ID", EditorKind::None, false),
        item,
        Bound("ItemCode", "Код продукт/материал", ItemEditable),
        Bound("ItemBarCode", "Баркод продукт/материал", ItemEditable),
        Bound("ItemCategories", "ItemCategories", false),
        Bound("DimValueName", "Група", ItemEditable),
        Column("Lot", "Партида", EditorKind::Text),
        store,
        Column("Cg_ID", "Cg_ID", EditorKind::None, false),
        Column("CgName", "Контрагент", EditorKind::Selector),
        Column("Doc_ID", "Doc_ID", EditorKind::None, false),
        Bound("DocCode", "Свързан док."),
        quantity,
        Bound("MeasureCode", "Мярка"),
        Bound("AvaQuantity", "Неиздължено по док.", true, kReservedQuantityFormat),
        Bound("IsOverReserved", "Състояние"),
        Column("Note", "Забележка", EditorKind::Text),
    };
}

void BindStoreColumn(IGridExtender& Grid, const RecordsetRef& Stores) {
    // Bound only when the recordset has both ID and FullName; otherwise the store cell gets no
    // list.
    if (Stores && Stores->fieldIndex("ID") >= 0 && Stores->fieldIndex("FullName") >= 0)
        Grid.SetColumnList("CgStore_ID", Stores, "ID", {"FullName"});
}

std::string DefaultStore(IBllConnection* Connection) {
    // No connection or no parameters gives an empty store, which callers treat as no store.
    if (!Connection) return {};
    auto params = Connection->AppParameters();
    if (!params) return {};
    auto p = params->Item("DefCgStore_ID");
    return p ? C2Str(p->Value()) : std::string();
}

bool PickReservedCell(pelta::Object* Owner, IClientSite* Site, IFormExtender& Form,
                      IGridExtender& Grid, const std::string& Column,
                      pelta::ObjectRef& ItemsSelector, pelta::ObjectRef& PartnersSelector) {
    const bool partner = Column == "CgName";
    // False only for columns other than the two; for either of them the result is true even when
    // nothing is chosen or no selector can be made.
    if (!partner && Column != "ItemName") return false;
    // With no current row there is nothing to fill, but the column still counts as handled.
    if (!Grid.HasCurrentRow()) return true;
    pelta::ObjectRef& selector = partner ? PartnersSelector : ItemsSelector;
    // The selector is created into the caller's reference, and later picks reuse it.
    if (!MakeSelector(Site, selector, [Owner, partner] {
            return partner ? CreateContragentsSelector(Owner) : CreateItemsSelector(Owner);
        })) {
        Form.MsgBox(Printf("Невъзможно създаване на форма %1",
                           std::string(partner ? "ctxContragents" : "ctxItems")),
                    vbExclamation);
        return true;
    }
    // Single selection, so one choice fills the cell.
    if (auto* list = pelta::query<cListFrame>(selector.get()))
        if (list->GridExtender()) list->GridExtender()->SetMultiSelect(false);
    const std::vector<CellChoice> chosen =
        ChooseForCell(Grid, selector.get(), partner ? "Контрагенти" : "Продукти");
    if (chosen.empty()) return true;
    const CellChoice& c = chosen.front();
    if (partner) {
        Grid.SetCurrentValue("Cg_ID", c.ID);
        Grid.SetCurrentValue("CgName", c.Name);
        return true;
    }
    auto field = [&](const char* f) {
        // A field the chosen record lacks becomes Null instead of failing.
        return c.Row && c.Row->fieldIndex(f) >= 0 ? c.Row->value(f) : pelta::Variant::null();
    };
    Grid.SetCurrentValue("Itm_ID", c.ID);
    Grid.SetCurrentValue("ItemName", c.Name);
    Grid.SetCurrentValue("ItemCode", field("Code"));
    // Only the first of the item's barcodes is written to the row.
    Grid.SetCurrentValue("ItemBarCode", pelta::Variant(FirstBarCode(C2Str(field("BarCodes")))));
    Grid.SetCurrentValue("ItemCategories", field("Categories"));
    Grid.SetCurrentValue("DimValueName", field("DimValueName"));
    Grid.SetCurrentValue("MeasureCode", field("DefMeasureCode"));
    return true;
}

}  // namespace PeltaNom15
