// The check of a VAT number with the service of the European Commission: a
// small modal selector that sends the number, shows every datum of the
// answer as a row (tag and value) and hands the rows back to the field that
// opened it. The screen keeps working while the answer is on its way.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmVatChecker final : public LibForm,
                            public IZonSelector,
                            public IZonSelectorInit,
                            public IZonTerminate,
                            public IHttpDownloadEvents {
public:
    frmVatChecker();
    ~frmVatChecker() override;

    static constexpr const char* kCaption = "Проверка на ДДС номер";
    static constexpr const char* kWaiting = "Получаване на данни...";

    // IZonSelectorInit: the owner is the screen whose field opens the check.
    bool Init(pelta::Object* Owner, const std::string& Param) override;
    // IZonSelector: the number is `SearchText`, else `CurrentValue`; True
    // when the person confirmed an answer.
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    // `Item` is the list of the answer's rows (Name, Value); never a further item.
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    bool QuickFind(const std::string&, pelta::Variant&) override { return false; }
    bool Reset() override { return true; }
    // IZonTerminate
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;
    // IHttpDownloadEvents
    void Complete(const std::string& Response) override;
    void Error(int32_t Number, const std::string& Description) override;

    // What hosts drive and show.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }
    RecordsetRef List() const noexcept { return m_rsList; }

private:
    bool pvInit();
    void pvSend(const std::string& Typed);
    void pvEndWaiting();
    void m_oFooterExt_Click(int32_t Button);
    void m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift);

    pelta::Object* m_oOwner = nullptr;  // the screen that opened the check
    std::string m_sParam;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    pelta::Ref<IHttpDownload> m_oDownloader;
    RecordsetRef m_rsList;
    int32_t m_lInstanceID = 0;
};

}  // namespace PeltaNom15
