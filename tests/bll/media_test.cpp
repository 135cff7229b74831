// The media store through the service: files attached to items and partners
// kept under the store's own names beside the database, read back whole,
// refused in Bulgarian when they cannot be kept, shared by identical bytes
// and removed once no record refers to them.
#include <fstream>

#include "bll/store/media.h"
#include "items_support.h"

namespace bll_test {
namespace {

namespace fs = std::filesystem;
using pelta::Bytes;
using pelta::PropertyBag;

// The first bytes of a PNG picture, then some of its own.
Bytes png(uint8_t tag) {
    // Sixteen fixed bytes plus the tag make 17 in all. Equal tags give identical bytes and
    // different tags give different ones, which the sharing tests rely on.
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    b.push_back(tag);
    return b;
}

// Builds on the item-details fixture, whose read, save, addRow and itemId these tests use.
class MediaBllTest : public ItemDetailsBllTest {
protected:
    // Sends a name and raw bytes to AddMediaFile. The reply carries ID, Name, Size and
    // ContentType, or on refusal bllError and BllRowText.
    Reply attach(const std::string& name, const Bytes& bytes) {
        PropertyBag req;
        req.writeProperty("Name", Variant(name));
        req.writeProperty("Data", Variant(bytes));
        return call(*admin_, "AddMediaFile", &req);
    }
    fs::path media() const { return dir_ / "media"; }
    // Lists the names in the media folder beside the database. A folder that does not exist counts
    // as empty, so a test can check that nothing was written.
    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        if (fs::exists(media()))
            for (const auto& e : fs::directory_iterator(media()))
                names.push_back(e.path().filename().string());
        return names;
    }
    int64_t count(const std::string& sql) { return scalar(sql).toLong(); }
    // The item's attachments with one row more for the file.
    void attachToItem(const std::string& item, const std::string& file, const std::string& name,
                      bool isDef) {
        // Reads the item, appends one attachment row and saves the whole reply back. SeqNo is 1
        // because each test gives an item a single attachment.
        Reply r = read(item);
        addRow(*r.rs("ItemsAttachments"), {{"Itm_ID", Variant(item)},
                                           {"SeqNo", Variant(int32_t{1})},
                                           {"MediaFile_ID", Variant(file)},
                                           {"MediaFileName", Variant(name)},
                                           {"IsDef", Variant(isDef)}});
        ASSERT_TRUE(save(r, item).success);
    }
    void detachAll(const std::string& item) {
        Reply r = read(item);
        auto rows = r.rs("ItemsAttachments");
        // Deletes from the first row until none remain. The save then removes the item's
        // references to its files.
        while (rows->recordCount() > 0) {
            rows->moveFirst();
            rows->deleteRecord();
        }
        ASSERT_TRUE(save(r, item).success);
    }
    std::string secondItem() {
        return scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1 OFFSET 1").toString();
    }
    std::string firstItem() {
        return scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
    }
};

TEST_F(MediaBllTest, AFileIsKeptUnderTheStoresOwnNameAndReadBackWhole) {
    Bytes bytes = png(7);
    // 3000 bytes after png(7)'s 17 make the expected Size of 3017.
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 31));
    // A name that climbs out of the folder is only shown, never a path.
    Reply added = attach("../../etc/passwd", bytes);
    ASSERT_TRUE(added.success);
    ASSERT_EQ(added.bllError(), 0);
    // Only the last part of the given path is kept, and only as the shown name.
    EXPECT_EQ(added.get("Name").toString(), "passwd");
    EXPECT_EQ(added.get("Size").toLong(), 3017);
    EXPECT_EQ(added.get("ContentType").toString(), "image/png");
    const std::string id = added.get("ID").toString();

    // One file in the media folder, named by 32 hex digits; nothing beside the database.
    std::vector<std::string> names = storedNames();
    ASSERT_EQ(names.size(), 1u);
    // The file on disk is named by 32 lowercase hex digits, never by the given name. No part of
    // the given path reaches the filesystem.
    EXPECT_EQ(names[0].size(), 32u);
    EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "passwd"));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "etc" / "passwd"));

    auto& db = admin_->database();
    // findMedia looks up the record by its ID, and readMedia then returns the whole stored bytes.
    auto file = pelta::bll::findMedia(db, id);
    ASSERT_TRUE(file.has_value());
    auto back = pelta::bll::readMedia(db, *file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
    // A key that names no file, and text that is no key, find nothing.
    EXPECT_FALSE(pelta::bll::findMedia(db, "{00000000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(pelta::bll::findMedia(db, "../" + names[0]));

    // The checksum is the SHA-256 of the bytes: that of "abc" is published.
    Reply abc = attach("abc.txt", Bytes{'a', 'b', 'c'});
    EXPECT_EQ(
        scalar("SELECT Checksum FROM nom_mediafiles WHERE ID = ?1", {abc.get("ID")}).toString(),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Three plain letters match no known signature, so the generic type is given.
    EXPECT_EQ(abc.get("ContentType").toString(), "application/octet-stream");
}

TEST_F(MediaBllTest, TheKindOfAPictureComesFromItsBytesNotItsName) {
    using pelta::bll::sniffContentType;
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    // A RIFF header counts as WebP only when its form type is WEBP. The WAVE sample below falls to
    // the generic type.
    const Bytes webp = {'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8'};
    const Bytes riffWave = {'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const Bytes html = {'<', 's', 'v', 'g', '>'};
    EXPECT_EQ(sniffContentType(jpeg), "image/jpeg");
    EXPECT_EQ(sniffContentType(gif), "image/gif");
    EXPECT_EQ(sniffContentType(webp), "image/webp");
    EXPECT_EQ(sniffContentType(riffWave), "application/octet-stream");
    EXPECT_EQ(sniffContentType(html), "application/octet-stream");
    // The first four signature bytes alone are not recognised, while png()'s sixteen are. More
    // than this prefix is needed.
    EXPECT_EQ(sniffContentType(Bytes{0x89, 'P', 'N', 'G'}), "application/octet-stream");
    // A text named like a picture is still no picture.
    EXPECT_EQ(attach("снимка.png", Bytes{'h', 'i'}).get("ContentType").toString(),
              "application/octet-stream");
}

TEST_F(MediaBllTest, AFileTooLargeOrEmptyIsRefusedInBulgarianAndNothingIsKept) {
    // 20 × 1024 × 1024 + 1 = 20,971,521 bytes, one byte over the limit.
    Bytes big(size_t{20} * 1024 * 1024 + 1, 'x');
    // The message names only "голям.bin", so the backslash is treated as a separator as well.
    Reply refused = attach("C:\\Документи\\голям.bin", big);
    ASSERT_TRUE(refused.success);
    // A refusal arrives with success true. The code is in bllError and the text in BllRowText.
    EXPECT_EQ(refused.bllError(), 9101);
    EXPECT_EQ(refused.get("BllRowText").toString(),
              "Файлът \"голям.bin\" е по-голям от 20 MB и не може да бъде прикачен.");
    Reply empty = attach("празен.txt", Bytes{});
    EXPECT_EQ(empty.bllError(), 9101);
    EXPECT_EQ(empty.get("BllRowText").toString(),
              "Файлът \"празен.txt\" е празен и не може да бъде прикачен.");
    // Neither refusal left a record or a file behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 0);
    EXPECT_TRUE(storedNames().empty());
    // Exactly the limit is taken.
    Reply limit = attach("точно.bin", Bytes(size_t{20} * 1024 * 1024, 'y'));
    EXPECT_EQ(limit.bllError(), 0);
    EXPECT_EQ(storedNames().size(), 1u);
}

TEST_F(MediaBllTest, AnAttachmentSurvivesTheSaveAndShowsItsFile) {
    const std::string item = firstItem();
    Reply added = attach("етикет.png", png(1));
    const std::string file = added.get("ID").toString();
    attachToItem(item, file, "етикет.png", true);

    Reply back = read(item);
    auto rows = back.rs("ItemsAttachments");
    ASSERT_EQ(rows->recordCount(), 1);
    rows->moveFirst();
    EXPECT_EQ(rows->value("MediaFile_ID").toString(), file);
    EXPECT_EQ(rows->value("MediaFileName").toString(), "етикет.png");
    // 17 is png(1)'s length. The attachment row shows the size and type of its media record.
    EXPECT_EQ(rows->value("MediaFileSize").toLong(), 17);
    EXPECT_EQ(rows->value("MediaContentType").toString(), "image/png");
    EXPECT_TRUE(rows->value("IsDef").toBool());
}

TEST_F(MediaBllTest, AFileSharedByTwoRecordsStaysUntilBothLetItGo) {
    const std::string a = firstItem(), b = secondItem();
    ASSERT_NE(a, b);
    // The same bytes twice are one file.
    const std::string file = attach("a.png", png(9)).get("ID").toString();
    // Identical bytes return the ID of the file already kept, and no second file is written.
    EXPECT_EQ(attach("b.png", png(9)).get("ID").toString(), file);
    EXPECT_EQ(storedNames().size(), 1u);
    attachToItem(a, file, "a.png", true);
    attachToItem(b, file, "b.png", false);

    // Item b still refers to the file, so the record and the file both stay.
    detachAll(a);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 1);
    EXPECT_EQ(storedNames().size(), 1u);
    Reply still = read(b);
    ASSERT_EQ(still.rs("ItemsAttachments")->recordCount(), 1);

    // With the last reference gone, both the nom_mediafiles row and the file on disk are removed.
    detachAll(b);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 0);
    EXPECT_TRUE(storedNames().empty());
}

TEST_F(MediaBllTest, DeletingTheLastItemThatRefersToAFileDeletesTheFile) {
    // Two items no document refers to.
    const std::string a = itemId("0000004"), b = itemId("0000005");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::string file = attach("снимка.png", png(3)).get("ID").toString();
    attachToItem(a, file, "снимка.png", true);
    attachToItem(b, file, "снимка.png", true);
    // Returns DelNomItems' bllError, which must be 0 for the item to count as deleted.
    auto remove = [&](const std::string& item) {
        PropertyBag del;
        del.writeProperty("ID", Variant(item));
        return call(*admin_, "DelNomItems", &del).bllError();
    };
    ASSERT_EQ(remove(a), 0);
    // Deleting a whole item drops its reference like a detach does. The other item still keeps the
    // file.
    EXPECT_EQ(storedNames().size(), 1u) << "the other item still shows it";
    ASSERT_EQ(remove(b), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 0);
    EXPECT_TRUE(storedNames().empty());
}

TEST_F(MediaBllTest, APartnersAttachmentKeepsTheFileAnItemLetGo) {
    const std::string item = firstItem();
    const std::string partner =
        scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1").toString();
    // "%PDF" matches none of the picture signatures. Its 4 bytes are checked as MediaFileSize
    // later.
    const std::string file = attach("договор.pdf", Bytes{'%', 'P', 'D', 'F'}).get("ID").toString();
    attachToItem(item, file, "договор.pdf", false);

    PropertyBag req;
    req.writeProperty("ID", Variant(partner));
    Reply p = call(*admin_, "GetNomContragentsDetails", &req);
    ASSERT_TRUE(p.success);
    addRow(*p.rs("CgAttachments"), {{"Cg_ID", Variant(partner)},
                                    {"MediaFile_ID", Variant(file)},
                                    {"MediaFileName", Variant("договор.pdf")},
                                    {"IsDef", Variant(true)}});
    PropertyBag save;
    save.writeProperty("ID", Variant(partner));
    // The partner save sends its ID with only the Head and CgAttachments recordsets.
    for (const char* s : {"Head", "CgAttachments"})
        save.writeProperty(s, Variant(pelta::ObjectRef(p.rs(s))));
    ASSERT_EQ(call(*admin_, "UpdNomContragentsDetails", &save).bllError(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgattachments WHERE MediaFile_ID = '" + file + "'"),
              1);

    // The partner's row still refers to the file, so references are counted across both item and
    // partner attachments.
    detachAll(item);
    EXPECT_EQ(storedNames().size(), 1u);
    // The partner lets it go too: the file goes.
    Reply again = call(*admin_, "GetNomContragentsDetails", &req);
    auto rows = again.rs("CgAttachments");
    ASSERT_EQ(rows->recordCount(), 1);
    rows->moveFirst();
    EXPECT_EQ(rows->value("MediaFileSize").toLong(), 4);
    rows->deleteRecord();
    PropertyBag drop;
    drop.writeProperty("ID", Variant(partner));
    for (const char* s : {"Head", "CgAttachments"})
        drop.writeProperty(s, Variant(pelta::ObjectRef(again.rs(s))));
    // Once the partner's row is gone, no reference remains, and the record and the file are
    // removed.
    ASSERT_EQ(call(*admin_, "UpdNomContragentsDetails", &drop).bllError(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_mediafiles"), 0);
    EXPECT_TRUE(storedNames().empty());
}

}  // namespace
}  // namespace bll_test
