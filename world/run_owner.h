#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "world/random.h"
#include "world/ui_hooks.h"

class TAnt_Hill;
class TDXDraw;
class TDXImageList;
class TTolvek;
class TQueen_Ant;

// Owns a run's process-wide state: the world (`Hill`), the workers and the
// queen, the drawing control and sprite list, the user-interface hooks and
// the reseed clock. Making one installs its parts and saves what they
// replace; destroying it abandons its run and puts back exactly what it
// replaced. Owners nest: when an earlier owner ends first, the state it
// replaced passes to the owner above it, so a later owner's state is never
// cleared under it.
class TRun_Owner {
  public:
    // What a run installs; a null drawing control or sprite list draws nothing.
    struct TParts {
        TAnt_Hill* World = nullptr;
        TDXDraw* Draw = nullptr;
        TDXImageList* Sprites = nullptr;
        TUi_Hooks Hooks;
        // No value keeps the clock in place; the clock in place at the start
        // comes back at the end either way.
        std::optional<TReseed_Clock> Clock;
    };

    // Installs the parts with no workers and no queen, and abandons any run under way.
    explicit TRun_Owner(TParts parts);
    // Abandons this owner's run and puts back what it replaced.
    ~TRun_Owner();
    TRun_Owner(const TRun_Owner&) = delete;
    TRun_Owner& operator=(const TRun_Owner&) = delete;

    // True while this owner's state is the one installed (no later owner above it).
    bool Current() const { return Above == nullptr; }

  private:
    // What was installed before this owner, put back when it ends.
    struct TSaved {
        TAnt_Hill* World = nullptr;
        std::vector<std::shared_ptr<TTolvek>> Ants;
        std::shared_ptr<TQueen_Ant> Queen;
        TDXDraw* Draw = nullptr;
        TDXImageList* Sprites = nullptr;
        TUi_Hooks Hooks;
        TReseed_Clock Clock;
    };
    TSaved Saved;
    TRun_Owner* Below = nullptr;
    TRun_Owner* Above = nullptr;
};
