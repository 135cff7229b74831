// The items import wizard opened from the items list: the checks of its
// pages and their messages, the pages the mapping skips, a trial that marks
// the rejected row and writes nothing, the commit and its summary, and a
// second import of the same workbook that updates the items it made.
#include <filesystem>
#include <fstream>

#include "framework/extenders.h"
#include "items_support.h"
#include "library/items/frmItemsImport.h"

namespace screentest {
namespace {

using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;
using pelta::fw::GridExtender;
using pelta::fw::PromptKind;

// Command number passed to the items form's Execute to open the import wizard; each Execute below
// consumes the one answer queued just before it with answerModalForm for the form titled "Импорт".
constexpr int32_t kCmdImport = 329;

// The helpers drive the wizard modal the way a person would, through its footer buttons and grids,
// and check outcomes by reading the database file directly on fresh connections.
class ItemsImportWizardTest : public ItemsTest {
protected:
    // Writes a workbook as text with separators.
    std::string workbook(const std::string& name, const std::string& text) {
        // The same name always gives the same path, so writing a workbook again overwrites it; the
        // tests rely on this to mend a file between two reads.
        const auto path = dir_ / name;
        // The temporary stream is flushed and closed at the end of the full expression, so the
        // file is complete before its path is returned; binary mode keeps each "\n" as a single
        // byte.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static frmItemsImport& wizard(FormExtender& f) {
        // Casts the answered form's owner to the wizard and dereferences it unchecked, so call it
        // only inside an answerModalForm callback.
        return *pelta::query<frmItemsImport>(f.owner());
    }
    static void press(FormExtender& f, int32_t button) {
        auto footers = pelta::fw::services()->footersOfOwner(f.owner());
        // A fatal assertion inside a void helper returns from the helper only; the calling test
        // goes on with its next step.
        ASSERT_FALSE(footers.empty());
        footers.front()->click(button);
    }
    static GridExtender* gridNamed(FormExtender& f, const std::string& name) {
        // Linear search by grid name that returns nullptr when none matches; map and the tests
        // dereference the result without checking.
        for (GridExtender* g : pelta::fw::services()->gridsOfOwner(f.owner()))
            if (g->GridName() == name) return g;
        return nullptr;
    }
    // The person picks `field` in "Реквизит" for the workbook column `heading`.
    static bool map(FormExtender& f, const std::string& heading, const std::string& field) {
        GridExtender* g = gridNamed(f, "geColumns");
        // Searches a clone so the wizard's own cursor over the column rows is not moved; the grid
        // is then moved to the found bookmark, as a click would.
        auto rows = wizard(f).ColumnRows()->clone();
        if (!rows->find("XlsField = '" + heading + "'")) return false;
        g->SetCurrentBookmark(rows->bookmark());
        // False when the heading has no row or the grid refuses the edit, e.g. a group node such
        // as "#1", after which OwnField stays empty.
        return g->editCell("OwnField", pelta::Variant(field));
    }
    // The anchored messages shown since the last call, as "title: text".
    std::vector<std::string> anchored() {
        std::vector<std::string> out;
        // Keeps only anchored prompts, in the order they were raised; other kinds are dropped by
        // the clear below as well.
        for (const auto& p : agent->prompts())
            if (p.kind == PromptKind::Anchored)
                out.push_back(p.title + ": " + p.text + (p.hint.empty() ? "" : " / " + p.hint));
        // Clearing makes each call see only the messages raised since the previous call.
        agent->clear();
        return out;
    }
    std::string rowError(FormExtender& f, const std::string& code) {
        auto rows = wizard(f).DataRows()->clone();
        // "<no row>" distinguishes a missing data row from a row that has no error, which yields
        // "".
        if (!rows->find("Код = '" + code + "'")) return "<no row>";
        return C2Str(rows->value("ZonErr"));
    }
    std::string retailKey() {
        auto db = pelta::bll::openDatabase(dbFile_);
        // The price-list type key is read at run time, so the mapping field "PL:" + key matches
        // whatever ID the catalogue gave that type.
        auto st = db->prepare("SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дребно'");
        st->step();
        return std::string(st->text(0));
    }
    int64_t count(const std::string& sql) {
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(sql);
        st->step();
        return st->int64(0);
    }
    std::string text(const std::string& sql) {
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(sql);
        return st->step() && !st->isNull(0) ? std::string(st->text(0)) : "<none>";
    }
};

TEST_F(ItemsImportWizardTest, EveryPageChecksWhatItAsksForAndCancellingWritesNothing) {
    const std::string file = workbook("vendor.csv",
                                      "Код;Име;Второ име;Код доставчик\n"
                                      "IMP-1;Мед акациев;Мед 2;V-1\n");
    // Counted before the wizard opens; after the cancel at the end of the callback the count must
    // be unchanged.
    const int64_t before = count("SELECT count(*) FROM nom_items");
    std::vector<std::string> seen;
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kWelcome);
            EXPECT_TRUE(f.controlVisible("chkSkipWelcome"));
            EXPECT_FALSE(f.controlVisible("txtFile"));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kFile);

            // An empty path and then a missing file are each refused on Next, and the page stays
            // on kFile; each refusal adds one anchored message, checked together below.
            f.userSetValue("txtFile", pelta::Variant(""));
            press(f, frmItemsImport::kButtonNext);
            f.userSetValue("txtFile", pelta::Variant((dir_ / "none.xlsx").string()));
            press(f, frmItemsImport::kButtonNext);
            // A damaged workbook is refused in words and read into nothing.
            f.userSetValue("txtFile",
                           pelta::Variant(workbook("broken.xlsx", "PK\x03\x04 no zip at all")));
            // The third refusal: the wizard stays on the file page and, as the next check shows,
            // has no data rows at all.
            press(f, frmItemsImport::kButtonNext);
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kFile);
            EXPECT_FALSE(w.DataRows());
            f.userSetValue("txtFile", pelta::Variant(file));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            // One column row per heading in the header line (4 here) and one data row per
            // following line (1 here).
            EXPECT_EQ(w.ColumnRows()->recordCount(), 4);
            EXPECT_EQ(w.DataRows()->recordCount(), 1);
            EXPECT_EQ(anchored(),
                      (std::vector<std::string>{"Невалиден файл: Не е попълнено име на файл.",
                                                "Невалиден файл: Липсва посоченият файл.",
                                                "Невалиден файл: Файлът е повреден или не е "
                                                "работна книга на Excel (.xlsx)."}));

            // Nothing mapped: the name is missing.
            press(f, frmItemsImport::kButtonNext);
            // A group node is refused and the column keeps no field.
            map(f, "Име", "#1");
            // The refused group node leaves the current column without a field; this Next-free
            // refusal still raises its own message.
            EXPECT_EQ(C2Str(gridNamed(f, "geColumns")->CurrentValue("OwnField")), "");
            map(f, "Код", "Code");
            map(f, "Име", "Name");
            map(f, "Второ име", "Name");
            // Name is now on two columns. The three messages checked next come in the order of
            // their causes: the Next with nothing mapped, the refused group node, then this
            // duplicate.
            press(f, frmItemsImport::kButtonNext);
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            EXPECT_EQ(anchored(),
                      (std::vector<std::string>{
                          "Липсва реквизит 'Име': В структурата задължително трябва да "
                          "присъства реквизит 'Име'.",
                          "Некоректен избор: Избраният реквизит е служебен и служи само за "
                          "разделяне на номенклатурите.",
                          "Дублиране на реквизити: Невалидна структура. В редовете не може да "
                          "има два и повече записа с еднакви реквизити."}));

            // A vendor code needs the vendor's page, and the page a vendor.
            map(f, "Второ име", "Name2");
            // A "VE:" field makes the vendor page needed; no "AT:" field is mapped, so the images
            // page is not.
            map(f, "Код доставчик", "VE:Code");
            EXPECT_TRUE(w.PageNeeded(frmItemsImport::kVendor));
            EXPECT_FALSE(w.PageNeeded(frmItemsImport::kImages));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kVendor);
            // Next with no vendor chosen keeps the wizard on kVendor; the message carries a hint,
            // which anchored joins with " / ".
            press(f, frmItemsImport::kButtonNext);
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kVendor);
            EXPECT_EQ(anchored(),
                      (std::vector<std::string>{
                          "Невалиден Контрагент: В структурата е посочен реквизит 'Код на "
                          "продукта при доставчика', който изисква задължително попълване на "
                          "контрагента/вендор. / Изисква се попълване на полето 'Контрагент'."}));
            // Back skips nothing needed and reaches the content again.
            press(f, frmItemsImport::kButtonBack);
            // Back from kVendor lands on kContent; there are no pages between them to skip or to
            // stop at.
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            press(f, kFooterCancel);
        },
        "Импорт");
    f()->Execute(kCmdImport);
    // Zero pending answers shows that the queued callback ran, i.e. the modal form was really
    // opened by the command.
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(count("SELECT count(*) FROM nom_items"), before);
}

TEST_F(ItemsImportWizardTest, ATrialMarksTheRejectedRowAndTheCommitWritesTheItemsOnce) {
    // Price cells map to the retail price list, giving one price row per imported item.
    const std::string retail = "PL:" + retailKey();
    // IMP-2 names the measure 'торба', which the catalogue lacks, so the trial must reject that
    // row alone.
    const std::string bad = workbook("items.csv",
                                     "Код;Име;Мярка;Цена\n"
                                     "IMP-1;Мед акациев;бр;12,40\n"
                                     "IMP-2;Кафе на зърна;торба;20\n"
                                     "IMP-3;Чаша стъклена;бр;3\n");
    const int64_t before = count("SELECT count(*) FROM nom_items");
    std::string trialSummary, afterTrialError;
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            press(f, frmItemsImport::kButtonNext);
            f.userSetValue("txtFile", pelta::Variant(bad));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            map(f, "Код", "Code");
            map(f, "Име", "Name");
            map(f, "Мярка", "Measure");
            map(f, "Цена", retail);
            // No vendor, pictures or files: straight to the trial.
            press(f, frmItemsImport::kButtonNext);
            // With no vendor, picture or file columns mapped, Next on kContent runs the trial
            // directly. A rejected row keeps the wizard on kContent, shows a message and sets the
            // heading, and no rows are written (checked below).
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            EXPECT_EQ(agent->last().caption, "Неуспешен импорт на данните");
            EXPECT_EQ(agent->last().text,
                      "В колона 'Грешки при импорт' са описани причините за отхвърляне на "
                      "съответния запис.");
            EXPECT_EQ(C2Str(f.ControlValue("lblHeading")), "Грешка при импорт");
            // Captured inside the callback and compared after the form closes, so a failure cannot
            // cut the wizard short.
            afterTrialError = rowError(f, "IMP-2");
            EXPECT_EQ(rowError(f, "IMP-1"), "");
            EXPECT_EQ(count("SELECT count(*) FROM nom_items"), before);

            // The person mends the workbook and reads it again; the mapping stays.
            workbook("items.csv",
                     "Код;Име;Мярка;Цена\n"
                     "IMP-1;Мед акациев;бр;12,40\n"
                     "IMP-2;Кафе на зърна;кг;20\n"
                     "IMP-3;Чаша стъклена;бр;3\n");
            // Back from kContent reaches kFile directly because no optional page is needed. The
            // first Next rereads the rewritten file, and the second runs the trial with the kept
            // mapping.
            press(f, frmItemsImport::kButtonBack);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kFile);
            press(f, frmItemsImport::kButtonNext);
            press(f, frmItemsImport::kButtonNext);
            // Reaching kResult means the trial passed for every row; still nothing is written
            // until the commit.
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kResult);
            // Summary for three rows: 3 items and 3 price-list rows, one price per row.
            trialSummary = C2Str(f.ControlValue("lblSummary"));
            EXPECT_EQ(count("SELECT count(*) FROM nom_items"), before);
            // Confirm writes only with this box ticked; the row count just checked is still the
            // count from before.
            f.userSetValue("chkCommit", pelta::Variant(true));
            press(f, kFooterConfirm);
            // The status the page keeps tells the outcome, not the run.
            EXPECT_EQ(pelta::fw::services()->footersOfOwner(f.owner()).front()->StatusText(),
                      "Импортът е записан.");
        },
        "Импорт");
    f()->Execute(kCmdImport);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(afterTrialError, "Няма мярка 'торба' в колона 'Мярка'.");
    EXPECT_EQ(trialSummary,
              "Готовност за запис на данни за:\r\n    3 продукта\r\n    3 ред(а) в ценови "
              "листи\r\n\r\nМоля потвърдете записа на импортирани данни с отметката по-долу."
              "\r\n\r\nЗаписът на данни не може да бъде отменен след приключване на помощника.");
    // After the form closes, the last message the agent saw is the success summary, whose counts
    // repeat the trial's.
    EXPECT_EQ(agent->last().text,
              "Успешно са импортирани:\r\n    3 продукта\r\n    3 ред(а) в ценови листи");
    EXPECT_EQ(count("SELECT count(*) FROM nom_items"), before + 3);
    // The mended row's measure was taken: IMP-2 is stored with 'кг'.
    EXPECT_EQ(text("SELECT m.Code FROM nom_items i JOIN nom_measures m ON m.ID = i.Measure_ID "
                   "WHERE i.Code = 'IMP-2'"),
              "кг");
    // The list shows the new items without being asked.
    EXPECT_TRUE(g()->MoveToRow("Code = 'IMP-3'"));

    // The same workbook with one row again: the wizard remembers the file
    // and the mapping, and the item is updated, not duplicated.
    workbook("items.csv", "Код;Име;Мярка;Цена\nIMP-3;Чаша стъклена 300 мл;бр;3,50\n");
    // Second run with the workbook cut down to one row for IMP-3, under the same file name as
    // before.
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            press(f, frmItemsImport::kButtonNext);
            // The file page is prefilled with the path used last time, which is the same path that
            // now holds the new text.
            EXPECT_EQ(C2Str(f.ControlValue("txtFile")), bad);
            press(f, frmItemsImport::kButtonNext);
            // Two Next presses reach kResult without any mapping step, so the previous mapping was
            // restored and the trial passed.
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kResult);
            EXPECT_TRUE(
                C2Str(f.ControlValue("lblSummary"))
                    .starts_with("Готовност за запис на данни за:\r\n    Един продукт\r\n"));
            f.userSetValue("chkCommit", pelta::Variant(true));
            press(f, kFooterConfirm);
        },
        "Импорт");
    f()->Execute(kCmdImport);
    EXPECT_EQ(agent->pending(), 0u);
    // No new row: IMP-3 was matched by code and updated, and it still has exactly one price row,
    // not a second one.
    EXPECT_EQ(count("SELECT count(*) FROM nom_items"), before + 3);
    EXPECT_EQ(text("SELECT Name FROM nom_items WHERE Code = 'IMP-3'"), "Чаша стъклена 300 мл");
    EXPECT_EQ(count("SELECT count(*) FROM nom_prices p JOIN nom_items i ON i.ID = p.Itm_ID "
                    "WHERE i.Code = 'IMP-3'"),
              1);
}

TEST_F(ItemsImportWizardTest, PicturesUploadedFromTheComputerAreTheImportedItemsPictures) {
    const std::string file = workbook("pictures.csv",
                                      "Код;Име;Снимка\n"
                                      "PIC-1;Мед с восък;honey.jpg\n");
    // The uploaded file holds "jpeg-bytes", 10 bytes, which is the Size expected on the stored
    // media file below.
    std::filesystem::create_directories(dir_ / "uploaded");
    const auto picture = dir_ / "uploaded" / "honey.jpg";
    std::ofstream(picture, std::ios::binary) << "jpeg-bytes";
    // The folder is picked by its ID, read by name so the test does not depend on how the
    // catalogue keys it.
    const std::string folder =
        text("SELECT ID FROM nom_mediafolders WHERE Name = 'Снимки на продукти'");
    std::string summary;
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            press(f, frmItemsImport::kButtonNext);
            f.userSetValue("txtFile", pelta::Variant(file));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            map(f, "Код", "Code");
            map(f, "Име", "Name");
            // An "AT:Images" field needs the images page only, so the vendor and attachment pages
            // are skipped.
            map(f, "Снимка", "AT:Images");
            EXPECT_FALSE(w.PageNeeded(frmItemsImport::kVendor));
            EXPECT_FALSE(w.PageNeeded(frmItemsImport::kAttachments));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kImages);
            EXPECT_TRUE(f.controlVisible("geImageFiles"));
            EXPECT_FALSE(f.controlVisible("geAttachFiles"));
            // Neither a path nor an upload, then no media folder.
            press(f, frmItemsImport::kButtonNext);
            // Adding from the selector with one path gives exactly one uploaded image row.
            gridNamed(f, "geImageFiles")
                ->addFromSelector(
                    pelta::Variant(std::vector<pelta::Variant>{pelta::Variant(picture.string())}));
            EXPECT_EQ(w.UploadedImages()->recordCount(), 1);
            press(f, frmItemsImport::kButtonNext);
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kImages);
            // Two identical messages: one from the Next before the upload and one from the Next
            // after it; an upload alone does not replace the folder.
            EXPECT_EQ(anchored(), (std::vector<std::string>{"Невалидна папка: Невалидна папка",
                                                            "Невалидна папка: Невалидна папка"}));
            f.userSetValue("cboImageFolder", pelta::Variant(folder));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kResult);
            summary = C2Str(f.ControlValue("lblSummary"));
            // No media file exists yet; the trial on reaching kResult writes nothing.
            EXPECT_EQ(count("SELECT count(*) FROM nom_mediafiles"), 0);
            f.userSetValue("chkCommit", pelta::Variant(true));
            press(f, kFooterConfirm);
        },
        "Импорт");
    f()->Execute(kCmdImport);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(summary,
              "Готовност за запис на данни за:\r\n    Един продукт\r\n    1 ред(а) в списък "
              "прикачени файлове\r\n\r\nМоля потвърдете записа на импортирани данни с "
              "отметката по-долу.\r\n\r\nЗаписът на данни не може да бъде отменен след "
              "приключване на помощника.");
    // One attachment row: the uploaded file's name, the chosen folder's name, IsDef 1 for the only
    // picture, and the 10 bytes written above.
    EXPECT_EQ(text("SELECT a.MediaFileName || '/' || a.FolderName || '/' || a.IsDef || '/' || "
                   "m.Size FROM nom_itemsattachments a JOIN nom_items i ON i.ID = a.Itm_ID "
                   "JOIN nom_mediafiles m ON m.ID = a.MediaFile_ID WHERE i.Code = 'PIC-1'"),
              "honey.jpg/Снимки на продукти/1/10");

    // Opened again, the wizard offers the folder chosen last.
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            press(f, frmItemsImport::kButtonNext);
            press(f, frmItemsImport::kButtonNext);
            // Three Next presses pass the file and content pages without edits, which shows that
            // both the path and the "AT:" mapping were kept.
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kImages);
            EXPECT_EQ(C2Str(f.ControlValue("cboImageFolder")), folder);
            EXPECT_EQ(w.UploadedImages()->recordCount(), 0) << "uploads are not remembered";
            press(f, kFooterCancel);
            // Cancelling leaves the footer status empty, unlike the text left after a commit.
            EXPECT_EQ(pelta::fw::services()->footersOfOwner(f.owner()).front()->StatusText(), "")
                << "no import ran";
        },
        "Импорт");
    f()->Execute(kCmdImport);
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(ItemsImportWizardTest, MediaContentOfADimensionAsksForItsFolderAndIsFiledThere) {
    {
        // The block ends the local database handle's lifetime before the wizard opens.
        auto db = pelta::bll::openDatabase(dbFile_);
        db->execute(
            "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, ValueType) VALUES "
            "('{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0}', 'Описание', 1, 2, 10)");
    }
    // TXT-3 has an empty text cell, so it is imported as an item but gets no media row: 3 items, 2
    // media rows.
    const std::string file = workbook("described.csv",
                                      "Код;Име;Текст\n"
                                      "TXT-1;Мед горски;<p>Горски мед</p>\n"
                                      "TXT-2;Кафе арабика;Арабика\n"
                                      "TXT-3;Чай мента;\n");
    const std::string folder = text("SELECT ID FROM nom_mediafolders WHERE Name = 'Продукти'");
    std::string summary;
    agent->answerModalForm(
        [&](FormExtender& f) {
            frmItemsImport& w = wizard(f);
            press(f, frmItemsImport::kButtonNext);
            f.userSetValue("txtFile", pelta::Variant(file));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kContent);
            map(f, "Код", "Code");
            map(f, "Име", "Name");
            EXPECT_FALSE(w.PageNeeded(frmItemsImport::kMediaFolder));
            map(f, "Текст", "DV:{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0}");
            // Mapping a "DV:" field keyed by the new dimension's ID is what makes the media folder
            // page needed; before it the page was not.
            EXPECT_TRUE(w.PageNeeded(frmItemsImport::kMediaFolder));
            EXPECT_FALSE(w.PageNeeded(frmItemsImport::kImages));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kMediaFolder);
            EXPECT_TRUE(f.controlVisible("cboMediaFolder"));
            press(f, frmItemsImport::kButtonNext);
            // Next without a folder keeps the page and gives one message, since this page has a
            // single folder box.
            EXPECT_EQ(w.CurrentPage(), frmItemsImport::kMediaFolder);
            EXPECT_EQ(anchored(), (std::vector<std::string>{"Невалидна папка: Невалидна папка"}));
            f.userSetValue("cboMediaFolder", pelta::Variant(folder));
            press(f, frmItemsImport::kButtonNext);
            ASSERT_EQ(w.CurrentPage(), frmItemsImport::kResult);
            summary = C2Str(f.ControlValue("lblSummary"));
            // Nothing is written to the dimension media table before the commit.
            EXPECT_EQ(count("SELECT count(*) FROM nom_itemsdimmedia"), 0);
            f.userSetValue("chkCommit", pelta::Variant(true));
            press(f, kFooterConfirm);
        },
        "Импорт");
    f()->Execute(kCmdImport);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(summary,
              "Готовност за запис на данни за:\r\n    3 продукта\r\n    2 ред(а) в медия "
              "съдържание за дименсии\r\n\r\nМоля потвърдете записа на импортирани данни с "
              "отметката по-долу.\r\n\r\nЗаписът на данни не може да бъде отменен след "
              "приключване на помощника.");
    EXPECT_EQ(agent->last().text,
              "Успешно са импортирани:\r\n    3 продукта\r\n    2 ред(а) в медия съдържание за "
              "дименсии");
    // Rows are ordered by item code and joined with " | ". Each name is code plus dimension name,
    // ending in .html for the cell with markup and .txt for plain text. Sizes are UTF-8 bytes:
    // "<p>Горски мед</p>" is 3+12+1+6+4 = 26 and "Арабика" is 7×2 = 14.
    EXPECT_EQ(text("SELECT group_concat(x, ' | ') FROM (SELECT i.Code || '/' || d.FolderName "
                   "|| '/' || m.Name || '/' || m.Size AS x FROM nom_itemsdimmedia d JOIN "
                   "nom_items i ON i.ID = d.Itm_ID JOIN nom_mediafiles m ON m.ID = "
                   "d.MediaFile_ID ORDER BY i.Code)"),
              "TXT-1/Продукти/TXT-1 Описание.html/26 | TXT-2/Продукти/TXT-2 Описание.txt/14");
}

}  // namespace
}  // namespace screentest
