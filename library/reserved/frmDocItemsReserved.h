// The reservations of one document, opened by the document screens of the
// suite: each row needs a store, an item, lot and store are reserved once,
// and a row shows how much of its item the document has not delivered yet.
#pragma once

#include "library/reserved/cReservedForm.h"

namespace PeltaNom15 {

class frmDocItemsReserved final : public cReservedForm {
public:
    frmDocItemsReserved();

    // IZonModalForm: `Param` is the document's key. False without one or
    // when the form cannot start.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;

    // The document's lines as the service answered them ("Items").
    RecordsetRef Items() const noexcept { return m_rsItems; }

private:
    std::vector<ColumnDecl> pvColumns() override;
    void pvTakeResponse(pelta::PropertyBag& Response) override;
    void pvRowDefaults() override;
    bool pvRowCorrect() override;

    RecordsetRef m_rsItems;
};

}  // namespace PeltaNom15
