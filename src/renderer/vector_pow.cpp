#include "renderer/vector_pow.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/isa_cap.h"

namespace velmar::gamedev::renderer {

void pow_one_by_one(const float* base, const float* exponent, float* out, unsigned lanes);
// Both raise `count` lanes (whole eights), the lanes their code does not cover by pow_one_by_one.
void pow8_avx512(const float* base, const float* exponent, float* out, unsigned lanes, int count);
void pow8_avx2(const float* base, const float* exponent, float* out, unsigned lanes, int count);

namespace {

using pow8_fn = void (*)(const float*, const float*, float*, unsigned, int);

bool processor_has(pow_kernel kernel) {
    if (!core::isa_allowed(kernel == pow_kernel::avx2 ? core::isa_level::avx2 : core::isa_level::avx512)) return false;
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    return kernel == pow_kernel::avx2 || (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                          __builtin_cpu_supports("avx512dq"));
}

// The eight-lane code copies one build of the C library's powf. Another library (or one built
// without FMA) may round differently: compare on bases across the whole normal range and on the
// exponents lighting uses, and keep std::pow on any difference.
bool matches_library(pow8_fn raise) {
    std::uint32_t state = 0x9e3779b9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const float exponents[] = {0.1f, 0.37f, 0.5f, 0.9f, 1.0f, 2.5f, 8.0f, 32.0f, 64.0f, 128.0f, 200.0f, -1.5f};
    alignas(32) float x[pow_lanes_width], y[pow_lanes_width], got[pow_lanes_width];
    for (int round = 0; round < 4096; ++round) {
        for (int i = 0; i < pow_lanes_width; ++i) {
            // Half the bases in (0, 1], where lighting lives; the rest anywhere positive and normal.
            const std::uint32_t bits = (round & 1) ? 0x00800000u + next() % 0x7f000000u : 0x00800000u + next() % 0x3f000000u;
            std::memcpy(&x[i], &bits, 4);
            // Every fourth round one exponent in all lanes, as lighting's calls mostly have.
            const int which = (round & 3) == 3 ? round / 4 : round * pow_lanes_width + i;
            y[i] = exponents[which % (sizeof exponents / sizeof exponents[0])];
        }
        raise(x, y, got, 0xffu, pow_lanes_width);
        for (int i = 0; i < pow_lanes_width; ++i) {
            const float want = std::pow(x[i], y[i]);
            if (std::memcmp(&want, &got[i], 4) != 0) return false;
        }
    }
    return true;
}

std::atomic<pow_kernel>& current() {
    static std::atomic<pow_kernel> kernel{vector_pow_usable()                     ? pow_kernel::avx512
                                          : pow_kernel_usable(pow_kernel::avx2) ? pow_kernel::avx2
                                                                                : pow_kernel::library};
    return kernel;
}

void library_span(const float* base, const float* exponent, float* out, unsigned lanes, int) {
    pow_one_by_one(base, exponent, out, lanes);
}

pow8_fn function_of(pow_kernel kernel) {
    return kernel == pow_kernel::avx512 ? pow8_avx512 : kernel == pow_kernel::avx2 ? pow8_avx2 : library_span;
}

void choose_then_raise(const float* base, const float* exponent, float* out, unsigned lanes, int count);

// The kernel's function, chosen on the first call: pow_span only jumps to it.
constinit std::atomic<pow8_fn> raise_span{choose_then_raise};

void choose_then_raise(const float* base, const float* exponent, float* out, unsigned lanes, int count) {
    // A kernel set_pow_kernel chose meanwhile stays.
    pow8_fn raise = choose_then_raise;
    raise_span.compare_exchange_strong(raise, function_of(current().load(std::memory_order_relaxed)),
                                       std::memory_order_relaxed);
    raise_span.load(std::memory_order_relaxed)(base, exponent, out, lanes, count);
}

}  // namespace

bool pow_kernel_usable(pow_kernel kernel) {
    static const bool avx2 = processor_has(pow_kernel::avx2) && matches_library(pow8_avx2);
    if (kernel == pow_kernel::library) return true;
    return kernel == pow_kernel::avx2 ? avx2 : vector_pow_usable();
}

bool vector_pow_usable() {
    static const bool ok = processor_has(pow_kernel::avx512) && matches_library(pow8_avx512);
    return ok;
}

// Lanes the eight-lane code does not cover, or every lane where it cannot run.
void pow_one_by_one(const float* base, const float* exponent, float* out, unsigned lanes) {
    for (; lanes != 0; lanes &= lanes - 1u) {
        const int i = __builtin_ctz(lanes);
        out[i] = std::pow(base[i], exponent[i]);
    }
}

void pow_lanes(const float* base, const float* exponent, float* out, unsigned lanes) {
    assert(lanes < (1u << pow_lanes_width) && "pow_lanes: lane bits past the eighth lane");
    pow_span(base, exponent, out, lanes, pow_lanes_width);
}

void pow_span(const float* base, const float* exponent, float* out, unsigned lanes, int count) {
    assert(count > 0 && count <= pow_span_lanes && count % pow_lanes_width == 0 &&
           "pow_span: the lanes come in whole eights, at most pow_span_lanes");
    assert((count == 32 || lanes < (1u << count)) && "pow_span: lane bits past the last lane");
    if (lanes != 0) raise_span.load(std::memory_order_relaxed)(base, exponent, out, lanes, count);
}

pow_kernel active_pow_kernel() { return current().load(std::memory_order_relaxed); }

bool set_pow_kernel(pow_kernel kernel) {
    if (!pow_kernel_usable(kernel)) return false;
    current().store(kernel, std::memory_order_relaxed);
    raise_span.store(function_of(kernel), std::memory_order_relaxed);
    return true;
}

}  // namespace velmar::gamedev::renderer
