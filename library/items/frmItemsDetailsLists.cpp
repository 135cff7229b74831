// The item editor's tree of lists: each node shows one grid over one of the
// item's lists, filled when the node is first shown; document nodes open the
// list controls of the suite's other libraries filtered by the item.
#include <algorithm>
#include <string_view>
#include <tuple>

#include "library/contracts/Constants.h"
#include "library/contracts/Public.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdAttachments.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/frame/mdRowState.h"
#include "library/items/frmItemsDetails.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// The object name given with the errors this file reports.
constexpr const char* kObjectName = "frmItemsDetails";
// The key of the node captioned "Ценови листи". It is the untitled first child of "Списъци" in the
// tree definition, and also the fallback node.
constexpr const char* kPriceListNode = "PriceList";
constexpr const char* kLotsNode = "Наличност по партиди и складове";
// Must match the bills' group caption in the tree definition and the same constant in the bills'
// code.
constexpr const char* kBomsNode = "Производство и придобиване";

// Groups are a name with their children between angle brackets, children
// separated by "|"; the first child of "Списъци" has no caption.
constexpr const char* kTreeDefinition =
    "Списъци<|Фасети на мерки|Мин/Макс количества|Съставни продукти|Нормативни цени|Баркодове|"
    "Вендор кодове/имена|Местонахождение по стелажи|Прикачени файлове|Свързани продукти|Права на "
    "групи|Дейности|Доставни цени|Предпочитани доставчици|Дефиниция на варианти|Материал в "
    "рецепти>Производство и придобиване<(Нова рецепта)>Контрол<Наличност по партиди и "
    "складове>Търговска система<Документи за продажба|Документи за покупка|Документи за "
    "заявка|Складови документи|Протоколи за инвентаризация|Гаранционни карти>Счетоводна "
    "система<Счетоводни документи>Организация<Договори|Планиране на производството>";

// Ties a node's key (its caption) to the sub-list it shows, as named in Rows, and to the grid
// control that shows it.
struct ListNode {
    const char* Key;
    const char* SubList;
    const char* Grid;
};

// One entry per node with a grid of its own. The bills, the document nodes and the group nodes are
// not listed, so FindListNode gives null for them.
const ListNode kListNodes[] = {
    {kPriceListNode, "PriceList", "gePriceList"},
    {"Фасети на мерки", "ItemsMeasures", "geMeasures"},
    {"Мин/Макс количества", "ItmMinQuo", "geMinQuo"},
    {"Съставни продукти", "ItemsParts", "geParts"},
    {"Нормативни цени", "RatePrices", "geRatePrices"},
    {"Баркодове", "BarCodes", "geBarCodes"},
    {"Вендор кодове/имена", "ItemsCodes", "geItemsCodes"},
    {"Местонахождение по стелажи", "ItemsShelves", "geShelves"},
    {"Прикачени файлове", "ItemsAttachments", "geAttachments"},
    {"Свързани продукти", "ItemsSimilar", "geSimilar"},
    {"Права на групи", "ItemsPermissions", "gePermissions"},
    {"Дейности", "Activities", "geActivities"},
    {"Доставни цени", "SupplPrice", "geSupplPrice"},
    {"Предпочитани доставчици", "ItemsPrefSuppl", "gePrefSuppl"},
    {"Дефиниция на варианти", "ItemsVariantDef", "geVariantDef"},
    {"Материал в рецепти", "ItemMaterialBoms", "geMaterialBoms"},
    {kLotsNode, "ItemLotsSaldo", "geLotsSaldo"},
};

// A document node and the ProgID of the other library's list control that the node opens.
struct DocumentNode {
    const char* Key;
    const char* ProgID;
};

const DocumentNode kDocumentNodes[] = {
    {"Документи за продажба", "PeltaTrade15.ctxInvDocuments"},
    {"Документи за покупка", "PeltaTrade15.ctxSupDocuments"},
    {"Документи за заявка", "PeltaCrm15.ctxReqDocuments"},
    {"Складови документи", "PeltaTrade15.ctxStoDocuments"},
    {"Протоколи за инвентаризация", "PeltaTrade15.ctxStoRevDocuments"},
    {"Гаранционни карти", "PeltaTrade15.ctxWcaDocuments"},
    {"Счетоводни документи", "PeltaAcc15.ctxAccDocuments"},
    {"Договори", "PeltaCrm15.ctxConDocuments"},
    {"Планиране на производството", "PeltaCrm15.ctxMrpDocuments"},
};

// A linear search over the list nodes by exact key.
const ListNode* FindListNode(const std::string& Key) {
    for (const ListNode& n : kListNodes)
        if (Key == n.Key) return &n;
    return nullptr;
}

ColumnDecl Edit(const char* Field, const char* Caption, EditorKind Editor) {
    return Column(Field, Caption, Editor);
}
ColumnDecl Shown(const char* Field, const char* Caption) {
    return Column(Field, Caption, EditorKind::None);
}
// A hidden column uses its field name as its caption and cannot be edited.
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}
// A check column at most one row holds.
ColumnDecl Single(ColumnDecl Column) {
    // Marks a check column of which at most one row holds the check.
    Column.SingleCheck = true;
    return Column;
}

// Quantities show three decimals and prices two, each up to eight.
constexpr const char* kQuantity = "#,##0.000#####";
constexpr const char* kPrice = "#,##0.00######";
ColumnDecl Formatted(ColumnDecl Column, const char* Format) {
    Column.Format = Format;
    return Column;
}

constexpr EditorKind kText = EditorKind::Text;
constexpr EditorKind kNumber = EditorKind::Number;
constexpr EditorKind kCombo = EditorKind::Combo;
constexpr EditorKind kCheck = EditorKind::CheckBox;
constexpr EditorKind kPick = EditorKind::Selector;

// The rights of a group are edited through the framework's permission
// selector, over the 13 operations.
ColumnDecl Rights() {
    // A column without a field: its text comes from ListCell, and its selector from
    // StartPermissions.
    ColumnDecl c = Computed("Permissions", "Права");
    c.Editor = EditorKind::Selector;
    return c;
}
// Passed as it is to FormatPermissions, StartPermissions and TakePermissions.
constexpr int32_t kEveryOperation = 8191;

// An attachment's picture, or a plain file's icon.
ColumnDecl Thumbnail() {
    ColumnDecl c = Computed("MediaThumbPreview", "Миниатюра");
    // The "picture" format shows the cell's value as an image rather than as text.
    c.Format = "picture";
    return c;
}

// The grids of the lists with their columns; every editable one carries the
// row's key and the item's hidden.
std::vector<cDetailFrame::GridDecl> ListGridColumns() {
    // Builds the shared columns of the sale and supplier price grids. In the sale grid the partner
    // column has no caption.
    auto prices = [](bool Supplier) {
        return std::vector<ColumnDecl>{
            Edit("PriceList_ID", "Ценова листа", kCombo),
            Edit("CgName", Supplier ? "Доставчик" : "", kPick),
            Hidden("Cg_ID"),
            Edit("Measure_ID", "Мярка", kCombo),
            Formatted(Edit("BasePrice", "Цена", kNumber), kPrice),
            Formatted(Edit("BasePriceWithVat", "Цена с ДДС", kNumber), kPrice),
            Edit("Currency_ID", "Валута", kCombo),
            Edit("Rate", "Курс", kNumber),
            Edit("IsVat", "ДДС вкл. в цената", kCheck),
            Edit("Note", "Забележка", kText),
            Shown("IsAutoGener", "Автоматична генерация"),
            Hidden("ID"),
            Hidden("Itm_ID")};
    };
    // Each grid is given by its control name, a number passed with it, and its columns in display
    // order.
    return {
        {"gePriceList", 2110, prices(false)},
        {"geSupplPrice", 2124, prices(true)},
        {"geMeasures",
         2111,
         {Formatted(Edit("RatioPerUnits", "Количество", kNumber), kQuantity),
          Edit("Measure_ID", "Мярка", kCombo),
          Formatted(Edit("RatioCoeff", "Количество", kNumber), kQuantity),
          Shown("DefMeasure_ID", "Мярка"), Edit("Note", "Забележка", kText), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geMinQuo",
         2114,
         {Edit("CgStore_ID", "Склад", kCombo),
          Formatted(Edit("MinQuantity", "Минимално кол.", kNumber), kQuantity),
          Formatted(Edit("MaxQuantity", "Максимално кол.", kNumber), kQuantity), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geParts",
         2115,
         {Edit("SeqNo", "No.", kNumber), Edit("ItemName", "Продукт/материал", kPick),
          Hidden("PartItm_ID"), Formatted(Edit("Quantity", "Количество", kNumber), kQuantity),
          Edit("Measure_ID", "Мярка", kCombo), Shown("GroupName", "Група"), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geRatePrices",
         2116,
         {Edit("CgName", "Доставчик", kPick), Hidden("Cg_ID"),
          Formatted(Edit("RatePrice", "Базова цена", kNumber), kPrice), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geBarCodes",
         2112,
         {Edit("Code", "Баркод", kText), Edit("Measure_ID", "Мярка", kCombo),
          Edit("Note", "Забележка", kText), Edit("IsDef", "По подразбиране за мярката", kCheck),
          Edit("Type", "Тип", kCombo), Hidden("ID"), Hidden("Itm_ID")}},
        {"geItemsCodes",
         2113,
         {Edit("CgName", "Контрагент", kPick), Hidden("Cg_ID"), Edit("Code", "Код", kText),
          Edit("Name", "Име", kText), Edit("Measure_ID", "Мярка", kCombo), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geShelves",
         2117,
         {Edit("Shelf_ID", "Стелаж", kCombo), Edit("SeqNo", "Пореден номер", kNumber),
          Edit("Note", "Забележка", kText), Hidden("ID"), Hidden("Itm_ID")}},
        {"geAttachments",
         2118,
         {Thumbnail(), Edit("SeqNo", "No.", kNumber), Edit("MediaFileUrl", "Адрес на файл", kText),
          Shown("MediaFileName", "Файл"), Shown("MediaFileSize", "Размер (байта)"),
          Shown("CD", "Дата"), Edit("Note", "Забележка", kText), Shown("FolderName", "Папка"),
          Single(Edit("IsDef", "По подразбиране", kCheck)), Hidden("MediaFile_ID"), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geSimilar",
         2119,
         {Shown("ItemCode", "Код на продукт/материал"),
          Shown("ItemBarcode", "Баркод на продукт/материал"),
          Edit("ItemName", "Продукт/материал", kPick), Hidden("LnkItm_ID"),
          Edit("LnkType", "Тип", kCombo), Edit("LnkWeight", "Релевантност", kNumber),
          Edit("Note", "Забележка", kText), Shown("DimValueName", "Група"),
          Shown("IsActive", "Активен"), Hidden("ItemCategories"), Hidden("ID"), Hidden("Itm_ID")}},
        {"gePermissions",
         2120,
         {Edit("Group_ID", "Група", kCombo), Rights(), Hidden("AllowPerm"), Hidden("DenyPerm"),
          Hidden("ID"), Hidden("Itm_ID")}},
        {"geActivities",
         2121,
         {Edit("RowNo", "No.", kNumber), Edit("Process", "Процес", kText),
          Edit("Activity_ID", "Дейност", kCombo), Edit("Description", "Описание", kText),
          Edit("PlanTime", "Планирано време", kNumber),
          Formatted(Edit("Price", "Разценка", kNumber), kPrice), Hidden("CcStruct_ID"),
          Hidden("ID"), Hidden("Itm_ID")}},
        {"gePrefSuppl",
         2122,
         {Edit("SeqNo", "No.", kNumber), Edit("CgName", "Доставчик", kPick), Hidden("Cg_ID"),
          Formatted(Edit("MinQuantity", "Минимално кол.", kNumber), kQuantity),
          Formatted(Edit("StepQuantity", "Стъпка", kNumber), kQuantity),
          Edit("Measure_ID", "Мярка", kCombo), Edit("Note", "Забележка", kText), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geVariantDef",
         2123,
         {Edit("SeqNo", "No.", kNumber), Edit("Dimension_ID", "Дименсия", kCombo),
          Edit("DimensionView", "Изглед", kCombo), Edit("Note", "Забележка", kText), Hidden("ID"),
          Hidden("Itm_ID")}},
        {"geMaterialBoms",
         2125,
         {Shown("BomItmName", "Съставен продукт"), Shown("BomName", "Рецепта"),
          Shown("RowNo", "No."), Shown("Measure_ID", "Мярка"),
          Formatted(Edit("Quantity", "Количество", kNumber), kQuantity),
          Formatted(Edit("Price", "Цена", kNumber), kPrice),
          Formatted(Shown("TotalSum", "Обща стойност"), kPrice),
          Formatted(Shown("PriceWithVat", "Цена с ДДС"), kPrice),
          Formatted(Shown("TotalWithVat", "Обща стойност с ДДС"), kPrice),
          Edit("Note", "Забележка", kText), Hidden("BomItm_ID"), Hidden("ID")}},
        {"geBomsDetails",
         2126,
         {Edit("RowNo", "No.", kNumber), Edit("ItemName", "Продукт/материал", kPick),
          Hidden("Itm_ID"), Shown("ItemCode", "Код"), Edit("Measure_ID", "Мярка", kCombo),
          Formatted(Shown("UnitQuantity", "Кол. за 1-ца"), kQuantity),
          Formatted(Shown("UnitSum", "Ст-ст за 1-ца"), kPrice),
          Formatted(Edit("Quantity", "Количество", kNumber), kQuantity),
          Formatted(Edit("Price", "Цена", kNumber), kPrice),
          Formatted(Shown("TotalSum", "Обща стойност"), kPrice),
          Formatted(Shown("PriceWithVat", "Цена с ДДС"), kPrice),
          Formatted(Shown("TotalWithVat", "Обща стойност с ДДС"), kPrice),
          Edit("Note", "Забележка", kText),
          Shown("SupplPriceLastDate", "Дата на последна доставна цена"), Hidden("ID"),
          Hidden("Bom_ID")}},
        {"geLotsSaldo",
         2127,
         {Shown("Lot", "Партида"), Shown("ExpiryDate", "Дата на годност"),
          Shown("DeliveryDate", "Дата на доставка"),
          Shown("OriginCountryName", "Страна на произход"), Shown("VendorLot", "Доставна партида"),
          Shown("CgStoreName", "Склад"),
          Formatted(Shown("LotStoreSaldo", "Наличност по партида"), kQuantity),
          Shown("MeasureCode", "Мярка"),
          Formatted(Shown("StoreSaldo", "Общо налично кол. в склад"), kQuantity),
          Formatted(Shown("StoreReserved", "Обща запазени в склад"), kQuantity),
          Formatted(Shown("StoreAvailable", "Общо разполагаемо кол. в склад"), kQuantity),
          Formatted(Computed("PriceAvg", "Среднопрет. цена"), kPrice),
          Formatted(Computed("PriceAvgB_DifferentFromZero", "Предпоследна среднопрет. цена "),
                    kPrice),
          Shown("CurrencyCode", "Валута")}},
    };
}

// Each editable grid starts with the picture of its row's state ("Икона").
std::vector<cDetailFrame::GridDecl> ListGrids() {
    // The Icon column goes first in every grid except the lots, which show read-only balances.
    auto grids = ListGridColumns();
    for (cDetailFrame::GridDecl& g : grids)
        if (std::string_view(g.Control) != "geLotsSaldo")
            g.Columns.insert(g.Columns.begin(), Computed("Icon", "Икона"));
    return grids;
}

// Rows greyed by a flag of their own: generated prices are the service's
// proposals; a link switched off and a bill no longer used stay listed as
// inactive.
struct GreyedRows {
    // The grid control the rule applies to.
    const char* Grid;
    // The sub-list whose row is checked.
    const char* Set;
    // The flag field that decides.
    const char* Field;
    // Rows are greyed when the flag equals this value.
    bool GreyWhen;
};
// Generated prices are greyed when IsAutoGener is true. Related products and bills that use this
// material are greyed when their active flag is false.
constexpr GreyedRows kGreyed[] = {
    {"gePriceList", "PriceList", "IsAutoGener", true},
    {"geSimilar", "ItemsSimilar", "IsActive", false},
    {"geMaterialBoms", "ItemMaterialBoms", "BomIsActive", false},
};

// A missing field or a null or empty flag never greys. Example: IsActive false with GreyWhen false
// greys the row.
bool Greyed(const pelta::Recordset& Row, const char* Field, bool GreyWhen) {
    if (Row.fieldIndex(Field) < 0) return false;
    const pelta::Variant v = Row.value(Field);
    return !v.isNull() && !v.isEmpty() && C2Bool(v) == GreyWhen;
}

// The cells of the lists' grids that have no field: the row's state, a
// group's rights in words (those allowed, then those denied), an
// attachment's picture, and "N/A" for a lot without a price.
void ListCell(IGridExtender& Grid, const std::string& Control, const pelta::Variant& Bookmark,
              const std::string& Column, pelta::Variant& Value) {
    auto rows = Grid.Rows();
    // With no rows or an empty bookmark the cell keeps the value it was given.
    if (!rows || Bookmark.isEmpty()) return;
    // A clone is positioned on the bookmark, so the grid's own current row does not move.
    auto r = rows->clone();
    r->setBookmark(Bookmark);
    // A bookmark that points before or past the rows gives no value.
    if (r->eof() || r->bof()) return;
    if (Column == "Icon") {
        // The row-state picture comes first. The "inactive" picture is used only when the state
        // gives none and this grid greys rows by its flag.
        std::string icon = RowStateIcon(Grid, Bookmark);
        for (const GreyedRows& g : kGreyed)
            if (icon.empty() && Control == g.Grid && Greyed(*r, g.Field, g.GreyWhen))
                icon = "inactive";
        Value = pelta::Variant(icon);
    } else if (Column == "Permissions") {
        // The rights text is built from the allowed and denied masks.
        Value = pelta::Variant(FormatPermissions(C2Lng(r->value("AllowPerm")),
                                                 C2Lng(r->value("DenyPerm")), kEveryOperation));
    } else if (Column == "MediaThumbPreview") {
        Value = pelta::Variant(AttachmentThumb(*r));
    } else if (Control == "geLotsSaldo" && r->fieldIndex(Column) >= 0) {
        const pelta::Variant v = r->value(Column);
        Value = v.isNull() || v.isEmpty() ? pelta::Variant("N/A") : v;
    }
}

}  // namespace

// Fixed lists of grid cells and combos: "value|text|value|text...".
RecordsetRef FixedRows(std::string_view Values) {
    // Builds a two-column list (a Long ID and a Name text) for drop-downs.
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Long);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on every "|": "1|A|2|B" gives the parts 1, A, 2 and B.
    for (size_t bar; (bar = Values.find('|', start)) != std::string_view::npos; start = bar + 1)
        parts.emplace_back(Values.substr(start, bar - start));
    parts.emplace_back(Values.substr(start));
    // Parts are taken in pairs, so an odd last part is dropped. A value that is not a number makes
    // std::stol throw. Example: "1|A|2|B" gives the rows (1, A) and (2, B), and "-1" is a valid
    // ID.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(static_cast<int32_t>(std::stol(parts[i]))));
        rs->setValue("Name", pelta::Variant(parts[i + 1]));
        rs->update();
    }
    // The rows are committed in one batch before the list is handed to a grid.
    rs->updateBatch();
    return rs;
}

// Grid controls sit in the group of their node, so that a host shows the
// grid of the chosen node.
std::vector<ControlDecl> ItemListControls() {
    std::vector<ControlDecl> controls;
    // The tree of lists sits in the "Списъци" group.
    controls.push_back(Control("trvLists", ControlKind::Tree, "Списъци", {}, "Списъци"));
    // Each list's grid sits in the group named by its node key, so the grid's node and group must
    // share that caption.
    for (const ListNode& n : kListNodes)
        controls.push_back(Control(n.Grid, ControlKind::Grid, n.Key, {}, n.Key));
    // The bills share one grid, placed in the bills' group.
    controls.push_back(Control("geBomsDetails", ControlKind::Grid, kBomsNode, {}, kBomsNode));
    // The totals line of the chosen bill.
    for (auto [name, caption, format] :
         {std::tuple{"txtBomQuantity", "За к-во", "#,##0.000#####"},
          std::tuple{"txtBomUnitPrice", "Ед. цена", "#,##0.00######"},
          std::tuple{"txtBomValue", "Стойност", "#,##0.00######"}}) {
        // The totals are read-only number fields, using the same formats as kQuantity and kPrice.
        ControlDecl c = Control(name, ControlKind::Number, caption, {}, kBomsNode);
        c.Format = format;
        c.ReadOnly = true;
        controls.push_back(std::move(c));
    }
    return controls;
}

bool frmItemsDetails::pvCreateLists() {
    // The grids are created first. Creation stops with false if they fail or the tree cannot be
    // made.
    const auto grids = ListGrids();
    if (!pvCreateGrids(grids)) return false;
    m_oTreeExt = CreateTreeExtender(this, "trvLists", 2102);
    if (!m_oTreeExt) return false;
    // Choosing a node refills the grid or opens the documents for it.
    m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) { pvNodeActivate(Key); };
    m_oTreeExt->Events().BeforeExecute = [this](int32_t CommandID, bool& Handled) {
        // Delete on a bill node deletes the whole bill and marks the command as handled. On any
        // other node the delete goes on as usual.
        if (CommandID == kCmdDelete && !pvBomOfNode(m_sNode).empty()) {
            Handled = true;
            pvDeleteBom();
        }
    };
    // Fixed choices for the barcode type, the related-product link type and the variant view. The
    // IDs are what the rows store.
    m_oGrids["geBarCodes"]->SetColumnList(
        "Type", FixedRows("0|(Auto)|1|EAN-13|2|EAN-8|3|EAN-128|4|UPC-A|5|UPC-E|-1|Тегловен"), "ID",
        {"Name"});
    m_oGrids["geSimilar"]->SetColumnList(
        "LnkType", FixedRows("1|Подобен продукт|2|Продавани заедно"), "ID", {"Name"});
    m_oGrids["geVariantDef"]->SetColumnList(
        "DimensionView",
        FixedRows("1|Стойност на дименсия|2|Стойност на дименсия и цена|3|Изображение на "
                  "продукт|4|Изображение на продукт и цена|5|Изображение на стойност на "
                  "дименсия|6|Изображение на стойност на дименсия и цена|7|Падащ списък със "
                  "стойност на дименсия|8|Падащ списък със стойност на дименсия и цена"),
        "ID", {"Name"});
    // Both price grids keep the price and the price with VAT in step after a cell edit. Errors are
    // shown, not passed on.
    for (const char* name : {"gePriceList", "geSupplPrice"}) {
        IGridExtender* prices = m_oGrids[name].get();
        prices->Events().AfterColUpdate = [this, prices](const std::string& Column) {
            try {
                pvPriceWithVat(*prices, Column);
            } catch (...) {
                ShowError("m_oGridPrices_AfterColUpdate", kObjectName, "Продукт/материал");
            }
        };
    }
    // After a sale price row is saved in the grid, the service is asked for the generated prices
    // based on it.
    m_oGrids["gePriceList"]->Events().AfterUpdate = [this] {
        try {
            pvProposePrices();
        } catch (...) {
            ShowError("m_oGridPriceList_AfterUpdate", kObjectName, "Продукт/материал");
        }
    };
    // Greys rows by the flags in kGreyed. The rows are looked up by sub-list name on each call, so
    // a replaced recordset is followed.
    for (auto [grid, set, field, greyWhen] : kGreyed) {
        m_oGrids[grid]->Events().RowFormat = [this, set, field, greyWhen](RowFormatArgs& Args) {
            auto rows = Rows(set);
            if (!rows || Args.Bookmark.isEmpty()) return;
            auto r = rows->clone();
            r->setBookmark(Args.Bookmark);
            if (Greyed(*r, field, greyWhen)) Args.RowStyle = "Inactive";
        };
    }
    // The totals line of the bills is refreshed after a cell edit, a row update and a row delete.
    // Errors are printed rather than shown.
    IGridExtender* bomRows = m_oGrids["geBomsDetails"].get();
    auto totals = [this] {
        try {
            pvBomTotals();
        } catch (...) {
            PrintError("m_oGridBomsDetails_AfterUpdate", kObjectName);
        }
    };
    pvCreateRowRules();
    bomRows->Events().AfterColUpdate = [totals](const std::string&) { totals(); };
    bomRows->Events().AfterUpdate = totals;
    bomRows->Events().AfterDelete = totals;
    // Every grid fills its field-less cells through ListCell. An error gives an empty cell rather
    // than reaching the grid.
    for (const auto& [name, grid] : m_oGrids) {
        IGridExtender* g = grid.get();
        g->Events().FetchData = [g, name](const pelta::Variant& Bookmark, const std::string& Column,
                                          pelta::Variant& Value) {
            try {
                ListCell(*g, name, Bookmark, Column, Value);
            } catch (...) {
                Value = pelta::Variant(std::string());
            }
        };
    }
    // A group's rights are chosen in the framework's permission selector.
    IGridExtender* rights = m_oGrids["gePermissions"].get();
    rights->Events().BeforeShowSelector = [rights](const std::string& Column, bool& Cancel) {
        // Only the rights column opens the permission selector. Other columns are left as they
        // are.
        if (Column == "Permissions") StartPermissions(*rights, kEveryOperation, Cancel);
    };
    rights->Events().AddFromSelector = [rights](const pelta::Variant& Selection) {
        try {
            // The rights chosen in the selector are written back to the current row.
            TakePermissions(*rights, Selection, kEveryOperation);
        } catch (...) {
            ShowError("m_oGridPermissions_AddFromSelector", kObjectName, "Продукт/материал");
        }
    };
    // Empty average prices get the "PriceNA" style, matching the "N/A" text that ListCell gives
    // them.
    m_oGrids["geLotsSaldo"]->Events().RowFormat = [this](RowFormatArgs& Args) {
        auto rows = Rows("ItemLotsSaldo");
        if (!rows) return;
        auto r = rows->clone();
        r->setBookmark(Args.Bookmark);
        for (const char* f : {"PriceAvg", "PriceAvgB_DifferentFromZero"})
            if (r->fieldIndex(f) >= 0 && (r->value(f).isNull() || r->value(f).isEmpty()))
                Args.CellStyles.emplace_back(f, "PriceNA");
    };
    return true;
}

// The drop-downs of the grids' cells from the reference lists.
void frmItemsDetails::pvSetLists() {
    struct CellList {
        const char* Grid;
        const char* Column;
        const char* Reference;
    };
    static const CellList kLists[] = {
        {"gePriceList", "PriceList_ID", "PriceListType"},
        {"gePriceList", "Measure_ID", "Measure"},
        {"gePriceList", "Currency_ID", "Currency"},
        {"geSupplPrice", "PriceList_ID", "PriceListType"},
        {"geSupplPrice", "Measure_ID", "Measure"},
        {"geSupplPrice", "Currency_ID", "Currency"},
        {"geMeasures", "Measure_ID", "Measure"},
        {"geMeasures", "DefMeasure_ID", "Measure"},
        {"geMinQuo", "CgStore_ID", "Store"},
        {"geParts", "Measure_ID", "Measure"},
        {"geBarCodes", "Measure_ID", "Measure"},
        {"geItemsCodes", "Measure_ID", "Measure"},
        {"geShelves", "Shelf_ID", "Shelves"},
        {"gePermissions", "Group_ID", "Groups"},
        {"gePrefSuppl", "Measure_ID", "Measure"},
        {"geVariantDef", "Dimension_ID", "Dimensions"},
        {"geBomsDetails", "Measure_ID", "Measure"},
    };
    // A reference without ID and Name fields gives that column no drop-down.
    for (const CellList& l : kLists) {
        auto rs = Reference(l.Reference);
        if (rs && rs->fieldIndex("ID") >= 0 && rs->fieldIndex("Name") >= 0)
            m_oGrids[l.Grid]->SetColumnList(l.Column, rs, "ID", {"Name"});
    }
    // A sale price is of a type the person prices by hand: the supplier
    // prices' type and the generated types are not offered, though a
    // generated row still shows its own.
    m_oGrids["gePriceList"]->SetColumnOffer("PriceList_ID", pvSaleTypes());
}

// The price-list types a sale price row may take.
std::string frmItemsDetails::pvSaleTypes() {
    // Gives a filter criterion for the price types. It is empty when there is no reference or it
    // has no IsAutoGener field.
    auto types = Reference("PriceListType");
    if (!types || types->fieldIndex("IsAutoGener") < 0) return {};
    std::string criteria = "IsAutoGener = False";
    // With a supplier price type set, the criterion becomes "ID <> " plus that type's literal,
    // then " AND IsAutoGener = False".
    if (const std::string supplier = C2Str(pvParameter("SupplPriceList_ID")); !supplier.empty())
        criteria = "ID <> " + pelta::criteriaLiteral(supplier) + " AND " + criteria;
    return criteria;
}

void frmItemsDetails::pvBuildTree() {
    // The chosen node is kept across the rebuild, so a method can set m_sNode first to have that
    // node chosen.
    const std::string keep = m_sNode;
    m_oTreeExt->Clear();
    std::vector<std::string> parents;
    std::string text;
    bool inChildren = false;
    // A node's key is its caption, with two exceptions. The untitled first child of "Списъци"
    // becomes kPriceListNode, shown as "Ценови листи". The placeholder "(Нова рецепта)" becomes
    // kNewBomNode.
    auto add = [&](const std::string& caption) {
        const std::string parent = parents.empty() ? std::string() : parents.back();
        std::string key = caption;
        std::string shown = caption;
        if (parent == "Списъци" && caption.empty()) {
            key = kPriceListNode;
            shown = "Ценови листи";
        }
        if (caption == "(Нова рецепта)") key = kNewBomNode;
        m_oTreeExt->AddNode(parent, key, shown);
    };
    // At '<' the pending text becomes a node and the parent of what follows. At '|' or '>' inside
    // a group the pending text becomes a child, and '>' closes the group. Example:
    // "Списъци<|Фасети…" adds "Списъци" at the root, and the empty text before the first '|'
    // becomes the price list node. Text after a closing '>' waits for the next '<'.
    for (const char ch : std::string_view(kTreeDefinition)) {
        if (ch == '<') {
            add(text);
            parents.push_back(text);
            text.clear();
            inChildren = true;
        } else if (ch == '|' || ch == '>') {
            if (inChildren) add(text);
            text.clear();
            if (ch == '>') {
                parents.pop_back();
                inChildren = !parents.empty();
            }
        } else {
            text += ch;
        }
    }
    // The bill nodes come after the fixed nodes, because their parent has to exist.
    pvBomNodes();
    // Grids show the lists of the last answer only.
    for (const auto& [grid, rows] : m_oBound)
        m_oGrids[grid]->Bind({});
    m_oBound.clear();
    // The chosen node stays empty until a node is selected again.
    m_sNode.clear();
    // The node that was kept is chosen again. Otherwise the node saved in the "TreeLists" setting
    // is chosen, or the price lists by default.
    std::string chosen =
        keep.empty() ? C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant(kPriceListNode)))
                     : keep;
    // The placeholder of a new bill asks for a name: never chosen by itself.
    if (chosen == kNewBomNode) chosen = kBomsNode;
    // A node that no longer exists, such as a deleted bill's, falls back to the price lists.
    if (!m_oTreeExt->SelectNode(chosen)) m_oTreeExt->SelectNode(kPriceListNode);
}

void frmItemsDetails::pvNodeActivate(const std::string& Key) {
    try {
        m_sNode = Key;
        // The node is saved, so the next opening of the form chooses it again.
        m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
        pvEnableBomCommands();
        pvEnableBarCodeCommand();
        // The placeholder starts a new bill. On success pvNewBom rebuilds the tree and chooses the
        // new bill.
        if (Key == kNewBomNode) {
            pvNewBom();
            return;
        }
        // Called for every node. Anything but a bill clears the totals line.
        pvBomTotals();
        if (const std::string bom = pvBomOfNode(Key); !bom.empty()) {
            // The bill is remembered, so production planning can be filtered by it.
            m_sBom = bom;
            auto rows = Rows("BomsDetails");
            if (rows && rows->fieldIndex("Bom_ID") >= 0)
                m_oGrids["geBomsDetails"]->Bind(rows, "Bom_ID", pelta::Variant(bom));
            m_oBound["geBomsDetails"] = rows;
            return;
        }
        // The lots are read before the lookup below, so the new recordset differs from the bound
        // one and the grid is bound again.
        if (Key == kLotsNode) pvRefreshLots();
        if (const ListNode* node = FindListNode(Key)) {
            auto rows = Rows(node->SubList);
            // A grid is bound again only when its sub-list's recordset differs from the one it
            // shows.
            if (rows && m_oBound[node->Grid] != rows) {
                m_oGrids[node->Grid]->Bind(rows);
                m_oBound[node->Grid] = rows;
            }
            // The preview shows the barcode of the row the grid stands on.
            if (std::string_view(node->Grid) == "geBarCodes") pvBarCodeRow();
            return;
        }
        // Any other key is either a document node or a group. pvOpenDocuments ignores keys it does
        // not list.
        pvOpenDocuments(Key);
    } catch (...) {
        ShowError("m_oTreeExt_NodeActivate", kObjectName, "Продукт/материал");
    }
}

// The lots are read anew each time their node is shown.
void frmItemsDetails::pvRefreshLots() {
    // An item that has not been saved has no lots to read.
    if (Key().empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("Itm_ID", pelta::Variant(Key()));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemsLotsSaldo", request.get());
    // When the call fails, or the response has no lots, the previous lots stay.
    if (!response) return;
    if (auto lots = RecordsetProperty(response.get(), "ItemLotsSaldo"))
        m_oRows["ItemLotsSaldo"] = lots;
}

pelta::ObjectRef frmItemsDetails::DocumentList(const std::string& NodeKey) const {
    auto it = m_oDocs.find(NodeKey);
    // Gives null for a node whose list has not been opened yet.
    return it == m_oDocs.end() ? pelta::ObjectRef() : it->second;
}

void frmItemsDetails::pvOpenDocuments(const std::string& NodeKey) {
    const DocumentNode* node = nullptr;
    // The keys are unique, so at most one node matches.
    for (const DocumentNode& d : kDocumentNodes)
        if (NodeKey == d.Key) node = &d;
    // An item without a key opens no documents.
    if (!node || Key().empty()) return;
    pelta::ObjectRef list = DocumentList(NodeKey);
    // Each list is created on the node's first activation and kept. If InitClientSite fails, the
    // list is not kept, so the next activation tries again.
    if (!list) {
        list = CreateFrameworkObject(node->ProgID);
        if (!list) {
            m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", std::string(node->ProgID)),
                            vbExclamation);
            return;
        }
        if (auto* control = pelta::query<IZonListControl>(list.get()))
            if (!control->InitClientSite(m_oSite.get())) return;
        m_oDocs[NodeKey] = list;
    }
    // The other library reads the criterion as written here. Production
    // planning is filtered by the chosen bill of materials.
    std::string filter = "Itm_ID=" + pelta::criteriaLiteral(Key());
    if (std::string_view(node->ProgID) == "PeltaCrm15.ctxMrpDocuments") {
        // Production planning uses the last bill shown, or the default bill, or the first row of
        // the bills.
        std::string bom = m_sBom;
        if (auto boms = Rows("Boms"); bom.empty() && boms && boms->recordCount() > 0) {
            auto b = boms->clone();
            // The comma operator moves to the first row, and then the test checks that a row
            // exists.
            if (b->find("IsDefault = True") || (b->moveFirst(), !b->eof()))
                bom = C2Str(b->value("ID"));
        }
        filter = "Bom_ID=" + pelta::criteriaLiteral(bom);
    }
    pelta::Variant args[] = {pelta::Variant(filter)};
    // The filter is applied on every activation, so the planning list follows the bill shown last.
    list->invoke("InitFilter", pelta::CallKind::Method, args);
}

}  // namespace PeltaNom15

namespace PeltaNom15 {

// The button of a selector attribute. Items and partners are chosen in their
// lists (pvPickRecord); a cost centre by a code or a name typed by the
// person, looked up among the cost centres of the attribute's kind, empty
// text clearing the attribute.
void frmItemsDetails::pvPickAttribute(const std::string& Field) {
    // The default lot is chosen among the item's lots.
    if (Field == "DefaultLot") return pvPickLot();
    // Item and partner fields are handled by pvPickRecord. Any other field goes on to the cost
    // centres.
    if (pvPickRecord(Field)) return;
    // Each cost-centre field searches its own kind: CcStruct_ID uses "Type = 0". Fields not listed
    // here do nothing.
    static const std::pair<const char*, int32_t> kKinds[] = {
        {"CcStruct_ID", 0}, {"CcProject_ID", 1}, {"CcOther_ID", 2}};
    for (const auto& [field, type] : kKinds)
        if (Field == field)
            pvPickByCodeOrName(Field, Reference("CostCenter"), "Type = " + std::to_string(type),
                               "Не е намерен център на себестойност '%1'.");
}

// The default lot among the item's lots in stock in any store.
void frmItemsDetails::pvPickLot() {
    // An unsaved item has no lots, which the person is told.
    if (Key().empty()) {
        m_oForm->MsgBox("Продуктът още няма партиди.", vbInformation);
        return;
    }
    // The lots selector is created on first use and kept.
    if (!MakeSelector(m_oForm->ClientSite().get(), m_oLotsSelector,
                      [] { return CreateRegisteredClass("frmItemsLotsSelector"); }))
        return;
    auto* lots = pelta::query<IZonLotsSelector>(m_oLotsSelector.get());
    if (!lots) return;
    // The selector is filtered by this item.
    lots->InitFilter(Key(), "{00000000-0000-0000-0000-000000000001}");
    pelta::Variant item, lot;
    // Cancelling leaves the attribute as it was.
    if (!ChooseInSelector(m_oLotsSelector.get(), "Партиди", item, lot)) return;
    // The lot is set as if the person had entered it.
    m_oAttribExt->UserSetValue("DefaultLot", lot);
}

// The price with VAT follows the price (and the price the price with VAT) by
// the item's VAT rate, to the item's decimals of prices with VAT.
void frmItemsDetails::pvPriceWithVat(IGridExtender& Grid, const std::string& Column) {
    // Only the price, the VAT flag and the price with VAT lead to a recalculation.
    if (Column != "BasePrice" && Column != "IsVat" && Column != "BasePriceWithVat") return;
    pelta::Decimal vat;
    // A VAT value that cannot be converted leaves both prices as they are. A null or empty VAT
    // counts as 0, which gives a factor of 1.
    try {
        const pelta::Variant v = m_rsHead->value("Vat");
        if (!v.isNull() && !v.isEmpty()) vat = v.toDecimal();
    } catch (const pelta::Error&) {
        return;
    }
    // Example: a VAT of 20 gives a factor of 1.2.
    const pelta::Decimal factor = pelta::Decimal(1) + vat / pelta::Decimal(100);
    pelta::Variant scale = m_rsHead->fieldIndex("VatPriceScale") >= 0
                               ? m_rsHead->value("VatPriceScale")
                               : pelta::Variant();
    // The decimals come from the item's own scale, else the DefVatPriceScale parameter, else 2,
    // and are kept between 0 and 8.
    if (scale.isNull() || scale.isEmpty()) scale = pvParameter("DefVatPriceScale");
    const int32_t decimals =
        scale.isNull() || scale.isEmpty() ? 2 : std::clamp<int32_t>(C2Lng(scale), 0, 8);
    // A change of the VAT flag is treated like a change of the price.
    const bool fromPrice = Column != "BasePriceWithVat";
    const pelta::Variant given = Grid.CurrentValue(fromPrice ? "BasePrice" : "BasePriceWithVat");
    if (given.isNull() || given.isEmpty()) return;
    const pelta::Decimal value = given.toDecimal();
    // Example: a price of 10 with a factor of 1.2 and 2 decimals gives 12.00. Going back, 12 gives
    // 10, rounded to 8 decimals. A factor of zero is never divided by.
    if (fromPrice)
        Grid.SetCurrentValue("BasePriceWithVat", pelta::Variant((value * factor).round(decimals)));
    else if (!factor.isZero())
        Grid.SetCurrentValue("BasePrice", pelta::Variant((value / factor).round(8)));
}

// A price of a type that generated price lists are formed on: the service
// proposes their rows, which replace the generated rows of the same type and
// measure (or are added).
void frmItemsDetails::pvProposePrices() {
    auto* grid = m_oGrids["gePriceList"].get();
    auto prices = Rows("PriceList");
    // Nothing is proposed without a current row or for a generated row itself.
    if (!grid->HasCurrentRow() || !prices || C2Bool(grid->CurrentValue("IsAutoGener"))) return;
    const std::string type = C2Str(grid->CurrentValue("PriceList_ID"));
    const pelta::Variant price = grid->CurrentValue("BasePrice");
    // A price type and a price are both required.
    if (type.empty() || price.isNull() || price.isEmpty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("PriceListType", pelta::Variant(type));
    request->writeProperty("Price", price);
    request->writeProperty("Itm_ID", m_rsHead->value("ID"));
    request->writeProperty("Measure", grid->CurrentValue("Measure_ID"));
    request->writeProperty("VAT", pelta::Variant(C2Bool(grid->CurrentValue("IsVat"))));
    // The item's dimensions are sent only when the item has them.
    if (auto dims = Rows("ItemsDimensions"))
        request->writeProperty("ItemsDimensions", pelta::Variant(pelta::ObjectRef(dims)));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemPlProposal", request.get());
    if (!response) return;
    auto proposed = RecordsetProperty(response.get(), "List");
    if (!proposed || proposed->recordCount() == 0) return;
    for (proposed->moveFirst(); !proposed->eof(); proposed->moveNext()) {
        const std::string generated = C2Str(proposed->value("PriceList_ID"));
        auto row = prices->clone();
        // Looks among the generated rows of the proposal's type on a clone, so the grid's rows are
        // not filtered.
        row->setFilter(FilterEquals("PriceList_ID", generated) + " AND IsAutoGener = True");
        const std::string measure = C2Str(proposed->value("Measure_ID"));
        if (row->recordCount() > 0) row->moveFirst();
        // Skips deleted rows and rows of another measure, until a live row with the proposal's
        // measure is found.
        while (!row->eof() && (row->status() == pelta::RowStatus::Deleted ||
                               C2Str(row->value("Measure_ID")) != measure))
            row->moveNext();
        // When no generated row matches, the filter is cleared and a row with a new ID is added.
        if (row->eof()) {
            row->clearFilter();
            row->addNew();
            row->setValue("ID", pelta::Variant(pelta::newGuidString()));
        }
        for (size_t i = 0; i < proposed->fieldCount(); ++i) {
            const std::string& field = proposed->fieldDef(i).name;
            // Every proposed field but ID is copied where the row has it, so an existing row keeps
            // its own ID.
            if (field != "ID" && row->fieldIndex(field) >= 0)
                row->setValue(field, proposed->value(i));
        }
        row->update();
    }
    // Refreshed to show the replaced and added generated rows.
    grid->Refresh();
}

// The item and partner attributes are chosen in the items' and the partners'
// lists, shown as selectors; each selector is made when first needed and
// kept while the form lives. The first chosen row is taken.
bool frmItemsDetails::pvPickRecord(const std::string& Field) {
    static constexpr std::string_view kItemFields[] = {"SecItm_ID", "AccItm_ID",
                                                       "VariantParentItm_ID"};
    static constexpr std::string_view kPartnerFields[] = {"ProducerCg_ID", "ImporterCg_ID"};
    // Tests which set of fields this field belongs to, items or partners.
    const bool item =
        std::find(std::begin(kItemFields), std::end(kItemFields), Field) != std::end(kItemFields);
    const bool partner = std::find(std::begin(kPartnerFields), std::end(kPartnerFields), Field) !=
                         std::end(kPartnerFields);
    // False lets the caller try the cost-centre fields.
    if (!item && !partner) return false;
    const bool made = item ? pvPickInSelector(Field, m_oItemsSelector,
                                              [this] { return CreateItemsSelector(this); })
                           : pvPickInSelector(Field, m_oPartnersSelector,
                                              [this] { return CreateContragentsSelector(this); });
    // A selector that cannot be made is reported by the name of its list.
    if (!made)
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1",
                               std::string(item ? "ctxItems" : "ctxContragents")),
                        vbExclamation);
    // True for every item or partner field, whether or not anything was chosen.
    return true;
}

}  // namespace PeltaNom15
