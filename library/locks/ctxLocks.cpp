/*
 * Declares the working periods' list for the shared list frame and registers the class under its
 * name. The declaration covers the caption, help and layout keys, the server operations that read
 * and delete, the details form, the command texts and the columns.
 */
#include "library/locks/ctxLocks.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

namespace {

ListDefinition LocksList() {
    ListDefinition d;
    d.Caption = "Работни периоди";
    d.ObjectName = "ctxLocks";
    d.FormHelpID = 2500;
    d.GridHelpID = 2501;
    d.GridLayoutKey = "{20031924-2F2E-4582-9D47-BAEC38811EAB}";
    // This is the same layout key frmLocksDetails declares for its own form.
    d.DetailLayoutKey = "{FD4AB42A-93FE-4990-AB1F-F28C2F44A709}";
    d.ReadOperation = "GetNomLocksList";
    d.DeleteOperation = "DelNomLockedPeriod";
    d.DetailFormClass = "frmLocksDetails";
    d.RemovedCommands = {502, 202, 204, 304, 506, 103, 201};
    d.Commands = {
        {kCmdNew, "Нов работен период...\tCtrl+N", "Нов работен период (Ctrl+N)"},
        {kCmdOpen, "Редакция работен период...\tCtrl+O", "Редакция на работен период (Ctrl+O)"},
        {kCmdDeleteInactive, {}, "Изтриване на неактивен работен период (Del)"},
    };
    d.Columns = {
        Bound("Name", "Име"),     Bound("IsActive", "Активен"), Bound("ID", "ID", false),
        Bound("CU", "CU", false), Bound("CD", "CD", false),     Bound("LU", "LU", false),
        Bound("LD", "LD", false),
    };
    return d;
}

// Registration runs at static initialisation, so "ctxLocks" can be created by name before any code
// refers to the class.
const ClassCreator s_oRegistered =
    RegisterFormClass("ctxLocks", [] { return pelta::ObjectRef(pelta::makeRef<ctxLocks>()); });

}  // namespace

ctxLocks::ctxLocks() : cListFrame(LocksList()) {}

}  // namespace PeltaNom15
