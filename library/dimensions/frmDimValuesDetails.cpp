/*
 * Edits one value of a dimension's list in a detail form that the class factory can create by
 * name. The fetch and the save send the key of the dimension given by SetDimension, so it must be
 * set before the form is shown. The answer supplies the dimension's list, which a new value joins,
 * the list's values, which are offered as parents, and the products and partners that link to the
 * value, each shown in a read-only grid chosen from the side tree. Refusals with codes 10 and 11
 * are turned into messages on the code or the name field.
 */
#include "library/dimensions/frmDimValuesDetails.h"

#include <tuple>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmDimValuesDetails";
// The caption of the parent row with an empty key, offered first so that a value can be top-level.
constexpr const char* kNoParent = "(Няма)";
// The key of the side tree's root; the two link nodes hang below it.
constexpr const char* kRoot = "#0";

// Registered during static initialisation, so the form can be created from its name, which the
// selector names as its detail form.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmDimValuesDetails>()); });

// The head controls are bound to fields of the value's record.
DetailDefinition DimValuesDetails() {
    DetailDefinition d;
    d.Caption = frmDimValuesDetails::kCaption;
    d.ObjectName = kObjectName;
    d.HelpID = 2651;
    d.LayoutKey = "{5B7D2E94-1C3A-4F68-A2D0-9E6B4C8F1A37}";
    d.ListName = "ctxDimensions";
    d.NeedList = "frmDimValuesSelector|ctxDimensions";
    d.ReadOperation = "GetNomDimValuesDetails";
    d.UpdateOperation = "UpdNomDimValuesDetails";
    d.Controls = {
        Control("txtCode", ControlKind::Text, "Код", "Code"),
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("txtName2", ControlKind::Text, "Име 2", "Name2"),
        Control("cboParent", ControlKind::Combo, "Родител", "P_ID"),
        Control("txtSeqNo", ControlKind::Number, "Пореден номер", "SeqNo"),
        Control("chkIsActive", ControlKind::CheckBox, "Активна", "IsActive"),
        Control("chkIsDefault", ControlKind::CheckBox, "По подразбиране", "IsDefault"),
        Control("txtNote", ControlKind::Note, "Забележка", "Note"),
    };
    // The usage counts NumItems and NumCgs are shown but never edited.
    for (auto [name, caption, field] :
         {std::tuple{"txtNumItems", "Използвана в продукти", "NumItems"},
          std::tuple{"txtNumCgs", "Използвана в контрагенти", "NumCgs"}}) {
        ControlDecl uses = Control(name, ControlKind::Number, caption, field);
        uses.ReadOnly = true;
        d.Controls.push_back(uses);
    }
    d.Controls.push_back(Control("trvLists", ControlKind::Tree, "Списъци", {}, "Списъци"));
    // Each grid is declared with the key of the side tree node that shows it.
    d.Controls.push_back(Control("geItems", ControlKind::Grid, "Връзки от продукти", {},
                                 frmDimValuesDetails::kItemsNode));
    d.Controls.push_back(Control("geContragents", ControlKind::Grid, "Връзки от контрагенти", {},
                                 frmDimValuesDetails::kPartnersNode));
    return d;
}

}  // namespace

frmDimValuesDetails::frmDimValuesDetails() : cDetailFrame(DimValuesDetails()) {}

// The products and the partners that carry the value, read only, each on a
// node of the side tree.
bool frmDimValuesDetails::pvInitForm() {
    // Both link grids are made read-only. The form fails to open when the grids, the tree or the
    // splitter cannot be created.
    const GridDecl grids[] = {
        {"geItems",
         2654,
         {Bound("Code", "Код"), Bound("Name", "Продукт/материал"), Bound("ID", "ID", false)}},
        {"geContragents",
         2655,
         {Bound("Code", "Код"), Bound("Name", "Контрагент"), Bound("ID", "ID", false)}},
    };
    if (!pvCreateGrids(grids)) return false;
    for (const GridDecl& g : grids)
        m_oGrids[g.Control]->SetAllowEdit(false);
    m_oTreeExt = CreateTreeExtender(this, "trvLists", 2656);
    m_oSplitterExt = CreateSplitterExtender(this, "#1", 0.3);
    if (!m_oTreeExt || !m_oSplitterExt) return false;
    m_oTreeExt->AddNode({}, kRoot, "Списъци");
    m_oTreeExt->AddNode(kRoot, kItemsNode, "Връзки от продукти");
    m_oTreeExt->AddNode(kRoot, kPartnersNode, "Връзки от контрагенти");
    m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) { pvNodeActivate(Key); };
    return true;
}

// Only the two link nodes are remembered, under "TreeLists", and pvFillControls reopens that node
// next time. An error here is printed, not raised.
void frmDimValuesDetails::pvNodeActivate(const std::string& Key) {
    try {
        if (Key != kItemsNode && Key != kPartnersNode) return;
        m_oForm->SaveSetting("TreeLists", pelta::Variant(Key));
    } catch (...) {
        PrintError("m_oTreeExt_NodeActivate", kObjectName);
    }
}

// The event handlers are cleared before the extenders are released, so no event reaches the form
// during teardown; the base class is terminated last, even after an error.
void frmDimValuesDetails::Terminate() {
    try {
        if (m_oSplitterExt) m_oSplitterExt->SetPosition(m_oSplitterExt->Position());
        if (m_oTreeExt) m_oTreeExt->Events() = {};
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
    m_oTreeExt.reset();
    m_oSplitterExt.reset();
    cDetailFrame::Terminate();
}

// The dimension key is sent whether or not it is set; when SetDimension was not called it is
// empty.
void frmDimValuesDetails::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Dimensions", pelta::Variant(m_sDimID));
}

void frmDimValuesDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Dimensions", pelta::Variant(m_sDimID));
}

// The list comes from the first dimension row and stays empty when none is answered. The two link
// recordsets are kept by name in m_oRows, where Rows() finds them for the grids.
void frmDimValuesDetails::pvTakeResponse(pelta::PropertyBag& Response, bool) {
    m_sListID.clear();
    if (auto dim = RecordsetProperty(&Response, "Dimensions"); dim && dim->recordCount() > 0) {
        dim->moveFirst();
        m_sListID = C2Str(dim->value("DimList_ID"));
    }
    m_rsValues = RecordsetProperty(&Response, "DimValues");
    for (const char* links : {"Items", "Contragents"})
        m_oRows[links] = RecordsetProperty(&Response, links);
}

// A new value gets a fresh key, the dimension's list when known, no default mark and SeqNo 0.
void frmDimValuesDetails::pvNewRecord() {
    m_rsHead->setValue("ID", pelta::Variant(pelta::newGuidString()));
    if (!m_sListID.empty()) m_rsHead->setValue("DimList_ID", pelta::Variant(m_sListID));
    m_rsHead->setValue("IsDefault", pelta::Variant(false));
    m_rsHead->setValue("SeqNo", pelta::Variant(int32_t{0}));
}

// The parents offered: none, or any other value of the list.
void frmDimValuesDetails::pvFillControls() {
    // The value being edited is left out so it cannot become its own parent; a new record has an
    // empty key, so every value is offered for it.
    auto parents = pelta::makeRef<pelta::Recordset>();
    parents->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 38});
    parents->appendField(pelta::FieldDef{"FullName", pelta::FieldType::Text, 500});
    parents->open();
    parents->addNew();
    parents->setValue("ID", pelta::Variant(std::string()));
    parents->setValue("FullName", pelta::Variant(std::string(kNoParent)));
    parents->update();
    if (m_rsValues && m_rsValues->recordCount() > 0) {
        auto v = m_rsValues->clone();
        for (v->moveFirst(); !v->eof(); v->moveNext()) {
            if (C2Str(v->value("ID")) == m_sKey && !m_sKey.empty()) continue;
            parents->addNew();
            parents->setValue("ID", v->value("ID"));
            parents->setValue("FullName", v->value("FullName"));
            parents->update();
        }
    }
    // After the batch update the combo shows FullName and stores ID.
    parents->updateBatch();
    m_oForm->SetControlList("cboParent", parents, "ID", {"FullName"});
    // A grid is bound only when its links came in the answer.
    for (auto [grid, links] :
         {std::pair{"geItems", "Items"}, std::pair{"geContragents", "Contragents"}})
        if (auto rows = Rows(links)) m_oGrids[grid]->Bind(rows);
    // Any remembered setting other than the partners' node falls back to the products' node.
    std::string node = C2Str(m_oForm->GetSetting("TreeLists", pelta::Variant(kItemsNode)));
    if (node != kPartnersNode) node = kItemsNode;
    m_oTreeExt->SelectNode(node);
}

bool frmDimValuesDetails::pvIsCorrect() {
    // Only spaces count as blank here, so a name of spaces is refused while one of tabs passes.
    if (pvText("txtName").find_first_not_of(' ') == std::string::npos) {
        m_oForm->ShowMessage("txtName", "Невалидно име");
        m_oForm->SetFocus("txtName");
        return false;
    }
    return true;
}

// Code 10 is a duplicate code and names the value that already holds it; code 11 is a duplicate
// name. Every other code is left to the frame to show.
frmDimValuesDetails::SaveRefusal frmDimValuesDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                                    pelta::PropertyBag&, int32_t) {
    const std::string name = C2Str(Response.readProperty("BllName"));
    switch (C2Lng(Response.readProperty("BllError"))) {
        case 10:
            m_oForm->ShowMessage(
                "txtCode", Printf("Вече съществува стойност '%1' с този код", name),
                "Дублиране на код", "Използвайте текстовото поле, за да модифицирате кода.");
            m_oForm->SetFocus("txtCode");
            return SaveRefusal::Handled;
        case 11:
            m_oForm->ShowMessage("txtName", "Вече съществува стойност с това име.",
                                 "Дублиране на име",
                                 "Използвайте текстовото поле, за да модифицирате името.");
            m_oForm->SetFocus("txtName");
            return SaveRefusal::Handled;
        default:
            return SaveRefusal::Show;
    }
}

}  // namespace PeltaNom15
