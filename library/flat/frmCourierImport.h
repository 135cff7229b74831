// The import of a country's settlements, streets and quarters from a
// courier's service: the dialog that picks the courier, and the progress
// window that runs the import's steps one answer at a time (the screen's
// thread stays free meanwhile, so a person watches the counts grow and may
// stop it) and writes everything at the end in one call.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/Framework.h"
#include "library/contracts/IZonTerminate.h"
#include "library/flat/mdCourierImport.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

inline constexpr const char* kCourierImportCaption = "Импорт от SOAP услуга";

// The courier chosen among the couriers' rows (ID, IsActive, Name).
class frmCourierPick final : public LibForm, public IZonTerminate {
public:
    frmCourierPick();
    ~frmCourierPick() override;

    // True with the chosen row's key when the person confirmed a row.
    bool Pick(const RecordsetRef& Couriers, std::string& CourierID);

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }

private:
    void m_oFooterExt_Click(int32_t Button);

    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    std::string m_sChosen;
    int32_t m_lInstanceID = 0;
};

class frmCourierImport final : public LibForm, public IZonTerminate, public IHttpDownloadEvents {
public:
    frmCourierImport();
    ~frmCourierImport() override;

    // The steps, announced in their order.
    static constexpr int32_t kSteps = 8;
    static const char* StepCaption(int32_t Step);

    struct Setup {
        IBllConnection* Connection = nullptr;
        pelta::ObjectRef Client;  // the courier's client, initialised
        bool Speedy = false;
        std::string CourierID, CourierName, CountryID, CountryName;
    };
    // Runs the import under the progress window. True when it was written;
    // otherwise `Failure` says why it stopped (empty when the person
    // stopped it) and `Refusal` holds the service's refused answer.
    bool Run(const Setup& Setup, std::string& Failure, PropertyBagRef& Refusal);

    // IHttpDownloadEvents: the courier's answer to the running request.
    void Complete(const std::string& Response) override;
    void Error(int32_t Number, const std::string& Description) override;

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }
    int32_t Step() const noexcept { return m_lStep; }

private:
    bool pvInit();
    void pvAnnounce(int32_t Step, const std::string& Progress);
    bool pvCall(const char* Member, std::vector<pelta::Variant> Args);
    void pvNextStreets();
    void pvTakeStreets(pelta::Recordset& Rows);
    void pvFinish();
    void pvFail(const std::string& Text);  // the courier's fault, told afterwards
    void pvStop();                         // stopped; told already, or by the person
    void m_oFooterExt_Click(int32_t Button);

    Setup m_tSetup;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    RecordsetRef m_rsSteps;
    pelta::ObjectRef m_oRequest;                // the request whose answer is awaited
    RecordsetRef m_rsSettlements, m_rsStreets;  // the courier's rows
    std::string m_sCourierCountry;
    int64_t m_lCity = 0;       // the settlement whose streets come next
    bool m_bQuarters = false;  // Speedy: the quarters of that settlement come next
    int32_t m_lStep = 0;
    bool m_bWritten = false;
    std::string m_sFailure;
    PropertyBagRef m_oRefusal;
    int32_t m_lInstanceID = 0;
};

}  // namespace PeltaNom15
