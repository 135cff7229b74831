// The filter of the printed price lists ("Филтър"): the view chosen by its
// option buttons, the price lists, schemas, stores, texts and options, and
// the value lists of its selectors ("GetNomRepPriceListPrintFilter"). It
// writes the report's parameter bag `Params`.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

class frmRepPriceListPrint final : public LibForm, public IZonTerminate {
public:
    // Reads the value lists of the selectors; False when the service refused.
    bool Init(IBllConnection* Connection);
    // The value list of a selector: "Store", "PriceList", "TO", "ItmTypes",
    // "ItmDimensions", "ItmDimValues".
    RecordsetRef List(const std::string& Name) const;

    // An option button of the view (obRWClientPL, obRWClientOF, obMarjPrice,
    // obRWClientLogo, obWithAvailability, obRWBillaPL).
    void SetOption(const std::string& Option, bool Value);
    // The view: the first option set among 3, 2, 4, 5, 6, else 1.
    int32_t RepView() const;
    // A parameter of the filter by its name in `Params` (VAT, Pricelist1 ...).
    void SetValue(const std::string& Name, const pelta::Variant& Value);
    pelta::Variant Value(const std::string& Name) const;

    // Writes every parameter, RepView included, into `Params`.
    void WriteParams(pelta::PropertyBag& Params) const;
    // Takes the parameters of a preset back (those it lacks are cleared).
    void ReadParams(pelta::PropertyBag& Params);

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    std::map<std::string, bool> m_oOptions;
    std::map<std::string, pelta::Variant> m_oValues;
    std::map<std::string, RecordsetRef> m_oLists;
};

}  // namespace PeltaNom15
