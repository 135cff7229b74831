// The partner's attributes: further head fields in numbered groups, each with
// its editor and the help text shown under the grid.
#include "library/partners/frmContragentsAttribs.h"

namespace PeltaNom15 {

// The attribute grid's groups as pipe-separated pairs of number and caption. Each attribute's
// Group below must be one of these numbers; the numbers run 1 to 7 and then 9.
const char* const kCgAttribGroups =
    "1|Основни|2|Адрес на доставка|3|Други адреси|4|Отложено плащане|5|Склад|6|Продажби|7|Центрове "
    "на себестойност при продажби|9|Други";

namespace {

using E = AttribEditor;

// A whole-number format with thousand separators, used for the fields counted in days.
constexpr const char* kDays = "#,##0";
// The help shared by the three cost-centre pickers of group 7.
constexpr const char* kCostCenters =
    "Използва се за автоматично попълване на центрове на себестойност при продажби на "
    "контрагента.";
// The help shared by the numbered parts of the delivery address.
constexpr const char* kDelivery = "Част от адреса за доставка на контрагента.";

// Builds one attribute from its group, caption, field, editor and help; the defaults leave format,
// reference, fixed values and shown field empty. Reference sits beside Decl, not in it: the
// details form hands only Decl to its attribute grid and uses Reference itself to find the
// reference list that fills a List editor.
CgAttribute A(int32_t Group, const char* Caption, const char* Field, E Editor, const char* Help,
              const char* Format = "", const char* Reference = "", const char* Values = "",
              const char* Shown = "") {
    CgAttribute a;
    a.Decl.Group = Group;
    a.Decl.Caption = Caption;
    a.Decl.Field = Field;
    a.Decl.Editor = Editor;
    a.Decl.Format = Format;
    a.Decl.Values = Values;
    a.Decl.ShownField = Shown;
    a.Decl.Help = Help;
    a.Reference = Reference;
    return a;
}

// Free text, optionally shown with a number format such as kDays.
CgAttribute Entry(int32_t Group, const char* Caption, const char* Field, const char* Help,
                  const char* Format = "") {
    return A(Group, Caption, Field, E::Entry, Help, Format);
}

// A drop-down whose rows come from the reference list named by Reference; the details form binds
// it by ID and Name once that reference has been read.
CgAttribute List(int32_t Group, const char* Caption, const char* Field, const char* Reference,
                 const char* Help) {
    return A(Group, Caption, Field, E::List, Help, "", Reference);
}

// A drop-down whose choices are inline in Values as pipe-separated pairs of the stored number and
// its caption, for example 0 for "Среднопретеглена цена".
CgAttribute Fixed(int32_t Group, const char* Caption, const char* Field, const char* Values,
                  const char* Help) {
    return A(Group, Caption, Field, E::FixedList, Help, "", "", Values);
}

// A check box bound to the field.
CgAttribute Check(int32_t Group, const char* Caption, const char* Field, const char* Help) {
    return A(Group, Caption, Field, E::CheckBox, Help);
}

// A field with a button: Field keeps the chosen key and Shown names the field whose text is
// displayed. The details form's pvPickAttribute handles the button by Field, so a new Pick needs a
// case there.
CgAttribute Pick(int32_t Group, const char* Caption, const char* Field, const char* Shown,
                 const char* Help) {
    return A(Group, Caption, Field, E::Selector, Help, "", "", "", Shown);
}

std::vector<CgAttribute> Build() {
    // The declarations in the order they are pushed to the grid, grouped by the numbers of
    // kCgAttribGroups. The details form later narrows two lists: the person responsible for the
    // store to own persons with IsMol, and the bonus programmes to those of the points kind plus
    // the partner's current one.
    return {
        // 1 Основни
        List(1, "Ценова листа", "PriceList_ID", "PriceListType",
             "Тип ценова листа, по която се продава на контрагента. Новите контрагенти получават "
             "ценовата листа по подразбиране от настройките на системата."),
        List(1, "Схема ТО", "Disc_ID", "DiscountSchema",
             "Схема търговски отстъпки, която се прилага в документите за продажба на "
             "контрагента."),
        Entry(1, "Допълнително име", "Name2",
              "Име на контрагента на чужд език. Отпечатва се в документите във валута."),
        Entry(1, "Телефони", "Phone", "Телефони на контрагента."),
        Entry(1, "Кредитен лимит", "CreditLimitation",
              "Най-голямата сума неплатени задължения, до която се продава на контрагента.",
              "#,##0.00######"),
        Entry(1, "Забрана продажби/заявки при просрочени задължения (дни)", "MaxDaysInArrears",
              "Брой дни просрочие на задълженията, след които продажбите и заявките на "
              "контрагента се забраняват. 0 означава без проверка.",
              kDays),
        Entry(1, "Номер на локация (GLN)", "GlobalLocationNumber",
              "Глобален номер на локация (GLN) на централата на контрагента."),
        Entry(1, "Ветеринарен рег. номер", "DvskNo",
              "Регистрационен номер на обекта на контрагента по ветеринарния контрол."),
        // 2 Адрес на доставка
        List(2, "Държава", "Country_ID", "Countries", "Държава на адреса за доставка."),
        List(2, "Населено място", "City_ID", "Cities", "Населено място на адреса за доставка."),
        Entry(2, "Пощенски код", "PostalCode", "Пощенски код на адреса за доставка."),
        Pick(2, "Улица / Квартал", "Street_ID", "StreetName",
             "Улица или квартал от избраното населено място, избрани по код или име."),
        Entry(2, "  Номер (Улица)", "StreetNo", kDelivery),
        Entry(2, "  Блок (Квартал)", "BlockNo", kDelivery),
        Entry(2, "  Вход (Квартал)", "Entrance", kDelivery),
        Entry(2, "  Етаж (Квартал)", "FloorNo", kDelivery),
        Entry(2, "  Апартамент (Квартал)", "Apartment", kDelivery),
        Entry(2, "Пояснение", "Place", "Пояснение към адреса за доставка."),
        // 3 Други адреси
        Entry(3, "За кореспонденция", "CorrespAddress", "Адрес за кореспонденция."),
        Entry(3, "Допълнителен адрес за кореспонденция", "CorrespAddress2",
              "Втори адрес за кореспонденция."),
        Entry(3, "Факс", "Fax", "Факс на контрагента."),
        Entry(3, "Ел. пощи", "Email",
              "Ел. пощи на фирмата, разделени с ';'. Използват се при изпращане на документи."),
        Entry(3, "В интернет (URL)", "WebAddress", "Адрес на контрагента в интернет."),
        Entry(3, "Допълнителен адрес", "Address2",
              "Адрес на чужд език. Отпечатва се в документите във валута."),
        // 4 Отложено плащане
        Entry(4, "При продажба (дни)", "InvDaysPostponePmt",
              "Брой дни, с които се отлага плащането при продажба на контрагента.", kDays),
        Entry(4, "При покупка (дни)", "SupDaysPostponePmt",
              "Брой дни, с които се отлага плащането при покупка от контрагента.", kDays),
        // 5 Склад
        Fixed(5, "Метод на изписване от склад", "CgStoreMode",
              "0|Среднопретеглена цена|1|FIFO по дата на доставка|2|LIFO по дата на доставка|3|"
              "FIFO по дата на годност",
              "Начин, по който се изписват количествата от склада, когато контрагентът е "
              "склад."),
        Check(5, "Задължително равнение на количества на продажба със свързаните РСД",
              "SellEqualStoreQuantity",
              "Количествата на продажбата трябва да съвпадат с тези на свързаните разходни "
              "складови документи."),
        Check(5, "Задължително валидиране на РСД", "MandatoryValidationRSD",
              "Разходните складови документи на склада трябва да бъдат валидирани преди "
              "приключване."),
        List(5, "МОЛ по подразбиране", "OwnPrsMol_ID", "OwnPersons",
             "Материално отговорно лице от собствената фирма, което се предлага в складовите "
             "документи на склада."),
        // 6 Продажби
        Fixed(6, "Начин на плащане", "WayOfPayment",
              "0|(Не е настроен)|1|В брой|2|По банков път|3|С карта|4|Наложен платеж|5|Авансов "
              "отчет|6|Online плащане|7|По договор|8|Пощенски паричен превод",
              "Начин на плащане, който се предлага в документите на контрагента."),
        Fixed(6, "Данъчен документ", "RequiredInvDoc",
              "0|(Не е настроен)|1|Фактура|2|Отчет за продажби",
              "Данъчен документ, който се издава на контрагента."),
        Pick(6, "Издател на документи", "InvCgOwn_ID", "InvCgOwnName",
             "Собствена фирма, от чието име се издават документите на контрагента."),
        Pick(6, "Контрагент за фактуриране", "CgForInvoice_ID", "CgForInvoiceName",
             "Контрагент, на когото се фактурират продажбите на този контрагент."),
        Check(6, "Задължително поделение", "IsDepRequired",
              "Продажбите на контрагента изискват избрано поделение."),
        Check(6, "Издаване на акцизни фактури", "IsExcisePrintable",
              "На контрагента се издават акцизни фактури."),
        Entry(6, "Лиценз No.", "License",
              "Номер на лиценз. Отпечатва се в документите за продажба."),
        Entry(6, "Лиценз МИ No.", "LicenseMi",
              "Номер на лиценз от Министерството на икономиката. Отпечатва се в документите за "
              "продажба."),
        // 7 Центрове на себестойност при продажби
        Pick(7, "Структурен център на себестойност", "CcStruct_ID", "StructureName", kCostCenters),
        Pick(7, "Обект/проект", "CcProject_ID", "ProjectName", kCostCenters),
        Pick(7, "Друг център на себестойност", "CcOther_ID", "OtherName", kCostCenters),
        // 9 Други
        Check(9, "Отделни настройки печат на док.", "CustomPrintSettings",
              "Документите на контрагента се отпечатват с настройки, различни от общите."),
        List(9, "Програма за бонус точки", "Bonus_ID", "Bonuses",
             "Програма за лоялност с бонус точки, в която участва контрагентът. Използва се от "
             "програмата за търговски обекти."),
    };
}

}  // namespace

// Built on the first call as a function-local static and returned by reference for the rest of the
// program.
const std::vector<CgAttribute>& ContragentAttributes() {
    static const std::vector<CgAttribute> attributes = Build();
    return attributes;
}

}  // namespace PeltaNom15
