// Several partners edited at once: one head of the fields they share (each
// with its "Specified" flag: 1 when every chosen partner holds the same
// value), and the save that writes to all of them only the fields whose
// flag the editor sent as 1.
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/reads.h"
#include "bll/store/writes.h"

namespace pelta::bll {

namespace {

constexpr char kScreen[] = "ctxContragents";

// The fields edited together, as nom_contragents names them.
constexpr const char* kFields[] = {
    "IsActive",
    "CgType_ID",
    "PrsOsp_ID",
    "Note",
    "NoteRtf",
    "PriceList_ID",
    "Disc_ID",
    "Name2",
    "Phone",
    "CreditLimitation",
    "MaxDaysInArrears",
    "GlobalLocationNumber",
    "DvskNo",
    "Country_ID",
    "City_ID",
    "PostalCode",
    "StreetNo",
    "BlockNo",
    "Entrance",
    "FloorNo",
    "Apartment",
    "Place",
    "CorrespAddress",
    "CorrespAddress2",
    "Fax",
    "Email",
    "WebAddress",
    "Address2",
    "InvDaysPostponePmt",
    "SupDaysPostponePmt",
    "CgStoreMode",
    "SellEqualStoreQuantity",
    "MandatoryValidationRSD",
    "OwnPrsMol_ID",
    "WayOfPayment",
    "RequiredInvDoc",
    "IsDepRequired",
    "IsExcisePrintable",
    "License",
    "LicenseMi",
    "CustomPrintSettings",
    "Bonus_ID",
};

// The partner editor's lists that the fields edited together choose from.
bool multiReference(const OperationContext&, std::string_view property) {
    for (std::string_view wanted : {"ContragentType", "PriceListType", "Osp", "DiscountSchema",
                                    "Bonuses", "OwnPersons", "Countries", "Cities"})
        if (property == wanted) return true;
    return false;
}

std::string placeholders(size_t count, size_t first) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? ", ?" : "?") + std::to_string(first + i);
    return out;
}

std::string fieldList() {
    std::string out;
    for (const char* f : kFields)
        out += (out.empty() ? "" : ", ") + std::string(f);
    return out;
}

// The chosen partners that exist; empty when one of them does not.
std::vector<std::string> chosen(OperationContext& ctx) {
    std::vector<std::string> keys = splitKeys(ctx.text("ID"));
    if (keys.empty()) return keys;
    auto st = ctx.db.prepare("SELECT COUNT(*) FROM nom_contragents WHERE ID IN (" +
                             placeholders(keys.size(), 1) + ")");
    for (size_t i = 0; i < keys.size(); ++i)
        st->bindText(static_cast<int>(i + 1), keys[i]);
    if (!st->step() || st->int64(0) != static_cast<int64_t>(keys.size())) return {};
    return keys;
}

void answerHead(OperationContext& ctx, const std::vector<std::string>& keys) {
    auto first =
        readRecordset(ctx.db, "SELECT " + fieldList() + " FROM nom_contragents WHERE ID = ?1",
                      std::vector<Variant>{Variant(keys.empty() ? "" : keys.front())});
    auto head = makeRef<Recordset>();
    head->appendField(FieldDef{"ID", FieldType::Text, 0});
    for (size_t i = 0; i < std::size(kFields); ++i) {
        head->appendField(first->fieldDef(i));
        head->appendField(FieldDef{std::string(kFields[i]) + "Specified", FieldType::Boolean});
    }
    head->appendField(FieldDef{"NumRows", FieldType::Long});
    head->open();
    if (!keys.empty() && first->recordCount() == 1) {
        // How many values each field holds among the chosen partners (Null one of them).
        std::string counts;
        for (const char* f : kFields)
            counts +=
                (counts.empty() ? "" : ", ") + std::string("COUNT(DISTINCT quote(") + f + "))";
        auto st = ctx.db.prepare("SELECT " + counts + " FROM nom_contragents WHERE ID IN (" +
                                 placeholders(keys.size(), 1) + ")");
        for (size_t i = 0; i < keys.size(); ++i)
            st->bindText(static_cast<int>(i + 1), keys[i]);
        st->step();
        head->addNew();
        std::string joined;
        for (const auto& k : keys)
            joined += (joined.empty() ? "" : "\x01") + k;
        head->setValue("ID", Variant(joined));
        for (size_t i = 0; i < std::size(kFields); ++i) {
            const bool same = st->int64(static_cast<int>(i)) == 1;
            head->setValue(std::string(kFields[i]) + "Specified", Variant(same));
            if (same) head->setValue(kFields[i], first->value(i));
        }
        head->setValue("NumRows", Variant(static_cast<int32_t>(keys.size())));
        head->update();
        head->updateBatch();
    }
    ctx.response.writeProperty("Head", Variant(ObjectRef(head)));
}

void getNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    answerHead(ctx, chosen(ctx));
    if (ctx.flag("Referentials")) answerPartnerReferenceLists(ctx, &multiReference);
}

// Writes the fields the head marks as specified to every chosen partner.
void updNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const std::vector<std::string> keys = chosen(ctx);
    auto head = ctx.recordset("Head");
    if (keys.empty() || !head || head->recordCount() == 0) throw Refusal(bllerr::NoRights);
    head->clearFilter();
    head->moveFirst();
    std::vector<Variant> params;
    std::string set;
    for (const char* f : kFields) {
        const std::string flag = std::string(f) + "Specified";
        if (head->fieldIndex(flag) < 0 || head->fieldIndex(f) < 0) continue;
        Variant specified = head->value(flag);
        if (specified.isNull() || specified.isEmpty() || !specified.toBool()) continue;
        params.push_back(head->value(f));
        set += (set.empty() ? "" : ", ") + std::string(f) + " = ?" + std::to_string(params.size());
    }
    if (!set.empty()) {
        params.push_back(Variant(ctx.userId));
        set += ", LU = ?" + std::to_string(params.size());
        params.push_back(Variant(ctx.now));
        set += ", LD = ?" + std::to_string(params.size());
        const size_t firstKey = params.size() + 1;
        for (const auto& k : keys)
            params.emplace_back(k);
        auto st = ctx.db.prepare("UPDATE nom_contragents SET " + set + " WHERE ID IN (" +
                                 placeholders(keys.size(), firstKey) + ")");
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
    }
    // The editor shows the partners as they are now.
    answerHead(ctx, keys);
}

}  // namespace

void registerPartnerMultiOperations(OperationRegistry& r) {
    r.add("GetNomContragentsMultiDetails", &getNomContragentsMultiDetails, false);
    r.add("UpdNomContragentsMultiDetails", &updNomContragentsMultiDetails, true);
}

}  // namespace pelta::bll
