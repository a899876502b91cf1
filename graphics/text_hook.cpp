#include "graphics/text_hook.h"

#include <atomic>

namespace {
// Atomic: a host may put its hook in while another thread draws.
std::atomic<TText_Hook> Hook{nullptr};
} // namespace

TText_Hook Text_Hook() {
    return Hook.load();
}

TText_Hook Set_Text_Hook(TText_Hook hook) {
    return Hook.exchange(hook);
}
