// The ids of the items list's commands and filters, shared by the files of
// ctxItems.
#pragma once

#include <cstdint>

namespace PeltaNom15::ctxItemsIds {

enum : int32_t {
    kCmdNewDma = 119,
    kCmdOpenDma = 125,
    kCmdSimilar = 319,
    kCmdItemCard = 323,
    kCmdImport = 329,
    kCmdReserved = 334,
    kCmdSupplier = 342,
    kCmdBomPrices = 352,
    kCmdCostCenters = 363,
    kCmdOtherAssets = 701,
    kCmdRefreshStock = 895,
    kCmdPreview = 1110,
    kCmdPrintLabel = 10120,
    kFltQuickFind = 802,
    kFltStore = 807,
    kFltType = 808,
    kFltCategory = 809,
    kFltPriceListType = 810,
    kFltCurrency = 812,
    kFltMeasure = 813,
    kFltDiscount = 819,
    kFltFrame1 = 898,
    kFltFrame2 = 899,
};

}  // namespace PeltaNom15::ctxItemsIds
