// The extended filter of the partners list (command 506): the partner's
// texts, type, price list, dimension values present and absent, discount
// schema and dealer; a purchase price; a person; a bank account. Kept as
// presets of the person.
#pragma once

#include "library/frame/cFilterForm.h"

namespace PeltaNom15 {

class frmContragentsFilter final : public cFilterForm {
public:
    frmContragentsFilter();
};

}  // namespace PeltaNom15
