// The web user agent: the framework's user agent of a session's thread. A
// dialog asked on that thread is posted to the page as a "dialog" event, and
// the thread waits until the person answers it (POST /api/dialog/<id>) or the
// session ends. A session that ends answers every waiting and later dialog as
// a closed window would: Cancel, or No when there is no Cancel, so that the
// screen's code unwinds. A file a screen saves is one of the session's
// downloads; documents shown and selectors' lists go to the session's screens.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/user_agent.h"

namespace pelta::shell {

class Downloads;
class EventChannel;

// Selector: a list screen shown for choosing rows, answered OK with the
// rows chosen, or Cancel. Form: a form screen shown modally, which ends
// itself (its footer's buttons) or is answered Cancel (its window closed).
enum class DialogKind { Message, Input, Notice, Selector, Form };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    std::string text;  // message, or the input box's prompt
    std::string caption;
    std::string details;
    int32_t style = 0;    // message boxes: buttons, icon and default flags
    std::string value;    // input boxes: the default
    std::string control;  // notices: the control the message points at
    std::string hint;     // notices
    int64_t screen = 0;   // selectors and forms: the screen shown
    std::string clear;    // selectors that clear the choice: the button's caption
};

// A selector's answer that clears the choice, beside OK and Cancel.
inline constexpr int32_t kSelectorClear = 3;

// The rows chosen in a list shown for choosing: the keys of the row the
// person stood on and of the rows marked.
struct RowsChoice {
    std::string current;
    std::vector<std::string> selected;
    bool cleared = false;  // the person cleared the choice instead
};

struct DialogAnswer {
    int32_t button = 0;
    std::optional<std::string> value;  // input boxes: the text entered
    RowsChoice rows{};                 // selectors: the rows chosen with OK
};

// Buttons a dialog offers, in order (vbOK, vbCancel ...); a message box's
// follow its style.
std::vector<int32_t> dialogButtons(DialogKind kind, int32_t style);
std::vector<int32_t> dialogButtons(const DialogRequest& request);
// What a dialog answers when nobody can answer it any more.
int32_t dismissButton(DialogKind kind, int32_t style);
// The dialog as the page receives it (JSON text); the server's host name in
// its text and details (where an error happened) reads "сървър".
std::string dialogJson(uint64_t id, const DialogRequest& request);

// What the framework asks of its agent that the session's screens answer,
// not a dialog: a form showed a document, a selector's list is to be chosen
// from (see fw::UserAgent).
class FormRequests {
public:
    virtual ~FormRequests() = default;
    virtual void documentShown(fw::FormExtender& form) = 0;
    virtual bool chooseFromList(const fw::ListPick& pick) = 0;
    virtual void showModalForm(fw::FormExtender& form) { (void)form; }
};

class DialogBroker final : public fw::UserAgent {
public:
    // Files screens save go to `downloads`; without, saving is cancelled.
    explicit DialogBroker(EventChannel& events, Downloads* downloads = nullptr);

    // Posts the dialog and blocks until it is answered or the broker closes.
    DialogAnswer ask(const DialogRequest& request);

    enum class AnswerResult { Accepted, UnknownDialog, InvalidButton };
    // Answers the waiting dialog `id` (from any thread).
    AnswerResult answer(uint64_t id, const DialogAnswer& answer);

    // Dismisses the waiting dialog and every later one. Idempotent.
    void close();
    bool closed() const;
    // The dialog now waiting, if any (for a page that reconnects).
    std::optional<uint64_t> waitingId() const;

    // How a selector waits on the session's thread: until `done` holds,
    // serving the requests of `screen` meanwhile; `wake` makes it ask `done`
    // again. Without it a selector waits as a message box does.
    using ModalWait = std::function<void(int64_t screen, const std::function<bool()>& done)>;
    void setModalWait(ModalWait wait, std::function<void()> wake);

    // Who answers documents shown and lists to choose from (the session's
    // framework adapter, while it lives; set and cleared on the session's
    // thread). Without, documents are not shown and lists are cancelled.
    void setFormRequests(FormRequests* forms) noexcept { forms_ = forms; }

    // The list screen `screen` shown in a modal dialog for choosing rows. While
    // the person chooses, the calling thread keeps serving that screen's
    // requests (its rows, its quick filter). Nothing when cancelled. With a
    // `clear` caption the dialog offers that button too, which answers a
    // choice `cleared`.
    std::optional<RowsChoice> chooseRows(int64_t screen, const std::string& caption,
                                         const std::string& clear = {});
    // The form screen `screen` shown in a modal dialog until `ended` holds
    // (the form ended its showing; the dialog then closes) or the person
    // closes it (False). The calling thread serves that screen's requests
    // and its own work meanwhile.
    bool showForm(int64_t screen, const std::string& caption, const std::function<bool()>& ended);

    // fw::UserAgent
    int32_t messageBox(const fw::Prompt& prompt) override;
    void anchoredMessage(const fw::Prompt& prompt) override;
    std::optional<Variant> inputBox(const fw::Prompt& prompt) override;
    std::optional<std::filesystem::path> saveFile(const fw::Prompt& prompt) override;
    void documentShown(fw::FormExtender& form) override;
    bool chooseFromList(const fw::ListPick& pick) override;
    void showModalForm(fw::FormExtender& form) override;
    std::string typeName() const override { return "WebUserAgent"; }

private:
    struct Waiting {
        uint64_t id;
        DialogRequest request;
        std::optional<DialogAnswer> answer;
    };

    DialogAnswer askModal(const DialogRequest& request,
                          const std::function<bool()>& ended = nullptr);
    void wakeModal();

    EventChannel& events_;
    Downloads* downloads_;
    FormRequests* forms_ = nullptr;
    ModalWait modalWait_;
    std::function<void()> modalWake_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<Waiting*> waiting_;  // a dialog may be asked while another waits
    uint64_t nextId_ = 1;
    bool closed_ = false;
};

}  // namespace pelta::shell
