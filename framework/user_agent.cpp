/*
 * Routes the screens' prompts to an agent and supplies the scripted agent that tests use.
 * ScriptedUserAgent keeps four answer queues, questions and input boxes sharing one while
 * save-file dialogs, selectors and modal forms each have their own, and records every prompt and
 * every refusal, all under one mutex. Selector and modal answers act after the mutex is released,
 * since their grid moves and actions raise events that may prompt again. A call goes to the
 * thread's own agent, set by UserAgentScope, else to the process-wide one.
 */
#include "framework/user_agent.h"

#include <algorithm>

#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "library/contracts/Constants.h"
#include "platform/automation/error.h"

namespace pelta::fw {

using namespace PeltaNom15;

// Only the low four bits choose the set, so flags kept above them leave it unchanged; a value
// matching no case offers OK alone.
std::vector<int32_t> buttonsOfStyle(int32_t style) {
    switch (style & 0x0F) {
        case vbOKCancel:
            return {vbOK, vbCancel};
        case vbAbortRetryIgnore:
            return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel:
            return {vbYes, vbNo, vbCancel};
        case vbYesNo:
            return {vbYes, vbNo};
        case vbRetryCancel:
            return {vbRetry, vbCancel};
        default:
            return {vbOK};
    }
}

// A style whose buttons fall back to the lone OK is not a question, so messageBox answers it
// without a script.
bool isQuestion(int32_t style) {
    return buttonsOfStyle(style).size() > 1;
}

namespace {

std::string describe(const Prompt& p) {
    std::string kind = p.kind == PromptKind::InputBox ? "input box" : "question";
    return kind + " \"" + p.text + "\" (style " + std::to_string(p.style) + ", caption \"" +
           p.caption + "\")";
}

}  // namespace

// Questions and input boxes share this one queue, so a script must list them in the order the
// screen shows them; an input answer met by a question is refused.
ScriptedUserAgent& ScriptedUserAgent::answer(int32_t button, std::string expectText) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Answer{false, button, std::nullopt, std::move(expectText)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::answerInput(pelta::Variant value, std::string expectText) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Answer{true, 0, std::move(value), std::move(expectText)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::cancelInput(std::string expectText) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Answer{true, 0, std::nullopt, std::move(expectText)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::answerSaveFile(std::filesystem::path path,
                                                     std::string expectTitle) {
    std::lock_guard lock(mutex_);
    saveAnswers_.push_back(SaveAnswer{std::move(path), std::move(expectTitle)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::cancelSaveFile(std::string expectTitle) {
    std::lock_guard lock(mutex_);
    saveAnswers_.push_back(SaveAnswer{std::nullopt, std::move(expectTitle)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::answerSelector(std::string criterion,
                                                     std::string expectText) {
    return answerSelectorRows({std::move(criterion)}, std::move(expectText));
}

ScriptedUserAgent& ScriptedUserAgent::answerSelectorRows(std::vector<std::string> criteria,
                                                         std::string expectText) {
    // Rejected before locking because an empty list would read as a cancel; cancelSelector is the
    // way to script one.
    if (criteria.empty()) throw std::logic_error("A selector is answered with at least one row");
    std::lock_guard lock(mutex_);
    selectorAnswers_.push_back(SelectorAnswer{std::move(criteria), std::move(expectText), {}});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::cancelSelector(std::string expectText) {
    std::lock_guard lock(mutex_);
    selectorAnswers_.push_back(SelectorAnswer{{}, std::move(expectText), {}});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::answerSelectorBy(std::function<void(const ListPick&)> act,
                                                       std::string expectText) {
    std::lock_guard lock(mutex_);
    // With `act` set the row list stays empty, and chooseFromList tests `act` first, so this is
    // not taken as a cancel.
    selectorAnswers_.push_back(SelectorAnswer{{}, std::move(expectText), std::move(act)});
    return *this;
}

ScriptedUserAgent& ScriptedUserAgent::answerModalForm(std::function<void(FormExtender&)> act,
                                                      std::string expectText) {
    std::lock_guard lock(mutex_);
    modalAnswers_.push_back(ModalAnswer{std::move(act), std::move(expectText)});
    return *this;
}

// The checks run in order: something queued, the same kind (question or input box), the expected
// text contained in the prompt's text, and, for a question, a button the style offers. Any failure
// throws before the pop, so the answer stays first in the queue. For example, a scripted vbCancel
// against a vbYesNo question is not found among {vbYes, vbNo} and is refused.
ScriptedUserAgent::Answer ScriptedUserAgent::takeAnswer(const Prompt& prompt, bool input) {
    // Called with the mutex held; the prompt is already recorded.
    auto refuse = [&](const std::string& why) -> Answer {
        unscripted_.push_back(prompt);
        throw UnscriptedPrompt(why + ": " + describe(prompt));
    };
    if (answers_.empty()) refuse("No answer was scripted for the " + describe(prompt));
    Answer a = answers_.front();
    if (a.input != input)
        refuse(std::string("The next scripted answer is for ") +
               (a.input ? "an input box" : "a question") + ", not for this");
    if (!a.expectText.empty() && prompt.text.find(a.expectText) == std::string::npos)
        refuse("The scripted answer expected a text containing \"" + a.expectText + "\"");
    if (!input) {
        auto buttons = buttonsOfStyle(prompt.style);
        if (std::find(buttons.begin(), buttons.end(), a.button) == buttons.end())
            refuse("The scripted button " + std::to_string(a.button) + " is not offered");
    }
    answers_.pop_front();
    return a;
}

int32_t ScriptedUserAgent::messageBox(const Prompt& prompt) {
    std::lock_guard lock(mutex_);
    prompts_.push_back(prompt);
    // The prompt is recorded first, so prompts() lists even those later refused; OK-only boxes
    // take nothing from the queue.
    if (!isQuestion(prompt.style)) return vbOK;
    return takeAnswer(prompt, false).button;
}

void ScriptedUserAgent::anchoredMessage(const Prompt& prompt) {
    std::lock_guard lock(mutex_);
    prompts_.push_back(prompt);
}

std::optional<pelta::Variant> ScriptedUserAgent::inputBox(const Prompt& prompt) {
    std::lock_guard lock(mutex_);
    prompts_.push_back(prompt);
    return takeAnswer(prompt, true).value;
}

std::optional<std::filesystem::path> ScriptedUserAgent::saveFile(const Prompt& prompt) {
    std::lock_guard lock(mutex_);
    prompts_.push_back(prompt);
    auto refuse = [&](const std::string& why) {
        unscripted_.push_back(prompt);
        throw UnscriptedPrompt(why + " save-file dialog \"" + prompt.title + "\"");
    };
    // Unlike a question's text, the title must match whole rather than merely contain the expected
    // one; each refusal leaves the answer queued.
    if (saveAnswers_.empty()) refuse("No answer was scripted for the");
    SaveAnswer a = saveAnswers_.front();
    if (!a.expectTitle.empty() && prompt.title != a.expectTitle)
        refuse("The scripted answer expected the title \"" + a.expectTitle + "\", not the");
    saveAnswers_.pop_front();
    return a.path;
}

bool ScriptedUserAgent::chooseFromList(const ListPick& pick) {
    Prompt prompt;
    prompt.kind = PromptKind::Selector;
    prompt.text = pick.caption;
    prompt.caption = pick.caption;
    SelectorAnswer a;
    // This lambda takes the mutex itself, as it is called only after the lock below has been
    // released.
    auto refuse = [&](const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            unscripted_.push_back(prompt);
        }
        throw UnscriptedPrompt(why + ": the selector \"" + pick.caption + "\"");
    };
    {
        std::lock_guard lock(mutex_);
        prompts_.push_back(prompt);
        if (selectorAnswers_.empty()) {
            unscripted_.push_back(prompt);
            throw UnscriptedPrompt("No answer was scripted for the selector \"" + pick.caption +
                                   "\"");
        }
        // The answer leaves the queue here, before its caption is checked, so a refused selector
        // answer is still used up.
        a = std::move(selectorAnswers_.front());
        selectorAnswers_.pop_front();
    }
    if (!a.expectText.empty() && pick.caption.find(a.expectText) == std::string::npos)
        refuse("The scripted answer expected a caption containing \"" + a.expectText + "\"");
    // An `act` answer always chooses, whatever it did in the list, and needs both the grid and the
    // form.
    if (a.act) {
        if (!pick.grid || !pick.form) refuse("The selector shows no grid");
        a.act(pick);  // outside the lock: the list's events run
        return true;
    }
    // No rows and no act mean a scripted cancel.
    if (a.rows.empty()) return false;
    if (!pick.grid) refuse("The selector shows no grid");
    // Outside the lock: moving in the grid raises the list's events.
    GridExtender& grid = *pick.grid;
    std::vector<pelta::Variant> marks;
    for (const std::string& criterion : a.rows) {
        // Each criterion moves the grid to its first matching row and keeps that row's bookmark; a
        // criterion matching nothing refuses, with the grid left where the earlier criteria moved
        // it.
        if (!grid.MoveToRow(criterion)) refuse("No row shown matches " + criterion);
        marks.push_back(grid.CurrentBookmark());
    }
    // With criteria {"Code = '1'", "Code = '2'"} the marks are b1 and b2: multi-select is switched
    // on, both are selected and b1 becomes current. A single criterion clears the selection and
    // sets only the current row.
    if (marks.size() > 1 && !grid.MultiSelect()) grid.SetMultiSelect(true);
    grid.SetSelectedBookmarks(marks.size() > 1 ? marks : std::vector<pelta::Variant>{});
    grid.SetCurrentBookmark(marks.front());
    return true;
}

void ScriptedUserAgent::showModalForm(FormExtender& form) {
    Prompt prompt;
    prompt.kind = PromptKind::ModalForm;
    prompt.text = form.Caption();
    prompt.caption = form.Caption();
    ModalAnswer a;
    {
        std::lock_guard lock(mutex_);
        prompts_.push_back(prompt);
        // Unlike selectors, the caption is checked before the pop, so a refused modal answer stays
        // queued; an unmatched caption gets the same message as an empty queue.
        if (modalAnswers_.empty() ||
            (!modalAnswers_.front().expectText.empty() &&
             prompt.text.find(modalAnswers_.front().expectText) == std::string::npos)) {
            unscripted_.push_back(prompt);
            throw UnscriptedPrompt("No answer was scripted for the form \"" + prompt.text + "\"");
        }
        a = std::move(modalAnswers_.front());
        modalAnswers_.pop_front();
    }
    // Outside the lock: the person's actions raise the form's events.
    if (a.act) a.act(form);
}

// Copies are returned under the lock, so a test may read them while another thread is still
// prompting.
std::vector<Prompt> ScriptedUserAgent::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

std::vector<std::string> ScriptedUserAgent::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& p : prompts_)
        out.push_back(p.text);
    return out;
}

Prompt ScriptedUserAgent::last() const {
    std::lock_guard lock(mutex_);
    if (prompts_.empty()) throw std::logic_error("Nothing was shown to the user");
    return prompts_.back();
}

size_t ScriptedUserAgent::pending() const {
    std::lock_guard lock(mutex_);
    // Counts every queue, so a test can check that no scripted answer was left unused.
    return answers_.size() + saveAnswers_.size() + selectorAnswers_.size() + modalAnswers_.size();
}

std::vector<Prompt> ScriptedUserAgent::unscripted() const {
    std::lock_guard lock(mutex_);
    return unscripted_;
}

void ScriptedUserAgent::clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    saveAnswers_.clear();
    selectorAnswers_.clear();
    modalAnswers_.clear();
    prompts_.clear();
    unscripted_.clear();
}

namespace {

// Set and restored only by UserAgentScope; each thread starts with none.
thread_local pelta::Ref<UserAgent> t_agent;

// Never destroyed, as the framework services: screens may still prompt while
// the process ends.
struct ProcessAgent {
    std::mutex mutex;
    pelta::Ref<UserAgent> agent;
};

ProcessAgent& processAgent() {
    static auto* shared = new ProcessAgent;
    return *shared;
}

}  // namespace

// A thread's own agent wins; the process-wide one, read under its mutex, is the fallback.
pelta::Ref<UserAgent> currentUserAgent() {
    if (t_agent) return t_agent;
    return processUserAgent();
}

void setProcessUserAgent(pelta::Ref<UserAgent> agent) {
    auto& process = processAgent();
    std::lock_guard lock(process.mutex);
    process.agent = std::move(agent);
}

pelta::Ref<UserAgent> processUserAgent() {
    auto& process = processAgent();
    std::lock_guard lock(process.mutex);
    return process.agent;
}

int32_t showMessageBox(const std::string& text, int32_t style, const std::string& caption,
                       const std::string& details) {
    auto agent = currentUserAgent();
    // With neither agent set the call raises errc::Fail rather than answering a default button.
    if (!agent)
        pelta::raise(pelta::errc::Fail, "No user agent answers the message \"" + text + "\"",
                     "FrameworkServices.MsgBox");
    Prompt p;
    p.kind = PromptKind::MessageBox;
    p.text = text;
    p.style = style;
    p.caption = caption;
    p.details = details;
    return agent->messageBox(p);
}

// The thread's previous agent is saved and put back by the destructor, so scopes nest; since
// t_agent is per thread, a scope must end on the thread that made it.
UserAgentScope::UserAgentScope(pelta::Ref<UserAgent> agent) : previous_(std::move(t_agent)) {
    t_agent = std::move(agent);
}

UserAgentScope::~UserAgentScope() {
    t_agent = std::move(previous_);
}

}  // namespace pelta::fw
