#include "Core/ENotificationCenter.h"

ENotificationCenter& ENotificationCenter::staticCenter()
{
    static ENotificationCenter center;
    return center;
}

void ENotificationCenter::addKeyCallback(int key, KeyCallback callback)
{
    for (auto& [listKey, callbacks] : keyLists_) {
        if (listKey == key) {
            callbacks.push_back(std::move(callback));
            return;
        }
    }
    keyLists_.push_back({key, {std::move(callback)}});
}

void ENotificationCenter::addNameHandler(const std::string& name, NameHandler handler)
{
    nameHandlers_[name].push_back(std::move(handler));
}

void ENotificationCenter::postKey(int key, void* game, void* object)
{
    for (auto& [listKey, callbacks] : keyLists_) {
        if (listKey != key)
            continue;
        for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
            (*it)(game, object);
        return;
    }
}

void ENotificationCenter::postByName(const std::string& name)
{
    auto found = nameHandlers_.find(name);
    if (found == nameHandlers_.end())
        return;
    for (auto& handler : found->second)
        handler();
}
