/*
 * Generates the demonstration courier's data and serves it over HTTP, producing the same data on
 * every run. courierSettlements builds the settlement list from fixed name tables by index
 * arithmetic alone, and courierStreets derives each settlement's streets from its identifier.
 * serveCourier builds the list once and shares it with every request. It answers each POST by
 * checking the credentials, optionally failing one chosen call, picking the nomenclature by
 * courier and member, and writing the matching rows as {"rows": [...]}.
 */
#include "framework/courier/courier_country.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace pelta::courier {

namespace {

// The identifier under which courierCountries lists Bulgaria; every settlement row carries it as
// CountryId, and it is the only country whose cities the server returns.
constexpr const char* kBulgaria = "100";

struct Town {
    const char* name;
    const char* postal;
};
// Settlements 0 to 4, by index; each name also serves as the town's municipality and region.
constexpr Town kDemoTowns[] = {{"София", "1000"},
                               {"Пловдив", "4000"},
                               {"Варна", "9000"},
                               {"Бургас", "8000"},
                               {"Русе", "7000"}};
constexpr const char* kRegions[] = {"Ловеч",  "Габрово", "Шумен",  "Хасково",
                                    "Смолян", "Видин",   "Сливен", "Монтана"};
// Stems are taken modulo 16 and endings modulo 8 or 10, so names repeat once the combinations run
// out.
constexpr const char* kStems[] = {"Бел", "Бор", "Вел", "Гор", "Дол", "Злат", "Кам",  "Лоз",
                                  "Мал", "Нов", "Ор",  "Пет", "Рад", "Слав", "Стар", "Трън"};
constexpr const char* kVillageEnds[] = {"ово", "ево", "ица", "ен", "ци", "ище", "ник", "ец"};
constexpr const char* kTownEnds[] = {"град", "ополе", "ица", "ен",  "ец",
                                     "ово",  "ище",   "ник", "ски", "ина"};
struct StreetName {
    const char* prefix;
    const char* name;
};
// A town's streets in order, so the first entry gets number 1 after the settlement's base.
constexpr StreetName kTownStreets[] = {
    {"ул.", "Витоша"},       {"ул.", "Шипка"},     {"ул.", "Раковски"},    {"ул.", "Левски"},
    {"ул.", "Христо Ботев"}, {"ул.", "Жан д'Арк"}, {"бул.", "Опълченска"}, {"бул.", "Цар Симеон"},
    {"ул.", "Гурко"},        {"ул.", "Оборище"},   {"ул.", "Дунав"},       {"ул.", "Родопи"}};
constexpr const char* kQuarters[] = {"Младост", "Изток", "Възраждане"};
constexpr const char* kVillageStreets[] = {"Първа", "Втора"};

// 10000 + (i * 7) mod 90000 lies in 10000..99999, so the code is always five digits; for example,
// i = 3 gives "10021", and codes repeat after 90000 settlements.
std::string eknm(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", 10000 + (i * 7) % 90000);
    return buf;
}

// Code and EKNM carry the same value; ParentId is JSON null for a town and the parent town's
// identifier for a village.
nlohmann::json rowOf(const Settlement& s) {
    return {{"ID", s.id},
            {"Name", s.name},
            {"CountryId", kBulgaria},
            {"Type", s.type},
            {"Code", s.eknm},
            {"NamePrefix", s.prefix},
            {"Municipality", s.municipality},
            {"Region", s.region},
            {"PostalCode", s.postalCode},
            {"ParentId", s.parentId.empty() ? nlohmann::json() : nlohmann::json(s.parentId)},
            {"EKNM", s.eknm}};
}

// Type (2 a quarter, 1 a street) is the field the server filters ListStreets and ListQuarters by.
nlohmann::json rowOf(const Street& s) {
    return {{"ID", s.id},
            {"Name", s.name},
            {"CityId", s.cityId},
            {"Type", s.type},
            {"NamePrefix", s.prefix}};
}

// A missing array, an index past the end or a non-string value gives "", which then matches no
// nomenclature and no city.
std::string textArg(const nlohmann::json& args, size_t i) {
    if (!args.is_array() || i >= args.size() || !args[i].is_string()) return {};
    return args[i].get<std::string>();
}

}  // namespace

// Built on the first call and returned by reference for the rest of the program.
const std::vector<Country>& courierCountries() {
    static const std::vector<Country> c = {
        {kBulgaria, "България", "BG"}, {"642", "Румъния", "RO"}, {"300", "Гърция", "GR"}};
    return c;
}

// Villages copy from `town`, the most recent town already in `out`; because indices 0 to 4 are
// always towns, a town exists before the first village.
std::vector<Settlement> courierSettlements(int count) {
    std::vector<Settlement> out;
    out.reserve(static_cast<size_t>(count));
    const Settlement* town = nullptr;
    for (int i = 0; i < count; ++i) {
        Settlement s;
        // Identifiers are consecutive from 10001; the server's street lookup turns an identifier
        // back into an index by subtracting 10001.
        s.id = std::to_string(10001 + i);
        s.eknm = eknm(i);
        if (i < 5) {
            s.prefix = "гр.";
            s.name = s.municipality = s.region = kDemoTowns[i].name;
            s.postalCode = kDemoTowns[i].postal;
            s.type = 2;
        } else if (i % 20 == 0) {
            s.prefix = "гр.";
            s.name = s.municipality =
                std::string(kStems[(i / 20) % 16]) + kTownEnds[(i / 320) % 10];
            s.region = kRegions[(i / 20) % 8];
            s.postalCode = std::to_string(2000 + (i / 20) * 10);
            s.type = 2;
        } else {
            // Villages keep the default type 1. For example, i = 21 under the town at 20 is
            // kStems[5] + kVillageEnds[1], with postal code 2010 + 1 = 2011 and parent 10021.
            s.prefix = "с.";
            s.name = std::string(kStems[i % 16]) + (i % 17 == 16 ? "'" : "") +
                     kVillageEnds[(i / 16) % 8];
            s.municipality = town->municipality;
            s.region = town->region;
            s.postalCode = std::to_string(std::stoi(town->postalCode) + i % 20);
            s.parentId = town->id;
        }
        out.push_back(std::move(s));
        // A new town clears the pointer so that the search below makes it the parent of the
        // villages that follow; after a village the pointer stays.
        if (out.back().type == 2) town = nullptr;
        if (!town) {
            // The last town so far (the vector does not move: reserved).
            for (auto it = out.rbegin(); it != out.rend(); ++it)
                if (it->type == 2) {
                    town = &*it;
                    break;
                }
        }
    }
    return out;
}

// For example, settlement 10001 has base 1000100, its 12 streets 1000101 to 1000112 and its 3
// quarters 1000113 to 1000115; a village gets only ...01 and ...02.
std::vector<Street> courierStreets(const Settlement& s, int index) {
    (void)index;
    std::vector<Street> out;
    const long base = std::stol(s.id) * 100;
    long n = 0;
    auto add = [&](const char* prefix, const char* name, int type) {
        out.push_back(Street{std::to_string(base + ++n), s.id, prefix, name, type});
    };
    if (s.type == 2) {
        for (const StreetName& st : kTownStreets)
            add(st.prefix, st.name, 1);
        for (const char* q : kQuarters)
            add("жк", q, 2);
    } else {
        for (const char* v : kVillageStreets)
            add("ул.", v, 1);
    }
    return out;
}

// The settlement list is shared by copy with the handler, so it outlives this call; `counts` is
// captured by reference and must outlive the server. `failed` is shared by every invocation of the
// handler.
void serveCourier(httplib::Server& server, const ServerOptions& options, ServerCounts& counts) {
    auto settlements =
        std::make_shared<std::vector<Settlement>>(courierSettlements(options.settlements));
    auto failed = std::make_shared<std::atomic<int>>(0);
    // One route serves both couriers: the first group names the courier and the second the member,
    // and both are compared exactly below.
    server.Post(R"(/(speedy|rapido)/(\w+))", [settlements, options, &counts, failed](
                                                 const httplib::Request& req,
                                                 httplib::Response& res) {
        const std::string kind = req.matches[1];
        const std::string member = req.matches[2];
        auto refuse = [&](int status, const std::string& text) {
            res.status = status;
            res.set_content(nlohmann::json{{"error", text}}.dump(), "application/json");
        };
        const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        // Malformed bodies and wrong credentials are refused before anything is counted, so
        // counts.calls holds only authenticated calls.
        if (body.is_discarded() || !body.is_object()) return refuse(400, "Невалидна заявка");
        if (body.value("user", "") != options.user || body.value("pass", "") != options.pass)
            return refuse(401, "Невалидно потребителско име или парола");
        const int call = ++counts.calls;
        (void)call;
        // Only the failAt-th authenticated call of failMember fails; the calls before and after it
        // succeed. failAt 0 never matches, because the counter's first value is 1.
        if (!options.failMember.empty() && member == options.failMember &&
            ++*failed == options.failAt) {
            ++counts.failed;
            return refuse(500, "Куриерската услуга временно не е достъпна");
        }
        // A body without "args" means no arguments, so every text argument reads as "".
        const nlohmann::json args = body.contains("args") ? body["args"] : nlohmann::json::array();
        nlohmann::json rows = nlohmann::json::array();
        const bool speedy = kind == "speedy";
        auto countries = [&] {
            for (const Country& c : courierCountries())
                rows.push_back({{"ID", c.id}, {"Name", c.name}, {"Code", c.code}});
        };
        // Any country other than Bulgaria answers with an empty rows array, not an error.
        auto cities = [&](const std::string& country) {
            if (country != kBulgaria) return;
            for (const Settlement& s : *settlements)
                rows.push_back(rowOf(s));
        };
        auto streets = [&](const std::string& city, bool quarters, bool both) {
            // Identifiers are consecutive from 10001.
            long n = 0;
            try {
                // For example, "10021" gives index 20, the first generated town; text that stol
                // cannot parse answers no rows.
                n = std::stol(city) - 10001;
            } catch (...) {
                return;
            }
            if (n < 0 || n >= static_cast<long>(settlements->size())) return;
            for (const Street& st :
                 courierStreets((*settlements)[static_cast<size_t>(n)], static_cast<int>(n)))
                if (both || (st.type == 2) == quarters) rows.push_back(rowOf(st));
        };
        // Each courier answers only its own member names; any other pair of courier and member
        // gets 404.
        if (speedy && member == "GetAddressNomenclature") {
            const std::string what = textArg(args, 0);
            // Nomenclature "1" lists the countries, and "2" lists the cities of the second
            // argument's country, or of Bulgaria when there is no second argument.
            if (what == "1")
                countries();
            else if (what == "2")
                cities(args.size() > 1 ? textArg(args, 1) : kBulgaria);
            else
                return refuse(400, "Непозната номенклатура");
        } else if (speedy && member == "ListStreets") {
            streets(textArg(args, 0), false, false);
        } else if (speedy && member == "ListQuarters") {
            streets(textArg(args, 0), true, false);
        } else if (!speedy && member == "GetCountries") {
            countries();
        } else if (!speedy && member == "GetCities") {
            cities(textArg(args, 0));
        } else if (!speedy && member == "GetStreets") {
            streets(textArg(args, 0), false, true);
        } else {
            return refuse(404, "Непозната операция");
        }
        // Every accepted call answers 200 with a rows array, which may be empty.
        res.set_content(nlohmann::json{{"rows", rows}}.dump(), "application/json");
    });
}

}  // namespace pelta::courier
