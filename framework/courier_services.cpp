/*
 * Implements the late-bound courier clients and the JSON wire they use. CourierService stores the
 * credentials on Init and sends every other member through start, which checks the member and its
 * argument count against its courier's table, then builds the URL and body and returns a
 * CourierRequest. The request runs the POST with libcurl on its own thread, sharing a Call with
 * it. GetResult waits on Call's condition variable and decodes the answer into a Recordset, while
 * Notify posts the outcome to a sink on the thread that created the request. Cancel and the
 * destructor set Call's abandoned flag, which stops both the transfer and the news.
 */
#include "framework/courier_services.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "framework/thread_tasks.h"
#include "library/contracts/Framework.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"

namespace pelta::fw {

namespace {

// Bounds both connecting and the whole transfer; 64u << 20 caps an answer at 67108864 bytes.
constexpr long kTimeoutMs = 30000;
constexpr size_t kMaxAnswerBytes = 64u << 20;
constexpr const char* kUnreadable = "Отговорът на куриерската услуга не може да бъде прочетен";

// Every malformed answer raises this one InvalidData error, whatever the detail.
[[noreturn]] void unreadable() {
    pelta::raise(pelta::errc::InvalidData, kUnreadable, "CourierService");
}

// The constructor calls this before starting its worker, so libcurl's global setup runs once,
// before the first transfer.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the worker of one call shares with its request object.
struct Call {
    std::string url, body;
    // Set by Cancel or by the destructor; the progress callback aborts the transfer on it, and the
    // worker then reports nothing.
    std::atomic<bool> abandoned{false};
    // `done` is read and written under `mutex`; the worker writes `ok`, `answer` and `error`
    // before it sets `done`, so a reader that has seen `done` finds them complete.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::string answer;
    std::string error;
};

// Returning 0 instead of n once the answer would exceed kMaxAnswerBytes makes libcurl stop with a
// write error, which perform reports with its code number.
size_t takeBytes(char* data, size_t size, size_t count, void* user) {
    auto* call = static_cast<Call*>(user);
    const size_t n = size * count;
    if (call->answer.size() + n > kMaxAnswerBytes) return 0;
    call->answer.append(data, n);
    return n;
}

// A nonzero return aborts the transfer, so Cancel stops a running call at libcurl's next progress
// callback instead of at the timeout.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Call*>(user)->abandoned.load() ? 1 : 0;
}

// Runs the call; sets `ok` or the error a person reads.
void perform(Call& call) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        call.error = "Заявката към куриерската услуга не може да бъде изпратена";
        return;
    }
    // libcurl does not copy POSTFIELDS; the body lives in the shared Call for the whole perform.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl's timeouts from relying on signals, which is required when it runs on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &call);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &call);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Only a completed transfer with status 200 succeeds; any other status shows the courier's
    // refusal text, or the status number when the body carries none.
    if (code == CURLE_OK && status == 200) {
        call.ok = true;
    } else if (code == CURLE_OK) {
        call.error = courierRefusalText(call.answer);
        if (call.error.empty())
            call.error = "Куриерската услуга отказа заявката (" + std::to_string(status) + ")";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        call.error = "Куриерската услуга не отговори навреме";
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
        call.error = "Няма връзка с куриерската услуга";
    } else {
        call.error = "Заявката към куриерската услуга не успя (" + std::to_string(code) + ")";
    }
}

// Whom a request tells that its answer is there; the posted news looks at
// it only while the request lives.
struct Listener {
    pelta::Ref<PeltaNom15::IHttpDownloadEvents> sink;
};

class CourierRequest final : public pelta::Object {
public:
    // The worker shares `call_` but holds the listener only weakly, so news posted after the
    // request is gone finds nothing to tell; `post_` belongs to the constructing thread, the
    // thread on which the sink is later told.
    CourierRequest(std::string url, std::string body)
        : call_(std::make_shared<Call>()), listener_(std::make_shared<Listener>()) {
        initCurlOnce();
        call_->url = std::move(url);
        call_->body = std::move(body);
        post_ = currentThreadPoster();
        worker_ = std::thread([call = call_, post = post_, weak = std::weak_ptr(listener_)] {
            perform(*call);
            // An abandoned call never becomes done, so GetResult reports it as interrupted and no
            // sink hears of it.
            if (call->abandoned) return;
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
            }
            call->finished.notify_all();
            tell(post, weak, call);
        });
    }
    // Drops the sink, aborts the transfer through the progress callback and joins the worker, so
    // destroying a request blocks until libcurl returns.
    ~CourierRequest() override {
        listener_->sink.reset();
        call_->abandoned = true;
        if (worker_.joinable()) worker_.join();
    }

    pelta::Variant invoke(std::string_view member, pelta::CallKind,
                          std::span<pelta::Variant> args) override {
        // Member names compare without regard to ASCII case; GetResult blocks until the answer is
        // in.
        if (pelta::equalsNoCaseAscii(member, "GetResult")) return result();
        if (pelta::equalsNoCaseAscii(member, "LastError")) return pelta::Variant(lastError_);
        if (pelta::equalsNoCaseAscii(member, "Done")) {
            std::lock_guard lock(call_->mutex);
            return pelta::Variant(call_->done);
        }
        // Cancel does not wait: the transfer ends at the next progress callback, and the worker is
        // joined only when the request is destroyed.
        if (pelta::equalsNoCaseAscii(member, "Cancel")) {
            listener_->sink.reset();
            call_->abandoned = true;
            return pelta::Variant(true);
        }
        if (pelta::equalsNoCaseAscii(member, "Notify")) {
            if (args.size() != 1)
                pelta::raise(pelta::errc::WrongArgumentCount, "Notify takes the sink",
                             "CourierRequest");
            // An argument without the IHttpDownloadEvents interface leaves no sink, and Notify
            // then answers False.
            listener_->sink = pelta::queryRef<PeltaNom15::IHttpDownloadEvents>(args[0].toObject());
            bool done;
            {
                std::lock_guard lock(call_->mutex);
                done = call_->done;
            }
            // When the answer is already in, the worker's own tell found no sink, so the news is
            // posted now; if both posts run, the first moves the sink out and the second finds
            // none.
            if (done) tell(post_, listener_, call_);
            return pelta::Variant(listener_->sink != nullptr);
        }
        pelta::raise(pelta::errc::NotSupported, "No member " + std::string(member),
                     "CourierRequest");
    }
    std::string typeName() const override { return "cCourierRequest"; }

private:
    // Tells the listener's sink, on the thread of `post`, once.
    static void tell(const ThreadPoster& post, std::weak_ptr<Listener> weak,
                     std::shared_ptr<Call> call) {
        // Without a poster for the thread no news is sent, though GetResult still works.
        if (!post) return;
        post([weak, call] {
            auto listener = weak.lock();
            if (!listener || !listener->sink || call->abandoned) return;
            // Moving the sink out is what limits the news to one delivery.
            pelta::Ref<PeltaNom15::IHttpDownloadEvents> sink = std::move(listener->sink);
            if (call->ok)
                sink->Complete({});
            else
                sink->Error(PeltaNom15::kHttpErrorFailed, call->error);
        });
    }

    // Each failure answers Nothing and leaves its reason in this request's lastError_, which is
    // separate from the service's LastError.
    pelta::Variant result() {
        {
            std::unique_lock lock(call_->mutex);
            call_->finished.wait(lock, [this] { return call_->done || call_->abandoned; });
            if (!call_->done) {
                lastError_ = "Заявката към куриерската услуга е прекъсната";
                return pelta::Variant::nothing();
            }
        }
        if (!call_->ok) {
            lastError_ = call_->error;
            return pelta::Variant::nothing();
        }
        try {
            return pelta::Variant(decodeCourierRows(call_->answer));
        } catch (const pelta::Error& e) {
            lastError_ = e.description();
            return pelta::Variant::nothing();
        }
    }

    std::shared_ptr<Call> call_;
    std::shared_ptr<Listener> listener_;
    ThreadPoster post_;
    std::thread worker_;
    std::string lastError_;
};

// Null leaves the field unset. A whole number takes an integer within int32 range, or text through
// toLong ("2" gives 2). A text field takes a string, or an integer written as digits (10001 gives
// "10001"), of at most kCourierMaxValueBytes. Floats, booleans, arrays and objects are unreadable.
void putValue(pelta::Recordset& rs, size_t field, const nlohmann::json& v, bool whole) {
    if (v.is_null()) return;
    if (whole) {
        if (v.is_number_integer()) {
            const auto n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) unreadable();
            rs.setValue(field, pelta::Variant(static_cast<int32_t>(n)));
        } else if (v.is_string()) {
            rs.setValue(field, pelta::Variant(v.get<std::string>()).toLong());
        } else {
            unreadable();
        }
        return;
    }
    std::string text;
    if (v.is_string())
        text = v.get<std::string>();
    else if (v.is_number_integer())
        text = v.dump();
    else
        unreadable();
    if (text.size() > kCourierMaxValueBytes) unreadable();
    rs.setValue(field, pelta::Variant(std::move(text)));
}

}  // namespace

const std::vector<std::string>& courierColumns() {
    static const std::vector<std::string> columns = {
        "ID",         "Name",         "CountryId", "CityId",     "Type",     "Code",
        "NamePrefix", "Municipality", "Region",    "PostalCode", "ParentId", "EKNM"};
    return columns;
}

// A row's missing members stay empty and its unknown members are ignored. Any value error in a
// row, including one raised by toLong, becomes the single unreadable error.
pelta::Ref<pelta::Recordset> decodeCourierRows(std::string_view answer) {
    const nlohmann::json doc = nlohmann::json::parse(answer, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) unreadable();
    auto rows = doc.find("rows");
    if (rows == doc.end() || !rows->is_array() || rows->size() > kCourierMaxRows) unreadable();
    const auto& columns = courierColumns();
    auto rs = pelta::makeRef<pelta::Recordset>();
    for (const std::string& c : columns)
        rs->appendField(
            pelta::FieldDef{c, c == "Type" ? pelta::FieldType::Long : pelta::FieldType::Text});
    rs->open();
    for (const nlohmann::json& row : *rows) {
        if (!row.is_object()) unreadable();
        rs->addNew();
        for (size_t i = 0; i < columns.size(); ++i) {
            auto v = row.find(columns[i]);
            if (v != row.end()) {
                try {
                    putValue(*rs, i, *v, columns[i] == "Type");
                } catch (const pelta::Error&) {
                    unreadable();
                }
            }
        }
        // Each row is committed by update and all rows by updateBatch; the cursor moves to the
        // first row only when there is one.
        rs->update();
    }
    rs->updateBatch();
    if (rs->recordCount() > 0) rs->moveFirst();
    return rs;
}

// Never raises: a body that does not parse, a missing or non-string error, or a text longer than
// kCourierMaxValueBytes all give "", and perform then falls back to the status number.
std::string courierRefusalText(std::string_view answer) {
    const nlohmann::json doc = nlohmann::json::parse(answer, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    auto e = doc.find("error");
    if (e == doc.end() || !e->is_string()) return {};
    std::string text = e->get<std::string>();
    if (text.size() > kCourierMaxValueBytes) text.resize(0);
    return text;
}

// Empty, null and missing arguments are sent as JSON null and every other value as text, which is
// the form the server's textArg reads; invalid UTF-8 is replaced during dump rather than thrown
// on.
std::string encodeCourierCall(const std::string& user, const std::string& pass,
                              const std::vector<pelta::Variant>& args) {
    nlohmann::json body = {{"user", user}, {"pass", pass}, {"args", nlohmann::json::array()}};
    for (const pelta::Variant& a : args) {
        if (a.isEmpty() || a.isNull() || a.isMissing())
            body["args"].push_back(nullptr);
        else if (a.isNumeric())
            body["args"].push_back(a.toString());
        else
            body["args"].push_back(a.toString());
    }
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CourierService::typeName() const {
    return kind_ == Kind::Speedy ? "cSpeedyService" : "cRapidoService";
}

// Init needs exactly three arguments and stores them unchecked, since the endpoint is checked only
// when a call starts; every other name, known or not, goes to start.
pelta::Variant CourierService::invoke(std::string_view member, pelta::CallKind,
                                      std::span<pelta::Variant> args) {
    if (pelta::equalsNoCaseAscii(member, "Init")) {
        if (args.size() != 3)
            pelta::raise(pelta::errc::WrongArgumentCount, "Init takes user, password, endpoint",
                         "CourierService");
        user_ = args[0].toString();
        pass_ = args[1].toString();
        endPoint_ = args[2].toString();
        return pelta::Variant(true);
    }
    if (pelta::equalsNoCaseAscii(member, "LastError")) return pelta::Variant(lastError_);
    return start(member, args);
}

pelta::Variant CourierService::start(std::string_view member, std::span<pelta::Variant> args) {
    struct Known {
        Kind kind;
        const char* member;
        size_t minArgs, maxArgs;
    };
    // A member is known only for its own courier, so a Rapido client asked for ListStreets raises
    // NotSupported; the argument counts are inclusive ranges, so GetAddressNomenclature takes 1 or
    // 2.
    static constexpr Known kKnown[] = {
        {Kind::Speedy, "GetAddressNomenclature", 1, 2},
        {Kind::Speedy, "ListStreets", 2, 2},
        {Kind::Speedy, "ListQuarters", 2, 2},
        {Kind::Rapido, "GetCountries", 0, 0},
        {Kind::Rapido, "GetCities", 3, 3},
        {Kind::Rapido, "GetStreets", 4, 4},
    };
    const Known* known = nullptr;
    for (const Known& k : kKnown)
        if (k.kind == kind_ && pelta::equalsNoCaseAscii(member, k.member)) known = &k;
    if (!known)
        pelta::raise(pelta::errc::NotSupported, "No member " + std::string(member),
                     "CourierService");
    if (args.size() < known->minArgs || args.size() > known->maxArgs)
        pelta::raise(
            pelta::errc::WrongArgumentCount,
            std::string(known->member) + " takes " + std::to_string(known->minArgs) + " arguments",
            "CourierService");
    std::string endPoint = endPoint_;
    // A scheme other than http or https answers Nothing with a reason; the check runs on the
    // configured endpoint, before any override.
    if (endPoint.rfind("http://", 0) != 0 && endPoint.rfind("https://", 0) != 0) {
        lastError_ = "Невалиден адрес на куриерската услуга";
        return pelta::Variant::nothing();
    }
    // Another server in place of the configured one, the path kept.
    if (const char* over = std::getenv("PELTA_COURIER_ENDPOINT"); over && *over) {
        const size_t path = endPoint.find('/', endPoint.find("://") + 3);
        std::string base = over;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        endPoint = base + (path == std::string::npos ? std::string() : endPoint.substr(path));
    }
    while (!endPoint.empty() && endPoint.back() == '/')
        endPoint.pop_back();
    // lastError_ is cleared only when a request is about to start; the URL uses the table's
    // spelling of the member, whatever case the caller used.
    lastError_.clear();
    return pelta::Variant(pelta::ObjectRef(pelta::makeRef<CourierRequest>(
        endPoint + "/" + known->member,
        encodeCourierCall(user_, pass_, {args.begin(), args.end()}))));
}

}  // namespace pelta::fw
