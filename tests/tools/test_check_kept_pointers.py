#!/usr/bin/env python3
"""The kept-pointer check finds each kind of plain kept pointer, and only those."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check-kept-pointers.py")

SOURCE = """
#include <functional>
class Holder {
public:
    void take(ESceneElement* element);          // a parameter: not kept
    ESceneElement* find() const;                // a function: not kept
    ESceneElement* parent = nullptr;            // line 7: a member
    std::vector<EValue*> slots;                 // line 8: a container's elements
    HoKept<ESceneGroup> group;                  // kept the right way
    int ESceneElement::*offset = nullptr;       // a pointer to a member names no object
    ESceneElement* element_ = nullptr;          // line 11: a member

private:
    const HoScriptFunction& hook;               // line 14: a reference member
};
static HoInventoryItem* lastItem = nullptr;     // line 16: a static
void later(std::function<void()>& keep, ESceneElement* element)
{
    ESceneElement* local = element;             // a local: not kept
    keep = std::function<void()>([element] { (void)element; });   // line 20: a kept capture
    auto now = [local] { return local; };       // called at once: not kept
    (void)now;
}
"""


def main():
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "Holder.h"), "w") as f:
            f.write(SOURCE)
        run = subprocess.run([sys.executable, CHECK, folder], capture_output=True, text=True)
    lines = sorted(int(line.split(":")[1]) for line in run.stdout.splitlines())
    expected = [7, 8, 11, 14, 16, 20]
    if run.returncode != 1 or lines != expected:
        print(f"expected findings at lines {expected} and status 1, got {lines} and {run.returncode}")
        print(run.stdout, run.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
