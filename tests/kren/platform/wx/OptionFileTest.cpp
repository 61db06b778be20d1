/*
 * Tests the settings file behind Option, from typed members down to the bytes on disk.
 * Constructing an Option reads the file and migrates its texts, load() fills the members from
 * them, and save() writes them back; a delayed tick or the destructor can write as well. Most
 * tests save with one object and read with a new one, so that the file is the only link between
 * them. The rest damage the file, block its folder or kill a saving process, then check what
 * loads, what is logged and which copies are kept aside.
 */
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/framework/ApplicationId.h"
#include "kren/platform/wx/Option.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kren::platform::wx {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads the bytes unchanged, NUL bytes included. A file that cannot be opened gives an empty text,
// so a test that cares about existence checks it separately.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The list is reached through the edit callback; copying it there leaves the option's own list
// unchanged.
std::vector<int> filtersOf(framework::Option& option)
{
    std::vector<int> copy;
    option.editFilterList([&](std::vector<int>& list) { copy = list; });
    return copy;
}

// Points XDG_CONFIG_HOME at a fresh folder for one test.
class XdgConfigHome {
public:
    XdgConfigHome()
    {
        // m_dir is already constructed when this body runs, so its path can go into the variable.
        // The old value is copied into m_old before setenv() replaces it.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old != nullptr)
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", m_dir.str().c_str(), 1);
    }
    ~XdgConfigHome()
    {
        // This body runs before the members are destroyed, so the variable stops pointing at the
        // folder before m_dir goes away.
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // The path at which createOption() keeps its file while this object lives. The file is named
    // after the application id.
    fs::path settingsFile() const
    {
        return m_dir.path() / "vosk/Quorvane" / std::string(framework::kApplicationId);
    }

private:
    qvtest::TempDir m_dir;
    std::optional<std::string> m_old;
};

TEST(OptionFileTest, AFirstStartMigratesInMemoryAndWritesNothing)
{
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "sub" / "settings";
    Option option(file.string());
    // The current version is readable although no file exists, so the migration has run on the
    // texts in memory.
    EXPECT_EQ(option.readString("_VERSION_"), "20200429");
    EXPECT_EQ(option.readString("FILTERS"), "");
    // readString() does not distinguish a key that was never written from an empty one.
    EXPECT_EQ(option.readString("NEVER_WRITTEN"), "");
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub")); // the settings folder is made at once
    EXPECT_FALSE(fs::exists(file));
}

TEST(OptionFileTest, EveryKeyRoundTripsThroughTheSettingsFile)
{
    XdgConfigHome home;
    {
        const auto option = framework::createOption();
        // The largest 32-bit unsigned value, which would be lost on the way through a signed
        // 32-bit number.
        option->accessId = 4294967295u;
        option->securityCode = "Ünïcödé 秘密";
        option->hasVoskId = true;
        option->editFilterList([](std::vector<int>& list) { list = { 3, 7 }; });
        option->volumes[0] = 10;
        option->volumes[1] = 20;
        option->volumes[2] = 30;
        option->voiceDir = 4;
        option->windowWidth = 1600;
        option->windowHeight = 900;
        option->cameraIndex = 1;
        option->battleLayout = 1;
        option->battleToggle1 = 3;
        option->battleToggle2 = 2;
        option->battleToggle3 = 1;
        option->battleTenpai = 2;
        option->battleTipsOff = true;
        option->hasOffer = true;
        option->ratingBeforeGame = 1523.5;
        option->selectArea = 12;
        option->setAreaGameMode(29, 3);
        option->isAgreed = true;
        option->isAlreadyEnterNormalBattle = true;
        auto record = std::make_shared<client::BattleRecord>();
        record->gameId = "対局";
        record->point = tov::Bignum("-1200");
        record->startTime = 1700000000000LL;
        option->addBattleRecord(record);
        option->addGuideRecord(5);
        // The inner scope ends right after the save, so the object that is loaded below can get
        // these values from nowhere but the file.
        EXPECT_TRUE(option->save());
    }
    const fs::path file = home.settingsFile();
    ASSERT_TRUE(fs::exists(file));
    struct stat status { };
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 07777 also covers the set-id and sticky bits. The file holds the security code, so
    // it must be readable by its owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const std::string text = fileText(file);
    EXPECT_NE(text.find("[vosk/Quorvane]"), std::string::npos) << text;
    EXPECT_NE(text.find("Ünïcödé 秘密"), std::string::npos) << text; // UTF-8, not escaped
    EXPECT_NE(text.find("_VERSION_=20200429"), std::string::npos) << text;

    const auto loaded = framework::createOption();
    EXPECT_EQ(loaded->accessId, 4294967295u);
    EXPECT_EQ(loaded->securityCode.get(), "Ünïcödé 秘密");
    EXPECT_TRUE(loaded->hasVoskId);
    EXPECT_EQ(filtersOf(*loaded), (std::vector<int> { 3, 7 }));
    // A blank is put before each number, so the list 3, 7 is stored as " 3 7".
    EXPECT_EQ(loaded->readString("FILTERS"), " 3 7"); // the leading blank survives the file
    EXPECT_EQ(loaded->volumes[0], 10);
    EXPECT_EQ(loaded->volumes[1], 20);
    EXPECT_EQ(loaded->volumes[2], 30);
    EXPECT_EQ(loaded->voiceDir, 4);
    EXPECT_EQ(loaded->windowWidth, 1600);
    EXPECT_EQ(loaded->windowHeight, 900);
    EXPECT_EQ(loaded->cameraIndex, 1);
    EXPECT_EQ(loaded->battleLayout, 1);
    EXPECT_EQ(loaded->battleToggle1, 3);
    EXPECT_EQ(loaded->battleToggle2, 2);
    EXPECT_EQ(loaded->battleToggle3, 1);
    EXPECT_EQ(loaded->battleTenpai, 2);
    EXPECT_TRUE(loaded->battleTipsOff);
    EXPECT_TRUE(loaded->hasOffer);
    // 1523.5 has an exact binary form and its text carries seven decimals, so comparing with == is
    // sound here.
    EXPECT_EQ(loaded->ratingBeforeGame, 1523.5);
    EXPECT_EQ(loaded->readString("RATING_BEFORE_GAME"), "1523.5000000");
    EXPECT_EQ(loaded->selectArea, 12);
    // The mode is stored per area: area 29 got 3 while area 0 keeps its default.
    EXPECT_EQ(loaded->getAreaGameMode(29), 3);
    EXPECT_EQ(loaded->getAreaGameMode(0), 0);
    EXPECT_TRUE(loaded->isAgreed);
    EXPECT_TRUE(loaded->isAlreadyEnterNormalBattle);
    ASSERT_NE(loaded->getBattleRecord(0), nullptr);
    EXPECT_EQ(loaded->getBattleRecord(0)->gameId, "対局");
    EXPECT_EQ(loaded->getBattleRecord(0)->point, tov::Bignum(-1200));
    EXPECT_EQ(loaded->getBattleRecord(0)->startTime, 1700000000000LL);
    ASSERT_NE(loaded->findGuideRecord(5), nullptr);
    // The guide record was added once before the save, so its count is 1.
    EXPECT_EQ(loaded->findGuideRecord(5)->count, 1);
}

TEST(OptionFileTest, TextsWithTheFileFormatsOwnCharactersRoundTrip)
{
    qvtest::TempDir dir;
    const std::string file = (dir.path() / "settings").string();
    // Written as they are, these texts could be trimmed, split at an equals sign, taken for a
    // comment or group, broken over lines or expanded as variables. Each has to come back byte for
    // byte.
    const std::string texts[] = {
        " leading and trailing ",
        "a=b=c",
        "# not a comment",
        "[not a group]",
        "back\\slash \"quoted\"",
        "line one\nline two\ttab",
        "$HOME and ${PATH} and %USER%",
        "",
    };
    {
        Option option(file);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            option.writeString("TEXT_" + std::to_string(i), texts[i]);
        ASSERT_TRUE(option.flush());
    }
    // No load() is needed here: readString() works on the texts that the constructor read, while
    // load() is what fills the typed members.
    Option again(file);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(again.readString("TEXT_" + std::to_string(i)), texts[i]) << i;
}

// Stands in for the clock of the save timer, so the delay can be tested without waiting.
class FakeClock {
public:
    // The returned function holds a pointer to this clock, so the clock must outlive the Option it
    // is given to. Declare it first.
    framework::SaveTimer::Now now()
    {
        return [this] { return m_now; };
    }
    void advance(std::chrono::milliseconds step) { m_now += step; }

private:
    framework::SaveTimer::Clock::time_point m_now {};
};

TEST(OptionFileTest, BrokenLinesOfAHandEditedFileAreSkippedAndTheRestLoads)
{
    qvtest::TempDir dir;
    // BGM stands before the damage and VOICE after the group is opened again, and both must load.
    // SE follows an unclosed group header, and no expectation is placed on it.
    dir.write("settings",
        std::string("garbage without equals\n[vosk/Quorvane]\nBGM=70\n\xff\xfe=\xff\n"
                    "=no name\n[unclosed\nSE=20\n[vosk/Quorvane]\nVOICE=30\n"));
    // Captured to keep the expected damage report out of the test output.
    testing::internal::CaptureStderr();
    Option option((dir.path() / "settings").string());
    option.load();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(option.volumes[0], 70);
    EXPECT_EQ(option.volumes[2], 30);
    // Saving after a partial load must keep the values that were read.
    EXPECT_TRUE(option.save());
    Option again((dir.path() / "settings").string());
    again.load();
    EXPECT_EQ(again.volumes[0], 70);
    EXPECT_EQ(again.volumes[2], 30);
}

TEST(OptionFileTest, TheFileIsWrittenAtTheFirstTick500msAfterTheLastChange)
{
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "settings";
    FakeClock clock;
    Option option(file.string(), clock.now());
    option.load();
    option.voiceDir = 3;
    // The delay counts from this call, at fake time 0. The tick at 499 ms is too early, and the
    // one at 499 + 1 = 500 ms writes the file.
    option.markDirty();
    clock.advance(499ms);
    option.tick();
    EXPECT_FALSE(fs::exists(file));
    clock.advance(1ms);
    option.tick();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(fileText(file).find("VOICE_DIR=3"), std::string::npos);

    // Later ticks write nothing until the next change.
    fs::remove(file);
    // With the file removed, a write would show as a new file. 5000 ms is ten times the delay, so
    // a timer that was still armed would fire here.
    clock.advance(5000ms);
    option.tick();
    EXPECT_FALSE(fs::exists(file));
}

TEST(OptionFileTest, MigrationTextsReachTheDiskWhenTheBackendGoesAway)
{
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "settings";
    // The old version number triggers the migration, which leaves filter 1 alone and moves 5 and 9
    // up to 6 and 10.
    dir.write("settings", "[vosk/Quorvane]\n_VERSION_=20200101\nFILTERS= 1 5 9\nBGM=70\n");
    {
        // There is no save() or tick() in this scope, so the texts reach the disk through the
        // destructor.
        Option option(file.string());
        option.load();
        EXPECT_EQ(filtersOf(option), (std::vector<int> { 1, 6, 10 }));
        EXPECT_EQ(option.volumes[0], 70);
    }
    const std::string text = fileText(file);
    EXPECT_NE(text.find("_VERSION_=20200429"), std::string::npos) << text;
    // The quotes in the file protect the leading blank of the list.
    EXPECT_NE(text.find("FILTERS=\" 1 6 10\""), std::string::npos) << text;

    // A current file is not rewritten by merely opening it.
    const auto written = fs::last_write_time(file);
    // The time is set back an hour because a rewrite right after the first one could carry the
    // same timestamp and go unnoticed.
    fs::last_write_time(file, written - 1h);
    {
        Option option(file.string());
    }
    EXPECT_EQ(fs::last_write_time(file), written - 1h);
}

TEST(OptionFileTest, ASettingsFileThatCannotBeReadIsNeverOverwritten)
{
    qvtest::TempDir dir;
    // A folder where the file belongs cannot be read as a file.
    const fs::path file = dir.path() / "settings";
    // The inner folder lets the test see afterwards that the place was left as it was.
    fs::create_directories(file / "inside");
    testing::internal::CaptureStderr();
    {
        Option option(file.string());
        option.load();
        // Reading failed, so the members carry their defaults and the game can still start.
        EXPECT_EQ(option.windowWidth, 1280);
        option.windowWidth = 800;
        // save() has to answer false, because writing defaults over something unreadable could
        // destroy settings that are still there.
        EXPECT_FALSE(option.save());
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// The files beside the settings file whose names start with its own and a dot: the copies kept aside.
std::vector<fs::path> keptAside(const fs::path& file)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // rfind() from position 0 can only match at the start, which makes this a prefix test. The
        // added dot excludes the settings file itself.
        if (name.rfind(file.filename().string() + ".", 0) == 0)
            found.push_back(entry.path());
    }
    // directory_iterator gives no fixed order, so the list is sorted to make its indexes
    // repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// The lines of a captured log that mention `what`.
int linesWith(const std::string& log, std::string_view what)
{
    // Counts lines rather than matches: a line that mentions the text twice still adds 1.
    int count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        count += line.find(what) != std::string::npos ? 1 : 0;
    return count;
}

TEST(OptionFileTest, AFileWithANulByteIsKeptAsideAndTheGameStartsOnDefaults)
{
    XdgConfigHome home;
    const fs::path file = home.settingsFile();
    // The NUL is appended as a char, since a literal holding it would be cut there when converted
    // to a string. It sits inside the security code, with valid keys both before and after it.
    const std::string damaged
        = std::string("[vosk/Quorvane]\nACCESS_ID=77\nSECURITY_CODE=s3cr3t") + '\0' + "C0de\nBGM=70\nSE=20\n";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        // Writes by length, because output that stops at a NUL would lose the damaged part. The
        // inner scope closes the stream, so the bytes are in the file before the option opens it.
        out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    testing::internal::CaptureStderr();
    {
        const auto option = framework::createOption();
        const std::string log = testing::internal::GetCapturedStderr();
        // Nothing of the file is taken for a setting: not the keys before the NUL byte either.
        EXPECT_EQ(option->accessId, 0u);
        // 50 is the default volume; the file said 70 for BGM and 20 for SE.
        EXPECT_EQ(option->volumes[0], 50);
        EXPECT_EQ(option->volumes[1], 50);
        const std::vector<fs::path> aside = keptAside(file);
        // Asserted rather than expected, because aside[0] is used in the lines that follow.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fileText(aside[0]), damaged);
        // The damaged file is moved away rather than copied, which leaves its place free for the
        // next save.
        EXPECT_FALSE(fs::exists(file));
        // One line names the file and where it went, and shows nothing of its content.
        EXPECT_EQ(linesWith(log, aside[0].string()), 1) << log;
        EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        option->volumes[0] = 30;
        EXPECT_TRUE(option->save());
        EXPECT_EQ(fileText(aside[0]), damaged);
    }
    // The next start reads the new file and leaves the copy alone.
    const auto again = framework::createOption();
    EXPECT_EQ(again->volumes[0], 30);
    ASSERT_EQ(keptAside(file).size(), 1u);

    // A second damaged file does not replace the first copy.
    {
        std::ofstream out(file, std::ios::binary);
        out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    testing::internal::CaptureStderr();
    // The returned option is not needed: opening the file is what moves it aside.
    framework::createOption();
    testing::internal::GetCapturedStderr();
    const std::vector<fs::path> both = keptAside(file);
    // The copies need different names, or the second would overwrite the first.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(fileText(both[0]), damaged);
    EXPECT_EQ(fileText(both[1]), damaged);
}

TEST(OptionFileTest, AFileTooBigToReadWholeIsKeptAside)
{
    qvtest::TempDir dir;
    const std::string start = "[vosk/Quorvane]\nBGM=70\n";
    const fs::path file = dir.write("settings", start);
    // Sparse: far past what a settings file is read to, without writing the bytes.
    fs::resize_file(file, 17u << 20);
    testing::internal::CaptureStderr();
    {
        Option option(file.string());
        option.load();
        // The default is expected although the readable start of the file says 70: a file that is
        // not read whole gives no settings.
        EXPECT_EQ(option.volumes[0], 50);
        EXPECT_TRUE(option.save());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<fs::path> aside = keptAside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(linesWith(log, aside[0].string()), 1) << log;
    // 17u << 20 is 17825792 bytes. The copy keeps its full size, so it was not cut at the reading
    // limit.
    EXPECT_EQ(fs::file_size(aside[0]), 17u << 20);
    EXPECT_EQ(fileText(aside[0]).substr(0, start.size()), start);
    // The save after the failed read creates a new file that holds the defaults.
    EXPECT_NE(fileText(file).find("BGM=50"), std::string::npos);
}

TEST(OptionFileTest, AGarbageOrCutFileSaysWhatWasDamagedAndKeepsACopy)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* damage; // a word of the log line
        int bgm; // what loads
    };
    // In each row BGM=70 is a sound line and must load in spite of the damage. The first row
    // counts "2 lines" for the garbage and the unclosed group header; the second has no newline
    // after its last, unfinished key.
    const Case cases[] = {
        { "lines of garbage", "[vosk/Quorvane]\nBGM=70\nthis is not a setting\n[half a group\n", "2 lines",
            70 },
        { "cut inside its last line", "[vosk/Quorvane]\nSE=20\nBGM=70\nSECURITY_CO", "ends inside a line",
            70 },
        { "not UTF-8 text", "[vosk/Quorvane]\nBGM=70\nSECURITY_CODE=\xff\xfe\n", "UTF-8", 70 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const fs::path file = dir.write("settings", c.bytes);
        testing::internal::CaptureStderr();
        Option option(file.string());
        option.load();
        const std::string log = testing::internal::GetCapturedStderr();
        // Unlike a file with a NUL byte, these files are still used: the sound lines load, and the
        // copy preserves what was skipped.
        EXPECT_EQ(option.volumes[0], c.bgm);
        const std::vector<fs::path> aside = keptAside(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fileText(aside[0]), c.bytes);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(linesWith(log, file.string()), 1) << log;
        EXPECT_EQ(linesWith(log, aside[0].string()), 1) << log;
        EXPECT_EQ(linesWith(log, c.damage), 1) << log;
        // The log may name the damage and the files but must not quote the file, which can hold
        // the security code.
        EXPECT_EQ(log.find("not a setting"), std::string::npos) << log;
        // The save writes only what was read, so the next start finds nothing to report.
        EXPECT_TRUE(option.save());
        testing::internal::CaptureStderr();
        Option again(file.string());
        again.load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(again.volumes[0], c.bgm);
        // The clean second start must not add another copy.
        EXPECT_EQ(keptAside(file).size(), 1u);
    }

    // A sound file says nothing and makes no copy, also with a byte-order mark before its first line.
    for (const std::string bytes : { std::string("[vosk/Quorvane]\n; a comment\n\nBGM=70\n"),
             std::string("\xEF\xBB\xBF[vosk/Quorvane]\nBGM=70\n") }) {
        // Comments, blank lines and the three bytes EF BB BF of the UTF-8 mark are not damage. The
        // mark must not hide the group header behind it, or BGM would stay at 50.
        qvtest::TempDir dir;
        const fs::path file = dir.write("settings", bytes);
        testing::internal::CaptureStderr();
        Option option(file.string());
        option.load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(keptAside(file).empty());
        EXPECT_EQ(option.volumes[0], 70);
    }
}

TEST(OptionFileTest, AFailedFlushMakesSaveAnswerFalseAndLeavesNoTemporaryFile)
{
    qvtest::TempDir dir;
    // The constructor makes "folder", so it exists here and can be replaced by a file below.
    Option option((dir.path() / "folder" / "settings").string());
    option.load();
    // The settings folder's place is taken by a file after the start:
    // nothing can be written there any more.
    fs::remove_all(dir.path() / "folder");
    dir.write("folder", "x");
    EXPECT_FALSE(option.save());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    // The one entry is the blocking file itself; a leftover temporary file would be a second one.
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(fileText(dir.path() / "folder"), "x");
}

// Waits up to the deadline for `count` bytes on `fd`.
bool readBytes(int fd, int count)
{
    // One deadline covers the whole count rather than each byte, and the steady clock is not
    // affected by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (count > 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // poll() gets just the time that is left. A result of 0 is a timeout and a negative one an
        // error; both end the wait with false.
        pollfd wait { fd, POLLIN, 0 };
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char byte = 0;
        // A read of 0 bytes means the writing end is closed, as happens when the child has died.
        if (::read(fd, &byte, 1) != 1)
            return false;
        --count;
    }
    return true;
}

// The security code of one generation of the kill test: its number, then
// many copies of one letter, so a file mixed from two saves or cut short shows.
std::string codeOfGeneration(int generation)
{
    // The letter depends on the number, so the text can be rebuilt and compared: 1003 % 26 = 15
    // gives "1003:" followed by 200000 times 'p'. The length also gives a kill more chance to land
    // inside a write.
    return std::to_string(generation) + ":" + std::string(200000, static_cast<char>('a' + generation % 26));
}

TEST(OptionFileTest, AKillDuringSavingLeavesTheOldOrTheNewFileNeverABrokenOne)
{
    qvtest::TempDir dir;
    const std::string file = (dir.path() / "settings").string();
    // The rounds share one file, so each child starts from what the previous kill left behind. The
    // parent waits for 1, 2 or 3 saves in turn, which varies the moment of the kill.
    for (int round = 0; round < 8; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The child stays in the endless loop below until it is killed or its write fails. It
            // must not get past it, or it would go on running the parent's tests.
            Option option(file);
            option.load();
            for (int generation = round * 1000;; ++generation) {
                option.securityCode = codeOfGeneration(generation);
                option.volumes[0] = generation % 100;
                option.save();
                // The byte is sent after save() has returned, so the parent's count stands for
                // finished saves.
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        // A few whole saves, then a kill in the middle of a later one.
        const bool saved = readBytes(ready[0], 1 + round % 3);
        ::kill(child, SIGKILL);
        // The child is reaped before the file is opened, so nothing is still writing to it during
        // the checks.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        // Checked only after the kill, the wait and the close, so a failure here leaves no child
        // or descriptor behind.
        ASSERT_TRUE(saved);

        Option check(file);
        check.load();
        const std::string code = check.securityCode;
        // atoi() stops at the colon and so reads the generation number at the start of the code.
        const int generation = std::atoi(code.c_str());
        SCOPED_TRACE("round " + std::to_string(round) + ", generation " + std::to_string(generation));
        // The parent has seen at least one save of this round, so a lower number would mean that a
        // finished save was lost.
        EXPECT_GE(generation, round * 1000);
        EXPECT_EQ(code, codeOfGeneration(generation));
        // Both values must come from the same save. For generation 3012 the volume is 12 and the
        // code repeats 'w', as 3012 % 26 = 22.
        EXPECT_EQ(check.volumes[0], generation % 100);
        EXPECT_EQ(
            check.readString("GUIDE_RECORD_SET"), check.serializeGuideRecordSet()); // the last key is there
    }
}

} // namespace
} // namespace kren::platform::wx
