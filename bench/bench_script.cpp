// Our script executor against Lua 5.4, kernel by kernel, in one run.
//
// Each side compiles its program once, outside the timing; the timed part
// is one call of the kernel's function. The kernels are the ones both
// languages express: a loop of additions, recursive calls (fib), filling and
// summing an array, setting and getting values by text keys known only at
// run time, and calls of a native command that does nothing (a
// `lua_CFunction` on the Lua side). After the runs the ratio ours / Lua of
// each kernel is printed (the medians when run with
// --benchmark_repetitions).
//
// Our language has no return values and a function's locals exist once per
// function, not once per call, so the recursive fib keeps its pending values
// on an array stack; that is how scripts of this language recurse.
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptEntities.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kAdditions = 100000;
constexpr int kFib = 18;
constexpr int kArraySize = 10000;
constexpr int kKeyRounds = 2000;  // rounds over 8 keys
constexpr int kNativeCalls = 100000;

const char kOurProgram[] = R"(
fun additions %n {
  set %s 0
  for %i 1 %n 1 {
    add %s %i
  }
  set ##result %s
}

fun fib %n {
  if %n < 2 {
    set ##r %n
  } else {
    add ##sp 1
    set $keep[##sp] %n
    set %m %n
    sub %m 1
    call fib %m
    set $partial[##sp] ##r
    set %m $keep[##sp]
    sub %m 2
    call fib %m
    add ##r $partial[##sp]
    sub ##sp 1
  }
}

fun run_fib %n {
  set ##sp 0
  call fib %n
  set ##result ##r
}

fun array_fill_sum %n {
  set %last %n
  sub %last 1
  for %i 0 %last 1 {
    set $array[%i] %i
  }
  set %s 0
  for %i 0 %last 1 {
    add %s $array[%i]
  }
  set ##result %s
}

fun text_keys %n {
  set %s 0
  for %i 1 %n 1 {
    for %j 0 7 1 {
      set %k $keys[%j]
      set ::#%k %i
      add %s ::#%k
    }
  }
  set ##result %s
}

fun native_calls %n {
  for %i 1 %n 1 {
    call_stack
  }
}

init {
  set $keys[0] ~#key_a
  set $keys[1] ~#key_b
  set $keys[2] ~#key_c
  set $keys[3] ~#key_d
  set $keys[4] ~#key_e
  set $keys[5] ~#key_f
  set $keys[6] ~#key_g
  set $keys[7] ~#key_h
}
)";

const char kLuaProgram[] = R"(
function additions(n)
  local s = 0
  for i = 1, n do
    s = s + i
  end
  result = s
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

function run_fib(n)
  result = fib(n)
end

function array_fill_sum(n)
  local array = {}
  for i = 0, n - 1 do
    array[i] = i
  end
  local s = 0
  for i = 0, n - 1 do
    s = s + array[i]
  end
  result = s
end

local keys = {"key_a", "key_b", "key_c", "key_d", "key_e", "key_f", "key_g", "key_h"}
function text_keys(n)
  local t = {}
  local s = 0
  for i = 1, n do
    for j = 1, 8 do
      local k = keys[j]
      t[k] = i
      s = s + t[k]
    end
  end
  result = s
end

function native_calls(n)
  local nothing = nothing
  for i = 1, n do
    nothing()
  end
end
)";

// The scenes our scripts need: a global scene and the scene running the
// benchmark, each with its script context; scene values come from the
// context's own pools.
class BenchWorld : public HoScriptContextSeam {
public:
    BenchWorld()
        : nameScope_((names_.registerBuiltinNames(), &names_)), seamScope_(this), entitiesScope_(&entities_),
          content_(nullptr, internName("data/main"), internName("main"))
    {
        registerMainCommandTable();
        game_ = std::make_unique<HoScriptContext>(&content_, scene(0));
        bench_ = std::make_unique<HoScriptContext>(&content_, scene(1));
        bench_->topBlock = bench_->newBlock(false);
        bench_->parseScriptText(kOurProgram, bench_->topBlock, "bench", false);
        bench_->compile();
        bench_->runInitialization();
    }

    // Runs a function of the program with n as its argument.
    void call(const char* function, int n)
    {
        EValue argument = EValue::makeNumber(static_cast<float>(n));
        bench_->getFunction(function)->callWithArgument(&argument);
    }
    float result() { return game_->getVariable("##result")->value->number; }

    const char* sceneName(HoScene* scene, bool) override { return scene == this->scene(0) ? "game" : "bench"; }
    HoScriptContext* sceneScript(HoScene* scene) override
    {
        return scene == this->scene(0) ? game_.get() : scene == this->scene(1) ? bench_.get() : nullptr;
    }
    HoScene* globalScene(HoContent*) override { return scene(0); }
    // As the engine's scenes do: arithmetic sets the flag itself.
    bool* sceneChangedFlag(HoScene* scene) override
    {
        return scene == this->scene(0) ? &changed_[0] : scene == this->scene(1) ? &changed_[1] : nullptr;
    }

private:
    HoScene* scene(int index) { return reinterpret_cast<HoScene*>(&sceneTags_[index]); }

    HoNameTable names_;
    HoNameTableScope nameScope_;
    HoScriptContextSeamScope seamScope_;
    HoScriptEntities entities_;
    EValueEntitiesScope entitiesScope_;
    HoContent content_;
    char sceneTags_[2] = {};
    bool changed_[2] = {};
    std::unique_ptr<HoScriptContext> game_;
    std::unique_ptr<HoScriptContext> bench_;
};

int doNothing(lua_State*) { return 0; }

class LuaWorld {
public:
    LuaWorld() : state_(luaL_newstate())
    {
        luaL_openlibs(state_);
        lua_register(state_, "nothing", doNothing);
        if (luaL_dostring(state_, kLuaProgram) != LUA_OK) {
            std::fprintf(stderr, "Lua program: %s\n", lua_tostring(state_, -1));
            std::exit(1);
        }
    }
    ~LuaWorld() { lua_close(state_); }
    void call(const char* function, int n)
    {
        lua_getglobal(state_, function);
        lua_pushinteger(state_, n);
        lua_call(state_, 1, 0);
    }
    double result()
    {
        lua_getglobal(state_, "result");
        double value = lua_tonumber(state_, -1);
        lua_pop(state_, 1);
        return value;
    }

private:
    lua_State* state_;
};

BenchWorld& ours()
{
    static BenchWorld world;
    return world;
}

LuaWorld& lua()
{
    static LuaWorld world;
    return world;
}

struct Kernel {
    const char* name;
    const char* function;
    int n;
};

const Kernel kKernels[] = {
    {"additions", "additions", kAdditions},
    {"fib", "run_fib", kFib},
    {"array_fill_sum", "array_fill_sum", kArraySize},
    {"text_keys", "text_keys", kKeyRounds},
    {"native_calls", "native_calls", kNativeCalls},
};

void runOurs(benchmark::State& state, const Kernel* kernel)
{
    for (auto _ : state)
        ours().call(kernel->function, kernel->n);
}

void runLua(benchmark::State& state, const Kernel* kernel)
{
    for (auto _ : state)
        lua().call(kernel->function, kernel->n);
}

// Both sides must compute the same thing before their times mean anything.
bool resultsAgree()
{
    bool agree = true;
    for (const Kernel& kernel : kKernels) {
        ours().call(kernel.function, kernel.n);
        lua().call(kernel.function, kernel.n);
        if (std::string(kernel.name) == "native_calls")
            continue;
        double mine = ours().result();
        double theirs = lua().result();
        // Our numbers are single precision.
        if (std::abs(mine - theirs) > std::abs(theirs) * 1e-4) {
            std::fprintf(stderr, "%s: ours %g, Lua %g\n", kernel.name, mine, theirs);
            agree = false;
        }
    }
    return agree;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps each benchmark's time: the median of its repetitions when it
    // was repeated, else its single run.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            std::string name = run.run_name.function_name;
            if (median || nanoseconds_.count(name) == 0 || repeated_.count(name) == 0) {
                nanoseconds_[name] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
                if (median)
                    repeated_.insert(name);
            }
        }
    }
    void printRatios() const
    {
        std::printf("\n%-16s %14s %14s %10s\n", "kernel", "ours (us)", "Lua (us)", "ours/Lua");
        for (const Kernel& kernel : kKernels) {
            auto mine = nanoseconds_.find(std::string("ours/") + kernel.name);
            auto theirs = nanoseconds_.find(std::string("lua/") + kernel.name);
            if (mine == nanoseconds_.end() || theirs == nanoseconds_.end())
                continue;
            std::printf("%-16s %14.1f %14.1f %10.2f\n", kernel.name, mine->second / 1000.0, theirs->second / 1000.0,
                        mine->second / theirs->second);
        }
    }

private:
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1.0;
        }
    }
    std::map<std::string, double> nanoseconds_;
    std::set<std::string> repeated_;
};

} // namespace

int main(int argc, char** argv)
{
    if (!resultsAgree())
        return 1;
    for (const Kernel& kernel : kKernels) {
        benchmark::RegisterBenchmark((std::string("ours/") + kernel.name).c_str(), runOurs, &kernel)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("lua/") + kernel.name).c_str(), runLua, &kernel)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
