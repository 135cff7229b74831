// The drop-down selectors of one person (frmPersonsSelector) or one
// department (frmDepartmentsSelector) of a partner chosen in the editor that
// owns them: a small form "Избор" with the partner's rows and a footer.
#pragma once

#include <string>
#include <vector>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class cCgRowsSelector : public LibForm,
                        public IZonSelectorInit,
                        public IZonSelector,
                        public IZonTerminate {
public:
    // IZonSelectorInit: the owner (a screen whose site the selector uses)
    // and, for persons, the partner's key.
    bool Init(pelta::Object* Owner, const std::string& Param) override;
    // IZonSelector: the partner's rows (none without a partner), standing on
    // the current key; answers the chosen row's key. Headless the rows are
    // shown by the framework first (FrameworkServices::ShowSelector).
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    bool QuickFind(const std::string&, pelta::Variant&) override { return false; }
    bool Reset() override;
    void QueryTerminate(bool& Cancel) override {}
    void Terminate() override;

    // The rows to choose from are the owner's own (an editor's rows of the
    // partner, saved or not) instead of those the service reads; null goes
    // back to the service's.
    void SetRows(RecordsetRef Rows);

    // The footer's first button: the choice is cleared.
    static constexpr int32_t kButtonClear = 1;
    IFormExtender* FormExtender() const { return m_oForm.get(); }
    IGridExtender* GridExtender() const { return m_oGridExt.get(); }
    IFooterExtender* Footer() const { return m_oFooterExt.get(); }

protected:
    cCgRowsSelector(const char* ObjectName, const char* Operation);
    // Another partner: its rows are read when the selector is shown next.
    void pvSetPartner(const std::string& CgID);
    std::string m_sCgID;     // the partner
    std::string m_sCurrent;  // the current row's key

private:
    bool pvInit();
    void pvFetch(bool& Cancel);
    void pvFooterClick(int32_t Button);

    const char* m_sObjectName;
    const char* m_sOperation;
    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    RecordsetRef m_rsList;
    RecordsetRef m_rsOwnRows;  // the owner's rows, when it gave them
    std::string m_sFetchedCgID;
    std::vector<pelta::Variant> m_vChosen;
    size_t m_lNextItem = 0;
    bool m_bCleared = false;
};

class frmPersonsSelector final : public cCgRowsSelector {
public:
    frmPersonsSelector();
};

class frmDepartmentsSelector final : public cCgRowsSelector, public IZonDepartmentSelector {
public:
    frmDepartmentsSelector();
    void InitCgAndDep(const std::string& CgID, const std::string& DepartmentID) override;
};

}  // namespace PeltaNom15
