// addKept: adds a target to a list of kept references, unless it is
// retired. The store would read null anyway; the entry would stay, and a
// list added to every tick would keep growing with them.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

template <typename T>
bool addKept(EArray<HoKept<T>>& list, T* target, const char* what)
{
    if (target == nullptr || (keptrefs::retired(target) && keptrefs::refusedRetired(what, target)))
        return false;
    list.add(target);
    return true;
}
