/*
 * Keeps the loaded forms of each thread and one process-wide registry of creators keyed by
 * lower-cased class name. A form enters its thread's collection in Load, after Form_Load runs, and
 * leaves it in Unload once both unload hooks let it go; while it is in the collection, the
 * collection's reference keeps it alive. FormsCollection::Add accepts only names beginning with
 * "frm", builds the object through CreateRegisteredClass and loads it. Every failure to create
 * raises CannotCreateObject naming the library and the class.
 */
#include "library/frame/Forms.h"

#include <algorithm>
#include <map>

#include "library/frame/mdNomGlobals.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"

namespace PeltaNom15 {

namespace {

// Never destroyed: forms may still be released while the process exits.
std::map<std::string, ClassCreator>& creators() {
    // A function-local static is built on first call, so registrations made from other sources'
    // static initialisers find the map whatever their order.
    static auto* s = new std::map<std::string, ClassCreator>();
    return *s;
}

[[noreturn]] void cannotCreate(std::string_view className) {
    pelta::raise(pelta::errc::CannotCreateObject,
                 "Cannot create object " + std::string(kLibName) + "." + std::string(className),
                 std::string(kLibName));
}

// The forms of one user-interface thread. A collection that still holds
// forms when its thread ends is kept: they may be released while the process
// exits.
struct ThreadForms {
    FormsCollection* forms = new FormsCollection();
    ~ThreadForms() {
        if (forms->Count() == 0) delete forms;
    }
};

}  // namespace

FormsCollection& Forms() {
    // Each thread builds its own ThreadForms on its first call and destroys it when the thread
    // ends.
    thread_local ThreadForms t;
    return *t.forms;
}

void LibForm::Load() {
    // A second Load would put the form into the collection twice; if Form_Load throws, the form
    // stays unloaded and outside the collection.
    if (m_bLoaded) return;
    Form_Load();
    m_bLoaded = true;
    // Unload removes the form from this remembered collection, not from the collection of whatever
    // thread calls it.
    m_pForms = &Forms();
    m_pForms->m_oItems.emplace_back(this);
}

bool LibForm::Unload() {
    if (!m_bLoaded) return true;
    pelta::Ref<LibForm> self(this);  // the collection may hold the last reference
    bool cancel = false;
    // If either hook sets cancel, the form stays loaded and in its collection, and the result is
    // false.
    Form_QueryUnload(cancel);
    if (cancel) return false;
    Form_Unload(cancel);
    if (cancel) return false;
    m_bLoaded = false;
    auto& items = m_pForms->m_oItems;
    // Erasing may drop the collection's last reference; `self` keeps the form alive until the
    // method returns.
    auto it = std::find(items.begin(), items.end(), self);
    if (it != items.end()) items.erase(it);
    return true;
}

pelta::Ref<LibForm> FormsCollection::Item(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return {};
    return m_oItems[static_cast<size_t>(Index)];
}

pelta::ObjectRef FormsCollection::Add(const std::string& ClassName) {
    // The prefix test ignores case, so "FrmX" passes, while registered report classes and layouts
    // raise here.
    if (pelta::lowerAscii(ClassName).rfind("frm", 0) != 0) cannotCreate(ClassName);
    // The result is null when the created object is no LibForm, and that raises as well.
    auto form = pelta::queryRef<LibForm>(CreateRegisteredClass(ClassName));
    if (!form) cannotCreate(ClassName);
    form->Load();
    return pelta::ObjectRef(form);
}

ClassCreator RegisterFormClass(std::string_view ClassName, ClassCreator Creator) {
    auto key = pelta::lowerAscii(ClassName);
    auto& map = creators();
    ClassCreator previous;
    // The old creator is moved out and returned, so registering "frmA" twice hands the first
    // creator back to the second caller.
    if (auto it = map.find(key); it != map.end()) {
        previous = std::move(it->second);
        map.erase(it);
    }
    if (Creator) map.emplace(std::move(key), std::move(Creator));
    return previous;
}

bool IsClassRegistered(std::string_view ClassName) {
    return creators().count(pelta::lowerAscii(ClassName)) != 0;
}

pelta::ObjectRef CreateRegisteredClass(std::string_view ClassName) {
    auto& map = creators();
    auto it = map.find(pelta::lowerAscii(ClassName));
    if (it == map.end()) cannotCreate(ClassName);
    // The creator runs on every call, so each call yields a new instance.
    pelta::ObjectRef o = it->second();
    if (!o) cannotCreate(ClassName);
    return o;
}

}  // namespace PeltaNom15
