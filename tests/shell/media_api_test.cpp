// Attachments through the JSON interface as the page sends them: a file
// uploaded onto a partner's attachments grid becomes a row, and the page
// reads it back by its key only, in its own session; nothing else names a
// file.
#include "library_shell_fixture.h"

namespace pelta::shell::testing {
namespace {

class MediaApiTest : public LibraryShellTest {
protected:
    // The first partner's editor, its attachments shown.
    int64_t openAttachments() {
        int64_t list = ok("POST", "/api/lists", R"({"id":"PeltaNom15.ctxContragents"})")["id"];
        std::string key = ok("GET", path(list, "rows"), {}, {{"count", "1"}})["rows"][0]["key"];
        uint64_t after = live().events().lastSequence();
        EXPECT_EQ(ok("POST", path(list, "execute"),
                     json{{"command", 102}, {"current", key}}.dump())["handled"],
                  true);
        int64_t detail = nextEvent(live().events(), "screen", after)["screen"];
        ok("POST", path(detail, "activate"), R"({"tree":"tvLists","key":"#11"})");
        return detail;
    }
    ApiResponse media(const std::string& id, std::map<std::string, std::string> query = {},
                      const std::string& session = "") {
        return api_->handle(ApiRequest{
            "GET", "/api/media/" + id, std::move(query), {}, session.empty() ? session_ : session});
    }
};

TEST_F(MediaApiTest, AnUploadedFileIsARowAndIsReadBackOnlyByItsKeyInTheSession) {
    const int64_t detail = openAttachments();
    json d = ok("GET", path(detail));
    bool takes = false;
    for (const json& g : d["grids"])
        if (g["name"] == "geCgAttachments") takes = g["takesFiles"] == true;
    EXPECT_TRUE(takes);

    // The name climbs out of every folder: it is only the shown name.
    const std::string bytes = "Договор\n";
    ApiResponse up = call("POST", path(detail, "upload"), bytes,
                          {{"grid", "geCgAttachments"}, {"name", "../../etc/passwd"}});
    ASSERT_EQ(up.status, 200) << up.body;
    json rows = ok("GET", path(detail, "rows"), {}, {{"grid", "geCgAttachments"}});
    ASSERT_EQ(rows["total"], 1);
    const std::string id = scalar("SELECT ID FROM nom_mediafiles");
    EXPECT_EQ(scalar("SELECT Name FROM nom_mediafiles"), "passwd");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "etc"));

    ApiResponse file = media(id);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, bytes);
    EXPECT_EQ(file.contentType, "application/octet-stream") << "a text is no picture";
    EXPECT_NE(file.disposition.find("attachment"), std::string::npos);
    EXPECT_NE(file.disposition.find("passwd"), std::string::npos);

    // No session, another key, a path: nothing.
    EXPECT_EQ(api_->handle(ApiRequest{"GET", "/api/media/" + id, {}, {}, ""}).status, 401);
    EXPECT_EQ(media("{00000000-0000-4000-8000-000000000000}").status, 404);
    EXPECT_EQ(media("..%2F..%2Fdemo.db").status, 404);
    EXPECT_EQ(media(scalar("SELECT StoredName FROM nom_mediafiles")).status, 404)
        << "the stored name is the store's own, never asked for";

    // A grid that takes no files refuses them.
    ApiResponse refused =
        call("POST", path(detail, "upload"), "x", {{"grid", "gePersons"}, {"name", "a.txt"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(json::parse(refused.body)["error"]["message"], "Таблицата не приема файлове.");
}

TEST_F(MediaApiTest, APictureIsShownAsItselfAndDownloadedWhenAsked) {
    const int64_t detail = openAttachments();
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_EQ(call("POST", path(detail, "upload"), png,
                   {{"grid", "geCgAttachments"}, {"name", "лого.png"}})
                  .status,
              200);
    const std::string id = scalar("SELECT ID FROM nom_mediafiles");
    ApiResponse shown = media(id);
    EXPECT_EQ(shown.contentType, "image/png");
    EXPECT_EQ(shown.disposition, "inline");
    ApiResponse saved = media(id, {{"download", "1"}});
    EXPECT_EQ(saved.contentType, "application/octet-stream");
    EXPECT_NE(saved.disposition.find("attachment"), std::string::npos);
    EXPECT_EQ(saved.body, png);
}

}  // namespace
}  // namespace pelta::shell::testing
