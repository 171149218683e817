// ENotificationCenter: lets one part of the program announce an event without
// knowing who listens. Numbered notifications reach the callbacks registered
// for their number; named ones reach the handlers registered for their name.
//
// Two centres exist: a static one the game object posts its start-up numbers
// on, and one made on first use by instance(). The game itself registers
// nothing; tools and tests may listen.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class ENotificationCenter {
public:
    using KeyCallback = std::function<void(void* game, void* object)>;
    using NameHandler = std::function<void()>;

    static ENotificationCenter& staticCenter();

    void addKeyCallback(int key, KeyCallback callback);
    void addNameHandler(const std::string& name, NameHandler handler);

    // Calls the callbacks of the key, the last registered first.
    void postKey(int key, void* game, void* object);
    // Calls the handlers of the name in registration order.
    void postByName(const std::string& name);

private:
    std::vector<std::pair<int, std::vector<KeyCallback>>> keyLists_;
    std::map<std::string, std::vector<NameHandler>> nameHandlers_;
};
