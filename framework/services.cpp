/*
 * The process-wide framework services: one instance, never destroyed, hands out the host
 * application, record deletion, the thread's mouse pointer and the shared settings, and finds live
 * extenders by owner through the LiveRegistry of each kind. A mutex guards the host, the deletion
 * object and the set of refused identifiers; the mouse pointer is thread-local and needs no lock.
 * ShowSelector joins these lookups: it finds the selector's form, grid and footer, has the user
 * agent show the list, then asks the selector for the result. reset puts the shared state back to
 * defaults.
 */
#include "framework/services.h"

#include <atomic>

#include "framework/attrib_grid.h"
#include "framework/categories_dialog.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/http_download.h"
#include "framework/list_extenders.h"
#include "framework/live_registry.h"
#include "framework/record_deletion.h"
#include "library/contracts/Public.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace pelta::fw {

using namespace PeltaNom15;

// Each thread gets its number on its first call, counting from 1 in the order threads first ask,
// and keeps it for every later call: the first thread to ask gets 1, the next 2. The atomic
// fetch_add stops two threads that ask at once from getting the same number.
uint64_t threadSerial() noexcept {
    static std::atomic<uint64_t> next{1};
    thread_local const uint64_t mine = next.fetch_add(1);
    return mine;
}

FrameworkServices::FrameworkServices()
    : host_(pelta::makeRef<fw::HostApplication>()),
      deletion_(pelta::makeRef<fw::RecordDeletion>()) {}

// The lambda runs only once, even when threads race, because a function-local static is
// initialized once. The reference it takes is never released, so the object outlives every Ref
// handed out.
pelta::Ref<FrameworkServices> FrameworkServices::instance() {
    // Never destroyed: screens may still release their objects while the
    // process ends.
    static FrameworkServices* shared = [] {
        auto* s = new FrameworkServices;
        s->addRef();
        return s;
    }();
    return pelta::Ref<FrameworkServices>(shared);
}

pelta::Ref<FrameworkServices> services() {
    return FrameworkServices::instance();
}

pelta::Ref<IHostApplication> FrameworkServices::HostApplication() {
    return host();
}

int32_t FrameworkServices::MsgBox(const std::string& Text, int32_t Style,
                                  const std::string& Caption, const std::string& Details) {
    return showMessageBox(Text, Style, Caption, Details);
}

bool FrameworkServices::ShowSelector(pelta::Object* Selector, const std::string& Caption,
                                     pelta::Variant& Result) {
    static constexpr const char* kSource = "FrameworkServices.ShowSelector";
    // Cleared first, so a raise leaves Result empty, and so does a false answer given before
    // ShowSelect runs.
    Result = pelta::Variant();
    auto* selector = pelta::query<IZonSelector>(Selector);
    if (!selector)
        pelta::raise(pelta::errc::InvalidProcedureCall, "The object shown is not a selector",
                     kSource);
    pelta::Ref<FormExtender> form(formOfOwner(Selector));
    // The list's own grid: "geCtl" when it has one, else the first it made.
    pelta::Ref<GridExtender> grid;
    // The first grid made is kept unless a grid named "geCtl", in any case, comes along; that grid
    // replaces it, and with two such grids the later one wins.
    for (GridExtender* g : gridsOfOwner(Selector))
        if (!grid || equalsNoCaseAscii(g->GridName(), "geCtl")) grid = g;
    if (!form || !grid)
        pelta::raise(pelta::errc::ObjectRequired,
                     "The selector has no list to show: it is shown after its InitClientSite",
                     kSource);
    auto agent = currentUserAgent();
    if (!agent)
        pelta::raise(pelta::errc::Fail,
                     "No user agent shows the selector \"" + form->Caption() + "\"", kSource);
    // Read when first shown; later shown as it stands, with the person's filter.
    if (!grid->Rows() && (!form->Refresh() || !grid->Rows())) return false;
    ListPick pick;
    pick.caption = Caption.empty() ? form->Caption() : Caption;
    pick.selector = Selector;
    pick.form = form.get();
    pick.grid = grid.get();
    // A footer of three buttons of its own: the first clears the choice,
    // the others confirm or cancel as the dialog's own buttons do.
    auto footers = footersOfOwner(Selector);
    // Only a footer of exactly three buttons adds the clear action: the first button's caption
    // labels it and the callback calls click(1) on that footer. The lambda holds its own Ref, so
    // the footer stays alive as long as pick.clear does.
    if (!footers.empty() && footers.front()->buttons().size() == 3) {
        pelta::Ref<FooterExtender> footer(footers.front());
        pick.clearCaption = footer->buttons().front();
        pick.clear = [footer] { footer->click(1); };
    }
    // A cancelled dialog answers false and leaves Result empty.
    if (!agent->chooseFromList(pick)) return false;
    // What the person left in the grid is the choice; the selector answers it.
    pelta::Variant current, search;
    // Both in-arguments are passed empty; ShowSelect fills Result, and its answer is the method's
    // answer.
    return selector->ShowSelect(current, search, Result);
}

bool FrameworkServices::ShowCategories(const std::string& Caption,
                                       const std::vector<std::string>& Offered,
                                       std::string& Categories) {
    auto dialog = pelta::makeRef<CategoriesDialog>(Caption, Offered, Categories);
    return dialog->show(Categories);
}

pelta::Ref<PeltaNom15::IHttpDownload> FrameworkServices::InitHttpDownload(
    int32_t Mode, PeltaNom15::IHttpDownloadEvents* Events) {
    // Any mode but 1 raises before a downloader is made.
    if (Mode != 1)
        pelta::raise(pelta::errc::InvalidProcedureCall, "Unknown downloader mode",
                     "FrameworkServices.InitHttpDownload");
    return makeHttpDownload(Events);
}

pelta::ObjectRef FrameworkServices::CreateObject(const std::string& ProgID) {
    {
        // The lock is held only for the lookup, so createObject runs unlocked; a refusal added
        // during a creation already past the check does not stop it. The name is lower-cased, so
        // refusals match without regard to ASCII case.
        std::lock_guard lock(mutex_);
        if (refused_.count(lowerAscii(ProgID))) return nullptr;
    }
    try {
        // Only pelta::Error becomes null; exceptions of any other type pass to the caller.
        return pelta::createObject(ProgID);
    } catch (const pelta::Error&) {
        return nullptr;
    }
}

pelta::Ref<IRecordDeletion> FrameworkServices::RecordDeletion() {
    return recordDeletion();
}

namespace {
// The pointer a screen shows (an hourglass while it works) belongs to its
// user-interface thread: one session's wait never shows in another's.
thread_local int32_t t_mousePointer = 0;
}  // namespace

// Per thread: setting it on one screen's thread leaves other threads' pointers unchanged.
int32_t FrameworkServices::MousePointer() {
    return t_mousePointer;
}

void FrameworkServices::SetMousePointer(int32_t Pointer) {
    t_mousePointer = Pointer;
}

// A copy of the Ref taken under the lock, so a concurrent setHostApplication cannot swap host_
// halfway through the read.
pelta::Ref<fw::HostApplication> FrameworkServices::host() {
    std::lock_guard lock(mutex_);
    return host_;
}

void FrameworkServices::setHostApplication(pelta::Ref<fw::HostApplication> host) {
    std::lock_guard lock(mutex_);
    // Null puts a fresh default host in place, so host_ is never left null.
    host_ = host ? std::move(host) : pelta::makeRef<fw::HostApplication>();
}

void FrameworkServices::setUserAgent(pelta::Ref<UserAgent> agent) {
    setProcessUserAgent(std::move(agent));
}

pelta::Ref<UserAgent> FrameworkServices::userAgent() {
    return processUserAgent();
}

SettingsStore& FrameworkServices::settings() noexcept {
    return SettingsStore::shared();
}

pelta::Ref<fw::RecordDeletion> FrameworkServices::recordDeletion() {
    std::lock_guard lock(mutex_);
    return deletion_;
}

void FrameworkServices::refuseObject(const std::string& progId) {
    std::lock_guard lock(mutex_);
    // Stored lower-case to match CreateObject's lookup; refusing twice, or allowing an identifier
    // never refused, changes nothing.
    refused_.insert(lowerAscii(progId));
}

void FrameworkServices::allowObject(const std::string& progId) {
    std::lock_guard lock(mutex_);
    refused_.erase(lowerAscii(progId));
}

FormExtender* FrameworkServices::formOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<FormExtender>::shared().firstOfOwner(owner);
}

std::vector<GridExtender*> FrameworkServices::gridsOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<GridExtender>::shared().ofOwner(owner);
}

std::vector<QuickFilterExtender*> FrameworkServices::quickFiltersOfOwner(
    const pelta::Object* owner) const {
    return LiveRegistry<QuickFilterExtender>::shared().ofOwner(owner);
}

std::vector<AttribGridExtender*> FrameworkServices::attribGridsOfOwner(
    const pelta::Object* owner) const {
    return LiveRegistry<AttribGridExtender>::shared().ofOwner(owner);
}

std::vector<TreeExtender*> FrameworkServices::treesOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<TreeExtender>::shared().ofOwner(owner);
}

std::vector<FilterBandExtender*> FrameworkServices::bandsOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<FilterBandExtender>::shared().ofOwner(owner);
}

std::vector<FooterExtender*> FrameworkServices::footersOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<FooterExtender>::shared().ofOwner(owner);
}

std::vector<TabExtender*> FrameworkServices::tabsOfOwner(const pelta::Object* owner) const {
    return LiveRegistry<TabExtender>::shared().ofOwner(owner);
}

// The lock covers only the shared members; the user agent and settings are reset through their own
// functions afterward.
void FrameworkServices::reset() {
    {
        std::lock_guard lock(mutex_);
        host_ = pelta::makeRef<fw::HostApplication>();
        deletion_ = pelta::makeRef<fw::RecordDeletion>();
        refused_.clear();
    }
    // Only the calling thread's pointer goes back to 0; other threads keep theirs.
    t_mousePointer = 0;
    setProcessUserAgent(nullptr);
    // Dropping the file first means later changes are no longer written to it, and the clear that
    // follows empties memory without touching the file on disk.
    settings().setFile({});
    settings().clear();
}

}  // namespace pelta::fw
