#include "autopilot/Autopilot.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace TheGame::Autopilot {

namespace {

using Kind = Screen::Kind;
using Pose = Screen::Pose;

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The tutor texts the autopilot acts on.
constexpr const char* kUpgradeText = "Upgrade the power";
constexpr const char* kBossText = "Beat the Boss";

// Above this height the hero is on a roof, not in the street.
constexpr float kRoofHeight = 3.0f;
// Within this distance a corner of the way counts as reached.
constexpr float kCornerReached = 0.35f;
// A hero steering who has moved less than this in kBlockedSeconds is held by something; he steps
// aside for kSidestepSeconds.
constexpr float kBlockedDistance = 0.3f;
constexpr double kBlockedSeconds = 1.0;
constexpr double kSidestepSeconds = 0.7;
// The directions the stick is held in.
constexpr float kStickDirections = 64.0f;
// How far beyond a danger zone's edge the hero keeps.
constexpr float kZoneMargin = 0.6f;
// Seconds at the skyscraper without the hook shooting before the boss counts as closed.
constexpr double kHookWait = 3.0;
// Bandits nearer than this are fought whatever else the hero is after: they would hit his back.
constexpr float kCloseFight = 4.0f;
// Seconds standing by a beaten body that is not lifted before the stack counts as full.
constexpr double kFullAfter = 1.5;

// The wanderer's whims: one every so many seconds, standing idle or walking off somewhere near for a
// while; at the police point, the chance at each body unloaded that he walks away from the rest.
constexpr double kWhimEvery = 10.0;
constexpr double kWhimEveryMore = 20.0;
constexpr double kIdleSeconds = 1.5;
constexpr double kIdleSecondsMore = 3.0;
constexpr double kDetourSeconds = 6.0;
constexpr float kDetourDistance = 4.0f;
constexpr float kDetourDistanceMore = 6.0f;
constexpr double kLeaveUnloading = 0.35;

}  // namespace

const char* Autopilot::StyleName(Style style) {
    switch (style) {
        case Style::Weak:
            return "weak";
        case Style::Wander:
            return "wander";
        case Style::Strong:
            break;
    }
    return "strong";
}

std::optional<Autopilot::Style> Autopilot::StyleNamed(std::string_view name) {
    for (Style style : {Style::Strong, Style::Weak, Style::Wander}) {
        if (name == StyleName(style)) {
            return style;
        }
    }
    return std::nullopt;
}

double Autopilot::Chance() {
    // SplitMix64: the same numbers on every machine and library, unlike the standard distributions.
    std::uint64_t z = (whims += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

bool Autopilot::Buys(const Screen::Row& row) const {
    return settings.style != Style::Weak || row.title != "POWER";
}

Autopilot::Autopilot(PathQuery path) : Autopilot(std::move(path), Settings{}) {}

Autopilot::Autopilot(PathQuery path, Settings settings)
    : path(std::move(path)), settings(settings), whims(settings.seed) {}

bool Autopilot::Seen(const Screen::Thing& hero, const Screen::Thing& thing) const {
    return Flat(hero.position, thing.position) <= settings.sightRadius &&
           std::abs(hero.position.y - thing.position.y) < kRoofHeight - 0.5f;
}

const Screen::Thing* Autopilot::Nearest(const Screen& screen, const Screen::Thing& hero,
                                        const std::function<bool(const Screen::Thing&)>& test) const {
    const Screen::Thing* best = nullptr;
    float bestDistance = 0.0f;
    for (const Screen::Thing& thing : screen.things) {
        if (&thing == &hero || !test(thing)) {
            continue;
        }
        const float distance = glm::distance(hero.position, thing.position);
        if (best == nullptr || distance < bestDistance) {
            best = &thing;
            bestDistance = distance;
        }
    }
    return best;
}

// The point the guide arrow turns to: the one whose direction from the arrow differs least from
// the arrow's, if that is within a few degrees.
const Screen::Thing* Autopilot::PointedAt(const Screen& screen) const {
    if (!screen.arrowShown || glm::length(screen.arrowDirection) < 0.5f) {
        return nullptr;
    }
    const Screen::Thing* best = nullptr;
    float bestCos = std::cos(glm::radians(10.0f));
    for (const Screen::Thing& thing : screen.things) {
        if (thing.kind != Kind::Police && thing.kind != Kind::Upgrade && thing.kind != Kind::Spawn &&
            thing.kind != Kind::Skyscraper && thing.kind != Kind::Jump) {
            continue;
        }
        glm::vec3 way = thing.position - screen.arrowPosition;
        way.y = 0.0f;
        if (glm::length(way) < 1e-3f) {
            continue;
        }
        const float cosine = glm::dot(glm::normalize(way), screen.arrowDirection);
        if (cosine > bestCos) {
            best = &thing;
            bestCos = cosine;
        }
    }
    return best;
}

std::optional<std::string> Autopilot::ChoosePurchase(const Screen& screen) {
    std::optional<int> cheapest;
    for (const Screen::Row& row : screen.rows) {
        if (row.price && Buys(row) && (!cheapest || *row.price < *cheapest)) {
            cheapest = row.price;
        }
    }
    cheapestPrice = cheapest;
    // The tutorial asks for power first; then the cheapest row that can be bought, power before
    // stack before speed before income at equal prices: damage and health win fights, a larger stack
    // saves walks.
    static const std::vector<std::string> order = {"POWER", "STACK", "SPEED", "INCOME"};
    const Screen::Row* pick = nullptr;
    const auto rank = [&](const Screen::Row& row) {
        return std::find(order.begin(), order.end(), row.title) - order.begin();
    };
    for (const Screen::Row& row : screen.rows) {
        if (!row.interactable || row.button.empty() || !Buys(row)) {
            continue;
        }
        if (screen.tutorText == kUpgradeText && row.title == "POWER") {
            return row.button;
        }
        const int price = row.price.value_or(0);
        if (pick == nullptr || price < pick->price.value_or(0) ||
            (price == pick->price.value_or(0) && rank(row) < rank(*pick))) {
            pick = &row;
        }
    }
    if (pick == nullptr) {
        return std::nullopt;
    }
    return pick->button;
}

std::optional<Autopilot::Goal> Autopilot::ChooseGoal(const Screen& screen, const Screen::Thing& hero) {
    const bool onRoof = hero.position.y > kRoofHeight;
    const auto bandit = [&](Pose pose) {
        return [&, pose](const Screen::Thing& t) {
            return t.kind == Kind::Bandit && t.pose == pose && Seen(hero, t) && !carriedOnce.contains(t.id);
        };
    };
    // Out of a danger zone before anything else: the blast comes where it is marked. The weak player
    // does not see it coming.
    static const std::vector<Screen::Zone> kUnseen;
    for (const Screen::Zone& zone : settings.style == Style::Weak ? kUnseen : screen.zones) {
        const float distance = Flat(hero.position, zone.position);
        if (distance < zone.radius + kZoneMargin && std::abs(hero.position.y - zone.position.y) < 2.0f) {
            glm::vec3 away = hero.position - zone.position;
            away.y = 0.0f;
            if (glm::length(away) < 0.1f) {
                away = glm::vec3(0, 0, 1);  // dropped right on him: any way out
            }
            const glm::vec3 out = zone.position + glm::normalize(away) * (zone.radius + 2.0f * kZoneMargin);
            return Goal{glm::vec3(out.x, hero.position.y, out.z), 0.2f, "step out of a danger zone", true};
        }
    }
    // The hook takes him up only while the boss is open: beaten up there, he must deliver once more
    // to open it again.
    if (hookRefused && screen.coins != coinsAtRefusal) {
        hookRefused = false;
    }
    // Asked to upgrade, or with the boss open, he goes there first, fighting only what comes at
    // him and picking up only the beaten next to him. The weak player, who buys no power, answers
    // the call only while another row is to be had (or before he has seen the prices).
    const bool bossOpen = (screen.tutorText == kBossText || screen.progress >= 0.999f) && !hookRefused;
    const bool affordable = cheapestPrice && screen.coins && *screen.coins >= *cheapestPrice &&
                            (!leftPanelWith || *screen.coins != *leftPanelWith);
    const bool askedToUpgrade =
        screen.tutorText == kUpgradeText && (settings.style != Style::Weak || !cheapestPrice || affordable);
    // The guide arrow is followed the same way: the tutorial leads there (not the weak player to a
    // shop with nothing for him).
    const Screen::Thing* pointed = PointedAt(screen);
    if (pointed != nullptr && pointed->kind == Kind::Upgrade && screen.tutorText == kUpgradeText &&
        !askedToUpgrade) {
        pointed = nullptr;
    }
    // Up on the roof only the boss counts.
    const bool focused = !onRoof && (askedToUpgrade || bossOpen || pointed != nullptr);
    if (const Screen::Thing* foe = Nearest(screen, hero, bandit(Pose::Standing));
        foe != nullptr && (!focused || Flat(hero.position, foe->position) < kCloseFight)) {
        return Goal{foe->position, 1.1f, "fight " + foe->id};
    }
    const Screen::Thing* body = stackFull ? nullptr : Nearest(screen, hero, bandit(Pose::Lying));
    if (body != nullptr && focused && Flat(hero.position, body->position) >= kCloseFight) {
        body = nullptr;
    }
    if (body != nullptr) {
        if (waitingBy != body->id) {
            waitingBy = body->id;
            waitingSince = screen.time;
        } else if (Flat(hero.position, body->position) < 1.2f && screen.time - waitingSince > kFullAfter &&
                   screen.Carried() > 0) {
            stackFull = true;  // the stack takes no more: off to the police
        }
        if (!stackFull) {
            return Goal{body->position, 0.6f, "pick up " + body->id};
        }
    } else {
        waitingBy.clear();
    }
    if (onRoof) {
        if (const Screen::Thing* jump = Nearest(screen, hero, [&](const Screen::Thing& t) {
                return t.kind == Kind::Jump && Seen(hero, t);
            })) {
            return Goal{jump->position, 0.2f, "jump down at " + jump->id};
        }
    }
    const auto point = [&](Kind kind) {
        return Nearest(screen, hero, [kind](const Screen::Thing& t) { return t.kind == kind; });
    };
    if (screen.Carried() > 0) {
        if (const Screen::Thing* police = point(Kind::Police)) {
            return Goal{police->position, 1.5f, "deliver to " + police->id};
        }
    }
    if (askedToUpgrade || affordable) {
        if (const Screen::Thing* shop = point(Kind::Upgrade)) {
            return Goal{shop->position, 1.5f, "upgrade at " + shop->id};
        }
    }
    // The boss is open once the stage's goal is reached: the progress bar is full.
    if (bossOpen) {
        if (const Screen::Thing* tower = Nearest(screen, hero, [](const Screen::Thing& t) {
                return t.kind == Kind::Skyscraper && t.position.y < kRoofHeight;
            })) {
            if (Flat(hero.position, tower->position) < 1.5f) {
                if (!atTowerSince) {
                    atTowerSince = screen.time;
                } else if (screen.time - *atTowerSince > kHookWait) {
                    hookRefused = true;
                    coinsAtRefusal = screen.coins;
                    atTowerSince.reset();
                }
            } else {
                atTowerSince.reset();
            }
            return Goal{tower->position, 0.5f, "climb at " + tower->id};
        }
    }
    if (pointed != nullptr) {
        return Goal{pointed->position, 1.5f, "follow the arrow to " + pointed->id};
    }
    // Nothing to do in sight: wait for bandits at the spawn points, one after another.
    std::vector<const Screen::Thing*> spawns;
    for (const Screen::Thing& thing : screen.things) {
        if (thing.kind == Kind::Spawn) {
            spawns.push_back(&thing);
        }
    }
    if (spawns.empty()) {
        return std::nullopt;
    }
    const Screen::Thing* spawn = spawns[roamIndex % spawns.size()];
    if (Flat(hero.position, spawn->position) < 2.5f) {
        if (!roamArrived) {
            roamArrived = screen.time;
        } else if (screen.time - *roamArrived > settings.spawnWait) {
            ++roamIndex;
            roamArrived.reset();
        }
    }
    return Goal{spawn->position, 1.0f, "wait for bandits at " + spawn->id};
}

glm::vec2 Autopilot::Steer(const Screen& screen, const glm::vec3& from, const Goal& goal) {
    if (Flat(from, goal.position) <= goal.reach) {
        corners.clear();
        blockedAt = glm::vec3(1e9f);
        return glm::vec2(0.0f);
    }
    if (glm::distance(goal.position, pathGoal) > 0.75f || screen.time - pathTime >= settings.pathInterval ||
        corners.empty()) {
        corners = path ? path(from, goal.position) : std::vector<glm::vec3>{};
        if (!corners.empty() && Flat(from, corners.front()) > kCornerReached) {
            // The way starts where the ground nearest to him is: he stands beyond what the ground
            // knows (out over a roof's edge), and goes straight on.
            corners.clear();
        } else if (!corners.empty()) {
            corners.erase(corners.begin());  // where the hero stands
        }
        pathGoal = goal.position;
        pathTime = screen.time;
    }
    // Corners reached are done with; the goal itself once the way is walked (or there is none).
    while (!corners.empty() && Flat(from, corners.front()) < kCornerReached) {
        corners.erase(corners.begin());
    }
    const glm::vec3 next = corners.empty() ? goal.position : corners.front();
    const glm::vec2 way(next.x - from.x, next.z - from.z);
    if (glm::length(way) < 1e-4f) {
        return glm::vec2(0.0f);
    }
    // Something the ground does not know of (a civilian frozen in fear, a crowd) may hold the hero:
    // when he has hardly moved for a while, he steps aside and tries again.
    if (glm::distance(from, blockedAt) > kBlockedDistance) {
        blockedAt = from;
        blockedSince = screen.time;
    } else if (screen.time - blockedSince > kBlockedSeconds && screen.time > sidestepUntil) {
        sidestepUntil = screen.time + kSidestepSeconds;
        sidestepSide = -sidestepSide;
        blockedSince = screen.time;
    }
    float angle = std::atan2(way.y, way.x);
    if (screen.time < sidestepUntil) {
        angle += sidestepSide * glm::half_pi<float>();
    }
    // A thumb holds the stick in one of a few dozen directions, at full deflection.
    const float step = glm::two_pi<float>() / kStickDirections;
    angle = std::round(angle / step) * step;
    return glm::vec2(std::cos(angle), std::sin(angle));
}

void Autopilot::WatchProgress(const Screen& screen) {
    int standing = 0;
    int lying = 0;
    for (const Screen::Thing& thing : screen.things) {
        if (thing.kind == Kind::Bandit && thing.pose == Pose::Standing) {
            ++standing;
        } else if (thing.kind == Kind::Bandit && thing.pose == Pose::Lying &&
                   !carriedOnce.contains(thing.id)) {
            ++lying;
        }
    }
    const Screen::Thing* hero = screen.Hero();
    Progress signature;
    signature.tutor = screen.tutorText;
    signature.coins = screen.coins.value_or(-1);
    if (const auto bits = std::bit_cast<std::uint32_t>(screen.progress);
        !barPrinted || bits != printedBarBits) {
        printedBar = {};
        fmt::format_to_n(printedBar.data(), printedBar.size() - 1, "{:.3f}", screen.progress);
        printedBarBits = bits;
        barPrinted = true;
    }
    signature.bar = printedBar;
    signature.carried = screen.Carried();
    signature.standing = standing;
    signature.lying = lying;
    signature.winShown = screen.winShown;
    signature.things = screen.things.size();
    signature.heroOnRoof = hero != nullptr && hero->position.y > kRoofHeight;
    if (!started || signature != progressSignature) {
        started = true;
        progressSignature = std::move(signature);
        lastProgress = screen.time;
    } else if (screen.time - lastProgress >= settings.stuckSeconds) {
        stuck = true;
    }
}

Autopilot::Input Autopilot::Decide(const Screen& screen) {
    Input input;
    time = screen.time;
    tutor = screen.tutorText;
    coins = screen.coins;
    progress = screen.progress;
    carried = screen.Carried();
    for (const Screen::Thing& thing : screen.things) {
        if (thing.pose == Pose::Carried) {
            carriedOnce.insert(thing.id);
        }
    }
    unloading = carried < lastCarried;
    if (unloading) {
        stackFull = false;  // unloading: room again
    }
    lastCarried = carried;
    WatchProgress(screen);

    const bool canPress = screen.time - lastPress >= settings.pressInterval;
    if (screen.winShown) {
        intent = "press next on the win screen";
        if (screen.nextPressable && canPress) {
            input.presses.push_back(screen.nextButton);
            lastPress = screen.time;
        }
        return input;
    }
    const Screen::Thing* hero = screen.Hero();
    if (hero == nullptr || screen.loading) {
        intent = "wait for the level";
        ForgetLevel();
        return input;
    }
    heroAt = hero->position;
    if (hero->pose != Pose::Standing) {
        intent = "wait for the hero to get up";
        return input;
    }
    if (screen.panelOpen) {
        if (std::optional<std::string> buy = ChoosePurchase(screen)) {
            intent = "buy an upgrade";
            if (canPress) {
                input.presses.push_back(*buy);
                lastPress = screen.time;
            }
            return input;  // stand still: walking away closes the panel
        }
        leftPanelWith = screen.coins;
    }
    std::optional<Goal> goal = ChooseGoal(screen, *hero);
    if (settings.style == Style::Wander) {
        if (std::optional<Goal> whimsical = Whim(screen, *hero, goal)) {
            goal = std::move(whimsical);
        }
    }
    if (!goal) {
        intent = "find something to do";
        return input;
    }
    intent = goal->what;
    input.stick = Steer(screen, hero->position, *goal);
    return input;
}

std::optional<Autopilot::Goal> Autopilot::Whim(const Screen& screen, const Screen::Thing& hero,
                                               const std::optional<Goal>& goal) {
    // On the roof, and out of a blast's way, his mind is on it.
    if (hero.position.y > kRoofHeight || (goal && goal->urgent)) {
        whim.reset();
        return std::nullopt;
    }
    const auto somewhereNear = [&] {
        const float angle = static_cast<float>(Chance()) * glm::two_pi<float>();
        const float distance = kDetourDistance + static_cast<float>(Chance()) * kDetourDistanceMore;
        return hero.position + glm::vec3(std::cos(angle), 0.0f, std::sin(angle)) * distance;
    };
    if (nextWhim < 0.0) {
        nextWhim = screen.time + kWhimEvery + Chance() * kWhimEveryMore;
    }
    if (!whim && unloading && screen.Carried() > 0 && Chance() < kLeaveUnloading) {
        whim = Goal{somewhereNear(), 0.8f, "walk away from the police while unloading"};
        whimIdle = false;
        whimUntil = screen.time + kDetourSeconds;
    } else if (!whim && screen.time >= nextWhim) {
        if (Chance() < 0.5) {
            whim = Goal{hero.position, 0.0f, "stand idle"};
            whimIdle = true;
            whimUntil = screen.time + kIdleSeconds + Chance() * kIdleSecondsMore;
        } else {
            whim = Goal{somewhereNear(), 0.8f, "take a detour"};
            whimIdle = false;
            whimUntil = screen.time + kDetourSeconds;
        }
        nextWhim = screen.time + kWhimEvery + Chance() * kWhimEveryMore;
    }
    // A detour ends where it leads; standing idle, when he has stood long enough.
    if (whim &&
        (screen.time >= whimUntil || (!whimIdle && Flat(hero.position, whim->position) <= whim->reach))) {
        whim.reset();
    }
    if (whim && whimIdle) {
        whim->position = hero.position;  // where he stands: the stick at rest
    }
    return whim;
}

void Autopilot::ForgetLevel() {
    // Ids of the new level's units may be those of the old one's (the hero's, the boss's).
    carriedOnce.clear();
    stackFull = false;
    hookRefused = false;
    coinsAtRefusal.reset();
    atTowerSince.reset();
    lastCarried = 0;
    waitingBy.clear();
    roamIndex = 0;
    roamArrived.reset();
    blockedAt = glm::vec3(1e9f);
    sidestepUntil = -1.0;
    corners.clear();
    pathGoal = glm::vec3(1e9f);
    pathTime = -1e9;
    whim.reset();
    nextWhim = -1.0;
    unloading = false;
}

std::string Autopilot::Describe() const {
    return fmt::format(
        "at {:.1f} s the hero stood at ({:.1f}, {:.1f}, {:.1f}), trying to {}; tutor text \"{}\", coins {}, "
        "carrying {}, progress bar {:.0f}%",
        time, heroAt.x, heroAt.y, heroAt.z, intent, tutor, coins ? std::to_string(*coins) : std::string("?"),
        carried, progress * 100.0f);
}

}  // namespace TheGame::Autopilot
