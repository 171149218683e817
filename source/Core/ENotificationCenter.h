// ENotificationCenter: lets one part of the program announce an event without
// knowing who listens. Numbered notifications reach the callbacks registered
// for their number, the last registered first; named notifications reach the
// observers registered for their name, each through its handler for that name.
//
// Two centres exist: staticCenter(), on which the game object posts its
// start-up and engine-creation numbers, and instance(), made on first use and
// deleted by the engine's destructor (destroyInstance), on which the engine
// posts named events and the script compiler posts number 3. The game itself
// registers nothing, so posts normally find nobody; tools and tests listen.
//
// Threads: posts come from the main thread and from the thread that builds a
// content. Registration and posting lock the centre; callbacks and handlers
// run outside the lock, on the posting thread, so they may register, remove
// or post in turn. instance() may be called from any thread; destroyInstance
// only once no other thread can still use the centre.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The base of the notification classes.
class EObject {
public:
    virtual ~EObject() = default;
};

// A named notification. Posted ones carry code 0.
class ENotification : public EObject {
public:
    explicit ENotification(std::string name, int code = 0) : name_(std::move(name)), code_(code) {}

    const std::string& name() const { return name_; }
    int code() const { return code_; }

private:
    std::string name_;
    int code_;
};

// What an observer runs when a notification of one name reaches it.
class ENotificationHandler : public EObject {
public:
    virtual void onNotification() = 0;
};

// Receives named notifications: one handler per name. Centres hold observers
// weakly, so an observer may be destroyed while still registered.
class ENotificationObserver : public EObject {
public:
    void setHandler(const std::string& name, std::shared_ptr<ENotificationHandler> handler);
    // Deletes the handler of the name (kept alive while it runs).
    void removeHandler(const std::string& name);
    std::shared_ptr<ENotificationHandler> handler(const std::string& name) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<ENotificationHandler>> handlers_;
};

class ENotificationCenter : public EObject {
public:
    using KeyCallback = std::function<void(void* game, void* object)>;

    ENotificationCenter() = default;
    // Takes from every observer still registered the handler of each name it
    // was registered under.
    ~ENotificationCenter() override;

    ENotificationCenter(const ENotificationCenter&) = delete;
    ENotificationCenter& operator=(const ENotificationCenter&) = delete;

    // The centre that lives as long as the process.
    static ENotificationCenter& staticCenter();
    // The centre made on first use, from any thread; made anew after destroyInstance.
    static ENotificationCenter& instance();
    static void destroyInstance();

    // Registers a callback for a number; returns an id for removeKeyCallback (never 0).
    int addKeyCallback(int key, KeyCallback callback);
    bool removeKeyCallback(int id);
    void addObserver(const std::string& name, const std::shared_ptr<ENotificationObserver>& observer);
    void removeObserver(const std::string& name, const ENotificationObserver* observer);

    // Calls the callbacks of the key, the last registered first, with (game, object).
    void postKey(int key, void* game, void* object);
    // Delivers to the observers of the notification's name, in registration order.
    void post(const ENotification& notification);
    // Posts a notification of the name with code 0.
    void postByName(const std::string& name);

private:
    struct KeyCallbackEntry {
        int id;
        KeyCallback callback;
    };
    struct ENotificationList {
        int key;
        std::vector<KeyCallbackEntry> callbacks;
    };

    std::mutex lock_;
    int lastCallbackId_ = 0;
    std::vector<ENotificationList> keyLists_;
    std::map<std::string, std::vector<std::weak_ptr<ENotificationObserver>>> observers_;
};
