/*
 * Follows a game from the server's commands and keeps the table state up to date. connect()
 * prepares the tables and starts the socket thread; onCommand then picks a handler by command id,
 * which typically looks up the seat, checks the arguments and updates the player or the round.
 * Handlers report values they cannot use through refuse(). Answers go out through post(), which
 * logs them with credentials masked. Commands build on each other: the seat command sets the own
 * seat that later player commands compare with, and a round start resets the seats and the unseen
 * counts.
 */
#include "tov/client/Client.h"

#include "tov/Version.h"
#include "tov/bignum.h"
#include "tov/mj/SeatCode.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/Tiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

namespace tov::client {

namespace {

// The leading decimal number of a text with an optional sign, as the server
// writes counts; no digits read as 0 and values beyond 32 bits saturate.
std::int32_t readDecimal(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // One above the largest 32-bit value, so that -2147483648 is still reached exactly. Capping
    // after each digit keeps the next multiplication by ten far inside 64 bits: "99999999999"
    // stops at 2147483648, and the last test lowers it to 2147483647.
    constexpr std::int64_t kLimit = std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) {
            value = kLimit;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        value = std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// The whole text as a decimal number, or false.
bool readWholeDecimal(std::string_view text, std::int32_t& out)
{
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    // from_chars takes a '-' but no '+'. For "12x" it stores 12 and stops early, so the answer is
    // false and `out` must not be used.
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc {} && stop == end;
}

// The digits that follow the first character of an amount ("+1000" -> 1000).
std::string_view amountDigits(std::string_view amount)
{
    // The amount must not be empty, or substr(1) throws; onPoint tests that first.
    std::string_view rest = amount.substr(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    return rest.substr(0, digits);
}

// Parameter keys whose values are secrets: never written to a log.
constexpr std::string_view kCredentialWords[] = { "pass", "secret", "token" };

bool isCredentialKey(std::string_view key)
{
    std::string lower(key);
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(std::begin(kCredentialWords), std::end(kCredentialWords),
        [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

bool holdsZeroByte(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

// Refused lines are logged this long at most.
constexpr std::size_t kLoggedLineLength = 200;

// A refused line's values were unescaped from the wire, so they may hold line
// ends and other control bytes that would let the server write lines of its own
// into the log. Those bytes, and '%' itself, are written as %XX, which also keeps
// the text readable as the line it came from.
std::string escapedForLog(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line feed becomes "%0A", while bytes from 0x80 up pass unchanged, so UTF-8 text stays
        // as it was.
        if (byte < 0x20 || byte == 0x7F || byte == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// The greeting is built once with number 0; onHello copies it and fills in the number of the
// command it answers.
Client::Client(std::shared_ptr<socket::TcpSocket> socket)
    : SocketThread(std::move(socket), this)
    , m_helloCommand(kCmdHello, 0)
{
    m_helloCommand.set("tov", getVersion().toString());
}

Client::~Client()
{
    // The loop calls back into this object; end it before the derived parts go.
    SocketThread::close();
}

void Client::onTileSeen(const mj::Tile* tile)
{
    if (tile == nullptr) {
        return;
    }
    // plain() is the key resetUnseenCounts uses too, so variants of a kind lower one shared count.
    const auto entry = m_unseenCounts.find(tile->plain());
    // A kind seen more often than configured stays at zero rather than below.
    if (entry != m_unseenCounts.end() && entry->second > 0) {
        --entry->second;
    }
}

void Client::onGameEnd(const Seats& order)
{
    m_state = kStateEnded;
    Game::onGameEnd(order);
}

std::shared_ptr<mj::Player> Client::createPlayer()
{
    return std::make_shared<mj::Player>();
}

// The name only goes into the stored greeting, so it must be set before the server's hello arrives
// to be sent with the reply.
void Client::setName(const std::string& name)
{
    m_helloCommand.set("name", name);
}

bool Client::connect(const std::string& host, int port)
{
    // The socket thread counts hands from the first deal on, with the beat
    // running: the counters' tables are built here, by the connecting thread.
    mj::Shanten::buildTables();
    bindSelf(std::static_pointer_cast<Client>(Game::shared_from_this()));
    if (!SocketThread::connect(host, port)) {
        return false;
    }
    start();
    return true;
}

void Client::close()
{
    SocketThread::close();
    // Reset after the socket is closed, so a state that a handler sets during the close does not
    // remain.
    m_state = kStateInitial;
}

// The answer is taken by value, so giving it the prompt's number leaves the caller's command
// untouched. The number is in place before prepareCommand sees it.
bool Client::send(Command answer, const Command& prompt)
{
    answer.setNumber(prompt.number());
    prepareCommand(answer);
    return post(answer);
}

// Works on a copy, so the command that is sent keeps its real values; only the logged one shows
// "***".
std::string Client::loggedText(const Command& command)
{
    Command shown = command;
    for (const auto& [key, value] : command.parameters()) {
        if (isCredentialKey(key)) {
            shown.set(key, "***");
        }
    }
    return shown.toString(false);
}

bool Client::post(const Command& command)
{
    // The local shared_ptr keeps the logger alive through the write even if setLogger replaces it
    // meanwhile.
    if (const std::shared_ptr<Logger> log = logger()) {
        log->write(Logger::kDebug, loggedText(command));
    }
    return SocketThread::post(command);
}

void Client::refuse(const Command& command, std::string_view reason)
{
    // Masking comes first, then escaping, then the cut, so the limit applies to the text as
    // printed. This method only reports; dropping the command is up to the caller.
    std::string text = escapedForLog(loggedText(command));
    if (text.size() > kLoggedLineLength) {
        // Every '%' starts an escape of three characters: never cut one in half.
        std::size_t cut = kLoggedLineLength;
        // With '%' at index 198 a cut at 200 would keep "%0" of "%0A", so it moves to 198; with
        // '%' at 199 it moves to 199. A '%' at 197 ends its escape at 199 and stays.
        if (text[cut - 1] == '%') {
            cut -= 1;
        } else if (text[cut - 2] == '%') {
            cut -= 2;
        }
        text.resize(cut);
        text += "...";
    }
    std::string line = "ignored server line (";
    line += reason;
    line += "): ";
    line += text;
    if (const std::shared_ptr<Logger> log = logger()) {
        log->write(Logger::kWarn, line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::int32_t Client::unseenCount(const mj::Tile* tile) const
{
    if (tile == nullptr) {
        return 0;
    }
    const auto entry = m_unseenCounts.find(tile->plain());
    return entry != m_unseenCounts.end() ? entry->second : 0;
}

std::shared_ptr<Logger> Client::logger() const
{
    std::lock_guard lock(m_loggerMutex);
    return m_logger;
}

void Client::setLogger(std::shared_ptr<Logger> logger)
{
    std::lock_guard lock(m_loggerMutex);
    m_logger = std::move(logger);
}

void Client::onCommand(Command& command)
{
    // Command number 0 leaves the reconnect flag as it was. The flag is settled before the
    // dispatch so that handlers see the value for this command.
    if (command.number() != 0) {
        m_flags = command.hasReconnect() ? (m_flags | kFlagReconnect) : (m_flags & ~kFlagReconnect);
    }
    switch (command.id()) {
    case kCmdHello:
        onHello(command);
        break;
    case kCmdSeat:
        onSeat(command);
        break;
    case kCmdPlayer:
        onPlayer(command);
        break;
    case kCmdGameStart:
        m_state = kStateStarted;
        onGameStart();
        break;
    case kCmdGameEnd:
        onGameEndCommand(command);
        break;
    case kCmdKyokuStart:
        onKyokuStart(command);
        break;
    case kCmdPoint:
    case kCmdRichi:
        onPoint(command);
        break;
    case kCmdHaipai:
        onHaipai(command);
        break;
    case kCmdDora:
    case kCmdUraDora:
        // Both append the dora tile itself (argument 0).
        addDora(mj::parseTile(command.getArg(0)));
        break;
    case kCmdTsumo:
        onTsumo(command);
        break;
    case kCmdOpen:
        onOpen(command);
        break;
    case kCmdSutehai:
        onSutehai(command);
        break;
    case kCmdSay:
        onSay(command);
        break;
    case kCmdNakiPrompt:
        onNakiPrompt(command);
        break;
    case kCmdSutehaiPrompt:
        onSutehaiPrompt(command);
        break;
    default:
        // Left to derived clients.
        break;
    }
}

void Client::onHello(const Command& command)
{
    Command reply = m_helloCommand;
    reply.setNumber(command.number());
    prepareCommand(reply);
    post(reply);
}

void Client::onSeat(const Command& command)
{
    std::string id;
    const bool hasId = command.get("gameid", id);
    // Tested before clearPlayers, so a refused command leaves the players, own seat and game id
    // alone.
    if (hasId && holdsZeroByte(id)) {
        refuse(command, "zero byte in the game id");
        return;
    }
    clearPlayers();
    const int seat = mj::seatFromCode(command.getArg(0));
    if (seat >= 0) {
        m_ownSeat = seat;
    }
    if (hasId) {
        setGameId(std::move(id));
    }
}

void Client::onPlayer(const Command& command)
{
    const int seat = mj::seatFromCode(command.getArg(0));
    if (seat < 0 || seat >= kMaxSeats) {
        return;
    }
    if (holdsZeroByte(command.getArg(1))) {
        refuse(command, "zero byte in the name");
        return;
    }
    std::shared_ptr<mj::Player> created = createPlayer();
    if (created == nullptr) {
        return;
    }
    created->setName(command.getArg(1));
    setPlayer(seat, created);
    // Relies on the own seat from an earlier seat command; entries for other seats leave the state
    // alone.
    if (seat == m_ownSeat) {
        m_state = kStateSeated;
    }
    onPlayerAdded(created);
}

void Client::onGameEndCommand(const Command& command)
{
    Seats order;
    const std::size_t count = command.argCount();
    // Arguments come in pairs, seat code then points, so the points sit at odd indexes. They are
    // checked before the loop below changes a player: a refused command must not leave some scores
    // updated and others not.
    for (std::size_t i = 1; i < count; i += 2) {
        if (!Bignum::isWithinDigitLimit(command.getArg(i))) {
            refuse(command, "number too long");
            return;
        }
    }
    for (std::size_t i = 0, position = 0; i < count; i += 2, ++position) {
        const std::string& code = command.getArg(i);
        std::shared_ptr<mj::Player> seat = playerByCode(code);
        // The position still advances for an unknown code, so the players after it keep their
        // places: if the second code is unknown, the third player still gets rank 2 by default.
        if (seat == nullptr) {
            continue;
        }
        seat->setPoints(Bignum(command.getArg(i + 1)));
        std::int32_t rank = static_cast<std::int32_t>(position);
        std::int32_t given = 0;
        // The rank parameter wins over the position only if all of it is a number. `order` itself
        // keeps the order of the arguments.
        if (readWholeDecimal(command.get(code + "_rank"), given)) {
            rank = given;
        }
        seat->setFinalRank(rank);
        order.push_back(std::move(seat));
    }
    onGameEnd(order);
}

void Client::onKyokuStart(const Command& command)
{
    setRoundNumber(readDecimal(command.getArg(0)));
    setDealer(mj::seatFromCode(command.getArg(1)));
    setHonba(readDecimal(command.getArg(2)));
    setDeposit(Bignum(readDecimal(command.getArg(3))));

    const mj::Tile* roundWind = mj::parseTile(command.getArg(4));
    const Seats seats = players();
    for (std::size_t i = 0; i < seats.size(); ++i) {
        if (seats[i] == nullptr) {
            continue;
        }
        // The reset comes first so that it cannot undo the winds. Seat winds start at argument 5
        // and follow the seat index, so an empty seat still uses up its argument.
        seats[i]->resetRound();
        seats[i]->setRoundWind(roundWind);
        seats[i]->setSeatWind(mj::parseTile(command.getArg(5 + i)));
    }
    startRound();
    m_wallCount = 0;
    resetUnseenCounts();
}

void Client::resetUnseenCounts()
{
    m_unseenCounts.clear();
    const std::shared_ptr<mj::Config>& config = rules();
    if (config == nullptr) {
        return;
    }
    for (const auto& [tile, count] : config->tileCounts()) {
        if (tile == nullptr || tile->plain() == nullptr) {
            continue;
        }
        // Added up rather than assigned, because several configured tiles may share one plain
        // kind: 3 ordinary tiles and 1 variant make 4.
        m_unseenCounts[tile->plain()] += count;
    }
}

void Client::onPoint(const Command& command)
{
    std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0));
    const std::string& amount = command.getArg(1);
    if (seat == nullptr || amount.empty()) {
        return;
    }
    const std::string_view digits = amountDigits(amount);
    // Bignum reads an overlong number as 0, which with '=' would wipe the score, so such a command
    // is refused instead.
    if (!Bignum::isWithinDigitLimit(digits)) {
        refuse(command, "number too long");
        return;
    }
    // "+1000" adds 1000, "-1000" subtracts it and "=25000" replaces the points; another first
    // character changes nothing.
    switch (amount[0]) {
    case '+':
        seat->addPoints(Bignum(digits));
        break;
    case '-':
        seat->addPoints(-Bignum(digits));
        break;
    case '=':
        seat->setPoints(Bignum(digits));
        break;
    default:
        break;
    }
}

void Client::onHaipai(const Command& command)
{
    if (command.argCount() < 2) {
        return;
    }
    if (std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0))) {
        const mj::Tiles dealt(command.getArg(1));
        if (!seat->canHoldMore(dealt.size())) {
            refuse(command, "more tiles than a hand holds");
            return;
        }
        seat->setHand(dealt);
    }
}

void Client::onTsumo(const Command& command)
{
    std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0));
    if (seat == nullptr) {
        return;
    }
    // Comes before setTurn and the wall count, so a refused draw changes neither.
    if (!seat->canHoldMore(1)) {
        refuse(command, "a draw into a full hand");
        return;
    }
    setTurn(seat->seatIndex());
    m_wallCount = readDecimal(command.getArg(1));
    // Without a third argument the drawn tile is unknown and is passed on as null.
    const mj::Tile* tile = command.argCount() > 2 ? mj::parseTile(command.getArg(2)) : nullptr;
    seat->draw(tile, command.hasNameArg(kCmdRinshan));
}

void Client::onOpen(const Command& command)
{
    std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0));
    if (seat == nullptr) {
        return;
    }
    const mj::Tile* called = command.argCount() > 2 ? mj::parseTile(command.getArg(2)) : nullptr;
    // A meld that cannot be opened is only reported here: the turn still passes to the calling
    // seat.
    if (!seat->openMeld(command.getArg(1), called)) {
        refuse(command, "unreadable group text or more tiles than a hand holds");
    }
    setTurn(seat->seatIndex());
}

void Client::onSutehai(const Command& command)
{
    std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0));
    if (seat == nullptr) {
        return;
    }
    mj::DiscardRecord record;
    record.tile = mj::parseTile(command.getArg(1));
    if (command.hasNameArg(kCmdTsumogiri)) {
        record.flags |= mj::DiscardRecord::kTsumogiri;
    }
    if (command.hasNameArg(kCmdRichi)) {
        record.flags |= mj::DiscardRecord::kRiichi;
    }
    discard(*seat, record);
}

void Client::onSay(const Command& command)
{
    if (!command.hasNameArg(kCmdTenpai)) {
        return;
    }
    if (std::shared_ptr<mj::Player> seat = playerByCode(command.getArg(0))) {
        seat->declareTenpai();
    }
}

void Client::onNakiPrompt(const Command& command)
{
    const std::shared_ptr<mj::Player> own = ownPlayer();
    if (own == nullptr) {
        return;
    }
    const mj::Tile* offered = mj::parseTile(command.getArg(0));
    // Each list is renewed only when the prompt names its call; otherwise this method leaves it
    // alone, so a list is current only for a call the prompt offered.
    if (command.hasNameArg(kCmdPon)) {
        m_ponCandidates = own->ponCandidates(offered);
    }
    if (command.hasNameArg(kCmdChi)) {
        m_chiCandidates = own->chiCandidates(offered);
    }
    if (command.hasNameArg(kCmdKan)) {
        m_kanCandidates = own->kanCandidates(offered);
    }
}

void Client::onSutehaiPrompt(const Command& command)
{
    // Cleared even when no own player exists or the prompt has no "richi" parameter, so choices
    // from an earlier prompt do not linger.
    m_riichiCandidates = mj::TilesList {};
    const std::shared_ptr<mj::Player> own = ownPlayer();
    if (own == nullptr) {
        return;
    }
    std::string allowed;
    if (command.get("richi", allowed)) {
        const mj::Tiles kinds(allowed);
        mj::Tiles chosen;
        // Goes through the own concealed tiles, not the allowed list, so a choice is always a tile
        // in hand. Each one then becomes a one-tile entry.
        for (const mj::Tile* tile : own->concealedTiles()) {
            if (kinds.contains(tile)) {
                chosen.add(tile);
            }
        }
        chosen.sortUniqueExact();
        for (const mj::Tile* tile : chosen) {
            mj::Tiles entry;
            entry.add(tile);
            m_riichiCandidates.addUnique(entry);
        }
    }
    if (command.hasNameArg(kCmdAnkan) || command.hasNameArg(kCmdKakan)) {
        m_kanCandidates = own->selfKanCandidates();
    }
}

} // namespace tov::client
