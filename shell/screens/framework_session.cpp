/*
 * Connects the host's screens to framework controls. A list, or a form started with a parameter,
 * is given a client site on the session's database connection, and the session keeps weak
 * references to the list and detail screens it makes. After each action it refreshes those screens
 * or closes them. Forms ask back through documentShown, chooseFromList and showModalForm, and the
 * last two run a modal screen that a scope guard closes on any exit. frameworkListAdapter
 * registers the framework once per process and hands out a factory that makes one session per
 * host.
 */
#include "shell/screens/framework_session.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "bll/service.h"
#include "bll/store/media.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "library/contracts/Constants.h"
#include "library/contracts/Public.h"
#include "platform/automation/error.h"
#include "shell/downloads.h"
#include "shell/screens/detail_screen.h"
#include "shell/screens/list_screen.h"
#include "shell/screens/modal_form_screen.h"
#include "shell/screens/selector_screen.h"
#include "shell/screens/values.h"

namespace pelta::shell {

namespace {

// "12 000 от 100 000 реда": thousands apart by a space.
std::string grouped(int64_t n) {
    // A space goes before each digit whose distance from the end is a multiple of three: 12000
    // gives "12 000", 1234567 gives "1 234 567".
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string rowsOf(int64_t done, int64_t total) {
    // The singular "ред" is used only when the total is exactly 1.
    return grouped(done) + " от " + grouped(total) + (total == 1 ? " ред" : " реда");
}

}  // namespace

FrameworkSession::FrameworkSession(ScreenHost& host, const FrameworkOptions& options)
    : host_(host) {
    // The host's user name wins; the configured default is used only when the host gives none.
    user_ = host.userName().empty() ? options.defaultUser : host.userName();
    connection_ = bll::Connection::open(options.database, user_);
    // A long operation (an import of many rows) tells the page how far it
    // has come while the screen waits for it.
    connection_->setProgress([this](std::string_view, int64_t done, int64_t total) {
        // The status line set by a modal form's footer, if any, stays in front of the count.
        host_.statusShown((status_.empty() ? std::string() : status_ + " ") + rowsOf(done, total));
    });
    // The session becomes the dialogs' handler for form requests before the user-agent scope is
    // made; the destructor undoes both in reverse order.
    host.dialogs().setFormRequests(this);
    scope_ = std::make_unique<fw::UserAgentScope>(pelta::Ref<fw::UserAgent>(&host.dialogs()));
}

FrameworkSession::~FrameworkSession() {
    scope_.reset();
    host_.dialogs().setFormRequests(nullptr);
}

std::shared_ptr<Screen> FrameworkSession::openList(pelta::ObjectRef control) {
    auto list = pelta::query<PeltaNom15::IZonListControl>(control.get());
    if (!list) refuse(control->typeName() + " is not a list control");
    auto site = pelta::makeRef<fw::ClientSite>(connection_);
    if (!list->InitClientSite(site.get()))
        pelta::raise(pelta::errc::Fail, "The list " + control->typeName() + " could not start",
                     "pelta.shell");
    // The form is looked up by its owner only after the site is accepted; a control that made none
    // is terminated before it is refused.
    fw::FormExtender* form = fw::services()->formOfOwner(control.get());
    if (!form) {
        terminateControl(control.get());
        refuse("The list " + control->typeName() + " made no form");
    }
    // The screen exists before the menu is negotiated and the rows are first read. A failed
    // Refresh terminates the control.
    auto screen = std::make_shared<ListScreen>(*this, control, form);
    form->negotiateMenu();
    if (!form->Refresh()) {
        terminateControl(control.get());
        pelta::raise(pelta::errc::Fail, "The list " + form->Caption() + " could not be read",
                     "pelta.shell");
    }
    // Called once at opening with its result unused; afterAction calls it again to decide whether
    // the whole list is redrawn.
    screen->shapeChanged();
    // Only a weak reference is kept; the host owns the screen, and prune drops it once it expires.
    lists_.push_back(screen);
    return screen;
}

std::shared_ptr<Screen> FrameworkSession::openForm(pelta::ObjectRef form,
                                                   const pelta::Variant& param) {
    auto modal = pelta::query<PeltaNom15::IZonModalForm>(form.get());
    if (!modal) refuse(form->typeName() + " is not a form started with a parameter");
    auto site = pelta::makeRef<fw::ClientSite>(connection_);
    if (!modal->Init(site.get(), nullptr, param)) {
        terminateControl(form.get());
        pelta::raise(pelta::errc::Fail, "The form " + form->typeName() + " could not start",
                     "pelta.shell");
    }
    // The document it showed has its screen already (documentShown).
    prune();
    // Init is expected to show the document itself, so the screen to return is the detail screen
    // whose form this control owns.
    for (auto& weak : details_)
        if (auto d = weak.lock(); d && d->alive() && d->form() && d->form()->owner() == form.get())
            return d;
    terminateControl(form.get());
    refuse("The form " + form->typeName() + " showed no document");
}

void FrameworkSession::documentShown(fw::FormExtender& form) {
    prune();
    for (auto& weak : details_) {
        // A document already on screen is refreshed and brought forward rather than opened twice.
        if (auto d = weak.lock(); d && d->form() == &form) {
            d->invalidate();
            host_.openScreen(d);  // comes forward
            return;
        }
    }
    // A form with no owner gets no screen.
    if (!form.owner()) return;
    auto screen = std::make_shared<DetailScreen>(*this, pelta::ObjectRef(form.owner()), &form);
    details_.push_back(screen);
    host_.openScreen(screen);
}

bool FrameworkSession::chooseFromList(const fw::ListPick& pick) {
    // A pick missing its selector, form or grid is declined without showing anything.
    if (!pick.selector || !pick.form || !pick.grid) return false;
    auto screen = std::make_shared<SelectorScreen>(*this, pelta::ObjectRef(pick.selector),
                                                   pick.form, pick.grid->GridName());
    const int64_t id = host_.openModalScreen(screen);
    struct Forget {
        ScreenHost& host;
        SelectorScreen& screen;
        int64_t id;
        // Runs however the function leaves, exceptions included, so the modal screen is always
        // closed and its references dropped.
        ~Forget() {
            host.closeModalScreen(id);
            screen.release();
        }
    } forget{host_, *screen, id};
    std::optional<RowsChoice> choice =
        host_.dialogs().chooseRows(id, pick.caption, pick.clear ? pick.clearCaption : "");
    // A "cleared" answer counts only with a clear action; otherwise the choice goes on to the
    // screen's choose.
    if (choice && choice->cleared && pick.clear) {
        pick.clear();
        return true;
    }
    return choice && screen->choose(*choice);
}

void FrameworkSession::showModalForm(fw::FormExtender& form) {
    if (!form.owner()) return;
    auto screen = std::make_shared<ModalFormScreen>(*this, pelta::ObjectRef(form.owner()), &form);
    const int64_t id = host_.openModalScreen(screen);
    // The last text the form's status line said (a label printer's
    // "Изпращане", cleared as the form closes within the same action) is
    // told to the page when the form ends, which keeps it in its status line.
    auto footers = fw::services()->footersOfOwner(form.owner());
    // Only the first footer of the form's owner is followed.
    pelta::Ref<fw::FooterExtender> footer(footers.empty() ? nullptr : footers.front());
    // Shared between the callback and the guard, so the text is still there once the callback is
    // detached.
    auto last = std::make_shared<std::string>();
    if (footer)
        footer->setStatusShown([this, last](const std::string& text) {
            // Empty texts are ignored, so the clearing that comes as the form closes does not lose
            // the last message.
            if (text.empty()) return;
            *last = text;
            status_ = text;
            host_.statusShown(text);
        });
    struct Forget {
        ScreenHost& host;
        ModalFormScreen& screen;
        pelta::Ref<fw::FooterExtender> footer;
        std::shared_ptr<std::string> last;
        int64_t id;
        std::string& status;
        ~Forget() {
            // The callback is detached first, so no text arrives after the status is cleared; the
            // last message is shown again only after the modal screen is closed.
            if (footer) footer->setStatusShown({});
            status.clear();
            host.closeModalScreen(id);
            screen.release();
            if (!last->empty()) host.statusShown(*last);
        }
    } forget{host_, *screen, footer, last, id, status_};
    // Keeps the form alive for as long as the dialog calls modalEnded through the lambda.
    pelta::Ref<fw::FormExtender> keep(&form);
    host_.dialogs().showForm(id, form.Caption(), [keep] { return keep->modalEnded(); });
}

void FrameworkSession::afterAction() {
    if (Downloads* downloads = host_.downloads()) downloads->offer();
    prune();
    // Iterates a copy, so changes made to details_ while screens are closed or redrawn do not
    // disturb the loop.
    auto details = details_;
    for (auto& weak : details) {
        auto d = weak.lock();
        if (!d || !d->alive()) continue;
        // A detail whose form has closed gets its screen closed instead of refreshed.
        if (d->form()->closed()) {
            host_.closeScreen(*d);
            continue;
        }
        d->invalidate();
        host_.screenChanged(*d);
    }
    for (auto& weak : lists_) {
        auto l = weak.lock();
        if (!l || !l->alive()) continue;
        l->invalidate();
        // A list whose commands, columns or editing changed is drawn anew.
        if (l->shapeChanged()) {
            host_.screenChanged(*l);
            continue;
        }
        // Otherwise only each grid's rows are redrawn.
        for (const GridInfo& g : l->grids())
            host_.gridChanged(*l, g.name);
    }
}

void FrameworkSession::rowsCompleted(Screen& screen, const std::string& grid) {
    afterAction();
    prune();
    // afterAction has already redrawn the grids of list screens, so the grid is reported changed
    // here only for other screens, such as a detail or a selector.
    const bool listed = std::any_of(lists_.begin(), lists_.end(), [&](const auto& weak) {
        auto l = weak.lock();
        return l && static_cast<Screen*>(l.get()) == &screen;
    });
    if (!listed) host_.gridChanged(screen, grid);
}

void FrameworkSession::closeDetailsOf(PeltaNom15::IClientSite* site) {
    prune();
    auto details = details_;
    for (auto& weak : details)
        if (auto d = weak.lock(); d && d->alive() && d->site() == site) host_.closeScreen(*d);
}

bool FrameworkSession::confirmDiscard(const std::string& caption) {
    fw::Prompt question;
    question.text = "Промените не са записани. Затваряне без запис?";
    question.style = PeltaNom15::vbYesNo | PeltaNom15::vbQuestion | 256;  // No is the default
    question.caption = caption;
    // Any answer but Yes keeps the edits.
    return host_.dialogs().messageBox(question) == PeltaNom15::vbYes;
}

void FrameworkSession::terminateControl(pelta::Object* control) {
    // A control without the terminate interface is left as it is.
    if (auto* t = pelta::query<PeltaNom15::IZonTerminate>(control)) t->Terminate();
}

void FrameworkSession::prune() {
    auto dead = [](const auto& w) { return w.expired(); };
    details_.erase(std::remove_if(details_.begin(), details_.end(), dead), details_.end());
    lists_.erase(std::remove_if(lists_.begin(), lists_.end(), dead), lists_.end());
}

ListAdapterFactory frameworkListAdapter(FrameworkOptions options) {
    static std::once_flag registered;
    // Only the first call registers the framework; a settings file given in any later call's
    // options is ignored.
    std::call_once(registered, [&options] {
        fw::registerFramework();
        // The people's layouts outlive the process beside the database.
        if (!options.settingsFile.empty()) fw::services()->settings().setFile(options.settingsFile);
    });
    // Each host gets a new session with its own copy of the options.
    return [options = std::move(options)](ScreenHost& host) -> std::unique_ptr<ListAdapter> {
        return std::make_unique<FrameworkSession>(host, options);
    };
}

std::optional<MediaFileInfo> FrameworkSession::mediaFile(const std::string& id) {
    // Gives nothing when there is no connection, no such media record, or its bytes cannot be
    // read; the bytes are copied into the returned string.
    if (!connection_) return std::nullopt;
    bll::Database& db = connection_->database();
    auto file = bll::findMedia(db, id);
    if (!file) return std::nullopt;
    auto bytes = bll::readMedia(db, *file);
    if (!bytes) return std::nullopt;
    return MediaFileInfo{file->name, file->contentType, std::string(bytes->begin(), bytes->end())};
}

}  // namespace pelta::shell
