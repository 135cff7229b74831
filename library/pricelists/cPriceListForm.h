// What the two price list forms share: the price rows with the prices they
// are formed on, the coefficients per product and per group, the promotions,
// the forming itself (the rule the service applies too, rules/price_forming.h),
// the price with VAT entered either way, the weighted averages, the supplier's
// vendor codes, the forming prices copied into prices and the generation of
// the child price lists. A form says where its forming settings, its type and
// its partner are, and may form its prices on more than the cost base.
#pragma once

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

class cPriceListForm : public cDetailFrame {
public:
    // Commands of the form.
    static constexpr int32_t kCmdGenerate = 319;
    static constexpr int32_t kCmdSupplier = 335;
    static constexpr int32_t kCmdAverages = 337;
    static constexpr int32_t kCmdCopyForming = 338;
    // The printed price list (arPriceList): 106 prints it to a PDF file, 107
    // shows it on screen, where a row opens its product.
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

protected:
    // `Margins`: the rows and the coefficients show the margin of the mark-up
    // ("Марж%"), which the coefficients also take typed.
    cPriceListForm(DetailDefinition Def, bool Margins);

    // ---- where the form keeps what forming needs ----
    // The price list type and its partner (empty for a client price list).
    virtual std::string pvType() = 0;
    virtual std::string pvContragent() = 0;
    // A forming setting: "PriceFormType", "CgStore_ID", "ParentPlType_ID",
    // "RoundType_ID".
    virtual pelta::Variant pvFormingSetting(const char* Field) = 0;
    // Whether rows may be added: False after telling the user what is missing.
    virtual bool pvHeadComplete() = 0;
    // The price list's own key among the price lists (whose children 319
    // generates).
    virtual std::string pvPriceListID() { return m_sKey; }
    // What a row's forming price is formed on: the cost base by default.
    virtual std::optional<pelta::Decimal> pvFormedOn(pelta::Recordset& Row,
                                                     const std::optional<pelta::Decimal>& Cost) {
        (void)Row;
        return Cost;
    }

    // A price list is read with its first rows alone; the rest follow once
    // the grid shows them (pvWholeRows).
    static constexpr int32_t kFirstRows = 100;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;

    // ---- shared steps of the frame's hooks ----
    // The grids, their events and the shared commands; False when one fails.
    bool pvInitLists();
    void pvTakeLists(pelta::PropertyBag& Response, bool Fetched);
    void pvBindLists();
    void pvBindGrids();
    bool pvListsModified();
    // Two price rows of one product and measure: the message on the second.
    bool pvRowsCorrect();
    void pvStampLists();
    void pvWriteLists(pelta::PropertyBag& Request);
    // The duplicates the service names (DupValues, DupItems, DupRows), shown
    // on their row; Show when the refusal is none of them.
    SaveRefusal pvDuplicatesRefused(pelta::PropertyBag& Response);
    // The shared commands; true when performed.
    bool pvExecuteShared(int32_t CommandID);
    // The ratio of a product's measure to its base measure; nothing when the
    // product has no such measure.
    std::optional<pelta::Decimal> pvRatio(const std::string& Item, const std::string& Measure);
    std::vector<pelta::Variant> pvChosenRows();
    // The latest rate of a currency for one of its units, when the service
    // gave the rates ("CurrencyRatios"); nothing otherwise.
    std::optional<pelta::Decimal> pvCurrencyRate(const std::string& Currency);
    // Coefficients in force on every row; True when any row's pair changed.
    bool pvApplyCoefficients();

    pelta::Ref<IGridExtender> m_oGridExt, m_oItemsExt, m_oDimValuesExt, m_oPromosExt;
    RecordsetRef m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes, m_rsRatios;
    RecordsetRef m_rsCursor;  // a view of the rows that computed columns read
    std::unordered_set<double> m_oNoAverage;
    bool m_bFilling = false;
    bool m_bMoreRows = false;  // rows of the price list follow those held
    // A copy being made (318): the head's values and the lists' rows.
    using CopiedRows = std::vector<std::vector<std::pair<std::string, pelta::Variant>>>;
    struct CopySource {
        std::vector<std::pair<std::string, pelta::Variant>> Head;
        CopiedRows Rows, Items, DimValues, Promos;
    };
    std::optional<CopySource> m_oCopy;
    // 318: the form goes on with a new record that starts with this one's
    // rows (pvNewRecord takes them with pvTakeCopiedRows), and with its
    // coefficients and promotions when `Lists` (a new type has none).
    void pvCopy();
    void pvTakeCopiedRows(const std::string& HeadID, bool Lists = false);

private:
    // ---- forming (cPriceListFormForming.cpp) ----
    struct Forming {
        std::optional<pelta::Decimal> Cost, Final;
        pelta::Decimal BasePrice, ItemVat;
        bool IsVat = false;
        int Scale = 2;
    };
    Forming pvForming(pelta::Recordset& Row);
    pelta::Variant pvComputed(const pelta::Variant& Bookmark, const std::string& Column,
                              bool Shown);
    std::optional<pelta::Decimal> pvAverage(pelta::Recordset& Row);
    pelta::rules::RoundType pvRoundType();
    int64_t pvDefaultScale();
    // The default precision and the rounding of the choice `m_sRoundTypeId`,
    // kept until the next fetch (pvTakeLists forgets them).
    std::optional<int64_t> m_lDefaultScale;
    std::string m_sRoundTypeId;
    std::optional<pelta::rules::RoundType> m_oRoundType;
    bool pvRetailStore();
    // The rest of the rows after the first: read and bound, the grid
    // standing on the row it stood on.
    void pvWholeRows();
    // The price list's rows and their products' measures taken, with the
    // coefficients in force found for every row.
    void pvTakeRows(const RecordsetRef& Rows, const RecordsetRef& Ratios);
    void pvPriceWithVat(const std::string& Column);
    void pvLoadAverages();
    void pvCopyForming();
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);
    // The margin of a coefficients' row, and a margin typed into it.
    void pvMarginOf(IGridExtender* Grid, const RecordsetRef& Rows, const pelta::Variant& Bookmark,
                    const std::string& Column, pelta::Variant& Value);
    void pvMarginTyped(IGridExtender* Grid, const std::string& Column);

    // ---- rows and commands (cPriceListFormRows.cpp) ----
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_BeforeInitComboColumn(const std::string& Column);
    // A row's currency chosen: the row takes its rate.
    void pvTakeCurrencyRate();
    void pvAddFromSelector();
    void pvChooseSupplier();
    void pvGenerate();
    void pvPrintList();
    void pvShowList();
    void pvShowDuplicate(IGridExtender* Grid, const RecordsetRef& Rows, const RecordsetRef& Dup,
                         const std::string& Text, const std::string& Title);

    bool m_bMargins = false;
    // The weighted averages of command 337: product + '|' + measure, and the
    // product alone (its base measure), to the average.
    std::unordered_map<std::string, pelta::Decimal> m_oAvgCache, m_oAvgByItem;
    // The measures' ratios of the products: product + '|' + measure.
    std::unordered_map<std::string, pelta::Decimal> m_oRatios;
    std::string m_sSupplCg, m_sSupplName;
    std::unordered_map<std::string, std::pair<std::string, std::string>> m_oSupplCodes;
    bool m_bSupplCodes = false;
    pelta::ObjectRef m_oItemsSelector, m_oSupplierSelector;
    pelta::ObjectRef m_oListReport;  // the price list on screen (107)
    bool m_bInVatEntry = false;
};

}  // namespace PeltaNom15
