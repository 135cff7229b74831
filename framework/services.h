// The shared framework services: the host application, the user agent of
// threads without their own, record deletion, the mouse pointer, screen
// settings, and the live extenders a host looks up by owner.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/client_site.h"  // hosts make client sites along with the services
#include "framework/host_application.h"
#include "framework/settings_store.h"
#include "framework/user_agent.h"
#include "library/contracts/Framework.h"

namespace pelta::fw {

class AttribGridExtender;
class FilterBandExtender;
class FooterExtender;
class FormExtender;
class GridExtender;
class QuickFilterExtender;
class TreeExtender;
class TabExtender;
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
    // The calling thread's pointer.
    int32_t MousePointer() override;
    void SetMousePointer(int32_t Pointer) override;
    // Through the calling thread's user agent (chooseFromList); raises when
    // there is none, when the object is no selector or has no list yet. The
    // list is read first when its grid has nothing bound.
    bool ShowSelector(pelta::Object* Selector, const std::string& Caption,
                      pelta::Variant& Result) override;
    // Through the calling thread's user agent, as a modal form
    // (CategoriesDialog); raises when there is no agent.
    bool ShowCategories(const std::string& Caption, const std::vector<std::string>& Offered,
                        std::string& Categories) override;
    // A real downloader (http_download.h); mode 1 is the only one.
    pelta::Ref<PeltaNom15::IHttpDownload> InitHttpDownload(
        int32_t Mode, PeltaNom15::IHttpDownloadEvents* Events) override;

    pelta::Ref<fw::HostApplication> host();
    void setHostApplication(pelta::Ref<fw::HostApplication> host);
    // The agent of threads that set none of their own (processUserAgent).
    void setUserAgent(pelta::Ref<UserAgent> agent);
    pelta::Ref<UserAgent> userAgent();
    pelta::Ref<fw::RecordDeletion> recordDeletion();
    // The screens' settings (SettingsStore::shared()).
    SettingsStore& settings() noexcept;

    // CreateObject answers null for `progId` (a sibling library that is not
    // installed); allowObject undoes it.
    void refuseObject(const std::string& progId);
    void allowObject(const std::string& progId);

    // The live extenders of a screen, so that a host finds the parts of a
    // screen it did not make (a detail form opened by a list, a selector).
    // Every form, grid, quick filter, filter band, attribute grid, tree and tab strip enters the
    // LiveRegistry of its kind while it lives.
    //
    // The form extender whose owner is `owner`, made on any thread, or null.
    FormExtender* formOfOwner(const pelta::Object* owner) const;
    // Those made on the calling thread for `owner`, in the order they were made.
    std::vector<GridExtender*> gridsOfOwner(const pelta::Object* owner) const;
    std::vector<QuickFilterExtender*> quickFiltersOfOwner(const pelta::Object* owner) const;
    std::vector<AttribGridExtender*> attribGridsOfOwner(const pelta::Object* owner) const;
    std::vector<TreeExtender*> treesOfOwner(const pelta::Object* owner) const;
    std::vector<FilterBandExtender*> bandsOfOwner(const pelta::Object* owner) const;
    std::vector<FooterExtender*> footersOfOwner(const pelta::Object* owner) const;
    std::vector<TabExtender*> tabsOfOwner(const pelta::Object* owner) const;

    // Back to a fresh state: default host, no agent, empty settings in
    // memory, nothing refused, the calling thread's pointer 0. Live extenders stay registered.
    void reset();

private:
    FrameworkServices();

    mutable std::mutex mutex_;
    pelta::Ref<fw::HostApplication> host_;
    pelta::Ref<fw::RecordDeletion> deletion_;
    std::set<std::string> refused_;  // lower-case
};

// Shorthand for FrameworkServices::instance().
pelta::Ref<FrameworkServices> services();

}  // namespace pelta::fw
