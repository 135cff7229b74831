// The demo's couriers: the partner type "Куриери" (the application
// parameter CgTypeCourier_ID) and two courier partners whose service
// configuration points at the local courier service (pelta-courier-server).
// `pelta serve` adds them to the demo database when PELTA_COURIER_ENDPOINT
// names the service (which also moves every client to that server).
#pragma once

#include <cstdint>
#include <string>

namespace pelta::bll {

class Database;

inline constexpr const char* kDemoCourierEndpoint = "http://127.0.0.1:8092";

// Adds the type and "Спиди Демо" (Type "speedy", EndPoint base + "/speedy")
// and "Рапидо Демо" (Type "rapido", base + "/rapido"), user and password
// "demo". Inside the caller's transaction.
void generateCouriersDemo(Database& db, uint64_t seed,
                          const std::string& endpointBase = kDemoCourierEndpoint);

}  // namespace pelta::bll
