#include "shell/screens/list_screen.h"

#include "shell/screens/framework_session.h"
#include "shell/screens/values.h"

namespace pelta::shell {

void ListScreen::setValue(const std::string& control, const Variant&) {
    refuse("The list has no control " + control);
}

void ListScreen::terminate() {
    pelta::ObjectRef control = owner_;
    session_->closeDetailsOf(site());
    release();
    FrameworkSession::terminateControl(control.get());
}

}  // namespace pelta::shell
