// Several partners edited at once (the partners list's 102 with more than
// one row chosen): one attribute panel of the fields they share, "(Различни)"
// where they differ, and a save that writes to all of them only the fields
// the person changed in this opening.
#pragma once

#include <string>

#include "library/frame/cMultiDetailFrame.h"

namespace PeltaNom15 {

class frmContragentsMultiDetails final : public cMultiDetailFrame {
public:
    frmContragentsMultiDetails();

private:
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvFieldChanged(const std::string& Field) override;
    // Every partner has a type.
    bool pvRequired(const std::string& Field) override { return Field == "CgType_ID"; }
    // The cities of the chosen country (all of them without one).
    void pvNarrowCities();
};

}  // namespace PeltaNom15
