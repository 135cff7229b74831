// Several partners edited at once: one head of the fields they share (each
// with its "Specified" flag: 1 when every chosen partner holds the same
// value), and the save that writes to all of them only the fields whose
// flag the editor sent as 1.
#include "bll/operations/multi_edit.h"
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

MultiEdit multiEdit() {
    MultiEdit edit{"nom_contragents", {}};
    for (const char* f : kFields)
        edit.fields.emplace_back(f, std::string());
    return edit;
}

void getNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    answerMultiHead(ctx, multiEdit(), multiChosen(ctx, "nom_contragents"));
    if (ctx.flag("Referentials")) answerPartnerReferenceLists(ctx, &multiReference);
}

// Writes the fields the head marks as specified to every chosen partner.
void updNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const std::vector<std::string> keys = multiChosen(ctx, "nom_contragents");
    writeMultiHead(ctx, multiEdit(), keys);
    // The editor shows the partners as they are now.
    answerMultiHead(ctx, multiEdit(), keys);
}

}  // namespace

void registerPartnerMultiOperations(OperationRegistry& r) {
    r.add("GetNomContragentsMultiDetails", &getNomContragentsMultiDetails, false);
    r.add("UpdNomContragentsMultiDetails", &updNomContragentsMultiDetails, true);
}

}  // namespace pelta::bll
