// The filter of a printed report: the value lists of its selectors, read
// with one operation of the service, and its parameters by name, written
// into the report's parameter bag in the order the report declares. A
// report's own filter form names its operation and parameters and adds
// what is its own (the view's options, the checks before the report runs,
// the readable description).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

class cReportFilter : public LibForm, public IZonTerminate {
public:
    // Reads the value lists; False when the service refused.
    bool Init(IBllConnection* Connection);
    // A value list of the answer by its name; Null when there is none.
    RecordsetRef List(const std::string& Name) const;

    void SetValue(const std::string& Name, const pelta::Variant& Value);
    pelta::Variant Value(const std::string& Name) const;
    // Every parameter set into `Params`, in their declared order.
    virtual void WriteParams(pelta::PropertyBag& Params) const;
    // A preset's parameters back; those it lacks are cleared.
    virtual void ReadParams(pelta::PropertyBag& Params);
    // Empty when the report may run with these parameters, else the message
    // that says why not (and its title and hint).
    struct Refusal {
        std::string Text, Title, Hint;
    };
    virtual Refusal Check() const { return {}; }
    // The parameters as a person reads them above the report.
    virtual std::string Describe() const { return {}; }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

protected:
    cReportFilter(const char* Object, const char* Operation, std::vector<const char*> Params)
        : m_sObject(Object), m_sOperation(Operation), m_oParams(std::move(Params)) {}
    std::string Text(const std::string& Name) const;

private:
    std::string m_sObject;
    std::string m_sOperation;
    std::vector<const char*> m_oParams;
    PropertyBagRef m_oLists;
    std::map<std::string, pelta::Variant> m_oValues;
};

}  // namespace PeltaNom15
