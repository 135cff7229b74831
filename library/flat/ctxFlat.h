// The flat reference lists: one list control over fifty-nine simple
// nomenclatures (kinds), a tree of the kinds on the left and the chosen
// kind's rows edited in place in the grid; also the selector of a value of
// any kind for other screens.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/contracts/Public.h"
#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxFlat final : public cListFrame, public IZonSelector, public IZonSelectorInit {
public:
    ctxFlat();
    ~ctxFlat() override;

    // Switches in-place editing of the grid on and off.
    static constexpr int32_t kCmdEdit = 919;
    // Imports the chosen country's settlements and streets from a courier's
    // service (the countries' kind only).
    static constexpr int32_t kCmdCourierImport = 329;
    static constexpr int32_t kKindCountries = 34;
    // Quick-filter fields of the selector: the typed text, and the country
    // or settlement the caller narrowed the list to.
    static constexpr int32_t kFilterFind = 1;
    static constexpr int32_t kFilterScope = 2;

    // IZonSelector
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    bool QuickFind(const std::string& Text, pelta::Variant& Result) override;
    bool Reset() override;
    // IZonSelectorInit: `Param` is the kind's number, optionally followed by
    // "|" and the key of a country (settlements) or a settlement (streets)
    // that narrows the list.
    bool Init(pelta::Object* Owner, const std::string& Param) override;

    // Refused while edits of the grid are not saved.
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;

    // What hosts drive and show.
    int32_t Kind() const noexcept { return m_lKind; }
    bool Editing() const noexcept { return m_bEditing; }
    ITreeExtender* KindsTree() const noexcept { return m_oTreeExt.get(); }

    // The members of a JSON object without its braces, normalised; False with
    // the person's message in `Error` when the text is not such members.
    static bool NormaliseJsonMembers(const std::string& Text, std::string& Normalised,
                                     std::string& Error);
    // 2 for a town ("гр."), 1 for any other settlement; 2 for a quarter
    // ("жк", "кв."), 1 for any other street.
    static int32_t SettlementType(const std::string& Prefix);
    static int32_t StreetType(const std::string& Prefix);

private:
    void pvInitList() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    void pvBindList() override;
    bool pvExecute(int32_t CommandID) override;
    void m_oGridExt_BeforeDelete(bool& Cancel) override;

    void pvBuildTree();
    void pvSetEditing(bool On);
    void pvUpdateCommands();
    bool pvMayChange();
    bool pvSaveEdits();
    void m_oTreeExt_NodeActivate(const std::string& Key);
    void m_oForm_IsModified(bool& Modified);
    void m_oForm_IsCorrect(bool& Cancel);
    void m_oForm_Save(bool& Cancel);
    void m_oGridExt_BeforeFixSingleCheck(const std::string& Column, bool& Cancel);
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);

    // Row checks (ctxFlatRules.cpp), in their order; False refuses the row.
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    bool pvCheckGender();
    bool pvCheckUnique();
    bool pvCheckJson();
    void pvSetTypes();

    // The courier import (ctxFlatCourier.cpp).
    void pvCourierImport();

    // Selector (ctxFlatSelector.cpp).
    void pvInitSelector();
    bool pvEnsureList();
    pelta::Variant pvSingleRow(const std::string& Criterion);
    std::string pvScopeField() const;

    int32_t m_lKind = 2;
    bool m_bEditing = false;
    bool m_bSelector = false;
    bool m_bRefetch = false;
    std::string m_sScope;  // the key narrowing the selector's list
    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<ISplitterExtender> m_oSplitterExt;
    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    std::map<std::string, pelta::Ref<IDetailOpener>> m_oOpeners;
    PropertyBagRef m_oReferences;  // the read's answer, with the reference sets
    std::vector<pelta::Variant> m_vChosen;
    size_t m_lNextItem = 0;
};

}  // namespace PeltaNom15
