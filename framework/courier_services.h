// Stand-ins of the transport library's courier clients
// ("PeltaTrans15.cSpeedyService", "PeltaTrans15.cRapidoService"), reached by
// programmatic identifier and called late-bound. Each call of a nomenclature
// starts an HTTP request to the courier's endpoint on a worker thread and
// answers a request object at once; the request object answers `GetResult`
// (the rows, waiting for them if need be), `LastError`, `Done`, `Cancel`, and
// `Notify(sink)`, which tells the sink (an IHttpDownloadEvents) on the
// calling thread when the answer is there: Complete("") or Error.
//
// The wire: POST <EndPoint>/<member> with {"user", "pass", "args": [...]}
// as JSON; the answer {"rows": [{...}, ...]} or, refused, {"error": text}.
// PELTA_COURIER_ENDPOINT, when set ("http://127.0.0.1:8093"), takes the
// place of the scheme, host and port of every configured endpoint, its path
// kept (a test's or a demonstration's own server).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

inline constexpr const char* kProgIdSpeedyService = "PeltaTrans15.cSpeedyService";
inline constexpr const char* kProgIdRapidoService = "PeltaTrans15.cRapidoService";

// Most rows one answer may carry, and the longest value of a row.
inline constexpr size_t kCourierMaxRows = 500000;
inline constexpr size_t kCourierMaxValueBytes = 400;

// The columns of every answer's rows, in order ("Type" a whole number, the
// rest text); members of a row that are not among them are ignored.
const std::vector<std::string>& courierColumns();

// The rows of a courier's answer. Raises InvalidData with a description in
// Bulgarian for anything that is not such an answer.
pelta::Ref<pelta::Recordset> decodeCourierRows(std::string_view answer);
// The text of a refusal ({"error": ...}); empty when the answer has none.
std::string courierRefusalText(std::string_view answer);
// The JSON body of a call.
std::string encodeCourierCall(const std::string& user, const std::string& pass,
                              const std::vector<pelta::Variant>& args);

// A courier's client: `Init(User, Pass, EndPoint)` first, then the
// nomenclature calls its kind knows (Speedy: GetAddressNomenclature,
// ListStreets, ListQuarters; Rapido: GetCountries, GetCities, GetStreets).
// A call answers Nothing when it cannot be started; `LastError` says why.
class CourierService final : public pelta::Object {
public:
    enum class Kind { Speedy, Rapido };
    explicit CourierService(Kind kind) : kind_(kind) {}

    pelta::Variant invoke(std::string_view member, pelta::CallKind kind,
                          std::span<pelta::Variant> args) override;
    std::string typeName() const override;

private:
    pelta::Variant start(std::string_view member, std::span<pelta::Variant> args);

    Kind kind_;
    std::string user_, pass_, endPoint_;
    std::string lastError_;
};

}  // namespace pelta::fw
