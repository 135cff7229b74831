// The page's files as the server keeps them: compressed once, with a
// validator from the content, hashed build assets told apart, and read again
// only when the file changed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "shell/static_files.h"

namespace pelta::shell {
namespace {

namespace fs = std::filesystem;

// Window bits of 15 + 16 make inflate expect a gzip header and trailer. One Z_FINISH pass into a 1
// MiB buffer fits these test files, and total_out trims the result to the bytes actually produced.
std::string gunzip(const std::string& in) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Each test gets a fresh temporary directory with an assets folder. It is removed afterwards
// through an error_code, so a failed removal does not fail the test.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelta_static_XXXXXX";
        dir = ::mkdtemp(tmpl);
        fs::create_directories(dir / "assets");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text) {
        // Truncating on every write lets a test replace a file's content and then check that the
        // change is noticed.
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    fs::path dir;
};

TEST_F(StaticFilesTest, AFileIsCompressedOnceAndKeptWhileItIsUnchanged) {
    // Four hundred near-identical lines compress very well, which lets the test demand that brotli
    // output be under a tenth of the source size.
    std::string script;
    for (int i = 0; i < 400; ++i)
        script += "export const line" + std::to_string(i) + " = 'Продукти и материали';\n";
    write("assets/index-k4_bAXmk.js", script);
    StaticFiles files(dir.string());
    auto js = files.find("/assets/index-k4_bAXmk.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->bytes, script);
    EXPECT_EQ(js->contentType, "text/javascript; charset=utf-8");
    EXPECT_TRUE(js->immutable) << "its name carries the hash of its content";
    ASSERT_FALSE(js->gzip.empty());
    EXPECT_EQ(gunzip(js->gzip), script);
    ASSERT_FALSE(js->brotli.empty());
    EXPECT_LT(js->brotli.size(), script.size() / 10);
    EXPECT_EQ(js->etag.front(), '"');
    // A second lookup of an unchanged file returns the very same object, not a fresh copy.
    EXPECT_EQ(files.find("/assets/index-k4_bAXmk.js").get(), js.get())
        << "the same, not read again";
}

TEST_F(StaticFilesTest, ThePageIsNotImmutableAndItsValidatorFollowsItsContent) {
    write("index.html", "<!doctype html><title>Pelta</title>");
    write("assets/logo.svg", "<svg/>");
    StaticFiles files(dir.string());
    auto page = files.find("/");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->immutable);
    EXPECT_TRUE(page->gzip.empty()) << "too small to be worth compressing";
    EXPECT_FALSE(files.find("/assets/logo.svg")->immutable) << "no hash in its name";
    // These files are written after StaticFiles was built, and find still serves them.
    write("assets/index-DgGj2MW-.js", "export {};");
    write("assets/index-Dg.js", "export {};");
    // "DgGj2MW-" is eight characters and counts as a hash even though it ends in '-'; "Dg" is too
    // short to count.
    EXPECT_TRUE(files.find("/assets/index-DgGj2MW-.js")->immutable) << "a hash ending in '-'";
    EXPECT_FALSE(files.find("/assets/index-Dg.js")->immutable) << "too short for a hash";
    EXPECT_EQ(files.find("/index.html")->etag, page->etag);

    // After the content changes, find returns the new bytes with a different etag, while the old
    // object keeps the old ones.
    write("index.html", "<!doctype html><title>Pelta 2</title>");
    auto changed = files.find("/");
    EXPECT_EQ(changed->bytes, "<!doctype html><title>Pelta 2</title>");
    EXPECT_NE(changed->etag, page->etag);
    // A path that climbs out of the root is refused just like a missing file.
    EXPECT_FALSE(files.find("/../etc/passwd"));
    EXPECT_FALSE(files.find("/missing.js"));
}

TEST(StaticFileHeaders, EncodingsAndValidatorsAreReadAsBrowsersSendThem) {
    // Encodings match whole tokens only, so "xgzip" is not gzip. A q of zero refuses an encoding,
    // while any other q accepts it.
    EXPECT_TRUE(acceptsEncoding("gzip, deflate, br, zstd", "br"));
    EXPECT_TRUE(acceptsEncoding("gzip, deflate, br, zstd", "gzip"));
    EXPECT_FALSE(acceptsEncoding("gzip, deflate", "br"));
    EXPECT_FALSE(acceptsEncoding("br;q=0, gzip", "br"));
    EXPECT_TRUE(acceptsEncoding("br;q=0.5", "br"));
    EXPECT_FALSE(acceptsEncoding("", "gzip"));
    EXPECT_FALSE(acceptsEncoding("xgzip", "gzip"));

    // An If-None-Match list matches when any entry equals the etag, with a weak W/ prefix
    // disregarded. "*" matches any etag, and an empty header matches none.
    EXPECT_TRUE(matchesEtag("\"abc-1\"", "\"abc-1\""));
    EXPECT_TRUE(matchesEtag("\"x\", W/\"abc-1\"", "\"abc-1\""));
    EXPECT_TRUE(matchesEtag("*", "\"abc-1\""));
    EXPECT_FALSE(matchesEtag("\"abc-2\"", "\"abc-1\""));
    EXPECT_FALSE(matchesEtag("", "\"abc-1\""));
}

}  // namespace
}  // namespace pelta::shell
