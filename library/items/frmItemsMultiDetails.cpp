/*
 * Edits several items at once. The definition built here (caption, layout, list names, read and
 * update operations, and the attribute groups and declarations) is handed to cMultiDetailFrame at
 * construction. MultiAttributes joins a general group 0 with those item editor attributes whose
 * editor is not a selector. It is called once for the definition and again in pvTakeResponse to
 * bind each attribute's list. The overrides supply the response's lists, the rule for required
 * fields and the check that only a leaf direction is chosen.
 */
#include "library/items/frmItemsMultiDetails.h"

#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/items/frmItemsAttribs.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsMultiDetails";
constexpr const char* kCaption = "Продукти/материали";

using attrib::Check;
using attrib::Entry;
using attrib::List;

// The general group, then the item editor's attributes that are not picked
// in another nomenclature's list.
std::vector<AttributeDef> MultiAttributes() {
    // Group 0 is the general group that MultiDetails names "Общи" in AttribGroups. These head
    // fields come before the item attributes.
    std::vector<AttributeDef> out{
        Check(0, "Активни", "IsActive", "Указва дали продуктите са активни"),
        List(0, "Тип", "ItmType_ID", "ItemType", "Указва тип на продуктите"),
        List(0, "Склад по подразбиране", "CgStore_ID", "Store",
             "Указва склад по подразбиране на продуктите"),
        List(0, "Мярка по подразбиране", "Measure_ID", "Measure",
             "Указва мярка по подразбиране на продуктите"),
        Check(0, "Счетоводно отчитане по признаци", "IsAccPr",
              "Указва счетоводно отчитане по признаци на продуктите"),
        Check(0, "Счетоводно отчитане по количество", "IsAccQuo",
              "Указва счетоводно отчитане по количество на продуктите"),
        Entry(0, "Забележка", "Note", "Забележка към продуктите."),
    };
    // Selector attributes are left out, so an attribute picked from another nomenclature's list
    // never appears in this form.
    for (const ItemAttribute& a : ItemAttributes())
        if (a.Decl.Editor != AttribEditor::Selector) out.push_back(a);
    return out;
}

DetailDefinition MultiDetails() {
    DetailDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.LayoutKey = "{8D41E6B2-5C97-4A3F-9E18-2B7D0C6A4F53}";
    d.ListName = "ctxItems";
    d.NeedList = "ctxItems|ctxPr";
    d.ReadOperation = "GetNomItemsMultiDetails";
    d.UpdateOperation = "UpdNomItemsMultiDetails";
    d.AttribGrid = "geAttribs";
    // Group 0 is put in front of the item editor's groups, so the general attributes above and
    // those copied from ItemAttributes share one numbering of groups.
    d.AttribGroups = std::string("0|Общи|") + kItemAttribGroups;
    for (const AttributeDef& a : MultiAttributes())
        d.Attributes.push_back(a.Decl);
    return d;
}

// Registers the form under kObjectName with a factory that makes a new instance each time it is
// invoked.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsMultiDetails>()); });

}  // namespace

frmItemsMultiDetails::frmItemsMultiDetails() : cMultiDetailFrame(MultiDetails()) {}

void frmItemsMultiDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    // Each named recordset found in the response is kept in m_oRefs under its own name. A name
    // missing from the response leaves any earlier entry in place.
    for (const char* name : {"ItemType", "Measure", "Store", "Currency", "DutyTariffs", "Intrastat",
                             "FinStruct", "Required"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    for (const AttributeDef& a : MultiAttributes()) {
        // An attribute gets no list if it has no reference name, or if its list lacks the ID or
        // Name column. The list is bound as a tree, with P_ID as parent, only when the editor is
        // TreeList and the list has that field; otherwise it is flat.
        auto rs = *a.Reference ? Reference(a.Reference) : RecordsetRef();
        if (!rs || rs->fieldIndex("ID") < 0 || rs->fieldIndex("Name") < 0) continue;
        const bool tree = a.Decl.Editor == AttribEditor::TreeList && rs->fieldIndex("P_ID") >= 0;
        m_oAttribExt->SetList(a.Decl.Field, rs, "ID", "Name", tree ? "P_ID" : "");
    }
    // The base frame takes the response only after the lists are bound.
    cMultiDetailFrame::pvTakeResponse(Response, Fetched);
}

bool frmItemsMultiDetails::pvRequired(const std::string& Field) {
    auto required = Reference("Required");
    // If there is no Required list, or it is empty, or it has no Field column, then no field is
    // required.
    if (!required || required->recordCount() == 0 || required->fieldIndex("Field") < 0)
        return false;
    // A field is required when some row of the list has it in Field. The search runs on a clone of
    // the list.
    return required->clone()->find(FilterEquals("Field", Field));
}

// Only a leaf of the directions may be given to the items.
bool frmItemsMultiDetails::pvIsCorrect() {
    // The check runs only when the direction was changed in this edit, so other changes to items
    // that already carry an inner node are not blocked.
    if (!Changed().count("FinStruct_ID")) return true;
    const std::string direction = C2Str(m_oAttribExt->Value("FinStruct_ID"));
    auto fin = Reference("FinStruct");
    // An empty direction, or a missing or empty directions list, passes the check.
    if (direction.empty() || !fin || fin->recordCount() == 0) return true;
    // A direction is a leaf when no row names it as its P_ID. Example: with rows A (no parent) and
    // B (P_ID A), choosing B passes, while choosing A finds B, so the message is shown and the
    // check fails.
    if (!fin->clone()->find(FilterEquals("P_ID", direction))) return true;
    pvShowAttribMessage("FinStruct_ID",
                        "Могат да се избират само крайни разклонения от списъка. Междинните "
                        "възли в структурата не са позволени за избор.",
                        "Невалидно направление",
                        "Използвайте падащия списък, за да изберете елемент без наследници в "
                        "йерархията с направления.");
    return false;
}

}  // namespace PeltaNom15
