// The generation dialog ("Генерация"): which child price lists to generate
// and which operations to apply; its answer is the chosen types and the
// operations code (1 re-price, 2 add new products, 4 remove missing ones,
// summed).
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

    // The dialog over the child types offered (ID, Name); messages go
    // through `Owner`. Every offered type starts chosen, the operations
    // "Ценообразуване" and "Добавяне нови продукти" too.
    void Init(IFormExtender* Owner, const RecordsetRef& Children);
    // lstPriceLists: the row of `TypeID` ticked or not.
    void SetChosen(const std::string& TypeID, bool Chosen);
    // chkOperUpdate, chkOperInsert, chkOperDelete.
    void SetOperation(int32_t Operation, bool On);
    // The footer's OK: False (the dialog stays open, the person told) when
    // no type or no operation is chosen.
    bool OK();
    // The chosen type keys joined by U+0001, and the operations code.
    std::string ChosenTypes() const;
    int32_t Operations() const noexcept { return m_lOperations; }
    RecordsetRef PriceLists() const { return m_rsList; }

    // Shows the dialog through the owner's questions (the list of children,
    // then the operations); False when cancelled or refused.
    bool Choose(IFormExtender* Owner, const RecordsetRef& Children, std::string& Types,
                int32_t& Operations);

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    pelta::Ref<IFormExtender> m_oOwner;
    RecordsetRef m_rsList;  // ID, Name, Chosen
    int32_t m_lOperations = 0;
};

}  // namespace PeltaNom15
