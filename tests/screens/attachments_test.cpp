// Files attached to an item and to a partner as the person drops them on the
// attachments grid: kept in the media store, shown as rows with their name
// and size, previewed, the default one the item's picture; saved with the
// record and back when it is opened again.
#include <fstream>

#include "items_details_support.h"
#include "partners_support.h"

namespace screentest {
namespace {

namespace fs = std::filesystem;

// Writes a file of the person's computer (as the host hands it over).
std::string writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}
// Files dropped on a grid, handed over as the shell hands them.
void drop(pelta::fw::GridExtender* g, const std::vector<std::string>& paths) {
    std::vector<pelta::Variant> list(paths.begin(), paths.end());
    g->addFromSelector(pelta::Variant(std::move(list)));
}
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-picture", 25);

class ItemAttachmentsTest : public ItemDetailsTest {
protected:
    pelta::fw::GridExtender* attachments(frmItemsDetails* d) {
        EXPECT_TRUE(d->Tree()->SelectNode("Прикачени файлове"));
        return grid(d->Grid("geAttachments"));
    }
    std::string value(frmItemsDetails* d, const char* control) {
        return C2Str(d->FormExtender()->ControlValue(control));
    }
    int64_t count(const std::string& sql) { return scalar(sql).toLong(); }
    // Whether the host is told that the grid takes files dropped on it.
    static bool takesFiles(IFormExtender* form, const std::string& grid) {
        for (const auto& c : dynamic_cast<pelta::fw::FormExtender*>(form)->controls())
            if (c.Name == grid) return c.Format == "files";
        return false;
    }
    size_t storedFiles() {
        size_t n = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir_ / "media", ec); !ec && it != fs::end(it); ++it)
            ++n;
        return n;
    }
};

TEST_F(ItemAttachmentsTest, DroppedFilesBecomeRowsArePreviewedAndComeBackAfterTheSave) {
    const std::string code = firstCode();
    auto* d = openItem(code);
    ASSERT_NE(d, nullptr);
    auto* g = attachments(d);
    EXPECT_EQ(value(d, "attNote"),
              "* Използвайте Drag&Drop за да прикачите файлове от File Explorer или други "
              "програми");
    EXPECT_EQ(value(d, "imgPicture"), "") << "no attachment, no picture";
    EXPECT_TRUE(takesFiles(d->FormExtender(), "geAttachments"));
    EXPECT_FALSE(takesFiles(d->FormExtender(), "geBarCodes"));

    drop(g, {writeFile(dir_ / "лампа.png", kPng), writeFile(dir_ / "бележка.txt", "текст")});
    ASSERT_EQ(g->rowCount(), 2);
    auto rows = d->Grid("geAttachments")->Rows()->clone();
    rows->moveFirst();
    EXPECT_EQ(C2Str(rows->value("MediaFileName")), "лампа.png");
    EXPECT_EQ(C2Lng(rows->value("MediaFileSize")), 25);
    EXPECT_EQ(C2Lng(rows->value("SeqNo")), 1);
    EXPECT_TRUE(C2Bool(rows->value("IsDef"))) << "the first file is the default";
    const std::string picture = C2Str(rows->value("MediaFile_ID"));
    rows->moveNext();
    EXPECT_EQ(C2Str(rows->value("MediaFileName")), "бележка.txt");
    EXPECT_EQ(C2Lng(rows->value("SeqNo")), 2);
    EXPECT_FALSE(C2Bool(rows->value("IsDef")));
    const std::string note = C2Str(rows->value("MediaFile_ID"));
    // A picture's thumbnail is its file; a note is drawn as a plain file.
    auto thumbs = [](pelta::fw::GridExtender* x) {
        std::vector<std::string> out;
        for (const pelta::Variant& bm : x->visibleBookmarks(0, 10))
            out.push_back(C2Str(x->fetchData(bm, "MediaThumbPreview")));
        return out;
    };
    EXPECT_EQ(thumbs(g), (std::vector<std::string>{"media:" + picture, "file"}));
    // The row stood on last is previewed; the default picture is the item's.
    EXPECT_EQ(value(d, "attPreview"), "media:" + note);
    EXPECT_EQ(value(d, "imgPicture"), "media:" + picture);
    EXPECT_TRUE(f(d)->isModified());

    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    d->FormExtender()->CloseDocument();
    auto* again = openItem(code);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(value(again, "imgPicture"), "media:" + picture) << "the picture is shown at once";
    auto* back = attachments(again);
    ASSERT_EQ(back->rowCount(), 2);
    EXPECT_EQ(thumbs(back), (std::vector<std::string>{"media:" + picture, "file"}))
        << "the kind of each file is read back with its row";
    ASSERT_TRUE(back->MoveToRow("MediaFileName = 'лампа.png'"));
    EXPECT_EQ(C2Str(back->CurrentValue("MediaFile_ID")), picture);
    EXPECT_EQ(value(again, "attPreview"), "media:" + picture);

    // The default goes to the note: a note is no picture, so the item has none.
    ASSERT_TRUE(back->MoveToRow("MediaFileName = 'бележка.txt'"));
    back->editCell("IsDef", pelta::Variant(true));
    ASSERT_TRUE(back->commitRow());
    EXPECT_EQ(value(again, "imgPicture"), "");

    // A row deleted and saved lets its file go; the other stays.
    ASSERT_TRUE(back->MoveToRow("MediaFileName = 'лампа.png'"));
    ASSERT_TRUE(back->DeleteRows());
    ASSERT_TRUE(again->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsattachments"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 1);
    EXPECT_EQ(storedFiles(), 1u);
}

TEST_F(ItemAttachmentsTest, ADropWithoutFilesAndAFileTooLargeAreToldAndAddNothing) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    auto* g = attachments(d);
    agent->clear();
    drop(g, {});
    EXPECT_EQ(agent->last().text, "Липсват избрани файлове");
    EXPECT_EQ(g->rowCount(), 0);

    agent->clear();
    drop(g, {writeFile(dir_ / "голям.bin", std::string((20 << 20) + 1, 'x')),
             writeFile(dir_ / "малък.txt", "да")});
    ASSERT_FALSE(agent->texts().empty());
    EXPECT_EQ(agent->texts().front(),
              "Файлът \"голям.bin\" е по-голям от 20 MB и не може да бъде прикачен.");
    ASSERT_EQ(g->rowCount(), 1) << "the other file still goes";
    EXPECT_EQ(C2Str(g->CurrentValue("MediaFileName")), "малък.txt");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 1);
}

class PartnerAttachmentsTest : public PartnersScreenTest {};

TEST_F(PartnerAttachmentsTest, AFileDroppedOnThePartnerIsSavedWithItAndBackWhenOpened) {
    auto* d = openPartner("1");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Tree()->SelectNode("#11"));
    auto* g = grid(d->Grid("geCgAttachments"));
    EXPECT_FALSE(C2Str(d->FormExtender()->ControlValue("attNote")).empty());
    drop(g, {writeFile(dir_ / "договор.pdf", "%PDF-1.4 договор")});
    ASSERT_EQ(g->rowCount(), 1);
    const std::string file = C2Str(g->CurrentValue("MediaFile_ID"));
    EXPECT_EQ(C2Str(d->FormExtender()->ControlValue("attPreview")), "media:" + file);
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    d->FormExtender()->CloseDocument();

    auto* again = openPartner("1");
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->Tree()->SelectNode("#11"));
    auto* back = grid(again->Grid("geCgAttachments"));
    ASSERT_EQ(back->rowCount(), 1);
    back->MoveToRow("MediaFileName = 'договор.pdf'");
    EXPECT_EQ(C2Str(back->CurrentValue("MediaFile_ID")), file);
    EXPECT_EQ(C2Lng(back->CurrentValue("MediaFileSize")), 23);
    EXPECT_TRUE(C2Bool(back->CurrentValue("IsDef")));
    EXPECT_EQ(C2Str(again->FormExtender()->ControlValue("attPreview")), "media:" + file);
    EXPECT_EQ(
        scalar("SELECT Name FROM nom_mediafiles WHERE ID = ?1", pelta::Variant(file)).toString(),
        "договор.pdf");
}

}  // namespace
}  // namespace screentest
