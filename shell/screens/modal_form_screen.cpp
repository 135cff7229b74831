/*
 * Passes the person's values, footer presses and keys to the modally shown form, holding a
 * reference of its own to the extender for each call. After each call it invalidates, so that
 * later pages come from what the grids hold after the form's work. The footer is the first one the
 * framework services list for the owner.
 */
#include "shell/screens/modal_form_screen.h"

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/services.h"
#include "shell/screens/values.h"

namespace pelta::shell {

namespace {

fw::FooterExtender* footerOf(const pelta::ObjectRef& owner) {
    auto footers = fw::services()->footersOfOwner(owner.get());
    // With several footers the first is used; with none there is no footer.
    return footers.empty() ? nullptr : footers.front();
}

}  // namespace

void ModalFormScreen::setValue(const std::string& control, const Variant& value) {
    // A value set on a closed form is refused.
    if (!alive()) refuse("The form is closed");
    pelta::Ref<fw::FormExtender> keep(form());
    keep->userSetValue(control, value);
    invalidate();
}

std::optional<FooterInfo> ModalFormScreen::footer() {
    if (!alive()) return std::nullopt;
    fw::FooterExtender* f = footerOf(owner_);
    if (!f) return std::nullopt;
    // Described anew after the form's own work (an answer bound new rows):
    // pages are cut from what the grids hold now.
    invalidate();
    // Each call builds the status and buttons afresh from the footer extender.
    FooterInfo info;
    info.status = f->StatusText();
    for (const fw::FooterExtender::Button& b : f->allButtons())
        info.buttons.push_back(FooterButtonInfo{b.id, b.caption, b.enabled});
    return info;
}

bool ModalFormScreen::pressFooter(int32_t button) {
    fw::FooterExtender* f = alive() ? footerOf(owner_) : nullptr;
    // Refused both for a closed form and for one with no footer.
    if (!f) refuse("The form has no footer");
    pelta::Ref<fw::FooterExtender> keep(f);
    // click's answer is returned as it is, after the grids are invalidated.
    const bool pressed = keep->click(button);
    invalidate();
    return pressed;
}

void ModalFormScreen::keyDown(int32_t keyCode, int32_t shift) {
    // Keys sent to a closed form are ignored, while values and footer presses sent to it are
    // refused.
    if (!alive()) return;
    pelta::Ref<fw::FormExtender> keep(form());
    keep->keyDown(keyCode, shift);
    invalidate();
}

}  // namespace pelta::shell
