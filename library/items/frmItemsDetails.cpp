/*
 * Edits one product or material as a detail frame through the "GetNomItemsDetails",
 * "UpdNomItemsDetails" and "DelNomItems" operations. Its definition adds the attachment,
 * list-tree, barcode and attribute controls. `pvTakeResponse` stores each sub-list of `SubLists`
 * and each reference recordset, and binds the combos and attribute lists. `pvNewRecord` fills
 * defaults, or the fields held in `m_oCopy`, which `pvCopy` sets only while it runs the New
 * command. Before a save, `pvIsCorrect` runs the head checks and then the list checks. `pvUpload`
 * then stamps new rows, `pvWriteSaveRequest` sends every sub-list, and `pvSaveRefused` sends known
 * service errors to the matching control. `m_bFromCopy` and `m_bUploaded` let `pvIsModified` treat
 * a copied or once-sent new record as changed.
 */
#include "library/items/frmItemsDetails.h"
#include "library/items/frmItemsPrintLabel.h"

#include <set>
#include <tuple>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdAttachments.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/items/frmItemsAttribs.h"
#include "library/items/mdLiveRows.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

// The tree of lists and its grids (frmItemsDetailsLists.cpp), the barcode
// preview (frmItemsDetailsBarcode.cpp).
std::vector<ControlDecl> ItemListControls();
std::vector<ControlDecl> ItemBarcodeControls();

namespace {

constexpr const char* kObjectName = "frmItemsDetails";
constexpr const char* kLayoutKey = "{3C7B9E21-4D8A-4F16-A2E5-9B0D6C1F7E38}";
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за автоматична "
    "генерация на пореден уникален номер.";
constexpr const char* kNameHint = "Използвайте текстовото поле, за да модифицирате името.";
constexpr const char* kAttribGrid = "geAttribs";
constexpr const char* kAttachmentsNode = "Прикачени файлове";

// A read-only picture control with no caption and no bound field.
ControlDecl Picture(const char* Name, const char* Group) {
    ControlDecl c = Control(Name, ControlKind::Picture, {}, {}, Group);
    c.ReadOnly = true;
    return c;
}

DetailDefinition ItemsDetails() {
    DetailDefinition d;
    d.Caption = "Продукт/материал";
    d.ObjectName = kObjectName;
    d.HelpID = 2102;
    d.LayoutKey = kLayoutKey;
    d.ListName = "ctxItems";
    d.NeedList = "ctxItems|ctxPr";
    d.ReadOperation = "GetNomItemsDetails";
    d.UpdateOperation = "UpdNomItemsDetails";
    d.DeleteOperation = "DelNomItems";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код:", "Code", "Общи"),
        Control("txtName", ControlKind::Text, "Име:", "Name", "Общи"),
        Control("cboItmType", ControlKind::Combo, "Тип:", "ItmType_ID", "Общи"),
        Control("cboMeasure", ControlKind::Combo, "Мярка:", "Measure_ID", "Общи"),
        Control("cboStore", ControlKind::Combo, "Склад:", "CgStore_ID", "Общи"),
        Control("cboGroup", ControlKind::Combo, "Група:", "DimValue_ID", "Общи"),
        Control("lblGroupRequired", ControlKind::Label, {}, {}, "Общи"),
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive", "Общи"),
        Control("chkIsAccQuo", ControlKind::CheckBox, "Счет. отчитане по количество", "IsAccQuo",
                "Общи"),
        Control("chkIsAccPr", ControlKind::CheckBox, "Счет. отчитане по признаци", "IsAccPr",
                "Общи"),
        Control("rchNoteRtf", ControlKind::RichText, " Забележка", "NoteRtf", "Общи"),
        // The picture of the default attachment.
        Picture("imgPicture", "Преглед"),
    };
    for (ControlDecl& c : AttachmentControls("att", kAttachmentsNode))
        d.Controls.push_back(std::move(c));
    for (ControlDecl& c : ItemListControls())
        d.Controls.push_back(std::move(c));
    for (ControlDecl& c : ItemBarcodeControls())
        d.Controls.push_back(std::move(c));
    TakeFiles(d.Controls, "geAttachments");
    d.AttribGrid = kAttribGrid;
    d.AttribGroups = kItemAttribGroups;
    // Each item attribute's declaration goes into the definition so the attribute grid shows it.
    for (const ItemAttribute& a : ItemAttributes())
        d.Attributes.push_back(a.Decl);
    return d;
}

// Strips spaces and tabs only. For example, "  ab \t" gives b=2 and last non-blank 3, so the
// length is 2 and the result is "ab". An all-blank string gives empty.
std::string Trim(const std::string& Text) {
    const auto b = Text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return Text.substr(b, Text.find_last_not_of(" \t") - b + 1);
}

// Audit fields are left out of copies of the head and of measure rows.
bool IsAudit(const std::string& Field) {
    return Field == "CU" || Field == "CD" || Field == "LU" || Field == "LD";
}

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsDetails>()); });

}  // namespace

frmItemsDetails::frmItemsDetails() : cDetailFrame(ItemsDetails()) {}

// The same names are the response properties read, the lists checked for pending rows, the lists
// stamped before a save and the request properties sent. The static vector is built once.
const std::vector<std::string>& frmItemsDetails::SubLists() {
    static const std::vector<std::string> names = {
        "PriceList",        "SupplPrice",   "ItemsMeasures",    "ItemsParts",       "RatePrices",
        "ItemsDimensions",  "BarCodes",     "ItemsCodes",       "ItmMinQuo",        "ItemsShelves",
        "ItemsAttachments", "ItemsSimilar", "ItemsPermissions", "ItemMaterialBoms", "Boms",
        "BomsDetails",      "Activities",   "ItemsPrefSuppl",   "ItemsVariantDef"};
    return names;
}

bool frmItemsDetails::pvInitForm() {
    // Without the lists or the barcode preview, form setup fails.
    if (!pvCreateLists() || !pvCreateBarCodePreview()) return false;
    // The panes keep their sizes with the form's settings.
    for (const char* setting :
         {"SplitterAdditional", "SplitterAttrib", "SplitterLists", "SplitterBarCodes"}) {
        // Each splitter starts at 0.5 and saves under its own setting name; a failure stops setup.
        auto splitter = CreateSplitterExtender(this, setting, 0.5);
        if (!splitter) return false;
        m_oSplitters.push_back(splitter);
    }
    // Errors from picking an attribute are shown here and do not propagate.
    m_oAttribExt->Events().ButtonClick = [this](const std::string& Field) {
        try {
            pvPickAttribute(Field);
        } catch (...) {
            ShowError("m_oAttribExt_ButtonClick", kObjectName, m_oDef.Caption);
        }
    };
    // OwnerKey reads the head's ID each time it is called, so a new record's generated key is
    // used; it is empty when there is no head.
    BindAttachments(
        {.Form = m_oForm.get(),
         .Connection = m_oConnection.get(),
         .Grid = m_oGrids["geAttachments"].get(),
         .Preview = "attPreview",
         .Note = "attNote",
         .Picture = "imgPicture",
         .OwnerField = "Itm_ID",
         .OwnerKey = [this] { return C2Str(Head() ? Head()->value("ID") : pelta::Variant()); },
         .Object = kObjectName,
         .Caption = m_oDef.Caption});
    // These numeric commands are not handled by `pvExecute` itself and go on to `pvBomCommand`.
    m_oForm->AddCommand(117, "Нова рецепта...\tCtrl+Shift+N", "Рецепти");
    m_oForm->AddCommand(243, "Редакция...\tF2", "Рецепти");
    m_oForm->AddCommand(310, "Дублиране\tCtrl+D", "Рецепти");
    m_oForm->AddCommand(340, "Актуализация цени на рецепта", "Рецепти");
    m_oForm->AddCommand(323, "Актуализация цени на съставки на рецепта", "Рецепти");
    m_oForm->AddCommand(kCmdImportBom, "Импорт от друг продукт...\tCtrl+I", "Рецепти");
    m_oForm->AddCommand(kCmdExportBom, "Експорт във файл...", "Рецепти");
    m_oForm->AddCommand(kCmdPrintLabel, "Етикет на продукт...", "tools");
    m_oForm->AddCommand(kCmdPickGroup, "Избор на група...\tCtrl+G", "edit");
    m_oForm->SetCommandTooltip(kCmdPickGroup,
                               "Избор на група от стойностите на дименсията (Ctrl+G)");
    return true;
}

void frmItemsDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    m_oAcceptedBarCodes.clear();
    // Every sub-list slot is assigned from this response, so a list from an earlier response is
    // not kept.
    for (const std::string& name : SubLists())
        m_oRows[name] = RecordsetProperty(&Response, name);
    m_oRows["ItemLotsSaldo"] = RecordsetProperty(&Response, "ItemLotsSaldo");
    static const char* const kReferences[] = {
        "ItemType",    "Measure",    "PriceListType", "Currency",  "Store",
        "Dimensions",  "DimValues",  "Shelves",       "Groups",    "Items",
        "StateActive", "CostCenter", "DutyTariffs",   "FinStruct", "Intrastat"};
    // References are replaced only when present. A response with none leaves the existing
    // references and combo lists untouched.
    bool any = false;
    for (const char* name : kReferences)
        if (auto rs = RecordsetProperty(&Response, name)) {
            m_oRefs[name] = rs;
            any = true;
        }
    if (any) {
        auto list = [&](const std::string& control, const char* reference) {
            auto rs = Reference(reference);
            // Only references with both ID and Name columns are bound to a combo.
            if (rs && rs->fieldIndex("ID") >= 0 && rs->fieldIndex("Name") >= 0)
                m_oForm->SetControlList(control, rs, "ID", {"Name"});
        };
        list("cboItmType", "ItemType");
        list("cboMeasure", "Measure");
        list("cboStore", "Store");
        list("cboGroup", "DimValues");
        for (const ItemAttribute& a : ItemAttributes()) {
            // An attribute with an empty reference name gets no list.
            auto rs = *a.Reference ? Reference(a.Reference) : RecordsetRef();
            if (!rs || rs->fieldIndex("ID") < 0 || rs->fieldIndex("Name") < 0) continue;
            // A tree list is used only for a TreeList editor whose reference has P_ID.
            const bool tree =
                a.Decl.Editor == AttribEditor::TreeList && rs->fieldIndex("P_ID") >= 0;
            m_oAttribExt->SetList(a.Decl.Field, rs, "ID", "Name", tree ? "P_ID" : "");
        }
        pvSetLists();
    }
    // A fetch clears the copy mark; any response, fetch or save, clears the sent mark.
    if (Fetched) m_bFromCopy = false;
    m_bUploaded = false;
    // After a save the lists are the saved ones: the tree shows them again.
    if (!Fetched) pvBuildTree();
}

// Returns the ID of the first reference row whose flag is true. It is empty when the reference is
// missing or empty, or has no such flag column. The clone keeps the shared reference's cursor
// where it was.
pelta::Variant frmItemsDetails::pvDefault(const char* Name, const char* Flag) {
    auto rs = Reference(Name);
    if (!rs || rs->recordCount() == 0 || rs->fieldIndex(Flag) < 0) return {};
    auto r = rs->clone();
    return r->find(std::string(Flag) + " = True") ? r->value("ID") : pelta::Variant();
}

void frmItemsDetails::pvNewRecord() {
    // Empty values and fields the head lacks are skipped, so a missing parameter leaves the
    // recordset's own default.
    auto set = [&](const std::string& field, const pelta::Variant& v) {
        if (!v.isEmpty() && m_rsHead->fieldIndex(field) >= 0) m_rsHead->setValue(field, v);
    };
    // A new record carries a key of its own until the service keeps it.
    set("ID", pelta::Variant(pelta::newGuidString()));
    // The copy path takes the copied head fields, resets BomCount to 0 and copies each measure
    // row. Each copy gets a fresh key, and its Itm_ID and audit fields are left out. The early
    // return keeps the plain-record defaults from overwriting the copied values.
    if (m_oCopy) {
        for (const auto& [field, value] : m_oCopy->Head)
            set(field, value);
        m_bFromCopy = true;
        set("BomCount", pelta::Variant(0));
        if (auto measures = Rows("ItemsMeasures"); measures && m_oCopy->Measures)
            ForLiveRows(m_oCopy->Measures, [&](pelta::Recordset& r) {
                measures->addNew();
                for (size_t i = 0; i < measures->fieldCount(); ++i) {
                    const std::string& field = measures->fieldDef(i).name;
                    if (field != "Itm_ID" && !IsAudit(field) && r.fieldIndex(field) >= 0)
                        measures->setValue(field, r.value(field));
                }
                measures->setValue("ID", pelta::Variant(pelta::newGuidString()));
                measures->update();
            });
        return;
    }
    for (const char* flag : {"IsVatAllowed", "IsAccPr", "IsAccQuo", "IsVat"})
        set(flag, pelta::Variant(true));
    for (const char* flag : {"IsRatePrice", "IsDma", "IsService"})
        set(flag, pelta::Variant(false));
    set("CgStore_ID", pvParameter("DefCgStore_ID"));
    // The default item type also decides IsService, from that type's own flag when the column
    // exists.
    const pelta::Variant type = pvDefault("ItemType");
    set("ItmType_ID", type);
    if (!type.isEmpty()) {
        // `type` came from this reference, so it exists here.
        auto t = Reference("ItemType")->clone();
        if (t->find(FilterEquals("ID", C2Str(type))) && t->fieldIndex("IsService") >= 0)
            set("IsService", pelta::Variant(C2Bool(t->value("IsService"))));
    }
    set("Measure_ID", pvDefault("Measure"));
    set("Currency_ID", pvDefault("Currency"));
    set("Intrastat_ID", pvDefault("Intrastat", "IsDefault"));
    set("TaxGroup", pelta::Variant(2));
    set("Vat", pvParameter("Vat"));
    set("PriceScale", pvParameter("DefPriceScale"));
    set("VatPriceScale", pvParameter("DefVatPriceScale"));
    set("BasicMeasureScale", pelta::Variant(0));
    set("BomCount", pelta::Variant(0));
}

void frmItemsDetails::pvFillControls() {
    // The "required" label is shown only while the group dimension is required, and is blank
    // otherwise.
    m_oForm->SetControlValue(
        "lblGroupRequired",
        pelta::Variant(pvGroupRequired() ? "Задължителен реквизит" : std::string()));
    FillAttachments(m_oForm.get(), m_oRows["ItemsAttachments"], "attPreview", "imgPicture");
    // The tree of lists is rebuilt on every fill.
    pvBuildTree();
}

// A list (1) or several-values (7) dimension marked IsRequired.
bool frmItemsDetails::pvGroupRequired() {
    const std::string dimension = C2Str(pvParameter("DefItmDimension_ID"));
    auto dims = Reference("Dimensions");
    // Not required when there is no default dimension parameter, no dimensions or no IsRequired
    // column.
    if (dimension.empty() || !dims || dims->recordCount() == 0 ||
        dims->fieldIndex("IsRequired") < 0)
        return false;
    auto d = dims->clone();
    if (!d->find(FilterEquals("ID", dimension))) return false;
    const int32_t type = C2Lng(d->value("ValueType"));
    return (type == 1 || type == 7) && C2Bool(d->value("IsRequired"));
}

std::string frmItemsDetails::pvAttribute(const char* Field) {
    // Empty when the attribute extender is missing.
    return m_oAttribExt ? C2Str(m_oAttribExt->Value(Field)) : std::string();
}

bool frmItemsDetails::pvIsModified() {
    // A new record that was sent once and refused is the user's edits.
    if (m_sKey.empty() && (m_bFromCopy || m_bUploaded)) return true;
    // Any grid still in edit state counts as a change.
    for (const auto& [name, grid] : m_oGrids)
        if (grid->EditState()) return true;
    // Lists changed without a grid: bills of materials, rows of a copy.
    for (const std::string& name : SubLists()) {
        auto rows = Rows(name);
        if (!rows || rows->recordCount() == 0) continue;
        // Pending rows are counted on a clone, so the shared list's filter is left as it was.
        auto r = rows->clone();
        r->setFilter(pelta::FilterGroup::Pending);
        if (r->recordCount() > 0) return true;
    }
    return false;
}

// ---- the checks before a save, in their order -----------------------------------------

bool frmItemsDetails::pvCheckHead() {
    // A name of only spaces or tabs is refused.
    if (Trim(pvText("txtName")).empty()) {
        m_oForm->ShowMessage("txtName", "Невалидно име");
        return false;
    }
    if (pvText("cboItmType").empty()) {
        m_oForm->ShowMessage("cboItmType", "Невалиден тип на продукт");
        return false;
    }
    if (pvText("cboMeasure").empty()) {
        m_oForm->ShowMessage("cboMeasure", "Невалидна мярка");
        return false;
    }
    // The group, when the default item dimension requires a value.
    if (pvGroupRequired() && pvText("cboGroup").empty()) {
        m_oForm->ShowMessage("cboGroup", "Невалидна дименсия");
        return false;
    }
    // A second measure needs its ratio among the measure facets.
    for (const char* field : {"SecMeasure_ID", "SecMeasure2_ID"}) {
        // Each non-empty second measure must appear as a Measure_ID among the item's measure rows,
        // or the save is refused on that attribute.
        const std::string measure = pvAttribute(field);
        if (measure.empty()) continue;
        bool found = false;
        ForLiveRows(Rows("ItemsMeasures"), [&](pelta::Recordset& r) {
            found = found || C2Str(r.value("Measure_ID")) == measure;
        });
        if (!found) {
            pvShowAttribMessage(field, "Моля въведете валидно отношение м/у мерките");
            return false;
        }
    }
    // Each precision must be a whole number from 0 to High. An empty, null or blank value is
    // skipped. A value that fails to convert is invalid. For example, 2.5 fails the rounding test,
    // and 9 fails for VatPriceScale, whose High is 8.
    struct Scale {
        const char* Field;
        const char* Caption;
        int32_t High;
    };
    for (const Scale& s : {Scale{"BasicMeasureScale", "Прецизност в осн. мярка", 4},
                           Scale{"VatPriceScale", "Прецизност крайна цена с ДДС", 8},
                           Scale{"PriceScale", "Прецизност крайна цена с TO%", 8}}) {
        const pelta::Variant v = m_oAttribExt->Value(s.Field);
        if (v.isEmpty() || v.isNull() || (v.isString() && Trim(v.str()).empty())) continue;
        bool valid = true;
        try {
            const pelta::Decimal d = v.toDecimal();
            valid = d == d.round(0) && !(d < pelta::Decimal(0)) && !(pelta::Decimal(s.High) < d);
        } catch (const pelta::Error&) {
            valid = false;
        }
        if (!valid) {
            pvShowAttribMessage(s.Field, Printf("Стойността на полето '%1' трябва да е между 0 и "
                                                "%2.",
                                                std::string(s.Caption), s.High));
            return false;
        }
    }
    // Only leaves of the directions may be chosen.
    const std::string direction = pvAttribute("FinStruct_ID");
    // A direction that is some row's P_ID has children, so it is an intermediate node and is
    // refused.
    if (auto fin = Reference("FinStruct"); !direction.empty() && fin && fin->recordCount() > 0) {
        auto f = fin->clone();
        if (f->find(FilterEquals("P_ID", direction))) {
            pvShowAttribMessage("FinStruct_ID",
                                "Могат да се избират само крайни разклонения от списъка. "
                                "Междинните възли в структурата не са позволени за избор.",
                                "Невалидно направление",
                                "Използвайте падащия списък, за да изберете елемент без "
                                "наследници в йерархията с направления.");
            return false;
        }
    }
    return true;
}

bool frmItemsDetails::pvCheckLists() {
    // Each grid validates its own rows first, and the first failure stops the check.
    for (const auto& [name, grid] : m_oGrids)
        if (!grid->ValidateRows()) return false;
    // No facet on the base measure itself.
    const std::string base = pvText("cboMeasure");
    bool onBase = false;
    ForLiveRows(Rows("ItemsMeasures"), [&](pelta::Recordset& r) {
        onBase = onBase || C2Str(r.value("Measure_ID")) == base;
    });
    if (onBase) {
        std::string code = base;
        if (auto m = Reference("Measure"); m && m->recordCount() > 0) {
            auto r = m->clone();
            if (r->find(FilterEquals("ID", base))) code = C2Str(r->value("Code"));
        }
        m_oForm->ShowMessage(
            "geMeasures", Printf("За основната мярка '%1' не може да бъде дефиниран фасет.", code),
            "Невалиден фасет.");
        return false;
    }
    // One price per price-list type, supplier and measure.
    auto prices = Rows("PriceList");
    // The check runs only when both Measure_ID and PriceList_ID exist. A missing Cg_ID or
    // Currency_ID column counts as an empty string in the key. So two rows with the same type,
    // supplier and measure but different currencies pass, and a repeat of all four fails.
    if (prices && prices->fieldIndex("Measure_ID") >= 0) {
        const char* type = "PriceList_ID";
        const bool hasSupplier = prices->fieldIndex("Cg_ID") >= 0;
        // A type holds a price per currency as well.
        const bool hasCurrency = prices->fieldIndex("Currency_ID") >= 0;
        std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
        bool twice = false;
        if (prices->fieldIndex(type) >= 0)
            ForLiveRows(prices, [&](pelta::Recordset& r) {
                // `twice` stays true once any emplace finds the tuple already in the set.
                twice = !seen.emplace(C2Str(r.value(type)),
                                      hasSupplier ? C2Str(r.value("Cg_ID")) : std::string(),
                                      C2Str(r.value("Measure_ID")),
                                      hasCurrency ? C2Str(r.value("Currency_ID")) : std::string())
                             .second ||
                        twice;
            });
        if (twice) {
            m_oForm->ShowMessage(
                {}, "Този тип ценова листа, доставчик и мярка вече са въведени в списъка.",
                "Дублиране на запис в ценови листи",
                "Използвайте селектора на доставчик или падащите списъци за избор на тип ценова "
                "листа или мярка, за да изберете различни стойности.");
            return false;
        }
    }
    return true;
}

bool frmItemsDetails::pvIsCorrect() {
    // List checks run only after the head passes.
    return pvCheckHead() && pvCheckLists();
}

void frmItemsDetails::pvUpload() {
    // Set before anything else, so a new record whose save is refused still counts as modified.
    m_bUploaded = true;
    const std::string id = C2Str(m_rsHead->value("ID"));
    // The service flag follows the type.
    if (auto types = Reference("ItemType");
        types && types->recordCount() > 0 && m_rsHead->fieldIndex("IsService") >= 0) {
        auto t = types->clone();
        // IsService is made to match the flag of the type chosen in the combo, and is written only
        // when it differs.
        if (t->find(FilterEquals("ID", pvText("cboItmType"))) && t->fieldIndex("IsService") >= 0 &&
            !SameValue(t->value("IsService"), m_rsHead->value("IsService")))
            m_rsHead->setValue("IsService", pelta::Variant(C2Bool(t->value("IsService"))));
    }
    // New rows of the sub-lists carry their own key and the item's.
    for (const std::string& name : SubLists()) {
        auto rows = Rows(name);
        if (!rows || rows->fieldIndex("ID") < 0) continue;
        auto r = rows->clone();
        r->setFilter(pelta::FilterGroup::Pending);
        if (r->recordCount() == 0) continue;
        // Only rows with New status are stamped: a blank ID gets a fresh GUID, and Itm_ID is set
        // to the item's ID where the comment below allows.
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            if (r->status() != pelta::RowStatus::New) continue;
            if (C2Str(r->value("ID")).empty())
                r->setValue("ID", pelta::Variant(pelta::newGuidString()));
            // A bill's rows name their component in Itm_ID, and the bills
            // that use the item are not the item's own rows.
            if (r->fieldIndex("Itm_ID") >= 0 && name != "BomsDetails" && name != "ItemMaterialBoms")
                r->setValue("Itm_ID", pelta::Variant(id));
            r->update();
        }
    }
}

void frmItemsDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // For a new record m_sKey is empty, so the ID sent is empty. Every present sub-list goes in
    // whole.
    Request.writeProperty("ID", pelta::Variant(m_sKey));
    for (const std::string& name : SubLists())
        if (auto rs = Rows(name)) Request.writeProperty(name, pelta::Variant(pelta::ObjectRef(rs)));
}

frmItemsDetails::SaveRefusal frmItemsDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                            pelta::PropertyBag&, int32_t) {
    const int32_t code = C2Lng(Response.readProperty("BllError"));
    const std::string item = C2Str(Response.readProperty("BllItem"));
    // Known BllError codes are shown against the matching control and reported as handled. Any
    // other code returns Show for the frame's own message.
    switch (code) {
        case 10:
            // Code 10 with a barcode key points at the barcode grid, moving to the offending row
            // when its key is given. Without that key, it points at the item code field.
            if (!C2Str(Response.readProperty("BllBarCode_ID")).empty()) {
                const std::string row = C2Str(Response.readProperty("BllRowID"));
                if (!row.empty()) m_oGrids["geBarCodes"]->MoveToRow(FilterEquals("ID", row));
                m_oForm->ShowMessage(
                    "geBarCodes",
                    Printf("Вече съществува баркод на продукт '%1' с този код.", item),
                    "Дублиране на код", "Използвайте текстовото поле, за да модифицирате кода");
            } else {
                m_oForm->ShowMessage("txtCode",
                                     Printf("Вече съществува продукт '%1' с този код", item),
                                     "Дублиране на код", kCodeHint);
            }
            return SaveRefusal::Handled;
        case 11:
            m_oForm->ShowMessage("txtName", "Вече съществува продукт с това име.",
                                 "Дублиране на име", kNameHint);
            return SaveRefusal::Handled;
        case 8103:
            m_oForm->ShowMessage({}, Printf("Дублиране на код на признак от категория '%1'", item),
                                 "Дублиране на код", kCodeHint);
            return SaveRefusal::Handled;
        case 8104:
            m_oForm->ShowMessage({}, Printf("Дублиране на име на признак от категория '%1'", item),
                                 "Дублиране на име", kNameHint);
            return SaveRefusal::Handled;
        default:
            return SaveRefusal::Show;
    }
}

bool frmItemsDetails::pvExecute(int32_t CommandID) {
    // The dispatch order is copy, save barcode, pick group, print label; anything else goes to
    // `pvBomCommand`.
    if (CommandID == kCmdCopy) return pvCopy();
    if (CommandID == kCmdSaveBarCode) {
        pvSaveBarCode();
        return true;
    }
    if (CommandID == kCmdPickGroup) {
        pvPickGroup();
        return true;
    }
    // The label of the product as saved (a new one has none yet).
    if (CommandID == kCmdPrintLabel) {
        if (m_rsHead && m_rsHead->recordCount() > 0) {
            m_rsHead->moveFirst();
            PrintItemLabel(m_oSite.get(), this, C2Str(m_rsHead->value("ID")));
        }
        return true;
    }
    return pvBomCommand(CommandID);
}

bool frmItemsDetails::pvCopy() {
    // With no head row there is nothing to copy, and the command still counts as handled.
    if (!m_rsHead || m_rsHead->recordCount() == 0) return true;
    // The item as the controls show it, without what makes it itself.
    CopySource copy;
    m_rsHead->moveFirst();
    for (size_t i = 0; i < m_rsHead->fieldCount(); ++i) {
        const std::string& field = m_rsHead->fieldDef(i).name;
        // The copy leaves out ID, Code, audit fields, BomCount, and every field whose name starts
        // with "Bar" or "Suppl". `rfind(prefix, 0) == 0` is a prefix test.
        if (field == "ID" || field == "Code" || IsAudit(field) || field == "BomCount" ||
            field.rfind("Bar", 0) == 0 || field.rfind("Suppl", 0) == 0)
            continue;
        copy.Head.emplace_back(field, m_rsHead->value(i));
    }
    // Copied values are replaced by what the bound controls show, so unsaved edits carry over;
    // Code is never copied.
    for (const auto& c : m_oDef.Controls)
        if (!c.Field.empty() && c.Field != "Code" && m_rsHead->fieldIndex(c.Field) >= 0)
            for (auto& [field, value] : copy.Head)
                if (field == c.Field) value = pvControlField(c.Name);
    if (auto measures = Rows("ItemsMeasures")) copy.Measures = measures->clone();
    // `m_oCopy` lives only while the New command runs, and that command's `pvNewRecord` reads it.
    // Resetting it afterwards makes a later New a plain one.
    m_oCopy = std::move(copy);
    m_oForm->Execute(kCmdNew);
    m_oCopy.reset();
    return true;
}

// The group picked in the selector of the group dimension's values, where
// a value can be added or changed too; one made there joins the field's
// choices.
void frmItemsDetails::pvPickGroup() {
    const std::string dimension = C2Str(pvParameter("DefItmDimension_ID"));
    auto dims = Reference("Dimensions");
    auto d = dims ? dims->clone() : RecordsetRef();
    // Without the default item dimension, or when it is not among the dimensions, the person is
    // warned and nothing is picked.
    if (dimension.empty() || !d || !d->find(FilterEquals("ID", dimension))) {
        m_oForm->MsgBox("Няма дименсия за група на продуктите.", vbExclamation);
        return;
    }
    // The selector is made once and kept in m_oGroupSelector for later picks.
    if (!MakeSelector(m_oSite.get(), m_oGroupSelector,
                      [] { return CreateRegisteredClass("frmDimValuesSelector"); }))
        return;
    auto* init = pelta::query<IZonSelectorInit>(m_oGroupSelector.get());
    // The parameter joins the dimension key, "1", the current group and the dimension's name with
    // "|".
    const std::string param =
        dimension + "|1|" + pvText("cboGroup") + "|" + C2Str(d->value("Name"));
    if (!init || !init->Init(this, param)) return;
    pelta::Variant id, name;
    if (!ChooseInSelector(m_oGroupSelector.get(), {}, id, name)) return;
    auto values = Reference("DimValues");
    // A value the form has not seen is appended to the DimValues reference. The combo list is then
    // rebound so the new ID can be displayed.
    if (values && !values->clone()->find(FilterEquals("ID", C2Str(id)))) {
        values->addNew();
        values->setValue("ID", id);
        values->setValue("Name", name);
        if (values->fieldIndex("Dimension_ID") >= 0)
            values->setValue("Dimension_ID", pelta::Variant(dimension));
        values->update();
        m_oForm->SetControlList("cboGroup", values, "ID", {"Name"});
    }
    m_oForm->SetControlValue("cboGroup", id);
}

void frmItemsDetails::Terminate() {
    m_oCopy.reset();
    // The tree's handlers are cleared before the extender is released.
    if (m_oTreeExt) m_oTreeExt->Events() = {};
    m_oTreeExt.reset();
    m_oSplitters.clear();
    m_oBound.clear();
    m_oDocs.clear();
    m_oBarCodeFields.clear();
    TerminateRefs(m_oItemsSelector, m_oPartnersSelector, m_oBomsSelector, m_oLotsSelector,
                  m_oGroupSelector);
    // The base frame terminates last, after this form's own references are dropped.
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
