// One price list: its rows with the prices they are formed on, the forming
// settings of its type, the coefficients per product and per group, and its
// promotions. The forming itself is the rule the service applies too
// (rules/price_forming.h).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/frame/cDetailFrame.h"
#include "platform/automation/decimal.h"
#include "rules/price_forming.h"

namespace PeltaNom15 {

class frmPriceListsDetails final : public cDetailFrame {
public:
    frmPriceListsDetails();

    // Commands of the form.
    static constexpr int32_t kCmdGenerate = 319;
    static constexpr int32_t kCmdSupplier = 335;
    static constexpr int32_t kCmdAverages = 337;
    static constexpr int32_t kCmdCopyForming = 338;
    // The printed price list (arPriceList): 106 to print, 107 to preview;
    // either is a PDF file here.
    static constexpr int32_t kCmdPrintList = 106;
    static constexpr int32_t kCmdPreviewList = 107;

    IGridExtender* RowsGrid() const noexcept { return m_oGridExt.get(); }
    IGridExtender* ItemsGrid() const noexcept { return m_oItemsExt.get(); }
    IGridExtender* DimValuesGrid() const noexcept { return m_oDimValuesExt.get(); }
    IGridExtender* PromosGrid() const noexcept { return m_oPromosExt.get(); }
    // The supplier whose vendor codes the rows show.
    const std::string& Supplier() const noexcept { return m_sSupplCg; }
    // The value a caller asks of a computed column (command 338 reads so):
    // empty where the grid shows "N/A".
    pelta::Variant RawValue(const pelta::Variant& Bookmark, const std::string& Column);
    // Adds a row for each product chosen (the items selector's rows).
    void AddItems(const RecordsetRef& Chosen);
    void Terminate() override;

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsModified() override;
    bool pvIsCorrect() override;
    void pvUpload() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    SaveRefusal pvSaveRefused(pelta::PropertyBag& Response, pelta::PropertyBag& Request,
                              int32_t Attempt) override;
    bool pvExecute(int32_t CommandID) override;
    void pvPrintList();

    // ---- forming (frmPriceListsDetailsForming.cpp) ----
    struct Forming {
        std::optional<pelta::Decimal> Cost, Final;
        pelta::Decimal BasePrice, ItemVat;
        bool IsVat = false;
        int Scale = 2;
    };
    Forming pvForming(pelta::Recordset& Row);
    // The values a row's forming is worked out from, and the last one worked out.
    using FormingInputs = std::array<pelta::Variant, 11>;
    struct FormingMemo {
        double Bookmark = 0;
        int32_t Kind = 0;
        std::string RoundTypeId;
        FormingInputs Inputs;
        Forming Result;
    };
    std::optional<FormingMemo> m_oFormingMemo;
    std::array<int, 11> m_oFormingIndex{-1};
    const pelta::Recordset* m_pFormingTable = nullptr;
    pelta::Variant pvComputed(const pelta::Variant& Bookmark, const std::string& Column,
                              bool Shown);
    std::optional<pelta::Decimal> pvAverage(pelta::Recordset& Row);
    pelta::rules::RoundType pvRoundType();
    int64_t pvDefaultScale();
    bool pvRetailStore();
    // Coefficients in force on every row; True when any row's pair changed.
    bool pvApplyCoefficients();
    void pvPriceWithVat(const std::string& Column);
    void pvLoadAverages();
    void pvCopyForming();
    void pvFormingChanged(const char* Field, const std::string& Control);
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);

    // ---- commands and rows (frmPriceListsDetailsRows.cpp) ----
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_BeforeInitComboColumn(const std::string& Column);
    void pvAddFromSelector();
    bool pvHeadComplete(const std::string& Control);
    void pvChooseSupplier();
    void pvGenerate();
    void pvCopy();
    void pvTypeChanged();
    void pvShowForming();
    void pvBindLists();
    std::vector<pelta::Variant> pvChosenRows();
    RecordsetRef pvTypeRow();
    std::string pvType() { return pvText("cobPriceListType"); }
    std::string pvContragent() { return pvText("selContragents"); }
    void pvShowDuplicate(IGridExtender* Grid, const RecordsetRef& Rows, const RecordsetRef& Dup,
                         const std::string& Text, const std::string& Title);

    pelta::Ref<IGridExtender> m_oGridExt, m_oItemsExt, m_oDimValuesExt, m_oPromosExt;
    pelta::Ref<IFieldExtender> m_oPriceListTypeExt, m_oPriceFormTypeExt, m_oCgStoreExt,
        m_oParentPlTypeExt, m_oRoundTypeExt;
    RecordsetRef m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes, m_rsRatios;
    RecordsetRef m_rsCursor;  // a view of the rows that computed columns read
    // The weighted averages of command 337: product + '|' + measure, and the
    // product alone (its base measure), to the average.
    std::unordered_map<std::string, pelta::Decimal> m_oAvgCache, m_oAvgByItem;
    // Rows whose average was looked up and not found: none is known. Kept
    // here, never in the rows, so that it is neither saved nor shown.
    std::unordered_set<double> m_oNoAverage;
    std::string m_sSupplCg, m_sSupplName;
    std::unordered_map<std::string, std::pair<std::string, std::string>> m_oSupplCodes;
    bool m_bSupplCodes = false;
    pelta::ObjectRef m_oItemsSelector, m_oSupplierSelector;
    // The default precision and the rounding of the choice `m_sRoundTypeId`,
    // kept until the next fetch (pvTakeResponse forgets them).
    std::optional<int64_t> m_lDefaultScale;
    std::string m_sRoundTypeId;
    std::optional<pelta::rules::RoundType> m_oRoundType;
    bool m_bInVatEntry = false;
    bool m_bFilling = false;
    // A copy being made (318): the head's pair and the rows.
    struct CopySource {
        std::string Contragent, Type;
        std::vector<std::vector<std::pair<std::string, pelta::Variant>>> Rows;
    };
    std::optional<CopySource> m_oCopy;
};

}  // namespace PeltaNom15
