// The reservations of one item or one document, edited in place in one grid
// of a form: read and saved with the item's or document's key, so that rows
// of others are never reached. frmItemsReserved and frmDocItemsReserved add
// their columns, defaults and checks.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class cReservedForm : public LibForm, public IZonModalForm, public IZonTerminate {
public:
    // IZonTerminate: refused while edits are not saved.
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;

    // What hosts drive and show.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    RecordsetRef Rows() const noexcept { return m_rsRows; }
    const std::string& Key() const noexcept { return m_sKey; }

protected:
    // `KeyProperty` is "Itm_ID" or "Doc_ID"; the record's code and name
    // are shown above the rows under `CodeCaption` and `NameCaption`.
    cReservedForm(const char* ObjectName, const char* KeyProperty, const char* CodeCaption,
                  const char* NameCaption);
    ~cReservedForm() override;

    // Makes the form once and shows the reservations of `Key`.
    bool pvStart(IClientSite* Site, const std::string& Key, const char* LayoutKey, int32_t HelpID);

    // ---- what a form adds ----
    virtual std::vector<ColumnDecl> pvColumns() = 0;
    // Takes what the read or the save answered beyond the rows.
    virtual void pvTakeResponse(pelta::PropertyBag& Response) {}
    // Defaults of a row being accepted (the grid's current row).
    virtual void pvRowDefaults() {}
    // Checks of the row being accepted; False (after telling) refuses it.
    virtual bool pvRowCorrect() { return true; }
    // Fills what the rows show from elsewhere, after binding and edits.
    virtual void pvRowsShown() {}

    const char* m_sObjectName;
    const char* m_sKeyProperty;
    const char* m_sCodeCaption;
    const char* m_sNameCaption;
    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    RecordsetRef m_rsRows;
    RecordsetRef m_rsStores;
    std::string m_sKey;
    int32_t m_lInstanceID = 0;

private:
    void m_oForm_Fetch(int32_t Step, bool& Cancel);
    void m_oForm_FillControls();
    void m_oForm_IsModified(bool& Modified);
    void m_oForm_IsCorrect(bool& Cancel);
    void m_oForm_Save(bool& Cancel);
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel);
    void pvBind();
    bool pvTake(pelta::PropertyBag& Response);

    pelta::ObjectRef m_oItemsSelector;
    pelta::ObjectRef m_oPartnersSelector;
};

}  // namespace PeltaNom15
