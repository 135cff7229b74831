// The filter of the shelf labels ("Печат на етикети"): the value lists of its
// selectors ("GetNomRepLabelsPrintFilter") and the parameters it writes into
// the report's parameter bag `Params` (RepView, Shelves, PriceList,
// GrpDimension, Contragents, Items, ItmDimensions, ItmTypes, Used,
// LabelWidth, LabelHeight, Copies).
#pragma once

#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

class frmRepLabelsPrint final : public LibForm, public IZonTerminate {
public:
    // Reads the value lists; False when the service refused.
    bool Init(IBllConnection* Connection);
    // "Shelves", "PriceList", "ItmTypes", "ItmDimensions", "ItmDimValues".
    RecordsetRef List(const std::string& Name) const;

    void SetValue(const std::string& Name, const pelta::Variant& Value);
    pelta::Variant Value(const std::string& Name) const;
    // Every parameter set into `Params`.
    void WriteParams(pelta::PropertyBag& Params) const;
    // A preset's parameters back; those it lacks are cleared.
    void ReadParams(pelta::PropertyBag& Params);

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    PropertyBagRef m_oLists;
    PropertyBagRef m_oValues;
};

}  // namespace PeltaNom15
