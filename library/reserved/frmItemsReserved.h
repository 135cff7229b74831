// The reservations of one item, opened from the items list with the item,
// the store the list shows and the item's measure: rows added here are of
// that item, in that store unless the person chooses another.
#pragma once

#include "library/reserved/cReservedForm.h"

namespace PeltaNom15 {

class frmItemsReserved final : public cReservedForm {
public:
    frmItemsReserved();

    // IZonModalForm: `Param` is the item's key, the store's key (may be
    // empty: the site's default store) and the measure's code, joined by
    // U+0001. False when there is no item or the form cannot start.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;

    const std::string& Store() const noexcept { return m_sStore; }
    const std::string& Measure() const noexcept { return m_sMeasure; }

private:
    std::vector<ColumnDecl> pvColumns() override;
    void pvRowDefaults() override;
    bool pvRowCorrect() override;

    std::string m_sStore;
    std::string m_sMeasure;
};

}  // namespace PeltaNom15
