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
// Shown where the partners differ, in the inactive style (the host draws
// it italic and greyed).
constexpr const char* kDiffer = "(Различни)";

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

frmContragentsMultiDetails::frmContragentsMultiDetails() : cDetailFrame(MultiDetails()) {}

bool frmContragentsMultiDetails::pvInitForm() {
    if (!m_oAttribExt) return false;
    m_oForm->RemoveCommands({kCmdNew, kCmdCopyRecord, kCmdDelete, kCmdSaveAs, kCmdPrint,
                             kCmdDeleteInactive, kCmdExport, kCmdCopy, kCmdFilter});
    auto& e = m_oAttribExt->Events();
    e.RowFormat = [this](const std::string& Field, std::string& Text, std::string& Style) {
        m_oAttribExt_RowFormat(Field, Text, Style);
    };
    e.AfterUpdate = [this](const std::string& Field) { m_oAttribExt_AfterUpdate(Field); };
    return true;
}

bool frmContragentsMultiDetails::pvSpecified(const std::string& Field) {
    if (!m_rsHead || m_rsHead->recordCount() == 0) return true;
    const std::string flag = Field + "Specified";
    if (m_rsHead->fieldIndex(flag) < 0) return true;
    return C2Bool(m_rsHead->value(flag));
}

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
    m_oChanged.clear();
    auto head = RecordsetProperty(&Response, "Head");
    if (head && head->recordCount() > 0) {
        head->moveFirst();
        m_oForm->SetCaption(std::string(kCaption) + " (" + C2Str(head->value("NumRows")) + ")");
    }
    if (!Fetched) {
        // The saved partners are read again by the open lists.
        if (auto services = FrameworkServices())
            if (auto deletion = services->RecordDeletion())
                for (const pelta::ObjectRef& o : deletion->FindLists(m_oDef.ListName))
                    if (auto* list = pelta::query<IDetailList>(o.get())) list->DetailDeleted();
    }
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

void frmContragentsMultiDetails::m_oAttribExt_RowFormat(const std::string& Field, std::string& Text,
                                                        std::string& Style) {
    if (!pvSpecified(Field) && !m_oChanged.count(Field)) {
        Text = kDiffer;
        Style = "Inactive";
    } else if (Field == "CgType_ID") {
        Style = "Required";  // every partner has a type
    }
}

void frmContragentsMultiDetails::m_oAttribExt_AfterUpdate(const std::string& Field) {
    try {
        m_oChanged.insert(Field);
        if (Field == "Country_ID") {
            // A city of another country is no longer the partners'.
            pvNarrowCities();
            m_oAttribExt->SetValue("City_ID", pelta::Variant::null());
            m_oChanged.insert("City_ID");
        } else if (Field == "City_ID") {
            auto cities = Reference("Cities");
            auto city = cities ? cities->clone() : RecordsetRef();
            const std::string id = C2Str(m_oAttribExt->Value("City_ID"));
            if (city && !id.empty() && city->recordCount() > 0 &&
                city->find(FilterEquals("ID", id)) && !city->value("PostalCode").isNull()) {
                m_oAttribExt->SetValue("PostalCode", city->value("PostalCode"));
                m_oChanged.insert("PostalCode");
            }
        }
    } catch (...) {
        ShowError("m_oAttribExt_AfterUpdate", kObjectName, kCaption);
    }
}

// Only what the person changed in this opening is sent as specified: a field
// the partners shared when they were read is not written again, so that a
// change another user saved meanwhile stays.
void frmContragentsMultiDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    auto head = pelta::Recordset::load(m_rsHead->save());
    head->moveFirst();
    for (size_t i = 0; i < head->fieldCount(); ++i) {
        const std::string name = head->fieldDef(i).name;
        const std::string suffix = "Specified";
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string field = name.substr(0, name.size() - suffix.size());
        head->setValue(name, pelta::Variant(m_oChanged.count(field) > 0));
    }
    head->update();
    Request.writeProperty("Head", pelta::Variant(pelta::ObjectRef(head)));
    Request.writeProperty("ID", pelta::Variant(m_sKey));
}

}  // namespace PeltaNom15
