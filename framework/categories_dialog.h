// The framework's categories dialog: the categories offered as a check-list
// in a form shown modally, the person checking and unchecking them with the
// mouse or the keyboard and confirming or cancelling in its footer.
#pragma once

#include <string>
#include <vector>

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"

namespace pelta::fw {

// Categories are written as their names joined by ", ".
std::vector<std::string> splitCategories(const std::string& text);
std::string joinCategories(const std::vector<std::string>& names);

class CategoriesDialog : public virtual pelta::Object {
public:
    // `offered` in their order; `chosen` ("Търговци, Ключови") are checked
    // at first, and a chosen name not offered is listed after them, checked,
    // so that confirming never drops it.
    CategoriesDialog(const std::string& caption, const std::vector<std::string>& offered,
                     const std::string& chosen);
    ~CategoriesDialog() override;

    // Shows the list modally through the calling thread's user agent; True
    // when confirmed, `chosen` then holding the checked names in the list's
    // order.
    bool show(std::string& chosen);

    // The parts, as the person works them.
    FormExtender& form() noexcept { return *form_; }
    GridExtender& grid() noexcept { return *grid_; }
    FooterExtender& footer() noexcept { return *footer_; }

    static constexpr int32_t kCheckAll = 0;
    static constexpr int32_t kClearAll = 1;

private:
    void click(int32_t button);
    void checkEvery(bool checked);
    std::string checked();

    pelta::Ref<FormExtender> form_;
    pelta::Ref<GridExtender> grid_;
    pelta::Ref<FooterExtender> footer_;
    pelta::Ref<pelta::Recordset> rows_;
};

}  // namespace pelta::fw
