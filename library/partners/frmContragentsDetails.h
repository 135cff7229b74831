// One business partner: its head, the attribute panel, the default partner
// dimension, and the sub-lists kept with it (persons, delivery addresses,
// bank accounts, departments and the lists of other parts of the system),
// all saved in one call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmContragentsDetails final : public cDetailFrame {
public:
    frmContragentsDetails();

    // The sub-lists in the order the service takes them.
    static const std::vector<std::string>& SubLists();

    // The side tree of lists: a list node's key is "#" and its number in the
    // tree's definition (the persons "#0" ... the contracts "#23"), a group
    // without a list of its own is known by its caption.
    static constexpr const char* kPersonsNode = "#0";
    static constexpr const char* kMinQuoNode = "#9";
    static constexpr const char* kAddressesNode = "#1";
    static constexpr const char* kBankAccNode = "#2";
    static constexpr const char* kDepartmentsNode = "#3";
    ITreeExtender* Tree() const { return m_oTreeListsExt.get(); }
    // The list control of another library a document node shows.
    pelta::ObjectRef DocumentList(const std::string& NodeKey) const;
    // The controls of the side tree and of the grids of the lists.
    static std::vector<ControlDecl> ListControls();
    // Deletes the marked or current rows of the grid of the chosen list.
    static constexpr int32_t kCmdDeleteRow = 10410;
    // Makes a store of its own for a department of a consignee.
    static constexpr int32_t kCmdGenerateStore = 10411;
    // Picks the values of the default partner dimension in the selector of
    // the dimension's values.
    static constexpr int32_t kCmdPickDimension = 10412;

    // What hosts drive and show.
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

    // Rules (frmContragentsDetailsRules.cpp).
    void pvSyncDefaultPerson();
    bool pvCheckHead();
    bool pvCheckDimension();
    void pvCaptureCopy();
    void pvTakeCopy();
    bool pvDuplicateCode(pelta::PropertyBag& Response);

    // The default partner dimension (frmContragentsDetailsDimension.cpp).
    void pvBindDimension();
    void pvUploadDimension();
    bool pvDimensionModified();
    RecordsetRef pvDefaultDimension();
    std::vector<std::string> pvChosenValues(int32_t ValueType);
    void pvDimensionTicked();
    void pvPickDimension();

    // The side tree and the grids of the lists (frmContragentsDetailsLists.cpp).
    bool pvCreateLists();
    void pvBuildTree();
    void pvBindLists();
    void pvNodeActivate(const std::string& Key);
    void pvOpenDocuments(const std::string& NodeKey);
    // The commands 801-899 are those of the document list shown.
    bool pvDocumentCommand(int32_t CommandID);
    // The numbers of the partner's documents per module ("Count") by their nodes.
    void pvTakeDocumentCounts(const RecordsetRef& Counts);

    // The trade lists (frmContragentsDetailsTrade.cpp).
    static std::vector<ControlDecl> TradeControls();
    bool pvCreateTradeLists();
    void pvBindTradeLists();
    RecordsetRef pvPriceListTypes();
    void pvPickForTradeRow(IGridExtender& Grid, const std::string& Column);
    // A department's person or a dealer's department, chosen among the
    // partner's own rows as the editor holds them (frmContragentsDetailsRows.cpp).
    void pvPickOwnRow(IGridExtender& Grid, bool Department);
    pelta::Variant pvPersonName(const pelta::Variant& DepartmentBookmark);

    // The partner's own lists: addresses, bank accounts, persons and
    // departments (frmContragentsDetailsRows.cpp).
    bool pvCreateRowRules();
    void pvAddressLists();
    void pvEnableListCommands();
    bool pvListCommand(int32_t CommandID);
    bool pvAddressAccepted();
    bool pvBankAccountAccepted();
    bool pvPersonAccepted();
    bool pvDepartmentAccepted();
    void pvBankColumnChanged(const std::string& Column, bool Before);
    bool pvDeleteRefused(const char* Grid, const char* Field, const std::string& Text,
                         const std::vector<pelta::Variant>& Bookmarks);
    std::string pvLinkingDepartment(const char* Field, const std::string& Key);
    std::string pvConsigneeMainStore();
    void pvGenerateStore();

    bool pvIsNaturalPersonType(const std::string& TypeID);
    void pvBonusList();
    // The quantities sold to the partner in the minimum and maximum
    // quantities: 506 asks the period, 207 reads them
    // (frmContragentsDetailsMinQuo.cpp).
    bool pvMinQuoCommand(int32_t CommandID);
    void pvFetchSellQuo();
    pelta::Variant pvSellQuo(const pelta::Variant& Bookmark);
    void pvPickAttribute(const std::string& Field);
    // The check of the VAT number (the tax-number field's selector).
    void pvCheckVatNumber();

    pelta::Ref<ITreeExtender> m_oTreeListsExt;
    pelta::Ref<ISplitterExtender> m_oSplitterTreeExt;
    pelta::Ref<IFieldExtender> m_oTypeFieldExt;
    pelta::Ref<IFieldExtender> m_oNameFieldExt;
    pelta::Ref<IFieldExtender> m_oTaxNoFieldExt;
    std::vector<pelta::Ref<IQuickFilterExtender>> m_oQuickFilters;
    std::map<std::string, pelta::ObjectRef> m_oDocs;  // document node → list control
    std::map<std::string, std::string> m_oDocCounts;  // document node → its number shown
    // IBANs with wrong check digits the person chose to keep, by row.
    std::map<double, std::string> m_oKeptIbans;
    bool m_bAutoAccountName = false;       // the edited account's name is the automatic one
    RecordsetRef m_rsDimChoice;            // values of a several-values dimension
    std::vector<std::string> m_vDimOrder;  // the values chosen, in the order chosen
    pelta::ObjectRef m_oDimSelector;       // the dimension's values, made on first use
    // The lists the selector attributes are chosen in, made on first use.
    pelta::ObjectRef m_oPartnersSelector;
    pelta::ObjectRef m_oItemsSelector;        // the products of the trade lists' rows
    pelta::ObjectRef m_oPersonsSelector;      // a department's person
    pelta::ObjectRef m_oDepartmentsSelector;  // a dealer's department
    pelta::ObjectRef m_oStreetsSelector;
    pelta::ObjectRef m_oCentresSelectors[3];
    pelta::ObjectRef m_oVatChecker;    // made on first use
    pelta::ObjectRef m_oMinQuoFilter;  // made on first use
    RecordsetRef m_rsSellQuo;          // Itm_ID, Store_ID, SellQuo
    std::string m_sOwnPriceListType;   // the type of the partner's one price list
    pelta::Variant m_vSellFD, m_vSellTD;

    // The partner a copy (318) is made of: its head values and sub-lists.
    struct CopySource {
        std::vector<std::pair<std::string, pelta::Variant>> Head;
        std::map<std::string, RecordsetRef> Rows;
    };
    std::optional<CopySource> m_oCopy;
    bool m_bFromCopy = false;
    // Duplicates the user agreed to during the save in progress.
    bool m_bAgreedBulstat = false;
    bool m_bAgreedTaxNo = false;
};

}  // namespace PeltaNom15
