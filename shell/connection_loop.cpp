/*
 * Serves HTTP/1.1 connections from one epoll thread plus a pool of worker threads. The loop thread
 * accepts sockets and reads each request into its Conn until frameRequest finds it whole or
 * refused. A whole request leaves the conns map for the ready queue, where a worker runs the
 * handler over a RequestStream. The worker hands the Conn back through returned and the eventfd
 * waker. The loop thread then reopens the Conn for its next request, turns it into a server-sent
 * event stream fed by the session's EventChannel, or closes it. Only the loop thread touches
 * conns, busy and buffered; ready and returned are guarded by the mutex.
 */
#include "shell/connection_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/automation/error.h"
#include "shell/api.h"
#include "shell/event_channel.h"
#include "shell/log.h"
#include "shell/session.h"

namespace pelta::shell {

using Clock = std::chrono::steady_clock;

namespace {

// The longest epoll_wait lasts this long, so deadlines and pings are checked roughly every 100 ms
// even without traffic.
constexpr auto kSweep = std::chrono::milliseconds(100);
constexpr auto kLinger = std::chrono::seconds(2);  // reading what follows a refusal
constexpr size_t kReadChunk = 16 * 1024;

// Reason phrases for the statuses the loop answers itself; any other status, such as the 503 of
// the buffer limit, falls to "Service Unavailable".
const char* reasonOf(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Service Unavailable";
    }
}

// One HTTP chunk: the length in hex, CRLF, the data, CRLF. For example, 11 bytes give "b\r\n" +
// data + "\r\n".
std::string chunk(const std::string& data) {
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// Wakes the loop from other threads; shared with the event channels'
// watchers, which may still call it while a stream closes.
struct Waker {
    // Non-blocking, so drain stops once the counter is empty instead of blocking the loop.
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> streamsChanged{false};
    ~Waker() {
        if (fd >= 0) ::close(fd);
    }
    // The result is ignored: a counter that is already non-zero still makes the fd readable and
    // wakes the loop.
    void wake() const {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
    // One read empties the whole eventfd counter, so many wakes cost the loop one pass.
    void drain() const {
        uint64_t v;
        while (::read(fd, &v, sizeof v) > 0) {
        }
    }
};

}  // namespace

// ---- RequestStream --------------------------------------------------------------

RequestStream::RequestStream(int fd, std::string bytes, std::string peer, int peerPort,
                             Clock::time_point writeDeadline)
    : fd_(fd),
      bytes_(std::move(bytes)),
      peer_(std::move(peer)),
      peerPort_(peerPort),
      deadline_(writeDeadline) {}

// Serves the copy of the request the worker built (head plus body); returns 0 once everything has
// been read.
ssize_t RequestStream::read(char* data, size_t size) {
    size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
}

// Writes the whole buffer over a non-blocking socket, polling for room on EAGAIN until the write
// deadline. Returns -1 on timeout, on a closed peer or on any other send error.
ssize_t RequestStream::write(const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            pollfd p{fd_, POLLOUT, 0};
            if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0) continue;
        }
        return -1;
    }
    return static_cast<ssize_t>(size);
}

// ---- the loop ---------------------------------------------------------------------

struct ConnectionLoop::Impl {
    // Idle awaits a request; Head and Body read one; Busy means a worker holds it; Stream carries
    // server-sent events; Draining discards input after a refusal until its linger ends.
    enum class Phase { Idle, Head, Body, Busy, Stream, Draining };

    struct Conn {
        int fd = -1;
        std::string peer;
        int port = 0;
        Phase phase = Phase::Idle;
        Clock::time_point deadline;
        std::string in;
        Framing framing;
        size_t reserved = 0;  // body bytes counted against maxBuffered
        // Whether 100 Continue has already been sent for the current request.
        bool continued = false;
        // an event stream
        std::shared_ptr<Session> session;
        // Sequence of the last event written to the stream; pull sends only later ones.
        uint64_t after = 0;
        // The id the channel's watch returned, removed again in endStream.
        uint64_t watcher = 0;
        uint64_t opened = 0;  // order among the streams, for closing a session's oldest
        std::string out;
        bool finishing = false;  // the stream's end is in `out`
        Clock::time_point nextPing;
        // Bytes discarded on a stream or draining connection; past 1 MiB the connection is closed.
        size_t drained = 0;
    };

    LoopOptions options;
    RequestHandler handler;
    int listenFd = -1;
    int epollFd = -1;
    std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    std::atomic<bool> stopping{false};
    // Atomic because streams() reads it outside the loop thread.
    std::atomic<size_t> streamCount{0};

    // A Busy connection is not in this map; ready, a worker or returned owns it.
    std::map<int, std::unique_ptr<Conn>> conns;  // those the loop holds
    size_t busy = 0;                             // those with a worker
    // Sum of the reserved body bytes of connections in Body or Busy, kept within maxBuffered by
    // advance.
    size_t buffered = 0;
    uint64_t streamsOpened = 0;

    std::mutex mutex;
    std::condition_variable work;
    // Handoff queues between the loop thread and the workers, touched only under mutex.
    std::deque<std::unique_ptr<Conn>> ready;
    std::vector<std::pair<std::unique_ptr<Conn>, Answered>> returned;
    bool workersStop = false;
    std::vector<std::thread> workers;

    Impl(LoopOptions o, RequestHandler h) : options(std::move(o)), handler(std::move(h)) {}

    ~Impl() {
        if (listenFd >= 0) ::close(listenFd);
        if (epollFd >= 0) ::close(epollFd);
    }

    // The fd itself is the epoll key, so the loop finds the Conn in conns from an event.
    void watchFd(Conn& c, uint32_t events, bool add) {
        epoll_event e{};
        e.events = events;
        e.data.fd = c.fd;
        ::epoll_ctl(epollFd, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &e);
    }

    // ---- connections ----

    void accept() {
        // Accepts until accept4 fails (EAGAIN included), draining the backlog on each
        // level-triggered wake.
        for (;;) {
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&a), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            // Busy connections count as well, being out of conns. Over the limit, the socket is
            // closed at once without an answer.
            if (conns.size() + busy >= options.maxConnections) {
                ::close(fd);
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            // Families other than IPv4 and IPv6 leave the peer empty and the port 0.
            char text[INET6_ADDRSTRLEN] = "";
            if (a.ss_family == AF_INET) {
                auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
                ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
                c->port = ntohs(v4->sin_port);
            } else if (a.ss_family == AF_INET6) {
                auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
                ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
                c->port = ntohs(v6->sin6_port);
            }
            c->peer = text;
            c->deadline = Clock::now() + options.headTimeout;
            watchFd(*c, EPOLLIN | EPOLLRDHUP, true);
            conns.emplace(fd, std::move(c));
        }
    }

    // Acts only on connections in conns, so a Busy one is left alone. A stream is detached from
    // its session before its socket closes.
    void close(int fd) {
        auto it = conns.find(fd);
        if (it == conns.end()) return;
        Conn& c = *it->second;
        if (c.phase == Phase::Stream) endStream(c);
        buffered -= c.reserved;
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        conns.erase(it);
    }

    // A refusal the loop answers itself; the connection then reads what the
    // client still sends for a moment, so that the answer is not lost to a
    // reset, and closes.
    void refuse(Conn& c, int status, const std::string& message) {
        std::string body = errorBody(status, message);
        std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // One best-effort send. SHUT_WR then ends the response while the read side stays open for
        // draining.
        [[maybe_unused]] ssize_t n = ::send(c.fd, text.data(), text.size(), MSG_NOSIGNAL);
        ::shutdown(c.fd, SHUT_WR);
        // The reservation is released here, so a later close subtracts zero.
        buffered -= c.reserved;
        c.reserved = 0;
        c.in.clear();
        c.in.shrink_to_fit();
        c.phase = Phase::Draining;
        c.deadline = Clock::now() + kLinger;
    }

    void readable(Conn& c) {
        // Input on streams and draining connections carries nothing the loop uses, so it is read
        // and thrown away.
        if (c.phase == Phase::Stream || c.phase == Phase::Draining) {
            char sink[4096];
            ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
            c.drained += n > 0 ? static_cast<size_t>(n) : 0;
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || c.drained > (1u << 20))
                close(c.fd);
            return;
        }
        // In Body the read stops at the end of this request, so the bytes of a pipelined next
        // request stay in the socket. Before framing the cap is the head limit.
        size_t limit = c.phase == Phase::Body ? c.framing.headLength + c.framing.bodyLength
                                              : options.framing.maxHead;
        if (c.in.size() < limit) {
            size_t want = std::min(kReadChunk, limit - c.in.size());
            size_t old = c.in.size();
            c.in.resize(old + want);
            ssize_t n = ::recv(c.fd, c.in.data() + old, want, 0);
            // Shrinks the buffer back to what arrived; EAGAIN adds nothing.
            c.in.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                close(c.fd);
                return;
            }
        }
        advance(c);
    }

    // Moves the connection on with what it has received.
    void advance(Conn& c) {
        auto now = Clock::now();
        // The head timer starts at the first byte; an Idle connection with no bytes keeps its idle
        // deadline.
        if (c.phase == Phase::Idle) {
            if (c.in.empty()) return;
            c.phase = Phase::Head;
            c.deadline = now + options.headTimeout;
        }
        if (c.phase == Phase::Head) {
            // Framing runs again over all of in after each read until the head is complete or
            // refused.
            c.framing = frameRequest(c.in, options.framing);
            if (c.framing.state == Framing::State::Incomplete) return;
            if (c.framing.state == Framing::State::Refused) {
                refuse(c, c.framing.status, c.framing.message);
                return;
            }
            // A body is admitted only while the total reserved stays within maxBuffered. For
            // example, with 60 MB reserved and a 64 MB limit, a 5 MB body gets 503.
            if (buffered + c.framing.bodyLength > options.maxBuffered) {
                refuse(c, 503, "The server is busy; try again");
                return;
            }
            c.reserved = c.framing.bodyLength;
            buffered += c.reserved;
            c.phase = Phase::Body;
            c.deadline = now + options.bodyTimeout;
            c.continued = false;
        }
        size_t whole = c.framing.headLength + c.framing.bodyLength;
        if (c.in.size() < whole) {
            // The client holds back its body until 100 Continue, so it is sent once, and only
            // while body bytes are still missing.
            if (c.framing.expectContinue && !c.continued) {
                static const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] ssize_t n = ::send(c.fd, go.data(), go.size(), MSG_NOSIGNAL);
                c.continued = true;
            }
            return;
        }
        dispatch(c.fd);
    }

    // The connection leaves conns and epoll before it is queued, so the loop neither reads it nor
    // times it out while a worker holds it.
    void dispatch(int fd) {
        auto it = conns.find(fd);
        std::unique_ptr<Conn> c = std::move(it->second);
        conns.erase(it);
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        c->phase = Phase::Busy;
        ++busy;
        {
            std::lock_guard lock(mutex);
            ready.push_back(std::move(c));
        }
        work.notify_one();
    }

    void worker() {
        for (;;) {
            std::unique_ptr<Conn> c;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return workersStop || !ready.empty(); });
                if (ready.empty()) return;
                c = std::move(ready.front());
                ready.pop_front();
            }
            const Framing& f = c->framing;
            std::string head = c->in.substr(0, f.headLength);
            // The head given to the handler goes through withoutExpect when the client asked for
            // 100 Continue, which the loop has already answered.
            if (f.expectContinue) head = withoutExpect(head);
            RequestStream stream(c->fd, head + c->in.substr(f.headLength, f.bodyLength), c->peer,
                                 c->port, Clock::now() + options.writeTimeout);
            // If the handler throws, answered keeps its default value and the failure is only
            // logged.
            Answered answered;
            try {
                answered = handler(stream);
            } catch (const std::exception& e) {
                logLine(std::string("a request failed: ") + e.what());
            } catch (...) {
                logLine("a request failed");
            }
            // Only this request's bytes are erased; any bytes of a pipelined next request stay in
            // in for advance.
            c->in.erase(0, f.headLength + f.bodyLength);
            {
                std::lock_guard lock(mutex);
                returned.emplace_back(std::move(c), std::move(answered));
            }
            waker->wake();
        }
    }

    // Swaps the list out under the lock, so the results are handled without holding it while
    // workers keep returning.
    void takeReturned() {
        std::vector<std::pair<std::unique_ptr<Conn>, Answered>> back;
        {
            std::lock_guard lock(mutex);
            back.swap(returned);
        }
        for (auto& [c, answered] : back) {
            --busy;
            buffered -= c->reserved;
            c->reserved = 0;
            int fd = c->fd;
            // An event-stream answer is kept only when it names a session; otherwise the socket
            // closes.
            bool keep = answered.next == Answered::Next::KeepAlive ||
                        (answered.next == Answered::Next::EventStream && answered.session);
            // Once stopping is set, every returned connection is closed.
            if (stopping || !keep) {
                ::close(fd);
                continue;
            }
            Conn& conn = *c;
            conns.emplace(fd, std::move(c));
            if (answered.next == Answered::Next::EventStream) {
                startStream(conn, std::move(answered));
                continue;
            }
            conn.phase = Phase::Idle;
            conn.deadline = Clock::now() + options.idleTimeout;
            // An idle connection keeps no room for the large body it carried.
            if (conn.in.capacity() > 4 * kReadChunk) conn.in.shrink_to_fit();
            // Re-added to epoll, because dispatch removed it.
            watchFd(conn, EPOLLIN | EPOLLRDHUP, true);
            advance(conn);  // a request the client sent right behind the last one
        }
    }

    // ---- event streams ----

    void startStream(Conn& c, Answered answered) {
        // Over the total stream limit, the connection closes without any event-stream bytes.
        if (streamCount >= options.maxStreams) {
            close(c.fd);
            return;
        }
        c.phase = Phase::Stream;
        c.session = std::move(answered.session);
        c.after = answered.after;
        c.opened = ++streamsOpened;
        c.in.clear();
        c.in.shrink_to_fit();
        ++streamCount;
        EventChannel& channel = c.session->events();
        // attach here pairs with detach in endStream, which close calls for every Stream
        // connection.
        channel.attach();
        // The watcher holds only a weak reference, so a call after the loop is gone does nothing.
        // It only sets a flag and wakes the loop, and never touches conns from the channel's
        // thread.
        std::weak_ptr<Waker> weak = waker;
        c.watcher = channel.watch([weak] {
            if (auto w = weak.lock()) {
                w->streamsChanged = true;
                w->wake();
            }
        });
        watchFd(c, EPOLLIN | EPOLLRDHUP, true);
        // One page reconnecting again and again keeps a few streams, not more.
        std::vector<Conn*> same;
        for (auto& [fd, other] : conns)
            if (other->phase == Phase::Stream && other->session == c.session)
                same.push_back(other.get());
        // For example, with a limit of 2 and streams of one session opened as 5, 7 and now 9, the
        // one opened as 5 is closed.
        if (same.size() > options.maxStreamsPerSession) {
            Conn* oldest = same.front();
            for (Conn* s : same)
                if (s->opened < oldest->opened) oldest = s;
            bool itself = oldest == &c;
            close(oldest->fd);
            if (itself) return;
        }
        // retry asks the browser to wait 2000 ms before reconnecting; the comment line is the
        // first bytes the page receives.
        c.out += chunk("retry: 2000\n: connected\n\n");
        c.nextPing = Clock::now() + options.heartbeat;
        pull(c);
        flush(c);
    }

    void endStream(Conn& c) {
        EventChannel& channel = c.session->events();
        channel.unwatch(c.watcher);
        channel.detach();
        // Called only from close, so a session's idle time restarts whenever one of its streams
        // ends.
        c.session->touch();  // the idle time of a closed tab starts now
        --streamCount;
    }

    // The session's events the stream has not carried yet.
    void pull(Conn& c) {
        if (c.finishing) return;
        EventChannel& channel = c.session->events();
        // A zero wait returns only events already queued after c.after, so the loop thread never
        // blocks here.
        for (const Event& e : channel.waitAfter(c.after, std::chrono::milliseconds(0))) {
            c.out += chunk(formatServerSentEvent(e));
            c.after = e.sequence;
        }
        // Once the channel is closed and all its events are sent, the last chunk is queued and
        // finishing stops further pulls.
        if (channel.closed() && channel.lastSequence() <= c.after) {
            c.out += "0\r\n\r\n";
            c.finishing = true;
        }
    }

    void flush(Conn& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n > 0) {
                c.out.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            close(c.fd);
            return;
        }
        // A client too slow to take its events is dropped once its backlog passes
        // maxStreamBacklog. A finished stream closes after its last byte is sent.
        if (c.out.size() > options.maxStreamBacklog || (c.finishing && c.out.empty())) {
            close(c.fd);
            return;
        }
        // EPOLLOUT is watched only while bytes wait, so a writable socket does not wake the loop
        // for nothing.
        watchFd(c, EPOLLIN | EPOLLRDHUP | (c.out.empty() ? 0u : uint32_t{EPOLLOUT}), false);
    }

    void serveStreams() {
        // The fds are collected first because pull and flush may close connections and erase them
        // from conns.
        std::vector<int> fds;
        for (auto& [fd, c] : conns)
            if (c->phase == Phase::Stream) fds.push_back(fd);
        for (int fd : fds) {
            auto it = conns.find(fd);
            if (it == conns.end()) continue;
            pull(*it->second);
            flush(*it->second);
        }
    }

    // Deadlines, and the pings of idle streams.
    void sweep() {
        auto now = Clock::now();
        std::vector<int> fds;
        for (auto& [fd, c] : conns)
            fds.push_back(fd);
        for (int fd : fds) {
            auto it = conns.find(fd);
            if (it == conns.end()) continue;
            Conn& c = *it->second;
            switch (c.phase) {
                case Phase::Stream:
                    // A comment line sent every heartbeat keeps a quiet stream from looking dead.
                    if (now >= c.nextPing) {
                        c.nextPing = now + options.heartbeat;
                        c.out += chunk(": ping\n\n");
                        flush(c);
                    }
                    break;
                case Phase::Idle:
                case Phase::Draining:
                    if (now >= c.deadline) close(fd);
                    break;
                case Phase::Head:
                case Phase::Body:
                    // A request still being read at its deadline gets 408 and then drains for
                    // kLinger.
                    if (now >= c.deadline) refuse(c, 408, "The request took too long");
                    break;
                // Busy connections are never in conns, so this case is never reached.
                case Phase::Busy:
                    break;
            }
        }
    }

    void loop() {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listenFd;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
        ev.data.fd = waker->fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, waker->fd, &ev);
        auto nextSweep = Clock::now() + kSweep;
        epoll_event events[64];
        while (!stopping) {
            // The timeout bounds the wait so sweep still runs when no events come.
            int n = ::epoll_wait(epollFd, events, 64, static_cast<int>(kSweep.count()));
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                uint32_t what = events[i].events;
                if (fd == listenFd) {
                    accept();
                } else if (fd == waker->fd) {
                    // One drain covers any number of wakes from workers and channel watchers.
                    waker->drain();
                    takeReturned();
                    if (waker->streamsChanged.exchange(false)) serveStreams();
                } else if (auto it = conns.find(fd); it != conns.end()) {
                    Conn& c = *it->second;
                    if (what & EPOLLOUT) {
                        flush(c);
                        // flush may have closed the connection, which would leave c dangling.
                        if (!conns.count(fd)) continue;
                    }
                    // Hang-up and error flags also go to readable, whose recv then sees the end or
                    // the error and closes.
                    if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readable(c);
                }
            }
            if (Clock::now() >= nextSweep) {
                sweep();
                nextSweep = Clock::now() + kSweep;
            }
        }
    }

    // Workers finish the request they hold before joining. takeReturned then closes those
    // connections because stopping is set.
    void shutdownAll() {
        {
            std::lock_guard lock(mutex);
            workersStop = true;
        }
        work.notify_all();
        for (auto& t : workers)
            t.join();
        workers.clear();
        takeReturned();  // closes them: stopping
        std::vector<int> fds;
        for (auto& [fd, c] : conns)
            fds.push_back(fd);
        for (int fd : fds)
            close(fd);
        // Connections still queued never reached a worker; only their sockets are closed.
        for (auto& c : ready)
            ::close(c->fd);
        ready.clear();
    }
};

ConnectionLoop::ConnectionLoop(LoopOptions options, RequestHandler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

ConnectionLoop::~ConnectionLoop() {
    stop();
}

// Strips the brackets of an IPv6 literal and uses the first resolved address that both binds and
// listens. Returns the port actually bound, which tells the caller which port was chosen when port
// is 0.
int ConnectionLoop::bind(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string host = address;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        pelta::raise(pelta::errc::Fail, "Cannot resolve " + address, "pelta.shell");
    int fd = -1;
    bool inUse = false;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 511) != 0) {
            inUse = inUse || errno == EADDRINUSE;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // PortInUse is thrown only when no address worked and at least one failed with EADDRINUSE.
    if (fd < 0 && inUse) throw PortInUse(address + ":" + std::to_string(port));
    if (fd < 0)
        pelta::raise(pelta::errc::Fail, "Cannot listen on " + address + ":" + std::to_string(port),
                     "pelta.shell");
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int bound = a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    // A later bind replaces the earlier listening socket.
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
    impl_->listenFd = fd;
    return bound;
}

// Blocks until stop. Returns at once without a bound socket or once stopping is set, and always
// starts at least one worker.
void ConnectionLoop::run() {
    Impl& m = *impl_;
    if (m.listenFd < 0 || m.stopping) return;
    m.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    for (size_t i = 0; i < std::max<size_t>(1, m.options.workers); ++i)
        m.workers.emplace_back([&m] { m.worker(); });
    m.loop();
    m.shutdownAll();
}

// Can be called from another thread: the atomic flag and the eventfd end the loop's wait.
void ConnectionLoop::stop() {
    impl_->stopping = true;
    impl_->waker->wake();
}

bool ConnectionLoop::stopping() const noexcept {
    return impl_->stopping;
}

size_t ConnectionLoop::streams() const noexcept {
    return impl_->streamCount;
}

const LoopOptions& ConnectionLoop::options() const noexcept {
    return impl_->options;
}

}  // namespace pelta::shell
