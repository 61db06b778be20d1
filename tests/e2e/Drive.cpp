// The game program a player runs, driven from outside as a player drives it: started as a child on
// an X display of the drive's own with a fresh home folder, clicked through XTest, and read back
// from its window. From the logo through the title, the login chain, the home screen and an area
// choice into a game at the table, through a hand to its result, the final standings and back to
// the home screen; then it quits through the window's menu and must end with status 0. Each screen
// is saved as a PNG in the output folder and checked: drawn, not the screen before, its main
// elements where the layout places them. The program's standard error is read as it goes: a
// warning or error line the drive does not expect fails the run.
//
// With no options the drive starts the scripted servers itself (tests/peers): the HTTPS web API,
// the secure game server, which plays the run's script (Runs.h) and checks every answer, and the UDP
// binary cache, which checks the seal of every packet. Options point it at other servers that speak
// the protocol and play the same game (see usage()).
// Exit status 0 when the whole drive held, 1 with "drive: <what failed>" otherwise.

#include "Drive.h"
#include "Runs.h"

#include "../kren/net/CachePeer.h"
#include "../kren/net/FirstRunPeers.h"

#include "kren/client/web/RixSettings.h"
#include "kren/server/ServerSettings.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>

std::string& e2e::programPath()
{
    static std::string path = KREN_DEFAULT_PROGRAM;
    return path;
}

namespace e2e {

std::string readScript(const std::string& name)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/e2e/" + name, std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(in)), {});
    require(script.find("gameend") != std::string::npos, "tests/e2e/" + name + " is missing");
    return script;
}

void Drive::toHome()
{
    screen("logo", &Picture::showsTheLogo);
    tapTheStartArea(screen("title", &Picture::showsTheTitle));
    const Picture dialog = screen("dialog", &Picture::showsTheDialog);
    const auto no = dialog.noButton();
    require(no.has_value(), "the dialog has no no button");
    click(no->first, no->second);
    const Picture home
        = screen("home", [](const Picture& p) { return p.showsTheHome() && p.showsTheAreaPanel(); });
}

// The window's first menu ("Quorvane") holds the quit item last, below a separator.
void Drive::quit()
{
    m_step = "quit";
    const Window menu = openTheMenu("menu");
    XWindowAttributes opened;
    XGetWindowAttributes(m_display, menu, &opened);
    std::cout << "drive: the menu opened, " << opened.width << "x" << opened.height << std::endl;
    // The last item, just above the menu's bottom padding.
    program::click(m_display, menu, opened.width / 2, opened.height - 16);
    require(qvtest::waitFor([&] { return m_child.poll(); }, seconds(60)),
        "the quit item did not end the program");
    checkLog();
    require(WIFEXITED(m_child.status) && WEXITSTATUS(m_child.status) == 0,
        "the program ended with status " + std::to_string(m_child.status));
}

} // namespace e2e

namespace {

using namespace e2e;

constexpr std::uint32_t ownId = 17;

// The program reads the binary cache's address from its text table, as it reads the game server's
// (the command line overrides only the latter): the drive gives it a copy of the resource folder
// whose table names the cache. The two texts' ids, as the program's context reads them.
constexpr std::uint32_t cacheHostText = 0x37814790;
constexpr std::uint32_t cachePortText = 0x0f145674;

// A copy of `root`'s resource folder in `copy` whose text table names the cache at host and port;
// the copy's root.
std::string rootWithTheCache(
    const std::string& root, const std::filesystem::path& copy, const std::string& host, int port)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(fs::path(root) / "resource", copy / "resource", fs::copy_options::recursive, error);
    require(!error, "cannot copy " + root + "/resource: " + error.message());
    const std::string table = (copy / "resource/system/text.db").string();
    sqlite3* db = nullptr;
    require(sqlite3_open_v2(table.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
        "cannot open " + table);
    const auto put = [&](std::uint32_t id, const std::string& text) {
        bool done = true;
        for (const char* sql :
            { "delete from text where id = ?1", "insert into text (id, ja) values (?1, ?2)" }) {
            sqlite3_stmt* statement = nullptr;
            done = done && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_bind_int64(statement, 1, id) == SQLITE_OK
                && (sqlite3_bind_parameter_count(statement) < 2
                    || sqlite3_bind_text(statement, 2, text.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK)
                && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_finalize(statement);
        }
        return done;
    };
    const bool written = put(cacheHostText, host) && put(cachePortText, std::to_string(port));
    sqlite3_close(db);
    require(written, "cannot write the cache's address into " + table);
    return copy.string();
}

struct Options {
    std::string root = QV_BINARY_DIR;
    std::string webBase; // empty: the scripted web peer
    std::string authority;
    std::string gameHost; // empty: the scripted game peer
    int gamePort = 0;
    std::string serverKey;
    std::string cacheHost; // empty: the scripted cache peer
    int cachePort = 0;
    std::string output;
    bool reportSlowFrames = false;
    std::string run = runs.front().first;
};

void usage()
{
    std::cerr << "usage: kren_e2e_drive [--program PATH] [--root DIR] [--web URL --authority CA.pem]\n"
                 "                      [--game-host HOST --game-port PORT --server-key KEY.pem]\n"
                 "                      [--cache-host HOST --cache-port PORT]\n"
                 "                      [--output DIR] [--slow-frames fail|report] [--run NAME]\n"
                 "  --program     the game program (default: the build's)\n"
                 "  --root        the folder the program reads its content pack from\n"
                 "  --web         the web API's base URL; --authority its certificate authority\n"
                 "  --game-host, --game-port  the game server; --server-key its public key (PEM)\n"
                 "  --cache-host, --cache-port  the binary cache (the first of its five UDP ports)\n"
                 "  --output      the folder whose drive-<run> folder gets the screens (default:\n"
                 "                QV_TEST_OUTPUT_DIR, else the build's test-output/)\n"
                 "  --slow-frames a frame over 100 ms after loading fails the drive (default), or is\n"
                 "                only counted and listed at the end (a sanitized build's slow frames)\n"
                 "  --run         the run to drive:";
    for (const auto& [name, make] : runs) {
        std::cerr << " " << name;
    }
    std::cerr << " (default " << runs.front().first
              << ")\n"
                 "Without --web (--game-host, --cache-host) the drive starts the scripted peer of\n"
                 "tests/peers.\n";
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::invalid_argument(name + " needs a value");
            }
            return argv[++i];
        };
        if (name == "--program") {
            e2e::programPath() = value();
        } else if (name == "--root") {
            options.root = value();
        } else if (name == "--web") {
            options.webBase = value();
        } else if (name == "--authority") {
            options.authority = value();
        } else if (name == "--game-host") {
            options.gameHost = value();
        } else if (name == "--game-port") {
            options.gamePort = std::stoi(value());
        } else if (name == "--server-key") {
            options.serverKey = value();
        } else if (name == "--cache-host") {
            options.cacheHost = value();
        } else if (name == "--cache-port") {
            options.cachePort = std::stoi(value());
        } else if (name == "--output") {
            options.output = value();
        } else if (name == "--run") {
            options.run = value();
            if (std::none_of(
                    runs.begin(), runs.end(), [&](const auto& run) { return run.first == options.run; })) {
                throw std::invalid_argument("no run is named " + options.run);
            }
        } else if (name == "--slow-frames") {
            const std::string how = value();
            if (how != "fail" && how != "report") {
                throw std::invalid_argument("--slow-frames takes fail or report");
            }
            options.reportSlowFrames = how == "report";
        } else {
            return std::nullopt;
        }
    }
    if (!options.gameHost.empty() && (options.gamePort <= 0 || options.serverKey.empty())) {
        throw std::invalid_argument("--game-host needs --game-port and --server-key");
    }
    if (!options.cacheHost.empty() && options.cachePort <= 0) {
        throw std::invalid_argument("--cache-host needs --cache-port");
    }
    if (!options.webBase.empty() && options.authority.empty()) {
        throw std::invalid_argument("--web needs --authority");
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace e2e;
    std::optional<Options> parsed;
    try {
        parsed = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "drive: " << error.what() << "\n";
        usage();
        return 2;
    }
    if (!parsed) {
        usage();
        return 2;
    }
    const Options& options = *parsed;
    // Each run's screens go to a folder of its own, emptied first: runs that share an output folder
    // keep theirs, and no picture of an earlier drive stands among them.
    const std::filesystem::path screens
        = (options.output.empty() ? program::outputFolder() : std::filesystem::path(options.output))
        / ("drive-" + options.run);
    std::error_code ignored;
    std::filesystem::remove_all(screens, ignored);
    ::setenv("QV_TEST_OUTPUT_DIR", screens.c_str(), 1);

    std::unique_ptr<qvtest::WebPeer> web;
    std::unique_ptr<qvtest::SecurePeer> game;
    std::unique_ptr<qvtest::CachePeer> cache;
    qvtest::TempDir cacheRoot;
    std::unique_ptr<Drive> drive;
    try {
        const Run run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
            return r.first == options.run;
        })->second(ownId);
        // The servers first: the scripted ones unless the options name others.
        std::string webBase = options.webBase;
        std::string authority = options.authority;
        if (webBase.empty()) {
            const auto& rix = kren::client::RixSettings::defaults();
            web = std::make_unique<qvtest::WebPeer>(run.webReplies, rix.applicationKey,
                qvtest::WebPeer::Trust::Trusted,
                std::to_string(rix.sessionDivisor) + ":" + std::to_string(rix.sessionMask));
            require(web->port() != 0, "the web peer did not start: " + web->errors());
            webBase = web->url("/game/quorvane");
            authority = web->caFile();
        }
        std::string gameHost = options.gameHost;
        int gamePort = options.gamePort;
        std::string serverKey = options.serverKey;
        if (gameHost.empty()) {
            game = std::make_unique<qvtest::SecurePeer>(
                qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + run.gameScript);
            require(game->port() != 0, "the game peer did not start: " + game->errors());
            gameHost = "127.0.0.1";
            gamePort = game->port();
        }
        std::string cacheHost = options.cacheHost;
        int cachePort = options.cachePort;
        if (cacheHost.empty()) {
            cache = std::make_unique<qvtest::CachePeer>();
            require(cache->port() != 0, "the binary cache peer did not start");
            cacheHost = "127.0.0.1";
            cachePort = cache->port();
        }
        const std::string root = rootWithTheCache(options.root, cacheRoot.path(), cacheHost, cachePort);
        drive = std::make_unique<Drive>(root, webBase, authority, gameHost, gamePort, serverKey,
            game ? qvtest::securePeerKey().publicPem : std::string());
        const auto peers = [&] {
            std::string said;
            if (web) {
                said += "\nweb peer: " + testing::PrintToString(krentest::receivedNames(*web)) + " "
                    + web->errors();
                for (const auto& request : web->requests()) {
                    said += "\n  " + request["body"].get<std::string>().substr(0, 300);
                }
            }
            if (game) {
                said += "\ngame peer: " + game->errors();
            }
            if (cache) {
                said += "\ncache peer: " + std::to_string(cache->received().size()) + " datagrams";
            }
            return said;
        };
        drive->peerState = peers;
        drive->reportSlowFrames = options.reportSlowFrames;
        if (run.toHome) {
            run.toHome(*drive);
        } else {
            drive->toHome();
        }
        run.play(*drive);
        drive->quit();
        if (web && !run.webRequests.empty()) {
            // The quit's logout leaves within the web client's grace as it stops; on a busy machine it
            // may not reach the peer before the program ends.
            auto received = krentest::receivedNames(*web);
            if (!received.empty() && received.back() == "logout") {
                received.pop_back();
            }
            require(received == run.webRequests,
                "the web peer received other requests than the run's:" + peers());
        }
        // With the cache's address every request reaches it: none fails for want of a host.
        require(drive->log().find("result=-1004") == std::string::npos,
            "the program found no binary cache:\n" + drive->said());
        if (cache) {
            // The seats' picture fetches (get requests) reached the cache, every packet sealed as the
            // cache checks.
            const auto received = cache->received();
            require(std::none_of(received.begin(), received.end(), [](const auto& r) { return r.type < 0; }),
                "the binary cache peer received a packet it could not open");
            if (run.seatsFetchPictures) {
                require(!cache->indices(6).empty(), "no picture request reached the binary cache peer");
            }
            const std::string log = drive->log();
            std::size_t unanswered = 0;
            for (std::size_t at = log.find("BinaryServer::"); at != std::string::npos;
                 at = log.find("BinaryServer::", at + 1)) {
                ++unanswered;
            }
            std::cout << "drive: the binary cache peer received " << received.size() << " datagrams, "
                      << cache->indices(6).size() << " get requests; the program logged " << unanswered
                      << " failed cache requests" << std::endl;
        }
        // The program's quit closed the connection, the script's last step.
        if (game) {
            require(game->finished(seconds(60)), "the game server's script did not end well:" + peers());
        }
    } catch (const Failure& failure) {
        std::cerr << "drive: " << failure.what() << "\n";
        if (drive) {
            std::cerr << drive->said() << "\n";
        }
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "drive: " << error.what() << "\n";
        return 1;
    }
    if (!drive->slowFrames().empty()) {
        std::cout << "drive: " << drive->slowFrames().size() << " slow frames after loading:\n";
        for (const auto& line : drive->slowFrames()) {
            std::cout << "  " << line << "\n";
        }
    }
    std::cout << "drive: the whole drive held; screens in " << program::outputFolder().string() << "\n";
    return 0;
}
