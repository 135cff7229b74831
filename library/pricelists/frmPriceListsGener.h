// The generation dialog ("Генерация"): which child price lists to generate
// and which operations to apply; its answer is the chosen types and the
// operations code (1 re-price, 2 add new products, 4 remove missing ones,
// summed). The dialog is a small form shown modally: the child types as a
// list with a check box each, the three operations and the footer's OK and
// Cancel.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmPriceListsGener final : public LibForm, public IZonTerminate {
public:
    static constexpr int32_t kOperUpdate = 1;
    static constexpr int32_t kOperInsert = 2;
    static constexpr int32_t kOperDelete = 4;
    static constexpr const char* kCaption = "Генерация";

    // The dialog over the child types offered (ID, Name). Every offered type
    // starts chosen, the operations "Ценообразуване" and "Добавяне нови
    // продукти" too.
    void Init(const RecordsetRef& Children);
    // lstPriceLists: the row of `TypeID` ticked or not.
    void SetChosen(const std::string& TypeID, bool Chosen);
    // chkOperUpdate, chkOperInsert, chkOperDelete.
    void SetOperation(int32_t Operation, bool On);
    // The footer's OK: False (the dialog stays open, the person told in its
    // status line, the focus on what is missing) when no type or no
    // operation is chosen.
    bool OK();
    // The chosen type keys joined by U+0001, and the operations code.
    std::string ChosenTypes() const;
    int32_t Operations() const;
    RecordsetRef PriceLists() const { return m_rsList; }

    // Shows the dialog modally; False when cancelled.
    bool Choose(const RecordsetRef& Children, std::string& Types, int32_t& Operations);

    // What hosts and tests drive.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    IGridExtender* GridExtender() const noexcept { return m_oGridExt.get(); }
    IFooterExtender* FooterExtender() const noexcept { return m_oFooterExt.get(); }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    bool pvInit();
    void m_oFooterExt_Click(int32_t Button);
    void m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift);

    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    RecordsetRef m_rsList;  // ID, Name, Chosen
};

}  // namespace PeltaNom15
