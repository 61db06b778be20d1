#include "kren/platform/linux/AppMutex.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kren::platform::gnulinux {
namespace {

// A child process that makes the lock, reports alreadyExists through a pipe
// and then holds the lock until it is killed or told to end.
class LockHolder {
public:
    LockHolder(const std::string& name, const std::string& folder)
    {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the two pipe ends stay open: copies of other holders'
            // pipes or of the test's own lock would keep those alive.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != report[1] && fd != hold[0])
                    ::close(fd);
            }
            AppMutex lock(name, folder);
            const char answer = lock.alreadyExists() ? 'y' : (lock.isHeld() ? 'n' : '?');
            if (::write(report[1], &answer, 1) != 1)
                ::_exit(2);
            char ignored = 0;
            // Until the parent closes its end (or kills this process).
            while (::read(hold[0], &ignored, 1) > 0) { }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        m_report = report[0];
        m_hold = hold[1];
    }
    ~LockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        closeFd(m_report);
        closeFd(m_hold);
    }

    // The child's answer: 'y' another holder, 'n' it holds the lock; 0 when
    // it did not answer within the deadline.
    char answer()
    {
        pollfd wait { m_report, POLLIN, 0 };
        char byte = 0;
        if (::poll(&wait, 1, 20000) == 1 && ::read(m_report, &byte, 1) == 1)
            return byte;
        return 0;
    }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        reap();
    }
    // Lets the child end on its own; false when it did not within the
    // deadline (it is killed then).
    bool endNormally()
    {
        closeFd(m_hold);
        int status = 0;
        const bool ended = qvtest::waitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
        if (!ended)
            kill();
        m_pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    void reap()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    pid_t m_pid = -1;
    int m_report = -1;
    int m_hold = -1;
};

TEST(AppMutexTest, TheBaseLockAnswersNo)
{
    platform::AppMutex base("com.vosk.Quorvane");
    EXPECT_FALSE(base.alreadyExists());
    EXPECT_EQ(base.name(), "com.vosk.Quorvane");
}

TEST(AppMutexTest, ASecondProcessIsRefusedUntilTheFirstEnds)
{
    qvtest::TempDir dir;
    const std::string folder = (dir.path() / "vosk" / "Quorvane").string();
    LockHolder first("com.vosk.Quorvane", folder);
    ASSERT_EQ(first.answer(), 'n');
    LockHolder second("com.vosk.Quorvane", folder);
    EXPECT_EQ(second.answer(), 'y');
    {
        AppMutex here("com.vosk.Quorvane", folder);
        EXPECT_TRUE(here.alreadyExists());
        EXPECT_FALSE(here.isHeld());
    }
    // Another name is another lock.
    AppMutex other("com.vosk.Other", folder);
    EXPECT_FALSE(other.alreadyExists());

    ASSERT_TRUE(first.endNormally());
    AppMutex after("com.vosk.Quorvane", folder);
    EXPECT_FALSE(after.alreadyExists());
    EXPECT_TRUE(after.isHeld());
}

TEST(AppMutexTest, AKilledHolderReleasesTheLock)
{
    qvtest::TempDir dir;
    LockHolder holder("app", dir.str());
    ASSERT_EQ(holder.answer(), 'n');
    {
        AppMutex refused("app", dir.str());
        EXPECT_TRUE(refused.alreadyExists());
    }
    holder.kill();
    AppMutex after("app", dir.str());
    EXPECT_FALSE(after.alreadyExists());
    EXPECT_TRUE(after.isHeld());
    // Held here now: a new process is refused.
    LockHolder late("app", dir.str());
    EXPECT_EQ(late.answer(), 'y');
}

TEST(AppMutexTest, NamesThatAreNotPlainFileNamesTakeNoLock)
{
    qvtest::TempDir dir;
    for (const char* name : { "", ".", "..", "../escape", "a/b" }) {
        AppMutex lock(name, dir.str());
        EXPECT_FALSE(lock.alreadyExists()) << name;
        EXPECT_FALSE(lock.isHeld()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.lock"));
}

TEST(AppMutexTest, AnUnwritableSettingsFolderMovesTheLockToTheRuntimeFolder)
{
    qvtest::TempDir dir;
    const uid_t uid = ::getuid();
    const std::string settings = (dir.path() / "config/vosk/Quorvane").string();
    // A settings folder that can be made holds the lock.
    LockPlace place = chooseLockPlace(settings, dir.str(), dir.str(), uid);
    EXPECT_EQ(place.folder, settings);
    EXPECT_TRUE(place.settingsWritable);

    // One that cannot be made (a file stands in the way): the runtime folder.
    dir.write("blocked", "a file");
    const std::string blocked = (dir.path() / "blocked/vosk/Quorvane").string();
    const std::string runtime = (dir.path() / "run").string();
    std::filesystem::create_directories(runtime);
    place = chooseLockPlace(blocked, runtime, dir.str(), uid);
    EXPECT_EQ(place.folder, runtime);
    EXPECT_FALSE(place.settingsWritable);

    // Without a runtime folder (unset, relative or missing): the user's own folder below the base.
    const std::string own = dir.str() + "/vosk-Quorvane-" + std::to_string(uid);
    for (const std::string& none : { std::string(), std::string("run"), runtime + "/missing" }) {
        place = chooseLockPlace(blocked, none, dir.str(), uid);
        EXPECT_EQ(place.folder, own) << none;
        EXPECT_FALSE(place.settingsWritable);
        struct stat status { };
        ASSERT_EQ(::lstat(own.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700U);
    }
    // Two starts in the same state share the lock.
    AppMutex first("com.vosk.Quorvane", place.folder);
    AppMutex second("com.vosk.Quorvane", chooseLockPlace(blocked, "", dir.str(), uid).folder);
    EXPECT_TRUE(first.isHeld());
    EXPECT_TRUE(second.alreadyExists());
}

TEST(AppMutexTest, AFallbackFolderThatOthersCouldReachIsNotUsed)
{
    qvtest::TempDir dir;
    const uid_t uid = ::getuid();
    dir.write("blocked", "a file");
    const std::string blocked = (dir.path() / "blocked/settings").string();
    const std::string own = dir.str() + "/vosk-Quorvane-" + std::to_string(uid);

    // Open to the group and others.
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    EXPECT_TRUE(chooseLockPlace(blocked, "", dir.str(), uid).folder.empty());
    ASSERT_EQ(::rmdir(own.c_str()), 0);

    // A link planted in its place, even to a private folder.
    const std::string elsewhere = dir.str() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
    EXPECT_TRUE(chooseLockPlace(blocked, "", dir.str(), uid).folder.empty());
    ::unlink(own.c_str());

    // Owned by someone else: made here for the next user id.
    const uid_t other = uid + 1;
    const std::string theirs = dir.str() + "/vosk-Quorvane-" + std::to_string(other);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    EXPECT_TRUE(chooseLockPlace(blocked, "", dir.str(), other).folder.empty());
}

} // namespace
} // namespace kren::platform::gnulinux
