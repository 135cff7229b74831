// The user-defined dimensions: the lists of values with their values (a tree
// per list) and the dimensions of each kind of record, edited in one screen
// and saved together. The tab strip (the lists, then one tab per kind of
// record) and the side tree choose what the grid shows, a list's values or
// the dimensions of one kind, and follow each other. Values move into another
// list by being dropped on its node, or by a command that asks for the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/frame/IDetailForm.h"
#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxDimensions final : public cListFrame {
public:
    ctxDimensions();
    ~ctxDimensions() override;

    static constexpr int32_t kCmdInfo = 504;
    static constexpr int32_t kCmdMoveValues = 10501;
    static constexpr int32_t kCmdDeleteValue = 10502;
    static constexpr int32_t kCmdEditValue = 10503;
    static constexpr int32_t kCmdPickDefault = 10504;
    // The private format of dragged values: their keys.
    static constexpr const char* kDragFormat = "Dimensions Clipboard Format";
    static constexpr const char* kRootLists = "Root0";

    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;
    // The values' selector the default value of a list or multiple
    // dimension is chosen in; null until first used.
    pelta::Object* ValueSelector() const noexcept { return m_oValueSelector.get(); }
    // The value editor the current value is opened in; null until first used.
    IDetailForm* ValueEditor() const noexcept { return m_oValueForm.get(); }
    // A value saved in its editor: the screen reads the dimensions again
    // (unless it holds edits of its own) and stands on the value.
    void DetailSaved(RecordsetRef ListRow) override;

    // What hosts drive and show.
    ITreeExtender* ListsTree() const noexcept { return m_oTreeExt.get(); }
    ITabExtender* TabStrip() const noexcept { return m_oTabExt.get(); }
    IQuickFilterExtender* QuickFilter() const noexcept { return m_oQuickFilterExt.get(); }
    RecordsetRef DimLists() const noexcept { return m_rsLists; }
    RecordsetRef DimValues() const noexcept { return m_rsList; }
    RecordsetRef Dimensions() const noexcept { return m_rsDims; }
    // The list whose values are shown, or empty; the kind of record (1 to 5)
    // whose dimensions are shown, or 0.
    const std::string& CurrentList() const noexcept { return m_sListID; }
    int32_t CurrentType() const noexcept { return m_lType; }

    // "Нов списък", else with " [2]", " [3]" ... the first not yet taken.
    static std::string ProposedListName(pelta::Recordset& Lists);
    // Moves the values (keys) into the list: a value whose parent moves too
    // keeps it, another becomes a top-level value; each takes its depth below
    // the top. False when nothing may move (the list shown, or no such list).
    bool MoveValues(const std::vector<std::string>& Keys, const std::string& ListID);
    // The default value typed (as a person writes it) in the canonical form
    // of the value type; False when it is not of that type.
    bool CanonicalDefault(int32_t ValueType, const std::string& ListID, const std::string& Typed,
                          std::string& Canonical);
    // The canonical default value as a person reads it.
    std::string ShownDefault(int32_t ValueType, const std::string& Value);

private:
    void pvInitList() override;
    bool pvReadFetchResponse(pelta::PropertyBag& Response) override;
    void pvBindList() override;
    bool pvExecute(int32_t CommandID) override;
    void m_oGridExt_BeforeDelete(bool& Cancel) override;

    void pvBuildTree(const std::string& Select);
    void pvShowNode(const std::string& Key);
    void pvSelectNode(const std::string& Key);
    void m_oTabExt_BeforeClick(int32_t Tab, bool& Cancel);
    void m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                        std::string& Clause, bool& Handled);
    void pvUpdateCommands();
    void pvNewList();
    void pvDeleteList();
    void pvListInfo();
    void pvMoveByCommand();
    void pvEditValue();
    void pvPickDefault();
    bool pvSavedFirst(const char* Question);
    bool pvIsModified();
    void m_oTreeExt_NodeActivate(const std::string& Key);
    void m_oTreeExt_DragOver(const std::string& Key, const DragData& Data, bool& Allow);
    void m_oTreeExt_DragDrop(const std::string& Key, const DragData& Data);
    void m_oGridExt_StartDrag(DragData& Data, bool& Cancel);
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);
    void m_oForm_IsModified(bool& Modified);
    void m_oForm_IsCorrect(bool& Cancel);
    void m_oForm_Save(bool& Cancel);
    bool pvShowSaveRefusal(pelta::PropertyBag& Response);

    // Row checks (ctxDimensionsRules.cpp).
    void m_oGridExt_BeforeUpdate(bool& Cancel);
    bool pvCheckValue();
    bool pvCheckDimension();
    std::string pvUsagePhrases(pelta::Recordset& Value);

    RecordsetRef m_rsLists;
    RecordsetRef m_rsDims;
    RecordsetRef m_rsUsers;  // who made and changed the lists, by name
    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<ISplitterExtender> m_oSplitterExt;
    pelta::Ref<ITabExtender> m_oTabExt;
    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    pelta::Ref<IDetailForm> m_oValueForm;  // the value editor, made on first use
    pelta::ObjectRef m_oValueSelector;     // the values' selector, made on first use
    std::string m_sListID;                 // the list shown
    std::string m_sLastList;               // the list last shown: the lists' tab goes back to it
    int32_t m_lType = 0;                   // the kind of record shown
    bool m_bChanged = false;
};

}  // namespace PeltaNom15
