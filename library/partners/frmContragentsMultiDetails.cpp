/*
 * Edits several partners at once in one attribute panel, built from the partner editor's
 * attributes plus a general group and one row per dimension. The constructor passes MultiDetails()
 * to cMultiDetailFrame. pvTakeResponse then fills the drop-down lists from the reference
 * recordsets in the answer, adds the dimension rows, lets the base class load the values, and
 * narrows cities and streets to the partners' own. pvFieldChanged keeps country, city, street and
 * postal code consistent as the person edits them. pvIsCorrect rejects an emptied required
 * dimension. pvWriteSaveRequest sends the dimension map back with the save. m_rsValues and
 * m_oRequired are refreshed on every response and read by the validation and save steps.
 */
#include "library/partners/frmContragentsMultiDetails.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/contracts/Framework.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsAttribs.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmContragentsMultiDetails";
constexpr const char* kCaption = "Контрагенти";
// The partners' dimensions, one row each, after the partner editor's groups.
constexpr const char* kDimensionsGroup = "8|Дименсии";
constexpr int32_t kDimensionsGroupNumber = 8;

using attrib::Check;
using attrib::Entry;
using attrib::List;

// The attributes the partner editor picks in another list and this editor
// offers as drop-down lists: the street among those of the chosen settlement
// (shown by its prefix and name), the cost centres among those of their type.
struct ListedPick {
    const char* Field;
    const char* Reference;  // of the answer
    const char* Shown;      // the shown field of the rows offered
    int32_t Type;           // a cost centre's type; -1 none
};
// The Street_ID list is built in pvNarrowStreets; the three cost-centre lists are filtered by Type
// in pvTakeResponse. An entry with Type -1 is skipped there.
constexpr ListedPick kListedPicks[] = {
    {"Street_ID", "Streets", "FullName", -1},
    {"CcStruct_ID", "CostCenter", "Name", 0},
    {"CcProject_ID", "CostCenter", "Name", 1},
    {"CcOther_ID", "CostCenter", "Name", 2},
};
// Picked among the partners in the partners' list.
constexpr const char* kPartnerPicks[] = {"InvCgOwn_ID", "CgForInvoice_ID"};

// Linear search over the table; returns nullptr for a field that is not listed.
const ListedPick* ListedPickOf(const std::string& Field) {
    for (const ListedPick& p : kListedPicks)
        if (Field == p.Field) return &p;
    return nullptr;
}

// The general group, then the partner editor's attributes.
std::vector<AttributeDef> MultiAttributes() {
    // These four belong to group 0, the "Общи" group put first in AttribGroups.
    std::vector<AttributeDef> out{
        Check(0, "Активни", "IsActive", "Указва дали контрагентите са активни"),
        List(0, "Тип", "CgType_ID", "ContragentType", "Указва тип на контрагентите"),
        List(0, "Дилър", "PrsOsp_ID", "Osp", "Дилър на контрагентите."),
        Entry(0, "Забележка", "Note", "Забележка към контрагентите."),
    };
    for (const CgAttribute& a : ContragentAttributes()) {
        out.push_back(a);
        // For a listed pick the editor becomes a drop-down and ShownField is cleared, so the
        // displayed text comes from the column passed to SetList.
        if (ListedPickOf(a.Decl.Field)) {
            out.back().Decl.Editor = AttribEditor::List;
            out.back().Decl.ShownField.clear();
        }
    }
    return out;
}

DetailDefinition MultiDetails() {
    DetailDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.LayoutKey = "{3F7B9C21-8E4D-4A60-B5D2-7C1E9A0F6B38}";
    d.ListName = "ctxContragents";
    d.NeedList = "ctxPr|ctxContragents";
    d.ReadOperation = "GetNomContragentsMultiDetails";
    d.UpdateOperation = "UpdNomContragentsMultiDetails";
    d.AttribGrid = "geAttribs";
    // Pipe-separated number|name pairs: "0|Общи|", then the editor's groups, then "8|Дименсии".
    d.AttribGroups = std::string("0|Общи|") + kCgAttribGroups + "|" + kDimensionsGroup;
    // Only the declarations are kept here. The reference names are read again by calling
    // MultiAttributes() in pvTakeResponse.
    for (const AttributeDef& a : MultiAttributes())
        d.Attributes.push_back(a.Decl);
    return d;
}

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmContragentsMultiDetails>()); });

}  // namespace

frmContragentsMultiDetails::frmContragentsMultiDetails() : cMultiDetailFrame(MultiDetails()) {}

bool frmContragentsMultiDetails::pvInitForm() {
    // The click handler is wired only after the base class has created m_oAttribExt.
    if (!cMultiDetailFrame::pvInitForm()) return false;
    m_oAttribExt->Events().ButtonClick = [this](const std::string& Field) {
        m_oAttribExt_ButtonClick(Field);
    };
    return true;
}

void frmContragentsMultiDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    // A name missing from the answer leaves whatever m_oRefs already held, so a partial answer
    // does not blank earlier lists.
    for (const char* name :
         {"ContragentType", "PriceListType", "Osp", "DiscountSchema", "Bonuses", "OwnPersons",
          "Countries", "Cities", "Streets", "CostCenter", "DimValues"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    for (const AttributeDef& a : MultiAttributes()) {
        // Attributes with an empty reference name are skipped, and so are lists lacking an "ID" or
        // "Name" column.
        auto rs = *a.Reference ? Reference(a.Reference) : RecordsetRef();
        if (!rs || rs->fieldIndex("ID") < 0 || rs->fieldIndex("Name") < 0) continue;
        // The OwnPrsMol_ID list keeps only the rows where IsMol is True.
        if (a.Decl.Field == "OwnPrsMol_ID") rs = RowsWhere(rs, "IsMol = True");
        m_oAttribExt->SetList(a.Decl.Field, rs, "ID", "Name");
    }
    // This runs after the generic loop, so it overrides the cost-centre lists. For example,
    // CcProject_ID gets only the rows matching "Type = 1". Street_ID (Type -1) is left to
    // pvNarrowStreets.
    for (const ListedPick& p : kListedPicks)
        if (p.Type >= 0)
            m_oAttribExt->SetList(
                p.Field, RowsWhere(Reference(p.Reference), "Type = " + std::to_string(p.Type)),
                "ID", p.Shown);
    // The dimension rows and their lists are put in place before the base class handles the
    // response.
    pvTakeDimensions(Response);
    cMultiDetailFrame::pvTakeResponse(Response, Fetched);
    // The settlements and streets offered follow the partners' own.
    auto head = RecordsetProperty(&Response, "Head");
    // Only the first Head row decides the narrowing. Without a Head row, cities and streets keep
    // the lists set above.
    if (head && head->recordCount() > 0) {
        head->moveFirst();
        pvNarrowCities(C2Str(head->value("Country_ID")));
        pvNarrowStreets(C2Str(head->value("City_ID")));
    }
}

// "Values" names the head field of each dimension: a list of that
// dimension's values in the dimensions' group; "Required" those every
// partner must have.
void frmContragentsMultiDetails::pvTakeDimensions(pelta::PropertyBag& Response) {
    // An answer without "Values" keeps the previous map. m_oRequired, by contrast, is rebuilt on
    // every answer.
    if (auto values = RecordsetProperty(&Response, "Values")) m_rsValues = values;
    m_oRequired.clear();
    if (auto required = RecordsetProperty(&Response, "Required");
        required && required->recordCount() > 0)
        for (required->moveFirst(); !required->eof(); required->moveNext())
            m_oRequired.insert(C2Str(required->value("Field")));
    // With no dimensions the required set is still kept, but no rows are added.
    if (!m_rsValues || m_rsValues->recordCount() == 0) return;
    // The set of declared fields ensures a dimension row is added only once across repeated
    // responses, while its value list is refreshed every time.
    std::set<std::string> declared;
    for (const AttribDecl& a : m_oAttribExt->Attributes())
        declared.insert(a.Field);
    // Walks a clone so the cursor of m_rsValues, which is sent later with the save, is not moved.
    auto rows = m_rsValues->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        const std::string field = C2Str(rows->value("Field"));
        if (field.empty()) continue;
        if (!declared.count(field)) {
            AttribDecl a;
            a.Group = kDimensionsGroupNumber;
            a.Caption = C2Str(rows->value("Name"));
            a.Field = field;
            a.Editor = AttribEditor::List;
            a.Help = "Стойност на дименсията за всички избрани контрагенти.";
            m_oAttribExt->AddAttribute(a);
        }
        // Each dimension offers only the "DimValues" rows whose Dimension_ID matches its own.
        m_oAttribExt->SetList(
            field,
            RowsWhere(Reference("DimValues"),
                      FilterEquals("Dimension_ID", C2Str(rows->value("Dimension_ID")))),
            "ID", "Name");
    }
}

// A required dimension the person emptied is told at its row.
bool frmContragentsMultiDetails::pvIsCorrect() {
    // Only a required field the person changed and left empty fails. An untouched field whose
    // values differ across partners passes. The check stops at the first failure.
    for (const std::string& field : m_oRequired) {
        if (!Changed().count(field) || !C2Str(m_oAttribExt->Value(field)).empty()) continue;
        pvShowAttribMessage(field, "Невалидна дименсия", "Невалидна стойност",
                            "Дименсията е задължителна: изберете стойност за контрагентите.");
        return false;
    }
    return true;
}

// The streets of the chosen settlement (all of them without one), shown by
// their prefix and name joined by a space.
void frmContragentsMultiDetails::pvNarrowStreets(const std::string& City) {
    auto streets = Reference("Streets");
    if (!streets) return;
    const std::string& city = City;
    // A fresh two-column list is built on every call. A prefix "X" and name "Y" give "X Y"; an
    // empty prefix gives just "Y".
    auto offered = pelta::makeRef<pelta::Recordset>();
    offered->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 0});
    offered->appendField(pelta::FieldDef{"FullName", pelta::FieldType::Text, 0});
    offered->open();
    // An empty city offers every street.
    auto rows = city.empty() ? streets->clone() : RowsWhere(streets, FilterEquals("City_ID", city));
    if (rows->recordCount() > 0) {
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string prefix = C2Str(rows->value("NamePrefix"));
            offered->addNew();
            offered->setValue("ID", rows->value("ID"));
            offered->setValue("FullName", pelta::Variant((prefix.empty() ? "" : prefix + " ") +
                                                         C2Str(rows->value("Name"))));
            offered->update();
        }
    }
    // The list is committed and set even when no rows matched, which leaves the drop-down empty.
    offered->updateBatch();
    m_oAttribExt->SetList("Street_ID", offered, "ID", "FullName");
}

// A partner picked in the partners' list for the fields that name one.
void frmContragentsMultiDetails::m_oAttribExt_ButtonClick(const std::string& Field) {
    try {
        // Only InvCgOwn_ID and CgForInvoice_ID open the partners' selector; other buttons are
        // ignored.
        if (std::find(std::begin(kPartnerPicks), std::end(kPartnerPicks), Field) ==
            std::end(kPartnerPicks))
            return;
        // The selector is held in m_oPartnersSelector and released in Terminate.
        if (!MakeSelector(m_oSite.get(), m_oPartnersSelector,
                          [this] { return CreateContragentsSelector(this); })) {
            m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", "ctxContragents"),
                            vbExclamation);
            return;
        }
        pelta::Variant id, name;
        if (!ChooseInSelector(m_oPartnersSelector.get(), kCaption, id, name)) return;
        // The shown name is set only if UserSetValue accepted the chosen ID.
        if (m_oAttribExt->UserSetValue(Field, id)) m_oAttribExt->SetShownText(Field, C2Str(name));
    } catch (...) {
        ShowError("m_oAttribExt_ButtonClick", kObjectName, kCaption);
    }
}

void frmContragentsMultiDetails::Terminate() {
    // The selector is released before the base class tears the frame down.
    TerminateRefs(m_oPartnersSelector);
    cMultiDetailFrame::Terminate();
}

void frmContragentsMultiDetails::pvNarrowCities(const std::string& Country) {
    auto cities = Reference("Cities");
    if (!cities) return;
    const std::string& country = Country;
    // An empty country offers every city.
    m_oAttribExt->SetList(
        "City_ID",
        country.empty() ? cities : RowsWhere(cities, FilterEquals("Country_ID", country)), "ID",
        "Name");
}

void frmContragentsMultiDetails::pvFieldChanged(const std::string& Field) {
    if (Field == "Country_ID") {
        // A city of another country is no longer the partners'.
        pvNarrowCities(C2Str(m_oAttribExt->Value("Country_ID")));
        m_oAttribExt->SetValue("City_ID", pelta::Variant::null());
        pvNoteChanged("City_ID");
        // City_ID was just cleared, so this reads empty and the streets of every settlement are
        // offered.
        pvNarrowStreets(C2Str(m_oAttribExt->Value("City_ID")));
        m_oAttribExt->SetValue("Street_ID", pelta::Variant::null());
        pvNoteChanged("Street_ID");
    } else if (Field == "City_ID") {
        // A street of another settlement is no longer the partners'.
        pvNarrowStreets(C2Str(m_oAttribExt->Value("City_ID")));
        m_oAttribExt->SetValue("Street_ID", pelta::Variant::null());
        pvNoteChanged("Street_ID");
        // A clone is used so the shared "Cities" cursor is not moved by the search. PostalCode is
        // left as it was when no city is chosen, the city is not found, or its code is null.
        auto cities = Reference("Cities");
        auto city = cities ? cities->clone() : RecordsetRef();
        const std::string id = C2Str(m_oAttribExt->Value("City_ID"));
        if (city && !id.empty() && city->recordCount() > 0 && city->find(FilterEquals("ID", id)) &&
            !city->value("PostalCode").isNull()) {
            m_oAttribExt->SetValue("PostalCode", city->value("PostalCode"));
            pvNoteChanged("PostalCode");
        }
    }
}

// The dimensions' head fields go with the list saying which is which.
void frmContragentsMultiDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // The base request is written first, then "Values" is added so the server can map each head
    // field to its dimension.
    cMultiDetailFrame::pvWriteSaveRequest(Request);
    if (m_rsValues) Request.writeProperty("Values", pelta::Variant(pelta::ObjectRef(m_rsValues)));
}

}  // namespace PeltaNom15
