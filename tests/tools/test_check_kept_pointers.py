#!/usr/bin/env python3
"""The kept-pointer check finds each form of plain kept pointer, and only those.

Every line of the fixture that must be found ends in `// finds` (or
`// finds N` for N names on one line); every other line must stay silent.
Owner entries excuse only their own file and qualified name, and an entry
that matches nothing fails naming its line."""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check-kept-pointers.py")

HOLDER = r"""
#include <functional>
#include <map>
template <typename T>
class ETree {                                   // keeps a T* of its argument
public:
    T* value = nullptr;
};
void retireAction(std::function<void()> freeIt);                      // keeps what it is given
void forEachElement(const std::function<void(ESceneElement&)>& f);    // calls it within
ESceneElement* findElement(const char* name);
using ElementPtr = ESceneElement*;
typedef EValue* ValuePtr;
using Element = ESceneElement;
using ElementList = std::vector<ESceneElement*>;
class Sprite : public ESceneElement {};         // a kind too

class Holder {
public:
    void take(ESceneElement* element);          // a parameter: not kept
    ESceneElement* find() const;                // a function: not kept
    ESceneElement* parent = nullptr;            // finds
    std::vector<EValue*> slots;                 // finds
    HoKept<ESceneGroup> group;                  // kept the right way
    int ESceneElement::*offset = nullptr;       // a pointer to a member names no object
    ESceneElement* element_ = nullptr;          // finds
    ESceneElement* a, *b;                       // finds 2
    ESceneElement* c, d;                        // finds
    NSMatch3::ETable* table = nullptr;          // finds
    ::ESceneElement* root{};                    // finds
    ElementPtr picked;                          // finds
    std::vector<ValuePtr> values;               // finds
    Element* aliased = nullptr;                 // finds
    ElementList listed;                         // finds
    std::reference_wrapper<ESceneElement> ref;  // finds
    std::optional<std::reference_wrapper<const EValue>> maybe;  // finds
    std::map<int, std::vector<EValue*>> byKey;  // finds
    std::map<int, std::pair<std::string, NSMatch3::EField*>> cells;  // finds
    ETree<ESceneElement> tree;                  // finds
    ETree<int> numbers;
    Sprite* sprite = nullptr;                   // finds
    std::function<void(ESceneElement*)> onPick; // a signature keeps nothing
    std::unique_ptr<ESceneElement> owned;
    ESceneElement* const fixed = nullptr;       // finds
    std::vector<ESceneElement*> many = {        // finds
        nullptr, nullptr};

private:
    const HoScriptFunction& hook;               // finds
    struct Inner {
        EValue* slot = nullptr;                 // finds
    };
};
static HoInventoryItem* lastItem = nullptr;     // finds
static auto* found = static_cast<ESceneElement*>(nullptr);   // finds
static auto last = findElement("door");         // finds
static auto count = 3;
namespace Game { ESceneElement* focus = nullptr; }           // finds
void later(std::function<void()>& keep, ESceneElement* element)
{
    static ESceneElement* remembered = nullptr; // finds
    ESceneElement* local = element;             // a local: not kept
    int number = 1;
    keep = std::function<void()>([element] { (void)element; });   // finds
    auto now = [local] { return local; };       // called at once: not kept
    (void)now;
    keep = std::function<void()>([number,
                                  element] {    // finds
        (void)element;
    });
    keep = [=] {
        element->show();                        // finds
        (void)number;
    };
    keep = [&] { local->hide(); };              // finds
    retireAction([e = element] { e->hide(); });                    // finds
    retireAction([n = number] { (void)n; });
    auto stored = [local] { local->hide(); };   // finds
    retireAction(stored);
    forEachElement([local](ESceneElement& e) { (void)local; (void)e; });
    forEachElement([=](ESceneElement& e) { local->hide(); (void)e; });
    retireAction([number] { (void)number; });
}
class Later {
    std::function<void()> done_;
    void arm(ESceneElement* e, int n)
    {
        done_ = [e] { e->hide(); };             // finds
        done_ = [n] { (void)n; };
        auto local = [e] { e->hide(); };
        local();
    }
};
class Frame {
    ESceneElement* task = nullptr;              // excused here by its owner entry
};
class Outer {
    class Busy {
        EValue* slot_ = nullptr;                // excused here by its owner entry
    };
};
"""

# Another file with a class of the same name: the owner entry of Holder.h's
# Frame does not excuse it.
OTHER = r"""
class Frame {
    ESceneElement* task = nullptr;              // finds
};
"""

OWNERS = """# owners of the fixture
src/Holder.h: Frame::task          # excused
src/Holder.h: Outer::Busy::slot_   # excused, nested
src/Holder.h: Gone::member         # matches nothing: its line is named
src/Holder.h: Holder               # a whole class is no entry any more
"""


def expected_lines(source):
    found = []
    for number, line in enumerate(source.splitlines(), 1):
        m = re.search(r"// finds(?: (\d+))?", line)
        if m:
            found += [number] * int(m.group(1) or 1)
    return found


def main():
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "src"))
        for name, text in (("Holder.h", HOLDER), ("Other.h", OTHER)):
            with open(os.path.join(folder, "src", name), "w") as f:
                f.write(text)
        owners = os.path.join(folder, "owners.txt")
        with open(owners, "w") as f:
            f.write(OWNERS)
        run = subprocess.run([sys.executable, CHECK, "--owners", owners, os.path.join(folder, "src")],
                             capture_output=True, text=True)
    got = {"Holder.h": [], "Other.h": [], "owners.txt": []}
    for line in run.stdout.splitlines():
        m = re.match(r"(?:.*/)?([\w.]+):(\d+):", line)
        if m and m.group(1) in got:
            got[m.group(1)].append(int(m.group(2)))
    expected = {"Holder.h": expected_lines(HOLDER), "Other.h": expected_lines(OTHER), "owners.txt": [4, 5]}
    failed = False
    for name in got:
        if sorted(got[name]) != expected[name]:
            print(f"{name}: expected findings at lines {expected[name]}, got {sorted(got[name])}")
            failed = True
    if run.returncode != 1:
        print(f"expected status 1, got {run.returncode}")
        failed = True
    if failed:
        print(run.stdout, run.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
