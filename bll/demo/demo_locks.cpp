/*
 * Seeds the demo's own categories, document types and two working-period locks, then the lock
 * rules that grant or deny rights on those periods to the administrators' group and, when it
 * exists, the Operators group. The locks must be written before the rules, which name them through
 * Lock_ID. The Operators group is looked up by name just before its rules are written. Each insert
 * reuses one parameter for each audit pair, so creator and last updater are both the demo
 * administrator and both dates are one fixed stamp.
 */
#include "bll/demo/demo_locks.h"

#include <string>

#include "bll/demo/demo_sequence.h"
#include "bll/store/database.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

namespace {

// Id of the administrators' group, bound as text to their rule below.
constexpr const char* kAdminsGroup = "{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}";

struct CategorySeed {
    const char* id;
    int type;
    const char* name;
};
// Each entry becomes one nom_categories row flagged neither system nor hidden, with its id written
// exactly as given.
constexpr CategorySeed kCategories[] = {
    {"{C47A0002-0D3E-4B1F-8A6C-5E4D3C2B1A01}", 1, "Промоционални"},
    {"{C47A0002-0D3E-4B1F-8A6C-5E4D3C2B1A02}", 1, "Сезонни"},
    {"{C47A0002-0D3E-4B1F-8A6C-5E4D3C2B1A03}", 2, "Ключови клиенти"},
    // The categories the discount schemas are given.
    {"{C47A0002-0D3E-4B1F-8A6C-5E4D3C2B1A04}", 3, "Търговци"},
    {"{C47A0002-0D3E-4B1F-8A6C-5E4D3C2B1A05}", 3, "Ключови"},
};

struct DocTypeSeed {
    const char* id;
    const char* code;
    const char* name;
    int module;
};
// The module numbers go into ModuleID unchanged, and every document type is inserted active.
constexpr DocTypeSeed kDocTypes[] = {
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E01}", "ФАК", "Фактура", 2},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E02}", "ДИ", "Дебитно известие", 2},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E03}", "ДОС", "Доставка", 1},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E04}", "СР", "Стокова разписка", 6},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E05}", "ПКО", "Приходен касов ордер", 8},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E06}", "РКО", "Разходен касов ордер", 8},
    {"{D0C70001-4A2B-4C3D-9E8F-7A6B5C4D3E07}", "МО", "Мемориален ордер", 4},
};

// Fixed lock ids, so the rule rows written later can refer back to these two locks through
// Lock_ID.
constexpr const char* kCurrentYear = "{10C70001-5B6A-4D7C-8E9F-0A1B2C3D4E01}";
constexpr const char* kClosedYear = "{10C70001-5B6A-4D7C-8E9F-0A1B2C3D4E02}";

}  // namespace

void generateLocksDemo(Database& db) {
    // One timestamp serves as both the creation and the last-update date of every row this
    // function writes.
    const Variant stamp(makeDate(2024, 1, 1, 9, 0, 0));
    auto c = db.prepare(
        "INSERT INTO nom_categories (ID, Type, Name, IsSystem, IsHidden, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, ?4, ?5)");
    for (const CategorySeed& s : kCategories) {
        // Resetting before binding lets the single prepared insert be reused for each seed row.
        c->reset();
        c->bindText(1, s.id);
        c->bindInt64(2, s.type);
        c->bindText(3, s.name);
        c->bindText(4, kDemoAdminId);
        c->bind(5, stamp);
        c->step();
    }
    auto d = db.prepare(
        "INSERT INTO nom_doctypes (ID, Code, Name, ModuleID, IsActive) VALUES (?1, ?2, ?3, ?4, 1)");
    for (const DocTypeSeed& s : kDocTypes) {
        d->reset();
        d->bindText(1, s.id);
        d->bindText(2, s.code);
        d->bindText(3, s.name);
        d->bindInt64(4, s.module);
        d->step();
    }

    auto l = db.prepare(
        "INSERT INTO nom_locks (ID, Name, IsActive, FDOffsetType, FDOffsetValue, "
        "FDOffsetCurrentDate, TDOffsetType, TDOffsetValue, TDOffsetCurrentDate, CU, CD, LU, LD) "
        "VALUES (?1, ?2, 1, ?3, ?4, 0, ?5, ?6, 0, ?7, ?8, ?7, ?8)");
    // Writes one active lock. The from bound has a type and a text value, while the to value is
    // written as NULL when `to` is nullptr. Both current-date flags are always 0.
    auto lock = [&](const char* id, const char* name, int fromType, const char* from, int toType,
                    const char* to) {
        l->reset();
        l->bindText(1, id);
        l->bindText(2, name);
        l->bindInt64(3, fromType);
        l->bindText(4, from);
        l->bindInt64(5, toType);
        if (to)
            l->bindText(6, to);
        else
            l->bindNull(6);
        l->bindText(7, kDemoAdminId);
        l->bind(8, stamp);
        l->step();
    };
    // From the first day of the current year on; the year 2023 closed.
    lock(kCurrentYear, "Текуща година", 4, "0", 0, nullptr);
    lock(kClosedYear, "Приключена 2023", 1, "01.01.2023", 1, "31.12.2023");

    std::string operators;
    {
        // When no group is named Operators, `operators` stays empty and only the administrators'
        // rule is written.
        auto g = db.prepare("SELECT ID FROM sec_groups WHERE Name = 'Operators'");
        if (g->step()) operators = g->value(0).toString();
    }
    auto r = db.prepare(
        "INSERT INTO nom_lockrules (ID, Lock_ID, ModuleID, DocType_ID, Group_ID, AllowPerm, "
        "DenyPerm, Obj_ID, CU, CD, LU, LD) VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, NULL, ?7, ?8, "
        "?7, ?8)");
    // Writes one rule tying a lock to a group with allow and deny masks. A module of 0 is stored
    // as NULL, not 0, and DocType_ID and Obj_ID are always NULL.
    auto rule = [&](const char* id, const char* lockId, int module, const std::string& group,
                    int allow, int deny) {
        r->reset();
        r->bindText(1, id);
        r->bindText(2, lockId);
        if (module)
            r->bindInt64(3, module);
        else
            r->bindNull(3);
        r->bindText(4, group);
        r->bindInt64(5, allow);
        r->bindInt64(6, deny);
        r->bindText(7, kDemoAdminId);
        r->bind(8, stamp);
        r->step();
    };
    // The administrators' group gets allow mask 8191 and deny mask 0 on the current year, with no
    // module.
    rule("{10C70002-6C7B-4E8D-9FA0-1B2C3D4E5F01}", kCurrentYear, 0, kAdminsGroup, 8191, 0);
    if (!operators.empty()) {
        // Sales: create, edit and print.
        rule("{10C70002-6C7B-4E8D-9FA0-1B2C3D4E5F02}", kCurrentYear, 2, operators, 1 | 2 | 64, 0);
        // On the closed year the operators get no allow bits and deny mask 8191.
        rule("{10C70002-6C7B-4E8D-9FA0-1B2C3D4E5F03}", kClosedYear, 0, operators, 0, 8191);
    }
}

}  // namespace pelta::bll
