// Several items edited at once (the items list's 102 with more than one row
// chosen): the head fields and the item attributes that are not chosen in
// another nomenclature's list, "(Различни)" where the items differ, and a
// save that writes to all of them only what the person changed.
#pragma once

#include <string>

#include "library/frame/cMultiDetailFrame.h"

namespace PeltaNom15 {

class frmItemsMultiDetails final : public cMultiDetailFrame {
public:
    frmItemsMultiDetails();

private:
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    bool pvIsCorrect() override;
    bool pvRequired(const std::string& Field) override;
};

}  // namespace PeltaNom15
