// Several records edited at once (a list's 102 with more than one row
// chosen): one attribute panel of the fields they share, "(Различни)" in the
// inactive style where they differ, and a save that writes to all of them
// only the fields the person changed in this opening, so that a change
// another user saved meanwhile to a field left alone stays.
#pragma once

#include <set>
#include <string>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class cMultiDetailFrame : public cDetailFrame {
public:
    // The fields the person changed since the records were read.
    const std::set<std::string>& Changed() const noexcept { return m_oChanged; }
    // Shown where the records differ.
    static constexpr const char* kDiffer = "(Различни)";

protected:
    explicit cMultiDetailFrame(DetailDefinition Def) : cDetailFrame(std::move(Def)) {}

    // ---- what an editor adds ----
    // After a field was changed (the frame has noted it).
    virtual void pvFieldChanged(const std::string& Field) {}
    // Whether the field must not be left empty (the "Required" style).
    virtual bool pvRequired(const std::string& Field) { return false; }

    // ---- shared ----
    // Notes a field changed by the editor itself (a city's postal code).
    void pvNoteChanged(const std::string& Field) { m_oChanged.insert(Field); }
    // Whether every record held the same value of the field when read.
    bool pvSpecified(const std::string& Field);

    bool pvInitForm() override;
    // Sets the caption "<caption> (<count>)"; after a save that answered no
    // "ListResult" the open lists of the records read themselves again.
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    // Only what the person changed in this opening goes as specified.
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    bool pvIsModified() override { return !m_oChanged.empty(); }

private:
    std::set<std::string> m_oChanged;
};

}  // namespace PeltaNom15
