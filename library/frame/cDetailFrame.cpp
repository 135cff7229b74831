/*
 * Runs the detail form of one nomenclature record, shaped by its DetailDefinition. frInit builds
 * the form extender, the optional attribute grid and the detail opener, and routes the form's
 * events to this object. Fetch reads the record for m_sKey with the read operation into m_rsHead;
 * FillControls copies head fields to controls, Upload copies them back, and Save sends the head
 * through the update operation, replacing it only when the save is accepted and then telling the
 * open lists. Calls such as pvWriteFetchRequest, pvTakeResponse and pvSaveRefused are where the
 * screen's own work joins each step. Terminate clears every extender's events and references and
 * unloads the form.
 */
#include "library/frame/cDetailFrame.h"

#include <algorithm>
#include <cmath>

#include "library/contracts/Constants.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"
#include "platform/data/rich_text.h"

namespace PeltaNom15 {

namespace {
constexpr const char* kNotFound = "Номенклатурата не е намерена или недостатъчни права върху данни";
constexpr const char* kNoCreateRight = "Недостатъчни права за създаване на %1";
constexpr const char* kNoDetailsRight = "Недостатъчни права за достъп до форма с детайли на %1";
constexpr const char* kAskDelete = "Желаете ли да изтриете номенклатурата?";
}  // namespace

cDetailFrame::cDetailFrame(DetailDefinition Def) : m_oDef(std::move(Def)) {
    // Paired with DebugInstanceTerm in the destructor, both using m_lInstanceID.
    mdErrorHandling::DebugInstanceInit(m_oDef.ObjectName, m_lInstanceID, this);
}

cDetailFrame::~cDetailFrame() {
    mdErrorHandling::DebugInstanceTerm(m_oDef.ObjectName, m_lInstanceID);
}

RecordsetRef cDetailFrame::Head() const {
    return m_rsHead;
}

// Grid gives null for an unknown control; Rows and Reference give an empty reference for an
// unknown name.
IGridExtender* cDetailFrame::Grid(const std::string& ControlName) const {
    auto it = m_oGrids.find(ControlName);
    return it == m_oGrids.end() ? nullptr : it->second.get();
}

RecordsetRef cDetailFrame::Rows(const std::string& SubList) const {
    auto it = m_oRows.find(SubList);
    return it == m_oRows.end() ? RecordsetRef() : it->second;
}

RecordsetRef cDetailFrame::Reference(const std::string& Name) const {
    auto it = m_oRefs.find(Name);
    return it == m_oRefs.end() ? RecordsetRef() : it->second;
}

bool cDetailFrame::pvCreateGrids(std::span<const GridDecl> Grids) {
    for (const GridDecl& g : Grids) {
        auto grid = CreateGridExtender(this, g.Control, {}, g.HelpID);
        // Stops at the first grid that cannot be made; grids made before it stay in m_oGrids.
        if (!grid) return false;
        grid->DeclareColumns(g.Columns);
        m_oGrids[g.Control] = grid;
    }
    return true;
}

bool cDetailFrame::frInit(IClientSite* Site) {
    try {
        if (!Site) return false;
        // Load runs first, so the frame is in its thread's Forms collection before any extender
        // exists.
        Load();
        m_oSite = Site;
        m_oConnection = Site->Connection();
        m_oForm = CreateFormExtender(this, m_oDef.Caption, m_oDef.ObjectName, m_oDef.HelpID);
        if (!m_oForm) return false;
        m_oForm->SetClientSite(Site);
        m_oForm->SetLayoutKey(m_oDef.LayoutKey);
        m_oForm->DeclareControls(m_oDef.Controls);
        // Without declared attributes m_oAttribExt stays null, and each attribute helper checks
        // for that.
        if (!m_oDef.Attributes.empty()) {
            m_oAttribExt = CreateAttribGridExtender(this, m_oDef.AttribGrid, m_oDef.AttribGroups);
            if (!m_oAttribExt) return false;
            for (const AttribDecl& a : m_oDef.Attributes)
                m_oAttribExt->AddAttribute(a);
        }
        m_oDetailOpener = CreateDetailOpener(Site, m_oDef.LayoutKey, m_oDef.ListName);
        if (!m_oDetailOpener) return false;

        // The handlers capture `this`; Terminate empties these events so the extender cannot call
        // into a released frame.
        auto& e = m_oForm->Events();
        e.Fetch = [this](int32_t Step, bool& Cancel) { m_oForm_Fetch(Step, Cancel); };
        e.FillControls = [this] { m_oForm_FillControls(); };
        e.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
        e.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
        e.Upload = [this] { m_oForm_Upload(); };
        e.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
        e.NewDocument = [this] { m_sKey.clear(); };
        // Only an array bookmark with at least one element changes the key, taken from its first
        // element.
        e.MovePosition = [this](const pelta::Variant& Bookmark) {
            if (Bookmark.isArray() && !Bookmark.array().empty())
                m_sKey = C2Str(Bookmark.array()[0]);
        };
        e.QueryStandalone = [this](bool& Cancel) { m_oForm_QueryStandalone(Cancel); };
        e.BeforeExecute = [this](int32_t Id, bool& Handled) { m_oForm_BeforeExecute(Id, Handled); };
        return pvInitForm();
    } catch (...) {
        PrintError("frInit", m_oDef.ObjectName);
        return false;
    }
}

bool cDetailFrame::ShowDetails(const std::string& Key) {
    try {
        // The right is checked before the key is taken, so a refusal leaves the shown record in
        // place.
        if (!pvHasRight(kRightOpenDetails)) {
            m_oForm->MsgBox(Printf(kNoDetailsRight, m_oDef.Caption), vbExclamation);
            return false;
        }
        m_sKey = Key;
        return m_oForm->ShowDocument(Key);
    } catch (...) {
        ShowError("ShowDetails", m_oDef.ObjectName, m_oDef.Caption);
        return false;
    }
}

bool cDetailFrame::ShowFromRecordset(RecordsetRef Rows) {
    try {
        // Needs a current row that has the key field; an empty recordset gives false with no
        // message.
        if (!Rows || Rows->recordCount() == 0 || Rows->bof() || Rows->eof() ||
            Rows->fieldIndex(m_oDef.KeyField) < 0)
            return false;
        return ShowDetails(C2Str(Rows->value(m_oDef.KeyField)));
    } catch (...) {
        ShowError("ShowFromRecordset", m_oDef.ObjectName, m_oDef.Caption);
        return false;
    }
}

bool cDetailFrame::pvHasRight(int32_t RightFlag) {
    return m_oDetailOpener && m_oDetailOpener->HasRight(RightFlag);
}

void cDetailFrame::m_oForm_Fetch(int32_t Step, bool& Cancel) {
    // Only step 1 reads the record; a refused read restores the key to the record still shown.
    if (Step != 1) return;
    pvFetch(Cancel);
    // The record shown stays the one a later save or delete acts on.
    if (Cancel)
        m_sKey = m_sShownKey;
    else
        m_sShownKey = m_sKey;
}

void cDetailFrame::pvFetch(bool& Cancel) {
    try {
        // An empty ID asks the read operation for a new record.
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty("ID", pelta::Variant(m_sKey));
        request->writeProperty("Referentials", pelta::Variant(m_oForm->Referentials()));
        pvWriteFetchRequest(*request);
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.ReadOperation, request.get());
        if (!response) {
            Cancel = true;
            return;
        }
        auto head = RecordsetProperty(response.get(), "Head");
        // The checks run in order: an existing key with no head rows shows "not found"; an empty
        // key is checked against the create right only after the read; a missing head cancels
        // without a message.
        if (!m_sKey.empty() && (!head || head->recordCount() == 0)) {
            m_oForm->MsgBox(kNotFound, vbExclamation);
            Cancel = true;
            return;
        }
        if (m_sKey.empty() && !pvHasRight(kRightCreate)) {
            m_oForm->MsgBox(Printf(kNoCreateRight, m_oDef.Caption), vbExclamation);
            Cancel = true;
            return;
        }
        if (!head) {
            Cancel = true;
            return;
        }
        // The answer is complete: from here on it replaces the form's data.
        m_rsHead = head;
        // The head is fresh from the read, so no upload is waiting for a save.
        m_bUploadPending = false;
        pvTakeResponse(*response, true);
        // For a new record the row gets IsActive true, CU the current user and CD the current
        // time, each only if the field exists; pvNewRecord runs before update so its values join
        // the same row.
        if (m_sKey.empty()) {
            const pelta::Date now = pelta::now();
            m_rsHead->addNew();
            auto set = [&](const char* field, const pelta::Variant& v) {
                if (m_rsHead->fieldIndex(field) >= 0) m_rsHead->setValue(field, v);
            };
            set("IsActive", pelta::Variant(true));
            set("CU", pelta::Variant(m_oConnection->CurrentUserID()));
            set("CD", pelta::Variant(now));
            pvNewRecord();
            m_rsHead->update();
        }
        // pvBindAttributes binds again only when the head object changed.
        m_rsHead->moveFirst();
        pvBindAttributes();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Fetch", m_oDef.ObjectName, m_oDef.Caption);
    }
}

void cDetailFrame::m_oForm_FillControls() {
    try {
        // With no head row the controls are left as they are.
        if (!m_rsHead || m_rsHead->recordCount() == 0) return;
        m_rsHead->moveFirst();
        for (const auto& c : m_oDef.Controls) {
            if (c.Field.empty() || m_rsHead->fieldIndex(c.Field) < 0) continue;
            m_oForm->SetControlValue(c.Name, pvHeldValue(c));
        }
        pvBindAttributes();
        pvFillControls();
    } catch (...) {
        PrintError("m_oForm_FillControls", m_oDef.ObjectName);
    }
}

pelta::Variant cDetailFrame::pvParameter(const char* Name) {
    if (!m_oConnection) return {};
    auto params = m_oConnection->AppParameters();
    if (!params) return {};
    auto p = params->Item(Name);
    return p ? p->Value() : pelta::Variant();
}

std::string cDetailFrame::pvText(const std::string& ControlName) {
    return C2Str(m_oForm->ControlValue(ControlName));
}

std::string cDetailFrame::pvPlainField(const ControlDecl& Control) const {
    constexpr std::string_view kEnding = "Rtf";
    // A RichText control bound to "NotesRtf" yields "Notes" when the head has that field; any
    // other kind, ending or missing field yields empty, meaning no paired plain field.
    if (Control.Kind != ControlKind::RichText || !Control.Field.ends_with(kEnding)) return {};
    std::string plain = Control.Field.substr(0, Control.Field.size() - kEnding.size());
    if (plain.empty() || !m_rsHead || m_rsHead->fieldIndex(plain) < 0) return {};
    return plain;
}

pelta::Variant cDetailFrame::pvHeldValue(const ControlDecl& Control) const {
    pelta::Variant held = m_rsHead->value(Control.Field);
    // A blank RTF value falls back on the plain field, so a note saved only as plain text still
    // shows.
    if (held.isNull() || held.isEmpty() || (held.isString() && held.str().empty()))
        if (const std::string plain = pvPlainField(Control); !plain.empty())
            return m_rsHead->value(plain);
    return held;
}

// An untouched note keeps both fields as they were read; an edited one
// writes its RTF and the plain text read out of it, and a plain text typed
// in (by a host without a rich editor) replaces both.
void cDetailFrame::pvUploadRichText(const ControlDecl& Control, const std::string& PlainField) {
    const pelta::Variant value = m_oForm->ControlValue(Control.Name);
    // An unchanged value writes nothing, so both stored fields keep what was read.
    if (SameValue(value, pvHeldValue(Control))) return;
    const std::string text = value.isString() ? value.str() : C2Str(value);
    if (pelta::isRichText(text)) {
        const std::string plain = pelta::richTextToPlain(text);
        m_rsHead->setValue(Control.Field, pelta::Variant(text));
        m_rsHead->setValue(PlainField,
                           plain.empty() ? pelta::Variant::null() : pelta::Variant(plain));
    } else {
        m_rsHead->setValue(Control.Field, pelta::Variant::null());
        m_rsHead->setValue(PlainField, pvControlField(Control.Name));
    }
}

pelta::Variant cDetailFrame::pvControlField(const std::string& ControlName) {
    pelta::Variant v = m_oForm->ControlValue(ControlName);
    // An empty or blank-string control value is stored as Null.
    if (v.isEmpty() || (v.isString() && v.str().empty())) return pelta::Variant::null();
    return v;
}

// The attributes edit the head in place: bound again to each new head.
void cDetailFrame::pvBindAttributes() {
    // Binding the same head twice is skipped, so FillControls after a fetch does not bind again.
    if (!m_oAttribExt || !m_rsHead || m_rsAttribHead == m_rsHead) return;
    m_rsAttribHead = m_rsHead;
    m_oAttribExt->Bind(m_rsHead);
}

void cDetailFrame::pvShowAttribMessage(const std::string& Field, const std::string& Text,
                                       const std::string& Title, const std::string& Hint) {
    // The attribute row is selected first, so the message is shown at that field.
    if (m_oAttribExt) m_oAttribExt->Select(Field);
    m_oForm->ShowMessage(m_oDef.AttribGrid, Text, Title, Hint);
}

// Returns the caption of the first attribute bound to Field, empty when none is.
std::string cDetailFrame::pvAttributeCaption(const std::string& Field) const {
    for (const AttribDecl& a : m_oDef.Attributes)
        if (a.Field == Field) return a.Caption;
    return {};
}

bool cDetailFrame::pvPickInSelector(const std::string& Field, pelta::ObjectRef& Selector,
                                    const std::function<pelta::ObjectRef()>& Create,
                                    bool OwnTitle) {
    // Selector is filled through Create when it is empty; false only when no selector can be had.
    // A cancelled choice still returns true.
    if (!MakeSelector(m_oSite.get(), Selector, Create)) return false;
    pelta::Variant id, name;
    // With OwnTitle the selector gets an empty title; the shown text changes only when
    // UserSetValue accepts the id.
    if (ChooseInSelector(Selector.get(), OwnTitle ? std::string() : pvAttributeCaption(Field), id,
                         name) &&
        m_oAttribExt->UserSetValue(Field, id))
        m_oAttribExt->SetShownText(Field, C2Str(name));
    return true;
}

void cDetailFrame::pvPickByCodeOrName(const std::string& Field, const RecordsetRef& Rows,
                                      const std::string& Scope, const std::string& NotFound) {
    const std::string caption = pvAttributeCaption(Field);
    pelta::Variant typed(m_oAttribExt->ShownText(Field));
    if (!m_oForm->InputBox("Код или име:", caption, typed)) return;
    const std::string text = C2Str(typed);
    // Empty or all-space input clears both the value and the shown text.
    if (text.find_first_not_of(' ') == std::string::npos) {
        m_oAttribExt->UserSetValue(Field, pelta::Variant::null());
        m_oAttribExt->SetShownText(Field, {});
        return;
    }
    RecordsetRef found;
    if (Rows && Rows->recordCount() > 0) {
        // A clone is filtered, so Rows keeps its own filter and position. With Scope "IsActive =
        // True" the filter matches on Code or on Name, each joined to the scope with AND.
        found = Rows->clone();
        const std::string scope = Scope.empty() ? std::string() : Scope + " AND ";
        found->setFilter("(" + scope + FilterEquals("Code", text) + ") OR (" + scope +
                         FilterEquals("Name", text) + ")");
    }
    if (!found || found->recordCount() == 0) {
        // NotFound receives the typed text as its %1.
        m_oForm->MsgBox(Printf(NotFound, text), vbExclamation, caption);
        return;
    }
    // When several rows match, the first row of the filtered clone is taken.
    found->moveFirst();
    if (m_oAttribExt->UserSetValue(Field, found->value("ID")))
        m_oAttribExt->SetShownText(Field, C2Str(found->value("Name")));
}

bool cDetailFrame::SameValue(const pelta::Variant& A, const pelta::Variant& B) {
    auto blank = [](const pelta::Variant& v) {
        return v.isEmpty() || v.isNull() || (v.isString() && v.str().empty());
    };
    // Empty, Null and "" equal one another and nothing else: Null against "" is same, Null against
    // 0 is not.
    if (blank(A) || blank(B)) return blank(A) && blank(B);
    try {
        return pelta::compareValues(A, B) == 0;
    } catch (const pelta::Error&) {
        // When compareValues raises, the two values are compared by their text.
        return C2Str(A) == C2Str(B);
    }
}

bool cDetailFrame::pvModified() {
    if (!m_rsHead || m_rsHead->recordCount() == 0) return false;
    // Between an upload and a successful save the head holds the edits, so the form counts as
    // modified even when controls match it.
    if (m_bUploadPending) return true;
    m_rsHead->moveFirst();
    for (const auto& c : m_oDef.Controls) {
        if (c.Field.empty() || c.ReadOnly || m_rsHead->fieldIndex(c.Field) < 0) continue;
        if (!SameValue(m_oForm->ControlValue(c.Name), pvHeldValue(c))) return true;
    }
    // Open edits in the attribute grid count as changes.
    if (m_oAttribExt && m_oAttribExt->EditState()) return true;
    return pvIsModified();
}

void cDetailFrame::m_oForm_IsModified(bool& Modified) {
    try {
        Modified = pvModified();
    } catch (...) {
        // A failing check counts the form as modified, keeping the user's edits.
        Modified = true;
        PrintError("m_oForm_IsModified", m_oDef.ObjectName);
    }
}

void cDetailFrame::m_oForm_IsCorrect(bool& Cancel) {
    // Cancel starts true, so an exception in pvIsCorrect also blocks the save.
    Cancel = true;
    try {
        if (pvIsCorrect()) Cancel = false;
    } catch (...) {
        ShowError("m_oForm_IsCorrect", m_oDef.ObjectName, m_oDef.Caption);
    }
}

void cDetailFrame::m_oForm_Upload() {
    try {
        m_rsHead->moveFirst();
        for (const auto& c : m_oDef.Controls) {
            if (c.Field.empty() || c.ReadOnly || m_rsHead->fieldIndex(c.Field) < 0) continue;
            if (const std::string plain = pvPlainField(c); !plain.empty())
                pvUploadRichText(c, plain);
            else
                m_rsHead->setValue(c.Field, pvControlField(c.Name));
        }
        // The LU and LD stamps are written only where the head has those fields.
        if (m_rsHead->fieldIndex("LU") >= 0)
            m_rsHead->setValue("LU", pelta::Variant(m_oConnection->CurrentUserID()));
        if (m_rsHead->fieldIndex("LD") >= 0) m_rsHead->setValue("LD", pelta::Variant(pelta::now()));
        pvUpload();
        m_rsHead->update();
        m_bUploadPending = true;  // until the save goes through
    } catch (...) {
        RaiseError("m_oForm_Upload", m_oDef.ObjectName);
    }
}

void cDetailFrame::m_oForm_Save(bool& Cancel) {
    try {
        auto request = CreatePropertyBag(m_oForm.get());
        // NeedList falls back on ListName when the definition gives none.
        request->writeProperty("Head", pelta::Variant(pelta::ObjectRef(m_rsHead)));
        pvWriteSaveRequest(*request);
        request->writeProperty("NeedFetch", pelta::Variant(false));
        request->writeProperty(
            "NeedList",
            pelta::Variant(m_oDef.NeedList.empty() ? m_oDef.ListName : m_oDef.NeedList));
        // A form may answer a refusal by sending the request again (after the
        // user agreed to a duplicate); never more often than this.
        constexpr int32_t kMaxAttempts = 4;
        PropertyBagRef response;
        // Attempts count from 1; a Retry on the fourth attempt is not repeated and is reported
        // like any unhandled refusal.
        for (int32_t attempt = 1;; ++attempt) {
            response =
                CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.UpdateOperation, request.get());
            if (!response) {
                Cancel = true;
                return;
            }
            // The verdict ("BllError") is read first; the form's data is
            // replaced only when the save went through, so that a refused
            // save leaves the user's edits where they were.
            // A code of 0 or Null is no refusal.
            if (BllErrorCode(response.get()) == 0) break;
            SaveRefusal what = pvSaveRefused(*response, *request, attempt);
            if (what == SaveRefusal::Retry && attempt < kMaxAttempts) continue;
            if (what != SaveRefusal::Handled) {
                // A BllRowID lets pvShowRowError point at the failing row; otherwise, or if it
                // declines, the general BLL error is shown.
                const std::string rowID = C2Str(response->readProperty("BllRowID"));
                if (rowID.empty() || !pvShowRowError(*response, rowID))
                    ShowBllError(m_oForm.get(), response.get());
            }
            Cancel = true;
            return;
        }
        auto head = RecordsetProperty(response.get(), "Head");
        auto listRow = RecordsetProperty(response.get(), "ListResult");
        // An accepted save with no head rows cancels without a message, and the upload stays
        // pending.
        if (!head || head->recordCount() == 0) {
            Cancel = true;
            return;
        }
        m_rsHead = head;
        m_bUploadPending = false;
        m_rsHead->moveFirst();
        // The key comes from the saved head, so a new record takes the key it was given.
        m_sKey = C2Str(m_rsHead->value(m_oDef.KeyField));
        m_sShownKey = m_sKey;
        pvTakeResponse(*response, false);
        pvBindAttributes();
        // The lists are told only after the form's own data is replaced.
        pvTellLists(listRow, false);
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", m_oDef.ObjectName, m_oDef.Caption);
    }
}

void cDetailFrame::pvTellLists(const RecordsetRef& ListRow, bool Deleted) {
    auto services = FrameworkServices();
    // Without framework services or a deletion service no list is told.
    auto deletion = services ? services->RecordDeletion() : nullptr;
    if (!deletion) return;
    const std::string names = m_oDef.NeedList.empty() ? m_oDef.ListName : m_oDef.NeedList;
    std::vector<IDetailList*> told;
    size_t from = 0;
    // Names are split at "|": "A|B" looks up "A", then "B", and the loop ends once from passes the
    // end.
    while (from <= names.size()) {
        const size_t bar = std::min(names.find('|', from), names.size());
        for (const pelta::ObjectRef& o : deletion->FindLists(names.substr(from, bar - from))) {
            auto* list = pelta::query<IDetailList>(o.get());
            // A list found under two names is told only once.
            if (!list || std::find(told.begin(), told.end(), list) != told.end()) continue;
            told.push_back(list);
            if (Deleted)
                list->DetailDeleted();
            else
                list->DetailSaved(ListRow);
        }
        from = bar + 1;
    }
}

void cDetailFrame::m_oForm_QueryStandalone(bool& Cancel) {
    try {
        // A false TerminateObject keeps the form open.
        if (!TerminateObject(this)) Cancel = true;
    } catch (const pelta::Error& e) {
        Cancel = true;
        // The person kept the form open: no error to log.
        if (e.number() != kTerminationCanceled)
            PrintError("m_oForm_QueryStandalone", m_oDef.ObjectName);
    } catch (...) {
        Cancel = true;
        PrintError("m_oForm_QueryStandalone", m_oDef.ObjectName);
    }
}

void cDetailFrame::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        if (pvExecute(CommandID)) {
            Handled = true;
            return;
        }
        // Any other command stays unhandled, so the form's own handling runs.
        if (CommandID != kCmdDelete) return;
        Handled = true;
        pvDelete();
    } catch (...) {
        // Marked handled on failure as well, so the form's own handling does not also run.
        Handled = true;
        ShowError("m_oForm_BeforeExecute", m_oDef.ObjectName, m_oDef.Caption);
    }
}

void cDetailFrame::pvDelete() {
    if (m_sKey.empty()) return;  // a record not saved yet has nothing to delete
    if (m_oForm->AskYesNo(kAskDelete) != vbYes) return;
    auto services = FrameworkServices();
    if (!services || !services->RecordDeletion()) return;
    // When the deletion service refuses, its refusal is shown and the record stays open.
    if (!services->RecordDeletion()->DeleteRecord(m_oConnection.get(), m_oForm.get(), kBllCallKind,
                                                  m_oDef.DeleteOperation, m_oDef.KeyField,
                                                  m_sKey)) {
        ShowDeletionRefusal(m_oForm.get());
        return;
    }
    // Lists are told before the key and head are cleared, with no row.
    pvTellLists({}, true);
    m_sKey.clear();
    m_sShownKey.clear();
    m_rsHead.reset();
    m_oForm->CloseDocument();
}

void cDetailFrame::QueryTerminate(bool& Cancel) {
    try {
        if (Cancel) return;  // termination was abandoned: nothing to undo
        // Only a form with a head and unsaved changes cancels termination.
        if (m_oForm && m_rsHead && pvModified()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", m_oDef.ObjectName);
    }
}

void cDetailFrame::Terminate() {
    pelta::Ref<cDetailFrame> keepAlive(this);  // leaving Forms may drop the last reference
    try {
        for (auto& [name, grid] : m_oGrids)
            grid->Events() = {};
        m_oGrids.clear();
        if (m_oAttribExt) m_oAttribExt->Events() = {};
        m_oAttribExt.reset();
        m_rsAttribHead.reset();
        m_oRows.clear();
        m_oRefs.clear();
        if (m_oForm) m_oForm->Events() = {};
        m_oForm.reset();
        m_oDetailOpener.reset();
        m_rsHead.reset();
        m_oConnection.reset();
        m_oSite.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", m_oDef.ObjectName);
    }
}

}  // namespace PeltaNom15
