// The filter of the quantities sold to a partner ("Филтър"): the period the
// sold quantities of the minimum and maximum quantities are counted in. Its
// two dates travel in a preset's `Params` as `FD` and `TD`; its description
// is titled "Продадено".
#pragma once

#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmCgMinQuoFilter final : public LibForm, public IZonTerminate {
public:
    static constexpr const char* kCaption = "Филтър";

    // Shows the filter modally with the dates given; False when cancelled,
    // else the dates chosen (Null when not given) are written back.
    bool Choose(pelta::Variant& FD, pelta::Variant& TD);
    // The description of the dates: "Продадено" and the period, "От дата",
    // "До дата" or "(Няма)".
    static std::string Description(const pelta::Variant& FD, const pelta::Variant& TD);
    void WriteParams(pelta::PropertyBag& Params) const;
    void ReadParams(pelta::PropertyBag& Params);

    // What hosts and tests drive.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    bool pvInit();
    void m_oFooterExt_Click(int32_t Button);

    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    pelta::Ref<IPresetExtender> m_oPresetExt;
};

}  // namespace PeltaNom15
