// ETree: the parent-first tree of the engine.
//
// One node holds a pointer to its value (null for a root without value) and
// its children, an EArray of node pointers (N = 0, grow step 10). The tree
// owns its child nodes but never its values: destroying a node destroys and
// deletes every child node (each child's own children first) and frees the
// child array. Used as ETree<HoScene> and ETree<ESceneElement>.
#pragma once

#include "Core/EArray.h"

#include <utility>

template <typename T>
class ETree {
public:
    explicit ETree(T* v = nullptr) : value(v) {}

    ~ETree() { children.deleteAll(); }

    ETree(const ETree&) = delete;
    ETree& operator=(const ETree&) = delete;

    // Makes a new node holding v with an empty child array, appends it to
    // this node's children and returns it.
    ETree* addChild(T* v)
    {
        ETree* node = new ETree(v);
        children.add(node);
        return node;
    }

    // Calls fn(value) when the value is set, then apply(fn) on each child in
    // order (pre-order: parents before children, children in insertion order).
    template <typename Fn>
    void apply(Fn&& fn)
    {
        if (value != nullptr)
            fn(value);
        for (int i = 0; i < children.count; ++i)
            children.items[i]->apply(fn);
    }

    // As apply, but fn is called on one member object of each value:
    // fn(&(value->*member)).
    template <typename Fn, typename M>
    void applyToMember(Fn&& fn, M T::*member)
    {
        if (value != nullptr)
            fn(&(value->*member));
        for (int i = 0; i < children.count; ++i)
            children.items[i]->applyToMember(fn, member);
    }

    T* value = nullptr;                 // may be null (for the root)
    EArray<ETree*, 0> children;         // grow step 10
};
