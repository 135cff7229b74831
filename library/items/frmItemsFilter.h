// The extended filter of the items list (command 506): code, name, note,
// type, store, measure, currency, dimension values present and absent,
// supplier and media dimension, kept as presets of the person.
#pragma once

#include "library/frame/cFilterForm.h"

namespace PeltaNom15 {

class frmItemsFilter final : public cFilterForm {
public:
    frmItemsFilter();
};

}  // namespace PeltaNom15
