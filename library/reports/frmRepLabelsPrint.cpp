#include "library/reports/frmRepLabelsPrint.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdErrorHandling.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass(
    "frmRepLabelsPrint", [] { return pelta::ObjectRef(pelta::makeRef<frmRepLabelsPrint>()); });

constexpr const char* kParams[] = {"RepView",     "Shelves",    "PriceList",     "GrpDimension",
                                   "Contragents", "Items",      "ItmDimensions", "ItmTypes",
                                   "Used",        "LabelWidth", "LabelHeight",   "Copies"};

}  // namespace

bool frmRepLabelsPrint::Init(IBllConnection* Connection) {
    try {
        Load();
        m_oValues = pelta::makeRef<pelta::PropertyBag>();
        m_oLists = CallBll(nullptr, Connection, "GetNomRepLabelsPrintFilter");
        return static_cast<bool>(m_oLists);
    } catch (...) {
        mdErrorHandling::RaiseError("Init", "frmRepLabelsPrint");
    }
    return false;
}

RecordsetRef frmRepLabelsPrint::List(const std::string& Name) const {
    return m_oLists ? RecordsetProperty(m_oLists.get(), Name) : RecordsetRef();
}

void frmRepLabelsPrint::SetValue(const std::string& Name, const pelta::Variant& Value) {
    if (!m_oValues) m_oValues = pelta::makeRef<pelta::PropertyBag>();
    m_oValues->writeProperty(Name, Value);
}

pelta::Variant frmRepLabelsPrint::Value(const std::string& Name) const {
    if (!m_oValues || !m_oValues->hasProperty(Name)) return {};
    return m_oValues->readProperty(Name);
}

void frmRepLabelsPrint::WriteParams(pelta::PropertyBag& Params) const {
    for (const char* name : kParams)
        if (m_oValues && m_oValues->hasProperty(name))
            Params.writeProperty(name, m_oValues->readProperty(name));
}

void frmRepLabelsPrint::ReadParams(pelta::PropertyBag& Params) {
    m_oValues = pelta::makeRef<pelta::PropertyBag>();
    for (const char* name : kParams)
        if (Params.hasProperty(name)) m_oValues->writeProperty(name, Params.readProperty(name));
}

void frmRepLabelsPrint::Terminate() {
    m_oLists.reset();
    m_oValues.reset();
    Unload();
}

}  // namespace PeltaNom15
