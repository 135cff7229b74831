#include "library/partners/frmContragentsMultiDetails.h"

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

using attrib::Check;
using attrib::Entry;
using attrib::List;

// The general group, then the partner editor's attributes that are not
// picked in another nomenclature's list.
std::vector<AttributeDef> MultiAttributes() {
    std::vector<AttributeDef> out{
        Check(0, "Активни", "IsActive", "Указва дали контрагентите са активни"),
        List(0, "Тип", "CgType_ID", "ContragentType", "Указва тип на контрагентите"),
        List(0, "Дилър", "PrsOsp_ID", "Osp", "Дилър на контрагентите."),
        Entry(0, "Забележка", "Note", "Забележка към контрагентите."),
    };
    for (const CgAttribute& a : ContragentAttributes())
        if (a.Decl.Editor != AttribEditor::Selector) out.push_back(a);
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
    d.AttribGroups = std::string("0|Общи|") + kCgAttribGroups;
    for (const AttributeDef& a : MultiAttributes())
        d.Attributes.push_back(a.Decl);
    return d;
}

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmContragentsMultiDetails>()); });

}  // namespace

frmContragentsMultiDetails::frmContragentsMultiDetails() : cMultiDetailFrame(MultiDetails()) {}

void frmContragentsMultiDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    for (const char* name : {"ContragentType", "PriceListType", "Osp", "DiscountSchema", "Bonuses",
                             "OwnPersons", "Countries", "Cities"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    for (const AttributeDef& a : MultiAttributes()) {
        auto rs = *a.Reference ? Reference(a.Reference) : RecordsetRef();
        if (!rs || rs->fieldIndex("ID") < 0 || rs->fieldIndex("Name") < 0) continue;
        if (a.Decl.Field == "OwnPrsMol_ID") rs = RowsWhere(rs, "IsMol = True");
        m_oAttribExt->SetList(a.Decl.Field, rs, "ID", "Name");
    }
    cMultiDetailFrame::pvTakeResponse(Response, Fetched);
}

void frmContragentsMultiDetails::pvNarrowCities() {
    auto cities = Reference("Cities");
    if (!cities) return;
    const std::string country = C2Str(m_oAttribExt->Value("Country_ID"));
    m_oAttribExt->SetList(
        "City_ID",
        country.empty() ? cities : RowsWhere(cities, FilterEquals("Country_ID", country)), "ID",
        "Name");
}

void frmContragentsMultiDetails::pvFieldChanged(const std::string& Field) {
    if (Field == "Country_ID") {
        // A city of another country is no longer the partners'.
        pvNarrowCities();
        m_oAttribExt->SetValue("City_ID", pelta::Variant::null());
        pvNoteChanged("City_ID");
    } else if (Field == "City_ID") {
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

}  // namespace PeltaNom15
