/*
 * Adds a courier partner type and two courier partners inside the caller's transaction, drawing
 * every key from one DemoSequence whose seed is derived from the given seed, so the same seed
 * gives the same keys. The type's key goes both into the new type row and into the existing
 * CgTypeCourier_ID setting; the UPDATE adds no row when that setting is missing.
 */
#include "bll/demo/demo_couriers.h"

#include "bll/demo/demo_sequence.h"
#include "bll/store/database.h"
#include "platform/data/propertybag.h"

namespace pelta::bll {

void generateCouriersDemo(Database& db, uint64_t seed, const std::string& endpointBase) {
    DemoSequence seq(seed ^ 0xC0C0ull);
    const std::string type = seq.key();
    auto t = db.prepare(
        "INSERT INTO nom_cgtypes (ID, Code, Name, IsDef, IsActive) VALUES (?1, 'KU', 'Куриери', "
        "0, 1)");
    t->bindText(1, type);
    t->step();
    auto s = db.prepare("UPDATE sys_settings SET Value = ?1 WHERE Name = 'CgTypeCourier_ID'");
    s->bindText(1, type);
    s->step();
    auto p = db.prepare(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, IsActive, CgType_ID, "
        "ServiceConfig, CU, CD, LU, LD) VALUES (?1, ?2, ?3, 'София', 1, ?4, ?5, ?6, ?7, ?6, ?7)");
    struct Courier {
        const char* code;
        const char* name;
        const char* type;
    };
    for (const Courier& c :
         {Courier{"KU1", "Спиди Демо", "speedy"}, Courier{"KU2", "Рапидо Демо", "rapido"}}) {
        PropertyBag config;
        config.writeProperty("Type", Variant(c.type));
        config.writeProperty("User", Variant("demo"));
        config.writeProperty("Pass", Variant("demo"));
        config.writeProperty("EndPoint", Variant(endpointBase + "/" + c.type));
        p->reset();
        // Keys are drawn in a fixed order: the type's first, then KU1's, then KU2's. Reordering
        // the couriers or the draws changes every key after that point.
        p->bindText(1, seq.key());
        p->bindText(2, c.code);
        p->bindText(3, c.name);
        p->bindText(4, type);
        p->bind(5, Variant(config.contents()));
        p->bind(6, Variant(kDemoAdminId));
        p->bind(7, Variant(makeDate(2024, 1, 1, 9, 0, 0)));
        p->step();
    }
}

}  // namespace pelta::bll
