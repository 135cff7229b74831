// The head of one bill of materials edited from the item editor
// ("Редакция"): its name, unique among the item's bills, the quantity it is
// written for (above zero), whether it is active and whether it is the
// item's default; an inactive bill is never the default.
#pragma once

#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmItemsBomsModify final : public LibForm, public IZonTerminate {
public:
    static constexpr const char* kCaption = "Редакция";

    // Shows the bill whose key is `BomID` among `Boms` (the item's bills)
    // modally; on OK writes what the person set into its row. False when
    // cancelled or nothing changed.
    bool Edit(IClientSite* Site, const RecordsetRef& Boms, const std::string& BomID);

    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    bool pvInit(IClientSite* Site);
    bool pvIsCorrect();
    void m_oFooterExt_Click(int32_t Button);

    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    pelta::Ref<IFieldExtender> m_oActive;
    pelta::Ref<IFieldExtender> m_oDefault;
    RecordsetRef m_rsBoms;
    std::string m_sBomID;
};

}  // namespace PeltaNom15
