// The partner editor's trade lists: purchase prices, the partner's codes of
// products, vendor codes of products and of partners (one chosen code per
// supplier or own company), bonus points, minimum and maximum quantities,
// dealers per department and attachments. Each grid has its node in the side
// tree; a row is checked when it is left: the values it needs, then a
// duplicate among the other rows of its list.
#include <set>
#include <string_view>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdAttachments.h"
#include "library/frame/mdBarCodes.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsDetails.h"
#include "library/partners/mdCgRows.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Declares the partner editor's trade grids from one table, TradeLists, and uses it to create and
// bind them, check their rows and serve their cell pickers. TradeControls makes one grid control
// per entry in its side-tree node, pvCreateTradeLists builds the grids and hooks their events, and
// pvBindTradeLists binds each grid to its sub-list and fills its combo lists. The update hook
// fills a row's keys and defaults, then refuses it for a missing value or a duplicate.
// pvPriceListTypes, called while binding, sets m_sOwnPriceListType, which the update hook reads
// for new prices.
constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kCaption = "Контрагент";
// The attachments grid's table entry and the attachment controls share this node, so they appear
// together in the side tree.
constexpr const char* kAttachmentsNode = "#11";
constexpr const char* kItem = "Моля изберете продукт/материал";
constexpr const char* kMeasure = "Моля изберете мярка";
constexpr const char* kPartner = "Моля изберете контрагент";
constexpr const char* kQuantity = "Моля въведете количество";

constexpr EditorKind kText = EditorKind::Text;
constexpr EditorKind kNumber = EditorKind::Number;
constexpr EditorKind kCombo = EditorKind::Combo;
constexpr EditorKind kCheck = EditorKind::CheckBox;
constexpr EditorKind kPick = EditorKind::Selector;

// A column a row must fill, with the message shown when it is empty.
struct Needed {
    const char* Column;
    const char* Message;
};

// One trade list: its grid, the sub-list Rows returns for it, its tree node and caption, and the
// rules the update hook applies to its rows. Required columns are checked in the order given, and
// only the first missing one is reported; a list with an empty Unique gets no duplicate check and
// never shows Title, Text or Hint.
struct TradeList {
    const char* Grid;
    const char* SubList;
    const char* Node;
    const char* Caption;
    std::vector<Needed> Required;
    // A row repeats another when these columns are all equal.
    std::vector<const char*> Unique;
    const char* Title = "";
    const char* Text = "";
    const char* Hint = "";
    // The single-choice flag is unique among the rows with the same values
    // of these columns.
    std::vector<const char*> ChoiceScope = {};
};

// Built once and kept for the program's life, which matters because the grid event hooks keep
// pointers into it. Bonus points and attachments have no required columns and no duplicate check;
// the two vendor code lists check only their partner column and limit their chosen flag through
// ChoiceScope.
const std::vector<TradeList>& TradeLists() {
    static const std::vector<TradeList> lists = {
        {"gePriceList",
         "PriceList",
         "#4",
         "Доставни цени",
         {{"PriceList_ID", "Моля изберете тип ценова листа"},
          {"Itm_ID", kItem},
          {"Currency_ID", "Моля изберете валута"},
          {"Measure_ID", kMeasure}},
         {"PriceList_ID", "Itm_ID", "Measure_ID"},
         "Дублиране на запис в ценова листа",
         "Този продукт, тип ценова листа, мярка и валута вече са въведени в списъка.",
         "Използвайте селектора на продукти или падащите списъци за избор на тип ценова листа, "
         "мярка или валута, за да изберете различни стойности."},
        {"geItemsCodes",
         "ItemsCodes",
         "#5",
         "Кодове на продукти в ИС на контрагенти",
         {{"Itm_ID", kItem}, {"Measure_ID", kMeasure}},
         {"Measure_ID", "Itm_ID"},
         "Дублиране на запис в кодове на продукти",
         "Този продукт и тази мярка вече са въведени в списъка.",
         "Използвайте селектора на продукти или падащия списък за избор на мярка, за да "
         "изберете различни стойности."},
        {"geSupplCodes",
         "SupplCodes",
         "#6",
         "Вендор кодове на продукти",
         {{"Cg_ID", kPartner}},
         {},
         "",
         "",
         "",
         // One chosen code of the supplier per product: the partner is the
         // supplier of every row here, and a product's choice is its own.
         {"Cg_ID", "Itm_ID"}},
        {"geCgCodes",
         "CgCodes",
         "#7",
         "Вендор кодове на контрагенти",
         {{"OwnCg_ID", kPartner}},
         {},
         "",
         "",
         "",
         {"OwnCg_ID"}},
        {"geCgBonuses", "CgBonuses", "#8", "Бонус точки", {}, {}},
        {"geCgMinQuo",
         "CgMinQuo",
         "#9",
         "Мин/Макс количества",
         {{"MinQuantity", kQuantity}, {"MaxQuantity", kQuantity}},
         {}},
        {"geDealersDeps",
         "DealersDeps",
         "#10",
         "Дилъри и поделения",
         {{"Dealer_ID", "Моля изберете дилър"}},
         {"Dealer_ID", "Dep_ID"},
         "Дублиране на запис в дилъри и поделения",
         "Този дилър и това поделение вече са въведени в списъка.",
         "Използвайте падащите списъци за избор на дилъри и поделения, за да изберете различни "
         "стойности."},
        {"geCgAttachments", "CgAttachments", kAttachmentsNode, "Прикачени файлове", {}, {}},
    };
    return lists;
}

// Shown gives a column with no editor, Hidden a column not shown and captioned with its own field
// name, and Choice a check box marked SingleCheck, whose scope BeforeFixSingleCheck sets.
ColumnDecl Shown(const char* Field, const char* Caption) {
    return Column(Field, Caption, EditorKind::None);
}
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}
ColumnDecl Choice(const char* Field, const char* Caption) {
    ColumnDecl c = Column(Field, Caption, kCheck);
    c.SingleCheck = true;
    return c;
}

}  // namespace

// One grid control per trade list in table order, followed by the attachment controls under the
// same attachments node.
std::vector<ControlDecl> frmContragentsDetails::TradeControls() {
    std::vector<ControlDecl> controls;
    for (const TradeList& l : TradeLists())
        controls.push_back(Control(l.Grid, ControlKind::Grid, l.Caption, {}, l.Node));
    for (ControlDecl& c : AttachmentControls("att", kAttachmentsNode))
        controls.push_back(std::move(c));
    TakeFiles(controls, "geCgAttachments");
    return controls;
}

bool frmContragentsDetails::pvCreateTradeLists() {
    // The entries here are matched to the table by grid name, not by position. If pvCreateGrids
    // fails, false is returned before any event or attachment binding is made.
    const GridDecl grids[] = {
        {"gePriceList",
         2216,
         {Column("PriceList_ID", "Тип ценова листа", kCombo), Column("ItemName", "Продукт", kPick),
          Shown("Code", "Код"), Shown("BarCode1", "Баркод"), Shown("DimValueName", "Група"),
          Column("Measure_ID", "Мярка", kCombo), Column("Currency_ID", "Валута", kCombo),
          Column("BasePrice", "Цена", kNumber), Column("BasePriceWithVat", "Цена с ДДС", kNumber),
          Column("IsVat", "ДДС вкл. в цената", kCheck), Shown("ItemVat", "ДДС %"),
          Column("Note", "Забележка", kText), Hidden("Itm_ID"), Hidden("ID"), Hidden("Cg_ID")}},
        {"geItemsCodes",
         2217,
         {Column("ItemName", "Продукт", kPick), Shown("ItemCode", "Код на продукта"),
          Column("Measure_ID", "Мярка", kCombo), Column("Code", "Код при контрагента", kText),
          Column("Name", "Име при контрагента", kText), Hidden("Itm_ID"), Hidden("ID"),
          Hidden("Cg_ID")}},
        {"geSupplCodes",
         2218,
         {Column("ItemName", "Продукт", kPick), Shown("ItemCode", "Код на продукта"),
          Column("Code", "Вендор код", kText), Column("Name", "Вендор име", kText),
          Column("Measure_ID", "Мярка", kCombo), Choice("IsDef", "Избран"), Hidden("Itm_ID"),
          Hidden("ID"), Hidden("Cg_ID")}},
        {"geCgCodes",
         2219,
         {Column("OwnCgName", "Собствена фирма", kPick), Column("Code", "Вендор код", kText),
          Choice("IsDef", "Избран"), Hidden("OwnCg_ID"), Hidden("ID"), Hidden("Cg_ID")}},
        {"geCgBonuses",
         2220,
         {Column("Bonus_ID", "Програма", kCombo), Column("Points", "Точки", kNumber),
          Column("Note", "Забележка", kText), Hidden("ID"), Hidden("Cg_ID")}},
        {"geCgMinQuo",
         2221,
         {Column("ItemName", "Продукт", kPick), Shown("ItemCode", "Код"),
          Column("CgStore_ID", "Склад", kCombo), Column("MinQuantity", "Минимално кол.", kNumber),
          Column("MaxQuantity", "Максимално кол.", kNumber),
          Computed("SellQuo", "Продадено кол.", true, "#,##0.###"), Hidden("Itm_ID"), Hidden("ID"),
          Hidden("Cg_ID")}},
        {"geDealersDeps",
         2222,
         {Column("Dealer_ID", "Дилър", kCombo), Column("DepName", "Поделение", kPick),
          Hidden("Dep_ID"), Hidden("ID"), Hidden("Cg_ID")}},
        {"geCgAttachments",
         2223,
         {Column("SeqNo", "No.", kNumber), Column("MediaFileUrl", "Адрес на файл", kText),
          Shown("MediaFileName", "Файл"), Shown("MediaFileSize", "Размер (байта)"),
          Shown("CD", "Дата"), Shown("FolderName", "Папка"), Column("Note", "Забележка", kText),
          Choice("IsDef", "По подразбиране"), Hidden("MediaFile_ID"), Hidden("ID"),
          Hidden("Cg_ID")}},
    };
    if (!pvCreateGrids(grids)) return false;
    // The owner key is read from the head's ID each time it is asked for, not once at binding, so
    // a later change of that ID, as pvTakeCopy makes, is seen.
    BindAttachments(
        {.Form = m_oForm.get(),
         .Connection = m_oConnection.get(),
         .Grid = m_oGrids["geCgAttachments"].get(),
         .Preview = "attPreview",
         .Note = "attNote",
         .Picture = {},
         .OwnerField = "Cg_ID",
         .OwnerKey = [this] { return C2Str(Head() ? Head()->value("ID") : pelta::Variant()); },
         .Object = kObjectName,
         .Caption = m_oDef.Caption});
    // SellQuo is a computed column with no stored value, so its cells are asked for here by
    // bookmark; other columns are left untouched.
    m_oGrids["geCgMinQuo"]->Events().FetchData =
        [this](const pelta::Variant& Bookmark, const std::string& Column, pelta::Variant& Value) {
            if (Column == "SellQuo") Value = pvSellQuo(Bookmark);
        };
    for (const TradeList& l : TradeLists()) {
        auto* grid = m_oGrids[l.Grid].get();
        // list points into the static table, so it stays valid for as long as the hooks can run.
        const TradeList* list = &l;
        // The hook runs before a row is written. It gives the row a fresh key and the head's ID
        // when they are empty, so a required Cg_ID fails only when no head is loaded or its ID is
        // empty. A new price without a type takes the partner's single own price list type, if
        // pvPriceListTypes found one.
        grid->Events().BeforeUpdate = [this, grid, list](bool& Cancel) {
            try {
                if (C2Str(grid->CurrentValue("ID")).empty())
                    grid->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
                if (C2Str(grid->CurrentValue("Cg_ID")).empty() && m_rsHead)
                    grid->SetCurrentValue("Cg_ID", m_rsHead->value("ID"));
                if (std::string_view(list->Grid) == "gePriceList" && !m_sOwnPriceListType.empty() &&
                    C2Str(grid->CurrentValue("PriceList_ID")).empty())
                    grid->SetCurrentValue("PriceList_ID", pelta::Variant(m_sOwnPriceListType));
                // A value counts as missing when its text is empty or holds only spaces; tabs are
                // not treated as blank here. The first missing column cancels the update with its
                // message.
                for (const Needed& n : list->Required) {
                    const pelta::Variant v = grid->CurrentValue(n.Column);
                    if (!C2Str(v).empty() && C2Str(v).find_first_not_of(' ') != std::string::npos)
                        continue;
                    m_oForm->ShowMessage(list->Grid, n.Message);
                    Cancel = true;
                    return;
                }
                // A price without its price with VAT takes it by the item's VAT.
                if (std::string_view(list->Grid) == "gePriceList") {
                    // Prices are filled only where null: BasePrice takes the number C2Dec reads
                    // from it, and BasePriceWithVat is price times one plus VAT over 100, rounded
                    // to two places. A price of 10 with VAT 20 gives 10 × 1.2 = 12.00; a price
                    // with VAT entered by hand is not recomputed.
                    const pelta::Decimal price = C2Dec(grid->CurrentValue("BasePrice"));
                    if (grid->CurrentValue("BasePrice").isNull())
                        grid->SetCurrentValue("BasePrice", pelta::Variant(price));
                    if (grid->CurrentValue("BasePriceWithVat").isNull()) {
                        const pelta::Decimal vat = C2Dec(grid->CurrentValue("ItemVat"));
                        grid->SetCurrentValue(
                            "BasePriceWithVat",
                            pelta::Variant((price * (pelta::Decimal(1) + vat / pelta::Decimal(100)))
                                               .round(2)));
                    }
                }
                // Lists without Unique columns stop here. Otherwise the criteria join one equality
                // per column with AND, two of them for dealers and departments, and the row is
                // refused when another row of the sub-list meets them.
                if (list->Unique.empty()) return;
                std::string criteria;
                for (const char* column : list->Unique)
                    criteria += (criteria.empty() ? "" : " AND ") +
                                CellEquals(column, grid->CurrentValue(column));
                if (!OtherRowMeets(Rows(list->SubList), criteria, grid->CurrentBookmark())) return;
                m_oForm->ShowMessage(list->Grid, list->Text, list->Title, list->Hint);
                Cancel = true;
            } catch (...) {
                // Any error also cancels the write, so a row is not saved past a check that threw.
                Cancel = true;
                ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
            }
        };
        // A row's product (or own company) is chosen in the list shown as its cell's selector.
        grid->Events().BeforeShowSelector = [this, grid](const std::string& Column, bool& Cancel) {
            // The grid's own selector is cancelled in every case, even when the picker fails or
            // the column has none, so cells open only the pickers of pvPickForTradeRow.
            Cancel = true;
            try {
                pvPickForTradeRow(*grid, Column);
            } catch (...) {
                ShowError("m_oGridExt_BeforeShowSelector", kObjectName, kCaption);
            }
        };
        // Only the two vendor code lists set a scope. Each column adds its own AND term taken from
        // the current row, so the supplier codes' scope holds one condition on Cg_ID and one on
        // Itm_ID; the attachments' choice gets no scope here.
        if (!l.ChoiceScope.empty())
            grid->Events().BeforeFixSingleCheck = [grid, list](const std::string&, bool&) {
                std::string scope;
                for (const char* column : list->ChoiceScope)
                    scope += " AND " + CellEquals(column, grid->CurrentValue(column));
                grid->SetSingleCheckScope(scope);
            };
    }
    return true;
}

// The product of a price, code or quantity row, chosen in the items' list:
// its key, name, code, base measure (unless one is chosen) and, for prices,
// its barcode, VAT, group and categories; or the own company of a vendor code, chosen in the
// partners' list.
void frmContragentsDetails::pvPickForTradeRow(IGridExtender& Grid, const std::string& Column) {
    // Calls without a current row and columns other than DepName, OwnCgName and ItemName change
    // nothing; DepName is handed to pvPickOwnRow.
    if (!Grid.HasCurrentRow()) return;
    if (Column == "DepName") {
        pvPickOwnRow(Grid, true);
        return;
    }
    const bool company = Column == "OwnCgName";
    if (!company && Column != "ItemName") return;
    // The selector is made on first use and kept in its member for later picks; if it cannot be
    // made, a message box says so and nothing is set.
    pelta::ObjectRef& selector = company ? m_oPartnersSelector : m_oItemsSelector;
    if (!MakeSelector(m_oSite.get(), selector, [this, company] {
            return company ? CreateContragentsSelector(this) : CreateItemsSelector(this);
        })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1",
                               std::string(company ? "ctxContragents" : "ctxItems")),
                        vbExclamation);
        return;
    }
    // Only one row may be picked, and only the first choice is used; an empty choice leaves the
    // row unchanged.
    if (auto* list = pelta::query<cListFrame>(selector.get()))
        if (list->GridExtender()) list->GridExtender()->SetMultiSelect(false);
    const std::vector<CellChoice> chosen =
        ChooseForCell(Grid, selector.get(), company ? "Контрагенти" : "Продукти");
    if (chosen.empty()) return;
    const CellChoice& c = chosen.front();
    // Reads a column of the chosen row, or null when there is no row or the column is missing.
    auto field = [&](const char* f) {
        return c.Row && c.Row->fieldIndex(f) >= 0 ? c.Row->value(f) : pelta::Variant::null();
    };
    if (company) {
        Grid.SetCurrentValue("OwnCg_ID", c.ID);
        Grid.SetCurrentValue("OwnCgName", c.Name);
        return;
    }
    Grid.SetCurrentValue("Itm_ID", c.ID);
    Grid.SetCurrentValue("ItemName", c.Name);
    const bool prices = Grid.GridName() == "gePriceList";
    // Prices keep the product's code in Code, the other lists in ItemCode.
    Grid.SetCurrentValue(prices ? "Code" : "ItemCode", field("Code"));
    const RecordsetRef rows = Grid.Rows();
    // The base measure fills Measure_ID only for lists whose rows have that column and only while
    // it is empty, so a measure already chosen is kept.
    if (rows && rows->fieldIndex("Measure_ID") >= 0 &&
        C2Str(Grid.CurrentValue("Measure_ID")).empty())
        Grid.SetCurrentValue("Measure_ID", field("Measure_ID"));
    if (!prices) return;
    // The product's first barcode, of those the items' list keeps.
    std::string barcode = C2Str(field("BarCode1"));
    // When the chosen row has no BarCode1, FirstBarCode takes one from its BarCodes text; with
    // neither, the cell is set to null rather than to empty text.
    if (barcode.empty()) barcode = FirstBarCode(C2Str(field("BarCodes")));
    Grid.SetCurrentValue("BarCode1",
                         barcode.empty() ? pelta::Variant::null() : pelta::Variant(barcode));
    Grid.SetCurrentValue("ItemVat", field("Vat"));
    Grid.SetCurrentValue("DimValueName", field("DimValueName"));
    Grid.SetCurrentValue("Categories", field("Categories"));
}

void frmContragentsDetails::pvBindTradeLists() {
    // Each grid is bound only when its sub-list exists. A combo list is set only from a reference
    // with ID and Name columns, showing Name and storing ID.
    for (const TradeList& l : TradeLists())
        if (auto rs = Rows(l.SubList)) m_oGrids[l.Grid]->Bind(rs);
    auto list = [&](const char* grid, const char* column, const RecordsetRef& rows) {
        if (rows && rows->fieldIndex("ID") >= 0 && rows->fieldIndex("Name") >= 0)
            m_oGrids[grid]->SetColumnList(column, rows, "ID", {"Name"});
    };
    // pvPriceListTypes also resets m_sOwnPriceListType, so each binding recomputes the default
    // type a new price takes.
    list("gePriceList", "PriceList_ID", pvPriceListTypes());
    list("gePriceList", "Measure_ID", Reference("Measures"));
    list("gePriceList", "Currency_ID", Reference("Currency"));
    list("geItemsCodes", "Measure_ID", Reference("Measures"));
    list("geSupplCodes", "Measure_ID", Reference("Measures"));
    list("geCgBonuses", "Bonus_ID", Reference("Bonuses"));
    list("geCgMinQuo", "CgStore_ID", Reference("CgStore"));
    list("geDealersDeps", "Dealer_ID", Reference("Osp"));
}

// The price list types a purchase price is offered: those of the partner's
// own price lists first, as the service names them, then the others. A
// partner with one price list of its own gives its type to a new price left
// without one.
RecordsetRef frmContragentsDetails::pvPriceListTypes() {
    // The default type is cleared first, so any early return leaves no default. The plain
    // reference is returned unchanged when it lacks ID or Name, when the partner's key is not a
    // GUID, when the service call fails or reports an error, or when the partner has no price
    // lists.
    m_sOwnPriceListType.clear();
    RecordsetRef types = Reference("PriceListType");
    if (!types || types->fieldIndex("ID") < 0 || types->fieldIndex("Name") < 0 || !IsGuid(Key()))
        return types;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(Key()));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomCgPriceLists", request.get());
    if (!response || ShowBllError(m_oForm.get(), response.get()) != 0) return types;
    RecordsetRef own = RecordsetProperty(response.get(), "List");
    if (!own || own->recordCount() == 0) return types;
    // The offered list is built fresh with only ID and Name. offer skips empty IDs and IDs already
    // offered, so a type keeps the name of its first appearance, which is the own price list's
    // name when the partner has one of that type.
    auto offered = pelta::makeRef<pelta::Recordset>();
    offered->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 38});
    offered->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 255});
    offered->open();
    std::set<std::string> seen;
    auto offer = [&](const pelta::Variant& ID, const pelta::Variant& Name) {
        if (C2Str(ID).empty() || !seen.insert(C2Str(ID)).second) return;
        offered->addNew();
        offered->setValue("ID", ID);
        offered->setValue("Name", Name);
        offered->update();
    };
    auto o = own->clone();
    for (o->moveFirst(); !o->eof(); o->moveNext())
        offer(o->value("PriceListType_ID"), o->value("Name"));
    // Exactly one distinct own type becomes the default: own lists of types X and X give X, while
    // X and Y give none. With a reference of X, Y and Z, X is offered first under its own list's
    // name, then Y and Z.
    if (seen.size() == 1) m_sOwnPriceListType = *seen.begin();
    auto t = types->clone();
    for (t->moveFirst(); !t->eof(); t->moveNext())
        offer(t->value("ID"), t->value("Name"));
    offered->updateBatch();
    return offered;
}

}  // namespace PeltaNom15
