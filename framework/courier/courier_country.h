// The country a local courier service serves, generated the same way every
// time: the courier's countries, the settlements of Bulgaria with their
// streets and quarters, and the server that answers the courier clients'
// calls over HTTP (the tests start it in process, the demonstration as the
// program pelta-courier-server).
//
// Settlement i (0 <= i < settlements) has the courier identifier 10001 + i:
//  * 0 to 4 are the towns "гр." София, Пловдив, Варна, Бургас, Русе, each its
//    own municipality and region, postal codes 1000, 4000, 9000, 8000, 7000;
//  * from 5 on, every i divisible by 20 is a town (its own municipality);
//    every other i a village "с." of the municipality and region of the
//    last town before it, whose ParentId is that town's identifier;
//  * a village whose i leaves 16 when divided by 17 has an apostrophe in
//    its name;
//  * a town has 12 streets ("ул.", "бул."; one of them "Жан д'Арк") and
//    3 quarters ("жк"), a village 2 streets ("ул."), identifiers
//    settlement * 100 + 1 ... in that order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace pelta::courier {

struct Settlement {
    std::string id, prefix, name, municipality, region, postalCode, parentId, eknm;
    int type = 1;  // 2 a town, 1 a village
};

struct Street {
    std::string id, cityId, prefix, name;
    int type = 1;  // 2 a quarter, 1 a street
};

struct Country {
    std::string id, name, code;
};

const std::vector<Country>& courierCountries();
std::vector<Settlement> courierSettlements(int count);
std::vector<Street> courierStreets(const Settlement& s, int index);

struct ServerOptions {
    int settlements = 3000;
    std::string user = "demo";
    std::string pass = "demo";
    // A call of this member ("ListStreets") fails with 500 when it is the
    // `failAt`-th (1 first) of its kind; 0 never.
    std::string failMember;
    int failAt = 0;
};

// Counts of the calls the server answered, by member.
struct ServerCounts {
    std::atomic<int> calls{0};
    std::atomic<int> failed{0};
};

// Puts the courier's routes ("/speedy/<member>", "/rapido/<member>") on `server`.
void serveCourier(httplib::Server& server, const ServerOptions& options, ServerCounts& counts);

}  // namespace pelta::courier
