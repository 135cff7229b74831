/*
 * Defines the list screen ctxBonuses. BonusesList fills a ListDefinition with its caption, help
 * and layout keys, read and delete operations, commands and columns, and the constructor hands it
 * to cListFrame. A static registration makes the class creatable by name, which is how the
 * library's server reaches it. pvInitList adds a quick filter over Name and Code, and Terminate
 * releases that filter before the base frame's own Terminate.
 */
#include "library/bonuses/ctxBonuses.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdClassFactory.h"

namespace PeltaNom15 {

namespace {

ListDefinition BonusesList() {
    ListDefinition d;
    d.Caption = "Програми за лоялност";
    d.ObjectName = "ctxBonuses";
    d.FormHelpID = 2710;
    d.GridHelpID = 2711;
    d.GridLayoutKey = "{5D7A2C19-8E4B-4A63-B1F0-3C9E6D2A7B41}";
    d.DetailLayoutKey = "{A41E8B3C-2D6F-4C95-8E07-7B1F5A9C3D62}";
    d.ReadOperation = "GetNomBonusesList";
    d.DeleteOperation = "DelNomBonuses";
    d.DetailFormClass = "frmBonusesDetails";
    d.RemovedCommands = {502, 202, 204, 304, 506, 103, 201};
    d.Commands = {
        {kCmdNew, "Нова програма за лоялност...\tCtrl+N", "Нова програма за лоялност (Ctrl+N)"},
        {kCmdOpen, "Редакция програма за лоялност...\tCtrl+O",
         "Редакция на програма за лоялност (Ctrl+O)"},
        {kCmdDeleteInactive, {}, "Изтриване на неактивна програма за лоялност (Del)"},
    };
    d.Columns = {
        Bound("Code", "Код"),
        Bound("Name", "Име"),
        Bound("IsActive", "Активен"),
        Bound("ID", "ID", false),
        Bound("BonusType", "BonusType", false),
        Bound("CU", "CU", false),
        Bound("CD", "CD", false),
        Bound("LU", "LU", false),
        Bound("LD", "LD", false),
    };
    return d;
}

// Runs during static initialization; the returned value is kept only so that the registration call
// is made.
const ClassCreator s_oRegistered =
    RegisterFormClass("ctxBonuses", [] { return pelta::ObjectRef(pelta::makeRef<ctxBonuses>()); });

}  // namespace

ctxBonuses::ctxBonuses() : cListFrame(BonusesList()) {}

void ctxBonuses::pvInitList() {
    // The extender may come back empty, so the field is added only when it exists.
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(търсене по име или код)");
    if (m_oQuickFilterExt) m_oQuickFilterExt->AddField(1, "Търсене", {"Name", "Code"});
}

void ctxBonuses::Terminate() {
    // The filter is released before the base frame terminates.
    m_oQuickFilterExt.reset();
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
