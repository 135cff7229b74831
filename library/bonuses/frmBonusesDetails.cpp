/*
 * Builds the detail form of one loyalty programme and runs its life cycle through the cDetailFrame
 * hooks. BonusesDetails makes the definition that feeds the base constructor. pvInitForm creates
 * the grids, the tree, the splitters and the event handlers. pvTakeResponse and pvFillControls
 * load a read response into the grids and the reference lists, and pvIsCorrect, pvWriteSaveRequest
 * and pvSaveRefused cover saving. The Lists table ties each tree node to its grid, its rows' name
 * and the programme types that use it; pvLockControls rebuilds the tree from that table, and
 * m_oInUse, which it fills, limits the checks to the lists shown.
 */
#include "library/bonuses/frmBonusesDetails.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Used both as the registered class name and as the source name in every error report of the form.
constexpr const char* kObjectName = "frmBonusesDetails";
// Key of the tree's root node; pvNodeActivate ignores it, so only list nodes are ever remembered.
constexpr const char* kRoot = "#0";
constexpr const char* kDateTitle = "Невалидна дата";
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
    "автоматична генерация на пореден уникален номер.";

// The lists by node, with their grid and rows, and the types that use them.
struct BonusList {
    // Key of the list's node in trvLists, compared with m_oInUse and with the saved TreeLists
    // setting.
    const char* Node;
    const char* Caption;
    const char* Grid;
    // Name of the recordset property in the read response and the save request, and the key under
    // which the rows sit in m_oRows.
    const char* Rows;
    // Values of BonusType that show the list. For example, type 5 shows the coefficients and the
    // ranges, type 4 shows only the vouchers, and type 2 shows the coefficients and the partners.
    std::vector<int32_t> Types;
};

// Built once on first use and shared by every instance. This order is also the order of the tree's
// nodes, of the row checks and of the save request's properties.
const std::vector<BonusList>& Lists() {
    static const std::vector<BonusList> lists = {
        {"#1", "Коефициенти", "geDimValues", "BonusDimValues", {1, 2, 3, 5}},
        {"#2", "Интервали", "geRanges", "Rows", {1, 3, 5}},
        {"#3", "Контрагенти", "geCgs", "BonusCgs", {2}},
        {"#4", "Ваучери", "geVouchers", "BonusVouchers", {3, 4}},
    };
    return lists;
}

// Each Lists entry adds its grid as a control under its tree node, so the form's grids follow that
// table.
DetailDefinition BonusesDetails() {
    DetailDefinition d;
    d.Caption = "Програма за лоялност";
    d.ObjectName = kObjectName;
    d.HelpID = 2712;
    d.LayoutKey = "{A41E8B3C-2D6F-4C95-8E07-7B1F5A9C3D62}";
    d.ListName = "ctxBonuses";
    d.ReadOperation = "GetNomBonusesDetails";
    d.UpdateOperation = "UpdNomBonusesDetails";
    d.DeleteOperation = "DelNomBonuses";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код", "Code"),
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
        Control("cobBonusType", ControlKind::Combo, "Тип", "BonusType"),
        Control("rchNote", ControlKind::Note, "Забележка", "Note"),
        Control("trvLists", ControlKind::Tree, "Списъци", {}, "Списъци"),
    };
    for (const BonusList& l : Lists())
        d.Controls.push_back(Control(l.Grid, ControlKind::Grid, l.Caption, {}, l.Node));
    d.AttribGrid = "geAttribs";
    // The first argument of each attribute below is its group number and matches the numbers in
    // this string: the first four attributes go to group 1 and the three dates to group 2.
    d.AttribGroups = "1|Основни|2|Периоди";
    for (const AttributeDef& a : {
             attrib::List(1, "Група документи", "GrpDocType_ID", "DocTypes",
                          "Указва група документи или тип документ, при приключването на които "
                          "се натрупват бонус точки по програмата."),
             attrib::Pick(1, "Продукт за бонус точки", "BonusItm_ID", "BonusItmName",
                          "Указва продукт, с който при продажба се усвояват бонус точки "
                          "натрупани по програма от тип [i]Бонус точки за продукти по "
                          "каталог[/i]."),
             attrib::Check(1, "Точки при усвояване", "IsActiveWhenConsumed",
                           "Указва дали при усвояване на натрупани точки по програмата, тази "
                           "продажба да отчита бонус точки."),
             attrib::List(1, "Дименсия групи", "Dimension_ID", "ItmDimensions",
                          "Указва дименсия, по която се настройва [i]Коефициенти[/i] в раздел "
                          "[i]Списъци[/i]. Ако е празна се използва [i]Дименсия за групи[/i] на "
                          "продукти от [b]Администрация | Настройки[/b]."),
             attrib::Entry(2, "Активна от", "FD",
                           "Указва начална дата (вкл.), от която стартира програмата за "
                           "лоялност. Ако е празно, то програмата се счита за стартирана."),
             attrib::Entry(2, "Активна до", "TD",
                           "Указва крайна дата (вкл.), на която приключва програмата за "
                           "лоялност. Ако е празно, то програмата продължава без да приключва "
                           "автоматично."),
             attrib::Entry(2, "Усвояване преди", "PointsValidDate",
                           "Указва крайна дата (вкл.), преди която могат да се усвояват бонус "
                           "точки натрупани по програмата. Ако е празно, то няма ограничение "
                           "като период на използване на натрупаните точки."),
         })
        d.Attributes.push_back(a.Decl);
    return d;
}

// Builds an in-memory list for the type combo. Its IDs run from 1 to 5 in the order of kTypes, so
// the first name gets ID 1, the value pvNewRecord sets. These IDs are the type numbers that Lists,
// pvLockControls and pvIsCorrect compare.
RecordsetRef BonusTypes() {
    static const char* const kTypes[] = {
        "Бонус точки за търговска отстъпка", "Бонус точки за продукти по каталог",
        "Ваучери за търговска отстъпка", "Ваучери за промо продукт",
        "Доп. схема ТО спрямо съдържание на текущ документ"};
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Long);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    int32_t id = 0;
    for (const char* name : kTypes) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(++id));
        rs->setValue("Name", pelta::Variant(std::string(name)));
        rs->update();
    }
    // Commits the added rows to the recordset before the combo receives it.
    rs->updateBatch();
    return rs;
}

// A column made from the field name alone, with no editor, for fields that a row carries but the
// grid does not edit.
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}

// Appends the key, the owner's key and CU, CD, LU and LD to a list's columns. Each of the four
// grids passes Bonus_ID as owner, the field pvBeforeUpdate fills with the programme's key.
std::vector<ColumnDecl> WithHidden(std::vector<ColumnDecl> Shown, const char* Owner) {
    for (const char* f : {"ID", Owner, "CU", "CD", "LU", "LD"})
        Shown.push_back(Hidden(f));
    return Shown;
}

// A value counts as blank when it is empty, null, or a string of spaces only. So "   " is blank,
// and "0" is not.
bool IsBlank(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() ||
           (v.isString() && v.str().find_first_not_of(' ') == std::string::npos);
}

// Whether both dates are given and `Later` is before `Earlier`.
bool Before(const pelta::Variant& Later, const pelta::Variant& Earlier) {
    if (IsBlank(Later) || IsBlank(Earlier)) return false;
    // Compares the dates' numeric day values. With Later on 5 March and Earlier on 10 March it
    // returns true. If either date is blank it returns false, so a missing date never fails a
    // check.
    return C2Date(Later).oa < C2Date(Earlier).oa;
}

// Initialised at static start-up, which registers the factory under kObjectName so the framework
// can create this form by that name.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmBonusesDetails>()); });

}  // namespace

// Each instance builds its own definition through BonusesDetails before the base class uses it.
frmBonusesDetails::frmBonusesDetails() : cDetailFrame(BonusesDetails()) {}

bool frmBonusesDetails::pvInitForm() {
    // Each grid's columns end with the hidden fields from WithHidden. The two partner grids also
    // carry Cg_ID hidden beside the CgName they show, and pvPickPartners fills both fields.
    const GridDecl grids[] = {
        {"geDimValues", 2713,
         WithHidden({Column("ListValue_ID", "Стойност на дименсия", EditorKind::Combo),
                     Column("Quotient", "Коефициент", EditorKind::Number, true, "#,##0.00####"),
                     Column("IsActive", "Активен", EditorKind::CheckBox)},
                    "Bonus_ID")},
        {"geRanges", 2714,
         WithHidden({Column("SeqNo", "No.", EditorKind::Number),
                     Column("FromPoints", "От", EditorKind::Number, true, "#,##0.00##"),
                     Column("ToPoints", "До", EditorKind::Number, true, "#,##0.00##"),
                     Column("Discount_ID", "Схема ТО", EditorKind::Combo)},
                    "Bonus_ID")},
        {"geCgs", 2715,
         WithHidden({Column("CgName", "Контрагент", EditorKind::Selector),
                     Column("FD", "От дата", EditorKind::Date),
                     Column("TD", "До дата", EditorKind::Date), Hidden("Cg_ID")},
                    "Bonus_ID")},
        {"geVouchers", 2716,
         WithHidden({Column("Code", "Ваучер", EditorKind::Text),
                     Column("CgName", "Контрагент", EditorKind::Selector),
                     Column("IsMultiUse", "Многократен", EditorKind::CheckBox),
                     Column("Note", "Забележка", EditorKind::Text),
                     Column("DocText", "Свързан док.", EditorKind::None),
                     Column("IsActive", "Активен", EditorKind::CheckBox), Hidden("Cg_ID")},
                    "Bonus_ID")},
    };
    // If any grid is not created, initialisation ends here, before the handlers below look the
    // grids up in m_oGrids.
    if (!pvCreateGrids(grids)) return false;
    // A row's partner is chosen in the partners' list shown as its cell's selector.
    for (const char* grid : {"geCgs", "geVouchers"})
        m_oGrids[grid]->Events().BeforeShowSelector = [this, grid](const std::string& Column,
                                                                   bool& Cancel) {
            // The grid's own selector is always cancelled. Only the CgName column then opens the
            // partners' selector; any other column opens nothing.
            Cancel = true;
            if (Column != "CgName") return;
            try {
                pvPickPartners(grid);
            } catch (...) {
                ShowError("m_oGridExt_BeforeShowSelector", kObjectName, m_oDef.Caption);
            }
        };
    for (const BonusList& l : Lists()) {
        const std::string grid = l.Grid;
        // Every grid's row commit goes through pvBeforeUpdate with the grid's name, where the row
        // is checked and given its keys or cancelled.
        m_oGrids[grid]->Events().BeforeUpdate = [this, grid](bool& Cancel) {
            pvBeforeUpdate(grid, Cancel);
        };
    }
    // The combo shows the Name of BonusTypes and stores its ID, which is what ControlValue later
    // returns to pvLockControls and pvIsCorrect.
    m_oForm->SetControlList("cobBonusType", BonusTypes(), "ID", {"Name"});
    m_oTypeFieldExt = CreateFieldExtender(m_oForm.get(), "cobBonusType");
    if (!m_oTypeFieldExt) return false;
    // Changing the type rebuilds the tree at once. An out-of-range type thrown by pvLockControls
    // is only printed here, and the tree stays as it was.
    m_oTypeFieldExt->Events().Change = [this] {
        try {
            pvLockControls();
        } catch (...) {
            PrintError("m_oTypeFieldExt_Change", kObjectName);
        }
    };
    m_oTreeExt = CreateTreeExtender(this, "trvLists", 2717);
    if (!m_oTreeExt) return false;
    m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) { pvNodeActivate(Key); };
    // Each of the three splitters must be created or the form fails to initialise; they are held
    // in m_oSplitters until Terminate clears them.
    for (const char* setting : {"SplitterAdditional", "SplitterAttrib", "SplitterLists"}) {
        auto splitter = CreateSplitterExtender(this, setting, 0.5);
        if (!splitter) return false;
        m_oSplitters.push_back(splitter);
    }
    m_oAttribExt->Events().ButtonClick = [this](const std::string& Field) {
        try {
            // Only the bonus product attribute has a button action here. When pvPickInSelector
            // reports false, the form says that the ctxItems form could not be created.
            if (Field == "BonusItm_ID" && !pvPickInSelector(Field, m_oItemsSelector, [this] {
                    return CreateItemsSelector(this);
                }))
                m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", std::string("ctxItems")),
                                vbExclamation);
        } catch (...) {
            ShowError("m_oAttribExt_ButtonClick", kObjectName, m_oDef.Caption);
        }
    };
    m_oAttribExt->Events().AfterUpdate = [this](const std::string& Field) {
        // A newly chosen dimension of groups re-filters the values offered in the coefficients
        // grid at once.
        if (Field == "Dimension_ID") pvDimValuesList();
    };
    return true;
}

void frmBonusesDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    (void)Fetched;
    // Each list's rows are assigned on every response, whether or not the response carries them,
    // unlike the reference lists below.
    for (const BonusList& l : Lists())
        m_oRows[l.Rows] = RecordsetProperty(&Response, l.Rows);
    // A reference list is replaced only when the response carries it, so one read earlier survives
    // a response without it.
    for (const char* name : {"DocTypes", "DiscountSchema", "ItmDimensions", "ItmDimValues"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    if (auto rs = Reference("DocTypes")) m_oAttribExt->SetList("GrpDocType_ID", rs, "ID", "Name");
    if (auto rs = Reference("ItmDimensions"))
        m_oAttribExt->SetList("Dimension_ID", rs, "ID", "Name");
    if (auto rs = Reference("DiscountSchema"))
        m_oGrids["geRanges"]->SetColumnList("Discount_ID", rs, "ID", {"Name"});
}

// A new programme has its key at once (its rows carry it), the document
// group of the settings, points for a trade discount, and points that count
// when they are consumed.
void frmBonusesDetails::pvNewRecord() {
    // The key is a new GUID string given at creation, so rows added before the first save can
    // already carry it as Bonus_ID.
    m_rsHead->setValue("ID", pelta::Variant(pelta::newGuidString()));
    // The settings' document group is copied only when it has a value; otherwise GrpDocType_ID
    // stays as the new record has it.
    const pelta::Variant group = pvParameter("DT_BLACK_DOCS_GRP_ID");
    if (!IsBlank(group)) m_rsHead->setValue("GrpDocType_ID", group);
    m_rsHead->setValue("BonusType", pelta::Variant(int32_t{1}));
    m_rsHead->setValue("IsActiveWhenConsumed", pelta::Variant(true));
}

void frmBonusesDetails::pvFillControls() {
    for (const BonusList& l : Lists())
        if (auto rows = Rows(l.Rows)) m_oGrids[l.Grid]->Bind(rows);
    pvDimValuesList();
    // Reopens the node last activated, with "#1" as the default. pvLockControls falls back to the
    // first list in use when that node is not in use.
    m_sNode = C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant("#1")));
    try {
        pvLockControls();
    } catch (...) {
        PrintError("pvFillControls", kObjectName);
    }
    // Deletion is offered only when m_sKey is not empty.
    m_oForm->EnableCommand(kCmdDelete, !m_sKey.empty());
}

// The values of the programme's dimension of groups, else of the products'
// groups.
void frmBonusesDetails::pvDimValuesList() {
    auto values = Reference("ItmDimValues");
    if (!values) return;
    // Example: with Dimension_ID blank and the parameter DefItmDimension_ID giving some key k,
    // only values whose Dimension_ID equals k are offered. With both blank, every value is
    // offered.
    std::string dimension = C2Str(m_oAttribExt->Value("Dimension_ID"));
    if (dimension.empty()) dimension = C2Str(pvParameter("DefItmDimension_ID"));
    m_oGrids["geDimValues"]->SetColumnList(
        "ListValue_ID",
        dimension.empty() ? values : RowsWhere(values, FilterEquals("Dimension_ID", dimension)),
        "ID", {"FullName"});
}

// The lists the type uses stay in the tree, the others leave it with their
// rows kept; the node shown stays when still there.
void frmBonusesDetails::pvLockControls() {
    const pelta::Variant shown = m_oForm->ControlValue("cobBonusType");
    // A blank type becomes 0, which no list uses, so the tree keeps only its root and every list
    // grid is hidden.
    const int32_t type = IsBlank(shown) ? 0 : C2Lng(shown);
    // Only 0 to 5 pass. Anything else throws before the tree is touched, which leaves the tree and
    // m_oInUse as they were.
    if (type < 0 || type > 5)
        throw pelta::Error(pelta::errc::InvalidProcedureCall, "Invalid bonus type",
                           std::string(kObjectName) + ".pvLockControls");
    m_oInUse.clear();
    // Copied before the rebuild, so the choice of node rests on the node shown before the rebuild
    // began.
    const std::string keep = m_sNode;
    m_oTreeExt->Clear();
    m_oTreeExt->AddNode({}, kRoot, "Списъци");
    for (const BonusList& l : Lists()) {
        const bool used = std::find(l.Types.begin(), l.Types.end(), type) != l.Types.end();
        // A grid that is not used is only hidden. Its rows stay, and pvWriteSaveRequest still
        // writes them.
        m_oForm->ShowControl(l.Grid, used);
        if (!used) continue;
        m_oTreeExt->AddNode(kRoot, l.Node, l.Caption);
        m_oInUse.push_back(l.Node);
    }
    if (m_oInUse.empty()) return;
    const bool kept = std::find(m_oInUse.begin(), m_oInUse.end(), keep) != m_oInUse.end();
    // Example: switching to type 2 while "#2" was shown leaves "#1" and "#3". Since "#2" is gone,
    // "#1" is selected.
    m_oTreeExt->SelectNode(kept ? keep : m_oInUse.front());
}

void frmBonusesDetails::pvNodeActivate(const std::string& Key) {
    try {
        // The root is never remembered, so m_sNode and the setting always name a list node.
        if (Key == kRoot) return;
        m_sNode = Key;
        m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
    } catch (...) {
        PrintError("m_oTreeExt_NodeActivate", kObjectName);
    }
}

bool frmBonusesDetails::pvIsModified() {
    // Only the grids' edit state is consulted here, including the grids of lists that are not in
    // use.
    for (const BonusList& l : Lists())
        if (m_oGrids[l.Grid]->EditState()) return true;
    return false;
}

// In this order: the name, the type, the dates of the programme, the rows
// of the lists in use, the partners' dates against the programme's.
bool frmBonusesDetails::pvIsCorrect() {
    if (pvText("txtName").find_first_not_of(' ') == std::string::npos) {
        m_oForm->ShowMessage("txtName", "Невалидно име за програма за лоялност");
        m_oForm->SetFocus("txtName");
        return false;
    }
    const pelta::Variant type = m_oForm->ControlValue("cobBonusType");
    // Unlike pvLockControls, which accepts 0, saving needs a type from 1 to 5.
    if (IsBlank(type) || C2Lng(type) < 1 || C2Lng(type) > 5) {
        m_oForm->ShowMessage("cobBonusType", "Невалиден тип на програма");
        m_oForm->SetFocus("cobBonusType");
        return false;
    }
    if (!pvDatesCorrect()) return false;
    for (const BonusList& l : Lists()) {
        // Grids of lists not in use are skipped, so rows hidden by a type change are never
        // validated here.
        if (std::find(m_oInUse.begin(), m_oInUse.end(), l.Node) == m_oInUse.end()) continue;
        if (!m_oGrids[l.Grid]->ValidateRows()) {
            // The tree moves to the failing list's node so that its grid comes into view.
            m_oTreeExt->SelectNode(l.Node);
            return false;
        }
    }
    return pvPartnerDatesCorrect();
}

bool frmBonusesDetails::pvDatesCorrect() {
    // The head recordset is read at its first row, which holds the programme.
    m_rsHead->moveFirst();
    const pelta::Variant from = m_rsHead->value("FD");
    const pelta::Variant to = m_rsHead->value("TD");
    const pelta::Variant points = m_rsHead->value("PointsValidDate");
    // Example: FD on 10 March with TD on 5 March fails here. A blank date on either side passes,
    // since Before then returns false.
    if (Before(to, from)) {
        pvShowAttribMessage(
            "TD", "Крайната дата трябва да е по-голяма или равна на началната дата на програмата.",
            kDateTitle);
        return false;
    }
    if (Before(points, from)) {
        pvShowAttribMessage(
            "PointsValidDate",
            "Датата трябва да е по-голяма или равна на началната дата на програмата.", kDateTitle);
        return false;
    }
    // Together with the check above, this requires the points' date to fall on or after both the
    // start and the end, whichever of them are given.
    if (Before(points, to)) {
        pvShowAttribMessage(
            "PointsValidDate",
            "Датата трябва да е по-голяма или равна на крайната дата на програмата.", kDateTitle);
        return false;
    }
    return true;
}

// A partner enrolled before the programme starts or after it ends.
bool frmBonusesDetails::pvPartnerDatesCorrect() {
    auto rows = Rows("BonusCgs");
    // Nothing is checked when the partners' list is not in use or has no rows, even if rows were
    // kept from another type.
    if (!rows || std::find(m_oInUse.begin(), m_oInUse.end(), "#3") == m_oInUse.end()) return true;
    m_rsHead->moveFirst();
    const pelta::Variant from = m_rsHead->value("FD");
    const pelta::Variant to = m_rsHead->value("TD");
    // A clone is walked, so the grid's current row moves only when an offending row is found.
    auto r = rows->clone();
    const char* message = nullptr;
    // The loop ends after the first offending row. moveNext still runs once more, but the bookmark
    // was already taken inside the body.
    for (r->moveFirst(); !r->eof() && !message; r->moveNext()) {
        // A partner with a blank start passes against any programme start, and a programme with a
        // blank end accepts any partner end.
        if (Before(r->value("FD"), from))
            message =
                "Списъкът с контрагенти съдържа начална дата преди начална дата на програмата.";
        else if (Before(to, r->value("TD")))
            message = "Списъкът с контрагенти съдържа крайна дата след крайна дата на програмата.";
        if (message) {
            m_oTreeExt->SelectNode("#3");
            m_oGrids["geCgs"]->SetCurrentBookmark(r->bookmark());
        }
    }
    if (!message) return true;
    m_oForm->ShowMessage("geCgs", message, kDateTitle);
    return false;
}

void frmBonusesDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // The programme's key is written as a string in its own property.
    Request.writeProperty("ID", pelta::Variant(C2Str(m_rsHead->value("ID"))));
    // Every list with rows is sent, including lists that the current type does not show.
    for (const BonusList& l : Lists())
        if (auto rs = Rows(l.Rows))
            Request.writeProperty(l.Rows, pelta::Variant(pelta::ObjectRef(rs)));
}

frmBonusesDetails::SaveRefusal frmBonusesDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                                pelta::PropertyBag&, int32_t) {
    const std::string name = C2Str(Response.readProperty("BllName"));
    // Error 10 is reported on the code field with the hint about leaving the code blank, and error
    // 11 on the name field; both return Handled. Every other error is returned as Show.
    switch (C2Lng(Response.readProperty("BllError"))) {
        case 10:
            m_oForm->ShowMessage(
                "txtCode", Printf("Вече съществува програма за лоялност '%1' с този код", name),
                "Дублиране на код", kCodeHint);
            m_oForm->SetFocus("txtCode");
            return SaveRefusal::Handled;
        case 11:
            m_oForm->ShowMessage(
                "txtName", Printf("Вече съществува програма за лоялност '%1' с това име", name),
                "Дублиране на име");
            m_oForm->SetFocus("txtName");
            return SaveRefusal::Handled;
        default:
            return SaveRefusal::Show;
    }
}

}  // namespace PeltaNom15
