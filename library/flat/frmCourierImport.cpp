/*
 * Runs two modal windows over a courier's address data. frmCourierPick shows a given recordset of
 * couriers and returns the ID of the confirmed row. frmCourierImport drives a chain of
 * asynchronous requests to the courier client, one at a time in m_oRequest: the countries, then
 * the settlements of the country whose name matches the setup, then the streets of each
 * settlement. Complete handles each answer and starts the next request. After the last settlement,
 * pvFinish reads the database's data for the courier and country, merges the courier's rows into
 * it with CourierMerge and writes it back in one call. Each step shows as a row of m_rsSteps. Run
 * returns once the window ends, with a failure text or the refusing answer bag.
 */
#include "library/flat/frmCourierImport.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kPickName = "frmCourierPick";
constexpr const char* kImportName = "frmCourierImport";
constexpr const char* kCountryNotServed = "Държава '%1' не се обслужва от куриерската услуга";
constexpr const char* kCourierFault = "Грешка от куриерска SOAP услуга";

// StepCaption indexes this table by step number minus one, in the order the steps are announced.
const char* const kStepCaptions[frmCourierImport::kSteps] = {"Получаване държави",
                                                             "Получаване населени места",
                                                             "Получаване улици/квартали",
                                                             "Получаване данни",
                                                             "Обработка на населени места",
                                                             "Обработка на улици/квартали",
                                                             "Обработка на кодове на куриер",
                                                             "Запис данни"};

// A count as "#,##0" writes it ("0" included).
std::string Count(int64_t N) {
    return N == 0 ? std::string("0") : FormatCount(N);
}

// Progress(3, 120) gives "3 - 120"; a zero on either side is written as "0".
std::string Progress(int64_t Current, int64_t Total) {
    return Count(Current) + " - " + Count(Total);
}

}  // namespace

// ---- the courier's choice -------------------------------------------------------

frmCourierPick::frmCourierPick() {
    mdErrorHandling::DebugInstanceInit(kPickName, m_lInstanceID, this);
}

frmCourierPick::~frmCourierPick() {
    mdErrorHandling::DebugInstanceTerm(kPickName, m_lInstanceID);
}

// The dialog is built on the first call only; later calls rebind the grid to the new couriers.
// keepAlive holds a reference to this object while the modal loop runs.
bool frmCourierPick::Pick(const RecordsetRef& Couriers, std::string& CourierID) {
    pelta::Ref<frmCourierPick> keepAlive(this);
    try {
        if (!m_oForm) {
            Load();
            m_oForm = CreateFormExtender(this, kCourierImportCaption, kPickName, 2302);
            if (!m_oForm) return false;
            m_oForm->SetLayoutKey("{6B1E4F0A-93C2-4D57-8E6A-1F2C3B4D5E71}");
            m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave,
                                     kCmdSaveAs, kCmdPrint, kCmdDeleteInactive, kCmdRefresh,
                                     kCmdExport, kCmdCopy, kCmdProperties, kCmdFilter});
            m_oForm->DeclareControls({Control("grdCouriers", ControlKind::Grid, "На куриер")});
            m_oGridExt = CreateGridExtender(this, "grdCouriers", {}, 2303);
            m_oFooterExt = CreateFooterExtender(this, {});
            if (!m_oGridExt || !m_oFooterExt) return false;
            m_oGridExt->DeclareColumns({Bound("ID", "Ключ", false), Bound("IsActive", "Активен"),
                                        Bound("Name", "На куриер")});
            m_oGridExt->SetAllowEdit(false);
            // The rows are read-only, since every update is cancelled.
            m_oGridExt->Events().BeforeUpdate = [](bool& Cancel) { Cancel = true; };
            m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
        }
        // Cleared so that a choice from an earlier call is never returned when this call is
        // cancelled.
        m_sChosen.clear();
        m_oGridExt->Bind(Couriers);
        m_oGridExt->Refresh();
        // Closing without confirming returns False and leaves CourierID untouched.
        if (!m_oForm->ShowModal() || m_sChosen.empty()) return false;
        CourierID = m_sChosen;
        return true;
    } catch (...) {
        ShowError("Pick", kPickName, kCourierImportCaption);
        return false;
    }
}

// Confirm takes the current row's ID and closes with True. Any other footer button closes with
// False.
void frmCourierPick::m_oFooterExt_Click(int32_t Button) {
    try {
        if (Button == kFooterConfirm) {
            m_sChosen = C2Str(m_oGridExt->CurrentValue("ID"));
            // Nothing chosen: the dialog stays.
            if (m_sChosen.empty()) return;
        }
        m_oForm->EndModal(Button == kFooterConfirm);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kPickName, kCourierImportCaption);
    }
}

// Events are emptied before the extenders are released, so handlers that capture this don't stay
// in them. keepAlive keeps the object alive until the end.
void frmCourierPick::Terminate() {
    pelta::Ref<frmCourierPick> keepAlive(this);
    try {
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        m_oFooterExt.reset();
        m_oGridExt.reset();
        m_oForm.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kPickName);
    }
}

// ---- the import -------------------------------------------------------------------

frmCourierImport::frmCourierImport() {
    mdErrorHandling::DebugInstanceInit(kImportName, m_lInstanceID, this);
}

frmCourierImport::~frmCourierImport() {
    mdErrorHandling::DebugInstanceTerm(kImportName, m_lInstanceID);
}

// Steps are numbered from 1; any number outside 1 to kSteps gives an empty caption.
const char* frmCourierImport::StepCaption(int32_t Step) {
    return Step >= 1 && Step <= kSteps ? kStepCaptions[Step - 1] : "";
}

// The caption names the courier and country from m_tSetup, so Run must store the setup first. The
// grid is bound to m_rsSteps, built here with Step, Name and Progress columns, which pvAnnounce
// fills. Returns False when the form or an extender can't be created.
bool frmCourierImport::pvInit() {
    Load();
    const std::string caption = std::string(kCourierImportCaption) + " от " + m_tSetup.CourierName +
                                " към " + m_tSetup.CountryName;
    m_oForm = CreateFormExtender(this, caption, kImportName, 2304);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey("{0D7C2B9E-5A41-4F36-B8E2-6C9A1D3F7B25}");
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    m_oForm->DeclareControls({Control("grdSteps", ControlKind::Grid, "Стъпки")});
    m_oGridExt = CreateGridExtender(this, "grdSteps", {}, 2305);
    m_oFooterExt = CreateFooterExtender(this, {});
    if (!m_oGridExt || !m_oFooterExt) return false;
    m_oGridExt->DeclareColumns(
        {Bound("Step", "№", false), Bound("Name", "Стъпка"), Bound("Progress", "Брой")});
    m_oGridExt->SetAllowEdit(false);
    m_oGridExt->Events().BeforeUpdate = [](bool& Cancel) { Cancel = true; };
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    // Nothing to confirm: the window ends by itself, or the person stops it.
    m_oFooterExt->EnableButton(kFooterConfirm, false);
    m_rsSteps = pelta::makeRef<pelta::Recordset>();
    m_rsSteps->appendField(pelta::FieldDef{"Step", pelta::FieldType::Long});
    m_rsSteps->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    m_rsSteps->appendField(pelta::FieldDef{"Progress", pelta::FieldType::Text, 50});
    m_rsSteps->open();
    m_oGridExt->Bind(m_rsSteps);
    return true;
}

// The step's row appears when the step starts; its count follows it.
void frmCourierImport::pvAnnounce(int32_t Step, const std::string& Progress) {
    // A new step number adds a row. The same number again moves to the last row and overwrites its
    // count, which relies on steps being announced in rising order so the current step's row is
    // last. An empty Progress shows only the caption in the status text; otherwise the text is
    // "caption: progress".
    if (Step != m_lStep) {
        m_lStep = Step;
        m_rsSteps->addNew();
        m_rsSteps->setValue("Step", pelta::Variant(Step));
        m_rsSteps->setValue("Name", pelta::Variant(StepCaption(Step)));
    } else {
        m_rsSteps->moveLast();
    }
    m_rsSteps->setValue("Progress", pelta::Variant(Progress));
    m_rsSteps->update();
    m_rsSteps->updateBatch();
    m_oFooterExt->SetStatusText(Progress.empty()
                                    ? std::string(StepCaption(Step))
                                    : std::string(StepCaption(Step)) + ": " + Progress);
    m_oGridExt->Refresh();
}

// Returns True only when pvFinish saved the merged data. Failure and Refusal are emptied first,
// then carry back the failure text or the refusing answer bag. Nothing starts without a client or
// connection, or when the window can't be built.
bool frmCourierImport::Run(const Setup& Setup, std::string& Failure, PropertyBagRef& Refusal) {
    pelta::Ref<frmCourierImport> keepAlive(this);
    Failure.clear();
    Refusal.reset();
    try {
        m_tSetup = Setup;
        if (!m_tSetup.Client || !m_tSetup.Connection || !pvInit()) return false;
        pvAnnounce(1, {});
        // The window is shown only when the first request started. When it didn't, pvFail has
        // already stored the failure text. The Speedy flag selects which client member asks for
        // the first list.
        if (m_tSetup.Speedy ? pvCall("GetAddressNomenclature", {pelta::Variant(1)})
                            : pvCall("GetCountries", {}))
            m_oForm->ShowModal();
        // An answer still on its way is not wanted any more.
        if (m_oRequest) m_oRequest->invoke("Cancel", pelta::CallKind::Method, {});
        m_oRequest.reset();
        Failure = m_sFailure;
        Refusal = m_oRefusal;
        return m_bWritten;
    } catch (...) {
        ShowError("Run", kImportName, kCourierImportCaption);
        return false;
    }
}

// Starts a request of the courier's client and asks for its news; False
// (the import stopped) when the client could not start it.
bool frmCourierImport::pvCall(const char* Member, std::vector<pelta::Variant> Args) {
    // The client's answer must be an object; anything else is a failure whose text is the client's
    // LastError. Through Notify the request gets this object as its event sink, so its Error and
    // Complete calls come back here.
    pelta::Variant request =
        m_tSetup.Client->invoke(Member, pelta::CallKind::Method, std::span<pelta::Variant>(Args));
    m_oRequest = C2Obj(request);
    if (!m_oRequest) {
        pvFail(C2Str(m_tSetup.Client->invoke("LastError", pelta::CallKind::PropertyGet, {})));
        return false;
    }
    pelta::Variant sink(pelta::ObjectRef(static_cast<IHttpDownloadEvents*>(this)));
    m_oRequest->invoke("Notify", pelta::CallKind::Method, std::span<pelta::Variant>(&sink, 1));
    return true;
}

// Ends the window without setting a failure text, so Run reports whatever m_sFailure already held,
// possibly nothing.
void frmCourierImport::pvStop() {
    if (m_oForm) m_oForm->EndModal(false);
}

void frmCourierImport::pvFail(const std::string& Text) {
    // The fault caption goes on one line and the client's text on the next; an empty text shows as
    // "?".
    m_sFailure = Printf("%1:\r\n%2", kCourierFault, Text.empty() ? "?" : Text);
    if (m_oForm) m_oForm->EndModal(false);
}

// The request is dropped before failing, so a Complete that arrives later returns at once. The
// error number is unused.
void frmCourierImport::Error(int32_t Number, const std::string& Description) {
    (void)Number;
    try {
        m_oRequest.reset();
        pvFail(Description);
    } catch (...) {
        PrintError("m_oRequest_Error", kImportName);
    }
}

void frmCourierImport::Complete(const std::string& Response) {
    (void)Response;
    try {
        // An answer is ignored when no request is pending (dropped by Error, or reset by Run after
        // the window ended) or when there is no form. Moving the request out leaves m_oRequest
        // empty until pvCall stores the next one.
        if (!m_oRequest || !m_oForm) return;
        pelta::ObjectRef request = std::move(m_oRequest);
        RecordsetRef rows = pelta::queryRef<pelta::Recordset>(
            C2Obj(request->invoke("GetResult", pelta::CallKind::Method, {})));
        // An answer without a recordset result fails the import with the request's LastError as
        // the text.
        if (!rows) {
            pvFail(C2Str(request->invoke("LastError", pelta::CallKind::PropertyGet, {})));
            return;
        }
        // The step last announced tells which request this answer belongs to.
        switch (m_lStep) {
            case 1: {
                // The country is found by its name. No match stops the import with
                // kCountryNotServed; with several matches, the first row's ID becomes the
                // courier's key for the country.
                rows->setFilter(FilterEquals("Name", m_tSetup.CountryName));
                if (rows->recordCount() == 0) {
                    m_sFailure = Printf(kCountryNotServed, m_tSetup.CountryName);
                    m_oForm->EndModal(false);
                    return;
                }
                rows->moveFirst();
                m_sCourierCountry = C2Str(rows->value("ID"));
                pvAnnounce(1, Count(1));
                pvAnnounce(2, {});
                // pvCall's result is not checked here, because on failure it has already ended the
                // window through pvFail.
                if (m_tSetup.Speedy)
                    pvCall("GetAddressNomenclature",
                           {pelta::Variant(2), pelta::Variant(m_sCourierCountry)});
                else
                    pvCall("GetCities", {pelta::Variant(m_sCourierCountry), pelta::Variant(""),
                                         pelta::Variant("")});
                return;
            }
            case 2:
                // Kept for the streets loop and for pvFinish. m_lCity and m_bQuarters restart, so
                // the loop begins with the first settlement's streets.
                m_rsSettlements = rows;
                pvAnnounce(2, Count(rows->recordCount()));
                m_lCity = 0;
                m_bQuarters = false;
                pvAnnounce(3, Progress(0, rows->recordCount()));
                pvNextStreets();
                return;
            case 3:
                // Each streets answer is stored, then the next request starts. After the last
                // settlement, pvFinish runs within this same call.
                pvTakeStreets(*rows);
                pvNextStreets();
                return;
            // Answers for any other step are ignored.
            default:
                return;
        }
    } catch (...) {
        // The window is ended before the error is shown, so Run returns.
        pvStop();
        ShowError("m_oRequest_Complete", kImportName, kCourierImportCaption);
    }
}

// Keeps a courier answer's streets among those of every settlement.
void frmCourierImport::pvTakeStreets(pelta::Recordset& Rows) {
    // The first answer, even an empty one, gives m_rsStreets its field layout. Later answers are
    // copied by field position up to the smaller field count, so they must share that layout.
    if (!m_rsStreets) {
        m_rsStreets = pelta::makeRef<pelta::Recordset>();
        for (size_t i = 0; i < Rows.fieldCount(); ++i)
            m_rsStreets->appendField(Rows.fieldDef(i));
        m_rsStreets->open();
    }
    if (Rows.recordCount() == 0) return;
    for (Rows.moveFirst(); !Rows.eof(); Rows.moveNext()) {
        m_rsStreets->addNew();
        for (size_t i = 0; i < Rows.fieldCount() && i < m_rsStreets->fieldCount(); ++i)
            m_rsStreets->setValue(i, Rows.value(i));
        m_rsStreets->update();
    }
}

// The next request of streets (Speedy: streets, then quarters, of each
// settlement; Rapido: both at once), or the rest of the import when every
// settlement had its turn.
void frmCourierImport::pvNextStreets() {
    // m_lCity counts finished settlements from 0, while setAbsolutePosition is 1-based, hence the
    // +1. With no settlements, the first call goes straight to pvFinish and no streets recordset
    // exists.
    const int64_t total = m_rsSettlements->recordCount();
    if (m_lCity >= total) {
        if (m_rsStreets) m_rsStreets->updateBatch();
        pvFinish();
        return;
    }
    m_rsSettlements->setAbsolutePosition(m_lCity + 1);
    const pelta::Variant city(C2Str(m_rsSettlements->value("ID")));
    // With Speedy, each settlement takes two requests and m_bQuarters alternates between them. For
    // 2 settlements the calls are ListStreets 1, ListQuarters 1 (progress "1 - 2"), ListStreets 2
    // and ListQuarters 2 ("2 - 2"). The next call finds m_lCity equal to 2 and finishes.
    if (m_tSetup.Speedy) {
        const bool quarters = m_bQuarters;
        m_bQuarters = !m_bQuarters;
        if (!quarters) {
            pvCall("ListStreets", {city, pelta::Variant("")});
            return;
        }
        ++m_lCity;
        pvAnnounce(3, Progress(m_lCity, total));
        pvCall("ListQuarters", {city, pelta::Variant("")});
        return;
    }
    // Otherwise each settlement takes one GetStreets request, counted before it is sent.
    ++m_lCity;
    pvAnnounce(3, Progress(m_lCity, total));
    pvCall("GetStreets", {city, pelta::Variant(""), pelta::Variant(""), pelta::Variant("")});
}

// Steps 4 to 8: what the database holds, the merge, and the one write.
void frmCourierImport::pvFinish() {
    // These steps run in one go without waiting on the courier. A missing bag or answer stops the
    // window with no failure text. A nonzero BLL error code keeps the answer as the refusal that
    // Run hands back.
    pvAnnounce(4, {});
    auto request = CreatePropertyBag(m_oForm.get());
    if (!request) return pvStop();
    request->writeProperty("CourierCg_ID", pelta::Variant(m_tSetup.CourierID));
    request->writeProperty("Country_ID", pelta::Variant(m_tSetup.CountryID));
    auto held = CallBll(m_oForm.get(), m_tSetup.Connection, "GetNomImportFromCourierService",
                        request.get());
    if (!held) return pvStop();
    if (BllErrorCode(held.get()) != 0) {
        m_oRefusal = held;
        m_oForm->EndModal(false);
        return;
    }
    RecordsetRef cities = RecordsetProperty(held.get(), "Cities");
    RecordsetRef streets = RecordsetProperty(held.get(), "Streets");
    RecordsetRef codes = RecordsetProperty(held.get(), "CourierCodes");
    if (!cities || !streets || !codes) return pvStop();
    pvAnnounce(4, Count(cities->recordCount() + streets->recordCount()));

    // Every settlement is added before LinkParents runs. The streets, sorted by CityId, Type and
    // Name, follow the cities, and the courier codes come last.
    CourierMerge merge(cities, streets, codes, m_tSetup.CourierID, m_tSetup.CountryID);
    const int64_t settlements = m_rsSettlements->recordCount();
    pvAnnounce(5, Progress(0, settlements));
    if (settlements > 0)
        for (m_rsSettlements->moveFirst(); !m_rsSettlements->eof(); m_rsSettlements->moveNext())
            merge.AddCity(*m_rsSettlements);
    merge.LinkParents();
    pvAnnounce(5, Progress(settlements, settlements));

    const int64_t total = m_rsStreets ? m_rsStreets->recordCount() : 0;
    pvAnnounce(6, Progress(0, total));
    if (total > 0) {
        m_rsStreets->setSort("CityId, Type, Name");
        for (m_rsStreets->moveFirst(); !m_rsStreets->eof(); m_rsStreets->moveNext())
            merge.AddStreet(*m_rsStreets);
    }
    pvAnnounce(6, Progress(total, total));

    pvAnnounce(7, {});
    merge.AddCodes();
    pvAnnounce(7, Count(merge.CodesAdded()));

    pvAnnounce(8, {});
    auto save = CreatePropertyBag(m_oForm.get());
    if (!save) return pvStop();
    // The same three recordsets handed to CourierMerge are sent back for the single write.
    save->writeProperty("Cities", pelta::Variant(pelta::ObjectRef(cities)));
    save->writeProperty("Streets", pelta::Variant(pelta::ObjectRef(streets)));
    save->writeProperty("CourierCodes", pelta::Variant(pelta::ObjectRef(codes)));
    auto answer =
        CallBll(m_oForm.get(), m_tSetup.Connection, "UpdNomImportFromCourierService", save.get());
    if (!answer) return pvStop();
    if (BllErrorCode(answer.get()) != 0) {
        m_oRefusal = answer;
        m_oForm->EndModal(false);
        return;
    }
    // Only here is m_bWritten set and the window closed with True. The count shown is the
    // settlements and streets that CourierMerge added.
    pvAnnounce(8, Count(merge.Cities().Added + merge.Streets().Added));
    m_bWritten = true;
    m_oForm->EndModal(true);
}

// Only the cancel button acts, because the confirm button stays disabled. Run then cancels any
// request still pending.
void frmCourierImport::m_oFooterExt_Click(int32_t Button) {
    try {
        // Stopping: the running request is abandoned and nothing is written.
        if (Button == kFooterCancel && m_oForm) m_oForm->EndModal(false);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kImportName, kCourierImportCaption);
    }
}

// Cancels a pending request before releasing it and empties the handlers that capture this.
// m_tSetup is cleared, so its client and connection are no longer referenced from here.
void frmCourierImport::Terminate() {
    pelta::Ref<frmCourierImport> keepAlive(this);
    try {
        if (m_oRequest) m_oRequest->invoke("Cancel", pelta::CallKind::Method, {});
        m_oRequest.reset();
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        m_oFooterExt.reset();
        m_oGridExt.reset();
        m_oForm.reset();
        m_tSetup = {};
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kImportName);
    }
}

}  // namespace PeltaNom15
