// ENamedArray: an EArray of element pointers searched by interned name.
//
// ENamedArray<T> is an EArray<T, 0> whose element type T is a pointer to a
// record that carries an interned name. find(name) compares name
// pointers only; the caller passes the interned pointer (internName or
// lookupName of HoNameTable.h). A text that is equal but not interned finds
// nothing.
//
// How an element exposes its name: through the trait ENameOf<Record>, where
// Record is the pointed-to type. The default trait accepts, in this order,
//   1. a member function   `const char* name() const`, or
//   2. a data member       `const char* name` (any type convertible to const char*).
// A record whose name lives under another member specializes the trait next to
// its own definition, before any ENamedArray of it searches:
//
//     template <> struct ENameOf<HoConfigurationValue> {
//         static const char* get(const HoConfigurationValue& v) { return v.key; }
//     };
//
// Null elements are skipped by find.
#pragma once

#include "Core/EArray.h"

#include <concepts>
#include <type_traits>

template <typename Record>
struct ENameOf {
    static const char* get(const Record& record)
    {
        if constexpr (requires { { record.name() } -> std::convertible_to<const char*>; }) {
            return record.name();
        } else if constexpr (requires { { record.name } -> std::convertible_to<const char*>; }) {
            return record.name;
        } else {
            static_assert(sizeof(Record) == 0,
                          "ENamedArray element: give the record a `name` member (field or const function) "
                          "or specialize ENameOf<Record>");
            return nullptr;
        }
    }
};

template <typename T>
class ENamedArray : public EArray<T, 0> {
    static_assert(std::is_pointer_v<T>, "ENamedArray holds pointers to named records");
    using Record = std::remove_cv_t<std::remove_pointer_t<T>>;

public:
    using EArray<T, 0>::EArray;

    // The interned name of one element (null for a null element).
    static const char* nameOf(const Record* element) { return element ? ENameOf<Record>::get(*element) : nullptr; }

    // Linear search from index 0 comparing each element's name pointer with
    // name; the first match or null. A null name finds nothing.
    T find(const char* name) const
    {
        int index = findIndex(name);
        return index >= 0 ? this->items[index] : nullptr;
    }

    // The index of the first element named name, or -1.
    int findIndex(const char* name) const
    {
        if (name == nullptr)
            return -1;
        for (int i = 0; i < this->count; ++i) {
            T element = this->items[i];
            if (element != nullptr && ENameOf<Record>::get(*element) == name)
                return i;
        }
        return -1;
    }
};
