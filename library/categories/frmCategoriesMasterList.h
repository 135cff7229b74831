// The master list of categories of one kind, edited in place in one grid:
// names the system supplies (never deleted, only hidden) and the users'
// own. "Начални стойности" brings the list back to what the system supplies.
#pragma once

#include <cstdint>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmCategoriesMasterList final : public LibForm, public IZonModalForm, public IZonTerminate {
public:
    frmCategoriesMasterList();
    ~frmCategoriesMasterList() override;

    static constexpr int32_t kCmdInitialValues = 10301;
    static constexpr int32_t kCmdDeleteRow = 10302;

    // IZonModalForm: `Param` is the list's kind ("Type"); the list is read
    // and shown. False when it cannot be.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;
    // IZonTerminate: refused while edits are not saved.
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;

    // What hosts drive and show.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    RecordsetRef List() const noexcept { return m_rsList; }
    int32_t Type() const noexcept { return m_lType; }

private:
    void m_oForm_Fetch(int32_t Step, bool& Cancel);
    void m_oForm_FillControls();
    void m_oForm_IsModified(bool& Modified);
    void m_oForm_IsCorrect(bool& Cancel);
    void m_oForm_Save(bool& Cancel);
    void m_oForm_BeforeExecute(int32_t CommandID, bool& Handled);
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_AfterUpdate();
    void m_oGridExt_BeforeDelete(bool& Cancel);
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);
    void pvInitialValues();
    void pvBind();

    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    RecordsetRef m_rsList;
    int32_t m_lType = 0;
    int32_t m_lInstanceID = 0;
    // A row accepted under the name of a hidden system row: that row is
    // shown again and the accepted one goes (after the update).
    pelta::Variant m_vRestore;
};

}  // namespace PeltaNom15
