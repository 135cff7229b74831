// The connection: dispatch of operations by name inside one transaction each,
// refusals into the response, application parameters and the current user.
#include "bll/service.h"

#include <iostream>
#include <mutex>

#include "bll/operations/operations.h"
#include "bll/store/database.h"
#include "platform/data/propertybag.h"

namespace pelta::bll {

namespace {

// The function-local static mutex is shared by every instance, so messages logged from several
// connections at once do not interleave.
class StderrLogger final : public Logger {
public:
    void log(std::string_view message) override {
        static std::mutex m;
        std::lock_guard lock(m);
        std::cerr << "pelta-bll: " << message << '\n';
    }
};

// Holds one setting's value, already converted by settingValue. A late-bound read of Value with no
// arguments is answered here; any other member goes to Object::invoke.
class AppParameter final : public PeltaNom15::IAppParameter {
public:
    explicit AppParameter(Variant v) : value_(std::move(v)) {}
    Variant Value() override { return value_; }
    Variant invoke(std::string_view member, CallKind kind, std::span<Variant> args) override {
        if (memberIs(member, "Value") && args.empty()) return value_;
        return Object::invoke(member, kind, args);
    }
    std::string typeName() const override { return "AppParameter"; }

private:
    Variant value_;
};

// Converts a setting's stored text by its Kind. Boolean is true only for "1", "True" or "true", so
// "TRUE" gives false. Decimal and Date are parsed as a number, Date becoming a Date of that
// number. Null text, or a Decimal or Date that does not parse, gives Null; other kinds keep the
// text.
Variant settingValue(std::string_view kind, const Variant& text) {
    if (text.isNull()) return Variant::null();
    const std::string& s = text.str();
    if (kind == "Long") return Variant(Variant(s).toLong());
    if (kind == "Boolean") return Variant(s == "1" || s == "True" || s == "true");
    if (kind == "Decimal") {
        if (auto d = Decimal::parse(s)) return Variant(*d);
        return Variant::null();
    }
    if (kind == "Date") {
        if (auto d = Decimal::parse(s)) return Variant(Date{d->toDouble()});
        return Variant::null();
    }
    return text;
}

// Read at each request, so that a change made through another connection is
// seen at once.
class AppParameters final : public PeltaNom15::IAppParameters {
public:
    explicit AppParameters(Ref<Connection> conn) : conn_(std::move(conn)) {}
    // The name matches case-insensitively. An unknown name gives an empty reference, which invoke
    // turns into Nothing.
    Ref<PeltaNom15::IAppParameter> Item(const std::string& name) override {
        auto st = conn_->database().prepare(
            "SELECT Kind, Value FROM sys_settings WHERE Name = ?1 COLLATE NOCASE");
        st->bindText(1, name);
        if (!st->step()) return {};
        return makeRef<AppParameter>(settingValue(st->text(0), st->value(1)));
    }
    Variant invoke(std::string_view member, CallKind kind, std::span<Variant> args) override {
        if (memberIs(member, "Item") && args.size() == 1) {
            auto p = Item(args[0].toString());
            return p ? Variant(ObjectRef(p)) : Variant::nothing();
        }
        return Object::invoke(member, kind, args);
    }
    std::string typeName() const override { return "AppParameters"; }

private:
    Ref<Connection> conn_;
};

}  // namespace

// One logger for the process, made on the first call.
std::shared_ptr<Logger> stderrLogger() {
    static auto logger = std::make_shared<StderrLogger>();
    return logger;
}

// The user name matches exactly. An unknown user, or IsActive 0, raises. The statement is released
// before the database passes to the connection, and a null logger falls back to the standard-error
// one.
Ref<Connection> Connection::open(const std::string& path, std::string_view userName,
                                 std::shared_ptr<Logger> logger) {
    auto db = openDatabase(path);
    auto st = db->prepare("SELECT ID, Name, IsActive FROM sec_users WHERE Name = ?1");
    st->bindText(1, userName);
    if (!st->step()) raise(errc::Fail, "Unknown user " + std::string(userName), "BllConnection");
    if (st->int64(2) == 0)
        raise(errc::Fail, "The user " + std::string(userName) + " is not active", "BllConnection");
    std::string id(st->text(0));
    std::string name(st->text(1));
    st.reset();
    return Ref<Connection>(new Connection(std::move(db), std::move(id), std::move(name),
                                          logger ? std::move(logger) : stderrLogger()));
}

Connection::Connection(std::unique_ptr<Database> db, std::string userId, std::string userName,
                       std::shared_ptr<Logger> logger)
    : db_(std::move(db)),
      userId_(std::move(userId)),
      userName_(std::move(userName)),
      logger_(std::move(logger)) {}

Connection::~Connection() = default;

// ORs the Rights of every group of the user on the screen, matched case-insensitively. Any
// administrators' group returns All at once. A group with no rights row adds nothing, and a user
// in no group gets 0. For example, groups holding 4 and 16 give 20.
int32_t Connection::userRights(std::string_view screen) {
    auto st = db_->prepare(
        "SELECT g.IsAdmin, r.Rights FROM sec_usergroups ug "
        "JOIN sec_groups g ON g.ID = ug.Group_ID "
        "LEFT JOIN sec_grouprights r ON r.Group_ID = g.ID AND r.Screen = ?2 COLLATE NOCASE "
        "WHERE ug.User_ID = ?1");
    st->bindText(1, userId_);
    st->bindText(2, screen);
    int32_t rights = 0;
    while (st->step()) {
        if (st->int64(0) != 0) return rights::All;
        if (!st->isNull(1)) rights |= static_cast<int32_t>(st->int64(1));
    }
    return rights;
}

bool Connection::call(std::string_view operation, std::span<const uint8_t> request,
                      Bytes& response) {
    // Cleared first, so that every path that answers false leaves it empty.
    response.clear();
    const OperationDef* op = operations().find(operation);
    if (!op) {
        logger_->log("Unknown operation " + std::string(operation));
        return false;
    }
    try {
        auto req = PropertyBag::fromContents(request);
        PropertyBag resp;
        OperationContext ctx{{*db_, userId_, now()},
                             *req,
                             resp,
                             [this](std::string_view screen) { return userRights(screen); },
                             {}};
        // The progress callback is set only when a listener was given.
        if (progress_)
            ctx.progress = [this, operation](int64_t done, int64_t total) {
                progress_(operation, done, total);
            };
        // Each operation runs in one transaction, opened with the operation's writes flag.
        Transaction tx(*db_, op->writes);
        try {
            op->fn(ctx);
            tx.commit();
        } catch (const Refusal& r) {
            // Nothing of a refused call stays: the transaction rolls back and
            // the response carries only the refusal.
            db_->rollback();
            // The refusal's own properties follow BllError, such as the BllName added by
            // writeNamedHead.
            PropertyBag refused;
            refused.writeProperty("BllError", Variant(r.code()));
            for (const auto& [name, value] : r.properties())
                refused.writeProperty(name, value);
            response = refused.contents();
            return true;
        }
        response = resp.contents();
        return true;
    } catch (const DbError& e) {
        logger_->log(std::string(operation) + " failed: " + e.description());
        // A database that cannot be written is told to the user, not only logged.
        if (e.failure() == DbFailure::Busy || e.failure() == DbFailure::ReadOnly) {
            PropertyBag refused;
            refused.writeProperty(
                "BllError", Variant(e.failure() == DbFailure::Busy ? bllerr::DatabaseLocked
                                                                   : bllerr::DatabaseReadOnly));
            refused.writeProperty("BllSqlError", Variant(e.description()));
            response = refused.contents();
            return true;
        }
    } catch (const Error& e) {
        logger_->log(std::string(operation) + " failed: " + e.description() + " (" +
                     std::to_string(e.number()) + ", " + e.source() + ")");
    } catch (const std::exception& e) {
        logger_->log(std::string(operation) + " failed: " + e.what());
    }
    // Reached only after a failure that was logged.
    response.clear();
    return false;
}

// CallKind, Reserved and Options are not used. Context is always returned empty.
void Connection::Call(int32_t CallKind, const std::string& Operation, const Bytes& Request,
                      Bytes& Response, int32_t Reserved, ObjectRef& Context,
                      const std::string& Options, bool& Success) {
    Context.reset();
    Success = call(Operation, Request, Response);
}

Ref<PeltaNom15::IAppParameters> Connection::AppParameters() {
    // Each call makes a new object holding this connection; its Item reads the connection's
    // database at every request.
    return makeRef<bll::AppParameters>(Ref<Connection>(this));
}

std::string Connection::CurrentUserID() {
    return userId_;
}
std::string Connection::CurrentUserName() {
    return userName_;
}

}  // namespace pelta::bll
