#pragma once

// The game program run up to its home screen for the tests that go on from there: a private X
// server, the scripted HTTPS peer and the scripted secure game-server peer, the program started on
// a fresh settings folder that points at both, and the first run's screens clicked through (logo,
// title, the account-service offer answered "no") until the home screen shows. Also where the
// content sources place an element of a level: its node's position and its model's coloured quads,
// read from content/ as the pack compiler reads them, so a test clicks and looks where a player
// would see the element.

#include "../net/FirstRunPeers.h"
#include "DesignPicture.h"
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "kren/client/web/RixSettings.h"
#include "kren/server/ServerSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krentest::program {

// One element of a level as the content sources place it, in design units from the frame's centre
// (y up).
struct Placed {
    struct Quad {
        double x0, y0, x1, y1; // absolute, design units
        Colour colour;
        bool opaque;
    };
    bool found = false;
    double x = 0;
    double y = 0;
    std::vector<Quad> quads;

    // The first opaque quad: the element's own face.
    std::optional<Quad> face() const
    {
        for (const Quad& quad : quads) {
            if (quad.opaque) {
                return quad;
            }
        }
        return std::nullopt;
    }
};

namespace detail {

inline uint32_t idOf(const nlohmann::json& value)
{
    if (value.is_number()) {
        return value.get<uint32_t>();
    }
    return value.is_string() ? static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0)) : 0;
}

inline nlohmann::json readJson(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

inline bool findNode(
    const nlohmann::json& nodes, uint32_t id, double x, double y, Placed& out, uint32_t& model)
{
    if (!nodes.is_array()) {
        return false;
    }
    for (const auto& node : nodes) {
        double nx = x;
        double ny = y;
        if (node.contains("position")) {
            nx += node["position"][0].get<double>();
            ny += node["position"][1].get<double>();
        }
        if (node.contains("id") && idOf(node["id"]) == id) {
            out.x = nx;
            out.y = ny;
            model = node.contains("model") ? idOf(node["model"]) : 0;
            return true;
        }
        if (node.contains("children") && findNode(node["children"], id, nx, ny, out, model)) {
            return true;
        }
    }
    return false;
}

} // namespace detail

// Node `id` of content/ui/<folder>/<level>.json with the quads of its model from <level>_cluster.json
// beside it (or `clusterName` when the level uses another cluster).
inline Placed placed(
    const std::string& folder, const std::string& level, uint32_t id, std::string clusterName = {})
{
    const std::filesystem::path base = std::filesystem::path(QV_SOURCE_DIR) / "content/ui" / folder;
    Placed out;
    const auto levelJson = detail::readJson(base / (level + ".json"));
    uint32_t model = 0;
    if (levelJson.is_discarded() || !detail::findNode(levelJson["nodes"], id, 0, 0, out, model)) {
        return out;
    }
    out.found = true;
    const auto cluster
        = detail::readJson(base / ((clusterName.empty() ? level : clusterName) + "_cluster.json"));
    if (cluster.is_discarded()) {
        return out;
    }
    for (const auto& entry : cluster["models"]) {
        if (detail::idOf(entry["id"]) != model || !entry.contains("quads")) {
            continue;
        }
        for (const auto& quad : entry["quads"]) {
            if (quad.contains("visible") && !quad["visible"].get<bool>()) {
                continue;
            }
            const std::string colour = quad["colour"].get<std::string>();
            const auto channel = [&](int at) { return std::stoi(colour.substr(1 + 2 * at, 2), nullptr, 16); };
            out.quads.push_back(
                { out.x + quad["rect"][0].get<double>(), out.y + quad["rect"][1].get<double>(),
                    out.x + quad["rect"][2].get<double>(), out.y + quad["rect"][3].get<double>(),
                    Colour { channel(0), channel(1), channel(2) }, colour.size() < 9 || channel(3) == 0xff });
        }
    }
    return out;
}

} // namespace krentest::program
