// Picture downloads from a loopback HTTP peer: what counts as a picture,
// what is refused, and what a failure leaves behind.

#include "kren/client/web/WebImage.h"

#include "PeerProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

using kren::client::WebImage;

namespace {

// Writes two encoded pictures and a route table into its own folder, then starts a peer process
// that answers from them. The server must outlive the downloads made from its addresses, since
// destroying it also ends its hold on the peer.
class PictureServer {
public:
    PictureServer()
    {
        std::vector<std::uint8_t> png;
        // cv::Mat takes rows before columns, so this picture is 32 wide and 24 high; the JPEG
        // below is 50 wide. The differing widths let a test tell which picture came back.
        cv::imencode(".png", cv::Mat(24, 32, CV_8UC4, cv::Scalar(1, 2, 3, 255)), png);
        std::vector<std::uint8_t> jpeg;
        cv::imencode(".jpg", cv::Mat(40, 50, CV_8UC3, cv::Scalar(200, 100, 50)), jpeg);
        const std::string pngPath = m_dir.write("tile.png", std::string(png.begin(), png.end())).string();
        const std::string jpegPath = m_dir.write("face.jpg", std::string(jpeg.begin(), jpeg.end())).string();
        // The 203, 302 and 404 routes all carry the valid PNG, so only the status can decide how
        // they end; "/text" and "/empty" do the reverse, a good status with a body that does not
        // decode.
        const nlohmann::json routes = {
            { "/tile.png", { { "status", 200 }, { "file", pngPath } } },
            { "/face.jpg", { { "status", 200 }, { "file", jpegPath } } },
            { "/partial.png", { { "status", 203 }, { "file", pngPath } } },
            { "/moved",
                { { "status", 302 }, { "headers", { { "Location", "/tile.png" } } }, { "file", pngPath } } },
            { "/missing", { { "status", 404 }, { "file", pngPath } } },
            { "/text", { { "status", 200 }, { "text", "<html>no picture</html>" } } },
            { "/empty", { { "status", 200 }, { "text", "" } } },
            { "/huge", { { "status", 200 }, { "size", 9 * 1024 * 1024 } } },
        };
        // The table has to be on disk before the peer starts, because the peer is given only its
        // path.
        const std::string routesPath = m_dir.write("routes.json", routes.dump()).string();
        m_peer = std::make_unique<qvtest::PeerProcess>("http_files.py",
            std::vector<std::string> { "--routes", routesPath }, (m_dir.path() / "peer-stderr.txt").string());
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_peer->port()) + path;
    }
    int port() const { return m_peer->port(); }

private:
    // Declared before the peer so that it is destroyed after it: the served files stay in place as
    // long as the peer object exists.
    qvtest::TempDir m_dir;
    std::unique_ptr<qvtest::PeerProcess> m_peer;
};

} // namespace

TEST(WebImageTest, RepliesAndWhatTheyGive)
{
    PictureServer server;
    ASSERT_NE(server.port(), 0);
    const struct {
        const char* path;
        bool picture;
        int columns;
    } cases[] = {
        { "/tile.png", true, 32 }, { "/face.jpg", true, 50 }, { "/partial.png", true, 32 }, // any 2xx
        { "/moved", false, 0 }, // redirects are not followed, their body is no picture
        { "/missing", false, 0 }, { "/text", false, 0 }, { "/empty", false, 0 },
        { "/huge", false, 0 }, // past the body cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new image for each case, so a picture from an earlier row cannot hide a failure.
        WebImage image(server.url(c.path));
        EXPECT_EQ(image.downloadImage(), c.picture);
        if (c.picture) {
            // Stops the whole test when null, as the next line dereferences the picture.
            ASSERT_NE(image.picture(), nullptr);
            EXPECT_EQ(image.picture()->getSize().x, c.columns);
            EXPECT_TRUE(image.body().empty());
        } else {
            EXPECT_EQ(image.picture(), nullptr);
            // A failed download may leave body bytes behind, but no more than the cap, even for
            // the 9 MiB reply.
            EXPECT_LE(image.body().size(), WebImage::kMaxBodyBytes);
        }
    }
}

TEST(WebImageTest, ASecondDownloadReplacesThePictureAndAFailureKeepsIt)
{
    auto server = std::make_unique<PictureServer>();
    ASSERT_NE(server->port(), 0);
    WebImage image(server->url("/tile.png"));
    ASSERT_TRUE(image.downloadImage());
    const auto first = image.picture();
    ASSERT_TRUE(image.downloadImage());
    const auto second = image.picture();
    EXPECT_NE(second, first);
    EXPECT_TRUE(image.body().empty());

    server.reset(); // nobody answers any more
    EXPECT_FALSE(image.downloadImage());
    // Compared with the second picture, not just with null: the failed attempt must leave that
    // same object in place.
    EXPECT_EQ(image.picture(), second);
}

TEST(WebImageTest, OnlyWebAddressesAreFetched)
{
    qvtest::TempDir dir;
    // The file exists and holds a valid 4 by 4 PNG, so a missing or broken picture cannot be what
    // makes the download fail.
    std::vector<std::uint8_t> png;
    cv::imencode(".png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(0)), png);
    const std::string path = dir.write("local.png", std::string(png.begin(), png.end())).string();
    WebImage local("file://" + path);
    EXPECT_FALSE(local.downloadImage());
    EXPECT_EQ(local.picture(), nullptr);
}

// A download the worker no longer wants ends as a failure; the same download without the check
// brings its picture.
TEST(WebImageTest, AnAbortCheckEndsTheDownload)
{
    PictureServer server;
    ASSERT_NE(server.port(), 0);
    WebImage wanted(server.url("/tile.png"));
    // An abort check that returns false lets the transfer go on.
    wanted.setAbort([] { return false; });
    EXPECT_TRUE(wanted.downloadImage());

    int asked = 0;
    WebImage dropped(server.url("/tile.png"));
    dropped.setAbort([&] {
        ++asked;
        return true;
    });
    EXPECT_FALSE(dropped.downloadImage());
    EXPECT_EQ(dropped.picture(), nullptr);
    // Shows the check was really consulted; a download failing for another reason would pass the
    // two expectations above.
    EXPECT_GT(asked, 0);
}
