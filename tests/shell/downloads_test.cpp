// Files screens write for the person: a path of the shell's own choosing,
// offered to the page once written, fetched once by its token and by its
// session only, and never a path a request names.
#include "shell/downloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture/fixture_screens.h"
#include "shell/api.h"
#include "shell/event_channel.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Writes the bytes unchanged in binary mode, as a screen writing to a reserved path would.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// waitAfter(0) with a zero timeout returns the channel's whole backlog at once; only the download
// events are parsed.
std::vector<json> downloadEvents(EventChannel& events) {
    std::vector<json> out;
    for (const Event& e : events.waitAfter(0, std::chrono::milliseconds(0)))
        if (e.type == "download") out.push_back(json::parse(e.data));
    return out;
}

TEST(Downloads, AWrittenFileIsOfferedAndTakenOnce) {
    EventChannel events;
    fs::path folder;
    {
        Downloads d(events);
        auto p = d.reserve("3800000000072.wmf");
        ASSERT_TRUE(p);
        // reserve puts each file in a folder of its own, and the grandparent is the folder shared
        // by all of this Downloads' files.
        folder = p->parent_path().parent_path();
        EXPECT_EQ(p->filename(), "3800000000072.wmf");
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << "a private folder";
        // Four bytes plus "data" make the 8 bytes the offer must report as its size.
        write(*p, std::string("\xD7\xCD\xC6\x9A", 4) + "data");
        // Reserved but never written: offer must neither announce this path nor keep its folder.
        auto unwritten = d.reserve("cancelled.wmf");
        ASSERT_TRUE(unwritten);
        d.offer();

        auto offered = downloadEvents(events);
        ASSERT_EQ(offered.size(), 1u) << "a reserved path nobody wrote is not offered";
        EXPECT_EQ(offered[0]["name"], "3800000000072.wmf");
        EXPECT_EQ(offered[0]["size"], 8);
        EXPECT_FALSE(fs::exists(unwritten->parent_path()));
        const std::string token = offered[0]["token"];
        EXPECT_TRUE(wellFormedSessionId(token));

        // take returns the name and bytes and deletes the file, so the token works once; a path
        // given instead of a token finds nothing.
        auto file = d.take(token);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->name, "3800000000072.wmf");
        EXPECT_EQ(file->bytes.size(), 8u);
        EXPECT_FALSE(fs::exists(*p)) << "served once, then gone";
        EXPECT_FALSE(d.take(token));
        EXPECT_FALSE(d.take("../../etc/passwd"));

        // What is not fetched goes with the session.
        auto left = d.reserve("left.wmf");
        write(*left, "x");
        d.offer();
        EXPECT_TRUE(fs::exists(*left));
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(Downloads, OnlyTheLastFilesWaitAndNamesAreMadeSafe) {
    EventChannel events;
    Downloads d(events);
    std::vector<fs::path> paths;
    // With kMaxWaiting + 2 written files, offer deletes the two earliest and keeps the latest.
    for (size_t i = 0; i < Downloads::kMaxWaiting + 2; ++i) {
        auto p = d.reserve("f" + std::to_string(i));
        write(*p, "x");
        paths.push_back(*p);
    }
    d.offer();
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths.back()));

    // safeDownloadName keeps the last component after a slash or backslash and turns .. and empty
    // names into download. It replaces newline and colon with an underscore, and cuts 200
    // characters to 120.
    EXPECT_EQ(safeDownloadName("/etc/passwd"), "passwd");
    EXPECT_EQ(safeDownloadName("..\\..\\boot.ini"), "boot.ini");
    EXPECT_EQ(safeDownloadName(".."), "download");
    EXPECT_EQ(safeDownloadName(""), "download");
    EXPECT_EQ(safeDownloadName("a\nb:c.wmf"), "a_b_c.wmf");
    EXPECT_EQ(safeDownloadName(std::string(200, 'x')).size(), 120u);
    // The plain filename has an underscore for each non-ASCII byte and each quote, so the six
    // Cyrillic letters, two UTF-8 bytes each, give 12 underscores. filename* percent-encodes the
    // UTF-8, with %20 for the space and %22 for the quotes.
    EXPECT_EQ(attachmentDisposition("баркод \"1\".wmf"),
              "attachment; filename=\"____________ _1_.wmf\"; "
              "filename*=UTF-8''%D0%B1%D0%B0%D1%80%D0%BA%D0%BE%D0%B4%20%221%22.wmf");
}

class DownloadsApiTest : public ::testing::Test {
protected:
    DownloadsApiTest()
        : provider(10), sessions(provider, testing::noReaping()), api(sessions, ApiOptions{}) {}
    // The last field is the session id the request claims; an empty one means no session.
    ApiResponse call(const std::string& method, const std::string& path, const std::string& who) {
        return api.handle(ApiRequest{method, path, {}, {}, who});
    }
    // POST /api/session starts a new session, whose id is read from the reply's session field.
    std::string start() {
        ApiResponse r = api.handle(ApiRequest{"POST", "/api/session", {}, "{}", {}});
        return json::parse(r.body)["session"];
    }

    fixture::FixtureProvider provider;
    SessionManager sessions;
    Api api;
};

// A file is fetched only by GET from the session that reserved it. Another session gets 404 as if
// it did not exist, POST gets 405, no session gets 401, and a second fetch gets 404.
TEST_F(DownloadsApiTest, AFileIsServedOnceToItsOwnSession) {
    const std::string mine = start();
    const std::string other = start();
    Session& s = *sessions.find(mine);
    auto p = s.downloads()->reserve("баркод.wmf");
    ASSERT_TRUE(p);
    write(*p, "WMF");
    s.downloads()->offer();
    uint64_t after = 0;
    const std::string token = testing::nextEvent(s.events(), "download", after)["token"];

    EXPECT_EQ(call("GET", "/api/downloads/" + token, other).status, 404)
        << "another session's file is no file";
    EXPECT_EQ(call("POST", "/api/downloads/" + token, mine).status, 405);
    EXPECT_EQ(call("GET", "/api/downloads/" + token, "").status, 401);
    ApiResponse r = call("GET", "/api/downloads/" + token, mine);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "WMF");
    EXPECT_EQ(r.contentType, "application/octet-stream");
    EXPECT_NE(r.disposition.find("attachment; "), std::string::npos);
    EXPECT_NE(r.disposition.find("%D0%B1"), std::string::npos);
    EXPECT_EQ(call("GET", "/api/downloads/" + token, mine).status, 404);
    // A token that is a path, encoded or not, that is missing, or that has a further segment is
    // answered 404.
    for (const char* bad : {"/api/downloads/..%2F..%2Fetc%2Fpasswd", "/api/downloads/tmp",
                            "/api/downloads/", "/api/downloads/a/b"})
        EXPECT_EQ(call("GET", bad, mine).status, 404) << bad;
}

}  // namespace
}  // namespace pelta::shell
