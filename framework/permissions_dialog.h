// The framework's permission selector: the operations of a mask listed in a
// form shown modally, each allowed, denied or neither, chosen with the mouse
// or the keyboard and confirmed or cancelled in its footer. A grid's selector
// column is the permission selector when the screen starts it from the
// row's two masks and the mask of the operations offered.
#pragma once

#include <cstdint>
#include <string>

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"

namespace pelta::fw {

class PermissionsDialog : public virtual pelta::Object {
public:
    // The operations of `Mask` (of the 13) in their order, each as `Allow`
    // and `Deny` hold it (a bit in both is denied).
    PermissionsDialog(const std::string& caption, int32_t allow, int32_t deny, int32_t mask);
    ~PermissionsDialog() override;

    // Shows the list modally through the calling thread's user agent; True
    // when confirmed, the masks then holding the choice (bits outside the
    // mask as they came).
    bool show(int32_t& allow, int32_t& deny);

    // The parts, as the person works them.
    FormExtender& form() noexcept { return *form_; }
    GridExtender& grid() noexcept { return *grid_; }
    FooterExtender& footer() noexcept { return *footer_; }

    // The footer's own buttons.
    static constexpr int32_t kAllowAll = 0;
    static constexpr int32_t kDenyAll = 1;
    static constexpr int32_t kClearAll = 2;
    // The choices of an operation ("State").
    static constexpr int32_t kNeither = 0;
    static constexpr int32_t kAllowed = 1;
    static constexpr int32_t kDenied = 2;

private:
    void click(int32_t button);
    void setEvery(int32_t state);

    pelta::Ref<FormExtender> form_;
    pelta::Ref<GridExtender> grid_;
    pelta::Ref<FooterExtender> footer_;
    pelta::Ref<pelta::Recordset> rows_;
    int32_t mask_ = 0;
};

// Whether a selector starts from what the permission selector takes: an
// array of the allowed mask, the denied mask and the mask of the operations.
bool startsPermissions(const pelta::Variant& start);

// The person presses the selector button of `column` (or types `text` into
// its cell) on the grid's current row: the grid asks its screen
// (BeforeShowSelector); a start of the permission selector shows it, and
// the two masks confirmed go back to the screen (AddFromSelector). True
// when the permission selector was shown and confirmed.
bool pressSelectorButton(GridExtender& grid, const std::string& column, const std::string& text);

}  // namespace pelta::fw
