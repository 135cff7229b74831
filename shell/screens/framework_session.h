// The framework's side of one browser session (see adapter.h): opens the
// library's lists as screens, shows the documents and selectors' lists the
// framework asks its agent for, and tells the page what an action changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/dialog_broker.h"
#include "shell/library_host.h"
#include "shell/screens/adapter.h"

namespace PeltaNom15 {
class IClientSite;
}
namespace pelta::bll {
class Connection;
}
namespace pelta::fw {
class UserAgentScope;
}

namespace pelta::shell {

class DetailScreen;
class ListScreen;

class FrameworkSession final : public ListAdapter, public FormRequests {
public:
    // Opens the person's connection; the session's broker becomes the
    // agent of the calling thread.
    FrameworkSession(ScreenHost& host, const FrameworkOptions& options);
    ~FrameworkSession() override;

    std::shared_ptr<Screen> openList(pelta::ObjectRef control) override;
    std::shared_ptr<Screen> openForm(pelta::ObjectRef form, const pelta::Variant& param) override;
    std::optional<MediaFileInfo> mediaFile(const std::string& id) override;

    // FormRequests: a detail screen for the form (or its screen brought
    // forward); a selector's list in a modal dialog, the choice left in its grid.
    void documentShown(fw::FormExtender& form) override;
    bool chooseFromList(const fw::ListPick& pick) override;
    // A form shown modally: its grids and footer in a modal dialog until the
    // form ends its showing or the person closes it.
    void showModalForm(fw::FormExtender& form) override;

    // After a command or a save: files written go to the page, closed
    // documents leave, the rest is redrawn.
    void afterAction();
    // The rest of a grid's rows came after its first: it is redrawn, in a
    // list screen or in a selector's dialog.
    void rowsCompleted(Screen& screen, const std::string& grid);
    // The detail screens of the list whose client site is `site` close first.
    void closeDetailsOf(PeltaNom15::IClientSite* site);
    // Asks the person whether to close a screen with unsaved edits.
    bool confirmDiscard(const std::string& caption);

    static void terminateControl(pelta::Object* control);

    // The person the session works for (the logged-in user, else the default).
    const std::string& user() const noexcept { return user_; }

private:
    void prune();

    ScreenHost& host_;
    // What the form's status line said last while its work ran: a long
    // operation's progress is told after it.
    std::string status_;
    std::string user_;
    pelta::Ref<bll::Connection> connection_;
    std::unique_ptr<fw::UserAgentScope> scope_;
    std::vector<std::weak_ptr<ListScreen>> lists_;
    std::vector<std::weak_ptr<DetailScreen>> details_;
};

}  // namespace pelta::shell
