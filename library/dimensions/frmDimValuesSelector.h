// The values of one dimension to choose from: one value (a list dimension)
// or several (a multiple dimension, chosen by ticking rows — Space, Insert
// or a click in the tick column — in the order they were ticked). Its
// commands open the value editor on a new or the current value; the
// editor's save refreshes the list and the ticks stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/contracts/Public.h"
#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class frmDimValuesSelector final : public cListFrame, public IZonSelector, public IZonSelectorInit {
public:
    frmDimValuesSelector();

    // The dimension and its value type (7: several values); `Name` titles
    // the selector ("Стойност на %1", "Стойности на %1").
    void InitDimension(const std::string& DimensionID, int32_t ValueType, const std::string& Name);
    bool Multiple() const noexcept { return m_eValueType == 7; }
    // Ticks the values of `Keys` (joined by "; "), in that order, and stands
    // on the first: what the person starts from. One value is only stood on.
    void Tick(const std::string& Keys);
    // The keys ticked, in the order ticked.
    const std::vector<std::string>& Ticked() const noexcept { return m_vTicked; }
    static constexpr const char* kTickColumn = "Checked";

    // IZonSelectorInit: the owner's instance name names this one's too.
    bool Init(pelta::Object* Owner, const std::string& Param) override;
    // IZonSelector: `SearchText` found by whole names, else what the person
    // marked (or stands on) in the list.
    bool ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                    pelta::Variant& Result) override;
    // One value: its key and name; several: the keys and the names, each
    // joined by "; ". False once given, or when nothing was chosen.
    bool GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) override;
    // The values whose names equal the text (each part between "; " in
    // multiple mode); False when one is not found.
    bool QuickFind(const std::string& Text, pelta::Variant& Result) override;
    bool Reset() override;

private:
    void pvInitList() override;
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    bool pvExecute(int32_t CommandID) override;
    bool pvEnsureList();
    void pvDeclareColumns();
    void pvSetTick(const std::string& Key, bool Ticked);
    std::string pvKeyAt(const pelta::Variant& Bookmark);
    void m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift);
    void m_oGridExt_AfterColUpdate(const std::string& Column);
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);
    void m_oGridExt_RowFormat(RowFormatArgs& Args);
    std::vector<pelta::Variant> pvBookmarksOf(const std::vector<std::string>& Keys,
                                              const char* Field);

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
    pelta::Object* m_oOwner = nullptr;
    std::string m_sDimID;
    int32_t m_eValueType = 1;
    std::vector<pelta::Variant> m_vChosen;  // bookmarks, in the order chosen
    std::vector<std::string> m_vTicked;     // keys, in the order ticked (several values)
    // Several values: some were ticked while shown (held or by the person),
    // so that none ticked at the end is a choice of none.
    bool m_bTicking = false;
    bool m_bGiven = false;
};

}  // namespace PeltaNom15
