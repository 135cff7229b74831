/*
 * Runs each browser session's screens on that session's own user-interface thread and reports
 * every screen change as an event on its channel. SessionManager creates sessions, finds them by
 * id, releases them and keeps count. It caps the number of live sessions, both in total and per
 * client address. A reaper thread wakes every reap interval and releases sessions that no page
 * listens to and that have been idle too long. Releasing a session dismisses its dialogs,
 * terminates its screens and then the library's session on the UI thread, and closes the channel;
 * the manager always does this outside its own lock.
 */
#include "shell/session.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/automation/error.h"
#include "shell/log.h"

namespace pelta::shell {

namespace {

// The steady clock's reading as a plain count, so that the last activity fits in an atomic and any
// thread can read it without a lock.
int64_t ticks(Clock::time_point t) {
    return t.time_since_epoch().count();
}

// Rethrows the captured exception only to sort it by type; pelta errors also give their source.
std::string describe(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const pelta::Error& err) {
        return err.description() + " (" + err.source() + ")";
    } catch (const std::exception& err) {
        return err.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace

std::string newSessionId() {
    // The mutex keeps concurrent callers from using the one random device at the same time.
    static std::mutex mutex;
    static std::random_device device;  // the kernel's random source
    std::lock_guard lock(mutex);
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // Each draw becomes exactly eight zero-padded hex digits, for example 0x1a gives
        // "0000001a", so four draws always give 32 digits.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        id += part;
    }
    return id;
}

// ---- Session ------------------------------------------------------------------

Session::Session(std::string id, ScreenProvider& provider, std::string user, std::string client)
    : id_(std::move(id)),
      user_(std::move(user)),
      client_(std::move(client)),
      provider_(provider),
      downloads_(events_),
      dialogs_(pelta::makeRef<DialogBroker>(events_, &downloads_)),
      lastActivity_(ticks(Clock::now())) {
    // A selector's dialog waits on the thread, serving its own screen's requests.
    dialogs_->setModalWait(
        [this](int64_t screen, const std::function<bool()>& done) {
            // Work of the screens' own (an HTTP answer) may change what the
            // dialog shows: the page draws it anew.
            ui_.serveUntil(
                done, [screen](int64_t tag) { return tag == screen; },
                [this, screen] {
                    // Asks the page to redraw the dialog of this screen after screen work has run
                    // during the wait.
                    events_.publish("modal", nlohmann::json{{"screen", screen}}.dump());
                });
        },
        [this] { ui_.wake(); });
    // The library's session is started on the UI thread, which is the thread that later terminates
    // it.
    ui_.call([this] { library_ = provider_.startSession(*this); });
}

Session::~Session() {
    release();
}

void Session::touch() noexcept {
    lastActivity_ = ticks(Clock::now());
}

Clock::time_point Session::lastActivity() const noexcept {
    return Clock::time_point(Clock::duration(lastActivity_.load()));
}

std::optional<MediaFileInfo> Session::mediaFile(const std::string& id) {
    return library_ ? library_->mediaFile(id) : std::nullopt;
}

int64_t Session::openList(const std::string& navigationId) {
    // Reached after release has reset the library's session.
    if (!library_) pelta::raise(pelta::errc::Fail, "The session has ended", "pelta.shell");
    return openScreen(library_->openList(navigationId));
}

std::shared_ptr<Screen> Session::screen(int64_t id) const {
    // Ids come from one counter shared with the modal list, so an id is found in at most one of
    // the two lists.
    for (const auto& [sid, s] : screens_)
        if (sid == id) return s;
    for (const auto& [sid, s] : modal_)
        if (sid == id) return s;
    return nullptr;
}

int64_t Session::openModalScreen(std::shared_ptr<Screen> screen) {
    if (!screen)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "No screen to show", "pelta.shell");
    // Numbering starts at 1 so that 0 can mean "not found" in idOf and gridChanged.
    int64_t id = nextScreen_++;
    modal_.emplace_back(id, std::move(screen));
    return id;
}

void Session::closeModalScreen(int64_t id) {
    modal_.erase(
        std::remove_if(modal_.begin(), modal_.end(), [&](const auto& p) { return p.first == id; }),
        modal_.end());
}

std::vector<std::pair<int64_t, std::shared_ptr<Screen>>> Session::screens() const {
    return screens_;
}

bool Session::closeScreen(int64_t id, bool force) {
    auto it = std::find_if(screens_.begin(), screens_.end(),
                           [&](const auto& p) { return p.first == id; });
    if (it == screens_.end()) return false;
    std::shared_ptr<Screen> s = it->second;
    // The copy in `s` keeps the screen alive. queryTerminate may show a question and serve
    // requests meanwhile, and those requests can change screens_, which invalidates `it`.
    if (!force && !s->queryTerminate()) return false;
    // The screen may have closed itself meanwhile (through a question's answer).
    it = std::find_if(screens_.begin(), screens_.end(),
                      [&](const auto& p) { return p.first == id; });
    if (it == screens_.end()) return true;
    screens_.erase(it);
    // A screen that fails to terminate is still dropped and reported closed, so the page never
    // keeps a dead screen.
    try {
        s->terminate();
    } catch (...) {
        logLine("screen " + std::to_string(id) +
                " failed to terminate: " + describe(std::current_exception()));
    }
    publishScreen(id, "closed");
    return true;
}

int64_t Session::openScreen(std::shared_ptr<Screen> screen) {
    if (!screen)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "No screen to open", "pelta.shell");
    // A screen opened twice (a reused detail form) keeps its id and comes forward.
    for (const auto& [sid, s] : screens_) {
        // Screens are compared by pointer. For example, if screen 3 is opened again, it gets
        // "opened" once more and keeps the id 3.
        if (s == screen) {
            publishScreen(sid, "opened");
            return sid;
        }
    }
    int64_t id = nextScreen_++;
    screens_.emplace_back(id, std::move(screen));
    publishScreen(id, "opened");
    return id;
}

void Session::screenChanged(Screen& screen) {
    // Screens not in screens_ (idOf answers 0) produce no event.
    if (int64_t id = idOf(screen)) publishScreen(id, "changed");
}

void Session::gridChanged(Screen& screen, const std::string& grid) {
    int64_t id = idOf(screen);
    // A screen shown in a dialog (a selector) is refreshed the same way.
    for (const auto& [sid, s] : modal_)
        if (!id && s.get() == &screen) id = sid;
    if (id)
        events_.publish("refresh", nlohmann::json{{"screen", id}, {"grid", grid}}.dump(
                                       -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Session::statusShown(const std::string& text) {
    events_.publish("status", nlohmann::json{{"text", text}}.dump(
                                  -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Session::closeScreen(Screen& screen) {
    // Forced: a screen asking to close itself is not asked again.
    if (int64_t id = idOf(screen)) closeScreen(id, true);
}

int64_t Session::idOf(const Screen& screen) const {
    for (const auto& [sid, s] : screens_)
        if (s.get() == &screen) return sid;
    return 0;
}

void Session::publishScreen(int64_t id, const char* change) {
    events_.publish("screen", nlohmann::json{{"screen", id}, {"change", change}}.dump());
}

void Session::terminateAll() {
    // Last opened first, as the host terminates its forms.
    size_t screens = 0;
    while (!screens_.empty()) {
        // Each forced close removes the last entry, so the loop always ends.
        closeScreen(screens_.back().first, true);
        ++screens;
    }
    logLine("session " + id_.substr(0, 8) + " released: " + std::to_string(screens) +
            " screens terminated");
    // The library's session is terminated only after all its screens, and it is reset even when it
    // fails.
    if (library_) {
        try {
            library_->terminate();
        } catch (...) {
            logLine("the library failed to terminate: " + describe(std::current_exception()));
        }
        library_.reset();
    }
}

void Session::release() {
    // A second caller waits here until the first release has finished, then returns at once.
    std::lock_guard lock(releaseMutex_);
    if (released_) return;
    released_ = true;
    // Without this, ui_.call would wait forever behind a screen blocked on a dialog answer.
    dialogs_->close();  // unblocks a screen waiting for an answer
    try {
        ui_.call([this] { terminateAll(); });
    } catch (const ThreadStopped&) {
    } catch (...) {
        logLine("session " + id_.substr(0, 8) +
                " failed to terminate: " + describe(std::current_exception()));
    }
    ui_.stop();
    // The "closed" event goes out before the channel closes, so a listening page learns that the
    // session ended.
    events_.publish("closed", "{}");
    events_.close();
}

// ---- SessionManager -----------------------------------------------------------

SessionManager::SessionManager(ScreenProvider& provider, SessionOptions options)
    : provider_(provider), options_(options), reaper_([this] { reaper(); }) {}

SessionManager::~SessionManager() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the reaper cannot miss it between its check and its wait.
        stopping_ = true;
    }
    stopReaper_.notify_all();
    reaper_.join();
    // The reaper is joined first, so it cannot release a session at the same time as releaseAll.
    releaseAll();
}

std::shared_ptr<Session> SessionManager::create(const std::string& user,
                                                const std::string& client) {
    std::shared_ptr<Session> evicted;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return nullptr;
        auto starting = starting_.find(client);
        // Sessions of this client still starting count toward its share. For example, with
        // maxPerClient 8, seven live sessions and one starting make 8, so the client's
        // longest-idle session without a listening page is evicted. If every one has a listener,
        // the answer is null.
        size_t mine = starting == starting_.end() ? 0 : starting->second;
        Session* stalest = nullptr;
        for (auto& [id, s] : sessions_) {
            if (s->client() != client) continue;
            ++mine;
            if (s->events().readers() == 0 &&
                (!stalest || s->lastActivity() < stalest->lastActivity()))
                stalest = s.get();
        }
        if (mine >= options_.maxPerClient) {
            if (!stalest) return nullptr;
            auto it = sessions_.find(stalest->id());
            evicted = std::move(it->second);
            sessions_.erase(it);
        } else if (sessions_.size() + startingTotal_ >= options_.maxSessions) {
            return nullptr;
        }
        // Counted while it starts, so that a burst of one client cannot pass its share.
        ++starting_[client];
        ++startingTotal_;
    }
    if (evicted) {
        logLine("session " + evicted->id().substr(0, 8) + " released: its client opened more");
        // Released outside the lock, because release waits for that session's UI thread.
        evicted->release();
    }
    // Started outside the lock: the library's start runs on the new thread.
    std::shared_ptr<Session> session;
    try {
        session = std::make_shared<Session>(newSessionId(), provider_, user, client);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // The starting count is undone even when construction throws.
        started(client);
        throw;
    }
    std::lock_guard lock(mutex_);
    started(client);
    // Rechecked because the lock was let go while the session started: the manager may now be
    // stopping.
    if (stopping_ || sessions_.size() >= options_.maxSessions) return nullptr;  // releases it
    sessions_.emplace(session->id(), session);
    return session;
}

void SessionManager::started(const std::string& client) {
    --startingTotal_;
    // The entry is erased at zero so the map holds only clients that are starting.
    if (--starting_[client] == 0) starting_.erase(client);
}

std::shared_ptr<Session> SessionManager::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    // Finding a session counts as activity, which delays its reaping.
    it->second->touch();
    return it->second;
}

bool SessionManager::release(const std::string& id) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(id);
        if (it == sessions_.end()) return false;
        session = std::move(it->second);
        sessions_.erase(it);
    }
    // The session is taken out of the map first, so no other call can find it while it is being
    // released.
    session->release();
    return true;
}

void SessionManager::releaseAll() {
    std::map<std::string, std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the map under the lock; the releases, which may wait on the UI threads,
        // then run without it.
        all.swap(sessions_);
    }
    for (auto& [id, session] : all)
        session->release();
}

size_t SessionManager::count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

size_t SessionManager::reapIdle() {
    std::vector<std::shared_ptr<Session>> idle;
    auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            Session& s = *it->second;
            // Both conditions are needed. For example, with a 45 s timeout, a session touched 46 s
            // ago is released only if no page reads its events; a listening page keeps it however
            // old it is.
            if (s.events().readers() == 0 && now - s.lastActivity() > options_.idleTimeout) {
                idle.push_back(std::move(it->second));
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : idle) {
        logLine("session " + s->id().substr(0, 8) + " idle: released");
        s->release();
    }
    return idle.size();
}

void SessionManager::reaper() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // wait_for lets go of the mutex while it waits. A spurious wakeup only brings the next
        // reap forward.
        stopReaper_.wait_for(lock, options_.reapInterval);
        if (stopping_) break;
        // reapIdle takes the same mutex itself, so the lock must be let go around it.
        lock.unlock();
        reapIdle();
        lock.lock();
    }
}

}  // namespace pelta::shell
