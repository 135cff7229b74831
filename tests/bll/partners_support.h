// A partner read and saved the way its form does, on any connection: the
// record with every sub-list it sends back.
#pragma once

#include <optional>
#include <string>

#include "tests/bll/bll_support.h"

namespace bll_test {

// The names of the sub-list recordsets; savePartner sends one property per name, each taken from
// the fetched reply, and the details test expects every one of them to be present.
inline constexpr const char* kPartnerSubLists[] = {
    "PriceList",    "Person",        "BankAcc",    "Departments", "ItemsCodes",
    "SupplCodes",   "CgBonuses",     "CgMinQuo",   "DealersDeps", "CgCodes",
    "CgDimensions", "CgAttachments", "CgAddresses"};

// Builds the details request for one key; referentials defaults to false, which leaves the
// reference lists out of the answer.
inline Reply partnerDetails(PeltaNom15::IBllConnection& conn, const std::string& id,
                            bool referentials = false) {
    pelta::PropertyBag req;
    req.writeProperty("ID", pelta::Variant(id));
    req.writeProperty("Referentials", pelta::Variant(referentials));
    return call(conn, "GetNomContragentsDetails", &req);
}

// Sends back, as a save, what a details call returned, head and sub-lists alike.
inline Reply savePartner(PeltaNom15::IBllConnection& conn, const Reply& fetched,
                         std::optional<bool> checkBulstat = std::nullopt) {
    pelta::PropertyBag req;
    auto head = fetched.rs("Head");
    // With an empty Head the ID goes out as an empty Variant instead of being read from a row that
    // does not exist.
    req.writeProperty("ID", head->recordCount() ? head->value("ID") : pelta::Variant());
    req.writeProperty("Head", pelta::Variant(head));
    for (const char* s : kPartnerSubLists)
        req.writeProperty(s, pelta::Variant(fetched.rs(s)));
    req.writeProperty("NeedFetch", pelta::Variant(false));
    // Because this includes ctxContragents, the answer carries the partner's list row in
    // ListResult.
    req.writeProperty("NeedList", pelta::Variant("ctxPr|ctxContragents"));
    // CheckBulstat is written only when a value is given; tests pass false to accept a duplicate
    // identification or VAT number.
    if (checkBulstat) req.writeProperty("CheckBulstat", pelta::Variant(*checkBulstat));
    return call(conn, "UpdNomContragentsDetails", &req);
}

}  // namespace bll_test
