// The shared framework services: the host application, the user agent of
// threads without their own, record deletion, the mouse pointer, screen
// settings, and the live extenders a host looks up by owner.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/client_site.h"  // hosts make client sites along with the services
#include "framework/host_application.h"
#include "framework/settings_store.h"
#include "framework/user_agent.h"
#include "library/contracts/Framework.h"

namespace pelta::fw {

class AttribGridExtender;
class FormExtender;
class GridExtender;
class QuickFilterExtender;
class TreeExtender;
class RecordDeletion;

// The one shared instance of the framework services (see instance()).
class FrameworkServices : public PeltaNom15::IFrameworkServices {
public:
    // The process-wide instance; the class factory of kProgIdFrameworkServices
    // answers it too.
    static pelta::Ref<FrameworkServices> instance();

    pelta::Ref<PeltaNom15::IHostApplication> HostApplication() override;
    // Through the calling thread's user agent; raises when there is none.
    int32_t MsgBox(const std::string& Text, int32_t Style, const std::string& Caption,
                   const std::string& Details) override;
    // Null when the identifier is refused (see refuseObject) or cannot be created.
    pelta::ObjectRef CreateObject(const std::string& ProgID) override;
    pelta::Ref<PeltaNom15::IRecordDeletion> RecordDeletion() override;
    int32_t MousePointer() override;
    void SetMousePointer(int32_t Pointer) override;
    // Through the calling thread's user agent (chooseFromList); raises when
    // there is none, when the object is no selector or has no list yet. The
    // list is read first when its grid has nothing bound.
    bool ShowSelector(pelta::Object* Selector, const std::string& Caption,
                      pelta::Variant& Result) override;

    pelta::Ref<fw::HostApplication> host();
    void setHostApplication(pelta::Ref<fw::HostApplication> host);
    // The agent of threads that set none of their own.
    void setUserAgent(pelta::Ref<UserAgent> agent);
    pelta::Ref<UserAgent> userAgent();
    pelta::Ref<fw::RecordDeletion> recordDeletion();
    SettingsStore& settings() noexcept { return settings_; }

    // CreateObject answers null for `progId` (a sibling library that is not
    // installed); allowObject undoes it.
    void refuseObject(const std::string& progId);
    void allowObject(const std::string& progId);

    // Live form extenders (each registers itself while it lives), with the
    // thread that made them: screens live on one user-interface thread, and
    // a host with several (the web shell, one per browser session) looks only
    // at its own thread's forms, which no other thread can destroy meanwhile.
    void addForm(FormExtender* form);
    void removeForm(FormExtender* form);
    std::vector<FormExtender*> forms() const;
    // The live forms made on the calling thread.
    std::vector<FormExtender*> threadForms() const;
    // The form extender whose owner is `owner`, or null.
    FormExtender* formOfOwner(const pelta::Object* owner) const;

    // Live grid extenders, registered as forms are, so that a host finds the
    // grids of a screen it did not make (a detail form opened by a list).
    void addGrid(GridExtender* grid);
    void removeGrid(GridExtender* grid);
    // The grids made on the calling thread whose owner is `owner`, in the
    // order they were made.
    std::vector<GridExtender*> gridsOfOwner(const pelta::Object* owner) const;
    // Live quick filters, registered as grids are.
    void addQuickFilter(QuickFilterExtender* filter);
    void removeQuickFilter(QuickFilterExtender* filter);
    std::vector<QuickFilterExtender*> quickFiltersOfOwner(const pelta::Object* owner) const;
    // Live attribute grids and trees, registered as grids are.
    void addAttribGrid(AttribGridExtender* grid);
    void removeAttribGrid(AttribGridExtender* grid);
    std::vector<AttribGridExtender*> attribGridsOfOwner(const pelta::Object* owner) const;
    void addTree(TreeExtender* tree);
    void removeTree(TreeExtender* tree);
    std::vector<TreeExtender*> treesOfOwner(const pelta::Object* owner) const;

    // Back to a fresh state: default host, no agent, empty settings in
    // memory, nothing refused, pointer 0. Live forms stay registered.
    void reset();

private:
    FrameworkServices();

    mutable std::mutex mutex_;
    pelta::Ref<fw::HostApplication> host_;
    pelta::Ref<UserAgent> agent_;
    pelta::Ref<fw::RecordDeletion> deletion_;
    SettingsStore settings_;
    std::set<std::string> refused_;  // lower-case
    std::vector<std::pair<FormExtender*, std::thread::id>> forms_;
    std::vector<std::pair<GridExtender*, std::thread::id>> grids_;
    std::vector<std::pair<QuickFilterExtender*, std::thread::id>> quickFilters_;
    std::vector<std::pair<AttribGridExtender*, std::thread::id>> attribGrids_;
    std::vector<std::pair<TreeExtender*, std::thread::id>> trees_;
    int32_t mousePointer_ = 0;
};

// Shorthand for FrameworkServices::instance().
pelta::Ref<FrameworkServices> services();

}  // namespace pelta::fw
