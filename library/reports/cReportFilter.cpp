/*
 * Keeps a report filter's parameter values by name, along with the value lists that one service
 * call reads for its selectors. WriteParams and ReadParams move only the declared parameters
 * between these values and a bag. Terminate drops both the values and the lists.
 */
#include "library/reports/cReportFilter.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

// Load runs before the lists are read. When the call gives no bag, m_oLists stays null, Init
// returns false and List then gives null recordsets.
bool cReportFilter::Init(IBllConnection* Connection) {
    try {
        Load();
        // A report whose parameters come from its caller has no value lists.
        if (m_sOperation.empty()) {
            m_oLists = pelta::makeRef<pelta::PropertyBag>();
            return true;
        }
        m_oLists = CallBll(nullptr, Connection, m_sOperation);
        return static_cast<bool>(m_oLists);
    } catch (...) {
        mdErrorHandling::RaiseError("Init", m_sObject);
    }
    return false;
}

RecordsetRef cReportFilter::List(const std::string& Name) const {
    return m_oLists ? RecordsetProperty(m_oLists.get(), Name) : RecordsetRef();
}

void cReportFilter::SetValue(const std::string& Name, const pelta::Variant& Value) {
    m_oValues[Name] = Value;
}

pelta::Variant cReportFilter::Value(const std::string& Name) const {
    auto found = m_oValues.find(Name);
    return found == m_oValues.end() ? pelta::Variant() : found->second;
}

std::string cReportFilter::Text(const std::string& Name) const {
    return C2Str(Value(Name));
}

// Only declared names that were set are written, in declared order. A value set under a name
// outside m_oParams never reaches the bag.
void cReportFilter::WriteParams(pelta::PropertyBag& Params) const {
    for (const char* name : m_oParams) {
        auto found = m_oValues.find(name);
        if (found != m_oValues.end()) Params.writeProperty(name, found->second);
    }
}

void cReportFilter::ReadParams(pelta::PropertyBag& Params) {
    // A preset holds the whole filter: what it lacks is cleared.
    m_oValues.clear();
    // Only declared names are read back, so extra properties in the bag, such as "ItemsText", are
    // not kept as values.
    for (const char* name : m_oParams)
        if (Params.hasProperty(name)) m_oValues[name] = Params.readProperty(name);
}

void cReportFilter::Terminate() {
    m_oLists.reset();
    m_oValues.clear();
    Unload();
}

}  // namespace PeltaNom15
