/*
 * Carries a session thread's dialogs to the page and their answers back. ask and askModal put a
 * Waiting record that lives on their own stack into waiting_, publish a "dialog" event built by
 * dialogJson, and wait: ask on the condition variable, askModal inside the modal wait, so the same
 * thread keeps serving the shown screen. answer, called from another thread, checks the button
 * against dialogButtons, stores the answer with only the fields that fit it, and wakes both kinds
 * of waiter. close wakes them to take dismissButton's answer instead. The fw::UserAgent methods
 * build a DialogRequest and take from the answer only what they need.
 */
#include "shell/dialog_broker.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "library/contracts/Constants.h"
#include "platform/automation/error.h"
#include "platform/system/system_facts.h"
#include "shell/apartment.h"
#include "shell/downloads.h"
#include "shell/event_channel.h"

namespace pelta::shell {

using namespace PeltaNom15;  // vbOK, vbYesNo ... shared with the library

namespace {

// Message, and any value outside the named kinds, falls out of the switch to "message".
const char* kindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::Input:
            return "input";
        case DialogKind::Notice:
            return "notice";
        case DialogKind::Selector:
            return "selector";
        case DialogKind::Form:
            return "form";
        case DialogKind::Message:
            break;
    }
    return "message";
}

// Tests the style's icon bits against the library's icon constants; a style with none of them, or
// with bits matching no constant, gives an empty name, which the page receives as is.
const char* iconName(int32_t style) {
    switch (style & 0x70) {
        case vbCritical:
            return "critical";
        case vbQuestion:
            return "question";
        case vbExclamation:
            return "exclamation";
        case vbInformation:
            return "information";
    }
    return "";
}

// The server's own host name (a screen's error names where it happened)
// stays on the server: the page sees "сървър" instead.
std::string withoutHostName(std::string text) {
    // Both are computed once for the process. A host name under two bytes is left alone, so an
    // empty name can never make find match at every position.
    static const std::string host = pelta::hostName();
    static const std::string shown = "сървър";
    if (host.size() < 2) return text;
    // The next search starts past the inserted replacement, not past the removed name, so the
    // replacement itself is never searched again; e.g. host "db7" in "on db7 and db7" is replaced
    // at 3, then the search resumes at 3 plus the replacement's byte length.
    for (size_t at = text.find(host); at != std::string::npos;
         at = text.find(host, at + shown.size()))
        text.replace(at, host.size(), shown);
    return text;
}

}  // namespace

// Notice offers OK only and Form only Cancel, since a form ends through its own footer; only
// message boxes take their buttons from the style.
std::vector<int32_t> dialogButtons(DialogKind kind, int32_t style) {
    if (kind == DialogKind::Notice) return {vbOK};
    if (kind == DialogKind::Form) return {vbCancel};
    if (kind == DialogKind::Input || kind == DialogKind::Selector) return {vbOK, vbCancel};
    return fw::buttonsOfStyle(style);
}

std::vector<int32_t> dialogButtons(const DialogRequest& request) {
    auto buttons = dialogButtons(request.kind, request.style);
    // The clear button is added only in this overload, so dismissButton, which uses the other one,
    // never picks it.
    if (request.kind == DialogKind::Selector && !request.clear.empty())
        buttons.push_back(kSelectorClear);
    return buttons;
}

// Picks the button that backs out furthest: Cancel, else No, else Abort, else OK; e.g. a Notice
// gets OK and a Form gets Cancel.
int32_t dismissButton(DialogKind kind, int32_t style) {
    auto buttons = dialogButtons(kind, style);
    if (std::find(buttons.begin(), buttons.end(), vbCancel) != buttons.end()) return vbCancel;
    if (std::find(buttons.begin(), buttons.end(), vbNo) != buttons.end()) return vbNo;
    if (std::find(buttons.begin(), buttons.end(), vbAbort) != buttons.end()) return vbAbort;
    return vbOK;
}

std::string dialogJson(uint64_t id, const DialogRequest& r) {
    auto buttons = dialogButtons(r);
    // Only message boxes carry a default in the style, in bits 8 and 9; a style whose bits give 2
    // while only two buttons are offered falls back to index 0.
    size_t defaultIndex = r.kind == DialogKind::Message ? ((r.style >> 8) & 3) : 0;
    if (defaultIndex >= buttons.size()) defaultIndex = 0;
    nlohmann::json j = {
        {"id", id},
        {"kind", kindName(r.kind)},
        {"text", withoutHostName(r.text)},
        {"caption", r.caption},
        {"details", withoutHostName(r.details)},
        {"style", r.style},
        {"icon", iconName(r.style)},
        {"buttons", buttons},
        {"defaultButton", buttons[defaultIndex]},
    };
    // Each kind adds only the fields it uses; clear is sent only when the selector offers that
    // button.
    if (r.kind == DialogKind::Input) j["value"] = r.value;
    if (r.kind == DialogKind::Notice) {
        j["control"] = r.control;
        j["hint"] = r.hint;
    }
    if (r.kind == DialogKind::Selector || r.kind == DialogKind::Form) j["screen"] = r.screen;
    if (r.kind == DialogKind::Selector && !r.clear.empty()) j["clear"] = r.clear;
    // Texts come from screens and the database: never let invalid UTF-8 stop the page.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DialogBroker::DialogBroker(EventChannel& events, Downloads* downloads)
    : events_(events), downloads_(downloads) {}

DialogAnswer DialogBroker::ask(const DialogRequest& request) {
    // Without a modal wait a selector or form blocks here just as a message box does.
    if ((request.kind == DialogKind::Selector || request.kind == DialogKind::Form) && modalWait_)
        return askModal(request);
    // w lives on this stack and waiting_ holds its address, so every path out after the push must
    // erase it first.
    Waiting w{0, request, std::nullopt};
    // Other sessions may run while this one waits for its person.
    ApartmentRelease letOthersRun;
    std::unique_lock lock(mutex_);
    // Once closed, the dialog is answered at once and never posted to the page.
    if (closed_) return DialogAnswer{dismissButton(request.kind, request.style), std::nullopt};
    // Ids grow from 1 and are never reused, so a late answer to a finished dialog finds no match.
    w.id = nextId_++;
    waiting_.push_back(&w);
    events_.publish("dialog", dialogJson(w.id, request));
    // The predicate is needed because answered_ is shared by every waiting dialog: a wakeup for
    // another id, or a spurious one, just waits again.
    answered_.wait(lock, [&] { return w.answer.has_value() || closed_; });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &w));
    // No answer means the broker closed: the dialog takes the dismiss button and the page is told
    // to remove it.
    if (!w.answer) {
        w.answer = DialogAnswer{dismissButton(request.kind, request.style), std::nullopt};
        events_.publish("dialog-closed", nlohmann::json{{"id", w.id}}.dump());
    }
    return *w.answer;
}

DialogBroker::AnswerResult DialogBroker::answer(uint64_t id, const DialogAnswer& answer) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const Waiting* w) { return w->id == id; });
        // A dialog already answered but not yet collected by its thread counts as unknown, so a
        // second answer to the same id never replaces the first.
        if (it == waiting_.end() || (*it)->answer) return AnswerResult::UnknownDialog;
        Waiting& w = **it;
        // The check uses the full button list, so kSelectorClear is accepted only from a selector
        // with a clear caption.
        auto buttons = dialogButtons(w.request);
        if (std::find(buttons.begin(), buttons.end(), answer.button) == buttons.end())
            return AnswerResult::InvalidButton;
        w.answer = answer;
        // Keeps only the fields that fit the answer: a value only for an input box's OK, where a
        // missing value becomes empty text so inputBox still returns one, and rows only for a
        // selector's OK.
        if (w.request.kind != DialogKind::Input || answer.button != vbOK)
            w.answer->value.reset();
        else if (!w.answer->value)
            w.answer->value = std::string();
        if (w.request.kind != DialogKind::Selector || answer.button != vbOK) w.answer->rows = {};
    }
    // Published after the lock is released; answered_ wakes threads blocked in ask, and wakeModal
    // makes a thread in askModal test its predicate again.
    events_.publish("dialog-closed", nlohmann::json{{"id", id}}.dump());
    answered_.notify_all();
    wakeModal();
    return AnswerResult::Accepted;
}

void DialogBroker::close() {
    {
        std::lock_guard lock(mutex_);
        // Only the flag changes here; each waiting thread then dismisses its own dialog and tells
        // the page.
        closed_ = true;
    }
    answered_.notify_all();
    wakeModal();
}

void DialogBroker::setModalWait(ModalWait wait, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    modalWait_ = std::move(wait);
    modalWake_ = std::move(wake);
}

// The wake function is copied under the lock and called outside it, so a wake that reaches back
// into the broker cannot block on mutex_, which is not recursive.
void DialogBroker::wakeModal() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        wake = modalWake_;
    }
    if (wake) wake();
}

// The thread does not block here as for a message box: the page asks for the
// rows of the screen shown while the person chooses, and those requests run
// on this same thread, in the modal wait.
DialogAnswer DialogBroker::askModal(const DialogRequest& request,
                                    const std::function<bool()>& ended) {
    Waiting w{0, request, std::nullopt};
    // Built before waiting so the closed path and the end of the wait share it; its rows are left
    // empty.
    const DialogAnswer dismissed{dismissButton(request.kind, request.style), std::nullopt, {}};
    {
        std::lock_guard lock(mutex_);
        if (closed_) return dismissed;
        w.id = nextId_++;
        waiting_.push_back(&w);
        events_.publish("dialog", dialogJson(w.id, request));
    }
    try {
        // ended is checked before taking the lock, so a form that ended itself stops the wait with
        // no answer; the dialog is then dismissed and the page told to close it.
        modalWait_(request.screen, [&] {
            if (ended && ended()) return true;
            std::lock_guard lock(mutex_);
            return w.answer.has_value() || closed_;
        });
    } catch (...) {
        std::lock_guard lock(mutex_);
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &w));
        throw;
    }
    std::lock_guard lock(mutex_);
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &w));
    if (!w.answer) {
        w.answer = dismissed;
        events_.publish("dialog-closed", nlohmann::json{{"id", w.id}}.dump());
    }
    return *w.answer;
}

bool DialogBroker::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::optional<uint64_t> DialogBroker::waitingId() const {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return std::nullopt;
    // back() is the dialog asked last, the innermost one when a dialog was asked while another
    // waited.
    return waiting_.back()->id;
}

int32_t DialogBroker::messageBox(const fw::Prompt& p) {
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.text = p.text;
    r.style = p.style;
    r.caption = p.caption;
    r.details = p.details;
    return ask(r).button;
}

void DialogBroker::anchoredMessage(const fw::Prompt& p) {
    DialogRequest r;
    r.kind = DialogKind::Notice;
    r.control = p.control;
    r.text = p.text;
    // A title, when given, is preferred over the caption; the answer is discarded, since a notice
    // offers only OK.
    r.caption = p.title.empty() ? p.caption : p.title;
    r.hint = p.hint;
    ask(r);
}

std::optional<Variant> DialogBroker::inputBox(const fw::Prompt& p) {
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.text = p.text;
    r.caption = p.title.empty() ? p.caption : p.title;
    // An empty or null default offers no text.
    if (!p.value.isEmpty() && !p.value.isNull()) {
        try {
            r.value = p.value.toString();
        } catch (const pelta::Error&) {
            // A default with no text (an object) offers none.
        }
    }
    DialogAnswer a = ask(r);
    // Any button but OK, including the dismissal when the session ends, gives no value.
    if (a.button != vbOK || !a.value) return std::nullopt;
    return Variant(*a.value);
}

// A file the screen writes for the person: a path of the session's
// downloads, offered to the page when the action ends.
std::optional<std::filesystem::path> DialogBroker::saveFile(const fw::Prompt& p) {
    // Without downloads the save is refused as if cancelled.
    if (!downloads_) return std::nullopt;
    return downloads_->reserve(p.fileName);
}

void DialogBroker::documentShown(fw::FormExtender& form) {
    if (forms_) forms_->documentShown(form);
}

bool DialogBroker::chooseFromList(const fw::ListPick& pick) {
    // Without form requests the list is answered as cancelled.
    return forms_ && forms_->chooseFromList(pick);
}

void DialogBroker::showModalForm(fw::FormExtender& form) {
    if (forms_) forms_->showModalForm(form);
}

bool DialogBroker::showForm(int64_t screen, const std::string& caption,
                            const std::function<bool()>& ended) {
    DialogRequest r;
    r.kind = DialogKind::Form;
    r.caption = caption;
    r.screen = screen;
    // Without a modal wait nothing could serve the form while it is shown.
    if (!modalWait_) return false;
    // The answer itself is unused: the result is ended() after the wait, so it is true only when
    // the form ended its showing.
    askModal(r, ended);
    return ended();
}

std::optional<RowsChoice> DialogBroker::chooseRows(int64_t screen, const std::string& caption,
                                                   const std::string& clear) {
    DialogRequest r;
    r.kind = DialogKind::Selector;
    r.caption = caption;
    r.screen = screen;
    r.clear = clear;
    DialogAnswer a = ask(r);
    // A clear answer carries only the flag, no rows; any other button but OK, a dismissal
    // included, gives nothing.
    if (a.button == kSelectorClear) {
        RowsChoice cleared;
        cleared.cleared = true;
        return cleared;
    }
    if (a.button != vbOK) return std::nullopt;
    return a.rows;
}

}  // namespace pelta::shell
