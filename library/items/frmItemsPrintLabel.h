// "Етикет на '<продукт>'": one product's label sent to a label printer on a
// serial port. The person sets the port (its speed, parity and the text
// encoding the printer expects), the label form stored in the printer and
// the width and height of the name, producer and contents blocks, and the
// copies; the settings are kept between uses.
#pragma once

#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmItemsPrintLabel final : public LibForm, public IZonModalForm, public IZonTerminate {
public:
    static constexpr int32_t kBtnPrint = 0;

    // `Param`: the product's key. Shows the form modally; True once a label
    // was sent.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IFooterExtender* Footer() const noexcept { return m_oFooter.get(); }
    // The message of the last label sent, as the printer received it (before
    // its encoding).
    const std::string& Message() const noexcept { return m_sMessage; }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    bool pvInit(IClientSite* Site);
    void pvLoad(const std::string& Key);
    void pvPrint();
    bool pvNumber(const char* Control, int& Value);
    void m_oFooter_Click(int32_t Button);

    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IFooterExtender> m_oFooter;
    PropertyBagRef m_oItem;
    std::string m_sMessage;
    bool m_bSent = false;
};

// The form over the product `ItemKey`, made, shown and ended; True once a
// label was sent. The items list and the item editor open it so.
bool PrintItemLabel(IClientSite* Site, pelta::Object* Owner, const std::string& ItemKey);

}  // namespace PeltaNom15
