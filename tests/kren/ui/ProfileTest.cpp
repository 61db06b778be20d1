// The profile window over the pack's own profile level and the real client with a recording web
// service: what the own and another player's profile show, the report permission, the records of an
// area and of all areas, the editors' limits, names and comments escaped, and a chosen picture bounded
// before it is read or decoded.

#include "WindowFixture.h"

#include "kren/client/records/UserInfo.h"
#include "kren/event/Event.h"
#include "kren/event/LoadUrlEvent.h"
#include "kren/ui/Profile.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <fstream>

using kren::client::UserInfo;
using kren::ui::Profile;

namespace {

// Ids of the level's nodes, resolved through the window's findObject by the fixture's helpers.
// header and records serve only as parents of text meshes; the two cells are read both for their
// text and for whether they show.
constexpr uint32_t otherCell = 0x467c0ec2;
constexpr uint32_t ownCell = 0x1e343671;
constexpr uint32_t followNode = 0x5ea7a69e;
constexpr uint32_t offerNode = 0x5c195421;
constexpr uint32_t commentEdit = 0x681e2e39;
constexpr uint32_t changeImage = 0x30f2d740;
constexpr uint32_t deleteImage = 0x7a65ec18;
constexpr uint32_t reportNode = 0x572fa8e4;
constexpr uint32_t header = 0x2777bda0;
constexpr uint32_t records = 0x4213be50;
// The profile page of the text table, where the report page ends.
constexpr const char* reportDone = "https://pages.test/profile/done";

// Each test, and each case of the report test, builds its own fixture, so window state and
// recorded calls start fresh. A test opens the profile through the scene, hands a user record to
// refresh as the service's answer, then reads the nodes or the recorded calls. User 5 is the own
// player; 7 and 8 are other players.
struct Fixture : krentest::RunningWindowScene<> {
    Fixture()
        : RunningWindowScene("ui/profile/profile", { { 0x7166c394, "none" }, { 0x3d54f883, reportDone } }, 5)
    {
        window = scene->profileWindow();
        web->achieved = { 2000 };
        // Kept as a member so a test can change the own record and pass it to refresh. It starts
        // without kListed, which the test has to set before the refresh.
        own = std::make_shared<UserInfo>(5);
        own->type = "user";
        own->name = "me";
        client->storeUserInfo(own, { 1, 0, 0 });
    }

    // Builds a record without storing it in the client, so it reaches the window only through
    // refresh. Name and comment carry markup characters for the escaping checks. With complete
    // false, kListed stays off and the window ignores the record.
    std::shared_ptr<UserInfo> user(uint32_t id, const std::string& type, bool complete = true)
    {
        auto made = std::make_shared<UserInfo>(id);
        made->type = type;
        made->name = "<b>N&</b>";
        made->comment = "<i>hi</i>";
        if (complete) {
            made->setStatus(UserInfo::kListed, true);
        }
        return made;
    }
    // Goes through the scene's dispatch rather than calling the window, so the routing of the
    // event is covered too.
    void refresh(const std::shared_ptr<UserInfo>& user)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
        event->user = user;
        scene->dispatchEvent(event);
    }
    // Bit 2 of the flags hides a node. A node that isn't found also counts as not shown, so false
    // covers both cases while true proves the node is there.
    bool shown(uint32_t node) const
    {
        const auto object = window->findObject(node);
        return object && (object->flags() & 2u) == 0;
    }
    std::string textOf(uint32_t node, uint32_t mesh) const
    {
        const auto object = window->findObject(node);
        const auto text = object ? object->findTextMeshObject(mesh) : nullptr;
        return text ? text->text() : "<none>";
    }
    // Asks the mesh itself and leaves the node's hidden bit out, unlike shown.
    bool visible(uint32_t node, uint32_t mesh) const
    {
        const auto object = window->findObject(node);
        const auto found = object ? object->findMeshObject(mesh, 0) : nullptr;
        return found && found->isVisible();
    }
    // Reading empties the web service's record, so calls with another prefix are dropped as well.
    // Ask once per step and keep the result if it is needed twice. rfind with position 0 matches
    // only at the start of the call.
    std::vector<std::string> calls(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (auto& call : web->taken()) {
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    std::shared_ptr<Profile> window;
    std::shared_ptr<UserInfo> own;
};

} // namespace

TEST(ProfileTest, TheOwnProfileShowsItsEditorsAndEscapesNameAndComment)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    f.scene->openProfile(5, false);
    EXPECT_TRUE(f.window->isOpenBitSet());
    EXPECT_EQ(f.calls("getUserInfo"), std::vector<std::string> { "getUserInfo 5" });
    // Changed after the opening, so the texts checked below have to come from the refresh.
    f.own->name = "<b>N&</b>";
    f.own->comment = "<i>hi</i>";
    f.own->setStatus(UserInfo::kListed, true);
    f.refresh(f.own);
    EXPECT_TRUE(f.window->isOwnProfile());
    EXPECT_FALSE(f.shown(otherCell));
    EXPECT_FALSE(f.shown(followNode));
    EXPECT_FALSE(f.shown(offerNode));
    EXPECT_TRUE(f.shown(ownCell));
    EXPECT_TRUE(f.shown(commentEdit));
    EXPECT_TRUE(f.shown(changeImage));
    EXPECT_FALSE(f.shown(deleteImage)) << "no own picture";
    // The ampersand of the name is escaped once and the ones that the escaping adds are left
    // alone: "N&" becomes "N&amp;", not "N&amp;amp;".
    EXPECT_EQ(f.textOf(ownCell, 0x789ac33f), "&lt;b&gt;N&amp;&lt;/b&gt;");
    EXPECT_EQ(f.textOf(header, 0x5c185788), "&lt;i&gt;hi&lt;/i&gt;");
}

TEST(ProfileTest, TheReportButtonNeedsTheTablesPermissionAndARegularPlayer)
{
    // The button needs both conditions. The first case meets them, and each of the others fails
    // exactly one.
    struct Case {
        bool allowed;
        const char* type;
        bool report;
    };
    for (const Case c :
        { Case { true, "user", true }, Case { true, "guest", false }, Case { false, "user", false } }) {
        Fixture f;
        f.scene->openProfile(7, c.allowed);
        const auto other = f.user(7, c.type);
        // The incomplete record must not use up the permission either: in the first case the
        // button still appears with the complete record that follows.
        f.refresh(f.user(7, c.type, false)); // not complete: ignored
        EXPECT_FALSE(f.window->heldUser());
        f.refresh(other);
        // The window holds the very object of the event, not a copy, so the pointers compare
        // equal.
        EXPECT_EQ(f.window->heldUser(), other);
        EXPECT_EQ(f.shown(reportNode), c.report) << c.type << c.allowed;
        EXPECT_TRUE(f.shown(otherCell));
        EXPECT_EQ(f.textOf(otherCell, 0x789ac33f), "&lt;b&gt;N&amp;&lt;/b&gt;");
        EXPECT_TRUE(f.shown(followNode));
        EXPECT_FALSE(f.shown(commentEdit));
        // The permission is used up by the first complete record.
        f.refresh(other);
        EXPECT_EQ(f.shown(reportNode), c.report);
        // The flag is clear in all three cases, also where the button shows, so it can't be read
        // as the button's visibility.
        EXPECT_EQ((f.window->flags() & Profile::reportShown) != 0, false);
    }
}

TEST(ProfileTest, TheReportPageReachingTheProfilePageMarksThePlayerReported)
{
    Fixture f;
    // The client takes this address from the text table entry given to the fixture. If it
    // differed, the loads below would prove nothing.
    ASSERT_EQ(f.client->addresses().profilePage, reportDone);
    f.scene->openProfile(7, true);
    const auto other = f.user(7, "user");
    f.refresh(other);
    ASSERT_TRUE(f.shown(reportNode));
    const auto loaded = [&](const std::string& address) {
        f.scene->dispatchEvent(std::make_shared<kren::event::LoadUrlEvent>(address));
    };
    // One address shares the host and the folder with the final page, the other is empty. Neither
    // may count, so a matching beginning is not enough.
    for (const std::string& elsewhere : { std::string("https://pages.test/profile/form"), std::string() }) {
        loaded(elsewhere);
        EXPECT_TRUE(f.shown(reportNode)) << elsewhere;
        EXPECT_FALSE(other->hasStatus(0x40)) << elsewhere;
    }
    loaded(reportDone);
    EXPECT_FALSE(f.shown(reportNode));
    // The mark sits on the user record rather than on the window, which is why it outlasts
    // closeWindow below.
    EXPECT_TRUE(other->hasStatus(0x40));
    EXPECT_EQ(f.window->flags() & Profile::reportShown, 0u);
    // A later opening from the table finds the player reported while the client keeps the record.
    f.window->closeWindow();
    // The permission is granted again, so only the status on the record can keep the button
    // hidden.
    f.scene->openProfile(7, true);
    f.refresh(other);
    EXPECT_FALSE(f.shown(reportNode));
}

TEST(ProfileTest, RecordsOfAnAreaAndOfAllAreas)
{
    Fixture f;
    f.scene->openProfile(8, false);
    auto other = f.user(8, "user");
    other->areas[2].battle = 10;
    // Counts of first to fourth places. Over 10 games, 5 wins give 50.0 percent, and the average
    // place is (5*1 + 3*2 + 2*3) / 10 = 1.70.
    other->areas[2].results = { 5, 3, 2, 0 };
    // The shown amount is per game: 1000 over 10 games gives 100.
    other->areas[2].income = tov::Bignum(1000);
    // Without games there is nothing to divide by, so the rate must fall back to 0.0 and the
    // average place to a text.
    other->modes[0].battle = 0; // no games at all
    other->modes[1].battle = 4;
    // One win in 4 games gives 25.0 percent, and the average place is (1*1 + 1*2 + 2*3) / 4 =
    // 2.25.
    other->modes[1].results = { 1, 1, 2, 0 };
    f.refresh(other);
    // All areas, four players without games.
    EXPECT_EQ(f.textOf(records, 0x27847e59), "0");
    EXPECT_EQ(f.textOf(records, 0x51193287), "0<G>");
    EXPECT_EQ(f.textOf(records, 0x75795e36), "0.0<%>");
    EXPECT_EQ(f.textOf(records, 0x4d006762), "none");
    EXPECT_TRUE(f.visible(records, 0x4d006762));
    // The average has two meshes, one for the number and one for the text without games, and only
    // one of them shows at a time.
    EXPECT_FALSE(f.visible(records, 0x6e7fcac0));
    EXPECT_TRUE(f.visible(records, 0x5530c76f)) << "the three-player column beside it";
    EXPECT_EQ(f.textOf(records, 0x5530c76f), "25.0<%>");
    EXPECT_EQ(f.textOf(records, 0x183722bd), "2.25");

    // Switches to areas[2] from the record already held; no further refresh is needed.
    f.window->selectTab(2);
    EXPECT_EQ(f.textOf(records, 0x27847e59), "10");
    EXPECT_EQ(f.textOf(records, 0x51193287), "100<G>");
    EXPECT_EQ(f.textOf(records, 0x75795e36), "50.0<%>");
    EXPECT_EQ(f.textOf(records, 0x6e7fcac0), "1.70");
    EXPECT_TRUE(f.visible(records, 0x1b773f1a)) << "third place";
    EXPECT_FALSE(f.visible(records, 0x0513aab9)) << "no fourth place in a three-seat area";
    EXPECT_FALSE(f.visible(records, 0x19e06e8f)) << "nor its label";
    // The three-player column belongs to the view of all areas and has to go when a single area is
    // chosen.
    EXPECT_FALSE(f.visible(records, 0x5530c76f));
}

TEST(ProfileTest, TheEditorsHoldTheirLimitsAndSendTheTextUnchangedWithin)
{
    // Width: a character above code 127 counts 2.
    struct Width {
        const char* text;
        int width;
    };
    // The bytes e3 81 82 form one UTF-8 character, so they count 2 and not 2 per byte. The lone
    // byte ff is not valid UTF-8 and still counts 2.
    for (const Width w : { Width { "", 0 }, Width { "abc", 3 }, Width { "\xe3\x81\x82", 2 },
             Width { "a\xe3\x81\x82", 3 }, Width { "\xff", 2 } }) {
        EXPECT_EQ(Profile::textWidth(w.text), w.width) << w.text;
    }
    // Seven wide characters make 21 bytes but width 14, the most a name may have.
    std::string seven;
    for (int i = 0; i < 7; ++i) {
        seven += "\xe3\x81\x82";
    }
    EXPECT_EQ(Profile::textWidth(seven), 14);

    Fixture f;
    f.scene->openProfile(5, false);
    // Drops the calls made by the opening.
    f.web->taken();
    // false means the entry was cancelled, so the text is not sent.
    f.window->onNameEntered(false, "x");
    EXPECT_TRUE(f.calls("editUserInfo").empty());
    f.window->onNameEntered(true, seven);
    // Width 15: the last character is cut off and the same seven are sent again.
    f.window->onNameEntered(true, seven + "a");
    // Markup goes out raw. Escaping belongs to the display; doing it here as well would escape the
    // name twice.
    f.window->onNameEntered(true, "<b>");
    f.window->onNameEntered(true, "");
    // The first bracket is the name and the second the comment; the field not being edited is sent
    // empty.
    EXPECT_EQ(f.calls("editUserInfo"),
        (std::vector<std::string> { "editUserInfo [" + seven + "] []", "editUserInfo [" + seven + "] []",
            "editUserInfo [<b>] []", "editUserInfo [] []" }));
    // The comment is cut at 150 instead of being refused.
    f.window->onCommentEntered(true, std::string(200, 'c'));
    EXPECT_EQ(f.calls("editUserInfo"),
        std::vector<std::string> { "editUserInfo [] [" + std::string(150, 'c') + "]" });
}

TEST(ProfileTest, AChosenPictureIsBoundedBeforeItIsReadOrDecoded)
{
    Fixture f;
    f.scene->openProfile(5, false);
    const std::string small = f.ui.dir.str() + "/small.png";
    const std::string wide = f.ui.dir.str() + "/wide.png";
    const std::string huge = f.ui.dir.str() + "/huge.png";
    ASSERT_TRUE(cv::imwrite(small, cv::Mat(1000, 1000, CV_8UC3, cv::Scalar(10, 200, 30))));
    // A valid picture past the decode edge: its header alone refuses it.
    ASSERT_TRUE(cv::imwrite(wide, cv::Mat(2, 9000, CV_8UC3, cv::Scalar(0, 0, 0))));
    {
        // The inner scope closes the stream, so the last byte is in the file before its size is
        // looked at.
        std::ofstream file(huge, std::ios::binary);
        file.seekp(static_cast<std::streamoff>(Profile::maxPictureFileBytes));
        file.put('\0'); // one byte past the limit, sparse
    }
    EXPECT_FALSE(Profile::readPictureFile(small).empty());
    EXPECT_TRUE(Profile::readPictureFile(huge).empty()) << "refused before it is read";

    f.web->taken();
    // Three refusals with different reasons: the picture's edge, the file's size, and a cancelled
    // choice of a file that would otherwise pass.
    f.window->onImageChosen(true, wide);
    f.window->onImageChosen(true, huge);
    f.window->onImageChosen(false, small);
    EXPECT_TRUE(f.calls("setProfileImage").empty());
    f.window->onImageChosen(true, small);
    // Stored because a second reading would come back empty. The number after the call's name is
    // left open; only 0 is ruled out.
    const auto sent = f.calls("setProfileImage");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0], "setProfileImage 0");
}
