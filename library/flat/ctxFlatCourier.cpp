// Command 329 of the countries' kind: the import of the chosen country's
// settlements, streets and quarters from a courier's service.
#include "library/contracts/Constants.h"
#include "library/flat/ctxFlat.h"
#include "library/flat/frmCourierImport.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/ascii.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxFlat";
constexpr const char* kNoCouriers =
    "Липсват контрагенти от тип Куриер за връзка с куриерска SOAP услуга";
constexpr const char* kBadConfig = "Невалидна конфигурация за връзка с куриерска SOAP услуга";
constexpr const char* kDone = "Импорт от SOAP услуга на куриер приключи успешно";

// The courier's client made from its "ServiceConfig" (a property bag of
// "Type", "User", "Pass", "EndPoint"), initialised; null when the
// configuration is missing or unusable or the client cannot be made.
pelta::ObjectRef CourierClient(const pelta::Variant& Config, bool& Speedy) {
    try {
        const pelta::Bytes bytes = C2Bytes(Config);
        // An empty configuration means no client, and the caller then shows kBadConfig.
        if (bytes.empty()) return {};
        auto bag = pelta::PropertyBag::fromContents(bytes);
        const std::string type = C2Str(bag->readProperty("Type"));
        const std::string endPoint = C2Str(bag->readProperty("EndPoint"));
        // An endpoint is required, whatever the type.
        if (endPoint.empty()) return {};
        // The type is compared ignoring ASCII case, so "SPEEDY" counts too. Only speedy and rapido
        // are accepted; any other type yields null.
        Speedy = pelta::equalsNoCaseAscii(type, "speedy");
        if (!Speedy && !pelta::equalsNoCaseAscii(type, "rapido")) return {};
        const char* progId = Speedy ? "PeltaTrans15.cSpeedyService" : "PeltaTrans15.cRapidoService";
        pelta::ObjectRef client = CreateFrameworkObject(progId);
        if (!client) return {};
        pelta::Variant args[] = {pelta::Variant(C2Str(bag->readProperty("User"))),
                                 pelta::Variant(C2Str(bag->readProperty("Pass"))),
                                 pelta::Variant(endPoint)};
        // Init gets the user, the password and the endpoint, in that order. If it does not return
        // true, the client is discarded and null is returned.
        if (!C2Bool(client->invoke("Init", pelta::CallKind::Method, args))) return {};
        return client;
    } catch (...) {
        // Errors are printed rather than shown, and the null result lets the caller show one
        // message.
        mdErrorHandling::PrintError("CourierClient", kObjectName);
        return {};
    }
}

}  // namespace

void ctxFlat::pvCourierImport() {
    try {
        // The country the person stands on; none, nothing to do.
        const std::string countryID = C2Str(m_oGridExt->CurrentValue("ID"));
        const std::string countryName = C2Str(m_oGridExt->CurrentValue("Name"));
        if (countryID.empty()) return;
        // The couriers come from the last read's response. A missing or empty set stops the import
        // with kNoCouriers.
        RecordsetRef couriers = RecordsetProperty(m_oReferences.get(), "Couriers");
        if (!couriers || couriers->recordCount() == 0) {
            m_oForm->MsgBox(kNoCouriers, vbExclamation, kCourierImportCaption);
            return;
        }
        auto pick = pelta::makeRef<frmCourierPick>();
        std::string courierID;
        const bool picked = pick->Pick(couriers, courierID);
        // The picker is terminated before its result is checked, so it is released whether or not
        // a courier was chosen.
        pick->Terminate();
        if (!picked) return;
        auto courier = couriers->clone();
        // A filtered clone finds the chosen courier without moving or filtering the shared
        // Couriers set, and SqlQuote turns the ID into a quoted literal.
        courier->setFilter("ID = " + SqlQuote(courierID));
        // A courier that no longer matches ends the import without a message.
        if (courier->recordCount() == 0) return;
        courier->moveFirst();
        frmCourierImport::Setup setup;
        // CourierClient also sets setup.Speedy through its reference parameter.
        setup.Client = CourierClient(courier->value("ServiceConfig"), setup.Speedy);
        if (!setup.Client) {
            m_oForm->MsgBox(kBadConfig, vbExclamation, kCourierImportCaption);
            return;
        }
        setup.Connection = m_oConnection.get();
        setup.CourierID = courierID;
        setup.CourierName = C2Str(courier->value("Name"));
        setup.CountryID = countryID;
        setup.CountryName = countryName;
        auto run = pelta::makeRef<frmCourierImport>();
        std::string failure;
        PropertyBagRef refusal;
        // Run ends one of three ways: the rows were written, the server refused and the refusal
        // bag is shown as a business error, or a failure text is shown. When Run fails with
        // neither, no message appears.
        const bool written = run->Run(setup, failure, refusal);
        run->Terminate();
        if (written)
            m_oForm->MsgBox(kDone, vbInformation, kCourierImportCaption);
        else if (refusal)
            ShowBllError(m_oForm.get(), refusal.get());
        else if (!failure.empty())
            m_oForm->MsgBox(failure, vbExclamation, kCourierImportCaption);
    } catch (...) {
        // Any exception in the dialogs or the setup is shown under the import's caption.
        ShowError("pvCourierImport", kObjectName, kCourierImportCaption);
    }
}

}  // namespace PeltaNom15
