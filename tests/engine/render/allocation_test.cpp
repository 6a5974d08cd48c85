// Steady-state frames of the renderer allocate nothing: this test program counts every
// operator new while the renderer draws the showroom (scene, shadows, sky, UI text).
// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/engine/render/render_fixture.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace furrow::test {
namespace {

TEST_F(RenderTest, SteadyStateFramesOfTheShowroomAllocateNothing) {
    Start(480, 270);
    ASSERT_TRUE(engine->LoadSceneNow("Showroom"));
    Frame(3);
    ASSERT_GT(renderer->Stats().shadowDrawCalls, 0) << "the showroom exercises shadows";
    ASSERT_GT(renderer->Stats().uiDrawCalls, 0) << "and the UI";
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 5; ++i) renderer->Render();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace furrow::test
